// The command line, file names and fatal stops, in process and through the
// VORNEWIN program itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "asm_test_support.h"
#include "assembler/messages.h"
#include "assembler/progress.h"
#include "assembler/text_substitution.h"
#include "platform/process.h"
#include "tests/platform/file_size_limit.h"
#include "tests/platform/test_dir.h"

namespace {

// Runs whole command lines and checks the result, the error file and which outputs are left in the
// test's folder. Run and Assemble work in this process, where the assembler's global state can be
// read afterwards; platform::RunAndWait and ChildProcess start the built program, which shows its
// exit code, its handling of signals and limits, and its saved settings. In process a result of 0
// is a clean run, a positive one counts errors and a negative one means a fatal stop. Sources are
// written first, and outputs are expected beside the source.
class DriverTest : public asmtest::AssemblerFixture {
 protected:
  // Binary mode keeps the line ends as given, and the stream closes on return, so the file is
  // complete before a run reads it.
  void WriteSource(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
  }
  // The assembler keeps its state in globals, so it is reset before each run; several tests call
  // this more than once, and a failed run must not colour the next.
  int Run(std::vector<std::string> tokens) {
    assembler::ResetAssembler();
    return assembler::AssembleCommandLine(tokens);
  }
};

const char kSmall[] = "\tLIST P=1QB02\r\n\tnop\r\n\tEND\r\n";

TEST_F(DriverTest, ProgramRunsWithTheCompilerOptionsOnAPathWithBlanks) {
  std::filesystem::path dir = folder_ / "my programs";
  std::filesystem::create_directories(dir);
  std::filesystem::path src = dir / "A Long Program Name.ASM";
  WriteSource(src, kSmall);
  // The path is one element of the list, so its blanks need no quoting.
  std::vector<std::string> args = {"/aINHX8M", "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q",
                                   src.string()};
  platform::ProcessResult r = platform::RunAndWait(VORNEWIN_PATH, args, folder_);
  EXPECT_TRUE(r.Succeeded());
  EXPECT_TRUE(std::filesystem::exists(dir / "A Long Program Name.ERR"));
  EXPECT_TRUE(std::filesystem::exists(dir / "A Long Program Name.LST"));
  // This is the end record of an Intel HEX file, so finding it shows that the file was written to
  // its end. The outputs lie in the source's folder, which is not the folder the program was
  // started in.
  EXPECT_NE(asmtest::ReadFile(dir / "A Long Program Name.HEX").find(":00000001FF"), std::string::npos);
}

// Without a display and without arguments the program assembles with the
// choices kept in GANTY.INI beside it; without a source there it fails.
TEST_F(DriverTest, ProgramWithoutArgumentsRunsOnTheSavedChoices) {
  ::setenv("TWV_HEADLESS", "1", 1);
  const std::filesystem::path program = folder_ / "VORNEWIN";
  // The program looks for its settings beside itself, so a copy is run here; the one in the build
  // folder would read whatever settings lie there.
  std::filesystem::copy_file(VORNEWIN_PATH, program);
  platform::ProcessResult r = platform::RunAndWait(program, {}, folder_);
  EXPECT_TRUE(r.exited);
  EXPECT_EQ(r.exit_code, 1) << "no source chosen";

  const std::filesystem::path src = folder_ / "SAVED.ASM";
  WriteSource(src, kSmall);
  // The unnamed stream is closed at the end of this statement, before the program starts. The
  // settings ask for a HEX file and no list file, and the checks below look for just that.
  std::ofstream(folder_ / "GANTY.INI") << "[VORNEWIN]\nSourceFile=" << src.string() << "\nHexOutput=1\nListFile=OFF\n";
  r = platform::RunAndWait(program, {}, folder_);
  EXPECT_TRUE(r.Succeeded());
  EXPECT_NE(asmtest::ReadFile(folder_ / "SAVED.HEX").find(":00000001FF"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "SAVED.LST"));
}

// The README's command line, run as written on what the compiler made of the
// example program.
TEST_F(DriverTest, ReadmeCommandLineAssemblesTheCompilersOutput) {
  ::setenv("TWV_HEADLESS", "1", 1);
  std::vector<std::string> args;
  for (const std::string& line : asmtest::ReadLines(README_PATH)) {
    const std::string program = "    build/kit/INC/VORNEWIN ";
    // Only an indented line that starts with the program's path counts; if there are several, the
    // last one is used.
    if (line.rfind(program, 0) != 0) continue;
    args = platform::SplitCommandLine(line.substr(program.size()));
  }
  // Must hold before args.back(), which is undefined on an empty list.
  ASSERT_FALSE(args.empty()) << "the README shows how to run VORNEWIN";
  // The README's last word is a placeholder, replaced below by the real source; if it changed
  // unnoticed, a real option could be overwritten.
  ASSERT_EQ(args.back(), "path/to/program.ASM");
  std::filesystem::copy_file(std::filesystem::path(EXAMPLES_DIR) / "blink.bas", folder_ / "blink.bas");
  ASSERT_TRUE(platform::RunAndWait(TW_VANE_PATH, {(folder_ / "blink.bas").string(), "-q"}, folder_).Succeeded());
  // Clears away what the compiler's run may have left, so that the HEX file found at the end can
  // only come from the command line under test. The .ASM file stays, as it is the source.
  for (const char* ext : {".HEX", ".ERR", ".LST"}) std::filesystem::remove(folder_ / (std::string("blink") + ext));
  args.back() = (folder_ / "blink.ASM").string();
  EXPECT_TRUE(platform::RunAndWait(VORNEWIN_PATH, args, folder_).Succeeded());
  EXPECT_TRUE(std::filesystem::exists(folder_ / "blink.HEX"));
}

// A source that is missing, or no regular file (a pipe is not waited for, a
// device not read without end), ends the run at once with its error line.
TEST_F(DriverTest, ASourceThatIsNoReadableFileLeavesAnErrorLineAndFails) {
  struct Case {
    const char* name;
    // Sets up what stands at the source's name. The lambdas capture nothing, so they fit a plain
    // function pointer.
    void (*make)(const std::filesystem::path&);
    // What the message adds after the file name: nothing when the file is missing, the reason when
    // it is there but cannot be used.
    std::string text;
  };
  const Case cases[] = {
      {"NOSUCH", [](const std::filesystem::path&) {}, ""},
      {"FOLDER", [](const std::filesystem::path& p) { std::filesystem::create_directory(p); }, " is not a regular file"},
      {"PIPE", [](const std::filesystem::path& p) { mkfifo(p.c_str(), 0600); }, " is not a regular file"},
      {"ZERO", [](const std::filesystem::path& p) { std::filesystem::create_symlink("/dev/zero", p); },
       " is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path src = folder_ / (std::string(c.name) + ".ASM");
    c.make(src);
    platform::ChildProcess run;
    ASSERT_TRUE(run.Start(VORNEWIN_PATH, {"/e+", "/q", src.string()}, folder_));
    // A program that hangs on the pipe or the device is killed after 30 seconds, so the test fails
    // at the check of r.exited instead of hanging too.
    if (!run.WaitFor(std::chrono::seconds(30))) run.Kill();
    const platform::ProcessResult& r = run.Result();
    EXPECT_TRUE(r.exited) << "did not end by itself";
    EXPECT_EQ(r.exit_code, 1);
    std::vector<std::string> err = asmtest::ReadLines(folder_ / (std::string(c.name) + ".ERR"));
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err[0], "Error[105]   " + src.string() + " 1 : Cannot open file (source file \"" + src.string() + "\"" +
                          c.text + ")");
    EXPECT_FALSE(std::filesystem::exists(folder_ / (std::string(c.name) + ".HEX")));
    EXPECT_FALSE(std::filesystem::exists(folder_ / (std::string(c.name) + ".COD")));
  }
}

TEST_F(DriverTest, ParameterErrorsStopTheRunWithAnErrorLine) {
  std::filesystem::path src = folder_ / "TEST.ASM";
  WriteSource(src, kSmall);
  const char* const kBad[] = {"/z", "/e=", "/eX", "/dName=", "/r=hex", "/w3", "/t0", "/", "/aFOO", "/pNOSUCH"};
  for (const char* bad : kBad) {
    SCOPED_TRACE(bad);
    // Removed before each round, so that a HEX file found afterwards could only come from this
    // one.
    std::filesystem::remove(folder_ / "TEST.HEX");
    EXPECT_LT(Run({bad, src.string()}), 0);
    EXPECT_EQ(assembler::FailureFlag, 1);
    std::vector<std::string> err = asmtest::ReadLines(folder_ / "TEST.ERR");
    // The error file of the round before may still be there, but the text compared below holds the
    // parameter, so an old file cannot pass for a new one.
    ASSERT_FALSE(err.empty());
    // The line names the source, and line 1 for a stop before the first line.
    EXPECT_EQ(err.back(), asmtest::ErrLine(src, "Error[101]   ", 1,
                                           std::string("ERROR: (Error in parameter \"") + bad + "\".)"));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "TEST.HEX"));
  }
}

