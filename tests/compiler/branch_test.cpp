// BRANCH and BRANCHL: the range test, computed jump and table on each core,
// label numbering, continued lists and errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/compiler/compile_fixture.h"

namespace {

// Compiles BRANCH and BRANCHL together with the labels they name, and compares the code after MARK
// or looks for an error. The usual code checks the index against the number of labels, computes a
// jump into a table, and leaves through JE@Lab1 when the index is too large. Each core and each of
// the two statements has its own table form, so the expected lines differ in more than the
// mnemonics.
struct BranchCase {
  const char* device;
  std::vector<std::string> lines;  // after the standard declarations, from "MARK:"
  std::vector<std::string> expected;
};

class Branches : public MarkedCompileFixture {
 protected:
  // Works like Marked, but the caller supplies everything that follows MARK:, so labels after the
  // statement are part of the comparison. The list is taken by value because MARK: is inserted
  // into it. Compile has to run before the two reads, as it writes the files they return.
  std::vector<std::string> After(const char* device, std::vector<std::string> lines) {
    std::vector<std::string> src = MarkedSource(device, {});
    lines.insert(lines.begin(), "MARK:");
    src.insert(src.end(), lines.begin(), lines.end());
    ResetExpressionState();
    const int ok = Compile(src);
    return MarkedLines(ok, Read("PROG.ASM"), Read("PROG.TWE"));
  }
};

// Three labels allow 0 to 2. Sublw 2 computes 2 - BB, so carry is set for 2 and clear for 3, which
// leaves through JE@Lab1. 1QA01 adds -3 instead, and the sense turns round: 2 + 253 gives no
// carry, 3 + 253 does. A word index must also have a zero high byte. The constant 5 is known to be
// too large, so a single jump past the table replaces the test, though the Goto lines are still
// written. In the first case the line break after L1_ separates L1 from L2 without a comma.
TEST_F(Branches, GeneratedLines) {
  // Where the table holds Retlw pairs, high byte before low, the index becomes 2n + 1: the carry
  // left by the range test is rotated in, or a constant 1 is loaded as 3. Entry 3 gives the low
  // byte of L1; clearing bit 0 gives entry 2, its high byte. On 1QD04 the index is shifted twice,
  // because a Goto there takes four bytes, with Clrc first so that no stray bit enters. 1QA01 uses
  // three instructions per label in BRANCHL, so FL selects offset 0 or 3.
  const std::vector<BranchCase> cases = {
      {"1QB02", {"L0:", "BRANCH BB, [L0, L1_", "  L2]", "L1:", "L2:"},
       {"L0\tR@B", "\tMov@fw BB", "\tSublw 2", "\tR@B", "\tBtfss STATUS,0", "\tGoto JE@Lab1", "\tMovlw high JP@Lab2", "\tMovwf PCLATH", "\tMov@fw BB", "\tR@B", "tp@lab1 EQU $", "\ts@o 3", "JP@Lab2", "\tGoto L0", "\tGoto L1", "\tGoto L2", "\tIf ($ > 1024)", "\tERROR \"No room in program memory for tp@lab1\"", "\tEndif", "JE@Lab1 R@B", "L1\tR@B", "L2\tR@B"}},
      {"1QA01", {"L0:", "BRANCH BB, [L0, L1, L2]", "L1:", "L2:"},
       {"L0\tR@B", "\tMovlw -3", "\tAddwf BB,W", "\tR@B", "\tBtfsc STATUS,0", "\tGoto JE@Lab1", "\tMovlw (JP@Lab2 >> 4) & 96", "\tMovwf STATUS", "\tMovfw BB", "\tR@B", "tp@lab1 EQU $", "\ts@o 3", "JP@Lab2", "\tGoto L0", "\tGoto L1", "\tGoto L2", "\tIf ($ > 511)", "\tERROR \"No room in program memory for tp@lab1\"", "\tEndif", "JE@Lab1 R@B", "L1\tR@B", "L2\tR@B"}},
      // The 16-bit core's Bra reaches 1024 words: BRANCH takes the far jumps
      // of BRANCHL there, as on every device with several code pages.
      {"1QD04", {"L0:", "BRANCH BB, [L0, L1, L2]", "L1:", "L2:"},
       {"L0\tR@B", "\tMovfw BB", "\tMovwf PP0", "\tSublw 2", "\tT@G 0,STATUS,0,JE@Lab1", "\tClrf PCLATH",
        "\tClrc", "\tRlf PP0,F", "\tRlf PCLATH,F", "\tRlf PP0,F", "\tRlf PCLATH,F", "\tMovlw low JP@Lab2",
        "\tAddwf PP0,F", "\tMovlw low (JP@Lab2 >> 8)", "\tAddwfc PCLATH,F", "\tClrf PCLATU",
        "\tMovlw JP@Lab2 >> 16", "\tAddwfc PCLATU,F", "\tMovfw PP0", "\tMovwf PCL", "JP@Lab2", "\tGoto L0",
        "\tGoto L1", "\tGoto L2", "JE@Lab1 R@B", "L1\tR@B", "L2\tR@B"}},
      {"1QC03", {"L0:", "BRANCH 1, [L0, L1]", "L1:"},
       {"L0\tR@B", "\tMovlw 3", "\tMov@wf PP0H", "\tF@C b@lab3", "\tMov@wf PP0", "\tBc@f PP0H,0",
        "\tF@C b@lab3", "\tMovwf PCLATH", "\tMov@fw PP0", "\tMovwf PCL", "b@lab3 Movlw high JP@Lab2",
        "\tMovwf PCLATH", "\tMov@fw PP0H", "tp@lab1 EQU $", "\ts@o 4", "JP@Lab2", "\tRetlw high L0",
        "\tRetlw low L0", "\tRetlw high L1", "\tRetlw low L1", "\tIf ($ > 8192)", "\tERROR \"No room in program memory for tp@lab1\"", "\tEndif", "JE@Lab1 R@B", "L1\tR@B"}},
      {"1QB02", {"L0:", "BRANCH 5, [L0, L1]", "L1:"},
       {"L0\tR@B", "\tSgoto JE@Lab1", "\tGoto L0", "\tGoto L1", "JE@Lab1 R@B", "L1\tR@B"}},
      {"1QB02", {"L0:", "BRANCHL WW, [L0, L1]", "L1:"},
       {"L0\tR@B", "\tMov@fw WW", "\tMovwf PP0H", "\tSublw 1", "\tR@B", "\tBtfss STATUS,0", "\tGoto JE@Lab1", "\tMov@fw WWH", "\tR@B", "\tBtfss STATUS,2", "\tGoto JE@Lab1", "\tRlf@F PP0H", "\tR@B", "\tCall b@lab3", "\tMov@wf PP0", "\tBc@f PP0H,0", "\tR@B", "\tCall b@lab3", "\tMovwf PCLATH", "\tMov@fw PP0", "\tMovwf PCL", "b@lab3 Movlw high JP@Lab2", "\tMovwf PCLATH", "\tMov@fw PP0H", "tp@lab1 EQU $", "\ts@o 4", "JP@Lab2", "\tRetlw high L0", "\tRetlw low L0", "\tRetlw high L1", "\tRetlw low L1", "\tIf ($ > 1024)", "\tERROR \"No room in program memory for tp@lab1\"", "\tEndif", "JE@Lab1 R@B", "L1\tR@B"}},
      {"1QA01", {"L0:", "BRANCHL FL, [L0, L1]", "L1:"},
       {"L0\tR@B", "\tMovlw (JP@Lab2 >> 4) & 96", "\tMovwf STATUS", "\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 3",
        "\tR@B", "tp@lab1 EQU $", "\ts@o 6", "JP@Lab2", "\tMovlw (L0 >> 4) & 96", "\tMovwf STATUS", "\tGoto L0",
        "\tMovlw (L1 >> 4) & 96", "\tMovwf STATUS", "\tGoto L1", "\tIf ($ > 511)", "\tERROR \"No room in program memory for tp@lab1\"", "\tEndif", "JE@Lab1 R@B", "L1\tR@B"}},
      {"1QD04", {"L0:", "BRANCHL WW, [L0, L1]", "L1:"},
       {"L0\tR@B", "\tMovfw WW", "\tMovwf PP0", "\tSublw low 1", "\tMovfw WWH", "\tMovwf PCLATH", "\tR@B", "\tBc b@lab3", "\tAddlw 1", "\tT@G 1,STATUS,0,JE@Lab1", "b@lab3\tSublw 0", "\tT@G 0,STATUS,0,JE@Lab1", "\tClrf PCLATU", "\tClrc", "\tRlf PP0,F", "\tRlf PCLATH,F", "\tRlf PCLATU,F", "\tRlf PP0,F", "\tRlf PCLATH,F", "\tRlf PCLATU,F", "\tMovlw low JP@Lab2", "\tAddwf PP0,F", "\tMovlw low (JP@Lab2 >> 8)", "\tAddwfc PCLATH,F", "\tMovlw JP@Lab2 >> 16", "\tAddwfc PCLATU,F", "\tMovfw PP0", "\tMovwf PCL", "JP@Lab2", "\tGoto L0", "\tGoto L1", "JE@Lab1 R@B", "L1\tR@B"}},
      {"1QC03", {"L0:", "BRANCHL AA + 1, [L0, L1]", "L1:"},
       {"L0\tR@B", "\tIncf@W AA", "\tMov@wf TWV_VAR0", "\tMov@fw TWV_VAR0", "\tMovwf PP0H", "\tSublw 1",
        "\tT@G 0,STATUS,0,JE@Lab1", "\tRlf@F PP0H", "\tF@C b@lab3", "\tMov@wf PP0", "\tBc@f PP0H,0",
        "\tF@C b@lab3", "\tMovwf PCLATH", "\tMov@fw PP0", "\tMovwf PCL", "b@lab3 Movlw high JP@Lab2",
        "\tMovwf PCLATH", "\tMov@fw PP0H", "tp@lab1 EQU $", "\ts@o 4", "JP@Lab2", "\tRetlw high L0",
        "\tRetlw low L0", "\tRetlw high L1", "\tRetlw low L1", "\tIf ($ > 8192)", "\tERROR \"No room in program memory for tp@lab1\"", "\tEndif", "JE@Lab1 R@B", "L1\tR@B"}},
  };
  for (const BranchCase& c : cases) {
    // The label numbers are part of the comparison: they start again at JE@Lab1 in each case, so a
    // step that used up another number would fail here.
    EXPECT_EQ(Joined(After(c.device, c.lines)), Joined(c.expected)) << c.device << ": " << Joined(c.lines);
  }
}

TEST_F(Branches, Errors) {
  struct ErrorCase {
    std::string statement;
    std::string fragment;
  };
  // The statement is the last line of the source, so the list in the final case is continued into
  // nothing and must still end in an error.
  const std::vector<ErrorCase> cases = {
      {"BRANCH , [L0]", "***"},
      {"BRANCH BB [L0]", "Comma missing"},
      {"BRANCH BB, L0]", "["},
      {"BRANCH BB, [L0, L0", "]"},
      {"BRANCH BB, [L0 L0]", "Comma missing"},
      {"BRANCH BB, [ ]", "LABEL name missing!"},
      {"BRANCH BB, [L0, NOWHERE]", "NOWHERE"},
      {"BRANCHL ARR, [L0]", "BRANCHL"},
      {"BRANCHL BB, [L0_", "']' missing"},
  };
  for (const ErrorCase& c : cases) {
    const std::vector<std::string> got = After("1QB02", {"L0:", c.statement});
    const bool found = std::any_of(got.begin(), got.end(), [&](const std::string& l) {
      // Matching ERROR at the very start keeps out code lines, such as the ERROR directive after a
      // tab. Without this, a fragment as short as ] could match ordinary code. If nothing is
      // returned, any_of gives false and the case fails.
      return l.rfind("ERROR", 0) == 0 && l.find(c.fragment) != std::string::npos;
    });
    EXPECT_TRUE(found) << c.statement << " got: " << Joined(got);
  }
}

}  // namespace
