// The run-time library on the 16-bit core (1QD04 and the USB model
// 1QE05_USB), run beside the 14-bit 1QB02: the functions, pin statements,
// BUTTON, the EEPROM, the pulse and counting statements, the A/D converter
// and the keypad give the same values on every core, and the delays last
// the same cycles.
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/sim/bus_devices.h"

namespace {

using Values = std::vector<std::pair<std::string, long>>;

const std::vector<std::string> kDevices = {"1QB02", "1QD04", "1QE05_USB"};

struct Program {
  std::string name;
  std::vector<std::string> body;  // after the DEVICE line
  Values expected;
  std::function<void(sim::Chip&)> setup = {};
  std::map<std::string, std::string> gaps = {};  // device -> a known fault outside this library
};

std::vector<std::string> WithDevice(const std::string& device, const std::vector<std::string>& body) {
  std::vector<std::string> source = {"DEVICE " + device};
  source.insert(source.end(), body.begin(), body.end());
  return source;
}

ProgramRun RunOn(KitTest& test, const std::string& device, const Program& p) {
  return RunProgram(test, WithDevice(device, p.body), {.until = "", .max_cycles = 20'000'000, .setup = p.setup});
}

void CheckOnEveryDevice(KitTest& test, const std::vector<Program>& programs, KnownGaps& gaps) {
  for (const Program& p : programs) {
    for (const std::string& device : kDevices) {
      const auto gap = p.gaps.find(device);
      const ProgramRun run = RunOn(test, device, p);
      const std::string row = p.name + " on " + device;
      TWV_CHECK_ROW(gaps, row, gap == p.gaps.end() ? "" : gap->second, run.Holds(p.expected));
      EXPECT_TRUE(run.WroteOnlyMappedRam()) << row;
    }
  }
}

// Reference values, as the routines compute them.
long Abs8(int b) { return b >= 128 ? 256 - b : b; }
long Abs16(long w) { return w >= 32768 ? 65536 - w : w; }
long Ncd(long v) {
  long n = 0;
  for (; v != 0; v >>= 1) ++n;
  return n;
}
long Sqrt16(long v) { return static_cast<long>(std::sqrt(static_cast<double>(v))); }
long Digit(long v, int d) {
  for (int i = 0; i < d; ++i) v /= 10;
  return v % 10;
}
long Reverse(long v, int n) {
  long r = 0;
  for (int i = 0; i < n; ++i) r |= ((v >> i) & 1) << (n - 1 - i);
  return r;
}
long Random(long v) {
  if (v == 0) v = 1;
  const long bit = ((v >> 15) ^ (v >> 4) ^ (v >> 2) ^ (v >> 1)) & 1;
  return ((v << 1) | bit) & 0xFFFF;
}
long Sine(int angle) {
  int index = angle & 127;
  if (angle & 64) index = 128 - index;
  const long value = std::lround(127 * std::sin(index * std::acos(-1.0) / 128));
  return (angle & 128) ? (256 - value) & 255 : value;
}

}  // namespace

class Core18RunTest : public ProgramTest {};

