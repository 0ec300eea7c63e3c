// An interrupt changes nothing the interrupted program computes. Each
// program runs a main loop while an interrupt line fires at random instants,
// hundreds or thousands of times, and the run must have had an interrupt
// come before every instruction of that loop (not one lucky phase). The main
// program's values are those of its statements alone; the handler's are
// known from the number of passes the simulator counted.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/text_file.h"
#include "tests/e2e/program_run.h"
#include "tests/sim/graphic_lcd.h"
#include "tests/sim/instruction_set.h"
#include "tests/sim/listing.h"
#include "tests/sim/memory_map.h"
#include "tests/sim/peripherals.h"
#include "tests/sim/text_devices.h"

namespace {

using Lines = std::vector<std::string>;

// An interrupt line of the simulated chip: its flag, whether it is of the
// 16-bit core's low priority, and its longest gap between two interrupts (0:
// the run's).
struct Line {
  std::string flag;
  bool low = false;
  uint32_t max_gap = 0;
};

// The 14-bit core's INT pin; the 16-bit core's INT0 (always high priority)
// and INT1 (made low).
const Line kInt{"INTF"};
const Line kInt0{"INT0IF"};
const Line kInt1{"INT1IF", true};

RunOptions WithLines(const std::vector<Line>& lines, uint32_t max_gap, uint64_t max_cycles = 20'000'000) {
  RunOptions options;
  options.max_cycles = max_cycles;
  options.setup = [lines, max_gap](sim::Chip& chip) {
    chip.SetWatchdogEnabled(false);
    uint64_t seed = 11;
    for (const Line& l : lines)
      chip.Attach(std::make_unique<sim::InterruptSource>(chip, l.flag, l.low, l.max_gap ? l.max_gap : max_gap, seed++));
  };
  return options;
}

long Taken(const ProgramRun& run, bool low) {
  long n = 0;
  for (const sim::Chip::TakenInterrupt& t : run.chip->Interrupts()) n += t.low == low ? 1 : 0;
  return n;
}

// Every instruction from the label FROM up to the label TO that ran over and
// over (the loop's, not those of its start and end) had an interrupt (of
// the priority) come before it at least once.
::testing::AssertionResult InterruptedEverywhere(const ProgramRun& run, const std::string& from,
                                                 const std::string& to, bool low = false) {
  if (!run.chip) return ::testing::AssertionFailure() << "no run";
  const std::map<std::string, uint32_t> symbols = sim::ListingSymbols(run.build.Lines(".LST"));
  if (!symbols.count(from) || !symbols.count(to)) return ::testing::AssertionFailure() << "no labels " << from << ", " << to;
  std::set<uint32_t> before;
  for (const sim::Chip::TakenInterrupt& t : run.chip->Interrupts())
    if (t.low == low) before.insert(t.from);
  const bool core16 = run.chip->core() == 16;
  std::string missed;
  int instructions = 0;
  for (uint32_t a = symbols.at(from); a < symbols.at(to);) {
    const bool repeated = run.chip->Executions(a) >= 50;
    instructions += repeated ? 1 : 0;
    if (repeated && !before.count(a)) missed += "  " + sim::ListingLineAt(run.build.Lines(".LST"), a) + "\n";
    const uint16_t word = run.chip->ProgramWord(a).value_or(0);
    a += core16 ? (sim::IsTwoWordFirst(word) ? 4 : 2) : 1;
  }
  if (instructions < 5) return ::testing::AssertionFailure() << "only " << instructions << " instructions";
  if (missed.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no interrupt came before these instructions of " << instructions << ":\n"
                                       << missed;
}

struct Case {
  std::string name;
  std::string device;
  std::vector<Line> lines;
  Lines source;  // after the DEVICE line
  std::vector<std::pair<std::string, long>> expected;
  // Variables that count a handler's passes (the low-priority one's in
  // `low_count`).
  std::string count, low_count;
};

class InterruptContextTest : public ProgramTest {
 protected:
  void RunCases(const std::vector<Case>& cases, uint32_t max_gap) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + " on " + c.device);
      const ProgramRun run = Run(ProgramOn(c.device, c.source), WithLines(c.lines, max_gap));
      ASSERT_TRUE(run.Finished()) << run.Report();
      std::vector<std::pair<std::string, long>> expected = c.expected;
      if (!c.count.empty()) expected.push_back({c.count, Taken(run, false) & 0xFFFF});
      if (!c.low_count.empty()) expected.push_back({c.low_count, Taken(run, true) & 0xFFFF});
      EXPECT_TRUE(run.Holds(expected)) << run.chip->Interrupts().size() << " interrupts\n" << run.Report();
      EXPECT_TRUE(run.WroteOnlyMappedRam());
      for (const Line& l : c.lines) EXPECT_TRUE(InterruptedEverywhere(run, "TOP", "DONE", l.low)) << l.flag;
    }
  }
};

// A word moved between variables of two banks (and on the 8-K-word models
// of three) while the interrupt comes: W goes into the bank's copy of the
// save byte, and no instruction runs in a bank that lacks it (1QN15 has
// none at bank 3's copy). On 1QG07 the EEPROM routines run in banks 2 and
// 3, where the RAM of banks 0 and 1 answers again.
TEST_F(InterruptContextTest, WordsAcrossBanksKeepW) {
  const Lines handler = {"END", "ISR:", "HC = HC + 1", "INTCON.1 = 0", "CONTEXT RESTORE"};
  auto with_handler = [&handler](Lines body) {
    body.insert(body.begin(), {"ON_INTERRUPT GOTO ISR", "DIM HC AS WORD", "DIM N AS WORD", "HC = 0"});
    body.insert(body.end(), handler.begin(), handler.end());
    return body;
  };
  std::vector<Case> cases = {
      {"bank 2 to bank 1", "1QN15", {kInt},
       with_handler({"DIM A AS WORD AT $A2", "DIM B AS WORD AT $122", "A = 0", "INTCON = $90", "TOP:",
                     "FOR N = 1 TO 300", "B = N", "A = A + B", "NEXT", "DONE:", "INTCON = 0"}),
       {{"A", 45150}, {"B", 300}}, "HC", ""},
      {"banks 1, 2 and 3", "1QC03", {kInt},
       with_handler({"DIM A AS WORD AT $A2", "DIM B AS WORD AT $112", "DIM C AS WORD AT $192", "A = 0",
                     "INTCON = $90", "TOP:", "FOR N = 1 TO 300", "B = N", "C = B", "A = A + C", "NEXT", "DONE:",
                     "INTCON = 0"}),
       {{"A", 45150}, {"C", 300}}, "HC", ""},
  };
  for (const char* device : {"1QG07", "1QH08", "1QL11"}) {
    cases.push_back({"EEPROM in banks 2 and 3", device, {kInt},
                     with_handler({"DIM A AS WORD AT $A2", "DIM B AS BYTE", "DIM E AS BYTE", "A = 0", "INTCON = $90",
                                   "TOP:", "FOR N = 1 TO 200", "E = N", "EWRITE 7, [E]", "B = EREAD 7", "A = A + B",
                                   "NEXT", "DONE:", "INTCON = 0"}),
                     {{"A", 20100}, {"B", 200}}, "HC", ""});
  }
  RunCases(cases, 30);
}

// The entry stores W before it can choose a bank, at the same place of
// every bank (that of bank 0's first RAM byte): on every 14-bit model each
// bank that holds RAM or registers of its own has a RAM byte there, its own
// or bank 0's or 1's shown again. 1QN15's bank 3 has neither, and the kit
// never selects it (WordsAcrossBanksKeepW).
TEST(InterruptWByte, AnswersInEveryBankTheKitSelects) {
  for (const devices::DeviceModel& model : devices::AllDeviceModels()) {
    if (model.core != 14) continue;
    const sim::MemoryMap map = sim::BuildMemoryMap(model);
    const int offset = model.ram_banks.front().start & 127;
    auto is_ram = [&model](int a) {
      for (const devices::RamRange& r : model.ram_banks)
        if (a >= r.start && a <= r.end) return true;
      return false;
    };
    for (int bank = 0; bank < 4; ++bank) {
      bool used = false;
      for (const devices::SpecialRegister& r : model.registers)
        used = used || (r.address >> 7 == bank && map.Resolve(r.address) == r.address);
      for (const devices::RamRange& r : model.ram_banks) used = used || r.start >> 7 == bank;
      const int w_byte = bank * 128 + offset;
      const bool answers = map.Resolve(w_byte) >= 0 && is_ram(map.Resolve(w_byte));
      EXPECT_TRUE(answers || !used) << model.name << " bank " << bank;
      EXPECT_FALSE(model.name == "1QN15" && bank == 3 && (used || answers)) << "1QN15 bank 3";
    }
  }
}

// Without the automatic save, CONTEXT RESTORE still gives back the FSR the
// entry kept: a handler that writes an array through FSR between the main
// loop's load of FSR and its use would move the main loop's element.
TEST_F(InterruptContextTest, FsrComesBackWithoutAutomaticSave) {
  std::vector<Case> cases;
  for (const char* device : {"1QB02", "1QC03", "1QG07"}) {
    cases.push_back({"array through FSR", device, {kInt},
                     {"DECLARE AUTO_CONTEXT_SAVE = 0", "ON_INTERRUPT GOTO ISR", "DIM T[8] AS BYTE", "DIM HT[4] AS BYTE",
                      "DIM J AS BYTE", "DIM K AS BYTE", "DIM N AS WORD", "DIM HC AS WORD", "HC = 0", "K = 0",
                      "FOR J = 0 TO 7", "T[J] = 0", "NEXT", "INTCON = $90", "TOP:", "FOR N = 1 TO 2000", "J = N & 7",
                      "T[J] = T[J] + 1", "NEXT", "DONE:", "INTCON = 0", "END", "ISR:", "CONTEXT SAVE", "HT[K] = 5",
                      "K = K + 1", "K = K & 3", "HC = HC + 1", "INTCON.1 = 0", "CONTEXT RESTORE"},
                     {{"T#0", 250}, {"T#1", 250}, {"T#2", 250}, {"T#3", 250}, {"T#4", 250}, {"T#5", 250},
                      {"T#6", 250}, {"T#7", 250}},
                     "HC", ""});
  }
  RunCases(cases, 25);
}

