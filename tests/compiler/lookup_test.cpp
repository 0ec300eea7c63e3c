// LOOKUP, LOOKUPL, LOOKDOWN and LOOKDOWNL: the generated lines of the
// search loop and the tables, label numbering, continued lists, the
// refusals. What the code computes is shown by tests/e2e/run_lookup_test.cpp.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compiler/compile_fixture.h"

namespace {

// Compiles one group of statements at a time and hands back either the generated lines or the
// error report, so the same helper serves the tests of good code and those of refusals.
class Lookups : public MarkedCompileFixture {
 protected:
  // The lines from the first of `lines` on, after the standard declarations
  // and the watchdog switched off.
  std::vector<std::string> After(const char* device, std::vector<std::string> lines) {
    std::vector<std::string> src = MarkedSource(device, {});
    // The parameter is a copy, so this insertion leaves the caller's case untouched and its lines
    // can still be printed in a failure message.
    lines.insert(lines.begin(), {"DECLARE WATCHDOG OFF", "MARK:"});
    src.insert(src.end(), lines.begin(), lines.end());
    // Several cases compile within one test, and the cases of GeneratedLines both expect labels
    // numbered from 1, so nothing may carry over from the compile before.
    ResetExpressionState();
    const int ok = Compile(src);
    // The report goes in along with the assembler text because the Errors test looks for its
    // messages in this result.
    return MarkedLines(ok, Read("PROG.ASM"), Read("PROG.TWE"));
  }
};

// In GeneratedLines the expected list is the complete output; in TableLines it is just the table
// entries left after filtering.
struct LinesCase {
  const char* device;
  std::vector<std::string> lines;
  std::vector<std::string> expected;
};

// The position starts at -1 and is raised before each test. Sublw 2 computes 2 - position, so
// carry stays set for positions 0 to 2 and is clear at 3, which leaves the loop without storing to
// BB. LOOKDOWNL has three bytes per entry and needs position * 3: Rlf@W doubles it and Addwf@F
// adds it once more, so position 2 gives offset 6. Clrc must come first, as the rotate would
// otherwise shift in the carry left by Sublw.
TEST_F(Lookups, GeneratedLines) {
  const std::vector<LinesCase> cases = {
      // The search loop on the 14-bit core: the position counts up from 0,
      // the stub returns the entry, the first equal one is stored.
      {"1QB02", {"LOOKDOWN AA, [1, 2, 3], BB"},
       {"\tMovlw -1", "\tMov@wf PP1", "lk@Loop2\tR@B", "\tIncf@F PP1", "\tMov@fw PP1", "\tSublw 2", "\tR@B",
        "\tBtfss STATUS,0", "\tGoto LDE@Lab1", "\tR@B", "\tCall lk@Lab3", "\tSubwf@W AA", "\tR@B",
        "\tBtfss STATUS,2", "\tGoto lk@Loop2", "\tMov@fw PP1", "\tMovwf BB", "\tR@B", "\tGoto LDE@Lab1",
        "lk@Lab3 Movlw high l@lab4", "\tMovwf PCLATH", "\tMov@fw PP1", "tp@lab1 EQU $", "\ts@o 3", "l@lab4",
        "\tRetlw 1", "\tRetlw 2", "\tRetlw 3", "\tIf ($ > 1024)", "\tERROR \"No room in program memory for tp@lab1\"", "\tEndif", "LDE@Lab1 R@B"}},
      // >= is relation 3; a constant, a word and bit 3 of a byte are tagged
      // 0, 2 and 131.
      {"1QB02", {"LOOKDOWNL WW, >= [10, W2, DD.3], BB"},
       {"\tMov@fw WWH", "\tMovwf PP1H", "\tMov@fw WW", "\tMovwf PP1", "\tMovlw -1", "\tMov@wf PP2",
        "lk@Loop2\tR@B", "\tIncf@F PP2", "\tMov@fw PP2", "\tMov@wf PP2H", "\tSublw 2", "\tR@B",
        "\tBtfss STATUS,0", "\tGoto LE@Lab1", "\tClrc", "\tRlf@W PP2H", "\tAddwf@F PP2H", "\tR@B",
        "\tCall lk@Lab3", "\tMov@wf PP0", "\tIncf@F PP2H", "\tR@B", "\tCall lk@Lab3", "\tMov@wf PP0H",
        "\tIncf@F PP2H", "\tR@B", "\tCall lk@Lab3", "\tR@B", "\tCall l@kl", "\tMovlw 3", "\tR@B", "\tCall t@st",
        "\tR@B", "\tBtfsc STATUS,2", "\tGoto lk@Loop2", "\tMov@fw PP2", "\tMovwf BB", "\tR@B", "\tGoto LE@Lab1",
        "lk@Lab3 Movlw high l@lab4", "\tMovwf PCLATH", "\tMov@fw PP2H", "tp@lab1 EQU $", "\ts@o 9", "l@lab4",
        "\tRetlw low 10", "\tRetlw high 10", "\tRetlw 0", "\tRetlw low W2", "\tRetlw low W2H",
        "\tRetlw 2 + ((W2 >> 6) & 4) + ((W2H >> 5) & 8)",
        "\tRetlw low DD", "\tRetlw high DD", "\tRetlw 131", "\tIf ($ > 1024)", "\tERROR \"No room in program memory for tp@lab1\"", "\tEndif", "LE@Lab1 R@B"}},
  };
  for (const LinesCase& c : cases) {
    EXPECT_EQ(Joined(After(c.device, c.lines)), Joined(c.expected)) << c.device << ": " << Joined(c.lines);
  }
}

// The table lines by core, quoted texts and continued lists.
TEST_F(Lookups, TableLines) {
  // Reduces a compile's output to its table entries, so these cases do not depend on label numbers
  // or on the code around the table.
  auto table_of = [](const std::vector<std::string>& lines) {
    std::vector<std::string> table;
    bool in_table = false;
    for (const std::string& l : lines) {
      // A table starts at a label alone on its line, such as l@lab4. The stub that reads it has an
      // instruction after the label, as in "lk@Lab3 Movlw high l@lab4", and the space there keeps
      // it out.
      if (l.rfind("lk@Lab", 0) == 0 || l.rfind("l@lab", 0) == 0) in_table = l.find(' ') == std::string::npos;
      if (in_table && (l.rfind("\tRetlw", 0) == 0 || l.rfind("\tDB", 0) == 0)) table.push_back(l);
    }
    return table;
  };
  // A quoted text gives one entry per character, and a line ending in _ separates entries as a
  // comma does, so "1000_" followed by "WW" makes two. The long forms write low byte, high byte
  // and tag, padded with a 0 to four bytes on 1QD04. A word's tag also carries bit 8 of both
  // addresses, which low drops: with W2 at 288 and W2H at 289 it would be 2 + 4 + 8 = 14.
  const std::vector<LinesCase> cases = {
      {"1QB02", {"LOOKUP II, [\"ABC\"], BB"}, {"\tRetlw 65", "\tRetlw 66", "\tRetlw 67"}},
      {"1QA01", {"LOOKDOWN II, [\"a:\", 7], BB"}, {"\tRetlw 97", "\tRetlw 58", "\tRetlw 7"}},
      {"1QB02", {"LOOKUPL II, [\"A\"], WW"}, {"\tRetlw low 'A'", "\tRetlw high 'A'", "\tRetlw 0"}},
      {"1QD04", {"LOOKUPL II, [\"'\", AA, FL], WW"},
       {"\tDB low 39,high 39", "\tDB 0,0", "\tDB low AA,high AA", "\tDB 1,0", "\tDB low B@VR1,high B@VR1",
        "\tDB 128,0"}},
      {"1QD04", {"LOOKUP II, [1, 2_", "  3, 4], BB"}, {"\tRetlw 1", "\tRetlw 2", "\tRetlw 3", "\tRetlw 4"}},
      {"1QC03", {"LOOKDOWNL II, [1000_", "WW], BB"},
       {"\tRetlw low 1000", "\tRetlw high 1000", "\tRetlw 0", "\tRetlw low WW", "\tRetlw low WWH",
        "\tRetlw 2 + ((WW >> 6) & 4) + ((WWH >> 5) & 8)"}},
  };
  for (const LinesCase& c : cases) {
    EXPECT_EQ(Joined(table_of(After(c.device, c.lines))), Joined(c.expected)) << c.device << ": " << Joined(c.lines);
  }
}

// A constant index past the table is one jump; the table gets no label,
// and the label numbers taken are taken all the same.
TEST_F(Lookups, ConstantIndexPastTheTable) {
  // Index 2 is past the entries 0 and 1, so the first statement jumps over its table and BB is not
  // written. It still uses up numbers 1 to 3, which is why the second statement's labels are 4, 5
  // and 6.
  const std::vector<std::string> got = After("1QB02", {"LOOKUP 2, [1, 2], BB", "LOOKUP 0, [5], CC"});
  const std::vector<std::string> expected = {
      "\tGoto LE@Lab1", "\tRetlw 1", "\tRetlw 2", "LE@Lab1 R@B", "\tCall l@lab6",
      "\tMov@wf CC", "\tR@B", "\tGoto LE@Lab4", "l@lab6 Movlw high lk@Lab5", "\tMovwf PCLATH", "\tClrw",
      "tp@lab4 EQU $", "\ts@o 1", "lk@Lab5", "\tRetlw 5", "\tIf ($ > 1024)", "\tERROR \"No room in program memory for tp@lab4\"", "\tEndif", "LE@Lab4 R@B"};
  EXPECT_EQ(Joined(got), Joined(expected));
}

TEST_F(Lookups, Errors) {
  // The fragment is searched for anywhere in the output; an empty one marks a case that must
  // compile without an error.
  struct ErrorCase {
    const char* device;
    std::vector<std::string> lines;
    std::string fragment;
  };
  // Builds a LOOKUPL statement with the given number of entries, continued onto a new source line
  // after every 30th. For 85 entries that makes lines of 30, 30 and 25.
  auto numbers = [](int count) {
    std::vector<std::string> lines;
    std::string line = "LOOKUPL II, [";
    for (int i = 1; i <= count; ++i) {
      line += std::to_string(i % 200);
      // Leaving before the separator is added keeps a trailing comma or _ out of the list, even
      // when the count is a multiple of 30.
      if (i == count) break;
      line += i % 30 == 0 ? "_" : ", ";
      if (i % 30 == 0) {
        lines.push_back(line);
        line.clear();
      }
    }
    lines.push_back(line + "], WW");
    return lines;
  };
  // At three bytes an entry, 85 entries take 255 bytes and every offset fits in one byte; 86 would
  // take 258. The pair tests both sides of that limit on 1QB02, while 1QD04 accepts the 86.
  std::vector<std::string> long85 = numbers(85);
  std::vector<std::string> long86 = numbers(86);
  const std::vector<ErrorCase> cases = {
      {"1QB02", {"LOOKUP II, [AA], BB"}, "Only Constant values allowed in LOOKUP table! ***"},
      {"1QB02", {"LOOKDOWN II, [1, AA], BB"}, "Only Constant values allowed in LOOKDOWN table! ***"},
      {"1QB02", {"LOOKUP II, [300], BB"}, "LOOKUP table values must be 0 to 255; use LOOKUPL! ***"},
      {"1QB02", {"LOOKDOWNL WW, ! [1], BB"}, "Unknown operator! ***"},
      {"1QB02", {"LOOKUP II, [\"AB], BB"}, "End Quote Expected! ***"},
      {"1QB02", {"LOOKUP II [1], BB"}, "Comma missing"},
      {"1QB02", {"LOOKUP II, [1 2], BB"}, "Comma missing"},
      {"1QB02", {"LOOKUP II, [1, 2] BB"}, "Comma missing"},
      {"1QB02", {"LOOKUP II, 1], BB"}, "'[' missing"},
      {"1QB02", {"LOOKUP II, [1, 2"}, "']' missing"},
      {"1QB02", {"LOOKUP II, [1, 2_"}, "']' missing"},
      {"1QB02", {"LOOKUP II, [], BB"}, "Syntax Error"},
      {"1QB02", {"LOOKUP , [1], BB"}, "Integer Expected"},
      {"1QB02", {"LOOKDOWN FL, [1], BB"}, "Syntax Error"},
      {"1QB02", {"LOOKUPL II, [1, ARR], WW"}, "Only constants and BYTE, WORD or BIT variables allowed in LOOKUPL table"},
      {"1QB02", {"LOOKDOWNL II, [MARK], BB"}, "Only constants and BYTE, WORD or BIT variables allowed in LOOKDOWNL"},
      {"1QB02", {"LOOKUP MARK, [1], BB"}, "LOOKUP index must be a byte, word, bit or constant"},
      // Continued inside an expression: the statement is one line joined.
      {"1QB02", {"BB = 1 + LOOKUP II, [1, 2_", "3]"}, ""},
      {"1QD04", {"IF 2 * LOOKDOWNL WW, [1_", "2] = 2 THEN BB = 1"}, ""},
      {"1QB02", {"LOOKDOWN 3, [1], 5"}, "LOOKDOWN needs a BYTE, WORD, BIT or array variable for its result"},
      {"1QB02", long86, "Too many entries in LOOKUPL table: 86 (at most 85 on this device)"},
      {"1QA01", long86, "Too many entries in LOOKUPL table: 86 (at most 81 on this device)"},
      {"1QB02", long85, ""},
      {"1QD04", long86, ""},
  };
  for (const ErrorCase& c : cases) {
    const std::string got = Joined(After(c.device, c.lines));
    // An empty fragment would be found in any text, so these cases need a check of their own: that
    // no error line appears.
    if (c.fragment.empty()) {
      EXPECT_EQ(got.find("Error at Line"), std::string::npos) << c.device << ": " << Joined(c.lines) << got;
    } else {
      EXPECT_NE(got.find(c.fragment), std::string::npos) << c.device << ": " << Joined(c.lines) << "\n" << got;
    }
  }
}

}  // namespace