TEST_F(Core18RunTest, FunctionsComputeAlikeOnEveryCore) {
  const std::vector<Program> programs = {
      {"ABS of bytes and words",
       {"DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM W AS WORD", "DIM V AS WORD", "DIM X AS WORD",
        "A = 254", "B = ABS A", "A = 128", "C = ABS A", "W = 65535", "V = ABS W", "W = 32768", "X = ABS W", "END"},
       {{"B", Abs8(254)}, {"C", Abs8(128)}, {"V", Abs16(65535)}, {"X", Abs16(32768)}}},
      {"DCD, NCD and SQR without the watchdog",
       {"DECLARE WATCHDOG OFF", "DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM D AS BYTE",
        "DIM W AS WORD", "DIM V AS WORD", "DIM X AS WORD", "A = 8", "W = DCD A", "A = 17", "V = DCD A", "X = 32768",
        "B = NCD X", "A = 255", "C = NCD A", "X = 65535", "D = SQR X", "END"},
       {{"W", 1L << 8}, {"V", 1L << (17 & 15)}, {"B", Ncd(32768)}, {"C", Ncd(255)}, {"D", Sqrt16(65535)}}},
      {"SQR, NCD of zero and small values",
       {"DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM W AS WORD", "W = 15", "A = SQR W", "W = 16",
        "B = SQR W", "W = 0", "C = NCD W", "END"},
       {{"A", Sqrt16(15)}, {"B", Sqrt16(16)}, {"C", 0}}},
      {"DIG and REV",
       {"DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM W AS WORD", "DIM V AS WORD", "W = 51234",
        "A = DIG W, 0", "B = DIG W, 3", "C = DIG W, 5", "V = W REV 12", "END"},
       {{"A", Digit(51234, 0)}, {"B", Digit(51234, 3)}, {"C", Digit(51234, 5)}, {"V", Reverse(51234, 12)}}},
      {"RANDOM steps the shift register",
       {"DIM W AS WORD", "DIM V AS WORD", "DIM X AS WORD", "W = 0", "RANDOM W", "V = 32768", "RANDOM V",
        "X = 4660", "RANDOM X", "RANDOM X", "END"},
       {{"W", Random(0)}, {"V", Random(32768)}, {"X", Random(Random(4660))}}},
      {"SIN and COS",
       {"DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM D AS BYTE", "DIM E AS BYTE", "DIM T AS BYTE",
        "T = 64", "A = SIN T", "T = 192", "B = SIN T", "T = 65", "C = SIN T", "T = 37", "D = SIN T", "T = 200",
        "E = COS T", "END"},
       {{"A", Sine(64)}, {"B", Sine(192)}, {"C", Sine(65)}, {"D", Sine(37)}, {"E", Sine((200 + 64) & 255)}}},
      {"divide, modulus and multiply through the routines",
       {"DIM W AS WORD", "DIM V AS WORD", "DIM Q AS WORD", "DIM R AS WORD", "DIM P AS WORD", "W = 65000",
        "V = 40000", "Q = W / V", "R = W // V", "V = 7", "Q = Q + W / V", "P = W * V", "P = DIV32 100", "END"},
       {{"Q", 1 + 65000 / 7}, {"R", 65000 % 40000}, {"P", 65000L * 7 / 100}}},
  };
  KnownGaps gaps;
  CheckOnEveryDevice(*this, programs, gaps);
  TWV_SKIP_IF_GAPS(gaps);
}

// HIGH, LOW, TOGGLE, INPUT and OUTPUT with the pin number in a variable:
// 0-7 are PORTB's bits, 8-15 PORTA's.
TEST_F(Core18RunTest, PinStatementsByPinNumber) {
  struct PinCase {
    std::string name;
    std::vector<std::string> body;
    char port;
    int bit;
    bool latch;
    bool output;
  };
  const std::vector<PinCase> cases = {
      {"HIGH", {"P = 3", "HIGH P"}, 'B', 3, true, true},
      {"LOW after HIGH", {"P = 9", "HIGH P", "LOW P"}, 'A', 1, false, true},
      {"TOGGLE twice and once", {"P = 7", "TOGGLE P", "TOGGLE P", "TOGGLE P"}, 'B', 7, true, true},
      {"OUTPUT keeps the latch", {"P = 10", "HIGH P", "INPUT P", "OUTPUT P"}, 'A', 2, true, true},
      {"INPUT", {"P = 0", "LOW P", "INPUT P"}, 'B', 0, false, false},
  };
  for (const PinCase& c : cases) {
    std::vector<std::string> body = {"DIM P AS BYTE"};
    body.insert(body.end(), c.body.begin(), c.body.end());
    body.push_back("END");
    for (const std::string& device : kDevices) {
      const ProgramRun run = RunOn(*this, device, {c.name, body, {}});
      const std::string row = c.name + " on " + device;
      ASSERT_TRUE(run.Holds({})) << row;
      EXPECT_EQ((run.chip->ports().Latch(c.port) >> c.bit) & 1, c.latch ? 1 : 0) << row;
      EXPECT_EQ((run.chip->ports().Tris(c.port) >> c.bit) & 1, c.output ? 0 : 1) << row;
      EXPECT_TRUE(run.WroteOnlyMappedRam()) << row;
    }
  }
}

