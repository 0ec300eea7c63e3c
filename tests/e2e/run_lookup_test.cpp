// LOOKUP, LOOKUPL, LOOKDOWN and LOOKDOWNL compiled by the kit and run on the
// simulated chip: one code page (1QB02), four code pages and banks (1QC03),
// the 12-bit core (1QA01, and 1QP16 for a table moved past a block's upper
// half) and the 16-bit core (1QD04). The expected values come from a small
// model of the statements.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

using Values = std::vector<std::pair<std::string, long>>;
using Table = std::vector<long>;

const char* const kDevices[] = {"1QB02", "1QC03", "1QA01", "1QD04"};

// Entry `index` of the table, or `unchanged` past its end.
long LookupModel(const Table& table, long index, long unchanged) {
  return index >= 0 && index < static_cast<long>(table.size()) ? table[static_cast<size_t>(index)] : unchanged;
}

// The relations of LOOKDOWNL by their code: entry <relation> value.
bool Holds(int relation, long entry, long value) {
  switch (relation) {
    case 1: return entry > value;
    case 2: return entry == value;
    case 3: return entry >= value;
    case 4: return entry < value;
    case 5: return entry != value;
    case 6: return entry <= value;
    default: return false;
  }
}

// The position of the first entry in the relation to the value, or
// `unchanged` when there is none.
long LookdownModel(const Table& table, int relation, long value, long unchanged) {
  for (size_t i = 0; i < table.size(); ++i) {
    if (Holds(relation, table[i], value)) return static_cast<long>(i);
  }
  return unchanged;
}

std::string List(const Table& table) {
  std::string text;
  for (const long v : table) text += (text.empty() ? "" : ", ") + std::to_string(v);
  return "[" + text + "]";
}

std::vector<std::string> WithDevice(const std::string& device, const std::vector<std::string>& body) {
  std::vector<std::string> source = {"DEVICE " + device};
  source.insert(source.end(), body.begin(), body.end());
  return source;
}

// One statement and the value it should leave.
struct Probe {
  std::string line;
  std::string name;
  long expected;
};

std::vector<std::string> ContinuedList(const std::string& head, const Table& table, size_t per_line,
                                       const std::string& tail) {
  std::vector<std::string> items;
  for (long value : table) items.push_back(std::to_string(value));
  return ::ContinuedList(head, items, per_line, tail);
}

}  // namespace

class LookupRunTest : public ProgramTest {
 protected:
  void Check(const std::string& row, const std::string& device, const std::vector<std::string>& body,
             const Values& expected) {
    const ProgramRun run = Run(WithDevice(device, body));
    EXPECT_TRUE(run.Holds(expected)) << "row: " << row << " on " << device;
    EXPECT_TRUE(run.WroteOnlyMappedRam()) << "row: " << row << " on " << device;
  }
  // The probes after the set-up lines, on every device; the 512 words of
  // 1QA01 hold the library and only `per_run_12` statements with their
  // tables in the lower half of the block, where its tables must stand.
  void CheckProbes(const std::string& row, const std::vector<std::string>& setup, const std::vector<Probe>& probes,
                   size_t per_run_12 = 99) {
    CheckProbesOn({std::begin(kDevices), std::end(kDevices)}, row, setup, probes, per_run_12);
  }
  void CheckProbesOn(const std::vector<std::string>& devices, const std::string& row,
                     const std::vector<std::string>& setup, const std::vector<Probe>& probes, size_t per_run_12) {
    for (const std::string& device : devices) {
      const size_t per_run = device == "1QA01" ? per_run_12 : probes.size();
      for (size_t first = 0; first < probes.size(); first += per_run) {
        std::vector<std::string> body = setup;
        Values expected;
        for (size_t i = first; i < probes.size() && i < first + per_run; ++i) {
          body.push_back(probes[i].line);
          expected.push_back({probes[i].name, probes[i].expected});
        }
        body.push_back("END");
        Check(row, device, body, expected);
      }
    }
  }
};
// Byte, word, bit, constant and evaluated indexes into byte, word and bit
// destinations: the last entry is read, an index past it leaves the
// destination unchanged.
TEST_F(LookupRunTest, LookupByIndexKind) {
  const Table table = {11, 22, 33, 44, 55};
  const Table one = {77};
  const std::string t = List(table);
  struct Case {
    long i, w, f;
  };
  for (const Case c : {Case{0, 4, 0}, Case{4, 5, 1}, Case{5, 256, 0}, Case{255, 1, 1}}) {
    const std::vector<std::string> setup = {
        "DIM I AS BYTE", "DIM W AS WORD", "DIM F AS BIT", "DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE",
        "DIM D AS BYTE", "DIM E AS BYTE", "DIM RW AS WORD", "DIM RF AS BIT",
        "I = " + std::to_string(c.i), "W = " + std::to_string(c.w), "F = " + std::to_string(c.f)};
    CheckProbes("I=" + std::to_string(c.i), setup,
                {{"A = 99 : LOOKUP I, " + t + ", A", "A", LookupModel(table, c.i, 99)},
                 {"B = 99 : LOOKUP W, " + t + ", B", "B", LookupModel(table, c.w, 99)},
                 {"C = 99 : LOOKUP F, " + List(one) + ", C", "C", LookupModel(one, c.f, 99)},
                 {"D = 99 : LOOKUP I + 1, " + t + ", D", "D", LookupModel(table, (c.i + 1) & 255, 99)},
                 {"E = 99 : LOOKUP " + std::to_string(c.i) + ", " + t + ", E", "E", LookupModel(table, c.i, 99)},
                 {"RW = 9999 : LOOKUP I, " + t + ", RW", "RW", LookupModel(table, c.i, 9999)},
                 {"RF = 0 : LOOKUP I, " + t + ", RF", "RF", LookupModel(table, c.i, 0) & 1}});
  }
}

