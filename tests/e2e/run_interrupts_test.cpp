// Programs with a timer interrupt, run on the simulated chip. The main
// program works on byte and word variables spread over every RAM bank of
// the device (and, on the 14-bit core, on a register of bank 1), so the
// interrupt arrives with each bank selected and in the middle of statements
// that keep W and the carry across a bank change. The handler counts in a
// variable at the end of every bank, walks an array through the indirect
// register and ends in the highest bank. Its statements need none of the
// compiler's work variables, which the main program's statements share.
//
// Before the run every general-purpose RAM byte holds a value of its own
// address. Afterwards each byte is what the BASIC says: the main program's
// variables by a reference model of its statements, the handler's by the
// number of interrupts it counted, and every other byte unchanged (the
// compiler's own work and save bytes excepted).
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

using Lines = std::vector<std::string>;

constexpr int kRounds = 30;
constexpr int kPadSize = 8;  // the arrays the main program leaves alone

uint8_t Initial(long address) { return static_cast<uint8_t>(address * 29 + 7); }

// One statement of the main program on V<j>, made again every round: add a
// constant ('+'), add the round counter ('r') or take the exclusive or with
// the variable before it ('^').
struct Update {
  int j;
  char form;
  int k;
};

struct Plan {
  std::string device;
  int core = 14;
  std::vector<devices::RamRange> banks;
  int bytes = 0;    // V variables
  int blocks = 0;   // one V block, one word and one pad array each
  int pad = 0;      // bytes of pad arrays in each block
  std::vector<Update> updates;
};

Plan MakePlan(const std::string& device) {
  Plan p;
  p.device = device;
  const devices::DeviceModel& model = *devices::FindDeviceModel(device);
  p.core = model.core;
  p.banks = model.ram_banks;
  int total = 0;
  for (const devices::RamRange& r : p.banks) total += r.end - r.start + 1;
  // What the compiler keeps for itself, with room to spare, and what the
  // handler's variables at the ends of the banks may leave unused before
  // them (an array does not run over a variable at a fixed address); the
  // rest of the RAM goes to the main program.
  const int free = total - 32 - kPadSize * static_cast<int>(p.banks.size());
  p.blocks = static_cast<int>(p.banks.size());
  p.bytes = std::min(free / 2, 100 * p.blocks);
  p.pad = (free - p.bytes) / p.blocks - 2;  // each block's word takes two bytes
  for (int j = 0; j < p.bytes; ++j) p.updates.push_back({j, "+r^"[j % 3], (j * 37 + 11) & 255});
  return p;
}

std::string V(int j) { return "V" + std::to_string(j); }
std::string Pad(int block, int n) { return "PAD" + std::to_string(block) + "_" + std::to_string(n); }

