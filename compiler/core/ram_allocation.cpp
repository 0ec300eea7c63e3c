#include "compiler/core/ram_allocation.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/ram_packing.h"
#include "compiler/core/request_origins.h"
#include "compiler/core/variable_table.h"

namespace {

uint32_t FirstRamAddress() {
  return static_cast<uint32_t>(DeviceInfo.Core == 18 ? DeviceInfo.AccessBankStart
                                                     : DeviceInfo.BankStart[0]);
}

bool ClassIn(int c, std::initializer_list<int> classes) {
  for (int k : classes) {
    if (c == k) return true;
  }
  return false;
}

void WarnBankCrossing(const VariableEntry& e) {
  const bool word = e.Type == OperandType::Word;
  const bool is_long = e.Type == OperandType::Long;
  if (!word && !is_long) return;
  const std::string head = std::string(word ? "WORD" : "LONG") + " Variable '" + e.AsmName + "'";
  const int64_t a = e.Address;
  auto crosses = [&](int bank_end) { return bank_end == a || (is_long && bank_end == a + 1); };
  // Only a boundary between two banks the device has: the end of a bank it
  // lacks reads as 0, where a program's first variable may well lie.
  auto crosses_into_next = [&](int k) { return k + 1 < DeviceInfo.RamBanks && crosses(DeviceInfo.BankEnd[k]); };
  if (DeviceInfo.Core == 18 && crosses(DeviceInfo.AccessBankEnd)) {
    ReportWarning(0, head + " Crossing ACCESS Bank boundary");
  }
  const int last_boundary = DeviceInfo.Core == 18 ? 14 : 2;
  for (int k = 0; k <= last_boundary; ++k) {
    if (crosses_into_next(k)) {
      ReportWarning(0, head + " Crossing Bank boundary " + std::to_string(k) + "-" + std::to_string(k + 1));
    }
  }
}

// Enters one compiler byte at NextFreeAddress and moves on. It is counted
// once, with the table's other bytes, by the allocation that follows at
// the start of the pass: counted here as well, the save bytes of a program
// with a handler took RAM twice, and a program that fits was refused.
void Reserve(const std::string& name) {
  AddVariableRaw(name, VariableClass::System);
  ++NextFreeAddress;
}

// Where WSAVE (bank 0) and WSAVE1 to WSAVE3 live.
uint32_t WSaveAddress(int bank) {
  const int64_t address = InterruptWSaveAddress(bank);
  return static_cast<uint32_t>(address >= 0 ? address : DeviceInfo.BankStart[static_cast<std::size_t>(bank)]);
}

// The bank of a W save byte named WSAVE, WSAVE1, WSAVE2 or WSAVE3; -1 for
// any other name.
int WSaveBank(const std::string& name) {
  if (name == "WSAVE") return 0;
  if (name.size() == 6 && name.rfind("WSAVE", 0) == 0 && name[5] >= '1' && name[5] <= '3') return name[5] - '0';
  return -1;
}

void ReserveSaveBlock() {
  if (InterruptsUsed != 1 || DeviceInfo.Core == 18) return;
  if (AUTO_CONTEXT_SAVE == 1) Reserve("WSAVE");
  Reserve("SSAVE");
  Reserve("PSAVE");
  Reserve("FSRSAVE");
  if (AUTO_CONTEXT_SAVE != 1) return;
  const uint32_t after = NextFreeAddress;
  const char* const names[] = {"WSAVE1", "WSAVE2", "WSAVE3"};
  for (int bank = 1; bank <= 3; ++bank) {
    if (DeviceInfo.RamBanks < bank + 1) break;
    NextFreeAddress = WSaveAddress(bank);
    Reserve(names[bank - 1]);
  }
  NextFreeAddress = after;
}

// The 12-bit core cannot read its TRIS and OPTION registers: RAM copies of
// them stand in, and every store into a copy also loads the register.
void ReserveTrisShadows() {
  NextFreeAddress = static_cast<uint32_t>(DeviceInfo.BankStart[0]);
  Reserve("TRISB");
  Reserve("PP4");
  if (PortPresent.PORTA) Reserve("TRISA");
  if (PortPresent.PORTC) Reserve("TRISC");
  Reserve("OPTION_REG");
}

// The port aliases TRISLO and TRISHI name the RAM copies on the 12-bit core
// (TRISIO is TRISB there), so they stay usable beside the copies.
void PointTrisAliasesAtShadows() {
  const std::string lo = "TRISB";
  std::string hi = "TRISB";
  if (DeviceInfo.PortCount == 2 && PortPresent.PORTA) hi = "TRISA";
  if (DeviceInfo.PortCount >= 3 && PortPresent.PORTC) hi = "TRISC";
  for (const auto& [alias, target] : {std::pair<std::string, std::string>{"TRISLO", lo},
                                      std::pair<std::string, std::string>{"TRISHI", hi}}) {
    uint32_t address = 0;
    for (int i = 0; i < VariableCount; ++i) {
      if (VariableTable[i].SourceName == target) address = VariableTable[i].Address;
    }
    bool found = false;
    for (int i = 0; i < VariableCount; ++i) {
      VariableEntry& e = VariableTable[i];
      if (e.SourceName != alias) continue;
      e.AsmName = target;
      e.Address = address;
      e.Type = OperandType::Byte;
      found = true;
    }
    if (!found) {
      const uint32_t saved = NextFreeAddress;
      NextFreeAddress = address;
      AddVariableRaw(alias, VariableClass::Register);
      VariableTable[VariableCount - 1].AsmName = target;
      NextFreeAddress = saved;
    }
  }
}

}  // namespace

