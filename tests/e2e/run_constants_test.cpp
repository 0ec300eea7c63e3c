// Operations between constants give what the program computes: where every
// operand fits a word, the value the same operation gives on word variables
// holding those values; where a constant is wider, the 32-bit value cut to
// the destination. Each row computes a folded form into R and, where there is
// one, its twin with a variable in place of a constant into T; both must be
// the value the BASIC means. Each row is a small program run on a 12-, a 14-
// and a 16-bit core.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/e2e/random_program.h"
#include "tests/sim/text_devices.h"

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

namespace {

// A constant wider than a word in a relation, and its exact 32-bit value.
struct WideConstant {
  std::string text;
  int64_t exact;
};
const std::vector<WideConstant> kWideConstants = {
    {"70000 - 70001", -1},  {"0 - 70000", -70000},           {"65536 * 2 - 1", 131071}, {"140000 / 2", 70000},
    {"70001 - 70000", 1},   {"(0 - 70000) >> 4", -70000 >> 4}, {"-70000", -70000},      {"70000", 70000},
};

struct RelationText {
  std::string text;
  bool (*holds)(int64_t, int64_t);
};
const std::vector<RelationText> kRelationTexts = {
    {"=", [](int64_t a, int64_t b) { return a == b; }},  {"<>", [](int64_t a, int64_t b) { return a != b; }},
    {"<", [](int64_t a, int64_t b) { return a < b; }},   {">", [](int64_t a, int64_t b) { return a > b; }},
    {"<=", [](int64_t a, int64_t b) { return a <= b; }}, {">=", [](int64_t a, int64_t b) { return a >= b; }},
};

// A relation of a program and whether it holds.
struct CheckedRelation {
  std::string text;
  bool holds;
};

using RelationForm = std::function<std::vector<std::string>(const std::string& relation, const std::string& set,
                                                              std::size_t index)>;

const char* const kEveryCore[] = {"1QA01", "1QP16", "1QB02", "1QC03", "1QD04"};

class WideRelationTest : public ProgramTest {
 protected:
  // Programs that set bit i % 16 of the word Ri/16 where relation i holds,
  // `per_program` relations each, over B (a byte, 255), N (a word, 65535)
  // and F (a bit, 1), and what `setup` declares and sets; `form` turns a
  // relation and its result store into the statements that test it.
  void CheckRelations(const std::string& device, const std::vector<CheckedRelation>& relations,
                      std::size_t per_program, const RelationForm& form, const std::vector<std::string>& setup = {});
};

void WideRelationTest::CheckRelations(const std::string& device, const std::vector<CheckedRelation>& relations,
                                      std::size_t per_program, const RelationForm& form,
                                      const std::vector<std::string>& setup) {
  for (std::size_t first = 0; first < relations.size(); first += per_program) {
    const std::size_t count = std::min(per_program, relations.size() - first);
    std::vector<std::string> source = {"DEVICE " + device, "DIM B AS BYTE", "DIM N AS WORD", "DIM F AS BIT",
                                       "DIM C AS BYTE", "B = 255", "N = 65535", "F = 1"};
    source.insert(source.end(), setup.begin(), setup.end());
    std::vector<std::pair<std::string, long>> expected;
    for (std::size_t w = 0; w * 16 < count; ++w) {
      const std::string r = "R" + std::to_string(w);
      source.insert(source.end(), {"DIM " + r + " AS WORD", r + " = 0"});
      long bits = 0;
      for (std::size_t i = w * 16; i < count && i < w * 16 + 16; ++i) bits |= relations[first + i].holds ? 1L << (i % 16) : 0;
      expected.emplace_back(r, bits);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const std::string r = "R" + std::to_string(i / 16);
      const std::string set = r + " = " + r + " | " + std::to_string(1L << (i % 16));
      const std::vector<std::string> lines = form(relations[first + i].text, set, first + i);
      source.insert(source.end(), lines.begin(), lines.end());
    }
    source.push_back("END");
    std::string texts;
    for (std::size_t i = 0; i < count; ++i) texts += "\n  " + relations[first + i].text;
    EXPECT_TRUE(Run(source).Holds(expected)) << device << texts;
  }
}

}  // namespace

// A relation whose operand is a constant expression wider than a word
// compares the signed 32-bit values, as between single wide constants: the
// value is not cut to a word (70000 - 70001 is -1, below 0 and below every
// variable, and no word's 65535). Every relation, the constant on either
// side, against a byte, a word, a bit and constants of both widths.
TEST_F(WideRelationTest, RelationOfAWideConstantExpressionComparesTheSigned32BitValues) {
  struct Other {
    std::string text;
    int64_t value;  // a variable's value, or a constant's exact value
  };
  const std::vector<Other> others = {{"B", 255}, {"N", 65535}, {"F", 1},         {"0", 0},
                                     {"65535", 65535}, {"0 - 1", -1}, {"70000", 70000}};
  std::vector<CheckedRelation> relations;
  for (const WideConstant& c : kWideConstants) {
    for (const Other& o : others) {
      for (const RelationText& r : kRelationTexts) {
        relations.push_back({c.text + " " + r.text + " " + o.text, r.holds(c.exact, o.value)});
        relations.push_back({o.text + " " + r.text + " " + c.text, r.holds(o.value, c.exact)});
      }
    }
  }
  for (const std::string device : kEveryCore) {
    const std::size_t per_program = device == "1QA01" ? 24 : device == "1QP16" || device == "1QB02" ? 64 : 224;
    CheckRelations(device, relations, per_program, [](const std::string& relation, const std::string& set, std::size_t) {
      return std::vector<std::string>{"IF " + relation + " THEN " + set};
    });
  }
}

