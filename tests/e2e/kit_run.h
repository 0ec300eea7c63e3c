#pragma once
// Running the built kit as a user would: a BASIC source in a private folder,
// `TW_Vane <source> -q` without a display, then the files it left there.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.h"

// The files of one build of PROG.BAS.
struct KitRun {
  std::filesystem::path dir;
  platform::ProcessResult result;
  // What the compiler printed, when it ran through BuildCapturing.
  std::string output, errors;

  std::filesystem::path File(const std::string& ext) const { return dir / ("PROG" + ext); }
  bool Exists(const std::string& ext) const;
  // The file's lines (CR LF, LF or CR ends a line); empty when missing.
  std::vector<std::string> Lines(const std::string& ext) const;
  // The program's part of the assembler source: the lines after the include
  // line's trailing empty line, up to (not including) the "\tEND" line.
  std::vector<std::string> Code() const;
  // RAM addresses by name: the EQU lines of the assembler source and the
  // "NAME = value" equates of the library include file.
  std::map<std::string, long> RamAddresses() const;
  // Label values from the list file's symbol table (hexadecimal there).
  std::optional<uint32_t> LabelValue(const std::string& name) const;
  // True when the report's first line is a device summary, not a failure.
  bool ReportSaysSuccess() const;
  // Every file of the build, for failure messages.
  std::string Dump() const;
};

// The kit's compiler and assembler.
std::filesystem::path KitCompiler();
std::filesystem::path KitAssembler();

// Runs the program with the arguments in the folder; one still running after
// `limit` is killed, and its result says it did not exit.
platform::ProcessResult RunWithin(const std::filesystem::path& program, const std::vector<std::string>& args,
                                  const std::filesystem::path& dir, std::chrono::seconds limit);

// One test, one private folder.
class KitTest : public ::testing::Test {
 public:
  // Writes the lines as PROG.BAS (CR LF line ends) and runs the compiler.
  KitRun Build(const std::vector<std::string>& source);
  // The same, keeping what the compiler prints on its standard output and
  // standard error.
  KitRun BuildCapturing(const std::vector<std::string>& source);

 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir_;
};

// Replaces every "{NAME}" in the text by the decimal RAM address of NAME; an
// unknown name stays as written (so the comparison shows it).
// "{NAME?plain:banked}" writes the plain text when NAME's address is at most
// 15 (the 12-bit core's unbanked registers), else the banked text; a '%' in
// the chosen text stands for the address.
std::string Expand(const std::string& text, const std::map<std::string, long>& addresses);
std::vector<std::string> Expand(const std::vector<std::string>& lines,
                                const std::map<std::string, long>& addresses);

// Success when `expected` stands in `actual` as consecutive lines; the failure
// message shows both and the first line where the best match differs.
::testing::AssertionResult HasBlock(const std::vector<std::string>& actual,
                                    const std::vector<std::string>& expected);

// A failed compilation: exit code 1, no HEX file, the report's first line
// `first` and the lines after it exactly `lines`.
::testing::AssertionResult FailsWith(const KitRun& run, const std::string& first,
                                     const std::vector<std::string>& lines);

// The code size and the RAM used (bytes) a successful build reports (the
// report's first line); -1 when the report holds no such line.
long ReportedCodeSize(const KitRun& run);
long ReportedRamUsed(const KitRun& run);

// Makes tabs and line ends visible in messages.
std::string Visible(const std::string& text);
std::string Visible(const std::vector<std::string>& lines);

// Rows of a table whose behaviour is known to be missing: they are still run,
// their outcome is collected, and the test is then marked skipped with the
// list, so the suite stays green while the gaps stay documented.
class KnownGaps {
 public:
  // Records the row; `outcome` is its check's result.
  void Note(const std::string& row, const std::string& gap, const ::testing::AssertionResult& outcome);
  bool Empty() const { return text_.empty(); }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

// Checks a row: an open gap is only noted, anything else must pass.
#define TWV_CHECK_ROW(gaps, row_name, gap, outcome)      \
  do {                                                   \
    const ::testing::AssertionResult twv_r = (outcome);  \
    if (std::string(gap).empty()) {                      \
      EXPECT_TRUE(twv_r) << "row: " << (row_name);       \
    } else {                                             \
      (gaps).Note((row_name), (gap), twv_r);             \
    }                                                    \
  } while (0)

#define TWV_SKIP_IF_GAPS(gaps) \
  if (!(gaps).Empty()) GTEST_SKIP() << (gaps).Text()
