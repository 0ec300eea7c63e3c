#include "compiler/core/code_placement.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "platform/text_file.h"

namespace {

// The names the checks give: "tp@lab" and the table's end label number,
// "og@lab" and the ORG statement's number in the program; "og@end" and the
// number of ORG statements before it marks where the code before an ORG
// (og@end0: the program's code before the first) and the code an ORG placed
// end.
constexpr std::string_view kTablePrefix = "tp@lab";
constexpr std::string_view kOrgPrefix = "og@lab";
constexpr std::string_view kOrgEndPrefix = "og@end";
constexpr std::string_view kStartLabel = "start@";
constexpr std::string_view kNotPlacedText = "No room in program memory for ";

struct Place {
  std::string file;
  int line = 0;        // 0-based, as CurrentLineNumber
  int work_line = 0;   // source order
};

struct PlacedTable {
  TableShape shape;
  int work_line = 0;
  int words_before = 1;  // from the probe to the first entry, at most
};

struct OrgSegment {
  Place place;
  int32_t address = 0;
};

std::map<int, PlacedTable> g_tables;  // by the number of the table's probe
std::optional<int> g_current_table;   // the table being written
bool g_probed = false;                // its probe is written
std::vector<OrgSegment> g_orgs;       // og@lab<k> is g_orgs[k - 1]
bool g_in_org_segment = false;        // the last ORG's code is being written
std::set<std::string> g_unplaced;     // names in the assembler's errors
std::set<long> g_overwritten;         // addresses the assembler wrote twice
uint32_t g_overwritten_by_org = 0;    // of those, where an ORG's code landed
bool g_in_macro_body = false;         // a MACRO head has come, and no ENDM
bool g_in_inline_macro = false;       // an assembler "macro" line, and no endm

bool Checked() { return DeviceInfo.RomSize > 0; }

// The first address past the code a program may place: the 12-bit core
// keeps its reset vector in the last word.
int32_t PlaceableEnd() { return DeviceInfo.RomSize - (DeviceInfo.Core == 12 ? 1 : 0); }

std::string Unit() { return DeviceInfo.Core == 18 ? "bytes" : "words"; }

// "1 word fits", "0 words fit".
std::string CountedFit(long count, const std::string& one, const std::string& many) {
  return Counted(count, one, many) + (count == 1 ? " fits" : " fit");
}

// The check after a table or an ORG segment: $ is the address after it.
void EmitEndCheck(const std::string& name) {
  EmitLine("\tIf ($ > " + std::to_string(PlaceableEnd()) + ")");
  EmitLine("\tERROR \"" + std::string(kNotPlacedText) + name + "\"");
  EmitLine("\tEndif");
}

// The number that ends a generated label ("LE@Lab12": 12).
int LabelNumber(const std::string& label) {
  std::size_t digits = label.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(label[digits - 1]))) --digits;
  return std::atoi(label.c_str() + digits);
}

// The number after `prefix` in `name`, -1 when the name is not one of its.
int NumberAfter(std::string_view prefix, std::string_view name) {
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  return std::atoi(std::string(name.substr(prefix.size())).c_str());
}

// The values of the list file's symbol table ("TP@LAB5   000000A7") whose
// names (in lower case) `wanted` takes.
std::map<std::string, long> SymbolValues(const std::string& list_file,
                                         const std::function<bool(const std::string&)>& wanted) {
  std::map<std::string, long> values;
  platform::ForEachTextLine(list_file, [&](std::string_view line) {
    std::size_t end = 0;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end == 0 || end == line.size()) return;
    std::string name(line.substr(0, end));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!wanted(name)) return;
    const std::string rest(line.substr(end));
    char* value_end = nullptr;
    const long value = std::strtol(rest.c_str(), &value_end, 16);
    if (value_end != rest.c_str()) values[name] = value;
  });
  return values;
}

// The probes' addresses, by table number, for the tables the assembler
// named.
std::map<int, long> ProbeAddresses(const std::string& list_file) {
  std::map<int, long> addresses;
  for (const auto& [name, value] :
       SymbolValues(list_file, [](const std::string& name) {
         return NumberAfter(kTablePrefix, name) >= 0 && g_unplaced.count(name) != 0;
       })) {
    addresses[NumberAfter(kTablePrefix, name)] = value;
  }
  return addresses;
}

// The words from `probe` on that a table may fill: to the end of its
// 256-word block (on the 12-bit core only in the first half of a 512-word
// block, where a computed jump lands) and of the placeable memory.
long RoomAt(long probe) {
  if (DeviceInfo.Core == 12 && (probe & 256) != 0) return 0;
  const long block_end = (probe | 255) + 1;
  return std::max(0L, std::min(block_end, static_cast<long>(PlaceableEnd())) - probe);
}

