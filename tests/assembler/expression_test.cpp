// The expression evaluator: (expression, radix) -> value and reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembler/driver.h"
#include "assembler/expression.h"
#include "assembler/messages.h"
#include "assembler/run_state.h"
#include "assembler/symbol_table.h"

namespace {

// Evaluates expression texts and checks both the value and the exact report lines. Reports arrive
// through a hook, Capture, which appends them to this shared vector; tests that inspect it clear
// it before evaluating. The evaluator works on global assembler state (pass, core, radix, symbols,
// location counter), so each test resets that state before it starts and again when it ends, and
// sets what it needs after the first reset.
std::vector<std::string> captured;
void Capture(const std::string& line) { captured.push_back(line); }

// One text with the radix in force, the value expected even when an error is reported, and at most
// one report line.
struct ExprCase {
  const char* text;
  int radix;  // 0 decimal, 1 hexadecimal, 2 octal
  int32_t value;
  const char* report;  // the list-file report line, "" for none
};

// Some results differ from C. 1 | 1 ^ 1 groups from the left, (1 | 1) ^ 1 = 0, where C gives 1. A
// shift by 32 leaves 1 as it is, and -16 >> 2 fills with zeros. A minus followed by a blank is not
// a sign, so "- 5" lacks an operand while "4 -5" subtracts. A trailing b is a binary mark in
// decimal but a digit in hexadecimal: 0101b is 5 or 0x101B. After a bad digit the part already
// read is kept, so 1F in decimal gives 1.
const ExprCase kCases[] = {
    {"10", 1, 16, ""},
    {"10", 0, 10, ""},
    {"10h", 0, 16, ""},
    {"0x10", 0, 16, ""},
    {"5x1F", 0, 31, ""},
    {"H'10'", 0, 16, ""},
    {"1Bh", 0, 27, ""},
    {"0101b", 0, 5, ""},
    {"0101b", 1, 0x101B, ""},
    {"12d", 0, 12, ""},
    {"B'0101'", 1, 5, ""},
    {"D'99'", 1, 99, ""},
    {"O'17'", 1, 15, ""},
    {"Q'17'", 1, 15, ""},
    {"17o", 0, 15, ""},
    {".100", 1, 100, ""},
    {"\\101", 1, 65, ""},
    {"'A'", 0, 65, ""},
    {"A'A'", 0, 65, ""},
    {"'\\n'", 0, 10, ""},
    {"'\\101'", 0, 65, ""},
    {"'\\x41'", 0, 65, ""},
    {"'AB'", 0, 65, "Error[124]  : Illegal argument (expected single character)"},
    {"'\\q'", 0, 0, "Error[107]  : Illegal digit (q)"},
    {"2 + 3 * 4", 0, 14, ""},
    {"2 * 3 + 4", 0, 10, ""},
    {"(2 + 3) * 4", 0, 20, ""},
    {"15 < 2 + 3 * 4", 0, 1, ""},
    {"1 | 1 ^ 1", 0, 0, ""},
    {"10 - 3 - 2", 0, 5, ""},
    {"1 << 32", 0, 1, ""},
    {"-16 >> 2", 0, 0x3FFFFFFC, ""},
    {"1 >> -1", 0, 2, ""},
    {"1 << 0x7FFFFFFF", 0, static_cast<int32_t>(0x80000000u), ""},
    {"7 / -2", 0, -3, ""},
    {"-7 % 2", 0, -1, ""},
    {"5 / 0", 0, 0, "Error[114]  : Divide by zero"},
    {"5 % 0", 0, 0, "Error[114]  : Divide by zero"},
    {"0 && 5 / 0", 0, 0, ""},
    {"1 || 5 / 0", 0, 1, ""},
    {"-2147483648 / -1", 0, static_cast<int32_t>(0x80000000u), ""},
    {"-2147483648 % -1", 0, 0, ""},
    {"2147483647 + 1", 0, static_cast<int32_t>(0x80000000u), ""},
    {"65536 * 65536", 0, 0, ""},
    {"- 5", 0, 0, "Error[128]  : Missing argument(s)"},
    {"-5", 0, -5, ""},
    {"4 -5", 0, -1, ""},
    {"4 - -5", 0, 9, ""},
    {"~0", 0, -1, ""},
    {"!5", 0, 0, ""},
    {"!0", 0, 1, ""},
    {"3 == 3", 0, 1, ""},
    {"3 != 3", 0, 0, ""},
    {"-1 < 0", 0, 1, ""},
    {"LOW 0x1234", 0, 0x34, ""},
    {"HIGH 0x1234", 0, 0x12, ""},
    {"HIGH 0x12345", 0, 0x23, "Message[311]: Operand of HIGH operator was larger than H'FFFF'."},
    {"HIGH -1", 0, 0xFF, "Message[311]: Operand of HIGH operator was larger than H'FFFF'."},
    {"UPPER 0x123456", 0, 0x12, ""},
    {"2 + 3 * HIGH 0x100", 0, 0, "Error[128]  : Missing argument(s)"},
    {"", 0, 0, ""},
    {"(", 0, 0, "Error[109]  : Unmatched ("},
    {"1)", 0, 0, "Error[110]  : Unmatched )"},
    {"()", 0, 0, "Error[124]  : Illegal argument"},
    {"1 2", 0, 0, "Error[112]  : Missing operator"},
    {"1 (2)", 0, 0, "Error[112]  : Missing operator"},
    {"1 ` 2", 0, 0, "Error[108]  : Illegal character (`)"},
    {"UNDEFINED + 1", 0, 1, "Error[113]  : Symbol not previously defined (UNDEFINED)"},
    {"KNOWN * 2", 0, 84, ""},
    {"1F", 0, 1, "Error[107]  : Illegal digit (F in decimal)"},
    {"19o", 0, 1, "Error[107]  : Illegal digit (9 in octal)"},
    {"'A", 0, 65, "Warning[209]: Missing quote"},
    {"SCNSZ_LOW x", 0, 0, "Error[149]  : Directive only allowed when generating an object file"},
};

TEST(Expression, ValuesAndReports) {
  for (const ExprCase& c : kCases) {
    // The reset belongs inside the loop, so one row's symbols and counters cannot reach the next;
    // KNOWN has to be defined again after it.
    assembler::ResetAssembler();
    // Undefined names are reported only outside pass 1, and the UNDEFINED row depends on that
    // report.
    assembler::InPass1 = false;
    assembler::CoreKind = 2;
    assembler::DefineSymbol("KNOWN", assembler::kConstant, 42);
    assembler::SetReportListHook(&Capture);
    captured.clear();
    assembler::CurrentRadix = c.radix;
    int32_t value = assembler::EvaluateExpression(c.text);
    SCOPED_TRACE(std::string("expression: ") + c.text);
    EXPECT_EQ(value, c.value);
    std::vector<std::string> expected;
    // A row without a report leaves expected empty, so an unwanted report fails the row too.
    if (*c.report) expected.push_back(c.report);
    EXPECT_EQ(captured, expected);
  }
  assembler::ResetAssembler();
}

// The location counter is in bytes. With address unit 1, $ halves it, 0x20 giving 0x10; with unit
// 2 it is returned unchanged.
TEST(Expression, DollarCountsWordsOnWordCoresAndBytesOnTheEnhancedCore) {
  assembler::ResetAssembler();
  assembler::LocationCounter = 0x20;
  assembler::AddressUnit = 1;
  EXPECT_EQ(assembler::EvaluateExpression("$"), 0x10);
  assembler::AddressUnit = 2;
  EXPECT_EQ(assembler::EvaluateExpression("$"), 0x20);
  assembler::ResetAssembler();
}

// A name not yet defined counts as 0, so LATER + 1 is 1. In pass 1 this must neither print a line
// nor raise the error count, since the definition may still follow.
TEST(Expression, ForwardReferenceIsSilentInPass1) {
  assembler::ResetAssembler();
  assembler::InPass1 = true;
  assembler::SetReportListHook(&Capture);
  captured.clear();
  EXPECT_EQ(assembler::EvaluateExpression("LATER + 1"), 1);
  EXPECT_TRUE(captured.empty());
  EXPECT_EQ(assembler::ErrorCount, 0);
  assembler::ResetAssembler();
}

// The evaluator keeps what it read of a text that comes again and again (and
// where its names were found): the value must still follow the names as they
// are set, removed and made anew.
TEST(Expression, RepeatedTextFollowsItsNames) {
  assembler::ResetAssembler();
  assembler::InPass1 = false;
  assembler::CoreKind = 2;
  assembler::SetReportListHook(&Capture);
  captured.clear();
  assembler::DefineSymbol("V", assembler::kVariable, 3);
  // Repeats the same text so that later rounds can use what was kept from the first, and must
  // still give 6.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(assembler::EvaluateExpression("(V * 2)"), 6);
  // Changes the value without removing the name; a remembered result instead of a remembered name
  // would still give 6.
  assembler::DefineSymbol("V", assembler::kVariable, 5);
  EXPECT_EQ(assembler::EvaluateExpression("(V * 2)"), 10);
  assembler::RemoveSymbol("V");
  EXPECT_EQ(assembler::EvaluateExpression("(V * 2)"), 0);
  // Exactly one line: the evaluations before the removal were silent, and the one after it reports
  // V once and takes it as 0.
  EXPECT_EQ(captured, std::vector<std::string>{"Error[113]  : Symbol not previously defined (V)"});
  // Adding W first means V need not return to its former place, so a remembered position would be
  // wrong here.
  assembler::DefineSymbol("W", assembler::kConstant, 1);  // the table changes shape again
  assembler::DefineSymbol("V", assembler::kVariable, 7);
  EXPECT_EQ(assembler::EvaluateExpression("(V * 2)"), 14);
  EXPECT_EQ(assembler::EvaluateExpression("V"), 7);
  assembler::ResetAssembler();
  assembler::CoreKind = 2;
  assembler::InPass1 = false;
  assembler::DefineSymbol("V", assembler::kVariable, 9);  // a new run: nothing found before is trusted
  EXPECT_EQ(assembler::EvaluateExpression("(V * 2)"), 18);
  assembler::ResetAssembler();
}

}  // namespace
