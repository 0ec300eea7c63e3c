// The tone statements (FREQOUT, DTMFOUT, SOUND) compiled by the kit and run
// on the simulated chip at every crystal the library times: the pitch of
// each tone and the length of each burst as a tone receiver would hear
// them, taken from the pin's changes. A receiver accepts about 1.5 %, so
// every tone must lie within 1 % of its frequency and every burst within
// 1 % of its length.
#include <algorithm>
#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

using Lines = std::vector<std::string>;

constexpr double kTolerance = 0.01;

// The crystals the library's timed routines are written for.
const std::vector<int> kCrystals = {4, 8, 10, 12, 16, 20, 24};

struct Device {
  const char* name;
  const char* pin;  // the pin the tone goes to, as BASIC names it
  char port;        // its port letter in the simulator
};

// Each core, with the 14-bit core's other RAM layouts.
const Device k1QA01 = {"1QA01", "GPIO.4", 'G'};
const Device k1QP16 = {"1QP16", "PORTB.4", 'B'};
const Device k1QB02 = {"1QB02", "PORTB.4", 'B'};
const Device k1QN15 = {"1QN15", "PORTB.4", 'B'};
const Device k1QC03 = {"1QC03", "PORTB.4", 'B'};
const Device kRQN13 = {"RQN13", "GPIO.4", 'G'};
const Device k1QD04 = {"1QD04", "PORTB.4", 'B'};
const std::vector<Device> kTwelveBit = {k1QA01, k1QP16};
const std::vector<Device> kOthers = {k1QB02, k1QN15, k1QC03, kRQN13, k1QD04};

// The statement word, the pin, and the rest of the statement.
Lines Program(const Device& device, int xtal, const std::string& word, const std::string& rest) {
  return {"DEVICE " + std::string(device.name), "DECLARE XTAL " + std::to_string(xtal),
          word + " " + device.pin + ", " + rest, "END"};
}



// The Fourier transform of the pin's level (+1 high, -1 low) over the
// burst, under a Hann window, at `hz`; worked out exactly for the
// piecewise-constant signal, so no sampling adds to it. Returned as the
// amplitude of a sine of that frequency: 1 for a full swing of the pin.
//
// With w(t) = 1/2 - 1/4 exp(iWt) - 1/4 exp(-iWt) over the span T (W = 2 pi /
// T), the integral of w(t) exp(-i a t) has the antiderivative
//   A(t) = i exp(-i a t) (1/2 / a - 1/4 exp(iWt) / (a - W) - 1/4 exp(-iWt) / (a + W)),
// and the level's integral is the sum of A at each toggle times the step
// the level takes there (from 0 before the first toggle, to 0 after the last).
class Spectrum {
 public:
  Spectrum(const Burst& burst, double cycles_per_second) : cycles_per_second_(cycles_per_second) {
    span_ = static_cast<double>(burst.End() - burst.Start());
    double before = 0;
    for (size_t k = 0; k < burst.edges.size(); ++k) {
      const double t = static_cast<double>(burst.edges[k] - burst.Start());
      const double after = k + 1 < burst.edges.size() ? (burst.levels[k] ? 1 : -1) : 0;
      times_.push_back(t);
      window_.push_back(std::polar(1.0, 2 * M_PI * t / span_));
      steps_.push_back(before - after);
      before = after;
    }
  }

  double Amplitude(double hz) const {
    const double a = 2 * M_PI * hz / cycles_per_second_, w = 2 * M_PI / span_;
    std::complex<double> sum = 0;
    for (size_t k = 0; k < times_.size(); ++k) {
      const std::complex<double> shape = 0.5 / a - 0.25 * window_[k] / (a - w) - 0.25 * std::conj(window_[k]) / (a + w);
      sum += steps_[k] * std::polar(1.0, -a * times_[k]) * shape;
    }
    return 4 * std::abs(sum) / span_;
  }

 private:
  double cycles_per_second_, span_;
  std::vector<double> times_, steps_;
  std::vector<std::complex<double>> window_;
};

// The strongest frequency within 5 % of `hz`, and its amplitude.
struct Peak {
  double hz = 0, amplitude = 0;
};

