// A sign or NOT before an operand gives one value wherever it stands: the
// operand widened to a word (a byte's or a bit's high byte 0), negated or
// complemented in 16 bits, then cut to the destination like any value. So
// with a byte A = 1, -A is 65535 alone, inside a sum, as an operand of MIN,
// MAX, DIG or ABS, as an array element and on the arithmetic side of a
// relation. Each row is a small program run on every core.
#include <cctype>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

struct SignRow {
  std::string name;
  std::vector<std::string> body;  // after the declarations and presets
  std::vector<std::pair<std::string, long>> expected;
};

// Bytes A = 1, B = 3, C = 0, G = 255, words V = 1000, S, a bit F = 1, a
// byte array E with E[2] = 5; R is a byte result, S a word result, K a
// byte the conditions set. A program declares only what its row uses (the
// smallest device has a few bytes to spare).
struct Variable {
  std::string name, declaration, preset;
};
const std::vector<Variable> kVariables = {
    {"A", "DIM A AS BYTE", "A = 1"},  {"B", "DIM B AS BYTE", "B = 3"},    {"C", "DIM C AS BYTE", "C = 0"},
    {"G", "DIM G AS BYTE", "G = 255"}, {"R", "DIM R AS BYTE", "R = 0"},   {"K", "DIM K AS BYTE", "K = 0"},
    {"V", "DIM V AS WORD", "V = 1000"}, {"S", "DIM S AS WORD", "S = 0"}, {"F", "DIM F AS BIT", "F = 1"},
    {"E", "DIM E[4] AS BYTE", "E[2] = 5"}};

bool Mentions(const std::string& text, const std::string& name) {
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    const bool before = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
    const size_t end = at + name.size();
    const bool after = end == text.size() || !std::isalnum(static_cast<unsigned char>(text[end]));
    if (before && after) return true;
  }
  return false;
}

const std::vector<SignRow> kRows = {
    // Inside sums: the signed operand is a word.
    {"-A + B into a word", {"S = -A + B"}, {{"S", 2}}},
    {"-A + B into a byte", {"R = -A + B"}, {{"R", 2}}},
    {"B + -A", {"S = B + -A"}, {{"S", 2}}},
    {"~A + B", {"S = ~A + B"}, {{"S", 1}}},
    {"V + ~A", {"S = V + ~A"}, {{"S", 998}}},
    {"-A * 2 + V", {"S = -A * 2 + V"}, {{"S", 998}}},
    {"-F + V", {"S = -F + V"}, {{"S", 999}}},
    {"~F & V", {"S = ~F & V"}, {{"S", 1000 & 0xFFFE}}},
    {"-E[2] + V", {"S = -E[2] + V"}, {{"S", 995}}},
    {"a signed element by a variable index", {"C = 2", "S = V - ~E[C]"}, {{"S", (1000 - 65530) & 0xFFFF}}},
    // Written numbers take the same width.
    {"V + -1", {"S = V + -1"}, {{"S", 999}}},
    {"-1 + B", {"S = -1 + B"}, {{"S", 2}}},
    {"-1 + 2, folded", {"S = -1 + 2"}, {{"S", 1}}},
    {"~3 + V", {"S = ~3 + V"}, {{"S", (65532 + 1000) & 0xFFFF}}},
    // Alone: unchanged.
    {"-A alone", {"S = -A", "R = -A"}, {{"S", 65535}, {"R", 255}}},
    // Operands of MIN, MAX, DIG and ABS.
    {"B MIN -A", {"S = B MIN -A", "R = B MIN -A"}, {{"S", 3}, {"R", 3}}},
    {"1 MAX ~C", {"S = 1 MAX ~C"}, {{"S", 65535}}},
    {"V MAX -A", {"S = V MAX -A"}, {{"S", 65535}}},
    {"MIN with a signed operand inside a sum", {"S = B + (V MIN -A)"}, {{"S", 1003}}},
    {"-A DIG 4", {"R = -A DIG 4"}, {{"R", 6}}},
    {"ABS -A", {"S = ABS -A"}, {{"S", 1}}},
    {"ABS -G", {"S = ABS -G"}, {{"S", 255}}},
    // Into array elements, cut to the element's byte.
    {"into an element", {"E[1] = -A + V", "E[3] = B MIN -A"}, {{"E#1", 999 & 0xFF}, {"E#3", 3}}},
    // Relations: a signed operand and the arithmetic sides.
    {"a signed byte compared", {"IF -A > 255 THEN K = K + 1", "IF -A = 65535 THEN K = K + 2"}, {{"K", 3}}},
    {"a signed bit compared", {"IF -F = 65535 THEN K = K + 1", "IF ~F = 65534 THEN K = K + 2"}, {{"K", 3}}},
    {"a signed element compared", {"IF -E[2] = 65531 THEN K = 1"}, {{"K", 1}}},
    {"a signed operand in a compared sum", {"IF A + -1 = 0 THEN K = K + 1", "IF B + -A = 2 THEN K = K + 2"},
     {{"K", 3}}},
    // A written -1 beside a byte is the byte's 255 (the relation's own rule).
    {"-1 compared with a byte", {"IF G = -1 THEN K = 1"}, {{"K", 1}}},
};

class SignRunTest : public ProgramTest, public ::testing::WithParamInterface<std::string> {};

}  // namespace

TEST_P(SignRunTest, SignedOperandsAreWords) {
  for (const SignRow& row : kRows) {
    std::string text;
    for (const std::string& line : row.body) text += line + "\n";
    for (const auto& [name, value] : row.expected) text += name + "\n";
    std::vector<std::string> source = {"DEVICE " + GetParam()}, presets;
    for (const Variable& v : kVariables) {
      if (!Mentions(text, v.name)) continue;
      source.push_back(v.declaration);
      presets.push_back(v.preset);
    }
    source.insert(source.end(), presets.begin(), presets.end());
    source.insert(source.end(), row.body.begin(), row.body.end());
    source.push_back("END");
    const ProgramRun run = Run(source);
    EXPECT_TRUE(run.Holds(row.expected)) << row.name;
    EXPECT_TRUE(run.WroteOnlyMappedRam()) << row.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, SignRunTest,
                         ::testing::Values("1QA01", "1QP16", "1QB02", "1QN15", "1QC03", "RQN13", "1QD04"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return "D" + info.param; });

// A word may have its low byte at the end of one bank and its high byte at
// the start of the next: every form that widens a byte or a bit to a word
// writes the high byte in its own bank. A padding array slides the words
// over the end of 1QP16's bank 0, so each lies across it once.
TEST_F(ProgramTest, SignedAndBitDifferencesIntoAWordAcrossBanks) {
  for (int pad = 12; pad <= 20; ++pad) {
    const ProgramRun run =
        Run({"DEVICE 1QP16", "DIM P[" + std::to_string(pad) + "] AS BYTE", "DIM W0 AS WORD", "DIM W1 AS WORD",
             "DIM W2 AS WORD", "DIM B AS BYTE", "DIM F AS BIT", "DIM G AS BIT", "B = 5", "F = 1", "G = 0",
             "W0 = -B", "W1 = F - B", "W2 = G - F", "END"});
    EXPECT_TRUE(run.Holds({{"W0", 65531}, {"W1", 65532}, {"W2", 65535}})) << "padding " << pad;
  }
}
