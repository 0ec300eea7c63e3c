// Programs that drive pins, wait, read tables and the EEPROM, compiled by the
// kit and run on the simulated chip of every kind of device, with the
// variables they use placed in every RAM bank the device has.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

using Values = std::vector<std::pair<std::string, long>>;

// A device and the places of its RAM banks where a test puts its variables
// (four free bytes at each, eight on most).
struct Device {
  std::string name;
  int core;
  std::vector<std::string> banks;
  bool gpio = false;     // one six-pin port
  bool low_pins = true;  // pin numbers 8-15 reach a port (PORTA, or GPIO again)
  int porta_pins = 8;    // the pins PORTA has (bits 0 up)
};

const std::vector<Device>& Devices() {
  static const std::vector<Device> devices = {
      {"1QB02", 14, {"$48"}, false, true, 5},
      {"RQN13", 14, {"$58"}, true, true},
      {"1QN15", 14, {"$70", "$E0", "$140"}},
      {"1QC03", 14, {"$70", "$E0", "$160", "$1E0"}, false, true, 6},
      {"1QA01", 12, {"$1C"}, true, false},
      {"1QP16", 12, {"$18", "$38", "$58", "$78"}, false, true, 4},
      {"1QD04", 16, {"$70", "$F0", "$2F0", "$5F0"}, false, true, 7},
  };
  return devices;
}

// The devices of one model each core: the delay routines differ by core only.
std::vector<Device> OnePerCore() {
  std::vector<Device> one;
  for (const char* name : {"1QB02", "1QA01", "1QD04"})
    for (const Device& d : Devices())
      if (d.name == name) one.push_back(d);
  return one;
}

int AddressOf(const std::string& place) { return std::stoi(place.substr(1), nullptr, 16); }

std::string HexAddress(int address) {
  char text[16];
  std::snprintf(text, sizeof text, "$%X", address);
  return text;
}

// An address plus a byte offset ("$E0" + 2 = "$E2").
std::string At(const std::string& place, int offset) { return HexAddress(AddressOf(place) + offset); }

// A checked program: its source after the DEVICE line, the variables it must
// end with, and what else must hold of the chip ("" when right).
struct Case {
  std::string name;
  std::string device;
  std::vector<std::string> body;
  Values expected;
  std::function<void(sim::Chip&)> setup = {};
  std::function<std::string(const ProgramRun&)> check = {};
  std::string gap = {};
  uint64_t max_cycles = 5'000'000;
  std::string until = {};  // a label to stop at instead of the END loop
};

void CheckCases(KitTest& test, const std::vector<Case>& cases, KnownGaps& gaps) {
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE " + c.device};
    source.insert(source.end(), c.body.begin(), c.body.end());
    const ProgramRun run = RunProgram(test, source, {.until = c.until, .max_cycles = c.max_cycles, .setup = c.setup});
    ::testing::AssertionResult outcome = run.Holds(c.expected);
    if (outcome && !run.WroteOnlyMappedRam()) outcome = run.WroteOnlyMappedRam();
    if (outcome && c.check) {
      const std::string wrong = c.check(run);
      if (!wrong.empty()) outcome = ::testing::AssertionFailure() << "\n" << wrong << run.Report();
    }
    TWV_CHECK_ROW(gaps, c.name + " on " + c.device, c.gap, outcome);
  }
}

// The level an input pin sees each time the program reads it, from the chip
// (its RAM) and the cycle.
using Level = std::function<bool(const sim::Chip&, uint64_t cycle)>;

std::function<void(sim::Chip&)> Drive(char port, int bit, Level level) {
  return [=](sim::Chip& c) {
    const sim::Chip* chip = &c;
    c.ports().SetInputSource([=](char p, int b, uint64_t cycle) -> std::optional<bool> {
      if (p != port || b != bit) return std::nullopt;
      return level(*chip, cycle);
    });
  };
}

// ---- pins -----------------------------------------------------------------

enum class PinOp { High, Low, Toggle, Input, Output };

struct PinStep {
  PinOp op;
  int pin;
};

const char* OpWord(PinOp op) {
  switch (op) {
    case PinOp::High: return "HIGH";
    case PinOp::Low: return "LOW";
    case PinOp::Toggle: return "TOGGLE";
    case PinOp::Input: return "INPUT";
    case PinOp::Output: return "OUTPUT";
  }
  return "";
}

// The port a pin number names: PORTB for 0-7, PORTA for 8-15; the one GPIO
// port of a six-pin device.
char PortOf(const Device& d, int pin) { return d.gpio ? 'G' : (pin < 8 ? 'B' : 'A'); }
std::string PortName(const Device& d, int pin) {
  if (d.gpio) return "GPIO";
  return pin < 8 ? "PORTB" : "PORTA";
}

// Latch and direction of each port after the steps, as the chip keeps them:
// every level change reads the port's pins (inputs read 0 here) and writes
// the whole port back.
struct PortState {
  uint8_t latch = 0;
  uint8_t tris = 0xFF;
};

std::map<char, PortState> PinModel(const Device& d, const std::vector<PinStep>& steps) {
  std::map<char, PortState> ports;
  for (const PinStep& s : steps) {
    PortState& p = ports[PortOf(d, s.pin)];
    const uint8_t mask = static_cast<uint8_t>(1 << (s.pin & 7));
    const uint8_t read = static_cast<uint8_t>(p.latch & ~p.tris);
    switch (s.op) {
      case PinOp::High: p.latch = read | mask; break;
      case PinOp::Low: p.latch = read & ~mask; break;
      case PinOp::Toggle: p.latch = read ^ mask; break;
      default: break;
    }
    if (s.op == PinOp::Input) p.tris |= mask;
    else p.tris &= static_cast<uint8_t>(~mask);
  }
  return ports;
}

