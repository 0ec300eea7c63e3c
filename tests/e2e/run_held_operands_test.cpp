// Statements that load something for their routines (a pin, a mode, a
// duration, a first value) and then work out a further value, or store a
// received byte through an index worked out, before the routine takes it:
// whatever routine that value calls (the comparison under MIN and MAX, a
// multiply, a division, DIG, a table) the statement goes on with what it
// loaded. Compiled by the kit and run on the simulated chip; what reaches
// the pins and the devices is decoded and checked against what the BASIC
// says.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/sim/bus_devices.h"

namespace {

using Lines = std::vector<std::string>;

// The cores: 12-bit (banked; the smaller 1QA01 has no room for these
// programs), 14-bit (four and two code pages), 16-bit.
const std::vector<std::string> kCores = {"1QP16", "1QC03", "1QG07", "1QD04"};

// J = 9, K = 6, W = 1234, AR = 40, 41, 42, 43. The values the rows use are
// worked out from them.
Lines Program(const std::string& device, const Lines& body) {
  Lines source = {"DEVICE " + device, "DECLARE XTAL 4",   "DIM J AS BYTE", "DIM K AS BYTE", "DIM W AS WORD",
                  "DIM AR[4] AS BYTE",  "DIM B AS BYTE",    "DIM C AS BYTE", "J = 9",         "K = 6",
                  "W = 1234",           "AR[0] = 40",       "AR[1] = 41",    "AR[2] = 42",    "AR[3] = 43"};
  source.insert(source.end(), body.begin(), body.end());
  source.push_back("END");
  return source;
}

// The port whose bits 2 and 3 the shift statements use.
std::string Port(const std::string& device) { return device == "1QA01" ? "GPIO" : "PORTB"; }

// A value sent with its number of bits.
struct Sent {
  long value;
  int bits;
};

std::string BitsOf(const std::vector<Sent>& sent, bool msb_first) {
  std::string text;
  for (const Sent& s : sent) {
    for (int i = 0; i < s.bits; ++i) {
      const int bit = msb_first ? s.bits - 1 - i : i;
      text += ((s.value >> bit) & 1) ? '1' : '0';
    }
  }
  return text;
}

std::string Text(const std::vector<bool>& bits) {
  std::string text;
  for (const bool b : bits) text += b ? '1' : '0';
  return text;
}

// Items whose value calls a routine, and the values the BASIC gives them:
// J MAX 12 and J MIN 12 (the comparison), J * 3 (a multiply), W / 7 (a
// division), W DIG 2, K REV 3 (110 reversed in 3 bits), an element whose
// index is worked out, and a sum of three (a temporary of its own).
struct ItemRow {
  std::string items;
  std::vector<Sent> sent;
};

const std::vector<ItemRow> kItemRows = {
    {"J MAX 12", {{12, 8}}},
    {"J MIN 12, 5", {{9, 8}, {5, 8}}},
    {"5, J MAX 12, J MIN 12", {{5, 8}, {12, 8}, {9, 8}}},
    {"J * 3, W / 7\\12, 7\\4", {{27, 8}, {176, 12}, {7, 4}}},
    {"W DIG 2, K REV 3, AR[J MIN 2]", {{2, 8}, {3, 8}, {42, 8}}},
    {"J + K + 1, J MIN 1 + 1\\3", {{16, 8}, {2, 3}}},
};

class HeldOperandsTest : public ProgramTest {};

}  // namespace

// SHIFTOUT keeps its pins and its mode (the bit order and the clock's idle
// level) for every item, whatever the items call: each value goes out in
// the mode's order, one clock pulse a bit.
TEST_F(HeldOperandsTest, ShiftoutSendsEveryItemInItsModeWhateverTheItemsCall) {
  struct Mode {
    const char* word;
    bool msb_first, idle_high;
  };
  const Mode modes[] = {{"LSBFIRST", false, false}, {"MSBFIRST", true, false}, {"MSBFIRST_H", true, true}};
  for (const std::string& device : kCores) {
    const std::string port = Port(device);
    for (const Mode& mode : modes) {
      for (const ItemRow& row : kItemRows) {
        const std::string shift =
            "SHIFTOUT " + port + ".2, " + port + ".3, " + mode.word + ", [" + row.items + "]";
        const ProgramRun run = Run(Program(device, {shift}));
        ASSERT_TRUE(run.Holds({})) << device << ": " << shift;
        const sim::ShiftRegister seen(*run.chip, {'B', 2}, {'B', 3}, mode.idle_high);
        EXPECT_EQ(Text(seen.Sampled()), BitsOf(row.sent, mode.msb_first)) << device << ": " << shift;
        EXPECT_EQ(run.chip->ports().Level('B', 3), mode.idle_high) << device << ": " << shift;
      }
    }
  }
}

