// FOR ... NEXT through whole programs, and a program with every block
// statement assembled by the kit's assembler.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/compiler/compile_fixture.h"

// Shared with conditions_test.cpp: the code lines of a program made of the
// standard declarations, the label MARK and the statements.
std::vector<std::string> ControlLinesAfterMark(CompileFixture& fixture, const std::string& device,
                                               const std::vector<std::string>& statements);
// Defined in expression_test.cpp, so both files must be linked into the same test program. It ends
// each line with a newline, which lets a failed comparison show the listings as text.
std::string Joined(const std::vector<std::string>& lines);

namespace {

// One program and its result: either the code lines after MARK or, when compilation must fail, the
// report line with the prefix ERROR.
struct ProgramCase {
  const char* device;
  std::vector<std::string> statements;
  std::vector<std::string> expected;
};

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class ForNext : public CompileFixture {};

// The start value is stored once, then fr@lab opens the loop and nx@lab ends it. The limit is
// tested at the top, so a loop whose start is already past its limit runs no pass. The step at the
// bottom also leaves the loop when the counter wraps, which keeps a limit such as 255 from looping
// for ever. Counting down to 0 has no test at the top, as an unsigned counter is never below 0;
// only the borrow from the step ends it. Nested loops take separate label numbers, such as 2 and 3
// outside, 4 and 5 inside.
TEST_F(ForNext, CompileTheirShapes) {
  const std::vector<ProgramCase> cases = {
      {"1QB02",
       {"FOR II = 1 TO 10", "AA = AA + 1", "NEXT"},
       {"\tMovlw 1", "\tMov@wf II", "fr@lab2 R@B", "\tClrwdt", "\tMovlw 11", "\tSubwf@W II", "\tR@B", "\tBtfsc STATUS,0", "\tGoto nx@lab3", "\tIncf@F AA", "\tR@B", "\tIncfsz@F II", "\tGoto fr@lab2", "nx@lab3 R@B"}},
      {"1QC03",
       {"FOR II = 1 TO 10", "AA = AA + 1", "NEXT"},
       {"\tMovlw 1",
        "\tMov@wf II",
        "fr@lab2 R@B",
        "\tClrwdt",
        "\tMovlw 11",
        "\tSubwf@W II",
        "\tT@G 1,STATUS,0,nx@lab3",
        "\tIncf@F AA",
        "\tIncf@F II",
        "\tT@G 0,STATUS,2,fr@lab2",
        "nx@lab3 R@B"}},
      {"1QD04",
       {"FOR II = 1 TO 10", "AA = AA + 1", "NEXT"},
       {"\tMovlw 1", "\tMovwf II", "fr@lab2 R@B", "\tClrwdt", "\tMovlw 11", "\tR@B", "\tCpfslt II", "\tF@Goto nx@lab3", "\tIncf AA,F", "\tIncf II,F", "\tT@G 0,STATUS,2,fr@lab2", "nx@lab3 R@B"}},
      {"1QA01",
       {"FOR II = 1 TO 10", "AA = AA + 1", "NEXT"},
       {"\tMovlw 1", "\tMov@wf II", "fr@lab2 R@B", "\tClrwdt", "\tMovlw 11", "\tSubwf@W II", "\tR@B", "\tBtfsc STATUS,0", "\tGoto nx@lab3", "\tIncf AA,F", "\tR@B", "\tIncfsz@F II", "\tGoto fr@lab2", "nx@lab3 R@B"}},
      {"1QB02",
       {"FOR II = 10 TO AA STEP -1 : CC = 1 : NEXT II : DD = 2"},
       {"\tMovlw 10", "\tMov@wf II", "fr@lab2 R@B", "\tClrwdt", "\tMov@fw AA", "\tSubwf@W II", "\tR@B", "\tBtfss STATUS,0", "\tGoto nx@lab3", "\tMovlw 1", "\tMov@wf CC", "\tMovlw 1", "\tSubwf@F II", "\tR@B", "\tBtfsc STATUS,0", "\tGoto fr@lab2", "nx@lab3 R@B", "\tMovlw 2", "\tMov@wf DD"}},
      {"1QB02",
       {"FOR WW = 1000 TO 0 STEP -10", "NEXT"},
       {"\tMovlw 3", "\tMov@wf WWH", "\tMovlw 232", "\tMov@wf WW", "fr@lab2 R@B", "\tMovlw 10", "\tSubwf@F WW", "\tMovlw 0", "\tR@B", "\tBtfsc STATUS,0", "\tGoto N@Lab2", "\tAddlw 1", "\tR@B", "\tBtfsc STATUS,0", "\tGoto N@Lab3", "N@Lab2\tR@B", "\tSubwf@F WWH", "\tR@B", "\tBtfsc STATUS,0", "\tGoto fr@lab2", "N@Lab3\tR@B", "nx@lab3 R@B"}},
      {"1QA01",
       {"FOR WW = 1000 TO 0 STEP -10", "NEXT"},
       {"\tMovlw 3", "\tMovwf WWH", "\tMovlw 232", "\tMovwf WW", "fr@lab2 R@B", "\tMovlw 10", "\tSubwf WW,F", "\tMovlw 0", "\tBtfss 3,C", "\tMovlw 1", "N@Lab2\tR@B", "\tSubwf WWH,F", "\tR@B", "\tBtfsc STATUS,0", "\tGoto fr@lab2", "N@Lab3\tR@B", "nx@lab3 R@B"}},
      {"1QB02",
       {"FOR WW = AA + 1 TO W2 STEP 300", "NEXT WW"},
       {"\tMovlw 1", "\tAddwf@W AA", "\tMov@wf PP1", "\tClr@F PP1H", "\tRlf@F PP1H", "\tMov@fw PP1H", "\tMovwf WWH", "\tMov@fw PP1", "\tMovwf WW", "fr@lab2 R@B", "\tClrwdt", "\tMov@fw WWH", "\tSubwf@W W2H", "\tR@B", "\tBtfss STATUS,0", "\tGoto nx@lab3", "\tR@B", "\tBtfss STATUS,2", "\tGoto CP@LB2", "\tMov@fw WW", "\tSubwf@W W2", "\tR@B", "\tBtfss STATUS,0", "\tGoto nx@lab3", "CP@LB2\tR@B", "\tS@B WWH", "\tMovlw 44", "\tAddwf@F WW", "\tMovlw 1", "\tSkpnc", "\tAddlw 1", "\tR@B", "\tBtfsc STATUS,0", "\tGoto N@Lab2", "\tAddwf@F WWH", "\tR@B", "\tBtfss STATUS,0", "\tGoto fr@lab2", "N@Lab2\tR@B", "nx@lab3 R@B"}},
      {"1QD04",
       {"FOR WW = 1 TO W2 STEP AA", "NEXT"},
       {"\tClrf WWH",
        "\tMovlw 1",
        "\tMovwf WW",
        "fr@lab2 R@B",
        "\tClrwdt",
        "\tMovfw WW",
        "\tSubwf W2,W",
        "\tMovfw WWH",
        "\tSubwfb W2H,W",
        "\tT@G 0,STATUS,0,nx@lab3",
        "\tMovfw AA",
        "\tAddwf WW,F",
        "\tT@G 0,STATUS,0,fr@lab2",
        "\tIncf WWH,F",
        "\tT@G 0,STATUS,2,fr@lab2",
        "nx@lab3 R@B"}},
      {"1QB02",
       {"FOR II = 1 TO 3", "FOR AA = II TO 5", "NEXT", "NEXT"},
       {"\tMovlw 1", "\tMov@wf II", "fr@lab2 R@B", "\tClrwdt", "\tMovlw 4", "\tSubwf@W II", "\tR@B", "\tBtfsc STATUS,0", "\tGoto nx@lab3", "\tMov@fw II", "\tMovwf AA", "fr@lab4 R@B", "\tClrwdt", "\tMovlw 6", "\tSubwf@W AA", "\tR@B", "\tBtfsc STATUS,0", "\tGoto nx@lab5", "\tR@B", "\tIncfsz@F AA", "\tGoto fr@lab4", "nx@lab5 R@B", "\tIncfsz@F II", "\tGoto fr@lab2", "nx@lab3 R@B"}},
      {"1QB02",
       {"FOR WW = 0 TO 500 STEP W2", "NEXT"},
       {"\tClr@F WWH", "\tClr@F WW", "fr@lab2 R@B", "\tClrwdt", "\tMovlw 1", "\tSubwf@W WWH", "\tR@B", "\tBtfss STATUS,0", "\tGoto CP@LB2", "\tR@B", "\tBtfss STATUS,2", "\tGoto nx@lab3", "\tMovlw 245", "\tSubwf@W WW", "\tR@B", "\tBtfsc STATUS,0", "\tGoto nx@lab3", "CP@LB2\tR@B", "\tMov@fw W2", "\tAddwf@F WW", "\tMov@fw W2H", "\tSkpnc", "\tAddlw 1", "\tR@B", "\tBtfsc STATUS,0", "\tGoto N@Lab2", "\tAddwf@F WWH", "\tR@B", "\tBtfss STATUS,0", "\tGoto fr@lab2", "N@Lab2\tR@B", "nx@lab3 R@B"}},
      {"1QB02",
       {"FOR II = 1 TO 10", "AA = 1"},
       {"ERROR Error at Line [13] FOR without next\tIn file [PROG.BAS]! ***"}},
      {"1QB02",
       {"FOR FL = 1 TO 10", "NEXT"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** BYTE or WORD type Variable Required! ***"}},
      {"1QB02",
       {"FOR II = 1 TO 10 STEP FL", "NEXT"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** BIT type variables are not valid for STEP! ***"}},
      {"1QB02",
       {"FOR II = FL TO 10", "NEXT"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** BIT type variables are not valid in FOR-NEXT! ***"}},
      {"1QB02",
       {"FOR II 1 TO 10", "NEXT"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** '=' Assignment operator missing! ***"}},
      {"1QB02",
       {"FOR II = 1 UP 10", "NEXT"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t***  For 'TO' missing! ***"}},
      {"1QB02",
       {"FOR II = 1 TO AA + 1", "NEXT"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Only a single variable definition allowed after 'TO'! ***"}},
      {"1QB02",
       {"FOR II = 1 TO 10 STEP", "NEXT"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02",
       {"FOR II = 1 TO 10", "NEXT QQ"},
       {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t***  Variable ' QQ ' not defined! ***"}},
  };
  // A failure names the device and the first statement, so a row needs at least one statement.
  for (const ProgramCase& c : cases) {
    EXPECT_EQ(Joined(ControlLinesAfterMark(*this, c.device, c.statements)), Joined(c.expected))
        << c.device << ": " << c.statements.front();
  }
}

// Comparing lines cannot show that the assembler accepts them, so this program goes through the
// real one. It puts an IF with ELSE inside a FOR and also uses loops written on one line with
// colons.
TEST_F(ForNext, BlockStatementsAssembleWithTheKitAssembler) {
  UseRealAssembler();
  // WW serves as WHILE counter and then as FOR counter, so the word forms of both comparison and
  // step are assembled. STEP -25 down to 0 covers the loop that ends by borrow.
  const std::vector<std::string> program = {
      "DEVICE 1QB02",     "DIM AA AS BYTE",     "DIM II AS BYTE",        "DIM WW AS WORD",
      "DIM FL AS BIT",    "FOR II = 1 TO 10",   "IF AA = 5 THEN",        "AA = 0",
      "ELSE",             "AA = AA + 1",        "ENDIF",                 "NEXT",
      "WHILE WW < 1000 AND FL = 0", "WW = WW + 10", "WEND",          "REPEAT : AA = AA - 1 : UNTIL AA = 0",
      "FOR WW = 500 TO 0 STEP -25 : NEXT",      "IF WW >= 300 OR AA > II THEN FL = 1",
      "END"};
  const int ok = Compile(program);
  // The report is read before the checks so that a failure can print the assembler's messages.
  const auto report = Read("PROG.TWE");
  EXPECT_EQ(ok, 1) << Joined(report);
  // Stops the test on an empty report, because the next check reads its first line.
  ASSERT_FALSE(report.empty());
  // A successful report opens with the device name and a comma.
  EXPECT_EQ(report[0].rfind("1QB02,", 0), 0u) << Joined(report);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "PROG.HEX"));
}

// The 12-bit core has no Addlw: word loops with a word step must still
// assemble there, rising and falling.
TEST_F(ForNext, WordStepLoopsAssembleOnTheTwelveBitCore) {
  UseRealAssembler();
  // SS holds 300 at run time, so the step's high byte has to be combined with the carry or borrow
  // of the low byte. Counted by hand, the first loop passes 0, 300 and so on up to 1800, and the
  // second 2000 down to 200, seven passes each; the next step down would fall below 0 and must end
  // by borrow. The test only assembles the loops and does not run them.
  const std::vector<std::string> program = {
      "DEVICE 1QA01",       "DIM WW AS WORD",     "DIM SS AS WORD", "DIM AA AS BYTE",
      "SS = 300",           "FOR WW = 0 TO 2000 STEP SS", "AA = AA + 1", "NEXT",
      "FOR WW = 2000 TO 0 STEP -SS", "AA = AA + 1", "NEXT", "END"};
  const int ok = Compile(program);
  const auto report = Read("PROG.TWE");
  EXPECT_EQ(ok, 1) << Joined(report);
  EXPECT_TRUE(std::filesystem::exists(dir_ / "PROG.HEX")) << Joined(report);
  // Searches the whole of PROG.ASM, so an Addlw anywhere in the program fails the test, and the
  // message shows the line.
  for (const std::string& line : Read("PROG.ASM")) {
    EXPECT_EQ(line.find("Addlw"), std::string::npos) << line;
  }
}

}  // namespace
