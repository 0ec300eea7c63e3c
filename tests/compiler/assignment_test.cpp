// The assignment statement and the VAR/CON declarations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/emit/expression.h"
#include "tests/compiler/compile_fixture.h"

namespace {

// Compiles assignments and VAR/CON declarations and compares the code or the error they give.
// Earlier statements of a case set up names for the last one. Each case is a compilation of its
// own, so KK or XX can be declared again in the next.
class Assignment : public MarkedCompileFixture {};

// 300 is 1 * 256 + 44, hence 1 for XWH and 44 for XW. In -BB + 1 with BB = 5, the complement 250
// plus 1 is 251 without a carry, so the high byte drops from 0 to 255 and the word is -5; the last
// step gives 252, or -4 in a byte. With BB = 0 the sum carries and the high byte stays 0.
TEST_F(Assignment, ValuesByKind) {
  Run({
      {"1QB02", {"AA = 5"}, {"\tMovlw 5", "\tMov@wf AA"}},
      {"1QB02", {"AA = BB"}, {"\tMov@fw BB", "\tMovwf AA"}},
      {"1QB02", {"WW = AA"}, {"\tClr@F WWH", "\tMov@fw AA", "\tMovwf WW"}},
      // The sign belongs to BB alone: (-BB) + 1, -BB a word.
      {"1QB02", {"AA = -BB + 1"},
       {"\tComf@W BB", "\tAddlw 1", "\tClr@F TWV_VAR0H", "\tMov@wf TWV_VAR0", "\tS@B TWV_VAR0H",
        "\tBtfss STATUS,0", "\tDecf TWV_VAR0H,F", "\tIncf@W TWV_VAR0", "\tMov@wf AA"}},
      // A named operator: the digit routine, its result through a temporary.
      {"1QB02", {"AA = BB DIG 1"},
       {"\tClr@F PP0H", "\tMov@fw BB", "\tMovwf PP0", "\tMovlw 1", "\tR@B", "\tCall Dig", "\tMov@wf AA"}},
      {"1QB02", {"KK CON (2*8)", "AA = KK"}, {"\tMovlw 16", "\tMov@wf AA"}},
      {"1QB02", {"XX VAR BYTE", "XX = 3"}, {"\tMovlw 3", "\tMov@wf XX"}},
      {"1QB02", {"XW VAR WORD", "XW = 300"}, {"\tMovlw 1", "\tMov@wf XWH", "\tMovlw 44", "\tMov@wf XW"}},
      {"1QB02", {"XA VAR AA", "XA = 3"}, {"\tMovlw 3", "\tMov@wf AA"}},
  });
}

// Where a case has two statements, the first is valid and the error must come from the second.
TEST_F(Assignment, ErrorsAreReported) {
  const struct {
    std::vector<std::string> statements;
    const char* message;
  } cases[] = {
      {{"KK CON 5", "KK = AA"}, "Cannot assign a Variable to a Numeric constant"},
      {{"AA 5"}, "Assignment operator '=' missing"},
      {{"MIN = 1"}, "'MIN' is a PROTECTED keyword"},
      {{"XX VAR BYTE", "XX VAR BYTE"}, "Duplicate Variable 'XX' "},
      {{"KK CON -5"}, "Unknown CONSTANT Declaration"},
      {{"XX VAR BYTE[10"}, "']' missing"},
      {{"XX VAR WORD(4)"}, "WORD arrays are not supported in this version of the compiler"},
      {{"AA = "}, "Integer Expected"},
      // Text after the value is no part of it.
      {{"AA = BB WW"}, "Unexpected 'WW' after the statement"},
      {{"AA = BB + 1 WW"}, "Unexpected 'WW' after the statement"},
      {{"AA = 5 WW"}, "Unexpected 'WW' after the statement"},
  };
  for (const auto& c : cases) {
    const auto got = Marked("1QB02", c.statements);
    ASSERT_FALSE(got.empty()) << c.statements.back();
    // A fragment is enough, so the position and file name around the message stay out of the
    // comparison.
    EXPECT_NE(got[0].find(c.message), std::string::npos) << c.statements.back() << " -> " << got[0];
  }
}

}  // namespace
