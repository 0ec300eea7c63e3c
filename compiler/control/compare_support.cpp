// Shared pieces of the relation generators and the two family tables.
#include "compiler/control/compare_support.h"

#include <array>

#include "compiler/control/compares.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"

// Dispatches every compare, either as a jump to a label or as a value left in W, through two
// tables of 96 rows indexed by member number. CompareBranch and CompareToW pack the operands into
// a CompareArgs, and RunCompareRow then runs the row's body or follows its mirror. The small
// helpers serve those bodies, which share CompareLabelCounter and the GPR scratch register.
bool Core18() { return DeviceInfo.Core == 18; }
bool Core12() { return DeviceInfo.Core == 12; }
std::string High(const std::string& name) { return name + "H"; }
int32_t Value(const std::string& constant) { return ConstantValue(constant); }
std::string Dec(int64_t value) { return std::to_string(value); }

// Counts up before use, so a counter at 7 yields CP@LB8.
std::string NewCompareLabel(const char* prefix) {
  ++CompareLabelCounter;
  return prefix + std::to_string(CompareLabelCounter);
}

void PostLabel(const std::string& label) { EmitJumpTarget(label); }

std::string SkipRegister18(const std::string& reg) {
  std::string operand = reg;
  // Addresses up to 255 are tested in place. A higher one is copied first, overwriting GPR.
  if (!IsUnbankedRegister(reg) && GetVariableAddress(reg) > 255) {
    DeclareSystemVariable("GPR");
    EmitMovff(RegisterOperandText(reg), RegisterOperandText("GPR"));
    operand = "GPR";
  }
  EmitResetBank();
  return operand;
}

void JumpZ(const std::string& label) { EmitJumpOnBit(1, "STATUS", 2, label); }
void JumpNZ(const std::string& label) { EmitJumpOnBit(0, "STATUS", 2, label); }
// After a subtraction, carry means no borrow: 5 - 3 sets C, 3 - 5 clears it.
void JumpC(const std::string& label) { EmitJumpOnBit(1, "STATUS", 0, label); }
void JumpNC(const std::string& label) { EmitJumpOnBit(0, "STATUS", 0, label); }
void JumpBitSet(const std::string& reg, int bit, const std::string& label) { EmitJumpOnBit(1, reg, bit, label); }
void JumpBitClear(const std::string& reg, int bit, const std::string& label) { EmitJumpOnBit(0, reg, bit, label); }

// Only the operands and their bits move, so a mirror row must name the reversed relation: a > b
// becomes b < a, not b <= a.
CompareArgs Swapped(const CompareArgs& args) {
  CompareArgs s;
  s.a = args.b;
  s.n = args.m;
  s.b = args.a;
  s.m = args.n;
  s.target = args.target;
  return s;
}

void SetMirror(CompareRow* rows, int member, int target) { rows[member].mirror = target; }

void RunCompareRow(const CompareRow* family, int member, const CompareArgs& args) {
  if (member < 0 || member >= 96) return;
  const CompareRow& row = family[member];
  // A mirror takes precedence over a body.
  if (row.mirror >= 0) return RunCompareRow(family, row.mirror, Swapped(args));
  // A row with neither emits nothing.
  if (row.body != nullptr) row.body(args);
}

namespace {

struct Families {
  std::array<CompareRow, 96> branch{};
  std::array<CompareRow, 96> to_w{};
  Families() {
    FillEqualityBranchRows(branch.data());
    FillOrderBranchRows(branch.data());
    FillEqualityToWRows(to_w.data());
    FillOrderToWRows(to_w.data());
  }
};

// Built on the first call, then reused unchanged.
const Families& Tables() {
  static const Families families;
  return families;
}

}  // namespace

int ComplementaryBlock(int block) {
  // Indexed by block number, so the order must match RelationBlock; index 2, greater or equal,
  // gives Less.
  static constexpr int kComplement[6] = {RelationBlock::NotEqual, RelationBlock::Equal,
                                         RelationBlock::Less,     RelationBlock::Greater,
                                         RelationBlock::LessOrEqual, RelationBlock::GreaterOrEqual};
  return block >= 0 && block < 6 ? kComplement[block] : block;
}

void CompareBranch(int member, const std::string& a, int n, const std::string& b, int m,
                   const std::string& label) {
  RunCompareRow(Tables().branch.data(), member, CompareArgs{a, n, b, m, label});
}

void CompareToW(int member, const std::string& a, int n, const std::string& b, int m) {
  RunCompareRow(Tables().to_w.data(), member, CompareArgs{a, n, b, m, std::string()});
}
