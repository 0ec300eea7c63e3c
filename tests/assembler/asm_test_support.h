#pragma once
// Running whole assemblies inside the test process: a private folder per
// test, the source written into it, the driver run over a command line, and
// the output files read back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assembly_outputs.h"
#include "assembler/driver.h"
#include "assembler/list_file.h"
#include "assembler/run_state.h"
#include "platform/text_file.h"

namespace asmtest {

inline std::filesystem::path MakeTempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vornewin-test-XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  char* made = mkdtemp(buf.data());
  return made ? std::filesystem::path(made) : std::filesystem::path();
}

inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline std::vector<std::string> ReadLines(const std::filesystem::path& p) {
  auto lines = platform::ReadTextLines(p);
  return lines ? *lines : std::vector<std::string>{};
}

struct AsmRun {
  int result = 0;
  int failure = 0;
  std::vector<std::string> errors;  // lines of the .ERR file
  std::string hex;                  // the .HEX file, "" when none
  bool hexWritten = false;
  std::string list;
  // Word at a word address (word-addressed cores) of the code image.
  uint32_t Word(uint32_t wordAddress) const {
    auto& img = assembler::TheCodeImage();
    return img.ByteAt(wordAddress * 2) | (img.ByteAt(wordAddress * 2 + 1) << 8);
  }
  bool Used(uint32_t wordAddress) const { return assembler::TheCodeImage().IsUsed(wordAddress * 2); }
};

class AssemblerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = MakeTempFolder();
    ASSERT_FALSE(folder_.empty());
    assembler::SetAssemblyClock(1700000000);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
    assembler::ResetAssembler();
  }

  // Assembles `source` (lines joined with CR LF) with the options.
  AsmRun Assemble(const std::string& source,
                  std::vector<std::string> options = {"/aINHX8M", "/e+", "/l+", "/x-", "/w0", "/c-", "/q"},
                  const std::string& fileName = "TEST.ASM") {
    std::filesystem::path src = folder_ / fileName;
    {
      std::ofstream out(src, std::ios::binary);
      out << source;
    }
    std::error_code ec;
    std::filesystem::remove(src.parent_path() / (src.stem().string() + ".HEX"), ec);
    assembler::ResetAssembler();
    options.push_back(src.string());
    AsmRun run;
    run.result = assembler::AssembleCommandLine(options);
    run.failure = assembler::FailureFlag;
    std::string stem = (src.parent_path() / src.stem()).string();
    run.errors = ReadLines(stem + ".ERR");
    run.hexWritten = std::filesystem::exists(stem + ".HEX");
    if (run.hexWritten) run.hex = ReadFile(stem + ".HEX");
    run.list = ReadFile(stem + ".LST");
    return run;
  }

  // The error-file lines without the Message[308]/[309] lines of LIST lines.
  static std::vector<std::string> Reports(const AsmRun& run) { return run.errors; }

  std::filesystem::path folder_;
};

// "Error[113]   " + upper-cased source path + " " + line + " : " + text.
inline std::string ErrLine(const std::filesystem::path& src, const std::string& head, int line,
                           const std::string& text) {
  return head + src.string() + " " + std::to_string(line) + " : " + text;
}

}  // namespace asmtest
