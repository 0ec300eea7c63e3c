#include "compiler/library/interrupt_enables.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/core/assembler_names.h"
#include "compiler/core/call_nesting.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/program_statements.h"
#include "compiler/core/request_origins.h"
#include "compiler/library/library_text.h"
#include "compiler/library/library_writer.h"

namespace {

constexpr std::string_view kBlanks = " \t\r\n";

std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The next word (separated by blanks) from `at`, which moves past it.
std::string_view NextWord(std::string_view text, std::size_t& at) {
  const std::size_t start = std::min(text.find_first_not_of(kBlanks, at), text.size());
  at = std::min(text.find_first_of(kBlanks, start), text.size());
  return text.substr(start, at - start);
}

// A number as the compiler and inline assembler write one: decimal, 0x12,
// 12h or H'12'.
std::optional<uint32_t> NumberOf(std::string_view text) {
  std::string t = Lower(text);
  int base = 10;
  if (t.size() > 2 && t[0] == '0' && t[1] == 'x') {
    t = t.substr(2);
    base = 16;
  } else if (t.size() > 3 && t[0] == 'h' && t[1] == '\'' && t.back() == '\'') {
    t = t.substr(2, t.size() - 3);
    base = 16;
  } else if (t.size() > 1 && t.back() == 'h' && std::isdigit(static_cast<unsigned char>(t[0]))) {
    t.pop_back();
    base = 16;
  }
  if (t.empty() || t.size() > 8) return std::nullopt;
  uint32_t value = 0;
  for (const char c : t) {
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (c >= 'a' && c <= 'f' ? c - 'a' + 10 : 99);
    if (digit >= base) return std::nullopt;
    value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
  }
  return value;
}

// The register the operand names is INTCON: by name, or by its address (on
// the 14-bit core in any bank, where every bank shows it).
bool NamesIntcon(std::string_view operand, uint32_t intcon) {
  const std::string text = Lower(Trim(operand));
  if (text == "intcon") return true;
  const std::optional<uint32_t> n = NumberOf(text);
  if (!n) return false;
  if (DeviceInfo.Core == 14) return *n < 512 && (*n & 127u) == (intcon & 127u);
  return *n == intcon;
}

// Operand `n` of the comma-separated operand text, trimmed; nullopt when
// there are fewer.
std::optional<std::string_view> OperandAt(std::string_view text, std::size_t n) {
  for (; n > 0; --n) {
    const std::size_t comma = text.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    text.remove_prefix(comma + 1);
  }
  return Trim(text.substr(0, text.find(',')));
}

// How many operands the text holds (at least one).
std::size_t OperandCount(std::string_view text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), ',')) + 1;
}

// A bit that may be the enable: 7, or a name (GIE, GIEH ...).
bool MayBeEnableBit(std::string_view bit) {
  const std::optional<uint32_t> n = NumberOf(Trim(bit));
  return !n || *n == 7;
}

// A bit that is the enable: 7, GIE or GIEH.
bool IsEnableBit(std::string_view bit) {
  const std::string name = Lower(Trim(bit));
  const std::optional<uint32_t> n = NumberOf(name);
  return n ? *n == 7 : name == "gie" || name == "gieh";
}

// Operations whose result goes to their register unless the destination is
// W, and that can set a bit that was clear.
const std::set<std::string, std::less<>>& ResultOperations() {
  static const std::set<std::string, std::less<>> ops = {
      "addwf", "addwfc", "subwf", "subfwb", "subwfb", "incf",  "decf",   "comf",   "xorwf",  "iorwf",
      "swapf", "rrf",    "rlf",   "rrcf",   "rlcf",   "rrncf", "rlncf",  "incfsz", "decfsz", "infsnz",
      "dcfsnz"};
  return ops;
}

// What is known of W: the bits set in `known` hold the bits of `value`.
struct WKnown {
  uint8_t known = 0;
  uint8_t value = 0;
  bool Bit7Clear() const { return (known & 0x80) != 0 && (value & 0x80) == 0; }
  bool Bit7Set() const { return (known & value & 0x80) != 0; }
};

WKnown Constant(uint32_t k) { return {0xFF, static_cast<uint8_t>(k)}; }

// What holds of W whichever of the two came.
WKnown Either(WKnown a, WKnown b) {
  const auto agree = static_cast<uint8_t>(a.known & b.known & ~(a.value ^ b.value));
  return {agree, static_cast<uint8_t>(a.value & agree)};
}

// A literal as the compiler and inline assembler write one; also b'0101'.
std::optional<uint32_t> LiteralOf(std::string_view text) {
  const std::string t = Lower(Trim(text));
  if (t.size() > 3 && t[0] == 'b' && t[1] == '\'' && t.back() == '\'') {
    uint32_t value = 0;
    for (const char c : t.substr(2, t.size() - 3)) {
      if (c != '0' && c != '1') return std::nullopt;
      value = value * 2 + static_cast<uint32_t>(c - '0');
    }
    return value;
  }
  return NumberOf(t);
}

// The destination operand of a file-register operation: W or F.
bool ToW(std::string_view operand_text) {
  const std::string dest = Lower(OperandAt(operand_text, 1).value_or(""));
  return dest == "w" || dest == "0";
}

