// Compare-and-branch members of the ordering relations (members 32..95):
// greater or equal, less or equal, greater and less, all unsigned. A
// less-or-equal or less member with two different kinds is the
// greater-or-equal or greater member of the exchanged kinds.
#include <string>

#include "compiler/control/compare_support.h"
#include "compiler/control/compares.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"

namespace {

// For jumps to local labels: the 18 core has conditional branch instructions, while the other
// cores go through the general jump helper.
void BnzOrJnz(const std::string& label) {
  if (Core18()) EmitBnz(label); else JumpNZ(label);
}
void BzOrJz(const std::string& label) {
  if (Core18()) EmitBz(label); else JumpZ(label);
}
// The byte that holds a bit's value: PP4 on the 12-bit core, else PP0.
std::string BitHolder() {
  // The name is declared on each call, so a body can use the returned register at once.
  const std::string p = Core12() ? "PP4" : "PP0";
  DeclareSystemVariable(p);
  return p;
}
// W = 0 or 1 from a bit, Movlw form.
void BitValueToW(const std::string& reg, int bit) {
  // The second movlw is skipped when the bit is clear. movlw does not touch the flags, so callers
  // must set them with a later instruction.
  EmitMovlw("0");
  EmitBtfscBanked(reg, bit);
  EmitMovlw("1");
}

// ---- greater or equal (block 2) ----
void Ge_Byte_Byte(const CompareArgs& x) {
  EmitClrwdt();
  EmitMovfw(x.b);
  // cpfslt skips the jump when a < b. On the other cores a - b leaves carry set when there is no
  // borrow, which means a >= b.
  if (Core18()) { EmitCpfslt(SkipRegister18(x.a)); EmitFarGoto(x.target); } else { EmitSubwfW(x.a); JumpC(x.target); }
}
void Ge_Byte_Num(const CompareArgs& x) {
  const int32_t v = Value(x.b);
  // No byte reaches a constant above 255, so nothing is emitted.
  if (v > 255) return;
  EmitClrwdt();
  if (Core18()) {
    if (v == 0) {
      EmitFarGoto(x.target);
    } else if (v == 255) {
      // infsnz skips when the incremented value is not zero. Only 255 wraps to 0 and so reaches
      // the jump.
      EmitInfsnzW(SkipRegister18(x.a));
      EmitFarGoto(x.target);
    } else {
      EmitMovlw(x.b);
      EmitCpfslt(SkipRegister18(x.a));
      EmitFarGoto(x.target);
    }
  } else if (v == 0) {
    EmitGotoLabel(x.target);
  } else {
    LoadConstToW(x.b);
    EmitSubwfW(x.a);
    JumpC(x.target);
  }
}
void Ge_Byte_Bit(const CompareArgs& x) {
  EmitClrwdt();
  if (Core12()) {
    LoadBitToW(x.b, x.m);
    EmitSubwfW(x.a);
  } else {
    // Carry starts set, so a clear bit always jumps, as any byte is at least 0. With the bit set,
    // adding 255 rewrites carry: 0 + 255 gives none, while 1 + 255 overflows and sets it.
    EmitSetc();
    EmitMovfw(x.a);
    EmitBtfscBanked(x.b, x.m);
    EmitAddlw("-1");
  }
  JumpC(x.target);
}
void Ge_Byte_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  EmitClrwdt();
  EmitMovfw(High(x.b));
  // A nonzero high byte makes the word larger than any byte, so the relation fails.
  BnzOrJnz(xl);
  EmitMovfw(x.b);
  if (Core18()) { EmitCpfslt(SkipRegister18(x.a)); EmitFarGoto(x.target); } else { EmitSubwfW(x.a); JumpC(x.target); }
  PostLabel(xl);
}
void Ge_Num_Byte(const CompareArgs& x) {
  const int32_t v = Value(x.a);
  // Every byte is at most 255. Leaving here also keeps v + 1 below within one byte.
  if (v >= 255) return EmitGotoLabel(x.target);
  EmitClrwdt();
  if (v == 0) {
    EmitMovfw(x.b);
    JumpZ(x.target);
  } else if (Core18()) {
    EmitMovlw(x.a);
    // The skip happens when b is greater than the constant, so the jump is reached for b <= v.
    EmitCpfsgt(SkipRegister18(x.b));
    EmitFarGoto(x.target);
  } else {
    // b <= v is tested as b < v + 1. For v = 9, W is 10: b = 9 borrows and clears carry, which
    // jumps, while b = 10 does not.
    EmitMovlw(Dec(int64_t{v} + 1));
    EmitSubwfW(x.b);
    JumpNC(x.target);
  }
}
void Ge_Num_Num(const CompareArgs& x) {
  if (CompareConstants(Value(x.a), Value(x.b)) >= 0) EmitGotoLabel(x.target);
}
void Ge_Num_Bit(const CompareArgs& x) {
  // A bit is at most 1, so any constant other than 0 satisfies the relation.
  if (Value(x.a) != 0) return EmitGotoLabel(x.target);
  EmitClrwdt();
  JumpBitClear(x.b, x.m, x.target);
}
// Constant >= word b.
void Ge_Num_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  const int64_t v = Value(x.a);
  const int64_t lo = v & 255;
  const int64_t hi = v >> 8;
  const std::string b = x.b;
  const std::string bh = High(x.b);
  EmitClrwdt();
  if (v >= 65535) return EmitGotoLabel(x.target);
  if (Core18()) {
    if (v <= 253) {
      EmitMovfw(bh); EmitBnz(xl); EmitMovlw(x.a); EmitCpfsgt(SkipRegister18(b)); EmitFarGoto(x.target); PostLabel(xl);
    } else if (v == 254) {
      // With the high byte zero, the relation fails only for a low byte of 255, the one value
      // whose increment gives zero and skips the jump.
      EmitMovfw(bh); EmitBnz(xl); EmitIncfszW(SkipRegister18(b)); EmitFarGoto(x.target); PostLabel(xl);
    } else if (v == 255) {
      EmitMovfw(bh); JumpZ(x.target);
    } else if (lo == 255) {
      // With a low byte of 255 the high byte alone decides. 1023 has hi = 3, so each word with a
      // high byte up to 3 qualifies.
      EmitMovlw(Dec(hi)); EmitCpfsgt(SkipRegister18(bh)); EmitFarGoto(x.target);
    } else {
      // Subtracts v + 1 from the word across both bytes; a final borrow means word <= v. For 1000
      // the bytes are 233 and 3: the word 1000 borrows in the low byte and then in the high one.
      // lo + 1 cannot overflow, as 255 was handled above, and movlw keeps the borrow.
      EmitMovlw(Dec(lo + 1)); EmitSubwfW(b); EmitMovlw(Dec(hi)); EmitSubwfbW(bh); JumpNC(x.target);
    }
    return;
  }
  if (v <= 254) {
    EmitMovfw(bh); JumpNZ(xl); EmitMovlw(Dec(v + 1)); EmitSubwfW(b); JumpNC(x.target); PostLabel(xl);
  } else if (lo == 255) {
    // hi is at most 254 here, since 65535 has already returned, so hi + 1 fits in a byte.
    EmitMovlw(Dec(hi + 1)); EmitSubwfW(bh); JumpNC(x.target);
  } else if (hi == 255) {
    // Any high byte below 255 gives a nonzero increment and jumps at once. Only a high byte of 255
    // leaves the low bytes to decide.
    EmitIncfW(bh); JumpNZ(x.target); EmitMovlw(Dec(lo + 1)); EmitSubwfW(b); JumpNC(x.target);
  } else {
    // One subtraction serves both tests: a borrow means a smaller high byte and jumps, a nonzero
    // result without borrow means a larger one and leaves. Equal high bytes fall through to the
    // low byte.
    EmitMovlw(Dec(hi)); EmitSubwfW(bh); JumpNC(x.target); JumpNZ(xl);
    EmitMovlw(Dec(lo + 1)); EmitSubwfW(b); JumpNC(x.target); PostLabel(xl);
  }
}
void Ge_Bit_Byte(const CompareArgs& x) {
  EmitClrwdt();
  BitValueToW(x.a, x.n);
  // Computes byte minus bit. Zero means equal and a borrow means the byte is smaller, so both
  // conditions go to the target.
  EmitSubwfW(x.b);
  JumpZ(x.target);
  JumpNC(x.target);
}
// A bit reaches no constant above 1.
void Ge_Bit_Num(const CompareArgs& x) {
  const int32_t v = Value(x.b);
  if (v == 0) return EmitGotoLabel(x.target);
  if (v != 1) return;
  EmitClrwdt();
  JumpBitSet(x.a, x.n, x.target);
}
void Ge_Bit_Bit(const CompareArgs& x) {
  EmitClrwdt();
  // The relation fails only for a = 0 and b = 1; either of these two tests catches the other three
  // pairs.
  JumpBitSet(x.a, x.n, x.target);
  JumpBitClear(x.b, x.m, x.target);
}
void Ge_Bit_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  const std::string p = BitHolder();
  EmitClrwdt();
  BitValueToW(x.a, x.n);
  // Saves the bit, because loading the high byte overwrites W. The later subtraction needs the bit
  // as its register operand.
  EmitMovwf(p);
  EmitMovfw(High(x.b));
  BnzOrJnz(xl);
  EmitMovfw(x.b);
  EmitSubwfW(p);
  JumpC(x.target);
  PostLabel(xl);
}
void Ge_Word_Byte(const CompareArgs& x) {
  NewCompareLabel();  // taken, not written
  EmitClrwdt();
  EmitMovfw(High(x.a));
  // A nonzero high byte makes the word at least 256, above every byte.
  JumpNZ(x.target);
  EmitMovfw(x.b);
  if (Core18()) { EmitCpfslt(SkipRegister18(x.a)); EmitFarGoto(x.target); } else { EmitSubwfW(x.a); JumpC(x.target); }
}
// Word a >= constant.
void Ge_Word_Num(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  const int64_t v = Value(x.b);
  const int64_t lo = v & 255;
  const int64_t hi = v >> 8;
  const std::string a = x.a;
  const std::string ah = High(x.a);
  if (v == 0) return EmitGotoLabel(x.target);
  if (v > 65535) return;  // no word reaches it
  EmitClrwdt();
  if (v == 1) {
    // At least 1 means not zero, so OR of both bytes is enough.
    EmitMovfw(a); EmitIorwfW(ah); JumpNZ(x.target);
    return;
  }
  if (Core18()) {
    if (v <= 254) {
      EmitMovfw(ah); JumpNZ(x.target); EmitMovlw(x.b); EmitCpfslt(SkipRegister18(a)); EmitFarGoto(x.target);
    } else if (v == 255) {
      // Only a low byte of 255 wraps to zero and fails to skip the jump; larger words have already
      // jumped on their high byte.
      EmitMovfw(ah); JumpNZ(x.target); EmitInfsnzW(SkipRegister18(a)); EmitFarGoto(x.target);
    } else if (v == 256) {
      EmitTstfsz(SkipRegister18(ah)); EmitFarGoto(x.target);
    } else {
      // Subtracts low bytes first and passes the borrow into the high bytes. Carry still set at
      // the end means the word is at least the constant.
      EmitMovlw(Dec(lo)); EmitSubwfW(a); EmitMovlw(Dec(hi)); EmitSubwfbW(ah); JumpC(x.target);
    }
    return;
  }
  if (v <= 254) {
    EmitMovfw(ah); JumpNZ(x.target); EmitMovlw(x.b); EmitSubwfW(a); JumpC(x.target);
  } else if (v == 255) {
    EmitMovfw(ah); JumpNZ(x.target); EmitIncfW(a); JumpZ(x.target);
  } else if (v == 256) {
    EmitMovfw(ah); JumpNZ(x.target);
  } else {
    // The high-byte subtraction sets both Z and carry, and the following movlw preserves them. If
    // the high bytes differ, that carry is already the answer; only equal high bytes need the low
    // subtraction. For 1000, the word 1300 has high byte 5 against 3, so carry is set without
    // looking further.
    EmitMovlw(Dec(hi)); EmitSubwfW(ah); EmitMovlw(Dec(lo));
    if (BankHoldsAfter(ah, a)) {
      // Used only when a can be reached without a bank switch, since btfsc skips a single
      // instruction. Z clear passes over the subtraction and keeps the high-byte carry.
      EmitBtfsc("STATUS", 2);
      EmitLine("\tSubwf " + a + ",W");
    } else {
      JumpNZ(xl); EmitSubwfW(a); PostLabel(xl);
    }
    JumpC(x.target);
  }
}
void Ge_Word_Bit(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  DeclareSystemVariable("PP0");
  EmitClrwdt();
  BitValueToW(x.b, x.m);
  EmitMovwf("PP0");
  EmitMovfw(High(x.a));
  JumpNZ(x.target);
  EmitMovfw("PP0");
  EmitSubwfW(x.a);
  JumpC(x.target);
  PostLabel(xl);
}
void Ge_Word_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  EmitClrwdt();
  if (Core18()) {
    // Loading the high byte changes Z but not carry, so the borrow of the low subtraction reaches
    // the second one.
    EmitMovfw(x.b); EmitSubwfW(x.a); EmitMovfw(High(x.b)); EmitSubwfbW(High(x.a)); JumpC(x.target);
    return;
  }
  // A borrow here settles the relation as false and a nonzero result as true. The low bytes count
  // only when the high bytes are equal.
  EmitMovfw(High(x.b)); EmitSubwfW(High(x.a)); JumpNC(xl); JumpNZ(x.target);
  EmitMovfw(x.b); EmitSubwfW(x.a); JumpC(x.target); PostLabel(xl);
}

