#include "compiler/core/assembler_run.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>

#include "compiler/core/code_placement.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/driver.h"
#include "compiler/core/scanner.h"
#include "compiler/library/library_writer.h"
#include "platform/file_lookup.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/temporary_files.h"
#include "platform/output_file.h"
#include "platform/text_file.h"
#include "platform/text_line_reader.h"

namespace fs = std::filesystem;

uint32_t CodeBeyondDevice = 0;
uint32_t CodeExtent = 0;
uint32_t OverwrittenLocations = 0;
bool LibraryOutgrewItsPlace = false;
std::vector<std::string> ReportMemo;
uint8_t ReportVisible = 0;
std::vector<std::string> CompileReportLines;
std::string AssemblerFailureReason;
int AssemblerTimeLimitSeconds = 300;

namespace {

// The assembler reads a source line of at most this many characters, after
// expanding its tabs; the include line starts with a tab (8 columns) and
// "#include \"" and needs its closing quote.
constexpr std::size_t kAssemblerLineCapacity = 200;
constexpr std::size_t kIncludeLineOverhead = 8 + 10 + 1;

// How often Cancel is looked at while the assembler runs.
constexpr std::chrono::milliseconds kCancelLooks{50};
// How long a cancelled assembler has to remove what it had begun to write
// before it is killed.
constexpr std::chrono::milliseconds kAssemblerEndGrace{10000};

bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
  });
}

// The assembler also reads a backslash in an include name as a folder
// separator, as DOS paths have it.
bool AssemblerReadsWhole(const std::string& name) {
  return !name.empty() && !HasControlCharacter(name) && name.find('\\') == std::string::npos &&
         name.size() + kIncludeLineOverhead <= kAssemblerLineCapacity;
}

fs::path AbsoluteAsmPath() {
  std::error_code ec;
  fs::path path = fs::absolute(CompilerFiles.AsmPath, ec);
  return ec ? fs::path(CompilerFiles.AsmPath) : path;
}

std::string CodFilePath() { return platform::WithExtension(CompilerFiles.AsmPath, ".COD").string(); }

// The report window (and a run without a display) shows this many of the
// assembler's error-file lines; the report file keeps them all. A program
// far too big for its device gives hundreds of thousands.
constexpr std::size_t kShownAssemblerLines = 1000;

// The text's first `limit` characters hold `key` (upper case, beginning
// with a letter), in any case. Every line of a list file is looked at, so
// the places where the key's first letter stands are found with memchr.
bool HoldsNoCase(std::string_view text, std::string_view key, std::size_t limit) {
  text = text.substr(0, limit);
  if (key.empty() || text.size() < key.size()) return false;
  const std::size_t last_start = text.size() - key.size();
  const auto rest_matches = [&](std::size_t at) {
    for (std::size_t k = 1; k < key.size(); ++k) {
      const char c = text[at + k];
      if ((c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) != key[k]) return false;
    }
    return true;
  };
  for (const char first : {key[0], static_cast<char>(key[0] - 'A' + 'a')}) {
    const char* base = text.data();
    const char* p = base;
    const char* const end = base + last_start + 1;
    while ((p = static_cast<const char*>(std::memchr(p, first, static_cast<std::size_t>(end - p)))) != nullptr) {
      if (rest_matches(static_cast<std::size_t>(p - base))) return true;
      ++p;
    }
  }
  return false;
}

// Where the core's program space ends above the device's memory: the 12-bit
// core's configuration word, the 14-bit core's EEPROM data (its ID locations
// and configuration word lie just below), the first 64 K of the 16-bit core
// (the list file's map shows that part of every block; its other blocks, the
// EEPROM data, start at 0 again).
uint32_t ProgramSpaceEnd() {
  if (DeviceInfo.Core == 12) return 0xFFF;
  if (DeviceInfo.Core == 14) return 0x2100;
  return 0x10000;
}

