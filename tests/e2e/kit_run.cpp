/*
 * Builds a BASIC source with the kit's compiler in a folder of the test's own and turns what the
 * build leaves there into values and assertion results. SetUp makes the folder; Build or
 * BuildCapturing clears old products, writes PROG.BAS and waits for the compiler; the KitRun they
 * return holds the folder's path and the process result. Its readers open the files only when
 * called, so examine a KitRun before the same test builds again: afterwards it shows the newer
 * build's files. Expand fits expected text to a build's addresses, and HasBlock and FailsWith
 * compare lines with what the test expects.
 */
#include "tests/e2e/kit_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "platform/text_file.h"
#include "tests/keep_source.h"
#include "tests/sim/listing.h"

// Handed to posix_spawn so that the child inherits TWV_HEADLESS, which SetUp puts in this
// process's environment.
extern char** environ;

namespace fs = std::filesystem;

bool KitRun::Exists(const std::string& ext) const { return fs::exists(File(ext)); }

std::vector<std::string> KitRun::Lines(const std::string& ext) const {
  return platform::ReadTextLines(File(ext)).value_or(std::vector<std::string>{});
}

std::vector<std::string> KitRun::Code() const {
  const std::vector<std::string> lines = Lines(".ASM");
  size_t i = 0;
  while (i < lines.size() && lines[i].rfind("\t#include", 0) != 0) ++i;
  // Without an include line, i is now past the end, so the loop below adds nothing and the result
  // is empty.
  i += 2;  // the include line and the empty line after it
  std::vector<std::string> code;
  for (; i < lines.size() && lines[i] != "\tEND"; ++i) code.push_back(lines[i]);
  return code;
}

std::map<std::string, long> KitRun::RamAddresses() const {
  std::map<std::string, long> found;
  // Matches the whole line: "CNT", two tabs, "EQU 32" gives CNT the address 32.
  static const std::regex equ(R"(^(\S+)\t\tEQU (-?\d+)$)");
  static const std::regex pair(R"(([^\s,=]+)=(-?\d+))");
  static const std::regex equate(R"(^([A-Za-z_@#][^\s=]*) = (-?\d+)$)");
  std::smatch m;
  for (const std::string& line : Lines(".ASM")) {
    if (std::regex_match(line, m, equ)) {
      found[m[1]] = std::stol(m[2]);
    } else if (line.rfind("Variable ", 0) == 0) {
      // The regex iterators point into this string, so it must be a named variable that outlives
      // them. "Variable A=32, B=33" yields both A and B.
      const std::string rest = line.substr(9);
      for (auto it = std::sregex_iterator(rest.begin(), rest.end(), pair); it != std::sregex_iterator(); ++it)
        found[(*it)[1]] = std::stol((*it)[2]);
    }
  }
  // emplace keeps an entry that is already there, so an address from the assembler source wins
  // over an equate of the same name.
  for (const std::string& line : Lines(".TWV"))
    if (std::regex_match(line, m, equate)) found.emplace(m[1], std::stol(m[2]));
  return found;
}

std::optional<uint32_t> KitRun::LabelValue(const std::string& name) const {
  std::string wanted = name;
  // Only the wanted name is upper-cased; the lookup relies on the listing's symbols being upper
  // case too.
  std::transform(wanted.begin(), wanted.end(), wanted.begin(), [](unsigned char c) { return std::toupper(c); });
  const std::map<std::string, uint32_t> symbols = sim::ListingSymbols(Lines(".LST"));
  const auto it = symbols.find(wanted);
  if (it == symbols.end()) return std::nullopt;
  return it->second;
}

bool KitRun::ReportSaysSuccess() const {
  const std::vector<std::string> report = Lines(".TWE");
  // The summary begins with the device name, such as 1QB02 or RQN13, while a failed report begins
  // with "ERROR". A missing or empty report counts as failure.
  return !report.empty() && !report[0].empty() && (std::isdigit(static_cast<unsigned char>(report[0][0])) || report[0][0] == 'R');
}

std::string KitRun::Dump() const {
  std::string out = "exit code " + std::to_string(result.exit_code) + "\n";
  // Only these three files are shown, each cut after 60 lines to keep the message readable.
  for (const char* ext : {".TWE", ".ASM", ".ERR"}) {
    out += std::string("--- PROG") + ext + (Exists(ext) ? "\n" : " (missing)\n");
    const std::vector<std::string> lines = Lines(ext);
    for (size_t i = 0; i < lines.size() && i < 60; ++i) out += Visible(lines[i]) + "\n";
  }
  return out;
}