// The directions, and the levels of the pins that drive: an input's latch
// follows whichever register the code read back (the port or, on the
// 16-bit core, its latch register), and nothing outside sees it.
std::string ComparePorts(const Device& d, const ProgramRun& run, const std::map<char, PortState>& want) {
  std::string wrong;
  const uint8_t pins = d.gpio ? 0x3F : 0xFF;
  for (const auto& [port, state] : want) {
    const uint8_t driven = static_cast<uint8_t>(pins & ~state.tris);
    const uint8_t latch = run.chip->ports().Latch(port) & driven, tris = run.chip->ports().Tris(port) & pins;
    if (latch != (state.latch & driven) || tris != (state.tris & pins)) {
      wrong += std::string("  port ") + port + ": output levels " + std::to_string(latch) + " direction " +
               std::to_string(tris) + ", expected output levels " + std::to_string(state.latch & driven) +
               " direction " + std::to_string(state.tris & pins) + "\n";
    }
  }
  return wrong;
}

// The steps, with pins the device lacks left out.
std::vector<PinStep> PinSteps(const Device& d) {
  const std::vector<PinStep> all = {
      {PinOp::Output, 1}, {PinOp::High, 1},   {PinOp::High, 0},   {PinOp::Low, 2},    {PinOp::Toggle, 3},
      {PinOp::Toggle, 3}, {PinOp::Toggle, 4}, {PinOp::Input, 0},  {PinOp::High, 9},   {PinOp::Toggle, 10},
      {PinOp::Low, 11},   {PinOp::Input, 12}, {PinOp::Output, 13}, {PinOp::High, 15}, {PinOp::Toggle, 15},
      {PinOp::High, 7},   {PinOp::Toggle, 5}, {PinOp::Input, 8},  {PinOp::High, 6},   {PinOp::Low, 14},
  };
  std::vector<PinStep> steps;
  for (const PinStep& s : all) {
    if (d.gpio && (s.pin & 7) > 5) continue;
    if (!d.low_pins && s.pin > 7) continue;
    if (!d.gpio && s.pin > 7 && (s.pin & 7) >= d.porta_pins) continue;
    steps.push_back(s);
  }
  return steps;
}

// The pin statements in each operand form: a pin number, a port bit, and a
// byte or word variable holding the number, in every bank.
std::vector<Case> PinCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    const std::vector<PinStep> steps = PinSteps(d);
    const auto want = PinModel(d, steps);
    auto check = [d, want](const ProgramRun& run) { return ComparePorts(d, run, want); };
    std::vector<std::string> numbers, port_bits;
    for (const PinStep& s : steps) {
      numbers.push_back(std::string(OpWord(s.op)) + " " + std::to_string(s.pin));
      port_bits.push_back(std::string(OpWord(s.op)) + " " + PortName(d, s.pin) + "." + std::to_string(s.pin & 7));
    }
    numbers.push_back("END");
    port_bits.push_back("END");
    cases.push_back({"pin numbers", d.name, numbers, {}, {}, check});
    cases.push_back({"port bits", d.name, port_bits, {}, {}, check});
    auto variable_pins = [&](const std::string& dim, const std::string& where) {
      std::vector<std::string> body = {dim};
      for (const PinStep& s : steps) {
        body.push_back("P = " + std::to_string(s.pin));
        body.push_back(std::string(OpWord(s.op)) + " P");
      }
      body.push_back("END");
      cases.push_back({"pin in a variable " + where, d.name, body, {}, {}, check});
    };
    for (const std::string& bank : d.banks) variable_pins("DIM P AS BYTE AT " + bank, "at " + bank);
    variable_pins("DIM P AS WORD AT " + At(d.banks.back(), 2), "word at " + At(d.banks.back(), 2));
  }
  return cases;
}

// ---- port and direction registers ----------------------------------------

// The port of pins 0-7 and its direction register by name, and the port's
// letter for the simulator.
struct LowPort {
  std::string port, tris;
  char letter;
  uint8_t pins;
};

LowPort LowPortOf(const Device& d) {
  if (d.gpio) return {"GPIO", "TRISIO", 'G', 0x3F};
  return {"PORTB", "TRISB", 'B', 0xFF};
}

// Whole-register writes and reads, single port bits to and from variables.
// Pin 5 is held high from outside, pin 4 low.
std::vector<Case> PortRegisterCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    const LowPort lp = LowPortOf(d);
    for (const std::string& bank : d.banks) {
      const std::vector<std::string> body = {
          "DIM X AS BYTE AT " + bank, "DIM Y AS BYTE AT " + At(bank, 1), lp.tris + " = %11110000",
          lp.port + " = $A5", lp.port + ".1 = 1", "X = " + lp.port, "Y = " + lp.port + ".5",
          lp.port + ".3 = Y", "END"};
      auto setup = [lp](sim::Chip& c) {
        c.ports().SetInput(lp.letter, 5, true);
        c.ports().SetInput(lp.letter, 4, false);
      };
      // Setting bit 1 reads the pins back: the inputs' latches follow them.
      auto check = [lp](const ProgramRun& run) -> std::string {
        const uint8_t latch = run.chip->ports().Latch(lp.letter) & lp.pins;
        const uint8_t tris = run.chip->ports().Tris(lp.letter) & lp.pins;
        if (latch == (0x2F & lp.pins) && tris == (0xF0 & lp.pins)) return "";
        return "  port latch " + std::to_string(latch) + " direction " + std::to_string(tris) + ", expected " +
               std::to_string(0x2F & lp.pins) + " and " + std::to_string(0xF0 & lp.pins) + "\n";
      };
      cases.push_back({"port and direction at " + bank, d.name, body, {{"X", 0x27}, {"Y", 1}}, setup, check});
    }
  }
  return cases;
}

