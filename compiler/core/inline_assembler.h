#pragma once
// The operands of instruction statements written in BASIC terms, and the
// assembler directives (#IF, #DEFINE, #ERROR ...) passed to the assembler.
#include <string>

// TranslatorMode: the kind of operand an instruction takes.
namespace TranslatorMode {
constexpr int Literal = 0;       // a constant expression, optional sign and HIGH/LOW
constexpr int FileRegister = 1;  // a register; a ',' after it is consumed
constexpr int Bit = 2;           // register,bit or a BIT variable
}  // namespace TranslatorMode

// Reads the operand at the scan position and leaves its assembler text in Token.
void TranslateMnemonicOperand(int mode);

// Reads a register operand for an instruction that takes two (MOVFF): its
// assembler text in `text`, and no comma consumed. False after an error
// (missing, or a BIT variable).
bool ReadRegisterOperand(std::string& text);
