#pragma once
// The program image of an assembly, and the symbolic-debug (.COD) file that
// carries it. Every assembled byte goes through StoreCodeWord; the HEX writer
// and the list file's memory map read the image back. The image keeps, besides
// the bytes, the order in which 64K pages were opened and the block numbers
// the .COD file gives its directories, code blocks and memory maps, so the file
// written at the end has the layout a store streaming to disk would give it.
#include <array>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "encoders.h"
#include "memory_map.h"

namespace assembler {

// HEX format codes.
enum HexFormatCode : int {
  kHexNone = 0, kInhx32 = 1, kInhx8m = 2, kInhx8sLow = 3, kInhx8sHigh = 4,
  kInhx16 = 5, kS1 = 6, kAsciiDump = 9,
};

// What a stored word needs to know of the assembly.
struct StoreContext {
  int coreKind = kCore14;
  bool pass2 = true;           // pass 1 only advances the location counter
  bool objectMode = false;
  bool configOrId = false;     // configuration or ID words are being stored
  std::int32_t maxRom = 0xFFFF;
  int hexFormat = kInhx32;
  std::int32_t eepromBase = 0x2100;
  std::int32_t eepromLastOffset = 0;
  const MemoryMaps* maps = nullptr;  // program-address checks; none when null
};

struct StoreOutcome {
  std::uint32_t locationCounter = 0;  // the location after the word
  bool bytesStored = false;           // a code byte went into the image
  std::vector<AsmReport> reports;     // in order: 228, 220, 133, 117, 118, 102, 119
};

// The bytes of one code word in address order: the 8-bit EEPROM kind keeps
// the low byte only, the 16-bit EEPROM kind stores high then low, every other
// core low then high. Answers the count (1 or 2).
int CodeWordBytes(int coreKind, std::uint32_t word, std::uint8_t bytes[2]);

// One entry of the list-line table.
struct ListLineEntry {
  std::uint8_t fileNumber = 0;
  std::uint8_t flags = 0;
  std::uint16_t lineNumber = 0;
  std::uint16_t address = 0;
};

// One symbol for the .COD symbol tables (macros and #define names are skipped).
struct CodSymbol {
  std::string name;
  int kind = 0;
  std::int32_t value = 0;
};

// The source name as the .COD directory stores it: the whole name when it has
// at most 63 characters, else only its file name and extension.
std::string CodSourceName(const std::string& name);

// Everything besides the image that the .COD file carries.
struct CodFileInfo {
  std::string sourceName;                 // as the directory stores it (<= 63)
  std::string processorName;              // <= 8
  std::vector<CodSymbol> symbols;         // in name order
  std::vector<std::string> sourceFiles;   // by file number, upper-cased names
  std::vector<ListLineEntry> listLines;   // in list order
};

class CodeImage {
 public:
  static constexpr int kMaxPages = 64;

  CodeImage();
  void Reset();

  // Stores one finished word at ctx's location counter and answers the next
  // location (the checks of every pass; bytes go in only in pass 2).
  StoreOutcome StoreCodeWord(std::uint32_t locationCounter, std::uint32_t word,
                             const StoreContext& ctx);
  // The same into an outcome of the caller's, whose reports' room is kept
  // from one word to the next (a program past its device's end reports on
  // every word).
  void StoreCodeWord(std::uint32_t locationCounter, std::uint32_t word, const StoreContext& ctx,
                     StoreOutcome& out);
  // Stores one byte at a byte address (pass 2); answers false when the byte
  // was already written (the new value is kept) and fills reports.
  bool StoreCodeByte(std::uint32_t byteAddress, std::uint8_t value,
                     std::vector<AsmReport>& reports);
  // Writes the open page's memory map (end of pass 2).
  void FinishCodeImage(std::vector<AsmReport>& reports);

  // Reading back.
  bool IsUsed(std::uint32_t byteAddress) const;
  std::uint8_t ByteAt(std::uint32_t byteAddress) const;  // 0 when never written
  // Pages in the order of the .COD directory chain (page 0 first, then in the
  // order first opened).
  std::vector<std::uint16_t> PageOrder() const;
  // Maximal runs of used bytes within one page, byte addresses inside the page.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> Runs(std::uint16_t page) const;
  const ProgramUsageMap* PageUsage(std::uint16_t page) const;  // nullptr when never opened
  bool Empty() const;

  // BCDIRECT records, pass 2: word address, command character, text.
  void AddDebugMessage(std::uint32_t wordAddress, char command, const std::string& text);

  // Writes the .COD file through a temporary file; false on failure.
  bool WriteCodFile(const std::filesystem::path& path, const CodFileInfo& info) const;

 private:
  struct Page {
    std::uint16_t number = 0;
    std::uint16_t directoryBlock = 0;
    std::array<std::uint16_t, 128> codeBlocks{};
    std::vector<std::uint16_t> mapBlocks;  // allocated map blocks, first written size
    bool mapWritten = false;
    std::vector<std::pair<std::uint16_t, std::uint16_t>> storedMap;  // as last written
    ProgramUsageMap usage;
    std::vector<std::uint8_t> bytes;  // 65536
  };
  Page* FindPage(std::uint16_t number);
  const Page* FindPage(std::uint16_t number) const;
  void WritePageMap(Page& page, std::vector<AsmReport>& reports);

  std::vector<std::unique_ptr<Page>> pages_;  // in opening order; page 0 first
  int openPage_ = 0;                           // index into pages_
  std::uint16_t nextFreeBlock_ = 1;
  struct DebugMessage { std::uint32_t wordAddress; char command; std::string text; };
  std::vector<DebugMessage> debugMessages_;
};

}  // namespace assembler