// POKE by address and by name, SET and CLEAR of each kind, SWAP, and the
// pin statements on a whole port.
std::vector<Case> RegisterStatementCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    const LowPort lp = LowPortOf(d);
    // The port's top pin made an input (bit 7, bit 4 of a six-pin GPIO port:
    // bit 5 is driven high below).
    const int input_bit = lp.pins == 0xFF ? 7 : 4;
    for (const std::string& bank : d.banks) {
      const std::string a = At(bank, 0), b = At(bank, 1), w = At(bank, 2);
      const std::vector<std::string> body = {
          "DIM A AS BYTE AT " + a, "DIM B AS BYTE AT " + b, "DIM WV AS WORD AT " + w, "DIM C AS BYTE",
          "DIM FL AS BIT", "POKE " + a + ", 10", "POKE " + b + ", A + 1", "C = 3", "SWAP A, C", "SET WV",
          "CLEAR WV", "SET FL", "SET B", "SWAP B, FL", "POKE " + lp.port + ", $0F", "OUTPUT " + lp.port,
          "INPUT " + lp.port + "." + std::to_string(input_bit), "C = C + 1", "HIGH C - 6", "DIM WX AS WORD", "WX = 1000", "WV = 300",
          "SWAP WV, C", "SWAP WX, WV", "END"};
      // POKE wrote 10 into A and 11 into B; SWAP exchanged A and C; SET B
      // gave 255, swapped with the bit FL (1): B = 1, FL = bit 0 of 255.
      // A word swapped with a byte keeps the byte's value, the byte the
      // word's low byte.
      auto check = [lp, input_bit](const ProgramRun& run) -> std::string {
        const uint8_t latch = run.chip->ports().Latch(lp.letter) & lp.pins;
        const uint8_t tris = run.chip->ports().Tris(lp.letter) & lp.pins;
        const uint8_t want_latch = 0x0F | (1 << 5), want_tris = static_cast<uint8_t>(1 << input_bit);
        if (latch == (want_latch & lp.pins) && tris == want_tris) return "";
        return "  port latch " + std::to_string(latch) + " direction " + std::to_string(tris) + ", expected " +
               std::to_string(want_latch & lp.pins) + " and " + std::to_string(want_tris) + "\n";
      };
      cases.push_back({"register statements at " + bank, d.name, body,
                       {{"A", 3}, {"B", 1}, {"C", 44}, {"WV", 1000}, {"WX", 11}, {"FL", 1}}, {}, check});
    }
  }
  return cases;
}

// CLEAR alone, in a subroutine: the variables of every bank are 0, the way
// back from the subroutine and the pin directions are kept.
std::vector<Case> ClearCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    const LowPort lp = LowPortOf(d);
    std::vector<std::string> body = {"DIM X AS BYTE", "DIM WX AS WORD", "X = 9", "WX = 999", "OUTPUT 0"};
    Values want = {{"X", 0}, {"WX", 0}};
    for (size_t i = 0; i < d.banks.size(); ++i) {
      const std::string n = std::to_string(i);
      body.insert(body.end(), {"DIM A" + n + " AS BYTE AT " + d.banks[i], "A" + n + " = 7"});
      want.push_back({"A" + n, 0});
    }
    // The last byte of every bank too.
    const std::vector<devices::RamRange>& ranges = devices::FindDeviceModel(d.name)->ram_banks;
    for (size_t i = 0; i < ranges.size(); ++i) {
      const std::string n = std::to_string(i);
      body.insert(body.end(), {"DIM Z" + n + " AS BYTE AT " + HexAddress(ranges[i].end), "Z" + n + " = 5"});
      want.push_back({"Z" + n, 0});
    }
    body.insert(body.end(), {"GOSUB WIPE", "HIGH 1", "END", "WIPE:", "CLEAR", "RETURN"});
    auto check = [lp](const ProgramRun& run) -> std::string {
      const uint8_t tris = run.chip->ports().Tris(lp.letter) & lp.pins;
      if (tris == (0xFC & lp.pins)) return "";
      return "  pin directions " + std::to_string(tris) + ", expected " + std::to_string(0xFC & lp.pins) + "\n";
    };
    cases.push_back({"CLEAR", d.name, body, want, {}, check});
  }
  return cases;
}

// ---- BUTTON ------------------------------------------------------------------

struct ButtonSettings {
  std::string pin;  // as written in the statement; "P" a variable holding 3
  int pin_bit;
  int down, delay, rate, action;
};

// What the routine does on one call: the new workspace and whether the
// program jumps. The 12-bit routine keeps 255 ("no repeat") where the others
// count on down from it.
bool ButtonCall(bool core12, bool pressed, int& ws, const ButtonSettings& s) {
  bool acts = false;
  if (!pressed) {
    ws = 0;
  } else if (ws == 0) {
    ws = s.delay == 0 ? (core12 ? 255 : 254) : (s.delay == 1 && !core12 ? 255 : s.delay);
    acts = true;
  } else if (core12 && ws == 255) {
  } else if (ws == 1) {
    ws = s.rate;
    acts = true;
  } else {
    --ws;
  }
  return acts == (s.action != 0);
}

// Sixteen calls in a loop; the button is down during calls 2 to 11.
std::vector<Case> ButtonCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    const LowPort lp = LowPortOf(d);
    const std::vector<ButtonSettings> settings = {
        {lp.port + ".0", 0, 1, 3, 2, 1},
        {"2", 2, 0, 0, 1, 0},
        {"P", 3, 1, 1, 3, 1},
    };
    for (const std::string& bank : d.banks) {
      for (const ButtonSettings& s : settings) {
        const std::string statement = "BUTTON " + s.pin + ", " + std::to_string(s.down) + ", " +
                                      std::to_string(s.delay) + ", " + std::to_string(s.rate) + ", WS, " +
                                      std::to_string(s.action) + ", PRESSED";
        const std::vector<std::string> body = {
            "DIM WS AS BYTE AT " + bank, "DIM HITS AS BYTE AT " + At(bank, 1), "DIM I AS BYTE AT " + At(bank, 2),
            "DIM P AS BYTE AT " + At(bank, 3), "P = 3", "WS = 0", "HITS = 0", "I = 0", "HIGH 4", "AGAIN:", statement,
            "GOTO COUNTED", "PRESSED:", "HITS = HITS + 1", "COUNTED:", "I = I + 1", "IF I < 16 THEN GOTO AGAIN",
            "END"};
        int ws = 0, hits = 0;
        for (int i = 0; i < 16; ++i) hits += ButtonCall(d.core == 12, i >= 2 && i < 12, ws, s) ? 1 : 0;
        const int counter = AddressOf(At(bank, 2));
        const bool down_level = s.down != 0;
        auto setup = Drive(lp.letter, s.pin_bit, [counter, down_level](const sim::Chip& c, uint64_t) {
          const int i = c.Peek(counter);
          return (i >= 2 && i < 12) == down_level;
        });
        // The button's pin is an input (its latch follows what the pin read
        // when HIGH 4 wrote the port back); the port's other pins keep what
        // the program set, pin 4 a high output.
        const uint8_t others = static_cast<uint8_t>(lp.pins & ~(1 << s.pin_bit));
        auto check = [lp, others](const ProgramRun& run) -> std::string {
          const uint8_t latch = run.chip->ports().Latch(lp.letter) & others;
          const uint8_t tris = run.chip->ports().Tris(lp.letter) & lp.pins;
          if (latch == 0x10 && tris == (0xEF & lp.pins)) return "";
          return "  port latch " + std::to_string(latch) + " direction " + std::to_string(tris) + ", expected 16 and " +
                 std::to_string(0xEF & lp.pins) + "\n";
        };
        cases.push_back({statement + " at " + bank, d.name, body, {{"WS", ws}, {"HITS", hits}}, setup, check});
      }
    }
  }
  return cases;
}

