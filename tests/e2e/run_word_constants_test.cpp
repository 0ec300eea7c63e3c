// A negative constant that fits a word, written (-6, ~5) or named (SYMBOL K6
// = 0 - 6, -KP of KP = 6), is the word it makes wherever a statement takes a
// word, as W = -6 stores it: 65530 as a LOOKUPL or LOOKDOWNL entry or
// search value, a 16-bit count, a SERVO width, a SHIFTOUT value of more than
// 8 bits, a program memory address. Where a statement takes a byte (a
// LOOKUP entry) it is the low byte, 250, either way. A list item whose width
// decides its bytes (BUSOUT's) keeps the width it is written in, as a DATA
// item does: -300 is two bytes, as 0 - 300 and 300 are. Each program runs
// on the simulated chip; the expected values come from the words and bytes
// the constants make.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "devices/device_models.h"
#include "tests/e2e/program_run.h"
#include "tests/sim/bus_devices.h"

namespace {

using Lines = std::vector<std::string>;

// The named constants the programs use: K6 is -6, KC ~5 (-6), KP 6, KT -300.
const Lines kConstants = {"SYMBOL K6 = 0 - 6", "KC CON (~5)", "SYMBOL KP = 6", "SYMBOL KT = 0 - 300"};

// The word a negative number makes, as a word variable holds it.
long Word(long v) { return v & 0xFFFF; }

Lines Source(const std::string& device, const Lines& body) {
  Lines source = {"DEVICE " + device};
  source.insert(source.end(), kConstants.begin(), kConstants.end());
  source.insert(source.end(), body.begin(), body.end());
  source.push_back("END");
  return source;
}

// A 12-bit device with ports A and B and room for the tables' library.
const char* const kCores[] = {"1QP16", "1QC03", "1QD04"};

}  // namespace

// LOOKUPL and LOOKDOWNL entries and LOOKDOWNL's search value are words: a
// negative constant there is the word it makes, written and named alike
// (-6, K6, ~5, KC and -KP are all 65530). LOOKUP's entries and LOOKDOWN's
// search value keep the byte 250.
TEST_F(ProgramTest, TablesOfWordsTakeANegativeConstantAsTheWordItMakes) {
  struct Row {
    std::string statement;  // {D} stands for the row's own destination
    bool word;              // the destination is a word (else a byte)
    long expected;
  };
  const std::vector<Row> rows = {
      {"{D} = LOOKUPL 0, [-6, 7]", true, Word(-6)},
      {"{D} = LOOKUPL 1, [7, K6]", true, Word(-6)},
      {"LOOKUPL 0, [~5], {D}", true, Word(~5)},
      {"LOOKUPL 0, [-KP], {D}", true, Word(-6)},
      {"{D} = LOOKUPL 0, [KC]", true, Word(~5)},
      {"{D} = LOOKUPL 0, [~255]", true, Word(~255)},
      {"{D} = LOOKUPL 0, [-300]", true, Word(-300)},
      {"{D} = LOOKUPL 0, [-70000]", true, Word(-70000)},
      {"{D} = LOOKDOWNL 65530, [1, -6]", false, 1},
      {"{D} = LOOKDOWNL -6, [250, 65530]", false, 1},
      {"{D} = LOOKDOWNL K6, [250, 65530]", false, 1},
      {"{D} = LOOKDOWNL ~5, [250, KC]", false, 1},
      // V is 300: 65530 is the first entry greater.
      {"LOOKDOWNL V, > [-6, 2], {D}", false, 0},
      {"{D} = LOOKUP 0, [-6]", false, 250},
      {"{D} = LOOKUP 0, [K6]", false, 250},
      {"LOOKDOWN 250, [1, -6], {D}", false, 1},
  };
  for (const std::string device : kCores) {
    Lines body = {"DIM V AS WORD", "V = 300"};
    std::vector<std::pair<std::string, long>> expected;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::string d = "D" + std::to_string(i);
      std::string statement = rows[i].statement;
      statement.replace(statement.find("{D}"), 3, d);
      body.insert(body.end(), {"DIM " + d + (rows[i].word ? " AS WORD" : " AS BYTE"), d + " = 99", statement});
      expected.emplace_back(d, rows[i].expected);
    }
    const ProgramRun run = Run(Source(device, body));
    EXPECT_TRUE(run.Holds(expected)) << device;
  }
}