// The 16-bit core with both priorities: the low-priority handler is itself
// interrupted by the high-priority one, and the main program, in the middle
// of work on a variable in bank 2, goes on in its own bank with its own W
// and flags.
TEST_F(InterruptContextTest, BothPrioritiesKeepTheBank) {
  const Lines body = {"ON_INTERRUPT GOTO HI", "ON_LOW_INTERRUPT GOTO LO", "DIM W2 AS WORD AT 600",
                      "DIM HV AS BYTE AT 1000", "DIM LV AS BYTE AT 1200", "DIM N AS WORD", "DIM HC AS WORD",
                      "DIM LC AS WORD", "DIM X AS WORD", "W2 = 0", "HC = 0", "LC = 0", "HV = 0", "LV = 0", "X = 0",
                      "RCON.7 = 1"};
  const Lines handlers = {"DONE:", "INTCON = 0", "END", "HI:", "HC = HC + 1", "HV = HV + 1", "INTCON.1 = 0",
                          "INTCON.2 = 0", "RETFIE", "LO:", "LC = LC + 1", "LV = LV + 1", "INTCON3.0 = 0",
                          "PIR1.0 = 0", "TMR1H = $F0", "RETFIE"};
  Lines random = body;
  random.insert(random.end(), {"INTCON3 = $08", "INTCON = $D0", "TOP:", "FOR N = 1 TO 3000", "W2 = W2 + 1",
                               "X = X + W2", "NEXT"});
  random.insert(random.end(), handlers.begin(), handlers.end());
  const std::vector<Case> cases = {
      {"random lines", "1QD04", {kInt0, kInt1}, random,
       {{"W2", 3000}, {"X", 3000L * 3001 / 2 & 0xFFFF}}, "HC", "LC"},
  };
  RunCases(cases, 20);
  // The same on the timers: high priority on TMR0, low on TMR1.
  Lines timers = body;
  timers.insert(timers.end(), {"INTCON2.2 = 1", "IPR1.0 = 0", "PIE1.0 = 1", "T0CON = $C0", "TMR1H = $F0",
                               "T1CON = $01",
                               "INTCON = $E0", "TOP:", "FOR N = 1 TO 3000", "W2 = W2 + 1", "X = X + W2", "NEXT"});
  timers.insert(timers.end(), handlers.begin(), handlers.end());
  const ProgramRun run = Run(ProgramOn("1QD04", timers), WithLines({}, 1));
  ASSERT_TRUE(run.Finished()) << run.Report();
  EXPECT_TRUE(run.Holds({{"W2", 3000}, {"X", 3000L * 3001 / 2 & 0xFFFF}, {"HC", Taken(run, false)},
                         {"LC", Taken(run, true)}, {"HV", Taken(run, false) & 255}, {"LV", Taken(run, true) & 255}}))
      << run.Report();
  EXPECT_GT(Taken(run, true), 10);
  EXPECT_GT(Taken(run, false), 100);
}

// A handler whose statements call the library's routines (multiply,
// divide, shifts by a variable, comparisons) while the main program is in the
// middle of the same routines: both get their own results, and the main
// program leaves every routine however fast the interrupts come.
TEST_F(InterruptContextTest, HandlersShareTheLibraryRoutines) {
  constexpr long kPasses = 150;
  // The main loop, as the statements compute it.
  long sum = 0, count = 0;
  for (long n = 1; n <= kPasses; ++n) {
    const long p = n * 345 / 7 & 0xFFFF, q = n << (n & 7) & 0xFFFF;
    if (p > q) ++count;
    sum = (sum + p + q) & 0xFFFF;
  }
  const Lines main = {"DIM N AS WORD", "DIM P AS WORD", "DIM Q AS WORD", "DIM S AS BYTE", "DIM C AS WORD",
                      "DIM SUM AS WORD", "C = 0", "SUM = 0"};
  const Lines loop = {"TOP:", "FOR N = 1 TO " + std::to_string(kPasses), "P = N * 345 / 7", "S = N & 7", "Q = N << S",
                      "IF P > Q THEN C = C + 1", "SUM = SUM + P + Q", "NEXT", "DONE:"};
  // A handler's own variables, named with its letter, and its statements.
  auto handler_vars = [](const std::string& h) {
    return Lines{"DIM " + h + "A AS WORD", "DIM " + h + "B AS WORD", "DIM " + h + "D AS WORD", "DIM " + h + "M AS WORD",
                 "DIM " + h + "Z AS WORD", "DIM " + h + "Q AS WORD", "DIM " + h + "S AS BYTE", "DIM " + h + "G AS BYTE",
                 "DIM " + h + "N AS WORD", h + "A = 1234", h + "B = 56", h + "D = 77", h + "N = 0", h + "G = 0"};
  };
  auto handler = [](const std::string& h, const std::string& clear) {
    return Lines{h + "M = " + h + "A * " + h + "B / " + h + "D", h + "Z = " + h + "N << 2", h + "S = " + h + "N & 7",
                 h + "Q = " + h + "A >> " + h + "S", "IF " + h + "A > " + h + "B THEN " + h + "G = 1",
                 h + "N = " + h + "N + 1", clear};
  };
  struct Row {
    std::string device;
    std::vector<Line> lines;
  };
  // With both priorities the high-priority line fires more seldom: each of
  // its passes also breaks into the low-priority handler, whose passes come
  // as often as the main program's instructions allow.
  Line rare_int0 = kInt0;
  rare_int0.max_gap = 2000;
  const std::vector<Row> rows = {{"1QB02", {kInt}}, {"1QN15", {kInt}}, {"1QC03", {kInt}}, {"1QD04", {kInt0}},
                                 {"1QD04", {rare_int0, kInt1}}};
  for (const Row& row : rows) {
    const bool core16 = row.device == "1QD04", low = row.lines.size() > 1;
    Lines src = core16 ? Lines{"ON_INTERRUPT GOTO HI"} : Lines{"ON_INTERRUPT GOTO HI"};
    if (low) src.push_back("ON_LOW_INTERRUPT GOTO LO");
    src.insert(src.end(), main.begin(), main.end());
    for (const std::string& v : handler_vars("H")) src.push_back(v);
    if (low) {
      for (const std::string& v : handler_vars("L")) src.push_back(v);
      src.insert(src.end(), {"RCON.7 = 1", "INTCON3 = $08"});
    }
    src.push_back(core16 ? (low ? "INTCON = $D0" : "INTCON = $90") : "INTCON = $90");
    src.insert(src.end(), loop.begin(), loop.end());
    src.insert(src.end(), {"INTCON = 0", "END", "HI:"});
    for (const std::string& s : handler("H", "INTCON.1 = 0")) src.push_back(s);
    src.push_back(core16 ? "RETFIE" : "CONTEXT RESTORE");
    if (low) {
      src.push_back("LO:");
      for (const std::string& s : handler("L", "INTCON3.0 = 0")) src.push_back(s);
      src.push_back("RETFIE");
    }
    SCOPED_TRACE(row.device + (low ? " with both priorities" : ""));
    const ProgramRun run = Run(ProgramOn(row.device, src), WithLines(row.lines, 40, 60'000'000));
    ASSERT_TRUE(run.Finished()) << run.Report();
    std::vector<std::pair<std::string, long>> expected = {{"SUM", sum}, {"C", count}, {"Q", kPasses << (kPasses & 7) & 0xFFFF}};
    for (const Line& l : row.lines) {
      const std::string h = l.low ? "L" : "H";
      const long passes = Taken(run, l.low);
      ASSERT_GT(passes, 0);
      expected.insert(expected.end(), {{h + "N", passes & 0xFFFF},
                                       {h + "M", (1234 * 56 & 0xFFFF) / 77},  // the product wraps at 16 bits
                                       {h + "Z", (passes - 1) << 2 & 0xFFFF},
                                       {h + "Q", 1234 >> ((passes - 1) & 7)},
                                       {h + "G", 1}});
      if (l.max_gap == 0) {
        EXPECT_TRUE(InterruptedEverywhere(run, "TOP", "DONE", l.low)) << l.flag;
      }
    }
    EXPECT_TRUE(run.Holds(expected)) << run.chip->Interrupts().size() << " interrupts\n" << run.Report();
  }
}

// EWRITE and CWRITE hold interrupts off for the memory's unlock sequence
// (an interrupt inside it would leave the write undone without a word) and
// give the global enable back as it was.
TEST_F(InterruptContextTest, MemoryWritesHoldInterruptsOff) {
  struct Row {
    std::string device;
    Line line;
    Lines writes;  // the loop body over J (0-63) and what it needs before
    Lines before;
  };
  const std::vector<Row> rows = {
      {"1QB02", kInt, {"E = J ^ $5A", "EWRITE J, [E]"}, {}},
      {"1QN15", kInt, {"E = J ^ $5A", "EWRITE J, [E]"}, {}},
      {"1QC03", kInt, {"E = J ^ $5A", "EWRITE J, [E]", "V = J * 200", "CWRITE 3000 + J, [V]"}, {}},
      {"1QD04", kInt0, {"E = J ^ $5A", "EWRITE J, [E]", "CWRITE 8192 + J, [E]"}, {"CERASE 8192"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device);
    Lines src = {"ON_INTERRUPT GOTO ISR", "DIM J AS BYTE", "DIM E AS BYTE", "DIM V AS WORD", "DIM G0 AS BYTE",
                 "DIM G1 AS BYTE", "DIM HC AS WORD", "HC = 0"};
    src.insert(src.end(), row.before.begin(), row.before.end());
    src.insert(src.end(), {"INTCON = $90", "TOP:", "FOR J = 0 TO 63"});
    src.insert(src.end(), row.writes.begin(), row.writes.end());
    // After the loop, the enable as it was: off, then on.
    src.insert(src.end(), {"NEXT", "DONE:", "INTCON.7 = 0", "EWRITE 70, [1]", "G0 = INTCON & $80", "INTCON.7 = 1",
                           "EWRITE 71, [2]", "G1 = INTCON & $80", "INTCON = 0", "END", "ISR:", "HC = HC + 1",
                           "INTCON.1 = 0"});
    src.push_back(row.device == "1QD04" ? "RETFIE" : "CONTEXT RESTORE");
    if (row.device == "1QB02") {
      // 64 bytes of EEPROM: the two writes after the loop wrap round to 6 and 7.
      std::replace(src.begin(), src.end(), std::string("EWRITE 70, [1]"), std::string("EWRITE 6, [1]"));
      std::replace(src.begin(), src.end(), std::string("EWRITE 71, [2]"), std::string("EWRITE 7, [2]"));
    }
    const ProgramRun run = Run(ProgramOn(row.device, src), WithLines({row.line}, 25));
    ASSERT_TRUE(run.Finished()) << run.Report();
    EXPECT_TRUE(run.Holds({{"G0", 0}, {"G1", 128}, {"HC", Taken(run, false)}})) << run.Report();
    EXPECT_TRUE(InterruptedEverywhere(run, "TOP", "DONE"));
    sim::Eeprom& eeprom = run.chip->eeprom();
    const bool small = eeprom.Size() == 64;
    for (int j = 0; j < 64; ++j) {
      const int want = small && j == 6 ? 1 : small && j == 7 ? 2 : j ^ 0x5A;
      EXPECT_EQ(eeprom.Data(j), want) << "EEPROM " << j;
    }
    if (!small) {
      EXPECT_EQ(eeprom.Data(70), 1);
      EXPECT_EQ(eeprom.Data(71), 2);
    }
    for (int j = 0; j < 64 && row.device == "1QC03"; ++j)
      EXPECT_EQ(run.chip->ProgramWord(3000 + j).value_or(0), j * 200) << "program word " << 3000 + j;
    for (int j = 0; j < 64 && row.device == "1QD04"; ++j) {
      const uint16_t word = run.chip->ProgramWord(8192 + (j & ~1)).value_or(0);
      EXPECT_EQ((j & 1) ? word >> 8 : word & 255, j ^ 0x5A) << "program byte " << 8192 + j;
    }
  }
}

}  // namespace