namespace {

// A loop that counts its passes in C and is left after the third.
std::vector<std::string> CountedLoop(const std::string& head, const std::string& tail, std::size_t index,
                                     const std::string& after) {
  const std::string out = "OUT" + std::to_string(index);
  return {"C = 0", head, "C = C + 1", "IF C = 3 THEN GOTO " + out, tail, out + ":", after};
}

// A relation in an AND and an OR chain (its value in W), as UNTIL's
// condition (a jump when it holds) and as WHILE's (a jump when it does not).
std::vector<RelationForm> ChainAndLoopForms() {
  return {
      [](const std::string& relation, const std::string& set, std::size_t) {
        return std::vector<std::string>{"IF B = 255 AND " + relation + " THEN " + set};
      },
      [](const std::string& relation, const std::string& set, std::size_t) {
        return std::vector<std::string>{"IF B = 0 OR " + relation + " OR F = 0 THEN " + set};
      },
      // One pass when the relation holds, else three.
      [](const std::string& relation, const std::string& set, std::size_t i) {
        return CountedLoop("REPEAT", "UNTIL " + relation, i, "IF C = 1 THEN " + set);
      },
      // Three passes when the relation holds, else none.
      [](const std::string& relation, const std::string& set, std::size_t i) {
        return CountedLoop("WHILE " + relation, "WEND", i, "IF C = 3 THEN " + set);
      },
  };
}

}  // namespace

// The same relations in AND and OR chains (their value in W), as UNTIL's
// condition (a jump when it holds) and as WHILE's (a jump when it does not).
TEST_F(WideRelationTest, WideConstantExpressionRelationsInChainsAndLoops) {
  std::vector<CheckedRelation> relations;
  for (const WideConstant& c : kWideConstants) {
    for (const RelationText& r : kRelationTexts) {
      relations.push_back({c.text + " " + r.text + " N", r.holds(c.exact, 65535)});
      relations.push_back({"0 - 1 " + r.text + " " + c.text, r.holds(-1, c.exact)});
    }
  }
  const std::vector<RelationForm> forms = ChainAndLoopForms();
  for (const std::string device : kEveryCore) {
    const std::size_t per_program = device == "1QA01" ? 16 : device == "1QP16" || device == "1QB02" ? 32 : 96;
    for (const RelationForm& form : forms) CheckRelations(device, relations, per_program, form);
  }
}

// Beside a variable, a negative constant that fits a word, written or named,
// is what the variable holds after an assignment of it: its low byte beside
// a byte, an element or a byte part, bit 0 beside a bit, its word beside a
// word (-6 is 250 beside a byte: B = -6 then IF B = -6 holds). A constant
// expression stays the word it makes, a positive constant its value. Every
// relation, the constant on either side, in IF; then in AND and OR chains,
// UNTIL and WHILE.
TEST_F(WideRelationTest, NegativeConstantsBesideAVariableTakeItsWidth) {
  struct Variable {
    std::string text;
    int64_t value, mask;
  };
  const std::vector<Variable> variables = {
      {"B1", 250, 255},   {"B2", 255, 255}, {"B3", 0, 255}, {"W1", 65530, 65535}, {"W2", 5, 65535},
      {"F1", 1, 1},       {"F0", 0, 1},     {"E[1]", 250, 255}, {"W3.HIGHBYTE", 250, 255}, {"B4.3", 1, 1}};
  struct Constant {
    std::string text;
    int64_t value;
    bool in_variable_width;
  };
  const std::vector<Constant> constants = {{"-6", -6, true},  {"-1", -1, true},  {"~5", -6, true},
                                           {"-300", -300, true}, {"K6", -6, true}, {"KC", -1, true},
                                           {"KT", -6, true},  {"0 - 6", 65530, false}, {"300", 300, false}};
  const std::vector<std::string> setup = {
      "DIM B1 AS BYTE", "DIM B2 AS BYTE", "DIM B3 AS BYTE", "DIM B4 AS BYTE", "DIM W1 AS WORD", "DIM W2 AS WORD",
      "DIM W3 AS WORD", "DIM F1 AS BIT",  "DIM F0 AS BIT",  "DIM E[3] AS BYTE", "SYMBOL K6 = 0 - 6", "KC CON (-1)",
      "SYMBOL KT = (~5)", "B1 = -6", "B2 = -1", "B3 = 0", "B4 = 8", "W1 = -6", "W2 = 5", "W3 = 64007", "F1 = -1",
      "F0 = -6", "E[1] = K6"};
  auto relations_of = [&](const std::vector<Variable>& some, const std::vector<Constant>& these) {
    std::vector<CheckedRelation> relations;
    for (const Variable& v : some) {
      for (const Constant& c : these) {
        const int64_t k = c.in_variable_width ? c.value & v.mask : c.value;
        for (const RelationText& r : kRelationTexts) {
          relations.push_back({v.text + " " + r.text + " " + c.text, r.holds(v.value, k)});
          relations.push_back({c.text + " " + r.text + " " + v.text, r.holds(k, v.value)});
        }
      }
    }
    return relations;
  };
  const RelationForm alone = [](const std::string& relation, const std::string& set, std::size_t) {
    return std::vector<std::string>{"IF " + relation + " THEN " + set};
  };
  const std::vector<RelationForm> others = ChainAndLoopForms();
  const std::vector<CheckedRelation> all = relations_of(variables, constants);
  const std::vector<CheckedRelation> some =
      relations_of({variables[0], variables[3], variables[5], variables[7]}, {constants[0], constants[4], constants[2]});
  for (const std::string device : {"1QP16", "1QC03", "1QD04"}) {
    const bool small = device == "1QP16";
    CheckRelations(device, all, small ? 64 : 224, alone, setup);
    for (const RelationForm& form : others) CheckRelations(device, some, small ? 32 : 96, form, setup);
  }
}

