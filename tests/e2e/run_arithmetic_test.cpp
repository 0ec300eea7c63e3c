// Programs that compute, run on the simulated chip: every operator on byte,
// word, bit and constant operands into byte, word and bit destinations, the
// unary minus and NOT, expressions of several operators, MIN and MAX, the
// functions and LONG assignments, on every core and with the variables in
// each RAM bank. Expected values come from a small reference model: unsigned
// 16-bit arithmetic on the operands widened to words, cut to the width of the
// destination.
//
// One program holds many assignments, each followed by a label; the run stops
// at every label and compares all the program's variables with the model, so
// a statement that writes the wrong place is caught as well as one that
// computes the wrong value.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/e2e/random_program.h"

namespace {

// ---------------------------------------------------------------------------
// The reference model.

using hunt::Op;
// Operand kinds in the order the generator families number them.
enum class Kind { Byte, Num, Bit, Word };

struct OpRow {
  Op op;
  const char* text;
  std::vector<long> right_constants;  // the first is the one every layout uses
  std::vector<long> left_constants;
};

// Constants chosen for the short forms the generators have (x0, x1, x2, x4,
// x8, /2, shifts by 1, 2 and 4, odd and even values for bit results) and for
// a high byte (300).
const std::vector<OpRow> kOperators = {
    {Op::Add, "+", {44, 1, 300}, {5, 300}},
    {Op::Sub, "-", {44, 1, 300}, {5, 300}},
    {Op::Div, "/", {7, 1, 2, 4, 300}, {300, 5}},
    {Op::Mod, "//", {7, 2, 300}, {300, 5}},
    {Op::Mul, "*", {13, 0, 1, 2, 4, 8, 300}, {300, 2}},
    {Op::MulHigh, "**", {1000, 300}, {1000}},
    {Op::MulMid, "*/", {1000, 300}, {1000}},
    {Op::And, "&", {44, 5, 300}, {5, 300}},
    {Op::Or, "|", {44, 5, 300}, {5, 300}},
    {Op::Xor, "^", {44, 5, 300}, {5, 300}},
    {Op::Shl, "<<", {3, 1, 2, 9, 16, 256}, {300, 5}},
    {Op::Shr, ">>", {3, 1, 2, 4, 9, 16, 256}, {300, 5}},
};

// Combinations the language refuses with "This type of expression not
// supported": a bit as divisor, in a remainder, a high product or a shift.
bool Refused(Op op, Kind k1, Kind k2) {
  switch (op) {
    case Op::Div: return k2 == Kind::Bit;
    case Op::Mod:
    case Op::MulHigh:
    case Op::Shl:
    case Op::Shr: return k1 == Kind::Bit || k2 == Kind::Bit;
    default: return false;
  }
}

long Abs8(long x) { return (x & 0x80) ? (256 - (x & 0xFF)) & 0xFF : x & 0xFF; }
long Abs16(long x) { return (x & 0x8000) ? (65536 - (x & 0xFFFF)) & 0xFFFF : x & 0xFFFF; }
long Ncd(long x) {
  for (int bit = 15; bit >= 0; --bit)
    if (x & (1L << bit)) return bit + 1;
  return 0;
}
long Sqr(long x) {
  long r = 0;
  while ((r + 1) * (r + 1) <= x) ++r;
  return r;
}
long Digit(long x, long n) {
  for (long i = 0; i < n; ++i) x /= 10;
  return x % 10;
}
// The low n bits of x in reversed order, the rest 0: bit i goes to bit
// n - 1 - i, and what lands above bit 15 is lost (bits of x above 15 are 0).
long Reverse(long x, long n) {
  long r = 0;
  for (long i = 0; i < n; ++i) r = (r << 1 | (i < 16 ? (x >> i) & 1 : 0)) & 0xFFFF;
  return r;
}
// 127 * sine, an angle of 256 to the turn, as the library's quarter table has it.
long Sine(long angle) {
  static const int table[65] = {0,   3,   6,   9,   12,  16,  19,  22,  25,  28,  31,  34,  37,  40,  43,  46,  49,
                                51,  54,  57,  60,  63,  65,  68,  71,  73,  76,  78,  81,  83,  85,  88,  90,  92,
                                94,  96,  98,  100, 102, 104, 106, 107, 109, 111, 112, 113, 115, 116, 117, 118, 120,
                                121, 122, 122, 123, 124, 125, 125, 126, 126, 126, 127, 127, 127, 127};
  angle &= 0xFF;
  long index = angle & 127;
  if (angle & 64) index = 128 - index;
  const long value = table[index];
  return (angle & 128) ? -value : value;
}

// Which variables a program has besides the common ones.
struct RamShape {
  bool with_long = false;    // the LONG L (not on the 12-bit core)
  bool packed_bits = false;  // T is bit 3 of FLG, beside P and Q, and there is no FDE
};

// The program's variables: bytes A and B, words V and U, bits P and Q (bits
// 5 and 2 of FLG), the destinations R (byte), S (word) and T (bit 3 of FDE),
// and on the cores that have them the LONG L.
struct Machine {
  long A = 0, B = 0, V = 0, U = 0, P = 0, Q = 0, R = 0, S = 0, T = 0, L = 0;

  long& Var(char name) {
    switch (name) {
      case 'A': return A;
      case 'B': return B;
      case 'V': return V;
      case 'U': return U;
      case 'P': return P;
      case 'Q': return Q;
      case 'R': return R;
      case 'S': return S;
      case 'L': return L;
      default: return T;
    }
  }
  // What the chip's RAM should hold, byte variables and words by name.
  std::vector<std::pair<std::string, long>> Ram(const RamShape& shape) const {
    std::vector<std::pair<std::string, long>> ram = {
        {"A", A}, {"B", B}, {"V", V}, {"U", U}, {"FLG", P << 5 | Q << 2 | (shape.packed_bits ? T << 3 : 0)},
        {"R", R}, {"S", S}};
    if (!shape.packed_bits) ram.push_back({"FDE", T << 3});
    if (shape.with_long) ram.push_back({"L", L});
    return ram;
  }
};

// A value cut to the width of the variable that receives it.
long Cut(char dest, long value) {
  switch (dest) {
    case 'A':
    case 'B':
    case 'R': return value & 0xFF;
    case 'P':
    case 'Q':
    case 'T': return value & 1;
    case 'L': return value & 0xFFFFFF;
    default: return value & 0xFFFF;
  }
}

Machine Values(long a, long b, long v, long u, long p, long q) {
  Machine m;
  m.A = a, m.B = b, m.V = v, m.U = u, m.P = p, m.Q = q;
  return m;
}

// ---------------------------------------------------------------------------
// Steps of a program and the model's state after each.

struct Step {
  std::vector<std::string> lines;
  Machine after;
  std::string gap;  // non-empty: a known fault, noted instead of failing
};

class Steps {
 public:
  explicit Steps(const Machine& start = {}) : start_(start), state_(start) {}

  // dest = text, where the model says the value is `value` (cut to dest).
  void Assign(char dest, const std::string& text, long value, const std::string& gap = "") {
    state_.Var(dest) = Cut(dest, value);
    list_.push_back({{std::string(1, dest) + " = " + text}, state_, gap});
  }
  // Gives a variable a new value.
  void Set(char var, long value) { Assign(var, std::to_string(Cut(var, value)), value); }
  void SetOperands(Machine m) {
    for (char c : {'A', 'B', 'V', 'U', 'P', 'Q'}) Set(c, m.Var(c));
  }

  const Machine& Start() const { return start_; }
  const Machine& State() const { return state_; }
  const std::vector<Step>& List() const { return list_; }

 private:
  Machine start_;
  Machine state_;
  std::vector<Step> list_;
};

// ---------------------------------------------------------------------------
// Where the variables live.

struct Layout {
  std::string device;
  std::string name;
  std::map<std::string, int> at;  // A B V U FLG R S FDE L; empty: the compiler places them
  size_t per_program;             // steps per program, so that the code fits the device
  RamShape shape;
  // A statement written before every step (one that selects a RAM bank of
  // its own), or none.
  std::string before = {};
};

struct DeviceRam {
  const char* device;
  // A free run of fourteen bytes in each RAM bank (on 1QD04 also in the
  // access bank) that the compiler's own variables do not reach. 1QA01 and
  // 1QP16 have too little RAM in bank 0 for that; their bank 0 is tested
  // with the compiler placing the variables.
  std::vector<int> banks;
  size_t per_program;
};

const std::vector<DeviceRam> kDevices = {
    {"1QB02", {0x40}, 40},
    {"RQN13", {0x50}, 40},
    {"1QN15", {0x70, 0xE0, 0x140}, 90},
    {"1QC03", {0x70, 0xE0, 0x160, 0x1E0}, 250},
    {"1QA01", {}, 14},
    {"1QP16", {0x30, 0x50, 0x70}, 80},
    {"1QD04", {0x60, 0xA0, 0x120, 0x220, 0x320, 0x420, 0x520}, 250},
};

const DeviceRam& RamOf(const std::string& device) {
  for (const DeviceRam& d : kDevices)
    if (device == d.device) return d;
  return kDevices.front();
}

bool HasLong(const std::string& device) { return device != "1QA01" && device != "1QP16"; }

std::string Hex(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "$%X", v);
  return text;
}

// The variables where the compiler puts them.
Layout Placed(const std::string& device) {
  return {device, "placed by the compiler", {}, RamOf(device).per_program, RamShape{HasLong(device)}};
}

// All variables one after another from `base`.
Layout InOneBank(const std::string& device, int base) {
  return {device,
          "at " + Hex(base),
          {{"A", base}, {"B", base + 1}, {"V", base + 2}, {"U", base + 4}, {"FLG", base + 6}, {"R", base + 7},
           {"S", base + 8}, {"FDE", base + 10}, {"L", base + 11}},
          RamOf(device).per_program,
          RamShape{HasLong(device)}};
}

// The bit destination in the byte of the bit operands, as bits declared
// one after another share a byte.
Layout PackedBits(const std::string& device) {
  Layout layout = Placed(device);
  layout.name = "with the bits in one byte";
  layout.shape.packed_bits = true;
  return layout;
}

