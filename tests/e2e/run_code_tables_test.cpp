// Tables in program memory run on the simulated chip: CDATA read back with
// CREAD wherever a value can stand, and quoted text in CDATA and DATA tables
// kept character for character, on the 14-bit 1QC03 and the 16-bit 1QD04.
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

// Every character a quoted text can hold that a statement, a comment or an
// assembler string could take for its own.
const std::string kAwkwardText = "at 12:30 it's ok; a\\b, \"x\"";

// The text as a BASIC quoted text: a double quote cannot stand inside one,
// so it goes in as its code.
std::string QuotedParts(const std::string& text) {
  std::string items, run;
  auto flush = [&] {
    if (!run.empty()) items += (items.empty() ? "" : ", ") + std::string("\"") + run + "\"";
    run.clear();
  };
  for (const char c : text) {
    if (c == '"') {
      flush();
      items += (items.empty() ? "" : ", ") + std::to_string(static_cast<int>(c));
    } else {
      run += c;
    }
  }
  flush();
  return items;
}

}  // namespace

class CodeTablesRunTest : public ProgramTest {};

// CREAD gives the value at its address in every place a value can stand: as
// the value of a byte, word or bit destination, inside an expression, in a
// condition on either side, as an array index, a loop's start and a LOOKUP
// index. The table's values are below 256, so they are one program word each
// on the 14-bit core and one byte each on the 16-bit core: the same program
// computes the same on both.
TEST_F(CodeTablesRunTest, CreadHasOneMeaningWhereverItStands) {
  const std::vector<std::string> body = {
      "DIM R1 AS BYTE", "DIM R2 AS BYTE", "DIM W1 AS WORD", "DIM W2 AS WORD", "DIM W3 AS WORD", "DIM F AS BYTE",
      "DIM G AS BYTE", "DIM H AS BYTE", "DIM S AS BYTE", "DIM I AS BYTE", "DIM K AS BYTE", "DIM T AS BIT",
      "DIM ARR[4] AS BYTE", "GOTO OVER", "TBL: CDATA 10, 20", "TB3: CDATA 3, 2", "OVER:", "ARR[0] = 50", "ARR[1] = 51",
      "ARR[2] = 52", "ARR[3] = 53", "W1 = 65535", "R1 = CREAD TBL", "W1 = CREAD TBL", "W3 = CREAD TBL + 1",
      "R2 = 0 + CREAD TBL", "W2 = 1000 + CREAD TBL", "F = 0", "IF CREAD TBL = 10 THEN F = 1", "G = 0",
      "IF R1 = CREAD TBL THEN G = 1", "IF CREAD TBL + 1 > 19 THEN G = G + 2", "H = ARR[CREAD TB3 + 1]", "S = 0",
      "FOR I = CREAD TB3 TO 5", "S = S + I", "NEXT", "LOOKUP CREAD TBL + 3, [5, 6, 7], K",
      "T = CREAD TB3", "END"};
  const std::vector<std::pair<std::string, long>> expected = {{"R1", 10}, {"W1", 10}, {"W3", 20},  {"R2", 10}, {"W2", 1010}, {"F", 1},
                           {"G", 3},   {"H", 52},  {"S", 3 + 4 + 5}, {"K", 7}, {"T", 3 & 1}};
  // A word destination beyond bank 0 as well.
  const std::vector<std::pair<const char*, const char*>> devices = {
      {"1QC03", "$190"}, {"1QD04", "$2F0"}, {"1QE05_USB", "$2F0"}};
  for (const auto& [device, far] : devices) {
    std::vector<std::string> source = body;
    source.insert(source.end() - 1, {std::string("DIM WF AS WORD AT ") + far, "WF = 65535", "WF = CREAD TBL + 1"});
    std::vector<std::pair<std::string, long>> all = expected;
    all.push_back({"WF", 20});
    EXPECT_TRUE(Run(ProgramOn(device, source)).Holds(all)) << device;
  }
}

