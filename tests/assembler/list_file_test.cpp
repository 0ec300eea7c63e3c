// The list file: page headers and paging, source lines, wrapping, the closing
// sections and the list-line table.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/list_file.h"
#include "platform/text_file.h"

namespace assembler {
namespace {

namespace fs = std::filesystem;

// Product text (21-character version), two blanks, the file name in 12 columns.
const std::string kHeader1 = "VORNE 03.10 Released" + std::string(7 + 2 + 4, ' ') +
                             "TEST.ASM   12-14-2026  14:00:00         PAGE  1";

// Each test gets an open list file in the second pass with a fixed clock, but no page yet: a test
// starts the first page itself with NewListPage. Output is read back through Text() or Lines(),
// which close the file, so listing calls belong before them. The entry table and the line count
// stay readable afterwards.
class ListFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Page headers show local time, so 14:00:00 needs a fixed zone as well as a fixed clock.
    setenv("TZ", "UTC", 1);
    tzset();
    SetAssemblyClock(1797256800);  // 14 Dec 2026 14:00:00 UTC
    path = fs::temp_directory_path() / ("list_" + std::to_string(::getpid()) + ".LST");
    ASSERT_TRUE(list.Open(path));
    // The header shows this as TEST.ASM, in capitals and without the folder.
    list.SetMainSourceName("C:\\WORK\\test.asm");
    // The first argument selects the pass that writes; PassOneWritesNothing passes false to
    // silence the file.
    list.ResetPass(true, true);
  }
  void TearDown() override {
    // Text() may have closed the list already, so Close() has to accept a second call.
    list.Close();
    fs::remove(path);
    ResetAssemblyClock();
  }
  std::string Text() {
    // Closing first brings buffered lines to disk before the file is read.
    list.Close();
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> Lines() { return platform::SplitLines(Text()); }
  fs::path path;
  ListFile list;
};

TEST_F(ListFileTest, PageHeader) {
  list.SetTitle("My Title");
  ASSERT_TRUE(list.NewListPage(0));
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], kHeader1);
  EXPECT_EQ(lines[1], "My Title");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "LOC  OBJECT CODE     LINE SOURCE TEXT");
  EXPECT_EQ(lines[4], "  VALUE");
  EXPECT_EQ(lines[5], "");
  EXPECT_EQ(list.LinesOnPage(), 6);
  // The six header lines share a single entry, whose address field holds their number.
  ASSERT_EQ(list.ListLineEntries().size(), 1u);
  EXPECT_EQ(list.ListLineEntries()[0].flags, 255);
  EXPECT_EQ(list.ListLineEntries()[0].address, 6);
}

TEST_F(ListFileTest, PagesHold59LinesAndLaterPagesStartWithFormFeed) {
  list.NewListPage(0);
  for (int i = 0; i < 60; ++i) list.ListLine("line " + std::to_string(i));
  const std::string text = Text();
  const auto lines = platform::SplitLines(text);
  EXPECT_EQ(lines[58], "line 52");
  EXPECT_EQ(lines[59].substr(0, 6), "\fVORNE");
  EXPECT_NE(lines[59].find("PAGE  2"), std::string::npos);
  EXPECT_EQ(lines[65], "line 53");
  EXPECT_EQ(lines.size(), 59u + 6 + 7);
}

TEST_F(ListFileTest, PageLengthZeroTurnsPagingOff) {
  list.SetPageLength(0);
  list.NewListPage(0);
  for (int i = 0; i < 200; ++i) list.ListLine("x");
  const std::string text = Text();
  EXPECT_EQ(text.find('\f'), std::string::npos);
  // Without paging there is one header: 6 + 200 lines.
  EXPECT_EQ(platform::SplitLines(text).size(), 206u);
}