// BUTTON called ten times with the pin held at the pressed level: the
// first call triggers after the debounce, then the workspace counts down
// from the delay, and from the rate after each repeat.
TEST_F(Core18RunTest, ButtonDebouncesAndRepeats) {
  auto program = [](const std::string& pin, int down, int delay, int rate, int action) {
    return std::vector<std::string>{
        "DIM WS AS BYTE", "DIM I AS BYTE", "DIM HITS AS WORD", "DIM PN AS BYTE", "PN = 2", "WS = 0",
        "HITS = 0", "FOR I = 1 TO 10", "HITS = HITS * 2", "BUTTON " + pin + ", " + std::to_string(down) + ", " +
        std::to_string(delay) + ", " + std::to_string(rate) + ", WS, " + std::to_string(action) + ", PRESSED",
        "GOTO SKIPPED", "PRESSED:", "HITS = HITS + 1", "SKIPPED:", "NEXT", "END"};
  };
  // One bit per call, the first call highest, set when the call jumped:
  // the first press, then every `rate` calls once the workspace has run
  // down from `delay`.
  auto hits = [](int delay, int rate) {
    long pattern = 0;
    int ws = 0;
    for (int call = 0; call < 10; ++call) {
      bool trigger = false;
      if (ws == 0) {
        ws = delay < 2 ? delay + 254 : delay;
        trigger = true;
      } else if (ws == 1) {
        ws = rate;
        trigger = true;
      } else if (ws == 255) {
        ws = 254;
      } else {
        --ws;
      }
      pattern = pattern * 2 + (trigger ? 1 : 0);
    }
    return pattern;
  };
  auto pressed = [](sim::Chip& chip) { chip.ports().SetInput('B', 2, false); };
  auto released = [](sim::Chip& chip) { chip.ports().SetInput('B', 2, true); };
  const std::vector<Program> programs = {
      {"held low, delay 3, rate 2", program("PORTB.2", 0, 3, 2, 1), {{"HITS", hits(3, 2)}, {"WS", 2}}, pressed},
      {"pin number, delay 5, rate 1", program("PN", 0, 5, 1, 1), {{"HITS", hits(5, 1)}}, pressed},
      {"released, action 0", program("PORTB.2", 0, 3, 2, 0), {{"HITS", 1023}, {"WS", 0}}, released},
      {"held low, delay 0", program("PORTB.2", 0, 0, 2, 1), {{"HITS", hits(0, 2)}, {"WS", 245}}, pressed},
  };
  KnownGaps gaps;
  CheckOnEveryDevice(*this, programs, gaps);
  TWV_SKIP_IF_GAPS(gaps);
}

// With and without the watchdog (whose clears the write's wait loop holds).
TEST_F(Core18RunTest, EepromWritesAndReadsBack) {
  for (const char* watchdog : {"ON", "OFF"}) {
    const Program p{"EWRITE and EREAD",
                    {std::string("DECLARE WATCHDOG ") + watchdog, "DIM A AS BYTE", "DIM B AS BYTE", "DIM W AS WORD",
                     "DIM V AS WORD", "A = 171", "W = 4660", "EWRITE 5, [A, W]", "B = EREAD 5", "V = EREAD 6", "END"},
                    {{"B", 171}, {"V", 4660}}};
    for (const std::string& device : kDevices) {
      const std::string row = device + " with the watchdog " + watchdog;
      const ProgramRun run = RunOn(*this, device, p);
      EXPECT_TRUE(run.Holds(p.expected)) << row;
      ASSERT_TRUE(run.chip) << row;
      EXPECT_EQ(run.chip->eeprom().Data(5), 171) << row;
      EXPECT_EQ(run.chip->eeprom().Data(6), 0x12) << row;
      EXPECT_EQ(run.chip->eeprom().Data(7), 0x34) << row;
    }
  }
}

namespace {

// The cycles from each label to the next in one run of the program.
std::vector<uint64_t> CyclesBetweenLabels(KitTest& test, const std::vector<std::string>& source,
                                          const std::vector<std::string>& labels, std::string& problem) {
  ProgramRun run = RunProgram(test, source, {.until = labels.front(), .max_cycles = 50'000'000});
  std::vector<uint64_t> spans;
  if (!run.Finished()) {
    problem = run.Report();
    return spans;
  }
  uint64_t at = run.chip->Cycles();
  for (size_t i = 1; i < labels.size(); ++i) {
    const std::optional<uint32_t> address = run.build.LabelValue(labels[i]);
    const sim::RunResult r = address ? run.chip->Run(50'000'000, {*address}) : sim::RunResult{};
    if (!address || !r.Reached()) {
      problem = "no run to " + labels[i] + "\n" + run.Report();
      return spans;
    }
    spans.push_back(r.cycles - at);
    at = r.cycles;
  }
  return spans;
}

// One delay statement and what it is loaded from.
struct Delay {
  std::string statement;  // with N for the count
  std::string preset;     // sets the count's variable before the timed span
  int count;
};

// The delays of one crystal: the in-line counts, the routine from the
// crystal's in-line limit up, by constant and by byte and word variable.
std::vector<Delay> DelaysFor(int limit) {
  std::vector<Delay> delays;
  for (int n = 1; n < limit; ++n) delays.push_back({"PAUSEUS " + std::to_string(n), "", n});
  for (int n : {limit, limit + 1, 100, 255, 256, 1001, 40000}) {
    delays.push_back({"PAUSEUS " + std::to_string(n), "", n});
  }
  for (int n : {limit, limit + 3, 200}) delays.push_back({"PAUSEUS B", "B = " + std::to_string(n), n});
  // A word's entry stores its high byte first: its count starts a little higher.
  for (int n : {30, 300, 12345}) delays.push_back({"PAUSEUS W", "W = " + std::to_string(n), n});
  return delays;
}

}  // namespace