// SHIFTIN works an element's index out after the element's bits came: the
// items after it still take their bits in the mode's order on the same
// pins.
TEST_F(HeldOperandsTest, ShiftinGoesOnAfterAnElementWhoseIndexIsWorkedOut) {
  struct Row {
    std::string items;
    std::vector<Sent> presented;  // what the device presents, in order
    std::vector<std::pair<std::string, long>> expected;
  };
  const std::vector<Row> rows = {
      {"AR[J MIN 2], B", {{0xC6, 8}, {0x35, 8}}, {{"AR#2", 0xC6}, {"B", 0x35}}},
      {"AR[W / 617]\\4, B, C", {{0x9, 4}, {0xA1, 8}, {0x17, 8}}, {{"AR#2", 0x9}, {"B", 0xA1}, {"C", 0x17}}},
      {"AR[J MIN 1], AR[W DIG 1], B", {{0x55, 8}, {0x66, 8}, {0x77, 8}},
       {{"AR#1", 0x55}, {"AR#3", 0x66}, {"B", 0x77}}},
  };
  for (const std::string& device : kCores) {
    const std::string port = Port(device);
    for (const bool lsb_first : {false, true}) {
      for (const Row& row : rows) {
        const std::string shift = "SHIFTIN " + port + ".2, " + port + ".3, " + (lsb_first ? "LSBPRE" : "MSBPRE") +
                                  ", [" + row.items + "]";
        RunOptions options;
        options.setup = [&](sim::Chip& chip) {
          auto shifter = std::make_shared<sim::ShiftRegister>(chip, sim::PinRef{'B', 2}, sim::PinRef{'B', 3}, false);
          std::vector<bool> bits;
          for (const char c : BitsOf(row.presented, !lsb_first)) bits.push_back(c == '1');
          shifter->Present(bits, false);
          chip.ports().SetInputSource(
              [shifter](char p, int b, uint64_t cycle) { return shifter->Level(p == 'G' ? 'B' : p, b, cycle); });
        };
        const ProgramRun run = Run(Program(device, {shift}), options);
        EXPECT_TRUE(run.Holds(row.expected)) << device << ": " << shift;
        int bits = 0;
        for (const Sent& s : row.presented) bits += s.bits;
        EXPECT_EQ(sim::ShiftRegister(*run.chip, {'B', 2}, {'B', 3}, false).Pulses(), bits) << device << ": " << shift;
      }
    }
  }
}

namespace {

struct OneWireRun {
  ProgramRun run;
  sim::OneWireDevice* device = nullptr;
};

OneWireRun RunOneWire(ProgramTest& test, const std::string& device, const Lines& statements,
                      ProgramRun (ProgramTest::*run)(const Lines&, const RunOptions&)) {
  const bool gpio = device == "1QA01";
  Lines body = {"DIM T AS BYTE", "T = 0"};
  for (std::string statement : statements) {
    statement.replace(statement.find("PIN"), 3, gpio ? "GPIO.0" : "PORTA.0");
    body.push_back(statement);
  }
  body.insert(body.end(), {"GOTO DONE", "NOBODY:", "T = 1", "DONE:"});
  OneWireRun result;
  RunOptions options;
  options.setup = [&](sim::Chip& chip) {
    result.device = &static_cast<sim::OneWireDevice&>(
        chip.Attach(std::make_unique<sim::OneWireDevice>(chip, sim::PinRef{gpio ? 'G' : 'A', 0}, 1.0)));
    result.device->SetReply(0x33, {0x28, 0x9F, 0x11});
    sim::OneWireDevice* one_wire = result.device;
    chip.ports().SetInputSource([one_wire](char p, int b, uint64_t) { return one_wire->Level(p, b); });
  };
  result.run = (test.*run)(Program(device, body), options);
  return result;
}

class HeldOneWireTest : public ProgramTest {
 public:
  using ProgramTest::Run;
};

}  // namespace