void KitTest::SetUp() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id keeps test processes running at the same time apart, and the suite and test
  // names keep the tests of one process apart.
  dir_ = fs::temp_directory_path() /
         ("twv_e2e_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
  // A failed test keeps its folder, so one left under the same name must go before this test
  // starts.
  fs::remove_all(dir_);
  fs::create_directories(dir_);
  ::setenv("TWV_HEADLESS", "1", 1);  // the compiler and assembler show no window
}

void KitTest::TearDown() {
  if (!HasFailure()) fs::remove_all(dir_);  // a failed test leaves its files to look at
}

namespace {

// Runs the program in the folder with its standard output and standard error
// written to the two files.
platform::ProcessResult RunInto(const fs::path& program, const std::vector<std::string>& args, const fs::path& dir,
                                const fs::path& output, const fs::path& errors) {
  std::vector<std::string> storage = {program.string()};
  storage.insert(storage.end(), args.begin(), args.end());
  // argv points into the strings of storage, so storage must be complete first: adding to it later
  // could move them and leave the pointers dangling.
  std::vector<char*> argv;
  for (std::string& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child carries out these actions in the order they are added, before the program starts.
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  platform::ProcessResult result;
  // posix_spawn returns an error number rather than setting errno; 0 means the child was created.
  result.started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // Waits without a time limit, unlike RunWithin. A child ended by a signal does not count as
  // exited, and its exit code is not set.
  if (result.started && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(status);
  }
  return result;
}

// The source written as PROG.BAS in the folder, without the files of an
// earlier build.
KitRun FreshSource(const fs::path& dir, const std::vector<std::string>& source) {
  KitRun run;
  run.dir = dir;
  // Tests build repeatedly in one folder. A HEX file or report left from the previous build would
  // be taken for this one's, for example by FailsWith, which requires that no .HEX exists.
  for (const char* ext : {".ASM", ".TWV", ".TWE", ".LST", ".ERR", ".HEX", ".COD"}) fs::remove(run.File(ext));
  platform::WriteTextLines(dir / "PROG.BAS", source);
  KeepSourceForVerdicts(source);
  return run;
}

const fs::path kCompiler = fs::path(KIT_DIR) / "TW_Vane";

}  // namespace

fs::path KitCompiler() { return kCompiler; }
fs::path KitAssembler() { return fs::path(KIT_DIR) / "INC" / "VORNEWIN"; }

platform::ProcessResult RunWithin(const fs::path& program, const std::vector<std::string>& args, const fs::path& dir,
                                  std::chrono::seconds limit) {
  platform::ChildProcess child;
  if (!child.Start(program, args, dir)) return child.Result();
  if (!child.WaitFor(limit)) child.Kill();
  return child.Result();
}

KitRun KitTest::Build(const std::vector<std::string>& source) {
  KitRun run = FreshSource(dir_, source);
  run.result = platform::RunAndWait(kCompiler, {(dir_ / "PROG.BAS").string(), "-q"}, dir_);
  return run;
}

KitRun KitTest::BuildCapturing(const std::vector<std::string>& source) {
  KitRun run = FreshSource(dir_, source);
  const fs::path output = dir_ / "PROG.OUT", errors = dir_ / "PROG.STDERR";
  run.result = RunInto(kCompiler, {(dir_ / "PROG.BAS").string(), "-q"}, dir_, output, errors);
  // Read into the KitRun at once, so unlike the other files this text stays with its own build
  // when a later one overwrites PROG.OUT.
  run.output = platform::ReadWholeFile(output).value_or("");
  run.errors = platform::ReadWholeFile(errors).value_or("");
  return run;
}

std::string Expand(const std::string& text, const std::map<std::string, long>& addresses) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    // npos is the largest size_t, so a position that was not found fails the "< close" tests
    // below; a '?' or ':' beyond the closing brace fails them as well.
    const size_t close = text[i] == '{' ? text.find('}', i) : std::string::npos;
    const size_t ask = close != std::string::npos ? text.find('?', i) : std::string::npos;
    const size_t colon = ask < close ? text.find(':', ask) : std::string::npos;
    if (ask < close && colon < close) {
      // {NAME?plain:banked}: the 12-bit core reaches addresses up to 15
      // without a bank; '%' in the chosen text is the address.
      const auto it = addresses.find(text.substr(i + 1, ask - i - 1));
      if (it != addresses.end()) {
        // With A at 12, "{A?movf %,w:call X}" becomes "movf 12,w"; with A at 20 it becomes "call
        // X". Only the first '%' is replaced.
        std::string form = it->second <= 15 ? text.substr(ask + 1, colon - ask - 1)
                                             : text.substr(colon + 1, close - colon - 1);
        const size_t pct = form.find('%');
        if (pct != std::string::npos) form.replace(pct, 1, std::to_string(it->second));
        out += form;
        i = close + 1;
        continue;
      }
    }
    if (close != std::string::npos) {
      const auto it = addresses.find(text.substr(i + 1, close - i - 1));
      if (it != addresses.end()) {
        out += std::to_string(it->second);
        i = close + 1;
        continue;
      }
    }
    // For a placeholder that could not be resolved only its '{' is copied, and scanning goes on
    // right behind it, so later placeholders are still expanded.
    out += text[i++];
  }
  return out;
}

