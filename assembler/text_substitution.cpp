#include "assembler/text_substitution.h"

#include <map>
#include <vector>

#include "assembler/expression.h"
#include "assembler/macros.h"
#include "assembler/messages.h"
#include "assembler/source_reader.h"
#include "assembler/symbol_table.h"
#include "assembler/toolbox.h"

namespace assembler {

namespace {

constexpr int kMaxDepth = 7;
constexpr size_t kLineCapacity = 200;

std::map<std::string, DefineRecord, std::less<>> define_table;
uint64_t define_name_bits = 0;  // WordBit of every name the table held since it was emptied
uint64_t define_table_generation = 1;

struct SubstitutionState {
  int depth = 0;
  bool full = true;
  size_t limit = std::string::npos;  // arguments-only: the end of the part to substitute
  bool overflow = false;
  bool evaluate = false;
  bool too_complex_reported = false;
};

std::string SubstituteText(SubstitutionState& st, std::string_view text, bool full);

bool IsSym(char c) { return IsSymbolChar(static_cast<unsigned char>(c)); }

// The word is a #define name; its WordBit answers most words at once.
bool IsDefineName(std::string_view word) {
  return (WordBit(word) & define_name_bits) && define_table.find(word) != define_table.end();
}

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

// The argument that the running expansions bind to `token`, when it is
// another text than the token itself.
const std::string* ChangedArgument(std::string_view token) {
  const std::string* argument = MacroArgumentFor(token);
  return argument && *argument != token ? argument : nullptr;
}

// Replacement of a word in full mode; may take the argument text that
// follows it from `text` at `pos`. A replacement that is neither the token,
// a macro argument nor a #define's text is made in `computed`.
std::string_view ExpandWord(SubstitutionState& st, std::string_view token, std::string_view text,
                            size_t& pos, std::string& computed) {
  if (const std::string* argument = ChangedArgument(token)) return *argument;
  if (!(WordBit(token) & define_name_bits)) return token;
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
  computed = ReplaceParameters(rec.Text, argument_text, rec.Parameters);
  return computed;
}

std::string_view Replace(SubstitutionState& st, std::string_view token, bool full, std::string_view text,
                         size_t& pos, std::string& computed) {
  if (!full) {
    const std::string* argument = ChangedArgument(token);
    return argument ? std::string_view(*argument) : token;
  }
  return ExpandWord(st, token, text, pos, computed);
}

void Append(SubstitutionState& st, std::string& out, std::string_view addition) {
  if (out.size() + addition.size() > kLineCapacity) {
    st.overflow = true;
    out += addition;
    out.resize(kLineCapacity);
    return;
  }
  out += addition;
}

// Where the token at `pos` ends: a run of symbol characters, a quoted string
// up to its closing quote, or a run of characters that are neither symbol
// characters, blanks nor quotes.
size_t TokenEnd(std::string_view text, size_t pos, bool& quoted) {
  const char c = text[pos];
  quoted = c == '"' || c == '\'';
  if (quoted) {
    const size_t close = QuoteEnd(text, pos);
    return close < text.size() ? close + 1 : text.size();
  }
  if (IsSym(c)) {
    while (pos < text.size() && IsSym(text[pos])) ++pos;
    return pos;
  }
  while (pos < text.size() && !IsSym(text[pos]) && text[pos] != ' ' && text[pos] != '"' &&
         text[pos] != '\'')
    ++pos;
  return pos;
}

// A name builder: a token ending in #V (any case) with '(' right after it.
bool IsNameBuilder(std::string_view text, std::string_view token, size_t after) {
  return token.size() >= 2 && token[token.size() - 2] == '#' &&
         (token.back() == 'V' || token.back() == 'v') && after < text.size() && text[after] == '(';
}

// Walks the tokens that SubstituteText meets in the text before `end`,
// handing each to `visit`(start, stop, quoted) while it answers true; false
// when a visit stopped the walk or a token runs on past `end`.
template <class Visit>
bool ForEachToken(std::string_view text, size_t end, Visit visit) {
  size_t pos = 0;
  while (pos < end) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    bool quoted = false;
    const size_t stop = TokenEnd(text, pos, quoted);
    if (stop > end || !visit(pos, stop, quoted)) return false;
    pos = stop;
  }
  return true;
}

// Most lines name no macro parameter, #define or name builder: such a line
// comes out of substitution as it went in, and is left alone. The walk is
// the one SubstituteText makes over the part it substitutes (the text before
// `end`); a token that runs on past `end` is left to SubstituteText.
bool NothingToSubstitute(std::string_view text, bool full, size_t end) {
  if (text.size() > kLineCapacity) return false;
  // The words that no running expansion binds, nor the #define table holds,
  // are told by their bit alone.
  const uint64_t active = ActiveParameterBits();
  const uint64_t defined = full ? define_name_bits : 0;
  return ForEachToken(text, end, [&](size_t start, size_t stop, bool quoted) {
    if (quoted) return true;
    const std::string_view token = text.substr(start, stop - start);
    if (IsNameBuilder(text, token, stop)) return false;
    const uint64_t bit = WordBit(token);
    if ((bit & active) && ChangedArgument(token)) return false;
    return !(bit & defined) || !IsDefineName(token);
  });
}

std::string SubstituteText(SubstitutionState& st, std::string_view text, bool full) {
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
  out.reserve(text.size() + 16);
  size_t end = (st.depth == 1 && !full) ? std::min(st.limit, text.size()) : text.size();
  size_t pos = 0;
  // Tokens that stay as they are wait in text[pending, pos) and go out
  // together, as they would one by one.
  size_t pending = 0;
  const auto flush = [&](size_t upto) {
    if (upto > pending) Append(st, out, text.substr(pending, upto - pending));
    pending = upto;
  };
  while (pos < end) {
    if (text[pos] == ' ') {
      flush(pos);
      if (st.depth == 1 && !full && out.size() < pos) out.append(pos - out.size(), ' ');
      while (pos < end && text[pos] == ' ') {
        out += ' ';
        ++pos;
      }
      pending = pos;
      continue;
    }
    const size_t start = pos;
    bool quoted = false;
    pos = TokenEnd(text, pos, quoted);
    std::string_view token = text.substr(start, pos - start);
    if (quoted) continue;
    if (IsNameBuilder(text, token, pos)) {
      flush(start);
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
      std::string_view prefix = token.substr(0, token.size() - 2);
      size_t dummy = 0;
      std::string computed;
      std::string built(prefix.empty() ? std::string_view() : Replace(st, prefix, full, std::string_view(), dummy, computed));
      if (st.evaluate) built += std::to_string(EvaluateExpression(inner));
      else built += std::string(token.substr(token.size() - 2)) + "(" + inner + ")";
      Append(st, out, built);
      pending = pos;
      continue;
    }
    std::string computed;
    const size_t token_end = pos;
    const std::string_view replacement = Replace(st, token, full, text, pos, computed);
    // A #define with parameters may have taken the text after the token.
    if (replacement == token && pos == token_end) continue;
    flush(start);
    if (replacement == token) {
      Append(st, out, token);
    } else if (st.depth < kMaxDepth && !st.overflow && NothingToSubstitute(replacement, full, replacement.size())) {
      // What substituting the replacement again would give back.
      Append(st, out, replacement);
    } else {
      Append(st, out, SubstituteText(st, replacement, full));
    }
    pending = pos;
  }
  flush(pos);
  if (!full && st.depth == 1 && end < text.size()) {
    if (out.size() < end) out.append(end - out.size(), ' ');
  }
  --st.depth;
  return out;
}

}  // namespace