// Beside a function a negative constant takes the width of the function's
// value, as beside a variable of that width: a byte beside READ, EREAD,
// LOOKUP, LOOKDOWN and LOOKDOWNL (a place), DIG and SQR, its word beside
// CREAD, LOOKUPL, SIN, NCD and DCD and beside a function followed by
// arithmetic, which is a word value. So READ 0 = -6 holds for an entry of
// 250, as B = READ 0 followed by IF B = -6 would. Written and named alike
// (K6 is -6, KC ~5, -KP of KP = 6), the constant on either side, every
// relation in IF, some in AND and OR chains.
TEST_F(WideRelationTest, NegativeConstantsBesideAFunctionTakeTheWidthOfItsValue) {
  struct Function {
    std::string text;
    int64_t value;  // what it gives in these programs
    bool byte;      // its value is a byte
    bool core12;    // the 12-bit core has it
    std::vector<std::pair<std::string, int64_t>> constants;  // beside it
  };
  // DATA 250, 7; EDATA 250; TBL: CDATA 250; I is 0.
  const std::vector<Function> functions = {
      {"READ 0", 250, true, false, {{"-6", -6}, {"K6", -6}, {"~5", ~5}}},
      {"READ 1", 7, true, false, {{"~248", ~248}, {"-6", -6}}},
      {"EREAD 0", 250, true, false, {{"-6", -6}, {"KC", ~5}}},
      {"EREAD I", 250, true, false, {{"-KP", -6}}},
      {"LOOKUP I, [250]", 250, true, true, {{"-6", -6}, {"K6", -6}}},
      {"LOOKDOWN 9, [250, 9]", 1, true, true, {{"~254", ~254}}},
      {"LOOKDOWNL 9, [250, 9]", 1, true, true, {{"~254", ~254}, {"-255", -255}}},
      {"DIG 1234, 0", 4, true, true, {{"~251", ~251}, {"-252", -252}}},
      {"1234 DIG 1", 3, true, true, {{"~252", ~252}}},
      {"SQR 36", 6, true, true, {{"~249", ~249}, {"-250", -250}}},
      {"READ 0 + 0", 250, true, false, {{"-6", -6}}},
      {"CREAD TBL", 250, false, false, {{"-6", -6}}},
      {"LOOKUPL I, [65530]", 65530, false, true, {{"-6", -6}, {"K6", -6}}},
      {"SIN 192", 65409, false, false, {{"-127", -127}}},
      {"NCD 32", 6, false, true, {{"~249", ~249}}},
      {"DCD 3", 8, false, true, {{"-248", -248}}},
  };
  const std::vector<std::string> setup = {"SYMBOL K6 = 0 - 6", "KC CON (~5)", "SYMBOL KP = 6", "DIM I AS BYTE", "I = 0"};
  const std::vector<std::string> tables = {"DATA 250, 7", "EDATA 250", "GOTO OVER", "TBL: CDATA 250", "OVER:"};
  for (const std::string device : {"1QP16", "1QC03", "1QD04"}) {
    const bool core12 = device == "1QP16";
    std::vector<CheckedRelation> relations;
    for (const Function& f : functions) {
      if (core12 && !f.core12) continue;
      for (const auto& [text, value] : f.constants) {
        const int64_t k = value & (f.byte ? 0xFF : 0xFFFF);
        for (const RelationText& r : kRelationTexts) {
          relations.push_back({f.text + " " + r.text + " " + text, r.holds(f.value, k)});
          relations.push_back({text + " " + r.text + " " + f.text, r.holds(k, f.value)});
        }
      }
    }
    if (!core12) {
      // READ without an index (the first entry after RESTORE), and chains.
      relations.insert(relations.end(), {{"READ = -6", true}, {"READ <= K6", true}, {"READ + 0 = -6", false},
                                         {"I = 0 AND READ 0 = -6", true}, {"I = 1 OR EREAD 0 <> ~5", false}});
    }
    std::vector<std::string> with_tables = setup;
    if (!core12) with_tables.insert(with_tables.end(), tables.begin(), tables.end());
    // Each relation after a RESTORE, so that a READ reads the first entry.
    CheckRelations(device, relations, core12 ? 12 : 96,
                   [core12](const std::string& relation, const std::string& set, std::size_t) {
                     std::vector<std::string> lines = {"IF " + relation + " THEN " + set};
                     if (!core12) lines.insert(lines.begin(), "RESTORE 0");
                     return lines;
                   },
                   with_tables);
  }
}

