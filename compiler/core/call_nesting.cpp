#include "compiler/core/call_nesting.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/core/assembler_names.h"

namespace {

// One entry of the code: its label (upper case, as the assembler matches
// names without regard to case), what it does to the flow, the operand it
// goes to, and whether it skips the next instruction. A run of plain
// instructions with no label between them is held as one entry: the walk
// only falls through them. A large program has hundreds of thousands of
// entries: an entry holds no more than the walks need, and the text of its
// instructions is kept beside the entries only where asked for.
enum class Flow : uint8_t { Plain, Call, Gosub, Jump, Branch, Return, End };

struct CodeLine {
  std::string label;
  std::string target;
  Flow flow = Flow::Plain;
  bool skip = false;
  bool table_row = false;   // a lone RETLW or DT: a row of a table
  uint32_t text_line = 0;   // its line in the text it was read from
};

// The entries of a text, in blocks: they grow without a copy of them all,
// and take no room for lines that are no entries of their own.
using CodeEntries = std::deque<CodeLine>;

// The instructions of each entry, in order, by the entry's place.
using EntryInstructions = std::vector<std::vector<ReachedInstruction>>;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool SameWord(std::string_view word, std::string_view lower) {
  if (word.size() != lower.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(word[i])) != lower[i]) return false;
  }
  return true;
}

std::string_view Trim(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// The text before a comment (';' outside quotes).
std::string_view WithoutComment(std::string_view line) {
  char quote = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == ';') {
      return line.substr(0, i);
    }
  }
  return line;
}

// The next word (separated by blanks and tabs) from `at`, which moves past it;
// "" at the end of the text.
std::string_view NextWord(std::string_view text, std::size_t& at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  const std::size_t start = at;
  while (at < text.size() && !IsBlank(text[at])) ++at;
  return text.substr(start, at - start);
}

// Operand `n` of a comma-separated list, trimmed ("" when there is none).
std::string_view Operand(std::string_view text, std::size_t n) {
  if (Trim(text).empty()) return {};
  std::size_t start = 0;
  for (std::size_t i = 0;; ++i) {
    const std::size_t comma = text.find(',', start);
    if (i == n) return Trim(text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return {};
    start = comma + 1;
  }
}

bool OneOf(std::string_view op, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) {
    if (op == name) return true;
  }
  return false;
}

// What the instruction does to the flow, and which operand it goes to.
Flow FlowOf(std::string_view op, std::size_t& target_operand) {
  target_operand = 0;
  // Most instructions move data; none of the names below starts as they do.
  if (op.empty() || std::string_view("bcdefgjlrst").find(op[0]) == std::string_view::npos) return Flow::Plain;
  if (OneOf(op, {"call", "rcall", "f@c"})) return Flow::Call;
  if (op == "gosub") return Flow::Gosub;
  if (OneOf(op, {"goto", "bra", "f@g", "f@goto", "sgoto", "jump", "lgoto"})) return Flow::Jump;
  if (OneOf(op, {"bz", "bnz", "bc", "bnc", "bn", "bnn", "bov", "bnov", "bdc", "bndc"})) return Flow::Branch;
  if (op == "t@g") {
    target_operand = 3;
    return Flow::Branch;
  }
  if (op == "brset" || op == "brclr") {
    target_operand = 2;
    return Flow::Branch;
  }
  // A dt line is a row of retlw instructions (a table reached by a computed
  // jump, which the flow never falls into from above).
  if (OneOf(op, {"return", "retlw", "retfie", "conres", "dt"})) return Flow::Return;
  if (op == "end") return Flow::End;
  return Flow::Plain;
}

// Instructions that skip the next one: what follows them is conditional.
bool IsSkip(std::string_view op) {
  // Library macros put an '@' into the name ("Btf@ss"): compare past it.
  auto starts_with = [op](std::string_view prefix) {
    std::size_t i = 0;
    for (char c : op) {
      if (i == prefix.size()) break;
      if (c == '@') continue;
      if (c != prefix[i]) return false;
      ++i;
    }
    return i == prefix.size();
  };
  for (std::string_view prefix : {"btfsc", "btfss", "decfsz", "incfsz", "skp", "cpfs", "tstfsz", "infsnz", "dcfsnz"}) {
    if (starts_with(prefix)) return true;
  }
  return false;
}

