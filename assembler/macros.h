#pragma once
// Macros (MACRO ... ENDM, EXITM, EXPAND/NOEXPAND), LOCAL names and
// WHILE ... ENDW loops. Bodies are kept as text lines and fed back through
// the line reader.
#include <cstdint>
#include <string>
#include <string_view>

#include "assembler/line_lexer.h"
#include "assembler/text_substitution.h"

namespace assembler {

bool IsMacroName(std::string_view name);
void BeginMacroDefinition(const std::string& name, const std::string& parameterText);
void RecordMacroLine(const std::string& line);
void StartMacroExpansion(const std::string& name, const std::string& argumentText);
// The next line of the innermost expansion, as its macro's body holds it (the
// text stays while the macro is defined); null: the expansion ended, no line.
const std::string* NextMacroLine();
bool NextWhileLine(std::string& line);
// The argument the innermost expansion that binds `word` gives it; null when
// no running expansion has a parameter of that name.
const std::string* MacroArgumentFor(std::string_view word);
// An argument of a running expansion, with what substitution learned of it
// while the expansion runs: the DefineTableGeneration() for which the
// argument is known to name nothing that substitution would replace, in full
// and arguments-only substitution (0 while not known).
struct BoundArgument {
  std::string text;
  uint64_t plain_in_full = 0;
  uint64_t plain_in_arguments = 0;
};
// For a word of the line replayed last from a macro body that names the
// macro's parameter `index`: the argument the innermost expansion binds to
// it, as MacroArgumentFor gives it; null where that is to be asked of
// MacroArgumentFor.
BoundArgument* ReplayedLineArgument(int index);
// The WordBit of every parameter that a running expansion binds.
uint64_t ActiveParameterBits();
// What the reader needs of the line that NextMacroLine or NextWhileLine gave
// last (all null for the closing ENDW of a WHILE): its words, the place for
// its split, and the place for the split it has once arguments stand in its
// operands (see ArgumentsSplit).
// What is known of the lines from a macro body line on that a false
// conditional block passes over without their doing anything: how many
// (0: none), the WordBit of every word in them, and how deep the blocks
// they open nest. It holds for the core, macro table and case rule it was
// found with.
struct FalseRun {
  bool valid = false;
  int coreKind = 0;
  uint64_t macroTable = 0;
  bool caseSensitive = false;
  uint32_t length = 0;
  int nesting = 0;
  uint64_t bits = 0;
};
struct ReplayedLine {
  const LineWords* words = nullptr;
  StoredSplit* split = nullptr;
  StoredSplit* split_with_arguments = nullptr;
  FalseRun* false_run = nullptr;
};
const ReplayedLine& LastReplayedLine();
// The line `k` places after the one the innermost expansion replayed last;
// false past its body's end.
bool MacroLineAhead(size_t k, ReplayedLine& line);
// Passes over the next `count` lines of the innermost expansion as read.
void PassOverMacroLines(size_t count);
// Changes whenever the macro table does.
uint64_t MacroTableGeneration();
void EndMacroExpansion();

void EndmDirective(const std::string& operand);
void ExitmDirective(const std::string& operand);
void ExpandDirective(const std::string& operand);
void NoexpandDirective(const std::string& operand);
void LocalDirective(const std::string& operand);
void WhileDirective(const std::string& operand);
void EndwDirective(const std::string& operand);

void ClearMacroTables();  // macros and text substitutions
void ResetMacrosForPass();

// Expansion numbers: the innermost running expansion's, and the one a level
// out (0 outside any macro); the highest used in this pass.
int CurrentExpansionNumber();
int CallerExpansionNumber();
int LastExpansionNumber();
// The parameter names of the innermost expansion's macro contain `word`.
bool IsExpandingParameter(const std::string& word);

extern int MacroDepth;
extern int WhileDepth;
extern bool RecordingMacro;
extern bool EndmSeen;
extern bool CollectingWhile;
extern bool MacroCallLine;
extern bool ExitmDone;

}  // namespace assembler
