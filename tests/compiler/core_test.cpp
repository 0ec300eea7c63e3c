// The compiler core end to end: sources written to a temporary folder with a
// small device description and the stand-in assembler in its INC folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "compiler/core/assembler_run.h"
#include "compiler/core/compiler_front.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/driver.h"
#include "compiler/core/keywords.h"
#include "compiler/core/scanner.h"
#include "compiler/core/variable_table.h"
#include "platform/file_lookup.h"
#include "platform/text_file.h"
#include "tests/compiler/compile_fixture.h"
#include "tests/platform/adopted_process.h"
#include "tests/platform/file_size_limit.h"

namespace fs = std::filesystem;

namespace {

// 1QB02 as the compiler reads it: 14-bit core, 68 bytes of RAM from 12.
const char* const kDevice1QB02 =
    "CORE = 14\nRAM = 68\nROM = 1024\nPAGES = 1\nBANKS = 2\nPORTS = 2\nADC = 0\nADCRES = 0\n"
    "EEPROM = 64\nB0S = 12\nB0E = 79\nB1S = 0\nB1E = 0\nB2S = 0\nB2E = 0\nB3S = 0\nB3E = 0\n"
    "RAMBANKS = 1\nUART = 0\nUSB = 0\nFLASH = 0\nMSSP = 0\nEEORG = 8448\nOSCCAL = 0\nSPARE = 0\n"
    "** HARDWARE REGISTERS **\nINDF = 0\nTMR0 = 1\nPCL = 2\nSTATUS = 3\nFSR = 4\nPORTA = 5\n"
    "PORTB = 6\nINTCON = 11\nTRISA = 133\nTRISB = 134\n";

// 1QC03-like banks: 32..127, 160..239, 272..367, 400..495.
const char* const kDevice1QC03 =
    "CORE = 14\nRAM = 368\nROM = 8192\nPAGES = 4\nBANKS = 4\nPORTS = 3\nADC = 1\nADCRES = 10\n"
    "EEPROM = 256\nB0S = 32\nB0E = 127\nB1S = 160\nB1E = 239\nB2S = 272\nB2E = 367\nB3S = 400\n"
    "B3E = 495\nRAMBANKS = 4\nUART = 1\nUSB = 0\nFLASH = 1\nMSSP = 2\nEEORG = 8448\nOSCCAL = 0\n"
    "SPARE = 0\n** HARDWARE REGISTERS **\nINDF = 0\nSTATUS = 3\nPORTA = 5\nPORTB = 6\nPORTC = 7\n"
    "TRISA = 133\nTRISB = 134\nTRISC = 135\n";

class CompilerTest : public CompileFixture {
 protected:
  // The small descriptions above stand in for the kit's own files of the
  // same names, so that sizes and addresses stay fixed.
  void SetUp() override {
    CompileFixture::SetUp();
    WriteFile(dir_ / "INC" / "P1QB02.INF", kDevice1QB02);
    WriteFile(dir_ / "INC" / "P1QC03.INF", kDevice1QC03);
  }

  static void WriteFile(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
  }
  void Mode(const std::string& mode) { WriteFile(dir_ / "STANDIN.MODE", mode); }

  // Compiles the lines as PROG.BAS; after a failure also fills the report.
  int Compile(const std::vector<std::string>& lines) {
    const int ok = CompileFixture::Compile(lines);
    if (ok == 0) FillReport();
    return ok;
  }
};

TEST_F(CompilerTest, CommentsOnlySourceGivesBannerIncludeAndEnd) {
  Mode("clean 57");
  ASSERT_EQ(Compile({"' a comment", "", "; another", "REM the third"}), 1);
  const std::vector<std::string> expected = {
      ";*********************************************",
      ";*            Code Produced by the           *",
      ";* TARNWICK VANE Compiler. Version 1.23 *",
      ";*********************************************",
      "",
      "\t#include \"" + (dir_ / "PROG.TWV").string() + "\" ",
      "",
      "\tEND",
      ""};
  EXPECT_EQ(Read("PROG.ASM"), expected);
  const std::vector<std::string> report = {
      "1QB02,57,0,", "\tTARNWICK VANE COMPILED OK.  57 Words used",
      "\t0 Variables used in the DEFAULT 1QB02 from a possible 68"};
  EXPECT_EQ(Read("PROG.TWE"), report);
}

TEST_F(CompilerTest, LoadFailuresGiveTheErrorReport) {
  struct Case {
    std::vector<std::string> source;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"INCLUDE \"MISSING.INC\""}, "\tInclude file MISSING.INC Cannot be found!"},
      {{"INCLUDE MISSING.INC"}, "\tQuotes missing in INCLUDE directive!"},
      {{"INCLUDE_COUNT = 1"}, "\tQuotes missing in INCLUDE directive!"},
      {{"INCLUDE \"SELF.INC\""}, "\tInclude file SELF.INC includes itself!"},
      // What is no regular file is never read (a pipe would wait for a
      // writer, a device never end): an error of the INCLUDE's line.
      {{"' pipe", "  INCLUDE \"PIPE.INC\""},
       "Error at Line [2]\tIn file [PROG.BAS]\t\t*** Include file PIPE.INC is not a regular file! ***"},
      {{"INCLUDE \"ZERO.INC\""},
       "Error at Line [1]\tIn file [PROG.BAS]\t\t*** Include file ZERO.INC is not a regular file! ***"},
      {{"INCLUDE \"FOLDER.INC\""},
       "Error at Line [1]\tIn file [PROG.BAS]\t\t*** Include file FOLDER.INC is not a regular file! ***"},
      {{"INCLUDE \"OUTER.INC\""},
       "Error at Line [2]\tIn file [OUTER.INC]\t\t*** Include file PIPE.INC is not a regular file! ***"},
  };
  ASSERT_EQ(mkfifo((dir_ / "pipe.inc").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir_ / "ZERO.INC");
  fs::create_directory(dir_ / "FOLDER.INC");
  WriteFile(dir_ / "OUTER.INC", "' outer\nINCLUDE \"pipe.inc\"\n");
  for (const Case& c : cases) {
    ResetCompilation();
    WriteFile(dir_ / "SELF.INC", "INCLUDE \"SELF.INC\"\n");
    EXPECT_EQ(Compile(c.source), 0) << c.source[0];
    EXPECT_EQ(Read("PROG.TWE"), (std::vector<std::string>{"ERROR", c.message})) << c.source[0];
  }
  ResetCompilation();
  SetupCompilerFiles({(dir_ / "NOSUCH.BAS").string()}, dir_.string());
  EXPECT_EQ(CompileProgram(), 0);
  EXPECT_EQ(Read("NOSUCH.TWE")[0], "ERROR");
}

