// A lone MIN, MAX, REV or DIG use (J MIN 2, 9 MIN 1234 DIG 2, and with a
// function on its right 9 MIN DIG 1234 + 1, 0 + 2) is a value wherever a
// statement takes one, as it is in an assignment: the operator takes all
// that stands to its right, up to the statement's own comma or bracket.
// Compiled by the kit and run on the simulated chip of each core.
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/sim/bus_devices.h"
#include "tests/sim/text_devices.h"

namespace {

using Lines = std::vector<std::string>;
using Values = std::vector<std::pair<std::string, long>>;

const std::string k12 = "1QP16", k14 = "1QC03", k16 = "1QD04";

// J = 5, K = 6 (binary 110), W = 1234; every value below is worked out from
// them: J MIN 2 = 2, K MAX 7 = 7, K REV 2 = 1, W DIG 0 = 4, W DIG 1 = 3,
// W DIG 3 = 1, W MAX 300 = 1234, 9 MIN 1234 DIG 2 = 2.
Lines Program(const std::string& device, const Lines& body) {
  Lines source = {"DEVICE " + device, "DECLARE XTAL 4", "DIM J AS BYTE", "DIM K AS BYTE", "DIM W AS WORD",
                  "J = 5", "K = 6", "W = 1234"};
  source.insert(source.end(), body.begin(), body.end());
  source.push_back("END");
  return source;
}

// `statement` followed by "[P0, P1, ... P<n-1>]": label Pk sets `result` to
// k; an index past the list leaves it 99.
Lines JumpList(const std::string& statement, const std::string& prefix, int n, const std::string& result) {
  std::string list;
  for (int k = 0; k < n; ++k) list += (k ? ", " : "") + prefix + std::to_string(k);
  Lines lines = {"DIM " + result + " AS BYTE", statement + ", [" + list + "]", result + " = 99",
                 "GOTO " + prefix + "END"};
  for (int k = 0; k < n; ++k) {
    lines.insert(lines.end(), {prefix + std::to_string(k) + ":", result + " = " + std::to_string(k),
                               "GOTO " + prefix + "END"});
  }
  lines.push_back(prefix + "END:");
  return lines;
}

// The program's code without the comment lines that echo its source.
Lines CodeOf(const KitRun& run) {
  Lines code;
  for (const std::string& line : run.Code())
    if (line.empty() || line[0] != ';') code.push_back(line);
  return code;
}

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

class WordOperatorValuesTest : public ProgramTest {
 protected:
  // Both sources build, into the same code.
  ::testing::AssertionResult BuildsAlike(const Lines& source, const Lines& same) {
    const KitRun a = Build(source);
    if (!a.ReportSaysSuccess()) return ::testing::AssertionFailure() << "no build:\n" << a.Dump();
    const Lines code = CodeOf(a);  // read now: the next build writes the same files
    const KitRun b = Build(same);
    if (!b.ReportSaysSuccess()) return ::testing::AssertionFailure() << "the other form does not build:\n" << b.Dump();
    if (code != CodeOf(b)) return ::testing::AssertionFailure() << "the two forms build into different code";
    return ::testing::AssertionSuccess();
  }
};

// Each statement's result where it can be seen: where BRANCH and BRANCHL
// jump, how many passes FOR makes from its start, what EWRITE and CWRITE
// wrote (read back by EREAD and CREAD and seen in the memories), what STR
// put into its array, what READ reads after RESTORE. A value that is worked
// out is a word: EWRITE and CWRITE write it as two bytes, high byte first
// (one program word on the 14-bit core), as they write any expression.
TEST_F(WordOperatorValuesTest, StatementsTakeALoneWordOperatorUse) {
  struct Row {
    std::string name;
    std::vector<std::string> devices;
    Lines body;
    Values expected;
  };
  const std::vector<Row> rows = {
      {"BRANCH and BRANCHL",
       {k12, k14, k16},
       Join({JumpList("BRANCH J MIN 2", "A", 4, "R1"), JumpList("BRANCH 9 MIN 1234 DIG 1", "B", 4, "R2"),
             JumpList("BRANCH 9 MIN DIG 1234 + 1, 0 + 2", "C", 4, "R3"), JumpList("BRANCHL W DIG 3", "D", 3, "R4"),
             JumpList("BRANCHL K REV 2", "E", 3, "R5"), JumpList("BRANCH J MAX 7", "F", 3, "R6")}),
       {{"R1", 2}, {"R2", 3}, {"R3", 2}, {"R4", 1}, {"R5", 1}, {"R6", 99}}},
      {"FOR from a start worked out",
       {k12, k14, k16},
       {"DIM I AS BYTE", "DIM V AS WORD", "DIM N1 AS BYTE", "DIM N2 AS BYTE", "DIM N3 AS BYTE", "N1 = 0", "N2 = 0",
        "N3 = 0", "FOR I = J MIN 2 TO 4", "N1 = N1 + 1", "NEXT", "FOR I = 9 MIN 1234 DIG 3 TO 4", "N2 = N2 + 1",
        "NEXT", "FOR V = W MAX 2000 TO 2003", "N3 = N3 + 1", "NEXT"},
       {{"N1", 3}, {"N2", 4}, {"N3", 4}, {"I", 5}, {"V", 2004}}},
      {"EWRITE and EREAD",
       {k14, k16},
       {"DIM E1 AS BYTE", "DIM E2 AS BYTE", "DIM E3 AS BYTE", "DIM E4 AS BYTE", "DIM E5 AS BYTE",
        "EWRITE J MIN 2, [K MAX 7, W DIG 0]", "E1 = EREAD J MIN 3", "E2 = EREAD 9 MIN 5",
        "E3 = EREAD 9 MIN 1234 DIG 2", "E4 = 1 + EREAD J MIN 3", "E5 = 0", "IF EREAD 9 MIN 5 = 4 THEN E5 = 1"},
       {{"E1", 7}, {"E2", 4}, {"E3", 0}, {"E4", 8}, {"E5", 1}}},
      {"CWRITE and CREAD, 14-bit words",
       {k14},
       {"DIM C1 AS WORD", "DIM C2 AS WORD", "CWRITE W MAX 3000, [K MIN 2, W DIG 1]", "C1 = CREAD W MAX 3000",
        "C2 = CREAD 3001 MAX W"},
       {{"C1", 2}, {"C2", 3}}},
      {"CERASE, CWRITE and CREAD, 16-bit bytes",
       {k16},
       {"DIM C1 AS BYTE", "DIM C2 AS BYTE", "DIM C3 AS BYTE", "CERASE W MAX 8192",
        "CWRITE W MAX 8192, [K MIN 2, W DIG 1]", "C1 = CREAD W MAX 8193", "C2 = CREAD 8195 MAX W",
        "C3 = CREAD 8192 MAX W"},
       {{"C1", 2}, {"C2", 3}, {"C3", 0}}},
      {"STR",
       {k14, k16},
       {"DIM A[6] AS BYTE", "DIM S0 AS BYTE", "DIM S1 AS BYTE", "DIM S2 AS BYTE", "DIM S3 AS BYTE", "DIM S4 AS BYTE",
        "DIM S5 AS BYTE", "STR A = J MIN 2, W DIG 3, 9 MIN 1234 DIG 2, W MAX 300, K, 9 MIN DIG 1234 + 1, 0 + 1",
        "S0 = A[0]", "S1 = A[1]", "S2 = A[2]", "S3 = A[3]", "S4 = A[4]", "S5 = A[5]"},
       {{"S0", 2}, {"S1", 1}, {"S2", 2}, {"S3", 1234 & 255}, {"S4", 6}, {"S5", 3}}},
      {"a macro's argument",
       {k12, k14, k16},
       {"DIM M1 AS BYTE", "SETM MACRO V, D", "  @ movf V, W", "  @ movwf D", "ENDM", "M1 = 0", "SETM J MIN 2, M1"},
       {{"M1", 2}}},
      {"RESTORE and READ",
       {k14, k16},
       {"DIM D1 AS BYTE", "DIM D2 AS BYTE", "DIM D3 AS BYTE", "DIM D4 AS BYTE", "DATA 10, 11, 12, 13, 14, 15",
        "RESTORE J MIN 3", "READ D1", "D2 = READ K MIN 1", "D3 = READ 9 MIN 1234 DIG 0",
        "D4 = READ 9 MIN DIG 1234 + 1, 0 + 2"},
       {{"D1", 13}, {"D2", 11}, {"D3", 14}, {"D4", 12}}},
  };
  for (const Row& row : rows) {
    for (const std::string& device : row.devices) {
      const ProgramRun run = Run(Program(device, row.body), {.max_cycles = 20'000'000});
      EXPECT_TRUE(run.Holds(row.expected)) << row.name << " on " << device;
    }
  }
}

// The EEPROM itself: from address 2 on, two words high byte first.
TEST_F(WordOperatorValuesTest, EwriteItemsWorkedOutAreWords) {
  for (const std::string& device : {k14, k16}) {
    const ProgramRun run = Run(Program(device, {"EWRITE J MIN 2, [K MAX 7, W DIG 0]"}));
    ASSERT_TRUE(run.Holds({})) << device;
    const std::vector<int> expected = {255, 255, 0, 7, 0, 4, 255};
    for (int a = 0; a < static_cast<int>(expected.size()); ++a) {
      EXPECT_EQ(run.chip->eeprom().Data(a), expected[static_cast<std::size_t>(a)]) << device << " address " << a;
    }
  }
}

// The delays wait the count worked out (at 4 MHz a cycle is a microsecond),
// within what working it out and the routine's call cost; SLEEP and NAP go
// on after their rest.
TEST_F(WordOperatorValuesTest, DelaysWaitTheCountWorkedOut) {
  struct Timed {
    std::string statement;
    double microseconds;
  };
  const std::vector<Timed> timed = {{"PAUSEUS W MIN 300", 300},
                                    {"DELAYUS K MAX 150", 150},
                                    {"PAUSE J MIN 2", 2000},
                                    {"DELAYMS 9 MIN 4", 4000}};
  for (const std::string& device : {k12, k14, k16}) {
    Lines body = {"DIM AFTER AS BYTE", "AFTER = 0", "T0:"};
    for (std::size_t i = 0; i < timed.size(); ++i) {
      body.push_back(timed[i].statement);
      body.push_back("T" + std::to_string(i + 1) + ":");
    }
    body.insert(body.end(), {"NAP K MIN 0", "SLEEP K MIN 1", "AFTER = 1"});
    const ProgramRun run = Run(Program(device, body), {.until = "T0"});
    ASSERT_TRUE(run.Finished()) << device << "\n" << run.Report();
    uint64_t start = run.chip->Cycles();
    for (std::size_t i = 0; i < timed.size(); ++i) {
      const std::optional<uint32_t> at = run.build.LabelValue("T" + std::to_string(i + 1));
      ASSERT_TRUE(at) << device;
      const sim::RunResult r = run.chip->Run(1'000'000, {*at});
      ASSERT_TRUE(r.Reached()) << timed[i].statement << " on " << device;
      const double took = static_cast<double>(r.cycles - start);
      EXPECT_NEAR(took, timed[i].microseconds, 100) << timed[i].statement << " on " << device;
      start = r.cycles;
    }
    const ProgramRun whole = Run(Program(device, body), {.max_cycles = 40'000'000});
    EXPECT_TRUE(whole.Holds({{"AFTER", 1}})) << device;
  }
}

// The output changes of a pin that the program drives: (cycle, level).
std::vector<std::pair<uint64_t, bool>> Driven(const ProgramRun& run, char port, int bit) {
  std::vector<std::pair<uint64_t, bool>> changes;
  bool level = false, driven = false;
  for (const sim::PinChange& c : run.chip->ports().Changes(port, bit)) {
    if (driven && c.output && c.level != level) changes.push_back({c.cycle, c.level});
    driven = c.output;
    level = c.level;
  }
  return changes;
}

// SOUND plays the note and the duration worked out: note 118 toggles the
// pin every 10 passes of 50 us, for 2 units of 12 ms. The note waits while
// the duration is worked out, by a routine too (DIG, a division).
TEST_F(WordOperatorValuesTest, SoundPlaysTheNoteWorkedOut) {
  for (const std::string& device : {k12, k14, k16}) {
    for (const char* items : {"K MAX 118, 9 MIN 1234 DIG 2", "118, (9 MIN 1234 DIG 2)", "118, W / 617"}) {
      const std::string where = std::string(items) + " on " + device;
      const ProgramRun run = Run(Program(device, {"T0:", std::string("SOUND PORTB.4, [") + items + "]", "T1:"}), {.until = "T0"});
      ASSERT_TRUE(run.Finished()) << where << "\n" << run.Report();
      const uint64_t start = run.chip->Cycles();
      const sim::RunResult r = run.chip->Run(1'000'000, {*run.build.LabelValue("T1")});
      ASSERT_TRUE(r.Reached()) << where;
      EXPECT_NEAR(static_cast<double>(r.cycles - start), 24000, 24000 * 0.06) << where;
      const auto toggles = Driven(run, 'B', 4);
      ASSERT_GT(toggles.size(), 40u) << where;
      for (std::size_t i = 2; i < toggles.size(); ++i) {
        EXPECT_NEAR(static_cast<double>(toggles[i].first - toggles[i - 1].first), 500, 25) << where << " toggle " << i;
      }
    }
  }
}

// PWM holds the pin high for its duty in each of its cycles (17 instruction
// cycles a step at 4 MHz): duty 128 for 2 cycles is 128 x 2 x 17 cycles
// high. The duty waits while the cycles are worked out.
TEST_F(WordOperatorValuesTest, PwmKeepsItsDutyWhileTheCyclesAreWorkedOut) {
  for (const std::string& device : {k12, k14, k16}) {
    for (const char* operands : {"J MAX 128, 9 MIN 1234 DIG 2", "128, W / 617"}) {
      const std::string where = std::string(operands) + " on " + device;
      const ProgramRun run = Run(Program(device, {std::string("PWM PORTB.5, ") + operands}));
      ASSERT_TRUE(run.Holds({})) << where;
      uint64_t high = 0, rose = 0;
      for (const auto& [cycle, level] : Driven(run, 'B', 5)) {
        if (level) rose = cycle;
        else high += cycle - rose;
      }
      EXPECT_NEAR(static_cast<double>(high), 128 * 2 * 17, 40) << where;
    }
  }
}

// What a run shows of each statement, "" when it is what the BASIC says.
using Check = std::function<std::string(const ProgramRun&)>;

// The pin is an output at the level.
Check PinAt(char port, int bit, bool level) {
  return [=](const ProgramRun& run) -> std::string {
    const bool output = !((run.chip->ports().Tris(port) >> bit) & 1);
    if (output && run.chip->ports().Level(port, bit) == level) return "";
    return std::string("the pin is not driven ") + (level ? "high" : "low") + "\n";
  };
}

// The first high pulse of the pin lasts from `low` to `high` cycles.
Check HighPulse(char port, int bit, long low, long high) {
  return [=](const ProgramRun& run) -> std::string {
    const long pulse = FirstHighPulse(run, port, bit);
    if (pulse >= low && pulse <= high) return "";
    return "a high pulse of " + std::to_string(pulse) + " cycles, not " + std::to_string(low) + " to " +
           std::to_string(high) + "\n";
  };
}

// The pin toggles for one stretch of `ms` milliseconds (to 5 %).
Check Burst(char port, int bit, double ms) {
  return [=](const ProgramRun& run) -> std::string {
    const auto toggles = Driven(run, port, bit);
    if (toggles.size() < 4) return "the pin hardly toggles\n";
    const double span = static_cast<double>(toggles.back().first - toggles.front().first) / 1000;
    if (std::abs(span - ms) <= ms * 0.05) return "";
    return "the pin toggles for " + std::to_string(span) + " ms, not " + std::to_string(ms) + "\n";
  };
}

// The bits seen on the data pin at each leading clock edge.
Check Shifted(const std::string& bits) {
  return [=](const ProgramRun& run) -> std::string {
    std::string seen;
    for (const bool b : sim::ShiftRegister(*run.chip, {'B', 1}, {'B', 2}, false).Sampled()) seen += b ? '1' : '0';
    return seen == bits ? "" : "shifted out " + seen + ", not " + bits + "\n";
  };
}

Check Lcd(int line, const std::string& text) {
  return [=](const ProgramRun& run) -> std::string {
    sim::LcdModule lcd({});
    lcd.Replay(run.chip->ports().Changes());
    return lcd.Line(line) == text ? "" : "LCD line " + std::to_string(line) + " holds \"" + lcd.Line(line) + "\"\n";
  };
}

Check Holds(Values expected) {
  return [=](const ProgramRun& run) -> std::string {
    const ::testing::AssertionResult r = run.Holds(expected);
    return r ? "" : std::string(r.message()) + "\n";
  };
}

// The cycles from the label T0, where the run stopped, to the label T1 lie
// within `slack` of `cycles`.
std::string TimedBetweenLabels(const ProgramRun& run, double cycles, double slack) {
  const std::optional<uint32_t> t0 = run.build.LabelValue("T0"), t1 = run.build.LabelValue("T1");
  if (!t0 || !t1) return "no labels\n";
  // The run stopped at T0.
  const uint64_t start = run.chip->Cycles();
  const sim::RunResult to_end = run.chip->Run(5'000'000, {*t1});
  if (!to_end.Reached()) return "T1 not reached\n";
  const double took = static_cast<double>(to_end.cycles - start);
  if (std::abs(took - cycles) <= slack) return "";
  return "took " + std::to_string(took) + " cycles, not " + std::to_string(cycles) + "\n";
}

struct LoneUseRow {
  std::string statement;  // "{...}" marks each use
  std::vector<std::string> devices;
  Lines before, after;    // lines around the statement
  // Input levels and devices for the run, and the check of what it did.
  std::function<void(RunOptions&, Check&)> prepare;
};

// A run that needs nothing but the check.
std::function<void(RunOptions&, Check&)> Just(Check check) {
  return [check](RunOptions&, Check& c) { c = check; };
}

// A square wave of 500 cycles on PORTB.1, the rest low.
void SquareWaveOnB1(RunOptions& options) {
  options.setup = [](sim::Chip& chip) {
    chip.ports().SetInputSource([](char port, int bit, uint64_t cycle) -> std::optional<bool> {
      if (port == 'B' && bit == 1) return (cycle / 250) % 2 == 1;
      return false;
    });
  };
}

// Each lone use and the same use in parentheses, run: each statement does
// what the value its use works out to says (J MIN 2 is 2, W MIN 300 is
// 300, 9 MIN 1234 DIG 2 is 2 ...). The two forms also build into the same
// code, as these statements have always taken the use in parentheses.
TEST_F(WordOperatorValuesTest, LoneUseDoesWhatItsValueSaysAsInParentheses) {
  const std::vector<LoneUseRow> rows = {
      {"HIGH {J MIN 2}", {k12, k14, k16}, {}, {}, Just(PinAt('B', 2, true))},
      {"LOW {J MIN 2}", {k12, k14, k16}, {"HIGH PORTB.2"}, {}, Just(PinAt('B', 2, false))},
      {"POKE K, {J MIN 2}", {k14, k16}, {}, {}, Just(Holds({{"K", 2}}))},
      // One watchdog period of 18000 cycles at the prescaler 2 (1:4); the
      // 16-bit core sleeps the configuration's 1:128 whatever NAP asks.
      {"NAP {J MIN 2}", {k12, k14, k16}, {"T0:"}, {"T1:"},
       [](RunOptions& o, Check& c) {
         o.until = "T0";
         c = [](const ProgramRun& run) {
           return TimedBetweenLabels(run, run.chip->core() == 16 ? 18000.0 * 128 : 18000.0 * 4, 200);
         };
       }},
      // 300 units of 10 cycles.
      {"PULSOUT PORTB.1, {W MIN 300}", {k12, k14, k16}, {"LOW PORTB.1"}, {}, Just(HighPulse('B', 1, 3000, 3002))},
      // Duty 100 of 256 steps of 17 cycles, for 2 cycles.
      {"PWM PORTB.1, {J MAX 100}, {J MIN 2}", {k14, k16}, {}, {},
       Just([](const ProgramRun& run) -> std::string {
         uint64_t high = 0, rose = 0;
         for (const auto& [cycle, level] : Driven(run, 'B', 1)) {
           if (level) rose = cycle;
           else high += cycle - rose;
         }
         return std::abs(static_cast<double>(high) - 100 * 2 * 17) <= 40 ? ""
                                                                          : "high for " + std::to_string(high) + " cycles\n";
       })},
      // 1234 microseconds and the few instructions around the delay.
      {"SERVO PORTB.1, {W MIN 1500}", {k14, k16}, {}, {}, Just(HighPulse('B', 1, 1234, 1237))},
      // 9600 baud, the byte 5.
      {"SEROUT PORTB.1, {W MIN 84}, [{J MIN 65}]", {k14, k16}, {}, {},
       Just([](const ProgramRun& run) -> std::string {
         const std::string text = sim::DecodeSerial(run.chip->ports().Changes('B', 1), 104, false).Text();
         return text == std::string(1, '\x05') ? "" : "sent " + std::to_string(text.size()) + " bytes, not the byte 5\n";
       })},
      // The items in the mode's bit order, also where the comparison under
      // the use leaves another mode's number in its work byte.
      {"SHOUT PORTB.1, PORTB.2, MSBFIRST, [{J MAX 65}]", {k14, k16}, {}, {}, Just(Shifted("01000001"))},
      {"SHIFTOUT PORTB.1, PORTB.2, 1, [{K MAX 5}\\4, 5]", {k12, k14, k16}, {}, {}, Just(Shifted("011000000101"))},
      // The memory at $A0 takes the byte 5 at its address 2.
      {"BUSOUT {W MIN 160}, {J MIN 2}, [{J MIN 65}]", {k14, k16}, {"DECLARE SDA_PIN PORTB.4", "DECLARE SCL_PIN PORTB.5"},
       {},
       [](RunOptions& o, Check& c) {
         auto memory = std::make_shared<sim::I2cMemory>(0x50, 1);
         o.setup = [memory](sim::Chip& chip) {
           auto& pins = static_cast<sim::I2cPins&>(
               chip.Attach(std::make_unique<sim::I2cPins>(chip, *memory, sim::PinRef{'B', 4}, sim::PinRef{'B', 5})));
           chip.ports().SetInputSource([&pins](char p, int b, uint64_t) { return pins.Level(p, b); });
         };
         c = [memory](const ProgramRun&) -> std::string {
           return memory->Cell(2) == 5 ? "" : "the memory holds " + std::to_string(memory->Cell(2)) + " at 2\n";
         };
       }},
      // 5 ms of 1000 Hz.
      {"FREQOUT PORTB.1, {J MIN 100}, {W MIN 1000}", {k14, k16}, {}, {}, Just(Burst('B', 1, 5))},
      // The key 5 for the default 200 ms.
      {"DTMFOUT PORTB.1, [{J MIN 5}]", {k14, k16}, {}, {}, Just(Burst('B', 1, 200))},
      // The note 118 (a toggle every 500 us) for 2 units of 12 ms.
      {"SOUND PORTB.1, [{K MAX 118}, {9 MIN 1234 DIG 2}]", {k12, k14, k16}, {}, {}, Just(Burst('B', 1, 23.5))},
      // Reset before and after the byte.
      {"OWRITE PORTB.1, 3, [{J MIN 65}]", {k14, k16}, {}, {},
       [](RunOptions& o, Check& c) {
         auto device = std::make_shared<sim::OneWireDevice*>(nullptr);
         o.setup = [device](sim::Chip& chip) {
           *device = &static_cast<sim::OneWireDevice&>(
               chip.Attach(std::make_unique<sim::OneWireDevice>(chip, sim::PinRef{'B', 1}, 1.0)));
           sim::OneWireDevice* one_wire = *device;
           chip.ports().SetInputSource([one_wire](char p, int b, uint64_t) { return one_wire->Level(p, b); });
         };
         c = [device](const ProgramRun&) -> std::string {
           const auto& received = (*device)->Received();
           return received == std::vector<uint8_t>{5} && (*device)->Resets() == 2 ? "" : "the device took other bytes or resets\n";
         };
       }},
      {"CURSOR {J MIN 1}, {J MIN 2}", {k14, k16}, {}, {"PRINT \"X\""}, Just(Lcd(1, " X"))},
      {"CURSOR {9 MIN 1}, {1 MAX 2}", {k14, k16}, {}, {"PRINT \"X\""}, Just(Lcd(1, " X"))},
      {"PRINT AT {9 MIN 1}, {1 MAX 2}, \"A\"", {k14, k16}, {}, {}, Just(Lcd(1, " A"))},
      // Channel 2 reads 400 of 1023, the others 0: 100 in 8 bits.
      {"K = ADIN {J MIN 2}", {k14, k16}, {"DECLARE ADIN_RES 8", "ADCON1 = 0"}, {},
       [](RunOptions& o, Check& c) {
         o.setup = [](sim::Chip& chip) { chip.adc().SetValue(2, 400); };
         c = Holds({{"K", 100}});
       }},
      {"ADIN {J MIN 2}, K", {k14, k16}, {"DECLARE ADIN_RES 8", "ADCON1 = 0"}, {},
       [](RunOptions& o, Check& c) {
         o.setup = [](sim::Chip& chip) { chip.adc().SetValue(2, 400); };
         c = Holds({{"K", 100}});
       }},
      // The button on PORTB.1 is down (low): BUTTON goes to its label.
      {"BUTTON PORTB.1, 0, {J MIN 200}, {J MIN 10}, BW, 1, L0", {k14, k16},
       {"DIM BW AS BYTE", "DIM R AS BYTE", "BW = 0", "R = 0"}, {"GOTO L1", "L0:", "R = 1", "L1:"},
       Just(Holds({{"R", 1}}))},
      // 100 ms of a square wave of 500 cycles: 200 rising edges.
      {"K = COUNTER PORTB.1, {W MIN 100}", {k14, k16}, {}, {},
       [](RunOptions& o, Check& c) {
         SquareWaveOnB1(o);
         c = [](const ProgramRun& run) -> std::string {
           const long k = run.Value("K").value_or(-1);
           return k >= 199 && k <= 201 ? "" : "counted " + std::to_string(k) + "\n";
         };
       }},
      // A value worked out is written as a word, high byte first.
      {"EWRITE {J MAX 30}, [{W MIN 2}]", {k14, k16}, {}, {},
       Just([](const ProgramRun& run) -> std::string {
         return run.chip->eeprom().Data(30) == 0 && run.chip->eeprom().Data(31) == 2 ? "" : "the EEPROM holds other bytes\n";
       })},
  };
  for (const LoneUseRow& row : rows) {
    std::string lone, grouped;
    for (const char c : row.statement) {
      if (c != '{' && c != '}') lone += c;
      grouped += c == '{' ? '(' : c == '}' ? ')' : c;
    }
    for (const std::string& device : row.devices) {
      for (const std::string& statement : {lone, grouped}) {
        RunOptions options;
        options.max_cycles = 5'000'000;
        Check check;
        row.prepare(options, check);
        const ProgramRun run = Run(Program(device, Join({row.before, {statement}, row.after})), options);
        ASSERT_TRUE(run.Finished()) << statement << " on " << device << "\n" << run.Report();
        EXPECT_EQ(check(run), "") << statement << " on " << device;
      }
      EXPECT_TRUE(BuildsAlike(Program(device, Join({row.before, {lone}, row.after})),
                              Program(device, Join({row.before, {grouped}, row.after}))))
          << lone << " on " << device;
    }
  }
}

// A count of 8 after a SHIFTOUT value worked out, or after a SHIFTIN
// element, is the count those items have without one: both forms shift the
// bits the values say, and build alike.
TEST_F(WordOperatorValuesTest, ShiftCountOfEightAfterAValue) {
  const Lines head = {"DIM A[3] AS BYTE"};
  struct Row {
    std::string with, without;
    Check check;
  };
  // Mode 1: SHIFTOUT sends the most significant bit first, SHIFTIN takes the
  // least significant first (the device presents 0x5A, then 0xC3).
  const std::vector<Row> rows = {
      {"SHIFTOUT PORTB.1, PORTB.2, 1, [J MAX 65\\8, 5]", "SHIFTOUT PORTB.1, PORTB.2, 1, [J MAX 65, 5]",
       Shifted("0100000100000101")},
      {"SHIFTOUT PORTB.1, PORTB.2, 1, [J + 1\\8, 5]", "SHIFTOUT PORTB.1, PORTB.2, 1, [J + 1, 5]",
       Shifted("0000011000000101")},
      {"SHIFTIN PORTB.1, PORTB.2, 1, [A[1]\\8, K]", "SHIFTIN PORTB.1, PORTB.2, 1, [A[1], K]",
       Holds({{"A#1", 0x5A}, {"K", 0xC3}})},
  };
  for (const std::string& device : {k12, k14, k16}) {
    for (const Row& row : rows) {
      for (const std::string& statement : {row.with, row.without}) {
        RunOptions options;
        options.setup = [](sim::Chip& chip) {
          auto shifter = std::make_shared<sim::ShiftRegister>(chip, sim::PinRef{'B', 1}, sim::PinRef{'B', 2}, false);
          std::vector<bool> bits;
          for (const int byte : {0x5A, 0xC3}) {
            for (int i = 0; i < 8; ++i) bits.push_back((byte >> i) & 1);
          }
          shifter->Present(bits, false);
          chip.ports().SetInputSource(
              [shifter](char p, int b, uint64_t cycle) { return shifter->Level(p, b, cycle); });
        };
        const ProgramRun run = Run(Program(device, Join({head, {statement}})), options);
        ASSERT_TRUE(run.Finished()) << statement << " on " << device << "\n" << run.Report();
        EXPECT_EQ(row.check(run), "") << statement << " on " << device;
      }
      EXPECT_TRUE(BuildsAlike(Program(device, Join({head, {row.with}})), Program(device, Join({head, {row.without}}))))
          << row.with << " on " << device;
    }
  }
}

// Where a statement takes one operand that is no value (a pin, the end and
// step of FOR), a lone use is refused at its line.
TEST_F(WordOperatorValuesTest, RefusedWhereNoValueIsTaken) {
  struct Row {
    std::string statement;
    std::string message;
  };
  const std::string pin = "\t*** Expressions not supported as a PIN declaration! ***";
  const std::vector<Row> rows = {
      {"FOR I = 1 TO J MIN 5 : NEXT", "\t\t*** Unexpected 'MIN 5' after the statement! ***"},
      {"FOR I = 1 TO 5 STEP J MIN 2 : NEXT", "\t\t*** Unexpected 'MIN 2' after the statement! ***"},
      {"INPUT J MIN 2", pin},
      {"OUTPUT J MIN 2", pin},
      {"SOUND J MIN 2, [100, 2]", pin},
      {"PULSOUT J MIN 2, 100", pin},
      {"TOGGLE J MIN 2", "\t\t*** Unexpected 'MIN 2' after the statement! ***"},
  };
  for (const Row& row : rows) {
    // The statement stands on line 10, after the program's head and a DIM.
    const KitRun run = Build(Program(k14, {"DIM I AS BYTE", row.statement}));
    EXPECT_TRUE(FailsWith(run, "ERROR", {"Error at Line [10]\tIn file [PROG.BAS]" + row.message})) << row.statement;
  }
}

}  // namespace