// MIN, MAX and REV before a DIG whose value and digit are constant
// expressions, and the other words and operators before DIG and before
// functions of constants, as an assignment's value, into an element, as an
// index, an argument and a relation's operand. DIG 1234 + 1, 0 + 1 is
// digit 1 of 1235.
TEST_F(ProgramTest, WordOperatorsBeforeADigOfConstantExpressions) {
  struct Row {
    std::string line;  // sets H (a byte), W (a word) or an element of E
    std::pair<std::string, long> expected;
  };
  const std::vector<Row> rows = {
      {"H = 9 MIN DIG 1234 + 1, 0 + 1", {"H", 3}},
      {"H = 9 MAX DIG 1234 + 1, 0 + 1", {"H", 9}},
      {"W = 9 REV DIG 1234 + 1, 0 + 1", {"W", 4}},
      {"W = 9 DIG DIG 1234 + 1, 0 + 1", {"W", 0}},
      {"W = 900 MIN DIG 1234 * 2, 3 - 1", {"W", 4}},
      {"E[2] = 9 MIN DIG 1234 + 1, 0 + 1 : H = E[2]", {"H", 3}},
      {"H = E[9 MIN DIG 1234 + 1, 0 + 1]", {"H", 13}},
      {"H = 9 + DIG 1234 + 1, 0 + 1", {"H", 12}},
      {"W = 9 * DIG 1234 + 1, 0 + 1", {"W", 27}},
      {"W = DCD 9 MIN DIG 1234 + 1, 0 + 1", {"W", 8}},
      {"IF 9 MIN DIG 1234 + 1, 0 + 1 = 3 THEN H = 1", {"H", 1}},
      {"H = 50 MIN ABS 0 - 7", {"H", 7}},
      {"H = 9 MAX SQR 100 + 21", {"H", 11}},
  };
  for (const std::string device : kEveryCore) {
    for (const Row& row : rows) {
      const ProgramRun run = Run({"DEVICE " + device, "DIM H AS BYTE", "DIM W AS WORD", "DIM E[4] AS BYTE", "H = 0",
                                  "W = 0", "E[0] = 10 : E[1] = 11 : E[2] = 12 : E[3] = 13", row.line, "END"});
      EXPECT_TRUE(run.Holds({row.expected})) << device << ": " << row.line;
    }
  }
}

// CDATA and EDATA take DATA's rule on both cores: a constant expression is
// the value the program computes (0 - 536 is the word 65000), a single
// number keeps the width it is written in (-6 the byte 250, -300 the word
// 65236). The 16-bit core's program memory and the EEPROM hold each value
// below 256 in one byte, any other in two, high byte first; a 14-bit program
// word holds the value's low 14 bits. Read back with CREAD, with a label on
// a CDATA after them, and with EREAD; every DB and DE entry is a byte.
TEST_F(ProgramTest, CdataAndEdataItemsReadBackAsTheProgramComputesOnBothCores) {
  const std::vector<std::pair<std::string, long>> items = {
      {"0 - 536", 65000},        {"7", 7},           {"70000", 70000},         {"-300", 65236},
      {"-6", 250},               {"65535 + 1", 0},   {"0 - 70000", -70000},    {"300 * 300", (300 * 300) & 0xFFFF},
      {"~5", 250},               {"~300", 65235},    {"(0 - 100) / 3", 65436 / 3}, {"1000", 1000},
      {"70000 + 1", 70001},      {"255", 255},
  };
  std::string list;
  std::vector<long> words, bytes;  // as a 14-bit program word holds them, and as bytes
  for (const auto& [text, value] : items) {
    list += (list.empty() ? "" : ", ") + text;
    words.push_back(value & 0x3FFF);
    if (value >= 0 && value < 256) {
      bytes.push_back(value);
    } else {
      bytes.insert(bytes.end(), {(value >> 8) & 255, value & 255});
    }
  }
  for (const std::string device : {"1QC03", "1QD04"}) {
    const std::vector<long>& units = device == "1QD04" ? bytes : words;
    std::vector<std::string> source = {"DEVICE " + device, "DIM V AS WORD", "GOTO START", "TBL: CDATA " + list,
                                       "AFTER: CDATA 9, 300", "START:", "EDATA " + list};
    std::vector<std::pair<std::string, long>> expected;
    for (std::size_t i = 0; i < units.size(); ++i) {
      const std::string name = "U" + std::to_string(i);
      source.insert(source.end(), {"DIM " + name + " AS WORD", name + " = CREAD TBL + " + std::to_string(i)});
      expected.emplace_back(name, units[i]);
    }
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const std::string name = "E" + std::to_string(i);
      source.insert(source.end(), {"DIM " + name + " AS BYTE", name + " = EREAD " + std::to_string(i)});
      expected.emplace_back(name, bytes[i]);
    }
    source.insert(source.end(), {"V = CREAD AFTER", "END"});
    expected.emplace_back("V", 9);
    const ProgramRun run = Run(source);
    EXPECT_TRUE(run.Holds(expected)) << device;
    for (const char* file : {".ASM", ".TWV"}) {
      for (const std::string& line : run.build.Lines(file)) {
        if (line.rfind("\tDB ", 0) != 0 && line.rfind("\tDE ", 0) != 0) continue;
        std::stringstream entries(line.substr(4));
        for (std::string entry; std::getline(entries, entry, ',');) EXPECT_LE(std::stol(entry), 255) << device << ": " << line;
      }
    }
  }
}