namespace {

// The main loop of the runs below: words divided by the library's routine,
// summed; what the statements compute without any interrupt.
const Lines kDivideVariables = {"DIM A AS WORD", "DIM Q AS WORD", "DIM S AS WORD", "DIM N AS WORD", "DIM HC AS WORD",
                                "DIM HV AS WORD", "DIM HK AS WORD", "DIM HD AS WORD", "S = 0", "HC = 0", "HV = 0"};
const Lines kDivideLoop = {"TOP:", "FOR N = 1 TO 300", "A = N + 700", "Q = A / 7", "S = S + Q", "NEXT", "DONE:"};
long DivideLoopSum() {
  long s = 0;
  for (long n = 1; n <= 300; ++n) s = (s + (n + 700) / 7) & 0xFFFF;
  return s;
}
// What the handlers' SCALE work leaves in HV: 5 * 300 / 7.
const Lines kScale = {"SCALE:", "HV = HV * HK / HD", "RETURN"};
constexpr long kScaled = 5 * 300 / 7;

bool Core16(const std::string& device) { return device == "1QD04" || device == "1QF06_USB"; }

}  // namespace

// Code a handler reaches through a call or jump of its own assembler (an ASM
// block's lines reach the assembler text in their first column) or through
// a macro's body changes the work variables the interrupted statement is
// using: the entry keeps them all the same.
TEST_F(InterruptContextTest, CallsFromAssemblerAndMacrosAreFollowed) {
  struct Form {
    std::string name;
    Lines in_handler, after_handler;
  };
  const std::vector<Form> forms = {
      {"ASM call", {"ASM", "call SCALE", "ENDASM"}, {}},
      {"ASM goto and back", {"ASM", "goto HTIMES", "ENDASM", "HBACK:"}, {"HTIMES:", "HV = HV * HK / HD", "GOTO HBACK"}},
      {"macro calling", {"HMUL"}, {}},
  };
  std::vector<Case> cases;
  for (const char* device : {"1QB02", "1QN15", "RQN13", "1QC03", "1QD04", "1QF06_USB"}) {
    for (const Form& form : forms) {
      const bool core16 = Core16(device);
      cases.push_back(
          {form.name, device, {core16 ? kInt0 : kInt},
           Concat({{"ON_INTERRUPT GOTO ISR"}, kDivideVariables, {"HMUL MACRO", "@ call SCALE", "ENDM", "INTCON = $90"},
                   kDivideLoop, {"INTCON = 0", "END", "ISR:", "HV = 5", "HK = 300", "HD = 7"}, form.in_handler,
                   {"HC = HC + 1", "INTCON.1 = 0", core16 ? "RETFIE" : "CONTEXT RESTORE"}, kScale, form.after_handler}),
           {{"S", DivideLoopSum()}, {"HV", kScaled}}, "HC", ""});
    }
  }
  RunCases(cases, 40);
}

// A 14-bit handler that ends with the statement RETFIE gives back what its
// entry kept, as CONTEXT RESTORE does.
TEST_F(InterruptContextTest, RetfieStatementEndsAHandlerAsContextRestore) {
  std::vector<Case> cases;
  for (const char* device : {"1QB02", "1QC03"}) {
    cases.push_back({"RETFIE", device, {kInt},
                     Concat({{"ON_INTERRUPT GOTO ISR"}, kDivideVariables, {"INTCON = $90"}, kDivideLoop,
                             {"INTCON = 0", "END", "ISR:", "HV = 5", "HK = 300", "HD = 7", "GOSUB SCALE",
                              "HC = HC + 1", "INTCON.1 = 0", "RETFIE"},
                             kScale}),
                     {{"S", DivideLoopSum()}, {"HV", kScaled}}, "HC", ""});
  }
  RunCases(cases, 40);
}

// On the 16-bit core each handler returns through its own exit, whatever it
// does to the enable bits: the high-priority one that re-arms by writing
// INTCON whole (GIEH set again), the low-priority one that leaves GIEH
// clear (the main loop turns the enables on again). Each run has both
// handlers and one interrupt source: the core's RETFIE itself sets GIEH
// where it is clear and GIEL otherwise, so a handler that changes GIEH
// while the other priority's handler is under way breaks its enables.
TEST_F(InterruptContextTest, EachPriorityReturnsThroughItsOwnExit) {
  const Lines handlers = {"HI:", "HV = 5", "HK = 300", "HD = 7", "GOSUB SCALE", "HC = HC + 1", "INTCON = $E0",
                          "RETFIE", "LO:", "LK = 1000", "LV = LK / 9 * 7", "LC = LC + 1", "INTCON3.0 = 0",
                          "INTCON.7 = 0", "RETFIE", "SCALE:", "HV = HV * HK / HD", "RETURN"};
  auto program = [&handlers](const Lines& start, const std::string& loop_top) {
    return Concat({{"ON_INTERRUPT GOTO HI", "ON_LOW_INTERRUPT GOTO LO"}, kDivideVariables,
                   {"DIM LC AS WORD", "DIM LV AS WORD", "DIM LK AS WORD", "LC = 0", "LV = 0", "RCON.7 = 1"}, start,
                   {"TOP:", "FOR N = 1 TO 300", loop_top, "A = N + 700", "Q = A / 7", "S = S + Q", "NEXT", "DONE:",
                    "INTCON = 0", "END"},
                   handlers});
  };
  // TMR0 at high priority, overflowing every 512 cycles.
  const ProgramRun high = Run(ProgramOn("1QD04", program({"INTCON2.2 = 1", "T0CON = $C0", "INTCON = $E0"}, "")),
                              WithLines({}, 1));
  ASSERT_TRUE(high.Finished()) << high.Report();
  EXPECT_GT(Taken(high, false), 100);
  EXPECT_TRUE(high.Holds({{"S", DivideLoopSum()}, {"HV", kScaled}, {"HC", Taken(high, false)}, {"LC", 0}}))
      << high.Report();
  const ProgramRun low = Run(ProgramOn("1QD04", program({"INTCON3 = $08", "INTCON = $C0"}, "INTCON = $C0")),
                             WithLines({kInt1}, 300));
  ASSERT_TRUE(low.Finished()) << low.Report();
  EXPECT_GT(Taken(low, true), 100);
  EXPECT_TRUE(low.Holds({{"S", DivideLoopSum()}, {"LV", 1000 / 9 * 7}, {"HC", 0}, {"LC", Taken(low, true)}}))
      << low.Report();
}

// A polled handler (ON INTERRUPT) runs between statements; the interrupt
// itself only returns from the vector: on the 16-bit core from both. A DATA
// table before the ON INTERRUPT ends there, so the poll's enable is not
// jumped over with the table (the first poll would take the enable still
// clear for an interrupt).
TEST_F(InterruptContextTest, PolledHandlersLeaveTheVectorsAtOnce) {
  for (const std::string device : {"1QC03", "1QD04", "1QC03 with DATA", "1QD04 with DATA"}) {
    SCOPED_TRACE(device);
    const Lines data = device.size() > 5 ? Lines{"DATA 1, 2, 3"} : Lines{};
    // The INT pin's enable; the poll turns the global enable on.
    const Lines source = Concat({kDivideVariables, {"INTCON = $10"}, data, {"ON INTERRUPT ISR"}, kDivideLoop,
                                 {"INTCON.4 = 0", "HK = HK", "DISABLE", "END", "ISR:", "HV = 5", "HK = 300", "HD = 7",
                                  "GOSUB SCALE", "HC = HC + 1", "INTCON.1 = 0", "RESUME"},
                                 kScale});
    const std::string model = device.substr(0, 5);
    const ProgramRun run = Run(ProgramOn(model, source), WithLines({Core16(model) ? kInt0 : kInt}, 40));
    ASSERT_TRUE(run.Finished()) << run.Report();
    const long taken = Taken(run, false);
    EXPECT_GT(taken, 20);
    // The polls after the INT pin's enable is off take the last interrupt.
    EXPECT_TRUE(run.Holds({{"S", DivideLoopSum()}, {"HV", kScaled}, {"HC", taken}})) << run.Report();
  }
}

// A table written as several DATA (or CDATA) statements is one table,
// whatever comments, blank lines and labels stand between its statements:
// no poll stands among its entries. READ and CREAD give every entry, and the
// polled handler runs once for each interrupt taken (not at all without
// one): a poll inside the table was read as entries and ran the handler
// from a READ.
TEST_F(InterruptContextTest, PolledProgramsReadTablesOfSeveralStatements) {
  struct Table {
    std::string name;
    Lines lines;  // 4, 8, 15, 16, 23
    Lines reads;
  };
  const Lines read_data = {"RESTORE", "READ A", "READ B", "READ C", "READ D", "READ F"};
  const Lines read_code = {"A = CREAD T1", "B = CREAD T1 + 1", "C = CREAD T1 + 2", "D = CREAD T1 + 3",
                           "F = CREAD T1 + 4"};
  const std::vector<Table> tables = {
      {"two DATA", {"DATA 4, 8, 15", "DATA 16, 23"}, read_data},
      {"DATA with comments and blank lines", {"DATA 4, 8", "' the next two", "", "DATA 15", "; last", "DATA 16, 23"},
       read_data},
      {"DATA with labels", {"DATA 4", "L1:", "DATA 8, 15", "L2: DATA 16", "DATA 23"}, read_data},
      {"DATA continued", {"DATA 4, 8, _", "15", "DATA 16, 23"}, read_data},
      {"CDATA", {"GOTO OVER", "T1: CDATA 4, 8", "' more", "", "CDATA 15", "L1:", "CDATA 16, 23", "OVER:"}, read_code},
  };
  for (const std::string device : {"1QB02", "1QC03", "1QD04"}) {
    for (const Table& t : tables) {
      if (t.reads == read_code && device == "1QB02") continue;  // it cannot read its program memory
      for (const bool lines : {false, true}) {
        SCOPED_TRACE(t.name + " on " + device + (lines ? " with interrupts" : " without interrupts"));
        const Lines source = Concat({{"DIM A AS BYTE", "DIM B AS BYTE", "DIM C AS BYTE", "DIM D AS BYTE",
                                      "DIM F AS BYTE", "DIM S AS WORD", "DIM N AS BYTE", "DIM HC AS WORD", "S = 0",
                                      "HC = 0", "INTCON = $10", "ON INTERRUPT GOTO ISR"},
                                     t.lines, {"TOP:", "FOR N = 1 TO 60"}, t.reads,
                                     {"S = S + A + B + C + D + F", "NEXT", "DONE:", "INTCON.4 = 0", "N = N",
                                      "DISABLE", "END", "ISR:", "HC = HC + 1", "INTCON.1 = 0", "RESUME", "ENABLE"}});
        const ProgramRun run =
            Run(ProgramOn(device, source), WithLines(lines ? std::vector<Line>{Core16(device) ? kInt0 : kInt}
                                                           : std::vector<Line>{},
                                                     40));
        ASSERT_TRUE(run.Finished()) << run.Report();
        // Without a line no interrupt comes, and the handler never runs.
        const long taken = Taken(run, false);
        if (lines) {
          EXPECT_GT(taken, 20);
        } else {
          EXPECT_EQ(taken, 0);
        }
        EXPECT_TRUE(run.Holds({{"A", 4}, {"B", 8}, {"C", 15}, {"D", 16}, {"F", 23}, {"S", 60 * 66}, {"HC", taken}}))
            << run.Report();
      }
    }
  }
}

