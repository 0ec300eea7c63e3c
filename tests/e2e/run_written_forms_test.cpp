// Programs written as users write them: comments after statements in both
// styles, statements joined with ':', lists continued on the next line, a
// DATA list as the last statement, no END. Compiled by the kit and run on
// the simulated chip; the expected values follow from the BASIC.
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

using Lines = std::vector<std::string>;

const char* const kDevices[] = {"1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"};
const char* const kDataDevices[] = {"1QB02", "1QN15", "1QC03", "RQN13", "1QD04"};  // no DATA on the 12-bit core

bool Core12(const std::string& device) { return device == "1QA01" || device == "1QP16"; }

}  // namespace

class WrittenFormsRunTest : public ProgramTest {};

// Block ends and conditions with a comment or a statement after them, block
// IFs without THEN, and statements whose comment starts right after their
// last word (RETURN;back would otherwise be no return at all).
TEST_F(WrittenFormsRunTest, CommentsAndStatementsAfterEveryBlockStatement) {
  const Lines body = {
      "DIM A AS BYTE", "DIM B AS BYTE ' counts", "DIM C AS BYTE ; counts too", "DIM W AS WORD : DIM V AS BYTE",
      "A = 0 : B = 0 : C = 0 : V = 0 ' clear",
      "REPEAT",
      "A = A + 1",
      "UNTIL A = 4 ' four",
      "REPEAT : B = B + 1 : UNTIL B = 3 ; three",
      "REPEAT",
      "A = A + 1",
      "UNTIL A = 6 : B = B + 10",
      "REPEAT : A = A + 1 : UNTIL A >= 8 : C = C + 1",
      "REPEAT",
      "V = V + 1",
      "UNTIL V = 2 OR A = 0' either",
      "IF A = 8 ' note",
      "C = C + 2",
      "ENDIF",
      "IF A = 1 ; note",
      "C = 100",
      "ELSE ' other",
      "C = C + 4",
      "ENDIF ' done",
      "IF A = 8 THEN C = C + 1 ' one",
      "IF A = 8 THEN C = C + 1 ELSE C = 200 ; two",
      "WHILE A < 10 ' loop",
      "A = A + 1",
      "WEND ; end",
      "WHILE A < 12 : A = A + 1 : WEND ' again",
      "FOR W = 1 TO 3 ' count",
      "C = C + 1",
      "NEXT ' next",
      "GOSUB SUB1 ' call",
      "GOSUB SUB2 : C = C + 20",
      "END;stop",
      "SUB1: B = B + 1 ' add",
      "RETURN;back",
      "SUB2:;two",
      "B = B + 2",
      "RETURN' back",
  };
  for (const char* device : kDevices) {
    const ProgramRun run = Run(ProgramOn(device, body));
    EXPECT_TRUE(run.Holds({{"A", 12}, {"B", 16}, {"C", 32}, {"W", 4}, {"V", 2}})) << device;
  }
}

// A DATA list that ends the program builds and leaves the program as it
// was: with no END (the program ends with its code) and after END with a
// subroutine before it; its entries are still the table READ reads.
TEST_F(WrittenFormsRunTest, ADataListLast) {
  for (const char* device : kDataDevices) {
    const ProgramRun plain =
        Run(ProgramOn(device, {"DIM B AS BYTE", "B = 1", "B = B + 1", "DATA 7, 8 ' last"}),
            {.may_run_off_its_end = true});
    EXPECT_TRUE(plain.Holds({{"B", 2}})) << device;

    const ProgramRun after_end = Run(ProgramOn(device, {"DIM B AS BYTE", "B = 1", "GOSUB S1", "END", "S1:",
                                                        "B = B + 5", "RETURN", "DATA 7, _", "8"}));
    EXPECT_TRUE(after_end.Holds({{"B", 6}})) << device;

    const ProgramRun read = Run(ProgramOn(device, {"DIM B AS BYTE", "DIM C AS BYTE", "DATA 7, 8, _", "9",
                                                   "READ B : READ C : READ C", "B = B * 10 + C"}),
                                {.may_run_off_its_end = true});
    EXPECT_TRUE(read.Holds({{"B", 79}})) << device;
  }
}

