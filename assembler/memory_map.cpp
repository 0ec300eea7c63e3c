// Memory maps: the used-byte bitmap of a program page, the RAM map, the
// bad-ROM list and the list file's memory usage map.
#include "memory_map.h"

#include <cstdio>

#include "code_image.h"

namespace assembler {

// ---------------------------------------------------------------- program usage

bool ProgramUsageMap::Mark(std::uint32_t a) {
  // A byte address splits into a map byte (a / 8) and a bit in it (a % 8): 0x1234 is bit 4 of map
  // byte 0x246. The mask keeps the index inside the 8192-byte array, so an address past the page
  // wraps round to its start.
  std::uint8_t& byte = bits_[(a >> 3) & 0x1FFF];
  const std::uint8_t bit = static_cast<std::uint8_t>(1u << (a & 7));
  const bool was = (byte & bit) != 0;
  byte |= bit;
  return was;
}

bool ProgramUsageMap::IsUsed(std::uint32_t a) const {
  return (bits_[(a >> 3) & 0x1FFF] >> (a & 7)) & 1u;
}

// Looks at whole map bytes only, so start is rounded down to a multiple of 8 and the answer is
// exact just for ranges aligned to 8. Unlike Mark, it does not wrap: the scan stops at the end of
// the page.
bool ProgramUsageMap::AnyUsed(std::uint32_t start, std::uint32_t count) const {
  std::uint32_t first = start >> 3;
  std::uint32_t last = first + (count >> 3);
  if (last == first) last = first + 1;
  for (std::uint32_t i = first; i < last && i < bits_.size(); ++i)
    if (bits_[i]) return true;
  return false;
}

bool ProgramUsageMap::EightBytesFree(std::uint32_t a) const { return bits_[(a >> 3) & 0x1FFF] == 0; }
bool ProgramUsageMap::EightBytesUsed(std::uint32_t a) const { return bits_[(a >> 3) & 0x1FFF] == 0xFF; }
void ProgramUsageMap::Clear() { bits_.fill(0); }

// Walks the page once, opening a run at the first used address and closing it at the first free
// one after it. With 3 to 9 used, the run opens at 3 and is stored as (3, 9) when address 10
// proves free.
std::vector<std::pair<std::uint16_t, std::uint16_t>> ProgramUsageMap::Runs() const {
  std::vector<std::pair<std::uint16_t, std::uint16_t>> runs;
  std::uint32_t a = 0;
  bool inRun = false;
  std::uint32_t runStart = 0;
  while (a < 0x10000) {
    // Skip eight addresses at a time over free or full map bytes.
    if ((a & 7) == 0 && ((!inRun && EightBytesFree(a)) || (inRun && EightBytesUsed(a)))) {
      a += 8;
      continue;
    }
    const bool used = IsUsed(a);
    if (used && !inRun) {
      inRun = true;
      runStart = a;
    } else if (!used && inRun) {
      inRun = false;
      runs.emplace_back(static_cast<std::uint16_t>(runStart), static_cast<std::uint16_t>(a - 1));
    }
    ++a;
  }
  // A run that reaches the last address meets no free one to close it, so it is closed here.
  if (inRun) runs.emplace_back(static_cast<std::uint16_t>(runStart), static_cast<std::uint16_t>(0xFFFF));
  return runs;
}

// ---------------------------------------------------------------- RAM and ROM maps

void MemoryMaps::ResetPass() {
  maxRam_ = -1;
  maxRom_ = -1;
}

bool MemoryMaps::SetMaxRam(std::int32_t value) {
  const bool already = maxRam_ != -1;
  // The value must be stored first, since FillRamMap does nothing while maxRam_ is -1. The refill
  // also makes registers valid again that ClearRamMapBit had taken out.
  maxRam_ = value;
  FillRamMap();
  return already;
}

void MemoryMaps::FillRamMap() {
  if (maxRam_ != -1) ramMap_.fill(0xFF);
}

void MemoryMaps::ClearRamMapBit(std::int32_t address) {
  // The map holds 512 * 8 = 4096 addresses; others have no bit to clear and are ignored.
  if (address < 0 || address > 4095) return;
  ramMap_[static_cast<std::size_t>(address) >> 3] &= static_cast<std::uint8_t>(~(1u << (address & 7)));
}

bool MemoryMaps::SetMaxRom(std::int32_t value) {
  const bool already = maxRom_ != -1;
  maxRom_ = value;
  ClearBadRomList();
  return already;
}

void MemoryMaps::AddBadRomRange(std::int32_t low, std::int32_t high) {
  // Both ends belong to the range. Ranges may overlap, as the check stops at the first that
  // matches.
  badRom_.insert(badRom_.begin(), {low, high});
}

void MemoryMaps::ClearBadRomList() { badRom_.clear(); }

std::optional<AsmReport> MemoryMaps::CheckRegisterAddress(std::int32_t address) const {
  // Without a maximum each address passes, even one whose map bit was cleared.
  if (maxRam_ == -1) return std::nullopt;
  // Addresses outside the 4096-entry map are never valid registers.
  const bool inMap = address >= 0 && address <= 4095 && address <= maxRam_ &&
                     ((ramMap_[static_cast<std::size_t>(address) >> 3] >> (address & 7)) & 1u);
  if (inMap) return std::nullopt;
  return AsmReport{ReportClass::Warning, 219, ""};
}

std::optional<AsmReport> MemoryMaps::CheckProgramAddress(std::int32_t address) const {
  if (maxRom_ != -1 && address > maxRom_) return AsmReport{ReportClass::Warning, 228, ""};
  // The bad ranges count even when no maximum was given.
  for (const auto& [low, high] : badRom_)
    if (low <= address && address <= high) return AsmReport{ReportClass::Warning, 228, ""};
  return std::nullopt;
}

// ---------------------------------------------------------------- usage map text

namespace {
std::string Hex4(std::uint32_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFFu);
  return buf;
}
std::string Right5(long v) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%5ld", v);
  return buf;
}
}  // namespace

