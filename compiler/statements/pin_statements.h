#pragma once
// INPUT, OUTPUT, HIGH, LOW, TOGGLE, SET, CLEAR, POKE and SWAP: pin
// directions and levels and single-register writes. The generators are
// declared in compiler/core/statement_handlers.h.
#include <string>

// The direction register of a port on the 14-bit core (128 above it) by
// name where it has one (TRISIO on a GPIO-only device), else its address.
std::string TrisRegister14(const std::string& port);