TEST_F(DriverTest, AcceptedOptionForms) {
  std::filesystem::path src = folder_ / "TEST.ASM";
  WriteSource(src, "\tLIST P=1QB02\r\n\tIFDEF Name\r\n\tmovlw 1\r\n\tENDIF\r\n\tEND\r\n");
  // /rhex is taken although /r=hex is refused above, and a word with a colon is no obstacle.
  // /dName makes the IFDEF true, so the movlw is assembled; without it no word would be laid down.
  EXPECT_EQ(Run({"/rhex", "/dName", "/e=" + (folder_ / "x.err").string(), "/T4", "ENV:whatever", src.string()}), 0);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "x.err"));
  // The image holds the low byte first: movlw 1 is 0x3001, so byte 0 is 0x01 and byte 1 is 0x30.
  EXPECT_EQ(assembler::TheCodeImage().ByteAt(1), 0x30);
}

// Stops the run while a given line is assembled, as Cancel or Ctrl-C do.
struct StopAtLine : assembler::ProgressFront {
  uint32_t line = 0;
  // Only raises the flag; the assembler does the stopping. Pass 1 is left alone, because the same
  // line numbers come by there first and the run would end a pass too early.
  void ProcessEvents() override {
    if (assembler::CurrentLineNumber == line && !assembler::InPass1) assembler::InterruptRequested = 1;
  }
};

