#pragma once
// Everything a code generator writes through: instruction writers, operand
// and bit transfers, jumps and calls, pin operands.
#include "compiler/emit/bit_transfers.h"
#include "compiler/emit/instruction_writers.h"
#include "compiler/emit/jumps_calls.h"
#include "compiler/emit/pins.h"
#include "compiler/emit/transfers.h"
