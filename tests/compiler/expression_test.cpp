// The expression compiler: whole programs compiled on the four model devices
// (the lines after a MARK label are compared), the requests it hands to the
// binary-operation dispatcher, and the operand counter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/emit/expression.h"
#include "compiler/maths/binary_operation.h"
#include "tests/compiler/compile_fixture.h"

// Shared by the expression, array, addition, NOT/negation and assignment
// tests: the code lines of a compiled program after the source label MARK,
// up to END; after a failed compilation the report's error lines instead,
// each prefixed "ERROR ".
std::vector<std::string> MarkedLines(int compiled, const std::vector<std::string>& asm_lines,
                                     const std::vector<std::string>& report) {
  std::vector<std::string> result;
  if (compiled == 0) {
    for (const std::string& e : report) {
      if (e.find("***") != std::string::npos) result.push_back("ERROR " + e);
    }
    if (result.empty()) result.push_back("ERROR (no message)");
    return result;
  }
  bool marked = false;
  for (const std::string& l : asm_lines) {
    if (l == "\tEND") break;
    if (marked) result.push_back(l);
    if (l.rfind("MARK", 0) == 0) marked = true;
  }
  return result;
}

// The declarations every table case starts with (small enough for the 25
// bytes of the 12-bit model).
std::vector<std::string> StandardDeclarations() {
  return {"DECLARE FULL_DEBUG ON", "DIM AA AS BYTE", "DIM BB AS BYTE", "DIM CC AS BYTE",
          "DIM DD AS BYTE", "DIM WW AS WORD", "DIM W2 AS WORD", "DIM ARR[4] AS BYTE",
          "DIM II AS BYTE", "DIM FL AS BIT"};
}

