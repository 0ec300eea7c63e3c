// BRANCH and BRANCHL with their labels spread over every code page (and far
// beyond the 16-bit core's short jump), lists up to their limits, and the
// tables that cannot be placed or lists that are too long, reported at
// their statements. Compiled by the kit and run on the simulated chip.
#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

using Lines = std::vector<std::string>;

Lines ListLines(const std::string& head, const Lines& items, const std::string& tail) {
  return ContinuedList(head, items, 16, tail);
}

// Where the labels of one device go: `orgs` are the ORG addresses of the
// segments after the first (which stands in the main code, before the
// statement), `loop_org` where the statement's loop is moved ("" to keep it
// in the main code).
struct Layout {
  std::string device;
  std::string loop_org;
  std::vector<std::string> orgs;
};

// The labels form one chain: each adds 1 to C and the last goes back to the
// loop, the segments joined by jumps. A jump to label k therefore leaves
// C = n - k; an index past the list falls through and counts in FELL. Every
// index from 0 to n is tried once, so the program ends with HITS = n,
// BAD = 0 and FELL = 1.
Lines ChainProgram(const std::string& statement, int n, const Layout& layout) {
  const int segments = static_cast<int>(layout.orgs.size()) + 1;
  auto label = [](int k) { return "L" + std::to_string(k); };
  auto first_of = [&](int s) { return s * n / segments; };
  Lines body = {"DEVICE " + layout.device, "DIM I AS BYTE", "DIM C AS BYTE", "DIM BAD AS BYTE",
                "DIM FELL AS BYTE", "DIM HITS AS WORD", "BAD = 0", "FELL = 0", "HITS = 0"};
  auto segment = [&](int s) {
    for (int k = first_of(s); k < first_of(s + 1); ++k) body.push_back(label(k) + ": C = C + 1");
    body.push_back(s + 1 < segments ? "GOTO " + label(first_of(s + 1)) : "GOTO BACK");
  };
  body.push_back("GOTO START");
  segment(0);
  if (!layout.loop_org.empty()) body.push_back("ORG " + layout.loop_org);
  body.insert(body.end(), {"START:", "I = 0", "AGAIN:", "C = 0"});
  Lines labels;
  for (int k = 0; k < n; ++k) labels.push_back(label(k));
  for (const std::string& line : ListLines(statement + " I, ", labels, "")) body.push_back(line);
  body.insert(body.end(), {"FELL = FELL + 1", "GOTO STEP", "BACK:", "HITS = HITS + 1", "IF C + I <> " +
                           std::to_string(n) + " THEN", "BAD = BAD + 1", "ENDIF", "STEP:",
                           "IF I < " + std::to_string(n) + " THEN", "I = I + 1", "GOTO AGAIN", "ENDIF", "END"});
  for (int s = 1; s < segments; ++s) {
    body.push_back("ORG " + layout.orgs[static_cast<std::size_t>(s - 1)]);
    segment(s);
  }
  return body;
}

class BranchRunTest : public ProgramTest {
 protected:
  void CheckChain(const std::string& statement, int n, const Layout& layout) {
    const ProgramRun run = Run(ChainProgram(statement, n, layout), {.max_cycles = 20'000'000});
    EXPECT_TRUE(run.Holds({{"HITS", n}, {"BAD", 0}, {"FELL", 1}}))
        << statement << " of " << n << " labels on " << layout.device;
  }
};

// Every code page holds some of the labels, the statement itself stands in
// another page than the first on the paged devices, and the lists are as
// long as one table of far jumps holds (127 labels on the 14-bit core, 85
// on the 12-bit core), one more, and as long as a list may be (255) where
// the device has room: a longer list goes through tables one after the
// other. The 1QA01 has room for shorter lists only: its tables must share
// the first 256 words with the code before them.
TEST_F(BranchRunTest, LabelsInEveryCodePageAtTheListLimits) {
  struct Row {
    Layout layout;
    std::vector<int> branch;
    std::vector<int> branchl;
  };
  const std::vector<Row> rows = {
      {{"1QA01", "", {"300"}}, {60}, {30}},
      {{"1QB02", "", {"700"}}, {255}, {127, 128}},
      {{"RQN13", "", {"700"}}, {255}, {127}},
      {{"1QN15", "", {"1500"}}, {255}, {127, 200}},
      {{"1QP16", "520", {"900", "1400", "1800"}}, {85, 86, 150}, {85, 120}},
      {{"1QC03", "2200", {"2700", "4300", "6500"}}, {127, 128, 150, 255}, {127, 255}},
      {{"1QD04", "6000", {"9000", "20000"}}, {255}, {255}},
  };
  for (const Row& row : rows) {
    for (const int n : row.branch) CheckChain("BRANCH", n, row.layout);
    for (const int n : row.branchl) CheckChain("BRANCHL", n, row.layout);
  }
}

