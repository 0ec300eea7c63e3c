/*
 * Keeps three tables of source places: the statement that first set each library request flag, the
 * line that declared each name, and the statement that writes from each index of the assembler
 * text. The first two fill in pass 3, the third in pass 4. A report looks its place up, points
 * CurrentFileName and CurrentLineNumber there and calls the error routines; an error with no place
 * found goes out as a plain one. Error reports leave those two globals moved, while warnings and
 * built error lines put them back.
 */
#include "compiler/core/request_origins.h"

#include <cstring>

#include <algorithm>
#include <cstddef>
#include <map>
#include <type_traits>

#include "compiler/core/errors.h"

namespace {

// The flags are bytes, one per routine, with nothing between them: a flag is
// named by its place in the set.
static_assert(std::is_trivially_copyable_v<LibraryRequestFlagSet> && alignof(LibraryRequestFlagSet) == 1);
constexpr std::size_t kFlagCount = sizeof(LibraryRequestFlagSet);

const uint8_t* FlagBytes(const LibraryRequestFlagSet& flags) { return reinterpret_cast<const uint8_t*>(&flags); }

std::map<std::size_t, RequestPlace> g_origins;  // by the flag's place in the set
std::map<std::string, RequestPlace> g_declarations;  // by the name as declared
std::map<std::size_t, RequestPlace> g_code_lines;     // by the line of the assembler text

RequestPlace CurrentPlace() { return {WorkLineIndex, CurrentFileName, CurrentLineNumber}; }

void ReportErrorAt(const RequestPlace& place, const std::string& text) {
  ErrorOnLine = 0;
  CurrentFileName = place.file;
  CurrentLineNumber = place.line;
  ReportError(ErrorKind::Message, text);
}

}  // namespace

// Requests and declarations keep the first entry for a key, so notes left here would win over
// those of the next run.
void ClearRequestOrigins() {
  g_origins.clear();
  g_declarations.clear();
  g_code_lines.clear();
}

RequestNote BeginRequestNote() {
  RequestNote note;
  if (PassNumber != 3) return note;
  note.active = true;
  note.before = LibraryRequestFlags;
  note.place = CurrentPlace();
  return note;
}

void EndRequestNote(const RequestNote& note) {
  if (!note.active) return;
  const uint8_t* was = FlagBytes(note.before);
  const uint8_t* now = FlagBytes(LibraryRequestFlags);
  if (std::memcmp(was, now, kFlagCount) == 0) return;  // most statements ask for nothing new
  for (std::size_t i = 0; i < kFlagCount; ++i) {
    if (now[i] != 0 && was[i] == 0) g_origins.emplace(i, note.place);
  }
}

// The flag's offset in the live set is the key, so the pointer from FindRequestFlag must point
// into LibraryRequestFlags itself, not into a copy.
void ReportErrorAtRequest(const std::string& routine, const std::string& text) {
  ErrorOnLine = 0;
  const uint8_t* flag = FindRequestFlag(routine);
  const auto it = flag ? g_origins.find(static_cast<std::size_t>(flag - FlagBytes(LibraryRequestFlags)))
                       : g_origins.end();
  if (it == g_origins.end()) return ReportError(ErrorKind::Plain, text);
  ReportErrorAt(it->second, text);
}

void ReportErrorAtCause(const std::string& routine, const std::string& text,
                        const std::function<bool(const LibraryRequestFlagSet&)>& fails) {
  const uint8_t* flag = FindRequestFlag(routine);
  if (flag != nullptr && g_origins.count(static_cast<std::size_t>(flag - FlagBytes(LibraryRequestFlags))) != 0) {
    return ReportErrorAtRequest(routine, text);
  }
  // The flags each statement set first, by its place in the source; the
  // requests no statement made are there from the start.
  std::map<int, std::pair<RequestPlace, std::vector<std::size_t>>> statements;
  // The trial runs on a copy, so the live requests stay as they are while flags are taken out and
  // put back.
  LibraryRequestFlagSet flags = LibraryRequestFlags;
  uint8_t* bytes = reinterpret_cast<uint8_t*>(&flags);
  for (const auto& [place, origin] : g_origins) {
    // In this loop `place` is a flag's offset, while `origin` is the source place. Flags set by
    // one statement share a work line and so fall into one group.
    auto& [where, set] = statements[origin.work_line];
    where = origin;
    set.push_back(place);
    bytes[place] = 0;
  }
  if (!fails(flags)) {
    for (const auto& [work_line, statement] : statements) {
      for (const std::size_t place : statement.second) bytes[place] = FlagBytes(LibraryRequestFlags)[place];
      if (fails(flags)) return ReportErrorAt(statement.first, text);
    }
  }
  ErrorOnLine = 0;
  ReportError(ErrorKind::Plain, text);
}

void NoteDeclarationPlace(const std::string& name) {
  // A second declaration of the same name does not move the place: the first one stays.
  if (PassNumber == 3) g_declarations.emplace(name, CurrentPlace());
}

