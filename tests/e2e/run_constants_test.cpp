// Operations between constants give what the program computes: where every
// operand fits a word, the value the same operation gives on word variables
// holding those values; where a constant is wider, the 32-bit value cut to
// the destination. Each row computes a folded form into R and, where there is
// one, its twin with a variable in place of a constant into T; both must be
// the value the BASIC means. Each row is a small program run on a 12-, a 14-
// and a 16-bit core.
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"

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
    // A LONG takes the word the operations give, as any destination does;
    // a wider constant keeps its 32-bit value.
    {"into a LONG", {"DIM L AS LONG", "DIM M AS LONG", "L = 65535 + 1", "M = 100000 + 1"}, {{"L", 0}, {"M", 100001}}, true},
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
