// The code image behind StoreCodeWord and the symbolic-debug (.COD) file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "assembler/code_image.h"
#include "assembler/list_file.h"

namespace assembler {
namespace {

namespace fs = std::filesystem;

// Report codes joined by spaces, each with its argument in parentheses if it has one, in the order
// reported: two reports 118 with the argument 0010 give "118(0010) 118(0010)". No reports give "",
// so a comparison with "" checks that nothing was reported.
std::string Codes(const std::vector<AsmReport>& reports) {
  std::string s;
  for (const auto& r : reports) s += (s.empty() ? "" : " ") + std::to_string(r.code) + (r.argument.empty() ? "" : "(" + r.argument + ")");
  return s;
}

// Only three fields are set here; the rest keep their defaults, and a test that needs another
// changes the returned copy. For kCore14 maxRom is a word address: with 0x7FF, word 0x800 is the
// first one too high.
StoreContext Ctx(int core, std::int32_t maxRom = 0x7FF, int hex = kInhx8m) {
  StoreContext c;
  c.coreKind = core;
  c.maxRom = maxRom;
  c.hexFormat = hex;
  return c;
}

// The location counter counts bytes, so a word stored at 0 moves it to 2 and 0x2805 lies as 05 28.
TEST(CodeImage, StoresWordsLowByteFirstAndAdvances) {
  CodeImage image;
  StoreOutcome o = image.StoreCodeWord(0, 0x2805, Ctx(kCore14));
  EXPECT_EQ(o.locationCounter, 2u);
  EXPECT_TRUE(o.bytesStored);
  EXPECT_EQ(image.ByteAt(0), 0x05);
  EXPECT_EQ(image.ByteAt(1), 0x28);
  // The 16-bit EEPROM kind stores high byte first, the 8-bit kind one byte.
  image.StoreCodeWord(0x10, 0xABCD, Ctx(kCoreEeprom16));
  EXPECT_EQ(image.ByteAt(0x10), 0xAB);
  o = image.StoreCodeWord(0x20, 0x1EE, Ctx(kCoreEeprom8));
  EXPECT_EQ(o.locationCounter, 0x21u);
  EXPECT_EQ(image.ByteAt(0x20), 0xEE);
  EXPECT_FALSE(image.IsUsed(0x21));
}

TEST(CodeImage, PassOneOnlyAdvances) {
  CodeImage image;
  StoreContext c = Ctx(kCore14);
  // Without pass 2 the counter must still move as it would when storing, but the image stays
  // empty.
  c.pass2 = false;
  const StoreOutcome o = image.StoreCodeWord(0, 0x2805, c);
  EXPECT_EQ(o.locationCounter, 2u);
  EXPECT_FALSE(o.bytesStored);
  EXPECT_TRUE(image.Empty());
}

TEST(CodeImage, OverwriteReportsEachByteAndKeepsTheNewValue) {
  CodeImage image;
  image.StoreCodeWord(0x20, 0x1111, Ctx(kCore14));
  const StoreOutcome o = image.StoreCodeWord(0x20, 0x2222, Ctx(kCore14));
  // One report for each of the word's two bytes. Both carry the word address in hex: bytes 0x20
  // and 0x21 belong to word 0x10.
  EXPECT_EQ(Codes(o.reports), "118(0010) 118(0010)");
  EXPECT_EQ(image.ByteAt(0x20), 0x22);
}

TEST(CodeImage, AddressChecks) {
  // lc and next are byte addresses, so the rows write word addresses times 2. An address reported
  // as 220 still advances the counter (0x1000 to 0x1002), while one refused with 133 leaves it
  // where it was.
  struct Row { const char* name; int core; std::uint32_t lc; int hex; bool config; const char* reports; std::uint32_t next; };
  // In the wrapping row the counter would reach 0x20002; a word core keeps 2 of it and adds report
  // 117, while the enhanced core keeps the whole value.
  const std::vector<Row> rows = {
      {"above program memory", kCore14, 0x800 * 2, kInhx8m, false, "220", 0x1002},
      {"configuration word", kCore14, 0x2007 * 2, kInhx8m, true, "", 0x4010},
      {"EEPROM data window", kCore14, 0x2100 * 2, kInhx8m, false, "", 0x4202},
      {"past the EEPROM window", kCore14, 0x2180 * 2, kInhx8m, false, "220", 0x4302},
      {"page 1 needs a wide format", kCore14, 0x10000, kInhx8m, true, "133", 0x10000},
      {"page 1 with INHX16", kCore14, 0x10000, kInhx16, true, "", 0x10002},
      {"page 2 needs INHX32", kCore14, 0x20000, kInhx16, true, "133", 0x20000},
      {"page 2 wraps on word cores", kCore14, 0x20000, kInhx32, false, "220 117", 2},
      {"page 2 on the enhanced core", kCoreEnhanced, 0x20000, kInhx32, false, "220", 0x20002},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    CodeImage image;
    StoreContext c = Ctx(r.core, 0x7FF, r.hex);
    // The data window starts at word 0x2100, so a last offset of 0x7F ends it at 0x217F and makes
    // 0x2180 the first word past it.
    c.eepromLastOffset = 0x7F;
    c.configOrId = r.config;
    const StoreOutcome o = image.StoreCodeWord(r.lc, 0x3FFF, c);
    EXPECT_EQ(Codes(o.reports), r.reports);
    EXPECT_EQ(o.locationCounter, r.next);
  }
}

TEST(CodeImage, BadRomIsCheckedForStoredWords) {
  MemoryMaps maps;
  maps.SetMaxRom(0x7FF);
  maps.AddBadRomRange(0x10, 0x1F);
  CodeImage image;
  StoreContext c = Ctx(kCore14);
  c.maps = &maps;
  // The bad range is given in word addresses: byte address 0x20 is word 0x10, its first word, and
  // the next line's word 0x20 lies just past its end at 0x1F.
  EXPECT_EQ(Codes(image.StoreCodeWord(0x10 * 2, 0, c).reports), "228");
  EXPECT_EQ(Codes(image.StoreCodeWord(0x20 * 2, 0, c).reports), "");
}

TEST(CodeImage, PagesInOpeningOrderAndTooManyPages) {
  CodeImage image;
  StoreContext c = Ctx(kCoreEnhanced, 0x7FFFFF, kInhx32);
  image.StoreCodeWord(0x30000, 1, c);
  image.StoreCodeWord(0x10000, 2, c);
  image.StoreCodeWord(0x30002, 3, c);
  // A page is the address above its low 16 bits. Page 0 leads the order though nothing was stored
  // in it, and the second store into page 3 adds no entry.
  EXPECT_EQ(image.PageOrder(), (std::vector<std::uint16_t>{0, 3, 1}));
  std::vector<AsmReport> reports;
  // Three pages are open already, so pages 4 to 64 fill the 64 places and pages 65 to 69 are
  // refused.
  for (std::uint32_t p = 4; p < 70; ++p) image.StoreCodeByte(p << 16, 1, reports);
  EXPECT_EQ(image.PageOrder().size(), 64u);
  EXPECT_EQ(Codes(reports).substr(0, 3), "102");
}

// Reads the .COD file's blocks.
struct Cod {
  std::string bytes;
  // The pointer goes into bytes and is not checked against its size, so tests assert the block
  // count or a nonzero block number before relying on one.
  const std::uint8_t* Block(int n) const { return reinterpret_cast<const std::uint8_t*>(bytes.data()) + n * 512; }
  // Low byte first.
  int U16(int block, int at) const { return Block(block)[at] | (Block(block)[at + 1] << 8); }
  // Reads a length byte at `at`, then that many characters after it.
  std::string Str(int block, int at) const { return std::string(reinterpret_cast<const char*>(Block(block) + at + 1), Block(block)[at]); }
  int Blocks() const { return static_cast<int>(bytes.size() / 512); }
};

class CodFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The directory's date and time are compared as text and number below, so the zone is fixed
    // along with the clock; tzset makes the new TZ take effect.
    setenv("TZ", "UTC", 1);
    tzset();
    SetAssemblyClock(1797256800);  // 14 Dec 2026 14:00 UTC
    // The process id keeps test processes running side by side from sharing a file.
    path = fs::temp_directory_path() / ("cod_" + std::to_string(::getpid()) + ".COD");
  }
  void TearDown() override {
    fs::remove(path);
    ResetAssemblyClock();
  }
  Cod Write(const CodeImage& image, const CodFileInfo& info) {
    // EXPECT rather than ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(image.WriteCodFile(path, info));
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return {ss.str()};
  }
  fs::path path;
};