TEST_F(DriverTest, AStoppedRunNamesTheLineAndCountsItsError) {
  std::filesystem::path src = folder_ / "TEST.ASM";
  WriteSource(src, "\tLIST P=1QB02\r\n\tnop\r\n\tnop\r\n\tnop\r\n\tEND\r\n");
  StopAtLine stop;
  stop.line = 3;
  assembler::ResetAssembler();
  // The assembler keeps a pointer to a local object, so it is taken back right after the run,
  // before the object goes out of scope.
  assembler::SetProgressFront(&stop);
  const int result = assembler::AssembleCommandLine({"/e+", src.string()});
  assembler::SetProgressFront(nullptr);
  EXPECT_LT(result, 0);
  EXPECT_EQ(asmtest::ReadLines(folder_ / "TEST.ERR"),
            std::vector<std::string>{asmtest::ErrLine(src, "Error[101]   ", 3, "ERROR: (User Abort.)")});
  // A search that may only match at position 0, so the summary has to begin with the reason,
  // followed by a count that includes the stop itself.
  EXPECT_EQ(assembler::ResultSummary(result).rfind("User Abort.\nErrors: 1\n", 0), 0u);
}

TEST_F(DriverTest, SixthDefineEndsTheRun) {
  std::filesystem::path src = folder_ / "TEST.ASM";
  WriteSource(src, kSmall);
  // Too many definitions are a fatal stop with a negative result; the last one is not quietly
  // dropped.
  EXPECT_LT(Run({"/dA1", "/dA2", "/dA3", "/dA4", "/dA5", "/dA6", src.string()}), 0);
  EXPECT_EQ(assembler::FailureFlag, 1);
}