// FOR compares its variable with a constant end as a relation does: a
// negative end that fits a word is the value it gives the variable (-1 is
// 255 beside a byte, 65535 beside a word, and so is a SYMBOL of 0 - 5
// 65531), a wider one lies below every value (0 - 70000), one past 65535
// above them; a step wider than a word carries out of the variable at once,
// as a byte's step past 255 does. Each row counts its passes.
TEST_F(ProgramTest, ForTakesConstantEndsAndStepsAsRelationsDo) {
  const std::vector<std::pair<std::string, long>> loops = {
      {"FOR B = 250 TO -1", 6},          {"FOR W = 65530 TO -1", 6},        {"FOR W = 65530 TO K", 2},
      {"FOR B = 250 TO K", 2},           {"FOR W = 5 TO M STEP -1", 6},     {"FOR B = 0 TO M", 0},
      {"FOR B = 0 TO -70000", 0},        {"FOR W = 65534 TO 70000", 2},     {"FOR W = 3 TO 70000 STEP -1", 0},
      {"FOR W = 0 TO 65535 STEP 70000", 1}, {"FOR W = 65535 TO 0 STEP -70000", 1}, {"FOR B = 0 TO 255 STEP 300", 1},
      {"FOR W = 65533 TO ~1", 2},        {"FOR B = 3 TO ~255 STEP -1", 4},
  };
  for (const std::string device : kEveryCore) {
    for (std::size_t first = 0; first < loops.size(); first += 4) {
      std::vector<std::string> source = {"DEVICE " + device, "DIM B AS BYTE", "DIM W AS WORD", "SYMBOL K = 0 - 5",
                                         "SYMBOL M = 0 - 70000"};
      std::vector<std::pair<std::string, long>> expected;
      for (std::size_t i = first; i < loops.size() && i < first + 4; ++i) {
        const std::string c = "C" + std::to_string(i);
        source.insert(source.end(), {"DIM " + c + " AS WORD", c + " = 0", loops[i].first, c + " = " + c + " + 1", "NEXT"});
        expected.emplace_back(c, loops[i].second);
      }
      source.push_back("END");
      EXPECT_TRUE(Run(source).Holds(expected)) << device << ": " << loops[first].first;
    }
  }
}

namespace {

// Named constants, signed or wider than a word, and the numbers they are
// written as. SYMBOL, CON and DIM compute on 32 bits: KA is -300, KB -6, KC
// -70000. A name gives what its value written as a number gives: a single
// number keeps the width it is written in, a byte where its magnitude is
// below 256, else a word (its low 16 bits), and a sign before a name works
// on its value as before a number.
const std::vector<std::string> kNamedConstants = {
    "SYMBOL KA = 0 - 300", "KB CON (0 - 6)", "DIM KC AS 0 - 70000", "SYMBOL KD = 300",
    "SYMBOL KE = 6",       "SYMBOL KF = 70000", "SYMBOL KG = 255", "SYMBOL KH = 65535",
    "SYMBOL KI = 131072"};

// An item and the value it stands for: a byte (below 256) or a word, and a
// word too where a number above 255 has a low word below 256.
struct LoneItem {
  std::string text;
  long value;
  bool word = false;
  bool TwoBytes() const { return value > 255 || word; }
};
const std::vector<LoneItem> kLoneItems = {
    {"KA", 65236}, {"-300", 65236}, {"KB", 250},  {"-6", 250},   {"KC", 61072}, {"-70000", 61072},
    {"-KD", 65236}, {"~KD", 65235}, {"-KE", 250}, {"~KE", 249}, {"-KA", 300},  {"~KG", 0},
    {"KF", 70000 & 0xFFFF}, {"7", 7},
    // The word 0 is a value below 256: one entry or byte.
    {"~KH", 0}, {"~65535", 0}, {"-256", 65280},
    // A number above 255 takes two, whatever its low word.
    {"65536", 0, true}, {"KI", 0, true}, {"65791", 255, true},
};

// The bytes of the values as the EEPROM and the 16-bit core's program
// memory hold them: one for a byte, two for a word, high byte first.
std::vector<long> HighFirstBytes(const std::vector<LoneItem>& items) {
  std::vector<long> bytes;
  for (const LoneItem& item : items) {
    if (item.TwoBytes()) bytes.push_back(item.value >> 8);
    bytes.push_back(item.value & 255);
  }
  return bytes;
}

std::string ItemList(const std::vector<LoneItem>& items) {
  std::string list;
  for (const LoneItem& item : items) list += (list.empty() ? "" : ", ") + item.text;
  return list;
}

}  // namespace