// What one instruction of the program does to the enable, W as it stands
// before it.
struct EnableEffect {
  bool may_set = false;
  bool clears = false;
};

EnableEffect EffectOf(const std::string& op, std::string_view operand_text, uint32_t intcon, WKnown w) {
  auto names = [&](std::size_t i) {
    const std::optional<std::string_view> operand = OperandAt(operand_text, i);
    return operand && NamesIntcon(*operand, intcon);
  };
  EnableEffect e;
  if (op == "bsf" || op == "bs@f" || op == "set@bit" || op == "btg" || op == "bcf" || op == "bc@f" ||
      op == "clr@bit") {
    if (!names(0)) return e;
    const std::optional<std::string_view> bit = OperandAt(operand_text, 1);
    const bool sets = op == "bsf" || op == "bs@f" || op == "set@bit" || op == "btg";
    e.may_set = sets && (!bit || MayBeEnableBit(*bit));
    e.clears = !(op == "bsf" || op == "bs@f" || op == "set@bit") && bit && IsEnableBit(*bit);
    return e;
  }
  if (op == "movwf" || op == "mov@wf" || op == "mov@lf") {
    // mov@lf: the literal through W.
    const bool literal = op == "mov@lf";
    if (!names(literal ? 1 : 0)) return e;
    if (literal) {
      const std::optional<uint32_t> k = LiteralOf(OperandAt(operand_text, 0).value_or(""));
      w = k ? Constant(*k) : WKnown{};
    }
    e.may_set = !w.Bit7Clear();
    e.clears = w.Bit7Clear();
    return e;
  }
  if (op == "clrf" || op == "clr@f") {
    e.clears = names(0);
    return e;
  }
  if (op == "setf" || op == "negf") {
    e.may_set = names(0);
    return e;
  }
  if (op == "movff") {
    e.may_set = names(1);
    return e;
  }
  // The library's register macros carry the destination in their name
  // (incf@f, iorwf@w).
  std::string base = op;
  bool to_f = false;
  const std::size_t at = op.find('@');
  if (at != std::string::npos && op.size() == at + 2 && (op[at + 1] == 'f' || op[at + 1] == 'w')) {
    base = op.substr(0, at);
    to_f = op[at + 1] == 'f';
  } else if (ResultOperations().count(op) != 0 || op == "andwf") {
    to_f = !ToW(operand_text);
  } else {
    // A conversion or return macro (byte_byte ...) names its destination
    // last.
    if (op.find('_') != std::string::npos) e.may_set = names(OperandCount(operand_text) - 1);
    return e;
  }
  if (!to_f || !names(0)) return e;
  if (base == "andwf") {
    e.clears = w.Bit7Clear();
  } else if (base == "iorwf") {
    e.may_set = !w.Bit7Clear();
  } else if (base == "xorwf") {
    e.may_set = !w.Bit7Clear();
    e.clears = w.Bit7Set();
  } else {
    e.may_set = ResultOperations().count(base) != 0;
  }
  return e;
}

// The names W goes by as a register.
bool NamesW(std::string_view operand) {
  const std::string text = Lower(Trim(operand));
  return text == "wreg" || text == "0xfe8" || text == "4072" || text == "fe8h";
}

// Instructions that leave W as it is (unless they name it as a register).
bool KeepsW(const std::string& op, std::string_view operand_text) {
  static const std::set<std::string, std::less<>> keep = {
      "bsf",   "bcf",    "btfsc", "btfss", "btg",   "bs@f",  "bc@f",  "set@bit", "clr@bit", "btf@sc",
      "btf@ss", "movwf", "mov@wf", "clrf",  "clr@f", "setf",  "nop",   "clrwdt",  "movlb",   "s@b",
      "r@b",   "skpc",   "skpnc", "skpz",  "skpnz", "setc",  "clrc",  "setz",    "clrz",    "tstfsz"};
  if (keep.count(op) != 0) return !NamesW(OperandAt(operand_text, 0).value_or(""));
  if (op == "movff") return !NamesW(OperandAt(operand_text, 1).value_or(""));
  if (op.size() > 2 && op.compare(op.size() - 2, 2, "@f") == 0) return true;
  if (ResultOperations().count(op) != 0 || op == "andwf")
    return !ToW(operand_text) && !NamesW(OperandAt(operand_text, 0).value_or(""));
  return false;
}

// What W holds after the instruction.
WKnown AfterInstruction(const std::string& op, std::string_view operand_text, WKnown w) {
  const std::optional<uint32_t> k = LiteralOf(OperandAt(operand_text, 0).value_or(""));
  const auto byte = static_cast<uint8_t>(k.value_or(0));
  if (op == "movlw" || op == "mov@lf") return k ? Constant(*k) : WKnown{};
  if (op == "clrw") return Constant(0);
  if (op == "iorlw" && k) return {static_cast<uint8_t>(w.known | byte), static_cast<uint8_t>(w.value | byte)};
  if (op == "andlw" && k) return {static_cast<uint8_t>(w.known | ~byte), static_cast<uint8_t>(w.value & byte)};
  if (op == "xorlw" && k) return {w.known, static_cast<uint8_t>((w.value ^ byte) & w.known)};
  // W joined with an unknown byte: the ones of OR and the zeros of AND stay.
  const bool to_w = op == "iorwf@w" || op == "andwf@w" || ((op == "iorwf" || op == "andwf") && ToW(operand_text));
  if (to_w && op.rfind("ior", 0) == 0) return {static_cast<uint8_t>(w.known & w.value), static_cast<uint8_t>(w.known & w.value)};
  if (to_w) return {static_cast<uint8_t>(w.known & ~w.value), 0};
  return KeepsW(op, operand_text) ? w : WKnown{};
}

