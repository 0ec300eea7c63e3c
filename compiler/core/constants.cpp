#include "compiler/core/constants.h"

#include <climits>
#include <string>
#include <string_view>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/variable_table.h"

namespace {

// A number text longer than this is cut: the value of a longer text would be
// meaningless to a 32-bit compiler anyway.
constexpr size_t kMaxNumberText = 19;

// 32-bit arithmetic that wraps like the target word instead of overflowing.
int32_t Wrap(uint32_t v) { return static_cast<int32_t>(v); }
uint32_t U(int32_t v) { return static_cast<uint32_t>(v); }

bool IsNameChar(char c) {
  return IsAlpha(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') || c == '"' || c == '$' ||
         c == '%' || c == '.' || c == '#';
}

bool IsNumberChar(char c) {
  return IsAlpha(static_cast<unsigned char>(c)) || (c >= '0' && c <= '9') || c == '"' || c == '$' ||
         c == '%';
}

// A written sign folds into a value by the width of the value: a byte
// stays a byte (-1 is 255), a word a word (-300 is 65236); above that the
// plain negation or complement.
// An expression computed at run time folds every sign as a word instead.
bool SignsAsWords = false;

int32_t FoldSign(char sign, int32_t v) {
  if (SignsAsWords && v >= 0 && v < 65536) {
    if (sign == '-') return (65536 - v) & 0xFFFF;
    if (sign == '~') return 65535 - v;
    return v;
  }
  if (sign == '-') {
    if (v < 256) return ((256 - v) % 256 + 256) % 256;
    if (v < 65536) return 65536 - v;
    return Wrap(0u - U(v));
  }
  if (sign == '~') {
    if (v < 256) return 255 - v;
    if (v < 65536) return 65535 - v;
  }
  return v;
}

int32_t Divide(int32_t v, int32_t d, bool remainder) {
  if (d == 0) {
    ReportError(ErrorKind::Message, "Division by zero in a constant expression");
    return 0;
  }
  if (v == INT32_MIN && d == -1) return remainder ? 0 : INT32_MIN;
  return remainder ? v % d : v / d;
}

int32_t Multiply(int32_t a, int32_t b) { return Wrap(U(a) * U(b)); }

int32_t ShiftLevel();
int32_t FactorLevel();

// A name stands for a constant's value, or for the address of a variable,
// register or part of one.
int32_t NameValue() {
  GetName();
  std::string name = Token;
  ResolveOperand(1, name);
  if (CurrentOperand.Type != OperandType::Number) {
    std::string asm_name = CurrentOperand.AsmName;
    CurrentOperand.AsmName = std::to_string(GetVariableAddress(asm_name));
    CurrentOperand.Type = OperandType::Number;
  }
  return ParseNumber(CurrentOperand.AsmName);
}

// A sign before a parenthesised group works on the group's value as a
// 16-bit word, as it does at run time, where a group's result is a word.
int32_t FoldGroupSign(char sign, int32_t v) {
  if (v < 0 || v > 65535) return sign == '-' ? Wrap(0u - U(v)) : sign == '~' ? ~v : v;
  if (sign == '-') return (65536 - v) & 0xFFFF;
  if (sign == '~') return 65535 - v;
  return v;
}

int32_t FactorLevel() {
  // The sign written before a name folds into its value as it does into a
  // number's.
  const char sign = FactorSign;
  if (Look == '(') {
    Match('(');
    const int32_t v = ShiftLevel();
    Match(')');
    return FoldGroupSign(sign, v);
  }
  if (IsAlpha(static_cast<unsigned char>(Look))) return FoldSign(sign, NameValue());
  GetNum();
  return ParseNumber(NumberText);
}

int32_t UnaryLevel() {
  FactorSign = ' ';
  if (Look == '-' || Look == '~') {
    FactorSign = Look;
    GetChar();
  }
  return FactorLevel();
}

// The right operand of * / & and their kin is a factor, which may be signed
// as it may in an expression computed at run time (2 * -3 as X * -3).
int32_t RightFactor() { return UnaryLevel(); }

int32_t TermLevel() {
  int32_t v = UnaryLevel();
  for (;;) {
    if (Look == '&') {
      Match('&');
      v &= RightFactor();
    } else if (Look == '*') {
      const char next = PeekChar();
      if (next == '/' || next == '*') {
        GetChar();
        Match(next);
        const int32_t product = Multiply(v, RightFactor());
        v = next == '/' ? product / 256 : product / 65536;
      } else {
        Match('*');
        v = Multiply(v, RightFactor());
      }
    } else if (Look == '/') {
      const bool remainder = PeekChar() == '/';
      if (remainder) GetChar();
      Match('/');
      v = Divide(v, RightFactor(), remainder);
    } else {
      return v;
    }
  }
}

int32_t AdditiveLevel() {
  int32_t v = TermLevel();
  while (Look == '+' || Look == '-' || Look == '^' || Look == '|') {
    const char op = Look;
    Match(op);
    const int32_t w = TermLevel();
    switch (op) {
      case '+': v = Wrap(U(v) + U(w)); break;
      case '-': v = Wrap(U(v) - U(w)); break;
      case '^': v ^= w; break;
      default: v |= w; break;
    }
  }
  return v;
}

int32_t ShiftLevel() {
  int32_t v = AdditiveLevel();
  while (Look == '<' || Look == '>') {
    const char op = Look;
    if (PeekChar() != op) {
      // A single '<' or '>' is a comparison: the expression ends before it.
      Look = ',';
      break;
    }
    GetChar();
    Match(op);
    // A count past the 32-bit width shifts every bit out.
    const int32_t count = AdditiveLevel();
    if (count < 0 || count > 31) {
      v = 0;
    } else {
      v = op == '<' ? Wrap(U(v) << count) : (v >> count);
    }
  }
  return v;
}

}  // namespace

// ---- the expression scanner -------------------------------------------------

char Look = 0;
char FactorSign = ' ';

void GetChar() {
  Look = LineChar(ScanPosition);
  ++ScanPosition;
}

char PeekChar() { return LineChar(ScanPosition); }

void SkipWhite() {
  while (Look == ' ' || Look == '\t') GetChar();
}

bool Match(char c) {
  const bool matched = Look == c;
  if (!matched) ReportError(ErrorKind::Syntax);
  GetChar();
  SkipWhite();
  return matched;
}

void GetName() {
  Token.clear();
  while (IsNameChar(Look)) {
    Token += Look;
    GetChar();
  }
  SkipWhite();
}

int32_t GetNum() {
  if (!IsDigitStart(static_cast<unsigned char>(Look))) ReportError(ErrorKind::Message, "Integer Expected");
  if (Look == '"') {
    // The character as written, its code as a signed byte; the closing quote
    // is passed over untested.
    NumberText = std::to_string(static_cast<int>(static_cast<signed char>(OriginalChar(ScanPosition))));
    ScanPosition += 2;
    GetChar();
  } else {
    NumberText.clear();
    while (IsNumberChar(Look)) {
      NumberText += Look;
      GetChar();
    }
  }
  SkipWhite();
  const int32_t v = FoldSign(FactorSign, ParseNumber(NumberText));
  NumberText = std::to_string(v);
  return v;
}

// ---- numbers ------------------------------------------------------------------

int32_t ParseHex(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  uint32_t v = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      break;
    }
    v = v * 16 + static_cast<uint32_t>(digit);
  }
  return Wrap(v);
}

