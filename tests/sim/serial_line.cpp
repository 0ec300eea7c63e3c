#include "tests/sim/serial_line.h"

#include <algorithm>
#include <cmath>

namespace sim {
namespace {

// The pin's level at a cycle from its changes (the level before the first
// change is the idle level).
bool LevelAt(const std::vector<PinChange>& changes, uint64_t cycle, bool idle) {
  bool level = idle;
  for (const PinChange& c : changes) {
    if (c.cycle > cycle) break;
    level = c.level;
  }
  return level;
}

}  // namespace

std::vector<SerialFrame> DecodeSerial(const std::vector<PinChange>& changes, const SerialFormat& format) {
  const bool idle = !format.inverted;
  std::vector<SerialFrame> frames;
  const double bit = format.bit_cycles;
  const int bits = format.data_bits + 2;
  size_t i = 0;
  bool level = idle;
  while (i < changes.size()) {
    const PinChange& c = changes[i];
    const bool was = level;
    level = c.level;
    ++i;
    if (!(was == idle && c.level != idle)) continue;  // a start edge leaves the idle level
    SerialFrame f{c.cycle, 0, false, 0};
    for (int b = 0; b < format.data_bits; ++b) {
      const auto at = static_cast<uint64_t>(static_cast<double>(c.cycle) + (b + 1.5) * bit);
      if (LevelAt(changes, at, idle) != format.inverted) f.value |= 1 << b;
    }
    const auto stop_at = static_cast<uint64_t>(static_cast<double>(c.cycle) + (bits - 0.5) * bit);
    f.stop_ok = LevelAt(changes, stop_at, idle) == idle;
    // Every edge inside the frame should fall on a bit boundary.
    const auto frame_end = static_cast<uint64_t>(static_cast<double>(c.cycle) + (bits - 0.5) * bit);
    while (i < changes.size() && changes[i].cycle <= frame_end) {
      const double position = static_cast<double>(changes[i].cycle - c.cycle) / bit;
      f.worst_edge = std::max(f.worst_edge, std::fabs(position - std::round(position)));
      level = changes[i].level;
      ++i;
    }
    frames.push_back(f);
  }
  return frames;
}

std::string FramesText(const std::vector<SerialFrame>& frames) {
  std::string text;
  for (const SerialFrame& f : frames) text += static_cast<char>(f.value);
  return text;
}

SerialSource::SerialSource(std::string bytes, SerialFormat format, uint64_t start, double gap_bits)
    : bytes_(std::move(bytes)), format_(format), start_(start), frame_bits_(format.data_bits + 2 + gap_bits) {}

bool SerialSource::Level(uint64_t cycle) const {
  const bool idle = !format_.inverted;
  if (cycle < start_) return idle;
  const double bits = static_cast<double>(cycle - start_) / format_.bit_cycles;
  const auto frame = static_cast<size_t>(bits / frame_bits_);
  if (frame >= bytes_.size()) return idle;
  const auto position = static_cast<int>(bits - static_cast<double>(frame) * frame_bits_);
  if (position == 0) return !idle;  // start bit
  if (position > format_.data_bits) return idle;  // stop bit and gap
  const bool one = (static_cast<unsigned char>(bytes_[frame]) >> (position - 1)) & 1;
  return one != format_.inverted;
}

uint64_t SerialSource::End() const {
  return start_ + static_cast<uint64_t>(static_cast<double>(bytes_.size()) * frame_bits_ * format_.bit_cycles);
}

}  // namespace sim