TEST_F(DriverTest, SourceNamesAndDerivedNames) {
  WriteSource(folder_ / "TEST.ASM", kSmall);
  EXPECT_EQ(Run({(folder_ / "TEST").string()}), 0) << "TEST is read as TEST.ASM";
  EXPECT_TRUE(std::filesystem::exists(folder_ / "TEST.HEX"));
  // This replaces any list file of the run before with a real source under that name. Were it
  // accepted, the list output would have the same name as the source and overwrite it.
  WriteSource(folder_ / "TEST.LST", kSmall);
  EXPECT_LT(Run({(folder_ / "TEST.LST").string()}), 0);
  EXPECT_EQ(asmtest::ReadFile(folder_ / "TEST.LST"), kSmall) << "the refused source is left as it was";
  // The error file takes its name from the refused source's stem, so the reason can be found
  // there.
  std::vector<std::string> err = asmtest::ReadLines(folder_ / "TEST.ERR");
  ASSERT_FALSE(err.empty());
  EXPECT_NE(err.back().find("Illegal source file name"), std::string::npos);
  WriteSource(folder_ / "averylongprogramname.asm", kSmall);
  // The outputs keep the full stem in its own case, with an upper-case extension.
  EXPECT_EQ(Run({(folder_ / "averylongprogramname.asm").string()}), 0);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "averylongprogramname.HEX"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "averylongprogramname.ERR"));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "averylongprogramname.COD"));
}

TEST_F(DriverTest, AbsolutePathIsTheSourceNotAnOption) {
  std::filesystem::path src = folder_ / "home.asm";
  WriteSource(src, kSmall);
  // The test has a point only if the path begins with the same character as an option, so this is
  // checked first.
  ASSERT_EQ(src.string()[0], '/');
  EXPECT_EQ(Run({"/q", src.string()}), 0);
  EXPECT_TRUE(std::filesystem::exists(folder_ / "home.HEX"));
}

TEST_F(DriverTest, ErrorFileNamedConIsNotWritten) {
  std::filesystem::path src = folder_ / "TEST.ASM";
  // The undefined symbol makes one error, so there is something that would have gone into an error
  // file; the result of 1 shows it was still counted.
  WriteSource(src, "\tLIST P=1QB02\r\n\tmovlw NOWHERE\r\n\tEND\r\n");
  EXPECT_EQ(Run({"/eCON", src.string()}), 1);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "CON"));
  EXPECT_FALSE(std::filesystem::exists(folder_ / "TEST.ERR"));
}

// A file-size limit that the list file passes and the other outputs do not
// (as under `ulimit -f 30`): the cut-short list file fails the run, says
// why, and leaves no HEX, symbolic-debug or half-written file.
TEST_F(DriverTest, AListFileCutShortFailsTheRunAndSaysWhy) {
  const std::filesystem::path src = folder_ / "TEST.ASM";
  std::string source = "\tLIST P=1QB02\r\n";
  for (int i = 0; i < 900; ++i) source += "\tnop\r\n";
  WriteSource(src, source + "\tEND\r\n");
  platform::ProcessResult r;
  {
    // The limit holds only inside this block. The source is written before it, and the program
    // started here inherits it.
    FileSizeLimit limit(30 * 1024);
    r = platform::RunAndWait(VORNEWIN_PATH, {"/aINHX8M", "/e+", "/l+", "/x-", "/q", src.string()}, folder_);
  }
  // By default, writing past the limit ends a process with the signal SIGXFSZ. The program has to
  // get past that, see the write fail and report the failure itself.
  ASSERT_TRUE(r.exited) << "ended by signal " << r.signal;
  EXPECT_EQ(r.exit_code, 1);
  const std::vector<std::string> err = asmtest::ReadLines(folder_ / "TEST.ERR");
  ASSERT_FALSE(err.empty());
  EXPECT_NE(err.back().find("Couldn't write list file \"" + (folder_ / "TEST.LST").string() + "\" (File too large)"),
            std::string::npos)
      << err.back();
  // The exact list of names also catches temporary files under names nobody thought of.
  EXPECT_EQ(FolderEntries(folder_), (std::vector<std::string>{"TEST.ASM", "TEST.ERR"}));
}

