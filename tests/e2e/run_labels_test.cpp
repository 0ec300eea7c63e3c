// A label may start any statement of a line, not only its first: a name
// followed by ':' after the ':' that ends a statement is a label as at the
// start of the line, reached by GOTO, GOSUB, BRANCH and BRANCHL and naming
// a CDATA table for CREAD.
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

using Lines = std::vector<std::string>;
using Values = std::vector<std::pair<std::string, long>>;

struct Case {
  std::string name;
  std::vector<std::string> devices;
  Lines body;
  Values expected;
};

const std::vector<std::string> kAllCores = {"1QA01", "1QC03", "1QD04"};
const std::vector<std::string> kTableCores = {"1QC03", "1QD04"};

}  // namespace

class LabelsRunTest : public ProgramTest {};

TEST_F(LabelsRunTest, LabelsStartLaterStatementsOfALine) {
  const std::vector<Case> cases = {
      // GOSUB S1 twice adds 20; GOTO FWD passes over the line before it and
      // over that line's first statement; AGAIN runs three times: 2, 4, 6.
      {"goto and gosub targets",
       kAllCores,
       {"DIM AA AS BYTE", "DIM BB AS BYTE", "DIM CC AS BYTE", "DIM NN AS BYTE", "AA = 0 : BB = 0 : CC = 0 : NN = 0",
        "GOSUB S1 : GOSUB S1", "GOTO FWD", "AA = 99 : CC = 99", "BB = 1 : FWD: AA = AA + 1 : AGAIN: BB = BB + 2",
        "IF BB < 6 THEN GOTO AGAIN", "END", "NN = 1 : S1: NN = NN + 10 : RETURN"},
       {{"AA", 1}, {"BB", 6}, {"CC", 0}, {"NN", 20}}},
      // Three labels on one line, entered at each: L3 alone, then L2 and
      // L3, then all three.
      {"several labels on one line",
       kAllCores,
       {"DIM AA AS BYTE", "DIM BB AS BYTE", "DIM CC AS BYTE", "DIM KK AS BYTE", "AA = 0 : BB = 0 : CC = 0 : KK = 0",
        "GOTO L3", "L1: AA = AA + 1 : L2: BB = BB + 1 : L3: CC = CC + 1", "KK = KK + 1", "IF KK = 1 THEN GOTO L2",
        "IF KK = 2 THEN GOTO L1"},
       {{"AA", 1}, {"BB", 2}, {"CC", 3}, {"KK", 3}}},
      // Each index lands on its own label, never on the statement before it
      // on its line: 1 + 10 + 20, then 5 + 50.
      {"branch and branchl targets",
       kAllCores,
       {"DIM SS AS BYTE", "DIM TT AS BYTE", "DIM II AS BYTE", "SS = 0 : TT = 0", "FOR II = 0 TO 2",
        "BRANCH II, [T0, T1, T2]", "T0: SS = SS + 1 : GOTO NX1", "SS = SS + 100 : T1: SS = SS + 10 : GOTO NX1",
        "SS = SS + 100 : T2: SS = SS + 20", "NX1:", "NEXT", "FOR II = 0 TO 1", "BRANCHL II, [U0, U1]",
        "TT = TT + 100 : U0: TT = TT + 5 : GOTO NX2", "TT = TT + 100 : U1: TT = TT + 50", "NX2:", "NEXT"},
       {{"SS", 31}, {"TT", 55}}},
      // A label before an IF block and one inside it: C counts to 3, D
      // adds 1 twice (MID entered again once) then 2 and 3.
      {"labels before and inside blocks",
       kAllCores,
       {"DIM CC AS BYTE", "DIM DD AS BYTE", "DIM EE AS BYTE", "DIM FF AS BYTE", "CC = 0 : DD = 0",
        "DD = DD + 0 : TOP: IF CC < 3 THEN", "CC = CC + 1 : MID: DD = DD + CC", "IF DD = 1 THEN GOTO MID",
        "GOTO TOP", "ENDIF", "EE = 0 : FF = 0 : WTOP: WHILE EE < 4", "EE = EE + 1", "IF EE = 2 THEN GOTO WTOP",
        "FF = FF + EE", "WEND"},
       {{"CC", 3}, {"DD", 7}, {"EE", 4}, {"FF", 1 + 3 + 4}}},
      // A label after the word that closes a block, on that word's line:
      // each reached by falling through and by a jump.
      {"labels after the words that close blocks",
       kAllCores,
       {"DIM AA AS BYTE", "DIM BB AS BYTE", "DIM CC AS BYTE", "DIM II AS BYTE", "DIM KK AS BYTE", "DIM WW AS BYTE",
        "DIM UU AS BYTE", "DIM NN AS BYTE", "AA = 0 : BB = 0 : CC = 0 : KK = 0 : WW = 0 : UU = 0 : NN = 0",
        "IF AA = 0 THEN", "AA = AA + 1", "ENDIF : L1: BB = BB + 1", "FOR II = 1 TO 2 : CC = CC + 1 : NEXT : L3: KK = KK + 1",
        "WHILE WW < 2", "WW = WW + 1", "WEND : L4: WW = WW + 10", "REPEAT", "UU = UU + 1",
        "UNTIL UU >= 2 : L5: UU = UU + 20", "IF KK = 1 THEN GOTO L3", "IF KK = 2 THEN GOTO L1", "NN = NN + 1",
        "IF NN = 1 THEN GOTO L4", "IF NN = 2 THEN GOTO L5"},
       {{"AA", 1}, {"BB", 2}, {"CC", 4}, {"KK", 3}, {"WW", 42}, {"UU", 105}, {"NN", 3}}},
      // A label after ELSE and ':', and after an empty statement (two ':'
      // in a row).
      {"labels after else and after an empty statement",
       kAllCores,
       {"DIM AA AS BYTE", "DIM KK AS BYTE", "AA = 0 : KK = 0", "IF AA = 1 THEN", "ELSE : L9: AA = AA + 3", "ENDIF",
        "KK = KK + 1", "IF KK = 1 THEN GOTO L9", "AA = AA + 0 : : L8: AA = AA + 100 : KK = KK + 1",
        "IF KK = 3 THEN GOTO L8"},
       {{"AA", 206}, {"KK", 4}}},
      // A line of assembler text after a label, at the start of a line and
      // after ':': each entered three times.
      {"assembler line after a label",
       kAllCores,
       {"DIM HH AS BYTE", "DIM GG AS BYTE", "DIM KK AS BYTE", "KK = 0 : GG = 0", "HH = 5 : INCH: @ incf HH, F",
        "INCG: @ incf GG, F", "KK = KK + 1", "IF KK = 1 THEN GOTO INCH", "IF KK = 2 THEN GOTO INCH",
        "IF KK = 3 THEN GOTO INCG"},
       {{"HH", 8}, {"GG", 4}, {"KK", 4}}},
      // CDATA statements joined by ':' are one table, each label at the
      // value after it (on the 16-bit core T2 stands at an odd byte); the
      // quoted ':' is text, no separator.
      {"cdata tables joined on one line",
       kTableCores,
       {"DIM R1 AS BYTE", "DIM R2 AS BYTE", "DIM R3 AS BYTE", "DIM R4 AS BYTE", "DIM R5 AS BYTE", "GOTO OVER",
        "T1: CDATA 7 : T2: CDATA 13, 14 : T3: CDATA 21 : T4: CDATA \"x:y\", 0 : T5: CDATA 33", "OVER:",
        "R1 = CREAD T2", "R2 = CREAD T2 + 1", "R3 = CREAD T3", "R4 = CREAD T4 + 1", "R5 = CREAD T5"},
       {{"R1", 13}, {"R2", 14}, {"R3", 21}, {"R4", ':'}, {"R5", 33}}},
      // DATA statements joined by ':', a label among them, stay one table:
      // READ takes the entries in order. EDATA after a label fills the
      // EEPROM.
      {"data and edata after labels",
       kTableCores,
       {"DIM R1 AS BYTE", "DIM R2 AS BYTE", "DIM R3 AS BYTE", "DIM R4 AS BYTE", "DIM E2 AS BYTE",
        "R1 = 0 : DT1: DATA 1, 2 : DT2: DATA 3 : DATA 4", "READ R1 : READ R2 : READ R3 : READ R4",
        "E2 = 0 : ED1: EDATA 5, 6 : ED2: EDATA 7", "E2 = EREAD 2"},
       {{"R1", 1}, {"R2", 2}, {"R3", 3}, {"R4", 4}, {"E2", 7}}},
  };
  for (const Case& c : cases) {
    for (const std::string& device : c.devices) {
      Lines body = c.body;
      body.push_back("END");
      EXPECT_TRUE(Run(ProgramOn(device, body)).Holds(c.expected)) << c.name << " on " << device;
    }
  }
}
