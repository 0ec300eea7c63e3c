// The frame of every build: the assembler source's banner, include line and
// END, the compile report, the load failures of INCLUDE, and the library
// include file's fixed sections.
#include <algorithm>
#include <regex>

#include "platform/text_file.h"
#include "tests/e2e/kit_run.h"

namespace {

// The banner of the .ASM file. The library include file pads the third line with more spaces, so
// its test spells out a banner of its own and cannot share this one.
const std::vector<std::string> kBanner = {
    ";*********************************************",
    ";*            Code Produced by the           *",
    ";* TARNWICK VANE Compiler. Version 1.23 *",
    ";*********************************************",
};

// Takes the program size from the assembler's list file as a string of digits, ready to be pasted
// into an expected report. A later matching line overwrites an earlier one, and the result is
// empty when no line matches.
std::string LstWordsUsed(const KitRun& run) {
  std::string found;
  for (const std::string& line : run.Lines(".LST")) {
    const auto at = line.find("Program Memory Words Used:");
    if (at != std::string::npos) {
      // 26 is the length of the label searched for, so "Program Memory Words Used:   12" leaves "
      // 12", and the next two steps cut that to "12".
      std::string rest = line.substr(at + 26);
      rest.erase(0, rest.find_first_not_of(' '));
      found = rest.substr(0, rest.find_first_not_of("0123456789"));
    }
  }
  return found;
}

size_t CountLinesStartingWith(const std::vector<std::string>& lines, const std::string& prefix) {
  // rfind with position 0 can match only at the start of the line, so the prefix is not searched
  // for further in.
  return static_cast<size_t>(std::count_if(lines.begin(), lines.end(),
                                           [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
}

}  // namespace

class FrameTest : public KitTest {};

// The source has each comment form, an empty line and a line of blanks, but neither DEVICE nor
// END. The build must still supply both: the report names 1QB02 as the default, and the assembler
// source closes with END.
TEST_F(FrameTest, CommentsAndBlankLinesGiveTheBareFrame) {
  const KitRun run = Build({"' a program of comments only", "", "; another comment", "   ", "REM the last one"});
  ASSERT_TRUE(run.result.Succeeded()) << run.Dump();

  std::vector<std::string> expected = kBanner;
  // The include line holds the full path of this build's own .TWV file and ends in a blank after
  // the closing quote; the comparison is exact, so that blank counts.
  expected.insert(expected.end(), {"", "\t#include \"" + run.File(".TWV").string() + "\" ", "", "\tEND"});
  std::vector<std::string> asm_lines = run.Lines(".ASM");
  while (!asm_lines.empty() && asm_lines.back().empty()) asm_lines.pop_back();  // the line end after END
  EXPECT_EQ(Visible(asm_lines), Visible(expected));

  // The word count is read from the list file and not fixed here, so the test checks that the
  // report agrees with the assembler and survives a change in the size of the start-up code.
  const std::string words = LstWordsUsed(run);
  ASSERT_FALSE(words.empty()) << "no words-used line in the list file";
  // The 68 bytes match BANK0_START = 12 to BANK0_END = 79, which the library test expects for the
  // same device: 79 - 12 + 1 = 68.
  const std::vector<std::string> report = {
      "1QB02," + words + ",0,",
      "\tTARNWICK VANE COMPILED OK.  " + words + " Words used",
      "\t0 Variables used in the DEFAULT 1QB02 from a possible 68",
  };
  EXPECT_EQ(Visible(run.Lines(".TWE")), Visible(report));
  EXPECT_TRUE(run.Exists(".HEX"));
}

// A file that cannot be loaded ends the build before any assembler source is written, hence the
// check on .ASM as well as .HEX. The report is compared whole: "ERROR" and one message without a
// line number, with the file name in capitals.
TEST_F(FrameTest, IncludeLoadFailuresStopBeforeAnyPass) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"INCLUDE \"nothere.inc\"", "\tInclude file NOTHERE.INC Cannot be found!"},
      {"INCLUDE nothere.inc", "\tQuotes missing in INCLUDE directive!"},
  };
  for (const Case& c : cases) {
    const KitRun run = Build({"DEVICE 1QB02", c.line, "END"});
    EXPECT_FALSE(run.result.Succeeded()) << c.line << " should fail the build";
    EXPECT_EQ(Visible(run.Lines(".TWE")), Visible(std::vector<std::string>{"ERROR", c.message})) << c.line;
    EXPECT_FALSE(run.Exists(".ASM")) << c.line;
    EXPECT_FALSE(run.Exists(".HEX")) << c.line;
  }
}