bool IsSymbolChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#' || c == '?';
}

// The macros of the texts: every name a line defines with MACRO (the
// assembler reads such a name as a macro call wherever it stands, in the
// first column too), and the bodies of the macros the program defines
// itself, which a call expands in place, as the assembler does. The
// library's own macros are known by what they do (see FlowOf and the
// readers of their operands).
struct MacroDefinition {
  std::vector<std::string> parameters;  // "" where the head has a placeholder
  std::vector<std::string> body;
};
struct Macros {
  std::set<std::string> names;  // upper case
  std::map<std::string, MacroDefinition> bodies;
  // Lines expanded so far: macros that call themselves over and over stop
  // being followed far beyond what a device's memory could hold (the
  // assembler refuses such a program).
  mutable std::size_t expanded = 0;
  static constexpr std::size_t kMostExpanded = 200000;
};

void CollectMacros(const std::vector<std::string>& text, bool keep_bodies, Macros& macros) {
  MacroDefinition* open = nullptr;
  bool in_macro = false;
  for (const std::string& raw : text) {
    const std::string_view line = WithoutComment(raw);
    std::size_t at = 0;
    const std::string_view word0 = NextWord(line, at);
    if (word0.empty()) continue;
    if (in_macro) {
      bool ends = false;
      for (std::string_view w = word0; !w.empty(); w = NextWord(line, at)) ends = ends || SameWord(w, "endm");
      if (ends) {
        in_macro = false;
      } else if (open != nullptr) {
        open->body.push_back(raw);
      }
      continue;
    }
    const std::size_t after0 = at;
    const std::string_view word1 = NextWord(line, at);
    if (IsBlank(line[0]) || !SameWord(word1, "macro")) continue;
    const std::string name = Upper(std::string(word0));
    macros.names.insert(name);
    std::string_view last = word1;
    for (std::string_view w = NextWord(line, at); !w.empty(); w = NextWord(line, at)) last = w;
    in_macro = !SameWord(last, "endm");  // a macro of one line ends on it
    open = nullptr;
    if (!keep_bodies || !in_macro) continue;
    open = &macros.bodies[name];
    *open = MacroDefinition{};
    std::size_t rest = after0;
    NextWord(line, rest);  // MACRO
    const std::string_view list = line.substr(rest);
    const std::size_t count = 1 + static_cast<std::size_t>(std::count(list.begin(), list.end(), ','));
    for (std::size_t i = 0; i < count; ++i) {
      const std::string_view parameter = Operand(list, i);
      open->parameters.emplace_back(parameter == "." ? std::string_view() : parameter);
    }
  }
}

// A macro body with its parameters replaced by the call's arguments,
// wherever a parameter stands as a whole name.
std::vector<std::string> ExpandedBody(const MacroDefinition& macro, std::string_view arguments) {
  std::vector<std::string> lines = macro.body;
  for (std::size_t i = 0; i < macro.parameters.size(); ++i) {
    const std::string& name = macro.parameters[i];
    if (name.empty()) continue;
    const std::string argument(Operand(arguments, i));
    for (std::string& line : lines) {
      std::string out;
      for (std::size_t p = 0; p < line.size();) {
        if (!IsSymbolChar(line[p])) {
          out += line[p++];
          continue;
        }
        std::size_t end = p;
        while (end < line.size() && IsSymbolChar(line[end])) ++end;
        const std::string_view word = std::string_view(line).substr(p, end - p);
        if (word.size() == name.size() && Upper(std::string(word)) == Upper(name)) {
          out += argument;
        } else {
          out += word;
        }
        p = end;
      }
      line = std::move(out);
    }
  }
  return lines;
}

