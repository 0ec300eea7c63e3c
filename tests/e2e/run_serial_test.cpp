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