// Entries of every kind (constant, word, byte and bit variable, a quoted
// character) read through byte, word and bit indexes; a variable entry
// gives the variable's value when the statement runs.
TEST_F(LookupRunTest, LookuplEntriesOfEveryKind) {
  const long v = 700, b = 7, g = 1;
  const Table table = {1000, v, b, g, 'A', 65535};
  const std::string t = "[1000, V, BV, G, \"A\", 65535]";
  for (long i = 0; i <= 6; ++i) {
    const long w = i == 6 ? 256 : 5 - i;
    const long f = i & 1;
    const std::vector<std::string> setup = {
        "DIM I AS BYTE", "DIM W AS WORD", "DIM F AS BIT", "DIM V AS WORD", "DIM BV AS BYTE", "DIM G AS BIT",
        "DIM R AS WORD", "DIM RB AS BYTE", "DIM RW AS WORD", "DIM RF AS WORD",
        "I = " + std::to_string(i), "W = " + std::to_string(w), "F = " + std::to_string(f),
        "V = " + std::to_string(v), "BV = " + std::to_string(b), "G = " + std::to_string(g)};
    CheckProbes("I=" + std::to_string(i), setup,
                {{"R = 9999 : LOOKUPL I, " + t + ", R", "R", LookupModel(table, i, 9999)},
                 {"RB = 99 : LOOKUPL I, " + t + ", RB", "RB", LookupModel(table, i, 99) & 255},
                 {"RW = 9999 : LOOKUPL W, " + t + ", RW", "RW", LookupModel(table, w, 9999)},
                 {"RF = 9999 : LOOKUPL F, " + t + ", RF", "RF", LookupModel(table, f, 9999)}},
                2);
  }
}

// The first equal entry; a word value above 255 and a value no entry
// equals leave the destination unchanged.
TEST_F(LookupRunTest, LookdownByValueKind) {
  const Table table = {5, 9, 9, 200, 0};
  const std::string t = List(table);
  struct Case {
    long x, w;
  };
  for (const Case c : {Case{5, 9}, Case{9, 265}, Case{0, 0}, Case{7, 200}}) {
    const std::vector<std::string> setup = {
        "DIM X AS BYTE", "DIM W AS WORD", "DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM D AS BYTE",
        "DIM RW AS WORD", "DIM RF AS BIT", "X = " + std::to_string(c.x), "W = " + std::to_string(c.w)};
    const long position = LookdownModel(table, 2, c.x, 99);
    CheckProbes("X=" + std::to_string(c.x), setup,
                {{"A = 99 : LOOKDOWN X, " + t + ", A", "A", position},
                 {"B = 99 : LOOKDOWN W, " + t + ", B", "B", LookdownModel(table, 2, c.w, 99)},
                 {"C = 99 : LOOKDOWN " + std::to_string(c.x) + ", " + t + ", C", "C", position},
                 {"D = 99 : LOOKDOWN X + 0, " + t + ", D", "D", position},
                 {"RW = 9999 : LOOKDOWN X, " + t + ", RW", "RW", LookdownModel(table, 2, c.x, 9999)},
                 {"RF = 1 : LOOKDOWN X, " + t + ", RF", "RF", LookdownModel(table, 2, c.x, 1) & 1}});
  }
}

