#pragma once
// Text substitution: macro arguments, #define names (with and without
// parameters) and name builders (#v(expression)).
#include <string>
#include <vector>

namespace assembler {

struct DefineRecord {
  std::string Name;
  std::vector<std::string> Parameters;
  std::string Text;
};

// Full substitution of the whole text (macro arguments, #define names and,
// with evaluate, name builders replaced by their value).
std::string SubstituteFull(const std::string& text, bool evaluate);
// Macro-argument substitution of the text before `limit` (0-based), keeping
// the columns of what follows; the rest is appended unchanged.
std::string SubstituteArguments(const std::string& text, size_t limit);

void DefineTextSubstitution(const std::string& name, const std::string& parameterText,
                            const std::string& text, bool withSymbol);
void UndefineText(const std::string& name);
const DefineRecord* FindDefine(const std::string& name);
std::string DefineTextOf(const std::string& name);
void ClearDefineTable();

// The #DEFINE directive's operand: name, optional (parameters), text.
void DefineDirective(const std::string& operand);

}  // namespace assembler
