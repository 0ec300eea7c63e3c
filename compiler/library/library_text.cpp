/*
 * Turns line templates into the records of a library file and gathers the names that cannot be
 * resolved. Templates pass through AddAll and AddFilled to Fill, which puts numbers in place of
 * the braced names and notes an unknown name in the build instead of stopping. AddVariableEquates
 * has to run before a template that names a work variable is filled, because it collects the
 * addresses Fill looks up. FinishLibraryBuild comes last: it keeps a copy of the missing names and
 * hands over the records only if no register or work variable is missing.
 */
#include "compiler/library/library_text.h"

#include <algorithm>
#include <array>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/library/interrupt_enables.h"

namespace {

// The work variables whose addresses the routines write as numbers.
constexpr std::array<std::string_view, 34> kWorkNames = {
    "GPR",  "BPF",  "BPFH",  "GENL", "GEN",   "GENH",  "GEN2L", "GEN2",  "GEN2H", "GEN3",  "GEN3H", "GEN4",
    "GEN4H", "PP0", "PP0H",  "PP1",  "PP1H",  "PP2",   "PP2H",  "PP3",   "PP3H",  "PP4",   "PP4H",  "PP5",
    "PP5H", "PP6",  "PP6H",  "PP7",  "PP7H",  "S@ST",  "S@ST1", "S@ST2", "S@ST3", "S@STP"};

}  // namespace

std::string SerialBaudFault() {
  if (SERIAL_BAUD <= 0) return "SERIAL_BAUD must be above 0";
  // Both divisions drop their remainders. With XTAL 4 the overhead is 52 / 4 = 13: 9600 baud
  // leaves 104 - 13 = 91 and passes, while 76800 leaves 13 - 13 = 0 and is refused. The test above
  // keeps the first divisor from being 0, and XTAL > 0 does so for the second.
  if (XTAL > 0 && 1000000 / SERIAL_BAUD - 52 / XTAL < 1) {
    return "SERIAL_BAUD " + std::to_string(SERIAL_BAUD) + " is too fast for XTAL " + std::to_string(XTAL);
  }
  return {};
}

std::string Num(int64_t value) { return std::to_string(value); }

// A microsecond is XTAL / 4 cycles, so 50 us are XTAL * 12.5. Adding 1 before halving rounds a
// half up: XTAL 3 gives 76 / 2 = 38.
int SoundPassCycles() { return (XTAL * 25 + 1) / 2; }

int PollFillers14() {
  // A millisecond has XTAL * 250 cycles. Dividing by 255, rounded up, gives the shortest pass
  // whose count still fits a byte.
  const int fewest_cycles = (XTAL * 250 + 254) / 255;
  // The missing cycles are rounded up to whole two-cycle fillers. XTAL 25 needs 25 cycles a pass,
  // so (5 + 1) / 2 = 3 fillers make it 26.
  return fewest_cycles > 20 ? (fewest_cycles - 20 + 1) / 2 : 0;
}

// The remainder is dropped: XTAL 25 gives 6250 / 26 = 240 passes, XTAL 4 gives 1000 / 20 = 50.
int PollPassesPerMs14() { return XTAL * 250 / (20 + 2 * PollFillers14()); }

bool IsWorkVariableName(std::string_view name) {
  return std::find(kWorkNames.begin(), kWorkNames.end(), name) != kWorkNames.end();
}

// The first entry of that name wins. Callers must test `found`, since 0 can also be a real
// address.
uint32_t LookupTableAddress(const std::string& name, bool& found) {
  const int count = std::min<int>(VariableCount, static_cast<int>(VariableTable.size()));
  for (int i = 0; i < count; ++i) {
    if (VariableTable[static_cast<std::size_t>(i)].SourceName == name) {
      found = true;
      return VariableTable[static_cast<std::size_t>(i)].Address;
    }
  }
  found = false;
  return 0;
}