std::vector<std::string> Expand(const std::vector<std::string>& lines, const std::map<std::string, long>& addresses) {
  std::vector<std::string> out;
  for (const std::string& line : lines) out.push_back(Expand(line, addresses));
  return out;
}

std::string Visible(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') out += "\\t";
    else if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out;
}

std::string Visible(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += "    " + Visible(line) + "\n";
  return out;
}

::testing::AssertionResult HasBlock(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  // Tries every start line and remembers the longest partial match, the earliest one on a tie, for
  // the failure message.
  size_t best_start = 0, best_len = 0;
  for (size_t start = 0; start < actual.size(); ++start) {
    size_t n = 0;
    while (n < expected.size() && start + n < actual.size() && actual[start + n] == expected[n]) ++n;
    if (n == expected.size()) return ::testing::AssertionSuccess();
    if (n > best_len) best_len = n, best_start = start;
  }
  // Show the part of the file where the best partial match stands (or its
  // beginning), not the whole file.
  const size_t from = best_len > 0 ? (best_start > 3 ? best_start - 3 : 0) : 0;
  const size_t to = std::min(actual.size(), from + expected.size() + 12);
  auto failure = ::testing::AssertionFailure();
  failure << "expected lines not found in order.\n  expected:\n" << Visible(expected) << "  actual (lines "
          << from + 1 << "-" << to << " of " << actual.size() << "):\n"
          << Visible(std::vector<std::string>(actual.begin() + static_cast<long>(from), actual.begin() + static_cast<long>(to)));
  // best_len is below expected.size() here, since a full match has returned already. The second
  // test covers a match that runs to the end of the file, where no differing line exists to print.
  if (best_len > 0 && best_start + best_len < actual.size())
    failure << "  first difference after " << best_len << " matching line(s): expected \""
            << Visible(expected[best_len]) << "\", found \"" << Visible(actual[best_start + best_len]) << "\"\n";
  return failure;
}

::testing::AssertionResult FailsWith(const KitRun& run, const std::string& first,
                                     const std::vector<std::string>& lines) {
  std::vector<std::string> expected = {first};
  expected.insert(expected.end(), lines.begin(), lines.end());
  const std::vector<std::string> report = run.Lines(".TWE");
  // The whole report must be equal, so an extra warning or a follow-up error fails the check too.
  if (report != expected)
    return ::testing::AssertionFailure() << "report:\n" << Visible(report) << "expected:\n" << Visible(expected);
  if (!run.result.exited || run.result.exit_code != 1)
    return ::testing::AssertionFailure() << "exit code " << run.result.exit_code;
  if (run.Exists(".HEX")) return ::testing::AssertionFailure() << "a HEX file was left";
  return ::testing::AssertionSuccess();
}

namespace {

// Field `n` (1: the code size, 2: the RAM used) of a successful build's
// report, -1 where it has none.
long ReportedNumber(const KitRun& run, int n) {
  const std::vector<std::string> report = run.Lines(".TWE");
  std::smatch m;
  // "1QB02,120,14," gives 120 for field 1 and 14 for field 2. The line must match as a whole,
  // including its last comma.
  if (report.empty() || !std::regex_match(report[0], m, std::regex("^[^,]+,(\\d+),(\\d+),$"))) return -1;
  return std::stol(m[n]);
}

}  // namespace

long ReportedCodeSize(const KitRun& run) { return ReportedNumber(run, 1); }
long ReportedRamUsed(const KitRun& run) { return ReportedNumber(run, 2); }

void KnownGaps::Note(const std::string& row, const std::string& gap, const ::testing::AssertionResult& outcome) {
  // Text is added for a passing row as well, so TWV_SKIP_IF_GAPS still skips the test and its
  // message tells that the mark is out of date.
  text_ += "\n[" + row + "] " + gap;
  text_ += outcome ? "  (NOTE: this row passes now; the mark can go)" : std::string("\n") + outcome.message();
}