// A list of several tables with every kind of index: a byte, a word (past
// 255 it goes on after the statement), a bit, a constant in the second or
// last table, an expression and a table value. Label k sets R to k + 1; an
// index past the list leaves R at 0.
TEST_F(BranchRunTest, ListsOfSeveralTablesTakeEveryIndex) {
  struct Row {
    std::string index;
    std::string set;  // before the statement
    long expected;
  };
  const std::vector<Row> indexes = {
      {"I", "I = 0", 1},        {"I", "I = 127", 128},  {"I", "I = 149", 150},
      {"I", "I = 150", 0},      {"W", "W = 128", 129},  {"W", "W = 384", 0},
      {"F", "F = 1", 2},        {"140", "", 141},       {"150", "", 0},
      {"I + 1", "I = 99", 101}, {"LOOKUP I, [7, 130]", "I = 1", 131},
  };
  Lines labels;
  Lines targets;
  for (int k = 0; k < 150; ++k) {
    labels.push_back("L" + std::to_string(k));
    targets.push_back("L" + std::to_string(k) + ": R = " + std::to_string(k + 1) + " : GOTO DONE");
  }
  for (const char* device : {"1QP16", "1QC03"}) {
    for (const char* statement : {"BRANCH", "BRANCHL"}) {
      for (const Row& row : indexes) {
        Lines source = {std::string("DEVICE ") + device, "DIM I AS BYTE", "DIM W AS WORD", "DIM FB AS BYTE",
                        "DIM F AS FB.0", "DIM R AS BYTE", "R = 0", "FB = 0"};
        if (!row.set.empty()) source.push_back(row.set);
        for (const std::string& line : ListLines(std::string(statement) + " " + row.index + ", ", labels, ""))
          source.push_back(line);
        source.push_back("GOTO DONE");
        source.insert(source.end(), targets.begin(), targets.end());
        source.insert(source.end(), {"DONE:", "END"});
        EXPECT_TRUE(Run(source).Holds({{"R", row.expected}}))
            << statement << " " << row.index << " (" << row.set << ") on " << device;
      }
    }
  }
}

// The issue's own program: FAR past word 2048 (the 16-bit core: beyond the
// reach of its short jump) and index 1 must land on FAR.
TEST_F(BranchRunTest, BranchToALabelInAnotherPage) {
  for (const char* device : {"1QC03", "1QP16", "1QD04"}) {
    const std::string org = std::string(device) == "1QP16" ? "1100" : "5000";
    const ProgramRun run = Run({std::string("DEVICE ") + device, "DIM I AS BYTE", "DIM R AS BYTE", "I = 1", "R = 0",
                                "BRANCH I, [NEAR, FAR]", "R = 9", "GOTO DONE", "NEAR:", "R = 1", "DONE:", "END",
                                "ORG " + org, "FAR:", "R = 2", "GOTO DONE"});
    EXPECT_TRUE(run.Holds({{"R", 2}})) << device;
  }
}