std::string TableMessage(const PlacedTable& t, std::optional<long> probe) {
  const TableShape& s = t.shape;
  std::string text = "No room for the " + s.statement + " table of " + Counted(s.count, s.noun_one, s.noun) +
                     ": a table must lie inside " +
                     (DeviceInfo.Core == 12 ? "the first half of a 512-word block" : "one 256-word block") +
                     " of program memory";
  if (probe) {
    const long fit = std::max(0L, (RoomAt(*probe) - t.words_before) / std::max(1, s.words_per_entry));
    text += ", and " + CountedFit(fit, s.noun_one, s.noun) + " where it stands";
  }
  return text;
}

std::string OrgMessage(const OrgSegment& o) {
  const int32_t room = std::max<int32_t>(0, PlaceableEnd() - o.address);
  const std::string unit_one = DeviceInfo.Core == 18 ? "byte" : "word";
  return "The code from ORG " + std::to_string(o.address) + " on runs past the end of program memory (" +
         std::to_string(PlaceableEnd()) + " " + Unit() + " the program may use): " +
         CountedFit(room, unit_one, Unit()) + " from there";
}

// Where an ORG's code landed on code that stood there before it: the ORG's
// error, by its place in the source.
void AddOrgOverlaps(const std::string& list_file, std::vector<std::pair<int, std::string>>& found);

// Makes the file and line of errors those of a statement for its lifetime.
class AtLine {
 public:
  AtLine(const std::string& file, int line) : file_(CurrentFileName), line_(CurrentLineNumber) {
    CurrentFileName = file;
    CurrentLineNumber = line;
  }
  ~AtLine() {
    CurrentFileName = file_;
    CurrentLineNumber = line_;
  }
  AtLine(const AtLine&) = delete;
  AtLine& operator=(const AtLine&) = delete;

 private:
  std::string file_;
  int line_;
};

// The error line of `text` at a statement's line.
std::string LineAt(const std::string& file, int line, const std::string& text) {
  const AtLine at(file, line);
  return ErrorLineText(ErrorKind::Message, text);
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
  const AtLine at(shape.file, shape.line);
  ReportError(ErrorKind::Message, text);
}

void BeginTablePlacement(const std::string& end_label, const TableShape& shape) {
  const int number = LabelNumber(end_label);
  g_tables[number] = {shape, WorkLineIndex, 1};
  g_current_table = number;
  g_probed = false;
}

void EmitTableProbe(int words_before) {
  if (!g_current_table || g_probed || DeviceInfo.Core == 18 || !Checked()) return;
  g_probed = true;
  g_tables[*g_current_table].words_before = words_before;
  EmitLine(std::string(kTablePrefix) + std::to_string(*g_current_table) + " EQU $");
}

void EndTablePlacement() {
  if (!g_current_table) return;
  const int number = *g_current_table;
  g_current_table.reset();
  if (g_probed) EmitEndCheck(std::string(kTablePrefix) + std::to_string(number));
}

void EndOrgSegment() {
  if (!g_in_org_segment) return;
  g_in_org_segment = false;
  EmitLine(std::string(kOrgEndPrefix) + std::to_string(g_orgs.size()) + " EQU $");
  if (Checked()) EmitEndCheck(std::string(kOrgPrefix) + std::to_string(g_orgs.size()));
}