// A value of 256 or more takes two bytes on the 16-bit core, high byte
// first; CREAD reads each by its own address.
TEST_F(CodeTablesRunTest, CreadReadsAWordOfThe16BitCoreByteByByte) {
  const ProgramRun run = Run(ProgramOn("1QD04", {"DIM W AS WORD", "DIM V AS WORD", "DIM B AS BYTE", "GOTO OVER",
                                               "TBL: CDATA 1000, 7", "OVER:", "W = CREAD TBL",
                                               "W = W * 256 + CREAD TBL + 1", "B = CREAD TBL + 2",
                                               "V = CREAD TBL + 1", "END"}));
  EXPECT_TRUE(run.Holds({{"W", 1000}, {"B", 7}, {"V", 1000 & 255}}));
}

// Consecutive CDATA statements lie one after another, whatever their
// counts of bytes on the 16-bit core, and every label stands at the value
// after it: on a CDATA line, on a line of its own between CDATA lines (a
// comment between them too), and before the code that follows the last one,
// which the program jumps to. The values are below 256, so the same program
// reads the same on both cores.
TEST_F(CodeTablesRunTest, ConsecutiveCdataLinesAreOneTable) {
  const std::vector<std::string> body = {
      "DIM R0 AS BYTE", "DIM R1 AS BYTE", "DIM R2 AS BYTE", "DIM R3 AS BYTE", "DIM R4 AS BYTE", "DIM R5 AS BYTE",
      "DIM R6 AS BYTE", "DIM I AS BYTE", "DIM S AS WORD", "GOTO OVER",
      "TBL: CDATA 1, 2, 3", "MID:", "' between two lines", "CDATA 4", "TXT: CDATA \"ab\", 0", "L5: CDATA 5",
      "CDATA 6, 7, 8", "L9:", "L9B: CDATA 9", "CDATA 10", "OVER:",
      "R0 = CREAD TBL + 3", "R1 = CREAD MID", "R2 = CREAD TXT + 3", "R3 = CREAD L5", "R4 = CREAD L9",
      "R5 = CREAD L9B - 1", "R6 = CREAD L9B + 1", "S = 0", "FOR I = 0 TO 12", "S = S * 2 + CREAD TBL + I", "NEXT",
      "HRSOUT CSTR TXT", "END"};
  const std::vector<int> table = {1, 2, 3, 4, 'a', 'b', 0, 5, 6, 7, 8, 9, 10};
  long folded = 0;
  for (const int value : table) folded = (folded * 2 + value) & 0xFFFF;
  for (const char* device : {"1QC03", "1QD04"}) {
    const ProgramRun run = Run(ProgramOn(device, body));
    EXPECT_TRUE(run.Holds({{"R0", 4}, {"R1", 4}, {"R2", 5}, {"R3", 5}, {"R4", 9}, {"R5", 8}, {"R6", 10},
                           {"S", folded}}))
        << device;
    if (run.chip) {
      EXPECT_EQ(run.chip->uart().Text(), "ab") << device;
    }
  }
}

// On the 16-bit core a value of 256 or more is two bytes, high byte first,
// also where they fall on both sides of a program word between two CDATA
// statements. The DATA table is one run of bytes across its statements
// too, read whole by READ; a label after it is the code's, not the table's
// last byte (255, padded to a word, would be a reset instruction), when the
// program jumps back to it.
TEST_F(CodeTablesRunTest, TablesAcrossStatementsOnThe16BitCore) {
  const ProgramRun run = Run(ProgramOn(
      "1QD04", {"DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM D AS BYTE", "DIM N AS BYTE", "DIM W AS WORD",
                "DIM V AS WORD", "N = 0", "DATA 1, 2", "DATA 1000, 255", "AGAIN: N = N + 1", "IF N < 3 THEN GOTO AGAIN",
                "RESTORE 2", "READ V", "GOTO OVER", "TBL: CDATA 1", "WD: CDATA 1000, 7", "CDATA 300", "OVER:",
                "A = CREAD TBL + 1", "B = CREAD WD + 1", "C = CREAD WD + 2", "W = CREAD TBL + 4",
                "W = W * 256 + CREAD TBL + 5", "D = CREAD WD - 1", "END"}));
  EXPECT_TRUE(run.Holds({{"A", 3}, {"B", 232}, {"C", 7}, {"W", 300}, {"D", 1}, {"N", 3}, {"V", 1000}}));
}