// Every kind of index (a byte, a word, a bit, a constant, an expression, a
// table value) held outside bank 0, on every core with banks: each jump
// arrives in bank 0, where the code at its label expects it, and adds its
// own bit to R.
TEST_F(BranchRunTest, IndexesOutsideBankZero) {
  struct Row {
    const char* device;
    int at;  // I; W and the byte of the bit F follow it
  };
  const char* const indexes[] = {"I", "W", "F", "1", "I + 0", "LOOKUP I, [0, 1]", "LOOKUPL 1, [0, W] * 1"};
  for (const Row& r : {Row{"1QP16", 0x30}, Row{"1QC03", 0xA0}, Row{"1QC03", 0x120}, Row{"1QN15", 0x120},
                       Row{"1QD04", 0x220}}) {
    for (const char* statement : {"BRANCH", "BRANCHL"}) {
      Lines source = {std::string("DEVICE ") + r.device, "DIM I AS BYTE AT " + std::to_string(r.at),
                      "DIM W AS WORD AT " + std::to_string(r.at + 1), "DIM FB AS BYTE AT " + std::to_string(r.at + 3),
                      "DIM F AS FB.1", "DIM R AS WORD", "I = 1", "W = 1", "FB = 2", "R = 0"};
      long all = 0;
      for (int k = 0; k < static_cast<int>(std::size(indexes)); ++k) {
        const std::string x = "X" + std::to_string(k);
        source.insert(source.end(), {std::string(statement) + " " + indexes[k] + ", [" + x + "A, " + x + "B]",
                                     "GOTO " + x + "E", x + "A: GOTO " + x + "E",
                                     x + "B: R = R + " + std::to_string(1 << k), x + "E:"});
        all |= 1L << k;
      }
      source.push_back("END");
      EXPECT_TRUE(Run(source).Holds({{"R", all}})) << statement << " on " << r.device << " at " << r.at;
    }
  }
}

// On the 12-bit core a bit index goes into its table unchecked: with one
// label, a set bit must leave past the list wherever the table stands, also
// where its end meets the half-page a computed jump can reach (a landing
// there used to restart the program).
TEST_F(BranchRunTest, BitIndexPastAOneLabelListNearTheHalfPage) {
  for (const char* device : {"1QA01", "1QP16"}) {
    for (const char* statement : {"BRANCH", "BRANCHL"}) {
      for (int bit = 0; bit < 2; ++bit) {
        for (int org = 236; org <= 258; ++org) {
          const Lines source = {std::string("DEVICE ") + device, "DIM FB AS BYTE", "DIM F AS FB.0", "DIM R AS BYTE",
                                "FB = " + std::to_string(bit), "R = 0", "GOTO S", "ORG " + std::to_string(org),
                                std::string("S: ") + statement + " F, [L0]", "R = R + 1", "GOTO E", "L0: R = 10",
                                "E: END"};
          const ProgramRun run = Run(source);
          // Where the compiler finds no room for the table it says so.
          if (!run.build.ReportSaysSuccess()) continue;
          EXPECT_TRUE(run.Holds({{"R", bit == 1 ? 1 : 10}}))
              << statement << " on " << device << " at " << org << " with the bit " << bit;
        }
      }
    }
  }
}

// A refused statement names its line, and the build writes no HEX file.
struct Refusal {
  std::string device;
  Lines head;        // after the DEVICE line
  Lines statement;   // the refused statement, on one or more lines
  std::string text;  // in the report's line for it
};

class BranchRefusalTest : public KitTest {
 protected:
  void Check(const Refusal& r) {
    Lines source = {"DEVICE " + r.device};
    source.insert(source.end(), r.head.begin(), r.head.end());
    const int line = static_cast<int>(source.size()) + 1;
    source.insert(source.end(), r.statement.begin(), r.statement.end());
    source.insert(source.end(), {"END", "L0:"});
    const KitRun build = Build(source);
    const std::string what = r.device + ": " + r.statement.front().substr(0, 60);
    EXPECT_FALSE(build.ReportSaysSuccess()) << what;
    EXPECT_FALSE(build.Exists(".HEX")) << what;
    const std::string head = "Error at Line [" + std::to_string(line) + "]";
    bool found = false;
    for (const std::string& l : build.Lines(".TWE")) {
      found = found || (l.rfind(head, 0) == 0 && l.find(r.text) != std::string::npos);
    }
    EXPECT_TRUE(found) << what << ": no line " << head << " ... " << r.text << "\n" << build.Dump();
  }
};