void ReserveWorkRegisters() {
  CurrentOperand.Type = OperandType::Byte;
  CurrentOperand.Attribute = 0;
  NextFreeAddress = FirstRamAddress();
  ReserveSaveBlock();
  std::vector<const char*> names;
  if (DeviceInfo.Core == 12) {
    ReserveTrisShadows();
    PointTrisAliasesAtShadows();
    names = {"S@ST", "S@ST1", "S@ST2", "S@ST3", "S@STP", "GEN", "GENH", "PP0", "PP0H", "PP1",
             "PP1H", "PP2", "PP2H", "PP3", "PP3H", "GPR", "BPF", "BPFH"};
  } else if (DeviceInfo.Core == 18) {
    NextFreeAddress = static_cast<uint32_t>(DeviceInfo.AccessBankStart);
    names = {"GENL", "GEN", "GENH", "GEN2L", "GEN2", "GEN2H", "GEN3", "GEN3H", "GEN4", "GEN4H",
             "PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3", "PP3H", "PP4", "PP4H",
             "PP5", "PP5H", "PP6", "PP6H", "PP7", "PP7H", "GPR", "BPF", "BPFH"};
  } else {
    names = {"GEN", "GENH", "GEN2", "GEN2H", "GEN3", "GEN3H", "GEN4", "GEN4H", "PP0",
             "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3", "PP3H", "PP4", "PP4H", "PP5",
             "PP5H", "PP6", "PP6H", "PP7", "PP7H", "GPR", "BPF", "BPFH"};
  }
  for (const char* name : names) Reserve(name);
}

void ReserveSaveVariables() {
  UserBytesUsed = 0;
  CurrentOperand.Type = OperandType::Byte;
  CurrentOperand.Attribute = 0;
  NextFreeAddress = FirstRamAddress();
  if (DeviceInfo.Core == 12) {
    ReserveTrisShadows();
    PointTrisAliasesAtShadows();
  }
  ReserveSaveBlock();
}

namespace {

// The bytes the program placed itself (DIM ... AT): allocation leaves them
// to their variables.
std::set<uint32_t> FixedAddresses() {
  std::set<uint32_t> fixed;
  for (int i = 0; i < VariableCount; ++i) {
    const VariableEntry& e = VariableTable[i];
    if (e.Class == VariableClass::Fixed || e.Class == VariableClass::FixedArrayElement) fixed.insert(e.Address);
  }
  return fixed;
}

// `name` is `lower` + "H": the next byte of a word or long.
bool IsNextByteOf(const std::string& name, const std::string& lower) {
  return name.size() == lower.size() + 1 && name.back() == 'H' && name.compare(0, lower.size(), lower) == 0;
}

// The bytes that must lie side by side from entry i on: a word or long with
// its high bytes (name + "H", name + "HH"), or an array's elements.
int SpanOf(int i) {
  const VariableEntry& e = VariableTable[i];
  if (e.Class == VariableClass::Array) return std::max(1, static_cast<int>(e.Attribute));
  int span = 1;
  while (i + span < VariableCount &&
         IsNextByteOf(VariableTable[i + span].SourceName, VariableTable[i + span - 1].SourceName)) {
    ++span;
  }
  return span;
}

// Moves NextFreeAddress (out of bank gaps) to where `span` bytes are clear
// of the fixed bytes and of a W save byte inside a bank, which would part
// the bytes of a word or an array that began before it. The bytes past the
// end of a bank go on in the next one, as their placement moves them (an
// array's elements as `elements` says): those must be clear too.
void PlaceClearOf(const std::set<uint32_t>& fixed, int span, bool elements = false) {
  for (;;) {
    SkipBankGaps();
    for (int k = 0; k <= 3; ++k) {
      const int64_t w_save = InterruptWSaveAddress(k);
      if (w_save > NextFreeAddress && NextFreeAddress + static_cast<uint32_t>(span) - 1 >= w_save &&
          NextFreeAddress >= static_cast<uint32_t>(DeviceInfo.BankStart[static_cast<std::size_t>(k)])) {
        NextFreeAddress = static_cast<uint32_t>(w_save) + 1;
      }
    }
    bool clear = true;
    uint32_t byte = NextFreeAddress;
    for (int k = 0; k < span && clear; ++k) {
      if (k > 0) byte = OutOfBankGap(byte + 1, elements);
      if (fixed.count(byte) != 0) {
        NextFreeAddress = byte + 1;
        clear = false;
      }
    }
    if (clear) return;
  }
}

// GOSUB's stack is one run of bytes that the pointer steps through: it
// must not cross the end of a bank, so it starts in the next bank when the
// rest of this one is too short.
void PlaceGosubStack(const std::set<uint32_t>& fixed) {
  const auto span = static_cast<uint32_t>(GosubStackDepth);
  const int banks = std::min<int>(DeviceInfo.RamBanks, 4);
  for (int k = 0; k < banks; ++k) {
    PlaceClearOf(fixed, static_cast<int>(span));
    const auto b = static_cast<std::size_t>(k);
    const auto start = static_cast<uint32_t>(DeviceInfo.BankStart[b]);
    const auto end = static_cast<uint32_t>(DeviceInfo.BankEnd[b]);
    if (NextFreeAddress < start || NextFreeAddress > end || NextFreeAddress + span - 1 <= end) continue;
    if (k + 1 < banks) NextFreeAddress = static_cast<uint32_t>(DeviceInfo.BankStart[b + 1]);
  }
  PlaceClearOf(fixed, static_cast<int>(span));
}

// A byte of the device's general-purpose RAM.
bool InRam(uint32_t address) { return InGeneralPurposeRam(address); }

bool g_refused_past_ram = false;  // the last allocation found no room for some variables
int g_refused_work_line = -1;     // where the first of them is declared
// The bytes of RAM the program's own variables took in the last allocation
// (those placed with AT among them), whatever the compiler's work bytes.
uint32_t g_program_bytes = 0;

// The byte counts that refuse a declaration cannot see the bytes that
// placement leaves unused (before a variable at a fixed address, before and
// around the interrupt's W bytes), so the addresses themselves are checked:
// a variable past the end of RAM would be written over registers or nothing.
// A build that failed already (the declarations may have run the RAM out
// there) adds nothing.
void ReportVariablesPastRam(const std::string& first_outside) {
  if (first_outside.empty() || PassNumber != 4 || ErrorCount > 0) return;
  g_refused_past_ram = true;
  g_refused_work_line = DeclarationWorkLine(first_outside);
  ErrorMemo.push_back(ErrorLineAtDeclaration(first_outside, RamFullMessage(first_outside)));
  ++ErrorCount;
}

// A build whose library work variables could not all lie in bank 0 (see
// AllocateVariables) is refused at the first variable placed with AT in
// bank 0, which took the room.
void ReportWorkVariablesPastBank0(const std::string& work_variable) {
  if (work_variable.empty() || PassNumber != 4 || ErrorCount > 0) return;
  std::string placed;
  for (int i = 0; i < VariableCount && placed.empty(); ++i) {
    const VariableEntry& e = VariableTable[i];
    if ((e.Class == VariableClass::Fixed || e.Class == VariableClass::FixedArray) &&
        e.Address >= static_cast<uint32_t>(DeviceInfo.BankStart[0]) &&
        e.Address <= static_cast<uint32_t>(DeviceInfo.BankEnd[0])) {
      placed = e.SourceName;
    }
  }
  ErrorMemo.push_back(ErrorLineAtDeclaration(
      placed, "Too Many Variables placed in bank 0: the " + DeviceInfo.DeviceName +
                  "'s library routines keep their work variables in bank 0, and the variables placed with AT "
                  "leave too little room there"));
  ++ErrorCount;
}

}  // namespace

