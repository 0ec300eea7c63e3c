// Programs with the serial, shift-register, I2C, one-wire and tone
// statements, compiled by the kit and run on the simulated chip: the bits
// they put on their pins (timed in cycles), the bytes they take from a
// device driven by the test, and the values they store.
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/sim/bus_devices.h"
#include "tests/sim/serial_line.h"
#include "tests/sim/text_devices.h"

namespace {

using Lines = std::vector<std::string>;

Lines Program(const std::string& device, const Lines& body, int xtal = 4) {
  Lines source = {"DEVICE " + device, "DECLARE XTAL " + std::to_string(xtal)};
  source.insert(source.end(), body.begin(), body.end());
  source.push_back("END");
  return source;
}

// The first changes of a pin, for failure messages.
std::string ChangesText(const ProgramRun& run, char port, int bit) {
  std::string text = "--- pin " + std::string(1, port) + std::to_string(bit) + " (cycle level):";
  int shown = 0;
  for (const sim::PinChange& c : run.chip->ports().Changes(port, bit)) {
    if (++shown > 40) break;
    text += " " + std::to_string(c.cycle) + (c.output ? (c.level ? "H" : "L") : "i");
  }
  return text + "\n";
}

// One bit at 9600 baud at 4 MHz (a microsecond a cycle).
constexpr double kBit9600 = 104;

::testing::AssertionResult SentText(const ProgramRun& run, char port, int bit, const sim::SerialFormat& format,
                                    const std::string& expected) {
  if (!run.Finished()) return ::testing::AssertionFailure() << run.Report();
  const sim::SerialDecoding frames =
      sim::DecodeSerial(run.chip->ports().Changes(port, bit), format.bit_cycles, format.inverted);
  std::string problems;
  if (frames.Text() != expected) problems += "  sent \"" + frames.Text() + "\"\n";
  for (const sim::SerialByte& b : frames.bytes) {
    if (b.framing_error) problems += "  a frame without its stop bit at cycle " + std::to_string(b.cycle) + "\n";
  }
  // An edge a tenth of a bit away from its place: the bit time is wrong.
  if (static_cast<double>(frames.worst_edge_offset) > format.bit_cycles / 10) {
    problems += "  an edge " + std::to_string(frames.worst_edge_offset) + " cycles off its bit boundary\n";
  }
  if (problems.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n" << problems << ChangesText(run, port, bit) << run.Report();
}

}  // namespace

class RunSerialTest : public ProgramTest {};

// SEROUT's mode word: bits 0-12 the bit time in microseconds less 20, bit 14
// inverted levels (84: 9600 baud).
TEST_F(RunSerialTest, SeroutSendsFramesAtTheModesBitTime) {
  struct Row {
    const char* device;
    const char* mode;
    bool inverted;
    int xtal;
  };
  const Row rows[] = {{"1QB02", "84", false, 4},  {"1QB02", "16468", true, 4}, {"1QC03", "84", false, 4},
                      {"1QD04", "84", false, 4},  {"1QD04", "16468", true, 4}, {"1QB02", "84", false, 20},
                      {"1QD04", "84", false, 20}, {"1QD04", "396", false, 10}};
  for (const Row& row : rows) {
    const ProgramRun run =
        Run(Program(row.device, {"DIM B AS BYTE", "B = \"!\"", std::string("SEROUT PORTB.0, ") + row.mode + ", [\"Hi\", B, 13]"},
                    row.xtal));
    // The bit time in cycles: (mode + 20) microseconds, XTAL / 4 cycles each.
    const double bit = (std::stoi(row.mode) % 8192 + 20) * row.xtal / 4.0;
    EXPECT_TRUE(SentText(run, 'B', 0, {bit, row.inverted}, "Hi!\r"))
        << row.device << " mode " << row.mode << " XTAL " << row.xtal;
  }
}

namespace {

// A program that receives, with the bytes driven onto PORTB.1 (GPIO.1) from
// cycle 2000 on; "" drives nothing (the line idles).
struct ReceiveRow {
  const char* name;
  const char* device;
  Lines body;
  std::string input;
  bool inverted;
  std::vector<std::pair<std::string, long>> expected;
  uint64_t max_cycles = 200'000;
};

ProgramRun RunReceiving(ProgramTest& test, const ReceiveRow& row,
                        ProgramRun (ProgramTest::*run)(const Lines&, const RunOptions&)) {
  const sim::SerialSource source(row.input, {kBit9600, row.inverted}, 2000);
  RunOptions options;
  options.max_cycles = row.max_cycles;
  options.setup = [source](sim::Chip& chip) {
    chip.ports().SetInputSource([source](char port, int bit, uint64_t cycle) -> std::optional<bool> {
      // GPIO is 'G' to the input source; its PORTB name reaches the same pins.
      if ((port == 'B' || port == 'G') && bit == 1) return source.Level(cycle);
      return std::nullopt;
    });
  };
  return (test.*run)(Program(row.device, row.body), options);
}

// Jumps to TIMEDOUT set T to 1; the other variables keep what arrived.
Lines WithTimeoutLabel(Lines body) {
  body.insert(body.begin(), {"DIM T AS BYTE", "T = 0"});
  body.insert(body.end(), {"GOTO DONE", "TIMEDOUT:", "T = 1", "DONE:"});
  return body;
}

}  // namespace

class RunSerialReceive : public ProgramTest {
 public:
  using ProgramTest::Run;
};

TEST_F(RunSerialReceive, SerinAndRsinTakeTheBytesDrivenOntoThePin) {
  const Lines rsin_true = {"DECLARE RSIN_PIN PORTB.1", "DECLARE RSIN_MODE TRUE", "DECLARE SERIAL_BAUD 9600",
                           "DECLARE RSIN_TIMEOUT 5"};
  auto with = [](Lines head, const Lines& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  const std::vector<ReceiveRow> rows = {
      {"SERIN true", "1QB02", {"DIM A AS BYTE", "DIM B AS BYTE", "SERIN PORTB.1, 84, [A, B]"}, "Hi", false,
       {{"A", 'H'}, {"B", 'i'}}},
      {"SERIN inverted, WAIT and STR", "1QC03",
       {"DIM A[2] AS BYTE", "DIM B AS BYTE", "SERIN PORTB.1, 16468, [WAIT(\"OK\"), STR A, B]"}, "OxOKabc", true,
       {{"A#0", 'a'}, {"A#1", 'b'}, {"B", 'c'}}},
      {"SERIN with a time-out that a byte beats", "1QB02",
       WithTimeoutLabel({"DIM A AS BYTE", "SERIN PORTB.1, 84, 50, TIMEDOUT, [A]"}), "Z", false, {{"A", 'Z'}, {"T", 0}}},
      {"SERIN timed out", "1QB02", WithTimeoutLabel({"DIM A AS BYTE", "A = 7", "SERIN PORTB.1, 84, 5, TIMEDOUT, [A]"}),
       "", false, {{"A", 7}, {"T", 1}}},
      {"RSIN true", "1QB02", with(rsin_true, {"DIM A AS BYTE", "DIM W AS WORD", "RSIN A, W"}), "Ok", false,
       {{"A", 'O'}, {"W", 'k'}}},
      {"RSIN inverted", "1QC03", {"DIM A AS BYTE", "RSIN A"}, "%", true, {{"A", '%'}}},
      {"RSIN on the 12-bit core", "1QA01", with(rsin_true, {"DIM A AS BYTE", "RSIN WAIT(\"a\"), A"}), "ab", false,
       {{"A", 'b'}}},
      {"SERIN on the 16-bit core", "1QD04",
       WithTimeoutLabel({"DIM A AS BYTE", "DIM B AS BYTE", "SERIN PORTB.1, 16468, 50, TIMEDOUT, [A, B]"}), "Hi", true,
       {{"A", 'H'}, {"B", 'i'}, {"T", 0}}},
      {"SERIN timed out on the 16-bit core", "1QD04",
       WithTimeoutLabel({"DIM A AS BYTE", "SERIN PORTB.1, 84, 5, TIMEDOUT, [A]"}), "", false, {{"T", 1}}},
      {"RSIN on the 16-bit core", "1QD04", with(rsin_true, {"DIM A AS BYTE", "DIM B AS BYTE", "RSIN A, B"}), "Ok",
       false, {{"A", 'O'}, {"B", 'k'}}},
      {"RSIN timed out on the 16-bit core", "1QD04",
       with(rsin_true, WithTimeoutLabel({"DIM A AS BYTE", "RSIN {TIMEDOUT}, A"})), "", false, {{"T", 1}}},
      {"RSIN timed out", "1QB02", with(rsin_true, WithTimeoutLabel({"DIM A AS BYTE", "RSIN {TIMEDOUT}, A"})), "",
       false, {{"T", 1}}},
      {"RSIN timed out on the 12-bit core", "1QA01",
       with(rsin_true, WithTimeoutLabel({"DIM A AS BYTE", "RSIN {TIMEDOUT}, A"})), "", false, {{"T", 1}}},
  };
  for (const ReceiveRow& row : rows) {
    const ProgramRun run = RunReceiving(*this, row, &RunSerialReceive::Run);
    EXPECT_TRUE(run.Holds(row.expected)) << row.name;
    // The time-outs are 5 ms, 5000 cycles at 4 MHz: the count is loaded
    // on every core.
    if (row.input.empty()) {
      EXPECT_GT(run.result.cycles, 5'000u) << row.name << run.Report();
      EXPECT_LT(run.result.cycles, 8'000u) << row.name;
    }
  }
}

TEST_F(RunSerialReceive, HrsinTakesTheUartsBytesOrTimesOut) {
  struct Row {
    const char* name;
    std::vector<uint8_t> bytes;
    std::vector<std::pair<std::string, long>> expected;
  };
  const Lines body = WithTimeoutLabel({"DIM A AS BYTE", "DIM B AS BYTE", "DIM ARR[2] AS BYTE", "A = 9",
                                       "HRSIN {5, TIMEDOUT}, A, STR ARR, B"});
  for (const Row& row : {Row{"four bytes", {'a', 'b', 'c', 'd'}, {{"A", 'a'}, {"ARR#0", 'b'}, {"ARR#1", 'c'}, {"B", 'd'}, {"T", 0}}},
                         Row{"none", {}, {{"A", 9}, {"T", 1}}}}) {
    RunOptions options;
    options.setup = [&row](sim::Chip& chip) {
      auto& rx = static_cast<sim::UartRx&>(chip.Attach(std::make_unique<sim::UartRx>(chip)));
      for (size_t i = 0; i < row.bytes.size(); ++i) rx.Arrive(row.bytes[i], 3000 + 1500 * i);
    };
    for (const char* device : {"1QC03", "1QD04"}) {
      const ProgramRun run = Run(Program(device, body), options);
      EXPECT_TRUE(run.Holds(row.expected)) << device << ": " << row.name;
    }
  }
}

namespace {

// The bits of a value as a shift register sees them, first bit first.
std::vector<bool> Bits(int value, int count, bool msb_first) {
  std::vector<bool> bits;
  for (int i = 0; i < count; ++i) bits.push_back((value >> (msb_first ? count - 1 - i : i)) & 1);
  return bits;
}

std::vector<bool> Join(std::vector<bool> a, const std::vector<bool>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::string BitsText(const std::vector<bool>& bits) {
  std::string text;
  for (bool b : bits) text += b ? '1' : '0';
  return text;
}

}  // namespace

class RunShiftTest : public ProgramTest {};

// SHIFTOUT's modes: bit 0 most significant bit first, bit 2 clock idle high.
TEST_F(RunShiftTest, ShiftoutSendsTheBitsInTheModesOrderAndClock) {
  struct Mode {
    const char* word;
    bool msb_first, idle_high;
  };
  const Mode modes[] = {{"LSBFIRST", false, false}, {"MSBFIRST", true, false}, {"LSBFIRST_H", false, true},
                        {"MSBFIRST_H", true, true}};
  for (const char* device : {"1QB02", "1QA01", "1QD04"}) {
    for (const Mode& mode : modes) {
      const std::string port = std::string(device) == "1QA01" ? "GPIO" : "PORTB";
      const std::string shift = "SHIFTOUT " + port + ".2, " + port + ".3, " + mode.word + ", [$A5, W\\12]";
      const ProgramRun run = Run(Program(device, {"DIM W AS WORD", "W = $9C3", shift}));
      ASSERT_TRUE(run.Holds({})) << shift;
      const sim::ShiftRegister seen(*run.chip, {'B', 2}, {'B', 3}, mode.idle_high);
      const std::vector<bool> expected = Join(Bits(0xA5, 8, mode.msb_first), Bits(0x9C3, 12, mode.msb_first));
      EXPECT_EQ(BitsText(seen.Sampled()), BitsText(expected)) << device << ": " << shift;
      // The clock rests at its idle level after the transfer.
      EXPECT_EQ(run.chip->ports().Level('B', 3), mode.idle_high) << device << ": " << shift;
    }
  }
}

// SHIFTIN's modes: bit 0 least significant bit first, bit 1 sample after
// the clock pulse, bit 2 clock idle high. The device presents its bits in
// the mode's order: before the first pulse and after each pulse (PRE), or
// after each pulse's leading edge (POST).
TEST_F(RunShiftTest, ShiftinTakesTheBitsInTheModesOrder) {
  const char* modes[] = {"MSBPRE", "LSBPRE", "MSBPOST", "LSBPOST", "MSBPRE_H", "LSBPRE_H", "MSBPOST_H", "LSBPOST_H"};
  for (const char* device : {"1QB02", "1QA01", "1QD04"}) {
    const bool gpio = std::string(device) == "1QA01";
    const std::string port = gpio ? "GPIO" : "PORTB";
    for (int mode = 0; mode < 8; ++mode) {
      const bool lsb_first = mode & 1, post = mode & 2, idle_high = mode & 4;
      const std::string pins = port + ".2, " + port + ".3, " + modes[mode];
      const Lines body = {"DIM B AS BYTE", "DIM W AS WORD", "DIM C AS BYTE", "DIM ARR[3] AS BYTE", "DIM I AS BYTE",
                          "I = 2", "SHIFTIN " + pins + ", [B, W\\12, ARR[I]\\4]", "C = SHIFTIN " + pins + ", 5"};
      RunOptions options;
      options.setup = [&](sim::Chip& chip) {
        auto shift = std::make_shared<sim::ShiftRegister>(chip, sim::PinRef{gpio ? 'G' : 'B', 2},
                                                          sim::PinRef{'B', 3}, idle_high);
        shift->Present(Join(Join(Join(Bits(0xC6, 8, !lsb_first), Bits(0xA53, 12, !lsb_first)),
                                 Bits(0x9, 4, !lsb_first)),
                            Bits(0x15, 5, !lsb_first)),
                       post);
        chip.ports().SetInputSource(
            [shift](char p, int b, uint64_t cycle) { return shift->Level(p, b, cycle); });
      };
      const ProgramRun run = Run(Program(device, body), options);
      EXPECT_TRUE(run.Holds({{"B", 0xC6}, {"W", 0xA53}, {"ARR#2", 9}, {"C", 0x15}})) << device << " " << modes[mode];
      EXPECT_EQ(run.chip->ports().Level('B', 3), idle_high) << device << " " << modes[mode];
    }
  }
}

class RunBusTest : public ProgramTest {};

namespace {

// Writes three bytes at address 5 and reads them back in three ways.
Lines I2cProgram(const std::string& out, const std::string& in) {
  return {"DIM A AS BYTE",
          "DIM B AS BYTE",
          "DIM W AS WORD",
          "DIM ARR[2] AS BYTE",
          "DIM X AS BYTE",
          out + " $A0, 5, [$11, \"AB\"]",
          "DELAYMS 1",
          in + " $A0, 5, [A, W]",
          in + " $A0, 6, [STR ARR]",
          "X = " + in + " $A0, 7"};
}

const std::vector<std::pair<std::string, long>> kI2cValues = {
    {"A", 0x11}, {"W", 0x4142}, {"ARR#0", 'A'}, {"ARR#1", 'B'}, {"X", 'B'}};

}  // namespace

TEST_F(RunBusTest, SoftwareI2cWritesAndReadsTheMemory) {
  struct Row {
    const char* device;
    sim::PinRef sda, scl;
    Lines pins;
  };
  const Row rows[] = {
      {"1QB02", {'A', 0}, {'A', 1}, {"DECLARE SDA_PIN PORTA.0", "DECLARE SCL_PIN PORTA.1"}},
      {"1QC03", {'B', 4}, {'B', 5}, {"DECLARE SDA_PIN PORTB.4", "DECLARE SCL_PIN PORTB.5"}},
      {"1QA01", {'G', 0}, {'G', 1}, {"DECLARE SDA_PIN PORTB.0", "DECLARE SCL_PIN PORTB.1"}},
      {"1QD04", {'B', 4}, {'B', 5}, {"DECLARE SDA_PIN PORTB.4", "DECLARE SCL_PIN PORTB.5"}},
  };
  for (const Row& row : rows) {
    Lines body = row.pins;
    const Lines program = I2cProgram("BUSOUT", "BUSIN");
    body.insert(body.end(), program.begin(), program.end());
    auto memory = std::make_shared<sim::I2cMemory>();
    RunOptions options;
    options.setup = [&](sim::Chip& chip) {
      auto& pins = static_cast<sim::I2cPins&>(chip.Attach(std::make_unique<sim::I2cPins>(chip, *memory, row.sda, row.scl)));
      chip.ports().SetInputSource([&pins](char p, int b, uint64_t) { return pins.Level(p, b); });
    };
    const ProgramRun run = Run(Program(row.device, body), options);
    EXPECT_TRUE(run.Holds(kI2cValues)) << row.device;
    EXPECT_EQ(memory->Cell(5), 0x11) << row.device;
    EXPECT_EQ(memory->Cell(7), 'B') << row.device;
  }
}

TEST_F(RunBusTest, HardwareI2cThroughTheMssp) {
  auto memory = std::make_shared<sim::I2cMemory>();
  RunOptions options;
  options.setup = [&](sim::Chip& chip) { chip.Attach(std::make_unique<sim::Mssp>(chip, *memory)); };
  for (const char* device : {"1QC03", "1QD04"}) {
    memory = std::make_shared<sim::I2cMemory>();
    const ProgramRun run = Run(Program(device, I2cProgram("HBUSOUT", "HBUSIN")), options);
    EXPECT_TRUE(run.Holds(kI2cValues)) << device;
    EXPECT_EQ(memory->Cell(6), 'A') << device;
  }
}

class RunOneWireTest : public ProgramTest {};

TEST_F(RunOneWireTest, ResetsWritesAndReadsTheDevice) {
  struct Row {
    const char* name;
    Lines statements;  // PIN stands for the pin
    bool present;
    std::vector<std::pair<std::string, long>> expected;
    int resets;
    std::vector<uint8_t> received;
  };
  const Row rows[] = {
      {"a command, then two bytes read with a reset after",
       {"OWOUT PIN, 1, [$33]", "OWIN PIN, 2, TIMEDOUT, [A, B]"}, true, {{"A", 0x28}, {"B", 0x9F}, {"T", 0}}, 2, {0x33}},
      {"no device answers the reset", {"OWOUT PIN, 1, TIMEDOUT, [$33]"}, false, {{"T", 1}}, 1, {}},
      // Mode 0 asks for no reset, also with a label: the pin's mask left in
      // W must not reach the reset routine as the mode.
      {"mode 0 with a label", {"OWOUT PIN, 0, TIMEDOUT, [$CC, 1 + 2]"}, true, {{"T", 0}}, 0, {0xCC, 3}},
  };
  for (const char* device : {"1QB02", "1QA01", "1QC03", "1QD04"}) {
    const bool gpio = std::string(device) == "1QA01";
    for (const Row& row : rows) {
      Lines body = {"DIM A AS BYTE", "DIM B AS BYTE"};
      for (std::string statement : row.statements) {
        statement.replace(statement.find("PIN"), 3, gpio ? "GPIO.0" : "PORTA.0");
        body.push_back(statement);
      }
      sim::OneWireDevice* one_wire = nullptr;
      RunOptions options;
      options.setup = [&](sim::Chip& chip) {
        one_wire = &static_cast<sim::OneWireDevice&>(
            chip.Attach(std::make_unique<sim::OneWireDevice>(chip, sim::PinRef{gpio ? 'G' : 'A', 0}, 1.0)));
        one_wire->SetPresent(row.present);
        one_wire->SetReply(0x33, {0x28, 0x9F});
        chip.ports().SetInputSource([one_wire](char p, int b, uint64_t) { return one_wire->Level(p, b); });
      };
      const ProgramRun run = Run(Program(device, WithTimeoutLabel(body)), options);
      EXPECT_TRUE(run.Holds(row.expected)) << device << ": " << row.name;
      EXPECT_EQ(one_wire->Resets(), row.resets) << device << ": " << row.name;
      EXPECT_EQ(one_wire->Received(), row.received) << device << ": " << row.name;
    }
  }
}

class SerialBuildTest : public ProgramTest {};

// Each family's statements build (compile and assemble) on each kind of
// device that has them: one code page, four pages and banks, the 12-bit
// core (whose library must fit its first 256 words) and the 16-bit core.
TEST_F(SerialBuildTest, StatementsAssembleOnEveryCore) {
  struct Group {
    const char* name;
    std::vector<std::string> devices;
    Lines body;
  };
  const Lines declarations = {"DIM A AS BYTE", "DIM W AS WORD", "DIM ARR[4] AS BYTE"};
  const std::vector<Group> groups = {
      {"serial", {"1QB02", "1QC03", "1QD04"},
       {"SEROUT PORTB.0, 84, [\"Hi\", A, 13]", "SERIN PORTB.1, 84, 100, DONE, [WAIT(\"it's\"), A, STR ARR\\2]",
        "SEROUT PORTB.0\\PORTB.2, 16468, 2, 100, DONE, [A]", "RSIN {DONE}, A, W", "STR ARR = \"AB\", A, 1"}},
      {"hardware serial", {"1QC03", "1QD04"}, {"HRSIN {100, DONE}, A, STR ARR\\2"}},
      {"RSIN", {"1QA01"}, {"RSIN {DONE}, A, WAIT(\"a\")"}},
      {"shift", {"1QB02", "1QC03", "1QA01", "1QD04"},
       {"SHIFTOUT PORTB.2, PORTB.3, MSBFIRST_H, [A, W\\12]", "SHIFTIN PORTB.2, PORTB.3, LSBPOST, [A, W\\12]",
        "A = SHIFTIN PORTB.2, PORTB.3, MSBPRE, 4"}},
      {"software I2C", {"1QB02", "1QC03", "1QA01", "1QD04"},
       {"BUSOUT $A0, 5, [A, \"AB\"]", "BUSIN $A0, 5, [A, W]", "A = BUSIN $A0, 6"}},
      {"hardware I2C", {"1QC03", "1QD04"},
       {"HBUSOUT $A0, 5, [A, STR ARR\\2]", "HBUSIN $A0, 5, [A, W]", "A = HBUSIN $A0, 6"}},
      {"one-wire", {"1QB02", "1QC03", "1QA01", "1QD04"}, {"OWOUT PORTB.1, 1, DONE, [$CC, A]", "OWIN PORTB.1, 2, [A, W]"}},
      {"SOUND", {"1QB02", "1QC03", "1QA01", "1QD04"}, {"SOUND PORTB.4, [A, 10, 0, 5]"}},
      {"FREQOUT and DTMFOUT", {"1QB02", "1QC03", "1QD04"},
       {"FREQOUT PORTB.4, 100, 440", "FREQOUT PORTB.4, 100, 697, 1209", "DTMFOUT PORTB.4, [1, A]"}},
  };
  for (const Group& group : groups) {
    for (const std::string& device : group.devices) {
      Lines source = {"DEVICE " + device};
      source.insert(source.end(), declarations.begin(), declarations.end());
      source.insert(source.end(), group.body.begin(), group.body.end());
      source.insert(source.end(), {"DONE:", "END"});
      const KitRun run = Build(source);
      EXPECT_TRUE(run.ReportSaysSuccess()) << group.name << " on " << device << "\n" << run.Dump();
    }
  }
}

// Numbers go through the character dispatcher to SEROUT's routine: BPFH's
// bit 5 (4 with a flow pin, 3 with a time-out too) selects it.
TEST_F(RunSerialTest, SeroutNumberItems) {
  KnownGaps gaps;
  for (const char* device : {"1QB02", "1QC03", "1QD04"}) {
    for (const char* pins : {"PORTB.0", "PORTB.0\\PORTB.2", "PORTB.0\\PORTB.2, 84, 100, DONE"}) {
      const bool timed = std::string(pins).find("DONE") != std::string::npos;
      const std::string head = "SEROUT " + std::string(pins) + (timed ? "" : ", 84");
      // A sign applies to the byte as a byte: -B is 256 - B.
      const ProgramRun run =
          Run(Program(device, {"DIM W AS WORD", "DIM B AS BYTE", "W = 1234", "B = 1",
                               head + ", [DEC W, \" \", HEX2 171, \"-\", BIN4 5, \" \", DEC -B, \" \", HEX ~B]",
                               "DONE:"}));
      TWV_CHECK_ROW(gaps, std::string(device) + ": " + head, "",
                    SentText(run, 'B', 0, {kBit9600, false}, "1234 AB-0101 255 00FE"));
    }
  }
  TWV_SKIP_IF_GAPS(gaps);
}

// The mode's bit 13 replaces the eighth data bit by an even parity bit;
// bit 15 drives the line only for a space and releases it for a mark (the
// test's pull-up then raises it). A flow pin must read active (low) before
// SEROUT sends, within the time-out.
TEST_F(RunSerialTest, SeroutParityOpenOutputAndFlowControl) {
  struct Row {
    const char* name;
    const char* statement;
    bool flow_active;
    std::string sent;
    long timed_out;
  };
  const Row rows[] = {
      {"parity", "SEROUT PORTB.0, 8276, [\"AC\"]", true, "A\xC3", 0},
      {"open output", "SEROUT PORTB.0, 32852, [\"Ok\"]", true, "Ok", 0},
      {"flow pin active", "SEROUT PORTB.0\\PORTB.2, 84, 5, TIMEDOUT, [\"Go\"]", true, "Go", 0},
      {"flow pin inactive", "SEROUT PORTB.0\\PORTB.2, 84, 5, TIMEDOUT, [\"Go\"]", false, "", 1},
  };
  for (const char* device : {"1QB02", "1QD04"}) {
    for (const Row& row : rows) {
      RunOptions options;
      options.setup = [&row](sim::Chip& chip) {
        chip.ports().SetInput('B', 0, true);
        chip.ports().SetInput('B', 2, !row.flow_active);
      };
      const ProgramRun run = Run(Program(device, WithTimeoutLabel({row.statement})), options);
      EXPECT_TRUE(run.Holds({{"T", row.timed_out}})) << device << ": " << row.name;
      EXPECT_TRUE(SentText(run, 'B', 0, {kBit9600, false}, row.sent)) << device << ": " << row.name;
    }
  }
}

// SERIN in parity mode: bit 7 of a byte with the right parity is cleared;
// a wrong parity jumps to the parity label. With a flow pin the receiver
// holds it active (low) while it waits for the byte.
TEST_F(RunSerialReceive, SerinParityAndFlowPin) {
  const Lines parity = WithTimeoutLabel(
      {"DIM A AS BYTE", "DIM P AS BYTE", "P = 0", "SERIN PORTB.1, 8276, BADPARITY, [A]", "GOTO DONE", "BADPARITY:",
       "P = 1"});
  const std::vector<ReceiveRow> rows = {
      {"right parity", "1QB02", parity, "\xC3", false, {{"A", 'C'}, {"P", 0}}},
      {"wrong parity", "1QB02", parity, "C", false, {{"P", 1}}},
      {"right parity", "1QD04", parity, "\xC3", false, {{"A", 'C'}, {"P", 0}}},
      {"wrong parity", "1QD04", parity, "C", false, {{"P", 1}}},
      {"flow pin", "1QC03", {"DIM A AS BYTE", "SERIN PORTB.1\\PORTB.3, 84, [A]"}, "Z", false, {{"A", 'Z'}}},
      {"flow pin", "1QD04", {"DIM A AS BYTE", "SERIN PORTB.1\\PORTB.3, 84, [A]"}, "Z", false, {{"A", 'Z'}}},
  };
  for (const ReceiveRow& row : rows) {
    const ProgramRun run = RunReceiving(*this, row, &RunSerialReceive::Run);
    EXPECT_TRUE(run.Holds(row.expected)) << row.device << ": " << row.name;
    if (std::string(row.name) != "flow pin") continue;
    // Active while receiving, back to idle after.
    const std::vector<sim::PinChange> flow = run.chip->ports().Changes('B', 3);
    ASSERT_GE(flow.size(), 2u) << row.device;
    EXPECT_FALSE(flow[flow.size() - 2].level) << row.device;
    EXPECT_TRUE(flow.back().level) << row.device;
  }
}

// Every serial time-out and pause lasts what the program says, within 3 %,
// at every crystal the kit offers and on every core: the cycles from the
// statement's start to the label after it, against the milliseconds given.
TEST_F(RunSerialReceive, TimeOutsAndPausesLastWhatTheySay) {
  struct Form {
    const char* name;
    std::vector<std::string> devices;
    Lines body;         // runs from START to DONE
    double ms;          // how long that takes
    bool flow_active;   // PORTB.1 held high (a SEROUT flow pin that says wait)
  };
  // One frame of 10 bits at 9600 baud.
  const double frame_ms = 10 * 104.0 / 1000;
  const std::vector<Form> forms = {
      {"RSIN_TIMEOUT", {"1QA01", "1QC03", "1QD04"},
       {"DECLARE RSIN_TIMEOUT 30", "START:", "RSIN {DONE}, A"}, 30, false},
      {"SERIN time-out", {"1QC03", "1QD04"}, {"START:", "SERIN PORTB.1, 16468, 30, DONE, [A]"}, 30, false},
      {"SEROUT flow time-out", {"1QC03", "1QD04"}, {"START:", "SEROUT PORTB.0\\PORTB.1, 84, 30, DONE, [65]"}, 30,
       true},
      {"HRSIN time-out", {"1QC03", "1QD04"}, {"START:", "HRSIN {30, DONE}, A"}, 30, false},
      {"SEROUT pace", {"1QC03", "1QD04"}, {"START:", "SEROUT PORTB.0, 84, 30, [65]"}, 30 + frame_ms, false},
      {"RSOUT_PACE", {"1QA01", "1QC03", "1QD04"}, {"DECLARE RSOUT_PACE 20000", "START:", "RSOUT 65"},
       20 + frame_ms, false},
  };
  for (const int xtal : {4, 8, 10, 12, 16, 20, 24}) {
    for (const Form& form : forms) {
      for (const std::string& device : form.devices) {
        // The 12-bit library's delays go up to 20 MHz.
        if (device == "1QA01" && xtal > 20) continue;
        Lines body = {"DIM A AS BYTE"};
        for (std::string line : form.body) {
          const size_t at = line.find("PORTB.1");
          if (device == "1QA01" && at != std::string::npos) line.replace(at, 7, "GPIO.1");
          body.push_back(line);
        }
        body.push_back("DONE:");
        RunOptions options;
        options.until = "START";
        if (form.flow_active) options.setup = [](sim::Chip& chip) { chip.ports().SetInput('B', 1, true); };
        const ProgramRun run = Run(Program(device, body, xtal), options);
        const std::string row = std::string(form.name) + " on " + device + " at XTAL " + std::to_string(xtal);
        ASSERT_TRUE(run.Finished()) << row << run.Report();
        const uint64_t start = run.result.cycles;
        const std::optional<uint32_t> done = run.build.LabelValue("DONE");
        ASSERT_TRUE(done.has_value()) << row;
        const sim::RunResult end = run.chip->Run(static_cast<uint64_t>(form.ms * 2000 * xtal / 4), {*done});
        ASSERT_TRUE(end.Reached()) << row << ": " << end.Describe();
        const double ms = static_cast<double>(end.cycles - start) * 4 / xtal / 1000;
        EXPECT_NEAR(ms, form.ms, form.ms * 0.03) << row;
      }
    }
  }
}

// Every constant the library writes for a crystal fits the instruction that
// takes it: the serial, pause and timing routines of each core assembled
// with the assembler's warnings on give no "out of range" warning, at every
// crystal the kit offers.
TEST_F(SerialBuildTest, LibraryConstantsFitTheirInstructionsAtEveryCrystal) {
  struct Target {
    const char* device;
    int core;
    bool uart;
    bool lcd;
  };
  const Target targets[] = {{"1QA01", 12, false, false}, {"1QP16", 12, false, true}, {"1QB02", 14, false, true},
                            {"1QN15", 14, true, true},   {"1QC03", 14, true, true},  {"RQN13", 14, false, false},
                            {"1QD04", 18, true, true}};
  for (const Target& t : targets) {
    const bool gpio = std::string(t.device) == "1QA01" || std::string(t.device) == "RQN13";
    const std::string in = gpio ? "GPIO.1" : "PORTB.1", out = gpio ? "GPIO.0" : "PORTB.0";
    Lines body = {"DIM A AS BYTE", "DIM W AS WORD", "DECLARE RSOUT_PACE 20000", "RSIN {DONE}, A", "RSOUT A",
                  "DELAYMS 5", "DELAYUS 50"};
    // The 12-bit library must fit the first 256 words: PRINT or the pulse
    // timers.
    if (t.lcd) body.push_back("PRINT A");
    if (!t.lcd || t.core != 12) body.insert(body.end(), {"W = PULSIN " + in + ", 1", "W = RCTIME " + in + ", 1"});
    if (t.core != 12) {
      body.insert(body.end(), {"SERIN " + in + ", 84, 30, DONE, [A]", "SEROUT " + out + "\\" + in + ", 84, 30, 30, DONE, [A]",
                               "SEROUT " + out + ", 84, [A]", "COUNT " + in + ", 10, W"});
    }
    if (t.uart) body.insert(body.end(), {"HRSIN {30, DONE}, A", "HRSOUT A"});
    body.push_back("DONE:");
    for (const int xtal : {4, 8, 10, 12, 16, 20, 24}) {
      // The 12-bit library's delays go up to 20 MHz.
      if (t.core == 12 && xtal > 20) continue;
      const std::string row = std::string(t.device) + " at XTAL " + std::to_string(xtal);
      const KitRun run = Build(Program(t.device, body, xtal));
      ASSERT_TRUE(run.ReportSaysSuccess()) << row << "\n" << run.Dump();
      const platform::ProcessResult assembled =
          RunWithin(KitAssembler(),
                    {t.core == 18 ? "/aINHX32" : "/aINHX8M", "/e+", "/l+", "/x-", "/w1", "/c-", "/m-", "/q",
                     run.File(".ASM").string()},
                    run.dir, std::chrono::seconds(60));
      ASSERT_TRUE(assembled.exited) << row << ": the assembler did not finish";
      std::string ranges;
      for (const std::string& line : run.Lines(".ERR")) {
        // The program's own "Movlw PORTB" on the 16-bit core takes the low
        // byte of the port's address by design; the library's lines must fit.
        const bool library = line.find(".TWV") != std::string::npos;
        if ((library && line.find("Warning[202]") != std::string::npos) || line.find("Error[") != std::string::npos) {
          ranges += "  " + line + "\n";
        }
      }
      EXPECT_TRUE(ranges.empty()) << row << ":\n" << ranges;
    }
  }
}

// A number item whose work variables find no RAM left ends with the RAM
// message, on every statement and item word, and the compiler does not
// stop on it.
TEST_F(SerialBuildTest, NumberItemsAfterTheRamIsFullReportIt) {
  // The RAM runs out at the statement's own work variables or at the
  // item's, by the size of the array before them.
  for (int size = 50; size <= 63; ++size) {
    for (const std::string& statement : {std::string("RSOUT DEC 1"), std::string("SEROUT GPIO.2, 84, [HEX2 1]")}) {
      const KitRun run = Build({"DEVICE RQN13", "DIM BIG[" + std::to_string(size) + "] AS BYTE", "BIG[0] = 1",
                                statement, "END"});
      if (run.ReportSaysSuccess()) continue;
      EXPECT_EQ(run.result.exit_code, 1) << statement << "\n" << run.Dump();
      EXPECT_FALSE(run.Exists(".HEX")) << statement;
      bool reported = false;
      for (const std::string& line : run.Lines(".TWE"))
        reported = reported || line.find("Too Many Variables used for this device") != std::string::npos;
      EXPECT_TRUE(reported) << statement << "\n" << run.Dump();
    }
  }
}