// Whatever stops a build, no file of an earlier build is left beside its
// report: the editor would load that HEX file as this build's program.
TEST_F(CompilerTest, AFailedBuildLeavesNoFileOfAnEarlierBuild) {
  struct Case {
    const char* what;
    std::vector<std::string> source;
    std::string blocked;  // an output's name taken by a folder, "" for none
  };
  const Case cases[] = {
      {"compile error", {"ENDIF"}, ""},
      {"include file missing", {"INCLUDE \"MISSING.INC\""}, ""},
      {"assembler source cannot be written", {"' x"}, "PROG.ASM"},
      {"library file cannot be written", {"' x"}, "PROG.TWV"},
  };
  const char* const kOutputs[] = {"PROG.ASM", "PROG.TWV", "PROG.HEX", "PROG.LST", "PROG.ERR", "PROG.COD"};
  for (const Case& c : cases) {
    ResetCompilation();
    Mode("clean 5");
    for (const char* name : kOutputs) WriteFile(dir_ / name, "old\r\n");
    if (!c.blocked.empty()) {
      fs::remove(dir_ / c.blocked);
      fs::create_directory(dir_ / c.blocked);
    }
    EXPECT_EQ(Compile(c.source), 0) << c.what;
    EXPECT_EQ(Read("PROG.TWE")[0], "ERROR") << c.what;
    for (const char* name : kOutputs) EXPECT_FALSE(fs::is_regular_file(dir_ / name)) << c.what << ": " << name;
    if (!c.blocked.empty()) fs::remove(dir_ / c.blocked);
  }
}

// A source whose name is that of a file its build writes (as the kit derives
// the names, or the same file under another name) would be written over: it
// is refused before anything is written or removed.
TEST_F(CompilerTest, ASourceThatItsBuildWouldWriteOverIsRefused) {
  Mode("clean 5");
  struct Case {
    std::string source;
    std::string second_name;  // another name of the source's file, "" for none
  };
  std::vector<Case> cases;
  for (const char* ext : {".ASM", ".TWV", ".TWE", ".HEX", ".LST", ".ERR", ".COD"})
    cases.push_back({"PROG" + std::string(ext), ""});
  // As on a file system that ignores case, where "prog.ASM" is "PROG.BAS".
  cases.push_back({"LINKED.BAS", "LINKED.ASM"});
  const std::string text = "DIM A AS BYTE\r\nA = 1\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.is_regular_file()) fs::remove(entry.path());
    }
    Mode("clean 5");
    const fs::path source = dir_ / c.source;
    WriteFile(source, text);
    if (!c.second_name.empty()) fs::create_hard_link(source, dir_ / c.second_name);
    // The files of an earlier build stay as they are, but for the report.
    std::vector<fs::path> earlier;
    for (const char* ext : {".ASM", ".TWV", ".HEX", ".LST", ".ERR", ".COD"}) {
      const fs::path file = platform::WithExtension(source, ext);
      if (fs::exists(file)) continue;
      WriteFile(file, "old\r\n");
      earlier.push_back(file);
    }
    ResetCompilation();
    SetupCompilerFiles({source.string(), "-q"}, dir_.string());
    EXPECT_EQ(CompileProgram(), 0);
    EXPECT_EQ(platform::ReadWholeFile(source), text);
    const std::vector<std::string> report = {
        "ERROR", "\tSource file " + source.string() +
                     " Cannot be compiled: its build writes a file of that name! Give it another extension."};
    EXPECT_EQ(CompileReportLines, report);
    const fs::path report_file = platform::WithExtension(source, ".TWE");
    if (report_file != source) {
      EXPECT_EQ(platform::ReadTextLines(report_file), report);
    }
    EXPECT_FALSE(fs::exists(dir_ / "STANDIN.CWD")) << "the assembler ran";
    for (const fs::path& file : earlier) EXPECT_EQ(platform::ReadWholeFile(file), "old\r\n") << file;
  }
}

TEST_F(CompilerTest, IncludeLinesAreTaggedWithTheirFile) {
  WriteFile(dir_ / "sub.inc", "' inside\n' second\n");
  Mode("clean 0");
  ASSERT_EQ(Compile({"' 0", "' 1", "' 2", "' 3", "INCLUDE \"SUB.INC\"", "' 5"}), 1);
  ASSERT_GE(workfile.size(), 8u);
  EXPECT_EQ(workfile[4], "[][4]INCLUDE \"SUB.INC\"");
  EXPECT_EQ(workfile[5], "[SUB.INC][0]' inside");
  EXPECT_EQ(workfile[6], "[SUB.INC][1]' second");
  EXPECT_EQ(workfile[7], "[][5]' 5");
}