Peak PeakNear(const Burst& burst, double cycles_per_second, double hz) {
  const Spectrum spectrum(burst, cycles_per_second);
  Peak best;
  for (int step = -25; step <= 25; ++step) {
    const double f = hz * (1 + step * 0.002);
    const double a = spectrum.Amplitude(f);
    if (a > best.amplitude) best = {f, a};
  }
  // Golden-section search within a grid step on each side.
  double lo = best.hz - hz * 0.002, hi = best.hz + hz * 0.002;
  const double g = (std::sqrt(5.0) - 1) / 2;
  double x1 = hi - g * (hi - lo), x2 = lo + g * (hi - lo);
  double a1 = spectrum.Amplitude(x1), a2 = spectrum.Amplitude(x2);
  while (hi - lo > hz * 1e-4) {
    if (a1 > a2) {
      hi = x2, x2 = x1, a2 = a1;
      x1 = hi - g * (hi - lo);
      a1 = spectrum.Amplitude(x1);
    } else {
      lo = x1, x1 = x2, a1 = a2;
      x2 = lo + g * (hi - lo);
      a2 = spectrum.Amplitude(x2);
    }
  }
  const double f = (lo + hi) / 2;
  return {f, spectrum.Amplitude(f)};
}

// What the receiver expects of one burst: its tones (each with the least
// amplitude it must have) and its length in milliseconds (0: not checked).
struct Expected {
  std::vector<double> tones;
  double ms = 0;
  double least_amplitude = 0.25;
};

// Every tone within 1 % of its frequency and the burst within 1 % of its
// length (from its first change to its last).
::testing::AssertionResult Hears(const Burst& burst, int xtal, const Expected& expected) {
  const double cycles_per_second = xtal * 1e6 / 4;
  std::ostringstream problems;
  for (double hz : expected.tones) {
    const Peak peak = PeakNear(burst, cycles_per_second, hz);
    if (std::abs(peak.hz - hz) > hz * kTolerance || peak.amplitude < expected.least_amplitude) {
      problems << " " << hz << " Hz heard at " << peak.hz << " Hz (amplitude " << peak.amplitude << ");";
    }
  }
  if (expected.ms > 0) {
    const double ms = static_cast<double>(burst.End() - burst.Start()) * 1000 / cycles_per_second;
    if (std::abs(ms - expected.ms) > expected.ms * kTolerance) {
      problems << " " << expected.ms << " ms of tone last " << ms << " ms;";
    }
  }
  if (problems.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << problems.str();
}

// Cycles of a pause that ends a burst: 3 ms.
uint64_t GapCycles(int xtal) { return static_cast<uint64_t>(xtal) * 750; }

// How strongly the pin's waveform holds a frequency: the magnitude of its
// Fourier coefficient over the span of its changes, sampled every cycle
// (`per_us` cycles a microsecond: XTAL / 4).
double Strength(const std::vector<sim::PinChange>& changes, double hz, double per_us = 1) {
  if (changes.size() < 2) return 0;
  double re = 0, im = 0;
  bool level = changes.front().level;
  size_t next = 1;
  const uint64_t start = changes.front().cycle, end = changes.back().cycle;
  for (uint64_t t = start; t < end; ++t) {
    while (next < changes.size() && changes[next].cycle <= t) level = changes[next++].level;
    const double phase = 2 * M_PI * hz * static_cast<double>(t - start) / (1e6 * per_us);
    re += (level ? 1 : -1) * std::cos(phase);
    im += (level ? 1 : -1) * std::sin(phase);
  }
  return std::hypot(re, im) / static_cast<double>(end - start);
}

std::vector<sim::PinChange> Outputs(const ProgramRun& run, char port, int bit) {
  std::vector<sim::PinChange> out;
  for (const sim::PinChange& c : run.chip->ports().Changes(port, bit))
    if (c.output) out.push_back(c);
  return out;
}

}  // namespace

class RunToneTest : public ProgramTest {};

// A note n toggles the pin every 128 - n passes of about 50 microseconds,
// for the duration's 240 passes a unit.
TEST_F(RunToneTest, SoundTogglesThePinAtTheNotesPeriod) {
  for (const Device& device : {k1QB02, k1QA01, k1QD04}) {
    const ProgramRun run = Run(Program(device, 4, "SOUND", "[100, 2]"));
    ASSERT_TRUE(run.Holds({})) << device.name;
    const std::vector<sim::PinChange> toggles = Outputs(run, device.port, 4);
    ASSERT_GT(toggles.size(), 10u) << device.name;
    for (size_t i = 2; i < toggles.size(); ++i) {
      const uint64_t gap = toggles[i].cycle - toggles[i - 1].cycle;
      EXPECT_GE(gap, 28u * 48) << device.name << " toggle " << i;
      EXPECT_LE(gap, 28u * 52) << device.name << " toggle " << i;
    }
    // Two units: 480 passes, about 24 ms.
    EXPECT_NEAR(static_cast<double>(run.result.cycles), 480 * 50, 480 * 3) << device.name;
  }
}

