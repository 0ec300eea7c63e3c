#pragma once
// The instruction words a BASIC program may write as statements (INCF X,F,
// BTFSC STATUS,2, MOVLW 10 ...). CompileMnemonic compiles the one named by
// StatementWord; its operand is read by TranslateMnemonicOperand.
#include "compiler/core/inline_assembler.h"
#include "compiler/core/statement_handlers.h"
