#pragma once
// The directive table and the directives that define values and lay down
// data (ORG, EQU, SET, CBLOCK, RES, FILL, DATA, DW, DB, DE, DT, DA ...); the
// conditional, listing, configuration and memory directives.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace assembler {

enum class OperandRule { Required = 0, None = 1, Optional = 2 };

// 1-based entry of the upper-cased word, 0 when none.
int FindDirective(std::string_view word);
OperandRule DirectiveOperandRule(int entry);
const char* DirectiveName(int entry);
int DirectiveCount();
void CallDirective(const std::string& label, int entry, const std::string& operand);

// Walks a CONSTANT, VARIABLE or LOCAL list; the definer gets each item's
// name, whether it has "=value" and the value, and returns false to refuse.
using SymbolItemDefiner = std::function<bool(const std::string& name, bool has_value, int32_t value)>;
void DefineSymbolItems(const std::string& operand, const SymbolItemDefiner& define);

// CBLOCK mode: every line goes to the CBLOCK handler until ENDC.
extern bool InCblock;
void CblockLine(const std::string& statementText);

// Conditional assembly.
extern int IfDepth;
bool AllIfLevelsTrue();
void ResetDirectivesForPass();
void ResetDirectivesForRun();

// Tab size of the reader (LIST B=; /T).
extern int ListTabSize;

}  // namespace assembler