// Every INCLUDE line is followed by its file's lines, themselves expanded,
// however deep and however often a file is included; a file may include
// another twice, but never itself through others.
TEST_F(CompilerTest, NestedAndRepeatedIncludesExpandInPlace) {
  WriteFile(dir_ / "A.INC", "' a0\nINCLUDE \"B.INC\"\n' a2\nINCLUDE \"B.INC\"\n");
  WriteFile(dir_ / "INC" / "B.INC", "' b0\n");
  Mode("clean 0");
  ASSERT_EQ(Compile({"' 0", "INCLUDE \"A.INC\"", "INCLUDE \"A.INC\"", "' 3"}), 1);
  const std::vector<std::string> once = {"[A.INC][0]' a0", "[A.INC][1]INCLUDE \"B.INC\"", "[B.INC][0]' b0",
                                         "[A.INC][2]' a2", "[A.INC][3]INCLUDE \"B.INC\"", "[B.INC][0]' b0"};
  std::vector<std::string> expected = {"[][0]' 0", "[][1]INCLUDE \"A.INC\""};
  expected.insert(expected.end(), once.begin(), once.end());
  expected.push_back("[][2]INCLUDE \"A.INC\"");
  expected.insert(expected.end(), once.begin(), once.end());
  expected.push_back("[][3]' 3");
  EXPECT_EQ(workfile, expected);

  // A chain of files, each including the next, 300 deep; then the last one
  // including the first.
  const int depth = 300;
  for (int i = 0; i < depth; ++i) {
    WriteFile(dir_ / ("C" + std::to_string(i) + ".INC"),
              "' c" + std::to_string(i) + "\n" +
                  (i + 1 < depth ? "INCLUDE \"C" + std::to_string(i + 1) + ".INC\"\n" : std::string()));
  }
  ResetCompilation();
  ASSERT_EQ(Compile({"INCLUDE \"C0.INC\""}), 1);
  ASSERT_EQ(workfile.size(), 2u * depth);
  EXPECT_EQ(workfile.back(), "[C" + std::to_string(depth - 1) + ".INC][0]' c" + std::to_string(depth - 1));
  WriteFile(dir_ / ("C" + std::to_string(depth - 1) + ".INC"), "INCLUDE \"C0.INC\"\n");
  ResetCompilation();
  EXPECT_EQ(Compile({"INCLUDE \"C0.INC\""}), 0);
  EXPECT_EQ(Read("PROG.TWE"), (std::vector<std::string>{"ERROR", "\tInclude file C0.INC includes itself!"}));

  // Past the work buffer's size the source is refused, before an error in a
  // line beyond it is seen.
  ResetCompilation();
  WriteFile(dir_ / "BIG.INC", std::string(60000, '\n'));
  EXPECT_EQ(Compile({"INCLUDE \"BIG.INC\"", "INCLUDE \"BIG.INC\"", "INCLUDE \"MISSING.INC\""}), 0);
  EXPECT_EQ(Read("PROG.TWE"), (std::vector<std::string>{"ERROR", "\tSource longer than 100000 lines! Lines after "
                                                                  "100000 cannot be compiled!"}));
}

TEST_F(CompilerTest, LongLineWarnsAndErrorLinesAreCapped) {
  Mode("clean 0");
  ASSERT_EQ(Compile({"' " + std::string(260, 'x')}), 1);
  const auto report = Read("PROG.TWE");
  EXPECT_EQ(report[1],
            "Warning! Line [1]\tIn file [PROG.BAS]\t\t*** Line longer than 250 characters. Any "
            "characters after 250 will be ignored! ***");
  EXPECT_EQ(report.back(), "\tThere are Warnings!");

  ResetCompilation();
  std::vector<std::string> bad(25, "1LAB: ' label starting with a digit");
  EXPECT_EQ(Compile(bad), 0);
  const auto errors = Read("PROG.TWE");
  EXPECT_EQ(errors[0], "ERROR");
  EXPECT_EQ(errors[1],
            "Error at Line [1]\tIn file [PROG.BAS]\t\t*** Labels cannot start with a number! ***");
  // 21 written by the error reporter, then the duplicate label lines.
  EXPECT_EQ(errors[21].substr(0, 20), "Error at Line [21]\tI");
  EXPECT_EQ(errors[22], "Error at Line [2]\tIn file [PROG.BAS]\t*** Duplicate Label Name Found! ***");
}

TEST_F(CompilerTest, BlockEndWithoutBlockIsAnError) {
  EXPECT_EQ(Compile({"' start", "ENDIF", "' after"}), 0);
  EXPECT_EQ(Read("PROG.TWE"),
            (std::vector<std::string>{
                "ERROR", "Error at Line [2]\tIn file [PROG.BAS]\t\t*** ENDIF found without a "
                         "matching IF! ***"}));
}

TEST_F(CompilerTest, MissingDeviceFileFailsWithoutWritingAssembly) {
  EXPECT_EQ(Compile({"DEVICE 9ZZ99"}), 0);
  const auto report = Read("PROG.TWE");
  EXPECT_EQ(report[0], "ERROR");
  EXPECT_NE(report[1].find("9ZZ99"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "PROG.ASM"));
}