// ---- delays ----------------------------------------------------------------

// A delay statement and how long it must last in microseconds, to within
// `slack` instruction cycles.
struct Timed {
  std::string statement;
  double microseconds;
  int slack;
};

// Runs from label T0 through T1 ... and checks each statement's time; the
// time of two labels in a row (B0 to B1) is what the labels cost.
std::function<std::string(const ProgramRun&)> TimeCheck(std::vector<Timed> timed, int xtal) {
  return [timed, xtal](const ProgramRun& run) -> std::string {
    auto run_to = [&](const std::string& label, uint64_t& cycles) {
      const std::optional<uint32_t> at = run.build.LabelValue(label);
      if (!at) return false;
      if (run.chip->Pc() == *at) {  // labels that cost nothing share one address
        cycles = run.chip->Cycles();
        return true;
      }
      const sim::RunResult r = run.chip->Run(20'000'000, {*at});
      cycles = r.cycles;
      return r.Reached();
    };
    uint64_t b1 = 0, start = 0;
    if (!run_to("B1", b1) || !run_to("T0", start)) return "  the labels B1, T0 were not reached\n";
    const int64_t labels = static_cast<int64_t>(b1 - run.result.cycles);
    std::string wrong;
    for (size_t i = 0; i < timed.size(); ++i) {
      uint64_t end = 0;
      if (!run_to("T" + std::to_string(i + 1), end)) return wrong + "  T" + std::to_string(i + 1) + " not reached\n";
      const int64_t took = static_cast<int64_t>(end - start) - labels;
      const double want = timed[i].microseconds * xtal / 4.0;
      if (took < want - timed[i].slack - 0.5 || took > want + timed[i].slack + 0.5) {
        wrong += "  " + timed[i].statement + " at " + std::to_string(xtal) + " MHz took " + std::to_string(took) +
                 " cycles, expected " + std::to_string(want) + "\n";
      }
      start = end;
    }
    return wrong;
  };
}

Case TimedCase(const std::string& name, const std::string& device, int xtal, const std::vector<std::string>& head,
               const std::vector<Timed>& timed) {
  std::vector<std::string> body = {"DECLARE XTAL " + std::to_string(xtal)};
  body.insert(body.end(), head.begin(), head.end());
  body.insert(body.end(), {"B0:", "B1:", "T0:"});
  for (size_t i = 0; i < timed.size(); ++i) {
    body.push_back(timed[i].statement);
    body.push_back("T" + std::to_string(i + 1) + ":");
  }
  body.push_back("END");
  Case c{name + " at " + std::to_string(xtal) + " MHz", device, body, {}, {}, TimeCheck(timed, xtal)};
  c.until = "B0";
  c.max_cycles = 50'000'000;
  return c;
}

const std::map<int, int>& InlineLimits() {
  static const std::map<int, int> limits = {{4, 24}, {8, 12}, {10, 8}, {12, 7}, {16, 5}, {20, 3}, {24, 3}};
  return limits;
}

// The microsecond counts written in line: exact at every crystal (at 10 MHz
// to the half cycle).
std::vector<Case> InlineDelayCases() {
  std::vector<Case> cases;
  for (const Device& d : OnePerCore()) {
    for (const auto& [xtal, limit] : InlineLimits()) {
      if (d.core == 12 && xtal == 24) continue;  // no 12-bit microsecond routine for 24 MHz
      std::vector<Timed> timed;
      for (int us = 1; us < limit; ++us) timed.push_back({"PAUSEUS " + std::to_string(us), double(us), 0});
      cases.push_back(TimedCase("in-line delays", d.name, xtal, {}, timed));
    }
  }
  return cases;
}

// The delay routines from the in-line limit on: a byte count exact on the
// 14-bit core (within a cycle at 10 MHz, two on the 12-bit core); a word
// count also loads its high byte and stays within two microseconds (four
// cycles at least); a millisecond within a microsecond, plus the call.
std::vector<Case> RoutineDelayCases() {
  std::vector<Case> cases;
  for (const Device& d : OnePerCore()) {
    const bool core12 = d.core == 12;
    for (const auto& [xtal, limit] : InlineLimits()) {
      if (core12 && xtal == 24) continue;
      const int byte_slack = core12 ? 2 : (xtal == 10 ? 1 : 0);
      const int word_slack = 2 + std::max(4, xtal / 2);
      std::vector<Timed> timed;
      for (int us : {limit, 100, 255}) timed.push_back({"DELAYUS " + std::to_string(us), double(us), byte_slack});
      for (int us : {256, 1000}) timed.push_back({"PAUSEUS " + std::to_string(us), double(us), word_slack});
      for (int ms : {0, 1, 3, 300}) {
        timed.push_back({(ms == 300 ? "DELAYMS " : "PAUSE ") + std::to_string(ms), ms * 1000.0,
                         20 + ms * (xtal / 4 + 1)});
      }
      cases.push_back(TimedCase("delay routines", d.name, xtal, {}, timed));
    }
  }
  return cases;
}