TEST_F(ListFileTest, LongLinesWrapOrAreCut) {
  list.NewListPage(0);
  // The text is 132 characters long, the full line width, so the eight characters added below are
  // exactly what wraps or is cut.
  const std::string long140(132, 'a');
  list.ListLine(long140 + "bbbbbbbb");
  list.SetWrap(false);
  list.ListLine(long140 + "cccccccc");
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[6], long140);
  // The rest is indented by 28 columns, where source text starts: 22 for address and code, then
  // the line number and a blank.
  EXPECT_EQ(lines[7], std::string(28, ' ') + "bbbbbbbb");
  EXPECT_EQ(lines[8], long140);
}

TEST_F(ListFileTest, SourceLines) {
  list.NewListPage(0);
  list.BeginSourceLine(0, 12, 0x10);
  list.ListSourceLine("0010   3005 ", 12, "\tmovlw 5", false);
  list.BeginSourceLine(0, 13, 0x11);
  // Three code words fit beside the source. The other two go to a second line, indented by the
  // seven columns of the address.
  list.ListSourceLine("0011   0001 0002 0003 0004 0005 ", 13, "\tdata 1,2,3,4,5", false);
  list.BeginSourceLine(0, 14, 0x16);
  list.ListSourceLine("0016   0000 ", 14, "\tnop", true);
  list.BeginSourceLine(0, 15, 0x17);
  list.ListSourceLine("", 15, "; comment", false);
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[6], "0010   3005           00012 \tmovlw 5");
  EXPECT_EQ(lines[7], "0011   0001 0002 0003 00013 \tdata 1,2,3,4,5");
  EXPECT_EQ(lines[8], "       0004 0005 ");
  // For a line passed with true, an M stands in the last column of the line number field.
  EXPECT_EQ(lines[9], "0016   0000               M \tnop");
  EXPECT_EQ(lines[10], std::string(22, ' ') + "00015 ; comment");
  const auto& e = list.ListLineEntries();
  // One header entry, four source lines and one continuation line.
  ASSERT_EQ(e.size(), 6u);
  // 0x80 marks the first line and 0x10 means no code was stored. The code text alone doesn't clear
  // 0x10.
  EXPECT_EQ(e[1].flags, 0x90);
  EXPECT_EQ(e[1].lineNumber, 12);
  EXPECT_EQ(e[1].address, 0x10);
  EXPECT_EQ(e[3].flags, 0x10) << "continuation lines lose the first-line flag";
}

TEST_F(ListFileTest, CodeStoredClearsTheNoCodeFlag) {
  list.NewListPage(0);
  list.BeginSourceLine(0, 1, 0);
  // The note goes between BeginSourceLine, which starts the line's state, and ListSourceLine,
  // which records it: 0x90 loses 0x10 and becomes 0x80.
  list.NoteCodeStored();
  list.ListSourceLine("0000   3005 ", 1, "movlw 5", false);
  EXPECT_EQ(list.ListLineEntries().back().flags, 0x80);
}

TEST_F(ListFileTest, ReportLinesAppearWhileListingIsOff) {
  list.NewListPage(0);
  list.SetSourceListing(false);
  list.ListSourceLine("0000   3005 ", 1, "movlw 5", false);
  list.ListReportLine("Error[113]  : Symbol not previously defined (X)");
  // With source listing off even a new page is refused, which leaves six header lines and the
  // report.
  EXPECT_FALSE(list.NewListPage(0));
  const auto lines = Lines();
  ASSERT_EQ(lines.size(), 7u);
  EXPECT_EQ(lines[6], "Error[113]  : Symbol not previously defined (X)");
  EXPECT_EQ(list.ListLineEntries().back().flags, 18);
}

TEST_F(ListFileTest, PassOneWritesNothing) {
  list.ResetPass(false, true);
  EXPECT_FALSE(list.NewListPage(0));
  list.ListLine("x");
  EXPECT_EQ(Text(), "");
}

