#pragma once
// DECLARE and the bare declaration keys: compiler settings and device values
// set from the program text.
#include <string>

// Reads one pin operand (PORTB.6 or a BIT name) into CurrentOperand.
bool ParsePinOperand();
// Tells whether a port register name exists on the current device.
bool ValidatePort(const std::string& name);
