#include "tests/sim/memory_map.h"

#include <functional>

namespace sim {
namespace {

bool InRanges(const std::vector<devices::RamRange>& ranges, int address) {
  for (const devices::RamRange& r : ranges)
    if (address >= r.start && address <= r.end) return true;
  return false;
}

// An address that holds a register or RAM byte of its own.
bool HoldsItsOwn(const devices::DeviceModel& model, int address) {
  if (InRanges(model.ram_banks, address)) return true;
  for (const devices::SpecialRegister& r : model.registers)
    if (r.address == address) return true;
  // The 16-bit core's own registers (pointers, indirect ports, stack, table
  // pointer) exist whether or not a model names them.
  return model.core == 16 && address >= 0xFD8 && address <= 0xFFF;
}

bool IsCommon14(int offset) { return offset <= 0x04 ? offset != 0x01 : offset == 0x0A || offset == 0x0B; }

}  // namespace

MemoryMap BuildMemoryMap(const devices::DeviceModel& model) {
  MemoryMap map;
  switch (model.core) {
    case 12: map.size = 32 * (model.highest_bank + 1); break;
    case 14: map.size = 512; break;
    default: map.size = 4096; break;
  }
  map.canonical.assign(static_cast<size_t>(map.size), kUnmapped);

  std::function<int(int)> resolve = [&](int a) -> int {
    if (HoldsItsOwn(model, a)) return a;
    if (model.core == 12) {
      // On banked 12-bit devices the low 16 addresses of every bank are
      // those of bank 0.
      if (model.highest_bank > 0 && (a & 0x1F) < 0x10 && a >= 0x20) return resolve(a & 0x0F);
      return kUnmapped;
    }
    if (model.core == 14) {
      // INDF, PCL, STATUS, FSR, PCLATH and INTCON answer in every bank; TMR0's
      // place is OPTION_REG's in the odd banks, so it only repeats where the
      // model says so.
      if (a >= 0x80 && IsCommon14(a & 0x7F)) return a & 0x7F;
      if (InRanges(model.mirrored_ram, a)) return resolve(a >= 0x100 ? a - 0x100 : a - 0x80);
    }
    return kUnmapped;
  };
  for (int a = 0; a < map.size; ++a) map.canonical[static_cast<size_t>(a)] = resolve(a);
  return map;
}

}  // namespace sim