// Operands, bits and destinations in different banks.
Layout Spread(const std::string& device) {
  const std::vector<int>& b = RamOf(device).banks;
  const int first = b.front(), second = b[1], last = b.back();
  return {device,
          "spread over banks",
          {{"A", second}, {"B", last}, {"V", second + 2}, {"U", last + 2}, {"FLG", last + 6}, {"R", first},
           {"S", first + 2}, {"FDE", second + 6}, {"L", first + 4}},
          RamOf(device).per_program,
          RamShape{HasLong(device)}};
}

// The single-bank layouts of a device with fixed addresses.
std::vector<Layout> Banks(const std::string& device) {
  std::vector<Layout> layouts;
  for (int base : RamOf(device).banks) layouts.push_back(InOneBank(device, base));
  return layouts;
}

bool Banked(const std::string& device) { return RamOf(device).banks.size() > 1; }

// A few layouts for the smaller tables: the compiler's placement, and on a
// banked device the operands spread over its banks.
std::vector<Layout> Some(const std::string& device) {
  std::vector<Layout> layouts = {Placed(device)};
  if (Banked(device)) layouts.push_back(Spread(device));
  return layouts;
}

const char* const kAllDevices[] = {"1QB02", "RQN13", "1QN15", "1QC03", "1QA01", "1QP16", "1QD04"};

// ---------------------------------------------------------------------------
// Building and running.

std::vector<std::string> Declarations(const Layout& layout) {
  auto at = [&](const char* name) {
    const auto it = layout.at.find(name);
    return it == layout.at.end() ? std::string() : " AT " + Hex(it->second);
  };
  std::vector<std::string> lines = {"DEVICE " + layout.device,
                                    "DIM A AS BYTE" + at("A"),
                                    "DIM B AS BYTE" + at("B"),
                                    "DIM V AS WORD" + at("V"),
                                    "DIM U AS WORD" + at("U"),
                                    "DIM FLG AS BYTE" + at("FLG"),
                                    "DIM P AS FLG.5",
                                    "DIM Q AS FLG.2",
                                    "DIM R AS BYTE" + at("R"),
                                    "DIM S AS WORD" + at("S")};
  if (layout.shape.packed_bits) {
    lines.push_back("DIM T AS FLG.3");
  } else {
    lines.insert(lines.end(), {"DIM FDE AS BYTE" + at("FDE"), "DIM T AS FDE.3"});
  }
  if (layout.shape.with_long) lines.push_back("DIM L AS LONG" + at("L"));
  return lines;
}

// The lines that give every variable its value at the start of a program.
std::vector<std::string> Preset(const Machine& m, const RamShape& shape) {
  std::vector<std::string> lines;
  for (const auto& [name, value] : m.Ram(shape)) lines.push_back(name + " = " + std::to_string(value));
  return lines;
}

std::string Label(size_t i) { return "K" + std::to_string(i); }

// The generated lines between two labels of the program.
std::string CodeBetween(const KitRun& build, const std::string& from, const std::string& to) {
  std::string text;
  bool inside = false;
  for (const std::string& line : build.Code()) {
    const std::string first = line.substr(0, line.find_first_of(" \t"));
    if (first == to) break;
    if (inside) text += "    " + Visible(line) + "\n";
    if (first == from) inside = true;
  }
  return text;
}

std::string Mismatches(const ProgramRun& run, const Machine& expected, const RamShape& shape) {
  std::string wrong;
  for (const auto& [name, value] : expected.Ram(shape)) {
    const std::optional<long> got = run.Value(name);
    if (!got) wrong += "  " + name + ": no such variable\n";
    else if (*got != value)
      wrong += "  " + name + ": expected " + std::to_string(value) + ", got " + std::to_string(*got) + "\n";
  }
  return wrong;
}

std::string StepText(const Step& step) {
  std::string text;
  for (const std::string& line : step.lines) text += (text.empty() ? "" : " : ") + line;
  return text;
}

// Runs the steps in programs of `layout.per_program` / `cost` steps each (a
// cost above 1 for steps that write more code than one operation) and checks
// every variable after every step.
void RunSteps(KitTest& test, const Layout& layout, const Steps& steps, KnownGaps& gaps, const std::string& what,
              size_t cost = 1) {
  const std::vector<Step>& list = steps.List();
  const size_t per_program = std::max<size_t>(1, layout.per_program / cost);
  Machine start = steps.Start();
  for (size_t first = 0; first < list.size(); first += per_program) {
    const size_t last = std::min(list.size(), first + per_program);
    std::vector<std::string> source = Declarations(layout);
    for (const std::string& line : Preset(start, layout.shape)) source.push_back(line);
    source.push_back(Label(first) + ":");
    for (size_t i = first; i < last; ++i) {
      if (!layout.before.empty()) source.push_back(layout.before);
      for (const std::string& line : list[i].lines) source.push_back(line);
      source.push_back(Label(i + 1) + ":");
    }
    source.push_back("END");
    const std::string where = what + ", " + layout.device + " " + layout.name;
    const Machine end = list[last - 1].after;

    const ProgramRun run = RunProgram(test, source, {.until = Label(first)});
    if (!run.Finished()) {
      // A program that does not build or run is one failure (or one noted
      // gap, when one of its steps has one).
      std::string gap;
      for (size_t i = first; i < last && gap.empty(); ++i) gap = list[i].gap;
      TWV_CHECK_ROW(gaps, where + ", steps " + StepText(list[first]) + " ...", gap,
                    ::testing::AssertionFailure() << run.Report());
      start = end;
      continue;
    }
    if (const std::string wrong = Mismatches(run, start, layout.shape); !wrong.empty())
      ADD_FAILURE() << where << ": the preset values\n" << wrong;
    int failures = 0;
    for (size_t i = first; i < last; ++i) {
      const Step& step = list[i];
      const std::optional<uint32_t> at = run.build.LabelValue(Label(i + 1));
      const sim::RunResult r = run.chip->Run(2'000'000, {at.value_or(0)});
      std::string wrong = r.Reached() ? Mismatches(run, step.after, layout.shape)
                                      : "  did not reach the next step: " + r.Describe() + "\n";
      if (!wrong.empty()) wrong += "  code:\n" + CodeBetween(run.build, Label(i), Label(i + 1));
      const std::string row = where + ": " + StepText(step);
      if (!step.gap.empty()) {
        gaps.Note(row, step.gap,
                  wrong.empty() ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << wrong);
      } else if (!wrong.empty() && ++failures <= 10) {
        ADD_FAILURE() << row << "\n" << wrong;
      }
      if (!r.Reached()) break;
    }
    if (failures > 10) ADD_FAILURE() << where << ": " << failures << " steps wrong in all";
    EXPECT_EQ(run.chip->WatchdogResets(), 0) << where;
    EXPECT_TRUE(run.chip->BankedArrivals().empty()) << where << ": a jump arrived in a bank other than 0";
    EXPECT_TRUE(run.WroteOnlyMappedRam()) << where;
    start = end;
  }
}

// ---------------------------------------------------------------------------
// The operator table.

struct OperandText {
  std::string text;
  long value;
};

OperandText LeftOperand(Kind k, const Machine& m, long constant) {
  switch (k) {
    case Kind::Byte: return {"A", m.A};
    case Kind::Word: return {"V", m.V};
    case Kind::Bit: return {"P", m.P};
    default: return {std::to_string(constant), constant};
  }
}

OperandText RightOperand(Kind k, const Machine& m, long constant) {
  switch (k) {
    case Kind::Byte: return {"B", m.B};
    case Kind::Word: return {"U", m.U};
    case Kind::Bit: return {"Q", m.Q};
    default: return {std::to_string(constant), constant};
  }
}

constexpr Kind kKinds[] = {Kind::Byte, Kind::Num, Kind::Bit, Kind::Word};
constexpr char kDestinations[] = {'R', 'S', 'T'};

// One assignment: dest = left op right.
struct Operation {
  const OpRow* row;
  Kind k1, k2;
  long left_constant, right_constant;
  char dest;
};

void AddOperation(Steps& steps, const Operation& o) {
  const Machine& m = steps.State();
  const OperandText a = LeftOperand(o.k1, m, o.left_constant), b = RightOperand(o.k2, m, o.right_constant);
  steps.Assign(o.dest, a.text + " " + o.row->text + " " + b.text, hunt::ApplyOperator(o.row->op, a.value, b.value));
}

// Every operator on every pair of operand kinds into every destination kind;
// with `all_constants` once for each constant of the operator's lists, else
// with the first.
std::vector<Operation> Operations(bool all_constants) {
  std::vector<Operation> list;
  for (const OpRow& row : kOperators) {
    for (Kind k1 : kKinds) {
      for (Kind k2 : kKinds) {
        if (Refused(row.op, k1, k2)) continue;
        std::vector<long> lefts = k1 == Kind::Num ? row.left_constants : std::vector<long>{0};
        std::vector<long> rights = k2 == Kind::Num ? row.right_constants : std::vector<long>{0};
        if (!all_constants || (k1 == Kind::Num && k2 == Kind::Num)) {
          lefts.resize(1);
          rights.resize(1);
        }
        for (long lc : lefts)
          for (long rc : rights)
            for (char dest : kDestinations) list.push_back({&row, k1, k2, lc, rc, dest});
      }
    }
  }
  return list;
}

// The destination is also an operand (the in-place forms): R = R op x,
// R = x op R, and the same for S and T.
void AddInPlaceSteps(Steps& steps) {
  const std::map<char, Kind> kind_of = {{'R', Kind::Byte}, {'S', Kind::Word}, {'T', Kind::Bit}};
  const std::map<char, long> start = {{'R', 77}, {'S', 4660}, {'T', 1}};
  for (const OpRow& row : kOperators) {
    for (char dest : kDestinations) {
      // One start value per operator; the destination then carries the
      // results from one row to the next, as the model follows them.
      steps.Set(dest, start.at(dest));
      for (Kind other : kKinds) {
        for (bool dest_first : {true, false}) {
          const Kind k1 = dest_first ? kind_of.at(dest) : other, k2 = dest_first ? other : kind_of.at(dest);
          if (Refused(row.op, k1, k2)) continue;
          Machine m = steps.State();
          const OperandText x = dest_first ? RightOperand(other, m, row.right_constants[0])
                                           : LeftOperand(other, m, row.left_constants[0]);
          const std::string d(1, dest);
          const long dv = m.Var(dest);
          if (dest_first) {
            steps.Assign(dest, d + " " + row.text + " " + x.text, hunt::ApplyOperator(row.op, dv, x.value));
          } else {
            steps.Assign(dest, x.text + " " + row.text + " " + d, hunt::ApplyOperator(row.op, x.value, dv));
          }
        }
      }
    }
  }
}

