// The list file and the clock of the assembly.
#include "list_file.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>

#include "memory_map.h"
#include "run_limits.h"
#include "toolbox.h"

namespace assembler {

// ---------------------------------------------------------------- clock

namespace {
// Stays empty until a time is fixed or first asked for. From then on every caller gets the same
// second, so page headers made minutes apart still show one time.
std::optional<std::time_t> gClock;
}

void SetAssemblyClock(std::time_t when) { gClock = when; }
std::time_t AssemblyTime() {
  if (!gClock) gClock = std::time(nullptr);
  return *gClock;
}
void ResetAssemblyClock() { gClock.reset(); }

const std::string& AssemblerVersionText() {
  static const std::string text = [] {
    std::string t = "03.10 Released";
    // The text itself has 14 characters, so 7 blanks follow; ListProductText is then 27 characters
    // wide and the header fields after it keep their columns.
    t.resize(21, ' ');
    return t;
  }();
  return text;
}

std::string ListProductText() { return "VORNE " + AssemblerVersionText(); }

std::string ListAddressText(int addressUnit, std::uint32_t lc) {
  // The location counter counts bytes here, while the listing shows words: 0x0200 is listed as
  // 0100. Units 1 and 2 both give 7 characters, the indent ListSourceLine uses for its
  // continuation rows.
  if (addressUnit == 1) return Hex4(lc / 2) + "   ";
  if (addressUnit == 2) return Hex2(lc >> 16) + Hex4(lc) + " ";
  return Hex4(lc) + " ";
}

// ---------------------------------------------------------------- list file

ListFile::~ListFile() { Close(); }

bool ListFile::Open(const std::filesystem::path& path) {
  Close();
  std::string upper = path.string();
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The whole path must match, so CON inside a directory is an ordinary file. For the console name
  // out_ is not opened, and Active() needs it open, so the listing calls do nothing.
  con_ = upper == "CON" || upper == "CON:";
  if (con_) return true;
  return out_.Open(path);
}

// Nothing open counts as success, so Open and the destructor can call this without a check. A file
// neither closed nor discarded is therefore committed on destruction.
bool ListFile::Close() { return !out_.IsOpen() || out_.Commit(); }

void ListFile::SetMainSourceName(const std::string& name) { mainSourceName_ = name; }

// Page number, lines on the page and recorded entries are not reset here. Pass 1 leaves them
// untouched, since Active() holds only in pass 2.
void ListFile::ResetPass(bool pass2, bool listingRequested) {
  pass2_ = pass2;
  listingRequested_ = listingRequested;
  sourceListing_ = listingRequested;
  pageLength_ = 59;
  columnWidth_ = 132;
  wrap_ = true;
  title_.clear();
  subtitle_.clear();
  header1_ = "LOC  OBJECT CODE     LINE SOURCE TEXT";
  header2_ = "  VALUE";
  flags_ = kListNewSourceLine;
}

void ListFile::BeginClosingSections() {
  // NewListPage refuses to start a page while source listing is off, so without this the closing
  // sections would get no headers.
  sourceListing_ = true;
  columnWidth_ = 132;
}

void ListFile::SetColumnHeaders(const std::string& first, const std::string& second) {
  header1_ = first;
  header2_ = second;
}

void ListFile::BeginSourceLine(int fileNumber, int lineNumber, std::uint16_t address) {
  fileNumber_ = fileNumber;
  lineNumber_ = lineNumber;
  address_ = address;
  flags_ = kListNewSourceLine;
}

std::string ListFile::HeaderLine(int pageNumber) const {
  const std::time_t when = AssemblyTime();
  // The prefix is rebuilt only when the source name or the clock has changed; the page number is
  // added afresh on each call.
  if (headerPrefix_.empty() || headerPrefixName_ != mainSourceName_ || headerPrefixTime_ != when) {
    std::string upper = mainSourceName_;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::size_t slash = upper.find_last_of("\\/");
    std::string file = slash == std::string::npos ? upper : upper.substr(slash + 1);
    // Cut to 12 and right-aligned by %12s, the name always fills its field: src/blink.asm gives
    // BLINK.ASM after 3 blanks.
    if (file.size() > 12) file.resize(12);
    std::tm tm{};
    localtime_r(&when, &tm);
    char buf[128];
    std::snprintf(buf, sizeof buf, "  %12s   %d-%d-%d  %d:%02d:%02d         ", file.c_str(), tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    headerPrefix_ = ListProductText() + buf;
    headerPrefixName_ = mainSourceName_;
    headerPrefixTime_ = when;
  }
  char page[24];
  std::snprintf(page, sizeof page, "PAGE %2d", pageNumber);
  return headerPrefix_ + page;
}

void ListFile::WriteRaw(std::string_view text) {
  if (out_.IsOpen() && MayWriteOutput(text.size())) out_.Write(text);
}

void ListFile::Record(std::uint8_t flags, std::uint16_t address) {
  entries_.push_back({static_cast<std::uint8_t>(fileNumber_), flags,
                      static_cast<std::uint16_t>(lineNumber_), address});
}

// Zero forces a new page; a positive count starts one only when fewer lines remain. With length 59
// and 55 lines used, asking for 4 stays on the page and asking for 8 turns it. Page length 0 means
// no automatic breaks. True tells the caller that a header was just written.
bool ListFile::NewListPage(int linesNeeded) {
  if (!Active() || !sourceListing_) return false;
  if (linesNeeded > 0 && (pageLength_ == 0 || pageLength_ - linesOnPage_ >= linesNeeded)) return false;
  ++pageNumber_;
  if (pageNumber_ > 1) WriteRaw("\f");
  const std::string header = HeaderLine(pageNumber_);
  const std::string empty;
  const std::string* const lines[] = {&header, &title_, &subtitle_, &header1_, &header2_, &empty};
  for (const std::string* line : lines) {
    pageLine_.assign(*line);
    pageLine_ += "\r\n";
    WriteRaw(pageLine_);
  }
  linesOnPage_ = 6;
  // The first header gets a single entry with its 6 lines in the address field; later headers get
  // one entry for each line.
  if (pageNumber_ == 1) {
    Record(kListFirstHeader, 6);
  } else {
    for (int i = 0; i < 6; ++i) Record(kListGeneratedLine, address_);
  }
  return true;
}

void ListFile::WriteListLine(const std::string& text, bool generated) {
  // The page check must come before the text, so that a line that no longer fits lands below the
  // new header.
  NewListPage(1);
  WriteRaw(text);
  WriteRaw("\r\n");
  Record(generated ? kListGeneratedLine : flags_, address_);
  if (pageLength_ != 0) ++linesOnPage_;
}

void ListFile::ListLine(const std::string& text) { ListLineAs(text, false); }

void ListFile::ListLineAs(const std::string& text, bool generated) {
  if (!Active()) return;
  // A width of 0 or less turns cutting off. At width 132, a text of 300 characters gives rows of
  // 132, 104 and 64 characters, the last two behind 28 blanks; with wrap off only the first row is
  // kept.
  if (columnWidth_ > 0 && static_cast<int>(text.size()) > columnWidth_) {
    WriteListLine(text.substr(0, static_cast<std::size_t>(columnWidth_)), generated);
    if (!wrap_) return;
    const std::uint8_t saved = flags_;
    flags_ &= static_cast<std::uint8_t>(~kListFirstLineFlag);
    // The 28 blanks match the 22 object columns and 6 number columns of ListSourceLine, so wrapped
    // text stays under the source text. The minimum of 1 keeps the loop moving at widths of 28 or
    // less.
    const std::size_t step = static_cast<std::size_t>(std::max(1, columnWidth_ - 28));
    for (std::size_t at = static_cast<std::size_t>(columnWidth_); at < text.size(); at += step)
      WriteListLine(std::string(28, ' ') + text.substr(at, step), generated);
    flags_ = saved;
    return;
  }
  WriteListLine(text, generated);
}

void ListFile::ListReportLine(const std::string& text) {
  // The flags are put back afterwards, so a report between rows does not change how the source
  // line's later rows are recorded.
  const std::uint8_t saved = flags_;
  flags_ = kListReportLine;
  ListLine(text);
  flags_ = saved;
}

void ListFile::ListSourceLine(const std::string& objectText, int lineNumber, const std::string& sourceText,
                              bool inMacroLine) {
  if (!Active() || !sourceListing_) return;
  // One buffer for every line listed.
  static std::string first;
  first.assign(objectText, 0, std::min<std::size_t>(22, objectText.size()));
  first.resize(22, ' ');
  if (inMacroLine) {
    first += "    M ";
  } else {
    const std::string number = std::to_string(lineNumber);
    if (number.size() < 5) first.append(5 - number.size(), '0');
    first += number;
    first += ' ';
  }
  first += sourceText;
  ListLine(first);
  // ListLineAs restores the flags it found, so the first-line mark has to be cleared here before
  // the remaining object text is listed.
  flags_ &= static_cast<std::uint8_t>(~kListFirstLineFlag);
  // Object text of 45 characters is split into 22, 15 and 8; 7 blanks plus 15 characters end at
  // the same column 22.
  for (std::size_t at = 22; at < objectText.size(); at += 15) {
    ListLine(std::string(7, ' ') + objectText.substr(at, 15));
    flags_ &= static_cast<std::uint8_t>(~kListFirstLineFlag);
  }
}

void ListFile::WriteListText(const std::string& text) {
  if (Active()) WriteRaw(text);
}

void ListFile::WriteSymbolTable(const std::vector<ListedSymbol>& symbols) {
  // Set before the page is forced, because NewListPage prints these headers. The first one is
  // padded to 34 columns, matching the name field below.
  SetColumnHeaders("SYMBOL TABLE", "  LABEL" + std::string(27, ' ') + "  VALUE ");
  NewListPage(0);
  for (const auto& s : symbols) {
    std::string line = s.name;
    if (line.size() < 34) line.resize(34, ' ');
    if (s.kind == 62 || s.kind == 63 || s.kind == 64) {
      line += s.text;
    } else {
      char value[16];
      // Negative values show as two's complement: -1 is listed as FFFFFFFF.
      std::snprintf(value, sizeof value, "%08X", static_cast<std::uint32_t>(s.value));
      line += value;
    }
    ListLineAs(line, true);
  }
}

long ListFile::WriteMemoryMap(const CodeImage& image, int coreKind, std::int32_t maxRom) {
  SetColumnHeaders("MEMORY USAGE MAP ('X' = Used,  '-' = Unused)", "");
  // A new page already carries the map title in its header; when the map continues on the current
  // page, the title is written as ordinary lines instead.
  if (!NewListPage(13)) {
    ListLineAs("", true);
    ListLineAs("", true);
    ListLineAs(header1_, true);
    ListLineAs("", true);
  }
  // Built even when no listing is active, since the caller needs the used count.
  const MemoryUsageMapText map = BuildMemoryUsageMap(image, coreKind, maxRom);
  for (const auto& row : map.rowLines) {
    NewListPage(8);
    ListLineAs(row, true);
  }
  ListLineAs("", true);
  ListLineAs("All other memory blocks unused.", true);
  ListLineAs("", true);
  ListLineAs(MemoryUsedLine(coreKind, map.usedCount), true);
  if (auto free = MemoryFreeLine(coreKind, map.usedCount, maxRom)) ListLineAs(*free, true);
  ListLineAs("", true);
  return map.usedCount;
}

void ListFile::WriteSummary(const ReportCounts& c) {
  // Cleared so that a page started for the summary does not repeat the headers of the section
  // before.
  SetColumnHeaders("", "");
  ListLineAs("", true);
  // Keeps the three count lines and the closing blank line together on one page.
  NewListPage(4);
  char buf[128];
  std::snprintf(buf, sizeof buf, "Errors   : %5d", c.errors);
  ListLineAs(buf, true);
  std::snprintf(buf, sizeof buf, "Warnings : %5d reported, %5d suppressed", c.warningsReported,
                c.warningsSuppressed);
  ListLineAs(buf, true);
  std::snprintf(buf, sizeof buf, "Messages : %5d reported, %5d suppressed", c.messagesReported,
                c.messagesSuppressed);
  ListLineAs(buf, true);
  ListLineAs("", true);
  WriteListText("\f");
}

}  // namespace assembler
