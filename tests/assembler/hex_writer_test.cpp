// HEX file writers: golden records for small images in every format.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/hex_writer.h"
#include "assembler/list_file.h"

namespace assembler {
namespace {

namespace fs = std::filesystem;

// Stores words (pass 2) at word addresses of a word-addressed core.
CodeImage ImageOf(int core, const std::vector<std::pair<std::uint32_t, std::uint32_t>>& words,
                  int hexFormat = kInhx32) {
  CodeImage image;
  StoreContext ctx;
  ctx.coreKind = core;
  // A limit far above the addresses used here keeps range checks out of these tests.
  ctx.maxRom = 0x7FFFFF;
  ctx.hexFormat = hexFormat;
  for (const auto& [address, word] : words) {
    // Location counters are in bytes. Word 0x2007 of a 14-bit core is stored at 0x400E, while an
    // enhanced-core address is a byte address already and passes unchanged.
    const std::uint32_t lc = core == kCoreEnhanced ? address : address * 2;
    image.StoreCodeWord(lc, word, ctx);
  }
  return image;
}

// Comparing one joined text makes a missing or extra record fail as well, and a mismatch prints
// both whole listings.
std::string Joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\n";
  return s;
}

// Binary mode keeps the CR LF pairs that the tests compare. A file that can't be opened reads as
// an empty string.
std::string ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The first number of each pair in words is a word address, except for kCoreEnhanced, where it is
// a byte address. The records carry no line ends.
struct GoldenCase {
  const char* name;
  int core;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> words;
  int format;
  std::vector<std::string> records;
};

TEST(HexWriter, GoldenRecords) {
  // In the first case the bytes 06 05 30 85 00 03 28 add up to 0xEB, and the checksum 15 brings
  // the sum to 0x100. Rows are 16 bytes, so words 7 and 8 (bytes 0x0E and 0x10) need two records
  // although they touch. INHX16 counts and addresses in words instead. The S1 checksum is the
  // complement of the sum: 05 + 05 + 28 is 0x32, giving CD.
  const std::vector<GoldenCase> cases = {
      {"3 words at 0 and 1 at 0x10, INHX8M", kCore14,
       {{0, 0x3005}, {1, 0x0085}, {2, 0x2803}, {0x10, 0x0008}}, kInhx8m,
       {":0600000005308500032815", ":020020000800D6", ":00000001FF"}},
      {"config word at 0x2007 and EEPROM at 0x2100", kCore14,
       {{0x2007, 0x3FF1}, {0x2100, 0x0041}}, kInhx8m,
       {":02400E00F13F80", ":0242000041007B", ":00000001FF"}},
      {"two runs in one row give two records", kCore14,
       {{0, 0x1234}, {4, 0x1234}}, kInhx8m,
       {":020000003412B8", ":020008003412B0", ":00000001FF"}},
      {"a run crossing a row boundary is split", kCore14,
       {{7, 0x1234}, {8, 0x1234}}, kInhx8m,
       {":02000E003412AA", ":020010003412A8", ":00000001FF"}},
      {"INHX32 starts with page 0's address record", kCore14,
       {{0, 0x2805}}, kInhx32,
       {":020000040000FA", ":020000000528D1", ":00000001FF"}},
      {"INHX32 with code only in page 1", kCoreEnhanced,
       {{0x10000, 0x1234}}, kInhx32,
       {":020000040000FA", ":020000040001F9", ":020000003412B8", ":00000001FF"}},
      {"INHX16 writes words high byte first", kCore14,
       {{0, 0x2805}}, kInhx16,
       {":010000002805D2", ":00000001FF"}},
      {"INHX16 uses word addresses", kCore14,
       {{0x2007, 0x3FF1}}, kInhx16,
       {":012007003FF1A8", ":00000001FF"}},
      {"INHX8S low bytes", kCore14,
       {{0, 0x3005}, {1, 0x0085}}, kInhx8sLow,
       {":02000000058574", ":00000001FF"}},
      {"INHX8S high bytes", kCore14,
       {{0, 0x3005}, {1, 0x0085}}, kInhx8sHigh,
       {":020000003000CE", ":00000001FF"}},
      {"S1 records", kCore14,
       {{0, 0x2805}}, kS1,
       {"S0080000542E41534D94", "S10500000528CD", "S9030000FC"}},
      {"empty image, INHX8M", kCore14, {}, kInhx8m, {":00000001FF"}},
  };
  HexWriteOptions options;
  // The name shows up in the S0 record, where 54 2E 41 53 4D spells T.ASM.
  options.sourceName = "T.ASM";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const CodeImage image = ImageOf(c.core, c.words);
    EXPECT_EQ(Joined(HexRecords(image, c.format, options)), Joined(c.records));
  }
}

