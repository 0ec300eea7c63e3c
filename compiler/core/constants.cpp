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

// An operation on 32 bits: sums, differences and products wrap, a quotient
// and a remainder truncate toward zero, ** and */ take their part of the
// whole product, >> copies the sign, and a count past 31 shifts every bit
// out.
int32_t ExactOperation(int op, int32_t a, int32_t b, bool& zero_division) {
  const int64_t product = static_cast<int64_t>(a) * b;
  switch (op) {
    case OperatorCode::Add: return Wrap(U(a) + U(b));
    case OperatorCode::Subtract: return Wrap(U(a) - U(b));
    case OperatorCode::Multiply: return Wrap(U(a) * U(b));
    case OperatorCode::MultiplyHigh: return Wrap(static_cast<uint32_t>(product / 65536));
    case OperatorCode::MultiplyMiddle: return Wrap(static_cast<uint32_t>(product / 256));
    case OperatorCode::Divide:
    case OperatorCode::Modulus:
      if (b == 0) {
        zero_division = true;
        return 0;
      }
      // In 64 bits, so that the lowest value divided by -1 cannot trap.
      return Wrap(static_cast<uint32_t>(op == OperatorCode::Divide ? int64_t{a} / b : int64_t{a} % b));
    case OperatorCode::And: return a & b;
    case OperatorCode::Or: return a | b;
    case OperatorCode::Xor: return a ^ b;
    case OperatorCode::ShiftLeft: return b < 0 || b > 31 ? 0 : Wrap(U(a) << b);
    case OperatorCode::ShiftRight: return b < 0 || b > 31 ? 0 : a >> b;
    default: return 0;
  }
}

// An operation on two words, as the program's own code does it: the result
// is a word, a product's high word (**) or middle word (*/) is taken from
// the whole 32-bit product, and a shift by 16 places or more gives 0.
uint32_t WordOperation(int op, uint32_t a, uint32_t b, bool& zero_division) {
  uint32_t r = 0;
  switch (op) {
    case OperatorCode::Add: r = a + b; break;
    case OperatorCode::Subtract: r = a - b; break;
    case OperatorCode::Multiply: r = a * b; break;
    case OperatorCode::MultiplyHigh: r = (a * b) >> 16; break;
    case OperatorCode::MultiplyMiddle: r = (a * b) >> 8; break;
    case OperatorCode::Divide:
    case OperatorCode::Modulus:
      if (b == 0) {
        zero_division = true;
        return 0;
      }
      r = op == OperatorCode::Divide ? a / b : a % b;
      break;
    case OperatorCode::And: r = a & b; break;
    case OperatorCode::Or: r = a | b; break;
    case OperatorCode::Xor: r = a ^ b; break;
    case OperatorCode::ShiftLeft: r = b >= 16 ? 0 : a << b; break;
    case OperatorCode::ShiftRight: r = b >= 16 ? 0 : a >> b; break;
    default: break;
  }
  return r & 0xFFFFu;
}

void ReportZeroDivision() { ReportError(ErrorKind::Message, "Division by zero in a constant expression"); }

// A constant expression is computed under both rules at once, since which
// one applies is known only at its end: exactly on 32 bits (wrapping), and
// on 16-bit words as the program's own code computes.
struct Folded {
  int32_t exact = 0;
  uint32_t word = 0;
};

struct EvaluationRecord {
  bool wide_operand = false;  // an operand wider than a word was met
  bool exact_zero_division = false;
  bool word_zero_division = false;
};
EvaluationRecord Evaluation;

Folded Operand(int32_t v) {
  if (!FitsWord(v)) Evaluation.wide_operand = true;
  return {v, U(v) & 0xFFFFu};
}

// A sign is the negation or complement of the value, under each rule.
Folded ApplySign(char sign, Folded v) {
  if (sign == '-') return {Wrap(0u - U(v.exact)), (0x10000u - v.word) & 0xFFFFu};
  if (sign == '~') return {~v.exact, 0xFFFFu - v.word};
  return v;
}

Folded Apply(int op, Folded a, Folded b) {
  return {ExactOperation(op, a.exact, b.exact, Evaluation.exact_zero_division),
          WordOperation(op, a.word, b.word, Evaluation.word_zero_division)};
}

Folded ShiftLevel();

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

// A sign works alike before a number, a name and a parenthesised group.
Folded UnaryLevel() {
  char sign = ' ';
  if (Look == '-' || Look == '~') {
    sign = Look;
    GetChar();
  }
  Folded v;
  if (Look == '(') {
    Match('(');
    v = ShiftLevel();
    Match(')');
  } else if (IsAlpha(static_cast<unsigned char>(Look))) {
    v = Operand(NameValue());
  } else {
    v = Operand(GetNum());
  }
  return ApplySign(sign, v);
}

// The right operand of * / & and their kin is a factor, which may be signed
// as it may in an expression computed at run time (2 * -3 as X * -3).
Folded TermLevel() {
  Folded v = UnaryLevel();
  for (;;) {
    int op;
    if (Look == '&') {
      op = OperatorCode::And;
      Match('&');
    } else if (Look == '*') {
      const char next = PeekChar();
      if (next == '/' || next == '*') {
        op = next == '/' ? OperatorCode::MultiplyMiddle : OperatorCode::MultiplyHigh;
        GetChar();
        Match(next);
      } else {
        op = OperatorCode::Multiply;
        Match('*');
      }
    } else if (Look == '/') {
      const bool remainder = PeekChar() == '/';
      op = remainder ? OperatorCode::Modulus : OperatorCode::Divide;
      if (remainder) GetChar();
      Match('/');
    } else {
      return v;
    }
    v = Apply(op, v, UnaryLevel());
  }
}