// Delays held in variables in every bank.
std::vector<Case> VariableDelayCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    const bool core12 = d.core == 12;
    for (const std::string& bank : d.banks) {
      const std::vector<std::string> head = {"DIM D AS BYTE AT " + bank, "DIM DV AS WORD AT " + At(bank, 2),
                                             "D = 100", "DV = 700"};
      // Loading a variable outside bank 0 selects its bank and bank 0 again.
      const int load = 4, byte = core12 ? 2 : 0;
      const std::vector<Timed> timed = {{"PAUSEUS D", 100, byte + load},
                                        {"PAUSEUS DV", 700, byte + 2 * load + 3},
                                        {"PAUSE D", 100000, load + 20 + 100 * 2},
                                        {"PAUSE DV", 700000, 2 * load + 20 + 700 * 2},
                                        // The sum is worked out into the routine's word first.
                                        {"PAUSEUS D + 20", 120, byte + 2 * load + 12},
                                        {"DELAYMS DV - 600", 100000, 2 * load + 20 + 100 * 2 + 12}};
      cases.push_back(TimedCase("delays in variables at " + bank, d.name, 4, head, timed));
      if (core12) continue;  // no LONG variables there
      // A LONG gives its low word, as it does when assigned to a word:
      // 65836 waits 300.
      const std::vector<std::string> long_head = {"DIM DL AS LONG AT " + At(bank, 4), "DL = 65836"};
      const std::vector<Timed> long_timed = {{"PAUSEUS DL", 300, 2 * load + 3},
                                             {"PAUSE DL", 300000, 2 * load + 20 + 300 * 2},
                                             {"DELAYUS (DL)", 300, 2 * load + 3}};
      cases.push_back(TimedCase("delays in a LONG at " + bank, d.name, 4, long_head, long_timed));
    }
  }
  return cases;
}

// ---- DATA, READ, RESTORE -------------------------------------------------

// One table of bytes, a word and a text, read in order, from a given index
// and as a value; the destinations in every bank.
std::vector<Case> DataCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    if (d.core == 12) continue;  // no DATA, READ or EEPROM there
    for (const std::string& bank : d.banks) {
      const std::vector<std::string> body = {
          "DIM A AS BYTE AT " + bank, "DIM C AS BYTE AT " + At(bank, 1), "DIM WV AS WORD AT " + At(bank, 2),
          "DIM D AS BYTE", "DIM E AS BYTE", "DIM F AS BYTE", "DIM G AS BYTE", "DIM H AS BYTE", "DIM WX AS WORD",
          "DATA 10, 20, 1000, \"AB\", 7", "DATA 300 + 5", "A = 0", "READ A", "READ C", "READ WV", "READ D",
          "RESTORE 6", "READ E", "READ WX", "RESTORE", "READ F", "G = READ 4", "READ H", "END"};
      cases.push_back({"DATA and READ at " + bank, d.name, body,
                       {{"A", 10}, {"C", 20}, {"WV", 1000}, {"D", 65}, {"E", 7}, {"WX", 305}, {"F", 10}, {"G", 65},
                        {"H", 66}}});
    }
  }
  // A table that runs over the end of the first code page, read in a loop
  // that stands in the second.
  const std::vector<std::string> far = {"DIM A AS BYTE", "DIM I AS BYTE", "DIM S AS WORD", "A = 0", "GOTO FAR",
                                        "ORG 2030", "FAR:",
                                        "DATA 1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25",
                                        "S = 0", "FOR I = 1 TO 25", "READ A", "S = S + A", "NEXT", "END"};
  cases.push_back({"a table across the page boundary", "1QC03", far, {{"S", 325}, {"A", 25}}});
  // CDATA in program memory, read back by address.
  const std::vector<std::string> cdata = {"DIM WV AS WORD", "DIM A AS BYTE", "DIM B AS BYTE", "GOTO OVER",
                                          "TBL: CDATA 1000, \"AB\"", "OVER:", "WV = CREAD TBL", "A = CREAD TBL + 1",
                                          "B = CREAD TBL + 2", "END"};
  cases.push_back({"CDATA and CREAD", "1QC03", cdata, {{"WV", 1000}, {"A", 65}, {"B", 66}}});
  return cases;
}

// ---- BRANCH, BRANCHL -------------------------------------------------------

// Each computed jump stores the number of the label it reached (9 when it
// fell through) into its own result variable.
struct Jump {
  std::string index;  // as written in the statement
  int expected;       // the label number, 9 when out of range
};

std::vector<std::string> JumpProgram(const std::string& statement, const std::vector<Jump>& jumps,
                                     const std::vector<std::string>& head, const std::string& far_org = "") {
  std::vector<std::string> body = head;
  std::vector<std::string> far;  // the labels placed beyond the first page
  for (size_t k = 0; k < jumps.size(); ++k) {
    const std::string n = std::to_string(k);
    body.push_back("DIM R" + n + " AS BYTE");
  }
  for (size_t k = 0; k < jumps.size(); ++k) {
    const std::string n = std::to_string(k), r = "R" + n, done = "DN" + n;
    body.insert(body.end(), {r + " = 9", statement + " " + jumps[k].index + ", [LA" + n + ", LB" + n + ", LC" + n + "]",
                             "GOTO " + done, "LA" + n + ":", r + " = 0", "GOTO " + done});
    std::vector<std::string>& where = far_org.empty() ? body : far;
    where.insert(where.end(), {"LB" + n + ":", r + " = 1", "GOTO " + done});
    body.insert(body.end(), {"LC" + n + ":", r + " = 2", done + ":"});
  }
  body.push_back("END");
  if (!far_org.empty()) {
    body.push_back("ORG " + far_org);
    body.insert(body.end(), far.begin(), far.end());
  }
  return body;
}

