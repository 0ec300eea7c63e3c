#pragma once
// Asynchronous serial characters driven onto an input pin for a program to
// receive (the frames a program sends are read by DecodeSerial of
// text_devices.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim/peripherals.h"

namespace sim {

struct SerialFormat {
  double bit_cycles;     // instruction cycles of one bit
  bool inverted = false;  // idle low, start bit high
  int data_bits = 8;
};

// A byte stream on an input pin: idle until `start`, then each byte as a
// frame with `gap_bits` of idle level after its stop bit.
class SerialSource {
 public:
  SerialSource(std::string bytes, SerialFormat format, uint64_t start, double gap_bits = 2);
  // The line level at a cycle.
  bool Level(uint64_t cycle) const;
  // The cycle after the last stop bit.
  uint64_t End() const;

 private:
  std::string bytes_;
  SerialFormat format_;
  uint64_t start_;
  double frame_bits_;
};

}  // namespace sim
