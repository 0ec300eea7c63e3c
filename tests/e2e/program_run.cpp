/*
 * Turns a BASIC source into a finished simulator run and lets tests question the result. A source
 * is built, its image is loaded into a simulated chip, variable and label addresses are gathered
 * from the build's assembler and list files, and the chip then runs until a stop address, a fault
 * or the cycle limit. The resulting ProgramRun owns both the build and the chip, so variables, pin
 * changes and stray writes are read after the run from the chip's final state. When a step before
 * the run fails, `problem` holds the reason, and the checks and the report look at that before
 * they rely on the chip. The pin helpers at the end work on the recorded changes of one pin and
 * need a run that has a chip.
 */
#include "tests/e2e/program_run.h"

#include <algorithm>
#include <cctype>
#include <regex>
#include <sstream>
#include <utility>

#include "tests/sim/listing.h"

namespace {

// The lambda takes unsigned char because std::toupper is undefined for negative values, which a
// plain char above 127 can be.
std::string Upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
  return s;
}

std::string Hex(uint32_t v) {
  std::ostringstream out;
  out << "0x" << std::hex << std::uppercase << v;
  return out.str();
}

// The program's own variables, in the order the assembler source declares them.
std::vector<std::string> DeclaredNames(const KitRun& build) {
  // Matches only a name in column 1, two tabs, EQU, one space and a decimal number, so equates
  // written in another layout or in hex are not listed.
  static const std::regex equ(R"(^(\S+)\t\tEQU (-?\d+)$)");
  std::vector<std::string> names;
  std::smatch m;
  for (const std::string& line : build.Lines(".ASM"))
    if (std::regex_match(line, m, equ)) names.push_back(Upper(m[1]));
  return names;
}

// The loops END compiles to: a label line, then (after an optional clrwdt)
// a jump to that same label.
std::vector<std::string> EndLoopLabels(const KitRun& build) {
  static const std::regex label(R"(^(\S+)\s+R@B$)");
  const std::vector<std::string> code = build.Code();
  std::vector<std::string> labels;
  std::smatch m;
  for (size_t i = 0; i < code.size(); ++i) {
    if (!std::regex_match(code[i], m, label)) continue;
    const std::string name = m[1];
    // The lines between (a watchdog clear, a poll call, which may bring a
    // bank reset after it) never skip and the jump is unconditional: an
    // empty FOR loop (label, increment-and-skip or increment and branch
    // back) is no END.
    static const std::regex skip(R"(^\t(INCFSZ|DECFSZ|INFSNZ|DCFSNZ|BTFSS|BTFSC|CPFS\w*|TSTFSZ|BN?[CZN]|BN?OV)\b.*)");
    // The jump is looked for in the three lines after the label: for a label at index 10 these are
    // 11 to 13. A line that mentions INT@LBL1 stretches the window to index 14.
    size_t last = i + 3;
    for (size_t j = i + 1; j < code.size() && j <= last; ++j) {
      const std::string& line = code[j];
      // This test comes before the operand test, so a conditional branch back to the label ends
      // the search instead of being taken for END's jump.
      if (std::regex_match(Upper(line), skip)) break;
      if (Upper(line).find("INT@LBL1") != std::string::npos) last = i + 4;
      const size_t blank = line.find(' ');
      // The operand is everything after the first blank and must equal the label exactly,
      // including its case; a label that merely begins with the same letters does not match.
      if (!line.empty() && line[0] == '\t' && blank != std::string::npos && line.substr(blank + 1) == name) {
        labels.push_back(name);
        break;
      }
    }
  }
  return labels;
}

// The labels the program's own code defines (not the library's): the first
// word of a line that starts in column 1, other than an equate, a variable
// line, a bank-tracker assignment or a directive.
std::vector<std::string> ProgramLabels(const KitRun& build) {
  static const std::regex label(R"(^([A-Za-z_@][A-Za-z0-9_@#]*)(\s.*)?$)");
  std::vector<std::string> labels;
  std::smatch m;
  for (const std::string& line : build.Code()) {
    if (!std::regex_match(line, m, label)) continue;
    // For a label alone on its line the second group did not take part in the match and gives an
    // empty string, so the searches below find nothing and the label is kept.
    const std::string rest = m[2];
    const std::string word = Upper(m[1]);
    if (word == "VARIABLE" || word == "P@B" || rest.find("EQU") != std::string::npos ||
        rest.find('=') != std::string::npos || rest.find("CDATA") != std::string::npos) {
      continue;
    }
    labels.push_back(m[1]);
  }
  return labels;
}

}  // namespace