TEST_F(CompilerTest, DimAndSymbolGiveEquatesInClassOrder) {
  Mode("clean 3");
  ASSERT_EQ(Compile({"DEVICE 1QB02", "DIM CNT AS BYTE", "DIM W1 AS WORD", "DIM ARR[4] AS BYTE",
                     "SYMBOL LIMIT = 1000", "DIM F AS CNT.3"}),
            1);
  const auto asm_lines = Read("PROG.ASM");
  const std::vector<std::string> equates(asm_lines.begin() + 7, asm_lines.end() - 2);
  const std::vector<std::string> expected = {
      "CNT\t\tEQU 12", "W1\t\tEQU 13", "W1H\t\tEQU 14", "ARR\t\tEQU 15",
      "Variable ARR#0=15,ARR#1=16,ARR#2=17,ARR#3=18", "\t#DEFINE LIMIT\t1000",
      "\t#DEFINE LIMITH\t3", "\t#DEFINE _F\tCNT,3"};
  EXPECT_EQ(equates, expected);
  // Seven RAM bytes: the byte, the word's two and the four elements (the
  // array's name shares its first element's byte).
  EXPECT_EQ(Read("PROG.TWE")[0], "1QB02,3,7,");
}

TEST_F(CompilerTest, AllocationSkipsBankGapsAndWarns) {
  Mode("clean 0");
  std::vector<std::string> src = {"DEVICE 1QC03", "DIM BUF[95]", "DIM W1 AS WORD"};
  ASSERT_EQ(Compile(src), 1);
  const auto asm_lines = Read("PROG.ASM");
  EXPECT_NE(std::find(asm_lines.begin(), asm_lines.end(), "W1\t\tEQU 127"), asm_lines.end());
  EXPECT_NE(std::find(asm_lines.begin(), asm_lines.end(), "W1H\t\tEQU 160"), asm_lines.end());
  const auto report = Read("PROG.TWE");
  EXPECT_EQ(report[1], "\tWarning!\t*** WORD Variable 'W1' Crossing Bank boundary 0-1 ***");
}

// On the 16-bit core only the device's own banks are crossed: a word at
// address 0 lies inside bank 0, whatever the ends of absent banks read.
TEST_F(CompilerTest, SixteenBitWordsWarnOnlyAtTheDevicesBankEnds) {
  Mode("clean 0");
  for (const auto& [before, warning] : std::vector<std::pair<std::string, std::string>>{
           {"", ""}, {"DIM P[255]", "\tWarning!\t*** WORD Variable 'W1' Crossing Bank boundary 0-1 ***"}}) {
    std::vector<std::string> src = {"DEVICE 1QD04", "DIM W1 AS WORD", "W1 = 1000"};
    if (!before.empty()) src.insert(src.begin() + 1, before);
    ASSERT_EQ(Compile(src), 1);
    std::vector<std::string> warnings;
    for (const std::string& line : Read("PROG.TWE")) {
      if (line.find("Warning!") != std::string::npos) warnings.push_back(line);
    }
    EXPECT_EQ(warnings, warning.empty() ? std::vector<std::string>{} : std::vector<std::string>{warning}) << before;
  }
}

TEST_F(CompilerTest, AssemblerOutcomesGiveTheirReports) {
  const std::string inc = (dir_ / "INC").string() + "/";
  const std::string hex = (dir_ / "PROG.HEX").string();
  struct Case {
    std::string mode;  // "" : no assembler in the INC folder
    std::vector<std::string> report;
  };
  const std::vector<Case> cases = {
      {"errors", {"ASSEMBLER ERRORS", "Error[113]   " + (dir_ / "PROG.ASM").string() +
                                          " 7 : Symbol not previously defined (FOO)"}},
      {"crash", {"ASSEMBLER ERRORS", "\tThe assembler ended abnormally (signal 9)"}},
      {"silent", {"ASSEMBLER ERRORS", "\tThe assembler failed (exit code 2)"}},
      {"nothing",
       {"ASSEMBLER ERRORS", "\tThe assembler reported no errors but wrote no HEX file: " + hex}},
      {"hang", {"ASSEMBLER ERRORS", "\tThe assembler did not finish within 0 seconds and was stopped"}},
      {"", {"ASSEMBLER ERRORS", "\tUnable to Find VORNEWIN in " + inc}},
  };
  for (const Case& c : cases) {
    ResetCompilation();
    // Files of an earlier, successful build: none may pass for this build's.
    for (const char* old : {"PROG.HEX", "PROG.ERR", "PROG.COD"}) WriteFile(dir_ / old, "old\r\n");
    WriteFile(dir_ / "PROG.LST", "Program Memory Words Used: 999\r\n");
    if (c.mode.empty()) fs::remove(dir_ / "INC" / "VORNEWIN");
    Mode(c.mode);
    AssemblerTimeLimitSeconds = c.mode == "hang" ? 0 : 300;
    EXPECT_EQ(Compile({"' x"}), 0) << c.mode;
    EXPECT_EQ(AssemblerFailed, 1) << c.mode;
    EXPECT_EQ(Read("PROG.TWE"), c.report) << c.mode;
    EXPECT_EQ(ReportMemo, c.report) << c.mode;
    EXPECT_FALSE(fs::exists(hex)) << c.mode;
    EXPECT_NE(Read("PROG.LST").back(), "Program Memory Words Used: 999") << c.mode;
  }
  AssemblerTimeLimitSeconds = 300;
}