// The unary minus and NOT of every operand kind into every destination: the
// source widened to a word, negated or complemented, cut to the destination.
void AddUnarySteps(Steps& steps) {
  for (const char* sign : {"-", "~"}) {
    for (Kind k : kKinds) {
      for (long constant : {5L, 300L}) {
        if (k != Kind::Num && constant != 5) continue;
        for (char dest : kDestinations) {
          const OperandText x = LeftOperand(k, steps.State(), constant);
          steps.Assign(dest, sign + x.text, sign[0] == '-' ? -x.value : ~x.value);
        }
      }
    }
  }
}

const Machine kOperands = Values(200, 7, 1000, 300, 1, 1);

}  // namespace

// The constant forms of the generators differ by core only: every constant
// of the operators' lists runs on one device of each core.
bool EveryConstant(const std::string& device) { return device == "1QC03" || device == "1QP16" || device == "1QD04"; }

class ArithmeticRunTest : public ProgramTest, public ::testing::WithParamInterface<const char*> {};
class ArithmeticProgramTest : public ProgramTest {};

// Every operator, operand kind and destination kind: all of them with the
// variables where the compiler puts them (on one device of each core with
// every constant of the lists) and spread over the device's banks (with the
// destination also an operand there), each once in one of the other banks,
// and into a bit that shares its byte with the bit operands.
TEST_P(ArithmeticRunTest, OperatorsOnEveryKindInEveryBank) {
  const std::string device = GetParam();
  KnownGaps gaps;
  {
    Steps steps(kOperands);
    for (const Operation& o : Operations(EveryConstant(device))) AddOperation(steps, o);
    if (!Banked(device)) AddInPlaceSteps(steps);
    AddUnarySteps(steps);
    RunSteps(*this, Placed(device), steps, gaps, "operators");
  }
  if (Banked(device)) {
    Steps steps(kOperands);
    for (const Operation& o : Operations(false)) AddOperation(steps, o);
    AddInPlaceSteps(steps);
    RunSteps(*this, Spread(device), steps, gaps, "operators");
  }
  {
    Steps steps(kOperands);
    for (const Operation& o : Operations(false))
      if (o.dest == 'T') AddOperation(steps, o);
    RunSteps(*this, PackedBits(device), steps, gaps, "operators");
  }
  const std::vector<Layout> banks = Banks(device);
  if (!banks.empty()) {
    std::vector<Steps> per_bank(banks.size(), Steps(kOperands));
    const std::vector<Operation> operations = Operations(false);
    for (size_t i = 0; i < operations.size(); ++i) AddOperation(per_bank[i % banks.size()], operations[i]);
    for (size_t i = 0; i < banks.size(); ++i) {
      AddUnarySteps(per_bank[i]);
      RunSteps(*this, banks[i], per_bank[i], gaps, "operators");
    }
  }
  TWV_SKIP_IF_GAPS(gaps);
}

// Byte and word operands at their wrap points: 0, 1, 127, 128, 254, 255 and
// 256, 32767, 32768, 65535; a divisor of 0 gives the quotient 65535 and the
// dividend as remainder; shift counts of 0, 16 and more. One device of each
// core, with the variables outside bank 0.
class ArithmeticWrapTest : public ArithmeticRunTest {};

TEST_P(ArithmeticWrapTest, WrapPoints) {
  const std::string device = GetParam();
  const std::vector<Machine> sets = {
      Values(0, 0, 0, 0, 0, 0),           Values(1, 255, 1, 65535, 0, 0),     Values(127, 128, 32767, 32768, 0, 0),
      Values(128, 127, 32768, 32767, 0, 0), Values(254, 2, 65534, 2, 0, 0),   Values(255, 255, 65535, 65535, 0, 0),
      Values(255, 1, 256, 255, 0, 0),     Values(128, 16, 65535, 16, 0, 0),   Values(129, 0, 65535, 0, 0, 0),
  };
  Steps steps;
  for (const Machine& values : sets) {
    steps.SetOperands(values);
    for (const OpRow& row : kOperators) {
      const Machine m = steps.State();
      steps.Assign('R', std::string("A ") + row.text + " B", hunt::ApplyOperator(row.op, m.A, m.B));
      steps.Assign('S', std::string("A ") + row.text + " B", hunt::ApplyOperator(row.op, m.A, m.B));
      steps.Assign('S', std::string("V ") + row.text + " U", hunt::ApplyOperator(row.op, m.V, m.U));
      steps.Assign('S', std::string("V ") + row.text + " B", hunt::ApplyOperator(row.op, m.V, m.B));
      steps.Assign('S', std::string("A ") + row.text + " U", hunt::ApplyOperator(row.op, m.A, m.U));
      steps.Assign('T', std::string("V ") + row.text + " B", hunt::ApplyOperator(row.op, m.V, m.B));
    }
  }
  KnownGaps gaps;
  RunSteps(*this, Banks(device).back(), steps, gaps, "wrap points");
  TWV_SKIP_IF_GAPS(gaps);
}

INSTANTIATE_TEST_SUITE_P(Devices, ArithmeticRunTest, ::testing::ValuesIn(kAllDevices));
INSTANTIATE_TEST_SUITE_P(Cores, ArithmeticWrapTest, ::testing::Values("1QC03", "1QP16", "1QD04"));

