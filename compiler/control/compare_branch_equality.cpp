// Compare-and-branch members of the equal and not-equal relations
// (members 0..31): each tests its operands and jumps to the target when the
// relation holds. The equal and not-equal members share most shapes and
// differ only in the final jump, so each shape takes that jump as a row value.
#include <string>

#include "compiler/control/compare_support.h"
#include "compiler/control/compares.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"

namespace {

using Jump = void (*)(const std::string&);

// Byte against bit: W = byte, less one when the bit is set.
void ByteBit(const std::string& byte, const std::string& bit_reg, int bit, Jump jump, const std::string& t) {
  // The 12-bit core has no sublw, so there the bit goes into W first and is subtracted from the
  // byte. The other cores load the byte and let btfsc pass over the sublw when the bit is clear.
  EmitClrwdt();
  if (Core12()) {
    LoadBitToW(bit_reg, bit);
    EmitSubwfW(byte);
  } else {
    EmitMovfw(byte);
    EmitBtfscBanked(bit_reg, bit);
    // Gives 1 - W, so Z is set only for a byte of 1. With the bit clear this step is skipped and Z
    // still comes from loading the byte. The sign of the result does not matter, since the jump
    // reads Z alone.
    EmitSublw("1");
  }
  jump(t);
}

// Leaves Z set exactly when the word b equals the constant, then jumps. A
// constant past 65535 equals no word.
void ConstantWord(const CompareArgs& x, Jump jump, bool equal_member) {
  // Taken before the shape is chosen, so shapes that need no local jump leave the label unused.
  const std::string x_label = NewCompareLabel();
  const int32_t v = Value(x.a);
  if (v > 65535) {
    if (!equal_member) EmitGotoLabel(x.target);
    return;
  }
  const std::string b = x.b;
  const std::string bh = High(x.b);
  const int32_t lo = v & 255;
  const int32_t hi = v >> 8;
  // `reached` is the register the instruction before the test wrote on.
  auto skip_or_jump = [&](const std::string& reached, const std::string& plain_reg) {
    // The btfsc can guard only one instruction. The short form is therefore used only when no bank
    // switch is needed before plain_reg, and its second line is written directly. Z clear skips
    // the xorwf and stays clear; Z set lets the other byte decide.
    if (BankHoldsAfter(reached, plain_reg)) {
      EmitBtfsc("STATUS", 2);
      EmitLine("\tXorwf " + plain_reg + ",W");
    } else {
      // Same result with a local jump: a mismatch in the first byte reaches the label with Z
      // clear, and otherwise the xorwf sets Z from the second byte.
      if (Core18()) EmitBnz(x_label); else JumpNZ(x_label);
      EmitXorwfW(plain_reg);
      PostLabel(x_label);
    }
  };
  EmitClrwdt();
  if (v == 0) {
    EmitMovfw(bh);
    EmitIorwfW(b);
  } else if (v == 1) {
    // b - 1 is zero only for a low byte of 1, so OR with the high byte is zero only for the word
    // 1.
    EmitDecfW(b);
    EmitIorwfW(bh);
  } else if (v >= 2 && v <= 254) {
    EmitMovfw(b);
    EmitXorlw(Dec(v));
    EmitIorwfW(bh);
  } else if (v == 255) {
    // 255 + 1 wraps to 0, so no constant has to be loaded.
    EmitIncfW(b);
    EmitIorwfW(bh);
  } else if (v == 256) {
    EmitDecfW(bh);
    EmitIorwfW(b);
  } else if (v == 65535) {
    // Both bytes must wrap to zero. The second increment may run only when the first gave zero;
    // otherwise a word such as 65280 (high 255, low 0) would end with Z set.
    EmitIncfW(b);
    if (equal_member && BankHoldsAfter(b, bh)) {
      EmitBtfsc("STATUS", 2);
      EmitLine("\tIncf " + bh + ",W");
    } else {
      if (Core18()) EmitBnz(x_label); else JumpNZ(x_label);
      EmitIncfW(bh);
      PostLabel(x_label);
    }
  } else if (lo == 0) {
    // With a zero low byte one OR covers both halves. For 512, hi is 2: the high byte xor 2, OR
    // the low byte, is zero only for 512.
    EmitMovfw(bh);
    EmitXorlw(Dec(hi));
    EmitIorwfW(b);
  } else if (lo == 1 || lo == 255) {
    // The decrement or increment sets Z from the low byte, and movlw leaves the flags alone, so W
    // can take hi before Z is tested. For 513, lo is 1 and hi is 2: b - 1 must be zero, then bh is
    // compared with 2.
    if (lo == 1) EmitDecfW(b); else EmitIncfW(b);
    EmitMovlw(Dec(hi));
    skip_or_jump(b, bh);
  } else {
    // General case, high byte first. For 1000, hi is 3 and lo is 232: Z from the xor with 3
    // survives the movlw 232, and b is compared only if the high bytes matched.
    EmitMovfw(bh);
    EmitXorlw(Dec(hi));
    EmitMovlw(Dec(lo));
    skip_or_jump(bh, b);
  }
  jump(x.target);
}

// Leaves Z set exactly when the two bits are equal, then jumps.
void BitBit(const CompareArgs& x, Jump jump) {
  const std::string x_label = NewCompareLabel();
  const std::string mask = Dec(1 << (x.n & 7));
  EmitClrwdt();
  // Bits at the same position line up, so xor of the whole registers, masked to that position, is
  // zero exactly when they agree. Bit 3 gives mask 8.
  if (x.n == x.m) {
    EmitMovfw(x.a);
    EmitXorwfW(x.b);
    EmitAndlw(mask);
  } else if (Core12()) {
    // The 12-bit core lacks addlw and sublw, so bit m of b is copied into a cleared PP4 at
    // position n, and the same xor and mask then apply.
    DeclareSystemVariable("PP4");
    EmitClrf("PP4");
    JumpBitClear(x.b, x.m, x_label);
    EmitBsfBanked("PP4", x.n);
    PostLabel(x_label);
    EmitMovfw(x.a);
    EmitXorwfW("PP4");
    EmitAndlw(mask);
  } else {
    // clrw leaves W = 0 and Z set. A set first bit makes W 1 and clears Z; a set second bit
    // replaces W with 1 - W. Bits 1,1 give 0 and 0,1 give 1; with the second bit clear, Z stays as
    // the first step left it.
    EmitClrw();
    EmitBtfscBanked(x.a, x.n);
    EmitAddlw("1");
    EmitBtfscBanked(x.b, x.m);
    EmitSublw("1");
  }
  jump(x.target);
}

// ---- equal (block 0) ----
void Eq_Byte_Byte(const CompareArgs& x) {
  EmitClrwdt();
  EmitMovfw(x.a);
  EmitSubwfW(x.b);
  JumpZ(x.target);
}
void Eq_Byte_Num(const CompareArgs& x) {
  const int32_t v = Value(x.b);
  // No byte can equal such a constant, so no code is emitted at all.
  if (v < 0 || v > 255) return;
  EmitClrwdt();
  if (v == 0) {
    EmitMovfw(x.a);
  } else if (v == 255) {
    EmitIncfW(x.a);
  } else {
    LoadConstToW(x.b);
    EmitSubwfW(x.a);
  }
  JumpZ(x.target);
}
void Eq_Byte_Bit(const CompareArgs& x) { ByteBit(x.a, x.b, x.m, JumpZ, x.target); }
void Eq_Byte_Word(const CompareArgs& x) {
  const std::string x_label = NewCompareLabel();
  EmitClrwdt();
  if (Core18()) {
    EmitMovfw(x.b);
    // Equal low bytes skip the branch. Z then comes from loading the word's high byte, which must
    // be zero for the word to fit in a byte.
    EmitCpfseq(SkipRegister18(x.a));
    EmitBra(x_label);
    EmitMovfw(High(x.b));
  } else {
    EmitMovfw(High(x.b));
    // A nonzero high byte puts the word above 255, so the test leaves without jumping.
    JumpNZ(x_label);
    EmitMovfw(x.b);
    EmitSubwfW(x.a);
  }
  JumpZ(x.target);
  PostLabel(x_label);
}
void Eq_Num_Num(const CompareArgs& x) {
  // Both operands are known at compile time: the result is either a plain goto or no code.
  if (CompareConstants(Value(x.a), Value(x.b)) == 0) EmitGotoLabel(x.target);
}
// A bit is 0 or 1: no other constant equals it.
void Eq_Num_Bit(const CompareArgs& x) {
  const int32_t v = Value(x.a);
  if (v != 0 && v != 1) return;
  EmitClrwdt();
  if (v == 0) JumpBitClear(x.b, x.m, x.target); else JumpBitSet(x.b, x.m, x.target);
}
void Eq_Num_Word(const CompareArgs& x) { ConstantWord(x, JumpZ, true); }
void Eq_Bit_Bit(const CompareArgs& x) { BitBit(x, JumpZ); }
void Eq_Bit_Word(const CompareArgs& x) {
  const std::string x_label = NewCompareLabel();
  EmitClrwdt();
  EmitMovlw("0");
  EmitBtfscBanked(x.a, x.n);
  EmitMovlw("1");
  // Tests the high byte without loading it, because W still holds the bit that the subtraction
  // below compares with the low byte.
  EmitMovfF(High(x.b));
  if (Core18()) EmitBnz(x_label); else JumpNZ(x_label);
  EmitSubwfW(x.b);
  JumpZ(x.target);
  PostLabel(x_label);
}
void Eq_Word_Word(const CompareArgs& x) {
  const std::string x_label = NewCompareLabel();
  EmitClrwdt();
  if (Core18()) {
    EmitMovfw(x.a);
    EmitCpfseq(SkipRegister18(x.b));
    EmitBra(x_label);
    EmitMovfw(High(x.a));
    // Reached only when the low bytes matched, so Z here decides for the whole word.
    EmitXorwfW(High(x.b));
  } else {
    EmitMovfw(High(x.b));
    EmitSubwfW(High(x.a));
    JumpNZ(x_label);
    EmitMovfw(x.b);
    EmitSubwfW(x.a);
  }
  JumpZ(x.target);
  PostLabel(x_label);
}

// ---- not equal (block 1) ----
void Ne_Byte_Byte(const CompareArgs& x) {
  EmitClrwdt();
  EmitMovfw(x.a);
  if (Core18()) {
    // Equal operands skip the jump; different ones run into it. The skip instructions used here
    // replace a flag test on the 18 core.
    EmitCpfseq(SkipRegister18(x.b));
    EmitFarGoto(x.target);
  } else {
    EmitSubwfW(x.b);
    JumpNZ(x.target);
  }
}
void Ne_Byte_Num(const CompareArgs& x) {
  const int32_t v = Value(x.b);
  EmitClrwdt();
  if (v == 0) {
    if (Core18()) { EmitTstfsz(SkipRegister18(x.a)); EmitFarGoto(x.target); } else { EmitMovfw(x.a); JumpNZ(x.target); }
  } else if (v == 1 && Core18()) {
    // The decrement goes to W, so the operand is unchanged. It skips the jump only when the byte
    // was 1.
    EmitDecfszW(SkipRegister18(x.a));
    EmitFarGoto(x.target);
  } else if (v == 255) {
    if (Core18()) { EmitIncfszW(SkipRegister18(x.a)); EmitFarGoto(x.target); } else { EmitIncfW(x.a); JumpNZ(x.target); }
  } else if (v > 255 || v < 0) {
    // A constant outside 0..255 differs from every byte, so the jump is unconditional.
    EmitGotoLabel(x.target);
  } else if (Core18()) {
    EmitMovlw(x.b);
    EmitCpfseq(SkipRegister18(x.a));
    EmitFarGoto(x.target);
  } else {
    EmitMovlw(x.b);
    EmitSubwfW(x.a);
    JumpNZ(x.target);
  }
}
void Ne_Byte_Bit(const CompareArgs& x) { ByteBit(x.a, x.b, x.m, JumpNZ, x.target); }
void Ne_Byte_Word(const CompareArgs& x) {
  EmitClrwdt();
  if (Core18()) {
    EmitMovfw(x.b);
    EmitCpfseq(SkipRegister18(x.a));
    EmitFarGoto(x.target);
    // The low bytes matched, so the operands still differ only if the word's high byte is nonzero.
    EmitTstfsz(SkipRegister18(High(x.b)));
    EmitFarGoto(x.target);
  } else {
    EmitMovfw(High(x.b));
    JumpNZ(x.target);
    EmitMovfw(x.b);
    EmitSubwfW(x.a);
    JumpNZ(x.target);
  }
}
void Ne_Num_Num(const CompareArgs& x) {
  if (CompareConstants(Value(x.a), Value(x.b)) != 0) EmitGotoLabel(x.target);
}
void Ne_Num_Bit(const CompareArgs& x) {
  const int32_t v = Value(x.a);
  // A bit is never equal to such a constant, so the jump is taken without a test.
  if (v != 0 && v != 1) return EmitGotoLabel(x.target);
  EmitClrwdt();
  if (v == 0) JumpBitSet(x.b, x.m, x.target); else JumpBitClear(x.b, x.m, x.target);
}
void Ne_Num_Word(const CompareArgs& x) { ConstantWord(x, JumpNZ, false); }
void Ne_Bit_Bit(const CompareArgs& x) { BitBit(x, JumpNZ); }
void Ne_Bit_Word(const CompareArgs& x) {
  EmitClrwdt();
  EmitMovlw("0");
  EmitBtfscBanked(x.a, x.n);
  EmitMovlw("1");
  EmitMovfF(High(x.b));
  // A nonzero high byte already proves a difference. Otherwise W, still holding the bit, is
  // compared with the low byte.
  JumpNZ(x.target);
  EmitSubwfW(x.b);
  JumpNZ(x.target);
}
void Ne_Word_Word(const CompareArgs& x) {
  EmitClrwdt();
  if (Core18()) {
    EmitMovfw(x.a);
    EmitCpfseq(SkipRegister18(x.b));
    EmitFarGoto(x.target);
    EmitMovfw(High(x.a));
    EmitCpfseq(SkipRegister18(High(x.b)));
    EmitFarGoto(x.target);
  } else {
    EmitMovfw(High(x.b));
    EmitSubwfW(High(x.a));
    // Either byte pair differing is enough, so each test jumps straight to the target and no local
    // label is needed.
    JumpNZ(x.target);
    EmitMovfw(x.b);
    EmitSubwfW(x.a);
    JumpNZ(x.target);
  }
}

}  // namespace

