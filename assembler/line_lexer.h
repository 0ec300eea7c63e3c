#pragma once
// Splitting a statement into label, mnemonic and operands, and its kind.
#include <string>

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

}  // namespace assembler