// Every relation, unsigned 16-bit, over constant, word, byte and bit
// entries; a search value of 0 with '<' finds nothing.
TEST_F(LookupRunTest, LookdownlEveryRelation) {
  const long v = 700, b = 7, g = 1;
  const Table table = {100, v, b, 2000, g, 'A'};
  const std::string t = " [100, V, BV, 2000, G, \"A\"], R";
  const char* const relations[] = {">", "=", ">=", "<", "<>", "<="};
  for (const long s : {0L, 7L, 100L, 650L, 700L, 5000L}) {
    const std::vector<std::string> setup = {"DIM S AS WORD", "DIM V AS WORD", "DIM BV AS BYTE", "DIM G AS BIT",
                                            "DIM R AS BYTE", "S = " + std::to_string(s), "V = " + std::to_string(v),
                                            "BV = " + std::to_string(b), "G = " + std::to_string(g)};
    std::vector<Probe> probes;
    for (int r = 1; r <= 6; ++r) {
      probes.push_back({"R = 99 : LOOKDOWNL S, " + std::string(relations[r - 1]) + t, "R",
                        LookdownModel(table, r, s, 99)});
    }
    // Each probe its own program: all six check the one variable R.
    for (const Probe& p : probes) CheckProbes("S=" + std::to_string(s) + " " + p.line, setup, {p});
  }
}

// Constant, byte, bit and evaluated search values of LOOKDOWNL, into byte,
// word and bit destinations.
TEST_F(LookupRunTest, LookdownlValueAndDestinationKinds) {
  const Table table = {3, 1, 0, 300};
  const std::string t = List(table);
  const std::vector<std::string> setup = {"DIM X AS BYTE", "DIM F AS BIT", "DIM A AS BYTE", "DIM B AS BYTE",
                                          "DIM C AS BYTE", "DIM RW AS WORD", "DIM RF AS BIT", "X = 1", "F = 1"};
  CheckProbes("kinds", setup,
              {{"A = 99 : LOOKDOWNL 300, " + t + ", A", "A", 3},
               {"B = 99 : LOOKDOWNL X, " + t + ", B", "B", 1},
               {"C = 99 : LOOKDOWNL F, < " + t + ", C", "C", 2},
               {"RW = 9999 : LOOKDOWNL X * 3, " + t + ", RW", "RW", 0},
               {"RF = 0 : LOOKDOWNL X, " + t + ", RF", "RF", 1}},
              1);
}

// The four statements as values: in an assignment, in a condition, into an
// array element, and with an array element as the statement's target.
TEST_F(LookupRunTest, FunctionFormsAndArrayTargets) {
  const std::vector<std::string> setup = {"DIM I AS BYTE", "DIM J AS BYTE", "DIM A AS BYTE", "DIM B AS BYTE",
                                          "DIM W AS WORD",
                                          "DIM V AS WORD", "DIM P AS BYTE", "DIM Q AS BYTE", "DIM R AS BYTE",
                                          "DIM ARR[3] AS BYTE",
                                          "I = 2", "J = 1", "A = 7", "W = 600", "ARR[0] = 0"};
  CheckProbes("function forms", setup,
              {{"B = LOOKUP I, [4, 5, 8]", "B", 8},
               {"V = LOOKUPL I, [400, 500, 650]", "V", 650},
               {"P = 0 : IF LOOKDOWN A + 0, [9, 7] = 1 THEN P = 1", "P", 1},
               {"Q = 0 : IF LOOKUPL I - 1, [5, W] = 600 THEN Q = 7", "Q", 7},
               {"R = 0 : IF LOOKDOWNL W, > [100, 550, 900] = 2 THEN R = 3", "R", 3},
               {"ARR[J] = LOOKUP J, [40, 50]", "ARR#1", 50},
               {"LOOKDOWN 8, [7, 8], ARR[2]", "ARR#2", 1}},
              1);
}

