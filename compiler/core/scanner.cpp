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

}  // namespace

void GetToken() {
  if (StartWord()) return;
  ReadWord(IsWordChar);
}

int GetOperandToken() {
  if (StartWord()) return 1;
  return ReadWord(IsOperandChar);
}

int PeekToken() {
  const int saved = ScanPosition;
  int result = 1;
  if (!StartWord()) result = ReadWord(IsOperandChar);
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