TEST_F(ListFileTest, ClosingSections) {
  list.NewListPage(0);
  CodeImage image;
  StoreContext ctx;
  ctx.coreKind = kCore14;
  ctx.maxRom = 0x3FF;
  std::uint32_t lc = 0;
  // The returned location counter is fed back in, so 45 consecutive words are filled from 0.
  for (int i = 0; i < 45; ++i) lc = image.StoreCodeWord(lc, 0x3FFF, ctx).locationCounter;
  list.BeginClosingSections();
  list.WriteSymbolTable({{"START", 0, 46, ""}, {"DELAY", 0, 63, ""}, {"LED", 0, 64, "PORTB,1"}});
  EXPECT_EQ(list.WriteMemoryMap(image, kCore14, 0x3FF), 45);
  list.WriteSummary({1, 2, 3, 4, 5});
  const std::string text = Text();
  const auto lines = platform::SplitLines(text);
  // Looks for a whole line anywhere in the file, so padding counts but the order of the sections
  // doesn't.
  auto has = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) != lines.end(); };
  EXPECT_TRUE(has("SYMBOL TABLE"));
  EXPECT_TRUE(has("  LABEL" + std::string(27, ' ') + "  VALUE "));
  EXPECT_TRUE(has("START" + std::string(29, ' ') + "00000000"));
  EXPECT_TRUE(has("DELAY" + std::string(29, ' ')));
  // Values start after 34 columns: LED and 31 blanks, or START and 29.
  EXPECT_TRUE(has("LED" + std::string(31, ' ') + "PORTB,1"));
  EXPECT_TRUE(has("MEMORY USAGE MAP ('X' = Used,  '-' = Unused)"));
  // A map row covers 64 words in groups of 16, and 45 is 16 + 16 + 13.
  EXPECT_TRUE(has("0000 : XXXXXXXXXXXXXXXX XXXXXXXXXXXXXXXX XXXXXXXXXXXXX--- ----------------"));
  EXPECT_TRUE(has("All other memory blocks unused."));
  EXPECT_TRUE(has("Program Memory Words Used:    45"));
  // The last address 0x3FF means 1024 words, and 1024 - 45 is 979.
  EXPECT_TRUE(has("Program Memory Words Free:   979"));
  EXPECT_TRUE(has("Errors   :     1"));
  EXPECT_TRUE(has("Warnings :     2 reported,     3 suppressed"));
  EXPECT_TRUE(has("Messages :     4 reported,     5 suppressed"));
  EXPECT_EQ(text.back(), '\f');
  EXPECT_EQ(list.ListLineEntries().back().flags, 2);
}

TEST_F(ListFileTest, EmptyProgramMemoryMap) {
  list.NewListPage(0);
  // An empty image still gets its count line.
  EXPECT_EQ(list.WriteMemoryMap(CodeImage{}, kCore14, 0x3FF), 0);
  const auto lines = Lines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Program Memory Words Used:     0"), lines.end());
}

TEST(ListFileCon, ConWritesNothing) {
  ListFile list;
  // Opening con: succeeds although there is no real file, so callers can't tell from Open() alone
  // whether a listing will be written.
  EXPECT_TRUE(list.Open("con:"));
  EXPECT_FALSE(list.IsRealFile());
  list.ResetPass(true, true);
  EXPECT_FALSE(list.NewListPage(0));
}

TEST(ListFileOpen, UncreatableFileFails) {
  ListFile list;
  // The parent folder is missing, so the file can't be created.
  EXPECT_FALSE(list.Open(fs::temp_directory_path() / "no_such_dir_a2" / "X.LST"));
}

TEST(ListAddress, ByAddressUnit) {
  // Unit 1 halves the byte counter to a word address, unit 2 prints it unhalved in six digits, and
  // unit 0 prints it unhalved in four. Units 1 and 2 pad to the same seven columns.
  EXPECT_EQ(ListAddressText(1, 0x20), "0010   ");
  EXPECT_EQ(ListAddressText(2, 0x12345), "012345 ");
  EXPECT_EQ(ListAddressText(0, 0x2100), "2100 ");
}

}  // namespace
}  // namespace assembler
