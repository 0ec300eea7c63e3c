#pragma once
// Asynchronous serial characters on a port pin, as the tests see them: the
// frames a program sent (decoded from the pin's recorded changes, with the
// timing of every edge checked) and a byte stream driven onto an input pin.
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

struct SerialFrame {
  uint64_t start;     // cycle of the start bit's edge
  int value;          // the data bits, least significant first
  bool stop_ok;       // the stop bit had the idle level
  double worst_edge;  // the largest distance of an edge from its bit boundary, in bits
};

// The frames in the changes of one pin, sampled in the middle of each bit.
std::vector<SerialFrame> DecodeSerial(const std::vector<PinChange>& changes, const SerialFormat& format);
// The frames' values as text.
std::string FramesText(const std::vector<SerialFrame>& frames);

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
