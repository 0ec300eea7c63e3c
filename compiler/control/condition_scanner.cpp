// The condition scanner.
#include "compiler/control/condition_scanner.h"

#include <algorithm>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/instruction_writers.h"

// Splits a condition into tokens, one lookahead character at a time, over the line and position
// shared with the statement scanner. ConditionNext skips blanks, chooses the name, number or
// operator reader by the lookahead, and resolves names and numbers as operands. The readers rely
// on ConditionLook being loaded already, and each leaves it on the first character after its
// token. Labels and temporaries take their numbers from shared counters.
char ConditionLook = 0;
std::string ConditionToken;

namespace {

bool IsNameChar(int c) { return IsAlNum(c) || c == '.' || c == '#'; }

// Collects the run of characters of the class into the token.
void Collect(bool (*in_class)(int)) {
  std::string text;
  while (in_class(static_cast<unsigned char>(ConditionLook))) {
    text += ConditionLook;
    ConditionGetChar();
  }
  ConditionToken = text;
  // Token is kept equal to ConditionToken, so code working from the shared token sees the same
  // text.
  Token = text;
}

bool IsNumberChar(int c) { return IsAlNum(c); }

}  // namespace

void ConditionGetChar() {
  // Resetting ScanPosition alone leaves ConditionLook stale until the next call here.
  ConditionLook = LineChar(ScanPosition);
  ++ScanPosition;
}

bool ConditionIsAlpha(int c) { return IsAlpha(c); }
bool ConditionIsDigit(int c) { return IsDigitStart(c); }
bool ConditionIsWhite(int c) { return c == ' ' || c == '\t'; }

void ConditionSkipWhite() {
  while (ConditionIsWhite(static_cast<unsigned char>(ConditionLook))) ConditionGetChar();
}

void ConditionGetName() {
  ConditionSkipWhite();
  if (!ConditionIsAlpha(static_cast<unsigned char>(ConditionLook))) ReportError(1, "Variable Expected");
  Collect(IsNameChar);
}

void ConditionGetNum() {
  ConditionSkipWhite();
  if (!ConditionIsDigit(static_cast<unsigned char>(ConditionLook))) {
    ReportError(1, "Expected Identifier");
    return;
  }
  if (ConditionLook == '"') {
    // ConditionLook is the opening quote, so ScanPosition is already on the quoted character: "A"
    // gives the text 65. As a signed char, code 200 gives -56.
    const auto code = static_cast<signed char>(OriginalChar(ScanPosition));
    ScanPosition += 2;
    ConditionGetChar();
    ConditionToken = std::to_string(static_cast<int>(code));
    Token = ConditionToken;
    return;
  }
  Collect(IsNumberChar);
}

void ConditionGetOp() {
  ConditionSkipWhite();
  // Takes one character only, so <= arrives as two tokens that the caller joins.
  ConditionToken = std::string(1, ConditionLook);
  Token = ConditionToken;
  ConditionGetChar();
}

void ConditionNext() {
  ConditionSkipWhite();
  const int c = static_cast<unsigned char>(ConditionLook);
  if (ConditionIsAlpha(c)) {
    ConditionGetName();
    ResolveOperand(0, ConditionToken);
  } else if (ConditionIsDigit(c)) {
    ConditionGetNum();
    ResolveOperand(0, ConditionToken);
  } else {
    ConditionGetOp();
  }
}

void ConditionMatchWord(const std::string& word) {
  const bool block_word = word == "WEND" || word == "ELSE" || word == "ENDIF" || word == "UNTIL";
  if (ConditionToken != word) {
    if (block_word) {
      ReportError(1, "EXPECTED! " + word);
    } else {
      ReportError(2);
    }
    // On a mismatch the token stays current and nothing more is read.
    return;
  }
  ConditionNext();
}

std::string NewConditionLabel() {
  const std::string label = "BC@Lab" + std::to_string(UniqueLabelCounter);
  ++UniqueLabelCounter;
  return label;
}

void PostConditionLabel(const std::string& label) { EmitJumpTarget(label); }

std::string ConditionTempVariable(int type) {
  const std::string name = "TWV_VAR" + std::to_string(TempCounter);
  TempCounterHighWater = std::max(TempCounterHighWater, TempCounter + 1);
  auto declare = [](const std::string& entry, int entry_type) {
    // A name already declared is reused and CurrentOperand stays untouched; a new one overwrites
    // its type and name, so callers must save what they need first.
    if (FindVariable(0, entry)) return;
    CurrentOperand.Type = entry_type;
    CurrentOperand.AsmName = entry;
    AddVariable(1, entry, VariableClass::System);
    ++SystemBytesUsed;
    ++NextFreeAddress;
  };
  declare(name, type);
  // With TempCounter at 3, a word uses TWV_VAR3 and TWV_VAR3H, each counted as one byte.
  if (type == OperandType::Word) declare(name + "H", OperandType::Byte);
  return name;
}