bool DeclaredBefore(const std::string& name) { return g_declarations.count(name) != 0; }

// Work lines count from 0, so -1 cannot be mistaken for a real line.
int DeclarationWorkLine(const std::string& name) {
  const auto it = g_declarations.find(name);
  return it == g_declarations.end() ? -1 : it->second.work_line;
}

void ReportErrorAtDeclaration(const std::string& name, const std::string& text) {
  const auto it = g_declarations.find(name);
  if (it != g_declarations.end()) return ReportErrorAt(it->second, text);
  ErrorOnLine = 0;
  ReportError(ErrorKind::Plain, text);
}

namespace {

// The error line is built from the current file and line, so both are switched for the call and
// then restored; the caller's position is unchanged.
std::string ErrorLineAt(const RequestPlace* place, const std::string& text) {
  if (place == nullptr) return ErrorLineText(ErrorKind::Plain, text);
  const std::string file = CurrentFileName;
  const int line = CurrentLineNumber;
  CurrentFileName = place->file;
  CurrentLineNumber = place->line;
  std::string error = ErrorLineText(ErrorKind::Message, text);
  CurrentFileName = file;
  CurrentLineNumber = line;
  return error;
}

}  // namespace

std::string ErrorLineAtDeclaration(const std::string& name, const std::string& text) {
  const auto it = g_declarations.find(name);
  return ErrorLineAt(it == g_declarations.end() ? nullptr : &it->second, text);
}

// The size of asmlist is the index the next written line will get. Unlike the other tables, the
// latest note wins: if two statements both start at index 40, the first wrote nothing and the
// second owns the line.
void NoteCodeLinePlace() {
  // A statement that writes nothing leaves the line to the next one.
  if (PassNumber == 4) g_code_lines.insert_or_assign(asmlist.size(), CurrentPlace());
}

void NoteStatementPlace() {
  if (InterruptsUsed == 1 || !LowInterruptLabel.empty() || SoftInterruptOn == 1) NoteCodeLinePlace();
}

void ReportWarningAtCodeLine(std::size_t code_line, const std::string& text) {
  auto it = g_code_lines.upper_bound(code_line);
  if (it == g_code_lines.begin()) return ReportWarning(0, text);
  --it;
  const std::string file = CurrentFileName;
  const int line = CurrentLineNumber;
  CurrentFileName = it->second.file;
  CurrentLineNumber = it->second.line;
  ReportWarning(1, text);
  CurrentFileName = file;
  CurrentLineNumber = line;
}

std::string ErrorLineAtCodeLine(std::size_t code_line, const std::string& text) {
  const auto it = g_code_lines.find(code_line);
  return ErrorLineAt(it == g_code_lines.end() ? nullptr : &it->second, text);
}

// Picks the routine with the smallest work line, skipping those without a flag or a noted place.
// If none has a place, the first name in the list is passed on and the report falls back to a
// plain one.
void ReportErrorAtFirstRequest(const std::vector<std::string>& routines, const std::string& text) {
  std::string first = routines.empty() ? std::string() : routines.front();
  int first_line = -1;
  for (const std::string& routine : routines) {
    const uint8_t* flag = FindRequestFlag(routine);
    if (flag == nullptr) continue;
    const auto it = g_origins.find(static_cast<std::size_t>(flag - FlagBytes(LibraryRequestFlags)));
    if (it != g_origins.end() && (first_line < 0 || it->second.work_line < first_line)) {
      first = routine;
      first_line = it->second.work_line;
    }
  }
  ReportErrorAtRequest(first, text);
}

std::vector<std::string> RequestingStatementLines() {
  // The routines of each statement, by its place in the source.
  std::map<int, std::pair<const RequestPlace*, std::vector<std::string>>> statements;
  for (const auto& [place, origin] : g_origins) {
    // Turns the stored offset back into a pointer into the live set, as the name is looked up by
    // the flag's address.
    const std::string_view name = RequestFlagName(FlagBytes(LibraryRequestFlags) + place);
    if (name.empty()) continue;
    auto& [where, routines] = statements[origin.work_line];
    where = &origin;
    routines.emplace_back(name);
  }
  std::vector<std::string> lines;
  const std::string file = CurrentFileName;
  const int line = CurrentLineNumber;
  for (auto& [work_line, statement] : statements) {
    auto& [origin, routines] = statement;
    // The names arrive in flag order; sorting makes the list alphabetical.
    std::sort(routines.begin(), routines.end());
    std::string text = routines.size() == 1 ? "Library routine asked for here: " : "Library routines asked for here: ";
    for (std::size_t i = 0; i < routines.size(); ++i) text += (i ? ", " : "") + routines[i];
    CurrentFileName = origin->file;
    CurrentLineNumber = origin->line;
    lines.push_back(ErrorLineText(ErrorKind::Message, text));
  }
  CurrentFileName = file;
  CurrentLineNumber = line;
  return lines;
}