// What the list file says of the program's size: the last line that states
// it (and has its colon) within its first 199 characters, and the locations
// the memory map marks used past the device's end and the highest of them
// (more than the count when locations below it are left free); whatever
// ends its lines.
TEST_F(CompilerTest, TheListFileGivesTheSizeAndTheCodePastTheDevice) {
  ResetCompilation();
  DeviceInfo.Core = 14;
  DeviceInfo.RomSize = 0x800;
  CompilerFiles.HexPath = (dir_ / "SIZE.HEX").string();
  const std::string rows = std::string(16, '-') + " " + std::string(16, '-') + " " + std::string(16, '-');
  WriteFile(dir_ / "SIZE.LST",
            "LOC  OBJECT CODE     LINE SOURCE TEXT\r\n"
            "0000   2803          00001 ; memory words used: 99\r\n"
            "Error[133]  : Hex file format INHX32 required\n"
            "0040 is : no row of the map\r" +
                std::string(190, 'x') + " MEMORY WORDS USED: 5\r\n"
                "MEMORY USAGE MAP ('X' = Used,  '-' = Unused)\r\n"
                "07C0 : " + std::string(16, 'X') + " " + std::string(16, 'X') + " " + std::string(16, 'X') + " " +
                std::string(16, 'X') + "\r\n"
                "0800 : XXXX------------ " + rows + "\n"
                "0840 : XX-------------- " + rows + "\r"
                "memory words used, and no colon\r\n"
                "Program Memory Words Used:  2054");
  EXPECT_EQ(ReadListingFile(), 1);
  EXPECT_EQ(CodeSize, 2054u);
  EXPECT_EQ(CodeBeyondDevice, 6u);
  EXPECT_EQ(CodeExtent, 0x842u);
  EXPECT_EQ(ProgramSizeNeeded(), 2060u);
  ResetCompilation();
}

// The compiler's window waits for the assembler's to come up, but never
// outlasts the build: with a settling time no build could reach, the wait
// ends with the build, whether it ends in the compiler or after assembling.
TEST_F(CompilerTest, TheWindowIsNotHeldBackPastTheEndOfTheBuild) {
  for (const std::vector<std::string>& source : {std::vector<std::string>{"' x"}, {"GOTO NOWHERE"}}) {
    Write("PROG.BAS", source);
    ResetCompilation();
    SetupCompilerFiles({(dir_ / "PROG.BAS").string(), "-q"}, dir_.string());
    WindowedBuild build;
    build.Start();
    build.WaitForWindowTime(std::chrono::hours(24));
    EXPECT_EQ(build.Result().exit_code, source[0] == "' x" ? 0 : 1) << source[0];
    SetCompilerFront(nullptr);
  }
}

// A compiler killed while it assembles takes its assembler with it: nobody
// would read what the assembler wrote, and a HEX file written after the
// compiler was gone would pass for the program of a build that never ended.
TEST_F(CompilerTest, AnAssemblerEndsWithTheCompilerThatStartedIt) {
  Mode("hang");
  OrphanAdoption adoption;
  ASSERT_TRUE(adoption.Adopting());
  const pid_t compiler = fork();
  ASSERT_GE(compiler, 0);
  if (compiler == 0) {
    Compile({"' x"});
    _exit(0);
  }
  const pid_t assembler = ProcessNumberFrom(dir_ / "STANDIN.PID");
  kill(compiler, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(compiler, &status, 0), compiler);
  EXPECT_TRUE(OrphanAdoption::EndsByItself(assembler, status)) << "the assembler went on after the compiler was killed";
}

// The report of a failed assembly begins with the line its readers know as
// that failure from the start: it stays right when the report with the
// assembler's lines cannot be written (a disk that fills up meanwhile).
TEST_F(CompilerTest, AnAssemblerFailureReportBeginsWithTheFormItsReadersKnow) {
  Mode("errors 1500");
  EXPECT_EQ(CompileFixture::Compile({"' x"}), 0);
  EXPECT_EQ(Read("PROG.TWE"), (std::vector<std::string>{"ASSEMBLER ERRORS", "ASSEMBLER ERROR/s! HEX file NOT created"}));
  {
    FileSizeLimit full(4096);
    FillReport();
  }
  EXPECT_EQ(Read("PROG.TWE")[0], "ASSEMBLER ERRORS");
  EXPECT_EQ(ReportMemo.back(), "\tUnable to write the report file " + (dir_ / "PROG.TWE").string());
}

// A build whose report alone cannot be written has failed, and says only
// that: none of the success it would have reported.
TEST_F(CompilerTest, AReportThatCannotBeWrittenGivesOneVerdict) {
  Mode("unreportable 131");
  EXPECT_EQ(Compile({"' x"}), 0);
  EXPECT_EQ(CompileFailed, 1);
  EXPECT_EQ(CompileReportLines,
            (std::vector<std::string>{"ERROR", "\tUnable to write the report file " + (dir_ / "PROG.TWE").string()}));
  EXPECT_EQ(ReportMemo, std::vector<std::string>{CompileReportLines[1]});
}

TEST_F(CompilerTest, ManyAssemblerErrorsStayInTheReportFileAndTheWindowShowsTheFirst) {
  Mode("errors 1500");
  EXPECT_EQ(Compile({"' x"}), 0);
  const auto file = Read("PROG.TWE");
  ASSERT_EQ(file.size(), 1501u);
  EXPECT_EQ(file[1500], "Error[113]   " + (dir_ / "PROG.ASM").string() + " 1506 : Symbol not previously defined (FOO)");
  ASSERT_EQ(ReportMemo.size(), 1002u);
  EXPECT_EQ(std::vector<std::string>(ReportMemo.begin(), ReportMemo.begin() + 1001),
            std::vector<std::string>(file.begin(), file.begin() + 1001));
  EXPECT_EQ(ReportMemo.back(), "\t... 500 more lines in " + (dir_ / "PROG.TWE").string());
}