LineWords SummarizeLineWords(const std::string& line) {
  LineWords words;
  const size_t end = CommentStart(line);
  words.known = true;
  words.comment_start = end;
  words.folded = FirstLowerOutsideQuotes(line, end) == std::string::npos;
  if (line.size() > kLineCapacity) return words;
  const std::string_view text = line;
  words.plain = ForEachToken(text, end, [&](size_t start, size_t stop, bool quoted) {
    StoredToken stored;
    stored.start = static_cast<uint16_t>(start);
    stored.length = static_cast<uint16_t>(stop - start);
    if (!quoted) {
      const std::string_view token = text.substr(start, stop - start);
      if (IsNameBuilder(text, token, stop)) return false;
      stored.bit = WordBit(token);
      words.bits |= stored.bit;
    }
    words.tokens.push_back(stored);
    return true;
  });
  if (!words.plain) words.tokens.clear();
  return words;
}

bool SubstituteStoredLine(const std::string& text, std::string& result, const LineWords& words, bool full,
                          size_t* firstChange) {
  // Only macro arguments can change a plain line whose words name no
  // #define; an argument that needs substituting itself is left to the
  // general walk, and so is a line that grows past its capacity.
  if (!words.plain || (full && (words.bits & DefineNameBits()))) return false;
  const size_t end = words.comment_start;
  const uint64_t active = ActiveParameterBits();
  // One buffer, traded with the text each time, so that nothing is
  // allocated once it is big enough.
  static std::string out;
  out.clear();
  size_t pos = 0;  // the next character of the text to go out
  const auto blanks_to = [&](size_t stop) {
    if (stop <= pos) return;
    // Arguments-only substitution keeps the columns of what follows a
    // shorter argument.
    if (!full && out.size() < pos) out.append(pos - out.size(), ' ');
    out.append(stop - pos, ' ');
    pos = stop;
  };
  const uint64_t generation = DefineTableGeneration();
  size_t first_change = std::string::npos;
  for (const StoredToken& t : words.tokens) {
    if (!(t.bit & active)) continue;
    const std::string_view token(text.data() + t.start, t.length);
    const std::string* argument = nullptr;
    if (BoundArgument* bound = t.parameter >= 0 ? ReplayedLineArgument(t.parameter) : nullptr) {
      // The innermost expansion's own argument: whether it needs
      // substituting itself is learned once for the expansion.
      if (bound->text == token) continue;
      argument = &bound->text;
      uint64_t& plain = full ? bound->plain_in_full : bound->plain_in_arguments;
      if (plain != generation) {
        if (!NothingToSubstitute(*argument, full, argument->size())) return false;
        plain = generation;
      }
    } else {
      argument = ChangedArgument(token);
      if (!argument) continue;
      if (!NothingToSubstitute(*argument, full, argument->size())) return false;
    }
    if (full || out.size() >= pos) {
      // Nothing before this word is padded: it goes out as it stands.
      out.append(text, pos, t.start - pos);
    } else {
      for (const StoredToken& u : words.tokens) {
        if (u.start < pos || u.start >= t.start) continue;
        blanks_to(u.start);
        out.append(text, u.start, u.length);
        pos = u.start + u.length;
      }
      blanks_to(t.start);
    }
    out += *argument;
    pos = t.start + t.length;
    if (first_change == std::string::npos) first_change = t.start;
  }
  if (full || out.size() >= pos) {
    out.append(text, pos, end - pos);
    pos = end;
  } else {
    for (const StoredToken& u : words.tokens) {
      if (u.start < pos) continue;
      blanks_to(u.start);
      out.append(text, u.start, u.length);
      pos = u.start + u.length;
    }
  }
  blanks_to(end);
  if (out.size() > kLineCapacity) return false;
  if (!full && end < text.size()) {
    if (out.size() < end) out.append(end - out.size(), ' ');
    out.append(text, end, std::string::npos);
    if (out.size() > kLineCapacity) out.resize(kLineCapacity);
  }
  result.swap(out);
  if (firstChange) *firstChange = first_change;
  return true;
}

uint64_t DefineNameBits() { return define_name_bits; }
uint64_t DefineTableGeneration() { return define_table_generation; }

void SubstituteFull(std::string& text, bool evaluate) {
  if (NothingToSubstitute(text, true, text.size())) return;
  SubstitutionState st;
  st.full = true;
  st.evaluate = evaluate;
  std::string out = SubstituteText(st, text, true);
  if (st.overflow) ReportAsmError(48);
  if (out.size() > kLineCapacity) out.resize(kLineCapacity);
  text = std::move(out);
}

bool SubstituteArguments(std::string& text, size_t limit) {
  if (NothingToSubstitute(text, false, std::min(limit, text.size()))) return false;
  SubstitutionState st;
  st.full = false;
  st.limit = limit;
  std::string out = SubstituteText(st, text, false);
  if (limit < text.size()) out += text.substr(limit);
  if (st.overflow) ReportAsmError(48);
  if (out.size() > kLineCapacity) out.resize(kLineCapacity);
  text = std::move(out);
  return true;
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
  ++define_table_generation;
  define_name_bits |= WordBit(key);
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
  ++define_table_generation;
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

void ClearDefineTable() {
  define_table.clear();
  ++define_table_generation;
  define_name_bits = 0;
}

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