// The microsecond delays and SERVO's width count in 16 bits: PAUSEUS -6
// waits 65530 microseconds, as PAUSEUS K6, DELAYUS ~5 and PAUSEUS -KP do,
// and SERVO's pulse of -6 lasts 65530 (and the few cycles of the
// instructions around its delay). At 4 MHz a microsecond is a cycle.
TEST_F(ProgramTest, MicrosecondDelaysAndServoWidthsTakeTheWordANegativeConstantMakes) {
  struct Delay {
    std::string statement;
    long microseconds;
  };
  const std::vector<Delay> delays = {{"PAUSEUS -6", Word(-6)},   {"DELAYUS K6", Word(-6)}, {"PAUSEUS ~5", Word(~5)},
                                     {"DELAYUS -KP", Word(-6)}, {"PAUSEUS ~255", Word(~255)}};
  for (const std::string device : kCores) {
    for (const Delay& d : delays) {
      const long span = CyclesFromBeforeToAfter(*this, Source(device, {"BEFORE:", d.statement, "AFTER:"}),
                                                device + ": " + d.statement, 400'000);
      // To the few cycles the count's loads and the routine's call take: a
      // count off by tens of microseconds is seen.
      EXPECT_NEAR(span, d.microseconds, 8) << device << ": " << d.statement;
    }
    for (const std::string width : {"-6", "K6"}) {
      const ProgramRun run = Run(Source(device, {"SERVO PORTB.1, " + width}), {.max_cycles = 400'000});
      ASSERT_TRUE(run.Holds({})) << device << ": SERVO " << width;
      // The width, and the few instructions around the delay.
      const long pulse = FirstHighPulse(run, 'B', 1);
      EXPECT_GE(pulse, Word(-6)) << device << ": SERVO PORTB.1, " << width;
      EXPECT_LE(pulse, Word(-6) + 3) << device << ": SERVO PORTB.1, " << width;
    }
  }
}

// PAUSE and DELAYMS, SLEEP and COUNTER's period count in 16 bits too: their
// routines take the word -6 makes, high byte 255 and low byte 250 (a wait
// of 65 seconds or 18 hours, which the test does not sit through; the byte
// routines for counts below 256 are not called at all).
TEST_F(ProgramTest, LongDelaysAndCountPeriodsHandTheirRoutinesTheWord) {
  struct Row {
    std::string statement;
    std::string routine;  // the routine's label
    std::string high;     // the byte that takes the count's high byte, W its low byte; or
    std::string word;     // the word that takes the count
  };
  const std::vector<Row> rows = {
      {"PAUSE -6", "dly@w", "PP1H", ""},         {"DELAYMS K6", "dly@w", "PP1H", ""},
      {"PAUSE ~5", "dly@w", "PP1H", ""},         {"SLEEP -6", "dl@sw", "PP3H", ""},
      {"SLEEP -KP", "dl@sw", "PP3H", ""},        {"COUNT PORTB.3, -6, C", "c@nt", "", "PP1"},
      {"COUNTER PORTB.3, KC, C", "c@nt", "", "PP1"},
  };
  for (const std::string device : kCores) {
    for (const Row& row : rows) {
      const ProgramRun run = Run(Source(device, {"DIM C AS WORD", row.statement}), {.until = row.routine});
      ASSERT_TRUE(run.Finished()) << device << ": " << row.statement << "\n" << run.Report();
      const std::optional<long> count =
          row.word.empty() ? std::optional<long>(run.Value(row.high).value_or(-1) << 8 | run.chip->W()) : run.Value(row.word);
      EXPECT_EQ(count, Word(-6)) << device << ": " << row.statement;
    }
  }
}

// SHIFTOUT sends the word a negative constant makes where it sends more than
// 8 bits (-6\16 is 65530, its low 12 bits 0xFFA), its low byte in 8.
TEST_F(ProgramTest, ShiftoutOfMoreThanEightBitsSendsTheWordANegativeConstantMakes) {
  for (const std::string device : {"1QA01", "1QC03", "1QD04"}) {
    const std::string port = device == "1QA01" ? "GPIO" : "PORTB";
    const std::string shift = "SHIFTOUT " + port + ".2, " + port + ".3, MSBFIRST, [-6\\16, K6\\16, ~5\\12, -KP\\16, -6]";
    const ProgramRun run = Run(Source(device, {shift}));
    ASSERT_TRUE(run.Holds({})) << device;
    std::string expected;
    for (const auto& [value, bits] : std::vector<std::pair<long, int>>{
             {Word(-6), 16}, {Word(-6), 16}, {Word(~5), 12}, {Word(-6), 16}, {250, 8}}) {
      for (int i = bits - 1; i >= 0; --i) expected += ((value >> i) & 1) ? '1' : '0';
    }
    std::string sent;
    for (const bool b : sim::ShiftRegister(*run.chip, {'B', 2}, {'B', 3}, false).Sampled()) sent += b ? '1' : '0';
    EXPECT_EQ(sent, expected) << device << ": " << shift;
  }
}

// CWRITE's and CERASE's address is a word: -6 is 65530, past these devices'
// program memory, where CREAD -6 looks too. It never lands on the program's
// own words at 250, the low byte.
TEST_F(ProgramTest, ProgramMemoryAddressesTakeTheWordANegativeConstantMakes) {
  for (const std::string device : {"1QC03", "1QD04"}) {
    const bool core16 = device == "1QD04";
    for (const std::string address : {"-6", "K6", "~5"}) {
      Lines body = {"DIM R AS WORD", "DIM N AS WORD"};
      if (core16) body.push_back("CERASE " + address);
      body.insert(body.end(), {"CWRITE " + address + ", [1234]", "R = CREAD " + address, "N = CREAD K6"});
      const ProgramRun run = Run(Source(device, body));
      const long unwritten = core16 ? 0 : 0x3FFF;
      EXPECT_TRUE(run.Holds({{"R", unwritten}, {"N", unwritten}})) << device << ": " << address;
      sim::Chip loaded(*devices::FindDeviceModel(device));
      ASSERT_EQ(loaded.LoadHex(run.build.Lines(".HEX")), "");
      for (uint32_t at = 240; at < 260; ++at) {
        EXPECT_EQ(run.chip->ProgramWord(at), loaded.ProgramWord(at)) << device << ": " << address << " at " << at;
      }
    }
  }
}

namespace {

// A run with an I2C memory of `address_bytes` on the software bus's pins
// (PORTB.4 and PORTB.5, GPIO.0 and GPIO.1 on 1QA01) or behind the MSSP.
ProgramRun RunWithMemory(ProgramTest& test, const std::string& device, bool hardware, const Lines& body,
                         std::shared_ptr<sim::I2cMemory> memory) {
  const bool gpio = device == "1QA01";
  Lines with_pins = {"DECLARE SDA_PIN PORTB.4", "DECLARE SCL_PIN PORTB.5"};
  if (gpio) with_pins = {"DECLARE SDA_PIN PORTB.0", "DECLARE SCL_PIN PORTB.1"};
  if (hardware) with_pins.clear();
  with_pins.insert(with_pins.end(), body.begin(), body.end());
  RunOptions options;
  options.setup = [memory, hardware, gpio](sim::Chip& chip) {
    if (hardware) {
      chip.Attach(std::make_unique<sim::Mssp>(chip, *memory));
      return;
    }
    const sim::PinRef sda = gpio ? sim::PinRef{'G', 0} : sim::PinRef{'B', 4};
    const sim::PinRef scl = gpio ? sim::PinRef{'G', 1} : sim::PinRef{'B', 5};
    auto& pins = static_cast<sim::I2cPins&>(chip.Attach(std::make_unique<sim::I2cPins>(chip, *memory, sda, scl)));
    chip.ports().SetInputSource([&pins](char p, int b, uint64_t) { return pins.Level(p, b); });
  };
  return RunProgram(test, Source(device, with_pins), options);
}

}  // namespace

// BUSOUT and HBUSOUT send a constant item or address in the bytes of the
// width it is written in, as a DATA item takes it: -300 and KT (-300) are
// the word 65236, two bytes high first, as 0 - 300 and 300 are; -6 and K6
// one byte, 250. An address of -300 is two address bytes for a memory with
// two (4096 bytes: it lands at 65236 & 4095).
TEST_F(ProgramTest, BusItemsAndAddressesSendTheBytesOfTheWidthTheyAreWrittenIn) {
  struct Bus {
    std::string device;
    bool hardware;
  };
  const std::vector<Bus> buses = {{"1QA01", false}, {"1QC03", false}, {"1QD04", false}, {"1QC03", true}, {"1QD04", true}};
  for (const Bus& bus : buses) {
    const std::string out = bus.hardware ? "HBUSOUT" : "BUSOUT";
    const std::string in = bus.hardware ? "HBUSIN" : "BUSIN";
    const std::string what = bus.device + ": " + out;
    auto small = std::make_shared<sim::I2cMemory>();
    const ProgramRun items = RunWithMemory(*this, bus.device, bus.hardware,
                                           {out + " $A0, 5, [-300, KT, -6, K6, 0 - 300, 300]"}, small);
    ASSERT_TRUE(items.Holds({})) << what;
    const std::vector<int> bytes = {0xFE, 0xD4, 0xFE, 0xD4, 250, 250, 0xFE, 0xD4, 0x01, 0x2C};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      EXPECT_EQ(small->Cell(5 + static_cast<int>(i)), bytes[i]) << what << ": byte " << i;
    }
    auto large = std::make_shared<sim::I2cMemory>(0x50, 2);
    const ProgramRun addressed =
        RunWithMemory(*this, bus.device, bus.hardware,
                      {"DIM B AS BYTE", "DIM C AS BYTE", out + " $A0, -300, [7, 8]", "DELAYMS 1", in + " $A0, KT, [B, C]"},
                      large);
    EXPECT_TRUE(addressed.Holds({{"B", 7}, {"C", 8}})) << what;
    EXPECT_EQ(large->Cell(Word(-300) & 4095), 7) << what;
  }
}

// A named constant passed to a macro has the width its value is written in,
// as a number does: KT (-300) is a 16-bit number (NUM16), K6 (-6) an 8-bit
// one, so that a body that loads a word by the argument's kind loads 65236.
TEST_F(ProgramTest, NamedNegativeConstantsReachAMacroInTheWidthTheyAreWrittenIn) {
  for (const std::string device : {"1QA01", "1QC03", "1QD04"}) {
    const ProgramRun run = Run(Source(device, {"MACRO_PARAMS ON", "DIM R AS WORD", "DIM Q AS WORD", "SETW MACRO P1, P2",
                                               "@ if PRM_1 == NUM8", "@ movlw P1", "@ movwf P2", "@ clrf P2 + 1",
                                               "@ else", "@ movlw high (P1)", "@ movwf P2 + 1", "@ movlw low (P1)",
                                               "@ movwf P2", "@ endif", "ENDM", "SETW KT, _R", "SETW K6, _Q"}));
    EXPECT_TRUE(run.Holds({{"R", Word(-300)}, {"Q", 250}})) << device;
  }
}

// SEROUT's and SERIN's mode is a word: -250 is 65286, whose bit time is
// long, not the byte 6, whose bit time would be too short to build.
TEST_F(ProgramTest, SerialModesTakeTheWordANegativeConstantMakes) {
  for (const std::string device : {"1QC03", "1QD04"}) {
    for (const std::string mode : {"-250", "KM"}) {
      const ProgramRun run = Run(Source(device, {"SYMBOL KM = 0 - 250", "SEROUT PORTB.0, " + mode + ", [1]"}),
                                 {.max_cycles = 2'000'000});
      EXPECT_TRUE(run.Holds({})) << device << ": " << mode;
    }
  }
}