namespace {

// One assignment and the model's value for it.
struct Row {
  char dest;
  std::string text;
  std::function<long(const Machine&)> value;
};

void AddRows(Steps& steps, const std::vector<Row>& rows, const std::string& gap = "") {
  for (const Row& row : rows) steps.Assign(row.dest, row.text, row.value(steps.State()), gap);
}

// Several operators, precedence and parentheses; intermediate results are
// words. A sign belongs to the operand it stands before and makes it a word:
// a byte, a bit or a written number widened (high byte 0), then negated or
// complemented in 16 bits (-A is 65536 - A, ~A is 65535 - A, -1 is 65535),
// a word as a word, before parentheses the group's word value.
const std::vector<Row> kExpressions = {
    {'S', "A + B * V", [](const Machine& m) { return m.A + m.B * m.V; }},
    {'S', "(A + B) * V", [](const Machine& m) { return (m.A + m.B) * m.V; }},
    {'S', "V - U - A - B", [](const Machine& m) { return m.V - m.U - m.A - m.B; }},
    {'R', "A * B / 7 + 3", [](const Machine& m) { return (m.A * m.B & 0xFFFF) / 7 + 3; }},
    {'S', "V / (B + 1) // 10", [](const Machine& m) { return m.V / (m.B + 1) % 10; }},
    {'S', "A << 1 + 2", [](const Machine& m) { return m.A << 3; }},
    {'S', "A & B + V", [](const Machine& m) { return (m.A & m.B) + m.V; }},
    {'S', "A + B & V", [](const Machine& m) { return m.A + (m.B & m.V); }},
    {'S', "V ^ U | A", [](const Machine& m) { return (m.V ^ m.U) | m.A; }},
    {'T', "A + B + 1", [](const Machine& m) { return m.A + m.B + 1; }},
    {'R', "(V + U) >> 4", [](const Machine& m) { return (m.V + m.U) >> 4; }},
    {'S', "V */ 300 + U ** 1000", [](const Machine& m) { return ((m.V * 300) >> 8) + ((m.U * 1000) >> 16); }},
    {'S', "((A + 1) * (B + 2)) - (V / 3)", [](const Machine& m) { return (m.A + 1) * (m.B + 2) - m.V / 3; }},
    {'S', "A + B + V + U + P + Q", [](const Machine& m) { return m.A + m.B + m.V + m.U + m.P + m.Q; }},
    {'S', "A * B + V * U", [](const Machine& m) { return m.A * m.B + m.V * m.U; }},
    {'S', "V - (A + B) * 2", [](const Machine& m) { return m.V - (m.A + m.B) * 2; }},
    {'S', "1000 - A * 3", [](const Machine& m) { return 1000 - m.A * 3; }},
    {'S', "A * 2 + 1", [](const Machine& m) { return m.A * 2 + 1; }},
    {'S', "V * (U + (A * (B + 1)))", [](const Machine& m) { return m.V * (m.U + m.A * (m.B + 1)); }},
    {'S', "(V + U) * (A - B) / (Q + 1)",
     [](const Machine& m) { return ((m.V + m.U) * ((m.A - m.B) & 0xFFFF) & 0xFFFF) / (m.Q + 1); }},
    {'T', "V * U + P", [](const Machine& m) { return m.V * m.U + m.P; }},
    {'R', "P + Q + A", [](const Machine& m) { return m.P + m.Q + m.A; }},
    {'S', "V // 1000 + V / 1000", [](const Machine& m) { return m.V % 1000 + m.V / 1000; }},
    {'S', "2 * (3 + 4) + A", [](const Machine& m) { return 14 + m.A; }},
    {'S', "A + 2 * 3", [](const Machine& m) { return m.A + 6; }},
    {'R', "-A + B", [](const Machine& m) { return 65536 - m.A + m.B; }},
    {'S', "-A + B", [](const Machine& m) { return 65536 - m.A + m.B; }},
    {'T', "-A + B", [](const Machine& m) { return 65536 - m.A + m.B; }},
    {'S', "-V + U", [](const Machine& m) { return 65536 - m.V + m.U; }},
    {'R', "~A - B", [](const Machine& m) { return (65535 - m.A) - m.B; }},
    {'S', "~V * 2 + A", [](const Machine& m) { return (65535 - m.V) * 2 + m.A; }},
    {'S', "-A * 2 + V", [](const Machine& m) { return (65536 - m.A) * 2 + m.V; }},
    {'S', "-P + A", [](const Machine& m) { return 65536 - m.P + m.A; }},
    {'S', "-(A + B) + V", [](const Machine& m) { return 65536 - m.A - m.B + m.V; }},
    {'S', "-5 + A", [](const Machine& m) { return 65531 + m.A; }},
    {'S', "-300 + V", [](const Machine& m) { return 65236 + m.V; }},
    // A count of 256 or more shifts every bit out.
    {'S', "V << U - 44", [](const Machine& m) { return ((m.U - 44) & 0xFFFF) >= 16 ? 0 : m.V << (m.U - 44); }},
    {'R', "V >> U - 44", [](const Machine& m) { return ((m.U - 44) & 0xFFFF) >= 16 ? 0 : m.V >> (m.U - 44); }},
    // Folded at compile time with the same meaning.
    {'S', "-1 + 2", [](const Machine&) { return 1; }},
    {'S', "-(2 + 3)", [](const Machine&) { return 65531; }},
    {'S', "~(1 + 2) - 1", [](const Machine&) { return 65531; }},
    {'S', "B + -A", [](const Machine& m) { return m.B + 65536 - m.A; }},
    {'S', "V + ~A", [](const Machine& m) { return m.V + (65535 - m.A); }},
    {'S', "~(A + B)", [](const Machine& m) { return ~(m.A + m.B); }},
    {'S', "V + -1", [](const Machine& m) { return m.V + 65535; }},
    {'S', "V - -300", [](const Machine& m) { return m.V - 65236; }},
};

// MIN and MAX of every pair of operand kinds, and with an expression as the
// second operand (which runs to the end of the value).
std::vector<Row> MinMaxRows() {
  std::vector<Row> rows;
  for (const char* word : {"MIN", "MAX"}) {
    const bool max = std::string(word) == "MAX";
    for (Kind k1 : kKinds) {
      for (Kind k2 : kKinds) {
        for (char dest : kDestinations) {
          const std::string text = LeftOperand(k1, Machine{}, 300).text + " " + word + " " +
                                   RightOperand(k2, Machine{}, 5).text;
          rows.push_back({dest, text, [=](const Machine& m) {
                            const long a = LeftOperand(k1, m, 300).value, b = RightOperand(k2, m, 5).value;
                            return max ? std::max(a, b) : std::min(a, b);
                          }});
        }
      }
    }
  }
  rows.push_back({'S', "A MIN B + 1", [](const Machine& m) { return std::min(m.A, m.B + 1); }});
  rows.push_back({'S', "V MAX U - 1", [](const Machine& m) { return std::max(m.V, m.U - 1); }});
  rows.push_back({'S', "P MIN B * 2", [](const Machine& m) { return std::min(m.P, m.B * 2); }});
  rows.push_back({'S', "300 MAX A + B", [](const Machine& m) { return std::max(300L, m.A + m.B); }});
  rows.push_back({'S', "B + (A MIN 10)", [](const Machine& m) { return m.B + std::min(m.A, 10L); }});
  rows.push_back({'R', "V MIN A * 2", [](const Machine& m) { return std::min(m.V, m.A * 2); }});
  // A second operand that calls a routine, and a sign before the first
  // operand (a word's negation or complement, as REV takes it).
  rows.push_back({'S', "V MIN A * 3", [](const Machine& m) { return std::min(m.V, m.A * 3); }});
  rows.push_back({'S', "300 MAX A * B", [](const Machine& m) { return std::max(300L, m.A * m.B); }});
  rows.push_back({'S', "B + (V MIN A * 3)", [](const Machine& m) { return m.B + std::min(m.V, m.A * 3); }});
  rows.push_back({'S', "-A MIN B", [](const Machine& m) { return std::min((65536 - m.A) & 0xFFFF, m.B); }});
  rows.push_back({'S', "~V MAX U", [](const Machine& m) { return std::max(~m.V & 0xFFFF, m.U); }});
  rows.push_back({'S', "-A MAX B * 3", [](const Machine& m) { return std::max((65536 - m.A) & 0xFFFF, m.B * 3); }});
  rows.push_back({'S', "-P MIN 300", [](const Machine& m) { return std::min((65536 - m.P) & 0xFFFF, 300L); }});
  rows.push_back({'S', "B + (-A MIN U)", [](const Machine& m) { return m.B + std::min((65536 - m.A) & 0xFFFF, m.U); }});
  // A named operator after a binary operator takes the operand next to it
  // and everything to its right.
  rows.push_back({'S', "B + A MIN 10", [](const Machine& m) { return m.B + std::min(m.A, 10L); }});
  rows.push_back({'R', "A + 1 MAX B", [](const Machine& m) { return m.A + std::max(1L, m.B); }});
  rows.push_back({'S', "V - U + A MAX B * 2", [](const Machine& m) { return m.V - m.U + std::max(m.A, m.B * 2); }});
  rows.push_back({'S', "B * 3 + V MIN U", [](const Machine& m) { return m.B * 3 + std::min(m.V, m.U); }});
  rows.push_back({'T', "A + P MIN Q", [](const Machine& m) { return m.A + std::min(m.P, m.Q); }});
  return rows;
}

long SignExtended(long byte) { return byte < 0 ? 65536 + byte : byte; }

// Rows run at each of a few values of one variable (none: once, as they are).
struct Sweep {
  char var;
  std::vector<long> values;
  std::vector<Row> rows;
};

struct FunctionTable {
  std::string name;
  std::vector<Sweep> sweeps;
};

void AddSweeps(Steps& steps, const std::vector<Sweep>& sweeps) {
  for (const Sweep& sweep : sweeps) {
    if (sweep.var == 0) {
      AddRows(steps, sweep.rows);
      continue;
    }
    for (long value : sweep.values) {
      steps.Set(sweep.var, value);
      AddRows(steps, sweep.rows);
    }
  }
}

// A row that only gives a variable a value.
Row Let(char var, long value) {
  return {var, std::to_string(value), [value](const Machine&) { return value; }};
}

// DIV32 divides the 32-bit product that the multiplication before it left
// (in the same step: a program's preset values are only its variables).
long Div32(const Machine& m, long divisor) { return m.V * m.U / divisor; }

const std::vector<FunctionTable> kFunctions = {
    {"ABS",
     {{'A', {250, 5, 128, 127},
       {{'R', "ABS A", [](const Machine& m) { return Abs8(m.A); }},
        {'S', "ABS A", [](const Machine& m) { return Abs8(m.A); }},
        {'T', "ABS A", [](const Machine& m) { return Abs8(m.A); }},
        {'S', "ABS -A", [](const Machine& m) { return Abs16(65536 - m.A); }},
        {'S', "ABS A + 1", [](const Machine& m) { return Abs16(m.A + 1); }},
        {'S', "ABS -A + B", [](const Machine& m) { return Abs16(65536 - m.A + m.B); }}}},
      {'V', {65535, 32768, 300, 40000},
       {{'R', "ABS V", [](const Machine& m) { return Abs16(m.V); }},
        {'S', "ABS V", [](const Machine& m) { return Abs16(m.V); }},
        {'T', "ABS V", [](const Machine& m) { return Abs16(m.V); }},
        {'S', "ABS V - 1", [](const Machine& m) { return Abs16(m.V - 1); }},
        {'S', "ABS -V + U", [](const Machine& m) { return Abs16(65536 - m.V + m.U); }}}},
      {0, {},
       {{'S', "ABS -5", [](const Machine&) { return 5; }},
        {'S', "ABS 200", [](const Machine&) { return 56; }},
        {'S', "ABS 300", [](const Machine&) { return 300; }},
        {'S', "ABS 65535", [](const Machine&) { return 1; }},
        {'S', "ABS P", [](const Machine& m) { return m.P; }},
        {'R', "ABS P", [](const Machine& m) { return m.P; }},
        {'S', "V + (ABS A)", [](const Machine& m) { return m.V + Abs8(m.A); }},
        {'S', "-ABS A", [](const Machine& m) { return -Abs8(m.A); }}}}}},
    {"DCD",
     {{'B', {0, 7, 8, 15, 17},
       {{'S', "DCD B", [](const Machine& m) { return 1L << (m.B & 15); }},
        {'R', "DCD B", [](const Machine& m) { return 1L << (m.B & 15); }},
        {'T', "DCD B", [](const Machine& m) { return 1L << (m.B & 15); }},
        {'S', "DCD B + 1", [](const Machine& m) { return 1L << ((m.B + 1) & 15); }}}},
      {0, {},
       {{'S', "DCD V", [](const Machine& m) { return 1L << (m.V & 15); }},
        {'S', "DCD 3", [](const Machine&) { return 8; }},
        {'S', "DCD P", [](const Machine& m) { return 1L << m.P; }},
        {'T', "DCD P", [](const Machine& m) { return 1L << m.P; }},
        {'S', "V - DCD B", [](const Machine& m) { return m.V - (1L << (m.B & 15)); }}}}}},
    {"NCD",
     {{'V', {0, 1, 300, 32768, 65535},
       {{'S', "NCD V", [](const Machine& m) { return Ncd(m.V); }},
        {'T', "NCD V", [](const Machine& m) { return Ncd(m.V); }},
        {'S', "NCD V + 1", [](const Machine& m) { return Ncd((m.V + 1) & 0xFFFF); }}}},
      {'A', {0, 1, 128, 255}, {{'R', "NCD A", [](const Machine& m) { return Ncd(m.A); }}}},
      {0, {},
       {{'S', "NCD 300", [](const Machine&) { return 9; }},
        {'S', "NCD 5", [](const Machine&) { return 3; }},
        {'S', "NCD P", [](const Machine& m) { return m.P; }},
        {'S', "A + NCD V", [](const Machine& m) { return m.A + Ncd(m.V); }}}}}},
    {"SQR",
     {{'V', {0, 15, 16, 10000, 65535},
       {{'R', "SQR V", [](const Machine& m) { return Sqr(m.V); }},
        {'S', "SQR V", [](const Machine& m) { return Sqr(m.V); }},
        {'S', "SQR A + V", [](const Machine& m) { return Sqr((m.A + m.V) & 0xFFFF); }}}},
      {'A', {0, 200, 255},
       {{'R', "SQR A", [](const Machine& m) { return Sqr(m.A); }},
        {'T', "SQR A", [](const Machine& m) { return Sqr(m.A); }}}},
      {0, {},
       {{'S', "SQR 300", [](const Machine&) { return 17; }},
        {'S', "SQR 99", [](const Machine&) { return 9; }},
        {'S', "SQR P", [](const Machine& m) { return m.P; }},
        {'S', "(SQR V) * 3 + A", [](const Machine& m) { return Sqr(m.V) * 3 + m.A; }}}}}},
    {"DIG",
     {{0, {}, {Let('V', 12345)}},
      {'B', {0, 1, 2, 3, 4, 5}, {{'R', "V DIG B", [](const Machine& m) { return Digit(m.V, m.B); }}}},
      {0, {},
       {{'S', "DIG V, 2", [](const Machine& m) { return Digit(m.V, 2); }},
        {'R', "V DIG 4", [](const Machine& m) { return Digit(m.V, 4); }},
        {'T', "V DIG 0", [](const Machine& m) { return Digit(m.V, 0); }},
        {'R', "A DIG 1", [](const Machine& m) { return Digit(m.A, 1); }},
        {'S', "65535 DIG 4", [](const Machine&) { return 6; }},
        {'R', "P DIG 0", [](const Machine& m) { return m.P; }},
        {'S', "A + (V DIG 1)", [](const Machine& m) { return m.A + Digit(m.V, 1); }},
        {'R', "-A DIG 0", [](const Machine& m) { return Digit((65536 - m.A) & 0xFFFF, 0); }},
        {'S', "V DIG A / 50", [](const Machine& m) { return Digit(m.V, m.A / 50); }},
        {'S', "1 + (V DIG A / 50)", [](const Machine& m) { return 1 + Digit(m.V, m.A / 50); }},
        {'S', "A + (~V DIG 2)", [](const Machine& m) { return m.A + Digit(~m.V & 0xFFFF, 2); }},
        {'R', "(V + A) DIG 1", [](const Machine& m) { return Digit((m.V + m.A) & 0xFFFF, 1); }}}}}},
    {"REV",
     {{0, {},
       {Let('V', 0xB2C5),
        {'S', "V REV 16", [](const Machine& m) { return Reverse(m.V, 16); }},
        {'S', "V REV 8", [](const Machine& m) { return Reverse(m.V, 8); }},
        {'R', "V REV 12", [](const Machine& m) { return Reverse(m.V, 12); }},
        {'S', "V REV 0", [](const Machine&) { return 0; }},
        {'S', "V REV B", [](const Machine& m) { return Reverse(m.V, m.B); }},
        {'S', "A REV 8", [](const Machine& m) { return Reverse(m.A, 8); }},
        {'S', "1 REV 4", [](const Machine&) { return 8; }},
        {'T', "P REV 1", [](const Machine& m) { return m.P; }},
        {'S', "(V REV 4) + 1", [](const Machine& m) { return Reverse(m.V, 4) + 1; }},
        {'S', "-A REV 8", [](const Machine& m) { return Reverse((65536 - m.A) & 0xFFFF, 8); }},
        {'S', "V REV A / 25", [](const Machine& m) { return Reverse(m.V, m.A / 25); }},
        {'S', "1 + (-A REV 12)", [](const Machine& m) { return 1 + Reverse((65536 - m.A) & 0xFFFF, 12); }},
        {'S', "(V + A) REV 8", [](const Machine& m) { return Reverse((m.V + m.A) & 0xFFFF, 8); }},
        {'S', "-(V - B) REV 16", [](const Machine& m) { return Reverse((m.B - m.V) & 0xFFFF, 16); }},
        // Counts above 16: the reversed word moves up, zeros below it.
        {'S', "1234 REV 20", [](const Machine&) { return Reverse(1234, 20); }},
        {'S', "V REV 17", [](const Machine& m) { return Reverse(m.V, 17); }},
        {'S', "V REV 255", [](const Machine&) { return 0; }}}},
      {'B', {0, 1, 15, 16, 17, 20, 31, 32, 255},
       {{'S', "V REV B", [](const Machine& m) { return Reverse(m.V, m.B); }},
        {'S', "1000 + (V REV B)", [](const Machine& m) { return 1000 + Reverse(m.V, m.B); }},
        {'R', "A REV B", [](const Machine& m) { return Reverse(m.A, m.B); }}}}}},
    {"DIV32",
     {{0, {},
       {Let('V', 65535), Let('U', 32769),
        {'S', "V * U : S = DIV32 V", [](const Machine& m) { return Div32(m, 65535); }},
        Let('U', 65535),
        {'S', "V * U : S = DIV32 U", [](const Machine& m) { return Div32(m, 65535); }},
        Let('V', 1000), Let('U', 300),
        {'S', "V * U : S = DIV32 7", [](const Machine& m) { return Div32(m, 7); }},
        {'S', "V * U : S = DIV32 B", [](const Machine& m) { return Div32(m, m.B); }},
        {'S', "V * U : S = DIV32 1000", [](const Machine& m) { return Div32(m, 1000); }},
        {'R', "V * U : R = DIV32 7", [](const Machine& m) { return Div32(m, 7); }},
        {'S', "V * U : S = DIV32 B + 1", [](const Machine& m) { return Div32(m, m.B + 1); }},
        Let('V', 40000), Let('U', 50000),
        {'S', "V * U : S = DIV32 U", [](const Machine& m) { return Div32(m, 50000); }}}}}},
    {"SIN and COS",
     {{'A', {0, 32, 64, 65, 127, 128, 192, 200},
       {{'R', "SIN A", [](const Machine& m) { return Sine(m.A); }},
        {'S', "SIN A", [](const Machine& m) { return SignExtended(Sine(m.A)); }},
        {'T', "SIN A", [](const Machine& m) { return Sine(m.A); }},
        {'S', "COS A", [](const Machine& m) { return SignExtended(Sine(m.A + 64)); }},
        {'R', "COS A", [](const Machine& m) { return Sine(m.A + 64); }}}},
      {0, {},
       {{'S', "SIN 64", [](const Machine&) { return 127; }},
        {'S', "SIN A + 64", [](const Machine& m) { return SignExtended(Sine(m.A + 64)); }},
        {'S', "SIN -A", [](const Machine& m) { return SignExtended(Sine(-m.A)); }},
        {'S', "SIN -A + 100", [](const Machine& m) { return SignExtended(Sine(((256 - m.A) & 0xFF) + 100)); }},
        {'R', "COS ~A - 3", [](const Machine& m) { return Sine((255 - m.A) - 3 + 64); }},
        {'S', "COS V", [](const Machine& m) { return SignExtended(Sine(m.V + 64)); }},
        {'R', "SIN P", [](const Machine& m) { return Sine(m.P); }},
        {'S', "V + SIN A", [](const Machine& m) { return m.V + Sine(m.A); }}}},
      // Inside an expression and a condition the signed byte is a word,
      // as a negated operand is: 1000 + SIN 192 is 873.
      {'A', {0, 64, 128, 192, 200},
       {{'S', "1000 + SIN A", [](const Machine& m) { return 1000 + Sine(m.A); }},
        {'S', "0 + SIN A", [](const Machine& m) { return Sine(m.A); }},
        {'S', "V - COS A", [](const Machine& m) { return m.V - Sine(m.A + 64); }},
        {'R', "3 + SIN A", [](const Machine& m) { return 3 + Sine(m.A); }},
        {'T', "1 + SIN A", [](const Machine& m) { return 1 + Sine(m.A); }},
        {'S', "V + -SIN A", [](const Machine& m) { return m.V - Sine(m.A); }},
        {'S', "(SIN A) * 2 + 1000", [](const Machine& m) { return Sine(m.A) * 2 + 1000; }},
        {'R', "1 : IF SIN A > 255 THEN R = 2", [](const Machine& m) { return Sine(m.A) < 0 ? 2 : 1; }},
        {'R', "1 : IF COS A = 65409 THEN R = 2", [](const Machine& m) { return Sine(m.A + 64) == -127 ? 2 : 1; }},
        {'R', "1 : IF 1000 + SIN A < 1000 THEN R = 2", [](const Machine& m) { return Sine(m.A) < 0 ? 2 : 1; }}}}}},
};

// 2 when the condition holds, else 1 (the row's text sets R to 1 first).
std::function<long(const Machine&)> TwoWhen(std::function<bool(const Machine&)> holds) {
  return [holds](const Machine& m) { return holds(m) ? 2L : 1L; };
}

// The functions and named operators as operands inside expressions and on
// either side of a relation: each gives its value as a word there, a
// function's argument running to the end of its side.
const std::vector<Sweep> kFunctionOperands = {
    {'A', {5, 200},
     {{'S', "1000 + ABS A", [](const Machine& m) { return 1000 + Abs8(m.A); }},
      {'R', "1 : IF ABS A > B THEN R = 2", TwoWhen([](const Machine& m) { return Abs8(m.A) > m.B; })},
      {'R', "1 : IF B < ABS A THEN R = 2", TwoWhen([](const Machine& m) { return m.B < Abs8(m.A); })},
      {'R', "1 : IF ABS A + 1 = 201 THEN R = 2", TwoWhen([](const Machine& m) { return Abs16(m.A + 1) == 201; })}}},
    {'V', {15, 24, 1000, 40000},
     {{'S', "1000 - ABS V", [](const Machine& m) { return 1000 - Abs16(m.V); }},
      {'S', "1000 + SQR V", [](const Machine& m) { return 1000 + Sqr(m.V); }},
      {'S', "1000 + NCD V", [](const Machine& m) { return 1000 + Ncd(m.V); }},
      {'S', "1000 + V DIG 1", [](const Machine& m) { return 1000 + Digit(m.V, 1); }},
      {'S', "1000 + (V MIN U)", [](const Machine& m) { return 1000 + std::min(m.V, m.U); }},
      {'S', "1000 + (V MAX U)", [](const Machine& m) { return 1000 + std::max(m.V, m.U); }},
      {'S', "1000 + (V REV 4)", [](const Machine& m) { return 1000 + Reverse(m.V, 4); }},
      {'R', "1 : IF SQR V + 1 = 5 THEN R = 2", TwoWhen([](const Machine& m) { return Sqr(m.V + 1) == 5; })},
      {'R', "1 : IF 4 = SQR V THEN R = 2", TwoWhen([](const Machine& m) { return Sqr(m.V) == 4; })},
      {'R', "1 : IF ABS V > 1000 THEN R = 2", TwoWhen([](const Machine& m) { return Abs16(m.V) > 1000; })},
      {'R', "1 : IF NCD V = 16 THEN R = 2", TwoWhen([](const Machine& m) { return Ncd(m.V) == 16; })},
      {'R', "1 : IF V DIG 1 = 2 THEN R = 2", TwoWhen([](const Machine& m) { return Digit(m.V, 1) == 2; })},
      {'R', "1 : IF DIG V, 0 < 5 THEN R = 2", TwoWhen([](const Machine& m) { return Digit(m.V, 0) < 5; })},
      {'R', "1 : IF V MIN U = U THEN R = 2", TwoWhen([](const Machine& m) { return std::min(m.V, m.U) == m.U; })},
      {'R', "1 : IF U < V MAX A THEN R = 2", TwoWhen([](const Machine& m) { return m.U < std::max(m.V, m.A); })},
      {'R', "1 : IF V REV 16 > 32767 THEN R = 2", TwoWhen([](const Machine& m) { return Reverse(m.V, 16) > 32767; })}}},
    {'B', {0, 9, 15},
     {{'S', "V - DCD B", [](const Machine& m) { return m.V - (1L << (m.B & 15)); }},
      {'R', "1 : IF DCD B > 255 THEN R = 2", TwoWhen([](const Machine& m) { return (1L << (m.B & 15)) > 255; })},
      {'R', "1 : IF 1 + DCD B = 513 THEN R = 2",
       TwoWhen([](const Machine& m) { return 1 + (1L << (m.B & 15)) == 513; })}}},
};

// A word operator inside an argument or a second operand belongs to it, and
// an argument's expression keeps the value already loaded.
const std::vector<Sweep> kNestedOperands = {
    {0, {},
     {{'S', "SIN A MIN 5", [](const Machine& m) { return SignExtended(Sine(std::min(m.A, 5L))); }},
      {'S', "1 + COS A MIN 5", [](const Machine& m) { return 1 + Sine(std::min(m.A, 5L) + 64); }},
      {'S', "V MIN 5 MIN 3", [](const Machine& m) { return std::min(m.V, 3L); }},
      {'S', "1 + (V MAX B MAX 3)", [](const Machine& m) { return 1 + std::max(m.V, std::max(m.B, 3L)); }},
      {'S', "V REV 4 REV 2", [](const Machine& m) { return Reverse(m.V, Reverse(4, 2)); }},
      {'R', "DIG V, B MIN 1", [](const Machine& m) { return Digit(m.V, std::min(m.B, 1L)); }},
      {'R', "V DIG B MIN 2", [](const Machine& m) { return Digit(m.V, std::min(m.B, 2L)); }},
      {'R', "DIG V + 234, B * B / 9", [](const Machine& m) { return Digit(m.V + 234, m.B * m.B / 9); }}}},
};

// LONG targets: constants, signed constants, folded constant expressions,
// byte, word and bit values with and without a sign, and a LONG into the
// narrower kinds.
void AddLongSteps(Steps& s) {
  const std::vector<Row> rows = {
      {'L', "5", [](const Machine&) { return 5; }},
      {'L', "70000", [](const Machine&) { return 70000; }},
      {'L', "16777215", [](const Machine&) { return 16777215; }},
      {'L', "-5", [](const Machine&) { return -5; }},
      {'L', "~5", [](const Machine&) { return ~5L; }},
      {'L', "-70000", [](const Machine&) { return -70000; }},
      {'L', "2 * 3", [](const Machine&) { return 6; }},
      {'L', "70000 + 5", [](const Machine&) { return 70005; }},
      {'L', "-B", [](const Machine& m) { return -m.B; }},
      {'L', "~B", [](const Machine& m) { return ~m.B; }},
      {'L', "A", [](const Machine& m) { return m.A; }},
      {'L', "V", [](const Machine& m) { return m.V; }},
      {'L', "-V", [](const Machine& m) { return -m.V; }},
      {'L', "~V", [](const Machine& m) { return ~m.V; }},
      {'L', "P", [](const Machine& m) { return m.P; }},
      {'L', "-P", [](const Machine& m) { return -m.P; }},
      {'L', "~P", [](const Machine& m) { return ~m.P; }},
      {'L', "-255", [](const Machine&) { return -255; }},
      {'L', "98765", [](const Machine&) { return 98765; }},
      {'R', "L", [](const Machine& m) { return m.L; }},
      {'S', "L", [](const Machine& m) { return m.L; }},
      {'T', "L", [](const Machine& m) { return m.L; }},
      // A signed LONG into every kind: the value cut to the destination.
      {'R', "-L", [](const Machine& m) { return -m.L; }},
      {'R', "~L", [](const Machine& m) { return ~m.L; }},
      {'S', "-L", [](const Machine& m) { return -m.L; }},
      {'S', "~L", [](const Machine& m) { return ~m.L; }},
      {'T', "-L", [](const Machine& m) { return -m.L; }},
      {'T', "~L", [](const Machine& m) { return ~m.L; }},
      {'L', "70004", [](const Machine&) { return 70004; }},
      {'T', "~L", [](const Machine& m) { return ~m.L; }},
      {'R', "-L", [](const Machine& m) { return -m.L; }},
      {'S', "~L", [](const Machine& m) { return ~m.L; }},
      {'L', "-L", [](const Machine& m) { return -m.L; }},
      {'L', "~L", [](const Machine& m) { return ~m.L; }},
  };
  AddRows(s, rows);
}

}  // namespace