TEST_F(CompilerTest, CleanAssemblyReplacesTheOldFilesAndRunsInTheSourceFolder) {
  WriteFile(dir_ / "PROG.LST", "Program Memory Words Used: 999\r\n");
  Mode("clean 5");
  ASSERT_EQ(Compile({"' x"}), 1);
  EXPECT_EQ(CodeSize, 5u);
  EXPECT_TRUE(fs::exists(dir_ / "PROG.HEX"));
  EXPECT_EQ(Read("STANDIN.CWD"), std::vector<std::string>{dir_.string()});
}

TEST_F(CompilerTest, FilesThatCannotBeWrittenOrRemovedFailTheBuild) {
  Mode("clean 5");
  // A folder in the HEX file's place: an old image that cannot be removed.
  fs::create_directory(dir_ / "PROG.HEX");
  EXPECT_EQ(Compile({"' x"}), 0);
  EXPECT_EQ(Read("PROG.TWE"), (std::vector<std::string>{
                                  "ERROR", "\tUnable to remove the file of an earlier build: " +
                                               (dir_ / "PROG.HEX").string() + " (Is a directory)"}));
  fs::remove(dir_ / "PROG.HEX");

  // A folder in the report's place: the build is a failure with the reason.
  fs::remove(dir_ / "PROG.TWE");
  fs::create_directory(dir_ / "PROG.TWE");
  ResetCompilation();
  EXPECT_EQ(Compile({"' x"}), 0);
  EXPECT_EQ(CompileFailed, 1);
  ASSERT_FALSE(ReportMemo.empty());
  EXPECT_EQ(ReportMemo.back(), "\tUnable to write the report file " + (dir_ / "PROG.TWE").string());
  fs::remove(dir_ / "PROG.TWE");

  // The report window shows this build's lines, never a report file that
  // something else left in the report's place.
  ResetCompilation();
  EXPECT_EQ(CompileFixture::Compile({"ENDIF"}), 0);
  WriteFile(dir_ / "PROG.TWE", "1QB02,57,0,\r\n\tTARNWICK VANE COMPILED OK.  57 Words used\r\n");
  FillReport();
  ASSERT_EQ(ReportMemo.size(), 1u);
  EXPECT_NE(ReportMemo[0].find("ENDIF found without a matching IF"), std::string::npos);
}

TEST_F(CompilerTest, PathsTheAssemblerCannotReadWholeStillBuild) {
  // A folder name with a tab, one with a backslash (which the assembler reads
  // as a folder separator) and one that makes the full path too long for an
  // assembler line: the include line names the library file by its bare name.
  for (const std::string& folder : {std::string("tab\there"), std::string("back\\slash"), std::string(190, 'f')}) {
    ResetCompilation();
    Mode("clean 3");
    const fs::path sub = dir_ / folder;
    fs::create_directories(sub);
    fs::copy_file(dir_ / "STANDIN.MODE", sub / "STANDIN.MODE", fs::copy_options::overwrite_existing);
    platform::WriteTextLines(sub / "PROG.BAS", {"' x"});
    SetupCompilerFiles({(sub / "PROG.BAS").string(), "-q"}, dir_.string());
    ASSERT_EQ(CompileProgram(), 1) << folder;
    const auto asm_lines = platform::ReadTextLines(sub / "PROG.ASM").value();
    EXPECT_EQ(asm_lines[5], "\t#include \"PROG.TWV\" ") << folder;
    EXPECT_EQ(platform::ReadTextLines(sub / "STANDIN.CWD").value()[0], sub.string()) << folder;
  }
  // A file name that is itself too long, or holds a backslash, fails with a
  // message naming it.
  for (const std::string& name : {std::string(190, 'n'), std::string("back\\slash")}) {
    ResetCompilation();
    const fs::path source = dir_ / (name + ".BAS");
    platform::WriteTextLines(source, {"' x"});
    SetupCompilerFiles({source.string(), "-q"}, dir_.string());
    EXPECT_EQ(CompileProgram(), 0) << name;
    const auto report = platform::ReadTextLines(platform::WithExtension(source, ".TWE")).value();
    ASSERT_EQ(report.size(), 2u) << name;
    EXPECT_EQ(report[0], "ERROR");
    EXPECT_NE(report[1].find(platform::WithExtension(source, ".TWV").string()), std::string::npos) << name;
  }
}

TEST_F(CompilerTest, ASourceNamedFromAnotherFolderIncludesItsLibraryByTheWholePath) {
  // The assembler runs in the source's folder: a library path relative to
  // where the compiler started would name a file that is not there.
  Mode("clean 3");
  const fs::path sub = dir_ / "rel";
  fs::create_directories(sub);
  fs::copy_file(dir_ / "STANDIN.MODE", sub / "STANDIN.MODE", fs::copy_options::overwrite_existing);
  platform::WriteTextLines(sub / "PROG.BAS", {"' x"});
  const fs::path started_in = fs::current_path();
  fs::current_path(dir_);
  SetupCompilerFiles({"rel/PROG.BAS", "-q"}, dir_.string());
  const int result = CompileProgram();
  fs::current_path(started_in);
  ASSERT_EQ(result, 1);
  const auto asm_lines = platform::ReadTextLines(sub / "PROG.ASM").value();
  EXPECT_EQ(asm_lines[5], "\t#include \"" + (sub / "PROG.TWV").string() + "\" ");
  EXPECT_TRUE(fs::exists(sub / "PROG.TWV"));
}

