#include "compiler/library/interrupt_saves.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compiler/core/call_nesting.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/request_origins.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/library/library_text.h"
#include "compiler/library/library_writer.h"

InterruptSaves HandlerSaves;

namespace {

// The bytes the entries themselves keep W, STATUS, PCLATH and FSR in.
bool IsEntrySaveByte(const std::string& name) {
  return name == "WSAVE" || name == "WSAVE1" || name == "WSAVE2" || name == "WSAVE3" || name == "SSAVE" ||
         name == "PSAVE" || name == "FSRSAVE";
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

bool IsLastingState(const std::string& name) {
  if (name == "GLCD_XPOS" || name == "GLCD_YPOS") return true;
  const std::string pointer = DataReadPointerName();
  return !pointer.empty() && (name == pointer || name == pointer + "H");
}

namespace {

bool IsSaveByte(const std::string& name) {
  return IsEntrySaveByte(name) || EndsWith(name, SaveByteName("", false)) || EndsWith(name, SaveByteName("", true));
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The registers saved together when the code names one of them; empty for
// a register a handler leaves to its entry, or none at all.
std::vector<std::string> RegisterGroup(const std::string& name) {
  if (DeviceInfo.Core == 18) {
    for (const char* stem : {"INDF", "POSTINC", "POSTDEC", "PREINC", "PLUSW", "FSR"}) {
      const std::string s = stem;
      if (name.size() < s.size() + 1 || name.compare(0, s.size(), s) != 0) continue;
      const char n = name[s.size()];
      const std::string rest = name.substr(s.size() + 1);
      if (n < '0' || n > '2' || !(rest.empty() || ((rest == "L" || rest == "H") && s == "FSR"))) continue;
      return {"FSR" + std::string(1, n) + "L", "FSR" + std::string(1, n) + "H"};
    }
    if (name == "PRODL" || name == "PRODH") return {"PRODL", "PRODH"};
    // A computed jump (BRANCH, the tables) loads them before it writes PCL.
    if (name == "PCLATH" || name == "PCLATU") return {"PCLATH", "PCLATU"};
    if (name == "TBLPTRL" || name == "TBLPTRH" || name == "TBLPTRU" || name == "TABLAT")
      return {"TBLPTRL", "TBLPTRH", "TBLPTRU", "TABLAT"};
  }
  if (name == "EEADR" || name == "EEADRH" || name == "EEDATA" || name == "EEDAT" || name == "EEDATH")
    return {"EEADR", "EEADRH", "EEDATA", "EEDAT", "EEDATH"};
  return {};
}

// The program's work bytes and the device's registers, by name and address.
struct Names {
  std::map<std::string, uint32_t> address;       // every name of either kind
  std::map<uint32_t, std::string> work;          // work bytes by address
  std::map<uint32_t, std::string> register_at;   // registers by address
};

Names KnownNames() {
  Names names;
  const int count = std::min<int>(VariableCount, static_cast<int>(VariableTable.size()));
  for (int i = 0; i < count; ++i) {
    const VariableEntry& e = VariableTable[static_cast<std::size_t>(i)];
    if (e.Class == VariableClass::Register) {
      names.address.emplace(e.SourceName, e.Address);
      names.register_at.emplace(e.Address, e.SourceName);
    } else if (e.Class == VariableClass::System && !e.ProgramOwn && !IsSaveByte(e.SourceName) &&
               !IsLastingState(e.SourceName) &&
               (e.Type == OperandType::Byte || e.Type == OperandType::Word)) {
      names.address.emplace(e.SourceName, e.Address);
      names.work.emplace(e.Address, e.SourceName);
    }
  }
  return names;
}

// The address an operand names: a decimal number or a name, with "+ n"
// after it; nullopt for anything else (labels, literals written with LOW
// or HIGH, expressions of the macros' own parameters).
std::optional<uint32_t> OperandAddress(const std::string& operand, const Names& names) {
  const std::string text = Upper(Trimmed(operand));
  if (text.empty() || text.rfind("LOW ", 0) == 0 || text.rfind("HIGH ", 0) == 0) return std::nullopt;
  const std::size_t plus = text.find('+');
  const std::string base = Trimmed(text.substr(0, plus));
  uint32_t offset = 0;
  if (plus != std::string::npos) {
    const std::string rest = Trimmed(text.substr(plus + 1));
    if (rest.empty() || rest.find_first_not_of("0123456789") != std::string::npos || rest.size() > 4)
      return std::nullopt;
    offset = static_cast<uint32_t>(std::stoul(rest));
  }
  if (base.empty()) return std::nullopt;
  if (base.find_first_not_of("0123456789") == std::string::npos) {
    if (base.size() > 5) return std::nullopt;
    return static_cast<uint32_t>(std::stoul(base)) + offset;
  }
  const auto it = names.address.find(base);
  if (it == names.address.end()) return std::nullopt;
  return it->second + offset;
}

std::vector<std::string> SplitOperands(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t comma = text.find(','); comma != std::string::npos; comma = text.find(',', start)) {
    parts.push_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

// The operands of an instruction that name data addresses, each with the
// bytes it reaches from there. File-register instructions and the register
// macros name one (their other operands are a destination, an access flag
// or a bit number); movff names two; the conversion and return macros (wreg,
// num, bit, byte, word and long, as byte_word or return_long) name the bytes
// of their kinds; literals, jumps, calls, returns and the lines that set
// assembler symbols (LOCAL, VARIABLE) name none (the 1 of "retfie 1" is the
// fast return, no address).
std::vector<std::pair<std::string, uint32_t>> AddressOperands(const std::string& op,
                                                              const std::vector<std::string>& operands) {
  static const std::set<std::string> kNone = {
      "movlw", "addlw", "sublw", "andlw", "iorlw", "xorlw", "retlw", "mullw", "movlb", "lfsr",  "call",
      "return", "retfie",
      "rcall", "goto",  "bra",   "f@c",   "f@g",   "sgoto", "jump",  "lgoto", "bz",    "bnz",   "bc",
      "bnc",   "bn",    "bnn",   "bov",   "bnov",  "bdc",   "bndc",  "dt",    "de",    "db",    "dw",
      "org",   "if",    "else",  "endif", "local", "variable", "tris",  "option", "errorlevel", "list", "s@o"};
  std::vector<std::pair<std::string, uint32_t>> out;
  auto take = [&](std::size_t i, uint32_t reach) {
    if (i < operands.size()) out.push_back({operands[i], reach});
  };
  if (op.empty() || kNone.count(op)) return out;
  if (op == "movff") {
    take(0, 1);
    take(1, 1);
    return out;
  }
  if (op == "mov@lf") {
    take(1, 1);
    return out;
  }
  if (op == "t@g" || op == "brset" || op == "brclr") {
    take(op == "t@g" ? 1 : 0, 1);
    return out;
  }
  const std::size_t bar = op.find('_');
  if (bar == std::string::npos) {
    take(0, 1);
    return out;
  }
  // <source kind>_<destination kind>, or return_<kind>.
  std::size_t at = 0;
  for (const std::string& kind : {op.substr(0, bar), op.substr(bar + 1)}) {
    if (kind == "return") continue;
    if (kind == "num") ++at;
    if (kind == "byte") take(at++, 1);
    if (kind == "word") take(at++, 2);
    if (kind == "long") take(at++, 3);
    if (kind == "bit") {
      take(at, 1);
      at += 2;
    }
  }
  return out;
}

// What the code from `label` on can change, in address order: work bytes
// first, then registers.
std::vector<std::string> SavesOf(const std::vector<std::string>& program, const std::vector<std::string>& library,
                                 const std::string& label, const Names& names) {
  std::set<uint32_t> work;
  std::set<std::string> registers;
  auto add_register = [&](const std::string& name) {
    for (const std::string& member : RegisterGroup(name))
      if (names.address.count(member)) registers.insert(member);
  };
  // The return puts back what the entry kept: it changes nothing of its own.
  for (const ReachedInstruction& in : ReachableInstructions(
           program, library, label, {kInterruptReturnLabel, kHighInterruptReturnLabel, kLowInterruptReturnLabel})) {
    const std::string op = in.op;
    if (op == "mulwf" || op == "mullw" || op == "mul@wf") add_register("PRODL");
    if (op.rfind("tblrd", 0) == 0 || op.rfind("tblwt", 0) == 0) add_register("TBLPTRL");
    const std::vector<std::string> operands = SplitOperands(in.operands);
    if (op == "lfsr" && !operands.empty()) add_register("FSR" + Trimmed(operands[0]));
    for (const auto& [operand, reach] : AddressOperands(op, operands)) {
      const std::string name = Upper(Trimmed(operand));
      if (names.address.count(name) && names.register_at.count(names.address.at(name))) add_register(name);
      const std::optional<uint32_t> at = OperandAddress(operand, names);
      if (!at) continue;
      if (const auto r = names.register_at.find(*at); r != names.register_at.end()) add_register(r->second);
      for (uint32_t k = 0; k < reach; ++k)
        if (names.work.count(*at + k)) work.insert(*at + k);
    }
  }
  std::vector<std::string> saves;
  for (const uint32_t a : work) saves.push_back(names.work.at(a));
  for (const std::string& name : registers) saves.push_back(name);
  return saves;
}

bool Declared(const std::string& name) {
  bool found = false;
  LookupTableAddress(name, found);
  return found;
}

}  // namespace

std::string SaveByteName(const std::string& name, bool low) { return name + (low ? "@SL" : "@SV"); }

void ClearHandlerSaves() { HandlerSaves = InterruptSaves{}; }

namespace {

// The save bytes the handlers' entries keep, by HandlerSaves.
std::vector<std::string> WantedSaveBytes() {
  std::vector<std::string> bytes;
  for (const bool low : {false, true}) {
    std::vector<std::string> wanted = low ? HandlerSaves.low : HandlerSaves.high;
    if (low && DeviceInfo.Core == 18 && !LowInterruptLabel.empty()) wanted.insert(wanted.end(), {"WREG", "STATUS", "BSR"});
    for (const std::string& name : wanted) bytes.push_back(SaveByteName(name, low));
  }
  return bytes;
}

}  // namespace

std::vector<std::string> WorkOutHandlerSaves(const std::vector<std::string>& program) {
  ClearHandlerSaves();
  if (InterruptsUsed != 1 && LowInterruptLabel.empty()) return {};
  if (DeviceInfo.Core != 14 && DeviceInfo.Core != 18) return {};
  const std::vector<std::string> library = LibraryRecordsForAnalysis();
  const Names names = KnownNames();
  const std::string high = DeviceInfo.Core == 18 ? HighInterruptLabel : InterruptLabel;
  if (!high.empty()) HandlerSaves.high = SavesOf(program, library, high, names);
  if (DeviceInfo.Core == 18 && !LowInterruptLabel.empty())
    HandlerSaves.low = SavesOf(program, library, LowInterruptLabel, names);
  std::vector<std::string> missing;
  for (const std::string& save : WantedSaveBytes())
    if (!Declared(save)) missing.push_back(save);
  return missing;
}

std::vector<std::string> UnwantedSaveBytes(const std::vector<std::string>& declared) {
  const std::vector<std::string> wanted = WantedSaveBytes();
  std::vector<std::string> unwanted;
  for (const std::string& name : declared) {
    const bool save = EndsWith(name, SaveByteName("", false)) || EndsWith(name, SaveByteName("", true));
    if (save && std::find(wanted.begin(), wanted.end(), name) == wanted.end()) unwanted.push_back(name);
  }
  return unwanted;
}

void ChooseHandlerExits(std::vector<std::string>& program) {
  if (DeviceInfo.Core != 18 || HighInterruptLabel.empty() || LowInterruptLabel.empty()) return;
  const std::vector<std::string> library = LibraryRecordsForAnalysis();
  const std::vector<std::string> stops = {kInterruptReturnLabel, kHighInterruptReturnLabel, kLowInterruptReturnLabel};
  const std::vector<std::size_t> high = ReachedProgramLines(program, library, HighInterruptLabel, stops);
  const std::vector<std::size_t> low = ReachedProgramLines(program, library, LowInterruptLabel, stops);
  const std::set<std::size_t> from_high(high.begin(), high.end()), from_low(low.begin(), low.end());
  const std::string shared_exit = std::string("\tGoto ") + kInterruptReturnLabel;
  for (std::size_t i = 0; i < program.size(); ++i) {
    if (program[i] != shared_exit) continue;
    const bool by_high = from_high.count(i) != 0, by_low = from_low.count(i) != 0;
    if (by_high != by_low) program[i] = std::string("\tGoto ") + (by_high ? kHighInterruptReturnLabel : kLowInterruptReturnLabel);
  }
}

namespace {

// The operand of a line whose instruction is retfie (after a label, if it
// has one), blanks and a comment after it left out; nullopt for any other
// line.
std::optional<std::string> RetfieOperand(const std::string& line) {
  std::size_t at = 0;
  auto next_word = [&line, &at] {
    at = line.find_first_not_of(" \t", at);
    if (at == std::string::npos) at = line.size();
    const std::size_t start = at;
    at = std::min(line.find_first_of(" \t;:", at), line.size());
    return Upper(line.substr(start, at - start));
  };
  const bool labelled = !line.empty() && line[0] != ' ' && line[0] != '\t';
  std::string word = next_word();
  if (labelled && word != "RETFIE") word = next_word();
  if (word != "RETFIE") return std::nullopt;
  return Trimmed(line.substr(at, line.find(';', at) == std::string::npos ? std::string::npos : line.find(';', at) - at));
}

bool IsRetfieLine(const std::string& line) { return RetfieOperand(line).has_value(); }

}  // namespace

void WarnOfReturnsOutsideHandlers(const std::vector<std::string>& program) {
  // The returns RETFIE and CONTEXT RESTORE write where a handler's entry
  // kept the registers: the 14-bit core's restore macro, the 16-bit core's
  // jump to the exit that both handlers (or neither) reach. A polled
  // handler, which the poll calls, returns with retfie (RETFIE, RESUME, or
  // the program's own): outside it that returns from no call at all.
  const bool polled = SoftInterruptOn == 1 && !PolledHandlerLabel.empty();
  const std::string shared_exit = std::string("\tGoto ") + kInterruptReturnLabel;
  const std::string restore = "\tConres";
  std::vector<bool> reached;
  for (std::size_t i = 0; i < program.size(); ++i) {
    if (polled ? !IsRetfieLine(program[i]) : program[i] != (DeviceInfo.Core == 18 ? shared_exit : restore)) continue;
    if (reached.empty()) {
      reached = ProgramLinesReached(program, LibraryRecordsForAnalysis(),
                                    {InterruptLabel, HighInterruptLabel, LowInterruptLabel, PolledHandlerLabel});
    }
    if (reached[i]) continue;
    ReportWarningAtCodeLine(i, "no interrupt handler's code reaches this return from the interrupt: outside a "
                               "handler it returns from an interrupt that never came (a subroutine ends with "
                               "RETURN)");
  }
}

void WarnOfFastReturnsLeavingSaves(const std::vector<std::string>& program) {
  if (DeviceInfo.Core != 18 || HighInterruptLabel.empty() || !LowInterruptLabel.empty() || HandlerSaves.high.empty())
    return;
  // The compiler writes no retfie 1 of its own into the program's text.
  for (std::size_t i = 0; i < program.size(); ++i)
    if (RetfieOperand(program[i]) == "1") ReportWarningAtCodeLine(i, kRetfieLeavesWhatTheEntryKept);
}