std::vector<Case> BranchCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    for (const std::string& bank : d.banks) {
      const std::vector<std::string> head = {"DIM I AS BYTE AT " + bank, "DIM WI AS WORD AT " + At(bank, 2),
                                             "DIM BI AS BYTE AT " + At(bank, 1), "DIM FL AS BIT", "I = 2",
                                             "WI = 258", "BI = 3", "FL = 1"};
      const std::vector<Jump> jumps = {{"I", 2},     {"BI", 9},    {"WI", 9}, {"1", 1},
                                       {"5", 9},     {"FL", 1},    {"I - 1", 1}, {"WI - 257", 1}};
      Values want;
      for (size_t k = 0; k < jumps.size(); ++k) want.push_back({"R" + std::to_string(k), jumps[k].expected});
      for (const char* statement : {"BRANCH", "BRANCHL"}) {
        cases.push_back({std::string(statement) + " at " + bank, d.name, JumpProgram(statement, jumps, head), want});
      }
    }
  }
  // Labels beyond the first code page: BRANCHL reaches them from the first.
  const std::vector<Jump> far = {{"I", 1}, {"1", 1}, {"FL", 1}, {"WI", 1}};
  const std::vector<std::string> head = {"DIM I AS BYTE", "DIM WI AS WORD", "DIM FL AS BIT", "I = 1", "WI = 1",
                                         "FL = 1"};
  for (const auto& [device, org] : std::vector<std::pair<std::string, std::string>>{{"1QC03", "2100"},
                                                                                      {"1QP16", "600"}}) {
    Values want;
    for (size_t k = 0; k < far.size(); ++k) want.push_back({"R" + std::to_string(k), 1});
    cases.push_back({"BRANCHL to the next page", device, JumpProgram("BRANCHL", far, head, org), want});
  }
  return cases;
}

// ---- EEPROM ----------------------------------------------------------------

// EDATA fills the EEPROM in the HEX image; EWRITE writes bytes and words
// (high byte first), EREAD reads them back.
std::vector<Case> EepromCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    if (d.core == 12) continue;  // no DATA, READ or EEPROM there
    for (const std::string& bank : d.banks) {
      const std::vector<std::string> body = {
          "DIM AD AS BYTE AT " + bank, "DIM V AS BYTE AT " + At(bank, 1), "DIM WV AS WORD AT " + At(bank, 2),
          "DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "EDATA 11, 22, 300, \"AZ\"", "AD = 20", "V = 77",
          "WV = 1000", "A = EREAD 3", "B = EREAD 5", "EWRITE 10, [7, 8]", "EWRITE AD, [V, WV]", "C = EREAD 10",
          "V = EREAD AD", "END"};
      auto check = [](const ProgramRun& run) -> std::string {
        const std::vector<std::pair<int, int>> cells = {{0, 11}, {1, 22}, {2, 1},  {3, 44},  {4, 65},
                                                        {5, 90}, {10, 7}, {11, 8}, {20, 77}, {21, 3}, {22, 232}};
        std::string wrong;
        for (const auto& [cell, value] : cells) {
          if (run.chip->eeprom().Data(cell) != value)
            wrong += "  EEPROM " + std::to_string(cell) + " holds " + std::to_string(run.chip->eeprom().Data(cell)) +
                     ", expected " + std::to_string(value) + "\n";
        }
        return wrong;
      };
      cases.push_back(
          {"EDATA, EWRITE and EREAD at " + bank, d.name, body, {{"A", 44}, {"B", 90}, {"C", 7}, {"V", 77}}, {}, check});
    }
  }
  return cases;
}

// ---- INC, DEC ----------------------------------------------------------------

std::vector<Case> IncrementCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    for (const std::string& bank : d.banks) {
      const std::vector<std::string> body = {
          "DIM A AS BYTE AT " + bank, "DIM B AS BYTE AT " + At(bank, 1), "DIM WA AS WORD AT " + At(bank, 2),
          "DIM WB AS WORD", "DIM FL AS BIT", "A = 255", "B = 0", "WA = 255", "WB = 0", "FL = 0", "INC A", "DEC B",
          "INCREMENT WA", "DECREMENT WB", "INC FL", "INC B", "DEC WA", "END"};
      cases.push_back({"INC and DEC at " + bank, d.name, body,
                       {{"A", 0}, {"B", 0}, {"WA", 255}, {"WB", 65535}, {"FL", 1}}});
    }
  }
  return cases;
}

// ---- pulses and counters ---------------------------------------------------

// The pulses a pin put out: {rise, fall} cycles of each high level it drove.
std::vector<std::pair<uint64_t, uint64_t>> HighPulses(const ProgramRun& run, char port, int bit) {
  std::vector<std::pair<uint64_t, uint64_t>> pulses;
  bool high = false;
  uint64_t rise = 0;
  for (const sim::PinChange& c : run.chip->ports().Changes(port, bit)) {
    const bool now = c.output && c.level;
    if (now && !high) rise = c.cycle;
    if (!now && high) pulses.push_back({rise, c.cycle});
    high = now;
  }
  return pulses;
}

// A variable's value within [low, high]: counts that depend on where a
// sampling loop stands when the input changes.
std::function<std::string(const ProgramRun&)> Within(const std::string& name, long low, long high) {
  return [=](const ProgramRun& run) -> std::string {
    const long v = run.Value(name).value_or(-1);
    if (v >= low && v <= high) return "";
    return "  " + name + " is " + std::to_string(v) + ", expected " + std::to_string(low) + " to " +
           std::to_string(high) + "\n";
  };
}

// One pulse of `width` cycles (to within `slack`) on the pin.
std::function<std::string(const ProgramRun&)> OnePulse(char port, int bit, int64_t width, int64_t slack) {
  return [=](const ProgramRun& run) -> std::string {
    const auto pulses = HighPulses(run, port, bit);
    if (pulses.size() != 1) return "  " + std::to_string(pulses.size()) + " high pulses on the pin, expected one\n";
    const int64_t got = static_cast<int64_t>(pulses[0].second - pulses[0].first);
    if (got < width - slack || got > width + slack)
      return "  a pulse of " + std::to_string(got) + " cycles, expected " + std::to_string(width) + "\n";
    return "";
  };
}