TEST_F(RunToneTest, FreqoutAndDtmfoutPlayTheirFrequencies) {
  struct Row {
    const char* word;
    const char* rest;
    std::vector<double> present, absent;
  };
  const Row rows[] = {
      {"FREQOUT", "30, 1000", {1000}, {500, 1500}},
      {"FREQOUT", "30, 697, 1477", {697, 1477}, {941, 1209}},
      {"DTMFOUT", "30, 0, [3]", {697, 1477}, {941, 1209}},
  };
  // The same tones at the crystals scaled by shifts (4, 10, 20 MHz) and at
  // two scaled through the multiply.
  for (int xtal : {4, 8, 10, 20, 24}) {
    const double per_us = xtal / 4.0;
    for (const Device& device : {k1QB02, k1QC03, k1QD04}) {
      for (const Row& row : rows) {
        const std::string where = std::string(device.name) + " at " + std::to_string(xtal) + " MHz: " + row.word +
                                  " " + row.rest;
        const ProgramRun run = Run(Program(device, xtal, row.word, row.rest));
        ASSERT_TRUE(run.Holds({})) << where;
        const std::vector<sim::PinChange> pin = Outputs(run, device.port, 4);
        double weakest = 1e9, strongest_absent = 0;
        for (double hz : row.present) weakest = std::min(weakest, Strength(pin, hz, per_us));
        for (double hz : row.absent) strongest_absent = std::max(strongest_absent, Strength(pin, hz, per_us));
        // (At 10 MHz the 14-bit core's pulse train leaves a little more of
        // the neighbouring tones than at the other crystals.)
        EXPECT_GT(weakest, 2.5 * strongest_absent) << where;
        // 30 ms of tone.
        EXPECT_NEAR(static_cast<double>(pin.back().cycle - pin.front().cycle), 30'000 * per_us, 3'000 * per_us)
            << where;
      }
    }
  }
}

// One and two tones, at the frequencies asked for and for as long.
TEST_F(RunToneTest, FreqoutPlaysItsTonesForItsDuration) {
  struct Row {
    const char* statement;
    Expected expected;
  };
  const Row rows[] = {
      {"60, 1000", {{1000}, 60}},
      {"40, 440", {{440}, 40}},
      {"60, 770, 1336", {{770, 1336}, 60}},
      {"40, 697, 1633", {{697, 1633}, 40}},
      // The first frequency waits while the second is worked out, by the
      // routines of MAX and DIG (1234 DIG 0 is 4).
      {"40, 697, 1633 MAX 1234 DIG 0", {{697, 1633}, 40}},
      {"40, 697, (1633 MAX 1234 DIG 0)", {{697, 1633}, 40}},
  };
  for (const Device& device : kOthers) {
    for (int xtal : kCrystals) {
      for (const Row& row : rows) {
        const std::string where =
            std::string(device.name) + " at " + std::to_string(xtal) + " MHz: FREQOUT " + row.statement;
        const ProgramRun run = Run(Program(device, xtal, "FREQOUT", row.statement));
        ASSERT_TRUE(run.Holds({})) << where;
        const std::vector<Burst> bursts = Bursts(run, device.port, 4, GapCycles(xtal));
        ASSERT_EQ(bursts.size(), 1u) << where;
        EXPECT_TRUE(Hears(bursts[0], xtal, row.expected)) << where;
      }
    }
  }
}