// A polled handler on the 16-bit core with priorities (IPEN set): an
// interrupt of either priority reaches it, each once, and after its RESUME
// both enables are as the program had them (GIEL clear stays clear, and no
// low-priority interrupt comes then). Without IPEN both lines are of the
// one priority.
TEST_F(InterruptContextTest, PolledHandlerTakesBothPriorities) {
  struct Row {
    std::string name;
    Lines enables;
    std::vector<Line> lines;
    long enabled;  // GIEH and GIEL after the loop
    bool low_taken, high_taken;
  };
  // INT0 is always of high priority; INT1 is made low with IPEN, and comes
  // only while GIEL is set. Without IPEN every interrupt is of the one
  // (high) priority.
  const std::vector<Row> rows = {
      {"low priority", {"RCON.7 = 1", "INTCON3 = $08", "INTCON = $C0"}, {kInt1}, 0xC0, true, false},
      {"both priorities", {"RCON.7 = 1", "INTCON3 = $08", "INTCON = $D0"}, {kInt0, kInt1}, 0xC0, true, true},
      {"GIEL clear", {"RCON.7 = 1", "INTCON3 = $08", "INTCON = $90"}, {kInt0, kInt1}, 0x80, false, true},
      {"without IPEN", {"INTCON3 = $08", "INTCON = $D0"}, {kInt0, kInt1}, 0xC0, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const Lines source =
        Concat({kDivideVariables, {"DIM LC AS WORD", "DIM G AS BYTE", "LC = 0", "ON INTERRUPT GOTO PISR"}, row.enables,
                kDivideLoop,
                {"INTCON3.3 = 0", "INTCON.4 = 0", "HK = HK", "G = INTCON & $C0", "DISABLE", "END", "PISR:",
                 "LC = LC + 1", "INTCON.1 = 0", "INTCON3.0 = 0", "RESUME", "ENABLE"}});
    const ProgramRun run = Run(ProgramOn("1QD04", source), WithLines(row.lines, 300));
    ASSERT_TRUE(run.Finished()) << run.Report();
    const long high = Taken(run, false), low = Taken(run, true);
    EXPECT_TRUE(row.low_taken ? low > 10 : low == 0) << low;
    EXPECT_TRUE(row.high_taken ? high > 10 : high == 0) << high;
    EXPECT_TRUE(run.Holds({{"S", DivideLoopSum()}, {"LC", high + low}, {"G", row.enabled}}))
        << high << " + " << low << " interrupts\n" << run.Report();
  }
}

namespace {

// The serial text a handler sends as "1,2,3," over `passes` passes.
std::string Counted(long passes) {
  std::string text;
  for (long p = 1; p <= passes; ++p) text += std::to_string(p) + ",";
  return text;
}

std::string LcdWritten(const ProgramRun& run, sim::LcdModule& lcd) {
  lcd.Replay(run.chip->ports().Changes());
  return lcd.Written();
}

}  // namespace

// A handler's output statement sends to its own output whatever output the
// statement it interrupted was sending to, and that statement goes on to its
// own: the main loop prints on the LCD while the handler sends its count on
// a serial line.
TEST_F(InterruptContextTest, HandlersSendToTheirOwnOutput) {
  struct Row {
    std::string device;
    Line line;
    std::string send;  // the handler's statement
  };
  const std::vector<Row> rows = {{"1QB02", kInt, "RSOUT DEC HC, \",\""},
                                 {"1QC03", kInt, "HRSOUT DEC HC, \",\""},
                                 {"1QD04", kInt0, "HRSOUT DEC HC, \",\""}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device + ": " + row.send);
    const Lines source = {"ON_INTERRUPT GOTO ISR", "DIM N AS BYTE", "DIM HC AS WORD", "HC = 0", "INTCON = $90",
                          "TOP:", "FOR N = 1 TO 6", "PRINT AT 1, 1, DEC 12345", "NEXT", "DONE:", "INTCON = 0", "END",
                          "ISR:", "HC = HC + 1", row.send, "INTCON.1 = 0",
                          Core16(row.device) ? "RETFIE" : "CONTEXT RESTORE"};
    const ProgramRun run = Run(ProgramOn(row.device, source), WithLines({row.line}, 3000, 40'000'000));
    ASSERT_TRUE(run.Finished()) << run.Report();
    const long passes = Taken(run, false);
    EXPECT_GT(passes, 5);
    EXPECT_TRUE(run.Holds({{"HC", passes}})) << run.Report();
    sim::LcdModule lcd({});
    EXPECT_EQ(LcdWritten(run, lcd), "123451234512345123451234512345");
    EXPECT_EQ(lcd.Line(1), "12345");
    const std::string sent =
        row.send.rfind("RSOUT", 0) == 0
            ? sim::DecodeSerial(run.chip->ports().Changes('B', 0), 1e6 / 9600, true).Text()
            : run.chip->uart().Text();
    EXPECT_EQ(sent, Counted(passes));
  }
}

// What the compiler keeps for the program from one statement to the next
// lasts across a handler's passes, as the program's variables do: the DATA
// read pointer (a handler that reads one entry a pass goes through the
// table), and the LCD's "started" flag (a handler that alone prints starts
// the LCD once, and each pass goes on where the display stands).
TEST_F(InterruptContextTest, ProgramStateLastsAcrossHandlerPasses) {
  const std::vector<std::pair<std::string, Line>> devices = {{"1QB02", kInt}, {"1QC03", kInt}, {"1QD04", kInt0}};
  for (const auto& [device, line] : devices) {
    SCOPED_TRACE(device);
    const std::string end = Core16(device) ? "RETFIE" : "CONTEXT RESTORE";
    const Lines reads = Concat({{"ON_INTERRUPT GOTO ISR"}, kDivideVariables,
                                {"DIM HX AS BYTE", "DIM HS AS WORD", "DIM HP AS BYTE", "HS = 0", "HP = 0",
                                 "DATA 5, 10, 15, 20, 25, 30, 35, 40", "INTCON = $90"},
                                kDivideLoop,
                                {"INTCON = 0", "END", "ISR:", "READ HX", "HS = HS + HX", "HP = HP + 1", "IF HP = 8 THEN",
                                 "RESTORE", "HP = 0", "ENDIF", "HC = HC + 1", "INTCON.1 = 0", end}});
    const ProgramRun read = Run(ProgramOn(device, reads), WithLines({line}, 300));
    ASSERT_TRUE(read.Finished()) << read.Report();
    const long passes = Taken(read, false);
    EXPECT_GT(passes, 50);
    long sum = 0;
    for (long p = 0; p < passes; ++p) sum = (sum + 5 * (p % 8 + 1)) & 0xFFFF;
    EXPECT_TRUE(read.Holds({{"S", DivideLoopSum()}, {"HS", sum}, {"HP", passes % 8}, {"HC", passes}})) << read.Report();

    const Lines prints = Concat({{"ON_INTERRUPT GOTO ISR"}, kDivideVariables, {"DIM HP AS BYTE", "HP = 0", "INTCON = $90"},
                                 kDivideLoop,
                                 {"INTCON = 0", "END", "ISR:", "HP = HP + 1", "IF HP > 16 THEN HP = 1",
                                  "PRINT AT 1, HP, \"*\"", "HC = HC + 1", "INTCON.1 = 0", end}});
    const ProgramRun print = Run(ProgramOn(device, prints), WithLines({line}, 2000, 40'000'000));
    ASSERT_TRUE(print.Finished()) << print.Report();
    const long printed = Taken(print, false);
    EXPECT_GT(printed, 16);
    EXPECT_TRUE(print.Holds({{"S", DivideLoopSum()}, {"HC", printed}})) << print.Report();
    sim::LcdModule lcd({});
    EXPECT_EQ(LcdWritten(print, lcd), std::string(static_cast<std::size_t>(printed), '*'));
    EXPECT_EQ(lcd.Line(1), std::string(16, '*'));
    // The start-up sequence ends with "display on" (12).
    const std::vector<sim::LcdTransfer>& sent = lcd.Transfers();
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(), [](const sim::LcdTransfer& t) { return t.command && t.value == 12; }),
              1);
  }
}