int32_t ParseBinary(const std::string& text) {
  // Every character is one digit position, a blank counting as 0; the value
  // keeps the low 32 bits of the weighted sum.
  uint32_t v = 0;
  for (const char c : text) {
    if (c == '1') {
      v = (v << 1) | 1u;
    } else if (c == '0' || c == ' ') {
      v <<= 1;
    } else {
      ReportError(ErrorKind::Message, "Not a Valid binary number");
      return 0;
    }
  }
  return Wrap(v);
}

int32_t ParseNumber(const std::string& text) {
  // Only the first characters count.
  const std::string_view copy = std::string_view(text).substr(0, kMaxNumberText);
  int32_t v = 0;
  if (!copy.empty() && (copy[0] == '$' || copy[0] == '%')) {
    std::string digits(copy);
    digits[0] = ' ';
    v = copy[0] == '$' ? ParseHex(digits) : ParseBinary(digits);
  } else {
    size_t i = 0;
    while (i < copy.size() && copy[i] == ' ') ++i;
    bool negative = false;
    if (i < copy.size() && (copy[i] == '-' || copy[i] == '+')) negative = copy[i++] == '-';
    uint32_t magnitude = 0;
    for (; i < copy.size() && copy[i] >= '0' && copy[i] <= '9'; ++i) {
      magnitude = magnitude * 10 + static_cast<uint32_t>(copy[i] - '0');
    }
    v = Wrap(negative ? 0u - magnitude : magnitude);
  }
  NumberText = std::to_string(v);
  // Numbers are read for every line and operand: a byte's text is only
  // written again where the byte changed.
  if (NumberHighText.empty() || NumberHigh != v >> 8) {
    NumberHigh = v >> 8;
    NumberHighText = std::to_string(NumberHigh);
  }
  if (NumberLowText.empty() || NumberLow != (v & 255)) {
    NumberLow = v & 255;
    NumberLowText = std::to_string(NumberLow);
  }
  return v;
}

int32_t EvaluateConstant(bool signs_as_words) {
  SignsAsWords = signs_as_words;
  GetChar();
  SkipWhite();
  const int32_t v = ShiftLevel();
  SignsAsWords = false;
  return v;
}
