#pragma once
// Compiling a BASIC source in a test: a private folder with an INC folder
// holding the kit's device files and the stand-in assembler (or the real
// one), the source written as PROG.BAS, and the files the compilation wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/driver.h"
#include "compiler/emit/expression.h"
#include "platform/text_file.h"
#include "tests/keep_source.h"

class CompileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    dir_ = fs::temp_directory_path() /
           ("twv_compile_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "INC");
    // The device files the kit ships (description and include files).
    for (const auto& entry : fs::directory_iterator(KIT_INC_DIR)) {
      const auto ext = entry.path().extension().string();
      if (ext == ".INF" || ext == ".ltw") fs::copy_file(entry.path(), dir_ / "INC" / entry.path().filename());
    }
    fs::create_directories(dir_ / "INC" / "DEFAULTS");
    UseStandInAssembler();
    ResetCompilation();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

 public:
  // Compiles the lines as PROG.BAS; returns CompileProgram's result.
  // Public, so that helpers shared by several test files can compile
  // through any fixture.
  int Compile(const std::vector<std::string>& lines) {
    platform::WriteTextLines(dir_ / "PROG.BAS", lines);
    KeepSourceForVerdicts(lines);
    ResetCompilation();
    SetupCompilerFiles({(dir_ / "PROG.BAS").string(), "-q"}, dir_.string());
    return CompileProgram();
  }
  std::vector<std::string> Read(const std::string& name) const {
    return platform::ReadTextLines(dir_ / name).value_or(std::vector<std::string>{"<missing>"});
  }

 protected:
  void UseStandInAssembler() { InstallAssembler(STAND_IN_ASSEMBLER); }
  // The kit's own assembler, for runs from source to HEX file.
  void UseRealAssembler() { InstallAssembler(std::string(KIT_INC_DIR) + "/VORNEWIN"); }

  void Write(const std::string& name, const std::vector<std::string>& lines) const {
    platform::WriteTextLines(dir_ / name, lines);
  }
  std::filesystem::path dir_;

 private:
  void InstallAssembler(const std::string& program) {
    namespace fs = std::filesystem;
    fs::remove(dir_ / "INC" / "VORNEWIN");
    fs::copy_file(program, dir_ / "INC" / "VORNEWIN");
  }
};

// Defined in expression_test.cpp, shared by the tests that compare the code
// lines after a MARK label: those lines of a compiled program (or the
// report's error lines), the program around the statements, and lines
// joined for one readable comparison.
std::vector<std::string> MarkedLines(int compiled, const std::vector<std::string>& asm_lines,
                                     const std::vector<std::string>& report);
std::vector<std::string> MarkedSource(const std::string& device,
                                      const std::vector<std::string>& statements);
std::string Joined(const std::vector<std::string>& lines);

// device, statements (the last one is compared), expected lines.
struct MarkedStatementsCase {
  const char* device;
  std::vector<std::string> statements;
  std::vector<std::string> expected;
};

class MarkedCompileFixture : public CompileFixture {
 protected:
  std::vector<std::string> Marked(const char* device, const std::vector<std::string>& statements) {
    ResetExpressionState();
    const int ok = Compile(MarkedSource(device, statements));
    return MarkedLines(ok, Read("PROG.ASM"), Read("PROG.TWE"));
  }
  void Run(const std::vector<MarkedStatementsCase>& cases) {
    for (const MarkedStatementsCase& c : cases) {
      EXPECT_EQ(Joined(Marked(c.device, c.statements)), Joined(c.expected))
          << c.device << ": " << c.statements.back();
    }
  }
};
