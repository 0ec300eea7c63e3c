#include "compiler/library/interrupt_enables.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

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

// Operations whose result goes to their register unless the destination is
// W, and that can set a bit that was clear.
const std::set<std::string, std::less<>>& ResultOperations() {
  static const std::set<std::string, std::less<>> ops = {
      "addwf", "addwfc", "subwf", "subfwb", "subwfb", "incf",  "decf",   "comf",   "xorwf",  "iorwf",
      "swapf", "rrf",    "rlf",   "rrcf",   "rlcf",   "rrncf", "rlncf",  "incfsz", "decfsz", "infsnz",
      "dcfsnz"};
  return ops;
}

// The instruction (lower-case operation, operand text) can set the enable.
bool CanSetEnable(const std::string& op, std::string_view operand_text, uint32_t intcon) {
  auto names = [&](std::size_t i) {
    const std::optional<std::string_view> operand = OperandAt(operand_text, i);
    return operand && NamesIntcon(*operand, intcon);
  };
  if (op == "bsf" || op == "bs@f" || op == "set@bit" || op == "btg") {
    const std::optional<std::string_view> bit = OperandAt(operand_text, 1);
    return names(0) && (!bit || MayBeEnableBit(*bit));
  }
  if (op == "movwf" || op == "mov@wf" || op == "setf" || op == "negf") return names(0);
  if (op == "movff" || op == "mov@lf") return names(1);
  // The library's register macros carry the destination in their name
  // (incf@f, iorwf@w).
  const std::size_t at = op.find('@');
  if (at != std::string::npos && op.size() == at + 2 && (op[at + 1] == 'f' || op[at + 1] == 'w')) {
    return op[at + 1] == 'f' && ResultOperations().count(op.substr(0, at)) != 0 && names(0);
  }
  if (ResultOperations().count(op) != 0) {
    if (!names(0)) return false;
    const std::string dest = Lower(OperandAt(operand_text, 1).value_or(""));
    return dest != "w" && dest != "0";
  }
  // A conversion or return macro (byte_byte ...) names its destination
  // last.
  if (op.find('_') != std::string::npos) return names(OperandCount(operand_text) - 1);
  return false;
}

}  // namespace

bool CodeCanEnableInterrupts(const std::vector<std::string>& program) {
  bool found = false;
  const uint32_t intcon = LookupTableAddress("INTCON", found);
  if (!found || DeviceInfo.Core == 12) return false;
  for (const std::string& raw : program) {
    std::string_view line = raw;
    line = line.substr(0, line.find(';'));
    std::size_t at = 0;
    std::string op = Lower(NextWord(line, at));
    if (op.empty()) continue;
    // A word at the start of the line is a label, unless it is an
    // instruction (inline assembler may stand there).
    const bool labelled = kBlanks.find(line[0]) == std::string_view::npos;
    if (labelled && !CanSetEnable(op, line.substr(at), intcon)) op = Lower(NextWord(line, at));
    if (!op.empty() && CanSetEnable(op, line.substr(at), intcon)) return true;
  }
  return false;
}

void NoteInterruptEnables(const std::vector<std::string>& program) {
  ProgramEnablesInterrupts = CodeCanEnableInterrupts(program) ? 1 : 0;
}

bool MemoryWritesHoldInterrupts() {
  return InterruptsUsed == 1 || !LowInterruptLabel.empty() || ProgramEnablesInterrupts == 1;
}