// The same state lasts whatever bank a handler's last statement leaves
// selected, and the entry and exit reach no byte of another bank. The
// handler reads a DATA entry and prints a mark each pass (the LCD is
// started in its first pass), and ends with a store into a word of another
// bank; the main program prints only after its loop. On the 16-bit core
// the program's own SYSTEM words fill the access bank, so that the flag
// and output bytes lie in bank 0 past it, where a banked instruction goes
// through BSR: the main loop keeps BSR at bank 2, and the bytes there at
// the same place (G) must keep their value. The exit once merged the
// started flag in the handler's bank and restored the flag byte whole, so
// every print started the LCD again; the entry cleared the output choice in
// the interrupted code's bank. With both priorities the low-priority
// handler prints, and the high-priority one, breaking into it, sends its
// count on the UART: each output must carry only its own text.
TEST_F(InterruptContextTest, HandlerStateLastsWhateverBankTheHandlerLeaves) {
  struct Row {
    std::string device;
    std::vector<Line> lines;
    std::string last_at, loop_at;  // where the handler's last word and the main loop's word lie
    bool context_save = false;     // 14-bit core: CONTEXT SAVE makes the copies
  };
  Line rare_int0 = kInt0;
  rare_int0.max_gap = 4000;
  const std::vector<Row> rows = {
      {"1QC03", {kInt}, "$1A2", "$122"},  // banks 3 and 2
      {"1QC03", {kInt}, "$1A2", "$122", true},
      {"1QN15", {kInt}, "$122", "$A2"},   // banks 2 and 1
      {"1QD04", {kInt0}, "520", "600"},   // both in bank 2
      {"1QD04", {rare_int0, kInt1}, "520", "600"},
  };
  for (const Row& row : rows) {
    const bool core16 = Core16(row.device), both = row.lines.size() > 1;
    SCOPED_TRACE(row.device + (both ? " with both priorities" : "") + (row.context_save ? " with CONTEXT SAVE" : ""));
    Lines src = {"ON_INTERRUPT GOTO " + std::string(both ? "HI" : "ISR")};
    if (row.context_save) src.push_back("DECLARE AUTO_CONTEXT_SAVE = 0");
    if (both) src.push_back("ON_LOW_INTERRUPT GOTO ISR");
    for (int k = 0; core16 && k < 64; ++k) src.push_back("DIM F" + std::to_string(k) + " AS WORD SYSTEM");
    if (core16) src.insert(src.end(), {"DIM G[128] AS BYTE AT 640", "DIM J AS BYTE"});
    src.insert(src.end(),
               {"DIM HC AS WORD AT " + row.last_at, "DIM W2 AS WORD AT " + row.loop_at, "DIM N AS WORD",
                "DIM X AS WORD", "DIM HX AS BYTE", "DIM HS AS WORD", "DIM HP AS BYTE", "DIM HQ AS BYTE",
                "DIM TC AS WORD", "DATA 5, 10, 15, 20, 25, 30, 35, 40", "HC = 0", "W2 = 0", "X = 0", "HS = 0",
                "HP = 0", "HQ = 0", "TC = 0"});
    if (core16) src.insert(src.end(), {"FOR J = 0 TO 127", "G[J] = 165", "NEXT"});
    if (both) src.insert(src.end(), {"RCON.7 = 1", "INTCON3 = $08"});
    src.insert(src.end(), {both ? "INTCON = $D0" : "INTCON = $90", "TOP:", "FOR N = 1 TO 3000", "W2 = W2 + 1",
                           "X = X + W2", "NEXT", "DONE:", "INTCON = 0", "PRINT AT 2, 1, \"END\"", "END"});
    if (both) src.insert(src.end(), {"HI:", "TC = TC + 1", "HRSOUT DEC TC, \",\"", "INTCON.1 = 0", "RETFIE"});
    src.push_back("ISR:");
    if (row.context_save) src.push_back("CONTEXT SAVE");
    src.insert(src.end(), {"READ HX", "HS = HS + HX", "HP = HP + 1", "IF HP = 8 THEN", "RESTORE", "HP = 0",
                           "ENDIF", "HQ = HQ + 1", "IF HQ > 16 THEN HQ = 1", "PRINT AT 1, HQ, \"*\"",
                           both ? "INTCON3.0 = 0" : "INTCON.1 = 0", "HC = HC + 1",
                           core16 ? "RETFIE" : "CONTEXT RESTORE"});
    const ProgramRun run = Run(ProgramOn(row.device, src), WithLines(row.lines, 2000, 60'000'000));
    ASSERT_TRUE(run.Finished()) << run.Report();
    const std::map<std::string, long> ram = run.build.RamAddresses();
    for (const char* name : {"BPF", "BPFH"}) {
      if (!core16) continue;
      ASSERT_TRUE(ram.count(name) && ram.at(name) > 127 && ram.at(name) < 256) << name << " lies elsewhere";
    }
    const long passes = Taken(run, both), sent = both ? Taken(run, false) : 0;
    EXPECT_GT(passes, 16);
    EXPECT_TRUE(!both || sent > 2) << sent;
    long sum = 0;
    for (long p = 0; p < passes; ++p) sum = (sum + 5 * (p % 8 + 1)) & 0xFFFF;
    std::vector<std::pair<std::string, long>> expected = {{"W2", 3000},        {"X", 3000L * 3001 / 2 & 0xFFFF},
                                                          {"HC", passes},      {"HS", sum},
                                                          {"HP", passes % 8},  {"TC", sent}};
    for (int k = 0; core16 && k < 128; ++k) expected.push_back({"G#" + std::to_string(k), 165});
    EXPECT_TRUE(run.Holds(expected)) << run.Report();
    EXPECT_TRUE(run.WroteOnlyMappedRam());
    sim::LcdModule lcd({});
    EXPECT_EQ(LcdWritten(run, lcd), std::string(static_cast<std::size_t>(passes), '*') + "END");
    EXPECT_EQ(lcd.Line(1), std::string(16, '*'));
    EXPECT_EQ(lcd.Line(2), "END");
    // The start-up sequence, which ends with "display on" (12), ran once.
    const std::vector<sim::LcdTransfer>& transfers = lcd.Transfers();
    EXPECT_EQ(std::count_if(transfers.begin(), transfers.end(),
                            [](const sim::LcdTransfer& t) { return t.command && t.value == 12; }),
              1);
    if (both) {
      EXPECT_EQ(run.chip->uart().Text(), Counted(sent));
    }
  }
}

// A variable the program declares SYSTEM is the program's own, listed with
// the compiler's bytes: what a handler does to it lasts (its copy was once
// put back at the handler's exit, and the handler's counts were lost).
TEST_F(InterruptContextTest, ProgramSystemVariablesKeepWhatHandlersDo) {
  const std::vector<std::pair<std::string, Line>> devices = {{"1QB02", kInt}, {"1QC03", kInt}, {"1QD04", kInt0}};
  for (const auto& [device, line] : devices) {
    SCOPED_TRACE(device);
    const Lines source =
        Concat({{"ON_INTERRUPT GOTO ISR", "DIM SV AS WORD SYSTEM", "DIM SB AS BYTE SYSTEM"}, kDivideVariables,
                {"SV = 0", "SB = 0", "HD = 7", "HK = 300", "INTCON = $90"}, kDivideLoop,
                {"INTCON = 0", "HC = SV", "HK = SB", "END", "ISR:", "SV = SV + 1", "SB = SB + 3", "HV = HK * 5 / HD",
                 "INTCON.1 = 0", Core16(device) ? "RETFIE" : "CONTEXT RESTORE"}});
    const ProgramRun run = Run(ProgramOn(device, source), WithLines({line}, 300));
    ASSERT_TRUE(run.Finished()) << run.Report();
    const long passes = Taken(run, false);
    EXPECT_GT(passes, 20);
    EXPECT_TRUE(run.Holds({{"S", DivideLoopSum()}, {"HC", passes}, {"HK", passes * 3 & 0xFF}, {"HV", 300 * 5 / 7}}))
        << run.Report();
  }
}

// The graphic LCD's text position lasts too: a handler that writes one
// character a pass fills the display's cells one after the other.
TEST_F(InterruptContextTest, GraphicLcdPositionLastsAcrossHandlerPasses) {
  const Lines source = Concat(
      {{"DECLARE LCD_TYPE GRAPHIC", "DECLARE LCD_DTPIN PORTD.0", "DECLARE LCD_RSPIN PORTC.0",
        "DECLARE LCD_RWPIN PORTC.1", "DECLARE LCD_ENPIN PORTC.2", "DECLARE LCD_CS1PIN PORTC.3",
        "DECLARE LCD_CS2PIN PORTC.4", "ON_INTERRUPT GOTO ISR"},
       kDivideVariables, {"INTCON = $90"}, kDivideLoop,
       {"INTCON = 0", "END", "ISR:", "PRINT \"#\"", "HC = HC + 1", "INTCON.1 = 0", "CONTEXT RESTORE"}});
  std::shared_ptr<sim::GraphicLcd> lcd;
  RunOptions options = WithLines({kInt}, 4000);
  const auto lines = options.setup;
  options.setup = [&lcd, lines](sim::Chip& chip) {
    lines(chip);
    lcd = std::make_shared<sim::GraphicLcd>(chip.ports(), sim::GraphicLcdWiring{});
  };
  const ProgramRun run = Run(ProgramOn("1QC03", source), options);
  ASSERT_TRUE(run.Finished()) << run.Report();
  ASSERT_NE(lcd, nullptr);
  lcd->Sync();
  const long passes = Taken(run, false);
  EXPECT_GT(passes, 10);
  EXPECT_TRUE(run.Holds({{"S", DivideLoopSum()}, {"HC", passes}})) << run.Report();
  // 21 cells of six columns on each of the 8 pages, in text order.
  int filled = 0;
  for (int cell = 0; cell < 8 * 21; ++cell) {
    bool drawn = false;
    for (int x = 0; x < 6; ++x) drawn = drawn || lcd->Byte(cell / 21, cell % 21 * 6 + x) != 0;
    filled += drawn ? 1 : 0;
  }
  EXPECT_EQ(filled, std::min<long>(passes, 8 * 21));
}