// Blocks of every kind, nested `depth` deep, the kinds taking turns.
std::vector<std::string> NestedBlocks(int depth) {
  struct Block {
    const char* open;
    const char* close;
  };
  const Block kinds[] = {{"IF B = 1 THEN", "ENDIF"}, {"WHILE B = 1", "WEND"},
                         {"REPEAT", "UNTIL B = 1"}, {"FOR I = 1 TO 2", "NEXT"}};
  std::vector<std::string> lines = {"DIM B AS BYTE", "DIM I AS BYTE"};
  for (int i = 0; i < depth; ++i) lines.push_back(kinds[i % 4].open);
  lines.push_back("B = 0");
  for (int i = depth - 1; i >= 0; --i) lines.push_back(kinds[i % 4].close);
  return lines;
}

TEST_F(CompilerTest, DeepBlocksCompileOrStopWithAnError) {
  Mode("clean 0");
  EXPECT_EQ(Compile(NestedBlocks(1000)), 1);
  // Far deeper than any program: an error at the first level too many, and no
  // crash however deep the source goes.
  for (int depth : {1001, 40000}) {
    ResetCompilation();
    EXPECT_EQ(Compile(NestedBlocks(depth)), 0) << depth;
    EXPECT_EQ(Read("PROG.TWE"),
              (std::vector<std::string>{"ERROR", "Error at Line [1003]\tIn file [PROG.BAS]\t\t*** Blocks (IF, "
                                                 "WHILE, REPEAT, FOR) nested more than 1000 levels deep! ***"}))
        << depth;
  }
}

TEST_F(CompilerTest, DuplicateLabelsAndMacros) {
  Mode("clean 0");
  EXPECT_EQ(Compile({"LOOP: ' one", "LOOP: ' two", "LOOP: ' three"}), 0);
  EXPECT_EQ(Read("PROG.TWE"),
            (std::vector<std::string>{
                "ERROR", "Error at Line [2]\tIn file [PROG.BAS]\t*** Duplicate Label Name Found! ***",
                "Error at Line [3]\tIn file [PROG.BAS]\t*** Duplicate Label Name Found! ***"}));

  ResetCompilation();
  ASSERT_EQ(Compile({"DIM CNT AS BYTE", "SHOWIT MACRO A, B", "ENDM", "SHOWIT CNT, 300"}), 1);
  const auto a = Read("PROG.ASM");
  const std::vector<std::string> body(a.begin() + 8, a.end() - 2);
  // The head names its unused parameters "."; the call's missing arguments are 0.
  const std::string pad = ",.,.,.,.,.,.,.,.,.,.,.,.,.";
  const std::string zeros = ",0,0,0,0,0,0,0,0,0,0,0,0,0";
  const std::vector<std::string> expected = {
      "SHOWIT\tMacro A,B" + pad,
      "\tLocal BYTE=0,WORD=1,BIT=2,LABEL=3,OPERAND=6,NUM8=8,NUM16=16,NUM24=24,ARRAY=20,LONG=5",
      "\tLocal LST_PRM_NAME=B",
      "\tEndm",
      "Variable PRM_1=0,PRM_2=16",
      "Variable LST_PRM=16",
      "Variable PRM_C=2",
      "\tSHOWIT CNT,300" + zeros,
      "Variable LST_PRM=16",
      "Variable PRM_C=2",
      "Variable PRM_1=0,PRM_2=16"};
  EXPECT_EQ(body, expected);
}

// --- Scanner and keyword table

void SetLine(const std::string& text, int position) {
  LineOriginal = text;
  LineText = text;
  for (char& c : LineText) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  LineLength = static_cast<int>(text.size());
  ScanPosition = position;
}

TEST(ScannerTest, TokenReaders) {
  struct Case {
    std::string line;
    int start;
    char reader;  // G GetToken, P PeekToken, R GetRestOfStatement, S SkipSpaces, N SkipSign
    std::string token;
    int result;
    int position;
  };
  const std::vector<Case> cases = {
      {"x   ", 1, 'S', "", ' ', 3},
      {"x", 1, 'S', "", 0, 1},
      {"  abc.def, 1", 0, 'P', "ABC.DEF", ',', 0},
      {"  abc.def, 1", 0, 'G', "ABC", 0, 5},
      {"movlw 5 ; note", 0, 'R', "movlw 5 ", 0, 8},
      {" -5", 0, 'N', "", '-', 2},
      {"~name", 0, 'N', "", '~', 1},
      {"\"Z\" , 1", 0, 'G', "90", 0, 4},
      {"\"a\"", 0, 'G', "97", 0, 3},
      {"X = 1", 0, 'G', "X", 0, 1},
      {"LBL-1,2", 0, 'G', "LBL-1", 0, 5},
  };
  for (const Case& c : cases) {
    SetLine(c.line, c.start);
    Token.clear();
    int result = 0;
    switch (c.reader) {
      case 'G': GetToken(); break;
      case 'P': result = PeekToken(); break;
      case 'R': GetRestOfStatement(); break;
      case 'S': result = SkipSpaces(); break;
      case 'N': result = SkipSign(); break;
    }
    EXPECT_EQ(Token, c.token) << c.line;
    EXPECT_EQ(result, c.result) << c.line;
    EXPECT_EQ(ScanPosition, c.position) << c.line;
  }
}