// Each statement's span from the label before it to the label after it: the
// in-line delays last as on the 14-bit core, and the routine's delays
// (loads, call and routine) exactly the count, to half a cycle at 10 MHz,
// where a microsecond is 2.5 cycles.
TEST_F(Core18RunTest, MicrosecondDelaysLastTheirCount) {
  const std::map<int, int> limits = {{4, 24}, {8, 12}, {10, 8}, {12, 7}, {16, 5}, {20, 3}, {24, 2}};
  for (const auto& [xtal, limit] : limits) {
    const std::vector<Delay> delays = DelaysFor(limit);
    std::vector<std::string> body = {"DECLARE XTAL " + std::to_string(xtal), "DIM B AS BYTE", "DIM W AS WORD"};
    std::vector<std::string> labels;
    for (size_t i = 0; i < delays.size(); ++i) {
      // Code between one span's end and the next's start keeps their labels apart.
      body.push_back(delays[i].preset.empty() ? "@ NOP" : delays[i].preset);
      labels.push_back("T" + std::to_string(i));
      body.push_back(labels.back() + ":");
      body.push_back(delays[i].statement);
      labels.push_back("U" + std::to_string(i));
      body.push_back(labels.back() + ":");
    }
    body.push_back("END");
    std::map<std::string, std::vector<uint64_t>> spans;
    for (const std::string& device : kDevices) {
      std::string problem;
      const std::vector<uint64_t> all = CyclesBetweenLabels(*this, WithDevice(device, body), labels, problem);
      ASSERT_EQ(all.size(), labels.size() - 1) << device << " at " << xtal << " MHz\n" << problem;
      for (size_t i = 0; i < all.size(); i += 2) spans[device].push_back(all[i]);
    }
    for (size_t i = 0; i < delays.size(); ++i) {
      const std::string row = delays[i].statement + " (" + std::to_string(delays[i].count) + ") at " +
                              std::to_string(xtal) + " MHz";
      const double exact = delays[i].count * xtal / 4.0;
      for (const char* device : {"1QD04", "1QE05_USB"}) {
        const double got = static_cast<double>(spans[device][i]);
        if (delays[i].count < limit && delays[i].statement.find('N') == std::string::npos) {
          EXPECT_EQ(spans[device][i], spans["1QB02"][i]) << row << " on " << device << " (in-line)";
        } else {
          EXPECT_LE(std::abs(got - exact), 0.5) << row << " on " << device << ": " << got << " cycles";
        }
      }
    }
  }
}

namespace {

// An input pin as the world drives it: its level by the cycles since the
// program first looked at the pin (read it, or changed its port).
sim::Ports::InputSource PinFromFirstLook(char port, int bit, std::function<bool(uint64_t)> level) {
  auto start = std::make_shared<std::optional<uint64_t>>();
  return [=](char p, int b, uint64_t cycle) -> std::optional<bool> {
    if (p != port || b != bit) return std::nullopt;
    if (!*start) *start = cycle;
    return level(cycle - **start);
  };
}

struct Measured {
  std::string name;
  std::vector<std::string> body;
  std::string variable;
  long expected;
  long tolerance;  // the samples' phase against the input's edges
  std::function<void(sim::Chip&)> setup;
};

}  // namespace

