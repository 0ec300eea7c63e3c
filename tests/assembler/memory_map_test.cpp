// Memory maps: RAM and ROM validity, the program usage bitmap and the text of
// the list file's memory usage map.
#include <gtest/gtest.h>

#include "assembler/code_image.h"
#include "assembler/memory_map.h"

namespace assembler {
namespace {

// Drives the memory maps directly, without assembling any source. The address checks return an
// optional report that stays empty for a valid address, and the setters return true when the limit
// was already set in the pass. Usage is followed from single marked bytes to merged runs, and from
// stored code words to the rows and totals printed in the list file.
TEST(MemoryMaps, RamMapFollowsMaxramAndBadram) {
  MemoryMaps maps;
  EXPECT_FALSE(maps.CheckRegisterAddress(0x45).has_value()) << "without __MAXRAM nothing is invalid";
  EXPECT_FALSE(maps.CheckRegisterAddress(5000).has_value());
  EXPECT_FALSE(maps.SetMaxRam(0xFF));
  // Sixteen registers, 0x40 to 0x4F, are taken out one at a time; 0x3F just below them must stay
  // valid.
  for (int a = 0x40; a <= 0x4F; ++a) maps.ClearRamMapBit(a);
  ASSERT_TRUE(maps.CheckRegisterAddress(0x45).has_value());
  EXPECT_EQ(maps.CheckRegisterAddress(0x45)->code, 219);
  EXPECT_FALSE(maps.CheckRegisterAddress(0x3F).has_value());
  EXPECT_TRUE(maps.CheckRegisterAddress(0x100).has_value()) << "above __MAXRAM";
  EXPECT_TRUE(maps.CheckRegisterAddress(-1).has_value());
  // The repeated setting also rebuilds the map, so 0x45, cleared above, is valid again. ResetPass
  // then returns the setting to -1, and the next call counts as a first one.
  EXPECT_TRUE(maps.SetMaxRam(0xFF)) << "second __MAXRAM in the pass";
  EXPECT_FALSE(maps.CheckRegisterAddress(0x45).has_value());
  maps.ResetPass();
  EXPECT_EQ(maps.MaxRamSetting(), -1);
  EXPECT_FALSE(maps.SetMaxRam(0x7F));
}

TEST(MemoryMaps, RomChecks) {
  MemoryMaps maps;
  EXPECT_FALSE(maps.CheckProgramAddress(0x5000).has_value());
  maps.SetMaxRom(0x3FF);
  EXPECT_EQ(maps.CheckProgramAddress(0x400)->code, 228);
  EXPECT_FALSE(maps.CheckProgramAddress(0x3FF).has_value());
  maps.AddBadRomRange(0x100, 0x1FF);
  // The two ranges overlap from 0x180 to 0x1FF. Both ends are inclusive, so 0x300 is the first
  // good address after them.
  maps.AddBadRomRange(0x180, 0x2FF);
  EXPECT_TRUE(maps.CheckProgramAddress(0x180).has_value());
  EXPECT_FALSE(maps.CheckProgramAddress(0x300).has_value());
  EXPECT_TRUE(maps.SetMaxRom(0x3FF));
  EXPECT_FALSE(maps.CheckProgramAddress(0x180).has_value()) << "__MAXROM empties the bad-ROM list";
}

TEST(ProgramUsage, MarksRowsAndRuns) {
  ProgramUsageMap map;
  EXPECT_FALSE(map.Mark(127));
  // Mark returns whether the address was already marked, which is how a second write to one place
  // can be noticed.
  EXPECT_TRUE(map.Mark(127));
  EXPECT_TRUE(map.AnyUsed(0, 128)) << "only the last byte of the row is used";
  EXPECT_FALSE(map.AnyUsed(128, 128));
  EXPECT_TRUE(map.AnyUsed(127, 0)) << "at least one map byte is examined";
  // Marks the sixteen bytes 200 to 215, starting on a multiple of eight (8 * 25), so the eight
  // bytes from 200 are all used.
  for (std::uint32_t a = 200; a < 216; ++a) map.Mark(a);
  EXPECT_TRUE(map.EightBytesUsed(200));
  EXPECT_TRUE(map.EightBytesFree(0));
  // The last address has no successor to end its run, so Runs must close it at the top of the
  // range.
  map.Mark(0xFFFF);
  const auto runs = map.Runs();
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], (std::pair<std::uint16_t, std::uint16_t>{127, 127}));
  EXPECT_EQ(runs[1], (std::pair<std::uint16_t, std::uint16_t>{200, 215}));
  EXPECT_EQ(runs[2], (std::pair<std::uint16_t, std::uint16_t>{0xFFFF, 0xFFFF}));
  ProgramUsageMap full;
  for (std::uint32_t a = 0; a < 0x10000; ++a) full.Mark(a);
  ASSERT_EQ(full.Runs().size(), 1u);
  EXPECT_EQ(full.Runs()[0].second, 0xFFFF);
}

