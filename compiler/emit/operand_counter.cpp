// The operand counter: a dry run over the expression grammar that tells a
// generator whether it holds one operand or an expression, and the
// expression compiler which step form to use and whether to fold constants.
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/expression.h"

uint8_t AllConstantsFlag = 0;
uint8_t FunctionSeen = 0;
int ExpressionEnd = 0;
std::vector<int> CountedOperandKinds;

namespace {

// A function word (not a named operator) appeared at this level: a lone
// function call then counts as two, so callers compile it as an expression.
uint8_t FunctionWordSeen = 0;

// A sign stood before something other than a constant (a variable, an
// element, a group): its value needs code to negate or complement, so a
// statement that takes a value compiles it even where it is the one operand.
uint8_t SignedValueSeen = 0;

void CountShiftExpression();

void RecordOperand(int kind) { CountedOperandKinds.push_back(kind); }

// Steps over the right operand of a named operator after its word.
bool CountNamedOperator() {
  if (!PeekNamedOperator().empty()) {
    for (int i = 0; i < 3; ++i) GetChar();
    SkipWhite();
    FunctionSeen = 1;
    CountSubExpression();
    FunctionSeen = 1;
    NamedOperatorSeen = 1;
    RecordOperand(OperandType::Word);
    return true;
  }
  if (Look == '[') {
    // An array index is not counted: the element is one operand. An
    // index that names an element itself is stepped over whole, so that
    // the element access can refuse it with its own message.
    // The element code's own step over the index serves: a table in it
    // (ARR[LOOKUP I, [0, 2]]) brings its commas, brackets and quoted text.
    SkipIndexExpression();
    GetChar();
    SkipWhite();
    Match(']');
    // A word after the element's index takes the element as its first
    // operand.
    return CountNamedOperator();
  }
  return false;
}

void CountFunctionArguments(const FunctionWordRow& row) {
  FunctionSeen = 1;
  FunctionWordSeen = 1;
  const bool none = row.arguments_optional && !FunctionArgumentAt(ScanPosition - 1);
  for (int i = 0; i < row.argument_count && !none; ++i) {
    if (i > 0) {
      if (Look != ',') break;
      SkipSpaces();
      GetChar();
    }
    CountSubExpression();
  }
  FunctionSeen = 1;
  FunctionWordSeen = 1;
  RecordOperand(row.result_type);
}

// A table word: its index or search value up to the comma, LOOKDOWNL's
// relation, and the bracketed list (quoted text in it may hold any
// character). A list that goes on on the next source line ends the count.
void CountTableArguments(const FunctionWordRow& row) {
  FunctionSeen = 1;
  FunctionWordSeen = 1;
  CountSubExpression();
  if (Look == ',') {
    GetChar();
    SkipWhite();
    while (Look == '<' || Look == '>' || Look == '=' || Look == '!') GetChar();
    SkipWhite();
    if (Look == '[') {
      bool quoted = false;
      for (;;) {
        GetChar();
        if (Look == '"') quoted = !quoted;
        if (Look == 0 || (!quoted && IsEndOfStatement(static_cast<unsigned char>(Look)))) break;
        if (!quoted && Look == ']') {
          GetChar();
          SkipWhite();
          break;
        }
      }
    }
  }
  FunctionSeen = 1;
  FunctionWordSeen = 1;
  RecordOperand(row.result_type);
}

void CountFactor() {
  FactorSign = ' ';
  if (Look == '-' || Look == '~') {
    FactorSign = Look;
    GetChar();
  }
  const bool signed_factor = FactorSign != ' ';
  if (Look == '(') {
    if (signed_factor) SignedValueSeen = 1;
    Match('(');
    CountShiftExpression();
    Match(')');
    return;
  }
  if (IsAlpha(static_cast<unsigned char>(Look))) {
    GetName();
    const std::string word = Token;
    if (const FunctionWordRow* row = FindFunctionWord(word)) {
      return row->table ? CountTableArguments(*row) : CountFunctionArguments(*row);
    }
    if (FindLabel(0, word) == 1) {
      if (signed_factor) SignedValueSeen = 1;
      return RecordOperand(OperandType::Word);
    }
    ResolveOperand(0, word);
    if (CurrentOperand.Type == OperandType::Number) {
      if (!CountNamedOperator()) RecordOperand(OperandType::Number);
      return;
    }
    if (signed_factor) SignedValueSeen = 1;
    const int type = CurrentOperand.Type;
    if (!CountNamedOperator()) RecordOperand(type);
    return;
  }
  GetNum();
  if (!CountNamedOperator()) RecordOperand(OperandType::Number);
}

// Counts the right operand of a binary operator at its level.
template <typename Level>
void CountOperation(Level right) {
  right();
  ++OperationNumber;
}

void CountTerm() {
  CountFactor();
  for (;;) {
    if (Look == '*') {
      const char next = PeekChar();
      GetChar();
      if (next == '/' || next == '*') Match(next);
      else SkipWhite();
    } else if (Look == '/') {
      const char next = PeekChar();
      GetChar();
      if (next == '/') Match('/');
      else SkipWhite();
    } else if (Look == '&') {
      Match('&');
    } else {
      return;
    }
    CountOperation(CountFactor);
  }
}

void CountSum() {
  CountTerm();
  while (SumOperator(Look) >= 0) {
    Match(Look);
    CountOperation(CountTerm);
  }
}

void CountShiftExpression() {
  CountSum();
  while (Look == '<' || Look == '>') {
    const char op = Look;
    if (PeekChar() != op) {
      // A single '<' or '>' is a relation: the expression ends before it.
      Look = ',';
      return;
    }
    GetChar();
    Match(op);
    CountOperation(CountSum);
  }
}

// A lone operand in parentheses that the operand readers cannot see
// through (an array element, say): callers compile it as an expression.
bool LoneGroupNeedsCompiling(int position) {
  while (position < LineLength && IsWhite(LineChar(position))) ++position;
  if (LineChar(position) == '-' || LineChar(position) == '~') ++position;
  return LineChar(position) == '(' && !IsParenthesisedOperand(position);
}

int ConstantOperandCount() {
  int n = 0;
  for (const int kind : CountedOperandKinds) n += kind == OperandType::Number ? 1 : 0;
  return n;
}

}  // namespace

