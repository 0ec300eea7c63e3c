/*
 * Plays the display controller from the recorded pin changes. Sync replays the unread part of the
 * ports' record into levels_, and each edge of the enable pin goes to Strobe, which takes writes
 * on the falling edge and prepares read data on the rising one. DataLevel syncs first, so a read
 * by the program sees strobes recorded just before it.
 */
#include "tests/sim/graphic_lcd.h"

namespace sim {

GraphicLcd::GraphicLcd(Ports& ports, GraphicLcdWiring wiring) : ports_(ports), wiring_(wiring) {
  ports_.SetInputSource([this](char port, int bit, uint64_t) { return DataLevel(port, bit); });
}

std::optional<bool> GraphicLcd::DataLevel(char port, int bit) {
  Sync();
  if (!driving_ || port != wiring_.data_port) return std::nullopt;
  return ((bus_out_ >> bit) & 1) != 0;
}

bool GraphicLcd::Level(char port, int bit) const {
  const auto it = levels_.find({port, bit});
  return it != levels_.end() && it->second;
}

bool GraphicLcd::Selected(int half) const {
  const bool level = half == 0 ? Level(wiring_.cs1_port, wiring_.cs1_bit) : Level(wiring_.cs2_port, wiring_.cs2_bit);
  return level == wiring_.cs_active_high;
}

void GraphicLcd::Sync() {
  const std::vector<PinChange>& changes = ports_.Changes();
  if (next_change_ > changes.size()) next_change_ = 0;  // a power-on reset started a new record
  for (; next_change_ < changes.size(); ++next_change_) {
    const PinChange& c = changes[next_change_];
    const bool was = Level(c.port, c.bit);
    // A pin the program does not drive counts as low, whatever level was recorded.
    const bool now = c.level && c.output;
    levels_[{c.port, c.bit}] = now;
    // The record is applied in order, so Strobe sees the other lines as they stood at this edge.
    if (c.port == wiring_.en_port && c.bit == wiring_.en_bit && was != now) Strobe(now);
  }
}

void GraphicLcd::Strobe(bool rising) {
  const bool read = Level(wiring_.rw_port, wiring_.rw_bit);
  const bool data = Level(wiring_.rs_port, wiring_.rs_bit);
  if (!rising) {
    driving_ = false;
    if (read) return;
    uint8_t value = 0;
    for (int b = 0; b < 8; ++b) {
      if (Level(wiring_.data_port, b)) value = static_cast<uint8_t>(value | (1 << b));
    }
    for (int h = 0; h < 2; ++h) {
      if (!Selected(h)) continue;
      Half& half = halves_[h];
      if (data) {
        half.ram[half.page][half.column] = value;
        // The column wraps from 63 to 0 within the same page.
        half.column = (half.column + 1) & 63;
        ++writes_;
      } else if ((value & 0xFE) == 0x3E) {
        on_[h] = value & 1;
      } else if ((value & 0xF8) == 0xB8) {
        half.page = value & 7;
      } else if ((value & 0xC0) == 0x40) {
        half.column = value & 63;
      }
    }
    return;
  }
  if (!read) return;
  driving_ = true;
  bus_out_ = 0;  // status: ready, reset done
  if (!data) return;
  for (int h = 0; h < 2; ++h) {
    if (!Selected(h)) continue;
    Half& half = halves_[h];
    bus_out_ = half.output;
    half.output = half.ram[half.page][half.column];
    half.column = (half.column + 1) & 63;
    // One half can drive the bus, so with both selected half 0 answers and the other neither
    // reloads its latch nor moves.
    break;
  }
}

uint8_t GraphicLcd::Byte(int page, int x) const {
  const Half& half = halves_[(x >> 6) & 1];
  return half.ram[page & 7][x & 63];
}

void GraphicLcd::SetByte(int page, int x, uint8_t value) { halves_[(x >> 6) & 1].ram[page & 7][x & 63] = value; }

bool GraphicLcd::Pixel(int x, int y) const { return (Byte(y >> 3, x) >> (y & 7)) & 1; }

}  // namespace sim
