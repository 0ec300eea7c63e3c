#pragma once
// The list file (.LST): paged listing of pass 2 with page headers, source
// lines with their addresses and code, report lines, the symbol table, the
// memory usage map and the summary. Also the one clock of an assembly, which
// dates the list, dump and symbolic-debug files.
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "code_image.h"
#include "platform/output_file.h"

namespace assembler {

// The time of the assembly, taken once; tests fix it.
void SetAssemblyClock(std::time_t when);
std::time_t AssemblyTime();  // the fixed time, or the time of the first call
void ResetAssemblyClock();   // forget a fixed time

// "03.10 Released" followed by blanks to 21 characters.
const std::string& AssemblerVersionText();
// "VORNE " and the version text.
std::string ListProductText();

// Address text of a list line by address unit: word cores "hhhh   ",
// the enhanced core "hhhhhh ", EEPROM kinds "hhhh ".
std::string ListAddressText(int addressUnit, std::uint32_t locationCounter);

// One symbol of the symbol-table listing.
struct ListedSymbol {
  std::string name;
  std::int32_t value = 0;
  int kind = 0;                 // SymbolKind: 62, 63 and 64 show `text`
  std::string text;             // #define replacement text (empty for a macro)
};

struct ReportCounts {
  int errors = 0;
  int warningsReported = 0, warningsSuppressed = 0;
  int messagesReported = 0, messagesSuppressed = 0;
};

// List-line flags of the symbolic-debug list table.
constexpr std::uint8_t kListFirstLineFlag = 0x80;
constexpr std::uint8_t kListNoCodeFlag = 0x10;
constexpr std::uint8_t kListNewSourceLine = 0x90;
constexpr std::uint8_t kListReportLine = 18;
constexpr std::uint8_t kListGeneratedLine = 2;
constexpr std::uint8_t kListFirstHeader = 255;

class ListFile {
 public:
  ListFile() = default;
  ~ListFile();
  ListFile(const ListFile&) = delete;
  ListFile& operator=(const ListFile&) = delete;

  // Creates the file; a name "CON" or "CON:" (any case) writes nothing and
  // succeeds. False when the file cannot be created.
  bool Open(const std::filesystem::path& path);
  // Puts the file in place; false when it could not be written whole
  // (WriteFailure then says why) or put in place.
  bool Close();
  // Removes what was written; an older list file stays as it was.
  void Discard() { out_.Discard(); }
  bool IsRealFile() const { return out_.IsOpen(); }
  std::string WriteFailure() const { return out_.ErrorText(); }

  void SetMainSourceName(const std::string& name);  // the header shows its file part
  // Start of a pass: page length 59, width 132, wrap on, titles empty, the
  // column headers of the source listing, source listing on when requested.
  void ResetPass(bool pass2, bool listingRequested);
  // Before the closing sections: source listing on, 132 columns.
  void BeginClosingSections();

  // Listing control.
  void SetSourceListing(bool on) { sourceListing_ = on; }
  bool SourceListing() const { return sourceListing_; }
  void SetPageLength(int lines) { pageLength_ = lines; }
  void SetColumnWidth(int width) { columnWidth_ = width; }
  void SetWrap(bool on) { wrap_ = on; }
  void SetTitle(const std::string& t) { title_ = t; }
  void SetSubtitle(const std::string& t) { subtitle_ = t; }
  void SetColumnHeaders(const std::string& first, const std::string& second);
  int PageLength() const { return pageLength_; }
  int ColumnWidth() const { return columnWidth_; }
  int PageNumber() const { return pageNumber_; }
  int LinesOnPage() const { return linesOnPage_; }

  // Where the current list line comes from (list-line table).
  void BeginSourceLine(int fileNumber, int lineNumber, std::uint16_t address);
  void SetLineFlags(std::uint8_t flags) { flags_ = flags; }
  std::uint8_t LineFlags() const { return flags_; }
  void NoteCodeStored() { flags_ &= static_cast<std::uint8_t>(~kListNoCodeFlag); }

  // The first line of a page header (also used by the cross-reference file).
  std::string HeaderLine(int pageNumber) const;

  bool NewListPage(int linesNeeded);
  void ListLine(const std::string& text);
  // Report lines are written even while source listing is off.
  void ListReportLine(const std::string& text);
  // objectText: address and code words or value text; inMacroLine: a line of
  // a macro expansion other than the call line (or EXITM): "    M ".
  void ListSourceLine(const std::string& objectText, int lineNumber, const std::string& sourceText,
                      bool inMacroLine);
  void WriteListText(const std::string& text);

  // Closing sections.
  void WriteSymbolTable(const std::vector<ListedSymbol>& symbols);
  // Answers the used count.
  long WriteMemoryMap(const CodeImage& image, int coreKind, std::int32_t maxRom);
  void WriteSummary(const ReportCounts& counts);

  const std::vector<ListLineEntry>& ListLineEntries() const { return entries_; }
  // The entries, handed over once the file is closed (a large program lists
  // a million lines and more: they are not copied).
  std::vector<ListLineEntry> TakeListLineEntries() { return std::move(entries_); }

 private:
  void WriteRaw(std::string_view text);
  void WriteListLine(const std::string& text, bool generated = false);
  void ListLineAs(const std::string& text, bool generated);
  void Record(std::uint8_t flags, std::uint16_t address);
  bool Active() const { return pass2_ && listingRequested_ && out_.IsOpen(); }

  platform::OutputFile out_;
  bool con_ = false;
  std::string mainSourceName_;
  bool pass2_ = false;
  bool listingRequested_ = false;
  bool sourceListing_ = false;
  int pageLength_ = 59, linesOnPage_ = 0, pageNumber_ = 0, columnWidth_ = 132;
  bool wrap_ = true;
  std::string title_, subtitle_;
  std::string header1_ = "LOC  OBJECT CODE     LINE SOURCE TEXT";
  std::string header2_ = "  VALUE";
  int fileNumber_ = 0, lineNumber_ = 0;
  std::uint16_t address_ = 0;
  std::uint8_t flags_ = kListNewSourceLine;
  std::vector<ListLineEntry> entries_;
  // The page header up to its page number, made once for the name and the
  // clock it was made for; a long listing has a header every page.
  mutable std::string headerPrefix_, headerPrefixName_;
  mutable std::time_t headerPrefixTime_ = 0;
  std::string pageLine_;  // one line of a page header, with its line end
};

}  // namespace assembler
