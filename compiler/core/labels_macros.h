#pragma once
// Labels and macros: collected in pass 1, looked up from pass 2 on.
#include <string>

void DefineLabel(std::string name);
int FindLabel(int report, const std::string& name);  // 1 found, -1 not
void DefineMacro(std::string name);
bool FindMacro(int report, const std::string& name);  // sets MacroReturnType
// The definition head when MACRO follows the name, else a call.
void CompileMacro(int as_function, const std::string& name, int result_type,
                  const std::string& result_name, int result_bit);
void CompileLocal();        // #LOCAL
void CompileMacroParams();  // MACRO_PARAMS
// A new "Tw@lab" label line with bank reset; its name in UniqueLabelName.
void EmitUniqueLabel();