// What a handler's build says: an assembler retfie in a handler skips what
// the entry kept (the user is told, at its line, how a handler ends), and
// RAM that the handler's copies of the work variables fill is said to be
// theirs. A lone high-priority handler of the 16-bit core that keeps
// nothing ends rightly with retfie 1, whatever the main program does (the
// 1 is the fast return, no address of a work variable), and takes no save
// byte.
TEST_F(InterruptContextTest, BuildMessagesOfHandlers) {
  auto warning = [](bool core16, std::size_t line) {
    return "Warning! Line [" + std::to_string(line) +
           "]\tIn file [PROG.BAS]\t\t*** retfie returns from the interrupt without giving back what its entry kept " +
           (core16 ? "(the compiler's work variables the handler can change, and W, STATUS and BSR but where retfie 1 "
                     "ends a high-priority handler): end the handler with the statement RETFIE! ***"
                   : "(W, STATUS, PCLATH, FSR and the compiler's work variables): end the handler with CONTEXT "
                     "RESTORE! ***");
  };
  struct Row {
    std::string device;
    Lines handler;
    bool warned;
    Lines main = {};
  };
  const std::vector<Row> rows = {
      {"1QC03", {"HA = HA / HB", "ASM", "retfie", "ENDASM"}, true},
      {"1QC03", {"HA = HA / HB", "ASM", "Back: RETFIE", "ENDASM"}, true},
      {"1QC03", {"HA = HA / HB", "@ retfie"}, true},
      {"1QC03", {"HA = HA / HB", "CONTEXT RESTORE"}, false},
      {"1QD04", {"HA = HA / HB", "@ retfie 1"}, true},
      {"1QD04", {"HA = 5", "ASM", "retfie 1", "ENDASM"}, false},
      {"1QD04", {"HA = 5", "ASM", "retfie 1", "ENDASM"}, false, {"HB = HB / HA"}},
      {"1QD04", {"HA = 5", "@ retfie 1"}, false, {"HB = HB / HA", "HB = HB * HA"}},
      {"1QD04", {"HA = HA / HB", "@ retfie 1"}, true, {"HB = HB / HA"}},
      {"1QD04", {"HA = 5", "@ retfie"}, true},
      {"1QD04", {"HA = 5", "RETFIE"}, false},
  };
  for (const Row& row : rows) {
    const Lines source = Concat(
        {{"DEVICE " + row.device, "ON_INTERRUPT GOTO ISR", "DIM HA AS WORD", "DIM HB AS WORD"}, row.main,
         {"END", "ISR:"}, row.handler});
    SCOPED_TRACE(Visible(source));
    const KitRun run = Build(source);
    EXPECT_TRUE(run.result.Succeeded() && run.ReportSaysSuccess()) << run.Dump();
    const std::vector<std::string> report = run.Lines(".TWE");
    std::size_t line = 0;
    for (std::size_t i = 0; i < source.size(); ++i)
      if (source[i].find("retfie") != std::string::npos || source[i].find("RETFIE") != std::string::npos) line = i + 1;
    if (row.warned) {
      EXPECT_NE(std::find(report.begin(), report.end(), warning(row.device == "1QD04", line)), report.end())
          << Visible(report);
    } else {
      EXPECT_TRUE(std::none_of(report.begin(), report.end(),
                               [](const std::string& l) { return l.find("retfie") != std::string::npos; }))
          << Visible(report);
      // Its handler keeps nothing: no save byte is taken.
      const std::vector<std::string> listing = run.Lines(".LST");
      EXPECT_TRUE(row.device != "1QD04" ||
                  std::none_of(listing.begin(), listing.end(),
                               [](const std::string& l) { return l.find("@SV") != std::string::npos; }));
    }
  }
  // RAM that the program's variables and work variables leave too short
  // for the handler's copies, and RAM they fill before the copies are
  // known: either refusal says what the copies take (the latter once said
  // nothing of them), and names the first byte none was left for.
  //
  // The handler computes HB * 3 through the multiply into the temporary PP7
  // and divides that by HA: its copies are the multiply's and divide's
  // arguments, results and partial results PP0 to PP3, the multiply's count
  // PP6H and the temporary, 11 bytes. The main statement's work bytes are
  // the same and the second temporary PP8: 13 bytes. Besides them the RAM
  // holds the entry's 4 save bytes (W, STATUS, PCLATH, FSR), the program's 4
  // words and the array; an array that leaves `left` bytes after the
  // copies leaves the main statement's work byte number `left` (from 0, in
  // the order the build places them) without room. With 3 left the program
  // fits but for the copies (3 + 11 >= 13), with 1 it does not fit at all.
  const std::set<std::string> copied = {"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3", "PP3H", "PP6H", "PP7",
                                        "PP7H"};
  const std::set<std::string> work = {"PP0",  "PP0H", "PP1", "PP1H", "PP2",  "PP2H", "PP3",
                                      "PP3H", "PP6H", "PP7", "PP7H", "PP8", "PP8H"};
  auto program = [](const std::string& device, long array) {
    return Lines{"DEVICE " + device, "ON_INTERRUPT GOTO ISR", "DIM T[" + std::to_string(array) + "] AS BYTE",
                 "DIM A AS WORD", "DIM B AS WORD", "DIM HA AS WORD", "DIM HB AS WORD", "A = 1000", "B = A / 7 + A * 3",
                 "INTCON = $90", "END", "ISR:", "HA = HB * 3 / HA", "CONTEXT RESTORE"};
  };
  for (const auto& [device, ram] : {std::pair<std::string, long>{"1QB02", 68}, {"RQN13", 64}}) {
    const KitRun fits = Build(program(device, 1));
    ASSERT_TRUE(fits.ReportSaysSuccess()) << fits.Dump();
    std::set<std::string> copies;
    std::vector<std::pair<long, std::string>> placed;  // the main statement's work bytes by address
    for (const auto& [name, address] : fits.RamAddresses()) {
      if (name.size() > 3 && name.compare(name.size() - 3, 3, "@SV") == 0) copies.insert(name.substr(0, name.size() - 3));
      if (work.count(name)) placed.push_back({address, name});
    }
    EXPECT_EQ(copies, copied) << device;
    ASSERT_EQ(placed.size(), work.size()) << device;
    std::sort(placed.begin(), placed.end());
    for (const long left : {3L, 1L}) {
      const long array = ram - 4 - static_cast<long>(copied.size()) - 8 - left;
      EXPECT_TRUE(FailsWith(Build(program(device, array)), "ERROR",
                            {"Error at Line [9]\tIn file [PROG.BAS]\t\t*** Too Many Variables used for this device: the " +
                             device + " has " + std::to_string(ram) + " bytes of RAM, and none is left for " +
                             placed[static_cast<std::size_t>(left)].second +
                             " (the interrupt handler's copies of the work variables it can change take " +
                             std::to_string(copied.size()) + " bytes)! ***"}))
          << device << " T[" << array << "]";
    }
  }
}

// A lone high-priority handler that ends with retfie 1 is told of its
// return, and keeps work variables in save bytes, exactly where the code it
// reaches changes a work variable, whichever way it reaches that code: by
// GOSUB, by `call` on an '@' line or in an ASM block, by `goto` out of an
// ASM block, through a macro of each body it uses, or through a jump BRANCH
// works out (which loads PCLATH and PCLATU itself); and whatever the main
// program does (its library routines lie at the addresses of the first work
// variables). The subroutine adds 1 to a word, which needs no work
// variable, or multiplies it. (The call of a
// macro without arguments, fifteen 0s, was read as naming the byte at
// address 0, where the main program's multiply or DATA table had put a
// work variable: the handler kept it and was warned of, with any body.)
TEST_F(InterruptContextTest, FastReturnIsToldOfExactlyWhereTheHandlerChangesAWorkVariable) {
  struct Reach {
    std::string name;
    Lines before;   // before ON_INTERRUPT: the macros
    Lines handler;  // the handler's way to the statement
    bool jumps;     // the statement ends by jumping back to HB
    bool keeps = false;  // the way itself changes what the entry keeps
  };
  const Lines macros = {"HM1 MACRO", "@ call HS", "ENDM", "HM2 MACRO", "ASM", "call HS", "ENDASM", "ENDM",
                        "HM3 MACRO", "GOSUB HS", "ENDM"};
  const std::vector<Reach> reaches = {
      {"GOSUB", {}, {"GOSUB HS"}, false},
      {"an '@' line's call", {}, {"HA1:", "@ call HS"}, false},
      {"an ASM block's call", {}, {"ASM", "call HS", "ENDASM"}, false},
      {"an ASM block's goto", {}, {"ASM", "goto HS", "ENDASM", "HB:"}, true},
      {"a macro of an '@' line", macros, {"HA1:", "HM1"}, false},
      {"a macro of an ASM block", macros, {"HM2"}, false},
      {"a macro of a GOSUB", macros, {"HM3"}, false},
      {"GOSUB, with the macros unused", macros, {"GOSUB HS"}, false},
      {"BRANCH", {}, {"BRANCH HI, [HS]", "HB:"}, true, true},
  };
  const std::vector<Lines> mains = {{"X = X * 3"}, {"DATA 1, 2, 3", "READ HI"}, {"PRINT DEC X"}};
  for (const bool changes : {false, true}) {
    for (const Reach& reach : reaches) {
      for (const Lines& main : mains) {
        const Lines source =
            Concat({{"DEVICE 1QD04", "DIM HA AS WORD", "DIM HI AS BYTE", "DIM X AS WORD"}, reach.before,
                    {"ON_INTERRUPT GOTO ISR", "X = 7"}, main, {"END", "ISR:"}, reach.handler,
                    {"INTCON.1 = 0", "@ retfie 1", "HS:", changes ? "HA = HA * 3" : "HA = HA + 1"},
                    {reach.jumps ? "GOTO HB" : "RETURN"}});
        SCOPED_TRACE(Visible(source));
        const KitRun run = Build(source);
        ASSERT_TRUE(run.ReportSaysSuccess()) << run.Dump();
        const auto retfie = std::find(source.begin(), source.end(), "@ retfie 1");
        const std::string warning = "Warning! Line [" + std::to_string(retfie - source.begin() + 1) +
                                    "]\tIn file [PROG.BAS]\t\t*** retfie returns from the interrupt without giving "
                                    "back what its entry kept (the compiler's work variables the handler can change, "
                                    "and W, STATUS and BSR but where retfie 1 ends a high-priority handler): end the "
                                    "handler with the statement RETFIE! ***";
        std::vector<std::string> warnings;
        for (const std::string& line : run.Lines(".TWE"))
          if (line.find("retfie") != std::string::npos) warnings.push_back(line);
        const bool kept = changes || reach.keeps;
        EXPECT_EQ(warnings, kept ? std::vector<std::string>{warning} : std::vector<std::string>{});
        const std::vector<std::string> listing = run.Lines(".LST");
        EXPECT_EQ(std::any_of(listing.begin(), listing.end(),
                              [](const std::string& l) { return l.find("@SV") != std::string::npos; }),
                  kept);
      }
    }
  }
}

