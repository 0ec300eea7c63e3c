// Whole builds from BASIC source to HEX image: the compiler runs the
// assembler, the report tells device, code size and RAM used, and the HEX
// image holds the instructions the program means.
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <thread>

#include "platform/text_file.h"
#include "tests/e2e/hex_image.h"
#include "tests/e2e/kit_run.h"
#include "tests/platform/adopted_process.h"
#include "tests/platform/file_size_limit.h"

namespace {

std::vector<std::string> Program(const std::string& device) {
  return {"DEVICE " + device, "DIM CNT AS BYTE", "DIM TOTAL AS BYTE", "DIM WSUM AS WORD", "DIM FLAG AS BIT",
          "' the main loop", "MAIN:", "CNT = 5", "TOTAL = CNT + 3", "WSUM = WSUM + 300", "TOTAL = ~CNT",
          "CNT = -TOTAL", "FLAG = 1", "FLAG = 0", "GOSUB WORK", "GOTO MAIN", "WORK:", "WSUM = WSUM + CNT",
          "RETURN", "END"};
}

// The report of a clean build: device, the list file's word count and the
// RAM used, each followed by ',', then the two summary lines.
::testing::AssertionResult ReportMatchesListFile(const KitRun& run, const std::string& device, int ram) {
  const std::vector<std::string> report = run.Lines(".TWE");
  std::string words;
  for (const std::string& line : run.Lines(".LST")) {
    std::smatch m;
    static const std::regex used(R"(Program Memory Words Used:\s*(\d+))");
    if (std::regex_search(line, m, used)) words = m[1];
  }
  std::smatch m;
  if (report.size() < 3 || words.empty() ||
      !std::regex_match(report[0], m, std::regex("^" + device + "," + words + ",(\\d+),$")))
    return ::testing::AssertionFailure() << "report does not match list file (" << words << " words):\n"
                                         << Visible(report);
  const std::vector<std::string> rest = {
      "\tTARNWICK VANE COMPILED OK.  " + words + " Words used",
      "\t" + std::string(m[1]) + " Variables used in the " + device + " from a possible " + std::to_string(ram)};
  if (std::vector<std::string>(report.begin() + 1, report.begin() + 3) != rest)
    return ::testing::AssertionFailure() << "summary lines differ:\n" << Visible(report) << "expected:\n" << Visible(rest);
  return ::testing::AssertionSuccess();
}

// The 14-bit words of the program's first statements at the label MAIN:
// CNT = 5 and TOTAL = CNT + 3 (variables in bank 0, so no bank bits).
::testing::AssertionResult MainStartsAsWritten(const KitRun& run, const HexImage& hex) {
  const auto ram = run.RamAddresses();
  const auto main_at = run.LabelValue("MAIN");
  if (!main_at || !ram.count("CNT") || !ram.count("TOTAL"))
    return ::testing::AssertionFailure() << "MAIN, CNT or TOTAL unknown";
  const uint16_t cnt = static_cast<uint16_t>(ram.at("CNT")), total = static_cast<uint16_t>(ram.at("TOTAL"));
  const std::vector<uint16_t> expected = {
      0x3005,                                     // movlw 5
      static_cast<uint16_t>(0x0080 | cnt),        // movwf CNT
      0x3003,                                     // movlw 3
      static_cast<uint16_t>(0x0700 | cnt),        // addwf CNT,W
      static_cast<uint16_t>(0x0080 | total),      // movwf TOTAL
  };
  for (size_t i = 0; i < expected.size(); ++i) {
    const auto word = hex.Word(*main_at + static_cast<uint32_t>(i));
    if (!word || *word != expected[i])
      return ::testing::AssertionFailure() << "word at MAIN+" << i << " is "
                                           << (word ? std::to_string(*word) : std::string("missing"))
                                           << ", expected " << expected[i];
  }
  return ::testing::AssertionSuccess();
}

namespace fs = std::filesystem;

// The temporary files in the folder, by name.
std::vector<std::string> TemporaryFiles(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp") != std::string::npos) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A program that compiles at once and whose assembly takes a while: the
// assembler runs WHILE loops and lists every line they replay.
std::vector<std::string> SlowToAssemble() {
  std::vector<std::string> source = {"DEVICE 1QC03", "DIM A AS BYTE"};
  for (int i = 0; i < 1500; ++i) {
    const std::string n = "N" + std::to_string(i);
    source.insert(source.end(), {"@" + n + " SET 0", "@ WHILE " + n + " < 250", "@" + n + " SET " + n + " + 1",
                                 "@ ENDW"});
  }
  source.push_back("END");
  return source;
}

// The first child of the process; 0 when it has none.
pid_t FirstChildOf(pid_t parent) {
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(parent) + "/task", ec)) {
    std::ifstream children(task.path() / "children");
    pid_t child = 0;
    if (children >> child) return child;
  }
  return 0;
}