// The four as operands anywhere a value stands: inside arithmetic, in
// parentheses, in a condition, as the index of another table, as the start
// of a loop. An operand that finds nothing is 0; a table that
// is the whole value of an assignment, and the statement's target, leave
// the variable or element as it was.
TEST_F(LookupRunTest, TablesInsideValues) {
  const std::vector<std::string> setup = {
      "DIM I AS BYTE", "DIM J AS BYTE", "DIM K AS BYTE", "DIM V AS WORD", "DIM X AS WORD", "DIM B AS BYTE",
      "DIM C AS BYTE", "DIM D AS BYTE", "DIM E AS BYTE", "DIM F AS BYTE", "DIM G AS BYTE", "DIM H AS BYTE",
      "DIM P AS BYTE", "DIM Q AS BYTE", "DIM N AS BYTE", "DIM S AS BYTE", "DIM T AS BIT", "DIM ARR[4] AS BYTE",
      "I = 1", "J = 5", "V = 1007", "ARR[0] = 50", "ARR[1] = 50", "ARR[2] = 50", "ARR[3] = 50"};
  const std::vector<Probe> probes = {
      {"B = 1 + LOOKUP I, [10, 20]", "B", 21},
      {"C = (LOOKUP I, [10, 20]) * 3", "C", 60},
      {"D = LOOKUP I, [10, 20] + 1", "D", 21},
      {"E = 99 : E = 5 + LOOKUP J, [10, 20]", "E", 5},
      {"F = 99 : F = LOOKUP J, [10, 20]", "F", 99},
      {"X = 1000 + LOOKUPL I + 1, [5, 600, 7]", "X", 1007},
      {"G = 3 + LOOKDOWNL V, > [1000, 1700, 2000]", "G", 4},
      {"H = LOOKDOWN 77, [1, 2] + 4", "H", 4},
      {"P = 0 : IF LOOKUP I, [1, 2] + 1 = 3 THEN P = 1", "P", 1},
      {"Q = 0 : IF 2 * LOOKDOWNL V, <= [5000, 1] = 2 THEN Q = 1", "Q", 1},
      {"N = LOOKUP LOOKDOWN 20, [10, 20], [7, 8]", "N", 8},
      {"T = 1 : T = LOOKDOWNL J, [7] | 0", "T", 0},
      {"S = 0 : FOR K = LOOKUP I, [0, 4] - 1 TO 4 : S = S + K : NEXT", "S", 7},
      {"ARR[0] = LOOKUP J, [1, 2]", "ARR#0", 50},
      {"ARR[I] = LOOKUP I, [1, 2] * 3", "ARR#1", 6},
      {"LOOKUP J, [1, 2], ARR[3]", "ARR#3", 50}};
  CheckProbesOn({"1QB02", "1QC03", "1QD04", "1QP16"}, "operands", setup, probes, 0);
  // The 25 bytes of the 1QA01 hold fewer variables.
  CheckProbesOn({"1QA01"}, "operands", {"DIM I AS BYTE", "DIM J AS BYTE", "DIM B AS BYTE", "DIM E AS BYTE",
                                        "DIM X AS WORD", "DIM G AS BYTE", "DIM P AS BYTE", "I = 1", "J = 5"},
                {{"B = 1 + LOOKUP I, [10, 20]", "B", 21},
                 {"E = 99 : E = 5 + LOOKUP J, [10, 20]", "E", 5},
                 {"X = 1000 + LOOKUPL I + 1, [5, 600, 7]", "X", 1007},
                 {"G = 3 + LOOKDOWNL X, > [1000, 1700, 2000]", "G", 4},
                 {"P = 0 : IF 2 * LOOKDOWN J, [1, 5] = 2 THEN P = 1", "P", 1}},
                2);
}

// A list that goes on on the next line, where the table is the whole value
// of an assignment, a whole operand of a relation, or inside arithmetic.
TEST_F(LookupRunTest, ContinuedListsAsValues) {
  for (const char* device : {"1QP16", "1QC03", "1QD04"}) {
    Check("continued", device,
          {"DIM I AS BYTE", "DIM B AS BYTE", "DIM P AS BYTE", "DIM C AS BYTE", "DIM Q AS BYTE", "I = 1", "P = 0",
           "Q = 0", "B = LOOKUP I, [10, _", "20]", "IF LOOKDOWNL 7, [1, _", "7] = I THEN P = 1",
           "C = 1 + LOOKUP I, [1, 2_", "3]", "IF 2 * LOOKDOWNL 7, [1_", "7] = 2 THEN Q = 1", "END"},
          {{"B", 20}, {"P", 1}, {"C", 3}, {"Q", 1}});
  }
}

