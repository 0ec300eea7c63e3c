/*
 * Computes the level of a serial line at a given cycle from the byte string and the frame timing
 * alone, so Level may be asked for cycles in any order.
 */
#include "tests/sim/serial_line.h"


namespace sim {
SerialSource::SerialSource(std::string bytes, SerialFormat format, uint64_t start, double gap_bits)
    : bytes_(std::move(bytes)), format_(format), start_(start), frame_bits_(format.data_bits + 2 + gap_bits) {}

bool SerialSource::Level(uint64_t cycle) const {
  const bool idle = !format_.inverted;
  if (cycle < start_) return idle;
  const double bits = static_cast<double>(cycle - start_) / format_.bit_cycles;
  const auto frame = static_cast<size_t>(bits / frame_bits_);
  if (frame >= bytes_.size()) return idle;
  // With 10 cycles a bit and 12-bit frames, cycle start + 25 gives bits 2.5, so frame 0 and
  // position 2: data bit 1, counted from the least significant.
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