namespace {

// A temporary of the expression and condition compilers (TWV_VARn, PPn from
// 7 on, SPPn), which the generated code addresses with its bank.
bool IsStatementTemporary(const std::string& name) {
  if (name.rfind("TWV_VAR", 0) == 0 || name.rfind("SPP", 0) == 0) return true;
  if (name.size() < 3 || name.rfind("PP", 0) != 0 || !std::isdigit(static_cast<unsigned char>(name[2]))) return false;
  return std::atoi(name.c_str() + 2) >= 7;
}

// The lowest run of `span` bytes of one RAM bank that none of `used` holds,
// below NextFreeAddress: a gap that placement left.
std::optional<uint32_t> GapFor(const std::set<uint32_t>& used, int span) {
  const int banks = std::min<int>(DeviceInfo.RamBanks, static_cast<int>(DeviceInfo.BankStart.size()));
  for (int k = 0; k < banks; ++k) {
    const auto b = static_cast<std::size_t>(k);
    const auto start = static_cast<uint32_t>(DeviceInfo.BankStart[b]);
    const auto end = static_cast<uint32_t>(DeviceInfo.BankEnd[b]);
    uint32_t run = 0;
    for (uint32_t a = start; a <= end && a < NextFreeAddress; ++a) {
      run = used.count(a) != 0 ? 0 : run + 1;
      if (run == static_cast<uint32_t>(span)) return a + 1 - run;
    }
  }
  return std::nullopt;
}

// The program's variables as laid out, each entry with its place in the
// table.
struct UserLayout {
  std::vector<VariableEntry> entries;
  std::vector<int> indices;
};

bool IsUserVariable(const VariableEntry& e) {
  return !e.LeftOut && ClassIn(e.Class, {VariableClass::User, VariableClass::Array, VariableClass::ArrayElement,
                                         VariableClass::Unlisted});
}

// The program's variables (of the first `count` entries of the table), each
// with its table entries and how it is placed.
struct UserVariables {
  std::vector<PackedVariable> variables;
  std::vector<std::vector<int>> entries_of;
};

UserVariables GroupUserVariables(int count) {
  UserVariables user;
  for (int i = 0; i < count; ++i) {
    const VariableEntry& e = VariableTable[i];
    if (!IsUserVariable(e)) continue;
    std::vector<int> entries = {i};
    PackedVariable v;
    if (e.Class == VariableClass::Array) {
      const std::string element = e.SourceName + "#";
      while (i + 1 < count && VariableTable[i + 1].Class == VariableClass::ArrayElement &&
             VariableTable[i + 1].SourceName.rfind(element, 0) == 0) {
        entries.push_back(++i);
      }
      v.kind = PackedVariable::Kind::Array;
      v.size = static_cast<int>(entries.size()) - 1;
    } else {
      const std::size_t bytes = e.Type == OperandType::Long ? 3 : e.Type == OperandType::Word ? 2 : 1;
      while (entries.size() < bytes && i + 1 < count && IsUserVariable(VariableTable[i + 1]) &&
             IsNextByteOf(VariableTable[i + 1].SourceName, VariableTable[i].SourceName)) {
        entries.push_back(++i);
      }
      v.kind = entries.size() > 1 ? PackedVariable::Kind::Bytes : PackedVariable::Kind::Byte;
      v.size = static_cast<int>(entries.size());
    }
    user.variables.push_back(v);
    user.entries_of.push_back(std::move(entries));
  }
  return user;
}

// The entries of the variables at the bytes given (an array's head shares
// its first element's byte); a variable without bytes given goes past the
// end of the RAM, after the one before it.
UserLayout LayOutAt(const UserVariables& user, const std::vector<std::vector<uint32_t>>& bytes) {
  uint32_t past_ram = 0;
  const int banks = std::min<int>(DeviceInfo.RamBanks, static_cast<int>(DeviceInfo.BankEnd.size()));
  for (int k = 0; k < banks; ++k) {
    past_ram = std::max(past_ram, static_cast<uint32_t>(DeviceInfo.BankEnd[static_cast<std::size_t>(k)]) + 1);
  }
  UserLayout layout;
  for (std::size_t v = 0; v < user.variables.size(); ++v) {
    const std::vector<int>& entries = user.entries_of[v];
    const std::size_t first_byte = user.variables[v].kind == PackedVariable::Kind::Array ? 1 : 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
      VariableEntry e = VariableTable[entries[k]];
      const std::size_t byte = k < first_byte ? 0 : k - first_byte;
      if (v < bytes.size() && byte < bytes[v].size()) {
        e.Address = bytes[v][byte];
      } else {
        e.Address = past_ram;
        past_ram += k < first_byte ? 0 : 1;
      }
      layout.entries.push_back(std::move(e));
      layout.indices.push_back(entries[k]);
    }
  }
  return layout;
}

