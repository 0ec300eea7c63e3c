// IF ... ELSE ... ENDIF, WHILE ... WEND and REPEAT ... UNTIL through whole
// programs: single-line and block forms, nesting and the closing-word errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compiler/compile_fixture.h"

// Shared with conditions_test.cpp: the code lines of a program made of the
// standard declarations, the label MARK and the statements.
std::vector<std::string> ControlLinesAfterMark(CompileFixture& fixture, const std::string& device,
                                               const std::vector<std::string>& statements);
std::string Joined(const std::vector<std::string>& lines);

namespace {

// One program with its complete expected output. For a program that must fail, the expected output
// is the single ERROR line in place of code.
struct ProgramCase {
  const char* device;
  std::vector<std::string> statements;
  std::vector<std::string> expected;
};

// Adds no state of its own. One fixture object compiles the rows in turn, and the rows that yield
// code number their labels from BC@Lab1 again, so the label counter must start afresh with each
// program.
class IfWhileRepeat : public CompileFixture {};

// A condition is compiled as a jump taken when the body must not run. AA > 5 is tested as AA >= 6:
// AA = 6 minus 6 leaves the carry set and skips the Goto, AA = 5 borrows and jumps. IF takes one
// label and a second at ELSE, while WHILE and REPEAT take their top and exit labels together,
// which is why an IF inside REPEAT starts at BC@Lab3. Comparing a byte with a word also looks at
// WWH: AA >= WW cannot hold while WWH is not zero, so that case goes straight back to the top.
TEST_F(IfWhileRepeat, CompileTheirShapes) {
  const std::vector<ProgramCase> cases = {
      {"1QB02",
       {"IF AA = 5 THEN", "BB = 1", "ELSE", "BB = 2", "ENDIF : DD = 4"},
       {"\tClrwdt", "\tMovlw 5", "\tSubwf@W AA", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf BB", "\tR@B", "\tSgoto BC@Lab2", "BC@Lab1\tR@B", "\tMovlw 2", "\tMov@wf BB", "BC@Lab2\tR@B", "\tMovlw 4", "\tMov@wf DD"}},
      {"1QB02",
       {"IF AA = 5 THEN", "BB = 1", "ELSE BB = 3", "CC = 2", "ENDIF"},
       {"\tClrwdt", "\tMovlw 5", "\tSubwf@W AA", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf BB", "\tR@B", "\tSgoto BC@Lab2", "BC@Lab1\tR@B", "\tMovlw 3", "\tMov@wf BB", "\tMovlw 2", "\tMov@wf CC", "BC@Lab2\tR@B"}},
      {"1QB02",
       {"IF AA = 5 THEN BB = 1 ELSE BB = 2"},
       {"\tClrwdt", "\tMovlw 5", "\tSubwf@W AA", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf BB", "\tR@B", "\tSgoto BC@Lab2", "BC@Lab1\tR@B", "\tMovlw 2", "\tMov@wf BB", "BC@Lab2\tR@B"}},
      {"1QB02",
       {"IF AA = 5 THEN BB = 1 : ENDIF : CC = 2"},
       {"\tClrwdt", "\tMovlw 5", "\tSubwf@W AA", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf BB", "BC@Lab1\tR@B", "\tMovlw 2", "\tMov@wf CC"}},
      {"1QB02",
       {"LOOP1: AA = 0", "IF AA = 5 THEN LOOP1"},
       {"LOOP1\tR@B", "\tClr@F AA", "\tClrwdt", "\tMovlw 5", "\tSubwf@W AA", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab1", "\tR@B", "\tSgoto LOOP1", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"IF AA > 5", "BB = 1", "ENDIF"},
       {"\tClrwdt", "\tMovlw 6", "\tSubwf@W AA", "\tR@B", "\tBtfss STATUS,0", "\tGoto BC@Lab1", "\tMovlw 1", "\tMov@wf BB", "BC@Lab1\tR@B"}},
      {"1QB02",
       {"WHILE AA < 5 : AA = AA + 1 : WEND"},
       {"BC@Lab1\tR@B", "\tClrwdt", "\tMovlw 5", "\tSubwf@W AA", "\tR@B", "\tBtfsc STATUS,0", "\tGoto BC@Lab2", "\tIncf@F AA", "\tR@B", "\tSgoto BC@Lab1", "BC@Lab2\tR@B"}},
      {"1QC03",
       {"WHILE AA < 5", "AA = AA + 1", "WEND : DD = 1"},
       {"BC@Lab1\tR@B", "\tClrwdt", "\tMovlw 5", "\tSubwf@W AA", "\tT@G 1,STATUS,0,BC@Lab2", "\tIncf@F AA", "\tF@G BC@Lab1", "BC@Lab2\tR@B", "\tMovlw 1", "\tMov@wf DD"}},
      {"1QD04",
       {"WHILE WW <> AA", "WW = WW + 1", "WEND"},
       {"BC@Lab1\tR@B", "\tClrwdt", "\tMovfw WW", "\tR@B", "\tCpfseq AA", "\tBra CP@LB2", "\tMovfw WWH", "\tT@G 1,STATUS,2,BC@Lab2", "CP@LB2\tR@B", "\tIncf WW,F", "\tS@B WWH", "\tSkpnz", "\tIncf WWH,F", "\tF@G BC@Lab1", "BC@Lab2\tR@B"}},
      {"1QB02",
       {"REPEAT : AA = AA + 1 : UNTIL AA = 5"},
       {"BC@Lab1\tR@B", "\tIncf@F AA", "\tClrwdt", "\tMovlw 5", "\tSubwf@W AA", "\tR@B", "\tBtfsc STATUS,2", "\tGoto BC@Lab2", "\tR@B", "\tSgoto BC@Lab1", "BC@Lab2\tR@B"}},
      {"1QA01",
       {"REPEAT", "AA = AA + 1", "UNTIL AA >= WW"},
       {"BC@Lab1\tR@B", "\tIncf AA,F", "\tClrwdt", "\tMovfw WWH", "\tR@B", "\tBtfss STATUS,2", "\tGoto CP@LB2", "\tMovfw WW", "\tSubwf AA,W", "\tR@B", "\tBtfsc STATUS,0", "\tGoto BC@Lab2", "CP@LB2\tR@B", "\tSgoto BC@Lab1", "BC@Lab2\tR@B"}},
      {"1QB02",
       {"REPEAT", "IF AA = 1 THEN", "WHILE BB < 3", "BB = BB + 1", "WEND", "ENDIF", "UNTIL AA = 2"},
       {"BC@Lab1\tR@B", "\tClrwdt", "\tMovlw 1", "\tSubwf@W AA", "\tR@B", "\tBtfss STATUS,2", "\tGoto BC@Lab3", "BC@Lab4\tR@B", "\tClrwdt", "\tMovlw 3", "\tSubwf@W BB", "\tR@B", "\tBtfsc STATUS,0", "\tGoto BC@Lab5", "\tIncf@F BB", "\tR@B", "\tSgoto BC@Lab4", "BC@Lab5\tR@B", "BC@Lab3\tR@B", "\tClrwdt", "\tMovlw 2", "\tSubwf@W AA", "\tR@B", "\tBtfsc STATUS,2", "\tGoto BC@Lab2", "\tR@B", "\tSgoto BC@Lab1", "BC@Lab2\tR@B"}},
      {"1QB02",
       {"IF AA = 5 THEN", "BB = 1", "WEND"},
       {"ERROR Error at Line [15]\tIn file [PROG.BAS]\t\t*** EXPECTED! ENDIF! ***"}},
      {"1QB02",
       {"IF AA = 5 THEN", "BB = 1"},
       {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** EXPECTED! ENDIF! ***"}},
      {"1QB02",
       {"WHILE AA = 5", "BB = 1"},
       {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** EXPECTED! WEND! ***"}},
      {"1QB02",
       {"REPEAT", "BB = 1", "WEND"},
       {"ERROR Error at Line [15]\tIn file [PROG.BAS]\t\t*** EXPECTED! UNTIL! ***"}},
  };
  for (const ProgramCase& c : cases) {
    // The fixture is passed along because ControlLinesAfterMark is a free function. Joining both
    // sides compares a program as one string, and the message names the row by its device and
    // first statement.
    EXPECT_EQ(Joined(ControlLinesAfterMark(*this, c.device, c.statements)), Joined(c.expected))
        << c.device << ": " << c.statements.front();
  }
}

}  // namespace
