#pragma once
// Error reporting, warnings and assembler line emission: the three places
// where the pass decides what reaches the outside.
#include <string>

// Error kinds (the first argument of ReportError).
namespace ErrorKind {
constexpr int Plain = 0;          // "\t\t*** text ***", no line number
constexpr int Message = 1;        // head + "\t*** text! ***"
constexpr int Syntax = 2;
constexpr int CommaMissing = 3;
constexpr int OpenBracketMissing = 4;
constexpr int CloseBracketMissing = 5;
constexpr int OpenBraceMissing = 6;
constexpr int CloseBraceMissing = 7;
constexpr int LineInText = 8;     // text carries the line number and "]"
constexpr int ExpressionNotSupported = 9;
constexpr int ArrayNotSupported = 10;
constexpr int Not12Bit = 11;
constexpr int PinExpression = 12;
constexpr int PinArray = 13;
constexpr int Protected = 14;
}  // namespace ErrorKind

// Abandons the rest of the line in every pass; writes in pass 3 only, the
// first error of a line only, while ErrorCount <= 20.
void ReportError(int kind, const std::string& text = std::string());
// Sets WarningSeen; writes in pass 4 only. Kind 0 without, 1 with the line.
void ReportWarning(int kind, const std::string& text);
// Appends assembler text in pass 4 only; CR LF pairs split it into lines.
void EmitLine(const std::string& text);
// The label, a blank and "R@B" on one line.
void EmitLabelWithBankReset(const std::string& label);

// The error line ReportError would write (for the driver's own lines).
std::string ErrorLineText(int kind, const std::string& text);

// A count and its noun for a message: "1 word", "0 words", "2 words".
std::string Counted(long long count, const std::string& one, const std::string& many);