TEST(KeywordTest, CodesAndClasses) {
  struct Case {
    std::string word;
    int code;
    int keyword_class;
    bool reserved;
  };
  const std::vector<Case> cases = {
      {"REPEAT", 85, 0, true}, {"SIN", 85, 1, false},    {"UNTIL", 86, 0, true},
      {"HRSIN", 110, 1, false}, {"BANK3_END", 185, 0, true}, {"DT", 226, 6, true},
      {"ENABLE", 226, 0, true}, {"I2CREAD", 130, 0, true}, {"FLOAT", 234, 0, true},
      {"DWORD", 241, 3, true},  {"MAX", 115, 1, true},      {"LOW", 49, 1, false},
      {"print", -1, -1, false}, {"PRINT ", -1, -1, false},  {"", -1, -1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetKeywordCode(c.word), c.code) << c.word;
    EXPECT_EQ(KeywordClass, c.keyword_class) << c.word;
    EXPECT_EQ(IsReservedWord(c.word), c.reserved) << c.word;
  }
}

// --- Operand resolution over a small table

TEST(OperandTest, ResolvesNamesNumbersAndModifiers) {
  ResetCompilation();
  PassNumber = 2;
  DeviceInfo.AvailableRam = 100;
  auto add = [](const std::string& name, const std::string& text, int type, uint32_t address) {
    CurrentOperand = CurrentOperandRecord{};
    CurrentOperand.Type = type;
    CurrentOperand.AsmName = text;
    CurrentOperand.Address = address;
    AddVariable(0, name, type == OperandType::Number ? 4 : 2);
  };
  add("CNT", "CNT", OperandType::Byte, 20);
  add("WRD", "WRD", OperandType::Word, 21);
  add("LNG", "LNG", OperandType::Long, 23);
  add("FLAGBIT", "3", OperandType::Number, 3);
  struct Case {
    std::string text;
    int type;
    std::string asm_name;
    int attribute;  // checked for bits only
  };
  const std::vector<Case> cases = {
      {"-5", 11, "251", 0},        {"-0", 11, "0", 0},          {"-300", 11, "65236", 0},
      {"-70000", 11, "-70000", 0}, {"~5", 11, "-6", 0},          {"-CNT", 0, "CNT", 0},
      {"CNT.7", 8, "CNT", 7},      {"WRD.11", 8, "WRDH", 3},     {"LNG.20", 8, "LNGHH", 4},
      {"LNG.HIGHBYTE", 0, "LNGHH", 0}, {"LNG.MIDBYTE", 0, "LNGH", 0}, {"LNG.BYTE1", 0, "LNGH", 0},
      {"WRD.HIGHBYTE", 0, "WRDH", 0},  {"LNG.HIGHWORD", 1, "LNGH", 0}, {"ABC.WORD", 1, "ABC", 0},
      {"CNT.FLAGBIT", 8, "CNT", 3},    {"$1F", 11, "31", 0},       {"%101", 11, "5", 0}};
  for (const Case& c : cases) {
    ResolveOperand(1, c.text);
    EXPECT_EQ(CurrentOperand.Type, c.type) << c.text;
    EXPECT_EQ(CurrentOperand.AsmName, c.asm_name) << c.text;
    if (c.type == 8) {
      EXPECT_EQ(CurrentOperand.Attribute, c.attribute) << c.text;
    }
  }
  // Refusals are error lines of pass 3.
  PassNumber = 3;
  const std::vector<std::pair<std::string, std::string>> refusals = {
      {"CNT.HIGHBYTE", "Cannot extract a HIGHBYTE from a BYTE type Variable"},
      {"WRD.HIGHWORD", "Cannot extract a HIWORD from a WORD type Variable"},
      {"CNT.WRD", "Cannot assign a Variable to a BIT"},
      {"NOPE", " Variable ' NOPE ' not defined"}};
  for (const auto& [text, message] : refusals) {
    ErrorMemo.clear();
    ErrorOnLine = 0;
    ErrorCount = 0;
    ResolveOperand(1, text);
    ASSERT_EQ(ErrorMemo.size(), 1u) << text;
    EXPECT_NE(ErrorMemo[0].find(message), std::string::npos) << text;
  }
}

}  // namespace

// The label and macro tables find a name's first slot and the first free
// slot through an index; whatever the order of writes (names written over,
// slots emptied, slots written past a gap, the table emptied again) they
// answer as a plain scan of the slots would.
TEST(NameSlotsTest, AnswersAsAScanOfTheSlotsWould) {
  constexpr int kSize = 12;
  const std::vector<std::string> pool = {"", "", "A", "B", "C", "LOOP", "END"};
  NameSlots table(kSize);
  std::vector<std::string> model(kSize);
  auto first_in_model = [&](const std::string& name) {
    for (int i = 0; i < kSize; ++i) {
      if (model[static_cast<std::size_t>(i)] == name) return i;
    }
    return -1;
  };
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int step = 0; step < 3000; ++step) {
    if (next(200) == 0) {
      table.assign(kSize, std::string());
      model.assign(kSize, std::string());
    } else {
      const int slot = static_cast<int>(next(kSize));
      const std::string& name = pool[next(static_cast<uint32_t>(pool.size()))];
      table[slot] = name;
      model[static_cast<std::size_t>(slot)] = name;
    }
    for (const std::string& name : pool) {
      ASSERT_EQ(table.FirstSlotOf(name), first_in_model(name)) << "step " << step << " name '" << name << "'";
    }
    for (int i = 0; i < kSize; ++i) ASSERT_EQ(std::as_const(table)[i], model[static_cast<std::size_t>(i)]);
  }
}