// ---- less or equal (block 3): only the bit-bit member has its own order ----
void Le_Bit_Bit(const CompareArgs& x) {
  EmitClrwdt();
  // Fails only for a = 1 and b = 0. The first operand is tested first, whereas the exchanged
  // greater-or-equal member would begin with the second.
  JumpBitClear(x.a, x.n, x.target);
  JumpBitSet(x.b, x.m, x.target);
}

// ---- greater (block 4) ----
void Gt_Byte_Byte(const CompareArgs& x) {
  EmitClrwdt();
  EmitMovfw(x.a);
  // The subtraction is reversed: b - a borrows exactly when a > b, so equality needs no separate
  // test.
  EmitSubwfW(x.b);
  JumpNC(x.target);
}
void Gt_Byte_Num(const CompareArgs& x) {
  const int32_t v = Value(x.b);
  if (v >= 255) return;
  EmitClrwdt();
  // a > v is tested as a >= v + 1. Constants from 255 up have returned, so the sum fits in a byte.
  EmitMovlw(Dec(int64_t{v} + 1));
  if (Core18()) { EmitCpfslt(SkipRegister18(x.a)); EmitFarGoto(x.target); } else { EmitSubwfW(x.a); JumpC(x.target); }
}
void Gt_Byte_Bit(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  EmitClrwdt();
  LoadBitToW(x.b, x.m);
  EmitSubwfW(x.a);
  // Equality also leaves carry set, so it must be ruled out before the carry test.
  BzOrJz(xl);
  JumpC(x.target);
  PostLabel(xl);
}
void Gt_Byte_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  EmitClrwdt();
  EmitMovfw(High(x.b));
  BnzOrJnz(xl);
  EmitMovfw(x.a);
  EmitSubwfW(x.b);
  JumpNC(x.target);
  PostLabel(xl);
}
void Gt_Num_Byte(const CompareArgs& x) {
  const int32_t v = Value(x.a);
  if (v == 0) return;
  if (v > 255) return EmitGotoLabel(x.target);
  EmitClrwdt();
  if (v == 1) {
    EmitMovfw(x.b);
    JumpZ(x.target);
  } else if (Core18()) {
    if (v == 255) {
      // Only b = 255 increments to zero and skips the jump, and it is the only byte not below 255.
      EmitIncfszW(SkipRegister18(x.b));
    } else {
      // The skip happens for b > v - 1, that is b >= v. For v = 10, W is 9: b = 10 skips and b = 9
      // reaches the jump.
      EmitMovlw(Dec(int64_t{v} - 1));
      EmitCpfsgt(SkipRegister18(x.b));
    }
    EmitFarGoto(x.target);
  } else {
    EmitMovlw(x.a);
    EmitSubwfW(x.b);
    JumpNC(x.target);
  }
}
void Gt_Num_Num(const CompareArgs& x) {
  if (CompareConstants(Value(x.a), Value(x.b)) > 0) EmitGotoLabel(x.target);
}
void Gt_Num_Bit(const CompareArgs& x) {
  const int32_t v = Value(x.a);
  if (v == 0) return;
  // Anything above 1 exceeds both values of a bit. The constant 1 exceeds only a clear bit, tested
  // below.
  if (v != 1) return EmitGotoLabel(x.target);
  EmitClrwdt();
  JumpBitClear(x.b, x.m, x.target);
}
// Constant > word b.
void Gt_Num_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  const int64_t v = Value(x.a);
  const int64_t lo = v & 255;
  const int64_t hi = v >> 8;
  const std::string b = x.b;
  const std::string bh = High(x.b);
  if (v == 0) return;
  if (v > 65535) return EmitGotoLabel(x.target);  // above every word
  EmitClrwdt();
  if (v == 1) {
    EmitMovfw(b); EmitIorwfW(bh); JumpZ(x.target);
    return;
  }
  if (Core18()) {
    if (v <= 254) {
      EmitMovfw(bh); JumpNZ(xl); EmitMovlw(Dec(v - 1)); EmitCpfsgt(SkipRegister18(b)); EmitFarGoto(x.target); PostLabel(xl);
    } else if (v == 255) {
      EmitMovfw(bh); EmitBnz(xl); EmitIncfszW(SkipRegister18(b)); EmitFarGoto(x.target); PostLabel(xl);
    } else if (v == 256) {
      EmitMovfw(bh); JumpZ(x.target);
    } else if (lo == 0) {
      // With a zero low byte the word is below the constant exactly when its high byte is below
      // hi. For 512 that is a high byte of at most 1. hi is at least 2 here, as 256 was handled
      // above.
      EmitMovlw(Dec(hi - 1)); EmitCpfsgt(SkipRegister18(bh)); EmitFarGoto(x.target);
    } else {
      // Subtracts the constant itself, not v + 1, so an equal word gives no borrow and does not
      // jump.
      EmitMovlw(Dec(lo)); EmitSubwfW(b); EmitMovlw(Dec(hi)); EmitSubwfbW(bh); JumpNC(x.target);
    }
    return;
  }
  if (v <= 255) {
    EmitMovfw(bh); JumpNZ(xl); EmitMovlw(x.a); EmitSubwfW(b); JumpNC(x.target); PostLabel(xl);
  } else if (v == 256) {
    EmitMovfw(bh); JumpZ(x.target);
  } else if (lo == 0) {
    EmitMovlw(Dec(hi)); EmitSubwfW(bh); JumpNC(x.target);
  } else {
    // Goes into the generated assembly as a comment line, not an instruction.
    EmitLine("; GEN PURPOSE");
    EmitMovlw(Dec(hi)); EmitSubwfW(bh); JumpNC(x.target); JumpNZ(xl);
    EmitMovlw(Dec(lo)); EmitSubwfW(b); JumpNC(x.target); PostLabel(xl);
  }
}
void Gt_Bit_Byte(const CompareArgs& x) {
  EmitClrwdt();
  LoadBitToW(x.a, x.n);
  // Byte minus bit borrows only for byte 0 and bit 1, the one pair where the bit is greater.
  EmitSubwfW(x.b);
  JumpNC(x.target);
}
void Gt_Bit_Num(const CompareArgs& x) {
  // A bit can exceed only 0; for any other constant no code is emitted.
  if (Value(x.b) != 0) return;
  EmitClrwdt();
  JumpBitSet(x.a, x.n, x.target);
}
void Gt_Bit_Bit(const CompareArgs& x) {
  const std::string xl = NewCompareLabel("P@LB");
  EmitClrwdt();
  // Only a = 1 with b = 0 qualifies, so a clear first bit leaves without testing the second.
  JumpBitClear(x.a, x.n, xl);
  JumpBitClear(x.b, x.m, x.target);
  PostLabel(xl);
}
void Gt_Bit_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  const std::string p = BitHolder();
  EmitClrwdt();
  LoadBitToW(x.a, x.n);
  EmitMovwf(p);
  EmitMovfF(High(x.b));
  BnzOrJnz(xl);
  EmitMovfw(x.b);
  EmitSubwfW(p);
  // Bit minus low byte sets carry for equal values too, so zero must leave before carry is tested.
  JumpZ(xl);
  JumpC(x.target);
  PostLabel(xl);
}
void Gt_Word_Byte(const CompareArgs& x) {
  NewCompareLabel();  // taken, not written
  EmitClrwdt();
  EmitMovfw(High(x.a));
  JumpNZ(x.target);
  EmitMovfw(x.a);
  EmitSubwfW(x.b);
  JumpNC(x.target);
}
// Word a > constant.
void Gt_Word_Num(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  const int64_t v = Value(x.b);
  const int64_t lo = v & 255;
  const int64_t hi = v >> 8;
  const std::string a = x.a;
  const std::string ah = High(x.a);
  if (v == 0) {
    // Above 0 means any bit set in either byte.
    EmitClrwdt(); EmitMovfw(ah); EmitIorwfW(a); JumpNZ(x.target);
    return;
  }
  if (v >= 65535) return;  // no word is above it
  EmitClrwdt();
  if (Core18()) {
    if (v <= 253) {
      EmitMovfw(ah); JumpNZ(x.target); EmitMovlw(Dec(v + 1)); EmitCpfslt(SkipRegister18(a)); EmitFarGoto(x.target);
    } else if (v == 254) {
      // Above 254 within one byte means exactly 255, the only value whose increment is zero.
      EmitMovfw(ah); JumpNZ(x.target); EmitInfsnzW(SkipRegister18(a)); EmitFarGoto(x.target);
    } else if (v == 255) {
      EmitTstfsz(SkipRegister18(ah)); EmitFarGoto(x.target);
    } else if (lo == 255) {
      // Words with high byte hi end at v itself, so the next high byte is the limit: for 1023 the
      // word needs a high byte of at least 4. hi + 1 fits because v is below 65535.
      EmitMovlw(Dec(hi + 1)); EmitSubwfW(ah); JumpC(x.target);
    } else {
      // Tests the word against v + 1 by a two-byte subtraction. Only the low byte needs the
      // increment, because lo = 255 took the case above.
      EmitMovlw(Dec(lo + 1)); EmitSubwfW(a); EmitMovlw(Dec(hi)); EmitSubwfbW(ah); JumpC(x.target);
    }
    return;
  }
  if (v <= 253) {
    EmitMovfw(ah); JumpNZ(x.target); EmitMovlw(Dec(v + 1)); EmitSubwfW(a); JumpC(x.target);
  } else if (v == 254) {
    EmitMovfw(ah); JumpNZ(x.target); EmitIncfW(a); JumpZ(x.target);
  } else if (v == 255) {
    EmitMovfw(ah); JumpNZ(x.target);
  } else if (lo == 255) {
    EmitMovlw(Dec(hi + 1)); EmitSubwfW(ah); JumpC(x.target);
  } else if (lo == 0) {
    // With equal high bytes and lo = 0, any nonzero low byte is above the constant, so loading it
    // to set Z is enough.
    EmitMovlw(Dec(hi)); EmitSubwfW(ah); JumpNC(xl); JumpNZ(x.target);
    EmitMovfw(a); JumpNZ(x.target); PostLabel(xl);
  } else {
    // A smaller high byte leaves, a larger one jumps, and an equal one passes to the low byte,
    // compared as a >= lo + 1.
    EmitMovlw(Dec(hi)); EmitSubwfW(ah); JumpNC(xl); JumpNZ(x.target);
    EmitMovlw(Dec(lo + 1)); EmitSubwfW(a); JumpC(x.target); PostLabel(xl);
  }
}
void Gt_Word_Bit(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  const std::string p = BitHolder();
  EmitClrwdt();
  LoadBitToW(x.b, x.m);
  EmitMovwf(p);
  EmitMovfF(High(x.a));
  JumpNZ(x.target);
  EmitMovfw(p);
  EmitSubwfW(x.a);
  // Zero means the word equals the bit. It must leave here because carry is set in that case too.
  BzOrJz(xl);
  JumpC(x.target);
  PostLabel(xl);
}
void Gt_Word_Word(const CompareArgs& x) {
  const std::string xl = NewCompareLabel();
  EmitClrwdt();
  if (Core18()) {
    // Computes b - a over both bytes. A final borrow means a > b, and equal words give none.
    EmitMovfw(x.a); EmitSubwfW(x.b); EmitMovfw(High(x.a)); EmitSubwfbW(High(x.b)); JumpNC(x.target);
    return;
  }
  // Operands are reversed, so a borrow means a's high byte is larger. A nonzero result without
  // borrow means it is smaller and ends the test.
  EmitMovfw(High(x.a)); EmitSubwfW(High(x.b)); JumpNC(x.target); JumpNZ(xl);
  EmitMovfw(x.a); EmitSubwfW(x.b); JumpNC(x.target); PostLabel(xl);
}

}  // namespace