TEST_F(FrameTest, IncludedFileIsCompiledInPlace) {
  // The file has to be on disk before Build runs. The assignment to TALLY depends on the DIM
  // inside it, so the build succeeds only if the included line is compiled ahead of the lines
  // after INCLUDE.
  platform::WriteTextLines(dir_ / "defs.inc", {"DIM TALLY AS BYTE"});
  const KitRun run = Build({"DEVICE 1QB02", "INCLUDE \"defs.inc\"", "TALLY = 7", "END"});
  ASSERT_TRUE(run.ReportSaysSuccess()) << run.Dump();
  // The address of TALLY comes from this build's own RAM map, so the test does not depend on where
  // the variable is placed.
  EXPECT_TRUE(HasBlock(run.Code(), Expand(std::vector<std::string>{"\tMovlw 7", "\tMov@wf {TALLY}"},
                                           run.RamAddresses())));
}

// The library include file of a 14-bit program: banner, LIST line, device
// equates, the macros that are always written, vectors and start-up code.
TEST_F(FrameTest, LibraryFileFrameOnOnePageDevice) {
  const KitRun run = Build({"DEVICE 1QB02", "MAIN:", "GOTO MAIN"});
  ASSERT_TRUE(run.ReportSaysSuccess()) << run.Dump();
  const std::vector<std::string> lib = run.Lines(".TWV");

  const std::vector<std::string> head = {
      ";*********************************************",
      ";*            Code Produced by the           *",
      ";* TARNWICK VANE Compiler. Version 1.23      *",
      ";*********************************************",
      "WATCHDOG_REQ = 1",
      "\tLIST  P = 1QB02 , f = INHX8M , w = 2, x = on, r = DEC",
      "\t#include \"P1QB02.ltw\"",
      "XTAL = 4",
      "_CORE = 14",
      "_MAXMEM = 1024",
      "_ADC = 0",
      "_ADC_RES = 0",
      "_EEPROM = 64",
      "_PAGES = 1",
  };
  // Guards the iterator range on the next line, which would run past the end of a shorter file.
  ASSERT_GE(lib.size(), head.size());
  EXPECT_EQ(Visible(std::vector<std::string>(lib.begin(), lib.begin() + head.size())), Visible(head));
  EXPECT_TRUE(HasBlock(lib, {"_USART = 0", "_USB = 0", "_FLASH = 0", "BANK0_START = 12", "BANK0_END = 79",
                             "p@b = 0", "s@b\tmacro v@r"}));

  struct Block {
    std::string what;
    std::vector<std::string> lines;
  };
  // The `if` lines are decided while assembling, so r@b costs only the instructions it needs: with
  // p@b = 1 it gives `bcf 3,5` alone, and with p@b = 0 nothing. It then sets p@b to 0 to record
  // that both bits are clear.
  const std::vector<Block> blocks = {
      {"r@b", {"r@b\tmacro", "\tif((p@b&1)!=0)", "\tbcf 3,5", "\tendif", "\tif((p@b&2)!=0)", "\tbcf 3,6",
               "\tendif", "p@b=0", "\tendm"}},
      {"mov@wf", {"mov@wf\tmacro bytein", "\ts@b bytein", "\tmovwf bytein", "\tendm"}},
      {"mov@lf", {"mov@lf\tmacro numin,byteout", "\tmovlw numin", "\tmov@wf byteout", "\tendm"}},
      {"jump", {"jump\tmacro dest", "\tgoto dest", "\tendm"}},
      {"f@c on one page", {"f@c\tmacro dest", "\tR@B", "\tif (dest < 1)", "\telse", "\tif (dest > $)", "\telse",
                           "\tendif", "\tendif", "\tcall dest", "\tendm"}},
      {"sgoto with the watchdog on", {"sgoto\tmacro dest", "\tif(dest == $)", "\tclrwdt", "\tgoto dest - 1",
                                      "\telse", "\tgoto dest", "\tendif", "\tendm"}},
      {"byte_word", {"byte_word macro bytein,wordout", "\tclr@f wordout+1", "\tmov@fw bytein",
                     "\tmov@wf wordout", "\tendm"}},
      {"reset vector without bootloader, page check, start-up",
       {"\tOrg 0", "\tgoto Start@", "rsout@", "\tif($ >= 2048)", "\tERROR \"Library has exceeded page 0.\"", "\tendif",
        "Start@"}},
  };
  for (const Block& b : blocks) EXPECT_TRUE(HasBlock(lib, b.lines)) << b.what;
  EXPECT_EQ(lib.back(), "Start@") << "the start-up code falls through into the program";
  EXPECT_EQ(CountLinesStartingWith(lib, "\tOrg 4"), 0u) << "no interrupt vector without interrupts";
}

