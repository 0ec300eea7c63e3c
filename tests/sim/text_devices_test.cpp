// The LCD module and the serial decoder the text output run tests judge
// by, fed with pin changes written here.
#include <gtest/gtest.h>

#include <vector>

#include "tests/sim/text_devices.h"

namespace {

using sim::PinChange;

// A frame of `value` on pin B0, one bit every `bit` cycles from `start`, an
// edge moved by `late` cycles at bit `late_bit`; inverted levels.
std::vector<PinChange> Frame(uint8_t value, uint64_t start, uint64_t bit, bool stop_mark = true, int late_bit = -1,
                             uint64_t late = 0) {
  std::vector<PinChange> changes = {{0, 'B', 0, false, true}};
  bool level = false;  // inverted: the mark (idle) level is low
  for (int i = 0; i < 10; ++i) {
    const bool mark = i == 0 ? false : i == 9 ? stop_mark : ((value >> (i - 1)) & 1) != 0;
    const bool want = !mark;
    if (want == level) continue;
    const uint64_t at = start + static_cast<uint64_t>(i) * bit + (i == late_bit ? late : 0);
    changes.push_back({at, 'B', 0, want, true});
    level = want;
  }
  if (level) changes.push_back({start + 10 * bit, 'B', 0, false, true});
  return changes;
}

TEST(SerialDecoder, FramesTimingAndStopBits) {
  struct Case {
    const char* what;
    std::vector<PinChange> changes;
    uint8_t value;
    uint64_t worst_offset;
    bool framing_error;
  };
  const std::vector<Case> cases = {
      {"on time", Frame(0x55, 100, 104), 0x55, 0, false},
      {"one edge 9 cycles late", Frame(0x55, 100, 104, true, 3, 9), 0x55, 9, false},
      {"stop bit at the space level", Frame(0x0F, 100, 104, false), 0x0F, 0, true},
  };
  for (const Case& c : cases) {
    const sim::SerialDecoding d = sim::DecodeSerial(c.changes, 104, true);
    ASSERT_FALSE(d.bytes.empty()) << c.what;
    EXPECT_EQ(d.bytes[0].value, c.value) << c.what;
    EXPECT_EQ(d.worst_edge_offset, c.worst_offset) << c.what;
    EXPECT_EQ(d.bytes[0].framing_error, c.framing_error) << c.what;
  }
}

// Strobes of a 4-bit module on B4-B7 with RS on B3 and E on B2.
class LcdStrobes {
 public:
  void Nibble(bool rs, uint8_t nibble) {
    Set(3, rs);
    for (int b = 0; b < 4; ++b) Set(4 + b, (nibble >> b) & 1);
    Set(2, true);
    Set(2, false);
  }
  void Byte(bool rs, uint8_t value) {
    Nibble(rs, value >> 4);
    Nibble(rs, value & 15);
  }
  const std::vector<PinChange>& Changes() const { return changes_; }

 private:
  void Set(int bit, bool level) { changes_.push_back({cycle_ += 10, 'B', bit, level, true}); }
  uint64_t cycle_ = 0;
  std::vector<PinChange> changes_;
};

TEST(LcdModule, FourBitBusAfterTheWakeUpSequence) {
  LcdStrobes s;
  for (int i = 0; i < 3; ++i) s.Nibble(false, 3);  // wake-up, 8-bit mode
  s.Nibble(false, 2);                               // to the 4-bit bus
  s.Byte(false, 0x28);                              // function set: 2 lines
  s.Byte(true, 'A');
  s.Byte(false, 0xC3);                              // line 2, column 4
  s.Byte(true, 'b');
  sim::LcdModule lcd({});
  lcd.Replay(s.Changes());
  EXPECT_EQ(lcd.Written(), "Ab");
  EXPECT_EQ(lcd.Line(1), "A");
  EXPECT_EQ(lcd.Line(2), "   b");
}

}  // namespace