// The code entries of a text: macro definitions, equates and assignments of
// assembler variables hold no code and are left out. A line's first word is
// its label unless the assembler reads it as an instruction, a directive or
// a macro call: an inline assembler line comes without its leading blanks,
// and "call SUB" there stands in the first column. A call of one of the
// program's own macros is followed by the instructions of its body. With
// `instructions` the entries' instructions go there too. `at_line` gives the
// entries of an expanded body the line of their call.
void ReadCode(const std::vector<std::string>& text, CodeEntries& code, const Macros& macros,
              EntryInstructions* instructions = nullptr, int depth = 0,
              std::optional<std::size_t> at_line = std::nullopt) {
  const std::size_t first = code.size();
  bool in_macro = false;
  for (std::size_t text_line = 0; text_line < text.size(); ++text_line) {
    const std::string_view line = WithoutComment(text[text_line]);
    std::size_t at = 0;
    std::string_view word0 = NextWord(line, at);
    if (word0.empty()) continue;
    std::size_t after0 = at;
    const std::string_view word1 = NextWord(line, at);
    bool labelled = !IsBlank(line[0]);
    if (in_macro) {
      for (std::string_view w = word0; !w.empty(); w = NextWord(line, at)) {
        if (SameWord(w, "endm")) in_macro = false;
      }
      continue;
    }
    if (labelled && SameWord(word1, "macro")) {
      std::string_view last = word1;
      for (std::string_view w = NextWord(line, at); !w.empty(); w = NextWord(line, at)) last = w;
      in_macro = !SameWord(last, "endm");  // a macro of one line ends on it
      continue;
    }
    if (labelled && (word0.find('=') != std::string_view::npos || SameWord(word1, "equ") ||
                     (!word1.empty() && word1[0] == '='))) {
      continue;
    }
    if (labelled) {
      // "LOOP:MOVLW 1": the label ends where its name does, one ':' after it.
      std::size_t name_end = 0;
      while (name_end < word0.size() && IsSymbolChar(word0[name_end])) ++name_end;
      if (name_end < word0.size() && word0[name_end] == ':' && name_end > 0) {
        after0 = name_end + 1;
        word0 = word0.substr(0, name_end);
      } else if (IsAssemblerWord(word0) || macros.names.count(Upper(std::string(word0))) != 0) {
        labelled = false;
      }
    }
    // The label is the line's first word; the instruction follows it.
    std::size_t rest = labelled ? after0 : 0;
    const std::string_view op_word = NextWord(line, rest);
    std::string op(op_word);
    for (char& c : op) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t operand = 0;
    const Flow flow = FlowOf(op, operand);
    const bool skip = IsSkip(op);
    const std::size_t where = at_line.value_or(text_line);
    auto body = depth < 8 ? macros.bodies.find(Upper(op)) : macros.bodies.end();
    if (body != macros.bodies.end()) {
      if (macros.expanded + body->second.body.size() > Macros::kMostExpanded) body = macros.bodies.end();
      else macros.expanded += body->second.body.size();
    }
    const bool run_goes_on = !labelled && flow == Flow::Plain && !skip && body == macros.bodies.end() &&
                             code.size() > first && code.back().flow == Flow::Plain && !code.back().skip;
    if (instructions != nullptr) {
      if (!run_goes_on) instructions->emplace_back();
      // A call of one of the program's macros runs its body, which follows
      // as entries of their own: the call's operands are the arguments the
      // body takes, no addresses the call itself names (a call with no
      // arguments passes fifteen 0s, which read as the byte at address 0).
      if (!op.empty() && body == macros.bodies.end())
        instructions->back().push_back({op, std::string(Trim(line.substr(rest)))});
    }
    if (run_goes_on) continue;  // one more plain instruction of the run
    CodeLine c;
    if (labelled) c.label = Upper(std::string(word0));
    c.flow = flow;
    c.skip = skip;
    c.table_row = op == "retlw" || op == "dt";
    c.text_line = static_cast<uint32_t>(where);
    if (flow != Flow::Plain && flow != Flow::Return && flow != Flow::End) {
      c.target = Operand(line.substr(rest), operand);
    }
    if (body != macros.bodies.end()) {
      // The call's own entry passes on a skip before it to the body's
      // first instruction, which is what the skip skips.
      c.skip = code.size() > first && code.back().skip;
      code.push_back(std::move(c));
      ReadCode(ExpandedBody(body->second, Trim(line.substr(rest))), code, macros, instructions, depth + 1, where);
      continue;
    }
    code.push_back(std::move(c));
  }
}