TEST_F(FrameTest, BootloaderResetVectorOnFlashDevice) {
  const KitRun run = Build({"DEVICE 1QC03", "END"});
  ASSERT_TRUE(run.ReportSaysSuccess()) << run.Dump();
  const std::vector<std::string> lib = run.Lines(".TWV");
  EXPECT_TRUE(HasBlock(lib, {"\tLIST  P = 1QC03 , f = INHX8M , w = 2, x = on, r = DEC", "\t#include \"P1QC03.ltw\""}));
  // The four instructions fill words 0 to 3, right up to `Org 4`, so there is no room for another
  // one. The high byte of Start@ must be in register 10 before the goto. Unlike on the 1QB02, `Org
  // 4` is written although the program uses no interrupts.
  EXPECT_TRUE(HasBlock(lib, {"\tOrg 0", "\tclrwdt", "\tmovlw high Start@", "\tmovwf 10", "\tgoto Start@", "\tOrg 4"}));
  // Four code pages: the far call sets both page bits.
  EXPECT_TRUE(HasBlock(lib, {"f@c\tmacro dest", "\tR@B", "\tif (dest < 1)", "\tif ((dest & 2048) == 0)",
                             "\tbcf 10,3", "\telse", "\tbsf 10,3", "\tendif", "\tif ((dest & 4096) == 0)",
                             "\tbcf 10,4", "\telse", "\tbsf 10,4", "\tendif", "\telse"}));
}

// Only the routines asked for are written, each once, whatever the number of
// requests.
TEST_F(FrameTest, OnlyRequestedRoutinesAreWrittenOnce) {
  // MULTIPLY is asked for twice, alone and in a list, to show that a repeated request adds no
  // second copy.
  const KitRun run = Build({"DEVICE 1QB02", "#ENABLE MULTIPLY", "#ENABLE MULTIPLY, DIVIDE", "END"});
  ASSERT_TRUE(run.ReportSaysSuccess()) << run.Dump();
  const std::vector<std::string> lib = run.Lines(".TWV");
  // The tab after the name makes the match exact. Below, it also keeps "rsout" from matching the
  // "rsout@" label that is in every file.
  EXPECT_EQ(CountLinesStartingWith(lib, "m@py\t"), 1u);
  EXPECT_EQ(CountLinesStartingWith(lib, "d@vd\t"), 1u);
  for (const char* absent : {"sqr@w", "ab@s", "dc@d", "nc@d", "r@bs", "l@sh", "r@sh", "rsout"})
    EXPECT_EQ(CountLinesStartingWith(lib, std::string(absent) + "\t"), 0u) << absent << " was not requested";

  const KitRun bare = Build({"DEVICE 1QB02", "END"});
  ASSERT_TRUE(bare.ReportSaysSuccess()) << bare.Dump();
  const std::vector<std::string> bare_lib = bare.Lines(".TWV");
  // No tab here, so any line that begins with the name would fail the check.
  EXPECT_EQ(CountLinesStartingWith(bare_lib, "m@py"), 0u);
  // Nothing requested: only the "rsout@" label, written in every file,
  // stands between the vector and the page check.
  EXPECT_TRUE(HasBlock(bare_lib, {"\tgoto Start@", "rsout@", "\tif($ >= 2048)"}));
}