// The program's variables laid out in the RAM bytes `taken` leaves, in
// whatever order they fit. Where they do not all fit (`whole` false), the
// longest run of them from the first declared on that does is laid out so,
// and the rest go past the end of the RAM in the order they were declared,
// the first of them the one that found no room: the build is refused, and
// the code made for the others is the code they have where they fit.
UserLayout PackedUserLayout(const UserVariables& user, const std::set<uint32_t>& taken, bool& whole) {
  const std::vector<PackedVariable>& variables = user.variables;
  auto pack = [&](std::size_t first_ones) {
    return PackVariables(std::vector<PackedVariable>(variables.begin(), variables.begin() + static_cast<long>(first_ones)),
                         taken);
  };
  std::optional<std::vector<std::vector<uint32_t>>> placed = pack(variables.size());
  whole = placed.has_value();
  if (!whole) {
    // A run that fits stays fitting without its last variable: the longest
    // is found by halving.
    std::size_t fits = 0, fails = variables.size();
    placed = std::vector<std::vector<uint32_t>>();
    while (fails - fits > 1) {
      const std::size_t middle = fits + (fails - fits) / 2;
      if (std::optional<std::vector<std::vector<uint32_t>>> more = pack(middle)) {
        fits = middle;
        placed = std::move(more);
      } else {
        fails = middle;
      }
    }
  }
  return LayOutAt(user, *placed);
}

// The addresses of the last layout, while a round compiles with them.
using LayoutPlan = std::map<std::string, uint32_t>;
LayoutPlan g_layout_plan;
bool g_plan_in_force = false;

bool IsPlanned(const VariableEntry& e) {
  return IsUserVariable(e) || (e.Class == VariableClass::System && WSaveBank(e.SourceName) < 0);
}

// The layouts a program refused for its RAM is compiled with in turn, once
// the plan its refusal led to does not build either (see
// KeepLayoutCandidates), and the layout in the order of the declarations
// that the last allocation of pass 4 found no room in.
std::vector<LayoutPlan> g_layout_candidates;
std::optional<LayoutPlan> g_refused_order_layout;
// A layout of the plan that built and filled the RAM to its last byte, kept
// while the layouts left are tried.
std::optional<LayoutPlan> g_full_layout;

// The places of the planned variables among the entries given.
LayoutPlan PlanOf(const std::vector<VariableEntry>& entries) {
  LayoutPlan plan;
  for (const VariableEntry& e : entries) {
    if (IsPlanned(e)) plan.emplace(e.SourceName, e.Address);
  }
  return plan;
}

LayoutPlan PlanOfTable() {
  return PlanOf(std::vector<VariableEntry>(VariableTable.begin(), VariableTable.begin() + VariableCount));
}

// The program's variables where the plan has them, those of them whose
// bytes the plan has in the RAM bytes `taken` leaves, one variable to a
// byte; the others go where they fit in the bytes left. nullopt where they
// do not.
std::optional<UserLayout> PlannedUserLayout(const UserVariables& user, std::set<uint32_t> taken) {
  std::vector<std::vector<uint32_t>> bytes(user.variables.size());
  std::vector<std::size_t> others;
  for (std::size_t v = 0; v < user.variables.size(); ++v) {
    const std::vector<int>& entries = user.entries_of[v];
    const std::size_t first_byte = user.variables[v].kind == PackedVariable::Kind::Array ? 1 : 0;
    std::vector<uint32_t> planned;
    for (std::size_t k = first_byte; k < entries.size(); ++k) {
      const auto it = g_layout_plan.find(VariableTable[entries[k]].SourceName);
      if (it == g_layout_plan.end() || !InRam(it->second) || taken.count(it->second) != 0) break;
      planned.push_back(it->second);
    }
    if (planned.size() + first_byte != entries.size() || planned.empty()) {
      others.push_back(v);
      continue;
    }
    taken.insert(planned.begin(), planned.end());
    bytes[v] = std::move(planned);
  }
  std::vector<PackedVariable> rest;
  for (const std::size_t v : others) rest.push_back(user.variables[v]);
  const std::optional<std::vector<std::vector<uint32_t>>> placed = PackVariables(rest, taken);
  if (!placed) return std::nullopt;
  for (std::size_t k = 0; k < others.size(); ++k) bytes[others[k]] = (*placed)[k];
  return LayOutAt(user, bytes);
}

}  // namespace