// A statement with a list of `n` labels, all L0.
Lines Repeated(const std::string& statement, int n) {
  return ListLines(statement + " I, ", Lines(static_cast<std::size_t>(n), "L0"), "");
}

TEST_F(BranchRefusalTest, TooLongListsAndArrayIndexes) {
  const std::vector<Refusal> rows = {
      {"1QB02", {"DIM I AS BYTE"}, Repeated("BRANCH", 256), "Too many labels in BRANCH list: 256 (at most 255"},
      {"1QD04", {"DIM I AS BYTE"}, Repeated("BRANCH", 256), "Too many labels in BRANCH list: 256 (at most 255"},
      {"1QB02", {"DIM I AS BYTE"}, Repeated("BRANCHL", 256), "Too many labels in BRANCHL list: 256 (at most 255"},
      {"1QC03", {"DIM I AS BYTE"}, Repeated("BRANCH", 256), "Too many labels in BRANCH list: 256 (at most 255"},
      {"1QA01", {"DIM I AS BYTE"}, Repeated("BRANCHL", 256), "Too many labels in BRANCHL list: 256 (at most 255"},
      {"1QP16", {"DIM I AS BYTE"}, Repeated("BRANCH", 256), "Too many labels in BRANCH list: 256 (at most 255"},
      {"1QD04", {"DIM I AS BYTE"}, Repeated("BRANCHL", 256), "Too many labels in BRANCHL list: 256 (at most 255"},
      {"1QA01", {"DIM A[3] AS BYTE", "DIM I AS BYTE"}, {"BRANCH A[I], [L0]"}, "ARRAY variables not supported in BRANCH"},
      {"1QB02", {"DIM A[3] AS BYTE", "DIM I AS BYTE"}, {"BRANCHL A[I], [L0]"},
       "ARRAY variables not supported in BRANCHL"},
      {"1QD04", {"DIM A[3] AS BYTE"}, {"BRANCH A[1], [L0]"}, "ARRAY variables not supported in BRANCH"},
  };
  for (const Refusal& r : rows) Check(r);
}

// A LOOKUP of `n` entries 1, 2, 3 ... at `index` into `target`.
Lines LookupLines(const std::string& index, int n, const std::string& target) {
  Lines entries;
  for (int k = 0; k < n; ++k) entries.push_back(std::to_string(k % 250 + 1));
  return ListLines("LOOKUP " + index + ", ", entries, ", " + target);
}

// The number of entries the report says fit, from "..., and N entries fit".
int FitFrom(const KitRun& build) {
  const std::regex fit(", and ([0-9]+) (entries|labels) fit where it stands");
  for (const std::string& line : build.Lines(".TWE")) {
    std::smatch m;
    if (std::regex_search(line, m, fit)) return std::atoi(m[1].str().c_str());
  }
  return -1;
}