// PULSIN, RCTIME and COUNT time an input pin; POT counts the discharge
// pulses a capacitor takes. Each result is within a count of what the
// input gives, and the cores agree to that count.
TEST_F(Core18RunTest, PinTimingStatementsMeasureAlike) {
  auto high_between = [](uint64_t from, uint64_t to) {
    return [=](uint64_t t) { return t >= from && t < to; };
  };
  // A capacitor that reads high until the pin has been driven low 30 times.
  auto capacitor = [](sim::Chip& chip) {
    sim::Chip* c = &chip;
    chip.ports().SetInputSource([c](char p, int b, uint64_t) -> std::optional<bool> {
      if (p != 'B' || b != 1) return std::nullopt;
      int pulses = 0;
      for (const sim::PinChange& change : c->ports().Changes('B', 1)) {
        if (change.output && change.level) pulses = 0;
        if (change.output && !change.level) ++pulses;
      }
      return pulses < 30;
    });
  };
  // A square wave of 80 cycles on PORTB.1.
  auto square_wave = [](sim::Chip& c) {
    c.ports().SetInputSource(PinFromFirstLook('B', 1, [](uint64_t t) { return t % 80 >= 40; }));
  };
  const std::vector<Measured> cases = {
      {"PULSIN of a high pulse", {"DIM W AS WORD", "W = PULSIN PORTB.1, 1", "END"}, "W", 1230 / 10, 1,
       [=](sim::Chip& c) { c.ports().SetInputSource(PinFromFirstLook('B', 1, high_between(305, 1535))); }},
      {"PULSIN by pin number", {"DIM W AS WORD", "DIM PN AS BYTE", "PN = 9", "W = PULSIN PN, 1", "END"}, "W", 77, 1,
       [=](sim::Chip& c) { c.ports().SetInputSource(PinFromFirstLook('A', 1, high_between(105, 875))); }},
      {"RCTIME while high", {"DIM W AS WORD", "W = RCTIME PORTB.1, 1", "END"}, "W", 100, 1,
       [=](sim::Chip& c) { c.ports().SetInputSource(PinFromFirstLook('B', 1, high_between(0, 1005))); }},
      {"COUNT of rising edges in 5 ms", {"DIM W AS WORD", "COUNTER PORTB.1, 5, W", "END"}, "W", 5000 / 80, 1,
       square_wave},
      {"COUNT by pin number", {"DIM W AS WORD", "DIM PN AS BYTE", "PN = 1", "W = COUNTER PN, 2", "END"}, "W",
       2000 / 80, 1, square_wave},
      {"POT of a capacitor", {"DIM A AS BYTE", "A = POT PORTB.1, 200", "END"}, "A", 30 * 200 / 256, 1, capacitor},
  };
  for (const Measured& m : cases) {
    std::map<std::string, long> got;
    for (const std::string& device : kDevices) {
      const ProgramRun run = RunOn(*this, device, {m.name, m.body, {}, m.setup});
      const std::string row = m.name + " on " + device;
      ASSERT_TRUE(run.Holds({})) << row;
      got[device] = *run.Value(m.variable);
      EXPECT_LE(std::abs(got[device] - m.expected), m.tolerance) << row << ": " << got[device];
    }
    EXPECT_LE(std::abs(got["1QD04"] - got["1QB02"]), 1) << m.name;
    EXPECT_EQ(got["1QD04"], got["1QE05_USB"]) << m.name;
  }
}

namespace {

// The pin's driven levels from its first change on, each with the cycles
// since that change.
std::vector<std::pair<uint64_t, bool>> WaveForm(const ProgramRun& run, char port, int bit) {
  std::vector<std::pair<uint64_t, bool>> wave;
  const std::vector<sim::PinChange> changes = run.chip->ports().Changes(port, bit);
  for (const sim::PinChange& c : changes) {
    if (c.output) wave.push_back({c.cycle - changes.front().cycle, c.level});
  }
  return wave;
}

// The same from the routine's first change on: each level with the cycles
// it lasted (the code that sets the pin up before it differs by core).
std::vector<std::pair<uint64_t, bool>> Shape(const ProgramRun& run, char port, int bit) {
  const std::vector<std::pair<uint64_t, bool>> wave = WaveForm(run, port, bit);
  std::vector<std::pair<uint64_t, bool>> shape;
  for (size_t i = 1; i + 1 < wave.size(); ++i) shape.push_back({wave[i + 1].first - wave[i].first, wave[i].second});
  return shape;
}

}  // namespace

// PULSOUT and PWM drive their pin in the same cycles on every core; SERVO's
// pulse lasts its microseconds (and the instruction that ends it).
TEST_F(Core18RunTest, OutputPulsesHaveTheSameShape) {
  const std::vector<Program> programs = {
      {"PULSOUT from low", {"LOW PORTB.1", "PULSOUT PORTB.1, 123", "END"}, {}},
      {"PULSOUT by pin number", {"DIM PN AS BYTE", "PN = 9", "HIGH PN", "PULSOUT PN, 7", "END"}, {}},
      {"PWM", {"PWM PORTB.1, 100, 3", "END"}, {}},
  };
  for (const Program& p : programs) {
    const char port = p.name == "PULSOUT by pin number" ? 'A' : 'B';
    const ProgramRun reference = RunOn(*this, "1QB02", p);
    ASSERT_TRUE(reference.Holds({})) << p.name;
    for (const char* device : {"1QD04", "1QE05_USB"}) {
      const ProgramRun run = RunOn(*this, device, p);
      ASSERT_TRUE(run.Holds({})) << p.name << " on " << device;
      const auto shape = Shape(run, port, 1);
      EXPECT_FALSE(shape.empty()) << p.name << " on " << device;
      EXPECT_EQ(shape, Shape(reference, port, 1)) << p.name << " on " << device;
    }
  }
  for (const char* device : {"1QD04", "1QE05_USB"}) {
    for (const auto& [xtal, width] : std::vector<std::pair<int, int>>{{4, 1500}, {20, 200}, {20, 900}}) {
      const ProgramRun run = RunOn(*this, device,
                                   {"SERVO", {"DECLARE XTAL " + std::to_string(xtal),
                                              "SERVO PORTB.1, " + std::to_string(width), "END"}, {}});
      ASSERT_TRUE(run.Holds({})) << device;
      const auto wave = WaveForm(run, 'B', 1);
      ASSERT_GE(wave.size(), 3u) << device;
      EXPECT_EQ(wave[2].first - wave[1].first, static_cast<uint64_t>(width * xtal / 4 + 1))
          << "SERVO " << width << " at " << xtal << " MHz on " << device;
    }
  }
}