// An input that is high from `from` to `to` (instruction cycles since power-on).
std::function<void(sim::Chip&)> HighBetween(char port, int bit, uint64_t from, uint64_t to) {
  return Drive(port, bit, [=](const sim::Chip&, uint64_t cycle) { return cycle >= from && cycle < to; });
}

// An input that stays high for `cycles` after the program first reads it.
std::function<void(sim::Chip&)> HighAfterFirstRead(char port, int bit, uint64_t cycles) {
  auto first = std::make_shared<std::optional<uint64_t>>();
  return Drive(port, bit, [=](const sim::Chip&, uint64_t cycle) {
    if (!*first) *first = cycle;
    return cycle < **first + cycles;
  });
}

// PULSOUT, PULSIN, RCTIME, COUNTER, POT, PWM and SERVO at 4 MHz: a count of
// PULSOUT, PULSIN and RCTIME is 10 instruction cycles, COUNTER samples for
// its milliseconds, SERVO waits its microseconds.
std::vector<Case> PulseCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    const LowPort lp = LowPortOf(d);
    const char L = lp.letter;
    const std::string& port = lp.port;
    for (const std::string& bank : d.banks) {
      const std::string dims = "DIM P AS BYTE AT " + bank;
      const std::string dimw = "DIM WV AS WORD AT " + At(bank, 2);
      auto add = [&](const std::string& name, std::vector<std::string> body, Values want,
                     std::function<void(sim::Chip&)> setup, std::function<std::string(const ProgramRun&)> check) {
        body.insert(body.begin(), {dims, dimw});
        body.push_back("END");
        cases.push_back({name + " at " + bank, d.name, body, want, setup, check});
      };
      add("PULSOUT on a port bit", {"LOW " + port + ".3", "WV = 100", "PULSOUT " + port + ".3, WV"}, {}, {},
          OnePulse(L, 3, 1000, 2));
      add("PULSOUT on a pin number", {"LOW 3", "P = 3", "PULSOUT P, 250"}, {}, {}, OnePulse(L, 3, 2500, 2));
      add("PULSOUT HIGH", {"PULSOUT " + port + ".3, 40, HIGH"}, {}, {}, OnePulse(L, 3, 400, 2));
      if (d.name == "1QP16" || d.name == "1QC03") {
        // The third port's direction: its own TRIS copy on the 12-bit core.
        add("PULSOUT on PORTC", {"LOW PORTC.1", "HIGH PORTB.1", "PULSOUT PORTC.1, 50"}, {}, {},
            [](const ProgramRun& run) {
              const bool b1_output = !((run.chip->ports().Tris('B') >> 1) & 1);
              return OnePulse('C', 1, 500, 2)(run) + (b1_output ? "" : "  PORTB.1 is no longer an output\n");
            });
      }
      add("PULSIN of a high pulse", {"PULSIN " + port + ".2, 1, WV"}, {}, HighBetween(L, 2, 2000, 3000),
          Within("WV", 99, 101));
      add("PULSIN of a low pulse on a pin number", {"P = 2", "PULSIN P, 0, WV"}, {},
          Drive(L, 2, [](const sim::Chip&, uint64_t cycle) { return !(cycle >= 3000 && cycle < 3500); }),
          Within("WV", 49, 51));
      // With a maximum (a setting of the 12-bit library) the count stops
      // (0) after that many passes; below it the count is the same.
      if (d.core == 12)
        add("PULSIN with a maximum", {"DECLARE PULSIN_MAXIMUM 200", "PULSIN " + port + ".2, 1, WV", "P = 2",
                                    "PULSIN P, 1, P"},
          {{"P", 0}},
          Drive(L, 2, [](const sim::Chip&, uint64_t cycle) {
            return (cycle >= 2000 && cycle < 3000) || (cycle >= 6000 && cycle < 9000);
          }),
          Within("WV", 99, 101));
      add("RCTIME", {"RCTIME " + port + ".1, 1, P"}, {}, HighAfterFirstRead(L, 1, 1000), Within("P", 99, 101));
      add("RCTIME on a pin number", {"P = 1", "WV = RCTIME P, HIGH"}, {}, HighAfterFirstRead(L, 1, 1000),
          Within("WV", 99, 101));
      // A square wave of 500 cycles for 10000 cycles: 20 rising edges.
      add("COUNTER", {"COUNTER " + port + ".0, 10, WV", "P = 0", "P = COUNT P, 10"}, {},
          Drive(L, 0, [](const sim::Chip&, uint64_t cycle) { return (cycle / 250) % 2 == 1; }),
          [](const ProgramRun& run) { return Within("WV", 19, 21)(run) + Within("P", 19, 21)(run); });
      add("POT that never discharges", {"POT " + port + ".4, 255, P"}, {{"P", 255}},
          [L](sim::Chip& c) { c.ports().SetInput(L, 4, true); }, {});
      add("POT that discharges at once", {"P = 4", "POT P, 255, P"}, {{"P", 0}}, {}, {});
      // Half the 256 steps of each of 4 cycles high, the pin left an input.
      add("PWM", {"P = 5", "WV = 128", "PWM P, WV, 4"}, {},
          {},
          [L](const ProgramRun& run) -> std::string {
            uint64_t high = 0;
            for (const auto& [rise, fall] : HighPulses(run, L, 5)) high += fall - rise;
            if (!((run.chip->ports().Tris(L) >> 5) & 1)) return "  the PWM pin is left an output\n";
            if (high < 512 * 17 - 40 || high > 512 * 17 + 40)
              return "  the pin was high " + std::to_string(high) + " cycles, expected 8704\n";
            return "";
          });
      add("SERVO", {"SERVO " + port + ".5, 150", "WV = 1500", "SERVO " + port + ".4, WV"}, {}, {},
          [L](const ProgramRun& run) {
            return OnePulse(L, 5, 151, 2)(run) + OnePulse(L, 4, 1500 + 5, 6)(run);
          });
    }
  }
  return cases;
}

