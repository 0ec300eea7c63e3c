// The twelve NEXT step generators.
#include "compiler/control/nexts.h"

#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"

namespace {

struct NextArgs {
  std::string v;
  std::string s;
  std::string top;
};

bool Core18() { return DeviceInfo.Core == 18; }
bool Core12() { return DeviceInfo.Core == 12; }
bool ManyPages() { return DeviceInfo.PageCount > 1; }
std::string H(const std::string& name) { return name + "H"; }
std::string NewNextLabel() { return "N@Lab" + std::to_string(++NextLabelCounter); }

void JumpIfNoCarry(const std::string& l) { EmitJumpOnBit(0, "STATUS", 0, l); }
void JumpIfCarry(const std::string& l) { EmitJumpOnBit(1, "STATUS", 0, l); }
void JumpIfNotZero(const std::string& l) { EmitJumpOnBit(0, "STATUS", 2, l); }
void BranchIfNotZero(const std::string& l) { if (Core18()) EmitBnz(l); else JumpIfNotZero(l); }
void BranchIfCarry(const std::string& l) { if (Core18()) EmitBc(l); else JumpIfCarry(l); }

// The high byte of a constant step plus the carry (rising) or the borrow
// (falling) of the low byte into W; leaves the loop at `overflow` when that
// passes 255. The 12-bit core has no Addlw: it picks one of two constants.
void HighPlusCarry(int hi, bool on_carry, const std::string& overflow) {
  if (!Core12()) {
    EmitMovlw(std::to_string(hi));
    if (on_carry) EmitSkpnc(); else EmitSkpc();
    EmitAddlw("1");
    BranchIfCarry(overflow);
    return;
  }
  if (hi >= 255) {
    if (on_carry) JumpIfCarry(overflow); else JumpIfNoCarry(overflow);
    EmitMovlw(std::to_string(hi));
    return;
  }
  EmitMovlw(std::to_string(hi));
  if (on_carry) EmitSkpnc(); else EmitSkpc();
  EmitMovlw(std::to_string(hi + 1));
}

// Increments the byte and loops to the top unless it wrapped to 0. The short
// form (a skip and a plain Goto) only where the jump then leaves in bank 0.
void IncrementAndLoop(const std::string& v, const std::string& top) {
  if (!ManyPages() && IsBankZeroRegister(v)) {
    EmitResetBank();
    EmitIncfszF(v);
    EmitGoto(top);
  } else {
    EmitIncfF(v);
    JumpIfNotZero(top);
  }
}

void UpByteByte(const NextArgs& a) {
  LoadByteToW(a.s); EmitAddwfF(a.v); JumpIfNoCarry(a.top);
}
void UpByteNum(const NextArgs& a) {
  const int32_t step = ConstantValue(a.s);
  if (step == 1) {
    IncrementAndLoop(a.v, a.top);
  } else if (step >= 0 && step <= 255) {
    EmitMovlw(a.s); EmitAddwfF(a.v); JumpIfNoCarry(a.top);
  }
}
void UpByteWord(const NextArgs& a) {
  const std::string n = NewNextLabel();
  LoadByteToW(a.s); EmitAddwfF(a.v); EmitMovfw(H(a.s));
  BranchIfNotZero(n);
  JumpIfNoCarry(a.top);
  EmitJumpTarget(n);
}
void UpWordByte(const NextArgs& a) {
  LoadByteToW(a.s); EmitAddwfF(a.v); JumpIfNoCarry(a.top); EmitIncfF(H(a.v)); JumpIfNotZero(a.top);
}
// The high byte's increment and the jump back.
void IncrementHighAndLoop(const NextArgs& a) {
  IncrementAndLoop(H(a.v), a.top);
}
void UpWordNum(const NextArgs& a) {
  const std::string n = NewNextLabel();
  const int32_t step = ConstantValue(a.s);
  // A step wider than a word carries out of the variable at once: the loop
  // ends after its pass, as a byte's does with a step past 255.
  if (!FitsWord(step)) return;
  if (step == 1) {
    EmitIncfF(a.v);
    EmitSelectBank(H(a.v));
    EmitSkpnz();
    // The skip's plain Goto would leave in the high byte's bank.
    if (ManyPages() || !IsBankZeroRegister(H(a.v))) {
      EmitLine("\tIncf " + H(a.v) + ",F");
      JumpIfNotZero(a.top);
    } else {
      EmitLine("\tIncfsz " + H(a.v) + ",F");
      EmitGoto(a.top);
    }
  } else if (step >= 0 && step <= 255) {
    LoadConstToW(a.s); EmitAddwfF(a.v); JumpIfNoCarry(a.top);
    IncrementHighAndLoop(a);
  } else {
    EmitSelectBank(H(a.v));
    EmitMovlw(std::to_string(step & 255));
    EmitAddwfF(a.v);
    HighPlusCarry(step >> 8, true, n);
    EmitAddwfF(H(a.v)); JumpIfNoCarry(a.top);
    EmitJumpTarget(n);
  }
}
// The 12-bit core has no Addlw: the low byte's carry goes into the copy of
// sH in PP4 (in the RAM every bank shares) as Incfsz reads it into W; when
// that wraps (sH = 255) the high addition is skipped, which leaves vH right
// (sH + 1 is 256), and the carry still set from the low byte ends the loop.
// The bank of vH is selected first because a skip cannot step over a banked
// macro.
void UpWordWord12(const NextArgs& a) {
  NewNextLabel();
  DeclareSystemVariable("PP4");
  LoadByteToW(a.s); EmitAddwfF(a.v); EmitMovfw(H(a.s));
  EmitMovwf("PP4");
  EmitSelectBank(H(a.v));
  EmitSkpnc();
  EmitLine("\tIncfsz " + RegisterOperandText("PP4") + ",W");
  EmitLine("\tAddwf " + H(a.v) + ",F");
  JumpIfNoCarry(a.top);
}
void UpWordWord(const NextArgs& a) {
  if (Core12()) return UpWordWord12(a);
  const std::string n = NewNextLabel();
  LoadByteToW(a.s); EmitAddwfF(a.v); EmitMovfw(H(a.s));
  EmitSkpnc(); EmitAddlw("1");
  BranchIfCarry(n);
  EmitAddwfF(H(a.v)); JumpIfNoCarry(a.top);
  EmitJumpTarget(n);
}
void DownByteByte(const NextArgs& a) {
  LoadByteToW(a.s); EmitSubwfF(a.v); JumpIfCarry(a.top);
}
void DownByteNum(const NextArgs& a) {
  const int32_t step = ConstantValue(a.s);
  if (step < 0 || step > 255) return;
  LoadConstToW(a.s); EmitSubwfF(a.v); JumpIfCarry(a.top);
}
void DownByteWord(const NextArgs& a) {
  const std::string n = NewNextLabel();
  LoadByteToW(a.s); EmitSubwfF(a.v); EmitMovfw(H(a.s));
  BranchIfNotZero(n);
  JumpIfCarry(a.top);
  EmitJumpTarget(n);
}
// vH -= W after a borrow from the low byte. vH's bank is selected before
// the skip, which must be followed by one plain instruction.
void BorrowFromHigh(const NextArgs& a) {
  EmitSelectBank(H(a.v));
  EmitSkpc();
  EmitLine("\tSubwf " + H(a.v) + ",F");
}
void DownWordByte(const NextArgs& a) {
  LoadByteToW(a.s); EmitSubwfF(a.v); EmitMovlw("1"); BorrowFromHigh(a); JumpIfCarry(a.top);
}
void DownWordNum(const NextArgs& a) {
  const std::string n1 = NewNextLabel();
  const std::string n2 = NewNextLabel();
  const int32_t step = ConstantValue(a.s);
  if (!FitsWord(step)) return;  // borrows out of the variable at once
  if (step == 1) {
    EmitMovlw("1"); EmitSubwfF(a.v); BorrowFromHigh(a); JumpIfCarry(a.top);
    return;
  }
  EmitMovlw(std::to_string(step & 255));
  EmitSubwfF(a.v);
  if (Core12()) {
    HighPlusCarry(step >> 8, false, n2);
  } else {
    EmitMovlw(std::to_string(step >> 8));
    BranchIfCarry(n1);
    EmitAddlw("1");
    BranchIfCarry(n2);
  }
  EmitJumpTarget(n1);
  EmitSubwfF(H(a.v)); JumpIfCarry(a.top);
  EmitJumpTarget(n2);
}
void DownWordWord(const NextArgs& a) {
  const std::string n1 = NewNextLabel();
  const std::string n2 = NewNextLabel();
  LoadByteToW(a.s); EmitSubwfF(a.v); EmitMovfw(H(a.s));
  BranchIfCarry(n1);
  if (Core12()) {
    // No Addlw on the 12-bit core: after a borrow the high byte loses sH,
    // then one more at N1; when sH already borrowed, it loses the one here
    // and the loop ends.
    EmitSubwfF(H(a.v));
    EmitMovlw("1");
    BranchIfCarry(n1);
    EmitSubwfF(H(a.v));
    EmitGotoLabel(n2);
  } else {
    EmitAddlw("1");
    BranchIfCarry(n2);
  }
  EmitJumpTarget(n1);
  EmitSubwfF(H(a.v)); JumpIfCarry(a.top);
  EmitJumpTarget(n2);
}

struct NextRow {
  bool rising;
  int variable_kind;
  int step_kind;
  void (*generate)(const NextArgs&);
};
constexpr NextRow kNextRows[] = {
    {true, 0, 0, UpByteByte},     {true, 0, 11, UpByteNum},     {true, 0, 1, UpByteWord},
    {true, 1, 0, UpWordByte},     {true, 1, 11, UpWordNum},     {true, 1, 1, UpWordWord},
    {false, 0, 0, DownByteByte},  {false, 0, 11, DownByteNum},  {false, 0, 1, DownByteWord},
    {false, 1, 0, DownWordByte},  {false, 1, 11, DownWordNum},  {false, 1, 1, DownWordWord},
};

}  // namespace

void GenNextStep(bool rising, int variable_kind, int step_kind, const std::string& variable,
                 const std::string& step, const std::string& top_label) {
  for (const NextRow& row : kNextRows) {
    if (row.rising == rising && row.variable_kind == variable_kind && row.step_kind == step_kind) {
      return row.generate(NextArgs{variable, step, top_label});
    }
  }
}
