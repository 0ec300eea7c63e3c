#pragma once
// What the two relation-generator families share: the argument record of a
// member, the family tables, local labels and the short jump forms.
#include <cstdint>
#include <string>

struct CompareArgs {
  std::string a;  // operand 1: name (a word by its low byte) or constant text
  int n = 0;      // bit number of operand 1
  std::string b;  // operand 2
  int m = 0;
  std::string target;  // compare-and-branch only
};

using CompareBody = void (*)(const CompareArgs&);

// One member of a family: its own body, or (mirror >= 0) the member it calls
// with the two operands exchanged.
struct CompareRow {
  CompareBody body = nullptr;
  int mirror = -1;
};

// Runs a member of a family table, following mirrors.
void RunCompareRow(const CompareRow* family, int member, const CompareArgs& args);
CompareArgs Swapped(const CompareArgs& args);

bool Core18();
bool Core12();
std::string High(const std::string& name);  // the high byte of a word
int32_t Value(const std::string& constant);
std::string Dec(int64_t value);

// "CP@LB" (or another prefix) and the next CompareLabelCounter value.
std::string NewCompareLabel(const char* prefix = "CP@LB");
void PostLabel(const std::string& label);  // the label alone on its line

// 16-bit core: the register a skip that is followed by a jump tests. The jump
// must leave in bank 0 and directly follow the skip, so the bank is reset
// before the skip; a register outside bank 0 is read through a copy in the
// access bank (MOVFF selects no bank).
std::string SkipRegister18(const std::string& reg);

// Flag jumps through EmitJumpOnBit.
void JumpZ(const std::string& label);
void JumpNZ(const std::string& label);
void JumpC(const std::string& label);
void JumpNC(const std::string& label);
void JumpBitSet(const std::string& reg, int bit, const std::string& label);
void JumpBitClear(const std::string& reg, int bit, const std::string& label);

// The rows of each family, filled by the files that hold the members.
void FillEqualityBranchRows(CompareRow* rows);  // members 0..31
void FillOrderBranchRows(CompareRow* rows);     // members 32..95
void FillEqualityToWRows(CompareRow* rows);
void FillOrderToWRows(CompareRow* rows);

// Mirror rows: a member that only calls another with the operands exchanged.
void SetMirror(CompareRow* rows, int member, int target);