// Tables that the assembler cannot place (past the first 256 words of a
// 512-word block on the 12-bit core, past the end of program memory on the
// 14-bit core) are reported at their statements with how many entries fit
// where they stand: a table of that many is placed, one more is not.
TEST_F(BranchRunTest, TablesThatCannotBePlacedAreReportedWithWhatFits) {
  struct Row {
    std::string device;
    Lines head;   // the code before the refused table's statement; J is its index
    int entries;  // of the refused LOOKUP
    bool runs;    // the program with a table that fits fits whole
  };
  const std::vector<Row> rows = {
      // Two tables of 130 entries in a program of about 290 words: the
      // second has no room left in the 1QA01's first 256 words.
      {"1QA01", [] {
         Lines head = {"DIM I AS BYTE", "DIM J AS BYTE", "DIM A AS BYTE", "DIM B AS BYTE", "I = 129", "J = {J}"};
         for (const std::string& l : LookupLines("I", 130, "A")) head.push_back(l);
         return head;
       }(), 130, true},
      // A table whose block would start past the end of the 1QB02's 1024
      // words; the code after the table has no room either.
      {"1QB02", {"DIM J AS BYTE", "DIM A AS BYTE", "DIM B AS BYTE", "A = 130", "J = {J}", "GOTO FAR", "ORG 980",
                 "FAR:"}, 100, false},
  };
  // The index of the second table, the same size of code whatever its value.
  auto with_index = [](Lines lines, int index) {
    for (std::string& l : lines) {
      if (l == "J = {J}") l = "J = " + std::to_string(index);
    }
    return lines;
  };
  for (const Row& row : rows) {
    Lines source = {"DEVICE " + row.device};
    source.insert(source.end(), row.head.begin(), row.head.end());
    const int line = static_cast<int>(source.size()) + 1;
    auto with_table = [&](int entries, int index) {
      Lines lines = with_index(source, index);
      for (const std::string& l : LookupLines("J", entries, "B")) lines.push_back(l);
      lines.push_back("END");
      return lines;
    };
    auto table_line = [&](const KitRun& build, int entries) {
      const std::string head = "Error at Line [" + std::to_string(line) + "]";
      const std::string text = "No room for the LOOKUP table of " + std::to_string(entries) + " entries";
      for (const std::string& l : build.Lines(".TWE")) {
        if (l.rfind(head, 0) == 0 && l.find(text) != std::string::npos) return true;
      }
      return false;
    };
    const KitRun build = Build(with_table(row.entries, 1));
    EXPECT_FALSE(build.ReportSaysSuccess()) << row.device;
    EXPECT_FALSE(build.Exists(".HEX")) << row.device;
    EXPECT_TRUE(table_line(build, row.entries)) << row.device << "\n" << build.Dump();
    for (const std::string& l : build.Lines(".TWE")) EXPECT_EQ(l.find("Argument out of range"), std::string::npos) << l;
    const int fit = FitFrom(build);
    ASSERT_GT(fit, 1) << build.Dump();
    EXPECT_TRUE(table_line(Build(with_table(fit + 1, 1)), fit + 1)) << row.device << " with " << fit + 1;
    if (!row.runs) {
      EXPECT_FALSE(table_line(Build(with_table(fit, 1)), fit)) << row.device << " with " << fit;
      continue;
    }
    // The last entry (fit) is read at index fit - 1, and the first table
    // its entry 130.
    const ProgramRun run = Run(with_table(fit, fit - 1));
    EXPECT_TRUE(run.Holds({{"A", 130}, {"B", fit}})) << row.device << " with " << fit << " entries";
  }
}

// Code placed by ORG past the end of program memory is reported at the
// ORG, with the room there; placed lower, the same code runs.
TEST_F(BranchRunTest, OrgPastTheEndOfProgramMemory) {
  struct Row {
    std::string device;
    int end;   // what the program may use
    const char* unit;
  };
  for (const Row& row : {Row{"1QA01", 511, "words"}, Row{"1QB02", 1024, "words"}, Row{"1QC03", 8192, "words"},
                         Row{"1QD04", 32768, "bytes"}}) {
    auto program = [&](int org) {
      return Lines{"DEVICE " + row.device, "DIM A AS WORD", "GOTO FAR", "ORG " + std::to_string(org), "FAR:",
                   "A = 1000", "A = A + 5", "END"};
    };
    const KitRun build = Build(program(row.end - 6));
    EXPECT_FALSE(build.ReportSaysSuccess()) << row.device;
    EXPECT_FALSE(build.Exists(".HEX")) << row.device;
    const std::string text = "Error at Line [4]\tIn file [PROG.BAS]\t\t*** The code from ORG " +
                             std::to_string(row.end - 6) + " on runs past the end of program memory (" +
                             std::to_string(row.end) + " " + row.unit + " the program may use): 6 " + row.unit +
                             " fit from there! ***";
    const Lines report = build.Lines(".TWE");
    EXPECT_NE(std::find(report.begin(), report.end(), text), report.end()) << text << "\n" << build.Dump();
    EXPECT_TRUE(Run(program(row.end - 100)).Holds({{"A", 1005}})) << row.device;
  }
}

// A jump table of BRANCH that cannot be placed is reported the same way.
TEST_F(BranchRefusalTest, JumpTableThatCannotBePlaced) {
  Check({"1QA01", {"DIM I AS BYTE", "I = 0", "I = 1"}, Repeated("BRANCH", 250),
         "No room for the BRANCH table of 250 labels"});
}

}  // namespace