// The binary operators of an expression's text.
size_t OperatorCount(const std::string& text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (std::string("+-*/&|^<>").find(text[i]) == std::string::npos) continue;
    const bool sign = i + 1 < text.size() && text[i + 1] != ' ';  // a sign touches its operand
    if (text[i] == '-' && sign) continue;
    ++count;
    if (i + 1 < text.size() && std::string("*/<>").find(text[i + 1]) != std::string::npos) ++i;
  }
  return count;
}

// 1QA01 has no RAM beside the test's own variables for the temporaries of
// more than two operators, nor for a product's work variables next to MIN's.
std::vector<Row> FittingRows(const std::string& device, const std::vector<Row>& rows, size_t operators) {
  std::vector<Row> fitting;
  for (const Row& row : rows)
    if (device != "1QA01" || OperatorCount(row.text) <= operators) fitting.push_back(row);
  return fitting;
}

// The rows at the usual operands and again at `second`, on the compiler's
// placement and (on a banked device) spread over the banks.
void RunRowsAtTwoValueSets(KitTest& test, const std::string& device, const std::vector<Row>& rows,
                           const Machine& second, KnownGaps& gaps, const std::string& what, size_t cost) {
  for (const Layout& layout : Some(device)) {
    Steps steps(kOperands);
    AddRows(steps, rows);
    steps.SetOperands(second);
    AddRows(steps, rows);
    RunSteps(test, layout, steps, gaps, what, cost);
  }
}