// The words of an operand text that may be names (a letter, '_' or '@'
// first).
std::vector<std::string> NamesIn(std::string_view text) {
  std::vector<std::string> names;
  auto part = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '@' || c == '#'; };
  for (std::size_t i = 0; i < text.size();) {
    if (!part(text[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && part(text[end])) ++end;
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) names.emplace_back(text.substr(i, end - i));
    i = end;
  }
  return names;
}

// The deepest nesting below one entry point, with the chain of call targets
// that reaches it.
struct Nesting {
  int hardware = 0;
  int software = 0;
  std::vector<std::string> hardware_chain;
  std::vector<std::string> software_chain;
  std::vector<std::size_t> software_sites;  // the GOSUB lines of the chain
};

class Analysis {
 public:
  explicit Analysis(CodeEntries code, EntryInstructions instructions = {})
      : code_(std::move(code)), instructions_(std::move(instructions)) {
    for (std::size_t i = 0; i < code_.size(); ++i) {
      if (!code_[i].label.empty()) labels_.push_back(i);
    }
    // By name, a name defined twice by its first entry.
    std::stable_sort(labels_.begin(), labels_.end(),
                     [this](std::size_t a, std::size_t b) { return code_[a].label < code_[b].label; });
  }

  std::optional<std::size_t> Find(const std::string& name) const {
    const std::string key = Upper(name);
    const auto it = std::lower_bound(labels_.begin(), labels_.end(), key,
                                     [this](std::size_t i, const std::string& k) { return code_[i].label < k; });
    if (it == labels_.end() || code_[*it].label != key) return std::nullopt;
    return *it;
  }

  // The nesting below the label; a label on the way to itself counts nothing
  // more (recursion cannot be judged).
  Nesting Below(const std::string& name) {
    const std::string key = Upper(name);
    if (const auto done = memo_.find(key); done != memo_.end()) return done->second;
    const std::optional<std::size_t> at = Find(key);
    if (!at || open_.count(key) != 0) return {};
    open_.insert(key);
    Nesting n = Walk(*at);
    open_.erase(key);
    memo_[key] = n;
    return n;
  }

  // Every instruction the code can run from `start` on: what it falls
  // into, jumps and branches to and calls, up to the returns. A label an
  // instruction names in any other way (a computed jump's table of
  // addresses, RETLW HIGH L) counts as reached too: a jump worked out at run
  // time may go there.
  std::vector<ReachedInstruction> Reach(std::size_t start, const std::vector<std::string>& stops) const {
    std::vector<ReachedInstruction> out;
    for (const std::size_t i : ReachEntries(start, stops))
      out.insert(out.end(), instructions_[i].begin(), instructions_[i].end());
    return out;
  }

  // The entries of that reach, in the order the walk meets them. Without
  // `into_calls` the walk stays in the routine it starts in: it steps over
  // the calls.
  std::vector<std::size_t> ReachEntries(std::size_t start, const std::vector<std::string>& stops,
                                        bool into_calls = true) const {
    std::vector<std::size_t> out;
    std::vector<bool> seen(code_.size(), false);
    for (const std::string& stop : stops)
      if (const std::optional<std::size_t> at = Find(stop)) seen[*at] = true;
    std::vector<std::size_t> todo = {start};
    while (!todo.empty()) {
      std::size_t i = todo.back();
      todo.pop_back();
      while (i < code_.size() && !seen[i]) {
        seen[i] = true;
        const CodeLine& line = code_[i];
        out.push_back(i);
        const std::optional<std::size_t> to = line.target.empty() ? std::nullopt : Find(line.target);
        const bool call = line.flow == Flow::Call || line.flow == Flow::Gosub;
        for (const ReachedInstruction& in : instructions_[i])
          for (const std::string& name : NamesIn(in.operands))
            if (const std::optional<std::size_t> named = Find(name); named && (into_calls || !call || named != to))
              todo.push_back(*named);
        if (to && line.flow != Flow::Plain && (into_calls || !call)) todo.push_back(*to);
        if (!FallsThrough(i)) break;
        ++i;
      }
    }
    return out;
  }

