#pragma once
// The texts of the files produced from the device models: the device
// description file the compiler reads (P<name>.INF) and the device include
// file the generated library include file includes (P<name>.ltw).
#include <string>
#include <vector>

#include "devices/device_models.h"

namespace devices {

// The exact line the register section of a description file follows.
inline constexpr const char* kHardwareRegistersLine = "** HARDWARE REGISTERS **";
// The exact line the port section follows: one line per port register with
// its number of pins (bits 0 up), so that the compiler can refuse a pin the
// device lacks.
inline constexpr const char* kPortPinsLine = "** PORT PINS **";

struct DescriptionValue {
  std::string name;  // only for the reader's eye; the compiler reads by position
  long long value = 0;
};

// The value lines at the top of the description file, in line order
// (25 lines for the 12- and 14-bit cores, 8 + 2 x banks + 10 for the 16-bit core).
std::vector<DescriptionValue> DescriptionHeader(const DeviceModel& model);

// The whole description file: header lines, the hardware registers line, then
// one line per register (the 12-bit TRIS copies included) and per fuse; then
// the port pins line and one line per port.
std::vector<std::string> DescriptionFileLines(const DeviceModel& model);

// The whole device include file in the assembler's syntax.
std::vector<std::string> IncludeFileLines(const DeviceModel& model);

// The ports among the registers (PORTA ... PORTE, GPIO) with their number of
// pins, taken from their bit names.
std::vector<DescriptionValue> PortPins(const DeviceModel& model);

// "NAME = value" with -1 written as 65535, as the description reader expects.
std::string DescriptionLine(const std::string& name, long long value);

}  // namespace devices