// A computed search value of the program's only LOOKDOWNL: its word
// (PP1:PP1H) is filled before the search code declares anything.
TEST_F(LookupRunTest, LookdownlComputedSearchValueAlone) {
  for (const char* device : {"1QA01", "1QP16", "1QB02", "1QC03", "1QD04"}) {
    for (const long w : {100L, 9L}) {
      Check("W=" + std::to_string(w), device,
            {"DIM XW1 AS WORD", "DIM XB0 AS BYTE", "XW1 = " + std::to_string(w), "XB0 = 7",
             "XB0 = LOOKDOWNL XW1 >> 1, <= [41]", "END"},
            {{"XB0", LookdownModel({41}, 6, w >> 1, 7)}});
    }
  }
}

// A word variable as a LOOKUPL or LOOKDOWNL entry whose two bytes a bank
// gap parts (on the 14-bit core also across the indirect bank bit): each
// byte is read from its own address. The padding bytes before it are
// counted until the word starts on the last byte of the bank.
TEST_F(LookupRunTest, WordEntriesPartedByABankGap) {
  struct Row {
    const char* device;
    int last;  // the last byte of a bank
  };
  auto address = [](const KitRun& build, const std::string& name) {
    const std::regex equate("^" + name + "\\s+EQU\\s+([0-9]+)");
    for (const std::string& line : build.Lines(".ASM")) {
      std::smatch m;
      if (std::regex_search(line, m, equate)) return std::atoi(m[1].str().c_str());
    }
    return -1;
  };
  for (const Row& r : {Row{"1QP16", 0x3F}, Row{"1QP16", 0x5F}, Row{"1QC03", 0x7F}, Row{"1QC03", 0xEF},
                       Row{"1QN15", 0xEF}}) {
    auto program = [&](int pads) {
      std::vector<std::string> source = {std::string("DEVICE ") + r.device};
      for (int k = 0; k < pads; ++k) source.push_back("DIM P" + std::to_string(k) + " AS BYTE");
      source.insert(source.end(),
                    {"DIM XW0 AS WORD", "DIM R AS BYTE", "DIM S AS BYTE", "DIM U AS BYTE", "DIM T AS WORD",
                     "XW0 = 60416", "R = 24", "S = 24", "U = 24", "R = LOOKDOWNL 0, [255, XW0]",
                     "S = LOOKDOWNL 60416, [255, XW0]", "U = LOOKDOWNL 236, < [XW0]", "T = LOOKUPL 1, [7, XW0]",
                     "END"});
      return source;
    };
    // Each padding byte moves the word up by one address or more (past a
    // gap).
    int pads = 0;
    int at = address(Build(program(pads)), "XW0");
    for (int tries = 0; tries < 40 && at >= 0 && at != r.last; ++tries) {
      pads += at < r.last ? std::max(1, (r.last - at) / 3) : -1;
      at = address(Build(program(pads)), "XW0");
    }
    const KitRun build = Build(program(pads));
    ASSERT_EQ(address(build, "XW0"), r.last) << r.device;
    ASSERT_NE(address(build, "XW0H"), r.last + 1) << r.device;
    EXPECT_TRUE(Run(program(pads)).Holds({{"R", 24}, {"S", 1}, {"U", 24}, {"T", 60416}}))
        << r.device << " word at " << r.last;
  }
}

// READ's index may be any function word, whose value it takes with the
// width the function has in an expression: READ READ 7 reads entry 7 (4)
// and then entry 4. So do the index and the search value of the tables.
TEST_F(LookupRunTest, ReadIndexOfEveryFunctionWord) {
  const char* const indexes[] = {"READ 7", "(READ 7)", "ABS 4", "SQR 16", "DCD 2", "NCD 8", "DIG 345, 1",
                                 "LOOKUP 1, [0, 4]", "LOOKUP 1, [0, 3] + 1", "LOOKUPL 1, [0, 4]",
                                 "LOOKDOWN 9, [0, 1, 2, 3, 9]", "LOOKDOWNL 9, [0, 1, 2, 3, 9]"};
  for (const char* device : {"1QB02", "1QC03", "1QD04"}) {
    for (const char* index : indexes) {
      const std::vector<std::string> body = {"DIM A AS BYTE", "DIM B AS BYTE", "DIM W AS WORD", "DIM C AS BYTE",
                                             "DIM D AS BYTE", "DATA 10, 11, 12, 13, 14, 15, 16, 4",
                                             std::string("A = READ ") + index, std::string("B = 1 + READ ") + index,
                                             std::string("W = READ ") + index, "C = LOOKDOWNL READ 7, [9, 4]",
                                             "D = LOOKUP READ 7, [0, 0, 0, 0, 5]", "END"};
      Check(index, device, body, {{"A", 14}, {"B", 15}, {"W", 14 + 15 * 256}, {"C", 1}, {"D", 5}});
    }
  }
}