int CountOperands() {
  AllConstantsFlag = 0;
  FunctionSeen = 0;
  FunctionWordSeen = 0;
  NamedOperatorSeen = 0;
  SignedValueSeen = 0;
  const int saved_position = ScanPosition;
  CountedOperandKinds.clear();
  OperationNumber = 1;
  GetChar();
  SkipWhite();
  CountShiftExpression();
  ExpressionEnd = ScanPosition - 1;
  ScanPosition = saved_position;
  if (ConstantOperandCount() == OperationNumber && FunctionSeen == 0 &&
      static_cast<int>(CountedOperandKinds.size()) == OperationNumber) {
    AllConstantsFlag = 1;
  }
  if (FunctionWordSeen == 1 && OperationNumber <= 1) ++OperationNumber;
  if (OperationNumber <= 1 && LoneGroupNeedsCompiling(saved_position)) ++OperationNumber;
  return OperationNumber;
}

std::string NamedOperatorAfterCount() {
  const int saved = ScanPosition;
  ScanPosition = ExpressionEnd;
  PeekToken();
  ScanPosition = saved;
  return Token == "MIN" || Token == "MAX" || Token == "REV" || Token == "DIG" ? Token : std::string();
}

bool ValueIsExpression() { return CountOperands() > 1 || NamedOperatorSeen == 1 || SignedValueSeen == 1; }

bool LoneWordOperatorUse() { return CountOperands() == 1 && NamedOperatorSeen == 1; }

int CountSubExpression() {
  const int saved_number = OperationNumber;
  const std::size_t saved_recorded = CountedOperandKinds.size();
  const uint8_t saved_function_word = FunctionWordSeen;
  FunctionSeen = 0;
  FunctionWordSeen = 0;
  OperationNumber = 1;
  --ScanPosition;
  GetChar();
  SkipWhite();
  CountShiftExpression();
  int r = OperationNumber;
  if (FunctionWordSeen == 1 && r <= 1) ++r;
  OperationNumber = saved_number;
  CountedOperandKinds.resize(saved_recorded);
  FunctionWordSeen = saved_function_word;
  return r;
}