namespace {

// The two tones of each DTMF key (0-9, * as 10, # as 11, A-D as 12-15):
// the row and the column of the telephone keypad.
std::vector<double> KeyTones(int key) {
  static const int kRow[16] = {941, 697, 697, 697, 770, 770, 770, 852, 852, 852, 941, 941, 697, 770, 852, 941};
  static const int kColumn[16] = {1336, 1209, 1336, 1477, 1209, 1336, 1477, 1209,
                                  1336, 1477, 1209, 1477, 1633, 1633, 1633, 1633};
  return {static_cast<double>(kRow[key]), static_cast<double>(kColumn[key])};
}

// DTMFOUT with its keys, on and off times: each burst carries its key's two
// tones for the on time, and the off time parts the bursts.
::testing::AssertionResult PlaysKeys(const ProgramRun& run, const Device& device, int xtal,
                                     const std::vector<int>& keys, double on_ms, double off_ms) {
  if (!run.Holds({})) return ::testing::AssertionFailure() << run.Report();
  const std::vector<Burst> bursts = Bursts(run, device.port, 4, GapCycles(xtal));
  if (bursts.size() != keys.size()) {
    return ::testing::AssertionFailure() << bursts.size() << " bursts for " << keys.size() << " keys";
  }
  const double cycles_per_ms = xtal * 1e3 / 4;
  std::ostringstream problems;
  for (size_t i = 0; i < keys.size(); ++i) {
    const ::testing::AssertionResult heard = Hears(bursts[i], xtal, {KeyTones(keys[i]), on_ms});
    if (!heard) problems << " key " << keys[i] << ":" << heard.message();
    if (i == 0) continue;
    // From one key's start to the next: its on time and the pause. (The
    // pulse train of a tone starts and ends a pass or two from the tone's
    // own ends, which would eat into a pause taken between the changes.)
    // The pause also holds the next key's set-up, up to half a millisecond
    // where the frequencies are scaled by multiplying.
    const double off = static_cast<double>(bursts[i].Start() - bursts[i - 1].Start()) / cycles_per_ms - on_ms;
    if (off < off_ms * (1 - kTolerance) || off > off_ms * (1 + kTolerance) + 0.5) {
      problems << " the pause before key " << keys[i] << " lasts " << off << " ms;";
    }
  }
  if (problems.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << problems.str();
}

}  // namespace

// A few keys at every crystal; every key, and the default times, at one.
TEST_F(RunToneTest, DtmfoutPlaysEachKeysTwoTones) {
  std::vector<int> every_key;
  std::string all_keys = "40, 20, [";
  for (int key = 0; key < 16; ++key) {
    every_key.push_back(key);
    all_keys += (key > 0 ? ", " : "") + std::to_string(key);
  }
  all_keys += "]";
  for (const Device& device : kOthers) {
    for (int xtal : kCrystals) {
      const ProgramRun run = Run(Program(device, xtal, "DTMFOUT", "50, 40, [5, 0, 15]"));
      EXPECT_TRUE(PlaysKeys(run, device, xtal, {5, 0, 15}, 50, 40)) << device.name << " at " << xtal << " MHz";
    }
    const ProgramRun every =
        Run(Program(device, 20, "DTMFOUT", all_keys), {.max_cycles = 10'000'000});
    EXPECT_TRUE(PlaysKeys(every, device, 20, every_key, 40, 20)) << device.name;
    const ProgramRun defaults = Run(Program(device, 8, "DTMFOUT", "[11, 2]"));
    EXPECT_TRUE(PlaysKeys(defaults, device, 8, {11, 2}, 200, 50)) << device.name << ", default times";
  }
}

// A SOUND note n toggles the pin every 128 - n passes of 50 us: 10000 /
// (128 - n) Hz, for 12 ms a unit of its duration.
TEST_F(RunToneTest, SoundPlaysItsNotesForTheirDuration) {
  std::vector<Device> devices = kTwelveBit;
  devices.insert(devices.end(), kOthers.begin(), kOthers.end());
  for (const Device& device : devices) {
    for (int xtal : kCrystals) {
      const std::string where = std::string(device.name) + " at " + std::to_string(xtal) + " MHz";
      const ProgramRun run = Run(Program(device, xtal, "SOUND", "[118, 3, 0, 1, 127, 3]"));
      ASSERT_TRUE(run.Holds({})) << where;
      const std::vector<Burst> bursts = Bursts(run, device.port, 4, GapCycles(xtal));
      ASSERT_EQ(bursts.size(), 2u) << where;
      EXPECT_TRUE(Hears(bursts[0], xtal, {{1000}})) << where << ", note 118";
      // A change every pass: from the first to the last, the note's 720
      // passes but one.
      EXPECT_TRUE(Hears(bursts[1], xtal, {{10000}, 36 * 719.0 / 720})) << where << ", note 127";
      // From the first change of note 118 (its 10th pass) to that of note
      // 127 (its first): 4 units less 9 passes.
      const double cadence = static_cast<double>(bursts[1].Start() - bursts[0].Start()) * 4 / (xtal * 1e3);
      EXPECT_NEAR(cadence, 48 - 9 * 0.05, 48 * kTolerance) << where << ", note 118 and the rest";
    }
  }
}