TEST_F(CodFile, DirectoryCodeAndMapBlocks) {
  CodeImage image;
  std::uint32_t lc = 0;
  // Each store starts at the counter the last one returned: 0, 2, 4, leaving bytes 0 to 5 in use.
  for (std::uint32_t w : {0x3005u, 0x0085u, 0x2803u}) lc = image.StoreCodeWord(lc, w, Ctx(kCore14)).locationCounter;
  std::vector<AsmReport> reports;
  image.FinishCodeImage(reports);
  EXPECT_TRUE(reports.empty());
  CodFileInfo info;
  info.sourceName = "C:\\WORK\\TEST.ASM";
  info.processorName = "1QB02";
  info.sourceFiles = {"C:\\WORK\\TEST.ASM", "C:\\INC\\P1QB02.LTW"};
  // MYMACRO is here to be left out: COUNT must follow START directly in both symbol tables.
  info.symbols = {{"START", 46, 0}, {"MYMACRO", 63, 0}, {"COUNT", 47, 0x1234}};
  info.listLines = {{0, 255, 0, 6}, {0, 0x80, 1, 0}};
  const Cod cod = Write(image, info);
  ASSERT_EQ(cod.Blocks(), 7);  // directory, code, map, short, long symbols, files, lines
  EXPECT_EQ(cod.U16(0, 0), 1);                      // code block of bytes 0-511
  EXPECT_EQ(cod.Str(0, 256), "C:\\WORK\\TEST.ASM");
  EXPECT_EQ(cod.Str(0, 320), "14Dec26");
  // Hours times 100 plus minutes: 14:00.
  EXPECT_EQ(cod.U16(0, 328), 1400);
  EXPECT_EQ(cod.Str(0, 330), "03.10 Released     ");
  EXPECT_EQ(cod.Str(0, 350), "VORNE");
  EXPECT_EQ(cod.Block(0)[438], 4);
  EXPECT_EQ(cod.U16(0, 441), 0);                    // no next page
  EXPECT_EQ(cod.U16(0, 443), 2);
  EXPECT_EQ(cod.U16(0, 445), 2);
  EXPECT_EQ(cod.Str(0, 453), "1QB02");
  EXPECT_EQ(cod.Block(1)[0], 0x05);
  EXPECT_EQ(cod.Block(1)[5], 0x28);
  // A run is a pair of 16-bit offsets, first and last byte, the last one included.
  EXPECT_EQ(cod.U16(2, 0), 0);                      // run 0..5, then the terminator
  EXPECT_EQ(cod.U16(2, 2), 5);
  EXPECT_EQ(cod.U16(2, 6), 0);
  // Short symbols: macros skipped, 12-character names, value low 16 bits.
  EXPECT_EQ(cod.U16(0, 426), 3);
  EXPECT_EQ(cod.U16(0, 428), 3);
  EXPECT_EQ(cod.Str(3, 0), "START");
  // Short entries are 16 bytes each: the length, 12 characters, the kind at 13 and the value at
  // 14.
  EXPECT_EQ(cod.Str(3, 16), "COUNT");
  EXPECT_EQ(cod.Block(3)[16 + 13], 47);
  EXPECT_EQ(cod.U16(3, 16 + 14), 0x1234);
  // Long symbols: value most significant byte first.
  EXPECT_EQ(cod.U16(0, 462), 4);
  EXPECT_EQ(cod.Str(4, 0), "START");
  // Long entries vary with the name: START takes its length byte, 5 characters, 2 bytes for the
  // kind and 4 for the value, so COUNT starts at 12.
  EXPECT_EQ(cod.Str(4, 12), "COUNT");
  EXPECT_EQ(cod.Block(4)[12 + 6], 47);
  EXPECT_EQ(cod.Block(4)[12 + 8], 0x00);
  EXPECT_EQ(cod.Block(4)[12 + 10], 0x12);
  EXPECT_EQ(cod.Block(4)[12 + 11], 0x34);
  EXPECT_EQ(cod.U16(0, 430), 5);
  EXPECT_EQ(cod.Str(5, 64), "C:\\INC\\P1QB02.LTW");
  EXPECT_EQ(cod.U16(0, 434), 6);
  EXPECT_EQ(cod.Block(6)[1], 255);
  EXPECT_EQ(cod.U16(6, 4), 6);
  // Line entries take 6 bytes, so this is the second byte of the second entry.
  EXPECT_EQ(cod.Block(6)[7], 0x80);
  EXPECT_EQ(cod.U16(6, 8), 1);
}