// Notes the used locations of one row of the list file's memory usage map
// ("0400 : XXXXXXXXX------- ..."; the first location in hexadecimal, then 64
// marks in groups of 16) that lie within the core's program space: the
// highest of them into CodeExtent, those past the device's program memory
// into CodeBeyondDevice. The 14-bit ID locations and configuration word
// count only when code runs on into them from below.
void NoteUsedLocations(std::string_view row, bool& top_word_used) {
  if (row.size() < 8 || row.compare(4, 3, " : ") != 0 ||
      !std::all_of(row.begin(), row.begin() + 4, [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return;
  uint32_t location = static_cast<uint32_t>(std::stoul(std::string(row.substr(0, 4)), nullptr, 16));
  const uint32_t end = ProgramSpaceEnd();
  const uint32_t rom = static_cast<uint32_t>(std::max(DeviceInfo.RomSize, 0));
  for (std::size_t i = 7; i < row.size(); ++i) {
    if (row[i] != 'X' && row[i] != '-') continue;
    const bool used = row[i] == 'X';
    const bool id_or_config = DeviceInfo.Core == 14 && location >= 0x2000 && location < 0x2008;
    if (used && location < end && (!id_or_config || top_word_used)) {
      CodeExtent = std::max(CodeExtent, location + 1);
      if (location >= rom) ++CodeBeyondDevice;
    }
    if (DeviceInfo.Core == 14 && location == 0x1FFF) top_word_used = used;
    ++location;
  }
}

// The address of an "Overwriting previous address contents (01FF)" error
// line; -1 for any other line.
long OverwrittenAddress(std::string_view line) {
  if (line.rfind("Error[118]", 0) != 0) return -1;
  const std::size_t open = line.rfind('(');
  if (open == std::string_view::npos) return -1;
  const std::string inside(line.substr(open + 1));
  char* end = nullptr;
  const long address = std::strtol(inside.c_str(), &end, 16);
  return end != nullptr && *end == ')' ? address : -1;
}

}  // namespace

std::string ErrorFilePath() {
  return platform::WithExtension(CompilerFiles.AsmPath, ".ERR").string();
}

std::string ListFilePath() {
  return platform::WithExtension(CompilerFiles.HexPath, ".LST").string();
}

std::vector<std::string> AssemblerArguments() {
  std::vector<std::string> args = {DeviceInfo.Core == 18 ? "/aINHX32" : "/aINHX8M",
                                   "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q"};
  args.push_back(AbsoluteAsmPath().string());
  return args;
}

std::string LibraryIncludeName() {
  // The assembler runs in the source's folder, so a path relative to where
  // the compiler was started would name another file: it gets the whole path.
  std::error_code ec;
  const fs::path absolute = fs::absolute(CompilerFiles.LibraryIncludePath, ec);
  const std::string full = ec ? CompilerFiles.LibraryIncludePath : absolute.string();
  if (AssemblerReadsWhole(full)) return full;
  return fs::path(full).filename().string();
}

std::string AssemblerPathProblem() {
  // A line break in a name would split the lines of the error file that the
  // compiler reads back; a name the assembler cannot read whole would give
  // misleading errors about its include line.
  const std::string asm_path = AbsoluteAsmPath().string();
  if (asm_path.find_first_of("\r\n") != std::string::npos) {
    return "\tThe assembler cannot work with a path that holds a line break: " + asm_path;
  }
  if (!AssemblerReadsWhole(LibraryIncludeName())) {
    return "\tThe assembler cannot read the library file name (a control character, a backslash, or longer than " +
           std::to_string(kAssemblerLineCapacity - kIncludeLineOverhead) +
           " characters): " + CompilerFiles.LibraryIncludePath;
  }
  return std::string();
}

std::vector<std::string> BuildOutputPaths() {
  std::vector<std::string> paths;
  for (const std::string& path : {CompilerFiles.AsmPath, CompilerFiles.LibraryIncludePath, CompilerFiles.ReportFilePath,
                                  CompilerFiles.HexPath, ListFilePath(), ErrorFilePath(), CodFilePath()}) {
    if (!path.empty()) paths.push_back(path);
  }
  return paths;
}

std::string OutputThatIsTheSource() {
  std::error_code ec;
  const fs::path source = fs::absolute(CompilerFiles.SourcePath, ec).lexically_normal();
  for (const std::string& path : BuildOutputPaths()) {
    std::error_code ec_path;
    if (fs::absolute(path, ec_path).lexically_normal() == source) return path;
    // Another name of the same file: a link, or a name in another case where
    // the file system ignores case.
    if (fs::equivalent(path, CompilerFiles.SourcePath, ec_path)) return path;
  }
  return std::string();
}

void RemoveAbandonedTemporaries() {
  const std::vector<std::string> outputs = BuildOutputPaths();
  platform::RemoveStaleTemporaries(std::vector<fs::path>(outputs.begin(), outputs.end()));
}

std::string RemoveEarlierBuildOutputs() {
  RemoveAbandonedTemporaries();
  std::string problem;  // the first file that stays; the others go all the same
  for (const std::string& path : BuildOutputPaths()) {
    // unlink, not remove: a folder of that name is refused, never removed.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT && problem.empty()) {
      problem = "\tUnable to remove the file of an earlier build: " + path + " (" + std::strerror(errno) + ")";
    }
  }
  return problem;
}

bool AssemblerOutputsWritten() {
  for (const std::string& path : {CompilerFiles.HexPath, ListFilePath()}) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) {
      AssemblerFailureReason = "\tThe assembler reported no errors but wrote no " +
                               fs::path(path).extension().string().substr(1) + " file: " + path;
      return false;
    }
  }
  return true;
}