// Expressions of several operators with parentheses.
TEST_P(ArithmeticRunTest, Expressions) {
  KnownGaps gaps;
  RunRowsAtTwoValueSets(*this, GetParam(), FittingRows(GetParam(), kExpressions, 2),
                        Values(3, 250, 65000, 40000, 0, 1), gaps, "expressions", 3);
  TWV_SKIP_IF_GAPS(gaps);
}

TEST_P(ArithmeticRunTest, MinAndMax) {
  KnownGaps gaps;
  RunRowsAtTwoValueSets(*this, GetParam(), FittingRows(GetParam(), MinMaxRows(), 0), Values(3, 250, 5, 40000, 0, 1),
                        gaps, "MIN and MAX", 2);
  TWV_SKIP_IF_GAPS(gaps);
}

// ABS, DCD, NCD, SQR, DIG, REV, DIV32, SIN and COS, each in programs of its
// own, so that a program holds few library routines.
TEST_P(ArithmeticRunTest, Functions) {
  const std::string device = GetParam();
  KnownGaps gaps;
  for (const FunctionTable& function : kFunctions) {
    for (const Layout& layout : Some(device)) {
      Steps steps(kOperands);
      AddSweeps(steps, function.sweeps);
      RunSteps(*this, layout, steps, gaps, function.name, 2);
    }
  }
  TWV_SKIP_IF_GAPS(gaps);
}

TEST_P(ArithmeticRunTest, FunctionsAsOperands) {
  KnownGaps gaps;
  for (const Layout& layout : Some(GetParam())) {
    Steps steps(kOperands);
    AddSweeps(steps, kFunctionOperands);
    // 1QA01 has no RAM beside the test's variables for the work variables
    // of two routines in one value.
    if (GetParam() != std::string("1QA01")) AddSweeps(steps, kNestedOperands);
    RunSteps(*this, layout, steps, gaps, "functions as operands", 3);
  }
  TWV_SKIP_IF_GAPS(gaps);
}