TEST(HexWriter, AsciiDumpPagesHold49DataLines) {
  // The dump's header prints date and time, so both the zone and the clock are fixed.
  setenv("TZ", "UTC", 1);
  tzset();
  SetAssemblyClock(1797256800);  // 14 Dec 2026 14:00:00 UTC
  std::vector<std::pair<std::uint32_t, std::uint32_t>> words;
  // A row shows 32 bytes, which is 16 words, so 50 rows need 800 words: one row more than a page
  // holds.
  for (std::uint32_t a = 0; a < 50 * 16; ++a) words.push_back({a, 0x3441});  // 50 full rows
  HexWriteOptions options;
  options.sourceName = "C:\\WORK\\T.ASM";
  const auto lines = HexRecords(ImageOf(kCore14, words), kAsciiDump, options);
  // Stopping here on a short result keeps the indexing below in bounds. The sum is page 1's
  // header, 49 rows, a form feed, the second header, one row and a closing empty line: 68 in
  // total.
  ASSERT_GE(lines.size(), 8u + 49 + 1 + 8 + 1 + 1);
  EXPECT_EQ(lines[0], "");
  EXPECT_EQ(lines[1], "Source File : C:\\WORK\\T.ASM");
  EXPECT_EQ(lines[2], "Date        : 14-Dec-26");
  EXPECT_EQ(lines[3], "Time        : 2:00 p.m.");
  EXPECT_EQ(lines[4], "Version     : 03.10 Released     ");
  EXPECT_EQ(lines[5], "Notice      : ");
  EXPECT_EQ(lines[6], "Page Number : 1");
  EXPECT_EQ(lines[7], "");
  // 0x3441 is stored as 41 34, which the text column shows as A4.
  const std::string row = "41 34 41 34 41 34 41 34 41 34 41 34 41 34 41 34  "
                          "41 34 41 34 41 34 41 34 41 34 41 34 41 34 41 34   "
                          "A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4A4";
  EXPECT_EQ(lines[8], "0000 0000  " + row);
  // Row 48 starts at byte 48 * 32 = 0x600.
  EXPECT_EQ(lines[8 + 48], "0000 0600  " + row);
  EXPECT_EQ(lines[8 + 49], "\f");
  EXPECT_EQ(lines[8 + 49 + 7], "Page Number : 2");
  // Page 2's header starts at index 58, so the last row is at 66 and carries address 49 * 32 =
  // 0x620.
  EXPECT_EQ(lines[8 + 49 + 9], "0000 0620  " + row);
  EXPECT_EQ(lines.back(), "");
  EXPECT_EQ(lines.size(), 8u + 49 + 1 + 8 + 1 + 1);
  // The clock setting outlives the test body, so it is undone here.
  ResetAssemblyClock();
}

TEST(HexWriter, AsciiDumpShowsWholeRowAndBlanksControlCharacters) {
  const auto lines = HexRecords(ImageOf(kCore14, {{1, 0x0A41}}), kAsciiDump, {});
  ASSERT_EQ(lines.size(), 10u);
  // Word 1 gives bytes 41 0A at offsets 2 and 3. The unused word before it prints as 00 00, and in
  // the text both zeros and the 0A turn into blanks.
  EXPECT_EQ(lines[8].substr(0, 20), "0000 0000  00 00 41 ");
  EXPECT_EQ(lines[8].substr(lines[8].size() - 32, 4), "  A ");
}

class HexFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("hexw_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(HexFiles, ExtensionsAndSplitFiles) {
  const CodeImage image = ImageOf(kCore14, {{0, 0x3005}, {1, 0x0085}});
  ASSERT_TRUE(WriteHexFile(image, kInhx8m, dir / "PROG"));
  EXPECT_EQ(ReadFile(dir / "PROG.HEX"), ":040000000530850042\r\n:00000001FF\r\n");
  // One call with the low-byte format writes both halves, .HXL and .HXH.
  ASSERT_TRUE(WriteHexFile(image, kInhx8sLow, dir / "SPLIT"));
  EXPECT_EQ(ReadFile(dir / "SPLIT.HXL"), ":02000000058574\r\n:00000001FF\r\n");
  EXPECT_EQ(ReadFile(dir / "SPLIT.HXH"), ":020000003000CE\r\n:00000001FF\r\n");
  ASSERT_TRUE(WriteHexFile(image, kAsciiDump, dir / "DUMP"));
  EXPECT_TRUE(fs::exists(dir / "DUMP.ASC"));
  // A name with an extension keeps it.
  ASSERT_TRUE(WriteHexFile(image, kInhx32, dir / "OUT.H"));
  EXPECT_TRUE(fs::exists(dir / "OUT.H"));
}

TEST_F(HexFiles, FailedWriteLeavesNoFileAndReportsFailure) {
  const CodeImage image = ImageOf(kCore14, {{0, 0x3005}});
  // The parent folder doesn't exist, and the writer must fail without creating it.
  EXPECT_FALSE(WriteHexFile(image, kInhx8m, dir / "missing" / "PROG"));
  EXPECT_FALSE(fs::exists(dir / "missing"));
  // An unsupported format number must fail before PROG.HEX is left behind.
  EXPECT_FALSE(WriteHexFile(image, 7, dir / "PROG"));
  EXPECT_FALSE(fs::exists(dir / "PROG.HEX"));
}

// Matching is case-sensitive and an unknown keyword gives an empty optional. INTEL is a second
// name for INHX8M, and INHX8S maps to the low-byte format.
TEST(HexWriter, FormatKeywords) {
  EXPECT_EQ(HexFormatFromKeyword("INHX32"), kInhx32);
  EXPECT_EQ(HexFormatFromKeyword("INTEL"), kInhx8m);
  EXPECT_EQ(HexFormatFromKeyword("INHX8M"), kInhx8m);
  EXPECT_EQ(HexFormatFromKeyword("INHX8S"), kInhx8sLow);
  EXPECT_EQ(HexFormatFromKeyword("INHX16"), kInhx16);
  EXPECT_EQ(HexFormatFromKeyword("S1"), kS1);
  EXPECT_EQ(HexFormatFromKeyword("ASCII"), kAsciiDump);
  EXPECT_FALSE(HexFormatFromKeyword("inhx32").has_value());
  EXPECT_FALSE(HexFormatFromKeyword("S2").has_value());
}

}  // namespace
}  // namespace assembler