std::vector<std::string> ProgramOn(const std::string& device, const std::vector<std::string>& body) {
  std::vector<std::string> source = {"DEVICE " + device};
  source.insert(source.end(), body.begin(), body.end());
  return source;
}

std::vector<std::string> Concat(std::initializer_list<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (const std::vector<std::string>& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

ProgramRun RunProgram(KitTest& test, const std::vector<std::string>& source, const RunOptions& options) {
  return RunBuiltProgram(test.Build(source), source, options);
}

// The order matters: variable addresses must be known before bit variables can be resolved, and
// jump targets and the caller's setup must be in place before the chip runs. Every early return
// sets `problem`, which makes Finished() false and keeps Report() away from the chip.
ProgramRun RunBuiltProgram(KitRun build, const std::vector<std::string>& source, const RunOptions& options) {
  ProgramRun run;
  run.source = source;
  run.build = std::move(build);
  // Reads from run.build, since the parameter has been moved from by now.
  const std::vector<std::string> report = run.build.Lines(".TWE");
  if (!run.build.ReportSaysSuccess() || !run.build.Exists(".HEX")) {
    run.problem = "the build failed\n" + run.build.Dump();
    return run;
  }
  run.device = report[0].substr(0, report[0].find(','));
  const devices::DeviceModel* model = devices::FindDeviceModel(run.device);
  // The report names the USB models without their "_USB".
  if (model == nullptr) {
    model = devices::FindDeviceModel(run.device + "_USB");
    if (model != nullptr) run.device += "_USB";
  }
  if (model == nullptr) {
    run.problem = "unknown device " + run.device;
    return run;
  }
  run.chip = std::make_unique<sim::Chip>(*model);
  const std::string hex_error = run.chip->LoadHex(run.build.Lines(".HEX"));
  if (!hex_error.empty()) {
    run.problem = "the HEX file does not load: " + hex_error;
    return run;
  }
  for (const auto& [name, address] : run.build.RamAddresses()) run.ram_[Upper(name)] = address;
  // Takes lines such as a tab, "#DEFINE FLAG", a tab and "VARS,3", which makes FLAG bit 3 of VARS.
  // A define whose left operand is not in ram_ is passed over.
  static const std::regex define(R"(^\t#DEFINE (\S+)\t(\S+),(\d)$)", std::regex::icase);
  std::smatch m;
  for (const std::string& line : run.build.Lines(".ASM")) {
    if (!std::regex_match(line, m, define)) continue;
    const auto var = run.ram_.find(Upper(m[2]));
    if (var != run.ram_.end()) run.bits_[Upper(m[1])] = {var->second, std::stoi(m[3])};
  }
  const std::vector<std::string> targets = options.until.empty() ? EndLoopLabels(run.build)
                                                                 : std::vector<std::string>{options.until};
  for (const std::string& label : targets) {
    // A label without a value adds no stop address, so a misspelt `until` ends in the "no label"
    // problem below instead of a run to the cycle limit.
    if (const std::optional<uint32_t> at = run.build.LabelValue(label)) run.stop_at.push_back(*at);
  }
  // Running off the end is accepted only when no END loop was found and no label was asked for; an
  // END loop takes precedence over the option.
  const bool off_its_end = run.stop_at.empty() && options.until.empty() && options.may_run_off_its_end;
  if (run.stop_at.empty() && !off_its_end) {
    run.problem = options.until.empty() ? "no END loop in the program" : "no label " + options.until + " in the list file";
    return run;
  }
  std::vector<uint32_t> targets_in_code;
  // The symbol table read once: a program may have hundreds of labels.
  const std::map<std::string, uint32_t> symbols = sim::ListingSymbols(run.build.Lines(".LST"));
  for (const std::string& label : ProgramLabels(run.build)) {
    const auto at = symbols.find(Upper(label));
    if (at != symbols.end()) {
      targets_in_code.push_back(at->second);
      run.labels_[at->second] = label;
    }
  }
  run.chip->WatchJumpTargets(targets_in_code);
  if (options.setup) options.setup(*run.chip);
  run.result = run.chip->Run(options.max_cycles, run.stop_at);
  // Program addresses advance by 2 per word on the 16-bit core and by 1 on the others. A blank
  // word hit at 0x102 there is checked against the word at 0x100. The test against `word` keeps
  // the subtraction from going below address 0.
  const uint32_t word = run.chip->core() == 16 ? 2 : 1;
  if (off_its_end && run.result.fault == sim::Fault::kBlankWord && run.result.pc >= word &&
      run.chip->ProgramWord(run.result.pc - word)) {
    // The fault is rewritten as a normal stop so that Finished() holds, and the address joins
    // stop_at so that the report names it.
    run.result.reason = sim::StopReason::kReachedAddress;
    run.result.fault = sim::Fault::kNone;
    run.stop_at.push_back(run.result.pc);
  }
  return run;
}

std::optional<long> ProgramRun::Address(const std::string& name) const {
  for (const std::string& candidate : {Upper(name), "_" + Upper(name)}) {
    const auto it = ram_.find(candidate);
    if (it != ram_.end()) return it->second;
  }
  return std::nullopt;
}

std::optional<long> ProgramRun::Value(const std::string& name) const {
  if (!chip) return std::nullopt;
  // The plain name is tried first, then the name with an underscore in front. Under each spelling
  // a bit variable wins over an equate.
  for (const std::string& candidate : {Upper(name), "_" + Upper(name)}) {
    const auto bit = bits_.find(candidate);
    if (bit != bits_.end()) return (chip->Peek(static_cast<int>(bit->second.first)) >> bit->second.second) & 1;
    const auto low = ram_.find(candidate);
    if (low == ram_.end()) continue;
    long value = chip->Peek(static_cast<int>(low->second));
    const auto high = ram_.find(candidate + "H");
    if (high != ram_.end()) {
      // Bytes are joined low first: 0x34 in NAME, 0x12 in NAMEH and 0x01 in NAMEHH give 0x11234,
      // or 70196. NAMEHH is looked up only when NAMEH exists.
      value |= static_cast<long>(chip->Peek(static_cast<int>(high->second))) << 8;
      const auto top = ram_.find(candidate + "HH");
      if (top != ram_.end()) value |= static_cast<long>(chip->Peek(static_cast<int>(top->second))) << 16;
    }
    return value;
  }
  return std::nullopt;
}

::testing::AssertionResult ProgramRun::Holds(const std::vector<std::pair<std::string, long>>& expected) const {
  std::string wrong;
  // Variables are compared only after a finished run. Finished() also proves that the chip exists,
  // which the calls in the other branch depend on.
  if (!Finished()) {
    wrong = "  the program did not reach its end\n";
  } else {
    if (chip->WatchdogResets() > 0)
      wrong += "  the watchdog reset the chip " + std::to_string(chip->WatchdogResets()) + " time(s)\n";
    wrong += BankedArrivalsText();
    for (const auto& [name, value] : expected) {
      const std::optional<long> got = Value(name);
      if (!got) wrong += "  " + name + ": no such variable\n";
      else if (*got != value)
        wrong += "  " + name + ": expected " + std::to_string(value) + ", got " + std::to_string(*got) + "\n";
    }
  }
  if (wrong.empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n" << wrong << Report();
}

// Needs a chip. At most five jumps are spelled out; with eight, five lines are followed by one
// giving the total of 8.
std::string ProgramRun::BankedArrivalsText() const {
  std::string text;
  const std::vector<sim::Chip::BankedArrival>& arrivals = chip->BankedArrivals();
  for (size_t i = 0; i < arrivals.size() && i < 5; ++i) {
    const auto label = labels_.find(arrivals[i].to);
    text += "  a jump from " + Hex(arrivals[i].from) + " arrived at " +
            (label != labels_.end() ? label->second : Hex(arrivals[i].to)) + " in bank " +
            std::to_string(arrivals[i].bank) + ", where the code expects bank 0\n";
  }
  if (arrivals.size() > 5) text += "  ... " + std::to_string(arrivals.size()) + " such jumps in all\n";
  return text;
}

::testing::AssertionResult ProgramRun::WroteOnlyMappedRam() const {
  // Judges the writes alone, so a run that stopped early can pass; a run without a chip fails.
  if (chip && chip->UnmappedWrites().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "\n  writes outside the device's RAM and registers\n" << Report();
}

std::string ProgramRun::Report() const {
  std::ostringstream out;
  out << "--- program" << (device.empty() ? "" : " on " + device) << "\n";
  for (size_t i = 0; i < source.size(); ++i) out << "  " << i + 1 << ": " << source[i] << "\n";
  // Returns before the chip is used below, as it may be null when there is a problem.
  if (!problem.empty()) {
    out << "--- could not run: " << problem << "\n";
    return out.str();
  }
  const std::vector<std::string> listing = build.Lines(".LST");
  out << "--- run: " << result.Describe() << "; stops at";
  for (uint32_t a : stop_at) out << " " << Hex(a);
  out << "\n  listing there: " << Visible(sim::ListingLineAt(listing, result.pc)) << "\n";
  out << "  stack depth " << chip->StackDepth() << ", watchdog resets " << chip->WatchdogResets() << "\n";
  const std::vector<sim::UnmappedWrite>& stray = chip->UnmappedWrites();
  for (size_t i = 0; i < stray.size() && i < 5; ++i)
    out << "  write to unmapped " << Hex(static_cast<uint32_t>(stray[i].address)) << " from "
        << Visible(sim::ListingLineAt(listing, stray[i].pc)) << "\n";
  if (stray.size() > 5) out << "  ... " << stray.size() << " writes to unmapped addresses in all\n";
  out << "--- variables\n ";
  const std::vector<std::string> names = DeclaredNames(build);
  for (const std::string& name : names) {
    // High bytes show with their variable.
    const bool high = name.size() > 1 && name.back() == 'H' &&
                      std::find(names.begin(), names.end(), name.substr(0, name.size() - 1)) != names.end();
    // With CNT, CNTH and CNTHH declared, CNTH is left out because CNT exists and CNTHH because
    // CNTH does, so one entry shows the whole value.
    if (high) continue;
    // A name that Value() cannot resolve prints as -1.
    out << " " << name << "=" << Value(name).value_or(-1);
  }
  for (const auto& [name, where] : bits_) out << " " << name << "=" << Value(name).value_or(-1);
  out << "\n";
  return out.str();
}

std::vector<std::string> ContinuedList(const std::string& head, const std::vector<std::string>& items,
                                       std::size_t per_line, const std::string& tail) {
  std::vector<std::string> lines;
  std::string line = head + "[";
  for (std::size_t k = 0; k < items.size(); ++k) {
    line += items[k];
    // Leaving before the line-length test keeps the last item from being followed by a separator
    // or a continuation. Items 1, 2, 3 with two per line give "head[1, 2_" and "3]"; no items give
    // "head[]". `per_line` must not be 0 once there are two items.
    if (k + 1 == items.size()) break;
    if ((k + 1) % per_line == 0) {
      lines.push_back(line + "_");
      line.clear();
    } else {
      line += ", ";
    }
  }
  lines.push_back(line + "]" + tail);
  return lines;
}

long CyclesFromBeforeToAfter(KitTest& test, const std::vector<std::string>& source, const std::string& what,
                             uint64_t max_cycles) {
  // Both runs build the same source and start afresh, so the cycles up to BEFORE cancel out: stops
  // at 120 and 180 cycles give 60.
  const ProgramRun before = RunProgram(test, source, {.until = "BEFORE", .max_cycles = max_cycles});
  const ProgramRun after = RunProgram(test, source, {.until = "AFTER", .max_cycles = max_cycles});
  const bool reached = before.Finished() && after.Finished();
  EXPECT_TRUE(reached) << what << "\n" << after.Report();
  // EXPECT_TRUE does not end the test, so the caller still gets a value and must be ready for -1.
  return reached ? static_cast<long>(after.result.cycles - before.result.cycles) : -1;
}

std::vector<long> HighPulseLengths(const ProgramRun& run, char port, int bit) {
  std::vector<long> pulses;
  uint64_t rise = 0;
  bool high = false;
  for (const sim::PinChange& c : run.chip->ports().Changes(port, bit)) {
    // Changes while the pin is an input are ignored and leave the pulse state as it was. A pulse
    // counts only once its falling edge is seen, so one still high at the end of the run is
    // dropped.
    if (!c.output) continue;
    if (c.level && !high) rise = c.cycle;
    if (!c.level && high) pulses.push_back(static_cast<long>(c.cycle - rise));
    high = c.level;
  }
  return pulses;
}

long FirstHighPulse(const ProgramRun& run, char port, int bit) {
  const std::vector<long> pulses = HighPulseLengths(run, port, bit);
  return pulses.empty() ? -1 : pulses.front();
}

std::vector<Burst> Bursts(const ProgramRun& run, char port, int bit, uint64_t gap) {
  std::vector<Burst> bursts;
  bool driven = false, level = false;
  for (const sim::PinChange& c : run.chip->ports().Changes(port, bit)) {
    // A toggle needs the pin to have been an output before this change as well as after it, with a
    // new level. The remembered state is updated for every change, including those that are not
    // toggles.
    const bool toggle = driven && c.output && c.level != level;
    driven = c.output;
    level = c.level;
    if (!toggle) continue;
    // The pause must exceed the gap to split. With a gap of 100, toggles at 10, 60 and 160 share a
    // burst and one at 261 starts the next. A new burst gets its first edge at once, so End()
    // never meets an empty list.
    if (bursts.empty() || c.cycle - bursts.back().End() > gap) bursts.emplace_back();
    bursts.back().edges.push_back(c.cycle);
    bursts.back().levels.push_back(c.level);
  }
  return bursts;
}
