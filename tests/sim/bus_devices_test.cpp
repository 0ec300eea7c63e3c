// The test devices on their own: the frames of a serial source read back as
// driven, the I2C memory's answers to a write and a read transfer, and the
// shift register's bits as a program clocks them in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/sim/bus_devices.h"
#include "tests/sim/serial_line.h"
#include "tests/sim/snippet.h"
#include "tests/sim/text_devices.h"

namespace {

// The changes a pin would record while driven by the source, sampled at
// every cycle up to its end.
std::vector<sim::PinChange> Drive(const sim::SerialSource& source, bool idle) {
  std::vector<sim::PinChange> changes;
  bool level = idle;
  for (uint64_t cycle = 0; cycle < source.End() + 200; ++cycle) {
    if (source.Level(cycle) != level) {
      level = !level;
      changes.push_back({cycle, 'B', 0, level, true});
    }
  }
  return changes;
}

}  // namespace

TEST(SerialLine, FramesReadBackAsDriven) {
  for (bool inverted : {false, true}) {
    const sim::SerialSource source("Az\x80\x01", {104, inverted}, 50);
    const sim::SerialDecoding frames = sim::DecodeSerial(Drive(source, !inverted), 104, inverted);
    EXPECT_EQ(frames.Text(), std::string("Az\x80\x01")) << inverted;
    EXPECT_LE(frames.worst_edge_offset, 1u) << inverted;
  }
}

TEST(I2cMemory, WritesAtTheAddressAndReadsItBack) {
  sim::I2cMemory memory;
  memory.Start();
  EXPECT_TRUE(memory.Write(0xA0));
  EXPECT_TRUE(memory.Write(5));
  EXPECT_TRUE(memory.Write(0x11));
  EXPECT_TRUE(memory.Write(0x22));
  memory.Stop();
  memory.Start();
  EXPECT_TRUE(memory.Write(0xA0));
  EXPECT_TRUE(memory.Write(5));
  memory.Start();
  EXPECT_TRUE(memory.Write(0xA1));
  EXPECT_EQ(memory.Read(), 0x11);
  memory.MasterAck(true);
  EXPECT_EQ(memory.Read(), 0x22);
  memory.MasterAck(false);
  memory.Stop();
  // Another device's address is not acknowledged.
  memory.Start();
  EXPECT_FALSE(memory.Write(0xB0));
  EXPECT_EQ(memory.Log(), (std::vector<std::string>{"S", "W a0+", "W 05+", "W 11+", "W 22+", "P", "S", "W a0+",
                                                    "W 05+", "S", "W a1+", "R 11", "A", "R 22", "N", "P", "S",
                                                    "W b0-"}));
}

// The register keeps its place in the pins' record between reads, and a
// power-on reset (which starts the record over) starts its bits over too.
TEST(ShiftRegister, PresentsEachBitAfterATrailingEdgeAgainAfterPowerOn) {
  simtest::Snippet s = simtest::Assemble(
      "1QB02", "start\n\tbsf 3,5\n\tmovlw 0xF7\n\tmovwf 6\n\tbcf 3,5"
               "\n\tmovf 6,w\n\tmovwf 0x20\n\tbsf 6,3\n\tbcf 6,3"
               "\n\tmovf 6,w\n\tmovwf 0x21\n\tbsf 6,3\n\tbcf 6,3"
               "\n\tmovf 6,w\n\tmovwf 0x22\nstop\n\tnop");
  ASSERT_TRUE(s.chip) << s.error;
  sim::Chip& chip = *s.chip;
  sim::ShiftRegister shift(chip, {'B', 2}, {'B', 3}, false);
  shift.Present({true, false, true}, false);
  chip.ports().SetInputSource([&shift](char p, int b, uint64_t cycle) { return shift.Level(p, b, cycle); });
  for (int run = 1; run <= 2; ++run) {
    for (int a = 0x20; a <= 0x22; ++a) chip.Poke(a, 0);
    ASSERT_TRUE(chip.Run(100, {s.Label("stop")}).Reached()) << "run " << run;
    std::string read;
    for (int a = 0x20; a <= 0x22; ++a) read += (chip.Peek(a) & 4) ? '1' : '0';
    EXPECT_EQ(read, "101") << "run " << run;
    EXPECT_EQ(shift.Pulses(), 2) << "run " << run;
    // Pulses after the program's, then the record starts over.
    for (int k = 0; k < 3; ++k) {
      chip.Write(6, 0x08);
      chip.Write(6, 0x00);
    }
    EXPECT_EQ(shift.Pulses(), 5) << "run " << run;
    chip.PowerOnReset();
  }
}