void AllocateVariables() {
  g_refused_past_ram = false;
  g_program_bytes = 0;
  const std::set<uint32_t> fixed = FixedAddresses();
  NextFreeAddress = FirstRamAddress();
  const uint32_t start = NextFreeAddress;
  UserBytesUsed = 0;
  std::string first_outside;  // the first variable placed past the RAM
  auto check_in_ram = [&first_outside](const VariableEntry& e) {
    if (first_outside.empty() && !InRam(e.Address)) first_outside = e.SourceName;
  };
  std::vector<VariableEntry> table;
  table.reserve(static_cast<std::size_t>(VariableCount));
  const int count = VariableCount;

  for (int i = 0; i < count; ++i) {
    if (VariableTable[i].Class == VariableClass::Register) table.push_back(VariableTable[i]);
  }
  // The 12-bit core's library routines address their work variables (and
  // GOSUB its stack pointer, placed right after them) without a bank, so
  // these must lie in bank 0. The statements' temporaries and the
  // program's own SYSTEM variables are written with bank selection and
  // GOSUB's stack bytes are reached through FSR: they come after, where
  // bank 0 may have run out.
  std::vector<int> system_order, later, stack_bytes;
  for (int i = 0; i < count; ++i) {
    if (VariableTable[i].Class != VariableClass::System) continue;
    const std::string& name = VariableTable[i].SourceName;
    if (DeviceInfo.Core != 12) {
      system_order.push_back(i);
    } else if (name == "S@STP") {
      later.insert(later.begin(), i);
    } else if (name.rfind("S@ST", 0) == 0) {
      stack_bytes.push_back(i);
    } else if (IsStatementTemporary(name) || VariableTable[i].ProgramOwn) {
      later.push_back(i);
    } else {
      system_order.push_back(i);
    }
  }
  // From here on (S@STP excepted) a byte may lie past bank 0.
  const bool pointer_first = !later.empty() && VariableTable[later[0]].SourceName == "S@STP";
  const std::size_t banked_from = system_order.size() + (pointer_first ? 1 : 0);
  system_order.insert(system_order.end(), later.begin(), later.end());
  system_order.insert(system_order.end(), stack_bytes.begin(), stack_bytes.end());
  // The library's routines reach their work variables (and on the 14-bit
  // core the handler's entry and exit the bytes they keep W, STATUS, PCLATH
  // and FSR in) with bank 0 selected: one that variables placed with AT
  // have pushed past bank 0 would be another bank's byte to them. The
  // handler's copies are written through the bank-selecting macros.
  auto reached_in_bank0 = [&](std::size_t k, int i) {
    const VariableEntry& e = VariableTable[i];
    if (DeviceInfo.Core == 12) return k < banked_from;
    const std::string& name = e.SourceName;
    const bool copy = name.size() > 3 && name.compare(name.size() - 3, 3, "@SV") == 0;
    return DeviceInfo.Core == 14 && !IsStatementTemporary(name) && !e.ProgramOwn && !copy;
  };
  struct SystemLayout {
    std::vector<VariableEntry> entries;
    std::string first_outside;     // the first placed past the RAM
    std::string first_past_bank0;  // the first of bank 0's placed past it
  };
  auto lay_out = [&](const std::vector<int>& order) {
    SystemLayout layout;
    for (std::size_t k = 0; k < order.size(); ++k) {
      const int i = order[k];
      VariableEntry e = VariableTable[i];
      if (DeviceInfo.Core == 12 && k >= banked_from) SkipBankGaps();
      if (const int bank = WSaveBank(e.SourceName); bank >= 0 && DeviceInfo.Core != 18) {
        e.Address = WSaveAddress(bank);
        layout.entries.push_back(std::move(e));
        continue;
      }
      if (DeviceInfo.Core == 12 && e.SourceName == "S@ST") {
        PlaceGosubStack(fixed);
      } else if (i == 0 || !IsNextByteOf(e.SourceName, VariableTable[i - 1].SourceName)) {
        PlaceClearOf(fixed, SpanOf(i));
      } else {
        // A word's next byte past the end of a bank goes on in the next
        // bank, as a program's word does.
        SkipBankGaps();
      }
      e.Address = NextFreeAddress++;
      if (layout.first_outside.empty() && !InRam(e.Address)) layout.first_outside = e.SourceName;
      if (layout.first_past_bank0.empty() && reached_in_bank0(k, i) &&
          e.Address > static_cast<uint32_t>(DeviceInfo.BankEnd[0])) {
        layout.first_past_bank0 = e.SourceName;
      }
      layout.entries.push_back(std::move(e));
    }
    return layout;
  };
  SystemLayout system = lay_out(system_order);
  // On the 14-bit core the bytes are placed in the order they were
  // declared in, those bank 0 must hold among those it need not: where that
  // leaves some of the former past bank 0, the former go first.
  if (DeviceInfo.Core == 14 && !system.first_past_bank0.empty()) {
    std::vector<int> bank0_first;
    for (const bool in_bank0 : {true, false}) {
      for (std::size_t k = 0; k < system_order.size(); ++k) {
        if (reached_in_bank0(k, system_order[k]) == in_bank0) bank0_first.push_back(system_order[k]);
      }
    }
    const uint32_t end_in_order = NextFreeAddress;
    NextFreeAddress = start;
    SystemLayout again = lay_out(bank0_first);
    if (again.first_past_bank0.empty()) {
      system = std::move(again);
    } else {
      NextFreeAddress = end_in_order;
    }
  }
  UserBytesUsed += static_cast<uint32_t>(system.entries.size());
  first_outside = system.first_outside;
  const std::string first_past_bank0 = system.first_past_bank0;
  // The bytes taken before the program's variables come: those it placed
  // itself, the compiler's and the interrupt's W bytes.
  std::set<uint32_t> taken = fixed;
  for (const VariableEntry& e : system.entries) taken.insert(e.Address);
  for (int k = 0; k <= 3; ++k) {
    if (const int64_t w_save = InterruptWSaveAddress(k); w_save >= 0) taken.insert(static_cast<uint32_t>(w_save));
  }
  for (VariableEntry& e : system.entries) table.push_back(std::move(e));
  const uint32_t user_start = NextFreeAddress;
  // The program's variables in the order they were declared, each after the
  // last. Placement leaves bytes unused (before a variable that must not
  // part, and where an array goes on past the interrupt's W byte in a bank
  // or does not fit the rest of one): where the variables then run past the
  // RAM, the plain variables that ran past it take those gaps. The others
  // keep their places, so that the code made for them needs no other work
  // bytes (moving an earlier variable into a gap may put it in another bank
  // than the statements' other operands, and their code would need more).
  auto lay_out_user = [&](int gaps_from) {
    UserLayout layout;
    std::set<uint32_t> used = taken;
    uint32_t gap_next = 0;
    int gap_left = 0;  // bytes of the variable in a gap still to come
    for (int i = 0; i < count; ++i) {
      if (!IsUserVariable(VariableTable[i])) continue;
      VariableEntry e = VariableTable[i];
      const bool part = i > 0 && (IsNextByteOf(e.SourceName, VariableTable[i - 1].SourceName) ||
                                  e.Class == VariableClass::ArrayElement);
      if (part && gap_left > 0) {
        --gap_left;
        e.Address = gap_next++;
      } else {
        gap_left = 0;
        const std::optional<uint32_t> gap =
            i >= gaps_from && !part && e.Class != VariableClass::Array ? GapFor(used, SpanOf(i)) : std::nullopt;
        if (gap) {
          e.Address = *gap;
          gap_next = *gap + 1;
          gap_left = SpanOf(i) - 1;
        } else {
          if (part) {
            SkipBankGaps(e.Class == VariableClass::ArrayElement);
          } else {
            PlaceClearOf(fixed, SpanOf(i), e.Class == VariableClass::Array);
          }
          e.Address = NextFreeAddress;
          // An array's head shares its first element's byte: it takes none.
          if (e.Class != VariableClass::Array) ++NextFreeAddress;
        }
      }
      if (e.Class != VariableClass::Array) used.insert(e.Address);
      layout.entries.push_back(std::move(e));
      layout.indices.push_back(i);
    }
    return layout;
  };
  // The table's place of the first variable with a byte past the RAM (its
  // head, for a word's or an array's later byte), or -1.
  auto first_past_ram = [](const UserLayout& layout) {
    for (std::size_t k = 0; k < layout.entries.size(); ++k) {
      if (InRam(layout.entries[k].Address)) continue;
      int i = layout.indices[k];
      while (i > 0 && (IsNextByteOf(VariableTable[i].SourceName, VariableTable[i - 1].SourceName) ||
                       VariableTable[i].Class == VariableClass::ArrayElement)) {
        --i;
      }
      return i;
    }
    return -1;
  };
  if (PassNumber == 4) g_refused_order_layout.reset();
  std::optional<UserLayout> planned;
  if (g_plan_in_force) planned = PlannedUserLayout(GroupUserVariables(count), taken);
  UserLayout user = planned ? std::move(*planned) : lay_out_user(count);
  if (const int past = planned ? -1 : first_past_ram(user); past >= 0) {
    const uint32_t end_in_order = NextFreeAddress;
    bool fits = false;
    std::optional<UserLayout> in_order;  // the first that found no room
    // Where those are arrays, or the gaps too small, the earlier plain
    // variables take them, and the rest move down.
    for (const int gaps_from : {past, 0}) {
      NextFreeAddress = user_start;
      UserLayout filled = lay_out_user(gaps_from);
      if (first_past_ram(filled) < 0) {
        user = std::move(filled);
        fits = true;
        break;
      }
      if (!in_order) in_order = std::move(filled);
    }
    // Where the order of the declarations leaves no room, the variables
    // are laid out in another order.
    if (!fits) {
      if (PassNumber == 4 && !g_plan_in_force) {
        in_order->entries.insert(in_order->entries.begin(), table.begin(), table.end());
        g_refused_order_layout = PlanOf(in_order->entries);
      }
      user = PackedUserLayout(GroupUserVariables(count), taken, fits);
      NextFreeAddress = end_in_order;
    }
  }
  for (VariableEntry& e : user.entries) {
    if (e.Class != VariableClass::Array) {
      ++UserBytesUsed;
      ++g_program_bytes;
    }
    check_in_ram(e);
    WarnBankCrossing(e);
    table.push_back(std::move(e));
  }
  // A variable left out of the layout keeps its place past the RAM.
  for (int i = 0; i < count; ++i) {
    if (VariableTable[i].LeftOut) table.push_back(VariableTable[i]);
  }
  // A variable placed on registers, or on bytes another placed one holds,
  // takes no RAM of its own.
  std::set<uint32_t> placed_bytes;
  for (int i = 0; i < count; ++i) {
    const VariableEntry& e = VariableTable[i];
    if (ClassIn(e.Class, {VariableClass::Fixed, VariableClass::FixedArray,
                          VariableClass::FixedArrayElement})) {
      table.push_back(e);
      if (e.Class != VariableClass::FixedArray && InRam(e.Address) && placed_bytes.insert(e.Address).second) {
        ++UserBytesUsed;
        ++g_program_bytes;
      }
    }
  }
  for (int i = 0; i < count; ++i) {
    const VariableEntry& e = VariableTable[i];
    if (ClassIn(e.Class, {VariableClass::Constant, VariableClass::UnlistedConstant,
                          VariableClass::Alias})) {
      table.push_back(e);
    }
  }
  VariableCount = static_cast<int>(table.size());
  VariableTable = std::move(table);
  ForgetVariableIndex();
  NextFreeAddress = start;
  // Bank 0's bytes pushed out of it by the variables placed with AT are
  // the fault where the RAM holds every byte (its count fits, or none lies
  // past it); else the RAM is full.
  const bool ram_full = !first_outside.empty() && UserBytesUsed > static_cast<uint32_t>(DeviceInfo.AvailableRam);
  if (!first_past_bank0.empty() && !ram_full) {
    ReportWorkVariablesPastBank0(first_past_bank0);
  } else {
    ReportVariablesPastRam(first_outside);
  }
}