// Reads the program's text line by line: what each instruction does to the
// enable, following what W holds from a literal to its store (not across a
// label, where a jump may come from anywhere).
template <typename Visit>
void ReadEnableEffects(const std::vector<std::string>& program, uint32_t intcon, Visit visit) {
  WKnown w;
  bool after_skip = false;
  for (std::size_t i = 0; i < program.size(); ++i) {
    std::string_view line = program[i];
    line = line.substr(0, line.find(';'));
    std::size_t at = 0;
    std::string_view first = NextWord(line, at);
    if (first.empty()) continue;
    std::string op = Lower(first);
    // A word at the start of the line is a label (or an assignment of the
    // assembler's), unless it is an instruction: inline assembler stands
    // there.
    if (kBlanks.find(line[0]) == std::string_view::npos && !IsAssemblerWord(first)) {
      std::size_t after = at;
      const std::string next = Lower(NextWord(line, after));
      if (op.find('=') != std::string::npos || next == "equ" || (!next.empty() && next[0] == '=')) continue;
      w = WKnown{};
      after_skip = false;
      op = next;
      at = after;
      if (op.empty()) continue;
    }
    const std::string_view operands = line.substr(at);
    const EnableEffect e = EffectOf(op, operands, intcon, w);
    visit(i, e);
    const WKnown next = AfterInstruction(op, operands, w);
    w = after_skip ? Either(w, next) : next;
    after_skip = IsSkipInstruction(op);
  }
}

uint32_t IntconAddress(bool& found) { return LookupTableAddress("INTCON", found); }

}  // namespace

bool CodeCanEnableInterrupts(const std::vector<std::string>& program) {
  bool found = false;
  const uint32_t intcon = IntconAddress(found);
  if (!found || DeviceInfo.Core == 12) return false;
  bool can = false;
  ReadEnableEffects(program, intcon, [&can](std::size_t, const EnableEffect& e) { can = can || e.may_set; });
  return can;
}

std::vector<std::size_t> LinesClearingEnable(const std::vector<std::string>& program) {
  std::vector<std::size_t> lines;
  bool found = false;
  const uint32_t intcon = IntconAddress(found);
  if (!found || DeviceInfo.Core == 12) return lines;
  ReadEnableEffects(program, intcon, [&lines](std::size_t i, const EnableEffect& e) {
    if (e.clears) lines.push_back(i);
  });
  return lines;
}

void NoteInterruptEnables(const std::vector<std::string>& program) {
  ProgramEnablesInterrupts = CodeCanEnableInterrupts(program) ? 1 : 0;
}

bool MemoryWritesHoldInterrupts() {
  return InterruptsUsed == 1 || !LowInterruptLabel.empty() || ProgramEnablesInterrupts == 1;
}

void WarnOfEnableClearedUnderPoll(const std::vector<std::string>& program) {
  if (SoftInterruptOn != 1 || PolledHandlerLabel.empty()) return;
  // The polls start where ON INTERRUPT stands; the handler itself runs with
  // the enable clear already.
  const auto polls = std::find(program.begin(), program.end(), kPollSkipLabel);
  if (polls == program.end()) return;
  const std::vector<std::size_t> lines = LinesClearingEnable(program);
  if (lines.empty()) return;
  const std::vector<std::string> library = LibraryRecordsForAnalysis();
  const std::vector<bool> handler = ProgramLinesReached(program, library, {PolledHandlerLabel});
  std::vector<std::size_t> outside;
  for (const std::size_t i : lines)
    if (i > static_cast<std::size_t>(polls - program.begin()) && !handler[i]) outside.push_back(i);
  // Where no poll can follow (after DISABLE, at the end of the program), the
  // enable stays clear as the line leaves it.
  const std::vector<bool> polled = LinesLeadingTo(program, library, outside, kPollRoutineLabel);
  const std::string gie = DeviceInfo.Core == 18 ? "GIEH" : "GIE";
  for (std::size_t k = 0; k < outside.size(); ++k) {
    if (!polled[k]) continue;
    ReportWarningAtCodeLine(outside[k], "clearing " + gie + " does not turn interrupts off in a program with ON "
                                        "INTERRUPT: the poll takes " + gie + " clear for an interrupt, so the handler "
                                        "runs at the next poll, and its RESUME sets " + gie + " again; turn an "
                                        "interrupt off by clearing its source's own enable bit (INTCON.4 = 0 for the "
                                        "INT pin)");
  }
}