Lines Source(const Plan& p) {
  Lines src = {"DEVICE " + p.device, "ON_INTERRUPT GOTO ISR", "DIM CNT AS WORD", "DIM J AS BYTE",
               "DIM R AS BYTE", "DIM I AS BYTE", "DIM HT[4] AS BYTE", "DIM MT[8] AS BYTE"};
  if (p.core == 16) src.insert(src.end(), {"DIM F0 AS BYTE", "DIM F1 AS BYTE"});
  for (size_t k = 0; k < p.banks.size(); ++k)
    src.push_back("DIM H" + std::to_string(k) + " AS BYTE AT " + std::to_string(p.banks[k].end));
  const int per_block = (p.bytes + p.blocks - 1) / p.blocks;
  for (int b = 0, j = 0; b < p.blocks; ++b) {
    for (int n = 0; n < p.pad / kPadSize; ++n)
      src.push_back("DIM " + Pad(b, n) + "[" + std::to_string(kPadSize) + "] AS BYTE");
    for (int n = 0; n < per_block && j < p.bytes; ++n) src.push_back("DIM " + V(j++) + " AS BYTE");
    src.push_back("DIM W" + std::to_string(b) + " AS WORD");
  }
  src.insert(src.end(), {"CNT = 0", "J = 0"});
  src.push_back(p.core == 16 ? "T0CON = $C0" : "OPTION_REG = $80");  // TMR0 on the clock, 1:2
  src.insert(src.end(), {"INTCON = $A0", "FOR R = 1 TO " + std::to_string(kRounds)});
  for (const Update& u : p.updates) {
    const std::string v = V(u.j);
    if (u.form == '+') src.push_back(v + " = " + v + " + " + std::to_string(u.k));
    if (u.form == 'r') src.push_back(v + " = " + v + " + R");
    if (u.form == '^') src.push_back(v + " = " + v + " ^ " + V(u.j - 1));
  }
  for (int b = 0; b < p.blocks; ++b) {
    const std::string w = "W" + std::to_string(b);
    src.push_back(w + " = " + w + " + 1000");
  }
  src.insert(src.end(), {"FOR I = 0 TO 7", "MT[I] = MT[I] + I + R", "NEXT"});
  if (p.core == 14) src.push_back("TRISB = R");
  src.insert(src.end(), {"NEXT", "INTCON = 0", "END", "ISR:"});
  if (p.core == 14) src.push_back("CONTEXT SAVE");
  // RETFIE FAST gives back W, STATUS and BSR; the handler keeps the
  // pointer the main program's array statements use itself.
  if (p.core == 16) src.insert(src.end(), {"F0 = FSR0L", "F1 = FSR0H"});
  src.insert(src.end(), {"CNT = CNT + 1", "INTCON.2 = 0", "HT[J] = CNT", "J = J + 1", "J = J & 3"});
  for (size_t k = 0; k < p.banks.size(); ++k) {
    const std::string h = "H" + std::to_string(k);
    src.push_back(h + " = " + h + " + 1");
  }
  if (p.core == 14) {
    src.push_back("CONTEXT RESTORE");
  } else {
    src.insert(src.end(), {"FSR0L = F0", "FSR0H = F1", "ASM", "\tretfie 1", "ENDASM"});
  }
  return src;
}

class InterruptRunTest : public ProgramTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(InterruptRunTest, HandlerChangesOnlyItsOwnVariables) {
  const Plan plan = MakePlan(GetParam());
  RunOptions options;
  options.max_cycles = 20'000'000;
  options.setup = [&plan](sim::Chip& chip) {
    chip.SetWatchdogEnabled(false);
    for (const devices::RamRange& bank : plan.banks)
      for (int a = bank.start; a <= bank.end; ++a) chip.Poke(a, Initial(a));
  };
  const ProgramRun run = Run(Source(plan), options);
  ASSERT_TRUE(run.Finished()) << run.Report();
  const std::map<std::string, long> ram = run.build.RamAddresses();
  auto address = [&ram](const std::string& name) -> long {
    for (const std::string& n : {name, "_" + name}) {
      if (const auto it = ram.find(n); it != ram.end()) return it->second;
    }
    ADD_FAILURE() << "no address for " << name;
    return -1;
  };
  const long interrupts = *run.Value("CNT");
  ASSERT_GE(interrupts, 10) << run.Report();

