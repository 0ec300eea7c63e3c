#pragma once
// The data memory of one device model as the core sees it: which register
// addresses exist, and which of them are only another view of a register
// elsewhere (bank-0 registers repeated in every bank, RAM shared between
// banks). Every address resolves to one canonical address or to nothing.
#include <vector>

#include "devices/device_models.h"

namespace sim {

constexpr int kUnmapped = -1;

struct MemoryMap {
  int size = 0;                // addresses 0 .. size-1 (all banks of the core)
  std::vector<int> canonical;  // address -> canonical address, or kUnmapped

  int Resolve(int address) const {
    return address >= 0 && address < size ? canonical[static_cast<size_t>(address)] : kUnmapped;
  }
};

MemoryMap BuildMemoryMap(const devices::DeviceModel& model);

}  // namespace sim