// DATA, CDATA and EDATA items and the values CWRITE and EWRITE write take a
// named constant as the number its value is written as: SYMBOL KA = 0 - 300
// is the word 65236 (two entries), KB CON (0 - 6) the byte 250, a name of
// -70000 the word 61072, -KD the negative of KD's 300. Read back with READ
// (entries low byte first), CREAD (a 14-bit program word holds the value's
// low 14 bits, the 16-bit core's program memory bytes high first) and EREAD.
TEST_F(ProgramTest, NamedConstantsInTablesAndWritesAreTheNumbersTheyName) {
  const std::string list = ItemList(kLoneItems);
  const std::vector<long> bytes = HighFirstBytes(kLoneItems);
  struct Form {
    std::string name;
    std::vector<std::string> lines;   // the statement, and on the 16-bit core an erase before it
    std::string read;                 // reads unit i of the written values: "{i}" is replaced
    bool words14;                     // on the 14-bit core one program word an item
  };
  for (const std::string device : {"1QC03", "1QD04"}) {
    const bool core16 = device == "1QD04";
    const std::vector<Form> forms = {
        {"CDATA", {"GOTO OVER", "TBL: CDATA " + list, "OVER:"}, "CREAD TBL + {i}", true},
        {"EDATA", {"EDATA " + list}, "EREAD {i}", false},
        {"CWRITE",
         core16 ? std::vector<std::string>{"CERASE 8192", "CWRITE 8192, [" + list + "]"}
                : std::vector<std::string>{"CWRITE 3000, [" + list + "]"},
         core16 ? "CREAD 8192 + {i}" : "CREAD 3000 + {i}", true},
        {"EWRITE", {"EWRITE 100, [" + list + "]"}, "EREAD 100 + {i}", false},
    };
    for (const Form& form : forms) {
      std::vector<std::string> source = {"DEVICE " + device};
      source.insert(source.end(), kNamedConstants.begin(), kNamedConstants.end());
      source.insert(source.end(), form.lines.begin(), form.lines.end());
      std::vector<std::pair<std::string, long>> expected;
      const bool words = form.words14 && !core16;
      const std::size_t units = words ? kLoneItems.size() : bytes.size();
      for (std::size_t i = 0; i < units; ++i) {
        const std::string name = "U" + std::to_string(i);
        std::string read = form.read;
        read.replace(read.find("{i}"), 3, std::to_string(i));
        // EREAD into a word would read two bytes.
        source.insert(source.end(), {"DIM " + name + (form.words14 ? " AS WORD" : " AS BYTE"), name + " = " + read});
        expected.emplace_back(name, words ? kLoneItems[i].value & 0x3FFF : bytes[i]);
      }
      source.push_back("END");
      EXPECT_TRUE(Run(source).Holds(expected)) << device << ": " << form.name;
    }
    // READ takes a word's two entries low byte first.
    std::vector<std::string> source = {"DEVICE " + device};
    source.insert(source.end(), kNamedConstants.begin(), kNamedConstants.end());
    source.push_back("DATA " + list);
    std::vector<std::pair<std::string, long>> expected;
    for (std::size_t i = 0; i < kLoneItems.size(); ++i) {
      const std::string name = "D" + std::to_string(i);
      const bool word = kLoneItems[i].TwoBytes();
      source.insert(source.end(), {"DIM " + name + (word ? " AS WORD" : " AS BYTE"), "READ " + name});
      expected.emplace_back(name, kLoneItems[i].value);
    }
    source.push_back("END");
    EXPECT_TRUE(Run(source).Holds(expected)) << device << ": DATA";
  }
}

// A number output item takes a named constant as the number its value is
// written as: KA (-300) is the word 65236 for DEC, HEX, '#' and the rest,
// KB (-6) the byte 250 (BIN loads it as a word: 65530), KC (-70000) the word
// 61072, and a sign before a name works on its value. The 12-bit core's
// RSOUT takes DEC and '#' and '@'; the others' HRSOUT every item.
TEST_F(ProgramTest, NamedConstantsAsOutputItemsAreTheNumbersTheyName) {
  struct Row {
    std::string items, text;
  };
  const std::vector<Row> rows = {
      {"DEC KA, \" \", DEC -300, \" \", DEC KB, \" \", DEC KC, \" \", DEC -70000, \" \", DEC -KD, \" \", DEC ~KD, "
       "\" \", DEC -KE, \" \", DEC -KA, \" \", DEC KF, \" \", #KA, \" \", @KB, \" \", #-KE",
       "65236 65236 250 61072 61072 65236 65235 250 300 4464 65236 250 250"},
      {"HEX KA, \" \", HEX2 KA, \" \", HEX KC, \" \", IHEX KB, \" \", HEX ~KG, \" \", BIN KB, \" \", BIN8 KB, \" \", "
       "IBIN4 KA, \" \", DEC3 KA, \" \", BIN ~KD",
       "FED4 D4 EE90 $00FA 0000 1111111111111010 11111010 %0100 236 1111111011010011"},
  };
  for (const std::string device : {"1QA01", "1QC03", "1QD04"}) {
    const bool core12 = device == "1QA01";
    for (const Row& row : rows) {
      const bool indicators = row.items.find("IHEX") != std::string::npos;
      if (core12 && row.items.find("HEX") != std::string::npos) continue;
      for (const std::string statement : {"RSOUT", "HRSOUT"}) {
        // HRSOUT takes no IHEX or IBIN; the 12-bit core has no UART.
        if (statement == "HRSOUT" && (core12 || indicators)) continue;
        std::vector<std::string> source = {"DEVICE " + device};
        source.insert(source.end(), kNamedConstants.begin(), kNamedConstants.end());
        source.insert(source.end(), {statement + " " + row.items, "END"});
        const ProgramRun run = Run(source);
        ASSERT_TRUE(run.Holds({})) << device << ": " << statement << " " << row.items;
        const std::string text =
            statement == "HRSOUT"
                ? run.chip->uart().Text()
                : sim::DecodeSerial(run.chip->ports().Changes(core12 ? 'G' : 'B', 0), 1e6 / 9600, true).Text();
        EXPECT_EQ(text, row.text) << device << ": " << statement << " " << row.items;
      }
    }
  }
}