  std::size_t TextLine(std::size_t entry) const { return code_[entry].text_line; }
  std::size_t EntryCount() const { return code_.size(); }
  bool Returns(std::size_t entry) const { return code_[entry].flow == Flow::Return; }

  // The entry that holds a line of the text whose entries start at `first`.
  std::optional<std::size_t> EntryOfLine(std::size_t first, std::size_t text_line) const {
    std::size_t low = first, high = code_.size();
    while (low < high) {
      const std::size_t middle = low + (high - low) / 2;
      if (code_[middle].text_line <= text_line) low = middle + 1;
      else high = middle;
    }
    if (low == first) return std::nullopt;
    return low - 1;
  }

  Nesting Walk(std::size_t start) {
    Nesting best;
    std::vector<bool> seen(code_.size(), false);
    std::vector<std::size_t> todo = {start};
    const auto offer = [&best](int hardware, const std::string& head, const Nesting& below) {
      if (hardware > best.hardware) {
        best.hardware = hardware;
        best.hardware_chain = {head};
        best.hardware_chain.insert(best.hardware_chain.end(), below.hardware_chain.begin(), below.hardware_chain.end());
      }
    };
    const auto offer_software = [&best](int software, const std::vector<std::string>& chain,
                                        const std::vector<std::size_t>& sites) {
      if (software > best.software) {
        best.software = software;
        best.software_chain = chain;
        best.software_sites = sites;
      }
    };
    while (!todo.empty()) {
      std::size_t i = todo.back();
      todo.pop_back();
      while (i < code_.size() && !seen[i]) {
        seen[i] = true;
        const CodeLine& line = code_[i];
        const std::string& target = line.target;
        const std::optional<std::size_t> to = target.empty() ? std::nullopt : Find(target);
        switch (line.flow) {
          case Flow::Plain: break;
          case Flow::Call: {
            if (!to) break;
            const Nesting below = Below(target);
            offer(1 + below.hardware, target, below);
            offer_software(below.software, below.software_chain, below.software_sites);
            break;
          }
          case Flow::Gosub: {
            // The 12-bit core's GOSUB: a call of go@sub pushes the return in
            // RAM, then a jump runs the subroutine.
            const Nesting push = Below("go@sub");
            offer(1 + push.hardware, "go@sub", push);
            if (!to) break;
            const Nesting below = Below(target);
            offer(below.hardware, target, below);
            std::vector<std::string> chain = {target};
            chain.insert(chain.end(), below.software_chain.begin(), below.software_chain.end());
            std::vector<std::size_t> sites = {line.text_line};
            sites.insert(sites.end(), below.software_sites.begin(), below.software_sites.end());
            offer_software(1 + below.software, chain, sites);
            break;
          }
          case Flow::Jump:
          case Flow::Branch:
            if (to) todo.push_back(*to);
            break;
          case Flow::Return:
          case Flow::End: break;
        }
        if (!FallsThrough(i)) break;
        ++i;
      }
    }
    return best;
  }

