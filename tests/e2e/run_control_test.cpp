// Programs that branch and loop, compiled by the kit and run on the simulated
// chip: every relation at its boundaries, alone and in AND/OR/XOR/NOT/NAND/
// NOR chains, IF/ELSE, WHILE, REPEAT, FOR/NEXT, GOTO and GOSUB, arrays and
// bits, on every listed device with the variables in each of its RAM banks.
//
// A relation program is compiled once and run many times: the test writes
// the operands into RAM before each run (the start-up code leaves RAM alone)
// and compares the result bits the program set with a reference model.
// Statement rows share programs where their variables fit, each row's names
// made its own. Every run must reach its end with no jump arriving in a bank
// other than 0, and leave every RAM byte that is no variable as it was.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"

// The sanitizer build runs these tables to look for memory faults, not for
// wrong values (the plain build does that): there each device takes only its
// first place and a quarter of the inputs.
#if defined(__SANITIZE_ADDRESS__)
#define TWV_RUN_CONTROL_LIGHT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TWV_RUN_CONTROL_LIGHT 1
#endif
#endif

namespace {

#ifdef TWV_RUN_CONTROL_LIGHT
constexpr bool kLight = true;
#else
constexpr bool kLight = false;
#endif

using Lines = std::vector<std::string>;
using Values = std::vector<std::pair<std::string, long>>;

std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

// ---- where the variables live ------------------------------------------------

// A block of RAM for a program's variables: at a fixed address (each
// variable declared AT its place in the block), or (base -1) wherever the
// compiler puts them. `size` is what a program may place there.
struct Block {
  int base = -1;
  int size = 0;
  std::string Text() const {
    if (base < 0) return "allocated";
    std::ostringstream o;
    o << "$" << std::hex << std::uppercase << base;
    return o.str();
  }
};

// The operands (and a row's variables), and the result bytes (and the
// variables a row marks to live apart from the others).
struct Place {
  Block operands;
  Block results;
  std::string Name() const { return "variables " + operands.Text() + ", results " + results.Text(); }
};

// Bytes the compiler may give a program's own variables beside its work
// variables, on the bank it allocates from.
int AllocatedBudget(const std::string& device) {
  static const std::map<std::string, int> budget = {{"1QA01", 15}, {"1QP16", 14}, {"1QB02", 40}, {"RQN13", 36},
                                                    {"1QN15", 60}, {"1QC03", 60}, {"1QD04", 80}};
  const auto it = budget.find(device);
  return it == budget.end() ? 8 : it->second;
}

// Every RAM bank of each device, the blocks at the start of banks the
// compiler's own allocation does not reach; a device whose RAM is one bank
// (or whose bank 1 mirrors bank 0) has its variables where the compiler puts
// them.
std::vector<Place> AllPlacesOf(const std::string& device) {
  const Block own{-1, AllocatedBudget(device)};
  if (device == "1QN15") return {{own, {0xA0, 80}}, {{0xA0, 80}, own}, {{0x120, 48}, {0xC8, 40}}};
  if (device == "1QC03")
    return {{own, {0x110, 96}}, {{0xA0, 80}, own}, {{0x110, 96}, {0x190, 96}}, {{0x190, 96}, {0xA0, 80}}};
  if (device == "1QP16")
    return {{own, {0x30, 16}}, {{0x30, 16}, own}, {{0x50, 16}, {0x70, 16}}, {{0x70, 16}, {0x50, 16}}};
  if (device == "1QD04")
    return {{own, {0x120, 256}}, {{0xA0, 96}, own}, {{0x120, 256}, {0x5A0, 96}}, {{0x5A0, 96}, {0x250, 176}}};
  return {{own, {-1, 0}}};
}

std::vector<Place> PlacesOf(const std::string& device) {
  std::vector<Place> places = AllPlacesOf(device);
  if (kLight) places.resize(1);
  return places;
}

// Every fourth input in the light runs.
template <typename T>
std::vector<T> Thinned(std::vector<T> all) {
  if (!kLight) return all;
  std::vector<T> some;
  for (size_t i = 0; i < all.size(); i += 4) some.push_back(all[i]);
  return some;
}

const std::vector<std::string> kDevices = {"1QB02", "RQN13", "1QN15", "1QC03", "1QA01", "1QP16", "1QD04"};

std::string At(int base, int offset) { return base < 0 ? "" : " AT " + std::to_string(base + offset); }

// ---- what a run may touch ----------------------------------------------------------

// The RAM variables of a build: the program's equates and the work
// variables of the library include file (its other equates are settings:
// XTAL, _CORE, BANK0_START, the assembler's trackers P@B, G@C and b@k ...).
std::map<std::string, long> RamVariables(const KitRun& build) {
  static const std::regex setting(R"(^(_.*|.*BANK.*|XTAL|WATCHDOG_REQ|[A-Za-z]@[A-Za-z])$)");
  std::set<std::string> names;
  for (const std::string& line : build.Lines(".ASM")) {
    if (line.find("\t\tEQU ") != std::string::npos) names.insert(line.substr(0, line.find('\t')));
  }
  std::map<std::string, long> vars;
  for (const auto& [name, address] : build.RamAddresses()) {
    const bool in_program = names.count(name) || names.count(name.substr(0, name.find('#')));
    if (in_program || !std::regex_match(name, setting)) vars[name] = address;
  }
  return vars;
}

// A variable of the test's own (its assembler name) and the bytes it takes.
using Owned = std::vector<std::pair<std::string, int>>;

// No variable of the test shares a byte with another variable of the
// program (a fixed block the compiler also allocated from, or a full bank).
::testing::AssertionResult OwnBytes(const KitRun& build, const Owned& owned) {
  const std::map<std::string, long> ram = RamVariables(build);
  std::map<long, std::string> owner;
  for (const auto& [name, bytes] : owned) {
    const auto at = ram.find(name);
    if (at == ram.end()) continue;
    for (int k = 0; k < bytes; ++k) owner[at->second + k] = name;
  }
  std::string clash;
  for (const auto& [name, address] : ram) {
    const auto o = owner.find(address);
    const bool own_part = o != owner.end() && (name == o->second || name == o->second + "H" ||
                                                name.rfind(o->second + "#", 0) == 0);
    if (o == owner.end() || own_part) continue;
    clash += "  " + name + " shares address " + std::to_string(address) + " with " + o->second + "\n";
  }
  if (clash.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n" << clash;
}

constexpr uint8_t kUntouched = 0xA5;

// Before a run every general-purpose RAM byte holds kUntouched ...
void FillRam(sim::Chip& chip) {
  for (const devices::RamRange& bank : chip.model().ram_banks)
    for (int a = bank.start; a <= bank.end; ++a) chip.Poke(a, kUntouched);
}

// The addresses of the program's variables.
std::set<long> VariableBytes(const KitRun& build) {
  std::set<long> known;
  for (const auto& [name, address] : RamVariables(build)) known.insert(address);
  return known;
}

// ... and after it every byte that is no variable of the program (`known`)
// still does: no store went astray.
::testing::AssertionResult NoStrayStores(const ProgramRun& run, const std::set<long>& known) {
  std::string stray;
  for (const devices::RamRange& bank : run.chip->model().ram_banks) {
    for (int a = bank.start; a <= bank.end; ++a) {
      if (!known.count(a) && run.chip->Peek(a) != kUntouched)
        stray += "  RAM " + std::to_string(a) + " changed to " + std::to_string(run.chip->Peek(a)) + "\n";
    }
  }
  if (stray.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n  stores outside the program's variables\n" << stray << run.Report();
}

// ---- a built program that runs again with other inputs ------------------------

class Rerun {
 public:
  explicit Rerun(ProgramRun run) : run_(std::move(run)) {
    for (const auto& [name, address] : run_.build.RamAddresses()) ram_[Upper(name)] = address;
  }
  bool Built() const { return run_.chip != nullptr; }
  const ProgramRun& run() const { return run_; }
  std::optional<long> Address(const std::string& name) const {
    for (const std::string& c : {Upper(name), "_" + Upper(name)}) {
      const auto it = ram_.find(c);
      if (it != ram_.end()) return it->second;
    }
    return std::nullopt;
  }
  // Power-on, RAM filled, the given bytes written, then a run to the
  // program's end.
  void Run(const std::vector<std::pair<std::string, int>>& bytes) {
    run_.chip->PowerOnReset();
    FillRam(*run_.chip);
    for (const auto& [name, value] : bytes) {
      if (const auto a = Address(name)) run_.chip->Poke(static_cast<int>(*a), static_cast<uint8_t>(value));
    }
    run_.result = run_.chip->Run(2'000'000, run_.stop_at);
  }
  int Byte(const std::string& name) const {
    const auto a = Address(name);
    return a ? run_.chip->Peek(static_cast<int>(*a)) : -1;
  }

 private:
  ProgramRun run_;
  std::map<std::string, long> ram_;
};

// ---- operands and the reference model ----------------------------------------

// The inputs of one run: bytes A and B, words W and V, bits T (TB.3) and U
// (UB.6). The other bits of TB and UB hold the opposite level, so a test of
// the wrong bit shows.
struct Inputs {
  long a, b, w, v, t, u;
  std::string Text() const {
    std::ostringstream o;
    o << "A=" << a << " B=" << b << " W=" << w << " V=" << v << " T=" << t << " U=" << u;
    return o.str();
  }
  std::vector<std::pair<std::string, int>> Bytes() const {
    auto bit_byte = [](long level, int bit) { return level ? 1 << bit : 0xFF & ~(1 << bit); };
    return {{"A", static_cast<int>(a)},       {"B", static_cast<int>(b)},        {"W", static_cast<int>(w & 255)},
            {"WH", static_cast<int>(w >> 8)}, {"V", static_cast<int>(v & 255)},  {"VH", static_cast<int>(v >> 8)},
            {"TB", bit_byte(t, 3)},           {"UB", bit_byte(u, 6)}};
  }
};

// The left operands in the place's first block, the right ones in its
// second, before the result bytes: a relation reads two banks.
Lines OperandDims(const Place& p) {
  return {"DIM A AS BYTE" + At(p.operands.base, 0), "DIM W AS WORD" + At(p.operands.base, 1),
          "DIM TB AS BYTE" + At(p.operands.base, 3), "DIM B AS BYTE" + At(p.results.base, 0),
          "DIM V AS WORD" + At(p.results.base, 1),   "DIM UB AS BYTE" + At(p.results.base, 3),
          "SYMBOL T = TB.3", "SYMBOL U = UB.6"};
}
constexpr int kResultOffset = 4;  // the result bytes' place in the second block

// The value of an operand as the source writes it: a variable or a number.
long ValueOf(const std::string& operand, const Inputs& in) {
  if (operand == "A") return in.a;
  if (operand == "B") return in.b;
  if (operand == "W") return in.w;
  if (operand == "V") return in.v;
  if (operand == "T") return in.t;
  if (operand == "U") return in.u;
  return std::stol(operand);
}

struct Relation {
  const char* text;
  bool (*holds)(long, long);
};
const Relation kRelations[] = {
    {"=", [](long x, long y) { return x == y; }},  {"<>", [](long x, long y) { return x != y; }},
    {"<", [](long x, long y) { return x < y; }},   {">", [](long x, long y) { return x > y; }},
    {"<=", [](long x, long y) { return x <= y; }}, {">=", [](long x, long y) { return x >= y; }},
};

// One condition and what it should give.
struct Probe {
  std::string condition;
  std::function<bool(const Inputs&)> holds;
};

// Constants at the points where the generators change their form.
const std::vector<long> kByteConstants = {0, 1, 2, 254, 255, 256};
// A constant past 65535 is above every word.
const std::vector<long> kWordConstants = {0,    1,    2,     254,   255,   256,   511,  512,
                                          4097, 4660, 65280, 65298, 65534, 65535, 65536, 70000};
// A bit is 0 or 1, whatever constant it is compared with.
const std::vector<long> kBitConstants = {0, 1, 2, 255, 256, 65535};

// Every relation for every pair of operand kinds (byte, word, bit, constant).
std::vector<Probe> RelationProbes() {
  struct Side {
    std::string var;
    const std::vector<long>* constants;
  };
  const Side left[] = {{"A", &kByteConstants}, {"W", &kWordConstants}, {"T", &kBitConstants}};
  const Side right[] = {{"B", &kByteConstants}, {"V", &kWordConstants}, {"U", &kBitConstants}};
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const Side& l : left)
    for (const Side& r : right) pairs.emplace_back(l.var, r.var);
  for (const Side& l : left)
    for (long c : *l.constants) pairs.emplace_back(l.var, std::to_string(c));
  for (const Side& r : right)
    for (long c : *r.constants) pairs.emplace_back(std::to_string(c), r.var);
  std::vector<Probe> probes;
  for (const Relation& rel : kRelations) {
    for (const auto& [x, y] : pairs) {
      probes.push_back({x + " " + rel.text + " " + y,
                        [x = x, y = y, f = rel.holds](const Inputs& in) { return f(ValueOf(x, in), ValueOf(y, in)); }});
    }
    // Two constants compare as 16-bit values, a negative one as its two's
    // complement (what a word assigned it holds).
    for (const auto& [x, y] : {std::pair<long, long>{3, 3}, {3, 4}, {300, 3}, {-1, 5}, {5, -1}, {-1, 65535},
                               {-300, 65236}, {-300, 300}, {0, -1}}) {
      const bool holds = rel.holds(x & 0xFFFF, y & 0xFFFF);
      probes.push_back({std::to_string(x) + " " + rel.text + " " + std::to_string(y), [holds](const Inputs&) { return holds; }});
    }
  }
  return probes;
}

// Runs: each boundary value with itself and its neighbours, and pairs whose
// high and low bytes disagree. A, T and TB follow the first value, B, U and
// UB the second.
std::vector<Inputs> InputRuns() {
  std::set<long> values;
  for (const auto* list : {&kByteConstants, &kWordConstants})
    for (long c : *list)
      for (long d : {-1L, 0L, 1L})
        if (c + d >= 0 && c + d <= 65535) values.insert(c + d);
  std::vector<std::pair<long, long>> pairs;
  for (long x : values) {
    pairs.emplace_back(x, x);
    if (x < 65535) pairs.emplace_back(x, x + 1);
    if (x > 0) pairs.emplace_back(x, x - 1);
  }
  for (const auto& p : std::vector<std::pair<long, long>>{
           {0, 65535}, {65535, 0}, {0x1234, 0x1135}, {0x1135, 0x1234}, {255, 256}, {256, 255}, {0, 256}, {256, 0}})
    pairs.push_back(p);
  std::vector<Inputs> runs;
  for (const auto& [x, y] : pairs) runs.push_back({x & 255, y & 255, x, y, x & 1, y & 1});
  return Thinned(runs);
}

// ---- running a table of probes --------------------------------------------------

// How a probe's condition is compiled and seen.
enum class Form {
  kIf,      // IF c THEN (a lone relation: one compare-and-branch)
  kValue,   // IF c AND 1 = 1 THEN (each relation's value in W)
  kIfElse,  // block IF with ELSE
  kWhile,   // WHILE c, left after its third pass
  kUntil,   // REPEAT ... UNTIL c, left after its third pass
};

std::string FormName(Form form) {
  switch (form) {
    case Form::kIf: return "IF";
    case Form::kValue: return "IF ... AND 1 = 1";
    case Form::kIfElse: return "block IF/ELSE";
    case Form::kWhile: return "WHILE";
    case Form::kUntil: return "REPEAT/UNTIL";
  }
  return "";
}

std::string ResultBit(const char* byte, size_t k) {
  return byte + std::to_string(k / 8) + "." + std::to_string(k % 8);
}

// The lines of probe k: its result bit in R is set when the condition holds
// (IF/ELSE also sets the bit in E when it does not).
Lines ProbeLines(const Probe& p, Form form, size_t k) {
  const std::string r = ResultBit("R", k);
  const std::string label = "L" + std::to_string(k);
  switch (form) {
    case Form::kIf: return {"IF " + p.condition + " THEN " + r + " = 1"};
    case Form::kValue: return {"IF " + p.condition + " AND 1 = 1 THEN " + r + " = 1"};
    case Form::kIfElse: return {"IF " + p.condition + " THEN", r + " = 1", "ELSE", ResultBit("E", k) + " = 1", "ENDIF"};
    case Form::kWhile:
      return {"C = 0", "WHILE " + p.condition, "C = C + 1", "IF C = 3 THEN GOTO " + label, "WEND", label + ":",
              "IF C = 3 THEN " + r + " = 1"};
    case Form::kUntil:
      return {"C = 0", "REPEAT", "C = C + 1", "IF C = 3 THEN GOTO " + label, "UNTIL " + p.condition, label + ":",
              "IF C = 1 THEN " + r + " = 1"};
  }
  return {};
}

// The program's own variables: the operands, C and the result bytes.
Owned ProbeVariables(size_t probes, Form form) {
  Owned owned = {{"_A", 1}, {"_B", 1}, {"_W", 2}, {"_V", 2}, {"TB", 1}, {"UB", 1}, {"_C", 1}};
  for (const char* name : {"R", "E"}) {
    if (name[0] == 'E' && form != Form::kIfElse) continue;
    for (size_t r = 0; r < (probes + 7) / 8; ++r) owned.emplace_back(name + std::to_string(r), 1);
  }
  return owned;
}

// One program of the probes, each setting its result bits.
Lines ProbeProgram(const std::string& device, const Place& place, const std::vector<Probe>& probes, Form form) {
  Lines src = {"DEVICE " + device};
  const Lines dims = OperandDims(place);
  src.insert(src.end(), dims.begin(), dims.end());
  const bool loops = form == Form::kWhile || form == Form::kUntil;
  if (loops) src.push_back("DIM C AS BYTE" + At(place.operands.base, 4));
  const int bytes = static_cast<int>((probes.size() + 7) / 8);
  std::vector<std::string> results = {"R"};
  if (form == Form::kIfElse) results.push_back("E");
  int offset = kResultOffset;
  for (const std::string& name : results)
    for (int r = 0; r < bytes; ++r)
      src.push_back("DIM " + name + std::to_string(r) + " AS BYTE" + At(place.results.base, offset++));
  for (const std::string& name : results)
    for (int r = 0; r < bytes; ++r) src.push_back(name + std::to_string(r) + " = 0");
  for (size_t k = 0; k < probes.size(); ++k) {
    const Lines lines = ProbeLines(probes[k], form, k);
    src.insert(src.end(), lines.begin(), lines.end());
  }
  src.push_back("END");
  return src;
}

// The probes in programs of `group` each, every program run with every input.
// Returns the failures as text (empty when all hold).
std::string CheckProbes(KitTest& test, const std::string& device, const Place& place, const std::vector<Probe>& probes,
                        Form form, size_t group, const std::vector<Inputs>& runs) {
  std::string failures;
  int shown = 0;
  for (size_t first = 0; first < probes.size(); first += group) {
    const std::vector<Probe> part(probes.begin() + static_cast<long>(first),
                                  probes.begin() + static_cast<long>(std::min(probes.size(), first + group)));
    Rerun program(RunProgram(test, ProbeProgram(device, place, part, form)));
    if (!program.Built()) return failures + "does not build:\n" + program.run().Report();
    if (const ::testing::AssertionResult own = OwnBytes(program.run().build, ProbeVariables(part.size(), form)); !own)
      return failures + own.message();
    const std::set<long> known = VariableBytes(program.run().build);
    std::map<size_t, std::string> wrong;  // probe -> first wrong input
    for (const Inputs& in : runs) {
      program.Run(in.Bytes());
      ::testing::AssertionResult ran = program.run().Holds({});
      if (ran) ran = NoStrayStores(program.run(), known);
      if (!ran) return failures + "with " + in.Text() + ":" + ran.message();
      for (size_t k = 0; k < part.size(); ++k) {
        const bool expected = part[k].holds(in);
        const int got = (program.Byte("R" + std::to_string(k / 8)) >> (k % 8)) & 1;
        const int other = form == Form::kIfElse ? (program.Byte("E" + std::to_string(k / 8)) >> (k % 8)) & 1 : !got;
        if ((got != static_cast<int>(expected) || other == got) && !wrong.count(k))
          wrong[k] = part[k].condition + " with " + in.Text() + ": " + (expected ? "false" : "true") +
                     (other == got ? " (THEN and ELSE both ran, or neither)" : "");
      }
    }
    for (const auto& [k, text] : wrong) {
      if (++shown <= 40) failures += "  " + text + "\n";
    }
  }
  if (shown > 40) failures += "  ... " + std::to_string(shown) + " wrong conditions in all\n";
  return failures;
}

void CheckProbesOn(KitTest& test, const std::string& device, const std::vector<Probe>& probes,
                   const std::vector<Form>& forms, size_t group, const std::vector<Inputs>& runs) {
  for (const Place& place : PlacesOf(device)) {
    for (Form form : forms) {
      const std::string failures = CheckProbes(test, device, place, probes, form, group, runs);
      EXPECT_TRUE(failures.empty()) << device << ", " << place.Name() << ", " << FormName(form) << ":\n" << failures;
    }
  }
}

// Probes a program holds, by the device's code space (one or two pages of
// a 1K- or 2K-word model, the small 12-bit model, the 8K-word and 16-bit
// models) and the result bytes its banks hold.
struct Groups {
  size_t small, one_k, two_k, large;
  size_t For(const std::string& device) const {
    if (device == "1QA01") return small;
    if (device == "1QB02" || device == "RQN13") return one_k;
    if (device == "1QN15" || device == "1QP16") return two_k;
    return large;
  }
};

void CheckRelationsOn(KitTest& test, const std::string& device) {
  CheckProbesOn(test, device, RelationProbes(), {Form::kIf, Form::kValue}, Groups{24, 64, 80, 168}.For(device),
                InputRuns());
}

// ---- relations combined ------------------------------------------------------------

// NOT binds to the relation or operand after it; a lone operand is true
// when it is not 0; AND and NAND bind tighter than OR, XOR and NOR.
std::vector<Probe> Combinations() {
  using In = const Inputs&;
  return {
      {"A < B AND W = V", [](In i) { return i.a < i.b && i.w == i.v; }},
      {"A < B OR W = V", [](In i) { return i.a < i.b || i.w == i.v; }},
      {"A < B XOR W >= V", [](In i) { return (i.a < i.b) != (i.w >= i.v); }},
      {"A = B NAND T = U", [](In i) { return !(i.a == i.b && i.t == i.u); }},
      {"A <> B NOR W < V", [](In i) { return !(i.a != i.b || i.w < i.v); }},
      {"A < B OR W = V AND T = U", [](In i) { return i.a < i.b || (i.w == i.v && i.t == i.u); }},
      {"A < B AND W = V OR T = U", [](In i) { return (i.a < i.b && i.w == i.v) || i.t == i.u; }},
      {"A > 0 AND B > 1 AND W > 300", [](In i) { return i.a > 0 && i.b > 1 && i.w > 300; }},
      {"A = 0 OR B = 1 OR V = 300", [](In i) { return i.a == 0 || i.b == 1 || i.v == 300; }},
      {"A < B XOR W < V XOR T < U", [](In i) { return ((i.a < i.b) != (i.w < i.v)) != (i.t < i.u); }},
      {"A == B", [](In i) { return i.a == i.b; }},
      {"W != V", [](In i) { return i.w != i.v; }},
      {"NOT A < B", [](In i) { return !(i.a < i.b); }},
      {"NOT A", [](In i) { return i.a == 0; }},
      {"NOT W", [](In i) { return i.w == 0; }},
      {"NOT T", [](In i) { return i.t == 0; }},
      {"A", [](In i) { return i.a != 0; }},
      {"W", [](In i) { return i.w != 0; }},
      {"T", [](In i) { return i.t != 0; }},
      {"A AND T", [](In i) { return i.a != 0 && i.t != 0; }},
      {"W OR U", [](In i) { return i.w != 0 || i.u != 0; }},
      {"NOT A < B AND W = V", [](In i) { return !(i.a < i.b) && i.w == i.v; }},
      {"A < B AND NOT W = V", [](In i) { return i.a < i.b && i.w != i.v; }},
      {"NOT A < B XOR W = V", [](In i) { return (!(i.a < i.b)) != (i.w == i.v); }},
      {"NOT A OR NOT T", [](In i) { return i.a == 0 || i.t == 0; }},
      {"A < B OR NOT W", [](In i) { return i.a < i.b || i.w == 0; }},
      {"A + 1 = B", [](In i) { return ((i.a + 1) & 0xFFFF) == i.b; }},
      {"W - 1 > V", [](In i) { return ((i.w - 1) & 0xFFFF) > i.v; }},
      {"A * 2 >= W AND B < 200", [](In i) { return ((i.a * 2) & 0xFFFF) >= i.w && i.b < 200; }},
      {"A = -1 OR B = -200", [](In i) { return i.a == 255 || i.b == 56; }},
      // A signed operand is a word: -A is 65536 - A, ~A is 65535 - A.
      {"-A = 65535", [](In i) { return ((65536 - i.a) & 0xFFFF) == 65535; }},
      {"~A > B", [](In i) { return (65535 - i.a) > i.b; }},
      {"W = -1", [](In i) { return i.w == 65535; }},
      {"-W < V", [](In i) { return ((65536 - i.w) & 0xFFFF) < i.v; }},
      {"V >= ~W", [](In i) { return i.v >= 65535 - i.w; }},
      // A sign belongs to the operand it stands before, on either side and
      // after AND; a sign before parentheses to the group.
      {"-A + B = W", [](In i) { return ((65536 - i.a + i.b) & 0xFFFF) == i.w; }},
      {"V < ~A + B", [](In i) { return i.v < ((65535 - i.a + i.b) & 0xFFFF); }},
      {"A < B AND -W + V > 5", [](In i) { return i.a < i.b && ((65536 - i.w + i.v) & 0xFFFF) > 5; }},
      {"-(A + B) = W OR T = U", [](In i) { return ((65536 - i.a - i.b) & 0xFFFF) == i.w || i.t == i.u; }},
      // A bit against a constant beyond 0 and 1, and a negative constant
      // beside a bit in the bit's width (as T = -1 sets T).
      {"T = 2 OR U < 2", [](In i) { return i.u < 2; }},
      {"T <> 256 AND U > 1", [](In) { return false; }},
      {"T = -1", [](In i) { return i.t == 1; }},
      // REV and DIG after a parenthesised group take the whole group.
      {"(A + 1) DIG 0 = B", [](In i) { return (i.a + 1) % 10 == i.b; }},
      {"A < 9 AND (W - 1) REV 2 > A", [](In i) {
         const long x = (i.w - 1) & 0xFFFF;
         return i.a < 9 && ((x & 1) << 1 | (x >> 1 & 1)) > i.a;
       }},
  };
}

// Each relation true and false against the others: A in 0, 1, 200; B in 1,
// 200; W in 0, 300, 65535; V in 300, 65535; T and U both levels.
std::vector<Inputs> CombinationRuns() {
  std::vector<Inputs> runs;
  for (long a : {0, 1, 200})
    for (long b : {1, 200})
      for (long w : {0, 300, 65535})
        for (long v : {300, 65535})
          for (long t : {0, 1})
            for (long u : {0, 1}) runs.push_back({a, b, w, v, t, u});
  return Thinned(runs);
}

void CheckCombinationsOn(KitTest& test, const std::string& device) {
  CheckProbesOn(test, device, Combinations(), {Form::kIf, Form::kIfElse, Form::kWhile, Form::kUntil},
                Groups{6, 20, 20, 40}.For(device), CombinationRuns());
}

// ---- programs of statements, batched -------------------------------------------

// A row: its variables, its statements, the values they leave. A variable
// is declared as written after DIM ("X", "S AS WORD", "TAB[6]", "F AS BIT");
// one marked '*' lives in the place's second block, so that the row works
// across two banks; one marked '!' is declared as written (at an address of
// its own). Subroutines go after the program's END.
struct Flow {
  std::string name;
  Lines vars;
  Lines body;
  Values expected;
  Lines subs = {};
  std::string gap = {};
  std::function<void(sim::Chip&)> setup = {};
};

struct Decl {
  std::string name;
  std::string rest;  // what follows the name in the DIM line
  int size = 1;      // its bytes (a BIT none)
  int bytes = 1;     // room it takes in its block (one at its own address none)
  bool second = false;
};

Decl ParseDecl(std::string text) {
  Decl d;
  d.second = !text.empty() && text[0] == '*';
  const bool as_written = !text.empty() && text[0] == '!';
  if (d.second || as_written) text.erase(0, 1);
  const size_t end = text.find_first_of(" [");
  d.name = text.substr(0, end);
  d.rest = end == std::string::npos ? "" : text.substr(end);
  if (d.rest.find("AS") == std::string::npos) d.rest += " AS BYTE";
  if (d.rest.find("WORD") != std::string::npos) d.size = 2;
  if (d.rest.find("BIT") != std::string::npos) d.size = 0;
  if (!d.rest.empty() && d.rest[0] == '[') d.size = std::stoi(d.rest.substr(1));
  d.bytes = as_written ? 0 : d.size;
  return d;
}

bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The line with every whole word found in `names` replaced.
std::string Rename(const std::string& line, const std::map<std::string, std::string>& names) {
  std::string out;
  for (size_t i = 0; i < line.size();) {
    const bool starts = IsNameChar(line[i]) && !std::isdigit(static_cast<unsigned char>(line[i])) &&
                        (i == 0 || (!IsNameChar(line[i - 1]) && line[i - 1] != '$' && line[i - 1] != '%'));
    if (!starts) {
      out += line[i++];
      continue;
    }
    size_t j = i;
    while (j < line.size() && IsNameChar(line[j])) ++j;
    const std::string word = line.substr(i, j - i);
    const auto it = names.find(word);
    out += it == names.end() ? word : it->second;
    i = j;
  }
  return out;
}

// A row made ready to share a program with others: its names carry the
// row's number.
struct Member {
  const Flow* flow;
  std::vector<Decl> decls;
  std::map<std::string, std::string> names;
  int bytes[2] = {0, 0};
  Member(const Flow& f, int number) : flow(&f) {
    const std::string suffix = "_" + std::to_string(number);
    for (const std::string& v : f.vars) {
      decls.push_back(ParseDecl(v));
      names[decls.back().name] = decls.back().name + suffix;
      bytes[decls.back().second] += decls.back().bytes;
    }
    for (const Lines* part : {&f.body, &f.subs})
      for (const std::string& line : *part)
        if (!line.empty() && line.back() == ':') {
          const std::string label = line.substr(0, line.size() - 1);
          names[label] = label + suffix;
        }
  }
  Values Expected() const {
    Values out;
    for (const auto& [name, value] : flow->expected) out.emplace_back(Rename(name, names), value);
    return out;
  }
};

Lines BatchProgram(const std::string& device, const Place& place, const std::vector<const Member*>& batch,
                   const Lines& prelude) {
  Lines src = {"DEVICE " + device};
  src.insert(src.end(), prelude.begin(), prelude.end());
  int offset[2] = {0, 0};
  const int base[2] = {place.operands.base, place.results.base};
  for (const Member* m : batch) {
    for (const Decl& d : m->decls) {
      src.push_back("DIM " + m->names.at(d.name) + d.rest + (d.bytes > 0 ? At(base[d.second], offset[d.second]) : ""));
      offset[d.second] += d.bytes;
    }
  }
  for (const Member* m : batch)
    for (const std::string& line : m->flow->body) src.push_back(Rename(line, m->names));
  src.push_back("END");
  for (const Member* m : batch)
    for (const std::string& line : m->flow->subs) src.push_back(Rename(line, m->names));
  return src;
}

// `crowded` (when given) tells a program that did not build or whose
// variables did not fit apart from one that ran wrong.
::testing::AssertionResult RunBatch(KitTest& test, const std::string& device, const Place& place,
                                    const std::vector<const Member*>& batch, const Lines& prelude,
                                    bool* crowded = nullptr) {
  RunOptions options;
  options.setup = [&batch](sim::Chip& chip) {
    FillRam(chip);
    for (const Member* m : batch)
      if (m->flow->setup) m->flow->setup(chip);
  };
  const ProgramRun run = RunProgram(test, BatchProgram(device, place, batch, prelude), options);
  Values expected;
  Owned owned;
  for (const Member* m : batch) {
    const Values v = m->Expected();
    expected.insert(expected.end(), v.begin(), v.end());
    for (const Decl& d : m->decls) owned.emplace_back(m->names.at(d.name), d.size);
  }
  if (::testing::AssertionResult own = OwnBytes(run.build, owned); !own || !run.chip) {
    if (crowded) *crowded = true;
    return own ? ::testing::AssertionFailure() << "\n" << run.Report() : own << run.Report();
  }
  ::testing::AssertionResult holds = run.Holds(expected);
  if (!holds) return holds;
  if (::testing::AssertionResult kept = NoStrayStores(run, VariableBytes(run.build)); !kept) return kept;
  return run.WroteOnlyMappedRam();
}

// The rows packed into as few programs as their variables allow on each
// place of the device; a program that fails is run again row by row, so
// each failure is charged to its own row. Rows that pass alone but not
// together fail as a program, unless their variables did not fit.
void CheckFlowsOn(KitTest& test, const std::string& device, const std::vector<Flow>& flows, KnownGaps& gaps,
                  const std::vector<Place>& places, const Lines& prelude = {}) {
  for (const Place& place : places) {
    std::vector<Member> members;
    members.reserve(flows.size());
    for (size_t i = 0; i < flows.size(); ++i) members.emplace_back(flows[i], static_cast<int>(i));
    std::vector<std::vector<const Member*>> batches;
    int used[2] = {0, 0};
    const int own = place.operands.base < 0 && place.results.base < 0;
    auto fits = [&](const Member& m) {
      if (own) return used[0] + used[1] + m.bytes[0] + m.bytes[1] <= place.operands.size;
      return used[0] + m.bytes[0] <= place.operands.size && used[1] + m.bytes[1] <= place.results.size;
    };
    for (const Member& m : members) {
      if (batches.empty() || !fits(m)) {
        batches.emplace_back();
        used[0] = used[1] = 0;
      }
      batches.back().push_back(&m);
      used[0] += m.bytes[0];
      used[1] += m.bytes[1];
    }
    for (const auto& batch : batches) {
      const bool any_gap =
          std::any_of(batch.begin(), batch.end(), [](const Member* m) { return !m->flow->gap.empty(); });
      bool crowded = false;
      const bool together = batch.size() > 1 && !any_gap;
      const ::testing::AssertionResult all =
          together ? RunBatch(test, device, place, batch, prelude, &crowded) : ::testing::AssertionFailure();
      if (all) continue;
      bool alone = true;
      for (const Member* m : batch) {
        const ::testing::AssertionResult one = RunBatch(test, device, place, {m}, prelude);
        alone = alone && (one || !m->flow->gap.empty());
        TWV_CHECK_ROW(gaps, m->flow->name + " on " + device + ", " + place.Name(), m->flow->gap, one);
      }
      EXPECT_FALSE(together && alone && !crowded)
          << "rows that pass alone fail in one program on " << device << ", " << place.Name() << ":" << all.message();
    }
  }
}

// The rows on every place of the devices; `prelude` follows the DEVICE line.
void CheckFlows(KitTest& test, const std::vector<Flow>& flows, const Lines& prelude = {},
                const std::vector<std::string>& devices = kDevices) {
  KnownGaps gaps;
  for (const std::string& device : devices) CheckFlowsOn(test, device, flows, gaps, PlacesOf(device), prelude);
  TWV_SKIP_IF_GAPS(gaps);
}

// ---- the tables ----------------------------------------------------------------

std::vector<Flow> IfElseRows() {
  return {
      {"single-line IF with ELSE", {"X", "*Y"},
       {"X = 5", "IF X = 5 THEN Y = 1 ELSE Y = 2", "IF X = 6 THEN Y = Y + 10 ELSE Y = Y + 20"}, {{"Y", 21}}},
      {"IF THEN label", {"X", "*Y"}, {"X = 3", "Y = 0", "IF X = 3 THEN SKIP1", "Y = 1", "SKIP1:", "Y = Y + 2"},
       {{"Y", 2}}},
      {"nested block IF with code after each ENDIF", {"X", "*Y", "Z"},
       {"X = 7", "Y = 0", "IF X > 5 THEN", "IF X < 7 THEN", "Y = 1", "ELSE", "Y = 2", "ENDIF", "Y = Y + 10", "ELSE",
        "Y = 3", "ENDIF", "Z = 4"},
       {{"Y", 12}, {"Z", 4}}},
      {"IF ... ENDIF on one line", {"X", "*Y", "Z"},
       {"X = 7", "Y = 0", "Z = 0", "IF X = 7 THEN Y = 1 : Z = 2 : ENDIF",
        "IF X = 8 THEN Y = Y + 10 : Z = Z + 10 : ENDIF", "Z = Z + 1"},
       {{"Y", 1}, {"Z", 3}}},
      {"statements on the ELSE line", {"X", "*Y", "Z"},
       {"X = 0", "IF X = 1 THEN", "Y = 1", "ELSE Y = 2", "Z = 3", "ENDIF"}, {{"Y", 2}, {"Z", 3}}},
      {"block IF without THEN", {"X", "*Y"}, {"X = 7", "Y = 0", "IF X = 7", "Y = 9", "ENDIF"}, {{"Y", 9}}},
      {"IF with GOTO on both sides", {"X", "*Y"},
       {"X = 2", "Y = 0", "IF X = 3 THEN GOTO YES1 ELSE GOTO NO1", "YES1:", "Y = 1", "GOTO DONE1", "NO1:", "Y = 2",
        "DONE1:"},
       {{"Y", 2}}},
      {"single-line IF inside single-line IF", {"X", "*Y", "Z"},
       {"X = 1", "Y = 2", "Z = 0", "IF X = 1 THEN IF Y = 2 THEN Z = Z + 3", "IF X = 1 THEN IF Y = 5 THEN Z = Z + 10",
        "IF X = 0 THEN IF Y = 2 THEN Z = Z + 20", "IF X = 0 THEN Y = 7 : Z = Z + 40"},
       {{"Z", 3}, {"Y", 2}}},
      {"IF on a word and a bit", {"S AS WORD", "F AS BIT", "*Y"},
       {"S = 256", "F = 1", "Y = 0", "IF S > 255 THEN", "IF F = 1 THEN Y = Y + 1", "ENDIF",
        "IF S = 0 OR F = 0 THEN Y = Y + 2"},
       {{"Y", 1}}},
  };
}

std::vector<Flow> LoopRows() {
  return {
      {"WHILE counting", {"X", "*Y"}, {"X = 0", "Y = 0", "WHILE X < 10", "X = X + 1", "Y = Y + 3", "WEND"},
       {{"X", 10}, {"Y", 30}}},
      {"WHILE that never runs", {"X"}, {"X = 5", "WHILE X < 5", "X = 99", "WEND"}, {{"X", 5}}},
      {"WHILE on one line", {"X"}, {"X = 0 : WHILE X < 200 : X = X + 7 : WEND"}, {{"X", 203}}},
      {"nested WHILE", {"X", "*Y", "N"},
       {"N = 0", "X = 0", "WHILE X < 4", "Y = 0", "WHILE Y < 3", "N = N + 1", "Y = Y + 1", "WEND", "X = X + 1", "WEND"},
       {{"N", 12}}},
      {"WHILE on a word", {"S AS WORD"}, {"S = 0", "WHILE S < 1000", "S = S + 300", "WEND"}, {{"S", 1200}}},
      {"REPEAT until equal", {"X"}, {"X = 0", "REPEAT", "X = X + 1", "UNTIL X = 5"}, {{"X", 5}}},
      {"REPEAT runs once", {"X"}, {"X = 9", "REPEAT", "X = X + 1", "UNTIL X > 5"}, {{"X", 10}}},
      {"REPEAT on one line", {"X"}, {"X = 0 : REPEAT : X = X + 2 : UNTIL X >= 9"}, {{"X", 10}}},
      {"REPEAT on a word through its wrap", {"*S AS WORD"},
       {"S = 65530", "REPEAT : S = S + 1 : UNTIL S = 0 OR S = 65533"}, {{"S", 65533}}},
      {"UNTIL NOT", {"X"}, {"X = 0", "REPEAT", "X = X + 1", "UNTIL NOT X < 3"}, {{"X", 3}}},
      {"REPEAT inside WHILE", {"X", "*Y", "N AS WORD"},
       {"N = 0", "X = 0", "WHILE X <> 3", "Y = 5", "REPEAT", "Y = Y - 1", "N = N + 1", "UNTIL Y = 0", "X = X + 1",
        "WEND"},
       {{"N", 15}}},
  };
}

std::vector<Flow> JumpRows() {
  return {
      {"GOTO back and forward", {"X", "*Y"},
       {"X = 0", "Y = 0", "AGAIN:", "X = X + 1", "IF X < 4 THEN GOTO AGAIN", "GOTO OVER", "Y = 99", "OVER:",
        "Y = Y + 1"},
       {{"X", 4}, {"Y", 1}}},
      {"GOSUB four deep", {"X", "*Y"}, {"X = 1", "Y = 0", "GOSUB S1", "X = X + 100"},
       {{"X", 115}, {"Y", 1}},
       {"S1:", "X = X + 1", "GOSUB S2", "X = X + 1", "RETURN", "S2:", "X = X * 2", "GOSUB S3", "RETURN",
        "S3:", "X = X + 10", "GOSUB S4", "RETURN", "S4:", "Y = Y + 1", "RETURN"}},
      {"GOSUB from a loop and from IF", {"I", "*N"},
       {"N = 0", "FOR I = 1 TO 3", "GOSUB ADD1", "NEXT", "IF N = 3 THEN GOSUB ADD1"}, {{"N", 4}},
       {"ADD1:", "N = N + 1", "RETURN"}},
      {"GOSUB that changes the bank before it returns", {"X", "*Y"},
       {"X = 0", "GOSUB SETY", "X = X + 1", "GOSUB SETY", "X = X + 1"}, {{"X", 2}, {"Y", 2}},
       {"SETY:", "Y = X + 1", "RETURN"}},
      {"BRANCH", {"X", "*Y"},
       {"Y = 0", "X = 2", "BRANCH X, [B0, B1, B2]", "Y = 99", "B0:", "Y = Y + 1", "B1:", "Y = Y + 2", "B2:",
        "Y = Y + 4"},
       {{"Y", 4}}},
      {"BRANCH out of range falls through", {"X", "*Y"},
       {"Y = 0", "X = 3", "BRANCH X, [C0, C1]", "Y = 8", "C0:", "C1:", "Y = Y + 1"}, {{"Y", 9}}},
      {"BRANCHL", {"X", "*Y"},
       {"Y = 0", "X = 1", "BRANCHL X, [D0, D1]", "Y = 99", "D0:", "Y = Y + 1", "D1:", "Y = Y + 2"}, {{"Y", 2}}},
  };
}

// ---- FOR/NEXT against a model of the loop ---------------------------------------

// A start, end or step: a number, or a byte or word variable holding it.
struct ForValue {
  long value;
  const char* type = nullptr;  // "BYTE" or "WORD" for a variable
};
ForValue Byte(long v) { return {v, "BYTE"}; }
ForValue Word(long v) { return {v, "WORD"}; }

struct LoopOutcome {
  long count = 0, sum = 0, last = 0;
};

// The loop as the language defines it: the test at the top (the counter
// past the end ends it), then the step; a step that carries out of (or
// borrows from) the counter's width ends the loop, the counter keeping the
// wrapped value.
LoopOutcome ModelFor(long start, long end, long step, bool down, long width_mask) {
  LoopOutcome o;
  long v = start;
  while (down ? v >= end : v <= end) {
    ++o.count;
    o.sum = (o.sum + v) & 0xFFFF;
    const long next = down ? v - step : v + step;
    if (next < 0 || next > width_mask) {
      v = next & width_mask;
      break;
    }
    v = next;
  }
  o.last = v;
  return o;
}

// FOR I = start TO end [STEP [-]step] counting its passes in N and summing I
// in S; N and S live in the other block, so every pass changes bank.
Flow ForRow(bool word, ForValue start, ForValue end, std::optional<ForValue> step = {}, bool down = false) {
  Flow f;
  f.vars = {word ? "I AS WORD" : "I", "*N AS WORD", "*S AS WORD"};
  f.body = {"N = 0", "S = 0"};
  auto operand = [&](const ForValue& x, const std::string& var) {
    if (!x.type) return std::to_string(x.value);
    f.vars.push_back(var + " AS " + x.type);
    f.body.push_back(var + " = " + std::to_string(x.value));
    return var;
  };
  std::string line = "FOR I = " + operand(start, "FS") + " TO " + operand(end, "FE");
  if (step) line += std::string(" STEP ") + (down ? "-" : "") + operand(*step, "FP");
  f.body.insert(f.body.end(), {line, "N = N + 1", "S = S + I", "NEXT"});
  const LoopOutcome o = ModelFor(start.value, end.value, step ? step->value : 1, down, word ? 0xFFFF : 0xFF);
  f.expected = {{"N", o.count}, {"S", o.sum}, {"I", o.last}};
  f.name = line + (word ? " (word I)" : " (byte I)");
  for (const std::string& v : {std::string("FS"), std::string("FE"), std::string("FP")})
    for (const std::string& b : f.body)
      if (b.rfind(v + " = ", 0) == 0) f.name += ", " + b;
  return f;
}

std::vector<Flow> ForRows() {
  std::vector<Flow> rows = {
      ForRow(false, {1}, {10}),
      ForRow(false, {250}, {255}),
      ForRow(false, {10}, {1}),
      ForRow(false, {10}, {0}, ForValue{1}, true),
      ForRow(false, {0}, {255}, ForValue{5}),
      ForRow(false, {255}, {0}, ForValue{51}, true),
      ForRow(false, {0}, {0}),
      ForRow(false, {255}, {255}),
      ForRow(false, {3}, {200}, ForValue{100}),
      ForRow(false, {200}, {3}, ForValue{100}, true),
      ForRow(false, {7}, {7}, ForValue{3}, true),
      ForRow(false, Byte(5), Byte(50), Byte(15)),
      ForRow(false, Byte(50), Byte(5), Byte(15), true),
      ForRow(false, {1}, Word(300)),
      ForRow(false, {0}, {100}, Word(30)),
      ForRow(false, {0}, {100}, Word(256)),
      ForRow(false, {100}, {0}, Word(40), true),
      ForRow(true, {65530}, {65535}),
      ForRow(true, {0}, {1000}, ForValue{300}),
      ForRow(true, {65535}, {65000}, ForValue{100}, true),
      ForRow(true, {1000}, {0}, ForValue{300}, true),
      ForRow(true, {0}, {65535}, ForValue{4096}),
      ForRow(true, {5}, {2}, ForValue{1}, true),
      ForRow(true, {0}, {2000}, ForValue{600}),
      ForRow(true, {0}, {1024}, ForValue{256}),
      ForRow(true, {2000}, {0}, ForValue{600}, true),
      ForRow(true, {65535}, {0}, ForValue{65280}, true),
      ForRow(true, {0}, {65535}, ForValue{65280}),
      ForRow(true, {255}, {257}),
      ForRow(true, {256}, {255}, ForValue{1}, true),
      ForRow(true, {300}, {256}, ForValue{1}, true),
      ForRow(true, {250}, Byte(255)),
      ForRow(true, Word(100), Word(5000), Word(700)),
      ForRow(true, Word(5000), Word(100), Word(700), true),
      ForRow(true, {0}, {1000}, Byte(200)),
      ForRow(true, {1000}, {0}, Byte(200), true),
      ForRow(true, {0}, Word(65535), Word(65280)),
      ForRow(true, Word(65520), {65535}, Word(288)),
      ForRow(true, Word(128), {65535}, Word(65408)),
      ForRow(true, Word(300), {0}, Word(301), true),
  };
  const std::vector<Flow> forms = {
      {"nested FOR with NEXT and its variable", {"I", "J", "*N"},
       {"N = 0", "FOR I = 1 TO 3", "FOR J = 4 TO 1 STEP -1", "N = N + 1", "NEXT J", "NEXT I"},
       {{"N", 12}, {"I", 4}, {"J", 0}}},
      {"FOR on one line", {"I", "*N"}, {"N = 0 : FOR I = 1 TO 5 : N = N + 2 : NEXT : N = N + 1"}, {{"N", 11}}},
      {"FOR from an expression", {"I", "X", "*N"}, {"X = 6", "N = 0", "FOR I = X + 1 TO 10", "N = N + 1", "NEXT"},
       {{"N", 4}}},
      {"FOR around IF and WHILE", {"I", "X", "*N"},
       {"N = 0", "FOR I = 1 TO 6", "IF I > 3 THEN", "X = 0", "WHILE X < I", "X = X + 1", "N = N + 1", "WEND", "ENDIF",
        "NEXT"},
       {{"N", 15}}},
  };
  rows.insert(rows.end(), forms.begin(), forms.end());
  return rows;
}

// ---- arrays ---------------------------------------------------------------------

// TAB has 6 elements (the small 12-bit model has little RAM); '*' variables
// live in the other block, so element, index and source change banks.
std::vector<Flow> ArrayRows() {
  return {
      {"constant index", {"TAB[6]", "X"}, {"TAB[3] = 7", "X = TAB[3]", "TAB[0] = X + 1"}, {{"X", 7}, {"TAB#0", 8}}},
      {"variable index, store and sum", {"TAB[6]", "I", "*S AS WORD", "X"},
       {"FOR I = 0 TO 5", "TAB[I] = I * 3", "NEXT", "S = 0", "FOR I = 0 TO 5", "S = S + TAB[I]", "NEXT", "I = 4",
        "X = TAB[I]"},
       {{"S", 45}, {"X", 12}}},
      {"expression index", {"TAB[6]", "I", "X"}, {"I = 1", "TAB[I + 3] = 9", "X = TAB[I * 2 + 2]"},
       {{"X", 9}, {"TAB#4", 9}}},
      {"word and bit index", {"TAB[6]", "J AS WORD", "F AS BIT", "X", "Y"},
       {"J = 2", "TAB[J] = 44", "X = TAB[J]", "F = 1", "TAB[F] = 11", "Y = TAB[F]"},
       {{"X", 44}, {"TAB#2", 44}, {"Y", 11}, {"TAB#1", 11}}},
      {"elements in an expression", {"TAB[6]", "I", "X"},
       {"TAB[1] = 20", "TAB[2] = 30", "I = 2", "X = TAB[1] + TAB[I]"},
       {{"X", 50}}},
      {"elements in conditions", {"TAB[6]", "I", "*Y"},
       {"FOR I = 0 TO 5", "TAB[I] = 10 - I", "NEXT", "I = 0", "WHILE TAB[I] <> 7", "I = I + 1", "WEND", "Y = 0",
        "IF TAB[I] = 7 AND TAB[0] > TAB[5] THEN Y = 1"},
       {{"I", 3}, {"Y", 1}}},
      {"element to element", {"TAB[6]", "I", "J"}, {"TAB[0] = 5", "I = 0", "J = 3", "TAB[J] = TAB[I]"}, {{"TAB#3", 5}}},
      {"negated and complemented stores", {"TAB[6]", "I", "X"},
       {"X = 5", "I = 1", "TAB[I] = -X", "I = 2", "TAB[I] = ~X"},
       {{"TAB#1", 251}, {"TAB#2", 250}}},
      {"a sign on the first operand of a stored expression", {"TAB[6]", "I", "X", "*Y"},
       {"X = 1", "Y = 3", "I = 1", "TAB[I] = -X + Y", "TAB[2] = ~X - Y", "I = 3", "TAB[I] = -(X + Y) * 2",
        "TAB[4] = -X * 2 + Y"},
       {{"TAB#1", 2}, {"TAB#2", 251}, {"TAB#3", 248}, {"TAB#4", 1}}},
      {"constant, word and bit sources", {"TAB[6]", "I", "S AS WORD", "F AS BIT"},
       {"I = 5", "TAB[I] = 200", "S = 4660", "I = 0", "TAB[I] = S", "F = 1", "I = 3", "TAB[I] = F"},
       {{"TAB#5", 200}, {"TAB#0", 52}, {"TAB#3", 1}}},
      {"element into a word and a bit", {"TAB[6]", "I", "S AS WORD", "F AS BIT"},
       {"TAB[2] = 250", "TAB[4] = 3", "S = 65535", "I = 2", "S = TAB[I]", "F = 0", "I = 4", "F = TAB[I]"},
       {{"S", 250}, {"F", 1}}},
      {"source and index in another bank", {"TAB[6]", "*I", "*X", "Y"},
       {"X = 77", "I = 2", "TAB[I] = X", "I = 5", "TAB[I] = X + 1", "Y = TAB[2]"},
       {{"TAB#2", 77}, {"TAB#5", 78}, {"Y", 77}}},
      {"index in another bank, in a loop's condition", {"TAB[6]", "*I", "*Y"},
       {"FOR I = 0 TO 5", "TAB[I] = I", "NEXT", "Y = 0", "I = 2", "WHILE TAB[I] < 5", "Y = Y + TAB[I]", "I = I + 1",
        "WEND"},
       {{"Y", 9}, {"I", 5}}},
      {"element of one array into another in another bank", {"TAB[4]", "*TWO[4]", "I", "*J"},
       {"TAB[1] = 17", "TAB[2] = 18", "I = 2", "J = 3", "TWO[J] = TAB[I]", "J = 0", "I = 1",
        "TWO[J] = TAB[I] + TWO[3]"},
       {{"TWO#3", 18}, {"TWO#0", 35}}},
      {"array in the other bank", {"*TAB[6]", "I", "X"}, {"I = 4", "TAB[I] = 33", "X = TAB[I]", "TAB[I - 1] = X"},
       {{"X", 33}, {"TAB#3", 33}}},
  };
}

// Arrays that run from the end of one bank into the next, on each pair of
// neighbouring banks of the devices that have them; the other variables
// stay where the compiler puts them.
std::vector<Flow> CrossingArrayRows(const std::string& device) {
  static const std::map<std::string, std::vector<int>> starts = {
      {"1QN15", {0x7C, 0xEC}},          // $7C-$7F then $A0; $EC-$EF then $120
      {"1QC03", {0x7C, 0xEC, 0x16C}},   // ... and $16C-$16F then $190
      {"1QP16", {0x3C, 0x5C}},          // $3C-$3F then $50; $5C-$5F then $70
      {"1QD04", {0xFC, 0x1FE}},         // contiguous across the 256-byte banks
  };
  const auto it = starts.find(device);
  if (it == starts.end()) return {};
  std::vector<Flow> all;
  for (int at : it->second) {
    const std::string tab = "!TAB[6] AS BYTE AT " + std::to_string(at) + " NON_BANKED";
    std::vector<Flow> rows = {
      {"variable index across the banks", {tab, "I", "*S AS WORD", "X"},
       {"FOR I = 0 TO 5", "TAB[I] = I + 40", "NEXT", "S = 0", "FOR I = 0 TO 5", "S = S + TAB[I]", "NEXT", "I = 5",
        "X = TAB[I]"},
       {{"S", 255}, {"X", 45}, {"TAB#4", 44}}},
      {"expression index and element tests across the banks", {tab, "I", "*X"},
       {"I = 2", "TAB[I + 2] = 9", "TAB[I * 2 + 1] = 8", "X = 0", "IF TAB[4] = 9 AND TAB[I + 3] = 8 THEN X = 1",
        "TAB[I * 3 - 3] = 7", "X = X + TAB[I * 3 - 2]"},
       {{"X", 10}, {"TAB#5", 8}, {"TAB#3", 7}}},
      {"element to element across the banks", {tab, "I", "J"},
       {"TAB[0] = 9", "TAB[5] = 4", "I = 0", "J = 5", "TAB[J] = TAB[I] + TAB[J]", "I = 3", "TAB[I] = -TAB[J]"},
       {{"TAB#5", 13}, {"TAB#3", 243}}},
      {"negated store and source in another bank", {tab, "I", "*Y"},
       {"Y = 3", "I = 5", "TAB[I] = -Y", "I = 1", "TAB[I] = Y", "Y = TAB[5]"}, {{"TAB#1", 3}, {"Y", 253}}},
    };
    for (Flow& f : rows) f.name += " at " + std::to_string(at);
    all.insert(all.end(), rows.begin(), rows.end());
  }
  return all;
}

// ---- jumps across code pages ------------------------------------------------------

// GOSUB, RETURN, GOTO and an IF whose THEN part are so far apart that they
// cross code pages (and, on the 12-bit core, the half page a CALL reaches);
// `pad` lines of two words each stand between them.
std::vector<Flow> FarJumpRows(const std::string& device) {
  static const std::map<std::string, int> pads = {{"1QA01", 100}, {"1QP16", 300}, {"1QC03", 1100}, {"1QD04", 300}};
  const auto it = pads.find(device);
  if (it == pads.end()) return {};
  const int pad = it->second;
  const Lines filler(static_cast<size_t>(pad), "X = X + 3");
  Flow f{"jumps and calls across code pages",
         {"X", "*Y", "Z", "N"},
         {"X = 0", "Y = 0", "Z = 0", "N = 0", "GOSUB FAR1", "GOTO FAR2", "BACK:", "Z = Z + 7", "IF Y = 12 THEN"},
         {{"X", (3 * pad) & 255}, {"Y", 12}, {"Z", 7}, {"N", 1}}};
  f.body.insert(f.body.end(), filler.begin(), filler.end());
  f.body.insert(f.body.end(), {"N = N + 1", "ELSE", "N = 50", "ENDIF"});
  f.subs = filler;
  f.subs.insert(f.subs.end(), {"FAR1:", "Y = Y + 1", "GOSUB FAR3", "RETURN", "FAR2:", "Y = Y + 10",
                               "IF Y = 12 THEN BACK", "Z = 99", "GOTO BACK"});
  if (device != "1QA01") f.subs.insert(f.subs.end(), filler.begin(), filler.end());
  f.subs.insert(f.subs.end(), {"FAR3:", "Y = Y + 1", "RETURN"});
  return {f};
}

// ---- bits and pins ----------------------------------------------------------------

std::vector<Flow> BitRows() {
  return {
      {"assign and copy bits", {"F AS BIT", "G AS BIT", "X", "*Y"},
       {"F = 1", "G = F", "X = G", "F = 0", "Y = F"}, {{"X", 1}, {"Y", 0}, {"G", 1}, {"F", 0}}},
      {"bits of bytes in two banks", {"K", "*M"}, {"K = 0", "M = 255", "K.3 = M.5", "M.1 = K.0", "M.7 = K.3"},
       {{"K", 8}, {"M", 253}}},
      {"toggle bit variables and bits of bytes", {"F AS BIT", "K", "*M", "X"},
       {"F = 0", "TOGGLE F", "X = F", "K = 0", "TOGGLE K.2", "M = 255", "TOGGLE M.6"},
       {{"X", 1}, {"K", 4}, {"M", 191}}},
      {"bits in conditions", {"F AS BIT", "G AS BIT", "K", "*Y"},
       {"F = 1", "G = 0", "K = 4", "Y = 0", "IF F THEN Y = Y + 1", "IF F = G THEN Y = Y + 2", "IF NOT G THEN Y = Y + 4",
        "IF K.2 = 1 AND F <> G THEN Y = Y + 8", "WHILE K.2 = 1", "K = K + 1", "WEND"},
       {{"Y", 13}, {"K", 8}}},
      {"bits of a word's high byte", {"S AS WORD", "*Y", "F AS BIT"},
       {"S = 0", "S.9 = 1", "S.0 = 1", "TOGGLE S.15", "Y = 0", "IF S.9 = 1 THEN Y = Y + 1", "IF S.8 = 0 THEN Y = Y + 2",
        "F = S.15", "S.1 = S.9"},
       {{"S", 33283}, {"Y", 3}, {"F", 1}}},
      {"SWAP of bytes, words and bits", {"X", "*Y", "S AS WORD", "*V AS WORD", "F AS BIT", "G AS BIT", "K", "*M"},
       {"X = 3", "Y = 200", "SWAP X, Y", "S = 300", "V = 65000", "SWAP S, V", "F = 1", "G = 0", "SWAP F, G", "K = 8",
        "M = 0", "SWAP K.3, M.5"},
       {{"X", 200}, {"Y", 3}, {"S", 65000}, {"V", 300}, {"F", 0}, {"G", 1}, {"K", 0}, {"M", 32}}},
      {"bits from bytes and words", {"F AS BIT", "G AS BIT", "X", "S AS WORD"},
       {"X = 3", "S = 258", "F = X", "G = S", "X = G"}, {{"F", 1}, {"G", 0}, {"X", 0}}},
  };
}

// A port's pins as bits: an output set, read back and toggled, inputs
// tested (pin 7 held high, pin 6 low).
std::vector<Flow> PinRows(const std::string& device) {
  const bool gpio = device == "1QA01" || device == "RQN13";
  const std::string port = gpio ? "GPIO" : "PORTB";
  const std::string tris = gpio ? (device == "1QA01" ? "TRISB" : "TRISIO") : "TRISB";
  const char letter = gpio ? 'G' : 'B';
  const int high = gpio ? 3 : 7, low = gpio ? 4 : 6;  // GPIO has six pins
  const std::string p1 = port + ".1", ph = port + "." + std::to_string(high), pl = port + "." + std::to_string(low);
  Flow row{"port pins as bits", {"X", "*Y", "Z", "F AS BIT"},
           {tris + ".1 = 0", p1 + " = 1", "X = " + p1, "TOGGLE " + p1, "Y = " + p1, "Z = 0",
            "IF " + ph + " = 1 THEN Z = 1", "F = " + ph, "IF NOT " + pl + " THEN Z = Z + 2"},
           {{"X", 1}, {"Y", 0}, {"Z", 3}, {"F", 1}}};
  row.setup = [letter, high, low](sim::Chip& chip) {
    chip.ports().SetInput(letter, high, true);
    chip.ports().SetInput(letter, low, false);
  };
  return {row};
}

// Rows made for each device; `own_places` keeps their variables where the
// compiler puts them (the rows place something at fixed addresses).
// Rows made for each device; `own_places` keeps their variables where the
// compiler puts them (the rows place something at fixed addresses).
void CheckDeviceFlows(KitTest& test, std::vector<Flow> (*rows)(const std::string&), bool own_places) {
  KnownGaps gaps;
  for (const std::string& device : kDevices) {
    const Block own{-1, AllocatedBudget(device)};
    CheckFlowsOn(test, device, rows(device), gaps, own_places ? std::vector<Place>{{own, {-1, 0}}} : PlacesOf(device));
  }
  TWV_SKIP_IF_GAPS(gaps);
}

}  // namespace

class RunControlTest : public ProgramTest {};

TEST_F(RunControlTest, RelationsOn1QB02) { CheckRelationsOn(*this, "1QB02"); }
TEST_F(RunControlTest, RelationsOnRQN13) { CheckRelationsOn(*this, "RQN13"); }
TEST_F(RunControlTest, RelationsOn1QN15) { CheckRelationsOn(*this, "1QN15"); }
TEST_F(RunControlTest, RelationsOn1QC03) { CheckRelationsOn(*this, "1QC03"); }
TEST_F(RunControlTest, RelationsOn1QA01) { CheckRelationsOn(*this, "1QA01"); }
TEST_F(RunControlTest, RelationsOn1QP16) { CheckRelationsOn(*this, "1QP16"); }
TEST_F(RunControlTest, RelationsOn1QD04) { CheckRelationsOn(*this, "1QD04"); }

TEST_F(RunControlTest, CombinedConditionsOn1QB02) { CheckCombinationsOn(*this, "1QB02"); }
TEST_F(RunControlTest, CombinedConditionsOnRQN13) { CheckCombinationsOn(*this, "RQN13"); }
TEST_F(RunControlTest, CombinedConditionsOn1QN15) { CheckCombinationsOn(*this, "1QN15"); }
TEST_F(RunControlTest, CombinedConditionsOn1QC03) { CheckCombinationsOn(*this, "1QC03"); }
TEST_F(RunControlTest, CombinedConditionsOn1QA01) { CheckCombinationsOn(*this, "1QA01"); }
TEST_F(RunControlTest, CombinedConditionsOn1QP16) { CheckCombinationsOn(*this, "1QP16"); }
TEST_F(RunControlTest, CombinedConditionsOn1QD04) { CheckCombinationsOn(*this, "1QD04"); }

TEST_F(RunControlTest, IfElse) { CheckFlows(*this, IfElseRows()); }
TEST_F(RunControlTest, WhileAndRepeat) { CheckFlows(*this, LoopRows()); }
TEST_F(RunControlTest, GotoGosubAndBranch) { CheckFlows(*this, JumpRows()); }
TEST_F(RunControlTest, ForNext) { CheckFlows(*this, ForRows()); }

// Without the watchdog the jumps of the one-page devices take their plain
// forms (with it, Sgoto), and no loop clears it.
TEST_F(RunControlTest, LoopsAndJumpsWithoutTheWatchdog) {
  std::vector<Flow> rows = LoopRows();
  for (const std::vector<Flow>& more : {JumpRows(), IfElseRows()}) rows.insert(rows.end(), more.begin(), more.end());
  const std::vector<Flow> loops = ForRows();
  for (size_t i = 0; i < loops.size(); i += 3) rows.push_back(loops[i]);
  CheckFlows(*this, rows, {"DECLARE WATCHDOG OFF"}, {"1QB02", "1QN15", "1QA01"});
}
TEST_F(RunControlTest, Arrays) { CheckFlows(*this, ArrayRows()); }
TEST_F(RunControlTest, ArraysAcrossBanks) { CheckDeviceFlows(*this, CrossingArrayRows, true); }
TEST_F(RunControlTest, Bits) { CheckFlows(*this, BitRows()); }
TEST_F(RunControlTest, JumpsAcrossCodePages) { CheckDeviceFlows(*this, FarJumpRows, false); }
TEST_F(RunControlTest, PortPinsAsBits) { CheckDeviceFlows(*this, PinRows, false); }

// A word whose low byte lies in the bytes every bank of the 12-bit 1QP16
// shares ($08-$0F) and whose high byte does not, so the two bytes are
// reached under different bank selections: the compiler allocates I there
// (after its five bytes of TRIS and OPTION copies and PP4, and PAD), and the
// loops use no other work variable that would move it.
TEST_F(RunControlTest, WordCounterAcrossTheSharedBytes) {
  const ProgramRun run = Run({"DEVICE 1QP16", "DIM PAD AS WORD", "DIM I AS WORD", "DIM N AS BYTE AT 48",
                              "DIM P AS BYTE AT 49", "DIM Q AS BYTE AT 50", "DIM R AS BYTE AT 51",
                              "N = 0", "FOR I = 258 TO 254 STEP -1", "N = N + 1", "NEXT",
                              "P = 3", "Q = 0", "FOR I = 260 TO 250 STEP -P", "Q = Q + 1", "NEXT", "PAD = I",
                              "R = 0", "FOR I = 254 TO 258", "R = R + 1", "NEXT",
                              "IF I = 259 THEN R = R + 10", "WHILE I > 250", "I = I - 3", "R = R + 50", "WEND", "END"});
  ASSERT_EQ(run.build.RamAddresses().count("_I") ? run.build.RamAddresses().at("_I") : -1, 15) << run.Report();
  EXPECT_TRUE(run.Holds({{"N", 5}, {"Q", 4}, {"PAD", 248}, {"R", 165}, {"I", 250}}));
}
