#pragma once
// The expression evaluator: every numeric operand of the assembler.
#include <cstdint>
#include <string>

namespace assembler {

// Signed 32-bit value of the operand text (at most 200 characters); 0 for an
// empty text. Reports through ReportAsmError/Warning/Message. In an object
// file an operand that depends on an address label or an external is left to
// the linker: with allowRelocatable it records a relocation of the field,
// sets RelocatableOperand and answers 0; without, it is Error[151].
int32_t EvaluateExpression(const std::string& text, bool allowRelocatable = false);
// The operand of SCNSTART_LFSR and SCNEND_LFSR: a section name whose address
// the linker fills (object files only).
int32_t EvaluateSectionName(const std::string& text);

bool IsSectionOperator(const std::string& word);

// Digit converters (wrapping on overflow). Invalid digits report Error[107].
int32_t BinaryValue(const std::string& digits);
int32_t DecimalValue(const std::string& digits);
int32_t HexValue(const std::string& digits);
int32_t OctalValue(const std::string& digits);
// The character code that a backslash and this letter stand for.
int32_t EscapeChar(char c);

// The operator precedence of a binary operator text, -1 for none.
int OperatorPrecedence(const std::string& text);

}  // namespace assembler
