#pragma once
// The relocatable object file (.O) for the linker TETHRA: a COFF layout of a
// file header, an optional header, one header per section, the sections' raw
// data, relocation entries and line-number entries, the symbol table and the
// string table. Sections and symbols are made in pass 1; pass 2 meets the
// sections again in the same order and fills their data, relocations and
// line numbers. Everything is kept here until the file is written at the end,
// when every size and offset is known.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace assembler {

// Section flags, as the file stores them.
constexpr std::uint32_t kSectionCode = 0x0020;
constexpr std::uint32_t kSectionInitialized = 0x0040;
constexpr std::uint32_t kSectionUninitialized = 0x0080;
constexpr std::uint32_t kSectionAbsolute = 0x1000;
constexpr std::uint32_t kSectionShared = 0x2000;
constexpr std::uint32_t kSectionOverlay = 0x4000;
constexpr std::uint32_t kSectionAccess = 0x8000;

// Storage classes of symbol table entries.
constexpr std::uint8_t kClassExternal = 2;  // external or global
constexpr std::uint8_t kClassDataLabel = 3;
constexpr std::uint8_t kClassCodeLabel = 6;
constexpr std::uint8_t kClassFile = 103;
constexpr std::uint8_t kClassEof = 107;
constexpr std::uint8_t kClassList = 108;
constexpr std::uint8_t kClassSection = 109;

class ObjectFile {
 public:
  struct Section {
    int number = 0;  // 1 for the first section opened
    std::string name;
    std::uint32_t address = 0;  // start given; 0 when none
    std::uint32_t flags = 0;
    bool packed = false;  // CODE_PACK
    std::uint32_t size = 0;
    int symbolIndex = -1;
    std::uint8_t encodedName[8] = {};
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> relocations;  // 12-byte entries
    std::vector<std::uint8_t> lineNumbers;  // 16-byte entries
    int relocationCount = 0;
    int lineNumberCount = 0;
    bool IsCode() const { return (flags & kSectionCode) != 0; }
  };

  // What opening a section by name came to.
  enum class OpenResult { Opened, Reopened, NotContiguous, OtherOverlayAddress, Unknown };

  void Reset();
  // A new object file for this source; the main source's ".file" entry is the
  // first symbol.
  void Begin(const std::string& mainSourceName);
  // The selected processor's code, core kind and whether its name ends in X.
  void SetProcessor(std::uint16_t code, int coreKind, bool nameEndsInX);
  void SetTimeStamp(std::uint32_t seconds) { timeStamp_ = seconds; }

  // The start of a pass: no section is current, none has been met.
  void BeginPass(bool pass1);
  // Opens a section (pass 1 makes new ones; pass 2 meets them in order).
  OpenResult OpenSection(const std::string& name, std::uint32_t address, std::uint32_t flags, bool packed);
  // Records the current section's size from the location counter.
  void CloseSection(std::int32_t locationCounter, int addressUnit);
  // After __CONFIG and __IDLOCS: no section is current.
  void LeaveSection() { current_ = -1; }
  const Section* Current() const { return current_ < 0 ? nullptr : &sections_[static_cast<std::size_t>(current_)]; }
  int CurrentNumber() const { return current_ < 0 ? 0 : sections_[static_cast<std::size_t>(current_)].number; }
  const std::vector<Section>& Sections() const { return sections_; }

  // Symbols (pass 1). Labels and externals; answers the entry's index.
  int AddLabelSymbol(const std::string& name, std::int32_t value);
  int AddExternalSymbol(const std::string& name);
  void MakeGlobal(int index);
  int AddFileSymbol(const std::string& name, int includingLine);
  void AddEofSymbol();
  void AddListSymbol(int lineNumber, bool list);

  // Pass 2, inside the current section.
  // False when no section is current (nothing is recorded).
  bool AddRelocation(std::uint32_t fieldAddress, int symbolIndex, std::int32_t offset, int type);
  // True when a relocation of the current section lies at one of these bytes.
  bool HasRelocationAt(std::uint32_t firstByte, std::uint32_t lastByte) const;
  void AddLineNumber(int fileSymbolIndex, int lineNumber, std::uint32_t address);
  void WriteSectionByte(std::uint8_t b);

  // The whole file; the final ".eof" entry is added first.
  std::string Finish();

 private:
  using Row = std::array<std::uint8_t, 18>;  // one symbol table entry
  void EncodeName(const std::string& name, std::uint8_t* out);
  std::uint32_t AddString(const std::string& text);
  // A symbol entry and, when given, its auxiliary entry; answers the index.
  int AddSymbolRow(const std::string& name, std::uint32_t value, std::int16_t section,
                   std::uint8_t storageClass, const Row* aux = nullptr);
  Section* CurrentSection() { return current_ < 0 ? nullptr : &sections_[static_cast<std::size_t>(current_)]; }

  bool pass1_ = true;
  std::uint32_t timeStamp_ = 0;
  std::uint16_t processorCode_ = 0;
  int coreKind_ = 0;
  bool nameEndsInX_ = false;
  std::vector<Section> sections_;  // in the order first opened
  int current_ = -1;
  int metThisPass_ = 0;            // sections opened so far in this pass
  std::uint32_t overlaySize_ = 0;  // size a reopened overlay section had
  std::vector<Row> symbols_;       // auxiliary entries included
  std::string strings_;            // the string table without its size word
};

ObjectFile& TheObjectFile();

}  // namespace assembler