namespace {

// The compiler's bytes of the table's plan, in the order they were laid out.
std::vector<uint32_t> PlannedSystemBytes() {
  std::vector<uint32_t> system;
  for (int i = 0; i < VariableCount; ++i) {
    const VariableEntry& e = VariableTable[i];
    if (IsPlanned(e) && e.Class == VariableClass::System) system.push_back(e.Address);
  }
  return system;
}

// The plan lays all the program's variables out in the RAM in whatever
// order they fit (PackVariables), around the compiler's bytes `system`,
// leaving out those laid out last, as few as that takes. (The round then
// declares the work bytes its code needs, and its layout moves those of the
// program's variables whose bytes they take.) The variables `last` (that no
// statement uses) come after the others of their kind: the others then take
// the lowest bytes, where their code needs the fewest work bytes, wherever
// the program declares them.
void PackThePlan(const std::vector<uint32_t>& system, const std::set<std::string>& last) {
  std::set<uint32_t> taken = FixedAddresses();
  for (int k = 0; k <= 3; ++k) {
    if (const int64_t w_save = InterruptWSaveAddress(k); w_save >= 0) taken.insert(static_cast<uint32_t>(w_save));
  }
  UserVariables user;
  const UserVariables declared = GroupUserVariables(VariableCount);
  for (const bool later : {false, true}) {
    for (std::size_t v = 0; v < declared.variables.size(); ++v) {
      const std::string& name = VariableTable[declared.entries_of[v].front()].SourceName;
      if ((last.count(name) != 0) != later) continue;
      user.variables.push_back(declared.variables[v]);
      user.entries_of.push_back(declared.entries_of[v]);
    }
  }
  for (std::size_t kept = system.size() + 1; kept-- > 0;) {
    std::set<uint32_t> with_system = taken;
    with_system.insert(system.begin(), system.begin() + static_cast<long>(kept));
    const std::optional<std::vector<std::vector<uint32_t>>> placed = PackVariables(user.variables, with_system);
    if (!placed) continue;
    for (const VariableEntry& e : LayOutAt(user, *placed).entries) g_layout_plan[e.SourceName] = e.Address;
    return;
  }
}

}  // namespace

