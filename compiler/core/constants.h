#pragma once
// Numbers and the constant evaluator, with the one-character-lookahead
// expression scanner they share with the expression compiler.
#include <cstdint>
#include <string>
#include <vector>

// The value of a number text ("$" hex, "%" binary, else decimal); leaves
// NumberText, NumberHigh(Text) and NumberLow(Text).
int32_t ParseNumber(const std::string& text);
int32_t ParseHex(const std::string& text);
int32_t ParseBinary(const std::string& text);
// Operations between constants follow one rule. Where every operand fits a
// word (a magnitude of at most 65535, a sign aside), an operation gives what
// the program's own code gives with those values in word variables: each
// value taken as a 16-bit word, the result a word (-1 >> 1 is 32767). Where
// an operand is wider, the operation is computed on 32 bits, wrapping, and
// its user cuts the result to its destination. A sign is the negation or
// complement of the value under either rule.
enum class ConstantRule {
  Exact,      // always on 32 bits: DIM, SYMBOL, CON, DECLARE, a LONG's value and the like
  AsProgram,  // as words where every operand fits one: the program's values
};
bool FitsWord(int64_t v);
// One operation (an OperatorCode) between two constants by the rule; a
// division by zero is reported and gives 0.
int32_t FoldConstants(int op, int32_t a, int32_t b);
// The order of two constants by the rule: -1, 0 or 1 (as unsigned words
// where both fit one, else as signed values).
int CompareConstants(int32_t a, int32_t b);
// Evaluates the constant expression at ScanPosition; ScanPosition ends one
// past the character that ended it (held in Look). Errors (undefined names,
// a missing operand, division by zero) are reported through ReportError and
// the evaluation still returns a value.
int32_t EvaluateConstant(ConstantRule rule = ConstantRule::Exact);
// A constant's value under both rules, for a relation, which may compare it
// with a constant of the other rule: `word` as the program's word
// arithmetic gives it, `exact` on 32 bits, and `wide` when an operand wider
// than a word makes the exact value the program's.
struct ConstantValues {
  int32_t exact = 0;
  uint32_t word = 0;
  bool wide = false;
  int32_t AsProgram() const { return wide ? exact : static_cast<int32_t>(word); }
};
// EvaluateConstant under both rules at once; a division by zero is reported
// as the program's rule meets it.
ConstantValues EvaluateConstantValues();
// A single constant, its sign written before it ('-', '~' or none).
ConstantValues SignedConstantValues(char sign, int32_t value);
// The order of two constants in a relation: as signed 32-bit values where
// either is wide, else as the two words.
int CompareConstantValues(const ConstantValues& a, const ConstantValues& b);

// The decimal digits of a value, the units first, up to its highest digit
// that is not 0 (at least one); digit n, 0 for places past the number. DIG
// takes a constant as the program computes it: the word it makes, or where
// an operand is wider than a word its whole 32 bits, unsigned.
std::vector<int> DecimalDigits(uint32_t value);
int DecimalDigit(uint32_t value, uint32_t n);

// A constant that a statement takes alone, with no destination to cut it
// to: a DATA, CDATA or EDATA item, a value CWRITE or EWRITE writes, a number
// output item, a table entry, a count. It keeps the width it is written in,
// a byte where its magnitude is below 256 and a word otherwise, and a sign
// before it works at that width: -6 is the byte 250, ~255 the byte 0, -300
// the word 65236 and -70000 the word 61072 (its low 16 bits). A named
// constant is its value written out as a number: SYMBOL K = 0 - 300 is
// -300, the word 65236, and -K is 300.
struct LoneConstant {
  uint32_t value = 0;  // cut to its width
  bool word = false;   // written in a word's width
  // A number above 255 written without a sign, or one wider than a word
  // with a sign or negative, whatever its cut value.
  bool wide = false;
  // A value above 255 takes two bytes, and so does a number written above
  // 255 whose low word is below 256 (65536 and -131066 are the word 0 and
  // the word 6, two bytes each); ~65535, the word 0 of a sign, takes one.
  bool TwoBytes() const { return value > 255 || wide; }
  // The texts that load it and its two bytes: those of the number itself
  // where it is written without a sign and is not negative (the assembler
  // takes the bytes it needs from them), else those of the cut value.
  std::string text, high_text, low_text;
};
// `value` is the constant without the sign written before it (' ' for none).
LoneConstant LoneConstantOf(char sign, int32_t value);
// The same constant where a statement takes a word (a LOOKUPL entry, a
// 16-bit count, a SERVO width, an address): the word it makes, as the
// assignment of it to a word stores it, a sign working on that word: -6 is
// 65530, ~255 65280, -70000 61072. Where the byte width gave the word
// already (a value that is not negative and has no sign, -300) the texts
// are those of LoneConstantOf.
LoneConstant WordConstantOf(char sign, int32_t value);

// ---- the expression scanner -------------------------------------------------
// Look holds the lookahead character; ScanPosition points one past it.
// These are defined weak here so that an expression compiler that brings its
// own definitions of the same names takes their place.
extern char Look;
extern char FactorSign;  // ' ', '-' or '~': the sign the operand counter met before the factor
void GetChar();          // Look := LineText[ScanPosition]; ScanPosition + 1
char PeekChar();         // the character after Look
void SkipWhite();        // past blanks and tabs in Look
bool Match(char c);      // Look must be c (else Syntax Error); then GetChar, SkipWhite
int SumOperator(char c);  // the OperatorCode of + - ^ | (they bind alike), else -1
int32_t GetNum();        // a number or a quoted character (its sign is the caller's)
void GetName();          // Token := a name starting with Look; then SkipWhite
