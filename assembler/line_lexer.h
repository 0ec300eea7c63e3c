#pragma once
// Splitting a statement into label, mnemonic and operands, and its kind.
#include <string>
#include <string_view>

namespace assembler {

enum StatementKind : int {
  kNoMnemonic = 0, kDirective = 1, kInstruction = 2, kSpecialMnemonic = 3,
  kAssignment = 4, kMacroCall = 5,
};

struct SplitResult {
  std::string Label;
  std::string Mnemonic;
  std::string Operands;
  int Kind = kNoMnemonic;
  int Index = 0;
  bool Ok = true;
};

SplitResult SplitStatement(const std::string& statementText);

// The upper-case word is an instruction or special mnemonic of the selected
// core, or a directive.
bool IsMnemonicOrDirective(std::string_view upper);

}  // namespace assembler