// Links planted at the names of the outputs are replaced by the new files;
// the files they point to are never written.
TEST_F(DriverTest, LinksAtTheOutputNamesAreReplacedNotFollowed) {
  const std::filesystem::path src = folder_ / "TEST.ASM";
  struct Case {
    std::string section;  // an object file's code lies in a section
    std::vector<std::string> options;
    std::vector<std::string> outputs;
  };
  // Each case plants a link for every output its options ask for, once for a HEX run and once for
  // an object file, which has no .HEX or .COD here.
  const Case cases[] = {
      {"", {"/aINHX8M", "/e+", "/l+", "/x+", "/q"}, {".ERR", ".LST", ".XRF", ".COD", ".HEX"}},
      {"\tCODE\r\n", {"/o+", "/e+", "/l+", "/x+", "/q"}, {".ERR", ".LST", ".XRF", ".O"}},
  };
  for (const Case& c : cases) {
    WriteSource(src, "\tLIST P=1QB02\r\n" + c.section + "START\tnop\r\n\tgoto START\r\n\tEND\r\n");
    const std::filesystem::path victims = folder_ / "victims";
    std::filesystem::create_directories(victims);
    for (const std::string& ext : c.outputs) {
      // The linked file holds a known word, so a write through the link would show as changed
      // text.
      const auto victim = victims / ("victim" + ext);
      std::ofstream(victim) << "precious";
      std::filesystem::create_symlink(victim, folder_ / ("TEST" + ext));
    }
    std::vector<std::string> args = c.options;
    args.push_back(src.string());
    EXPECT_TRUE(platform::RunAndWait(VORNEWIN_PATH, args, folder_).Succeeded()) << args[0];
    for (const std::string& ext : c.outputs) {
      EXPECT_EQ(asmtest::ReadFile(victims / ("victim" + ext)), "precious") << args[0] << " " << ext;
      // The unchanged victim is not enough, as a run that wrote nothing would leave it so too; the
      // name must now belong to a file of its own.
      EXPECT_FALSE(std::filesystem::is_symlink(folder_ / ("TEST" + ext))) << args[0] << " " << ext;
    }
    // The folder goes first because remove() below does not delete a folder with files in it. The
    // outputs must go as well: the next case plants .ERR, .LST and .XRF again, and a link cannot
    // be made where a name exists.
    std::filesystem::remove_all(victims);
    for (const std::string& name : FolderEntries(folder_))
      if (name != "TEST.ASM") std::filesystem::remove(folder_ / name);
  }
}

}  // namespace

// Lines assembled: every line read from every file, the main source's too
// (also when END stops the reading before its end), counted and reported
// past 65535.
TEST_F(DriverTest, LinesAssembledCountEveryFileAndLongSourcesKeepTheirLineNumbers) {
  struct Case {
    const char* what;
    std::string main;
    std::string include;      // INC.ASM, empty for none
    // Counts each line once, although the source is read in two passes.
    uint32_t lines;           // TotalLines() after the run
    std::string error_line;   // the error file's Error line, "" for none
  };
  std::string long_source = "\tLIST P=1QC03\r\n";
  for (int i = 0; i < 70000; ++i) long_source += "\tnop\r\n";
  long_source += "\tmovlw UNDEFINED\r\n\tEND\r\n";
  const std::filesystem::path src = folder_ / "TEST.ASM";
  const std::vector<Case> cases = {
      // Three lines and the line after END, which is read; the include's three.
      {"an include, END before the end", "\tLIST P=1QB02\r\n\tINCLUDE \"INC.ASM\"\r\n\tEND\r\n\tnop\r\n\tnop\r\n",
       "\tnop\r\n\tnop\r\n\tnop\r\n", 7, ""},
      {"no END", "\tLIST P=1QB02\r\n\tnop\r\n", "", 2, ""},
      {"70003 lines", long_source, "", 70003,
       asmtest::ErrLine(src, "Error[113]   ", 70002, "Symbol not previously defined (UNDEFINED)")},
  };
  for (const Case& c : cases) {
    if (!c.include.empty()) WriteSource(folder_ / "INC.ASM", c.include);
    const asmtest::AsmRun run = Assemble(c.main, {"/aINHX8M", "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q"});
    EXPECT_EQ(assembler::TotalLines(), c.lines) << c.what;
    std::string errors;
    // Other messages of the run are passed over; only the undefined-symbol error is compared, and
    // its absence leaves the text empty, as the first two cases expect.
    for (const std::string& line : run.errors)
      if (line.rfind("Error[113]", 0) == 0) errors = line;
    EXPECT_EQ(errors, c.error_line) << c.what;
  }
}
