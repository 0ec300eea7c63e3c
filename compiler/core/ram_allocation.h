#pragma once
#include <cstdint>
#include <map>
#include <optional>
#include <set>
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
// Where it lays the variables out anew, those named `last` (that no
// statement uses) come after the others of their kind.
void PlanLayoutFromTable(const std::set<std::string>& last = {});
// A program whose layout in the order of its declarations fills the RAM to
// its last byte is compiled once more with its variables laid out in the
// other order (the arrays first, the largest first, as a program they do
// not fit in that order is laid out): its code may need fewer work bytes.
// The plan is that layout, around the compiler's bytes of the table, the
// variables `last` after the others of their kind.
void PlanPackedLayout(const std::set<std::string>& last);
// Where that round does not build either, the program is compiled in turn
// with the layouts its first refusal had: the one in the order of the
// declarations (its variables that found no room past the RAM), and the one
// it was refused with. Each round then declares the work bytes the code for
// that layout needs, without the bytes the code for other places took, and
// the variables that found no room go where those leave room.
void KeepLayoutCandidates();  // at the first refusal
bool PlanNextLayoutCandidate();  // false when none is left
// A planned round that builds and fills the RAM to its last byte has the
// layouts left tried as well, the first that leaves a byte free kept; where
// none does, the program is compiled once more with the layout kept here.
bool LayoutCandidatesLeft();
void KeepFullLayout();
bool PlanKeptFullLayout();  // false when none is kept
void ForgetLayoutPlan();
// The last allocation refused the program: some of its variables found no
// room in the RAM.
bool LayoutRefusedForRam();
// Where in the source (the work buffer) the first variable it found no room
// for is declared; -1 without such a refusal.
int LayoutRefusalWorkLine();
// The program's own variables of the last allocation take more bytes than
// the device's RAM has: no layout holds them, whatever the work bytes.
bool ProgramBytesExceedRam();

// Variables that no statement uses may be left out of the layout for the
// rounds of a compilation: their declarations take no byte and count for
// nothing, and they lie past the RAM (at kLeftOutAddress), so the others are
// laid out as in the program without them. {} leaves none out.
constexpr uint32_t kLeftOutAddress = 0xFFFF;
void LeaveOutOfLayout(const std::set<std::string>& names);
bool LeftOutOfLayout(const std::string& name);
// Bytes of padding declared right before the array `name` in the rounds of
// a compilation, as a program would declare them (no statement uses them):
// the arrays from it on move to other bytes. "" declares none.
void LeaveRoomBefore(const std::string& name, uint32_t bytes);
// The bytes of padding to declare before the array `name`.
uint32_t RoomLeftBefore(const std::string& name);
// The places the table's variables have, and a plan that compiles the next
// rounds with them.
std::map<std::string, uint32_t> TableLayout();
void PlanLayout(const std::map<std::string, uint32_t>& places);
bool LayoutPlanned();
// Pass 3's place for a variable of the class declared now; nullopt where the
// plan has none (the next free byte then).
std::optional<uint32_t> PlannedAddress(const std::string& name, int variable_class);
