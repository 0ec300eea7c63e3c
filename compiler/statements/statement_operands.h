#pragma once
// Operand readers shared by the statement generators.
#include <string>

// An operand that is not there at all is a syntax error (true): the
// expression counter would take the end of the statement for a missing number.
bool OperandMissing();
// Reads one operand into CurrentOperand; `word` keeps the text as read. An
// empty operand is a syntax error (false).
bool ReadOperand(std::string& word);
// Steps past the ',' between operands; its absence is reported (false).
bool ExpectComma();
