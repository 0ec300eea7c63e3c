#include "assembler/line_lexer.h"

#include "assembler/directives.h"
#include "assembler/encoders.h"
#include "assembler/macros.h"
#include "assembler/messages.h"
#include "assembler/run_state.h"
#include "assembler/source_reader.h"
#include "assembler/toolbox.h"

namespace assembler {

namespace {

struct Word {
  std::string text;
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
  for (int len = 1; len <= 3; ++len) {
    if (p + len <= s.size() && IsAssignmentOperator(s.substr(p, len))) {
      // "+" alone is no operator; take the longest of one, two, three.
      w.text = s.substr(p, len);
      w.assignment = true;
    }
  }
  if (w.assignment) {
    p += w.text.size();
    return w;
  }
  if (!IsSymbolStart(static_cast<unsigned char>(s[p]))) {
    w.illegal = true;
    w.text = std::string(1, s[p]);
    return w;
  }
  while (p < s.size() && IsSymbolChar(static_cast<unsigned char>(s[p]))) ++p;
  w.text = s.substr(w.start, p - w.start);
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

// Tries the word as instruction, special mnemonic, directive, macro.
bool ClassifyWord(const Word& w, const std::string& s, size_t p, SplitResult& r) {
  std::string upper = UpperCase(Cut(w.text, 32));
  bool column1 = w.start == 0 && ColumnWarnings;
  int operand_rule = 0;  // 0 required, 1 none, 2 optional
  int core = LookupCore(upper);
  if (int i = FindInstructionIndex(core, upper); i != 0) {
    r.Kind = kInstruction;
    r.Index = i;
    operand_rule = static_cast<int>(FindInstruction(core, upper)->operandKind);
    if (column1) ReportAsmWarning(3, w.text);
  } else if (int j = FindSpecialMnemonicIndex(core, upper); j != 0) {
    r.Kind = kSpecialMnemonic;
    r.Index = j;
    operand_rule = FindSpecialMnemonic(core, upper)->hasOperands ? 0 : 1;
    if (column1) ReportAsmWarning(4, w.text);
  } else if (int k = FindDirective(upper); k != 0) {
    r.Kind = kDirective;
    r.Index = k;
    operand_rule = static_cast<int>(DirectiveOperandRule(k));
    if (column1 && w.text[0] != '#') ReportAsmWarning(5, w.text);
  } else if (IsMacroName(w.text)) {
    r.Kind = kMacroCall;
    if (column1) ReportAsmWarning(6, w.text);
    operand_rule = 2;
  } else {
    return false;
  }
  r.Mnemonic = w.text;
  std::string rest = p < s.size() ? Trim(s.substr(p)) : std::string();
  if (operand_rule == 1) {
    if (!rest.empty()) ReportAsmWarning(11);
  } else {
    r.Operands = Cut(rest, 200);
    if (operand_rule == 0 && rest.empty() && r.Kind != kDirective) {
      ReportAsmError(28);
      r.Ok = false;
    }
  }
  return true;
}

}  // namespace

SplitResult SplitStatement(const std::string& s) {
  SplitResult r;
  size_t p = 0;
  Word first = ScanWord(s, p);
  if (first.empty) return r;
  if (first.illegal) {
    ReportAsmError(8, first.text);
    r.Ok = false;
    return r;
  }
  if (first.assignment) {
    ReportAsmError(11);
    r.Ok = false;
    return r;
  }
  if (ClassifyWord(first, s, p, r)) return r;

  r.Label = first.text;
  if (first.start != 0 && ColumnWarnings) ReportAsmWarning(7, first.text);
  if (r.Label.size() > 32) {
    ReportAsmWarning(8, r.Label);
    r.Label = r.Label.substr(0, 32);
  }
  if (p < s.size() && s[p] == ':') ++p;
  Word second = ScanWord(s, p);
  if (second.empty) return r;
  if (second.illegal) {
    if (IsAssembling()) {
      ReportAsmError(8, second.text);
      r.Ok = false;
    }
    return r;
  }
  if (second.assignment) {
    r.Kind = kAssignment;
    r.Mnemonic = second.text;
    r.Operands = p < s.size() ? Cut(Trim(s.substr(p)), 200) : std::string();
    if (r.Operands.empty() && second.text != "++" && second.text != "--") {
      ReportAsmError(28);
      r.Ok = false;
    }
    return r;
  }
  if (!ClassifyWord(second, s, p, r)) {
    ReportAsmError(22, second.text);
    r.Ok = false;
  }
  return r;
}

}  // namespace assembler
