// Sources whose macros or WHILE loops multiply end with a fatal error at the
// bounds of the run, instead of running for hours and filling the disk.
#include <algorithm>
#include <filesystem>

#include "asm_test_support.h"
#include "assembler/run_limits.h"

namespace {

using asmtest::AssemblerFixture;

// Eight WHILE loops nested, each repeating up to its own limit.
std::string NestedWhiles() {
  std::string text;
  for (int i = 0; i < 8; ++i) text += " WHILE 1\r\n";
  text += "X = 1\r\n";
  for (int i = 0; i < 8; ++i) text += " ENDW\r\n";
  return text + " END\r\n";
}

// Lowered bounds, so that each run reaches them in a moment.
class RunLimits : public AssemblerFixture {
 protected:
  void SetUp() override {
    AssemblerFixture::SetUp();
    saved_ = assembler::CurrentRunLimits();
    assembler::CurrentRunLimits() = {200000, 4LL << 20};
  }
  void TearDown() override {
    assembler::CurrentRunLimits() = saved_;
    AssemblerFixture::TearDown();
  }
  assembler::RunLimits saved_;
};

TEST_F(RunLimits, MultiplyingExpansionsEndWithAFatalError) {
  struct Case {
    const char* what;
    std::string source;
    std::string message;
  };
  const assembler::RunLimits& limits = assembler::CurrentRunLimits();
  const std::string lines = "Macro and WHILE expansions exceeded " +
                            std::to_string(limits.expanded_lines) + " lines in one pass.";
  const std::vector<Case> cases = {
      {"a macro calling itself three times", "M MACRO\r\n M\r\n M\r\n M\r\n ENDM\r\n M\r\n END\r\n", lines},
      {"nested WHILE loops", NestedWhiles(), lines},
      // Fewer lines, but each one listed with its errors.
      {"a macro calling itself twice with errors",
       "\tLIST P=1QB02\r\nM MACRO\r\n bogus stuff here to make the line long enough and longer\r\n"
       " M\r\n M\r\n ENDM\r\n M\r\n END\r\n",
       "List and error files exceeded " + std::to_string(limits.output_bytes >> 20) + " MB."},
  };
  for (const Case& c : cases) {
    const asmtest::AsmRun run = Assemble(c.source, {"/aINHX8M", "/e+", "/l+", "/m+", "/q"});
    EXPECT_LT(run.result, 0) << c.what;
    EXPECT_FALSE(run.hexWritten) << c.what;
    const bool reported = std::any_of(run.errors.begin(), run.errors.end(), [&](const std::string& l) {
      return l.rfind("Error[101]", 0) == 0 && l.find(c.message) != std::string::npos;
    });
    EXPECT_TRUE(reported) << c.what;
    const auto written = std::filesystem::file_size(folder_ / "TEST.ERR") +
                         std::filesystem::file_size(folder_ / "TEST.LST");
    EXPECT_LT(written, static_cast<std::uintmax_t>(limits.output_bytes + (1 << 20))) << c.what;
  }
}

}  // namespace