namespace {

std::function<void(sim::Chip&)> Keypad(std::vector<int> pressed) {
  return [pressed](sim::Chip& chip) { chip.ports().SetInputSource(sim::Keypad(chip, pressed)); };
}

}  // namespace

// ADIN (beside the 14-bit 1QC03, which has a converter), INKEY, and a read of
// program memory.
TEST_F(Core18RunTest, ConverterKeypadAndCodeMemory) {
  auto converter = [](sim::Chip& c) {
    c.adc().SetValue(1, 0x2A5);
    c.adc().SetValue(3, 0x1F3);
  };
  const std::vector<Program> adc = {
      {"ADIN of 10 bits", {"DIM W AS WORD", "ADCON1 = 128", "W = ADIN 1", "END"}, {{"W", 0x2A5}}, converter},
      {"ADIN of 8 bits", {"DECLARE ADIN_RES 8", "DIM A AS BYTE", "ADCON1 = 0", "ADIN 3, A", "END"}, {{"A", 0x1F3 >> 2}},
       converter},
  };
  const std::vector<Program> keypad = {
      {"INKEY with no key", {"DIM K AS BYTE", "K = INKEY", "END"}, {{"K", 16}}, Keypad({})},
      {"INKEY with key 6", {"DIM K AS BYTE", "K = INKEY", "END"}, {{"K", 6}}, Keypad({6})},
      {"INKEY with keys 13 and 9: the lower row", {"DIM K AS BYTE", "K = INKEY", "END"}, {{"K", 9}}, Keypad({13, 9})},
  };
  for (const char* device : {"1QC03", "1QD04", "1QE05_USB"}) {
    for (const Program& p : adc) EXPECT_TRUE(RunOn(*this, device, p).Holds(p.expected)) << p.name << " on " << device;
  }
  for (const std::string& device : kDevices) {
    for (const Program& p : keypad) {
      EXPECT_TRUE(RunOn(*this, device, p).Holds(p.expected)) << p.name << " on " << device;
    }
  }
  for (const char* device : {"1QD04", "1QE05_USB"}) {
    const ProgramRun run = RunOn(*this, device, {"CREAD", {"DIM W AS WORD", "DIM V AS WORD", "W = CREAD 2",
                                                           "V = CREAD 3", "END"}, {}});
    ASSERT_TRUE(run.chip) << run.Report();
    // A byte an address: the program word's low byte at 2, its high byte at 3.
    const uint16_t word = run.chip->ProgramWord(2).value_or(0);
    EXPECT_TRUE(run.Holds({{"W", word & 0xFF}, {"V", word >> 8}})) << device;
  }
}

