#include "assembler/line_lexer.h"

#include <algorithm>
#include <array>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "assembler/directives.h"
#include "assembler/encoders.h"
#include "assembler/macros.h"
#include "assembler/messages.h"
#include "assembler/run_state.h"
#include "assembler/source_reader.h"
#include "assembler/toolbox.h"

namespace assembler {

namespace {

// A word of the statement: a view into its text.
struct Word {
  std::string_view text;
  size_t start = 0;
  bool assignment = false;
  bool illegal = false;
  bool empty = false;
};

Word ScanWord(const std::string& s, size_t& p) {
  Word w;
  SkipBlanks(s, p);
  if (p >= s.size()) {
    w.empty = true;
    return w;
  }
  w.start = p;
  const std::string_view rest = std::string_view(s).substr(p);
  for (size_t len = 1; len <= 3 && len <= rest.size(); ++len) {
    if (IsAssignmentOperator(rest.substr(0, len))) {
      // "+" alone is no operator; take the longest of one, two, three.
      w.text = rest.substr(0, len);
      w.assignment = true;
    }
  }
  if (w.assignment) {
    p += w.text.size();
    return w;
  }
  if (!IsSymbolStart(static_cast<unsigned char>(s[p]))) {
    w.illegal = true;
    w.text = rest.substr(0, 1);
    return w;
  }
  while (p < s.size() && IsSymbolChar(static_cast<unsigned char>(s[p]))) ++p;
  w.text = std::string_view(s).substr(w.start, p - w.start);
  return w;
}

// The core whose tables are searched: the selected one; before any
// processor is selected, the first set that knows the word, so that the
// line is taken as an instruction (and refused for want of a processor)
// rather than as a label.
int LookupCore(const std::string& upper) {
  if (CoreKind != 0) return CoreKind;
  for (int kind : {2, 1, 7, 4, 3})
    if (FindInstructionIndex(kind, upper) != 0 || FindSpecialMnemonicIndex(kind, upper) != 0) return kind;
  return 0;
}

// What a word is to a core: instruction, special mnemonic or directive, with
// its table row and operand rule (0 required, 1 none, 2 optional).
struct WordClass {
  int kind = kNoMnemonic;
  int index = 0;
  int operand_rule = 0;
};

// Every statement word is looked up here: one hash index per core of its
// instructions, special mnemonics and directives, where an instruction hides
// a special mnemonic or directive of the same name, and a special mnemonic a
// directive, as the lexer tries them in that order.
const WordClass* FindWordClass(int core, std::string_view upper) {
  using Index = std::unordered_map<std::string_view, WordClass>;
  static std::unordered_map<int, Index> indexes;
  auto it = indexes.find(core);
  if (it == indexes.end()) {
    Index index;
    for (int k = 1; k <= DirectiveCount(); ++k)
      index.insert_or_assign(DirectiveName(k), WordClass{kDirective, k, static_cast<int>(DirectiveOperandRule(k))});
    const InstructionSet set = InstructionSetFor(core);
    for (size_t j = 0; j < set.specials.size(); ++j)
      index.insert_or_assign(set.specials[j].name,
                             WordClass{kSpecialMnemonic, static_cast<int>(j) + 1, set.specials[j].hasOperands ? 0 : 1});
    for (size_t i = 0; i < set.instructions.size(); ++i)
      index.insert_or_assign(set.instructions[i].mnemonic,
                             WordClass{kInstruction, static_cast<int>(i) + 1,
                                       static_cast<int>(set.instructions[i].operandKind)});
    it = indexes.emplace(core, std::move(index)).first;
  }
  const auto found = it->second.find(upper);
  return found == it->second.end() ? nullptr : &found->second;
}

// The conditional directives, as the words are written with or without a
// leading '#' or '.': 0 for none, 1 for one that opens or turns a block, 2
// for one that closes it or ends the source.
int ConditionalWordKind(std::string_view w) {
  if (!w.empty() && (w[0] == '#' || w[0] == '.')) w.remove_prefix(1);
  for (std::string_view word : {"IF", "IFDEF", "IFNDEF", "ELSE"})
    if (EqualsNoCase(w, word)) return 1;
  for (std::string_view word : {"ENDIF", "FI", "END"})
    if (EqualsNoCase(w, word)) return 2;
  return 0;
}

// Tries the word as instruction, special mnemonic, directive, macro.
bool ClassifyWord(const Word& w, const std::string& s, size_t p, SplitResult& r) {
  // The word as the tables hold it: its first 32 characters, upper case.
  char buffer[32];
  std::string_view upper = w.text.substr(0, 32);
  if (std::any_of(upper.begin(), upper.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
    for (size_t i = 0; i < upper.size(); ++i)
      buffer[i] = upper[i] >= 'a' && upper[i] <= 'z' ? static_cast<char>(upper[i] - 32) : upper[i];
    upper = std::string_view(buffer, upper.size());
  }
  bool column1 = w.start == 0 && ColumnWarnings;
  int operand_rule = 0;  // 0 required, 1 none, 2 optional
  const WordClass* c = FindWordClass(CoreKind != 0 ? CoreKind : LookupCore(std::string(upper)), upper);
  if (c) {
    r.Kind = c->kind;
    r.Index = c->index;
    operand_rule = c->operand_rule;
    if (column1) {
      if (c->kind == kInstruction) ReportAsmWarning(3, std::string(w.text));
      else if (c->kind == kSpecialMnemonic) ReportAsmWarning(4, std::string(w.text));
      else if (w.text[0] != '#') ReportAsmWarning(5, std::string(w.text));
    }
  } else if (IsMacroName(w.text)) {
    r.Kind = kMacroCall;
    if (column1) ReportAsmWarning(6, std::string(w.text));
    operand_rule = 2;
  } else {
    return false;
  }
  // A mnemonic in column 1 is warned about while column warnings are on.
  if (w.start == 0) r.Quiet = false;
  r.Mnemonic = w.text;
  r.OperandsFrom = p;
  if (r.Kind == kDirective) {
    const int conditional = ConditionalWordKind(w.text);
    r.Conditional = conditional != 0;
    r.OpensConditional = conditional == 1;
  }
  const std::string_view rest = p < s.size() ? TrimView(std::string_view(s).substr(p)) : std::string_view();
  if (operand_rule == 1) {
    if (!rest.empty()) {
      ReportAsmWarning(11);
      r.Quiet = false;
    }
  } else {
    r.Operands = rest.substr(0, 200);
    if (operand_rule == 0 && rest.empty() && r.Kind != kDirective) {
      ReportAsmError(28);
      r.Ok = false;
      r.Quiet = false;
    }
  }
  return true;
}

}  // namespace

bool IsMnemonicOrDirective(std::string_view upper) { return FindWordClass(CoreKind, upper) != nullptr; }

StoredSplit* KeptSplit(const std::string& statementText) {
  // Compiled programs repeat the same statements (the same instruction on
  // the same register) many times. The places are few and chosen by the
  // text's hash, a newer text taking an older one's place, so that looking
  // up stays in the processor's cache however long the program.
  struct Place {
    std::string text;
    StoredSplit split;
  };
  static std::array<Place, 1024> places;
  Place& place = places[std::hash<std::string_view>()(statementText) % places.size()];
  if (place.text != statementText) {
    place.text = statementText;
    place.split = StoredSplit{};
  }
  return &place.split;
}

SplitResult SplitStatement(const std::string& s) {
  SplitResult r;
  size_t p = 0;
  Word first = ScanWord(s, p);
  if (first.empty) return r;
  if (first.illegal) {
    ReportAsmError(8, std::string(first.text));
    r.Ok = false;
    r.Quiet = false;
    return r;
  }
  if (first.assignment) {
    ReportAsmError(11);
    r.Ok = false;
    r.Quiet = false;
    return r;
  }
  if (ClassifyWord(first, s, p, r)) return r;

  r.Label = first.text;
  if (first.start != 0) {
    if (ColumnWarnings) ReportAsmWarning(7, r.Label);
    r.Quiet = false;
  }
  if (r.Label.size() > 32) {
    ReportAsmWarning(8, r.Label);
    r.Label = r.Label.substr(0, 32);
    r.Quiet = false;
  }
  if (p < s.size() && s[p] == ':') ++p;
  Word second = ScanWord(s, p);
  if (second.empty) return r;
  if (second.illegal) {
    r.Quiet = false;
    if (IsAssembling()) {
      ReportAsmError(8, std::string(second.text));
      r.Ok = false;
    }
    return r;
  }
  if (second.assignment) {
    r.Kind = kAssignment;
    r.Mnemonic = second.text;
    r.OperandsFrom = p;
    r.Operands = p < s.size() ? TrimView(std::string_view(s).substr(p)).substr(0, 200) : std::string_view();
    if (r.Operands.empty() && second.text != "++" && second.text != "--") {
      ReportAsmError(28);
      r.Ok = false;
      r.Quiet = false;
    }
    return r;
  }
  if (!ClassifyWord(second, s, p, r)) {
    ReportAsmError(22, std::string(second.text));
    r.Ok = false;
    r.Quiet = false;
  }
  return r;
}

}  // namespace assembler
