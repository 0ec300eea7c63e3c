// Numbers and the constant evaluator: values, the byte texts generators print
// from, precedence, and errors that are reported instead of failing.
#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/variable_table.h"

namespace {

class ConstantsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCompilation();
    PassNumber = 3;
    // PORTB at 6, a word COUNT at 0x20 (COUNT and COUNTH), a constant SIZE of 10.
    CurrentOperand.Type = OperandType::Byte;
    CurrentOperand.Attribute = 0;
    NextFreeAddress = 6;
    AddVariableRaw("PORTB", VariableClass::Register);
    CurrentOperand.Type = OperandType::Word;
    NextFreeAddress = 0x20;
    AddVariableRaw("COUNT", VariableClass::User);
    CurrentOperand.Type = OperandType::Byte;
    NextFreeAddress = 0x21;
    AddVariableRaw("COUNTH", VariableClass::User);
    CurrentOperand.Type = OperandType::Number;
    NextFreeAddress = 10;
    AddVariableRaw("SIZE", VariableClass::Constant);
    VariableTable[VariableCount - 1].AsmName = "10";
  }

  // Puts the text on the scanner's line and evaluates it from position 0.
  int32_t Evaluate(const std::string& text, ConstantRule rule = ConstantRule::Exact) {
    LineOriginal = text;
    LineText = text;
    for (char& c : LineText) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    LineLength = static_cast<int>(text.size());
    ScanPosition = 0;
    ErrorMemo.clear();
    ErrorOnLine = 0;
    ErrorCount = 0;
    return EvaluateConstant(rule);
  }
};

struct NumberCase {
  const char* text;
  int32_t value;
  const char* high;
  const char* low;
};

TEST_F(ConstantsTest, ParseNumberLeavesValueAndByteTexts) {
  const NumberCase cases[] = {
      {"$FF", 255, "0", "255"},   {"$1234", 4660, "18", "52"}, {"%101", 5, "0", "5"},
      {"%1 1", 5, "0", "5"},      {"$", 0, "0", "0"},          {"1000", 1000, "3", "232"},
      {"-1", -1, "-1", "255"},    {"%1010", 10, "0", "10"},    {"$ffffffff", -1, "-1", "255"},
      {"42abc", 42, "0", "42"},   {"", 0, "0", "0"},
  };
  for (const NumberCase& c : cases) {
    ErrorMemo.clear();
    EXPECT_EQ(ParseNumber(c.text), c.value) << c.text;
    EXPECT_EQ(NumberText, std::to_string(c.value)) << c.text;
    EXPECT_EQ(NumberHighText, c.high) << c.text;
    EXPECT_EQ(NumberLowText, c.low) << c.text;
    EXPECT_TRUE(ErrorMemo.empty()) << c.text;
  }
  ErrorOnLine = 0;
  EXPECT_EQ(ParseNumber("%102"), 0);
  ASSERT_EQ(ErrorMemo.size(), 1u);
  EXPECT_NE(ErrorMemo[0].find("Not a Valid binary number"), std::string::npos);
}

struct ExpressionCase {
  const char* text;
  int32_t value;
  const char* error;  // part of the error line, "" for none
};

TEST_F(ConstantsTest, EvaluatesExpressions) {
  const ExpressionCase cases[] = {
      {"2 + 3 * 4", 14, ""},
      {"(2 + 3) * 4", 20, ""},
      {"1 << 2 + 3", 32, ""},
      {"256 >> 4", 16, ""},
      {"100 */ 3", 1, ""},
      {"1000 ** 200", 3, ""},
      {"17 // 5", 2, ""},
      {"17 / 5", 3, ""},
      {"-70001 / 5", -14000, ""},
      {"-70001 // 5", -1, ""},
      {"-70000 >> 4", -4375, ""},
      {"-17 / 5", -3, ""},  // a signed number is the negative number
      {"1 << 33", 0, ""},  // every bit shifted out
      {"6 & 3 | 8", 10, ""},
      {"6 ^ 3", 5, ""},
      {"2 + -3", -1, ""},
      {"-5", -5, ""},
      {"-300", -300, ""},
      {"~15", -16, ""},
      {"~300", -301, ""},
      {"$FF + %1010", 265, ""},
      {"\"A\"", 65, ""},
      {"\"a\" + 1", 98, ""},
      {"PORTB + 1", 7, ""},
      {"COUNT.HIGHBYTE", 0x21, ""},
      {"SIZE * 2", 20, ""},
      {"-(2 + 3)", -5, ""},
      {"2147483647 + 1", INT32_MIN, ""},
      {"65536 * 65536", 0, ""},
      {"2 * -3", -6, ""},  // a signed factor after * as anywhere
      {"12 / -3", -4, ""},
      {"-SIZE * 2", -20, ""},
      {"53486 */ 65535", 13692207, ""},  // the middle of the whole product
      {"-1 >> 1", -1, ""},
      {"(2 + 3", 5, "Syntax Error"},
      {"7 / 0", 0, "Division by zero"},
      {"7 // (2 - 2)", 0, "Division by zero"},
      {"NOSUCH + 1", 0, "NOSUCH"},
  };
  for (const ExpressionCase& c : cases) {
    const int32_t v = Evaluate(c.text);
    if (*c.error == '\0') {
      EXPECT_EQ(v, c.value) << c.text;
      EXPECT_TRUE(ErrorMemo.empty()) << c.text << ": " << (ErrorMemo.empty() ? "" : ErrorMemo[0]);
    } else {
      if (c.value != 0) {
        EXPECT_EQ(v, c.value) << c.text;
      }
      ASSERT_EQ(ErrorMemo.size(), 1u) << c.text;
      EXPECT_NE(ErrorMemo[0].find(c.error), std::string::npos) << c.text << ": " << ErrorMemo[0];
    }
  }
}