TEST(MemoryUsageMap, RowsAndCounts) {
  CodeImage image;
  StoreContext ctx;
  ctx.coreKind = kCore14;
  ctx.maxRom = 0x3FF;
  ctx.configOrId = false;
  std::uint32_t lc = 0;
  // Each call returns the next location counter, which is fed back in. 45 words fill two groups of
  // 16 and 13 places of the third.
  for (int i = 0; i < 45; ++i) lc = image.StoreCodeWord(lc, 0x3FFF, ctx).locationCounter;
  ctx.configOrId = true;
  image.StoreCodeWord(0x2007 * 2, 0x3FF1, ctx);
  const MemoryUsageMapText map = BuildMemoryUsageMap(image, kCore14, 0x3FF);
  ASSERT_EQ(map.rowLines.size(), 2u);
  EXPECT_EQ(map.rowLines[0],
            "0000 : XXXXXXXXXXXXXXXX XXXXXXXXXXXXXXXX XXXXXXXXXXXXX--- ----------------");
  EXPECT_EQ(map.rowLines[1],
            "2000 : -------X-------- ---------------- ---------------- ----------------");
  EXPECT_EQ(map.usedCount, 45) << "the configuration word lies above the program memory";
  EXPECT_EQ(MemoryUsedLine(kCore14, 45), "Program Memory Words Used:    45");
  // 0x3FF is the last address, not the size: 1024 words less 45 leaves 979.
  EXPECT_EQ(MemoryFreeLine(kCore14, 45, 0x3FF), "Program Memory Words Free:   979");
  EXPECT_EQ(MemoryUsedLine(kCoreEnhanced, 6), "Program Memory Bytes Used:     6");
  EXPECT_FALSE(MemoryFreeLine(kCore16a, 6, 0x7FFF).has_value());
  EXPECT_EQ(MemoryUsedLine(kCoreEeprom8, 3), "Memory Bytes Used:     3");
  EXPECT_TRUE(BuildMemoryUsageMap(CodeImage{}, kCore14, 0x3FF).rowLines.empty());
}

TEST(MemoryUsageMap, ByteAddressedRowsCountBytes) {
  CodeImage image;
  StoreContext ctx;
  ctx.coreKind = kCoreEnhanced;
  ctx.maxRom = 0x7FFF;
  // On this core a map place is one byte, so a single word at 0x40 gives two X marks and a count
  // of 2.
  image.StoreCodeWord(0x40, 0x1234, ctx);
  const auto map = BuildMemoryUsageMap(image, kCoreEnhanced, 0x7FFF);
  ASSERT_EQ(map.rowLines.size(), 1u);
  EXPECT_EQ(map.rowLines[0],
            "0040 : XX-------------- ---------------- ---------------- ----------------");
  EXPECT_EQ(map.usedCount, 2);
}

}  // namespace
}  // namespace assembler