  // What each byte of the program's own variables should hold.
  std::map<long, long> expected;
  std::set<long> any;  // the loop counters: their last values are the FOR's business
  for (const char* name : {"R", "I"}) any.insert(address(name));
  if (plan.core == 16) {
    for (const char* name : {"F0", "F1"}) any.insert(address(name));
  }
  const long cnt = address("CNT");
  expected[cnt] = interrupts & 255;
  expected[address("CNTH")] = interrupts >> 8;
  expected[address("J")] = interrupts % 4;
  for (int i = 0; i < 4; ++i) {
    // The count of the last interrupt that found J at i.
    const long a = address("HT#" + std::to_string(i));
    expected[a] = interrupts > i ? (i + 1 + 4 * ((interrupts - 1 - i) / 4)) & 255 : Initial(a);
  }
  for (size_t k = 0; k < plan.banks.size(); ++k) {
    const long a = address("H" + std::to_string(k));
    expected[a] = (Initial(a) + interrupts) & 255;
  }
  std::map<int, long> v;
  for (const Update& u : plan.updates) v[u.j] = Initial(address(V(u.j)));
  std::vector<long> mt(8);
  for (int i = 0; i < 8; ++i) mt[i] = Initial(address("MT#" + std::to_string(i)));
  for (int r = 1; r <= kRounds; ++r) {
    for (const Update& u : plan.updates) {
      if (u.form == '+') v[u.j] = (v[u.j] + u.k) & 255;
      if (u.form == 'r') v[u.j] = (v[u.j] + r) & 255;
      if (u.form == '^') v[u.j] ^= v[u.j - 1];
    }
    for (int i = 0; i < 8; ++i) mt[i] = (mt[i] + i + r) & 255;
  }
  std::set<int> banks_worked;
  for (const auto& [j, value] : v) {
    const long a = address(V(j));
    expected[a] = value;
    for (size_t k = 0; k < plan.banks.size(); ++k)
      if (a >= plan.banks[k].start && a <= plan.banks[k].end) banks_worked.insert(static_cast<int>(k));
  }
  for (int i = 0; i < 8; ++i) expected[address("MT#" + std::to_string(i))] = mt[i];
  for (int b = 0; b < plan.blocks; ++b) {
    for (int n = 0; n < plan.pad / kPadSize; ++n) {
      for (int i = 0; i < kPadSize; ++i) {
        const long a = address(Pad(b, n) + "#" + std::to_string(i));
        expected[a] = Initial(a);
      }
    }
    const std::string w = "W" + std::to_string(b);
    const long lo = address(w), hi = address(w + "H");
    const long sum = (Initial(lo) + 256 * Initial(hi) + 1000L * kRounds) & 0xFFFF;
    expected[lo] = sum & 255;
    expected[hi] = sum >> 8;
  }
  // The main program must have worked in every bank for the run to say
  // anything about them.
  EXPECT_EQ(banks_worked.size(), plan.banks.size()) << "the V variables do not reach every bank";

  // The compiler's own bytes (work variables, the interrupt's save bytes:
  // the library's equates other than its settings) may hold anything; every
  // other byte keeps its value.
  static const std::regex setting(R"(^(_.*|.*BANK.*|XTAL|WATCHDOG_REQ|[A-Za-z]@[A-Za-z])$)");
  static const std::regex equate(R"(^([A-Za-z_@#][^\s=]*) = (-?\d+)$)");
  std::set<long> compiler_bytes;
  for (const std::string& line : run.build.Lines(".TWV")) {
    std::smatch m;
    if (std::regex_match(line, m, equate) && !std::regex_match(std::string(m[1]), setting))
      compiler_bytes.insert(std::stol(m[2]));
  }
  std::map<long, std::string> names;
  for (const auto& [name, a] : ram)
    if (!std::regex_match(name, setting)) names.emplace(a, name);
  std::string wrong;
  for (const devices::RamRange& bank : plan.banks) {
    for (int a = bank.start; a <= bank.end; ++a) {
      const auto e = expected.find(a);
      if (any.count(a) || (e == expected.end() && compiler_bytes.count(a))) continue;
      const long want = e != expected.end() ? e->second : Initial(a);
      if (run.chip->Peek(a) == want) continue;
      const auto n = names.find(a);
      wrong += "  RAM " + std::to_string(a) + (n != names.end() ? " (" + n->second + ")" : "") + ": expected " +
               std::to_string(want) + ", got " + std::to_string(run.chip->Peek(a)) + "\n";
    }
  }
  EXPECT_EQ(wrong, "") << interrupts << " interrupts\n" << run.Report();
  EXPECT_TRUE(run.Holds({})) << "after " << interrupts << " interrupts";
  EXPECT_TRUE(run.WroteOnlyMappedRam());
}

INSTANTIATE_TEST_SUITE_P(Devices, InterruptRunTest, ::testing::Values("1QB02", "1QN15", "1QC03", "1QD04"));