// The program's constant expressions: where every operand fits a word, the
// operators' 16-bit meaning on words, as the program computes them; with a
// wider operand, the 32-bit value of the declarations' rule.
TEST_F(ConstantsTest, ProgramExpressionsFoldAsWordsWhereEveryOperandFitsOne) {
  struct RuleCase {
    const char* text;
    int32_t as_program;
    int32_t exact;
  };
  const RuleCase cases[] = {
      {"-34 + 255 >> 1", 110, 110},
      {"-1 >> 1", 32767, -1},
      {"0 - 1 >> 1", 32767, -1},
      {"53486 */ 65535", 60719, 13692207},
      {"~185 ** 47939", 47802, -136},
      {"~1 */ -120", 34304, 0},
      {"65535 */ ~2", 64512, -767},
      {"14 ** (1 - 77)", 13, 0},
      {"65535 ** -30591", 34944, -30590},
      {"2 * -3", 65530, -6},
      {"(-6)", 65530, -6},
      {"65535 + 1", 0, 65536},
      {"1 << 16", 0, 65536},
      {"300 * 300 / 7", 3494, 12857},
      {"-SIZE", 65526, -10},
      {"1000000 / 400", 2500, 2500},   // a wider operand: 32 bits
      {"70000 - 1 >> 1", 34999, 34999},
      {"-70000 >> 4", -4375, -4375},
      {"1000000 / -400", -2500, -2500},
  };
  for (const RuleCase& c : cases) {
    EXPECT_EQ(Evaluate(c.text, ConstantRule::AsProgram), c.as_program) << c.text;
    EXPECT_TRUE(ErrorMemo.empty()) << c.text;
    EXPECT_EQ(Evaluate(c.text), c.exact) << c.text;
  }
  // One operation and one relation between two constants follow the same
  // rule wherever the compiler meets them.
  EXPECT_EQ(FoldConstants(OperatorCode::ShiftRight, -1, 1), 32767);
  EXPECT_EQ(FoldConstants(OperatorCode::MultiplyMiddle, 53486, 65535), 60719);
  EXPECT_EQ(FoldConstants(OperatorCode::Divide, 1000000, -400), -2500);
  EXPECT_EQ(CompareConstants(-1, 65535), 0);
  EXPECT_EQ(CompareConstants(-1, 1), 1);
  EXPECT_EQ(CompareConstants(-70000, 1), -1);
  ErrorMemo.clear();
  ErrorOnLine = 0;
  EXPECT_EQ(FoldConstants(OperatorCode::Modulus, 5, 65536), 5);  // 65536 is wider: 32 bits
  EXPECT_TRUE(ErrorMemo.empty());
  EXPECT_EQ(Evaluate("7 // (65535 + 1)", ConstantRule::AsProgram), 0);
  ASSERT_EQ(ErrorMemo.size(), 1u);
  EXPECT_NE(ErrorMemo[0].find("Division by zero"), std::string::npos);
  EXPECT_EQ(Evaluate("7 // (65535 + 1)"), 7);  // 7 // 65536
  EXPECT_TRUE(ErrorMemo.empty());
}

// The expression ends at the first character that continues no level: Look
// holds it and the scan position is one past it; a single '<' is a relation.
TEST_F(ConstantsTest, EndsBeforeWhatFollowsTheExpression) {
  struct EndCase {
    const char* text;
    int32_t value;
    char look;
    int position;
  };
  const EndCase cases[] = {
      {"3 + 4, 9", 7, ',', 6},
      {"PORTB < 9", 6, ',', 7},
      {"2 * 3 )", 6, ')', 7},
      {"5", 5, '\0', 2},
  };
  for (const EndCase& c : cases) {
    EXPECT_EQ(Evaluate(c.text), c.value) << c.text;
    EXPECT_EQ(Look, c.look) << c.text;
    EXPECT_EQ(ScanPosition, c.position) << c.text;
  }
}

}  // namespace
