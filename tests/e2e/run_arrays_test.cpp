// Array elements assigned every kind of value (operands, signs, operators,
// the word operators MIN, MAX, DIG and REV, built-in functions) through
// every kind of index (constant, byte, word, bit, expression), run on the
// simulated chip for arrays inside one bank and arrays across a gap between
// banks, on every core. Expected values come from a reference model of the
// BASIC: the value cut to a byte, stored in the element the index names.
//
// Each program holds many assignments, each followed by a label; the run
// stops at every label and compares every element of the array and every
// operand with the model, so a store into the wrong place is caught too.
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "devices/device_models.h"
#include "tests/e2e/program_run.h"

namespace {

using Lines = std::vector<std::string>;

// The operands: bytes B and C, word V, bit F; the index variables I (byte),
// J (word) and K (byte, in index expressions).
constexpr long kB = 13, kC = 6, kV = 1234, kF = 1;

struct Form {
  std::string text;
  long value;               // the model's value before it is cut to a byte
  bool roomy_only = false;  // its routine's work variables do not fit 1QA01 beside the test's
};

long Reverse(long x, int bits) {
  long r = 0;
  for (int i = 0; i < bits; ++i) r = r << 1 | ((x >> i) & 1);
  return r;
}

const std::vector<Form>& Forms() {
  static const std::vector<Form> forms = {
      {"77", 77},
      {"B", kB},
      {"V", kV},
      {"F", kF},
      {"-B", -kB},
      {"~B", ~kB},
      {"-5", -5},
      {"B + C", kB + kC},
      {"C - B", kC - kB},
      {"B * C", kB * kC},
      {"B / C", kB / kC},
      {"B // C", kB % kC},
      {"B & C", kB & kC},
      {"B | C", kB | kC},
      {"B ^ C", kB ^ kC},
      {"B << 2", kB << 2},
      {"V >> 3", kV >> 3},
      {"V ** 300", (kV * 300) >> 16},
      {"V */ 300", (kV * 300) >> 8},
      {"B + C * 2", kB + kC * 2},
      {"(B + C) * 2", (kB + kC) * 2},
      {"-(B + C)", -(kB + kC)},
      {"-B + C", -kB + kC},  // a sign belongs to the operand it stands before
      {"~B & C", ~kB & kC},
      {"-B MIN C", std::min((-kB) & 0xFFFF, kC)},
      {"B MIN C", std::min(kB, kC)},
      {"C MAX B", std::max(kB, kC)},
      {"V MIN 1000", std::min(kV, 1000L)},
      {"V DIG 2", (kV / 100) % 10, true},
      {"B REV 4", Reverse(kB, 4)},
      {"ABS(B - 20)", 7},
      {"-ABS(B - 20)", -7},
      {"SQR V", 35},
      {"SQR 100", 10},
      {"DCD 3", 8},
      {"NCD C", 3},
      {"SIN 64", 127},
      {"COS B", 121},  // 127 * cos(13/256 of a turn), as the library's table has it
  };
  return forms;
}

struct Index {
  std::string text;
  bool bit = false;  // the element is 0 or 1 (the bit F is 1)
};

const std::vector<Index> kIndexes = {{"{N}"}, {"I"}, {"J"}, {"K + 3"}, {"F", true}};

// An array and where it lies: `far` is the element the non-bit indexes
// name, past the gap for an array across banks.
struct Placement {
  std::string device;
  std::string name;
  std::string declaration;  // after "DIM T"
  int size;
  int far;
  size_t per_program;  // assignments a program holds on this device
};

void PrintTo(const Placement& p, std::ostream* out) { *out << p.device << ", array " << p.name; }

std::vector<Placement> Placements() {
  std::vector<Placement> all;
  const std::map<std::string, size_t> per_program = {{"1QA01", 5}, {"1QP16", 10}, {"1QB02", 30}, {"RQN13", 30},
                                                     {"1QN15", 60}, {"1QC03", 200}, {"1QD04", 200}};
  for (const auto& [device, count] : per_program) {
    // 1QA01 has RAM for four elements beside the operands and work variables.
    const int size = device == "1QA01" ? 4 : 6;
    all.push_back({device, "inside one bank", "[" + std::to_string(size) + "] AS BYTE", size, size - 1, count});
  }
  // Across the gap after each bank but the last: three elements before it.
  const std::map<std::string, std::vector<int>> crossing = {
      {"1QN15", {0x7D, 0xED}}, {"1QC03", {0x7D, 0xED, 0x16D}}, {"1QP16", {0x1D, 0x3D}}, {"1QD04", {0xFD}}};
  for (const auto& [device, starts] : crossing) {
    for (int at : starts) {
      all.push_back({device, "across banks at " + std::to_string(at),
                     "[6] AS BYTE AT " + std::to_string(at) + " NON_BANKED", 6, 5, per_program.at(device)});
    }
  }
  // An array the compiler places over the end of bank 0.
  all.push_back({"1QC03", "of 120 placed by the compiler", "[120] AS BYTE", 120, 110, 200});
  // From the bytes every bank of 1QP16 shares into bank 0's own, and at the
  // top of its last bank.
  all.push_back({"1QP16", "across the shared bytes at 13", "[6] AS BYTE AT 13", 6, 5, 10});
  all.push_back({"1QP16", "at the top of bank 3", "[6] AS BYTE AT 122", 6, 5, 10});
  return all;
}

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

uint8_t Initial(long address) { return static_cast<uint8_t>(address * 37 + 11); }

struct Assignment {
  std::string line;
  int element;
  long value;
};

// Runs the assignments in programs of `per_program`, stopping at the label
// after each and comparing the array and the operands with the model.
void RunAssignments(KitTest& test, const Placement& p, const std::vector<Assignment>& list) {
  for (size_t first = 0; first < list.size(); first += p.per_program) {
    const size_t last = std::min(list.size(), first + p.per_program);
    Lines src = {"DEVICE " + p.device, "DIM T" + p.declaration, "DIM B AS BYTE", "DIM C AS BYTE", "DIM V AS WORD",
                 "DIM F AS BIT", "DIM I AS BYTE", "DIM J AS WORD", "DIM K AS BYTE",
                 "B = " + std::to_string(kB), "C = " + std::to_string(kC), "V = " + std::to_string(kV),
                 "F = " + std::to_string(kF), "I = " + std::to_string(p.far), "J = " + std::to_string(p.far),
                 "K = " + std::to_string(p.far - 3), "L0:"};
    for (size_t i = first; i < last; ++i) {
      src.push_back(list[i].line);
      src.push_back("L" + std::to_string(i - first + 1) + ":");
    }
    src.push_back("END");
    RunOptions options{.until = "L0"};
    options.setup = [](sim::Chip& chip) {
      for (const devices::RamRange& bank : chip.model().ram_banks)
        for (int a = bank.start; a <= bank.end; ++a) chip.Poke(a, Initial(a));
    };
    const ProgramRun run = RunProgram(test, src, options);
    const std::string where = p.device + ", array " + p.name;
    if (!run.Finished()) {
      ADD_FAILURE() << where << ": " << list[first].line << " ...\n" << run.Report();
      continue;
    }
    const std::map<std::string, long> ram = run.build.RamAddresses();
    std::vector<long> model(static_cast<size_t>(p.size));
    for (int e = 0; e < p.size; ++e) {
      const auto at = ram.find("_T#" + std::to_string(e));  // one-letter names take a '_'
      model[static_cast<size_t>(e)] = at != ram.end() ? Initial(at->second) : -1;
    }
    for (size_t i = first; i < last; ++i) {
      const Assignment& a = list[i];
      model[static_cast<size_t>(a.element)] = a.value & 255;
      const std::optional<uint32_t> at = run.build.LabelValue("L" + std::to_string(i - first + 1));
      const sim::RunResult r = run.chip->Run(1'000'000, {at.value_or(0)});
      if (!r.Reached()) {
        ADD_FAILURE() << where << ": " << a.line << " did not reach its label: " << r.Describe() << "\n"
                      << run.Report();
        break;
      }
      std::string wrong;
      for (int e = 0; e < p.size; ++e) {
        const long got = *run.Value("T#" + std::to_string(e));
        if (got != model[static_cast<size_t>(e)])
          wrong += "  T[" + std::to_string(e) + "]: expected " + std::to_string(model[static_cast<size_t>(e)]) +
                   ", got " + std::to_string(got) + "\n";
      }
      for (const auto& [name, value] : std::vector<std::pair<std::string, long>>{
               {"B", kB}, {"C", kC}, {"V", kV}, {"F", kF}, {"I", p.far}, {"J", p.far}, {"K", p.far - 3}}) {
        if (run.Value(name) != value) wrong += "  " + name + " changed to " + std::to_string(*run.Value(name)) + "\n";
      }
      if (!wrong.empty()) {
        ADD_FAILURE() << where << ": " << a.line << "\n" << wrong << run.Report();
        model = std::vector<long>(static_cast<size_t>(p.size));
        for (int e = 0; e < p.size; ++e) model[static_cast<size_t>(e)] = *run.Value("T#" + std::to_string(e));
      }
    }
  }
}

class ArrayRunTest : public ProgramTest, public ::testing::WithParamInterface<Placement> {};

TEST_P(ArrayRunTest, EveryValueThroughEveryIndex) {
  const Placement& p = GetParam();
  std::vector<Assignment> list;
  // Form by form, so that a program of the 12-bit core (whose library must
  // fit in 256 words, beside little RAM) holds the routines of few forms.
  for (const Form& form : Forms()) {
    if (form.roomy_only && p.device == "1QA01") continue;
    for (const Index& index : kIndexes) {
      const std::string text = Replace(index.text, "{N}", std::to_string(p.far));
      list.push_back({"T[" + text + "] = " + form.text, index.bit ? 1 : p.far, form.value});
    }
  }
  RunAssignments(*this, p, list);
}

// An element before MIN, MAX, REV or DIG inside a larger expression: the
// word takes the element's value, through every kind of index.
TEST_P(ArrayRunTest, ElementsBeforeAWordOperatorInsideExpressions) {
  const Placement& p = GetParam();
  // 1QA01 has no RAM beside the test's variables for the element's
  // temporary and the operator's work variables.
  if (p.device == "1QA01") return;
  constexpr long kElement = 123;
  const std::string far = std::to_string(p.far);
  std::vector<Assignment> list = {{"T[" + far + "] = " + std::to_string(kElement), p.far, kElement}};
  const std::vector<Form> forms = {
      {"1 + (T[{N}] DIG 1)", 1 + (kElement / 10) % 10},
      {"1 + (T[I] REV 4)", 1 + Reverse(kElement, 4)},
      {"(T[J] REV 3) * 2 + 1", Reverse(kElement, 3) * 2 + 1},
      {"100 + (T[K + 3] MIN 7)", 100 + std::min(kElement, 7L)},
      {"B + (T[I] MAX C)", kB + std::max(kElement, kC)},
      {"200 - (-T[I] DIG 0)", 200 - ((-kElement) & 0xFFFF) % 10},
      {"(T[I] DIG 2) + (T[{N}] REV 8)", kElement / 100 + Reverse(kElement, 8)},
  };
  for (const Form& form : forms) list.push_back({"T[0] = " + Replace(form.text, "{N}", far), 0, form.value});
  RunAssignments(*this, p, list);
}

// An index is any value: one with a word operator or a table, on either
// side of the assignment, in a table's index and in a condition.
TEST_P(ArrayRunTest, IndexesWithWordOperatorsAndTables) {
  const Placement& p = GetParam();
  // 1QA01 has no RAM beside the test's variables for the work variables.
  if (p.device == "1QA01") return;
  const std::string far = std::to_string(p.far);
  const std::vector<Assignment> list = {
      {"T[I MIN {N}] = 7", p.far, 7},
      {"T[0] = T[I MIN 250] + 1", 0, 8},
      {"T[LOOKUP 1, [0, {N}]] = 9", p.far, 9},
      {"T[0] = T[LOOKUP 1, [0, {N}]]", 0, 9},
      {"T[LOOKDOWN I, [0, {N}]] = 10", 1, 10},
      {"T[1] = T[LOOKUP 0, [{N}]] * 2 + 1", 1, 19},
      {"T[0] = LOOKUP T[I MIN {N}], [0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]", 0, 9},
      {"IF T[I MAX 2] = 9 THEN T[0] = 77", 0, 77},
      {"T[1 + (I MIN 0)] = T[0] - 1", 1, 76},
      {"T[I MIN {N}] = T[0] + T[1]", p.far, 153},
  };
  std::vector<Assignment> filled;
  for (Assignment a : list) {
    a.line = Replace(a.line, "{N}", far);
    filled.push_back(a);
  }
  RunAssignments(*this, p, filled);
}

// An element whose index calls a routine (ABS, MIN, a table) after MIN,
// MAX, REV or DIG, as DIG's digit, as the first operand of REV and DIG,
// as ABS's argument and as the place READ stores into: the routine of the
// index must not take the place where the other operand or the value
// waits, nor make the element more than a byte.
TEST_P(ArrayRunTest, ComputedIndexesBesideWaitingValues) {
  const Placement& p = GetParam();
  // 1QA01 has no RAM beside the test's variables for the work variables.
  if (p.device == "1QA01") return;
  constexpr long kElement = 2;
  // Each group starts a program of its own (the element set first): a
  // program of the 12-bit core holds few assignments.
  std::vector<std::vector<Assignment>> groups = {
      {
          {"T[{N}] = 2", p.far, kElement},
          {"T[0] = 50 MIN T[ABS I]", 0, kElement},
          {"T[0] = V MAX T[ABS I]", 0, kV},
          {"T[0] = -B MIN T[ABS I]", 0, kElement},
          {"T[0] = V DIG T[ABS I]", 0, (kV / 100) % 10},
          {"T[0] = DIG V, T[ABS I]", 0, (kV / 100) % 10},
          {"T[0] = C REV T[ABS I]", 0, Reverse(kC, kElement)},
          {"T[0] = 1 + (50 MIN T[ABS I])", 0, 1 + kElement},
          {"T[0] = 1 + (C REV T[I MIN {N}])", 0, 1 + Reverse(kC, kElement)},
      },
      {
          {"T[{N}] = 2", p.far, kElement},
          {"T[1] = T[LOOKUP 0, [{N}]] REV 2", 1, Reverse(kElement, 2)},
          {"T[1] = T[LOOKUP 1, [0, {N}]] DIG 0", 1, kElement},
      },
      // A lone element is a byte operand of ABS (254 reads as -2), whatever
      // its index.
      {
          {"T[{N}] = 254", p.far, 254},
          {"T[0] = ABS T[ABS I]", 0, 2},
          {"T[1] = ABS T[I MIN {N}]", 1, 2},
      },
  };
  // The 12-bit core has no DATA table.
  if (p.device != "1QP16") {
    groups.push_back({
        {"T[0] = 5", 0, 5},
        {"DATA 7, 8, 9", 0, 5},
        {"READ T[I MIN 250]", p.far, 7},
        {"READ T[ABS I]", p.far, 8},
        {"READ T[LOOKUP 0, [0]]", 0, 9},
    });
  }
  for (std::vector<Assignment>& list : groups) {
    for (Assignment& a : list) a.line = Replace(a.line, "{N}", std::to_string(p.far));
    RunAssignments(*this, p, list);
  }
}

// One value of a STR statement: a number, a text, or a copy of the byte
// array S (its first `length` elements; 0: as many as are left of T).
struct StrValue {
  enum Kind { Number, Text, Copy } kind;
  long number = 0;
  std::string text = {};
  int length = 0;
};

constexpr int kStrSourceSize = 6;
long StrSourceElement(int i) { return 40 + i; }

std::string StrLine(const std::vector<StrValue>& values) {
  std::string line = "STR T = ";
  for (size_t i = 0; i < values.size(); ++i) {
    const StrValue& v = values[i];
    if (i > 0) line += ", ";
    if (v.kind == StrValue::Number) line += std::to_string(v.number);
    if (v.kind == StrValue::Text) line += "\"" + v.text + "\"";
    if (v.kind == StrValue::Copy) line += "STR S" + (v.length > 0 ? "\\" + std::to_string(v.length) : "");
  }
  return line;
}

// The elements the values write, in order, each where the ones before end.
std::vector<long> StrModel(const std::vector<StrValue>& values, int size) {
  std::vector<long> written;
  for (const StrValue& v : values) {
    if (v.kind == StrValue::Number) written.push_back(v.number);
    if (v.kind == StrValue::Text)
      for (char c : v.text) written.push_back(c);
    if (v.kind == StrValue::Copy) {
      const int length = v.length > 0 ? v.length : size - static_cast<int>(written.size());
      for (int i = 0; i < length; ++i) written.push_back(StrSourceElement(i));
    }
  }
  return written;
}

// STR fills the array value by value, a copy of another array included:
// each value goes where the ones before it end.
TEST_P(ArrayRunTest, StrStatementPutsEachValueWhereTheOnesBeforeEnd) {
  const Placement& p = GetParam();
  if (p.device == "1QA01" || p.device == "1QP16") {
    // The 12-bit core has no STR statement: it is refused.
    const KitRun build = Build({"DEVICE " + p.device, "DIM T" + p.declaration, "STR T = 1, 2", "END"});
    EXPECT_TRUE(HasBlock(build.Lines(".TWE"), {"Error at Line [3]\tIn file [PROG.BAS]\t*** STR is not supported with "
                                               "12-bit devices! ***"}))
        << build.Dump();
    return;
  }
  using V = StrValue;
  const std::vector<std::vector<StrValue>> statements = {
      {{V::Number, 1}, {V::Number, 2}, {V::Copy, 0, "", 2}, {V::Number, 4}},
      {{V::Copy, 0, "", 3}, {V::Text, 0, "ab"}, {V::Number, 9}},
      {{V::Copy, 0, "", 1}, {V::Copy, 0, "", 2}, {V::Copy, 0, "", 3}},
      {{V::Number, 8}, {V::Text, 0, "z"}, {V::Copy, 0, "", 4}},
      {{V::Copy, 0, "", 6}},
  };
  std::vector<std::vector<StrValue>> fitting;
  for (const auto& values : statements)
    if (StrModel(values, p.size).size() <= static_cast<size_t>(p.size)) fitting.push_back(values);
  if (p.size == kStrSourceSize) {
    // Without a length the copy fills the rest of T.
    fitting.push_back({{V::Number, 7}, {V::Copy}});
    fitting.push_back({{V::Copy}});
  }
  Lines src = {"DEVICE " + p.device, "DIM T" + p.declaration, "DIM S[" + std::to_string(kStrSourceSize) + "] AS BYTE"};
  for (int i = 0; i < kStrSourceSize; ++i)
    src.push_back("S[" + std::to_string(i) + "] = " + std::to_string(StrSourceElement(i)));
  src.push_back("L0:");
  for (size_t i = 0; i < fitting.size(); ++i) {
    src.push_back(StrLine(fitting[i]));
    src.push_back("L" + std::to_string(i + 1) + ":");
  }
  src.push_back("END");
  RunOptions options{.until = "L0"};
  options.setup = [](sim::Chip& chip) {
    for (const devices::RamRange& bank : chip.model().ram_banks)
      for (int a = bank.start; a <= bank.end; ++a) chip.Poke(a, Initial(a));
  };
  const ProgramRun run = RunProgram(*this, src, options);
  ASSERT_TRUE(run.Finished()) << run.Report();
  const std::map<std::string, long> ram = run.build.RamAddresses();
  std::vector<long> model(static_cast<size_t>(p.size));
  for (int e = 0; e < p.size; ++e) model[static_cast<size_t>(e)] = Initial(ram.at("_T#" + std::to_string(e)));
  for (size_t i = 0; i < fitting.size(); ++i) {
    const std::vector<long> written = StrModel(fitting[i], p.size);
    std::copy(written.begin(), written.end(), model.begin());
    const sim::RunResult r = run.chip->Run(1'000'000, {run.build.LabelValue("L" + std::to_string(i + 1)).value_or(0)});
    ASSERT_TRUE(r.Reached()) << StrLine(fitting[i]) << ": " << r.Describe() << "\n" << run.Report();
    for (int e = 0; e < p.size; ++e)
      EXPECT_EQ(run.Value("T#" + std::to_string(e)), model[static_cast<size_t>(e)])
          << p.device << ", array " << p.name << ": " << StrLine(fitting[i]) << ", element " << e;
  }
  EXPECT_TRUE(run.WroteOnlyMappedRam());
}

std::string PlacementName(const ::testing::TestParamInfo<Placement>& info) {
  std::string name = info.param.device + "_" + info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(Placements, ArrayRunTest, ::testing::ValuesIn(Placements()), PlacementName);

}  // namespace

namespace {

// The refusal of variables placed with AT that leave bank 0 too little room
// for the library's work bytes, at the line of the first of them.
std::string Bank0Refusal(const std::string& device, int line) {
  return "Error at Line [" + std::to_string(line) + "]\tIn file [PROG.BAS]\t\t*** Too Many Variables placed in bank 0: "
         "the " + device + "'s library routines keep their work variables in bank 0, and the variables placed with AT "
         "leave too little room there! ***";
}

// Arrays at fixed addresses end inside the RAM they start in (or go on
// past the gaps with NON_BANKED), and variables the compiler places end
// inside the device's RAM: otherwise the build says so.
struct PlaceRow {
  std::string device;
  Lines declarations;
  std::string error;  // the report's line, "" for a build that succeeds
};


class ArrayPlacementTest : public ProgramTest {
 protected:
  // A program (its lines after the DEVICE line) filled to the last byte of
  // the device's RAM with bytes of padding Q0, Q1 ... declared where its
  // lines say "PAD" (in turn, where several do). It then builds with every
  // byte used, runs to its end with the values expected, and one byte more,
  // declared last, is refused for the RAM; `copies` is what the refusal
  // says of an interrupt handler's copies. With `settles_at_once` the
  // padding is what the report of the program without it leaves free, and
  // the byte more is refused at its own line. Otherwise the padding is what
  // the builds with it come to (the bytes move variables into banks whose
  // code needs other work bytes), and the refusal may come at a statement
  // whose work byte found no room before the byte more was declared.
  void ExpectFillsTheRam(const std::string& device, const Lines& program,
                         const std::vector<std::pair<std::string, long>>& expected, const std::string& copies = "",
                         bool settles_at_once = true) {
    const devices::DeviceModel* model = devices::FindDeviceModel(device);
    ASSERT_NE(model, nullptr) << device;
    const int ram = model->ram_bytes;
    auto source = [&](int pads, bool one_more = false) {
      Lines src = {"DEVICE " + device};
      const auto places = static_cast<int>(std::count(program.begin(), program.end(), "PAD"));
      int place = 0;
      for (const std::string& line : program) {
        if (line != "PAD") {
          src.push_back(line);
          continue;
        }
        for (int k = place++; k < pads; k += places) src.push_back("DIM Q" + std::to_string(k) + " AS BYTE");
      }
      if (one_more) src.push_back("DIM Q" + std::to_string(pads) + " AS BYTE");
      return src;
    };
    const KitRun probe = Build(source(0));
    ASSERT_TRUE(probe.ReportSaysSuccess()) << probe.Dump();
    const std::string summary = probe.Lines(".TWE")[0];
    int pads = ram - ReportedRamUsed(probe);
    ASSERT_GT(pads, 0);
    for (int builds = 0;; ++builds) {
      ASSERT_LT(builds, 8) << "the builds come to no end of the RAM";
      EXPECT_TRUE(builds == 0 || !settles_at_once) << "the report of the program without the padding left "
                                                   << ram - ReportedRamUsed(probe) << " bytes, the builds " << pads;
      const KitRun filled = Build(source(pads));
      ASSERT_TRUE(filled.ReportSaysSuccess()) << filled.Dump();
      if (const int used = ReportedRamUsed(filled); used < ram) {
        pads += ram - used;
      } else if (Build(source(pads, true)).ReportSaysSuccess()) {
        ++pads;
      } else {
        break;
      }
    }
    const ProgramRun run = Run(source(pads));
    ASSERT_TRUE(run.Finished()) << run.Report();
    // The report names the device as its first field does (1QF06 for 1QF06_USB).
    const std::string named = summary.substr(0, summary.find(','));
    EXPECT_EQ(run.build.Lines(".TWE")[0],
              named + "," + std::to_string(ReportedCodeSize(run.build)) + "," + std::to_string(ram) + ",");
    EXPECT_TRUE(run.Holds(expected)) << run.Report();
    EXPECT_TRUE(run.WroteOnlyMappedRam());
    const Lines over = source(pads, true);
    const KitRun refused = Build(over);
    // The warnings of the build (an array over the end of bank 2) aside, the
    // report is that one error.
    Lines report = refused.Lines(".TWE");
    std::erase_if(report, [](const std::string& line) { return line.rfind("\tWarning!\t", 0) == 0; });
    auto refusal = [&](std::size_t line, const std::string& name) {
      return Lines{"ERROR", "Error at Line [" + std::to_string(line) +
                                "]\tIn file [PROG.BAS]\t\t*** Too Many Variables used for this device: the " + device +
                                " has " + std::to_string(ram) + " bytes of RAM, and none is left for " + name + copies +
                                "! ***"};
    };
    std::smatch at;
    if (!settles_at_once && report.size() == 2 &&
        std::regex_search(report[1], at, std::regex(R"(^Error at Line \[(\d+)\].*none is left for ([A-Z0-9@_]+))")) &&
        at[2] != "Q" + std::to_string(pads)) {
      // A work byte of a statement's code.
      const std::size_t line = std::stoul(at[1]);
      ASSERT_TRUE(line >= 2 && line <= over.size()) << Visible(report);
      EXPECT_EQ(over[line - 1].rfind("DIM ", 0), std::string::npos) << Visible(report);
      EXPECT_EQ(report, refusal(line, at[2]));
    } else {
      EXPECT_EQ(report, refusal(over.size(), "Q" + std::to_string(pads)));
    }
    EXPECT_EQ(refused.result.exit_code, 1);
    EXPECT_FALSE(refused.Exists(".HEX"));
  }
};

TEST_F(ArrayPlacementTest, FixedArraysAndVariablesStayInTheRam) {
  const std::vector<PlaceRow> rows = {
      {"1QC03", {"DIM BIG[10] AS BYTE AT 120"},
       "*** ARRAY 'BIG' AT 120 to 129 runs past the end of RAM bank 0 at 127 (NON_BANKED lets it go on in the next "
       "bank)! ***"},
      {"1QC03", {"DIM BIG[8] AS BYTE AT 120"}, ""},
      {"1QC03", {"DIM BIG[10] AS BYTE AT 490 NON_BANKED"},
       "*** ARRAY 'BIG' AT 490 to 499 runs past the end of the RAM! ***"},
      {"1QP16", {"DIM BIG[6] AS BYTE AT 29"},
       "*** ARRAY 'BIG' AT 29 to 34 runs past the end of RAM bank 0 at 31 (NON_BANKED lets it go on in the next "
       "bank)! ***"},
      {"1QD04", {"DIM BIG[10] AS BYTE AT 250"}, ""},
      {"1QD04", {"DIM BIG[10] AS BYTE AT 1530"},
       "*** ARRAY 'BIG' AT 1530 to 1539 runs past the end of RAM bank 5 at 1535! ***"},
      {"1QC03", {"ON_INTERRUPT GOTO ISR", "DIM BIG[10] AS BYTE AT 282"},
       "*** ARRAY 'BIG' AT 282 to 291 covers the byte an interrupt keeps for W (WSAVE2) at 288! ***"},
      // A BYTE, WORD or LONG placed AT an address lies in one bank's RAM and
      // off the interrupt's W bytes, as an array does.
      {"1QC03", {"DIM W AS WORD AT 127"}, "*** WORD 'W' AT 127 to 128 runs past the end of RAM bank 0 at 127! ***"},
      {"1QC03", {"DIM W AS WORD AT 126"}, ""},
      {"1QB02", {"DIM W AS WORD AT 79"}, "*** WORD 'W' AT 79 to 80 runs past the end of RAM bank 0 at 79! ***"},
      {"RQN13", {"DIM L AS LONG AT 94"}, "*** LONG 'L' AT 94 to 96 runs past the end of RAM bank 0 at 95! ***"},
      {"1QN15", {"DIM L AS LONG AT 238"}, "*** LONG 'L' AT 238 to 240 runs past the end of RAM bank 1 at 239! ***"},
      {"1QA01", {"DIM W AS WORD AT 31"}, "*** WORD 'W' AT 31 to 32 runs past the end of RAM bank 0 at 31! ***"},
      {"1QP16", {"DIM W AS WORD AT 63"}, "*** WORD 'W' AT 63 to 64 runs past the end of RAM bank 1 at 63! ***"},
      {"1QD04", {"DIM L AS LONG AT 1534"}, "*** LONG 'L' AT 1534 to 1536 runs past the end of RAM bank 5 at 1535! ***"},
      {"1QD04", {"DIM L AS LONG AT 254"}, ""},
      {"1QB02", {"DIM X AS BYTE AT 6"}, "*** BYTE 'X' AT 6 lies outside the general-purpose RAM, on registers! ***"},
      // An array placed past every RAM bank, where no register is, is refused
      // as a variable there is; one that starts on a register names the
      // registers on purpose.
      {"1QB02", {"DIM AR[5] AT 300"},
       "Error at Line [2]\tIn file [PROG.BAS]\t\t*** ARRAY 'AR' AT 300 to 304 lies outside the general-purpose RAM, "
       "where the device has neither RAM nor a register! ***"},
      {"1QC03", {"DIM AR[5] AT 600"},
       "*** ARRAY 'AR' AT 600 to 604 lies outside the general-purpose RAM, where the device has neither RAM nor a "
       "register! ***"},
      {"1QD04", {"DIM AR[5] AT 5000"},
       "*** ARRAY 'AR' AT 5000 to 5004 lies outside the general-purpose RAM, where the device has neither RAM nor a "
       "register! ***"},
      {"1QB02", {"DIM X AS BYTE AT 300"},
       "*** BYTE 'X' AT 300 lies outside the general-purpose RAM, where the device has neither RAM nor a register! ***"},
      {"1QB02", {"DIM PORTS[2] AT 5"}, ""},
      {"1QD04", {"DIM PORTS[2] AT 3968"}, ""},
      {"1QC03", {"DIM W AS WORD AT 31"}, "*** WORD 'W' AT 31 to 32 lies outside the general-purpose RAM, on registers! ***"},
      {"1QC03", {"ON_INTERRUPT GOTO ISR", "DIM X AS BYTE AT 288"},
       "*** BYTE 'X' AT 288 covers the byte an interrupt keeps for W (WSAVE2) at 288! ***"},
      {"1QN15", {"ON_INTERRUPT GOTO ISR", "DIM W AS WORD AT 159"},
       "*** WORD 'W' AT 159 to 160 lies outside the general-purpose RAM, on registers! ***"},
      {"1QN15", {"ON_INTERRUPT GOTO ISR", "DIM W AS WORD AT 160"},
       "*** WORD 'W' AT 160 to 161 covers the byte an interrupt keeps for W (WSAVE1) at 160! ***"},
      {"1QB02", {"ON_INTERRUPT GOTO ISR", "DIM X AS BYTE AT 12"},
       "*** BYTE 'X' AT 12 covers the byte an interrupt keeps for W (WSAVE) at 12! ***"},
      {"1QC03", {"ON_INTERRUPT GOTO ISR", "DIM X AS BYTE AT 289"}, ""},
      // Arrays that do not fit before a variable at a fixed address go
      // past it, and the bytes they leave unused run the RAM out early.
      {"1QN15", {"DIM H0 AS BYTE AT 127", "DIM H1 AS BYTE AT 239", "DIM P0[50] AS BYTE", "DIM P1[50] AS BYTE",
                 "DIM P2[50] AS BYTE"},
       "Error at Line [6]\tIn file [PROG.BAS]\t\t*** Too Many Variables used for this device: the 1QN15 has 224 "
       "bytes of RAM, and none is left for P2! ***"},
  };
  for (const PlaceRow& row : rows) {
    Lines src = {"DEVICE " + row.device};
    src.insert(src.end(), row.declarations.begin(), row.declarations.end());
    src.insert(src.end(), {"END", "ISR:"});
    if (row.device != "1QD04") src.push_back("CONTEXT RESTORE");
    const KitRun run = Build(src);
    const std::string what = row.device + ": " + row.declarations.back();
    if (row.error.empty()) {
      EXPECT_TRUE(run.ReportSaysSuccess()) << what << "\n" << run.Dump();
      continue;
    }
    EXPECT_FALSE(run.ReportSaysSuccess()) << what;
    EXPECT_FALSE(run.Exists(".HEX")) << what;
    bool found = false;
    for (const std::string& line : run.Lines(".TWE")) found = found || line.find(row.error) != std::string::npos;
    EXPECT_TRUE(found) << what << ": no line with\n" << row.error << "\n" << run.Dump();
  }
}

// A WORD and a LONG placed at the last bytes of a bank hold their values
// there and write nothing else (12-bit: no LONG).
TEST_F(ArrayPlacementTest, PlacedVariablesAtTheEndOfABank) {
  struct Row {
    const char* device;
    int end;  // the last byte of a bank's RAM
  };
  for (const Row& row : {Row{"1QA01", 31}, Row{"1QP16", 63}, Row{"1QB02", 79}, Row{"RQN13", 95}, Row{"1QN15", 239},
                         Row{"1QC03", 127}, Row{"1QD04", 1535}}) {
    const bool core12 = std::string(row.device).rfind("1QA", 0) == 0 || std::string(row.device) == "1QP16";
    Lines src = {std::string("DEVICE ") + row.device, "DIM W AS WORD AT " + std::to_string(row.end - 1), "W = 1234"};
    if (!core12) src.insert(src.end(), {"DIM L AS LONG AT " + std::to_string(row.end - 4), "L = 70000"});
    src.push_back("END");
    const ProgramRun run = Run(src);
    std::vector<std::pair<std::string, long>> want = {{"W", 1234}};
    if (!core12) want.push_back({"L", 70000});
    EXPECT_TRUE(run.Holds(want)) << row.device;
    EXPECT_TRUE(run.WroteOnlyMappedRam()) << row.device;
  }
}

// A word or an array that the compiler lets run over the end of a bank goes
// on at the next bank's first byte: where that byte holds a variable placed
// with AT, the word or array goes after it whole. The padding leaves the
// bank's last byte (its last two for the array) to them.
TEST_F(ArrayPlacementTest, AVariableOverTheEndOfABankLeavesAPlacedOneAlone) {
  struct Row {
    const char* device;
    int end, next;  // a bank's last RAM byte, the next bank's first
  };
  auto program = [](const Row& row, int pad, bool array) {
    Lines src = {std::string("DEVICE ") + row.device, "DIM XF AS BYTE AT " + std::to_string(row.next),
                 "DIM XP[" + std::to_string(pad) + "] AS BYTE", array ? "DIM XA[3] AS BYTE" : "DIM XW AS WORD", "XF = 99"};
    if (array) src.insert(src.end(), {"XA[0] = 1", "XA[1] = 2", "XA[2] = 3"});
    else src.push_back("XW = 1234");
    src.push_back("END");
    return src;
  };
  for (const Row& row : {Row{"1QP16", 0x1F, 0x30}, Row{"1QP16", 0x3F, 0x50}, Row{"1QN15", 0x7F, 0xA0},
                         Row{"1QN15", 0xEF, 0x120}, Row{"1QC03", 0x7F, 0xA0}}) {
    // Where the padding starts, then the RAM bytes from there to the end.
    const KitRun probe = Build(program(row, 1, false));
    const std::map<std::string, long> ram = probe.RamAddresses();
    ASSERT_TRUE(ram.count("XP")) << probe.Dump();
    const devices::DeviceModel* model = devices::FindDeviceModel(row.device);
    ASSERT_NE(model, nullptr);
    int bytes = 0;
    for (const devices::RamRange& bank : model->ram_banks)
      for (int a = bank.start; a <= bank.end; ++a) bytes += a >= ram.at("XP") && a <= row.end ? 1 : 0;
    for (const bool array : {false, true}) {
      const std::string what = std::string(row.device) + (array ? ", an array" : ", a word") + " over " + std::to_string(row.end);
      const int pad = bytes - (array ? 2 : 1);
      const ProgramRun run = Run(program(row, pad, array));
      const std::map<std::string, long> at = run.build.RamAddresses();
      const std::string last_pad = "XP#" + std::to_string(pad - 1);
      EXPECT_EQ(at.count(last_pad) ? at.at(last_pad) : -1, row.end - (array ? 2 : 1)) << what;
      std::vector<std::pair<std::string, long>> want = {{"XF", 99}};
      if (array) want.insert(want.end(), {{"XA#0", 1}, {"XA#1", 2}, {"XA#2", 3}});
      else want.push_back({"XW", 1234});
      EXPECT_TRUE(run.Holds(want)) << what;
    }
  }
}

// The library's routines reach their work bytes with bank 0 selected:
// where variables placed with AT leave bank 0 (and the bytes every bank
// shares) too little room for them, the build is refused at the first such
// variable, since work bytes in another bank would be other variables to
// the routines (a multiplication cleared XA1[2]). With room left the same
// statements compute.
TEST_F(ArrayPlacementTest, PlacedVariablesThatLeaveBankZeroNoRoomForTheWorkBytesAreRefused) {
  struct Row {
    const char* device;
    Lines placed;
    bool fits;
  };
  const Row rows[] = {
      {"1QP16", {"DIM XA1[6] AS BYTE AT 15", "DIM XA0[6] AS BYTE AT 26"}, false},
      {"1QP16", {"DIM XA0[6] AS BYTE AT 26", "DIM XA1[6] AS BYTE AT 48"}, true},
      {"1QC03", {"DIM XA0[80] AS BYTE AT 32", "DIM XA1[16] AS BYTE AT 112"}, false},
      {"1QC03", {"DIM XA0[80] AS BYTE AT 32", "DIM XA1[4] AS BYTE AT 124"}, true},
      {"1QN15", {"DIM XA0[80] AS BYTE AT 32", "DIM XA1[16] AS BYTE AT 112"}, false},
  };
  for (const Row& row : rows) {
    Lines src = {std::string("DEVICE ") + row.device};
    src.insert(src.end(), row.placed.begin(), row.placed.end());
    src.insert(src.end(), {"DIM XW0 AS WORD", "DIM XW1 AS WORD", "DIM XW2 AS WORD", "DIM XW3 AS WORD",
                           "DIM XI0 AS BYTE", "XA0[0] = 41", "XA0[5] = 42", "XA1[2] = 43", "XW0 = 300", "XI0 = 7",
                           "XW1 = XW0 * XI0", "XW2 = XW1 / XI0", "XW3 = XW1 ** 40", "END"});
    const std::string what = std::string(row.device) + ": " + row.placed.back();
    if (!row.fits) {
      const KitRun run = Build(src);
      EXPECT_FALSE(run.ReportSaysSuccess()) << what;
      EXPECT_FALSE(run.Exists(".HEX")) << what;
      const std::string error = Bank0Refusal(row.device, 2);
      const std::vector<std::string> report = run.Lines(".TWE");
      EXPECT_TRUE(std::find(report.begin(), report.end(), error) != report.end()) << what << "\n" << run.Dump();
      continue;
    }
    const ProgramRun run = Run(src);
    EXPECT_TRUE(run.Holds({{"XA0#0", 41}, {"XA0#5", 42}, {"XA1#2", 43}, {"XW1", 2100}, {"XW2", 300}, {"XW3", 1}}))
        << what;
    EXPECT_TRUE(run.WroteOnlyMappedRam()) << what;
  }
}

// An array placed with AT that leaves an odd number of bank 0's bytes: a
// work word no longer fits whole in what is left, and the refusal is the
// same as for the even sizes, at the array (it was once told as a full RAM
// at the statement that first needed the word, though the RAM was far from
// full). One byte of the array fewer leaves room, and the statements
// compute.
TEST_F(ArrayPlacementTest, AnOddRoomLeftInBankZeroIsRefusedAtThePlacedArray) {
  struct Row {
    const char* device;
    int size;
    int at;
    bool fits;
  };
  const Row rows[] = {{"1QP16", 10, 16, true},  {"1QP16", 11, 16, false}, {"1QP16", 13, 16, false},
                      {"1QC03", 87, 32, true},  {"1QC03", 89, 32, false}, {"1QC03", 91, 32, false},
                      {"1QC03", 95, 32, false}, {"1QN15", 87, 32, true},  {"1QN15", 93, 32, false}};
  for (const Row& row : rows) {
    const Lines src = {std::string("DEVICE ") + row.device,
                       "DIM BIG[" + std::to_string(row.size) + "] AS BYTE AT " + std::to_string(row.at),
                       "DIM W1 AS WORD", "DIM W2 AS WORD", "DIM W3 AS WORD", "DIM B1 AS BYTE", "DIM W4 AS WORD",
                       "W1 = 300", "W2 = W1 * 7", "W3 = W2 / 5", "W4 = SQR W3", "B1 = 9",
                       "BIG[" + std::to_string(row.size - 1) + "] = B1", "END"};
    const std::string what = std::string(row.device) + ": " + src[1];
    if (row.fits) {
      const ProgramRun run = Run(src);
      EXPECT_TRUE(run.Holds({{"W2", 2100}, {"W3", 420}, {"W4", 20}, {"BIG#" + std::to_string(row.size - 1), 9}}))
          << what;
      EXPECT_TRUE(run.WroteOnlyMappedRam()) << what;
      continue;
    }
    EXPECT_TRUE(FailsWith(Build(src), "ERROR", {Bank0Refusal(row.device, 2)})) << what;
  }
}

// Variables the program declares SYSTEM are its own, reached by its
// statements with their bank selected: they need no room in bank 0 beside
// the arrays placed there, where only the library's work bytes must lie
// (they were refused as if they were work bytes, or took bank 0's room from
// them). One byte more of the array than the work bytes leave is refused.
TEST_F(ArrayPlacementTest, SystemVariablesNeedNoRoomInBankZero) {
  struct Row {
    const char* device;
    int size;
    int at;
    bool library;  // a multiplication and a division
    bool fits;
  };
  const Row rows[] = {{"1QC03", 96, 32, false, true}, {"1QC03", 87, 32, true, true}, {"1QC03", 88, 32, true, false},
                      {"1QN15", 96, 32, false, true}, {"1QP16", 16, 16, false, true}, {"1QP16", 11, 21, true, true},
                      {"1QP16", 12, 20, true, false}};
  for (const Row& row : rows) {
    const std::string last = "BIG[" + std::to_string(row.size - 1) + "]";
    Lines src = {std::string("DEVICE ") + row.device, "DIM S1 AS BYTE SYSTEM", "DIM S2 AS WORD SYSTEM",
                 "DIM BIG[" + std::to_string(row.size) + "] AS BYTE AT " + std::to_string(row.at), "DIM W1 AS WORD",
                 "DIM W2 AS WORD", "W1 = 300", "S1 = 7"};
    if (row.library) {
      src.insert(src.end(), {"W2 = W1 * S1", "S2 = W2 / 5"});
    } else {
      src.insert(src.end(), {"W2 = W1 + S1", "S2 = W2 - 5"});
    }
    src.insert(src.end(), {last + " = S1", "BIG[0] = S2.LOWBYTE", "W1 = S2", "END"});
    const std::string what = std::string(row.device) + ": " + src[3];
    if (!row.fits) {
      EXPECT_TRUE(FailsWith(Build(src), "ERROR", {Bank0Refusal(row.device, 4)})) << what;
      continue;
    }
    const long s2 = row.library ? 300 * 7 / 5 : 300 + 7 - 5;
    const ProgramRun run = Run(src);
    EXPECT_TRUE(run.Holds({{"W1", s2}, {"BIG#" + std::to_string(row.size - 1), 7}, {"BIG#0", s2 & 0xFF}})) << what;
    EXPECT_TRUE(run.WroteOnlyMappedRam()) << what;
  }
}

// A variable placed with AT takes RAM only where it lies in RAM and no
// other placed variable holds its bytes: an array that names registers, and
// a byte placed on a word's low byte, leave the RAM to the rest (they were
// counted as RAM, and the program refused with bytes to spare). The RAM
// used to its last byte builds and runs; one byte more is refused at the
// variable that does not fit.
TEST_F(ArrayPlacementTest, PlacedVariablesCountOnlyTheRamTheyTake) {
  struct Row {
    Lines placed;
    int size;  // of P, which with W1 fills the RAM
    Lines statements;
    std::vector<std::pair<std::string, long>> expected;
  };
  const std::vector<Row> rows = {
      {{"DIM R[2] AS BYTE AT 8"}, 66, {"W1 = 1000", "EEADR = 0", "R[1] = 9", "P[65] = EEADR"},
       {{"P#65", 9}, {"W1", 1000}}},
      {{"DIM A AS WORD AT $4E", "DIM B AS BYTE AT $4E"}, 64, {"W1 = 1000", "A = 300", "P[63] = B"},
       {{"P#63", 44}, {"A", 300}}},
  };
  for (const Row& row : rows) {
    auto source = [&](int size) {
      Lines src = {"DEVICE 1QB02"};
      src.insert(src.end(), row.placed.begin(), row.placed.end());
      src.insert(src.end(), {"DIM P[" + std::to_string(size) + "] AS BYTE", "DIM W1 AS WORD"});
      src.insert(src.end(), row.statements.begin(), row.statements.end());
      src.push_back("END");
      return src;
    };
    const ProgramRun run = Run(source(row.size));
    EXPECT_TRUE(run.Holds(row.expected)) << row.placed.front();
    EXPECT_EQ(run.build.Lines(".TWE")[0], "1QB02," + std::to_string(ReportedCodeSize(run.build)) + ",68,");
    EXPECT_TRUE(FailsWith(Build(source(row.size + 1)), "ERROR",
                          {"Error at Line [" + std::to_string(row.placed.size() + 3) +
                           "]\tIn file [PROG.BAS]\t\t*** Too Many Variables used for this device: the 1QB02 has 68 "
                           "bytes of RAM, and none is left for W1! ***"}))
        << row.placed.front();
  }
}

// A program is refused for its RAM only where its layout does not fit. The
// RAM the report leaves is filled to its last byte with bytes declared
// last, the program computes, and one byte more is refused at its line.
// - An array too long for the rest of bank 0 leaves bytes there; the plain
//   variables that run past the RAM take them, the others keep their banks
//   (the first plain variables after the gap once moved into it: an index
//   in bank 0 beside its array in bank 2 needed two work bytes more, and
//   the program was refused with room left).
// - Pass 3 compiles a statement with what it knows then, and its code may
//   need work bytes that the final code does not; the bytes it took for
//   nothing refused the program six bytes before the RAM was full.
TEST_F(ArrayPlacementTest, ProgramsFillTheRamToItsLastByte) {
  struct Row {
    std::string name;
    Lines program;  // after the DEVICE line, without END
    std::vector<std::pair<std::string, long>> expected;
  };
  const std::vector<Row> rows = {
      {"the bytes an array leaves",
       {"DIM P0[16] AS BYTE", "DIM P1[16] AS BYTE", "DIM P2[7] AS BYTE", "DIM W0 AS WORD", "DIM F0 AS BIT",
        "DIM P3[16] AS BYTE", "DIM P4[16] AS BYTE", "DIM P5[11] AS BYTE", "DIM L0 AS LONG", "DIM P6[16] AS BYTE",
        "DIM P7[2] AS BYTE", "DIM A0[2] AS BYTE AT 160", "DIM C0 AS BYTE", "DIM D0 AS WORD SYSTEM", "DIM I0 AS BYTE",
        "DIM D1 AS WORD", "DIM P8[16] AS BYTE", "DIM P9[10] AS BYTE", "DIM A1[8] AS BYTE", "DIM Z0[3] AS BYTE",
        "I0 = 2", "D1 = 0", "A1[2] = 0", "IF 1 >= 1 AND DCD A1[I0] >= 1 ** D1 THEN", "  C0 = 7", "ELSE",
        "  A0[0] = 1 + 1 */ (1 * (I0 // 0))", "ENDIF", "P0[0] = 1", "Z0[2] = 3"},
       {{"C0", 7}, {"I0", 2}, {"P0#0", 1}, {"Z0#2", 3}}},
      {"the work bytes pass 3 took for nothing",
       {"DIM C0 AS BYTE", "DIM F2 AS BIT", "DIM P1[15] AS BYTE", "DIM B0 AS BYTE", "DIM C1 AS BYTE", "DIM L1 AS LONG",
        "DIM A1[7] AS BYTE", "DIM W0 AS WORD", "DIM P2[40] AS BYTE", "DIM D0 AS WORD", "DIM D1 AS WORD",
        "DIM P0[36] AS BYTE", "DIM B1 AS BYTE", "DIM P3[62] AS BYTE", "DIM I0 AS BYTE", "DIM A0[2] AS BYTE",
        "A0[1 MIN 0] = 1 MAX 1", "B1 = 5"},
       {{"A0#0", 1}, {"B1", 5}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Lines program = row.program;
    program.insert(program.end(), {"END", "PAD"});
    ExpectFillsTheRam("1QN15", program, row.expected);
  }
}

// Variables fill the RAM to its last byte whatever the order of their
// declarations: the single bytes, words and LONGs declared before the
// arrays (the padding among them), between them and after them leave the
// arrays the room they need beside arrays placed with AT, SYSTEM variables
// and the save bytes of an interrupt handler of either kind. (Laid out in
// the order they were declared, the bytes before the arrays pushed an array
// past a placed one, or past the interrupt's W byte in a bank, and the
// program was refused with the RAM the bytes after the arrays would have
// used; with the bytes declared after the arrays it built.)
TEST_F(ArrayPlacementTest, VariablesFillTheRamWhateverTheOrderOfTheirDeclarations) {
  struct Row {
    std::string device;
    Lines program;  // after the DEVICE line; "PAD" where padding goes
    std::vector<std::pair<std::string, long>> expected;
    std::string copies = "";  // what a refusal says of a handler's copies
  };
  // The 16-bit low-priority handler's entry keeps W, STATUS and BSR.
  const std::string three_copies = " (the interrupt handler's copies of the work variables it can change take 3 bytes)";
  const std::vector<Row> rows = {
      {"1QG07",
       {"DIM X0 AS BYTE", "DIM AT0[8] AS BYTE AT $A0", "PAD", "DIM W0 AS WORD", "DIM A0[88] AS BYTE, A1[80] AS BYTE",
        "DIM IX AS BYTE", "X0 = 1", "W0 = 1000", "AT0[7] = 8", "IX = 40", "A0[0] = 2", "A0[87] = 3", "A0[IX] = 4",
        "A1[0] = 5", "A1[79] = 6", "A1[IX] = 7", "END"},
       {{"X0", 1}, {"W0", 1000}, {"AT0#7", 8}, {"A0#0", 2}, {"A0#87", 3}, {"A0#40", 4}, {"A1#0", 5}, {"A1#79", 6},
        {"A1#40", 7}}},
      {"1QK10",
       {"DIM L0 AS LONG", "PAD", "DIM W0 AS WORD", "DIM AT0[4] AS BYTE AT $1EC", "PAD", "DIM A0[90] AS BYTE",
        "DIM S0 AS WORD SYSTEM", "DIM A1[79] AS BYTE", "DIM A2[64] AS BYTE", "DIM IX AS BYTE", "DIM CNT AS BYTE",
        "ON_INTERRUPT GOTO HND", "L0 = 70000", "W0 = 1000", "S0 = 513", "IX = 50", "A0[0] = 2", "A0[89] = 3",
        "A0[IX] = 4", "A1[0] = 5", "A1[78] = 6", "A1[IX] = 7", "A2[63] = 8", "A2[IX] = 9", "AT0[3] = 10", "END",
        "HND:", "  CNT = CNT + 1", "  CONTEXT RESTORE"},
       {{"L0", 70000}, {"W0", 1000}, {"S0", 513}, {"A0#0", 2}, {"A0#89", 3}, {"A0#50", 4}, {"A1#0", 5},
        {"A1#78", 6}, {"A1#50", 7}, {"A2#63", 8}, {"A2#50", 9}, {"AT0#3", 10}}},
      {"1QF06_USB",
       {"DIM L0 AS LONG", "PAD", "DIM W0 AS WORD", "DIM Z[8] AS BYTE AT $300", "PAD", "DIM A0[256] AS BYTE",
        "DIM A1[256] AS BYTE", "DIM A2[256] AS BYTE", "DIM B0 AS BYTE", "DIM A3[256] AS BYTE", "DIM A4[256] AS BYTE",
        "DIM A5[256] AS BYTE", "DIM A6[240] AS BYTE", "DIM IX AS BYTE", "DIM CNT AS BYTE", "ON_INTERRUPT GOTO HIH",
        "ON_LOW_INTERRUPT GOTO LOH", "L0 = 100000", "W0 = 54321", "B0 = 9", "IX = 200", "A0[0] = 1", "A0[255] = 2",
        "A1[IX] = 3", "A2[255] = 4", "A3[IX] = 5", "A4[0] = 6", "A5[255] = 7", "A6[239] = 8", "A6[IX] = 9",
        "Z[7] = 10", "END", "HIH:", "  INC CNT", "  RETFIE", "LOH:", "  DEC CNT", "  RETFIE"},
       {{"L0", 100000}, {"W0", 54321}, {"B0", 9}, {"A0#0", 1}, {"A0#255", 2}, {"A1#200", 3}, {"A2#255", 4},
        {"A3#200", 5}, {"A4#0", 6}, {"A5#255", 7}, {"A6#239", 8}, {"A6#200", 9}, {"Z#7", 10}},
       three_copies},
      {"1QA01",
       {"DIM W0 AS WORD", "PAD", "DIM Z[2] AS BYTE AT $16", "DIM A0[6] AS BYTE", "DIM B0 AS BYTE", "DIM A1[4] AS BYTE",
        "DIM IX AS BYTE", "W0 = 1000", "B0 = 9", "IX = 3", "A0[0] = 1", "A0[5] = 2", "A0[IX] = 3", "A1[3] = 4",
        "Z[1] = 5", "END"},
       {{"W0", 1000}, {"B0", 9}, {"A0#0", 1}, {"A0#5", 2}, {"A0#3", 3}, {"A1#3", 4}, {"Z#1", 5}}},
      {"1QP16",
       {"DIM W0 AS WORD", "PAD", "DIM B0 AS BYTE", "DIM Z[1] AS BYTE AT $50", "DIM A0[16] AS BYTE",
        "DIM A1[12] AS BYTE", "DIM A2[14] AS BYTE", "DIM IX AS BYTE", "W0 = 1000", "B0 = 9", "IX = 10", "A0[0] = 1",
        "A0[15] = 2", "A0[IX] = 3", "A1[11] = 4", "A1[IX] = 5", "A2[13] = 6", "Z[0] = 7", "GOSUB SUB1", "END",
        "SUB1:", "  B0 = B0 + 1", "  RETURN"},
       {{"W0", 1000}, {"B0", 10}, {"A0#0", 1}, {"A0#15", 2}, {"A0#10", 3}, {"A1#11", 4}, {"A1#10", 5},
        {"A2#13", 6}, {"Z#0", 7}}},
      {"1QB02",
       {"DIM L0 AS LONG", "PAD", "DIM Z[2] AS BYTE AT $30", "DIM A0[14] AS BYTE", "DIM W0 AS WORD",
        "DIM A1[20] AS BYTE", "DIM IX AS BYTE", "DIM CNT AS BYTE", "ON INTERRUPT GOTO POLL", "L0 = 70000",
        "W0 = 4660", "IX = 5", "A0[0] = 1", "A0[13] = 2", "A0[IX] = 3", "A1[19] = 4", "A1[IX] = 5", "Z[1] = 6", "END",
        "DISABLE", "POLL:", "  CNT = CNT + 1", "  RESUME", "ENABLE"},
       {{"L0", 70000}, {"W0", 4660}, {"A0#0", 1}, {"A0#13", 2}, {"A0#5", 3}, {"A1#19", 4}, {"A1#5", 5}, {"Z#1", 6}}},
      {"1QN15",
       {"DIM S0 AS WORD SYSTEM", "DIM B0 AS BYTE", "PAD", "DIM L0 AS LONG", "DIM Z[4] AS BYTE AT $A4",
        "DIM A0[60] AS BYTE", "DIM W0 AS WORD", "DIM A1[70] AS BYTE", "DIM A2[40] AS BYTE", "DIM IX AS BYTE",
        "DIM CNT AS BYTE", "ON_INTERRUPT GOTO HND", "S0 = 4097", "B0 = 9", "L0 = 1193046", "W0 = 300", "IX = 37",
        "A0[0] = 1", "A0[59] = 2", "A0[IX] = 3", "A1[69] = 4", "A1[IX] = 5", "A2[39] = 6", "A2[IX] = 7", "Z[3] = 8",
        "END", "HND:", "  CNT = CNT + 1", "  CONTEXT RESTORE"},
       {{"S0", 4097}, {"B0", 9}, {"L0", 1193046}, {"W0", 300}, {"A0#0", 1}, {"A0#59", 2}, {"A0#37", 3},
        {"A1#69", 4}, {"A1#37", 5}, {"A2#39", 6}, {"A2#37", 7}, {"Z#3", 8}}},
      {"1QC03",
       {"DIM L0 AS LONG SYSTEM", "PAD", "DIM W0 AS WORD", "DIM Z[6] AS BYTE AT $A0", "DIM A0[100] AS BYTE",
        "DIM B0 AS BYTE", "DIM A1[90] AS BYTE", "DIM A2[80] AS BYTE", "DIM IX AS BYTE", "DIM CNT AS BYTE",
        "ON INTERRUPT GOTO POLL", "L0 = 1193046", "W0 = 300", "B0 = 7", "IX = 77", "A0[0] = 1", "A0[99] = 2",
        "A0[IX] = 3", "A1[89] = 4", "A1[IX] = 5", "A2[79] = 6", "A2[IX] = 7", "Z[5] = 8", "END", "DISABLE", "POLL:",
        "  CNT = CNT + 1", "  RESUME", "ENABLE"},
       {{"L0", 1193046}, {"W0", 300}, {"B0", 7}, {"A0#0", 1}, {"A0#99", 2}, {"A0#77", 3}, {"A1#89", 4},
        {"A1#77", 5}, {"A2#79", 6}, {"A2#77", 7}, {"Z#5", 8}}},
      {"RQN13",
       {"DIM B0 AS BYTE", "PAD", "DIM Z[2] AS BYTE AT $40", "DIM A0[20] AS BYTE", "DIM W0 AS WORD",
        "DIM A1[16] AS BYTE", "DIM IX AS BYTE", "DIM CNT AS BYTE", "ON_INTERRUPT GOTO HND", "B0 = 9", "W0 = 2000",
        "IX = 15", "A0[0] = 1", "A0[19] = 2", "A0[IX] = 3", "A1[0] = 4", "A1[IX] = 5", "Z[1] = 6", "END", "HND:",
        "  CNT = CNT + 1", "  CONTEXT RESTORE"},
       {{"B0", 9}, {"W0", 2000}, {"A0#0", 1}, {"A0#19", 2}, {"A0#15", 3}, {"A1#0", 4}, {"A1#15", 5}, {"Z#1", 6}}},
      {"1QD04",
       {"DIM L0 AS LONG", "PAD", "DIM W0 AS WORD", "DIM Z0[10] AS BYTE AT $200", "DIM Z1[10] AS BYTE AT $400",
        "DIM A0[250] AS BYTE", "DIM A1[256] AS BYTE", "DIM B0 AS BYTE", "DIM A2[240] AS BYTE", "DIM A3[256] AS BYTE",
        "DIM A4[200] AS BYTE", "DIM IX AS BYTE", "DIM CNT AS BYTE", "ON_INTERRUPT GOTO HIH",
        "ON_LOW_INTERRUPT GOTO LOH", "L0 = 100000", "W0 = 54321", "B0 = 9", "IX = 199", "A0[0] = 1", "A0[249] = 2",
        "A1[IX] = 3", "A1[255] = 4", "A2[IX] = 5", "A3[255] = 6", "A4[199] = 7", "A4[IX] = 8", "Z0[9] = 10",
        "Z1[0] = 11", "END", "HIH:", "  INC CNT", "  RETFIE", "LOH:", "  DEC CNT", "  RETFIE"},
       {{"L0", 100000}, {"W0", 54321}, {"B0", 9}, {"A0#0", 1}, {"A0#249", 2}, {"A1#199", 3}, {"A1#255", 4},
        {"A2#199", 5}, {"A3#255", 6}, {"A4#199", 8}, {"Z0#9", 10}, {"Z1#0", 11}},
       three_copies},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device);
    ExpectFillsTheRam(row.device, row.program, row.expected, row.copies, false);
  }
}

// A program refused for its RAM goes round once more with the layout its
// last build gave, and without the handler's copies of the work bytes that
// the code for other layouts took (hunt, 1QN15: bytes declared before the
// handler's array moved it over the end of a bank in the order of the
// declarations, and the copies of its routines' work bytes were carried
// into the round that laid it out otherwise, which was then refused with
// RAM to spare). The shrunk program builds, the bytes its report leaves
// declared last fill the RAM, and one byte more is refused.
TEST_F(ArrayPlacementTest, TheHandlersCopiesOfAnotherLayoutTakeNoRam) {
  const Lines program = {
      "DEVICE 1QN15",
      "DIM HCNT AS WORD", "DIM XQ7 AS BYTE", "DIM XQ27 AS BYTE", "DIM XC0 AS BYTE",
      "DIM HC1 AS BYTE", "DIM XP3[4] AS BYTE", "DIM XL0 AS LONG", "DIM XQ11 AS BYTE",
      "DIM XQ17 AS BYTE", "DIM HF0 AS BIT", "DIM HC0 AS BYTE", "DIM XQ8 AS BYTE",
      "DIM XD0 AS WORD SYSTEM", "DIM XB0 AS BYTE SYSTEM", "DIM XI0 AS BYTE", "DIM XQ1 AS BYTE",
      "DIM XQ25 AS BYTE", "DIM XQ26 AS BYTE", "DIM XP1[2] AS BYTE", "DIM XD1 AS WORD SYSTEM",
      "DIM XP2[3] AS BYTE", "DIM XB1 AS BYTE", "DIM XQ21 AS BYTE", "DIM XW0 AS WORD",
      "DIM XC1 AS BYTE SYSTEM", "DIM XQ23 AS BYTE", "DIM XQ28 AS BYTE", "DIM HA0[6] AS BYTE",
      "DIM HI0 AS BYTE", "DIM XQ9 AS BYTE", "DIM XA0[8] AS BYTE", "DIM XQ3 AS BYTE",
      "DIM XP0[86] AS BYTE", "DIM XQ6 AS BYTE", "DIM XQ16 AS BYTE", "DIM XA1[5] AS BYTE",
      "DIM XQ5 AS BYTE", "DIM HB0 AS BYTE SYSTEM", "DIM XQ19 AS BYTE", "DIM HW0 AS WORD",
      "DIM XQ12 AS BYTE", "DIM HL0 AS LONG", "DIM XQ0 AS BYTE", "DIM XQ13 AS BYTE",
      "DIM XQ18 AS BYTE", "DIM HD0 AS WORD SYSTEM", "ON_INTERRUPT GOTO XIH",
      "  XA0[6] = (1 MAX 0) | (DCD NCD 1)", "REPEAT", "UNTIL HCNT >= 3", "XIH:",
      "  HA0[LOOKDOWN 1, [1]] = (1 DIG 1) // 1 & (HA0[HI0] ** 1)",
      "  PRINT AT HCNT / 16 // 2 + 1, HCNT // 16 + 1, HCNT / 32 // 26 + 65",
      "DIM XQ2 AS BYTE", "DIM XQ4 AS BYTE", "DIM XQ14 AS BYTE", "DIM XQ15 AS BYTE",
      "DIM XQ20 AS BYTE", "DIM XQ22 AS BYTE", "DIM XQ24 AS BYTE"};
  auto with = [&](int bytes) {
    Lines src = program;
    for (int k = 0; k < bytes; ++k) src.push_back("DIM QQ" + std::to_string(k) + " AS BYTE");
    return src;
  };
  const KitRun plain = Build(with(0));
  ASSERT_TRUE(plain.ReportSaysSuccess()) << plain.Dump();
  const int free_bytes = 224 - ReportedRamUsed(plain);
  ASSERT_GE(free_bytes, 0);
  const KitRun full = Build(with(free_bytes));
  ASSERT_TRUE(full.ReportSaysSuccess()) << full.Dump();
  EXPECT_EQ(ReportedRamUsed(full), 224);
  const KitRun over = Build(with(free_bytes + 1));
  EXPECT_FALSE(over.ReportSaysSuccess());
  EXPECT_FALSE(over.Exists(".HEX"));
  ASSERT_FALSE(over.Lines(".TWE").size() < 2) << over.Dump();
  EXPECT_NE(over.Lines(".TWE")[1].find("Too Many Variables used for this device: the 1QN15 has 224 bytes of RAM"),
            std::string::npos)
      << over.Dump();
}

// The bytes a report leaves free hold variables declared anywhere among the
// others (hunt, 1QP16, shrunk): declared before the program's variables,
// they moved those on by their bytes, and the code for the new places
// needed a work byte or two more (an array that had gone on over the end
// of a bank came to lie inside one, and its store through a worked-out
// index took a word), so the program was refused with the report of the
// one without them saying the RAM had room. Now the rounds also lay the
// program out without each variable no statement uses, as the program
// without it is laid out, and give that variable bytes the others leave,
// or compile the layouts of the first refusal exactly.
TEST_F(ArrayPlacementTest, TheBytesTheReportLeavesHoldVariablesDeclaredAnywhere) {
  struct Row {
    std::string name;
    Lines program;  // after the DEVICE line; the padding is declared at PAD
    std::vector<std::pair<std::string, long>> expected;
  };
  const std::vector<Row> rows = {
      {"an array over the end of a bank",
       {"PAD", "DIM XP1[2] AS BYTE", "DIM XI0 AS BYTE", "DIM XB1 AS BYTE", "DIM XQ2 AS BYTE", "DIM XQ11 AS BYTE",
        "DIM XC0 AS BYTE", "DIM XQ5 AS BYTE", "DIM XD0 AS WORD", "DIM XQ12 AS BYTE", "DIM XQ15 AS BYTE",
        "DIM XW0 AS WORD", "DIM XQ7 AS BYTE", "DIM XQ8 AS BYTE", "DIM XQ9 AS BYTE", "DIM XQ16 AS BYTE",
        "DIM XQ17 AS BYTE", "DIM XD1 AS WORD", "DIM XA0[8] AS BYTE", "DIM XC1 AS BYTE", "DIM XF0 AS BIT",
        "DIM XB0 AS BYTE", "XA0[1 DIG 0] = 0 ^ 1", "END", "SB0:", "  XB0 = (1 >> (NCD 1)) * (1 ^ 1)", "  RETURN",
        "DIM XQ0 AS BYTE", "DIM XQ1 AS BYTE", "DIM XQ3 AS BYTE", "DIM XQ6 AS BYTE", "DIM XQ10 AS BYTE",
        "DIM XQ13 AS BYTE", "DIM XQ14 AS BYTE", "DIM XQ18 AS BYTE"},
       {{"XA0#1", 1}, {"XA0#0", 0}}},
      {"an element worked out by REV",
       {"PAD", "DIM XQ9 AS BYTE", "DIM XC1 AS BYTE", "DIM XA1[6] AS BYTE", "DIM XQ7 AS BYTE", "DIM XQ8 AS BYTE",
        "DIM XA0[5] AS BYTE", "DIM XW0 AS WORD", "DIM XQ10 AS BYTE", "XA1[1 MIN 1] = 5 REV SQR 4", "END : SB0:",
        "  RETURN : SB1:", "  RETURN", "DIM XQ13 AS BYTE"},
       {{"XA1#1", 2}, {"XA1#0", 0}}},
      {"a word placed with AT",
       {"PAD", "DIM XI0 AS BYTE", "DIM XW0 AS WORD AT 48", "DIM XA1[3] AS BYTE", "DIM XW1 AS WORD",
        "DIM XB0 AS BYTE", "DIM XD1 AS WORD", "DIM XC1 AS BYTE", "DIM XA0[8] AS BYTE", "DIM XD0 AS WORD",
        "DIM XZ0 AS WORD", "DIM XZ1 AS BYTE", "DIM XZ2[3] AS BYTE", "XC1 = 0", "XD0 = 300",
        "WHILE XC1 < 1 AND COS 1 <= NCD ABS 1 ** XW1", "  XC1 = XC1 + 1", "WEND", "XZ2[2] = 9", "END", "SB0:",
        "  XA0[XI0] = 1", "  RETURN", "DIM XQ0 AS BYTE"},
       {{"XC1", 0}, {"XD0", 300}, {"XZ2#2", 9}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ExpectFillsTheRam("1QP16", row.program, row.expected);
  }
}

// A report that counts every byte of RAM used means one byte more is
// refused, wherever it is declared; one that leaves a byte free holds it
// there. "PAD n" declares n bytes no statement uses, "MORE" the byte more.
// (A program with a handler, laid out in another order than its
// declarations, reported its RAM full, where a byte more declared among the
// first ones built: the layout in the order of the declarations, which the
// search tried only where the other one did not build, left one free.)
TEST_F(ArrayPlacementTest, AFullReportMeansOneByteMoreIsRefusedWhereverItIsDeclared) {
  struct Row {
    std::string device;
    Lines program;
  };
  const std::vector<Row> rows = {
      {"1QN15",
       {
        "PAD 1", "MORE", "PAD 5", "DIM XF1 AS BIT", "PAD 1", "DIM HF1 AS BIT", "PAD 3", "DIM XD1 AS WORD", "PAD 1",
        "DIM XC0 AS BYTE", "PAD 3", "DIM XD0 AS WORD", "DIM XP0[1] AS BYTE", "PAD 2", "DIM HC0 AS BYTE", "PAD 2",
        "DIM XW2 AS WORD", "PAD 4", "DIM HI0 AS BYTE", "PAD 4", "DIM XB1 AS BYTE", "PAD 1", "DIM XF0 AS BIT",
        "PAD 2", "DIM XC1 AS BYTE", "PAD 3", "DIM HA0[6] AS BYTE", "PAD 1", "DIM XA0[6] AS BYTE", "PAD 4",
        "DIM XP2[16] AS BYTE", "PAD 1", "DIM XP3[16] AS BYTE", "PAD 1", "DIM XP4[16] AS BYTE", "PAD 1",
        "DIM XP5[16] AS BYTE", "PAD 4", "DIM XP6[16] AS BYTE", "PAD 3", "DIM XW0 AS WORD", "PAD 3",
        "DIM HCNT AS WORD", "SYMBOL HV1 = HF1", "SYMBOL XK0 = 131071", "XK1 CON (0 - 241)", "XK2 CON (0 - 65452)",
        "XF1 = 0", "HF1 = 0", "XD1 = 0", "XC0 = 0", "XD0 = 0", "HC0 = 0", "XW2 = 0", "HI0 = 0", "XB1 = 0", "XF0 = 0",
        "XC1 = 0", "HA0[0] = 0", "HA0[1] = 0", "HA0[2] = 0", "HA0[3] = 0", "HA0[4] = 0", "HA0[5] = 0", "XA0[0] = 0",
        "XA0[1] = 0", "XA0[2] = 0", "XA0[3] = 0", "XA0[4] = 0", "XA0[5] = 0", "XW0 = 0", "HCNT = 0",
        "DATA XK0, 60482, 140, 29834, XK1, 44201, 51848, \"3\"", "DATA \"{\", 41, \"Dv\"",
        "' interrupt line INTF high gap 60 seed 79835", "ON_INTERRUPT GOTO XIH", "INTCON = $90",
        "XA0[1 DIG 0] = 1 * 1", "END", "SB0:", "  RETURN", "SB1:", "  RETURN", "XIH:", "  HI0 = 0", "  HA0[0] = 0",
        "  HA0[1] = 0", "  HA0[2] = 0", "  HA0[3] = 0", "  HA0[4] = 0", "  HA0[5] = 0", "  HF1 = 0",
        "  HRSOUT STR HA0, @1, HEX4 1", "  BRANCH 1, [XJ0K0]", "  GOTO XR0", "XJ0K0:", "    HA0[HI0] = 1 << 0 - HV1",
        "    GOTO XR0", "XR0:", "  HCNT = HCNT + 1", "  INTCON.1 = 0", "  CONTEXT RESTORE", "PAD 23"}},
  };
  for (const Row& row : rows) {
    const devices::DeviceModel* model = devices::FindDeviceModel(row.device);
    ASSERT_NE(model, nullptr) << row.device;
    auto source = [&](bool more) {
      Lines src = {"DEVICE " + row.device};
      int pads = 0;
      for (const std::string& line : row.program) {
        if (line.rfind("PAD ", 0) == 0) {
          for (int k = std::stoi(line.substr(4)); k > 0; --k) src.push_back("DIM Q" + std::to_string(pads++) + " AS BYTE");
        } else if (line == "MORE") {
          if (more) src.push_back("DIM QMORE AS BYTE");
        } else {
          src.push_back(line);
        }
      }
      return src;
    };
    const KitRun built = Build(source(false));
    ASSERT_TRUE(built.ReportSaysSuccess()) << Visible(source(false)) << built.Dump();
    const int used = ReportedRamUsed(built);
    const KitRun more = Build(source(true));
    EXPECT_EQ(more.ReportSaysSuccess(), used < model->ram_bytes)
        << "the report counts " << used << " of " << model->ram_bytes << " bytes\n"
        << Visible(source(true)) << more.Dump();
  }
}

// A byte more declared at any place among the declarations agrees with the
// report: refused where it counts every byte used, built where it leaves
// one free. An element stored through a computed index needs a temporary of
// its own where its array lies in one bank, and none where the array lies
// across the end of one (the routine that finds an element's bank has its
// work bytes): a byte declared before the array moved it across, and the
// program the report counted full built with it. "PAD n" declares n bytes
// no statement uses; "FILL" as many as fill the RAM.
TEST_F(ArrayPlacementTest, AByteMoreAnywhereAmongTheDeclarationsAgreesWithTheReport) {
  struct Row {
    std::string device;
    Lines program;
    std::vector<std::pair<std::string, long>> expected;
  };
  const std::vector<Row> rows = {
      {"1QP16",
       {"PAD 3", "DIM XB1 AS BYTE", "PAD 4", "DIM XB0 AS BYTE", "PAD 3", "DIM XF0 AS BIT", "PAD 1",
        "DIM XD0 AS WORD", "PAD 2", "DIM XC0 AS BYTE", "PAD 2", "DIM XP0[1] AS BYTE", "PAD 1", "DIM XD1 AS WORD",
        "PAD 3", "DIM XA0[4] AS BYTE", "XB0 = 0", "XA0[1 MAX 0] = 1 | 1", "XB1 = -XB0 & 1",
        "SHIFTOUT PORTA.0, PORTA.2, LSBFIRST, [1, 1\\11]", "END", "SB0:", "  RETURN", "FILL"},
       {{"XA0#1", 1}, {"XB1", 0}}},
      {"1QN15",
       {"DIM XW0 AS WORD", "PAD 1", "DIM XA1[6] AS BYTE", "PAD 1", "DIM XI0 AS BYTE SYSTEM", "PAD 1",
        "DIM XP0[49] AS BYTE", "DIM XF1 AS BIT", "DIM XD0 AS WORD", "DIM XB0 AS BYTE", "PAD 3", "DIM XP1[59] AS BYTE",
        "PAD 2", "DIM XC1 AS BYTE SYSTEM", "PAD 1", "DIM XF0 AS BIT", "DIM XW2 AS WORD SYSTEM", "DIM XF2 AS BIT",
        "DIM XB1 AS BYTE", "DIM XW1 AS WORD", "PAD 1", "DIM XC0 AS BYTE SYSTEM", "DIM XA0[8] AS BYTE",
        "DIM XD1 AS WORD", "DIM XE15 AS BYTE", "DIM XE16 AS BYTE SYSTEM", "DIM XE17 AS BYTE", "DIM XE18 AS BYTE",
        "DIM XE19 AS BYTE SYSTEM", "DIM XE20 AS BYTE", "DIM XE21 AS BYTE SYSTEM", "XE19 = 7",
        "RSOUT STR XA1\\2, BIN 1", "SHIFTOUT PORTA.0, PORTA.2, MSBFIRST, [1]", "XA0[1 MIN 0] = XE19 // (5 * 1) / 1",
        "END", "FILL"},
       {{"XA0#0", 2}, {"XA0#1", 0}, {"XE19", 7}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.device);
    const devices::DeviceModel* model = devices::FindDeviceModel(row.device);
    ASSERT_NE(model, nullptr) << row.device;
    const int ram = model->ram_bytes;
    // The program with `fill` bytes at FILL and a byte more before its
    // `more`th declaration (none where it has fewer; after the last where
    // it has as many).
    auto source = [&](int fill, int more = -1) {
      Lines src = {"DEVICE " + row.device};
      int pads = 0, declarations = 0;
      auto pad = [&](int bytes) {
        for (; bytes > 0; --bytes) {
          if (declarations++ == more) src.push_back("DIM QMORE AS BYTE");
          src.push_back("DIM Q" + std::to_string(pads++) + " AS BYTE");
        }
      };
      for (const std::string& line : row.program) {
        if (line.rfind("PAD ", 0) == 0) {
          pad(std::stoi(line.substr(4)));
        } else if (line == "FILL") {
          pad(fill);
        } else {
          if (line.rfind("DIM ", 0) == 0 && declarations++ == more) src.push_back("DIM QMORE AS BYTE");
          src.push_back(line);
        }
      }
      if (declarations == more) src.push_back("DIM QMORE AS BYTE");
      return std::make_pair(src, declarations);
    };
    int fill = 0;
    for (int builds = 0;; ++builds) {
      ASSERT_LT(builds, 8) << "the builds come to no end of the RAM";
      const KitRun built = Build(source(fill).first);
      ASSERT_TRUE(built.ReportSaysSuccess()) << built.Dump();
      if (ReportedRamUsed(built) == ram) break;
      fill += ram - ReportedRamUsed(built);
    }
    ASSERT_GT(fill, 0);
    const ProgramRun run = Run(source(fill).first);
    ASSERT_TRUE(run.Finished()) << run.Report();
    EXPECT_TRUE(run.Holds(row.expected)) << run.Report();
    EXPECT_TRUE(run.WroteOnlyMappedRam());
    for (const int less : {0, 1}) {
      const auto [program, places] = source(fill - less);
      const KitRun built = Build(program);
      ASSERT_TRUE(built.ReportSaysSuccess()) << built.Dump();
      const int used = ReportedRamUsed(built);
      EXPECT_EQ(used, ram - less);
      for (int more = 0; more <= places; ++more) {
        const Lines over = source(fill - less, more).first;
        const KitRun built_over = Build(over);
        EXPECT_EQ(built_over.ReportSaysSuccess(), used < ram)
            << "the report counts " << used << " of " << ram << " bytes; a byte more at declaration " << more;
        // Declared after everything, it is refused at its own line.
        if (used == ram && more == places) {
          const Lines report = built_over.Lines(".TWE");
          ASSERT_EQ(report.size(), 2u) << Visible(report);
          EXPECT_EQ(report[1], "Error at Line [" + std::to_string(over.size()) +
                                   "]\tIn file [PROG.BAS]\t\t*** Too Many Variables used for this device: the " +
                                   row.device + " has " + std::to_string(ram) +
                                   " bytes of RAM, and none is left for QMORE! ***");
        }
      }
    }
  }
}

// Every device of two or more RAM banks, and both USB devices: the same
// variables (three arrays; bytes, words, a LONG and bits; a SYSTEM byte;
// aliases made with DIM and SYMBOL; an array and a word placed with AT; a
// handler entered by the interrupt, a polled one, or two of both
// priorities) declared with the arrays first, last and between the others,
// and bytes of padding that fill the RAM. In every order a report that
// leaves bytes free holds that many bytes more, the RAM holds as many bytes
// of padding as in the other orders (its layout is the one whose code needs
// the fewest work bytes, whatever the order), the program filled to the
// last byte runs right with the interrupts coming, and one byte more,
// declared after everything, is refused at its line. (A report counted
// every byte used where another layout left one or more free, which then
// built with more; an order held a byte less than another, its layout's
// code needing GPR; and the byte more was refused at a statement whose
// work byte another layout did not need.)
TEST_F(ArrayPlacementTest, EveryOrderOfTheVariablesFillsTheRamToItsLastByte) {
  enum HandlerKind { kNoHandler, kEntered, kPolled, kPriorities };
  struct Row {
    std::string device;
    int arrays[3];  // the sizes of XA, XB and XC
    int at;         // where T[4] and after it TW lie
    HandlerKind handler;
  };
  const std::vector<Row> rows = {
      {"1QP16", {12, 10, 8}, 0x70, kNoHandler},       {"1QN15", {60, 40, 30}, 0x124, kEntered},
      {"1QG07", {60, 40, 30}, 0xA4, kPolled},         {"1QH08", {60, 40, 30}, 0xA4, kEntered},
      {"1QL11", {60, 40, 30}, 0xA4, kPolled},         {"1QJ09", {80, 60, 50}, 0x194, kEntered},
      {"1QK10", {80, 60, 50}, 0x194, kPolled},        {"1QM12", {80, 60, 50}, 0x194, kEntered},
      {"1QC03", {80, 60, 50}, 0x194, kPolled},        {"1QD04", {256, 200, 100}, 0x500, kPolled},
      {"1QE05_USB", {256, 256, 200}, 0x700, kEntered}, {"1QF06_USB", {256, 256, 200}, 0x700, kPriorities},
  };
  for (const Row& row : rows) {
    const devices::DeviceModel* model = devices::FindDeviceModel(row.device);
    ASSERT_NE(model, nullptr) << row.device;
    const long ram = model->ram_bytes;
    const bool core12 = model->core == 12, core16 = model->core == 16;
    auto hex = [](int address) {
      std::ostringstream text;
      text << std::uppercase << std::hex << address;
      return "$" + text.str();
    };
    // The program with `pads` bytes of padding, declared where PAD stands
    // (in turn, where it stands twice), and one byte more after everything.
    auto source = [&](const std::string& order, long pads, bool one_more) {
      const Lines arrays = {"DIM XA[" + std::to_string(row.arrays[0]) + "] AS BYTE",
                            "DIM XB[" + std::to_string(row.arrays[1]) + "] AS BYTE",
                            "DIM XC[" + std::to_string(row.arrays[2]) + "] AS BYTE"};
      Lines others = {"DIM B1 AS BYTE", "DIM K AS BYTE", "DIM W1 AS WORD", "DIM W2 AS WORD", "DIM F1 AS BIT",
                      "DIM F2 AS BIT", "DIM S1 AS BYTE SYSTEM", "DIM AL AS W1", "SYMBOL AB = B1",
                      "DIM T[4] AS BYTE AT " + hex(row.at), "DIM TW AS WORD AT " + hex(row.at + 4)};
      if (!core12) others.push_back("DIM L1 AS LONG");
      if (row.handler != kNoHandler) others.insert(others.end(), {"DIM HC AS WORD", "DIM HV AS WORD"});
      if (row.handler == kPriorities) others.push_back("DIM LC AS WORD");
      Lines declarations;
      if (order == "first") declarations = Concat({arrays, others, {"PAD"}});
      if (order == "last") declarations = Concat({others, {"PAD"}, arrays});
      if (order == "between") declarations = Concat({{"PAD", arrays[0]}, others, {arrays[1], "PAD", arrays[2]}});
      const long places = std::count(declarations.begin(), declarations.end(), "PAD");
      Lines lines = {"DEVICE " + row.device};
      long place = 0;
      for (const std::string& line : declarations) {
        if (line != "PAD") {
          lines.push_back(line);
          continue;
        }
        for (long k = place++; k < pads; k += places) lines.push_back("DIM Q" + std::to_string(k) + " AS BYTE");
      }
      Lines start, end = {"END"}, handlers;
      const Lines pass = {"HC = HC + 1", "HV = HC * 3", "INTCON.1 = 0"};
      switch (row.handler) {
        case kNoHandler: break;
        case kEntered:
          start = {"ON_INTERRUPT GOTO ISR", "INTCON = $90"};
          end = {"INTCON = 0", "END"};
          handlers = Concat({{"ISR:"}, pass, {core16 ? "RETFIE" : "CONTEXT RESTORE"}});
          break;
        case kPolled:
          start = {"ON INTERRUPT GOTO ISR", "INTCON = $90"};
          end = {"INTCON.4 = 0", "INTCON.1 = 0", "END"};
          handlers = Concat({{"DISABLE", "ISR:"}, pass, {"RESUME", "ENABLE"}});
          break;
        case kPriorities:
          start = {"ON_INTERRUPT GOTO ISR", "ON_LOW_INTERRUPT GOTO ISL", "RCON.7 = 1", "INTCON3 = $08",
                   "INTCON = $D0"};
          end = {"INTCON = 0", "END"};
          handlers = Concat({{"ISR:"}, pass, {"RETFIE", "ISL:", "LC = LC + 1", "INTCON3.0 = 0", "RETFIE"}});
          break;
      }
      const Lines body = {"B1 = 3",        "XA[B1] = 7",       "W1 = 1000", "W2 = W1 * 3 / 7", "IF W2 > AB THEN F1 = 1",
                          "XB[B1 + 1] = XA[B1] + 2", "XC[2] = B1 + 2", "AL = AL + 1", "S1 = 5",          "F2 = F1",
                          "T[3] = 9",      "TW = 4660",        "FOR K = 1 TO 120", "XA[K / 12] = XA[K / 12] + 1",
                          "NEXT"};
      lines = Concat({lines, start, body, core12 ? Lines{} : Lines{"L1 = 70000"}, end, handlers});
      if (one_more) lines.push_back("DIM Q" + std::to_string(pads) + " AS BYTE");
      return lines;
    };
    std::map<std::string, long> held;  // the padding that fills the RAM, by order
    for (const std::string order : {"first", "last", "between"}) {
      SCOPED_TRACE(row.device + ", the arrays " + order);
      long pads = 0;
      KitRun built = Build(source(order, pads, false));
      for (int builds = 0; built.ReportSaysSuccess() && ReportedRamUsed(built) < ram; ++builds) {
        ASSERT_LT(builds, 8) << "the builds come to no end of the RAM";
        pads += ram - ReportedRamUsed(built);
        built = Build(source(order, pads, false));
      }
      ASSERT_TRUE(built.ReportSaysSuccess()) << "the bytes the report before left free: " << built.Dump();
      ASSERT_EQ(ReportedRamUsed(built), ram) << built.Dump();
      held[order] = pads;

      const Lines over = source(order, pads, true);
      const KitRun refused = Build(over);
      Lines report = refused.Lines(".TWE");
      std::erase_if(report, [](const std::string& line) { return line.rfind("\tWarning!\t", 0) == 0; });
      const std::string refusal = "Error at Line [" + std::to_string(over.size()) +
                                  "]\tIn file [PROG.BAS]\t\t*** Too Many Variables used for this device: the " +
                                  row.device + " has " + std::to_string(ram) + " bytes of RAM, and none is left for Q" +
                                  std::to_string(pads);
      ASSERT_EQ(report.size(), 2u) << Visible(report);
      EXPECT_EQ(report[0], "ERROR");
      EXPECT_EQ(report[1].rfind(refusal, 0), 0u) << Visible(report);
      EXPECT_EQ(refused.result.exit_code, 1);
      EXPECT_FALSE(refused.Exists(".HEX"));

      RunOptions options;
      options.max_cycles = 20'000'000;
      options.setup = [&row](sim::Chip& chip) {
        chip.SetWatchdogEnabled(false);
        if (row.handler == kNoHandler) return;
        const bool core16_chip = chip.core() == 16;
        chip.Attach(std::make_unique<sim::InterruptSource>(chip, core16_chip ? "INT0IF" : "INTF", false, 400, 7));
        if (row.handler == kPriorities) chip.Attach(std::make_unique<sim::InterruptSource>(chip, "INT1IF", true, 500, 8));
      };
      const ProgramRun run = Run(source(order, pads, false), options);
      ASSERT_TRUE(run.Finished()) << run.Report();
      EXPECT_EQ(ReportedRamUsed(run.build), ram);
      long high = 0, low = 0;
      for (const sim::Chip::TakenInterrupt& taken : run.chip->Interrupts()) ++(taken.low ? low : high);
      std::vector<std::pair<std::string, long>> expected = {
          {"B1", 3},   {"K", 121},  {"XA#0", 11}, {"XA#3", 19}, {"XA#10", 1}, {"W1", 1001}, {"W2", 428},
          {"F1", 1},   {"F2", 1},   {"XB#4", 9},  {"XC#2", 5},  {"S1", 5},    {"T#3", 9},    {"TW", 4660}};
      if (!core12) expected.push_back({"L1", 70000});
      if (row.handler != kNoHandler) {
        EXPECT_GT(high, 10);
        expected.insert(expected.end(), {{"HC", high & 0xFFFF}, {"HV", high * 3 & 0xFFFF}});
      }
      if (row.handler == kPriorities) {
        EXPECT_GT(low, 10);
        expected.push_back({"LC", low & 0xFFFF});
      }
      EXPECT_TRUE(run.Holds(expected)) << run.Report();
      EXPECT_TRUE(run.WroteOnlyMappedRam());
    }
    EXPECT_EQ(held["first"], held["last"]) << row.device;
    EXPECT_EQ(held["between"], held["last"]) << row.device;
  }
}

// A program whose first layout leaves a variable no room builds where
// another layout holds it (hunt, 1QP16): the layout in the order of the
// declarations and the one the program was refused with are each compiled
// as they are, declaring the work bytes their own code needs and no more.
TEST_F(ArrayPlacementTest, AProgramTheFirstLayoutRefusesBuildsInOneThatHoldsIt) {
  Lines program = {"DEVICE 1QP16", "DIM XI0 AS BYTE", "DIM XQ11 AS BYTE", "DIM XQ12 AS BYTE", "DIM XW0 AS WORD",
                   "DIM XQ10 AS BYTE", "DIM XB0 AS BYTE AT 63", "DIM XQ3 AS BYTE", "DIM XQ15 AS BYTE",
                   "DIM XF0 AS BIT", "DIM XQ4 AS BYTE", "DIM XP0[1] AS BYTE", "DIM XD1 AS WORD",
                   "DIM XA1[5] AS BYTE", "DIM XQ1 AS BYTE", "DIM XP1[1] AS BYTE", "DIM XA0[8] AS BYTE",
                   "DIM XQ5 AS BYTE", "DIM XQ13 AS BYTE", "DIM XD0 AS WORD", "DIM XC1 AS BYTE", "DIM XQ6 AS BYTE",
                   "DIM XQ8 AS BYTE", "DIM XQ16 AS BYTE", "DIM XQ17 AS BYTE", "DIM XP2[1] AS BYTE",
                   "DIM XQ7 AS BYTE", "DIM XP3[1] AS BYTE", "DIM XQ0 AS BYTE", "DIM XQ9 AS BYTE", "DIM XC0 AS BYTE",
                   "SYMBOL XV0 = XB0.0", "XI0 = 3", "XF0 = 1", "GOSUB SB0",
                   "END : SB0: XV0 = 59499 + 0 */ (2 * -XD1.10)", "  XA0[0 + XI0] = XF0", "  RETURN",
                   "DIM XQ2 AS BYTE", "DIM XQ14 AS BYTE"};
  const ProgramRun full = Run(program);
  EXPECT_TRUE(full.Holds({{"XI0", 3}, {"XB0", 1}, {"XA0#3", 1}, {"XA0#0", 0}})) << full.Report();
  EXPECT_EQ(full.build.Lines(".TWE")[0], "1QP16," + std::to_string(ReportedCodeSize(full.build)) + ",72,");
  EXPECT_TRUE(full.WroteOnlyMappedRam());

  program.push_back("DIM QMORE AS BYTE");
  const KitRun over = Build(program);
  EXPECT_FALSE(over.ReportSaysSuccess()) << over.Dump();
  EXPECT_FALSE(over.Exists(".HEX"));
  ASSERT_GE(over.Lines(".TWE").size(), 2u) << over.Dump();
  EXPECT_NE(over.Lines(".TWE")[1].find("Too Many Variables used for this device: the 1QP16 has 72 bytes of RAM"),
            std::string::npos)
      << over.Dump();
}

// With NON_BANKED the elements past the end of bank 0 go on in bank 1's
// RAM, never over its registers.
TEST_F(ArrayPlacementTest, NonBankedArrayGoesOnInTheNextBanksRam) {
  const ProgramRun run = Run({"DEVICE 1QC03", "DIM BIG[10] AS BYTE AT 120 NON_BANKED", "DIM I AS BYTE", "BIG[9] = 66",
                              "I = 8", "BIG[I] = 55", "END"});
  EXPECT_TRUE(run.Holds({{"BIG#9", 66}, {"BIG#8", 55}}));
  EXPECT_EQ(run.chip->Peek(0x81), 0xFF) << "OPTION_REG";
  EXPECT_EQ(run.chip->Peek(0xA0), 55);
  EXPECT_EQ(run.chip->Peek(0xA1), 66);
  EXPECT_TRUE(run.WroteOnlyMappedRam());
}

// On the 12-bit core a store through a variable index into an array that
// spans two banks keeps its value in a work byte the compiler declares only
// when the final layout shows the span. With the RAM full to the last byte
// that work byte found no room and the statement wrote the value into the
// shift count instead, while the build said it succeeded; then the build
// was refused. Now the program that fills the RAM is laid out with the
// array inside one bank, where the store needs no such byte, and computes;
// one byte more is refused, and with one byte less it fits and computes.
TEST_F(ArrayPlacementTest, AWorkByteTheFullRamCannotHoldIsReported) {
  auto program = [](int last_array) {
    return Lines{"DEVICE 1QP16", "DIM XI0 AS BYTE", "DIM XP0[11] AS BYTE", "DIM XW0 AS WORD", "DIM XD1 AS WORD",
                 "DIM XD0 AS WORD", "DIM XC1 AS BYTE", "DIM XC0 AS BYTE", "DIM XA0[3] AS BYTE", "DIM XF0 AS BIT",
                 "DIM XW1 AS WORD", "DIM XP1[6] AS BYTE", "DIM XB0 AS BYTE", "DIM XP3[3] AS BYTE",
                 "DIM XP2[" + std::to_string(last_array) + "] AS BYTE", "XI0 = 1", "XC0 = 0", "XD1 = 0",
                 "XA0[0] = 0", "XA0[1] = 0", "XA0[2] = 0", "WHILE XC0 < 2 AND 0 < 1", "  XW0 = -XD1 // -XI0",
                 "  XF0 = (1 MAX 1) + 1 / (XA0[XI0] * (1 ^ -XW0))", "  XC0 = XC0 + 1", "WEND", "GOSUB SB0", "END",
                 "SB0:", "  XA0[XI0] = 8 >> XC0", "  RETURN"};
  };
  const ProgramRun full = Run(program(2));
  EXPECT_TRUE(full.Holds({{"XC0", 2}, {"XA0#1", 2}, {"XI0", 1}})) << full.Report();
  EXPECT_EQ(full.build.Lines(".TWE")[0], "1QP16," + std::to_string(ReportedCodeSize(full.build)) + ",72,");
  EXPECT_TRUE(full.WroteOnlyMappedRam());

  const KitRun over = Build(program(3));
  EXPECT_FALSE(over.ReportSaysSuccess()) << over.Dump();
  EXPECT_FALSE(over.Exists(".HEX"));
  bool reported = false;
  for (const std::string& line : over.Lines(".TWE")) {
    reported = reported || line.find("Too Many Variables used for this device") != std::string::npos;
  }
  EXPECT_TRUE(reported) << over.Dump();

  const ProgramRun fits = Run(program(1));
  EXPECT_TRUE(fits.Holds({{"XC0", 2}, {"XA0#1", 2}, {"XI0", 1}}));
  EXPECT_TRUE(fits.WroteOnlyMappedRam());
}

}  // namespace

// On 1QP16 the bank bits are FSR's bits 5 and 6, so a read through FSR
// selects the bank of the byte it reaches. An element read past an array at
// the top of each bank reaches the next bank: the stores after it, into
// every bank, must still land in their own bytes.
TEST_F(ArrayPlacementTest, AReadPastAnArrayAtTheTopOfEachBankChangesNothing) {
  for (const int top : {0x1C, 0x3C, 0x5C, 0x7C}) {
    for (const char* dest : {"R", "V2"}) {
      const std::string what = "array at " + std::to_string(top) + ", read into " + dest;
      const Lines src = {"DEVICE 1QP16",
                         "DIM R AS BYTE AT 8",
                         "DIM I AS BYTE AT 9",
                         "DIM XA[4] AS BYTE AT " + std::to_string(top),
                         "DIM V0 AS BYTE AT 16",
                         "DIM V1 AS BYTE AT 48",
                         "DIM V2 AS BYTE AT 80",
                         "DIM V3 AS BYTE AT 112",
                         "XA[0] = 1 : XA[1] = 2 : XA[2] = 3 : XA[3] = 4",
                         "I = 5",
                         std::string(dest) + " = XA[I]",
                         "V0 = 10 : V1 = 11 : V3 = 13",
                         "IF I = 5 THEN V2 = 12",
                         "R = 7",
                         "END"};
      const ProgramRun run = Run(src);
      EXPECT_TRUE(run.Holds({{"V0", 10}, {"V1", 11}, {"V2", 12}, {"V3", 13}, {"R", 7}, {"I", 5},
                             {"XA#0", 1}, {"XA#1", 2}, {"XA#2", 3}, {"XA#3", 4}}))
          << what;
    }
  }
}
