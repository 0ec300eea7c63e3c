// The division and modulus families on the four cores, through whole statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/emit/expression.h"
#include "tests/compiler/compile_fixture.h"

namespace {

using DivideGenerators = MarkedCompileFixture;

// A row holds a device, the statements and the lines expected after MARK. Halving a variable is
// done inline: Clrc comes first so that a zero enters at the top, and a word rotates its high byte
// first, because that byte's lowest bit reaches the low byte through the carry. Other divisions of
// variables load PP0 and PP1, clear the high half of a byte operand and call d@vd. The quotient is
// then taken from W or PP0, with PP0H for a word, and the remainder from PP2.
TEST_F(DivideGenerators, FormsByCore) {
  Run({
      {"1QB02", {"AA = AA / 2"},
       {"\tClrc", "\tRrf@F AA"}},
      {"1QB02", {"AA = BB / 2"},
       {"\tClrc", "\tRrf@W BB", "\tMov@wf AA"}},
      {"1QB02", {"WW = W2 / 2"},
       {"\tClrc", "\tRrf@W W2H", "\tMov@wf WWH", "\tRrf@W W2", "\tMov@wf WW"}},
      {"1QB02", {"WW = WW / 2"},
       {"\tClrc", "\tRrf@F WWH", "\tRrf@F WW"}},
      {"1QB02", {"AA = 7 / 2"},
       {"\tMovlw 3", "\tMov@wf AA"}},
      {"1QB02", {"AA = 7 // 2"},
       {"\tMovlw 1", "\tMov@wf AA"}},
      {"1QB02", {"AA = BB / FL"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** This type of expression not supported in DIVIDE! ***"}},
      {"1QB02", {"AA = FL // BB"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** This type of expression not supported in MODULUS! ***"}},
      {"1QB02", {"AA = FL / BB"},
       {"\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 1", "\tClr@F PP0H", "\tMov@wf PP0", "\tClr@F PP1H", "\tMov@fw BB", "\tMovwf PP1", "\tR@B", "\tCall d@vd", "\tMov@wf AA"}},
      {"1QB02", {"WW = W2 / AA"},
       {"\tMov@fw W2H", "\tMovwf PP0H", "\tMov@fw W2", "\tMovwf PP0", "\tClr@F PP1H", "\tMov@fw AA", "\tMovwf PP1", "\tR@B", "\tCall d@vd", "\tMov@wf WW", "\tMov@fw PP0H", "\tMovwf WWH"}},
      {"1QA01", {"WW = W2 / AA"},
       {"\tMov@fw W2H", "\tMovwf PP0H", "\tMov@fw W2", "\tMovwf PP0", "\tClrf PP1H", "\tMov@fw AA", "\tMovwf PP1", "\tR@B", "\tCall d@vd", "\tMovfw PP0H", "\tMov@wf WWH", "\tMovfw PP0", "\tMov@wf WW"}},
      {"1QD04", {"FL = W2 / AA"},
       {"\tMovff W2H,PP0H", "\tMovff W2,PP0", "\tClrf PP1H", "\tMovff AA,PP1", "\tF@C d@vd", "\tS@B B@VR1", "\tBtfsc WREG,0", "\tBsf B@VR1,0", "\tBtfss WREG,0", "\tBcf B@VR1,0"}},
      {"1QB02", {"AA = BB // CC"},
       {"\tClr@F PP0H", "\tMov@fw BB", "\tMovwf PP0", "\tClr@F PP1H", "\tMov@fw CC", "\tMovwf PP1", "\tR@B", "\tCall d@vd", "\tMov@fw PP2", "\tMovwf AA"}},
      {"1QB02", {"AA = 7 / 0"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Division by zero in a constant expression! ***"}},
      {"1QB02", {"AA = BB / 4"},
       {"\tClr@F PP0H", "\tMov@fw BB", "\tMovwf PP0", "\tClr@F PP1H", "\tMovlw 4", "\tMov@wf PP1", "\tR@B", "\tCall d@vd", "\tMov@wf AA"}},
  });
}

// The library include file carries a routine only when a generator called
// it: the inline forms request nothing.
TEST_F(DivideGenerators, OnlyCalledRoutinesAreRequested) {
  // The flag written tells whether PROG.TWV must hold the routine after the statement is compiled
  // for 1QB02.
  struct Request {
    const char* statement;
    const char* routine;
    bool written;
  };
  // Rows come in contrasting groups: halving is inline while dividing by 4 calls d@vd, a shift
  // left by 1 is inline while one by 3 calls l@sh, and multiplying by 4 is inline while 3 needs
  // m@py.
  const std::vector<Request> rows = {
      {"AA = AA / 2", "d@vd", false}, {"AA = BB / 4", "d@vd", true},  {"AA = BB // 2", "d@vd", true},
      {"AA = 7 / 2", "d@vd", false},  {"AA = AA << 1", "l@sh", false}, {"AA = AA << 3", "l@sh", true},
      {"AA = BB >> 4", "r@sh", false}, {"FL = BB >> 3", "r@sh", false}, {"FL = BB >> CC", "r@sh", true},
      {"AA = BB * 4", "m@py", false}, {"AA = BB * 3", "m@py", true},  {"WW = AA */ FL", "m@py", false},
  };
  for (const Request& r : rows) {
    ResetExpressionState();
    // A failed compilation ends the test here, since the search below means something only for a
    // program that compiled.
    ASSERT_NE(Compile(MarkedSource("1QB02", {r.statement})), 0) << r.statement;
    bool found = false;
    for (const std::string& line : Read("PROG.TWV")) {
      // A routine counts as present only where its label starts a line and a tab follows, so a
      // call, which begins with a tab, does not match.
      if (line.rfind(std::string(r.routine) + "\t", 0) == 0) found = true;
    }
    EXPECT_EQ(found, r.written) << r.statement << " / " << r.routine;
  }
}

}  // namespace
