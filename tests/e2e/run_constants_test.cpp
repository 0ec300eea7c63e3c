// Operations between constants give what the program computes: where every
// operand fits a word, the value the same operation gives on word variables
// holding those values; where a constant is wider, the 32-bit value cut to
// the destination. Each row computes a folded form into R and, where there is
// one, its twin with a variable in place of a constant into T; both must be
// the value the BASIC means. Each row is a small program run on a 12-, a 14-
// and a 16-bit core.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/e2e/random_program.h"

namespace {

struct FoldRow {
  std::string name;
  std::vector<std::string> lines;  // after DIM R AS WORD, DIM T AS WORD
  std::vector<std::pair<std::string, long>> expected;
  bool needs_long = false;  // a LONG: not on the 12-bit core
};

const std::vector<FoldRow> kRows = {
    {"-34 + 255 >> 1",
     {"DIM A AS WORD", "A = 65502", "R = -34 + 255 >> 1", "T = A + 255 >> 1"},
     {{"R", 110}, {"T", 110}}},
    {"-1 >> 1 and 0 - 1 >> 1",
     {"DIM A AS WORD", "DIM Z AS BYTE", "DIM S AS WORD", "DIM U AS WORD", "A = 65535", "Z = 0", "R = -1 >> 1",
      "T = A >> 1", "S = 0 - 1 >> 1", "U = Z - 1 >> 1"},
     {{"R", 32767}, {"T", 32767}, {"S", 32767}, {"U", 32767}}},
    {"53486 */ 65535", {"DIM A AS WORD", "A = 53486", "R = 53486 */ 65535", "T = A */ 65535"},
     {{"R", 60719}, {"T", 60719}}},
    {"~185 ** 47939", {"DIM B AS BYTE", "B = 185", "R = ~185 ** 47939", "T = ~B ** 47939"},
     {{"R", 47802}, {"T", 47802}}},
    {"~1 */ -120", {"DIM B AS BYTE", "B = 1", "R = ~1 */ -120", "T = ~B */ -120"}, {{"R", 34304}, {"T", 34304}}},
    {"65535 */ ~2", {"DIM A AS WORD", "A = 65535", "R = 65535 */ ~2", "T = A */ ~2"}, {{"R", 64512}, {"T", 64512}}},
    {"14 ** (1 - 77) in a condition and a value",
     {"DIM B AS BYTE", "DIM S AS WORD", "B = 1", "IF 14 ** (1 - 77) = 13 THEN R = 1", "IF 14 ** (B - 77) = 13 THEN T = 1",
      "S = 14 ** (1 - 77)"},
     {{"R", 1}, {"T", 1}, {"S", 13}}},
    {"65535 ** -30591 * X, once refused as an overflow",
     {"DIM A AS WORD", "DIM X AS BYTE", "A = 65535", "X = 1", "R = 65535 ** -30591 * X", "T = A ** -30591 * X"},
     {{"R", 34944}, {"T", 34944}}},
    {"2 * -3, and into a byte", {"DIM B AS BYTE", "DIM RB AS BYTE", "B = 3", "R = 2 * -3", "T = 2 * -B", "RB = 2 * -3"},
     {{"R", 65530}, {"T", 65530}, {"RB", 250}}},
    {"a byte destination takes the low byte",
     {"DIM A AS WORD", "DIM RB AS BYTE", "DIM TB AS BYTE", "A = 53486", "RB = 53486 */ 65535", "TB = A */ 65535"},
     {{"RB", 60719 & 255}, {"TB", 60719 & 255}}},
    // A constant has one value: a negative one is the negative number, cut
    // to the destination like any value.
    {"SYMBOL K = 2 * -3", {"SYMBOL K = 2 * -3", "R = K", "T = 2 * -3"}, {{"R", 65530}, {"T", 65530}}},
    {"SYMBOL K = (-6)", {"SYMBOL K = (-6)", "R = K", "T = K + 1"}, {{"R", 65530}, {"T", 65531}}},
    {"DIM K AS 0 - 6 and CON", {"DIM K AS 0 - 6", "M CON (-6) * 2", "R = K", "T = M"}, {{"R", 65530}, {"T", 65524}}},
    // Relations between two constants compare the words.
    {"relations between constants",
     {"DIM A AS WORD", "DIM B AS BYTE", "DIM C AS BYTE", "A = 65535", "B = 5", "C = 1",
      "IF ~5 > 70 THEN R = R + 1", "IF -1 = 65535 THEN R = R + 2", "IF 65535 + 1 < 1 THEN R = R + 4",
      "IF 5 = 5 AND -1 < 2 THEN R = R + 8",
      "IF ~B > 70 THEN T = T + 1", "IF -C = 65535 THEN T = T + 2", "IF A + 1 < 1 THEN T = T + 4",
      "IF B = 5 AND -C < 2 THEN T = T + 8"},
     {{"R", 7}, {"T", 7}}},
    {"a signed constant compared after an element",
     {"DIM E[3] AS BYTE", "E[1] = 4", "IF -2 > 1 THEN R = 1", "E[2] = 5", "IF ~2 <> 65533 THEN T = 1"},
     {{"R", 1}, {"T", 0}}},
    // An index and an argument folded alike.
    {"an index", {"DIM E[3] AS BYTE", "DIM A AS WORD", "A = 65535", "E[0 - 1 >> 15] = 9", "R = E[1]", "T = E[A >> 15]"},
     {{"R", 9}, {"T", 9}}},
    {"an argument", {"DIM A AS WORD", "A = 65535", "R = DCD (0 - 1 >> 15)", "T = DCD (A >> 15)"}, {{"R", 2}, {"T", 2}}},
    // A constant wider than a word: 32 bits, then cut.
    {"wider than a word",
     {"DIM A AS WORD", "DIM S AS WORD", "DIM U AS WORD", "A = 7", "R = 1000000 / 400", "T = 1000000 / -400",
      "S = 70000 - 1 >> 1", "U = A + (2147483647 + 1)"},
     {{"R", 2500}, {"T", 63036}, {"S", 34999}, {"U", 7}}},
    // A LONG takes the exact value (more below).
    {"into a LONG", {"DIM L AS LONG", "DIM M AS LONG", "L = 65535 + 1", "M = 100000 + 1"}, {{"L", 65536}, {"M", 100001}}, true},
};

class ConstantFoldRunTest : public ProgramTest, public ::testing::WithParamInterface<std::string> {};

}  // namespace