// The warnings a build earns are those of the build that is kept, whichever
// layout of the variables it settles on (hunt, 1QD04 with every form on,
// shrunk): a program whose bytes, declared before each of its declarations
// and after everything, fill the RAM to its last byte is laid out in
// another order than its declarations'. Where the handler's FOR loop and
// division keep work variables, its retfie 1 is warned of, beside the
// RETFIE that no handler reaches (the first was lost once the variables
// were laid out again, the second stood); where the handler changes none,
// neither that warning nor a save byte.
TEST_F(InterruptContextTest, TheKeptBuildsWarningsStandWhicheverLayoutItSettlesOn) {
  const Lines declarations = {"DIM HCNT AS WORD",     "DIM HI0 AS BYTE SYSTEM", "DIM XP6[182] AS BYTE",
                              "DIM HC0 AS BYTE",      "DIM XP4[256] AS BYTE",   "DIM XP5[256] AS BYTE",
                              "DIM HC1 AS BYTE",      "DIM HA0[8] AS BYTE",     "DIM XP7[87] AS BYTE"};
  for (const bool keeps : {true, false}) {
    const Lines handler = keeps ? Lines{"FOR HC0 = 1 TO 5 STEP 2", "HI0 = HA0[0] // 1", "NEXT"} : Lines{};
    auto source = [&](long after) {
      Lines lines = {"DEVICE 1QD04"};
      long pad = 0;
      for (const std::string& declaration : declarations) {
        for (int k = 0; k < 56; ++k) lines.push_back("DIM XQ" + std::to_string(pad++) + " AS BYTE");
        lines.push_back(declaration);
      }
      lines = Concat({lines, {"HCNT = 0", "ON_INTERRUPT GOTO XIH", "INTCON = $90", "END", "XX:", "RETFIE", "XIH:"},
                      handler, {"HCNT = HCNT + 1", "INTCON.1 = 0", "@ retfie 1"}});
      for (long k = 0; k < after; ++k) lines.push_back("DIM XQ" + std::to_string(pad++) + " AS BYTE");
      return lines;
    };
    // As many bytes as the RAM holds.
    long after = 0;
    KitRun full = Build(source(after));
    for (int builds = 0; builds < 8 && full.ReportSaysSuccess() && ReportedRamUsed(full) < 1536; ++builds) {
      after += 1536 - ReportedRamUsed(full);
      full = Build(source(after));
    }
    for (int builds = 0; builds < 8 && Build(source(after + 1)).ReportSaysSuccess(); ++builds) ++after;
    full = Build(source(after));
    const Lines program = source(after);
    SCOPED_TRACE(Visible(program));
    ASSERT_TRUE(full.ReportSaysSuccess()) << full.Dump();
    ASSERT_EQ(ReportedRamUsed(full), 1536) << full.Dump();
    // The handler that keeps work variables: XP4, declared after XP6, lies
    // before it.
    const std::map<std::string, long> ram = full.RamAddresses();
    if (keeps) {
      EXPECT_LT(ram.at("XP4"), ram.at("XP6"));
    }
    auto warning = [&](const std::string& line, const std::string& text) {
      const auto at = std::find(program.begin(), program.end(), line);
      return "Warning! Line [" + std::to_string(at - program.begin() + 1) + "]\tIn file [PROG.BAS]\t\t*** " + text +
             "! ***";
    };
    Lines expected;
    if (keeps) {
      expected.push_back(warning("@ retfie 1", "retfie returns from the interrupt without giving back what its entry "
                                               "kept (the compiler's work variables the handler can change, and W, "
                                               "STATUS and BSR but where retfie 1 ends a high-priority handler): end "
                                               "the handler with the statement RETFIE"));
    }
    expected.push_back(warning("RETFIE", "no interrupt handler's code reaches this return from the interrupt: "
                                         "outside a handler it returns from an interrupt that never came (a "
                                         "subroutine ends with RETURN)"));
    Lines warnings;
    for (const std::string& line : full.Lines(".TWE"))
      if (line.rfind("Warning! Line", 0) == 0) warnings.push_back(line);
    EXPECT_EQ(Visible(warnings), Visible(expected));
    const std::vector<std::string> listing = full.Lines(".LST");
    EXPECT_EQ(std::any_of(listing.begin(), listing.end(),
                          [](const std::string& l) { return l.find("@SV") != std::string::npos; }),
              keeps);
  }
}

// A program with a handler is refused for its RAM only where its layout does
// not fit: one that uses the RAM to its last byte builds and runs with the
// interrupt coming throughout, and one byte more is refused at the line of
// the byte that does not fit, saying what the handler's copies take. (The
// handler's save bytes once counted twice, and such programs were refused
// three to six bytes before the RAM was full.)
TEST_F(InterruptContextTest, HandlerProgramsFillTheRamToItsLastByte) {
  struct Row {
    std::string device;
    long ram;
  };
  const std::vector<Row> rows = {{"1QB02", 68}, {"RQN13", 64}, {"1QN15", 224}, {"1QD04", 1536}};
  for (const Row& row : rows) {
    const bool core16 = Core16(row.device);
    // The padding: arrays of at most 256 bytes, `bytes` in all, the first
    // and last bytes written.
    auto source = [&](long bytes) {
      Lines pads, writes;
      for (int k = 0; bytes > 0; ++k) {
        const long size = std::min(bytes, 256L);
        bytes -= size;
        const std::string name = "PAD" + std::to_string(k);
        pads.push_back("DIM " + name + "[" + std::to_string(size) + "] AS BYTE");
        writes.insert(writes.end(), {name + "[0] = " + std::to_string(10 + k), name + "[" + std::to_string(size - 1) +
                                                                                   "] = " + std::to_string(20 + k)});
      }
      return Concat({{"ON_INTERRUPT GOTO ISR"}, pads, kDivideVariables,
                     {"DIM HM AS WORD", "DIM HG AS BYTE", "HD = 7", "HK = 300", "INTCON = $90"}, kDivideLoop,
                     {"INTCON = 0"}, writes, {"END", "ISR:"}, core16 ? Lines{} : Lines{"CONTEXT SAVE"},
                     {"HM = HK * 5 / HD", "HG = DIG HM, 1", "HC = HC + 1", "INTCON.1 = 0",
                      core16 ? "RETFIE" : "CONTEXT RESTORE", "DIM LAST AS BYTE"}});
    };
    SCOPED_TRACE(row.device);
    const KitRun probe = Build(ProgramOn(row.device, source(8)));
    const std::vector<std::string> summary = probe.Lines(".TWE");
    ASSERT_TRUE(probe.ReportSaysSuccess()) << probe.Dump();
    const std::size_t comma = summary[0].find(',');
    const long used = std::stol(summary[0].substr(summary[0].find(',', comma + 1) + 1));
    const long padding = 8 + row.ram - used;

    const Lines full = ProgramOn(row.device, source(padding));
    const ProgramRun run = Run(full, WithLines({core16 ? kInt0 : kInt}, 60, 60'000'000));
    ASSERT_TRUE(run.Finished()) << run.Report();
    ASSERT_EQ(run.build.Lines(".TWE")[0], row.device + "," + std::to_string(ReportedCodeSize(run.build)) + "," +
                                              std::to_string(row.ram) + ",");
    const long passes = Taken(run, false);
    EXPECT_GT(passes, 20);
    std::vector<std::pair<std::string, long>> expected = {
        {"S", DivideLoopSum()}, {"HC", passes}, {"HM", 300 * 5 / 7}, {"HG", 1}, {"PAD0#0", 10}};
    EXPECT_TRUE(run.Holds(expected)) << run.Report();
    EXPECT_TRUE(run.WroteOnlyMappedRam());
    EXPECT_TRUE(InterruptedEverywhere(run, "TOP", "DONE"));

    // The copies, as the build declared them.
    long copies = 0;
    for (const auto& [name, address] : run.build.RamAddresses()) copies += name.find("@SV") != std::string::npos;
    ASSERT_GT(copies, 0);
    // (The 16-bit core's padding crosses banks, which the report warns of
    // besides.)
    const Lines over = ProgramOn(row.device, source(padding + 1));
    const KitRun refused = Build(over);
    EXPECT_FALSE(refused.Exists(".HEX"));
    const std::vector<std::string> report = refused.Lines(".TWE");
    ASSERT_GE(report.size(), 2u) << refused.Dump();
    EXPECT_EQ(report[0], "ERROR");
    EXPECT_EQ(report[1], "Error at Line [" + std::to_string(over.size()) +
                             "]\tIn file [PROG.BAS]\t\t*** Too Many Variables used for this device: the " + row.device +
                             " has " + std::to_string(row.ram) +
                             " bytes of RAM, and none is left for LAST (the interrupt handler's copies of the work "
                             "variables it can change take " +
                             std::to_string(copies) + " bytes)! ***");
  }
}

// An array that goes on into bank 2 or 3 of a 4-bank device steps over the
// bytes below the interrupt's W byte there (as the array routines count);
// the program's plain variables that no longer fit after the arrays take
// those bytes instead of being refused with RAM to spare.
TEST_F(InterruptContextTest, VariablesTakeTheBytesArraysStepOver) {
  const Lines source =
      Concat({{"ON_INTERRUPT GOTO ISR", "DIM P0[256] AS BYTE", "DIM P1[50] AS BYTE"}, kDivideVariables,
              {"DIM HM AS WORD", "DIM HG AS BYTE", "HD = 7", "HK = 300", "INTCON = $90"}, kDivideLoop,
              {"INTCON = 0", "P0[255] = 11", "P1[49] = 12", "END", "ISR:", "CONTEXT SAVE", "HM = HK * 5 / HD",
               "HG = DIG HM, 1", "HC = HC + 1", "INTCON.1 = 0", "CONTEXT RESTORE"}});
  const ProgramRun run = Run(ProgramOn("1QC03", source), WithLines({kInt}, 300));
  ASSERT_TRUE(run.Finished()) << run.Report();
  const long passes = Taken(run, false);
  EXPECT_GT(passes, 20);
  EXPECT_TRUE(run.Holds({{"S", DivideLoopSum()}, {"HC", passes}, {"HM", 300 * 5 / 7}, {"HG", 1}, {"P0#255", 11},
                         {"P1#49", 12}}))
      << run.Report();
  EXPECT_TRUE(run.WroteOnlyMappedRam());
  // Bank 2's bytes below its W byte ($110 to $11F) hold variables.
  long below_w = 0;
  for (const auto& [name, address] : run.build.RamAddresses()) below_w += address >= 0x110 && address < 0x120;
  EXPECT_GT(below_w, 0);
}

