/*
 * Checks that computed-jump tables fit in program memory and turns the assembler's failures into
 * errors at the source statements. While a table is compiled, BeginTablePlacement, EmitTableProbe
 * and EndTablePlacement run in that order, writing a probe label before it and an assembler-time
 * check after it. NoteAssemblerLine then picks the failed probes out of the assembler's messages,
 * and TablePlacementErrors joins them with the list file's addresses and the recorded shapes. The
 * probe number is the key throughout, and the state lasts until ClearTablePlacements.
 */
#include "compiler/core/table_placement.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "platform/text_file.h"

namespace {

// Must stay lower case: ProbeAddresses lowers each list file character before comparing, while
// NoteAssemblerLine matches the case exactly.
constexpr std::string_view kProbePrefix = "tp@lab";
// Both written into the ERROR directive and searched for in the assembler's messages, with the
// probe name directly after it.
constexpr std::string_view kNotPlacedText = "No room in program memory for table ";

struct PlacedTable {
  TableShape shape;
  int words_before = 1;  // from the probe to the first entry, at most
};

std::map<int, PlacedTable> g_tables;  // by the number of the table's probe
std::optional<int> g_current;         // the table being written
bool g_probed = false;                // its probe is written
std::set<int> g_unplaced;             // probes named by the assembler's errors

bool HasComputedJumpTables() { return DeviceInfo.Core != 18 && DeviceInfo.RomSize > 0; }

std::string ProbeName(int number) { return std::string(kProbePrefix) + std::to_string(number); }

// The number that ends a generated label ("LE@Lab12": 12).
int LabelNumber(const std::string& label) {
  // Scans back over the trailing digits; a label that ends in none gives 0.
  std::size_t digits = label.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(label[digits - 1]))) --digits;
  return std::atoi(label.c_str() + digits);
}

// The probe's address from the list file's symbol table ("TP@LAB5   000000A7").
std::map<int, long> ProbeAddresses(const std::string& list_file) {
  std::map<int, long> addresses;
  platform::ForEachTextLine(list_file, [&](std::string_view line) {
    if (line.size() <= kProbePrefix.size()) return;
    for (std::size_t i = 0; i < kProbePrefix.size(); ++i) {
      if (std::tolower(static_cast<unsigned char>(line[i])) != kProbePrefix[i]) return;
    }
    const std::string rest(line.substr(kProbePrefix.size()));
    char* end = nullptr;
    const long number = std::strtol(rest.c_str(), &end, 10);
    // Only probes that an error named are kept, so g_unplaced must be filled before the list file
    // is read.
    if (end == rest.c_str() || g_unplaced.count(static_cast<int>(number)) == 0) return;
    char* value_end = nullptr;
    // Base 16 without a prefix, leading blanks skipped: "000000A7" gives 167.
    const long value = std::strtol(end, &value_end, 16);
    if (value_end != end) addresses[static_cast<int>(number)] = value;
  });
  return addresses;
}

// The words from `probe` on that a table may fill: to the end of its
// 256-word block (on the 12-bit core only in the first half of a 512-word
// block, where a computed jump lands) and of the program memory (on the
// 12-bit core below the reset vector in its last word).
long RoomAt(long probe) {
  const bool core12 = DeviceInfo.Core == 12;
  if (core12 && (probe & 256) != 0) return 0;
  // A probe at 167 has its block end at 256, which leaves 89 words if the memory goes that far.
  const long block_end = (probe | 255) + 1;
  const long memory_end = DeviceInfo.RomSize - (core12 ? 1 : 0);
  return std::max(0L, std::min(block_end, memory_end) - probe);
}

