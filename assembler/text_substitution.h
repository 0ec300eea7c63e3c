#pragma once
// Text substitution: macro arguments, #define names (with and without
// parameters) and name builders (#v(expression)).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace assembler {

struct DefineRecord {
  std::string Name;
  std::vector<std::string> Parameters;
  std::string Text;
};

// What the reader needs to know of a stored line, taken once when a macro or
// WHILE body is recorded: where its comment starts, whether the text before
// it is already upper case outside quoted strings, the WordBit of every word
// before the comment that substitution could replace, and whether that is
// all substitution needs (no name builder, no word running on into the
// comment).
struct StoredToken {
  uint16_t start = 0;
  uint16_t length = 0;
  // Of a line of a macro body: the index of the macro's parameter that the
  // token names, -1 for none.
  int16_t parameter = -1;
  uint64_t bit = 0;  // WordBit of an unquoted token, 0 for a quoted string
};
struct LineWords {
  // The fields asked for every line come first, together.
  bool known = false;
  bool folded = false;
  bool plain = false;
  // Filled in by the reader (DescribeStoredLine): whether it substitutes the
  // line the ordinary way (no IFDEF or DEFINE line).
  bool ordinary = false;
  uint64_t bits = 0;
  size_t comment_start = 0;
  std::vector<StoredToken> tokens;  // of a plain line: every token before the comment
  // Filled in by the reader: the statement (the text before the comment
  // without its trailing blanks).
  std::string statement;
};
LineWords SummarizeLineWords(const std::string& line);
// Substitution of a plain stored line (`source`, or in full substitution
// its text up to the comment), as SubstituteFull (full) or as
// SubstituteArguments up to the comment (otherwise) would do it, from its
// stored tokens, into `result` (which may be the source); false (result
// untouched) where it must be left to them. With `firstChange`, where the
// first word replaced starts (npos for none): the text before it is as it
// was.
bool SubstituteStoredLine(const std::string& source, std::string& result, const LineWords& words,
                          bool full, size_t* firstChange = nullptr);
// The WordBit of every #define name.
uint64_t DefineNameBits();
// Changes whenever the #define table does (never 0).
uint64_t DefineTableGeneration();

// Full substitution of the whole text (macro arguments, #define names and,
// with evaluate, name builders replaced by their value), in place.
void SubstituteFull(std::string& text, bool evaluate);
// Macro-argument substitution of the text before `limit` (0-based), keeping
// the columns of what follows; the rest stays as it is. False when the text
// names no parameter of a running expansion and so stayed as it was.
bool SubstituteArguments(std::string& text, size_t limit);

void DefineTextSubstitution(const std::string& name, const std::string& parameterText,
                            const std::string& text, bool withSymbol);
void UndefineText(const std::string& name);
const DefineRecord* FindDefine(const std::string& name);
std::string DefineTextOf(const std::string& name);
void ClearDefineTable();

// The #DEFINE directive's operand: name, optional (parameters), text.
void DefineDirective(const std::string& operand);

}  // namespace assembler
