#pragma once
// The memory maps of an assembly: which register addresses exist (__MAXRAM and
// __BADRAM), which program addresses may be used (__MAXROM and __BADROM), the
// used-byte bitmap of one 64K page of program memory, and the text of the
// list file's memory usage map.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "encoders.h"

namespace assembler {

class CodeImage;

// One bit per byte address of a 64K-byte page.
class ProgramUsageMap {
 public:
  // Sets the address's bit; answers whether it was set already.
  bool Mark(std::uint32_t byteAddress);
  bool IsUsed(std::uint32_t byteAddress) const;
  // True when any map byte from start/8 to start/8 + count/8 - 1 is non-zero
  // (at least the first one is examined).
  bool AnyUsed(std::uint32_t start, std::uint32_t count) const;
  bool EightBytesFree(std::uint32_t byteAddress) const;
  bool EightBytesUsed(std::uint32_t byteAddress) const;
  void Clear();
  // Maximal runs of used bytes, as (first, last) byte addresses in the page.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> Runs() const;

 private:
  std::array<std::uint8_t, 8192> bits_{};
};

class MemoryMaps {
 public:
  // Start of a pass: no __MAXRAM and no __MAXROM yet. The RAM map and the
  // bad-ROM list keep their contents until the next __MAXRAM / __MAXROM.
  void ResetPass();

  // __MAXRAM: stores the value; answers whether one was already given in this
  // pass (Message[310]); the RAM map becomes all valid.
  bool SetMaxRam(std::int32_t value);
  std::int32_t MaxRamSetting() const { return maxRam_; }
  void FillRamMap();
  void ClearRamMapBit(std::int32_t address);  // __BADRAM, one call per address

  // __MAXROM: stores the value; answers whether one was already given in this
  // pass (Message[318]); empties the bad-ROM list.
  bool SetMaxRom(std::int32_t value);
  std::int32_t MaxRomSetting() const { return maxRom_; }
  void AddBadRomRange(std::int32_t low, std::int32_t high);
  void ClearBadRomList();

  // Register operand check: nullopt when valid, else Warning[219].
  std::optional<AsmReport> CheckRegisterAddress(std::int32_t address) const;
  // Program address check: nullopt when valid, else Warning[228] (once).
  std::optional<AsmReport> CheckProgramAddress(std::int32_t address) const;

 private:
  std::int32_t maxRam_ = -1;
  std::int32_t maxRom_ = -1;
  std::array<std::uint8_t, 512> ramMap_{};
  std::vector<std::pair<std::int32_t, std::int32_t>> badRom_;  // newest first
};

// The memory usage map of the list file, as text lines.
struct MemoryUsageMapText {
  std::vector<std::string> rowLines;  // one per row of 64 locations holding a used one
  long usedCount = 0;                 // used locations at or below maxRom
};
MemoryUsageMapText BuildMemoryUsageMap(const CodeImage& image, int coreKind, std::int32_t maxRom);
// "Program Memory Words Used: " and the count in 5 columns (Bytes on the
// enhanced core, "Memory Bytes Used: " on the EEPROM kinds), and the free line
// (none on the 16-bit kinds 3 and 4).
std::string MemoryUsedLine(int coreKind, long used);
std::optional<std::string> MemoryFreeLine(int coreKind, long used, std::int32_t maxRom);

}  // namespace assembler
