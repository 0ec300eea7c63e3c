// Statements that load something for their routines (a pin, a mode, a
// duration, a first value) and then work out a further value, or store a
// received byte through an index worked out, before the routine takes it:
// whatever routine that value calls (the comparison under MIN and MAX, a
// multiply, a division, DIG, a table) the statement goes on with what it
// loaded. Compiled by the kit and run on the simulated chip; what reaches
// the pins and the devices is decoded and checked against what the BASIC
// says.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/sim/bus_devices.h"
#include "tests/sim/graphic_lcd.h"
#include "tests/sim/serial_line.h"
#include "tests/sim/text_devices.h"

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
    for (std::size_t at = statement.find("PIN"); at != std::string::npos; at = statement.find("PIN", at)) {
      statement.replace(at, 3, gpio ? "GPIO.0" : "PORTA.0");
    }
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

// OREAD in a list is one item: the ',' after its mode goes on to the next
// item unless a label follows it (the label of the presence test). An item
// worked out is written as a word, high byte first.
TEST_F(HeldOneWireTest, OreadIsOneItemOfAList) {
  struct Row {
    std::vector<std::string> cores;
    Lines statements;
    std::vector<std::pair<std::string, long>> expected;
  };
  const std::vector<Row> rows = {
      {{"1QC03", "1QG07", "1QD04"},
       {"EWRITE 4, [OREAD PIN, 0, 5, (OREAD PIN, 0), \"A\"]", "B = EREAD 5", "J = EREAD 6", "K = EREAD 8",
        "AR[0] = EREAD 9"},
       {{"B", 0x28}, {"J", 5}, {"K", 0x9F}, {"AR#0", 'A'}}},
      // With a label after it the read tests the presence pulse: the device
      // answers, so the program goes on (the reset ended its reply).
      {kCores, {"B = OREAD PIN, 1, NOBODY"}, {{"B", 255}}},
  };
  for (const std::string& device : kCores) {
    for (const Row& row : rows) {
      if (std::find(row.cores.begin(), row.cores.end(), device) == row.cores.end()) continue;
      Lines statements = {"OWOUT PIN, 1, [$33]"};
      statements.insert(statements.end(), row.statements.begin(), row.statements.end());
      const OneWireRun r = RunOneWire(*this, device, statements, &HeldOneWireTest::Run);
      auto expected = row.expected;
      expected.emplace_back("T", 0);
      EXPECT_TRUE(r.run.Holds(expected)) << device << ": " << row.statements.front() << "\n" << r.run.Report();
    }
  }
}

// On the 12-bit core the value of an element of an array parted between
// banks waits in GEN while the index is worked out; a one-wire read in the
// index puts its pin there. The byte read (0x28) is the index, and the
// element gets the value, not the pin's port.
TEST_F(HeldOneWireTest, AnElementAcrossBanksGetsItsValueWhateverItsIndexReads) {
  const OneWireRun r = RunOneWire(*this, "1QP16",
                                  {"DIM XA0[44] AS BYTE", "DIM XB AS BYTE", "XB = 40", "OWOUT PIN, 1, [$33]",
                                   "XA0[OREAD PIN, 0] = XB + 1"},
                                  &HeldOneWireTest::Run);
  ASSERT_TRUE(r.run.chip);
  const std::optional<uint32_t> first = r.run.build.LabelValue("XA0");
  const std::optional<uint32_t> element = r.run.build.LabelValue("XA0#40");
  ASSERT_TRUE(first && element);
  EXPECT_NE(*first / 32, *element / 32) << "the array should part between banks";
  EXPECT_TRUE(r.run.Holds({{"XA0#40", 41}, {"T", 0}})) << r.run.Report();
}

