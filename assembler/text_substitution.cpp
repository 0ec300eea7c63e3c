#include "assembler/text_substitution.h"

#include <map>

#include "assembler/expression.h"
#include "assembler/macros.h"
#include "assembler/messages.h"
#include "assembler/symbol_table.h"
#include "assembler/toolbox.h"

namespace assembler {

namespace {

constexpr int kMaxDepth = 7;
constexpr size_t kLineCapacity = 200;

std::map<std::string, DefineRecord> define_table;

struct SubstitutionState {
  int depth = 0;
  bool full = true;
  size_t limit = std::string::npos;  // arguments-only: the end of the part to substitute
  bool overflow = false;
  bool evaluate = false;
  bool too_complex_reported = false;
};

std::string SubstituteText(SubstitutionState& st, const std::string& text, bool full);

bool IsSym(char c) { return IsSymbolChar(static_cast<unsigned char>(c)); }

std::vector<std::string> SplitParameters(const std::string& text) {
  std::vector<std::string> params;
  size_t pos = 0;
  while (pos < text.size()) {
    std::string name = Cut(NextToken(text, pos, ","), 32);
    if (name.empty()) break;
    params.push_back(name);
  }
  return params;
}

std::string ReplaceParameters(const std::string& text, const std::string& argument_text,
                              const std::vector<std::string>& parameters) {
  std::string result = text;
  size_t arg_pos = 0;
  for (const std::string& param : parameters) {
    std::string argument = NextArgument(argument_text, arg_pos);
    if (param.empty()) continue;
    size_t from = 0;
    while (true) {
      size_t at = result.find(param, from);
      if (at == std::string::npos) break;
      size_t after = at + param.size();
      bool start_ok = at == 0 || !IsSym(result[at - 1]);
      bool end_ok = after >= result.size() || !IsSym(result[after]) ||
                    StartsWithNoCase(result.substr(after), "#V(");
      if (start_ok && end_ok) {
        result.replace(at, param.size(), argument);
        from = at + argument.size();
      } else {
        from = after;
      }
    }
  }
  return result;
}

// Replacement of a word in full mode; may take the argument text that
// follows it from `text` at `pos`.
std::string ExpandWord(SubstitutionState& st, const std::string& token, const std::string& text,
                       size_t& pos) {
  std::string arg = MacroArgumentFor(token);
  if (arg != token) return arg;
  auto it = define_table.find(token);
  if (it == define_table.end()) return token;
  AddReference(token, '.');
  const DefineRecord& rec = it->second;
  if (rec.Parameters.empty()) return rec.Text;
  size_t p = pos;
  while (p < text.size() && text[p] == ' ') ++p;
  std::string argument_text;
  if (p < text.size() && text[p] == '(') {
    size_t close = MatchingParen(text, p);
    if (close >= text.size()) {
      ReportAsmError(9);
      argument_text = text.substr(p + 1);
      pos = text.size();
    } else {
      argument_text = text.substr(p + 1, close - p - 1);
      pos = close + 1;
    }
  } else {
    argument_text = text.substr(std::min(p, text.size()));
    pos = text.size();
  }
  argument_text = SubstituteText(st, argument_text, true);
  int count = CountArguments(argument_text);
  int wanted = static_cast<int>(rec.Parameters.size());
  if (count > wanted) {
    ReportAsmError(27);
    return rec.Text;
  }
  if (count < wanted) {
    ReportAsmError(28);
    return rec.Text;
  }
  return ReplaceParameters(rec.Text, argument_text, rec.Parameters);
}

std::string Replace(SubstitutionState& st, const std::string& token, bool full,
                    const std::string& text, size_t& pos) {
  if (!full) return MacroArgumentFor(token);
  return ExpandWord(st, token, text, pos);
}

void Append(SubstitutionState& st, std::string& out, const std::string& piece) {
  if (out.size() + piece.size() > kLineCapacity) {
    st.overflow = true;
    out += piece;
    out.resize(kLineCapacity);
    return;
  }
  out += piece;
}

std::string SubstituteText(SubstitutionState& st, const std::string& text, bool full) {
  ++st.depth;
  if (st.depth > kMaxDepth) {
    if (!st.too_complex_reported) ReportAsmError(6);
    st.too_complex_reported = true;
    --st.depth;
    return std::string();
  }
  if (st.overflow) {
    --st.depth;
    return std::string();
  }
  std::string out;
  size_t end = (st.depth == 1 && !full) ? std::min(st.limit, text.size()) : text.size();
  size_t pos = 0;
  while (pos < end) {
    if (text[pos] == ' ') {
      if (st.depth == 1 && !full && out.size() < pos) out.append(pos - out.size(), ' ');
      while (pos < end && text[pos] == ' ') {
        out += ' ';
        ++pos;
      }
      continue;
    }
    size_t start = pos;
    char c = text[pos];
    bool quoted = false;
    if (c == '"' || c == '\'') {
      size_t close = QuoteEnd(text, pos);
      pos = close < text.size() ? close + 1 : text.size();
      quoted = true;
    } else if (IsSym(c)) {
      while (pos < text.size() && IsSym(text[pos])) ++pos;
    } else {
      while (pos < text.size() && !IsSym(text[pos]) && text[pos] != ' ' && text[pos] != '"' &&
             text[pos] != '\'')
        ++pos;
    }
    std::string token = text.substr(start, pos - start);
    if (quoted) {
      Append(st, out, token);
      continue;
    }
    std::string upper = UpperCase(token);
    if (upper.size() >= 2 && upper.compare(upper.size() - 2, 2, "#V") == 0 && pos < text.size() &&
        text[pos] == '(') {
      size_t close = MatchingParen(text, pos);
      std::string inner;
      if (close >= text.size()) {
        ReportAsmError(9);
        inner = text.substr(pos + 1);
        pos = text.size();
      } else {
        inner = text.substr(pos + 1, close - pos - 1);
        pos = close + 1;
      }
      inner = SubstituteText(st, inner, true);
      std::string prefix = token.substr(0, token.size() - 2);
      size_t dummy = 0;
      std::string sub_prefix = prefix.empty() ? prefix : Replace(st, prefix, full, std::string(), dummy);
      if (st.evaluate) token = sub_prefix + std::to_string(EvaluateExpression(inner));
      else token = sub_prefix + token.substr(token.size() - 2) + "(" + inner + ")";
      Append(st, out, token);
      continue;
    }
    std::string replacement = Replace(st, token, full, text, pos);
    if (replacement != token) replacement = SubstituteText(st, replacement, full);
    Append(st, out, replacement);
  }
  if (!full && st.depth == 1 && end < text.size()) {
    if (out.size() < end) out.append(end - out.size(), ' ');
  }
  --st.depth;
  return out;
}

}  // namespace

std::string SubstituteFull(const std::string& text, bool evaluate) {
  SubstitutionState st;
  st.full = true;
  st.evaluate = evaluate;
  std::string out = SubstituteText(st, text, true);
  if (st.overflow) ReportAsmError(48);
  return Cut(out, kLineCapacity);
}

std::string SubstituteArguments(const std::string& text, size_t limit) {
  SubstitutionState st;
  st.full = false;
  st.limit = limit;
  std::string out = SubstituteText(st, text, false);
  if (limit < text.size()) out += text.substr(limit);
  if (st.overflow) ReportAsmError(48);
  return Cut(out, kLineCapacity);
}

void DefineTextSubstitution(const std::string& name, const std::string& parameterText,
                            const std::string& text, bool withSymbol) {
  std::string key = Cut(name, 32);
  if (define_table.count(key)) {
    ReportAsmError(15, "\"" + key + "\" or redefining symbol that cannot be redefined");
    return;
  }
  DefineRecord rec;
  rec.Name = key;
  rec.Parameters = SplitParameters(parameterText);
  rec.Text = Cut(text, kLineCapacity);
  bool with_params = !rec.Parameters.empty();
  define_table[key] = rec;
  if (withSymbol) DefineSymbol(key, with_params ? kDefineWithParams : kDefinePlain, 1);
}

void UndefineText(const std::string& name) {
  std::string key = Cut(Trim(name), 32);
  AddReference(key, '.');
  auto it = define_table.find(key);
  if (it == define_table.end()) {
    ReportAsmWarning(1, key);
    return;
  }
  define_table.erase(it);
  RemoveSymbol(key);
}

const DefineRecord* FindDefine(const std::string& name) {
  auto it = define_table.find(name);
  return it == define_table.end() ? nullptr : &it->second;
}

std::string DefineTextOf(const std::string& name) {
  const DefineRecord* rec = FindDefine(name);
  return rec ? rec->Text : std::string();
}

void ClearDefineTable() { define_table.clear(); }

void DefineDirective(const std::string& operand) {
  size_t pos = 0;
  while (pos < operand.size() && operand[pos] == ' ') ++pos;
  size_t start = pos;
  while (pos < operand.size() && operand[pos] != ' ' && operand[pos] != '(') ++pos;
  std::string name = operand.substr(start, pos - start);
  std::string params;
  bool has_params = false;
  if (pos < operand.size() && operand[pos] == '(') {
    size_t close = operand.find(')', pos);
    if (close == std::string::npos) {
      ReportAsmError(9);
      return;
    }
    params = operand.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    has_params = true;
  }
  std::string text = pos < operand.size() ? Trim(operand.substr(pos)) : std::string();
  if (has_params && text.empty()) {
    ReportAsmError(28);
    return;
  }
  DefineTextSubstitution(name, params, text, true);
}

}  // namespace assembler
