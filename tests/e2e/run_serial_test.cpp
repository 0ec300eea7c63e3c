// Programs with the serial, shift-register, I2C, one-wire and tone
// statements, compiled by the kit and run on the simulated chip: the bits
// they put on their pins (timed in cycles), the bytes they take from a
// device driven by the test, and the values they store.
#include <cmath>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/sim/bus_devices.h"
#include "tests/sim/serial_line.h"

namespace {

using Lines = std::vector<std::string>;

Lines Program(const std::string& device, const Lines& body) {
  Lines source = {"DEVICE " + device, "DECLARE XTAL 4"};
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
  const std::vector<sim::SerialFrame> frames = sim::DecodeSerial(run.chip->ports().Changes(port, bit), format);
  std::string problems;
  if (sim::FramesText(frames) != expected) problems += "  sent \"" + sim::FramesText(frames) + "\"\n";
  for (const sim::SerialFrame& f : frames) {
    if (!f.stop_ok) problems += "  a frame without its stop bit at cycle " + std::to_string(f.start) + "\n";
    // An edge a tenth of a bit away from its place: the bit time is wrong.
    if (f.worst_edge > 0.1) {
      problems += "  an edge " + std::to_string(f.worst_edge) + " bit off at cycle " + std::to_string(f.start) + "\n";
    }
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
  };
  for (const Row& row : {Row{"1QB02", "84", false}, Row{"1QB02", "16468", true}, Row{"1QC03", "84", false}}) {
    const ProgramRun run = Run(Program(row.device, {"DIM B AS BYTE", "B = \"!\"",
                                                    std::string("SEROUT PORTB.0, ") + row.mode + ", [\"Hi\", B, 13]"}));
    EXPECT_TRUE(SentText(run, 'B', 0, {kBit9600, row.inverted}, "Hi!\r")) << row.device << " mode " << row.mode;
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