// Index, value, destination and variable entries outside bank 0 (the
// entry V read through the indirect register in its bank).
TEST_F(LookupRunTest, VariablesOutsideBankZero) {
  struct Row {
    const char* device;
    const char* i;
    const char* a;
    const char* b;
    const char* v;
  };
  for (const Row& r : {Row{"1QC03", "$120", "$A0", "$122", "$124"}, Row{"1QD04", "$120", "$220", "$122", "$224"},
                       Row{"1QP16", "$30", "$50", "$32", "$34"}}) {
    const std::vector<std::string> body = {
        std::string("DIM I AS BYTE AT ") + r.i, std::string("DIM A AS BYTE AT ") + r.a,
        std::string("DIM B AS WORD AT ") + r.b, std::string("DIM V AS WORD AT ") + r.v, "DIM C AS BYTE",
        "DIM F AS BIT", "I = 1", "V = 1234",
        "LOOKUP I, [3, 4], A", "LOOKUPL I, [5, V], B", "LOOKDOWNL B, [5, 1234], C",
        "F = 0 : LOOKUPL I, [0, V.1], F", "END"};
    Check("banks", r.device, body, {{"A", 4}, {"B", 1234}, {"C", 1}, {"F", 1}});
  }
}

// Code and tables on both sides of a code-page boundary (1QC03), and on
// the 12-bit core a table that would reach past bit 8 of its block; the
// long tables are written over several lines.
TEST_F(LookupRunTest, TablesAcrossPageBoundaries) {
  Table long_table;
  for (long k = 0; k < 60; ++k) long_table.push_back(3 * k + 1);
  struct Row {
    const char* device;
    const char* org;
  };
  for (const Row& r : {Row{"1QC03", "$7E0"}, Row{"1QC03", "$7F8"}, Row{"1QP16", "$E0"}}) {
    std::vector<std::string> body = {"DIM I AS BYTE", "DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE",
                                     "DIM D AS WORD", "I = 59", "GOTO FAR", std::string("ORG ") + r.org, "FAR:"};
    for (const std::string& line : ContinuedList("LOOKUP I, ", long_table, 20, ", A")) body.push_back(line);
    for (const std::string& line : ContinuedList("LOOKDOWN 91, ", long_table, 20, ", B")) body.push_back(line);
    for (const char* line : {"LOOKUPL 2, [7, 8, 1000], D", "LOOKDOWNL 8, [7, 8, 1000], C", "END"}) body.push_back(line);
    Check(std::string("ORG ") + r.org, r.device, body,
          {{"A", LookupModel(long_table, 59, 0)}, {"B", LookdownModel(long_table, 2, 91, 0)}, {"C", 1}, {"D", 1000}});
  }
}

// READ in an expression, with its index written plainly and in brackets.
TEST_F(LookupRunTest, ReadInExpressions) {
  const std::vector<std::string> body = {
      "DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DATA 5, 6, 7, 8",
      "A = 3 + READ 1", "B = 10 + READ(3)", "C = (READ 0) * 2", "END"};
  for (const char* device : {"1QB02", "1QC03", "1QD04"}) Check("READ", device, body, {{"A", 9}, {"B", 18}, {"C", 10}});
}

// On the 12-bit core a stub and its table must stand in the lower half of
// a 512-word block; where the program memory has none left the build says
// so at the statement instead of placing the table where the jump cannot
// reach it.
TEST_F(LookupRunTest, NoRoomForA12BitTableIsReported) {
  std::vector<std::string> source = {"DEVICE 1QA01", "DIM I AS BYTE", "DIM R AS WORD", "I = 1"};
  for (int k = 0; k < 4; ++k) source.push_back("LOOKUPL I, [1000, 2, 3, 4, 5, 6, 7, 8], R");
  source.push_back("END");
  const KitRun build = Build(source);
  EXPECT_FALSE(build.ReportSaysSuccess());
  EXPECT_FALSE(build.Exists(".HEX"));
  bool said = false;
  for (const std::string& line : build.Lines(".TWE")) {
    said = said || (line.rfind("Error at Line [8]", 0) == 0 &&
                    line.find("No room for the LOOKUPL table of 8 entries") != std::string::npos);
  }
  EXPECT_TRUE(said) << build.Dump();
}