TEST_P(ConstantFoldRunTest, FoldsAsTheProgramComputes) {
  for (const FoldRow& row : kRows) {
    if (row.needs_long && GetParam() == "1QP16") continue;
    std::vector<std::string> source = {"DEVICE " + GetParam(), "DIM R AS WORD", "DIM T AS WORD", "R = 0", "T = 0"};
    source.insert(source.end(), row.lines.begin(), row.lines.end());
    source.push_back("END");
    const ProgramRun run = Run(source);
    EXPECT_TRUE(run.Holds(row.expected)) << row.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, ConstantFoldRunTest, ::testing::Values("1QP16", "1QC03", "1QD04"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return "D" + info.param; });

// A division by a constant 0 that the compiler computes is refused at its
// line, also where only the words the program computes make the divisor 0.
TEST_F(ProgramTest, ConstantDivisionByZeroIsRefusedAtItsLine) {
  const std::vector<std::vector<std::string>> bodies = {
      {"R = X + 5 / 0"}, {"R = 7 // (65535 + 1)"}, {"IF 1 / 0 < 1 THEN R = 1"}};
  for (const std::vector<std::string>& body : bodies) {
    std::vector<std::string> source = {"DEVICE 1QC03", "DIM X AS WORD", "DIM R AS WORD"};
    source.insert(source.end(), body.begin(), body.end());
    const KitRun run = Build(source);
    EXPECT_TRUE(FailsWith(run, "ERROR",
                          {"Error at Line [4]\tIn file [PROG.BAS]\t\t*** Division by zero in a constant expression! ***"}))
        << body[0];
  }
}

namespace {

// The exact value on 32 bits, cut to a LONG's 24.
long Cut(int64_t v) { return static_cast<long>(static_cast<uint32_t>(v) & 0xFFFFFF); }

}  // namespace

// A LONG takes the exact value of a constant expression, computed on 32 bits
// and cut to its 24: no expression of variables reaches a LONG, so there are
// no word variables whose arithmetic it should match. A SYMBOL gives the same.
TEST_F(ProgramTest, LongTakesTheExactValueOfAConstantExpression) {
  const std::vector<std::pair<std::string, long>> rows = {
      {"300 * 300", Cut(300 * 300)},
      {"65535 + 1", Cut(65535 + 1)},
      {"0 - 5", Cut(0 - 5)},
      {"1000 * 100", Cut(1000 * 100)},
      {"(60000 + 10000) / 2", Cut((60000 + 10000) / 2)},
      {"-(300 * 300)", Cut(-(300 * 300))},
      {"~5 * 1000", Cut(~5 * 1000)},
      {"2 * -3", Cut(2 * -3)},
      {"(0 - 1) >> 1", Cut(-1 >> 1)},
      {"0 - 70000 / 3", Cut(0 - 70000 / 3)},
      {"-1000 */ 3", Cut(-1000 * 3 / 256)},
      {"65535 * 65535", Cut(int64_t{65535} * 65535)},
      {"65535 ** 65535", Cut(int64_t{65535} * 65535 / 65536)},
      {"-17 // 5", Cut(-17 % 5)},
      {"1 << 20", Cut(1 << 20)},
      {"16777215 + 2", Cut(16777215 + 2)},
  };
  for (const std::string device : {"1QB02", "1QC03", "1QD04"}) {
    // A few LONGs a program: the 14-bit models have little RAM.
    for (std::size_t first = 0; first < rows.size(); first += 8) {
      std::vector<std::string> source = {"DEVICE " + device, "SYMBOL K = 300 * 300", "DIM LK AS LONG", "LK = K"};
      std::vector<std::pair<std::string, long>> expected = {{"LK", 300 * 300}};
      for (std::size_t i = first; i < rows.size() && i < first + 8; ++i) {
        const std::string name = "L" + std::to_string(i);
        source.insert(source.end(), {"DIM " + name + " AS LONG", name + " = " + rows[i].first});
        expected.emplace_back(name, rows[i].second);
      }
      source.push_back("END");
      EXPECT_TRUE(Run(source).Holds(expected)) << device;
    }
  }
}

// DATA stores the same entries on both cores: an entry for a value below
// 256, else two, low byte first, a constant expression computed as the
// program computes (0 - 6 is the word 65530), a single signed number in the
// width it is written in. Read back into words and bytes, every value comes
// out where the list puts it.
TEST_F(ProgramTest, DataListOfConstantExpressionsReadsBackAlikeOnBothCores) {
  struct Item {
    std::string text;
    long value;
    bool word;  // read into a word (two entries), else a byte
  };
  const auto w = [](long v) { return v & 0xFFFF; };
  const std::vector<Item> items = {
      {"0 - 6", w(0 - 6), true},       {"9", 9, false},
      {"300 - 306", w(300 - 306), true}, {"8", 8, false},
      {"~2 * 3", w((65535 - 2) * 3), true}, {"100 - 1", 99, false},
      {"255 + 1", 256, true},          {"(0 - 1) >> 1", w(0xFFFF >> 1), true},
      {"-300", w(-300), true},         {"-6", 250, false},
      {"~300", w(~300), true},         {"~6", 249, false},
      {"70000 + 1", w(70000 + 1), true}, {"7", 7, false},
  };
  for (const std::string device : {"1QC03", "1QD04"}) {
    std::vector<std::string> source = {"DEVICE " + device};
    std::string list;
    std::vector<std::pair<std::string, long>> expected;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const std::string name = "V" + std::to_string(i);
      source.push_back("DIM " + name + (items[i].word ? " AS WORD" : " AS BYTE"));
      list += (i == 0 ? "" : ", ") + items[i].text;
      expected.emplace_back(name, items[i].value);
    }
    source.push_back("DATA " + list);
    for (const auto& [name, value] : expected) source.push_back("READ " + name);
    source.push_back("END");
    const ProgramRun run = Run(source);
    EXPECT_TRUE(run.Holds(expected)) << device;
    // Every entry a program word holds is a byte, written as one.
    for (const std::string& line : run.build.Lines(".ASM")) {
      if (line.rfind("\tRetlw ", 0) == 0) {
        EXPECT_LE(std::stol(line.substr(7)), 255) << device << ": " << line;
      }
    }
  }
}