// Lists continued on the next line, with the '_' after a comma, ending an
// item, or after a blank, in every statement that takes a list.
TEST_F(WrittenFormsRunTest, ListsContinuedOnTheNextLine) {
  for (const char* device : kDevices) {
    Lines body = {"DIM I AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM D AS BYTE", "DIM E AS BYTE",
                  "DIM W AS WORD", "I = 2", "B = 0",
                  "BRANCH I, [L0, _", "L1, L2_", "L3]",
                  "B = 99",
                  "L0: B = 10 : GOTO N1",
                  "L1: B = 11 : GOTO N1",
                  "L2: B = 12 : GOTO N1",
                  "L3: B = 13",
                  "N1:",
                  "BRANCHL I - 1, [ _", "M0, M1 _", "]",
                  "C = 99",
                  "M0: C = 20 : GOTO N2",
                  "M1: C = 21",
                  "N2:",
                  "LOOKUP I, [5, 6, _", "7, 8], D",
                  "LOOKDOWNL 300, [100, _", "200, 300], E",
                  "W = 1 + LOOKUPL I, [1000, 2000, _  ' the last", "3000]"};
    std::vector<std::pair<std::string, long>> expected = {{"B", 12}, {"C", 21}, {"D", 7}, {"E", 2}, {"W", 3001}};
    if (!Core12(device)) {
      body.insert(body.begin() + 6, {"DIM R AS BYTE", "DATA 40, _", "41, 42_", "43"});
      body.insert(body.end(), {"READ R : READ R : READ R : READ R", "R = R - 40"});
      expected.push_back({"R", 3});
    }
    body.push_back("END");
    EXPECT_TRUE(Run(ProgramOn(device, body)).Holds(expected)) << device;
  }
}