std::string NotPlacedMessage(const PlacedTable& t, std::optional<long> probe) {
  const TableShape& s = t.shape;
  std::string text = "No room for the " + s.statement + " table of " + std::to_string(s.count) + " " + s.noun +
                     ": a table must lie inside " +
                     (DeviceInfo.Core == 12 ? "the first half of a 512-word block" : "one 256-word block") +
                     " of program memory";
  if (probe) {
    // With 89 words of room and 1 word before the entries, 88 one-word entries fit, or 44 of two
    // words. The inner max keeps the divisor from being zero.
    const long fit = std::max(0L, (RoomAt(*probe) - t.words_before) / std::max(1, s.words_per_entry));
    text += ", and " + std::to_string(fit) + " " + s.noun + " fit where it stands";
  }
  return text;
}

}  // namespace

TableShape TableStatementAt(const std::string& statement) {
  TableShape shape;
  shape.statement = statement;
  shape.file = CurrentFileName;
  shape.line = CurrentLineNumber;
  return shape;
}

void ReportTableError(const TableShape& shape, const std::string& text) {
  const std::string file = CurrentFileName;
  const int line = CurrentLineNumber;
  // The current file and line are switched to the table's statement for the report, then put back
  // so that compiling goes on where it was.
  CurrentFileName = shape.file;
  CurrentLineNumber = shape.line;
  ReportError(ErrorKind::Message, text);
  CurrentFileName = file;
  CurrentLineNumber = line;
}

void BeginTablePlacement(const std::string& end_label, const TableShape& shape) {
  const int number = LabelNumber(end_label);
  g_tables[number] = {shape, 1};
  g_current = number;
  g_probed = false;
}

void EmitTableProbe(int words_before) {
  // Only the first call for a table writes a probe; later calls leave its address and words_before
  // alone.
  if (!g_current || g_probed || !HasComputedJumpTables()) return;
  g_probed = true;
  g_tables[*g_current].words_before = words_before;
  EmitLine(ProbeName(*g_current) + " EQU $");
}

void EndTablePlacement() {
  if (!g_current) return;
  const int number = *g_current;
  g_current.reset();
  if (!g_probed || !HasComputedJumpTables()) return;
  // $ is the word after the last entry.
  const int end = DeviceInfo.RomSize - (DeviceInfo.Core == 12 ? 1 : 0);
  // The assembler evaluates this once addresses are known. A table that ends exactly at the limit
  // passes, since $ is then equal to it.
  EmitLine("\tIf ($ > " + std::to_string(end) + ")");
  EmitLine("\tERROR \"" + std::string(kNotPlacedText) + ProbeName(number) + "\"");
  EmitLine("\tEndif");
}

void ClearTablePlacements() {
  g_tables.clear();
  g_current.reset();
  g_probed = false;
  g_unplaced.clear();
}

void NoteAssemblerLine(std::string_view line) {
  const std::size_t at = line.find(kNotPlacedText);
  if (at == std::string_view::npos) return;
  const std::string rest(line.substr(at + kNotPlacedText.size()));
  if (rest.compare(0, kProbePrefix.size(), kProbePrefix) != 0) return;
  // The conversion stops at the first character after the digits, and the set keeps a repeated
  // message from giving two errors.
  g_unplaced.insert(std::atoi(rest.c_str() + kProbePrefix.size()));
}

std::vector<std::string> TablePlacementErrors(const std::string& list_file) {
  std::vector<std::string> lines;
  if (g_unplaced.empty()) return lines;
  const std::map<int, long> probes = ProbeAddresses(list_file);
  const std::string file = CurrentFileName;
  const int line = CurrentLineNumber;
  for (const int number : g_unplaced) {
    const auto table = g_tables.find(number);
    if (table == g_tables.end()) continue;
    const auto probe = probes.find(number);
    CurrentFileName = table->second.shape.file;
    CurrentLineNumber = table->second.shape.line;
    // The text is built while the current file and line are the table's. With no probe address
    // found, the message leaves out how many entries fit.
    lines.push_back(ErrorLineText(ErrorKind::Message,
                                  NotPlacedMessage(table->second, probe == probes.end()
                                                                      ? std::nullopt
                                                                      : std::optional<long>(probe->second))));
  }
  CurrentFileName = file;
  CurrentLineNumber = line;
  return lines;
}