int RunAssembler() {
  AssemblerFailureReason.clear();
  const auto program = platform::FindFileNoCase(CompilerFiles.IncFolder, "VORNEWIN");
  if (!program || !fs::is_regular_file(*program)) {
    platform::ShowMessage("TARNWICK VANE",
                          "Unable to Find VORNEWIN.EXE\nMake sure it's in the INC folder");
    AssemblerFailureReason = "\tUnable to Find VORNEWIN in " + CompilerFiles.IncFolder;
    return 0;
  }
  // The source's folder is the assembler's working folder, where it looks
  // first for the library include file (so every path handed over is
  // absolute).
  std::error_code ec;
  const fs::path executable = fs::absolute(*program, ec);
  platform::ChildProcess assembler;
  // Without a display the assembler prints its summary; it goes to our
  // output, before the report we print after it, never into another stream.
  // The assembler ends with the compiler: killed or cancelled, the compiler
  // reads no results, and an assembler left running would write a HEX file
  // that no report speaks for.
  std::fflush(stdout);
  if (!assembler.Start(ec ? *program : executable, AssemblerArguments(), AbsoluteAsmPath().parent_path(),
                       {.errors_to_output = true, .life = platform::ChildLife::kEndsWithParent})) {
    platform::ShowMessage("TARNWICK VANE", "Unable to Run VORNE\nMake sure it's in the INC folder");
    AssemblerFailureReason = "\tUnable to Run " + program->string();
    return 0;
  }
  Front().AssemblerStarted();
  // Cancel stays live while the assembler runs: it ends the assembler,
  // which removes what it had begun to write.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(AssemblerTimeLimitSeconds);
  for (;;) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (assembler.WaitFor(std::clamp(left, std::chrono::milliseconds(0), kCancelLooks))) break;
    Front().ProcessEvents();
    if (Cancelled == 1) {
      assembler.Terminate(kAssemblerEndGrace);
      return 0;
    }
    if (left <= kCancelLooks) {
      assembler.Kill();
      AssemblerFailureReason = "\tThe assembler did not finish within " +
                               std::to_string(AssemblerTimeLimitSeconds) + " seconds and was stopped";
      return 0;
    }
  }
  // An assembler that crashed or failed is no clean assembly, whatever files
  // it left behind.
  const platform::ProcessResult& result = assembler.Result();
  if (result.Succeeded()) return 1;
  AssemblerFailureReason = result.exited
                               ? "\tThe assembler failed (exit code " + std::to_string(result.exit_code) + ")"
                               : "\tThe assembler ended abnormally (signal " + std::to_string(result.signal) + ")";
  return 0;
}

int ReadAssemblerErrors() {
  // Every line is looked at; the first ones, as many as the report shows,
  // are kept.
  loadfile.clear();
  int errors = 0;
  std::set<long> overwritten;
  LibraryOutgrewItsPlace = false;
  constexpr std::string_view outgrew = kLibraryOutgrewMessage;
  platform::TextLineReader file(ErrorFilePath());
  std::string_view line;
  while (file.Next(line)) {
    if (!line.empty() && line[0] == 'E') ++errors;
    if (loadfile.size() <= kShownAssemblerLines) loadfile.emplace_back(line);
    if (const long address = OverwrittenAddress(line); address >= 0) {
      overwritten.insert(address);
      NoteOverwrittenAddress(address);
    }
    if (line.find(outgrew) != std::string_view::npos) LibraryOutgrewItsPlace = true;
    NoteAssemblerLine(line);
  }
  OverwrittenLocations = static_cast<uint32_t>(overwritten.size());
  if (file.Failed()) return 1;
  return errors > 0 ? 2 : 0;
}