Folded AdditiveLevel() {
  Folded v = TermLevel();
  for (int op = SumOperator(Look); op >= 0; op = SumOperator(Look)) {
    Match(Look);
    v = Apply(op, v, TermLevel());
  }
  return v;
}

Folded ShiftLevel() {
  Folded v = AdditiveLevel();
  while (Look == '<' || Look == '>') {
    const char op = Look;
    if (PeekChar() != op) {
      // A single '<' or '>' is a comparison: the expression ends before it.
      Look = ',';
      break;
    }
    GetChar();
    Match(op);
    v = Apply(op == '<' ? OperatorCode::ShiftLeft : OperatorCode::ShiftRight, v, AdditiveLevel());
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
  // ParseNumber leaves the value's decimal text in NumberText.
  return ParseNumber(NumberText);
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

int SumOperator(char c) {
  switch (c) {
    case '+': return OperatorCode::Add;
    case '-': return OperatorCode::Subtract;
    case '^': return OperatorCode::Xor;
    case '|': return OperatorCode::Or;
    default: return -1;
  }
}

bool FitsWord(int64_t v) { return v > -65536 && v < 65536; }

int32_t FoldConstants(int op, int32_t a, int32_t b) {
  bool zero_division = false;
  const int32_t v = FitsWord(a) && FitsWord(b)
                        ? static_cast<int32_t>(WordOperation(op, U(a) & 0xFFFFu, U(b) & 0xFFFFu, zero_division))
                        : ExactOperation(op, a, b, zero_division);
  if (zero_division) ReportZeroDivision();
  return v;
}

int CompareConstants(int32_t a, int32_t b) {
  if (FitsWord(a) && FitsWord(b)) {
    a = static_cast<int32_t>(U(a) & 0xFFFFu);
    b = static_cast<int32_t>(U(b) & 0xFFFFu);
  }
  return a < b ? -1 : a > b ? 1 : 0;
}

namespace {

// The expression under both rules; a division by zero is reported as `rule`
// meets it.
ConstantValues Evaluate(ConstantRule rule) {
  Evaluation = EvaluationRecord{};
  GetChar();
  SkipWhite();
  const Folded v = ShiftLevel();
  const bool as_words = rule == ConstantRule::AsProgram && !Evaluation.wide_operand;
  if (as_words ? Evaluation.word_zero_division : Evaluation.exact_zero_division) ReportZeroDivision();
  return {v.exact, v.word, Evaluation.wide_operand};
}

}  // namespace

int32_t EvaluateConstant(ConstantRule rule) {
  const ConstantValues v = Evaluate(rule);
  return rule == ConstantRule::AsProgram ? v.AsProgram() : v.exact;
}

ConstantValues EvaluateConstantValues() { return Evaluate(ConstantRule::AsProgram); }

ConstantValues SignedConstantValues(char sign, int32_t value) {
  Evaluation = EvaluationRecord{};
  const Folded v = ApplySign(sign, Operand(value));
  return {v.exact, v.word, Evaluation.wide_operand};
}

std::vector<int> DecimalDigits(uint32_t value) {
  std::vector<int> digits;
  do {
    digits.push_back(static_cast<int>(value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

int DecimalDigit(uint32_t value, uint32_t n) {
  const std::vector<int> digits = DecimalDigits(value);
  return n < digits.size() ? digits[n] : 0;
}

namespace {

// The constant cut to a byte or a word, with the texts that load it.
LoneConstant CutConstant(char sign, int32_t value, bool word) {
  LoneConstant c;
  c.word = word;
  c.wide = sign == ' ' && value >= 256;
  uint32_t v = static_cast<uint32_t>(value);
  if (sign == '-') v = 0u - v;
  if (sign == '~') v = ~v;
  c.value = v & (c.word ? 0xFFFFu : 0xFFu);
  const int64_t shown = sign == '-' || sign == '~' || value < 0 ? int64_t{c.value} : int64_t{value};
  c.text = std::to_string(shown);
  c.high_text = std::to_string(shown >> 8);
  c.low_text = std::to_string(shown & 255);
  return c;
}

}  // namespace

LoneConstant LoneConstantOf(char sign, int32_t value) {
  LoneConstant c = CutConstant(sign, value, value <= -256 || value >= 256);
  // Written wider than a word, a number takes two bytes whatever its sign
  // and its low word: -131066 (the word 6) as 131078 does.
  if (value < -65535 || value > 65535) c.wide = true;
  return c;
}

LoneConstant WordConstantOf(char sign, int32_t value) { return CutConstant(sign, value, true); }

int CompareConstantValues(const ConstantValues& a, const ConstantValues& b) {
  const int64_t x = a.wide || b.wide ? int64_t{a.exact} : int64_t{a.word};
  const int64_t y = a.wide || b.wide ? int64_t{b.exact} : int64_t{b.word};
  return x < y ? -1 : x > y ? 1 : 0;
}