bool IsStopped(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'T';
}

// Stops the assembler (`assembler` gives its process number) while it
// writes PROG.LST under a temporary name, so that a test can end the build
// there. The stopped assembler's number; 0 when `runner` ended first.
pid_t StopTheAssemblerAtWork(const fs::path& dir, platform::ChildProcess& runner, pid_t (*assembler)(pid_t),
                             pid_t runner_id) {
  const auto writing = [&dir] {
    const std::vector<std::string> names = TemporaryFiles(dir);
    return std::any_of(names.begin(), names.end(), [](const std::string& n) { return n.rfind("PROG.LST.tmp", 0) == 0; });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!runner.Poll() && std::chrono::steady_clock::now() < deadline) {
    if (writing()) {
      const pid_t pid = assembler(runner_id);
      if (pid > 0 && kill(pid, SIGSTOP) == 0) {
        while (!IsStopped(pid) && !runner.Poll()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (writing()) return pid;
        kill(pid, SIGCONT);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return 0;
}

const std::vector<std::string> kAssemblerOptions = {"/aINHX8M", "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q"};

}  // namespace

class BuildTest : public KitTest {};

// Without a display the programs load no GUI library: with the Qt libraries
// they could load made unloadable, a build still works from end to end.
TEST_F(BuildTest, WithoutADisplayNoGuiLibraryIsLoaded) {
  const std::filesystem::path broken = dir_ / "broken-libraries";
  std::filesystem::create_directory(broken);
  for (const char* name : {"libQt6Core.so.6", "libQt6Gui.so.6", "libQt6Widgets.so.6"}) {
    platform::WriteWholeFile(broken / name, "not a library\n");
  }
  // The programs the build starts inherit the search path (and the
  // fixture's TWV_HEADLESS).
  struct LibraryPath {
    explicit LibraryPath(const std::string& folder) {
      if (const char* old = getenv("LD_LIBRARY_PATH")) before = old;
      setenv("LD_LIBRARY_PATH", folder.c_str(), 1);
    }
    ~LibraryPath() {
      if (before) setenv("LD_LIBRARY_PATH", before->c_str(), 1);
      else unsetenv("LD_LIBRARY_PATH");
    }
    std::optional<std::string> before;
  };
  KitRun run;
  {
    const LibraryPath without_qt(broken.string());
    run = Build(Program("1QB02"));
  }
  EXPECT_TRUE(run.result.Succeeded()) << run.Dump();
  EXPECT_TRUE(run.ReportSaysSuccess()) << run.Dump();
  EXPECT_TRUE(run.Exists(".HEX"));
}

TEST_F(BuildTest, FourteenBitProgramsAssembleIntoHex) {
  struct Case {
    std::string device;
    int ram;
  };
  for (const Case& c : std::vector<Case>{{"1QB02", 68}, {"1QN15", 224}, {"1QC03", 368}, {"RQN13", 64}}) {
    const KitRun run = Build(Program(c.device));
    ASSERT_TRUE(run.result.Succeeded() && run.ReportSaysSuccess()) << c.device << "\n" << run.Dump();
    EXPECT_TRUE(ReportMatchesListFile(run, c.device, c.ram)) << c.device;
    ASSERT_TRUE(run.Exists(".HEX")) << c.device;
    const HexImage hex = ParseHex(run.Lines(".HEX"));
    EXPECT_EQ(hex.error, "") << c.device;
    EXPECT_TRUE(MainStartsAsWritten(run, hex)) << c.device;
    // The program begins where the library's start-up code ends.
    EXPECT_EQ(run.LabelValue("MAIN"), run.LabelValue("Start@")) << c.device;
  }
}

// The reset vector and the jumps in the image.
TEST_F(BuildTest, HexHoldsVectorsAndJumps) {
  const KitRun plain = Build(Program("1QB02"));
  ASSERT_TRUE(plain.ReportSaysSuccess()) << plain.Dump();
  const HexImage hex = ParseHex(plain.Lines(".HEX"));
  const auto start = plain.LabelValue("Start@"), main_at = plain.LabelValue("MAIN"), work = plain.LabelValue("WORK");
  ASSERT_TRUE(start && main_at && work);
  EXPECT_EQ(hex.Word(0), 0x2800 | *start) << "goto Start@ (no bootloader on this device)";
  bool has_goto_main = false, has_call_work = false;
  for (uint32_t a = *start; a < *start + 64; ++a) {
    const auto w = hex.Word(a);
    has_goto_main |= w == (0x2800 | *main_at);
    has_call_work |= w == (0x2000 | *work);
  }
  EXPECT_TRUE(has_goto_main) << "GOTO MAIN";
  EXPECT_TRUE(has_call_work) << "GOSUB WORK";

  // A flash device keeps the bootloader's vector: clrwdt, the page of
  // Start@ into PCLATH, the jump.
  const KitRun boot = Build(Program("1QC03"));
  ASSERT_TRUE(boot.ReportSaysSuccess()) << boot.Dump();
  const HexImage boot_hex = ParseHex(boot.Lines(".HEX"));
  const auto boot_start = boot.LabelValue("Start@");
  ASSERT_TRUE(boot_start.has_value());
  EXPECT_EQ(boot_hex.Word(0), 0x0064);
  EXPECT_EQ(boot_hex.Word(1), 0x3000 | (*boot_start >> 8));
  EXPECT_EQ(boot_hex.Word(2), 0x008A);
  EXPECT_EQ(boot_hex.Word(3), 0x2800 | (*boot_start & 0x7FF));
}

// A failed assembly leaves no HEX file and says so in the report.
TEST_F(BuildTest, AssemblerErrorIsReported) {
  const KitRun run = Build({"DEVICE 1QB02", "@ BOGUS_OPCODE 1", "END"});
  EXPECT_FALSE(run.result.Succeeded());
  const std::vector<std::string> report = run.Lines(".TWE");
  ASSERT_FALSE(report.empty()) << run.Dump();
  EXPECT_EQ(report[0], "ASSEMBLER ERRORS");
  ASSERT_GE(report.size(), 2u);
  EXPECT_EQ(report[1].rfind("Error[", 0), 0u) << report[1];
  EXPECT_FALSE(run.Exists(".HEX"));
}

// A build whose list file is cut short (as under `ulimit -f 30`) has failed:
// the report says why, the compiler's exit code says so, and no HEX file is
// left to load.
TEST_F(BuildTest, AListFileCutShortIsAFailedBuild) {
  KitRun run;
  {
    FileSizeLimit limit(30 * 1024);
    run = Build({"DEVICE 1QB02", "DIM A AS BYTE", "MAIN:", "A = A + 1", "GOTO MAIN"});
  }
  EXPECT_TRUE(run.result.exited && run.result.exit_code != 0) << run.Dump();
  const std::vector<std::string> report = run.Lines(".TWE");
  ASSERT_EQ(report.size(), 2u) << run.Dump();
  EXPECT_EQ(report[0], "ASSEMBLER ERRORS");
  EXPECT_NE(report[1].find("Couldn't write list file \"" + run.File(".LST").string() + "\" (File too large)"),
            std::string::npos)
      << report[1];
  EXPECT_FALSE(run.Exists(".HEX"));
}

// A backslash in a folder's name is an ordinary character here, though the
// assembler reads one in an include name as a folder separator.
TEST_F(BuildTest, AFolderNamedWithABackslashBuilds) {
  const std::filesystem::path base = dir_;
  dir_ = base / "my\\programs";
  std::filesystem::create_directories(dir_);
  const KitRun run = Build(Program("1QB02"));
  dir_ = base;  // the whole folder goes when the test ends
  ASSERT_TRUE(run.result.Succeeded() && run.ReportSaysSuccess()) << run.Dump();
  EXPECT_TRUE(MainStartsAsWritten(run, ParseHex(run.Lines(".HEX"))));
}

// A source that is no file the compiler can read is refused at once (a pipe
// is not waited for, a device not read without end), the report says why,
// and the files of an earlier build stay as they were.
TEST_F(BuildTest, ASourceThatIsNoReadableFileIsRefusedAndTouchesNothing) {
  struct Case {
    const char* what;
    void (*make)(const fs::path&);
    std::string message;
  };
  const Case cases[] = {
      {"missing", [](const fs::path&) {}, " Cannot be read!"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, " is not a regular file!"},
      {"a pipe", [](const fs::path& p) { mkfifo(p.c_str(), 0600); }, " is not a regular file!"},
      {"an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, " is not a regular file!"},
  };
  const fs::path source = dir_ / "PROG.BAS";
  const char* const kEarlier[] = {".ASM", ".TWV", ".HEX", ".LST", ".ERR", ".COD"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(source);
    c.make(source);
    for (const char* ext : kEarlier) platform::WriteTextLines(dir_ / ("PROG" + std::string(ext)), {"old"});
    const platform::ProcessResult result =
        RunWithin(KitCompiler(), {source.string(), "-q"}, dir_, std::chrono::seconds(30));
    EXPECT_TRUE(result.exited && result.exit_code == 1)
        << (result.exited ? "exit code " + std::to_string(result.exit_code) : std::string("did not end by itself"));
    EXPECT_EQ(platform::ReadTextLines(dir_ / "PROG.TWE"),
              (std::vector<std::string>{"ERROR", "\tSource file " + source.string() + c.message}));
    for (const char* ext : kEarlier)
      EXPECT_EQ(platform::ReadTextLines(dir_ / ("PROG" + std::string(ext))), std::vector<std::string>{"old"}) << ext;
  }
}

// A build ended by a signal while its assembler writes (the editor's Cancel
// kills the compiler) leaves no half-written file: the assembler ends with
// the compiler and removes its own.
TEST_F(BuildTest, AKilledBuildLeavesNoHalfWrittenFile) {
  OrphanAdoption adoption;
  ASSERT_TRUE(adoption.Adopting());
  platform::WriteTextLines(dir_ / "PROG.BAS", SlowToAssemble());
  for (const int signal : {SIGTERM, SIGKILL, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    platform::ChildProcess compiler;
    ASSERT_TRUE(compiler.Start(KitCompiler(), {(dir_ / "PROG.BAS").string(), "-q"}, dir_));
    const pid_t assembler = StopTheAssemblerAtWork(dir_, compiler, FirstChildOf, compiler.Id());
    ASSERT_GT(assembler, 0) << "the build ended before its assembler was seen writing";
    kill(compiler.Id(), signal);
    const platform::ProcessResult& ended = compiler.Wait();
    EXPECT_EQ(ended.signal, signal);
    kill(assembler, SIGCONT);
    int status = 0;
    ASSERT_TRUE(OrphanAdoption::EndsByItself(assembler, status)) << "the assembler went on";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  }
}

// Ctrl-C reaching the compiler alone while its assembler runs is its Cancel
// button: the assembler is ended (and removes what it had begun to write),
// the report says the compilation was cancelled, no HEX file is left, and
// the compiler fails.
TEST_F(BuildTest, ACancelWhileTheAssemblerRunsEndsTheAssemblyAndTheBuild) {
  platform::WriteTextLines(dir_ / "PROG.BAS", SlowToAssemble());
  platform::ChildProcess compiler;
  ASSERT_TRUE(compiler.Start(KitCompiler(), {(dir_ / "PROG.BAS").string(), "-q"}, dir_));
  // Held while it writes, so that it cannot finish before the cancel.
  const pid_t assembler = StopTheAssemblerAtWork(dir_, compiler, FirstChildOf, compiler.Id());
  ASSERT_GT(assembler, 0) << "the build ended before its assembler was seen writing";
  kill(compiler.Id(), SIGINT);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  kill(assembler, SIGCONT);
  ASSERT_TRUE(compiler.WaitFor(std::chrono::seconds(20))) << "the cancel was not acted on";
  const platform::ProcessResult& ended = compiler.Result();
  EXPECT_TRUE(ended.exited && ended.exit_code != 0)
      << (ended.exited ? "exit code " + std::to_string(ended.exit_code) : "signal " + std::to_string(ended.signal));
  EXPECT_EQ(platform::ReadTextLines(dir_ / "PROG.TWE"),
            (std::vector<std::string>{"ERROR", "\tCompilation Cancelled!"}));
  EXPECT_FALSE(fs::exists(dir_ / "PROG.HEX"));
  EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
  // The compiler waited for its assembler's end.
  EXPECT_NE(kill(assembler, 0), 0) << "the assembler went on";
}

// The assembler ended by a termination signal removes what it had begun to
// write, and Ctrl-C stops it as its Cancel button does, without a list file
// cut short (its error file says why it stopped). What a killed one
// leaves the next build of the same source removes: only the temporary files
// of that source's outputs whose writer is gone.
TEST_F(BuildTest, AKilledAssemblersLeftoversGoWithTheNextBuild) {
  const KitRun slow = Build(SlowToAssemble());
  ASSERT_TRUE(slow.ReportSaysSuccess()) << slow.Dump();
  std::vector<std::string> args = kAssemblerOptions;
  args.push_back(slow.File(".ASM").string());
  const auto self = [](pid_t assembler) { return assembler; };
  for (const int signal : {SIGTERM, SIGHUP, SIGINT, SIGKILL}) {
    SCOPED_TRACE(strsignal(signal));
    fs::remove(dir_ / "PROG.LST");
    platform::ChildProcess assembler;
    ASSERT_TRUE(assembler.Start(KitAssembler(), args, dir_));
    ASSERT_GT(StopTheAssemblerAtWork(dir_, assembler, self, assembler.Id()), 0) << "the assembly ended first";
    kill(assembler.Id(), signal);
    kill(assembler.Id(), SIGCONT);
    const platform::ProcessResult& ended = assembler.Wait();
    EXPECT_FALSE(fs::exists(dir_ / "PROG.LST"));
    if (signal == SIGINT) {
      EXPECT_TRUE(ended.exited && ended.exit_code == 1);
      const auto errors = platform::ReadWholeFile(dir_ / "PROG.ERR");
      EXPECT_NE(errors.value_or("").find("User Abort."), std::string::npos);
    } else {
      EXPECT_EQ(ended.signal, signal);
    }
    if (signal != SIGKILL) {
      EXPECT_EQ(TemporaryFiles(dir_), std::vector<std::string>{});
    }
  }
  // The killed one left its list and error files half written.
  const std::vector<std::string> left = TemporaryFiles(dir_);
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].rfind("PROG.ERR.tmp", 0), 0u);
  EXPECT_EQ(left[1].rfind("PROG.LST.tmp", 0), 0u);
  // Beside them: one of a symbolic-debug file, one a living writer holds,
  // and names that only look alike.
  for (const char* name : {"PROG.COD.tmpAb12Cd", "PROG.HEX.tmpLocked", "PROG.LST.tmp12345", "OTHER.LST.tmpAb12Cd"})
    platform::WriteTextLines(dir_ / name, {"partial"});
  const int writer = ::open((dir_ / "PROG.HEX.tmpLocked").c_str(), O_RDONLY);
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::flock(writer, LOCK_EX), 0);
  const KitRun next = Build({"DEVICE 1QB02", "DIM A AS BYTE", "A = 1", "END"});
  ::close(writer);
  EXPECT_TRUE(next.ReportSaysSuccess()) << next.Dump();
  EXPECT_EQ(TemporaryFiles(dir_),
            (std::vector<std::string>{"OTHER.LST.tmpAb12Cd", "PROG.HEX.tmpLocked", "PROG.LST.tmp12345"}));
}

// The 12-bit and 16-bit cores: a small program must assemble too.
TEST_F(BuildTest, TwelveAndSixteenBitProgramsAssemble) {
  struct Case {
    std::string device;
    bool word_addressed;  // 12-bit: program words; 16-bit: byte addresses
    uint16_t incf;        // incf CNT,F without the register bits
    std::string gap;
  };
  const std::vector<Case> cases = {
      {"1QA01", true, 0x02A0, ""},
      {"1QD04", false, 0x2A00, ""},
  };
  KnownGaps gaps;
  for (const Case& c : cases) {
    const KitRun run = Build({"DEVICE " + c.device, "DIM CNT AS BYTE", "MAIN:", "CNT = CNT + 1", "GOTO MAIN"});
    ::testing::AssertionResult outcome = ::testing::AssertionSuccess();
    if (!run.ReportSaysSuccess() || !run.Exists(".HEX")) {
      outcome = ::testing::AssertionFailure() << run.Dump();
    } else {
      const HexImage hex = ParseHex(run.Lines(".HEX"));
      const auto main_at = run.LabelValue("MAIN");
      const auto ram = run.RamAddresses();
      if (!main_at || !ram.count("CNT")) {
        outcome = ::testing::AssertionFailure() << "MAIN or CNT unknown";
      } else {
        const auto word = c.word_addressed ? hex.Word(*main_at) : hex.WordAtByte(*main_at);
        const uint16_t expected = static_cast<uint16_t>(c.incf | ram.at("CNT"));
        if (word != expected) outcome = ::testing::AssertionFailure() << "incf CNT,F missing at MAIN";
      }
    }
    TWV_CHECK_ROW(gaps, c.device, c.gap, outcome);
  }
  TWV_SKIP_IF_GAPS(gaps);
}

// The shipped examples build cleanly, as the demo script runs them.
// The code size reported is the list file's count of program memory, also
// when the program holds EEPROM data (which lies outside program memory).
TEST_F(BuildTest, CodeSizeLeavesEepromDataOut) {
  for (const std::string device : {"1QB02", "1QD04"}) {
    const KitRun run = Build({"DEVICE " + device, "EDATA 1, 2, 3, 4, 5", "DIM CNT AS BYTE", "CNT = 1", "END"});
    ASSERT_TRUE(run.ReportSaysSuccess()) << run.Dump();
    std::string used;
    static const std::regex count(R"(Program Memory (Words|Bytes) Used:\s*(\d+))");
    for (const std::string& line : run.Lines(".LST")) {
      std::smatch m;
      if (std::regex_search(line, m, count)) used = m[2];
    }
    ASSERT_FALSE(used.empty()) << device;
    EXPECT_EQ(run.Lines(".TWE")[0].substr(0, device.size() + used.size() + 2), device + "," + used + ",") << device;
  }
}

TEST_F(BuildTest, ExamplesBuildCleanly) {
  namespace fs = std::filesystem;
  int examples = 0;
  for (const auto& entry : fs::directory_iterator(EXAMPLES_DIR)) {
    if (entry.path().extension() != ".bas") continue;
    ++examples;
    const auto source = platform::ReadTextLines(entry.path());
    ASSERT_TRUE(source.has_value()) << entry.path();
    const KitRun run = Build(*source);
    EXPECT_TRUE(run.result.Succeeded() && run.ReportSaysSuccess()) << entry.path() << "\n" << run.Dump();
    EXPECT_TRUE(run.Exists(".HEX")) << entry.path();
    EXPECT_EQ(ParseHex(run.Lines(".HEX")).error, "") << entry.path();
    const std::vector<std::string> report = run.Lines(".TWE");
    EXPECT_FALSE(std::any_of(report.begin(), report.end(),
                             [](const std::string& l) { return l.find("Warning") != std::string::npos; }))
        << entry.path() << " builds with warnings:\n" << Visible(report);
  }
  EXPECT_GE(examples, 1) << "no example program in " << EXAMPLES_DIR;
}