namespace {

// Writes the org line (the ORG statement's, or the program's own) and
// follows the code from there as the segment of an ORG.
void StartOrgSegment(int32_t address, const std::string& line) {
  if (g_in_macro_body) {
    EmitLine(line);
    return;
  }
  EndOrgSegment();
  if (g_orgs.empty()) EmitLine(std::string(kOrgEndPrefix) + "0 EQU $");
  EmitLine(line);
  g_orgs.push_back({{CurrentFileName, CurrentLineNumber, WorkLineIndex}, address});
  g_in_org_segment = true;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// A number as the assembler reads it with the decimal radix the generated
// source sets: 300, -4, .300, 0x12C, 12Ch, H'12C', D'300', B'101', O'454',
// 454o; nullopt for anything else (names, expressions).
std::optional<int64_t> AssemblerNumber(std::string text) {
  bool negative = false;
  if (!text.empty() && text[0] == '-') {
    negative = true;
    text.erase(0, 1);
  }
  text = Upper(text);
  int base = 10;
  std::string digits = text;
  const bool quoted = text.size() > 3 && text[1] == '\'' && text.back() == '\'';
  if (quoted && std::string("HDBOQ").find(text[0]) != std::string::npos) {
    base = text[0] == 'H' ? 16 : text[0] == 'D' ? 10 : text[0] == 'B' ? 2 : 8;
    digits = text.substr(2, text.size() - 3);
  } else if (text.size() > 2 && text[0] == '0' && text[1] == 'X') {
    base = 16;
    digits = text.substr(2);
  } else if (text.size() > 1 && text[0] == '.') {
    digits = text.substr(1);
  } else if (text.size() > 1 && std::isdigit(static_cast<unsigned char>(text[0])) && text.back() == 'H') {
    base = 16;
    digits.pop_back();
  } else if (text.size() > 1 && std::isdigit(static_cast<unsigned char>(text[0])) &&
             (text.back() == 'O' || text.back() == 'Q')) {
    base = 8;
    digits.pop_back();
  }
  if (digits.empty() || digits.size() > 9) return std::nullopt;
  int64_t value = 0;
  for (const char c : digits) {
    const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : 99;
    if (d >= base) return std::nullopt;
    value = value * base + d;
  }
  return negative ? -value : value;
}

// The words of an assembler line before its comment.
std::vector<std::string> LineWords(const std::string& line) {
  std::vector<std::string> words;
  std::string word;
  for (const char c : line.substr(0, line.find(';'))) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      word += c;
    }
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

// An address past program memory where the HEX file holds the device's
// other memories: the EEPROM's data, the configuration word(s) and the ID
// locations.
bool InDataArea(int64_t address) {
  if (!Checked() || address < DeviceInfo.RomSize) return false;
  auto within = [address](int64_t first, int64_t count) { return first <= address && address < first + count; };
  if (DeviceInfo.EepromSize > 0 && within(DeviceInfo.EepromOrigin, DeviceInfo.EepromSize)) return true;
  switch (DeviceInfo.Core) {
    case 12: return within(DeviceInfo.RomSize, 4) || address == 0xFFF;
    case 14: return within(0x2000, 8);
    default: return within(0x200000, 8) || within(0x300000, 14);
  }
}

}  // namespace

void BeginOrgSegment(int32_t address) { StartOrgSegment(address, "\tOrg " + std::to_string(address)); }

bool OrgAddressFits(int64_t address) {
  const std::string org = "ORG " + std::to_string(address);
  if (address < 0) {
    ReportError(ErrorKind::Message, org + " names no address of program memory: an ORG takes an address from 0" +
                                        (Checked() ? " to " + std::to_string(PlaceableEnd() - 1) : std::string()));
    return false;
  }
  if (DeviceInfo.Core == 18 && address % 2 != 0) {
    ReportError(ErrorKind::Message, org + " is an odd address: the " + DeviceInfo.DeviceName +
                                        "'s instructions start at even addresses");
    return false;
  }
  if (Checked() && address > PlaceableEnd()) {
    const int64_t shown = std::min<int64_t>(address, std::numeric_limits<int32_t>::max());
    ReportError(ErrorKind::Message, OrgMessage({{}, static_cast<int32_t>(shown)}));
    return false;
  }
  return true;
}

bool EmitInlineOrg(const std::string& line) {
  const std::vector<std::string> words = LineWords(line);
  // A macro of the program's own assembler text.
  if (words.size() >= 2 && Upper(words[1]) == "MACRO") g_in_inline_macro = true;
  if (!words.empty() && Upper(words[0]) == "ENDM") g_in_inline_macro = false;
  // "org n", or a label in the first column and "org n".
  std::size_t at = 0;
  if (words.size() >= 3 && !line.empty() && line[0] != ' ' && line[0] != '\t' && Upper(words[1]) == "ORG") at = 1;
  if (words.size() != at + 2 || Upper(words[at]) != "ORG" || g_in_inline_macro) return false;
  const std::optional<int64_t> address = AssemblerNumber(words[at + 1]);
  if (!address) return false;
  // Past program memory lie the EEPROM's data, the configuration and the
  // ID locations, which the program may well write there itself (on the
  // 16-bit core from an even address, as the assembler takes an org).
  if (InDataArea(*address) && (DeviceInfo.Core != 18 || *address % 2 == 0)) {
    EndOrgSegment();
    return false;
  }
  if (!OrgAddressFits(*address)) {
    EmitLine(line);
    return true;
  }
  StartOrgSegment(static_cast<int32_t>(*address), line);
  return true;
}

void NoteMacroBody(bool inside) { g_in_macro_body = inside; }

void ClearCodePlacements() {
  g_tables.clear();
  g_current_table.reset();
  g_probed = false;
  g_orgs.clear();
  g_in_org_segment = false;
  g_unplaced.clear();
  g_overwritten.clear();
  g_overwritten_by_org = 0;
  g_in_macro_body = false;
  g_in_inline_macro = false;
}

void NoteOverwrittenAddress(long address) { g_overwritten.insert(address); }

uint32_t OverwritesByOrg() { return g_overwritten_by_org; }

void NoteAssemblerLine(std::string_view line) {
  const std::size_t at = line.find(kNotPlacedText);
  if (at == std::string_view::npos) return;
  std::string_view name = line.substr(at + kNotPlacedText.size());
  std::size_t end = 0;
  while (end < name.size() && (std::isalnum(static_cast<unsigned char>(name[end])) || name[end] == '@')) ++end;
  g_unplaced.emplace(name.substr(0, end));
}

namespace {

std::string Range(long from, long to) {
  return "addresses " + std::to_string(from) + " to " + std::to_string(to);
}

void AddOrgOverlaps(const std::string& list_file, std::vector<std::pair<int, std::string>>& found) {
  g_overwritten_by_org = 0;
  if (g_overwritten.empty() || g_orgs.empty()) return;
  const std::map<std::string, long> marks = SymbolValues(list_file, [](const std::string& name) {
    return name == kStartLabel || NumberAfter(kOrgEndPrefix, name) >= 0;
  });
  // Where the code before ORG k + 1 ends (k = 0: the program's code before
  // the first ORG), and so the code ORG k placed.
  auto end_before = [&](std::size_t k) -> std::optional<long> {
    const auto it = marks.find(std::string(kOrgEndPrefix) + std::to_string(k));
    return it == marks.end() ? std::nullopt : std::optional<long>(it->second);
  };
  auto placed_by = [&](std::size_t k, long address) {
    const std::optional<long> end = end_before(k + 1);
    return end && g_orgs[k].address <= address && address < *end;
  };
  const std::optional<long> first_org = end_before(0);
  if (!first_org) return;
  const auto start_mark = marks.find(std::string(kStartLabel));
  const long start = start_mark == marks.end() ? 0 : start_mark->second;
  std::set<std::size_t> reported;
  for (const long location : g_overwritten) {
    // The assembler names a program word; the 16-bit core's addresses count
    // bytes.
    const long address = DeviceInfo.Core == 18 ? location * 2 : location;
    // The assembler writes in source order: the last ORG whose code holds
    // the address wrote over what the first writer left there.
    std::optional<std::size_t> org;
    for (std::size_t k = g_orgs.size(); k-- > 0 && !org;) {
      if (placed_by(k, address)) org = k;
    }
    if (!org) continue;
    std::string there;
    if (address < start) {
      there = "the library's vectors and routines (" + Range(0, start - 1) + ")";
    } else if (address < *first_org) {
      there = "the program's code before the first ORG (" + Range(start, *first_org - 1) + ")";
    } else {
      for (std::size_t j = 0; j < *org && there.empty(); ++j) {
        if (!placed_by(j, address)) continue;
        const OrgSegment& earlier = g_orgs[j];
        there = "the code from ORG " + std::to_string(earlier.address) + " at line " +
                std::to_string(earlier.place.line + 1) + " (" + Range(earlier.address, *end_before(j + 1) - 1) + ")";
      }
    }
    if (there.empty()) continue;
    ++g_overwritten_by_org;
    if (!reported.insert(*org).second) continue;
    const OrgSegment& o = g_orgs[*org];
    found.emplace_back(o.place.work_line, LineAt(o.place.file, o.place.line,
                                                 "The code from ORG " + std::to_string(o.address) +
                                                     " on lands on code that stands there: " + there));
  }
}

}  // namespace

std::vector<std::string> CodePlacementErrors(const std::string& list_file) {
  std::vector<std::pair<int, std::string>> found;  // by source order
  AddOrgOverlaps(list_file, found);
  const std::map<int, long> probes = g_unplaced.empty() ? std::map<int, long>() : ProbeAddresses(list_file);
  for (const std::string& name : g_unplaced) {
    if (const int number = NumberAfter(kTablePrefix, name); number >= 0) {
      const auto table = g_tables.find(number);
      if (table == g_tables.end()) continue;
      const auto probe = probes.find(number);
      const std::optional<long> at = probe == probes.end() ? std::nullopt : std::optional<long>(probe->second);
      const TableShape& s = table->second.shape;
      found.emplace_back(table->second.work_line, LineAt(s.file, s.line, TableMessage(table->second, at)));
    } else if (const int k = NumberAfter(kOrgPrefix, name); k >= 1 && k <= static_cast<int>(g_orgs.size())) {
      const OrgSegment& o = g_orgs[static_cast<std::size_t>(k - 1)];
      found.emplace_back(o.place.work_line, LineAt(o.place.file, o.place.line, OrgMessage(o)));
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> lines;
  for (auto& [order, line] : found) lines.push_back(std::move(line));
  return lines;
}
