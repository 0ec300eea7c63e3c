/*
 * Turns numbered errors, warnings and messages into report lines, and keeps the list of source
 * files those lines refer to. A report passes the hold, active-line, pass and level checks of its
 * kind, is counted, and then goes through WriteReport to the error file and to the list hook,
 * whichever is present. CurrentFileNumber and CurrentLineNumber supply the position, so they must
 * be right before a report is raised. The tables build themselves on first use, while
 * ResetMessages returns the whole state to its start.
 */
#include "assembler/messages.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "assembler/run_limits.h"
#include "assembler/run_state.h"
#include "assembler/source_reader.h"
#include "assembler/toolbox.h"
#include "platform/output_file.h"

namespace assembler {

int WarningsReported = 0;
int WarningsSuppressed = 0;
int MessagesReported = 0;
int MessagesSuppressed = 0;
// The higher the level, the less is shown: 0 lets everything through, 1 drops messages, and 2 or
// more drops warnings too. Errors ignore it.
int ReportLevel = 0;
uint32_t CurrentLineNumber = 0;
int CurrentFileNumber = 0;

namespace {

// A report's number is its place here plus 101, so the order is fixed: "Divide by zero" is the
// fourteenth entry and is reported as 114. The last entry stands in for numbers out of range, as
// it does in the two tables below.
const char* const kErrorTexts[] = {
    "ERROR:", "Out of memory", "Symbol table full", "Temp file creation error", "Cannot open file",
    "String substitution too complex", "Illegal digit", "Illegal character", "Unmatched (",
    "Unmatched )", "Missing symbol", "Missing operator", "Symbol not previously defined",
    "Divide by zero", "Duplicate label", "Address label duplicated or different in second pass",
    "Address wrapped around 0", "Overwriting previous address contents", "Code too fragmented",
    "Call or jump not allowed at this address", "Illegal label", "Illegal opcode",
    "Illegal directive", "Illegal argument", "Illegal condition", "Argument out of range",
    "Too many arguments", "Missing argument(s)", "Expected", "Processor type previously defined",
    "Processor type is undefined", "Unknown processor", "Hex file format INHX32 required",
    "Illegal hex file format", "Macro name missing", "Duplicate macro name",
    "Macros nested too deep", "Include files nested too deep",
    "Maximum of 100 lines inside WHILE-ENDW", "WHILE must terminate within 256 iterations",
    "WHILEs nested too deep", "IFs nested too deep", "Illegal nesting", "Unmatched ENDC",
    "Unmatched ENDM", "Unmatched EXITM",
    "Directive/operation not allowed when generating an object file",
    "Expanded source line exceeded 200 characters.",
    "Directive only allowed when generating an object file",
    "Labels must be defined in a code or data section when making an object file",
    "Operand contains unresolvable labels or is too complex",
    "Executable code and data must be defined in an appropriate section",
    "Page or Bank bits cannot be evaluated for the operand",
    "Each object file section must be contiguous",
    "All overlayed sections of the same name must have the same starting address",
    "Operand must be an address label", "ORG at odd address",
    "Cannot use RES directive with odd number of bytes",
    "Cannot use FILL directive with odd number of bytes",
    "CODE_PACK directive not available for this part; substituting CODE",
    "Non-negative value required in this context", "Expected a section name", "UNKNOWN ERROR"};

const char* const kWarningTexts[] = {
    "Symbol not previously defined", "Argument out of range.  Least significant bits used.",
    "Found opcode in column 1.", "Found pseudo-op in column 1.", "Found directive in column 1.",
    "Found call to macro in column 1.", "Found label after column 1.",
    "Label truncated at 32 characters.", "Missing quote", "Extra \",\"",
    "Extraneous arguments on the line.", "Expected",
    "The EXTERN directive should only be used when making a .O file.", "Unmatched (",
    "Processor superceded by command line.  Verify processor symbol.",
    "Radix superceded by command line.", "Hex file format specified on command line.",
    "Expected DEC, OCT, HEX.  Will use HEX", "Invalid RAM location specified.",
    "Address exceeds maximum range for this processor.", "Invalid message number",
    "Error messages cannot be disabled.", "Redefining processor.",
    "Use of this instruction is not recommended.", "Invalid label in operand",
    "Destination address must be word aligned", "Substituting RETLW 0 for RETURN pseudo-op",
    "Invalid ROM location specified.", "UNKNOWN WARNING"};

const char* const kMessageTexts[] = {
    "MESSAGE:", "Register in operand not in bank 0.  Ensure that bank bits are correct.",
    "Program word too large.  Truncated to core size.",
    "ID Locations value too large.  Last four hex digits used.",
    "Using default destination of 1 (file).", "Crossing page boundary -- ensure page bits are set.",
    "Setting page bits.", "Warning level superceded by command line value.",
    "Macro expansion superceded by command line.", "Superceding current maximum RAM and RAM map.",
    "Operand of HIGH operator was larger than H'FFFF'.",
    "Page or Bank selection not needed for this device.  No code generated.",
    "CBLOCK constants will start with a value of 0.",
    "LFSR instruction is not supported on some versions of the VQ8nn3 devices.",
    "See the device errata document for more details.", "W Register modified. ",
    "W Register not modified. BSF/BCF STATUS instructions used instead.",
    "Superceding current maximum ROM and ROM map.", "UNKNOWN MESSAGE"};

// These must equal the lengths of the three tables, because they bound the index into them and
// pick the closing "UNKNOWN" entry.
constexpr int kErrorCountMax = 63;
constexpr int kWarningCountMax = 29;
constexpr int kMessageCountMax = 19;

struct MessageEntry {
  // Consulted for warnings and messages only; an error is reported whatever its flag says.
  bool enabled = true;
  std::string text;
};
std::vector<MessageEntry> errors, warnings, messages;

// Opened while the error file is being written.
platform::OutputFile error_output;
// Null whenever no error file is being written, which is what the writing functions test. When
// set, it points at error_output.
platform::OutputFile* error_file = nullptr;
std::string error_file_name;
ReportListHook list_hook = nullptr;

// Held by pointer so that a record stays at its address while the list grows; pointers handed out
// last until FreeSourceFiles.
std::vector<std::unique_ptr<SourceFileRecord>> source_files;

// The report's text: the table's text (at most 75 characters) and the
// argument (at most 200) in brackets, the whole at most 255.
void SetReportText(std::string& out, std::string_view table_text, std::string_view argument) {
  out.assign(table_text.substr(0, 75));
  if (!argument.empty()) {
    out.append(" (", 2);
    out.append(argument.substr(0, 200));
    out += ')';
  }
  // The parts can add up to 75 + 2 + 200 + 1 = 278 characters, so a long argument may lose its end
  // and the closing bracket.
  if (out.size() > 255) out.resize(255);
}

// Writes one report to the error file ("Error[113]   FILE LINE : text") and
// the list file ("Error[113]  : text"); an error's head is two characters
// wider than a warning's or a message's. A program far too big for its
// device reports hundreds of thousands of lines: each is built in place, its
// text once for both files, in buffers kept from one report to the next (a
// report raised while another is being written would get buffers of its
// own).
void WriteReport(std::string_view kind, int number, std::string_view table_text, std::string_view argument) {
  static std::string kept_text, kept_line, kept_listed;
  static bool writing = false;
  std::string own_text, own_line, own_listed;
  // Only the outermost call finds the flag clear and may use the kept buffers. A nested one would
  // otherwise overwrite text its caller is still writing.
  const bool nested = std::exchange(writing, true);
  // Clears the flag on every way out, an exception included. A nested call leaves it set, because
  // the outer call still owns the kept buffers.
  struct Done {
    bool nested;
    ~Done() {
      if (!nested) writing = false;
    }
  } done{nested};
  std::string& text = nested ? own_text : kept_text;
  std::string& line = nested ? own_line : kept_line;
  std::string& listed = nested ? own_listed : kept_listed;

  char head[32];
  // At most 16 characters of the kind are copied, so the bracket and the number always fit in the
  // 32.
  char* end = head + kind.copy(head, 16);
  *end++ = '[';
  // The 3 characters held back are for the closing bracket and the two blanks an error gets.
  end = std::to_chars(end, head + sizeof head - 3, static_cast<std::uint32_t>(number)).ptr;
  *end++ = ']';
  if (kind == "Error") {
    *end++ = ' ';
    *end++ = ' ';
  }
  const std::string_view head_text(head, static_cast<std::size_t>(end - head));
  SetReportText(text, table_text, argument);
  if (error_file) {
    // The file as it was opened: on a file system that tells case, the
    // upper-cased name would name a file that is not there.
    const SourceFileRecord* file = SourceFileByNumber(CurrentFileNumber);
    char line_number[12];
    const char* const number_end = std::to_chars(line_number, line_number + sizeof line_number, CurrentLineNumber).ptr;
    line.assign(head_text);
    line += ' ';
    // With no record for the current file number the name is left empty, and the line is written
    // all the same.
    if (file != nullptr) line += file->OpenPath;
    line += ' ';
    line.append(line_number, static_cast<std::size_t>(number_end - line_number));
    line.append(" : ", 3);
    line += text;
    WriteErrorFileLine(line);
  }
  if (list_hook) {
    listed.assign(head_text);
    listed.append(": ", 2);
    listed += text;
    list_hook(listed);
  }
}

bool ActiveLine() { return IsAssembling(); }

}  // namespace

// Rebuilding also switches every report back on, since the flags live in the tables.
void BuildMessageTables() {
  errors.clear();
  warnings.clear();
  messages.clear();
  for (const char* t : kErrorTexts) errors.push_back({true, t});
  for (const char* t : kWarningTexts) warnings.push_back({true, t});
  for (const char* t : kMessageTexts) messages.push_back({true, t});
}

// Takes the full number, such as 219, and subtracts its group's base to index the table. A number
// outside the three groups gives an empty string.
std::string MessageText(int full) {
  if (errors.empty()) BuildMessageTables();
  if (full >= 101 && full <= 163) return errors[full - 101].text;
  if (full >= 201 && full <= 229) return warnings[full - 201].text;
  if (full >= 301 && full <= 319) return messages[full - 301].text;
  return std::string();
}

namespace {
int reports_held = 0;     // ReportsHeld scopes open
// Only ever grows. Each scope remembers the value it began with, so scopes can nest, and a report
// withheld in an inner one also counts for the outer.
long reports_withheld = 0;  // reports raised inside them
}  // namespace

ReportsHeld::ReportsHeld() : before_(reports_withheld) { ++reports_held; }
ReportsHeld::~ReportsHeld() { --reports_held; }
bool ReportsHeld::AnyRaised() const { return reports_withheld != before_; }

// Errors are dropped in pass 1 without being counted, so ErrorCount covers only what is reported
// outside it.
void ReportAsmError(int n, const std::string& argument) {
  // A withheld report is gone for good: it is neither written nor counted as an error. The test
  // comes before all others, so AnyRaised also notices reports that an inactive line or pass 1
  // would have silenced.
  if (reports_held > 0) {
    ++reports_withheld;
    return;
  }
  if (errors.empty()) BuildMessageTables();
  // Number 42, "IFs nested too deep", is let through even where lines are not being assembled.
  if (!ActiveLine() && n != 42) return;
  // A number off either end of the table becomes 63 and is reported as Error[163], "UNKNOWN
  // ERROR".
  if (n > kErrorCountMax) n = kErrorCountMax;
  if (n < 1) n = kErrorCountMax;
  if (InPass1) return;
  ++ErrorCount;
  WriteReport("Error", n + 100, errors[n - 1].text, argument);
}

void ReportAsmWarning(int n, const std::string& argument) {
  if (reports_held > 0) {
    ++reports_withheld;
    return;
  }
  if (warnings.empty()) BuildMessageTables();
  if (!ActiveLine()) return;
  if (n > kWarningCountMax || n < 1) n = kWarningCountMax;
  // A warning that fails any of these tests, pass 1 included, is counted as suppressed. One on an
  // inactive line has already left above and is not counted at all.
  if (!InPass1 && warnings[n - 1].enabled && ReportLevel <= 1) {
    ++WarningsReported;
    WriteReport("Warning", n + 200, warnings[n - 1].text, argument);
    return;
  }
  ++WarningsSuppressed;
}

void ReportAsmMessage(int n, const std::string& argument) {
  if (reports_held > 0) {
    ++reports_withheld;
    return;
  }
  if (messages.empty()) BuildMessageTables();
  if (!ActiveLine()) return;
  if (n > kMessageCountMax || n < 1) n = kMessageCountMax;
  // Message 8 says that the command line overrides the warning level, so that level must not hide
  // it.
  if (!InPass1 && messages[n - 1].enabled && (ReportLevel == 0 || n == 8)) {
    ++MessagesReported;
    std::string_view arg = std::string_view(argument).substr(0, 200);
    // Matching quotes around the argument are removed: "ok" in quotes with number 1 gives the text
    // MESSAGE: (ok). The size test keeps a lone quote from being taken for a pair.
    if (arg.size() >= 2 && (arg[0] == '"' || arg[0] == '\'') && arg.back() == arg[0])
      arg = arg.substr(1, arg.size() - 2);
    WriteReport("Message", n + 300, messages[n - 1].text, arg);
    return;
  }
  ++MessagesSuppressed;
}

void DisableReport(int code) {
  // The three tables are built together, so testing one is enough.
  if (errors.empty()) BuildMessageTables();
  // The hundreds choose the table and the rest the entry: 219 gives c = 2 and i = 19, which is
  // warnings[18].
  int c = code / 100, i = code % 100;
  if (c == 1) {
    // Any code from 100 to 199 gets this answer, and no flag changes.
    ReportAsmWarning(22);
  } else if (c == 2 && i >= 1 && i <= 28) {
    // The limits 28 and 18 leave out the closing "UNKNOWN" entries, so 229 and 319 count as
    // invalid numbers.
    warnings[i - 1].enabled = false;
  } else if (c == 3 && i >= 1 && i <= 18) {
    messages[i - 1].enabled = false;
  } else {
    ReportAsmWarning(21, std::to_string(code));
  }
}

void EnableReport(int code) {
  if (errors.empty()) BuildMessageTables();
  int c = code / 100, i = code % 100;
  if (c == 1 && i >= 1 && i <= 62) errors[i - 1].enabled = true;
  else if (c == 2 && i >= 1 && i <= 28) warnings[i - 1].enabled = true;
  else if (c == 3 && i >= 1 && i <= 18) messages[i - 1].enabled = true;
  else ReportAsmWarning(21, std::to_string(code));
}

void EnableAllReports() {
  if (errors.empty()) BuildMessageTables();
  for (auto& e : errors) e.enabled = true;
  for (auto& e : warnings) e.enabled = true;
  for (auto& e : messages) e.enabled = true;
}

// An empty name or CON succeeds without opening anything, so reports then reach the list hook
// only. If the file cannot be opened, the user is told and FatalStop is set, besides the false
// result.
bool OpenErrorFile(const std::string& name) {
  error_file_name = name;
  std::string upper = UpperCase(name);
  if (name.empty() || upper == "CON" || upper == "CON:") return true;
  if (!error_output.Open(name)) {
    ShowError("Couldn't open error file \"" + name + "\".");
    FatalStop = true;
    return false;
  }
  error_file = &error_output;
  return true;
}

bool CloseErrorFile() {
  if (!error_file) return true;
  // Cleared before the commit, so later reports skip the file and a second close simply returns
  // true.
  error_file = nullptr;
  return error_output.Commit();
}

// With no error file open there is nothing to flush, and that counts as success.
bool ErrorFileWrittenSoFar() { return !error_file || error_output.Flush(); }

std::string ErrorFileFailure() { return error_output.ErrorText(); }

bool ErrorFileIsOpen() { return error_file != nullptr; }

void WriteErrorFileLine(const std::string& line) {
  // The 2 stands for the line end written below. When MayWriteOutput refuses, the whole line is
  // left out, never a part of it.
  if (!error_file || !MayWriteOutput(line.size() + 2)) return;
  // Written in order through the file's buffer, which closing the file
  // empties: a program far too big for its device reports hundreds of
  // thousands of lines, and a system call for each would cost more than
  // assembling them.
  error_file->Write(line);
  error_file->Write("\r\n");
}

void SetReportListHook(ReportListHook hook) { list_hook = hook; }

// Does not look for an existing record of the same name or number; the searches below return the
// one added first. Name is upper-cased so that FindSourceFile ignores case, while OpenPath keeps
// the spelling needed to open the file.
SourceFileRecord* AddSourceFile(int number, const std::string& name) {
  auto rec = std::make_unique<SourceFileRecord>();
  rec->Number = number;
  rec->Name = UpperCase(name);
  rec->OpenPath = name;
  source_files.push_back(std::move(rec));
  return source_files.back().get();
}

SourceFileRecord* FindSourceFile(const std::string& name) {
  std::string upper = UpperCase(name);
  for (auto& rec : source_files)
    if (rec->Name == upper) return rec.get();
  return nullptr;
}

SourceFileRecord* SourceFileByNumber(int number) {
  for (auto& rec : source_files)
    if (rec->Number == number) return rec.get();
  return nullptr;
}

std::string SourceFileName(int number) {
  SourceFileRecord* rec = SourceFileByNumber(number);
  return rec ? rec->Name : std::string();
}

std::string SourceFilePath(int number) {
  SourceFileRecord* rec = SourceFileByNumber(number);
  return rec ? rec->OpenPath : std::string();
}

int SourceFileCount() { return static_cast<int>(source_files.size()); }

// LineTotal is left alone, so TotalLines is not affected.
void ResetLineCounts() {
  for (auto& rec : source_files) rec->LineCount = 0;
}

uint32_t TotalLines() {
  uint32_t total = 0;
  for (auto& rec : source_files) total += rec->LineTotal;
  return total;
}

// Every SourceFileRecord pointer given out earlier is invalid after this.
void FreeSourceFiles() { source_files.clear(); }

void ResetMessages() {
  // Must come before the rest: an error file still open is committed here while its state is
  // whole. With none open, the call does nothing.
  CloseErrorFile();
  error_file_name.clear();
  BuildMessageTables();
  WarningsReported = WarningsSuppressed = MessagesReported = MessagesSuppressed = 0;
  ReportLevel = 0;
  CurrentLineNumber = 0;
  CurrentFileNumber = 0;
  FreeSourceFiles();
  list_hook = nullptr;
}

}  // namespace assembler
