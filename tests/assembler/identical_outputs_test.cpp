// The output files of whole assemblies, fingerprinted: the compiler's output
// for generated programs on the three cores, a source that uses every
// repetition feature and one that puts macro arguments everywhere, each
// under the compiler's options and under options that also ask for the
// cross-reference file and the macro expansions.
// The fingerprints were taken once from a known-good assembler (the error
// files again since they name files as opened); a change that alters any
// byte of any file fails here. bench/compare_outputs.py
// shows where two assemblers differ on larger programs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "asm_test_support.h"

namespace {

namespace fs = std::filesystem;

struct OutputCase {
  const char* source;
  std::vector<std::string> options;
  // FNV-1a fingerprints of the files, "-" for a file that is not written.
  const char* hex;
  const char* lst;
  const char* err;
  const char* cod;
  const char* xrf;
};

const std::vector<std::string> kCompiler14 = {"/aINHX8M", "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q"};
const std::vector<std::string> kCompiler16 = {"/aINHX32", "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q"};
const std::vector<std::string> kEverything = {"/aINHX8M", "/e+", "/l+", "/x+", "/w0", "/c-", "/m+", "/q"};

const OutputCase kCases[] = {
    {"PROG14.ASM", kCompiler14, "9bad8b461bf48ed2", "a0ae708dc8c003e5", "336b9b81410bd77b", "6faf0c1d26c7104c", "-"},
    {"PROG14.ASM", kEverything, "9bad8b461bf48ed2", "3f518253002580a8", "89a3d8cbc94fe7c7", "4e4e342c98077c61", "db059b7ac2706597"},
    {"PROG12.ASM", kCompiler14, "487000aa42d0a276", "7e026ba5c6363ef9", "7444d0e3ff98b919", "f5a050dc1a3838bb", "-"},
    {"PROG12.ASM", kEverything, "487000aa42d0a276", "9b1995eec4c94a9d", "8f7fbf3355b5e858", "6bdacd79e07a488e", "4ebff64a2bad7695"},
    {"PROG16.ASM", kCompiler16, "4397fe789672a80c", "89596cd1183bb803", "0ef0c7ffd53ffb65", "8b76a17001e59542", "-"},
    {"PROG16.ASM", kEverything, "60bc9bc6453dcb60", "0ca13eea58d13688", "72e159d9fd6fea45", "671537af7dfacdac", "581ebbfc182b84db"},
    {"FEATURES.ASM", kCompiler14, "-", "8ac19725a386852e", "16a75ac11f457ef2", "8b9198e7135beeca", "-"},
    {"ARGUMENTS.ASM", kCompiler14, "-", "a67807f46d6ddb11", "5b519a3912932a7c", "7df67463c9cc8f52", "-"},
    {"ARGUMENTS.ASM", kEverything, "-", "f7ceae8807f707a7", "006b7876ab485fc4", "2bc8cf25d8ddd4bd", "84dab174a71af913"},
    {"FEATURES.ASM", kEverything, "-", "62dc29026a92bc95", "18e6fe66f5cf737d", "e86f46fc53f64c37", "fd19681aae75a406"},
};

std::string Fingerprint(const std::string& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : bytes) {
    h ^= c;
    h *= 1099511628211ull;
  }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A file's fingerprint with the run's private folder written as a fixed
// text of the same length, so that the files do not depend on it.
std::string FileFingerprint(const fs::path& file, const std::string& folder) {
  if (!fs::exists(file)) return "-";
  std::string bytes = asmtest::ReadFile(file);
  const std::string fixed = "/tmp/vwid-XXXXXX";
  ReplaceAll(bytes, folder, fixed);
  ReplaceAll(bytes, Upper(folder), Upper(fixed));
  return Fingerprint(bytes);
}

TEST(IdenticalOutputs, WholeAssembliesKeepEveryByte) {
  const fs::path fixtures = fs::path(__FILE__).parent_path() / "outputs";
  setenv("TZ", "UTC", 1);
  tzset();
  for (const OutputCase& c : kCases) {
    // A folder name of fixed length keeps the texts that hold it alike.
    char pattern[] = "/tmp/vwid-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    for (const auto& entry : fs::directory_iterator(fixtures)) fs::copy(entry.path(), folder);
    assembler::ResetAssembler();
    assembler::SetAssemblyClock(1700000000);
    std::vector<std::string> args = c.options;
    args.push_back(folder + "/" + c.source);
    assembler::AssembleCommandLine(args);
    const fs::path stem = fs::path(folder) / fs::path(c.source).stem();
    auto file = [&](const char* extension) { return FileFingerprint(stem.string() + extension, folder); };
    const std::string got[] = {file(".HEX"), file(".LST"), file(".ERR"), file(".COD"), file(".XRF")};
    const char* want[] = {c.hex, c.lst, c.err, c.cod, c.xrf};
    const char* names[] = {"HEX", "LST", "ERR", "COD", "XRF"};
    for (int i = 0; i < 5; ++i)
      EXPECT_EQ(got[i], want[i]) << c.source << " " << c.options[3] << " " << names[i];
    assembler::ResetAssembler();
    fs::remove_all(folder);
  }
}

}  // namespace