// SERVO's pulse lasts its width in microseconds (a cycle each at 4 MHz, two
// at 8, four at 16), and the few instructions around the delay: exactly as
// long as the pulse of a variable holding the same width, whatever form the
// width is given in. A width worked out is worked out before the pin goes
// high. A PAUSEUS or DELAYUS between HIGH and LOW of the pin lasts its
// count as long, with the instructions that load it, at every crystal (its
// count worked out, the arithmetic is part of the pulse: given by a number
// or a variable only).
TEST_F(HeldOperandsTest, TimedPulseLastsItsWidthWhateverItsFormAndCrystal) {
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
  for (const std::string statement : {"SERVO", "PAUSEUS", "DELAYUS"}) {
    const bool servo = statement == "SERVO";
    for (const int mhz : {4, 8, 16}) {
      for (const std::string& device : devices) {
        const std::string pin = Port(device) + ".3";
        const std::string what = device + " at " + std::to_string(mhz) + " MHz: " + statement + " ";
        auto pulse = [&](const std::string& width, const std::string& variable, long value) {
          Lines source = {"DEVICE " + device, "DECLARE XTAL " + std::to_string(mhz), "DIM J2 AS WORD", "DIM J4 AS WORD",
                          "DIM WV AS WORD", "DIM BV AS BYTE", "DIM I AS BYTE", "DIM AR2[2] AS BYTE",
                          "J2 = 2000", "J4 = 300", "I = 1", "AR2[1] = 200", variable + " = " + std::to_string(value),
                          "LOW " + pin};
          if (servo) {
            source.push_back("SERVO " + pin + ", " + width);
          } else {
            source.insert(source.end(), {"HIGH " + pin, statement + " " + width, "LOW " + pin});
          }
          source.push_back("END");
          const ProgramRun run = Run(source, {.max_cycles = 400'000});
          EXPECT_TRUE(run.Holds({})) << what << width;
          return FirstHighPulse(run, 'B', 3);
        };
        for (const Row& row : rows) {
          if (!servo && row.width != "1200" && row.width != "(J4)") continue;
          const std::string variable = row.byte ? "BV" : "WV";
          const long reference = pulse(variable, variable, row.microseconds);
          const long measured = pulse(row.width, variable, row.microseconds);
          const long cycles = row.microseconds * mhz / 4;
          EXPECT_EQ(measured, reference) << what << row.width;
          EXPECT_GE(measured, cycles) << what << row.width;
          EXPECT_LE(measured, cycles + 3 * mhz / 4 + (servo ? 2 : 12)) << what << row.width;
        }
      }
    }
  }
}

namespace {

// The level changes a pin went through as an output.
int Toggles(const ProgramRun& run, char port, int bit) {
  int toggles = 0;
  bool level = false, known = false;
  for (const sim::PinChange& c : run.chip->ports().Changes(port, bit)) {
    if (!c.output) continue;
    if (known && c.level != level) ++toggles;
    level = c.level;
    known = true;
  }
  return toggles;
}

// A value that calls a routine loading pins of its own: SHIN with its data
// pin on PORTA.0 (driven low: the value is 0) and its clock on PORTA.1.
const std::string kShin = "(SHIN PORTA.0, PORTA.1, MSBPRE, 8)";

// Input levels by pin ("B0" ...), the rest low; a serial line on B1 when
// `serial` is not empty (9600 baud, from cycle 3000 on, 2 ms between the
// bytes).
RunOptions Inputs(std::vector<std::pair<std::string, bool>> levels, const std::string& serial = "") {
  RunOptions options;
  options.max_cycles = 3'000'000;
  options.setup = [levels, serial](sim::Chip& chip) {
    const sim::SerialSource line(serial, {104, false}, 3000, 20);
    const bool has_serial = !serial.empty();
    chip.ports().SetInputSource([levels, line, has_serial](char port, int bit, uint64_t cycle) -> std::optional<bool> {
      if (has_serial && port == 'B' && bit == 1) return line.Level(cycle);
      // A square wave of 500 cycles on B0 where asked for ("B0~").
      for (const auto& [pin, level] : levels) {
        if (pin[0] != port || pin[1] - '0' != bit) continue;
        if (pin.size() > 2 && pin[2] == '~') return (cycle / 250) % 2 == 1;
        return level;
      }
      return false;
    });
  };
  return options;
}

RunOptions Until(const std::string& label, RunOptions options) {
  options.until = label;
  return options;
}

struct FamilyRow {
  std::string name;
  std::vector<std::string> devices;
  Lines body;
  RunOptions options;
  std::function<std::string(const ProgramRun&)> check;
};

// The bursts of toggles of an output pin (a pause of more than a
// millisecond ends one): their lengths in milliseconds at 4 MHz.
std::vector<double> BurstLengths(const ProgramRun& run, char port, int bit) {
  std::vector<double> lengths;
  for (const Burst& b : Bursts(run, port, bit, 1000)) lengths.push_back(static_cast<double>(b.End() - b.Start()) / 1000);
  return lengths;
}

// The tone's bursts on PORTB.4 last the milliseconds given (to 5 %), and
// PORTA.0 (SHIN's data pin) is never driven.
std::string TonesOnTheirPin(const ProgramRun& run, const std::vector<double>& milliseconds) {
  const std::vector<double> lengths = BurstLengths(run, 'B', 4);
  bool right = lengths.size() == milliseconds.size() && Toggles(run, 'A', 0) == 0;
  for (std::size_t i = 0; right && i < lengths.size(); ++i) {
    right = std::abs(lengths[i] - milliseconds[i]) <= milliseconds[i] * 0.05;
  }
  if (right) return "";
  std::string text = "bursts on PORTB.4 of";
  for (const double l : lengths) text += " " + std::to_string(l) + " ms";
  return text + ", " + std::to_string(Toggles(run, 'A', 0)) + " changes on PORTA.0\n";
}

}  // namespace

// Every statement that loads a pin, a mode, a time or a first value and then
// works out a further value keeps what it loaded, whatever that value calls:
// here SHIN, whose routine loads pins of its own into the same work bytes,
// and a sum of three, which works in a temporary of the expression
// compiler's. The tone is heard on its pin for its time, the text sent on
// its pin, the button read on its pin, the pulses counted on theirs, the
// cursor set where the line says, the bytes received from their pin.
TEST_F(HeldOperandsTest, StatementsGoOnWithWhatTheyLoadedWhateverTheValueCalls) {
  const std::vector<std::string> all = {"1QP16", "1QC03", "1QG07", "1QD04"};
  const std::vector<std::string> wide = {"1QC03", "1QG07", "1QD04"};
  const std::vector<FamilyRow> rows = {
      {"FREQOUT's pin while its duration is worked out", wide,
       {"FREQOUT PORTB.4, " + kShin + " + 20, 1000"}, Inputs({}),
       [](const ProgramRun& run) { return TonesOnTheirPin(run, {20}); }},
      {"FREQOUT's pin and duration while its frequency is worked out", wide,
       {"FREQOUT PORTB.4, 20, " + kShin + " + 1000"}, Inputs({}),
       [](const ProgramRun& run) { return TonesOnTheirPin(run, {20}); }},
      {"FREQOUT's pin, duration and first frequency while its second is worked out", wide,
       {"FREQOUT PORTB.4, 20, 697, " + kShin + " + 1209"}, Inputs({}),
       [](const ProgramRun& run) { return TonesOnTheirPin(run, {20}); }},
      {"DTMFOUT's pin and times while its tones are worked out", wide,
       {"DTMFOUT PORTB.4, 20, 10, [" + kShin + " + 5, 1]"}, Inputs({}),
       [](const ProgramRun& run) { return TonesOnTheirPin(run, {20, 20}); }},
      // Two notes of 2 units of 12 ms, one after the other (the last half
      // period of each ends before its time does).
      {"SOUND's pin while its note and duration are worked out", all,
       {"SOUND PORTB.4, [" + kShin + " + 118, 2, 120, " + kShin + " + 2]"}, Inputs({}),
       [](const ProgramRun& run) { return TonesOnTheirPin(run, {24, 24}); }},
      {"SEROUT's pin while an item is worked out", wide,
       {"SEROUT PORTB.0, 84, [" + kShin + " + 65, \"B\"]"}, Inputs({}),
       [](const ProgramRun& run) {
         const std::string text = sim::DecodeSerial(run.chip->ports().Changes('B', 0), 104, false).Text();
         return text == "AB" ? "" : "PORTB.0 sent \"" + text + "\"\n";
       }},
      // The flow pin stays high (not ready): the time-out comes after 30 ms
      // (and the few hundred cycles the program takes to get there).
      {"SEROUT's time-out while an item is worked out", wide,
       {"SEROUT PORTB.0\\PORTB.1, 84, 30, TIMEDOUT, [J + K + 1]", "T = 9", "TIMEDOUT:", "T = T + 1"},
       Until("TIMEDOUT", Inputs({{"B1", true}})),
       [](const ProgramRun& run) -> std::string {
         const uint64_t cycles = run.chip->Cycles();
         return cycles >= 29'500 && cycles <= 31'500 ? "" : "the time-out came at cycle " + std::to_string(cycles) + "\n";
       }},
      {"SERIN's pin while an element's index is worked out", wide,
       {"SERIN PORTB.1, 84, [AR[" + kShin + " + 1], B]"}, Inputs({}, "XY"),
       [](const ProgramRun& run) {
         return run.Value("AR#1") == 'X' && run.Value("B") == 'Y' ? "" : "received wrong\n";
       }},
      // The button on B0 is down (low); A0, where SHIN's pin is, is high.
      {"BUTTON's pin while its delay is worked out", all,
       {"DIM BW AS BYTE", "BW = 0", "BUTTON PORTB.0, 0, " + kShin + " + 200, 10, BW, 1, PRESSED", "T = 5",
        "GOTO OVER", "PRESSED:", "T = 1", "OVER:"},
       Inputs({{"A0", true}}),
       [](const ProgramRun& run) { return run.Value("T") == 1 ? "" : "the button was not seen down\n"; }},
      // 10 ms of a square wave of 500 cycles: 20 rising edges.
      {"COUNTER's pin while its period is worked out", {"1QD04"},
       {"COUNTER PORTB.0, " + kShin + " + 10, W"}, Inputs({{"B0~", true}}),
       [](const ProgramRun& run) {
         const long w = run.Value("W").value_or(-1);
         return w >= 19 && w <= 21 ? "" : "counted " + std::to_string(w) + " pulses\n";
       }},
      {"PRINT AT's line while its column is worked out", wide,
       {"PRINT AT 2, " + kShin + " + 3, \"X\""}, Inputs({}),
       [](const ProgramRun& run) {
         sim::LcdModule lcd({});
         lcd.Replay(run.chip->ports().Changes());
         return lcd.Line(2) == "  X" ? "" : "line 2 holds \"" + lcd.Line(2) + "\"\n";
       }},
      {"CURSOR's line while its column is worked out", wide,
       {"CURSOR 2, " + kShin + " + 3", "PRINT \"X\""}, Inputs({}),
       [](const ProgramRun& run) {
         sim::LcdModule lcd({});
         lcd.Replay(run.chip->ports().Changes());
         return lcd.Line(2) == "  X" ? "" : "line 2 holds \"" + lcd.Line(2) + "\"\n";
       }},
  };
  std::vector<FamilyRow> all_rows = rows;
  // The graphic LCD's pixel at y 10, x 20.
  auto graphic = std::make_shared<std::shared_ptr<sim::GraphicLcd>>();
  RunOptions graphic_options;
  graphic_options.setup = [graphic](sim::Chip& chip) {
    *graphic = std::make_shared<sim::GraphicLcd>(chip.ports(), sim::GraphicLcdWiring{});
  };
  all_rows.push_back({"PLOT's line while its column is worked out", {"1QC03"},
                      {"DECLARE LCD_TYPE GRAPHIC", "DECLARE LCD_DTPIN PORTD.0", "DECLARE LCD_RSPIN PORTC.0",
                       "DECLARE LCD_RWPIN PORTC.1", "DECLARE LCD_ENPIN PORTC.2", "DECLARE LCD_CS1PIN PORTC.3",
                       "DECLARE LCD_CS2PIN PORTC.4", "CLS", "PLOT 10, " + kShin + " + 20"},
                      graphic_options, [graphic](const ProgramRun&) -> std::string {
                        (*graphic)->Sync();
                        return (*graphic)->Pixel(20, 10) && !(*graphic)->Pixel(20, 0) ? "" : "no pixel at 20, 10\n";
                      }});
  // One byte comes: the second item times out after 30 ms.
  RunOptions uart_options = Until("TIMEDOUT", Inputs({}));
  uart_options.setup = [](sim::Chip& chip) {
    auto& rx = static_cast<sim::UartRx&>(chip.Attach(std::make_unique<sim::UartRx>(chip)));
    rx.Arrive('Q', 1000);
  };
  all_rows.push_back({"HRSIN's time-out while an element's index is worked out", wide,
                      {"HRSIN {30, TIMEDOUT}, AR[" + kShin + " + 1], B", "T = 9", "TIMEDOUT:", "T = T + 1"},
                      uart_options, [](const ProgramRun& run) -> std::string {
                        const uint64_t cycles = run.chip->Cycles();
                        if (run.Value("AR#1") != 'Q') return "the byte was not received\n";
                        return cycles >= 30'000 && cycles <= 33'000
                                   ? ""
                                   : "the time-out came at cycle " + std::to_string(cycles) + "\n";
                      }});
  for (const FamilyRow& row : all_rows) {
    for (const std::string& device : row.devices) {
      Lines body = {"DIM T AS BYTE", "T = 0"};
      body.insert(body.end(), row.body.begin(), row.body.end());
      const ProgramRun run = Run(Program(device, body), row.options);
      ASSERT_TRUE(run.Finished()) << device << ": " << row.name << "\n" << run.Report();
      EXPECT_EQ(row.check(run), "") << device << ": " << row.name << "\n" << body.back();
    }
  }
}

namespace {

// The bits of `times` transfers of the values, most significant first.
std::string Repeated(const std::vector<Sent>& sent, long times, bool msb_first) {
  std::string bits;
  for (long i = 0; i < times; ++i) bits += BitsOf(sent, msb_first);
  return bits;
}

}  // namespace

// Interrupts come at random instants while SHIFTOUT holds its mode and pins
// and keeps them aside around items that call the comparison and the
// division, and while a low-priority handler does the same: the handlers'
// own MIN, MAX and divisions (whose routines use the same work bytes) change
// nothing of what the interrupted statement sends.
TEST_F(HeldOperandsTest, InterruptsLeaveTheHeldModeAndPins) {
  const std::vector<Sent> main_items = {{12, 8}, {176, 12}, {9, 8}};
  const std::vector<Sent> low_items = {{9, 8}, {3, 8}};
  for (const std::string device : {"1QC03", "1QD04"}) {
    const bool core16 = device == "1QD04";
    Lines body = {"ON_INTERRUPT GOTO HI", "DIM N AS BYTE", "DIM HV AS WORD", "DIM HC AS WORD", "DIM LC AS WORD",
                  "HC = 0", "LC = 0", "HV = 0"};
    if (core16) body.insert(body.begin() + 1, {"ON_LOW_INTERRUPT GOTO LO", "RCON.7 = 1", "INTCON3 = $08"});
    body.insert(body.end(), {core16 ? "INTCON = $D0" : "INTCON = $90", "FOR N = 1 TO 30",
                             "SHIFTOUT PORTB.2, PORTB.3, MSBFIRST, [J MAX 12, W / 7\\12, J MIN 12]", "NEXT",
                             "INTCON = 0", "GOTO OVER", "HI:", "HV = W / 11 + (K MAX 3) + (J MIN 1)", "HC = HC + 1",
                             "INTCON.1 = 0", core16 ? "RETFIE" : "CONTEXT RESTORE"});
    if (core16) {
      body.insert(body.end(), {"LO:", "SHIFTOUT PORTC.0, PORTC.1, LSBFIRST, [J MIN 12, (W DIG 2) + 1]", "LC = LC + 1",
                               "INTCON3.0 = 0", "RETFIE"});
    }
    body.push_back("OVER:");
    RunOptions options;
    options.max_cycles = 20'000'000;
    options.setup = [core16](sim::Chip& chip) {
      chip.SetWatchdogEnabled(false);
      chip.Attach(std::make_unique<sim::InterruptSource>(chip, core16 ? "INT0IF" : "INTF", false, 300, 5));
      if (core16) chip.Attach(std::make_unique<sim::InterruptSource>(chip, "INT1IF", true, 900, 6));
    };
    const ProgramRun run = Run(Program(device, body), options);
    ASSERT_TRUE(run.Holds({{"HV", 112 + 6 + 1}})) << device;
    long high = 0, low = 0;
    for (const sim::Chip::TakenInterrupt& t : run.chip->Interrupts()) (t.low ? low : high) += 1;
    EXPECT_GT(high, 100) << device;
    EXPECT_TRUE(run.Holds({{"HC", high}, {"LC", low}})) << device;
    EXPECT_EQ(Text(sim::ShiftRegister(*run.chip, {'B', 2}, {'B', 3}, false).Sampled()),
              Repeated(main_items, 30, true))
        << device;
    if (core16) {
      EXPECT_GT(low, 20) << device;
      EXPECT_EQ(Text(sim::ShiftRegister(*run.chip, {'C', 0}, {'C', 1}, false).Sampled()),
                Repeated(low_items, low, false))
          << device;
    }
  }
}

namespace {

// Arrays parted between RAM banks, whose elements the 12-bit core reaches
// through Find@Address and the 14-bit core through put@array and get@array
// when the index is known only at run time; the 16-bit core reaches its
// arrays in one. On the 14-bit core the pad XZ moves XA up to the end of
// bank 0, and XQ moves XP up to the end of bank 1 (1QG07's bank 1 goes on
// to $FF and holds XP whole). A program with a handler starts its own
// variables further on, past the handler's save bytes: `pad` is then the
// smaller.
Lines PartedArrays(const std::string& device, int pad = 56) {
  if (device == "1QP16") return {"DIM XA[24] AS BYTE", "DIM XP[12] AS BYTE"};
  if (device == "1QD04") return {"DIM XA[24] AS BYTE", "DIM XP[24] AS BYTE"};
  const std::string xz = "DIM XZ[" + std::to_string(pad) + "] AS BYTE";
  if (device == "1QG07") return {xz, "DIM XA[24] AS BYTE", "DIM XP[24] AS BYTE"};
  return {xz, "DIM XA[24] AS BYTE", "DIM XQ[55] AS BYTE", "DIM XP[24] AS BYTE"};
}

// The bank of a RAM address: the 12-bit core's banks are 32 bytes apart,
// the 14-bit core's 128.
long BankOf(const std::string& device, long address) { return device == "1QP16" ? address / 32 : address / 128; }

class HeldElementTest : public ProgramTest {
 public:
  using ProgramTest::Run;
};

}  // namespace

// An element stored through an index worked out, with a value worked out,
// each calling routines (the comparison under MIN and MAX, DIG, a division,
// a multiply, the tables, READ, EREAD, a one-wire read), and read back the
// same way, also inside another element's index: whatever the one part's
// routines write, the other part's index, value or array address waits
// through them. With J = 9, K = 6, W = 1234, the DATA 5, 15, 21, the EEPROM
// 7, 17, 23, XP[2] = 101, XP[7] = 35, and the one-wire device answering 40,
// 159, 17.
TEST_F(HeldElementTest, AnElementAcrossBanksTakesItsValueWhateverItsIndexAndValueCall) {
  struct Row {
    bool core12;  // the forms exist on the 12-bit core (it has no DATA and no EEPROM)
    Lines statements;
    std::vector<std::pair<std::string, long>> expected;
  };
  const std::vector<Row> rows = {
      {true, {"XA[J MIN 2] = W / 10", "C = XA[J MIN 2] + (W DIG 0)"}, {{"XA#2", 123}, {"C", 127}}},
      {true, {"XA[K MAX 20] = J * 7", "C = XA[K MAX 20] / 9"}, {{"XA#20", 63}, {"C", 7}}},
      {true, {"XA[W DIG 1] = K MAX 200"}, {{"XA#3", 200}}},
      {true, {"XA[W / 100] = W DIG 2"}, {{"XA#12", 2}}},
      {true, {"XA[J * 2] = LOOKUP K, [1, 2, 3, 4, 5, 6, 77]"}, {{"XA#18", 77}}},
      {true,
       {"XA[LOOKUP J, [0, 1, 2, 3, 4, 5, 6, 7, 8, 21]] = LOOKDOWN J, [1, 5, 9]",
        "C = XA[LOOKUP J, [0, 1, 2, 3, 4, 5, 6, 7, 8, 21]] * 3"},
       {{"XA#21", 2}, {"C", 6}}},
      {false, {"XA[LOOKDOWN K, [0, 2, 4, 6]] = READ 2"}, {{"XA#3", 21}}},
      {false, {"XA[READ 1] = EREAD 2", "C = XA[READ 1] + EREAD 1"}, {{"XA#15", 23}, {"C", 40}}},
      {false, {"OWOUT PIN, 1, [$33]", "XA[EREAD 1] = (OREAD PIN, 0) + 1"}, {{"XA#17", 41}}},
      {true, {"OWOUT PIN, 1, [$33]", "XA[(OREAD PIN, 0) / 4] = (J MIN 5) * 3"}, {{"XA#10", 15}}},
      {true, {"XA[(W DIG 0) + ((J MIN 3) * 2)] = (J MIN 3) + (W / 7)"}, {{"XA#10", 179}}},
      {true,
       {"XA[(XP[J MIN 2]) - 90] = XP[K MAX 7] * 2", "C = XP[(XA[11] / 10)] + XA[(XP[7]) - 24]",
        "XP[(XA[J + 2] / 10) + 1] = XA[K + 5] + 1", "B = XP[(XA[J + 2] / 10)]"},
       {{"XA#11", 70}, {"C", 105}, {"XP#8", 71}, {"B", 35}}},
      {true, {"LOOKUP J, [1, 2, 3, 4, 5, 6, 7, 8, 9, 99], XA[K * 3]"}, {{"XA#18", 99}}},
      {false, {"RESTORE 1", "READ XA[W / 100]"}, {{"XA#12", 15}}},
      {true, {"OWOUT PIN, 1, [$33]", "OWIN PIN, 2, [XA[W / 100], XA[(J MIN 3) + 5]]"}, {{"XA#12", 40}, {"XA#8", 159}}},
  };
  for (const std::string device : {"1QP16", "1QG07", "1QN15", "1QC03", "1QD04"}) {
    const bool core12 = device == std::string("1QP16");
    bool near = false, far = false;  // an element stored in XA's first bank, in another
    for (const Row& row : rows) {
      if (core12 && !row.core12) continue;
      Lines statements = PartedArrays(device);
      if (!core12) statements.insert(statements.end(), {"DATA 5, 15, 21", "EDATA 7, 17, 23"});
      statements.insert(statements.end(), {"XP[2] = 101", "XP[7] = 35"});
      statements.insert(statements.end(), row.statements.begin(), row.statements.end());
      const OneWireRun r = RunOneWire(*this, device, statements, &HeldElementTest::Run);
      auto expected = row.expected;
      expected.emplace_back("T", 0);
      EXPECT_TRUE(r.run.Holds(expected)) << device << ": " << row.statements.back();
      EXPECT_TRUE(r.run.WroteOnlyMappedRam()) << device << ": " << row.statements.back();
      const std::optional<uint32_t> first = r.run.build.LabelValue("XA");
      for (const auto& [name, value] : row.expected) {
        const std::optional<uint32_t> element = r.run.build.LabelValue(name);
        if (!first || !element || name.rfind("XA#", 0) != 0) continue;
        (BankOf(device, *element) == BankOf(device, *first) ? near : far) = true;
      }
    }
    if (device != std::string("1QD04")) {
      EXPECT_TRUE(near && far) << device << ": XA should part between banks";
    }
  }
}

// An element given an element's value (or that value under DIG or REV)
// through an index worked out: the value waits in a work byte that the
// index's division, or the element it reads, uses too; it is kept aside
// meanwhile, and the element gets it. The arrays lie whole in one bank.
TEST_F(HeldOperandsTest, AnElementTakesAnElementsValueWhateverItsIndexWorksOut) {
  struct Row {
    std::string statement;
    std::vector<std::pair<std::string, long>> expected;
  };
  const std::vector<Row> rows = {
      {"AR[1 + J // 9] = AR[3]", {{"AR#1", 43}}},
      {"AR[0 + AR[0] // 13] = AR[2]", {{"AR#1", 42}}},
      {"AR[3 - J / 9] = AR[K MIN 0]", {{"AR#2", 40}}},
      {"AR[(W / 617) + 1] = AR[1] DIG 1", {{"AR#3", 4}}},
      {"AR[J // 4 + 2] = AR[0] REV 4", {{"AR#3", 1}}},
  };
  for (const std::string device : {"1QP16", "1QB02", "1QC03", "1QD04"}) {
    for (const Row& row : rows) {
      const ProgramRun run = Run(Program(device, {row.statement}));
      EXPECT_TRUE(run.Holds(row.expected)) << device << ": " << row.statement;
    }
  }
}

// The same stores and reads while an interrupt comes at random instants,
// hundreds of times, and its handler stores and reads elements of the other
// array through indexes and values that call the same routines (the
// comparison, DIG, a division, a multiply, a table): each side finds the
// elements it stored, and the main program's pass count in its values
// tells a value kept from before a pass.
TEST_F(HeldElementTest, AnInterruptStoringElementsLeavesTheMainProgramsStores) {
  for (const std::string device : {"1QG07", "1QC03", "1QD04"}) {
    const bool core16 = device == std::string("1QD04");
    Lines body = {"ON_INTERRUPT GOTO HI"};
    const Lines arrays = PartedArrays(device, 26);
    body.insert(body.end(), arrays.begin(), arrays.end());
    body.insert(body.end(),
                {"DIM N AS BYTE", "DIM E AS BYTE", "DIM HV AS BYTE", "DIM HC AS WORD", "HC = 0", "E = 0", "HV = 0",
                 "INTCON = $90", "FOR N = 1 TO 40", "XA[J MIN 2] = N * 3", "XA[K MAX 20] = (W DIG 1) + N",
                 "XA[(W / 100) + (N & 1)] = LOOKUP K, [1, 2, 3, 4, 5, 6, 77] + N",
                 "IF XA[J MIN 2] <> N * 3 THEN E = E + 1", "IF XA[(K * 3) + 2] <> N + 3 THEN E = E + 1",
                 "C = XA[(W / 100) + (N & 1)] - N", "IF C <> 77 THEN E = E + 1", "NEXT", "INTCON = 0",
                 "GOTO OVER", "HI:", "XP[(K MAX 5) + 10] = (W DIG 1) * J", "XP[W DIG 3] = LOOKDOWN J, [0, 5, 7, 9]",
                 "HV = XP[J + 7] + XP[J MIN (W / 1000)]", "HC = HC + 1", "INTCON.1 = 0",
                 core16 ? "RETFIE" : "CONTEXT RESTORE", "OVER:"});
    RunOptions options;
    options.max_cycles = 20'000'000;
    options.setup = [core16](sim::Chip& chip) {
      chip.SetWatchdogEnabled(false);
      chip.Attach(std::make_unique<sim::InterruptSource>(chip, core16 ? "INT0IF" : "INTF", false, 150, 7));
    };
    const ProgramRun run = Run(Program(device, body), options);
    const auto bank = [&](const std::string& name) { return BankOf(device, run.build.LabelValue(name).value_or(0)); };
    if (!core16) {
      EXPECT_NE(bank("XA#2"), bank("XA#20")) << device << ": XA should part between banks";
    }
    if (device == std::string("1QC03")) {
      EXPECT_NE(bank("XP#1"), bank("XP#16")) << device << ": XP should part between banks";
    }
    long taken = 0;
    if (run.chip) taken = static_cast<long>(run.chip->Interrupts().size());
    EXPECT_GT(taken, 100) << device;
    EXPECT_TRUE(run.Holds({{"E", 0}, {"XA#2", 120}, {"XA#20", 43}, {"XA#12", 117}, {"XA#13", 116},
                           {"XP#16", 27}, {"XP#1", 3}, {"HV", 30}, {"HC", taken}}))
        << device;
  }
}