// PAUSE lasts its milliseconds, and a few cycles of call and return;
// SLEEP sleeps as many watchdog periods as on the 14-bit core; NAP sleeps
// one watchdog period as the configuration sets it, whatever its argument.
TEST_F(Core18RunTest, PauseSleepAndNap) {
  for (const char* device : {"1QD04", "1QE05_USB"}) {
    for (int xtal : {4, 8, 10, 12, 16, 20, 24}) {
      const std::vector<std::string> body = {"DECLARE XTAL " + std::to_string(xtal), "DIM W AS WORD", "W = 300",
                                             "T0:", "PAUSE 7", "T1:", "@ NOP", "T2:", "PAUSE W", "T3:", "END"};
      std::string problem;
      const std::vector<uint64_t> spans =
          CyclesBetweenLabels(*this, WithDevice(device, body), {"T0", "T1", "T2", "T3"}, problem);
      ASSERT_EQ(spans.size(), 3u) << problem;
      // Every millisecond is exact; the call, the loads and the return add
      // a few cycles once.
      const std::string row = std::string(device) + " at " + std::to_string(xtal) + " MHz";
      for (const auto& [span, ms] : {std::pair{spans[0], 7}, std::pair{spans[2], 300}}) {
        const uint64_t exact = static_cast<uint64_t>(ms) * 1000 * xtal / 4;
        EXPECT_GE(span, exact) << row;
        EXPECT_LE(span, exact + 20) << row;
      }
    }
  }
  std::map<std::string, uint64_t> sleep;
  for (const std::string& device : kDevices) {
    std::string problem;
    const std::vector<uint64_t> spans = CyclesBetweenLabels(
        *this, WithDevice(device, {"T0:", "SLEEP 5", "T1:", "NAP 1", "END"}), {"T0", "T1"}, problem);
    ASSERT_EQ(spans.size(), 1u) << problem;
    sleep[device] = spans[0];
    EXPECT_TRUE(RunOn(*this, device, {"NAP", {"NAP 1", "END"}, {}}).Holds({})) << device;
  }
  EXPECT_NEAR(static_cast<double>(sleep["1QD04"]), static_cast<double>(sleep["1QB02"]), 1000);
  // The watchdog's postscaler is configured in CONFIG2H bits 1-3: 1:128
  // erased, 1:8 with the values 7 and 6 (bit 0 clear: the watchdog off but
  // for its software enable, which NAP and SLEEP turn on while they sleep).
  // The simulator's period before the postscaler is 18000 cycles. SLEEP 1
  // sleeps one period, after a multiply.
  struct Configured {
    std::vector<std::string> config;
    uint64_t period;
  };
  const std::vector<Configured> configurations = {{{}, 18000 * 128}, {{"@ __CONFIG CONFIG2H, 0x07"}, 18000 * 8},
                                                   {{"@ __CONFIG CONFIG2H, 0x06"}, 18000 * 8}};
  for (const char* device : {"1QD04", "1QE05_USB"}) {
    for (const Configured& c : configurations) {
      std::vector<std::string> body = c.config;
      body.insert(body.end(), {"T0:", "NAP 0", "T1:", "NAP 7", "T2:", "SLEEP 1", "T3:", "END"});
      std::string problem;
      const std::vector<uint64_t> spans =
          CyclesBetweenLabels(*this, WithDevice(device, body), {"T0", "T1", "T2", "T3"}, problem);
      ASSERT_EQ(spans.size(), 3u) << problem;
      for (size_t i = 0; i < spans.size(); ++i) {
        EXPECT_GE(spans[i], c.period) << device << " with a period of " << c.period << ", span " << i;
        EXPECT_LE(spans[i], c.period + (i < 2 ? 40 : 700)) << device << " with a period of " << c.period;
      }
    }
    // The software enable is as the program left it.
    const Program restored{"WDTCON after NAP and SLEEP",
                           {"@ __CONFIG CONFIG2H, 0x06", "DIM A AS BYTE", "DIM B AS BYTE", "WDTCON = 0", "NAP 0",
                            "A = WDTCON", "WDTCON = 1", "SLEEP 1", "B = WDTCON", "END"},
                           {{"A", 0}, {"B", 1}}};
    EXPECT_TRUE(RunOn(*this, device, restored).Holds(restored.expected)) << device;
  }
}

namespace {

// A byte of the 16-bit core's program memory as the chip holds it now (0xFF
// where nothing was ever written).
int ProgramByte(const sim::Chip& chip, uint32_t address) {
  const uint16_t word = chip.ProgramWord(address & ~1u).value_or(0xFFFF);
  return (address & 1) ? word >> 8 : word & 0xFF;
}

std::vector<int> ProgramBytes(const sim::Chip& chip, uint32_t from, uint32_t count) {
  std::vector<int> bytes;
  for (uint32_t a = from; a < from + count; ++a) bytes.push_back(ProgramByte(chip, a));
  return bytes;
}

}  // namespace