 private:
  // Whether the path goes on to the next entry after entry i: not after an
  // unconditional jump (a jump back by an offset ends the path; a jump
  // ahead by one stays within the routine, which the path covers anyway;
  // a row of a computed jump's table goes on to the next row), a return or
  // END. The rows of a table of RETLW (the addresses of a computed jump)
  // are all read, whichever row returns.
  bool FallsThrough(std::size_t i) const {
    const CodeLine& line = code_[i];
    const bool conditional = i > 0 && code_[i - 1].skip;
    switch (line.flow) {
      case Flow::Jump:
        return conditional || line.target.find("$ +") == 0 || line.target.find("$+") == 0 || NextIsTableRow(i);
      case Flow::Return:
        return conditional ||
               (IsTableRow(line) && i + 1 < code_.size() && code_[i + 1].label.empty() && IsTableRow(code_[i + 1]));
      case Flow::End: return false;
      default: return true;
    }
  }

  static bool IsTableRow(const CodeLine& line) { return line.table_row; }

  // A jump right after an unconditional jump, with no label between, is a
  // row of a computed jump table.
  bool NextIsTableRow(std::size_t i) const {
    if (i + 1 >= code_.size() || !code_[i + 1].label.empty()) return false;
    return code_[i + 1].flow == Flow::Jump;
  }

  CodeEntries code_;
  EntryInstructions instructions_;  // empty unless the analysis reads them (Reach)
  std::vector<std::size_t> labels_;  // the labelled entries, in the order of their labels
  std::map<std::string, Nesting> memo_;
  std::set<std::string> open_;
};

std::string Joined(const std::vector<std::string>& chain) {
  std::string text;
  for (const std::string& name : chain) text += (text.empty() ? "" : " > ") + name;
  return text;
}

}  // namespace

GosubNesting DeepestGosubNesting(const std::vector<std::string>& program) {
  Macros macros;
  CollectMacros(program, true, macros);
  CodeEntries code;
  ReadCode(program, code, macros);
  if (code.empty()) return {};
  Analysis analysis(std::move(code));
  const Nesting main = analysis.Walk(0);
  return {main.software, Joined(main.software_chain), main.software_sites};
}

CallNestingLimits CallNestingLimitsOf(int core) {
  if (core == 12) return {0, 4};
  if (core == 18) return {31, 0};
  return {8, 0};
}

std::vector<std::string> CallNestingWarnings(const std::vector<std::string>& program,
                                             const std::vector<std::string>& library,
                                             const std::vector<std::string>& interrupts, CallNestingLimits limits) {
  // The library's start-up code runs on into the program, which follows the
  // include line of the library file.
  Macros macros;
  CollectMacros(library, false, macros);
  CollectMacros(program, true, macros);
  CodeEntries code;
  ReadCode(library, code, macros);
  const std::size_t program_start = code.size();
  ReadCode(program, code, macros);
  if (code.empty()) return {};
  Analysis analysis(std::move(code));
  const Nesting main = analysis.Walk(analysis.Find("Start@").value_or(program_start));

  std::vector<std::string> warnings;
  int hardware = main.hardware;
  std::string chain = Joined(main.hardware_chain);
  std::set<std::string> counted;
  for (const std::string& handler : interrupts) {
    if (handler.empty() || !analysis.Find(handler) || !counted.insert(Upper(handler)).second) continue;
    const Nesting below = analysis.Below(handler);
    hardware += 1 + below.hardware;
    std::vector<std::string> names = {handler};
    names.insert(names.end(), below.hardware_chain.begin(), below.hardware_chain.end());
    chain += (chain.empty() ? "the interrupt " : ", then the interrupt ") + Joined(names);
  }
  if (limits.hardware > 0 && hardware > limits.hardware) {
    warnings.push_back("Calls can nest " + std::to_string(hardware) + " deep, and the return stack holds " +
                       std::to_string(limits.hardware) + ": " + chain);
  }
  if (limits.software > 0 && main.software > limits.software) {
    warnings.push_back("GOSUB can nest " + std::to_string(main.software) + " deep, and the GOSUB stack holds " +
                       std::to_string(limits.software) + ": " + Joined(main.software_chain));
  }
  return warnings;
}