void FillOrderBranchRows(CompareRow* rows) {
  using K = CompareBody;
  const K greater_or_equal[4][4] = {{Ge_Byte_Byte, Ge_Byte_Num, Ge_Byte_Bit, Ge_Byte_Word},
                                    {Ge_Num_Byte, Ge_Num_Num, Ge_Num_Bit, Ge_Num_Word},
                                    {Ge_Bit_Byte, Ge_Bit_Num, Ge_Bit_Bit, Ge_Bit_Word},
                                    {Ge_Word_Byte, Ge_Word_Num, Ge_Word_Bit, Ge_Word_Word}};
  const K greater[4][4] = {{Gt_Byte_Byte, Gt_Byte_Num, Gt_Byte_Bit, Gt_Byte_Word},
                           {Gt_Num_Byte, Gt_Num_Num, Gt_Num_Bit, Gt_Num_Word},
                           {Gt_Bit_Byte, Gt_Bit_Num, Gt_Bit_Bit, Gt_Bit_Word},
                           {Gt_Word_Byte, Gt_Word_Num, Gt_Word_Bit, Gt_Word_Word}};
  // All sixteen kind pairs have bodies in both tables, unlike equality, since exchanging the
  // operands here changes the relation. The less-or-equal and less rows are filled only with links
  // to them.
  for (int k1 = 0; k1 < 4; ++k1) {
    for (int k2 = 0; k2 < 4; ++k2) {
      rows[RelationMember(RelationBlock::GreaterOrEqual, k1, k2)].body = greater_or_equal[k1][k2];
      rows[RelationMember(RelationBlock::Greater, k1, k2)].body = greater[k1][k2];
      // a <= b is b >= a and a < b is b > a: the exchanged member of the
      // other block, for equal kinds too (same code with the operands
      // exchanged), except the bit pair, which tests in its own order.
      SetMirror(rows, RelationMember(RelationBlock::LessOrEqual, k1, k2),
                RelationMember(RelationBlock::GreaterOrEqual, k2, k1));
      // Kinds are exchanged along with the relation: byte < word (0, 3) points to word > byte (3,
      // 0).
      SetMirror(rows, RelationMember(RelationBlock::Less, k1, k2),
                RelationMember(RelationBlock::Greater, k2, k1));
    }
  }
  // This must follow the loop, which also gives the bit pair a mirror. The mirror is reset to -1
  // and the row gets its own body instead.
  const int le_bit_bit = RelationMember(RelationBlock::LessOrEqual, RelationKind::Bit, RelationKind::Bit);
  rows[le_bit_bit].mirror = -1;
  rows[le_bit_bit].body = Le_Bit_Bit;
}