// CWRITE writes its values into program memory a byte an address (a word
// high byte first), CERASE erases the 64-byte block that holds its address
// and no other, by a constant, an expression and a word variable.
TEST_F(Core18RunTest, CwriteAndCeraseChangeProgramMemory) {
  const std::vector<std::string> body = {
      "DIM A AS BYTE", "DIM W AS WORD", "DIM F AS BIT", "DIM P AS WORD", "A = 5", "W = 4660", "F = 1", "P = 2112",
      "CWRITE 2048, [A, 1000, \"xy\", W, F]", "CWRITE P, [W + 1, 9]", "CWRITE W, [77]", "WRITTEN:", "CERASE 2100",
      "ERASED:", "CERASE P + 63", "CERASE W", "DONE:", "END"};
  const std::vector<int> erased(64, 0xFF);
  for (const char* device : {"1QD04", "1QE05_USB"}) {
    ProgramRun run = RunProgram(*this, WithDevice(device, body), {.until = "WRITTEN"});
    ASSERT_TRUE(run.Finished()) << device << "\n" << run.Report();
    sim::Chip& chip = *run.chip;
    EXPECT_EQ(ProgramBytes(chip, 2048, 9), (std::vector<int>{5, 3, 232, 'x', 'y', 0x12, 0x34, 1, 0xFF})) << device;
    EXPECT_EQ(ProgramBytes(chip, 2112, 4), (std::vector<int>{0x12, 0x35, 9, 0xFF})) << device;
    EXPECT_EQ(ProgramBytes(chip, 4659, 3), (std::vector<int>{0xFF, 77, 0xFF})) << device;

    const std::optional<uint32_t> erased_label = run.build.LabelValue("ERASED");
    const std::optional<uint32_t> done_label = run.build.LabelValue("DONE");
    ASSERT_TRUE(erased_label && done_label) << device;
    ASSERT_TRUE(chip.Run(1'000'000, {*erased_label}).Reached()) << device << "\n" << run.Report();
    EXPECT_EQ(ProgramBytes(chip, 2048, 64), erased) << device;
    EXPECT_EQ(ProgramBytes(chip, 2112, 3), (std::vector<int>{0x12, 0x35, 9})) << device;

    ASSERT_TRUE(chip.Run(1'000'000, {*done_label}).Reached()) << device << "\n" << run.Report();
    EXPECT_EQ(ProgramBytes(chip, 2112, 64), erased) << device;
    EXPECT_EQ(ProgramBytes(chip, 4608, 64), erased) << device;
  }
}

// The hardware PWM routine (written for #ENABLE HPWM, called by the program
// itself) sets up timer 2 and the module as on the 14-bit core: 1000 Hz at
// half duty on the first module.
TEST_F(Core18RunTest, HardwarePwmSetsUpAsOnThe14BitCore) {
  const std::vector<std::string> body = {"#ENABLE HPWM", "@ movlw 232", "@ movwf PP1", "@ movlw 3", "@ movwf PP1H",
                                         "@ movlw 128", "@ movwf PP4", "@ clrf GEN", "@ movlw 1", "@ call h@pwm",
                                         "END"};
  std::map<std::string, std::vector<int>> registers;
  for (const char* device : {"1QC03", "1QD04", "1QE05_USB"}) {
    const ProgramRun run = RunOn(*this, device, {"HPWM", body, {}});
    ASSERT_TRUE(run.Holds({})) << device;
    for (const char* name : {"PR2", "CCPR1L", "CCP1CON", "T2CON"}) {
      registers[device].push_back(run.chip->Peek(run.chip->RegisterAddress(name)));
    }
    registers[device].push_back((run.chip->ports().Tris('C') >> 2) & 1);
  }
  // 1 MHz instruction rate, prescaler 4: a period of 250, half of it high.
  EXPECT_EQ(registers["1QC03"], (std::vector<int>{249, 125, 12, 5, 0}));
  EXPECT_EQ(registers["1QD04"], registers["1QC03"]);
  EXPECT_EQ(registers["1QE05_USB"], registers["1QC03"]);
}

// Every routine of these families asked for by #ENABLE alone is written and
// assembles, so every work variable it names was declared (the two
// multiplies each take the label m@py, so they go in separate programs).
TEST_F(Core18RunTest, EnabledRoutinesAssemble) {
  const std::vector<std::string> words = {
      "SIN",     "COS",     "KEYPAD",   "COUNTER", "BUTTON",     "PWM",        "PULSOUT", "PULSIN", "POT",
      "RCIN",    "EREAD",   "EWRITE",   "CREAD",   "CWRITE",     "CERASE",     "ADIN",    "RANDOM", "SNOOZE",
      "SLEEP",   "DELAYMS", "DELAYUS",  "TOGGLE",  "CONV_BIT",   "DIG",        "DIV32_REQ", "DIVIDE", "MULTIPLY",
      "REVERSE", "ABS",     "DCD",      "NCD",     "MAX",        "MIN",        "SQRL",    "LEFTSHIFT", "RIGHTSHIFT",
      "NEGATE",  "FIN",     "HPWM"};
  for (const std::string& device : {std::string("1QD04"), std::string("1QE05_USB")}) {
    std::vector<std::string> all = {"DEVICE " + device};
    for (const std::string& word : words) all.push_back("#ENABLE " + word);
    all.push_back("END");
    for (const auto& source : {all, std::vector<std::string>{"DEVICE " + device, "#ENABLE MULTIPLY8", "END"}}) {
      const KitRun run = Build(source);
      EXPECT_TRUE(run.ReportSaysSuccess()) << device << "\n" << run.Dump();
    }
  }
}