uint32_t LibraryBuild::Address(const std::string& name) {
  if (IsWorkVariableName(name)) {
    // Work variables are looked up only among the addresses AddVariableEquates noted, not in the
    // VariableTable. The 0 returned for a missing one just lets the build go on, so that further
    // missing names are gathered too.
    const auto it = work.find(name);
    if (it != work.end()) return it->second;
    missing_work.insert(name);
    return 0;
  }
  bool found = false;
  const uint32_t address = LookupTableAddress(name, found);
  if (!found) missing_registers.emplace(name, routine);
  return address;
}

std::string LibraryBuild::Fill(std::string_view line_template) {
  // Either choice is a single one-cycle instruction, so the setting changes neither the timing nor
  // the distance of relative jumps.
  if (line_template == "{WDT}") return WATCHDOG ? "\tclrwdt" : "\tnop";
  std::string out;
  std::size_t i = 0;
  while (i < line_template.size()) {
    const char c = line_template[i];
    if (c == '{') {
      const std::size_t close = line_template.find('}', i);
      if (close != std::string_view::npos) {
        const std::string name(line_template.substr(i + 1, close - i - 1));
        const auto value = values.find(name);
        // Computed values come first, so a name found there is never looked up as a register or
        // noted as missing. A brace without its closing partner is copied as plain text.
        out += value != values.end() ? value->second : Num(Address(name));
        i = close + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

void LibraryBuild::AddFilled(std::string_view line_template) {
  // A watchdog clear that no relative jump crosses is left out when off.
  if (line_template == "{WDT_OR_NOTHING}") {
    if (WATCHDOG) Add("\tclrwdt");
    return;
  }
  Add(Fill(line_template));
}

void LibraryBuild::AddAll(std::initializer_list<std::string_view> line_templates) {
  for (std::string_view t : line_templates) AddFilled(t);
}

void AddUnlockedWrite(LibraryBuild& b, std::initializer_list<std::string_view> settle) {
  const bool hold = MemoryWritesHoldInterrupts();
  // The carry is cleared first and set only if interrupts were enabled. It has to be read from
  // INTCON before the enable is cleared, or the old state would be lost.
  if (hold) b.AddAll({"\tbcf {STATUS},0", "\tbtfsc {INTCON},7", "\tbsf {STATUS},0", "\tbcf {INTCON},7"});
  // WR stands without braces, so it reaches the assembler as a symbol. When interrupts are held,
  // the `settle` lines too must leave the carry alone.
  b.AddAll({"\tmovlw 85", "\tmovwf {EECON2}", "\tmovlw 170", "\tmovwf {EECON2}", "\tbsf {EECON1},WR"});
  b.AddAll(settle);
  if (hold) b.AddAll({"\tbtfsc {STATUS},0", "\tbsf {INTCON},7"});
}

void AddBanner(LibraryBuild& build) {
  const std::string rule = ";" + std::string(45, '*');
  std::string product = ";* TARNWICK VANE Compiler. Version 1.23";
  // Padding to 45 characters puts the closing star in the last column of the rule; a longer text
  // would be cut there.
  product.resize(45, ' ');
  product += '*';
  build.Add(rule);
  build.Add(";*            Code Produced by the           *");
  build.Add(product);
  build.Add(rule);
}

void AddDeviceEquates(LibraryBuild& build) {
  const DeviceInfoRecord& d = DeviceInfo;
  build.Add("XTAL = " + Num(XTAL));
  build.Add("_CORE = " + Num(d.Core));
  build.Add("_MAXMEM = " + Num(d.RomSize));
  build.Add("_ADC = " + Num(d.HasAdc));
  build.Add("_ADC_RES = " + Num(d.AdcResolution));
  build.Add("_EEPROM = " + Num(d.EepromSize));
  build.Add("_PAGES = " + Num(d.PageCount));
  build.Add("_BANKS = " + Num(d.ActualBanks));
  build.Add("RAM_BANKS = " + Num(d.RamBanks));
  build.Add("_USART = " + Num(d.HasUart));
  build.Add("_USB = " + Num(d.HasUsb));
  build.Add("_FLASH = " + Num(d.FlashCapable));
  build.Add("BANK0_START = " + Num(d.BankStart[0]));
  build.Add("BANK0_END = " + Num(d.BankEnd[0]));
  // The 14-bit core has four banks; the 16-bit core's further banks follow.
  const std::size_t banks = d.Core == 18 ? d.BankStart.size() : 4;
  for (std::size_t b = 1; b < banks; ++b) {
    // A bank with start 0 gets no equates. The others keep their own index, so the numbers may
    // have gaps.
    if (d.BankStart[b] == 0) continue;
    build.Add("BANK" + Num(static_cast<int64_t>(b)) + "_START = " + Num(d.BankStart[b]));
    build.Add("BANK" + Num(static_cast<int64_t>(b)) + "_END = " + Num(d.BankEnd[b]));
  }
}

void AddVariableEquates(LibraryBuild& build) {
  const int count = std::min(VariableCount, static_cast<int>(VariableTable.size()));
  for (int i = 0; i < count; ++i) {
    const VariableEntry& v = VariableTable[static_cast<std::size_t>(i)];
    if (v.Class != VariableClass::System && v.Class != VariableClass::Unlisted &&
        v.Class != VariableClass::UnlistedConstant) {
      continue;
    }
    build.Add(v.SourceName + " = " + Num(v.Address));
    // Only the classes let through above reach this line. If a name occurs twice, the first
    // address is kept.
    if (IsWorkVariableName(v.SourceName)) build.work.emplace(v.SourceName, v.Address);
    if (v.SourceName == "BPF") build.bpf_in_use = true;
    if (v.SourceName == "BPFH") build.bpfh_in_use = true;
  }
}

void AddEepromData(LibraryBuild& build) {
  if (!LibraryRequestFlags.EdataUsed) return;
  build.Add("\tOrg " + Num(DeviceInfo.EepromOrigin));
  // The clamp keeps the loop inside the table whatever the count holds.
  const int count = std::clamp(EepromDataTable.Count, 0, kEepromDataSize);
  // On the 16-bit core DE packs the bytes of a line two to a program word
  // and pads a line of an odd count: the values share lines, so that only
  // the last one can be padded, past the data.
  const int per_line = DeviceInfo.Core == 18 ? 16 : 1;
  // With 16 to a line, 20 values give one line of 16 and one of 4.
  for (int i = 0; i < count; i += per_line) {
    std::string line = "\tDE ";
    for (int k = i; k < std::min(count, i + per_line); ++k) {
      line += (k > i ? "," : "") + Num(EepromDataTable.Values[static_cast<std::size_t>(k)]);
    }
    build.Add(line);
  }
}

namespace {
LibraryBuild g_last_build_missing;
}  // namespace

LibraryBuild& LastLibraryBuildMissing() { return g_last_build_missing; }

bool FinishLibraryBuild(LibraryBuild& build, std::vector<std::string>& records, std::string& error) {
  // The names are noted before the check, so they can be read after a failure as well. On failure
  // the caller's `records` stay untouched.
  g_last_build_missing = LibraryBuild{};
  g_last_build_missing.missing_work = build.missing_work;
  g_last_build_missing.missing_registers = build.missing_registers;
  g_last_build_missing.missing_routines = build.missing_routines;
  error = MissingNamesMessage(build);
  if (!error.empty()) return false;
  records = std::move(build.records);
  return true;
}

std::string MissingNamesMessage(const LibraryBuild& build) {
  if (!build.missing_registers.empty()) {
    // The map is sorted, so this is the first name in alphabetical order, not the first one met.
    // An empty routine label means that no routine was being written.
    const auto& [name, routine] = *build.missing_registers.begin();
    const std::string who = routine.empty() ? "The library's start-up code" : "The library routine " + routine;
    return who + " needs " + name + ", which the device " + DeviceInfo.DeviceName + " does not have";
  }
  if (!build.missing_work.empty()) {
    return "The library routines use the undeclared work variable " + *build.missing_work.begin();
  }
  return {};
}

std::string MissingRoutineMessage(const LibraryBuild& build) {
  if (build.missing_routines.empty()) return {};
  return "The library routine " + build.missing_routines.front() + " is not available for the device " +
         DeviceInfo.DeviceName;
}