// A program's handlers are of one kind: entered by the interrupt
// (ON_INTERRUPT, ON_LOW_INTERRUPT) or polled (ON INTERRUPT); the head
// written second is refused at its line (both built, and every interrupt
// ran both handlers). So is a second head of the same kind, saying where the
// first names the program's handler (a second ON_INTERRUPT replaced the
// first handler without a word, and a second ON INTERRUPT left its label to
// be read as a statement). A return that gives back what a handler's entry
// kept (RETFIE, CONTEXT RESTORE) where no handler's code reaches it returns
// from an interrupt that never came: warned of at its line.
TEST_F(InterruptContextTest, HandlerKindsAndReturnsAtTheirLines) {
  const std::string kinds =
      " a program's interrupt handlers are either entered by the interrupt (ON_INTERRUPT, ON_LOW_INTERRUPT) or one "
      "handler polled between statements (ON INTERRUPT)! ***";
  struct Refused {
    std::string device;
    Lines heads;
    std::size_t line;  // of the refused head
    std::string message;
  };
  const std::vector<Refused> refused = {
      {"1QC03", {"ON_INTERRUPT GOTO ISR", "ON INTERRUPT GOTO PISR"}, 3,
       "ON INTERRUPT cannot stand beside ON_INTERRUPT or ON_LOW_INTERRUPT:"},
      {"1QC03", {"ON INTERRUPT GOTO PISR", "ON_INTERRUPT GOTO ISR"}, 3, "ON_INTERRUPT cannot stand beside ON INTERRUPT:"},
      {"1QD04", {"ON_LOW_INTERRUPT GOTO ISR", "ON INTERRUPT GOTO PISR"}, 3,
       "ON INTERRUPT cannot stand beside ON_INTERRUPT or ON_LOW_INTERRUPT:"},
      {"1QD04", {"ON INTERRUPT GOTO PISR", "DIM A AS BYTE", "ON_LOW_INTERRUPT GOTO ISR"}, 4,
       "ON_LOW_INTERRUPT cannot stand beside ON INTERRUPT:"},
      {"1QB02", {"ON_INTERRUPT ISR", "ON_SOFT_INTERRUPT PISR"}, 3,
       "ON_SOFT_INTERRUPT cannot stand beside ON_INTERRUPT or ON_LOW_INTERRUPT:"},
  };
  const std::vector<Refused> twice = {
      {"1QC03", {"ON_INTERRUPT GOTO ISR", "ON_INTERRUPT GOTO PISR"}, 3,
       "ON_INTERRUPT cannot stand twice: a program has one ON_INTERRUPT handler, ISR, named at line 2"},
      {"1QD04", {"ON_INTERRUPT ISR", "DIM A AS BYTE", "ON_INTERRUPT ISR"}, 4,
       "ON_INTERRUPT cannot stand twice: a program has one ON_INTERRUPT handler, ISR, named at line 2"},
      {"1QD04", {"ON_LOW_INTERRUPT GOTO ISR", "ON_INTERRUPT PISR", "ON_LOW_INTERRUPT PISR"}, 4,
       "ON_LOW_INTERRUPT cannot stand twice: a program has one ON_LOW_INTERRUPT handler, ISR, named at line 2"},
      {"1QC03", {"ON INTERRUPT GOTO PISR", "ON INTERRUPT GOTO ISR"}, 3,
       "ON INTERRUPT cannot stand twice: a program has one polled handler, PISR, named at line 2"},
      {"1QD04", {"ON INTERRUPT PISR", "ON_SOFT_INTERRUPT ISR"}, 3,
       "ON_SOFT_INTERRUPT cannot stand beside ON INTERRUPT: a program has one polled handler, PISR, named at line 2"},
      {"1QB02", {"INCLUDE \"HEADS.BAS\"", "ON_INTERRUPT ISR"}, 3,
       "ON_INTERRUPT cannot stand twice: a program has one ON_INTERRUPT handler, PISR, named at line 2 of HEADS.BAS"},
  };
  platform::WriteTextLines(dir_ / "HEADS.BAS", {"' the handler", "ON_INTERRUPT GOTO PISR"});
  for (const std::vector<Refused>* rows : {&refused, &twice}) {
    for (const Refused& r : *rows) {
      const Lines source = Concat({{"DEVICE " + r.device}, r.heads, {"END", "ISR:", "RETFIE", "PISR:", "RESUME"}});
      SCOPED_TRACE(Visible(source));
      EXPECT_TRUE(FailsWith(Build(source), "ERROR",
                            {"Error at Line [" + std::to_string(r.line) + "]\tIn file [PROG.BAS]\t\t*** " + r.message +
                             (rows == &refused ? kinds : "! ***")}));
    }
  }
  const std::string outside = "]\tIn file [PROG.BAS]\t\t*** no interrupt handler's code reaches this return from the "
                              "interrupt: outside a handler it returns from an interrupt that never came (a "
                              "subroutine ends with RETURN)! ***";
  struct Row {
    std::string device;
    Lines heads;
    Lines main;      // before END
    Lines handlers;  // after it
    std::vector<std::size_t> warned;  // lines
  };
  const std::vector<Row> rows = {
      {"1QC03", {"ON_INTERRUPT GOTO ISR"}, {"GOSUB SUB", "RETFIE"}, {"SUB:", "RETFIE", "ISR:", "RETFIE"}, {4, 7}},
      {"1QC03", {"ON_INTERRUPT GOTO ISR"}, {"GOSUB SUB"}, {"SUB:", "CONTEXT RESTORE", "ISR:", "CONTEXT RESTORE"}, {6}},
      // Reached from the handler: through GOSUB, GOTO, or as its own end.
      {"1QC03", {"ON_INTERRUPT GOTO ISR"}, {}, {"ISR:", "GOSUB SUB", "GOTO BACK", "SUB:", "RETURN", "BACK:", "RETFIE"},
       {}},
      {"1QD04", {"ON_INTERRUPT GOTO HI", "ON_LOW_INTERRUPT GOTO LO"}, {"RETFIE"}, {"HI:", "GOTO BOTH", "LO:", "BOTH:",
       "RETFIE"}, {4}},
      {"1QD04", {"ON_INTERRUPT GOTO HI"}, {"GOSUB SUB"}, {"HI:", "RETFIE", "SUB:", "RETFIE"}, {8}},
      // Without a handler RETFIE is the instruction alone.
      {"1QC03", {}, {"GOSUB SUB"}, {"SUB:", "RETFIE"}, {}},
      // A polled handler returns from the poll's call with retfie (RETFIE,
      // RESUME or its own): outside it that returns from no call, and the
      // stack underflows.
      {"1QC03", {"ON INTERRUPT GOTO ISR"}, {"RETFIE", "RESUME"}, {"DISABLE", "ISR:", "RESUME", "ENABLE"}, {3, 4}},
      {"1QD04", {"ON INTERRUPT GOTO ISR"}, {"GOSUB SUB", "@ retfie", "RESUME"},
       {"DISABLE", "ISR:", "GOSUB HSUB", "RETFIE", "HSUB:", "RETURN", "SUB:", "RETFIE", "ENABLE"}, {4, 5, 14}},
  };
  for (const Row& row : rows) {
    const Lines source = Concat({{"DEVICE " + row.device}, row.heads, row.main, {"END"}, row.handlers});
    SCOPED_TRACE(Visible(source));
    const KitRun run = Build(source);
    EXPECT_TRUE(run.result.Succeeded() && run.ReportSaysSuccess()) << run.Dump();
    const std::vector<std::string> report = run.Lines(".TWE");
    std::vector<std::size_t> warned;
    for (const std::string& l : report)
      if (l.size() > outside.size() && l.compare(l.size() - outside.size(), outside.size(), outside) == 0)
        warned.push_back(std::stoul(l.substr(l.find('[') + 1)));
    EXPECT_EQ(warned, row.warned) << Visible(report);
  }
}

// A polled program takes the global enable clear for an interrupt: a line
// after ON INTERRUPT that clears it (GIE, GIEH on the 16-bit core) runs the
// handler at the next poll, whose RESUME sets it again. Each such line is
// warned of, whichever way it clears the bit; not a line before ON
// INTERRUPT, in the handler (where the bit is clear already), one that clears
// another bit, nor one in a program whose handler the interrupt enters.
TEST_F(InterruptContextTest, ClearingTheEnableOfAPolledProgramIsWarnedOf) {
  auto warning = [](const std::string& bit, std::size_t line) {
    return "Warning! Line [" + std::to_string(line) + "]\tIn file [PROG.BAS]\t\t*** clearing " + bit +
           " does not turn interrupts off in a program with ON INTERRUPT: the poll takes " + bit +
           " clear for an interrupt, so the handler runs at the next poll, and its RESUME sets " + bit +
           " again; turn an interrupt off by clearing its source's own enable bit (INTCON.4 = 0 for the INT pin)! "
           "***";
  };
  struct Row {
    Lines lines;  // at line 6, after ON INTERRUPT
    bool warned;
  };
  const std::vector<Row> rows = {
      {{"INTCON.7 = 0"}, true},
      {{"BCF INTCON, 7"}, true},
      {{"BCF INTCON, GIE"}, true},
      {{"@ bcf INTCON, GIE"}, true},
      {{"INTCON = 0"}, true},
      {{"INTCON = $10"}, true},
      {{"INTCON = B & $7F"}, true},
      {{"MOVLW $10", "MOVWF INTCON"}, true},
      {{"ASM", " movlw 0x10", " movwf INTCON", "ENDASM"}, true},
      {{"INTCON.4 = 0"}, false},
      {{"INTCON = $90"}, false},
      {{"INTCON = B"}, false},
      {{"INTCON = B | $80"}, false},
      {{"BCF INTCON, 6"}, false},
      // Where no poll can follow the line, the enable stays clear: after
      // DISABLE with no ENABLE after it (B = 1 and END then take no poll).
      {{"DISABLE", "INTCON = 0"}, false},
      {{"DISABLE", "INTCON.7 = 0"}, false},
      // A poll follows: after ENABLE, back in the polled code, or after the
      // return of the subroutine it stands in.
      {{"DISABLE", "INTCON = 0", "ENABLE"}, true},
      {{"AGAIN:", "B = B + 1", "DISABLE", "INTCON = 0", "IF B < 3 THEN GOTO AGAIN"}, true},
      {{"GOSUB OFF", "GOTO OVER", "DISABLE", "OFF:", "INTCON = 0", "RETURN", "ENABLE", "OVER:"}, true},
  };
  for (const std::string device : {"1QC03", "1QD04"}) {
    const std::string bit = device == "1QD04" ? "GIEH" : "GIE";
    std::vector<Row> all = rows;
    if (device == "1QD04") all.insert(all.end(), {{{"@ bcf INTCON, GIEH"}, true}, {{"BCF INTCON, GIEH"}, true}});
    for (const Row& row : all) {
      const Lines source = Concat({{"DEVICE " + device, "DIM B AS BYTE", "INTCON = 0", "ON INTERRUPT GOTO ISR",
                                    "INTCON = $90"},
                                   row.lines, {"B = 1", "END", "DISABLE", "ISR:", "INTCON = $10", "INTCON.7 = 0",
                                               "RESUME", "ENABLE"}});
      SCOPED_TRACE(Visible(source));
      const KitRun run = Build(source);
      EXPECT_TRUE(run.result.Succeeded() && run.ReportSaysSuccess()) << run.Dump();
      const std::vector<std::string> report = run.Lines(".TWE");
      std::size_t line = 0;  // the line that clears it
      for (std::size_t i = 5; i < 5 + row.lines.size(); ++i)
        if (source[i].find("INTCON") != std::string::npos) line = i + 1;
      const bool found = std::find(report.begin(), report.end(), warning(bit, line)) != report.end();
      EXPECT_EQ(found, row.warned) << Visible(report);
      EXPECT_EQ(std::count_if(report.begin(), report.end(),
                              [](const std::string& l) { return l.find("*** clearing") != std::string::npos; }),
                row.warned ? 1 : 0)
          << Visible(report);
    }
  }
  // The same lines with a handler the interrupt enters: no warning.
  const KitRun entered = Build({"DEVICE 1QC03", "ON_INTERRUPT GOTO ISR", "INTCON = $90", "INTCON.7 = 0", "END",
                                "ISR:", "CONTEXT RESTORE"});
  EXPECT_TRUE(entered.ReportSaysSuccess() && entered.Lines(".TWE").size() == 3) << Visible(entered.Lines(".TWE"));
}

