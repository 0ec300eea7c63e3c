#pragma once
#include <cstdint>
#include <optional>
#include <string>

// RAM allocation, the symbol equates of the assembler source, and the
// compiler's bytes at fixed places (save bytes, work registers, the 12-bit
// TRIS and OPTION shadows).
void AllocateVariables();
void WriteVariableDefinitions();
void ReserveWorkRegisters();  // pass 2
void ReserveSaveVariables();  // pass 3

// A program refused for its RAM goes round once more compiling with the
// addresses its last layout gave: pass 3 compiles each statement with the
// places the declarations have then, and its code may take work bytes the
// code for the final places does not need (an array that ran over the end
// of a bank there lies inside one in the layout). While the plan is in
// force, pass 3 gives each variable (the compiler's among them) its place
// in the plan, and the layout keeps the program's variables there where the
// bytes are still theirs.
void PlanLayoutFromTable();
void ForgetLayoutPlan();
bool LayoutPlanned();
// Pass 3's place for a variable of the class declared now; nullopt where the
// plan has none (the next free byte then).
std::optional<uint32_t> PlannedAddress(const std::string& name, int variable_class);