namespace {

// The library's records split into their lines, and the code of both texts,
// the library's first, with their instructions; `program_start` is the first
// entry of the program's.
Analysis ReadBoth(const std::vector<std::string>& program, const std::vector<std::string>& library,
                  std::size_t& program_start) {
  std::vector<std::string> library_lines;
  for (const std::string& record : library) {
    std::size_t start = 0;
    for (std::size_t cr = record.find('\r'); cr != std::string::npos; cr = record.find('\r', start)) {
      library_lines.push_back(record.substr(start, cr - start));
      start = cr + 1;
    }
    library_lines.push_back(record.substr(start));
  }
  Macros macros;
  CollectMacros(library_lines, false, macros);
  CollectMacros(program, true, macros);
  CodeEntries code;
  EntryInstructions instructions;
  ReadCode(library_lines, code, macros, &instructions);
  program_start = code.size();
  ReadCode(program, code, macros, &instructions);
  return Analysis(std::move(code), std::move(instructions));
}

}  // namespace

std::vector<ReachedInstruction> ReachableInstructions(const std::vector<std::string>& program,
                                                      const std::vector<std::string>& library,
                                                      const std::string& label,
                                                      const std::vector<std::string>& stops) {
  std::size_t program_start = 0;
  const Analysis analysis = ReadBoth(program, library, program_start);
  const std::optional<std::size_t> at = analysis.Find(label);
  if (!at) return {};
  return analysis.Reach(*at, stops);
}

std::vector<std::size_t> ReachedProgramLines(const std::vector<std::string>& program,
                                             const std::vector<std::string>& library, const std::string& label,
                                             const std::vector<std::string>& stops) {
  std::size_t program_start = 0;
  const Analysis analysis = ReadBoth(program, library, program_start);
  const std::optional<std::size_t> at = analysis.Find(label);
  if (!at) return {};
  std::vector<std::size_t> lines;
  for (const std::size_t entry : analysis.ReachEntries(*at, stops))
    if (entry >= program_start) lines.push_back(analysis.TextLine(entry));
  return lines;
}

bool IsSkipInstruction(std::string_view op) { return IsSkip(op); }

std::vector<bool> LinesLeadingTo(const std::vector<std::string>& program, const std::vector<std::string>& library,
                                 const std::vector<std::size_t>& lines, const std::string& label) {
  std::vector<bool> leads(lines.size(), false);
  std::size_t program_start = 0;
  const Analysis analysis = ReadBoth(program, library, program_start);
  const std::optional<std::size_t> target = analysis.Find(label);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::optional<std::size_t> at = analysis.EntryOfLine(program_start, lines[k]);
    if (!at) continue;
    const std::vector<std::size_t> reach = analysis.ReachEntries(*at, {});
    leads[k] = target && std::find(reach.begin(), reach.end(), *target) != reach.end();
    if (leads[k]) continue;
    const std::vector<std::size_t> own = analysis.ReachEntries(*at, {}, false);
    leads[k] = std::any_of(own.begin(), own.end(), [&analysis](std::size_t e) { return analysis.Returns(e); });
  }
  return leads;
}

std::vector<bool> ProgramLinesReached(const std::vector<std::string>& program, const std::vector<std::string>& library,
                                      const std::vector<std::string>& labels) {
  std::vector<bool> reached(program.size(), false);
  std::size_t program_start = 0;
  const Analysis analysis = ReadBoth(program, library, program_start);
  for (const std::string& label : labels) {
    const std::optional<std::size_t> at = label.empty() ? std::nullopt : analysis.Find(label);
    if (!at) continue;
    for (const std::size_t entry : analysis.ReachEntries(*at, {})) {
      if (entry < program_start) continue;
      // An entry runs from its line up to the next entry's (a run of plain
      // instructions is one entry).
      const std::size_t first = analysis.TextLine(entry);
      const std::size_t end = entry + 1 < analysis.EntryCount()
                                  ? std::max(first + 1, analysis.TextLine(entry + 1))
                                  : program.size();
      for (std::size_t line = first; line < end && line < program.size(); ++line) reached[line] = true;
    }
  }
  return reached;
}