// Draws a row of 64 locations for each stretch that holds a used one. On a word core a location is
// two bytes, so a row spans 128 bytes and page 1, byte row 0x80 is labelled 0x8000 + 0x40 = 8040.
MemoryUsageMapText BuildMemoryUsageMap(const CodeImage& image, int coreKind, std::int32_t maxRom) {
  MemoryUsageMapText out;
  const bool wordCore = AddressUnitFor(coreKind) == 1;
  const std::uint32_t bytesPerLocation = wordCore ? 2 : 1;
  const std::uint32_t rowBytes = 64 * bytesPerLocation;
  for (std::uint16_t page : image.PageOrder()) {
    const ProgramUsageMap* usage = image.PageUsage(page);
    if (!usage) continue;
    for (std::uint32_t row = 0; row < 0x10000; row += rowBytes) {
      if (!usage->AnyUsed(row, rowBytes)) continue;
      const std::uint32_t first =
          wordCore ? static_cast<std::uint32_t>(page) * 0x8000u + row / 2 : row;
      std::string line = Hex4(first) + " :";
      for (std::uint32_t loc = 0; loc < 64; ++loc) {
        if (loc % 16 == 0) line += ' ';
        const std::uint32_t byteAddress = row + loc * bytesPerLocation;
        // A word is judged by its even byte alone.
        const bool used = usage->IsUsed(byteAddress);
        line += used ? 'X' : '-';
        const std::int64_t location = wordCore
            ? static_cast<std::int64_t>(page) * 0x8000 + byteAddress / 2
            : static_cast<std::int64_t>(page) * 0x10000 + byteAddress;
        // A location above maxRom still shows as X in its row but is left out of the count. The
        // sum is done in 64 bits so that high pages cannot overflow it.
        if (used && location <= maxRom) ++out.usedCount;
      }
      out.rowLines.push_back(line);
    }
  }
  return out;
}

std::string MemoryUsedLine(int coreKind, long used) {
  const int unit = AddressUnitFor(coreKind);
  const char* label = unit == 1 ? "Program Memory Words Used: "
                      : unit == 2 ? "Program Memory Bytes Used: "
                                  : "Memory Bytes Used: ";
  return label + Right5(used);
}

std::optional<std::string> MemoryFreeLine(int coreKind, long used, std::int32_t maxRom) {
  if (coreKind == kCore16a || coreKind == kCore16b) return std::nullopt;
  const int unit = AddressUnitFor(coreKind);
  const char* label = unit == 1 ? "Program Memory Words Free: "
                      : unit == 2 ? "Program Memory Bytes Free: "
                                  : "Memory Bytes Free: ";
  // Locations start at 0, hence the 1: with maxRom 2047 and 100 used, 1948 are free.
  return label + Right5(static_cast<long>(maxRom) - used + 1);
}

}  // namespace assembler