TEST_F(CodFile, CodeOnlyInPageOneStillHasPageZerosDirectory) {
  CodeImage image;
  image.StoreCodeWord(0x10000, 0x1234, Ctx(kCoreEnhanced, 0x1FFFF, kInhx32));
  std::vector<AsmReport> reports;
  image.FinishCodeImage(reports);
  const Cod cod = Write(image, {});
  // Leaving page 0 writes its (empty) map first: block 0 page 0's directory,
  // 1 its map, 2 page 1's directory, 3 the code block, 4 page 1's map.
  EXPECT_EQ(cod.U16(0, 441), 2);
  EXPECT_EQ(cod.U16(0, 443), 1);
  EXPECT_EQ(cod.U16(1, 2), 0);
  EXPECT_EQ(cod.U16(2, 439), 1);
  EXPECT_EQ(cod.U16(2, 0), 3);
  EXPECT_EQ(cod.U16(2, 441), 0);
  EXPECT_EQ(cod.U16(2, 443), 4);
  // The stored word fills offsets 0 and 1 of its page; the map holds offsets within the page, not
  // whole addresses.
  EXPECT_EQ(cod.U16(4, 2), 1);
}

TEST_F(CodFile, ReturningToAPageKeepsTheChainInOpeningOrder) {
  CodeImage image;
  StoreContext c = Ctx(kCoreEnhanced, 0x7FFFFF, kInhx32);
  image.StoreCodeWord(0x10000, 1, c);  // page 1
  image.StoreCodeWord(0x00000, 2, c);  // back to page 0
  image.StoreCodeWord(0x20000, 3, c);  // page 2
  std::vector<AsmReport> reports;
  image.FinishCodeImage(reports);
  const Cod cod = Write(image, {});
  const int page1 = cod.U16(0, 441);
  // 0 means no next page; following it would read page 0's directory again.
  ASSERT_NE(page1, 0);
  EXPECT_EQ(cod.U16(page1, 439), 1);
  const int page2 = cod.U16(page1, 441);
  ASSERT_NE(page2, 0);
  EXPECT_EQ(cod.U16(page2, 439), 2);
}