// DIG of a constant wider than a word works on the whole value, as every
// operation with a constant wider than a word does: 123456 DIG 0 is 6,
// 70000 DIG 4 is 7 (the low word, 4464, has no digit there), also where the
// digit is a variable (I is 4, J 9) or an element, and a negative value is
// its 32 bits unsigned (0 - 70000 is 4294897296). The operator and the
// function, of numbers, names and constant expressions, as a value, inside
// an expression, in a condition and as an output item; a value that fits a
// word is the word it makes (-5 is 65531).
TEST_F(ProgramTest, DigOfAConstantWiderThanAWordTakesItsWholeValue) {
  struct Row {
    std::string line;  // sets H (a byte) or W (a word)
    std::pair<std::string, long> expected;
  };
  const std::vector<Row> rows = {
      {"H = 123456 DIG 0", {"H", 6}},
      {"H = 70000 DIG 4", {"H", 7}},
      {"W = KW DIG 5", {"W", 1}},
      {"H = DIG 70000, 4", {"H", 7}},
      {"H = DIG KW, 3", {"H", 3}},
      {"H = DIG 123456 + 1, 0 + 1", {"H", 5}},
      {"H = DIG 100000 * 3, 5", {"H", 3}},
      {"H = KW DIG 2 * 2", {"H", 2}},
      {"H = 1 + 70000 DIG 4", {"H", 8}},
      {"W = 10 * DIG KW, 1", {"W", 50}},
      {"IF 70000 DIG 4 = 7 THEN H = 1", {"H", 1}},
      {"IF DIG KW, 5 = 1 THEN H = 1", {"H", 1}},
      {"H = 123456 DIG 7", {"H", 0}},
      {"H = -5 DIG 0", {"H", 1}},
      {"H = DIG 65535 + 1, 0", {"H", 0}},
      {"H = 70000 DIG I", {"H", 7}},
      {"W = KW DIG I + 1", {"W", 1}},
      {"H = DIG KW, I - 1", {"H", 3}},
      {"H = 1 + 123456 DIG J", {"H", 1}},
      {"IF 70000 DIG I = 7 THEN H = 1", {"H", 1}},
      {"H = KW DIG E[1]", {"H", 2}},
      {"E[2] = DIG 100000 * 3, I + 1", {"E#2", 3}},
      // A negative one is its 32 bits, unsigned: -1 is 4294967295.
      {"H = DIG 70000 - 70001, 1", {"H", 9}},
      {"H = DIG 0 - 70000, I", {"H", 9}},
  };
  for (const std::string device : {"1QA01", "1QC03", "1QD04"}) {
    for (std::size_t first = 0; first < rows.size(); first += 5) {
      std::vector<std::string> source = {"DEVICE " + device, "SYMBOL KW = 123456", "DIM I AS BYTE", "DIM J AS BYTE",
                                         "DIM E[3] AS BYTE", "I = 4", "J = 9", "E[1] = 4", "E[2] = 0"};
      std::vector<std::pair<std::string, long>> expected;
      std::string lines;
      for (std::size_t i = first; i < rows.size() && i < first + 5; ++i) {
        // Each row's result in a variable of its own (an element stays).
        std::string line = rows[i].line;
        const std::string& result = rows[i].expected.first;
        std::string name = result;
        if (result == "H" || result == "W") {
          name += std::to_string(i);
          for (std::size_t at = line.find(result + " = "); at != std::string::npos; at = line.find(result + " = ", at + 1)) {
            line.replace(at, 1, name);
          }
          source.insert(source.end(), {"DIM " + name + (result == "W" ? " AS WORD" : " AS BYTE"), name + " = 0"});
        }
        source.push_back(line);
        expected.emplace_back(name, rows[i].expected.second);
        lines += "\n  " + line;
      }
      source.push_back("END");
      EXPECT_TRUE(Run(source).Holds(expected)) << device << lines;
    }
    // As an output item: the digit's character.
    const bool core12 = device == "1QA01";
    const ProgramRun run =
        Run({"DEVICE " + device, "SYMBOL KW = 123456", "DIM I AS BYTE", "I = 4",
             (core12 ? "RSOUT " : "HRSOUT ") + std::string("DEC 123456 DIG 1, #KW DIG 5, DEC DIG 70000, I, @KW DIG I"),
             "END"});
    ASSERT_TRUE(run.Holds({})) << device;
    const std::string text =
        core12 ? sim::DecodeSerial(run.chip->ports().Changes('G', 0), 1e6 / 9600, true).Text() : run.chip->uart().Text();
    EXPECT_EQ(text, "5172") << device;
  }
}