// OWOUT keeps its pin and mode for every item and for the reset after them:
// mode 3 resets before and after the bytes, mode 5 before single bits (the
// eight bits below make the byte 0x0D, least significant first).
TEST_F(HeldOneWireTest, OwoutSendsEveryItemInItsModeWhateverTheItemsCall) {
  struct Row {
    std::string statement;
    std::vector<uint8_t> received;
    int resets;
  };
  const std::vector<Row> rows = {
      {"OWOUT PIN, 3, [J MAX 12, 5, J MIN 12]", {12, 5, 9}, 2},
      {"OWOUT PIN, 3, [J * 3, W / 7, W DIG 2, AR[J MIN 2]]", {27, 176, 2, 42}, 2},
      {"OWOUT PIN, 2, NOBODY, [J + K + 1, K REV 3]", {16, 3}, 1},
      {"OWOUT PIN, 5, [1, J MIN 0, 1, J MAX 1, 0, 0, 0, 0]", {0x0D}, 1},
  };
  for (const std::string& device : kCores) {
    for (const Row& row : rows) {
      const OneWireRun r = RunOneWire(*this, device, {row.statement}, &HeldOneWireTest::Run);
      EXPECT_TRUE(r.run.Holds({{"T", 0}})) << device << ": " << row.statement;
      EXPECT_EQ(r.device->Received(), row.received) << device << ": " << row.statement;
      EXPECT_EQ(r.device->Resets(), row.resets) << device << ": " << row.statement;
    }
  }
}

// OWIN works an element's index out after its byte came: the items after
// it are read from the same pin in the same mode, and the reset after them
// comes.
TEST_F(HeldOneWireTest, OwinGoesOnAfterAnElementWhoseIndexIsWorkedOut) {
  struct Row {
    std::string statement;
    std::vector<std::pair<std::string, long>> expected;
  };
  const std::vector<Row> rows = {
      {"OWIN PIN, 2, [AR[J MIN 2], B]", {{"AR#2", 0x28}, {"B", 0x9F}}},
      {"OWIN PIN, 2, [B, AR[W / 617], AR[W DIG 1]]", {{"B", 0x28}, {"AR#2", 0x9F}, {"AR#3", 0x11}}},
  };
  for (const std::string& device : kCores) {
    for (const Row& row : rows) {
      const OneWireRun r = RunOneWire(*this, device, {"OWOUT PIN, 1, [$33]", row.statement}, &HeldOneWireTest::Run);
      auto expected = row.expected;
      expected.emplace_back("T", 0);
      EXPECT_TRUE(r.run.Holds(expected)) << device << ": " << row.statement;
      EXPECT_EQ(r.device->Resets(), 2) << device << ": " << row.statement;
    }
  }
}

// SERVO's pulse lasts its width in microseconds (a cycle each at 4 MHz),
// and the few instructions around the delay: exactly as long as the pulse
// of a variable holding the same width, whatever form the width is given
// in. A width worked out is worked out before the pin goes high.
TEST_F(HeldOperandsTest, ServoPulseLastsItsWidthWhateverItsForm) {
  struct Row {
    std::string width;
    long microseconds;
    bool byte;  // the width is a byte (an element): as a byte variable's
  };
  const std::vector<Row> rows = {
      {"1200", 1200, false},       {"J2 MIN 1200", 1200, false}, {"J4 * 4", 1200, false},
      {"J2 / 2 + 500", 1500, false}, {"(J4 DIG 2) * 700", 2100, false}, {"(J4)", 300, false},
      {"AR2[I MIN 1]", 200, true}, {"AR2[J4 / 300]", 200, true},
  };
  const std::vector<std::string> devices = {"1QA01", "1QP16", "1QC03", "1QG07", "1QD04"};
  for (const std::string& device : devices) {
    const std::string pin = Port(device) + ".3";
    auto pulse = [&](const std::string& width, const std::string& variable, long value) {
      const Lines source = {"DEVICE " + device, "DECLARE XTAL 4", "DIM J2 AS WORD", "DIM J4 AS WORD",
                            "DIM WV AS WORD", "DIM BV AS BYTE", "DIM I AS BYTE", "DIM AR2[2] AS BYTE",
                            "J2 = 2000", "J4 = 300", "I = 1", "AR2[1] = 200", variable + " = " + std::to_string(value),
                            "SERVO " + pin + ", " + width, "END"};
      const ProgramRun run = Run(source, {.max_cycles = 400'000});
      EXPECT_TRUE(run.Holds({})) << device << ": SERVO " << pin << ", " << width;
      return FirstHighPulse(run, 'B', 3);
    };
    for (const Row& row : rows) {
      const std::string variable = row.byte ? "BV" : "WV";
      const long reference = pulse(variable, variable, row.microseconds);
      const long measured = pulse(row.width, variable, row.microseconds);
      EXPECT_EQ(measured, reference) << device << ": SERVO " << pin << ", " << row.width;
      EXPECT_GE(measured, row.microseconds) << device << ": SERVO " << pin << ", " << row.width;
      EXPECT_LE(measured, row.microseconds + 3) << device << ": SERVO " << pin << ", " << row.width;
    }
  }
}
