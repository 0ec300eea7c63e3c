/*
 * Reads back what a program sent by replaying recorded pin changes, either as strobes into a
 * character LCD or as asynchronous serial frames. Replay finds the falls of the enable pin, Take
 * joins nibbles into bytes, and Execute applies each byte to the display memory that Line later
 * shows. DecodeSerial stands apart and keeps no state: it reduces the changes to edges and samples
 * the line between them.
 */
#include "tests/sim/text_devices.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace sim {

// ---- character LCD -------------------------------------------------------------------

void LcdModule::Replay(const std::vector<PinChange>& changes) {
  std::map<std::pair<char, int>, bool> level;
  auto at = [&](char port, int bit) {
    const auto it = level.find({port, bit});
    return it != level.end() && it->second;
  };
  for (const PinChange& c : changes) {
    const bool was = at(c.port, c.bit);
    // Stored before the test below, so that a strobe sees the lines as they stood when E fell. A
    // pin that is an input, or has not appeared yet, counts as low.
    level[{c.port, c.bit}] = c.level && c.output;
    const bool enable = c.port == wiring_.en_port && c.bit == wiring_.en_bit;
    if (!enable || !was || c.level) continue;
    // Falling edge of E: the module latches RS and the data lines.
    uint8_t bus = 0;
    const int width = wiring_.eight_bit ? 8 : 4;
    const int first = wiring_.eight_bit ? 0 : wiring_.data_low_bit;
    for (int b = 0; b < width; ++b) {
      if (at(wiring_.data_port, first + b)) bus = static_cast<uint8_t>(bus | (1 << b));
    }
    // On a 4-bit bus the lines are the module's D7-D4.
    if (!wiring_.eight_bit) bus = static_cast<uint8_t>(bus << 4);
    Take(c.cycle, at(wiring_.rs_port, wiring_.rs_bit), bus);
  }
}

void LcdModule::Take(uint64_t cycle, bool rs, uint8_t bus) {
  if (cycle < busy_until_) ++strobes_while_busy_;
  if (wiring_.eight_bit || !four_bit_mode_) {
    // Until a function set chooses the 4-bit bus, each strobe is a whole
    // byte (on a 4-bit bus its low half reads as 0).
    Execute(cycle, !rs, bus);
    return;
  }
  // The high half comes first: strobes with bus 0x40 and then 0x80 give 0x40 | 0x08 = 0x48.
  if (!pending_nibble_) {
    high_nibble_ = bus & 0xF0;
    pending_nibble_ = true;
    return;
  }
  pending_nibble_ = false;
  Execute(cycle, !rs, static_cast<uint8_t>(high_nibble_ | (bus >> 4)));
}

void LcdModule::Execute(uint64_t cycle, bool command, uint8_t value) {
  transfers_.push_back({cycle, command, value});
  if (!command) {
    ram_[address_ & 127] = value;
    address_ = (address_ + 1) & 127;
    return;
  }
  if (value & 0x80) {
    address_ = value & 0x7F;
  } else if (value & 0x20) {
    if (!wiring_.eight_bit) {
      const bool to_four = (value & 0x10) == 0;
      // The strobe after the switch to four bits has to be a high half, so a half still waiting is
      // dropped.
      if (to_four && !four_bit_mode_) pending_nibble_ = false;
      four_bit_mode_ = to_four;
    }
  } else if (value == 1) {
    std::fill(std::begin(ram_), std::end(ram_), static_cast<uint8_t>(' '));
    address_ = 0;
    busy_until_ = cycle + clear_cycles_;
  } else if ((value & 0xFE) == 2) {
    address_ = 0;
    busy_until_ = cycle + clear_cycles_;
  }
}

std::string LcdModule::Written() const {
  std::string text;
  for (const LcdTransfer& t : transfers_) {
    if (!t.command) text += static_cast<char>(t.value);
  }
  return text;
}

std::string LcdModule::Line(int line, int width) const {
  static const int kStart[] = {0x00, 0x40, 0x14, 0x54};
  const int start = kStart[(std::clamp(line, 1, 4) - 1)];
  std::string text;
  for (int i = 0; i < width; ++i) {
    const uint8_t c = ram_[(start + i) & 127];
    text += c == 0 ? ' ' : static_cast<char>(c);
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// ---- asynchronous serial --------------------------------------------------------------

std::string SerialDecoding::Text() const {
  std::string text;
  for (const SerialByte& b : bytes) text += static_cast<char>(b.value);
  return text;
}

SerialDecoding DecodeSerial(const std::vector<PinChange>& pin_changes, double cycles_per_bit, bool inverted) {
  // The line as the receiver sees it: the level while driven, idle before.
  struct Edge {
    uint64_t cycle;
    bool mark;  // the idle (stop-bit) level
  };
  std::vector<Edge> edges;
  bool mark = true;
  for (const PinChange& c : pin_changes) {
    const bool driven_mark = c.output ? (c.level != inverted) : true;
    if (driven_mark != mark) edges.push_back({c.cycle, driven_mark});
    mark = driven_mark;
  }
  auto mark_at = [&](double cycle) {
    bool m = true;
    for (const Edge& e : edges) {
      if (static_cast<double>(e.cycle) > cycle) break;
      m = e.mark;
    }
    return m;
  };
  SerialDecoding out;
  size_t i = 0;
  while (i < edges.size()) {
    if (edges[i].mark) {
      ++i;
      continue;
    }
    const uint64_t start = edges[i].cycle;
    const double t0 = static_cast<double>(start);
    uint8_t value = 0;
    for (int bit = 0; bit < 8; ++bit) {
      // Samples fall mid-bit, past the start bit: at 100 cycles a bit, bit 0 is read at 150 and
      // bit 7 at 850, least significant first.
      if (mark_at(t0 + (bit + 1.5) * cycles_per_bit)) value = static_cast<uint8_t>(value | (1 << bit));
    }
    const double stop = t0 + 9.5 * cycles_per_bit;
    out.bytes.push_back({start, value, !mark_at(stop)});
    // Edges inside the frame must sit on bit boundaries.
    ++i;
    // The frame's own edges are used up to the middle of the stop bit, so that none is taken for a
    // new start bit. At 100 cycles a bit, an edge 203 cycles in lies at 2.03 bits and is 3 cycles
    // off.
    while (i < edges.size() && static_cast<double>(edges[i].cycle) < stop) {
      const double bits = (static_cast<double>(edges[i].cycle) - t0) / cycles_per_bit;
      const double offset = std::fabs(bits - std::round(bits)) * cycles_per_bit;
      out.worst_edge_offset = std::max(out.worst_edge_offset, static_cast<uint64_t>(std::lround(offset)));
      ++i;
    }
  }
  return out;
}

}  // namespace sim