// Every operator and relation between two constants, either of them signed
// with - or ~, gives what it gives on word variables holding those values:
// a signed constant is the word its sign makes (~65535 is 0, -1 is 65535).
// The relations stand alone (a branch) and in an AND chain (a value).
TEST_F(ProgramTest, OperatorsAndRelationsBetweenSignedConstantsFoldAsWords) {
  struct Operand {
    std::string text;
    long word;
  };
  const std::vector<std::pair<Operand, Operand>> pairs = {
      {{"~65535", 0}, {"0", 0}},         {{"0", 0}, {"~65535", 0}},       {{"-1", 65535}, {"5", 5}},
      {{"5", 5}, {"-1", 65535}},         {{"~5", 65530}, {"-5", 65531}},  {{"-65535", 1}, {"~0", 65535}},
      {{"~300", 65235}, {"256", 256}},   {{"255", 255}, {"-300", 65236}}, {{"~65535", 0}, {"-65535", 1}},
      {{"65535", 65535}, {"~1", 65534}}, {{"-0", 0}, {"~65534", 1}},
  };
  using hunt::Op;
  const std::vector<std::pair<std::string, Op>> operators = {
      {"+", Op::Add},      {"-", Op::Sub},  {"*", Op::Mul}, {"**", Op::MulHigh}, {"*/", Op::MulMid}, {"/", Op::Div},
      {"//", Op::Mod},     {"&", Op::And},  {"|", Op::Or},  {"^", Op::Xor},     {"<<", Op::Shl},    {">>", Op::Shr},
  };
  const std::vector<std::pair<std::string, bool (*)(long, long)>> relations = {
      {"=", [](long a, long b) { return a == b; }}, {"<>", [](long a, long b) { return a != b; }},
      {"<", [](long a, long b) { return a < b; }},  {">", [](long a, long b) { return a > b; }},
      {"<=", [](long a, long b) { return a <= b; }}, {">=", [](long a, long b) { return a >= b; }},
  };
  for (const std::string device : {"1QP16", "1QC03", "1QD04"}) {
    for (const auto& [a, b] : pairs) {
      std::vector<std::string> source = {"DEVICE " + device};
      std::vector<std::pair<std::string, long>> expected;
      for (std::size_t i = 0; i < operators.size(); ++i) {
        // A division by a constant 0 is refused.
        if ((operators[i].second == Op::Div || operators[i].second == Op::Mod) && b.word == 0) continue;
        const std::string name = "R" + std::to_string(i);
        source.insert(source.end(), {"DIM " + name + " AS WORD", name + " = " + a.text + " " + operators[i].first + " " + b.text});
        expected.emplace_back(name, hunt::ApplyOperator(operators[i].second, a.word, b.word));
      }
      for (std::size_t i = 0; i < relations.size(); ++i) {
        const std::string alone = "Q" + std::to_string(i), chained = "C" + std::to_string(i);
        const std::string relation = a.text + " " + relations[i].first + " " + b.text;
        source.insert(source.end(), {"DIM " + alone + " AS BYTE", "DIM " + chained + " AS BYTE", alone + " = 0", chained + " = 0",
                                     "IF " + relation + " THEN " + alone + " = 1",
                                     "IF " + relation + " AND 1 = 1 THEN " + chained + " = 1"});
        const long holds = relations[i].second(a.word, b.word) ? 1 : 0;
        expected.insert(expected.end(), {{alone, holds}, {chained, holds}});
      }
      source.push_back("END");
      EXPECT_TRUE(Run(source).Holds(expected)) << device << ": " << a.text << " and " << b.text;
    }
  }
}