void PlanLayoutFromTable(const std::set<std::string>& last) {
  g_plan_in_force = true;
  g_layout_plan = PlanOfTable();
  bool refused = false;  // some of the program's variables lie past the RAM
  for (int i = 0; i < VariableCount; ++i) {
    const VariableEntry& e = VariableTable[i];
    refused = refused || (IsPlanned(e) && IsUserVariable(e) && !InRam(e.Address));
  }
  // The work bytes the code for those places declared took the room.
  if (refused) PackThePlan(PlannedSystemBytes(), last);
}

void PlanPackedLayout(const std::set<std::string>& last) {
  g_plan_in_force = true;
  g_layout_plan = PlanOfTable();
  PackThePlan(PlannedSystemBytes(), last);
}

bool LayoutRefusedForRam() { return g_refused_past_ram; }

int LayoutRefusalWorkLine() { return g_refused_past_ram ? g_refused_work_line : -1; }

bool ProgramBytesExceedRam() {
  return g_program_bytes > static_cast<uint32_t>(std::max(DeviceInfo.AvailableRam, 0));
}

namespace {
std::set<std::string> g_left_out;  // the variables left out of the layout
std::string g_room_before;         // the array that padding goes before
uint32_t g_room_bytes = 0;
}  // namespace

void LeaveRoomBefore(const std::string& name, uint32_t bytes) {
  g_room_before = name;
  g_room_bytes = name.empty() ? 0 : bytes;
}

