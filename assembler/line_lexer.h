#pragma once
// Splitting a statement into label, mnemonic and operands, and its kind.
#include <cstdint>
#include <string>
#include <string_view>

namespace assembler {

enum StatementKind : int {
  kNoMnemonic = 0, kDirective = 1, kInstruction = 2, kSpecialMnemonic = 3,
  kAssignment = 4, kMacroCall = 5,
};

struct SplitResult {
  // The fields asked for every line come first, together.
  int Kind = kNoMnemonic;
  int Index = 0;
  bool Ok = true;
  // No report could have come of this split, whatever the state of the
  // assembly (column warnings, conditional assembly, warning levels).
  bool Quiet = true;
  // A directive that opens, turns or closes a conditional block (or END):
  // acted on also where the assembly is off.
  bool Conditional = false;
  // IF, IFDEF, IFNDEF or ELSE: it opens or turns a conditional block and
  // touches nothing else.
  bool OpensConditional = false;
  // Where the text the operands are taken from starts in the statement:
  // right after the mnemonic or assignment operator.
  size_t OperandsFrom = 0;
  std::string Label;
  std::string Mnemonic;
  std::string Operands;
};

SplitResult SplitStatement(const std::string& statementText);

// The split of a line of a macro or WHILE body, kept with the line: the same
// text splits the same way for the same core and macro table, and a quiet
// split has nothing else to give, so a replayed line need not be split again.
struct StoredSplit {
  bool valid = false;
  int coreKind = 0;
  uint64_t macroTable = 0;  // MacroTableGeneration() when it was split
  SplitResult result;
};

// The place kept for the split of a statement text met before (or now, the
// first time). It holds until the next call.
StoredSplit* KeptSplit(const std::string& statementText);

// The upper-case word is an instruction or special mnemonic of the selected
// core, or a directive.
bool IsMnemonicOrDirective(std::string_view upper);

}  // namespace assembler