int ReadListingFile() {
  // The lines that state the size (upper case, their first 199 characters):
  // the list file of a long program is read a line at a time.
  std::vector<std::string> stating;
  const std::string_view key = DeviceInfo.Core == 18 ? "MEMORY BYTES USED" : "MEMORY WORDS USED";
  constexpr std::size_t kExamined = 199;
  CodeBeyondDevice = 0;
  CodeExtent = 0;
  bool top_word_used = false;
  // A large program's list file has a million lines and more, of which only
  // the memory map's rows and the size lines matter: each run of lines read
  // is searched for what marks them, not gone through a line at a time.
  platform::TextLineReader list(ListFilePath());
  std::string_view run;
  while (list.NextLines(run)) {
    // A row of the map ("0040 : XXXX----") has its colon fifth in its line.
    for (std::size_t colon = run.find(':'); colon != std::string_view::npos; colon = run.find(':', colon + 1)) {
      if (colon < 5 || (colon > 5 && run[colon - 6] != '\n' && run[colon - 6] != '\r')) continue;
      NoteUsedLocations(platform::LineAround(run, colon), top_word_used);
    }
    // Both keys say "MEMORY": a line that states the size holds a Y, as few
    // other lines of a list file do. Each such line is looked at once.
    std::size_t upper_y = run.find('Y'), lower_y = run.find('y');
    while (upper_y != std::string_view::npos || lower_y != std::string_view::npos) {
      const std::string_view raw = platform::LineAround(run, std::min(upper_y, lower_y));
      if (HoldsNoCase(raw, key, kExamined)) {
        std::string line(raw.substr(0, kExamined));
        for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        stating.push_back(std::move(line));
      }
      const std::size_t next_line = static_cast<std::size_t>(raw.data() + raw.size() - run.data());
      if (upper_y < next_line) upper_y = run.find('Y', next_line);
      if (lower_y < next_line) lower_y = run.find('y', next_line);
    }
  }
  if (list.Failed()) {
    CodeSize = 0;
    return 0;
  }
  for (const std::string& line : stating) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    LineText = line;
    LineOriginal = line;
    LineLength = static_cast<int>(line.size());
    ScanPosition = static_cast<int>(colon) + 2;
    GetToken();
    CodeSize = static_cast<uint32_t>(ParseNumber(Token));
  }
  return 1;
}

// The list file counts program memory only (EEPROM data lies above the
// highest program address), so its figure is the code size on every core.
bool ReadCodeSize() {
  ReadListingFile();
  return true;
}

uint32_t ProgramSizeNeeded() { return CodeSize + CodeBeyondDevice + OverwrittenLocations; }

int FillReport() {
  if (Cancelled == 1) return 0;
  loadfile.clear();
  if (AssemblerFailed == 1) {
    // The report file gets every line of the error file but its first, each
    // written as it is read (a program far too big for its device gives
    // hundreds of thousands); the report window the first of them and how
    // many more the file holds.
    platform::OutputFile report;
    report.Open(CompilerFiles.ReportFilePath);
    report.WriteLine("ASSEMBLER ERRORS");
    ReportMemo.push_back("ASSEMBLER ERRORS");
    std::size_t lines = 0;
    bool error_lines = false;
    platform::ForEachTextLine(ErrorFilePath(), [&](std::string_view line) {
      if (!line.empty() && line[0] == 'E') error_lines = true;
      if (lines++ == 0) return;
      report.WriteLine(line);
      if (lines - 1 <= kShownAssemblerLines) ReportMemo.emplace_back(line);
    });
    if (lines > kShownAssemblerLines + 1) {
      ReportMemo.push_back("\t... " + std::to_string(lines - 1 - kShownAssemblerLines) +
                           " more lines in " + CompilerFiles.ReportFilePath);
    }
    // The error file says nothing of a crash, a time-out or a missing file.
    if (!error_lines && !AssemblerFailureReason.empty()) {
      ReportMemo.push_back(AssemblerFailureReason);
      report.WriteLine(AssemblerFailureReason);
    }
    if (!report.Commit()) {
      ReportMemo.push_back("\tUnable to write the report file " + CompilerFiles.ReportFilePath);
    }
    ReportVisible = 1;
    loadfile.clear();
    return 0;
  }
  if (!CompileReportLines.empty()) {
    for (std::size_t i = 1; i < CompileReportLines.size(); ++i) ReportMemo.push_back(CompileReportLines[i]);
    loadfile.clear();
    return 1;
  }
  loadfile.clear();
  return 0;
}