std::map<std::string, uint32_t> TableLayout() { return PlanOfTable(); }

void PlanLayout(const std::map<std::string, uint32_t>& places) {
  g_plan_in_force = true;
  g_layout_plan = places;
}

uint32_t RoomLeftBefore(const std::string& name) { return name == g_room_before ? g_room_bytes : 0; }

void LeaveOutOfLayout(const std::set<std::string>& names) { g_left_out = names; }

bool LeftOutOfLayout(const std::string& name) { return g_left_out.count(name) != 0; }

void KeepLayoutCandidates() {
  g_layout_candidates.clear();
  if (g_refused_order_layout) g_layout_candidates.push_back(*g_refused_order_layout);
  LayoutPlan as_laid_out = PlanOfTable();
  if (g_layout_candidates.empty() || g_layout_candidates.front() != as_laid_out) {
    g_layout_candidates.push_back(std::move(as_laid_out));
  }
}

bool LayoutCandidatesLeft() { return !g_layout_candidates.empty(); }

void KeepFullLayout() {
  if (!g_full_layout) g_full_layout = PlanOfTable();
}

bool PlanKeptFullLayout() {
  if (!g_full_layout) return false;
  g_plan_in_force = true;
  g_layout_plan = std::move(*g_full_layout);
  g_full_layout.reset();
  return true;
}

bool PlanNextLayoutCandidate() {
  if (g_layout_candidates.empty()) return false;
  g_plan_in_force = true;
  g_layout_plan = std::move(g_layout_candidates.front());
  g_layout_candidates.erase(g_layout_candidates.begin());
  return true;
}

void ForgetLayoutPlan() {
  g_plan_in_force = false;
  g_layout_plan.clear();
  g_layout_candidates.clear();
  g_refused_order_layout.reset();
  g_full_layout.reset();
}

bool LayoutPlanned() { return g_plan_in_force; }

std::optional<uint32_t> PlannedAddress(const std::string& name, int variable_class) {
  if (!g_plan_in_force || PassNumber != 3) return std::nullopt;
  VariableEntry e;
  e.SourceName = name;
  e.Class = static_cast<uint8_t>(variable_class);
  if (!IsPlanned(e)) return std::nullopt;
  const auto it = g_layout_plan.find(name);
  if (it == g_layout_plan.end()) return std::nullopt;
  return it->second;
}

void WriteVariableDefinitions() {
  std::string elements;  // the run of array elements being collected
  int pairs = 0;
  auto flush = [&] {
    if (pairs > 0) EmitLine("Variable " + elements);
    elements.clear();
    pairs = 0;
  };
  for (int i = 0; i < VariableCount && !VariableTable[i].SourceName.empty(); ++i) {
    const VariableEntry& e = VariableTable[i];
    const int c = e.Class;
    const bool element = (c == VariableClass::ArrayElement || c == VariableClass::FixedArrayElement) &&
                         e.Type != OperandType::Bit;
    if (!element) flush();
    const std::string address = std::to_string(static_cast<int32_t>(e.Address));
    if (ClassIn(c, {2, 6, 7, 8, 9, 10}) && e.Type == OperandType::Bit) {
      EmitLine("\t#DEFINE " + e.SourceName + "\t" + e.AsmName + "," + std::to_string(e.Attribute));
    } else if (element) {
      if (pairs == 4) flush();
      elements += (pairs > 0 ? "," : "") + e.SourceName + "=" + address;
      ++pairs;
      const bool run_ends = i + 1 >= VariableCount || VariableTable[i + 1].Class != e.Class ||
                            VariableTable[i + 1].Type == OperandType::Bit;
      if (run_ends) flush();
    } else if (ClassIn(c, {2, 6, 8, 9})) {
      EmitLine(e.SourceName + "\t\tEQU " + address);
      // An array placed past the end of the RAM is refused as such, not
      // told of a bank it crosses as well.
      const bool past_ram =
          c == VariableClass::Array && e.Attribute > 0 &&
          !InRam(GetVariableAddress(e.SourceName + "#" + std::to_string(e.Attribute - 1)));
      if ((c == VariableClass::Array || c == VariableClass::FixedArray) && e.Address >= 256 && !past_ram) {
        for (int k = 2; k <= 3; ++k) {
          const auto bs = static_cast<uint32_t>(DeviceInfo.BankStart[k]);
          const auto be = static_cast<uint32_t>(DeviceInfo.BankEnd[k]);
          if (bs <= e.Address && e.Address <= be &&
              e.Address + static_cast<uint32_t>(e.Attribute) - 1 > be) {
            ReportWarning(0, "Array ' " + e.SourceName + " ' is declared at address " + address +
                                 ". Which is over the 255 RAM address boundary and crosses BANK3 boundary");
          }
        }
      }
    } else if (c == VariableClass::Alias) {
      std::string line = "\t#DEFINE " + e.SourceName + "\t" + e.AsmName;
      if (e.Type == OperandType::Bit) line += "," + std::to_string(e.Attribute);
      EmitLine(line);
    } else if (c == VariableClass::Constant) {
      EmitLine("\t#DEFINE " + e.SourceName + "\t" + address);
    }
  }
  flush();
}
