#pragma once
// Macros (MACRO ... ENDM, EXITM, EXPAND/NOEXPAND), LOCAL names and
// WHILE ... ENDW loops. Bodies are kept as text lines and fed back through
// the line reader.
#include <string>

namespace assembler {

bool IsMacroName(const std::string& name);
void BeginMacroDefinition(const std::string& name, const std::string& parameterText);
void RecordMacroLine(const std::string& line);
void StartMacroExpansion(const std::string& name, const std::string& argumentText);
bool NextMacroLine(std::string& line);  // false: the expansion ended, no line
bool NextWhileLine(std::string& line);
std::string MacroArgumentFor(const std::string& word);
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
