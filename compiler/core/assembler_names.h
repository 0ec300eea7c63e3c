#pragma once
// Names that mean something to the assembler before the program's own
// names do: its directives and mnemonics, the device include file's names and
// the plain-word labels, macros and equates of the library include file. A
// variable, constant, label or macro of the program spelled like one of them
// would make the generated source fail to assemble.
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The names, upper case, for the library text of this build: only those the
// program also uses (the rest cannot clash, and the full set is large).
std::set<std::string> AssemblerLevelNames(const std::vector<std::string>& library_records);

// Whether the assembler reads the word (any letter case) as one of its
// directives, instructions or special mnemonics wherever it stands, in the
// first column too.
bool IsAssemblerWord(std::string_view word);
// Those words and the operators of its expressions (HIGH, LOW ...): names
// the program cannot give its labels and variables.
bool IsAssemblerName(std::string_view word);

// Reports the first program name that is one of them (a compile error).
void CheckProgramNamesAgainst(const std::set<std::string>& assembler_names);