// A program for the marked-lines tests: the device, the standard
// declarations, the statements with the label MARK before the last one.
std::vector<std::string> MarkedSource(const std::string& device, const std::vector<std::string>& statements) {
  std::vector<std::string> src = {"DEVICE " + device};
  for (const std::string& l : StandardDeclarations()) src.push_back(l);
  if (statements.empty()) return src;
  src.insert(src.end(), statements.begin(), statements.end() - 1);
  src.push_back("MARK:");
  src.push_back(statements.back());
  return src;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

namespace {

class ExpressionCompile : public CompileFixture {
 public:
  // Compiles the lines after "DEVICE <device>"; the lines after MARK.
  std::vector<std::string> CompileMarked(const std::string& device, const std::vector<std::string>& lines) {
    std::vector<std::string> source = {"DEVICE " + device};
    source.insert(source.end(), lines.begin(), lines.end());
    ResetExpressionState();
    const int ok = Compile(source);
    return MarkedLines(ok, Read("PROG.ASM"), Read("PROG.TWE"));
  }
};

struct MarkedCase {
  const char* device;
  const char* statement;
  std::vector<std::string> expected;
};

void RunMarkedCases(ExpressionCompile& t, const std::vector<MarkedCase>& cases) {
  for (const MarkedCase& c : cases) {
    std::vector<std::string> src = StandardDeclarations();
    src.push_back("MARK:");
    src.push_back(c.statement);
    const auto got = t.CompileMarked(c.device, src);
    EXPECT_EQ(Joined(got), Joined(c.expected)) << c.device << ": " << c.statement;
  }
}

TEST_F(ExpressionCompile, FormsOnTheModelDevices) {
  RunMarkedCases(*this, {
      {"1QB02", "AA = BB + CC", {"\tMov@fw BB", "\tAddwf@W CC", "\tMov@wf AA"}},
      {"1QB02", "AA = 3 + 4 * 2", {"\tMovlw 11", "\tMov@wf AA"}},
      {"1QB02", "WW = (2 + 3) * 4", {"\tClr@F WWH", "\tMovlw 20", "\tMov@wf WW"}},
      {"1QB02", "AA = AA + 1", {"\tIncf@F AA"}},
      {"1QB02", "AA = BB + 1", {"\tIncf@W BB", "\tMov@wf AA"}},
      // The three-operand form: the first sum in PP7, the second into WW.
      {"1QB02", "WW = AA + BB + CC",
       {"\tMov@fw AA", "\tAddwf@W BB", "\tMov@wf PP7", "\tClr@F PP7H", "\tRlf@F PP7H",
        "\tMov@fw CC", "\tAddwf@W PP7", "\tMov@wf WW", "\tMov@fw PP7H", "\tSkpnc", "\tAddlw 1",
        "\tMov@wf WWH"}},
      // A sign touching a name makes it a word, through a word temporary.
      {"1QB02", "AA = BB + -CC",
       {"\tComf@W CC", "\tAddlw 1", "\tClr@F TWV_VAR0H", "\tMov@wf TWV_VAR0", "\tS@B TWV_VAR0H",
        "\tBtfss STATUS,0", "\tDecf TWV_VAR0H,F", "\tMov@fw BB", "\tAddwf@W TWV_VAR0", "\tMov@wf AA"}},
      // A number's sign makes a word too: -1 is 65535, of which a byte sum
      // takes the low byte.
      {"1QB02", "AA = BB + -1", {"\tMovlw 65535", "\tAddwf@W BB", "\tMov@wf AA"}},
      // A program label loads its address into a word temporary.
      {"1QB02", "WW = MARK + 2",
       {"\tMovlw high MARK", "\tMov@wf TWV_VAR0H", "\tMovlw low MARK", "\tMov@wf TWV_VAR0", "\tMovlw 2",
        "\tAddwf@W TWV_VAR0", "\tMov@wf WW", "\tMov@fw TWV_VAR0H", "\tSkpnc", "\tAddlw 1", "\tMov@wf WWH"}},
      // The quoted letter A is the number 65.
      {"1QB02", "AA = BB + \"A\"", {"\tMovlw 65", "\tAddwf@W BB", "\tMov@wf AA"}},
  });
}

TEST_F(ExpressionCompile, BadExpressionsAreRefused) {
  const struct {
    const char* statement;
    const char* message;
  } cases[] = {
      {"WW = AA + (BB", "*** Syntax Error! ***"},
      {"WW = AA + - 5", "*** Integer Expected! ***"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> src = StandardDeclarations();
    src.push_back("MARK:");
    src.push_back(c.statement);
    const auto got = CompileMarked("1QB02", src);
    ASSERT_FALSE(got.empty()) << c.statement;
    EXPECT_EQ(got[0].rfind("ERROR ", 0), 0u) << c.statement;
    EXPECT_NE(got[0].find(c.message), std::string::npos) << c.statement << " -> " << got[0];
  }
}

// ---- requests handed to the dispatcher ---------------------------------------

class ExpressionRequests : public ExpressionCompile {
 protected:
  void SetUp() override {
    ExpressionCompile::SetUp();
    BinaryOperationLog = &log_;
  }
  void TearDown() override {
    BinaryOperationLog = nullptr;
    ExpressionCompile::TearDown();
  }

  // Compiles the statement and keeps the requests of the last pass.
  std::vector<BinaryOperationRecord> Requests(const std::string& statement) {
    std::vector<std::string> src = StandardDeclarations();
    src.push_back("MARK:");
    src.push_back(statement);
    log_.clear();
    CompileMarked("1QB02", src);
    // Four passes issue the same requests; the last quarter is pass 4's.
    const std::size_t per_pass = log_.size() / 3;  // passes 2 to 4 compile statements
    return std::vector<BinaryOperationRecord>(log_.end() - static_cast<long>(per_pass), log_.end());
  }

  std::vector<BinaryOperationRecord> log_;
};

std::string Describe(const BinaryOperationRecord& r) {
  return r.Operand1.Name + " " + std::to_string(r.Operator) + " " + r.Operand2.Name + " -> " +
         r.Destination.Name + " " + r.KindCode;
}

TEST_F(ExpressionRequests, KindCodesAndTemporaries) {
  const struct {
    const char* statement;
    std::vector<std::string> requests;
  } cases[] = {
      {"BB = AA + 3", {"AA 0 3 -> BB BTNMBT"}},
      {"WW = AA + BB + CC", {"AA 0 BB -> PP7 BTBTWD", "PP7 0 CC -> WW WDBTWD"}},
      {"WW = AA + BB + CC + DD",
       {"PP7 0 BB -> PP7 WDBTWD", "PP7 0 CC -> PP7 WDBTWD", "PP7 0 DD -> WW WDBTWD"}},
      // The second group is built in PP8 while PP7 holds the first.
      {"WW = (AA + BB) + (CC + W2)",
       {"PP7 0 BB -> PP7 WDBTWD", "PP8 0 W2 -> PP8 WDWDWD", "PP7 0 PP8 -> WW WDWDWD"}},
      {"FL = AA + 1", {"AA 0 1 -> B@VR1 BTNMBI"}},
      {"WW = ARR[3] + AA", {"ARR#3 0 AA -> WW BTBTWD"}},
      {"WW = ARR[II] + AA", {"TWV_VAR0 0 AA -> WW BTBTWD"}},
  };
  for (const auto& c : cases) {
    const auto got = Requests(c.statement);
    std::vector<std::string> described;
    for (const auto& r : got) described.push_back(Describe(r));
    EXPECT_EQ(described, c.requests) << c.statement;
  }
}

// A nested expression (the right operand of MIN) starts its temporaries
// above the ones the enclosing expression still holds.
TEST_F(ExpressionRequests, NestedExpressionKeepsThePendingOperands) {
  const auto got = Requests("WW = AA + BB + (CC MIN (DD + AA + BB))");
  std::vector<std::string> described;
  for (const auto& r : got) described.push_back(Describe(r));
  const std::vector<std::string> expected = {
      "AA 0 BB -> PP7 BTBTWD",        // enclosing: AA + BB into PP7, pending
      "DD 0 AA -> PP8 BTBTWD",        // nested: its own temporary is PP8
      "PP8 0 BB -> PP0 WDBTWD",       // nested result into MIN's PP0
      "PP7 0 TWV_VAR0 -> WW WDWDWD",  // PP7 is still the enclosing left operand
  };
  EXPECT_EQ(described, expected);
}

// ---- the operand counter ------------------------------------------------------

class OperandCounter : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetCompilation();
    ResetExpressionState();
    PassNumber = 3;
  }
  int Count(const std::string& text) {
    LineText = text;
    LineOriginal = text;
    LineLength = static_cast<int>(text.size());
    ScanPosition = 0;
    return CountOperands();
  }
};

TEST_F(OperandCounter, CountsTopLevelOperands) {
  const struct {
    const char* text;
    int count;
    int all_constants;
    int end;
  } cases[] = {
      {"5", 1, 1, 1},         {"2 + 3 * 4", 3, 1, 9},     {"(2 + 3) * 4", 3, 1, 11},
      {"9 + 1 < 3", 2, 1, 6}, {"7 + 1, 2", 2, 1, 5},      {"-5 + ~3", 2, 1, 7},
      {"1 << 2 >> 3", 3, 1, 11},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Count(c.text), c.count) << c.text;
    EXPECT_EQ(AllConstantsFlag, c.all_constants) << c.text;
    EXPECT_EQ(ExpressionEnd, c.end) << c.text;
    EXPECT_EQ(ScanPosition, 0) << c.text;
  }
}

}  // namespace