// The other statements that take a constant alone take a name as the number
// its value is written as, with a sign before it: LOOKUP and LOOKDOWN
// entries (KB, -6, is the byte 250), LOOKUPL entries (words: KB is 65530,
// as -6 is there), a LOOKDOWN search value, a BRANCH index (KN, -255, is the
// byte 1, as -255 written is), the values of STR. Each row on every core
// that has its statement.
TEST_F(ProgramTest, NamedConstantsInTablesIndexesAndStrAreTheNumbersTheyName) {
  struct Row {
    std::vector<std::string> lines;  // set R (a byte) or S (a word)
    std::pair<std::string, long> expected;
    bool core12;  // the 12-bit core has the statement
  };
  const std::vector<Row> rows = {
      {{"LOOKUP 0, [KB], R"}, {"R", 250}, true},
      {{"LOOKUP 1, [1, -KE], R"}, {"R", 250}, true},
      {{"LOOKUP 0, [~KE], R"}, {"R", 249}, true},
      {{"LOOKUPL 0, [-KD], S"}, {"S", 65236}, true},
      // A LOOKUPL entry is a word: KB is the word -6 makes.
      {{"LOOKUPL 1, [1, KB], S"}, {"S", 65530}, true},
      {{"LOOKDOWN 250, [1, -KE], R"}, {"R", 1}, true},
      {{"LOOKDOWN KB, [9, 250], R"}, {"R", 1}, true},
      {{"BRANCH KN, [L0, L1]", "L0: R = 10", "GOTO DONE", "L1: R = 11", "DONE:"}, {"R", 11}, true},
      {{"STR E = -KE, KB, ~KE", "R = E[0] + E[1] + E[2]"}, {"R", (250 + 250 + 249) & 255}, false},
  };
  for (const std::string device : {"1QA01", "1QC03", "1QD04"}) {
    for (const Row& row : rows) {
      if (device == "1QA01" && !row.core12) continue;
      std::vector<std::string> source = {"DEVICE " + device, "SYMBOL KB = 0 - 6", "SYMBOL KD = 300", "SYMBOL KE = 6",
                                         "SYMBOL KN = 0 - 255", "DIM R AS BYTE", "DIM S AS WORD", "DIM E[3] AS BYTE",
                                         "R = 99", "S = 99"};
      source.insert(source.end(), row.lines.begin(), row.lines.end());
      source.push_back("END");
      EXPECT_TRUE(Run(source).Holds({row.expected})) << device << ": " << row.lines[0];
    }
  }
}

// A count or a width that is a named constant is the number its value is
// written as: PAUSEUS KA (KA is -300) waits 65236 microseconds, one of -70000
// its low word, 61072; SERVO's pulse of KB (-6) lasts 65530 microseconds, the
// word -6 makes, as SERVO -6 does (and the few cycles of the instructions
// around its delay). At 4 MHz a microsecond is a cycle.
TEST_F(ProgramTest, NamedConstantDelaysAndWidthsAreTheNumbersTheyName) {
  struct Delay {
    std::string statement;
    long microseconds;
  };
  const std::vector<Delay> delays = {{"PAUSEUS KA", 65236}, {"PAUSEUS KC", 61072}, {"PAUSEUS -KD", 65236}};
  for (const std::string device : {"1QA01", "1QC03", "1QD04"}) {
    for (const Delay& d : delays) {
      std::vector<std::string> source = {"DEVICE " + device};
      source.insert(source.end(), kNamedConstants.begin(), kNamedConstants.end());
      source.insert(source.end(), {"BEFORE:", d.statement, "AFTER:", "END"});
      const long span = CyclesFromBeforeToAfter(*this, source, device + ": " + d.statement, 200'000);
      // To the few cycles the count's loads and the routine's call take: a
      // count off by tens of microseconds is seen.
      EXPECT_NEAR(span, d.microseconds, 8) << device << ": " << d.statement;
    }
    if (device == "1QA01") continue;
    std::vector<std::string> source = {"DEVICE " + device};
    source.insert(source.end(), kNamedConstants.begin(), kNamedConstants.end());
    source.insert(source.end(), {"SERVO PORTB.1, KB", "END"});
    const ProgramRun run = Run(source);
    ASSERT_TRUE(run.Holds({})) << device;
    const long pulse = FirstHighPulse(run, 'B', 1);
    EXPECT_GE(pulse, 65530) << device << ": SERVO PORTB.1, KB";
    EXPECT_LE(pulse, 65530 + 3) << device << ": SERVO PORTB.1, KB";
  }
}
