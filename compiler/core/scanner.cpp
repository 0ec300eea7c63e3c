#include "compiler/core/scanner.h"

#include <string>

#include "compiler/core/compiler_state.h"

bool IsDigitStart(int c) { return (c >= '0' && c <= '9') || c == '"' || c == '$' || c == '%'; }
bool IsAlpha(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsAlNum(int c) { return IsAlpha(c) || IsDigitStart(c); }
bool IsSeparator(int c) {
  return c == ',' || c == ':' || c == ';' || c == '=' || c == '[' || c == '\\' || c == ']';
}
bool IsEndOfStatement(int c) {
  return c == 0 || c == '\n' || c == '\r' || c == '\'' || c == ':' || c == ';';
}
bool IsWhite(int c) { return c == ' ' || c == '\t'; }
bool IsAddop(int c) { return c == '+' || c == '-'; }
bool IsMulop(int c) { return c == '*' || c == '/'; }
bool IsLogop(int c) { return c == '&' || c == '^' || c == '|'; }
bool IsAndop(int c) { return c == '&'; }
bool IsOrop(int c) { return c == '|' || c == '^'; }
bool IsShiftop(int c) { return c == '<' || c == '>'; }
bool IsOperator(int c) {
  return IsAddop(c) || IsMulop(c) || IsLogop(c) || IsAndop(c) || IsOrop(c) || IsShiftop(c) ||
         c == '=';
}

int SkipSpaces() {
  if (ScanPosition >= LineLength) return 0;
  char c = LineChar(ScanPosition);
  while (IsWhite(c) && ScanPosition < LineLength - 1) {
    ++ScanPosition;
    c = LineChar(ScanPosition);
  }
  return c == '\t' ? ' ' : static_cast<unsigned char>(c);
}

int SkipSign() {
  const int c = SkipSpaces();
  if (c == '-' || c == '~') ++ScanPosition;
  return c;
}

int GetQuotedChar() {
  if (LineChar(ScanPosition) != '"') return 0;
  const auto code = static_cast<signed char>(OriginalChar(ScanPosition + 1));
  Token = std::to_string(static_cast<int>(code));
  ScanPosition += 3;
  SkipSpaces();
  return 1;
}

namespace {

bool IsWordChar(int c) { return IsAlNum(c) || c == '-' || c == '~' || c == '#'; }
bool IsOperandChar(int c) { return IsWordChar(c) || c == '.'; }
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The common start of the word readers: past blanks, Token empty, a quoted
// character read whole. True when a quoted character was read.
bool StartWord() {
  SkipSpaces();
  Token.clear();
  return GetQuotedChar() == 1;
}

// Reads word characters into Token; the position ends on the first other one.
int ReadWord(bool (*is_word_char)(int)) {
  while (ScanPosition < LineLength && is_word_char(static_cast<unsigned char>(LineChar(ScanPosition)))) {
    Token += LineChar(ScanPosition);
    ++ScanPosition;
  }
  return static_cast<unsigned char>(LineChar(ScanPosition));
}

// One plain operand (a name, a number, a bit or part of a variable, a
// quoted character) in parentheses, nested or not, from `position` (on the
// '('): its text in `text` and the position after the last ')'.
bool ParenthesisedOperandAt(int position, std::string& text, int& after) {
  if (LineChar(position) != '(') return false;
  int p = position + 1;
  while (p < LineLength && IsWhite(LineChar(p))) ++p;
  if (LineChar(p) == '(') {
    if (!ParenthesisedOperandAt(p, text, p)) return false;
  } else if (LineChar(p) == '"') {
    text = std::to_string(static_cast<int>(static_cast<signed char>(OriginalChar(p + 1))));
    p += 3;
  } else {
    text.clear();
    while (p < LineLength && IsOperandChar(static_cast<unsigned char>(LineChar(p)))) text += LineChar(p++);
    if (text.empty()) return false;
  }
  while (p < LineLength && IsWhite(LineChar(p))) ++p;
  if (LineChar(p) != ')') return false;
  after = p + 1;
  return true;
}

// The operand readers see through parentheses around one plain operand:
// (A) reads as A, and a sign before them stays the operand's: -(K) reads
// as -K. True when they did.
bool ReadParenthesisedOperand() {
  const char c = LineChar(ScanPosition);
  const bool signed_group = c == '-' || c == '~';
  std::string text;
  int after = 0;
  if (!ParenthesisedOperandAt(ScanPosition + (signed_group ? 1 : 0), text, after)) return false;
  // Two signs are no plain operand: the expression compiler works them out.
  if (signed_group && (text[0] == '-' || text[0] == '~')) return false;
  Token = signed_group ? c + text : text;
  ScanPosition = after;
  return true;
}

}  // namespace

bool IsParenthesisedOperand(int position) {
  while (position < LineLength && IsWhite(LineChar(position))) ++position;
  std::string text;
  int after = 0;
  return ParenthesisedOperandAt(position, text, after);
}

void GetToken() {
  if (StartWord()) return;
  ReadWord(IsWordChar);
}

int GetOperandToken() {
  if (StartWord()) return 1;
  if (ReadParenthesisedOperand()) return static_cast<unsigned char>(LineChar(ScanPosition));
  return ReadWord(IsOperandChar);
}

int PeekToken() {
  const int saved = ScanPosition;
  int result = 1;
  if (!StartWord()) {
    result = ReadParenthesisedOperand() ? static_cast<unsigned char>(LineChar(ScanPosition)) : ReadWord(IsOperandChar);
  }
  ScanPosition = saved;
  return result;
}

void PeekWord() {
  const int saved = ScanPosition;
  if (!StartWord()) ReadWord(IsLetter);
  ScanPosition = saved;
}

void GetRestOfStatement() {
  if (StartWord()) return;
  while (ScanPosition < LineLength &&
         !IsEndOfStatement(static_cast<unsigned char>(LineChar(ScanPosition)))) {
    Token += OriginalChar(ScanPosition);
    ++ScanPosition;
  }
}

namespace {

bool IsAssemblerWordChar(int c) { return IsAlNum(c) || c == '@' || c == '#' || c == '.' || c == '?'; }

bool IsPrefixWord(std::string word) {
  for (char& c : word) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return word == "HIGH" || word == "LOW" || word == "UPPER";
}

}  // namespace

void GetPassThroughOperands(int operands) {
  // A quoted character is passed on as its code, like any rest of a
  // statement.
  if (SkipSpaces() == '"') return GetRestOfStatement();
  const int start = ScanPosition;
  Token.clear();
  while (ScanPosition < LineLength && !IsEndOfStatement(static_cast<unsigned char>(LineChar(ScanPosition)))) {
    Token += OriginalChar(ScanPosition);
    ++ScanPosition;
  }
  // Cut before the first character that cannot belong to the operands.
  auto stop_at = [&](std::size_t at) {
    ScanPosition = start + static_cast<int>(at);
    while (at > 0 && IsWhite(static_cast<unsigned char>(Token[at - 1]))) --at;
    Token.resize(at);
  };
  std::size_t i = 0;
  int depth = 0, count = 1;
  std::string previous;  // the word before, with only blanks since
  while (i < Token.size()) {
    const int c = static_cast<unsigned char>(Token[i]);
    if (IsAssemblerWordChar(c)) {
      const std::size_t word_start = i;
      while (i < Token.size() && IsAssemblerWordChar(static_cast<unsigned char>(Token[i]))) ++i;
      if (!previous.empty() && !IsPrefixWord(previous)) return stop_at(word_start);
      previous = Token.substr(word_start, i - word_start);
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')' && depth-- == 0) return stop_at(i);
    if (c == ',' && depth == 0 && operands > 0 && count++ == operands) return stop_at(i);
    if (!IsWhite(c)) previous.clear();
    ++i;
  }
}