// Quoted text keeps every character on every core: ':', ';' and the single
// quote (which end a statement or start a comment outside quotes), the comma
// and the backslash (which the assembler's strings treat specially), and a
// double quote given by its code. HRSOUT CSTR sends a CDATA text up to its
// 0; READ takes a DATA text back character by character, and the value after
// it is the table's next one; EWRITE puts a text into the EEPROM.
TEST_F(CodeTablesRunTest, QuotedTextKeepsEveryCharacter) {
  const std::string items = QuotedParts(kAwkwardText);
  for (const char* device : {"1QC03", "1QD04"}) {
    const ProgramRun cdata = Run(ProgramOn(device, {"GOTO OVER", "MSG: CDATA " + items + ", 0", "OVER:",
                                                 "HRSOUT CSTR MSG", "END"}));
    ASSERT_TRUE(cdata.Holds({})) << device;
    EXPECT_EQ(cdata.chip->uart().Text(), kAwkwardText) << device << ": CDATA";

    const ProgramRun data = Run(ProgramOn(device, {"DIM C AS BYTE", "DIM N AS BYTE", "DIM LAST AS BYTE",
                                                "DATA " + items + ", 0, 99", "N = 0", "READ C",
                                                "WHILE C <> 0", "HRSOUT C", "N = N + 1", "READ C", "WEND",
                                                "READ LAST", "END"}));
    EXPECT_TRUE(data.Holds({{"N", static_cast<long>(kAwkwardText.size())}, {"LAST", 99}})) << device;
    if (data.chip) {
      EXPECT_EQ(data.chip->uart().Text(), kAwkwardText) << device << ": DATA";
    }

    const ProgramRun eeprom = Run(ProgramOn(device, {"EWRITE 0, [" + items + "]", "END"}));
    ASSERT_TRUE(eeprom.Holds({})) << device;
    std::string written;
    for (std::size_t i = 0; i < kAwkwardText.size(); ++i) {
      written += static_cast<char>(eeprom.chip->eeprom().Data(static_cast<int>(i)));
    }
    EXPECT_EQ(written, kAwkwardText) << device << ": EWRITE";
  }
}

// The DATA read pointer lasts from one READ to the next whatever runs between
// them: a subroutine that stands before the table in the source, whose
// condition works in temporaries, leaves it alone.
TEST_F(CodeTablesRunTest, ReadPointerLastsThroughASubroutineBeforeTheTable) {
  for (const char* device : {"1QC03", "1QD04"}) {
    const ProgramRun run = Run(ProgramOn(
        device, {"DIM A AS WORD", "DIM B AS WORD", "DIM C AS WORD", "DIM X AS BYTE", "DIM Y AS BYTE", "DIM Z AS BYTE",
                 "B = 7 : C = 9 : A = 1", "GOTO START", "SUB1:", "IF A + B > C * 2 THEN A = A + 1", "RETURN",
                 "START:", "DATA 11, 22, 33, 44, 55, 66, 77, 88, 99, 111, 122, 133", "READ X", "GOSUB SUB1",
                 "READ Y", "GOSUB SUB1", "READ Z", "END"}));
    EXPECT_TRUE(run.Holds({{"X", 11}, {"Y", 22}, {"Z", 33}, {"A", 1}})) << device;
  }
}