void FillEqualityBranchRows(CompareRow* rows) {
  using K = CompareBody;
  // Bodies by (kind 1, kind 2); kinds in the order byte, constant, bit, word.
  const K equal[4][4] = {{Eq_Byte_Byte, Eq_Byte_Num, Eq_Byte_Bit, Eq_Byte_Word},
                         {nullptr, Eq_Num_Num, Eq_Num_Bit, Eq_Num_Word},
                         {nullptr, nullptr, Eq_Bit_Bit, Eq_Bit_Word},
                         {nullptr, nullptr, nullptr, Eq_Word_Word}};
  const K not_equal[4][4] = {{Ne_Byte_Byte, Ne_Byte_Num, Ne_Byte_Bit, Ne_Byte_Word},
                             {nullptr, Ne_Num_Num, Ne_Num_Bit, Ne_Num_Word},
                             {nullptr, nullptr, Ne_Bit_Bit, Ne_Bit_Word},
                             {nullptr, nullptr, nullptr, Ne_Word_Word}};
  // Only pairs with k1 <= k2 have bodies. The null entries below the diagonal are never copied,
  // because those members become mirrors: word against byte (3, 0) uses the byte against word
  // member (0, 3).
  for (int k1 = 0; k1 < 4; ++k1) {
    for (int k2 = 0; k2 < 4; ++k2) {
      const int eq = RelationMember(RelationBlock::Equal, k1, k2);
      const int ne = RelationMember(RelationBlock::NotEqual, k1, k2);
      if (k1 > k2) {
        // Equality does not depend on the order of the operands.
        SetMirror(rows, eq, RelationMember(RelationBlock::Equal, k2, k1));
        SetMirror(rows, ne, RelationMember(RelationBlock::NotEqual, k2, k1));
      } else {
        rows[eq].body = equal[k1][k2];
        rows[ne].body = not_equal[k1][k2];
      }
    }
  }
}