// Array elements in every bank as the operands and destinations of the
// statements: each element of AR ends with a known value.
std::vector<Case> ArrayOperandCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    const LowPort lp = LowPortOf(d);
    const std::string& port = lp.port;
    const char L = lp.letter;
    for (const std::string& bank : d.banks) {
      std::vector<std::string> body = {"DIM AR[4] AS BYTE AT " + bank, "DIM I AS BYTE", "DIM A AS BYTE",
                                       "DIM B AS BYTE", "I = 1", "AR[0] = 1", "AR[1] = 0", "AR[2] = 2",
                                       "AR[3] = 0"};
      Values want;
      if (d.core != 12) {
        // DATA and READ: AR[1] = 5; RESTORE from AR[2]: A = 7.
        body.insert(body.end(), {"DATA 5, 6, 7, 8", "I = 1", "READ AR[I]", "RESTORE AR[2]", "READ A",
                                 "EWRITE AR[2], [AR[I]]", "B = EREAD 2"});
        want = {{"A", 7}, {"B", 5}};
      }
      // A pulse of 1000 cycles timed into AR[3] (100), AR[2] used as a count.
      body.insert(body.end(), {"PAUSE AR[0]", "PAUSEUS AR[2]", "I = 3", "PULSIN " + port + ".2, 1, AR[I]",
                               "POT " + port + ".4, 255, AR[0]", "END"});
      auto setup = [L](sim::Chip& c) {
        c.ports().SetInput(L, 4, true);
        HighBetween(L, 2, 200000, 201000)(c);
      };
      Case c{"array elements at " + bank, d.name, body, want, setup};
      c.check = [bank, core12 = d.core == 12](const ProgramRun& run) -> std::string {
        const int base = AddressOf(bank);
        std::string wrong;
        const int ar0 = run.chip->Peek(base), ar1 = run.chip->Peek(base + 1), ar3 = run.chip->Peek(base + 3);
        if (ar0 != 255) wrong += "  AR[0] is " + std::to_string(ar0) + ", expected 255\n";
        if (!core12 && ar1 != 5) wrong += "  AR[1] is " + std::to_string(ar1) + ", expected 5\n";
        if (ar3 < 99 || ar3 > 101) wrong += "  AR[3] is " + std::to_string(ar3) + ", expected about 100\n";
        return wrong;
      };
      cases.push_back(c);
    }
  }
  return cases;
}

// ---- SLEEP, NAP --------------------------------------------------------------

// NAP sleeps one watchdog period of its prescaler (the simulator's period
// is 18000 cycles), SLEEP seconds x 28444 / 65536 + 1 periods at 1:128. The
// 16-bit core's period is the configuration's (1:128 when erased) whatever
// NAP asks for.
std::vector<Case> SleepCases() {
  std::vector<Case> cases;
  for (const Device& d : Devices()) {
    const double period = 18000, longest = period * 128;
    const bool fixed = d.core == 16;
    // An element is read by its index (E[0] would sleep longer); a LONG
    // gives its low word, and to NAP its low byte.
    std::vector<std::string> head = {"DIM A AS BYTE AT " + d.banks.back(), "DIM E[3] AS BYTE", "A = 1", "E[0] = 5",
                                     "E[1] = 1", "E[2] = 3"};
    std::vector<Timed> timed = {{"NAP 0", fixed ? longest : period, 40},
                                {"NAP 3", fixed ? longest : period * 8, 40},
                                {"SNOOZE 36MS", fixed ? longest : period * 2, 40},
                                {"SLEEP 1", longest, 700},
                                {"A = 2", 0, 8},
                                {"SLEEP 5", 3 * longest, 1200},
                                {"SLEEP E[1]", longest, 700},
                                {"NAP E[2]", fixed ? longest : period * 8, 40}};
    if (d.core != 12) {
      head.insert(head.end(), {"DIM SL AS LONG", "SL = 65537"});
      timed.insert(timed.end(), {{"SLEEP SL", longest, 700}, {"NAP SL", fixed ? longest : period * 2, 40}});
    }
    Case c = TimedCase("SLEEP and NAP", d.name, 4, head, timed);
    c.expected = {{"A", 1}};
    // A wake-up from sleep restarts the 12-bit core, whose start-up code
    // returns into the routine that slept.
    cases.push_back(c);
  }
  return cases;
}

}  // namespace

class RunIoTest : public ProgramTest {
 protected:
  // Runs every case; rows of known gaps are noted and make the test skipped.
  void Check(const std::vector<Case>& cases) {
    KnownGaps gaps;
    CheckCases(*this, cases, gaps);
    TWV_SKIP_IF_GAPS(gaps);
  }
};

TEST_F(RunIoTest, PinStatementsDriveLatchesAndDirections) { Check(PinCases()); }

TEST_F(RunIoTest, PortAndDirectionRegistersAndPortBits) { Check(PortRegisterCases()); }

TEST_F(RunIoTest, ButtonDebouncesRepeatsAndJumps) { Check(ButtonCases()); }

TEST_F(RunIoTest, InlineDelaysAreExactAtEveryCrystal) { Check(InlineDelayCases()); }

TEST_F(RunIoTest, DelayRoutinesLastTheirTimeAtEveryCrystal) { Check(RoutineDelayCases()); }

TEST_F(RunIoTest, DelaysHeldInVariables) { Check(VariableDelayCases()); }

TEST_F(RunIoTest, DataReadAndRestore) { Check(DataCases()); }

TEST_F(RunIoTest, BranchAndBranchlInAndOutOfRange) { Check(BranchCases()); }

TEST_F(RunIoTest, EepromDataWritesAndReads) { Check(EepromCases()); }

TEST_F(RunIoTest, IncrementAndDecrement) { Check(IncrementCases()); }

TEST_F(RunIoTest, PulsesCountersAndServo) { Check(PulseCases()); }

TEST_F(RunIoTest, SleepAndNapWithTheWatchdog) { Check(SleepCases()); }

TEST_F(RunIoTest, PokeSetClearAndSwap) { Check(RegisterStatementCases()); }

TEST_F(RunIoTest, ClearEmptiesTheRam) { Check(ClearCases()); }

TEST_F(RunIoTest, ArrayElementsAsOperands) { Check(ArrayOperandCases()); }