TEST_F(CodFile, A127RunPageFillsOneMapBlock) {
  CodeImage image;
  // Two bytes in every eight leave gaps, so no runs merge. 127 runs of 4 bytes make 508, and the
  // 4-byte terminator fills the 512-byte block exactly.
  for (std::uint32_t i = 0; i < 127; ++i) image.StoreCodeWord(i * 8, 0x1111, Ctx(kCore14));
  std::vector<AsmReport> reports;
  image.FinishCodeImage(reports);
  const Cod cod = Write(image, {});
  EXPECT_EQ(cod.U16(0, 443), cod.U16(0, 445));
  EXPECT_EQ(image.Runs(0).size(), 127u);
}

TEST_F(CodFile, ReopenedPageWithMoreRunsIsTooFragmented) {
  CodeImage image;
  StoreContext c = Ctx(kCoreEnhanced, 0x7FFFFF, kInhx32);
  image.StoreCodeWord(0, 1, c);
  std::vector<AsmReport> reports;
  image.StoreCodeByte(0x10000, 1, reports);  // leave page 0: its map takes one block
  // 199 single bytes, each apart from the next, join the run at 0: 200 runs need 800 bytes of map,
  // more than the one block taken when page 0 was left.
  for (std::uint32_t i = 1; i < 200; ++i) image.StoreCodeByte(i * 4, 1, reports);
  image.FinishCodeImage(reports);
  EXPECT_EQ(Codes(reports), "119");
}

TEST_F(CodFile, DebugMessagesMostSignificantByteFirst) {
  CodeImage image;
  image.AddDebugMessage(0x1234, 'a', "x > 3");
  std::vector<AsmReport> reports;
  image.FinishCodeImage(reports);
  const Cod cod = Write(image, {});
  const int block = cod.U16(0, 466);
  ASSERT_NE(block, 0);
  // First and last message block are the same: one block holds them.
  EXPECT_EQ(cod.U16(0, 468), block);
  const std::uint8_t* b = cod.Block(block);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[2], 0x12);
  EXPECT_EQ(b[3], 0x34);
  EXPECT_EQ(b[4], 'a');
  EXPECT_EQ(cod.Str(block, 5), "x > 3");
}

TEST_F(CodFile, UnwritablePathFails) {
  CodeImage image;
  // The folder does not exist, and the write must return false rather than create it.
  EXPECT_FALSE(image.WriteCodFile(fs::temp_directory_path() / "no_such_dir_a2" / "X.COD", {}));
}

}  // namespace
}  // namespace assembler
