#pragma once
// Numbers and the constant evaluator, with the one-character-lookahead
// expression scanner they share with the expression compiler.
#include <cstdint>
#include <string>

// The value of a number text ("$" hex, "%" binary, else decimal); leaves
// NumberText, NumberHigh(Text) and NumberLow(Text).
int32_t ParseNumber(const std::string& text);
int32_t ParseHex(const std::string& text);
int32_t ParseBinary(const std::string& text);
// Evaluates the constant expression at ScanPosition; ScanPosition ends one
// past the character that ended it (held in Look). Errors (undefined names,
// a missing operand, division by zero) are reported through ReportError and
// the evaluation still returns a value. With `signs_as_words` a sign folds
// into its operand as a 16-bit word (-1 is 65535), as in an expression
// computed at run time; else by the operand's own width (-1 is 255).
int32_t EvaluateConstant(bool signs_as_words = false);

// ---- the expression scanner -------------------------------------------------
// Look holds the lookahead character; ScanPosition points one past it.
// These are defined weak here so that an expression compiler that brings its
// own definitions of the same names takes their place.
extern char Look;
extern char FactorSign;  // ' ', '-' or '~': the sign written before the factor
void GetChar();          // Look := LineText[ScanPosition]; ScanPosition + 1
char PeekChar();         // the character after Look
void SkipWhite();        // past blanks and tabs in Look
bool Match(char c);      // Look must be c (else Syntax Error); then GetChar, SkipWhite
int32_t GetNum();        // a number or a quoted character, FactorSign folded in
void GetName();          // Token := a name starting with Look; then SkipWhite