// Byte-array elements as the argument of every function and as the second
// operand of the word operators, alone and inside expressions and
// conditions, through a constant and a variable index, the array in the
// device's last bank.
TEST_P(ArithmeticRunTest, FunctionsOfArrayElements) {
  const std::string device = GetParam();
  constexpr long kElement = 200, kV = 1000;
  struct ElementRow {
    std::string text;  // assigned to the word S
    long value;
  };
  const std::vector<ElementRow> rows = {
      {"SIN E[I]", SignExtended(Sine(kElement))},
      {"COS E[2]", SignExtended(Sine(kElement + 64))},
      {"SIN -E[I]", SignExtended(Sine(-kElement))},
      {"1000 + SIN E[I]", (1000 + Sine(kElement)) & 0xFFFF},
      {"1 : IF COS E[I] > 255 THEN S = 2", Sine(kElement + 64) < 0 ? 2 : 1},
      {"ABS E[I]", Abs8(kElement)},
      {"1000 + SQR E[I]", 1000 + Sqr(kElement)},
      {"NCD E[2]", Ncd(kElement)},
      {"DCD E[I]", 1L << (kElement & 15)},
      {"DIG E[I], 2", Digit(kElement, 2)},
      {"E[I] REV 8", Reverse(kElement, 8)},
      {"V MIN E[I]", std::min(kV, kElement)},
      {"1 + (V MAX E[I])", 1 + std::max(kV, kElement)},
  };
  const std::vector<int>& banks = RamOf(device).banks;
  // The 12-bit core's library must fit its first 256 words: a few
  // functions a program there.
  const size_t per_program = HasLong(device) ? rows.size() : 3;
  for (size_t first = 0; first < rows.size(); first += per_program) {
    const size_t last = std::min(rows.size(), first + per_program);
    std::vector<std::string> source = {"DEVICE " + device,
                                       "DIM E[4] AS BYTE" + (banks.empty() ? "" : " AT " + Hex(banks.back())),
                                       "DIM I AS BYTE", "DIM V AS WORD", "DIM S AS WORD", "E[2] = 200", "I = 2",
                                       "V = " + std::to_string(kV), "S = 0", "K0:"};
    for (size_t i = first; i < last; ++i) {
      source.push_back("S = " + rows[i].text);
      source.push_back(Label(i - first + 1) + ":");
    }
    source.push_back("END");
    const ProgramRun run = RunProgram(*this, source, {.until = "K0"});
    ASSERT_TRUE(run.Finished()) << run.Report();
    for (size_t i = first; i < last; ++i) {
      const sim::RunResult r = run.chip->Run(2'000'000, {run.build.LabelValue(Label(i - first + 1)).value_or(0)});
      ASSERT_TRUE(r.Reached()) << rows[i].text << ": " << r.Describe();
      EXPECT_EQ(run.Value("S"), rows[i].value) << device << ": S = " << rows[i].text;
    }
    EXPECT_TRUE(run.WroteOnlyMappedRam()) << device;
  }
}

// NOT before a lone operand in a condition tests the whole operand for 0: a
// word by both bytes, a bit by itself, a one-letter name as the assembler
// knows it.
TEST_P(ArithmeticRunTest, NotBeforeALoneOperand) {
  auto r_is_2_when = [](std::function<bool(const Machine&)> zero) {
    return [zero](const Machine& m) { return zero(m) ? 2L : 1L; };
  };
  const std::vector<Sweep> sweeps = {
      {'V', {0, 256, 1}, {{'R', "1 : IF NOT V THEN R = 2", r_is_2_when([](const Machine& m) { return m.V == 0; })}}},
      {'B', {0, 7}, {{'R', "1 : IF NOT B THEN R = 2", r_is_2_when([](const Machine& m) { return m.B == 0; })}}},
      {'P', {0, 1}, {{'R', "1 : IF NOT P THEN R = 2", r_is_2_when([](const Machine& m) { return m.P == 0; })}}},
      {0, {},
       {{'R', "1 : IF NOT 0 THEN R = 2", [](const Machine&) { return 2; }},
        {'R', "1 : IF NOT 5 THEN R = 2", [](const Machine&) { return 1; }}}},
  };
  KnownGaps gaps;
  for (const Layout& layout : Some(GetParam())) {
    Steps steps(kOperands);
    AddSweeps(steps, sweeps);
    RunSteps(*this, layout, steps, gaps, "NOT");
  }
  TWV_SKIP_IF_GAPS(gaps);
}

// Variables declared AT the first RAM addresses, where the compiler also
// places its own work variables.
TEST_F(ArithmeticProgramTest, WorkVariablesLeaveFixedAddressesAlone) {
  KnownGaps gaps;
  for (const auto& [device, first_ram] : {std::pair{"1QA01", 0x07}, std::pair{"1QP16", 0x08}, std::pair{"1QB02", 0x0C}}) {
    Steps steps(kOperands);
    AddRows(steps,
            {{'R', "A / B", [](const Machine& m) { return m.A / m.B; }},
             {'S', "V * U", [](const Machine& m) { return m.V * m.U; }},
             {'S', "V // U", [](const Machine& m) { return m.V % m.U; }}},
            "");
    RunSteps(*this, InOneBank(device, first_ram), steps, gaps, "fixed addresses");
  }
  TWV_SKIP_IF_GAPS(gaps);
}

// SIN and COS into a word whose high byte lies in the next bank: the sign
// goes into the high byte in that bank, a positive value clears it, and
// nothing else changes, the bank selected after it (for S0 = 5) included.
TEST_F(ArithmeticProgramTest, SineIntoAWordAcrossTwoBanks) {
  // Padding that ends the first bank one byte into the word.
  for (const auto& [device, pad] : {std::pair{"1QP16", 16}, std::pair{"1QN15", 94}, std::pair{"1QC03", 94},
                                    std::pair{"1QD04", 254}}) {
    const ProgramRun run = Run(ProgramOn(
        device, {"DIM XP[" + std::to_string(pad) + "] AS BYTE", "DIM XW AS WORD", "DIM S0 AS BYTE", "DIM S1 AS WORD",
                 "DIM S2 AS WORD", "DIM S3 AS WORD", "S0 = 0", "XW = 65535", "XW = SIN 1", "S0 = S0 + 5", "S1 = XW",
                 "XW = SIN 192", "S0 = S0 + 5", "S2 = XW", "XW = 0", "XW = COS 128", "S0 = S0 + 5", "S3 = XW",
                 "XW = COS 0", "S0 = S0 + 5", "END"}));
    const std::map<std::string, long> ram = run.build.RamAddresses();
    const long low = ram.count("XW") ? ram.at("XW") : -1, high = ram.count("XWH") ? ram.at("XWH") : -1;
    EXPECT_TRUE(high != low + 1 || (low >> 8) != (high >> 8)) << device << ": XW at " << low << " and " << high;
    std::vector<std::pair<std::string, long>> expected = {{"S0", 20}, {"S1", 3}, {"S2", 65409}, {"S3", 65409}, {"XW", 127}};
    for (int i = 0; i < pad; ++i) expected.push_back({"XP#" + std::to_string(i), 0});
    EXPECT_TRUE(run.Holds(expected)) << device;
  }
}

namespace {

// 1QP16 shares its RAM bytes $08-$0F between all banks, and $10-$1F is bank
// 0's own: a word at $0F has its low byte where no bank is selected and its
// high byte where bank 0 must be. Each layout puts one word there or in one
// of the banks, and before every step a statement on R in another bank, at
// the place where that bank holds what the word's high byte is in its own,
// so a high byte reached in the bank the low byte found selected is R.
struct WordLayout {
  Layout layout;
  char word;     // the word under test
  bool edge;     // it is the word across the shared bytes
};

std::vector<WordLayout> WordLayouts() {
  auto layout = [](char word, int at, std::map<std::string, int> others) {
    others[std::string(1, word)] = at;
    char where[48];
    std::snprintf(where, sizeof where, "with %c at $%02X", word, at);
    return WordLayout{{"1QP16", where, others, 50, RamShape{}, "R = R"}, word, at == 0x0F};
  };
  return {
      // Across the shared bytes, R where banks 1, 2 and 3 hold $10.
      layout('S', 0x0F, {{"R", 0x30}, {"A", 0x50}, {"B", 0x70}, {"V", 0x32}, {"U", 0x52}, {"FLG", 0x72}, {"FDE", 0x11}}),
      layout('V', 0x0F, {{"A", 0x30}, {"R", 0x50}, {"S", 0x70}, {"U", 0x32}, {"B", 0x52}, {"FLG", 0x74}, {"FDE", 0x11}}),
      layout('U', 0x0F, {{"B", 0x30}, {"S", 0x50}, {"R", 0x70}, {"V", 0x32}, {"A", 0x52}, {"FLG", 0x74}, {"FDE", 0x11}}),
      // Inside each bank, R where another bank holds the high byte.
      layout('S', 0x1E, {{"R", 0x3F}, {"A", 0x50}, {"B", 0x70}, {"V", 0x32}, {"U", 0x52}, {"FLG", 0x72}, {"FDE", 0x11}}),
      layout('V', 0x3D, {{"R", 0x7E}, {"A", 0x50}, {"B", 0x70}, {"S", 0x12}, {"U", 0x52}, {"FLG", 0x72}, {"FDE", 0x11}}),
      layout('U', 0x5E, {{"R", 0x1F}, {"A", 0x30}, {"B", 0x70}, {"S", 0x12}, {"V", 0x32}, {"FLG", 0x72}, {"FDE", 0x11}}),
      layout('S', 0x70, {{"R", 0x51}, {"A", 0x30}, {"B", 0x50}, {"V", 0x12}, {"U", 0x32}, {"FLG", 0x72}, {"FDE", 0x11}}),
  };
}

long SetBit(long value, int bit, long level) { return level ? value | 1L << bit : value & ~(1L << bit); }

// The statements on a word's two bytes besides the operators: INC and DEC,
// relations with every kind of operand, bits and parts, LOOKUPL and
// LOOKDOWN, FOR ... NEXT, plain copies and SWAP, at values whose low byte
// carries into the high one or borrows from it.
std::vector<Sweep> WordStatementRows(char w) {
  const std::string n(1, w);
  auto word = [w](const Machine& m) { return const_cast<Machine&>(m).Var(w); };
  std::vector<Row> rows = {
      {w, n + " : INC " + n, [=](const Machine& m) { return word(m) + 1; }},
      {w, n + " : DEC " + n, [=](const Machine& m) { return word(m) - 1; }},
      {w, n + " : INCREMENT " + n, [=](const Machine& m) { return word(m) + 1; }},
      {w, n + " + 1", [=](const Machine& m) { return word(m) + 1; }},
      {w, n + " - 1", [=](const Machine& m) { return word(m) - 1; }},
      {w, n + " + 300", [=](const Machine& m) { return word(m) + 300; }},
      {w, n + " - 300", [=](const Machine& m) { return word(m) - 300; }},
      {w, n + " + P", [=](const Machine& m) { return word(m) + m.P; }},
      {w, n + " - P", [=](const Machine& m) { return word(m) - m.P; }},
      {w, "-" + n, [=](const Machine& m) { return -word(m); }},
      {w, "~" + n, [=](const Machine& m) { return ~word(m); }},
      {w, n + " << 1", [=](const Machine& m) { return word(m) << 1; }},
      {w, n + " >> 1", [=](const Machine& m) { return word(m) >> 1; }},
      {'T', n + ".9", [=](const Machine& m) { return word(m) >> 9; }},
      {'T', n + ".15", [=](const Machine& m) { return word(m) >> 15; }},
      {'R', n + ".HIGHBYTE", [=](const Machine& m) { return word(m) >> 8; }},
      {'R', n + ".BYTE1 + 1", [=](const Machine& m) { return (word(m) >> 8) + 1; }},
      {w, n + " : " + n + ".9 = P", [=](const Machine& m) { return SetBit(word(m), 9, m.P); }},
      {w, n + " : " + n + ".8 = 1", [=](const Machine& m) { return SetBit(word(m), 8, 1); }},
      {w, n + " : " + n + ".15 = 0", [=](const Machine& m) { return SetBit(word(m), 15, 0); }},
      {w, n + " : " + n + ".HIGHBYTE = A", [=](const Machine& m) { return (word(m) & 255) | m.A << 8; }},
      {w, n + " : " + n + ".BYTE1 = 7", [=](const Machine& m) { return (word(m) & 255) | 7 << 8; }},
      {w, n + " : " + n + ".LOWBYTE = B", [=](const Machine& m) { return (word(m) & ~255L) | m.B; }},
      {'R', "1 : IF " + n + ".9 = 1 THEN R = 2", TwoWhen([=](const Machine& m) { return (word(m) >> 9 & 1) == 1; })},
      {w, "LOOKUPL B // 3, [300, " + n + ", 65535]",
       [=](const Machine& m) { return std::vector<long>{300, word(m), 65535}[static_cast<size_t>(m.B % 3)]; }},
      {'R', "LOOKDOWNL " + n + ", [0, 255, 256, 65535, " + n + "]", [=](const Machine& m) {
         const long v = word(m);
         return v == 0 ? 0 : v == 255 ? 1 : v == 256 ? 2 : v == 65535 ? 3 : 4;
       }},
      {w, n + " : FOR " + n + " = 254 TO 258 : NEXT", [](const Machine&) { return 259; }},
      {w, n + " : FOR " + n + " = 258 TO 254 STEP -1 : NEXT", [](const Machine&) { return 253; }},
      {w, n + " : FOR " + n + " = 100 TO 700 STEP 300 : NEXT", [](const Machine&) { return 1000; }},
      {w, n + " : FOR " + n + " = 200 TO 600 STEP B : NEXT",
       [](const Machine& m) { return 200 + m.B * ((600 - 200) / m.B + 1); }},
      {w, "A", [](const Machine& m) { return m.A; }},
      {w, "300", [](const Machine&) { return 300; }},
      {w, "P", [](const Machine& m) { return m.P; }},
  };
  for (char other : {'S', 'V', 'U'}) {
    if (other != w) rows.push_back({other, n, [=](const Machine& m) { return word(m); }});
  }
  for (const hunt::Rel rel : {hunt::Rel::Eq, hunt::Rel::Ne, hunt::Rel::Lt, hunt::Rel::Gt, hunt::Rel::Le, hunt::Rel::Ge}) {
    const std::vector<std::pair<std::string, std::function<long(const Machine&)>>> others = {
        {"0", [](const Machine&) { return 0L; }},       {"1", [](const Machine&) { return 1L; }},
        {"255", [](const Machine&) { return 255L; }},   {"256", [](const Machine&) { return 256L; }},
        {"257", [](const Machine&) { return 257L; }},   {"511", [](const Machine&) { return 511L; }},
        {"4660", [](const Machine&) { return 4660L; }}, {"65535", [](const Machine&) { return 65535L; }},
        {"A", [](const Machine& m) { return m.A; }},    {"P", [](const Machine& m) { return m.P; }},
        {w == 'V' ? "U" : "V", [w](const Machine& m) { return w == 'V' ? m.U : m.V; }}};
    for (const auto& other : others) {
      // Named copies: a lambda may not capture a structured binding.
      const std::string& text = other.first;
      const std::function<long(const Machine&)> value = other.second;
      const std::string r = hunt::RelText(rel);
      rows.push_back({'R', "1 : IF " + n + " " + r + " " + text + " THEN R = 2",
                      TwoWhen([=](const Machine& m) { return hunt::Compare(rel, word(m), value(m)); })});
      rows.push_back({'R', "1 : IF " + text + " " + r + " " + n + " THEN R = 2",
                      TwoWhen([=](const Machine& m) { return hunt::Compare(rel, value(m), word(m)); })});
    }
  }
  return {{w, {255, 256, 0, 65535, 4660}, rows}};
}

}  // namespace