// The statement words a line always reads as their statement stay that
// statement when a ':' follows them, alone on their line or with another
// statement after the ':' (REPEAT: alone on its line was read as an
// assignment to a variable REPEAT, its UNTIL then without its REPEAT); so
// does a block's head whose condition a ':' alone follows (WHILE and IF
// THEN took it for their single-line form). Each program shows the word's
// effect and the following statement's.
TEST_F(WrittenFormsRunTest, StatementWordsBeforeAColon) {
  struct Row {
    std::string device;
    Lines lines;  // after the declarations, before the last END
    std::vector<std::pair<std::string, long>> expected;
  };
  const Lines loop_ends = {"AA = 0", "BB = 0"};
  std::vector<Row> rows;
  for (const char* device : {"1QA01", "1QB02", "1QD04"}) {
    rows.push_back({device, {"REPEAT:", "AA = AA + 1", "UNTIL AA = 5"}, {{"AA", 5}}});
    rows.push_back({device, {"REPEAT : ' count", "AA = AA + 2", "UNTIL AA = 6"}, {{"AA", 6}}});
    rows.push_back({device, {"REPEAT: AA = AA + 1 : UNTIL AA = 4"}, {{"AA", 4}}});
    rows.push_back({device, {"REPEAT:", "REPEAT:", "BB = BB + 1", "UNTIL BB = 3", "AA = AA + BB", "UNTIL AA = 9"},
                    {{"AA", 9}, {"BB", 3}}});
    // The heads of the other blocks, their condition followed by ':' alone.
    rows.push_back({device, {"WHILE AA < 3 :", "AA = AA + 1", "WEND"}, {{"AA", 3}}});
    rows.push_back({device, {"WHILE AA < 3 : ' three", "AA = AA + 1", "WEND"}, {{"AA", 3}}});
    rows.push_back({device, {"IF AA = 0 THEN :", "BB = 1", "ENDIF"}, {{"BB", 1}}});
    rows.push_back({device, {"IF AA = 1 THEN :", "BB = 1", "ELSE:", "BB = 2", "ENDIF"}, {{"BB", 2}}});
    rows.push_back({device, {"IF AA = 0 :", "BB = 1", "ENDIF"}, {{"BB", 1}}});
    rows.push_back({device, {"FOR AA = 1 TO 3 :", "BB = BB + AA", "NEXT"}, {{"BB", 6}}});
  }
  const std::vector<Row> more = {
      // Where END or STOP is not the end, AA is 2.
      {"1QB02", {"AA = 1", "END:", "AA = 2"}, {{"AA", 1}}},
      {"1QB02", {"AA = 1", "END: AA = 2"}, {{"AA", 1}}},
      {"1QB02", {"AA = 1", "STOP:", "AA = 2"}, {{"AA", 1}}},
      {"1QB02", {"AA = 1", "STOP: AA = 2"}, {{"AA", 1}}},
      {"1QB02", {"GOSUB S1", "GOTO DONE", "S1:", "AA = AA + 1", "RETURN:", "AA = 50", "RETURN", "DONE:"}, {{"AA", 1}}},
      {"1QB02", {"GOSUB S1", "GOTO DONE", "S1:", "AA = AA + 1", "RETURN: AA = 50", "RETURN", "DONE:"}, {{"AA", 1}}},
      // The watchdog wakes the chip, which goes on after SLEEP.
      {"1QB02", {"SLEEP:", "AA = 2"}, {{"AA", 2}}},
      {"1QB02", {"SLEEP: AA = 2"}, {{"AA", 2}}},
      {"1QB02", {"NOP:", "AA = 2"}, {{"AA", 2}}},
      {"1QB02", {"NOP: AA = 2"}, {{"AA", 2}}},
      {"1QB02", {"CLRWDT:", "AA = 2"}, {{"AA", 2}}},
      {"1QB02", {"CLRWDT: AA = 2"}, {{"AA", 2}}},
      {"1QB02", {"CLS:", "AA = 2"}, {{"AA", 2}}},
      {"1QB02", {"CLS: AA = 2"}, {{"AA", 2}}},
      // A skip skips the first INCF: AA ends at 2, else 3.
      {"1QB02", {"AA = 1", "SKIP:", "INCF AA, F", "INCF AA, F"}, {{"AA", 2}}},
      {"1QB02", {"AA = 1", "SKIP: INCF AA, F", "INCF AA, F"}, {{"AA", 2}}},
      {"1QB02", {"AA = 1", "SETZ", "SKPZ:", "INCF AA, F", "INCF AA, F"}, {{"AA", 2}}},
      {"1QB02", {"AA = 1", "CLRZ", "SKPNZ: INCF AA, F", "INCF AA, F"}, {{"AA", 2}}},
      {"1QB02", {"AA = 1", "SETC", "SKPC: INCF AA, F", "INCF AA, F"}, {{"AA", 2}}},
      {"1QB02", {"AA = 1", "CLRC", "SKPNC:", "INCF AA, F", "INCF AA, F"}, {{"AA", 2}}},
      {"1QB02", {"AA = 1", "SETDC", "SKPDC: INCF AA, F", "INCF AA, F"}, {{"AA", 2}}},
      {"1QB02", {"AA = 1", "CLRDC", "SKPNDC: INCF AA, F", "INCF AA, F"}, {{"AA", 2}}},
      // The third READ reads the table's first entry again.
      {"1QB02", {"DATA 5, 6, 7", "READ AA", "READ AA", "RESTORE:", "READ BB"}, {{"AA", 6}, {"BB", 5}}},
      {"1QB02", {"DATA 5, 6, 7", "READ AA", "READ AA", "RESTORE: READ BB"}, {{"AA", 6}, {"BB", 5}}},
      // REM makes the rest of its line a comment.
      {"1QB02", {"AA = 1", "REM:", "AA = 2"}, {{"AA", 2}}},
      {"1QB02", {"AA = 1", "REM: AA = 2"}, {{"AA", 1}}},
      {"1QB02", {"AA = 1", "IF AA = 2 THEN", "BB = 1", "ELSE:", "BB = 2", "ENDIF"}, {{"BB", 2}}},
      {"1QB02", {"AA = 1", "IF AA = 2 THEN", "BB = 1", "ELSE: BB = 2", "ENDIF"}, {{"BB", 2}}},
      {"1QB02", {"AA = 1", "IF AA = 1 THEN", "BB = 1", "ELSE: BB = 2", "ENDIF"}, {{"BB", 1}}},
      {"1QB02", {"AA = 1", "IF AA = 2 THEN", "BB = 1", "ENDIF:", "BB = BB + 2"}, {{"BB", 2}}},
      {"1QB02", {"AA = 1", "IF AA = 1 THEN", "BB = 1", "ENDIF: BB = BB + 2"}, {{"BB", 3}}},
      {"1QB02", {"FOR AA = 1 TO 3", "BB = BB + AA", "NEXT:", "BB = BB + 10"}, {{"BB", 16}}},
      {"1QB02", {"FOR AA = 1 TO 3", "BB = BB + AA", "NEXT: BB = BB + 10"}, {{"BB", 16}}},
      {"1QB02", {"WHILE AA < 3", "AA = AA + 1", "WEND:", "BB = 10"}, {{"AA", 3}, {"BB", 10}}},
      {"1QB02", {"WHILE AA < 3", "AA = AA + 1", "WEND: BB = 10"}, {{"AA", 3}, {"BB", 10}}},
      // The macro's body ends at ENDM, or its expansion at EXITM; the
      // statement after them is the program's own.
      {"1QB02", {"AA = 5", "M1 MACRO", "@ incf AA, f", "ENDM:", "BB = 1", "M1", "M1"}, {{"AA", 7}, {"BB", 1}}},
      {"1QB02", {"AA = 5", "M1 MACRO", "@ incf AA, f", "ENDM: BB = 1", "M1"}, {{"AA", 6}, {"BB", 1}}},
      {"1QB02", {"M1 MACRO", "@ incf AA, f", "EXITM:", "@ incf AA, f", "ENDM", "M1", "M1"}, {{"AA", 2}}},
      {"1QB02", {"M1 MACRO", "@ incf AA, f", "EXITM: @ incf AA, f", "ENDM", "M1"}, {{"AA", 1}}},
  };
  rows.insert(rows.end(), more.begin(), more.end());
  for (const Row& row : rows) {
    Lines body = {"DIM AA AS BYTE", "DIM BB AS BYTE"};
    body.insert(body.end(), loop_ends.begin(), loop_ends.end());
    body.insert(body.end(), row.lines.begin(), row.lines.end());
    body.push_back("END");
    const ProgramRun run = Run(ProgramOn(row.device, body));
    std::string shown;
    for (const std::string& line : row.lines) shown += " | " + line;
    EXPECT_TRUE(run.Holds(row.expected)) << row.device << shown;
  }
}