// With a handler the compiler keeps a byte in every bank for W. Arrays it
// places across the gaps between banks step over that byte, and the code
// that reaches their elements by a run-time index (inline, or through the
// library's linear addresses) finds each element where the assembler's
// equates put it.
class InterruptArrayTest : public ProgramTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(InterruptArrayTest, ArraysAcrossBanksStepOverTheSaveBytes) {
  const std::string device = GetParam();
  const devices::DeviceModel& model = *devices::FindDeviceModel(device);
  // Sizes that make each array run from one bank into the next.
  const std::vector<int> sizes = device == "1QC03" ? std::vector<int>{120, 60, 100} : std::vector<int>{100, 75};
  Lines src = {"DEVICE " + device, "ON_INTERRUPT GOTO ISR", "DIM I AS BYTE", "DIM S AS WORD"};
  for (size_t k = 0; k < sizes.size(); ++k) {
    src.push_back("DIM A" + std::to_string(k) + "[" + std::to_string(sizes[k]) + "] AS BYTE");
    src.push_back("DIM S" + std::to_string(k) + " AS WORD");
  }
  for (size_t k = 0; k < sizes.size(); ++k) {
    const std::string a = "A" + std::to_string(k), last = std::to_string(sizes[k] - 1);
    src.insert(src.end(), {"FOR I = 0 TO " + last, a + "[I] = I ^ " + std::to_string(40 + k), "NEXT", "S = 0",
                           "FOR I = 0 TO " + last, "S = S + " + a + "[I]", "NEXT", "S" + std::to_string(k) + " = S"});
  }
  src.insert(src.end(), {"END", "ISR:", "CONTEXT RESTORE"});
  RunOptions options;
  options.setup = [&model](sim::Chip& chip) {
    for (const devices::RamRange& bank : model.ram_banks)
      for (int a = bank.start; a <= bank.end; ++a) chip.Poke(a, Initial(a));
  };
  const ProgramRun run = Run(src, options);
  ASSERT_TRUE(run.Holds({})) << run.Report();
  const std::map<std::string, long> ram = run.build.RamAddresses();
  auto bank_of = [&model](long a) {
    for (size_t b = 0; b < model.ram_banks.size(); ++b)
      if (a >= model.ram_banks[b].start && a <= model.ram_banks[b].end) return static_cast<int>(b);
    return -1;
  };
  std::map<long, long> expected;
  for (size_t k = 0; k < sizes.size(); ++k) {
    const std::string a = "A" + std::to_string(k);
    long sum = 0;
    for (int i = 0; i < sizes[k]; ++i) {
      const long value = i ^ static_cast<long>(40 + k);
      sum += value;
      const auto at = ram.find(a + "#" + std::to_string(i));
      ASSERT_NE(at, ram.end()) << a << "#" << i;
      EXPECT_FALSE(expected.count(at->second)) << a << "#" << i << " shares a byte";
      expected[at->second] = value;
    }
    EXPECT_NE(bank_of(ram.at(a + "#0")), bank_of(ram.at(a + "#" + std::to_string(sizes[k] - 1))))
        << a << " does not cross into another bank";
    EXPECT_EQ(run.Value("S" + std::to_string(k)), sum & 0xFFFF) << a;
  }
  // Every byte the program's variables do not own holds what it held, the
  // bytes the interrupt keeps for W among them.
  std::set<long> variables;
  for (const auto& [name, a] : ram)
    if (name.rfind("WSAVE", 0) != 0) variables.insert(a);
  for (const devices::RamRange& bank : model.ram_banks) {
    for (int a = bank.start; a <= bank.end; ++a) {
      const auto e = expected.find(a);
      if (e == expected.end() && variables.count(a)) continue;
      EXPECT_EQ(run.chip->Peek(a), e != expected.end() ? e->second : Initial(a)) << "RAM " << a;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, InterruptArrayTest, ::testing::Values("1QN15", "1QC03"));

}  // namespace