// Every statement on a word's two bytes, and on the words across the shared
// bytes also every operator, expression and function.
TEST_F(ArithmeticProgramTest, WordsAcrossTheSharedBytesAndInEveryBank) {
  KnownGaps gaps;
  for (const WordLayout& w : WordLayouts()) {
    Steps steps(kOperands);
    AddSweeps(steps, WordStatementRows(w.word));
    RunSteps(*this, w.layout, steps, gaps, "statements on a word");
    if (!w.edge) continue;
    Steps operators(kOperands);
    for (const Operation& o : Operations(true)) AddOperation(operators, o);
    AddInPlaceSteps(operators);
    AddUnarySteps(operators);
    AddRows(operators, kExpressions);
    AddRows(operators, MinMaxRows());
    RunSteps(*this, w.layout, operators, gaps, "operators");
    for (const FunctionTable& function : kFunctions) {
      Steps calls(kOperands);
      AddSweeps(calls, function.sweeps);
      RunSteps(*this, w.layout, calls, gaps, function.name, 2);
    }
  }
  TWV_SKIP_IF_GAPS(gaps);
}

TEST_P(ArithmeticRunTest, LongAssignments) {
  const std::string device = GetParam();
  if (!HasLong(device)) {
    // The 12-bit core has no LONG variables: the declaration is refused.
    const KitRun run = Build({"DEVICE " + device, "DIM L AS LONG", "END"});
    EXPECT_TRUE(HasBlock(run.Lines(".TWE"), {"ERROR", "Error at Line [2]\tIn file [PROG.BAS]\t\t*** LONG variable types "
                                                     "not supported with 12-bit core devices! ***"}));
    return;
  }
  KnownGaps gaps;
  std::vector<Layout> layouts = Some(device);
  for (const Layout& bank : Banks(device)) layouts.push_back(bank);
  for (const Layout& layout : layouts) {
    Steps steps(kOperands);
    AddLongSteps(steps);
    RunSteps(*this, layout, steps, gaps, "LONG");
  }
  TWV_SKIP_IF_GAPS(gaps);
}

// RANDOM steps a 16-bit generator: from any seed, 0 included, it gives
// non-zero values that do not repeat within a short run, both bytes vary,
// and the statement form and the function form follow the same sequence.
TEST_P(ArithmeticRunTest, RandomSequence) {
  const std::string device = GetParam();
  constexpr int kCount = 12;
  for (const Layout& layout : Some(device)) {
    std::vector<std::string> source = Declarations(layout);
    source.insert(source.end(), {"V = 0", "S = 0", "R = 0"});
    for (int i = 0; i < kCount; ++i) {
      source.insert(source.end(), {"RANDOM V", "S = RANDOM", "R = RANDOM", Label(i) + ":"});
    }
    source.push_back("END");
    const ProgramRun run = RunProgram(*this, source, {.until = Label(0)});
    if (!run.Finished()) {
      ADD_FAILURE() << run.Report();
      continue;
    }
    std::vector<long> words, bytes;
    for (int i = 0; i < kCount; ++i) {
      if (i > 0) run.chip->Run(100'000, {run.build.LabelValue(Label(i)).value_or(0)});
      words.push_back(run.Value("V").value_or(-1));
      EXPECT_EQ(run.Value("S"), words.back()) << layout.name << ": the function form after " << i + 1 << " steps";
      bytes.push_back(run.Value("R").value_or(-1));
    }
    const std::set<long> distinct(words.begin(), words.end());
    std::set<long> highs, lows;
    for (long w : words) highs.insert(w >> 8), lows.insert(w & 1);
    EXPECT_EQ(distinct.size(), words.size()) << layout.name << ": a value repeats\n" << run.Report();
    EXPECT_EQ(distinct.count(0), 0u) << layout.name;
    EXPECT_GT(highs.size(), 4u) << layout.name << ": the high byte hardly moves";
    EXPECT_EQ(lows.size(), 2u) << layout.name << ": bit 0 never changes";
    EXPECT_GT(std::set<long>(bytes.begin(), bytes.end()).size(), 4u) << layout.name << ": a byte seed sticks";
  }
}

// Forms the language has no code for are refused with a message, and the
// build fails; nothing compiles to nothing.
TEST_F(ArithmeticProgramTest, FormsWithoutCodeAreRefused) {
  struct Case {
    std::string line;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"R = (A + 1) MAX B", "Expressions not allowed as first variable in MAX"},
      {"S = (V - U) MIN B + 1", "Expressions not allowed as first variable in MIN"},
      {"IF (A + B) MIN 3 = 3 THEN R = 1", "Expressions not allowed as first variable in MIN"},
      {"L = A + B", "LONG type variables not supported in expressions yet"},
      {"R = A / P", "This type of expression not supported in DIVIDE"},
      {"R = A // P", "This type of expression not supported in MODULUS"},
      {"R = P ** A", "This type of expression not supported in MULTIPLY HIGH"},
      {"R = A << P", "This type of expression not supported in SHIFT LEFT"},
      {"R = P >> 1", "This type of expression not supported in SHIFT RIGHT"},
      // Operands that hold no value a function or word operator can take.
      {"S = ABS L", "LONG variables not supported by ABS"},
      {"S = 1 + SIN L", "LONG variables not supported by SIN"},
      {"R = DIG V, L", "LONG variables not supported by DIG"},
      {"S = V MIN L", "LONG variables not supported by MIN"},
      {"S = 1 + (L REV 4)", "LONG variables not supported by REV"},
      {"IF SQR HERE = 1 THEN R = 1", "Labels not supported by SQR"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = Declarations(Placed("1QC03"));
    source.insert(source.end(), {"HERE:", c.line, "END"});
    const KitRun build = Build(source);
    EXPECT_FALSE(build.ReportSaysSuccess()) << c.line;
    std::string report;
    for (const std::string& line : build.Lines(".TWE")) report += line + "\n";
    EXPECT_NE(report.find(c.message), std::string::npos) << c.line << "\n" << report;
  }
}
