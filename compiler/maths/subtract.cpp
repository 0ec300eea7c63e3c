// The subtraction family: 64 members written inline, grouped by the kind of
// operand 1. Most members form the low byte of the difference in W and store
// it by the destination's kind; word destinations then take the borrow into
// the high byte with a skip and one instruction. The 12-bit core has neither
// Sublw nor Addlw, so its forms subtract from the work byte PP4 or load an
// adjusted literal.
#include <string>

#include "compiler/maths/generator_helpers.h"

namespace {

using gen::Core;
using gen::Dec;
using gen::Same;
using std::string;

void Plain(const string& line) { EmitLine(line); }
void UsePP4() { DeclareSystemVariable("PP4"); }

// W := a - b for two registers (a word gives its low byte).
void RegMinusReg(const string& a, const string& b) {
  LoadByteToW(b);
  EmitSubwfW(a);
}

// The borrow of the low byte taken from a cleared high byte: 0 or 255.
void BorrowIntoClearedHigh(const string& dH) {
  EmitClrf(dH);
  EmitSkpc();
  Plain("\tDecf " + dH + ",F");
}

// The borrow into a high byte just cleared by StoreWToWord, which left the
// low byte's bank selected: the high byte may lie in the next bank.
void BorrowIntoHighAfterStore(const string& d, const string& dH) {
  SelectBankAfter(d, dH);
  EmitBtfss("STATUS", 0);
  Plain("\tDecf " + dH + ",F");
}

// W := register - bit (member 8 and its kin).
void RegMinusBit(const string& a, const OperandRecord& b) {
  if (Core() == 12) {
    LoadBitToW(b.Name, b.Bit);
    EmitSubwfW(a);
  } else {
    LoadByteToW(a);
    EmitBtfscBanked(b.Name, b.Bit);
    EmitAddlw("-1");
  }
}

// W := constant - register on every core (members 16 and 28 and their kin).
void ConstMinusReg(const string& c, const string& low_literal, const string& b) {
  if (Core() == 12) {
    UsePP4();
    StoreConstToByte(c, "PP4");
    LoadByteToW(b);
    EmitSubwfW("PP4");
  } else {
    LoadByteToW(b);
    EmitSublw(low_literal);
  }
}

// A constant and a bit into a bit: an odd constant leaves the inverse of the
// bit, an even one the bit itself.
void ConstAndBitToBit(int32_t value, const OperandRecord& s, const OperandRecord& d) {
  if ((value & 1) == 0) {
    MoveBitToBit(s.Name, s.Bit, d.Name, d.Bit);
    return;
  }
  EmitClrdc();
  EmitBtfssBanked(s.Name, s.Bit);
  EmitSetdc();
  EmitSelectBank(d.Name);
  EmitSkpndc();
  EmitBsf(d.Name, d.Bit);
  EmitSkpdc();
  EmitBcf(d.Name, d.Bit);
}

// The high byte after a low byte computed from a literal: the literal of the
// high part, less one on a borrow (12-bit: the adjusted literal instead).
void HighLiteralLessBorrow(const string& literal, const string& adjusted, const string& dH) {
  Plain(literal);
  if (Core() == 12) {
    EmitBtfss("STATUS", 0);
    Plain(adjusted);
  } else {
    EmitSkpc();
    EmitAddlw("-1");
  }
  EmitMovwf(dH);
}

// The subtrahend's high byte plus the borrow, into W (members 55 and 63).
void HighPlusBorrow(const string& high_literal_or_reg, bool literal, int32_t H) {
  if (literal) {
    EmitMovlw(high_literal_or_reg);
    EmitSkpc();
    if (Core() == 12) {
      Plain("\tMovlw " + Dec(static_cast<int64_t>(H) + 1));
    } else {
      EmitAddlw("1");
    }
    return;
  }
  LoadByteToW(high_literal_or_reg);
  EmitSkpc();
  if (Core() == 12) {
    Plain("\tIncf\t" + high_literal_or_reg + ",W");
  } else {
    EmitAddlw("1");
  }
}

// Operand 1 a byte (members 0-15).
void ByteMinus(int k2, int kd, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const string dH = kd == DestKind::Word ? HighByteName(d.Name) : string();
  switch (k2) {
    case MemberKind::Byte:
    case MemberKind::Word:
      if (kd == DestKind::Byte && Same(d.Name, a.Name)) {
        LoadByteToW(b.Name);
        EmitSubwfF(d.Name);
        return;
      }
      RegMinusReg(a.Name, b.Name);
      if (kd != DestKind::Word) return gen::StoreWToByteOrBit(kd, d);
      StoreWToByte(d.Name);
      if (k2 == MemberKind::Byte) return BorrowIntoClearedHigh(dH);
      {
        const string bH = HighByteName2(b.Name);
        EmitComfW(bH);
        if (Core() == 12) {
          StoreWToByte(dH);
          EmitBtfsc("STATUS", 0);
          Plain("\tIncf\t" + dH + ",F");
        } else {
          EmitSkpnc();
          EmitAddlw("1");
          StoreWToByte(dH);
        }
      }
      return;
    case MemberKind::Num: {
      const bool one = ConstantValue(b.Name) == 1;
      if (kd == DestKind::Word) {
        SplitConstant(b.Name);
        const int32_t H = IntegerScratchNames.ConstantHigh;
        EmitMovlw(IntegerScratchNames.ConstantLowText);
        EmitSubwfW(a.Name);
        StoreWToByte(d.Name);
        HighLiteralLessBorrow("\tMovlw low (-" + Dec(H) + ")",
                              "\tMovlw low (-" + Dec(static_cast<int64_t>(H) + 1) + ")", dH);
        return;
      }
      if (kd == DestKind::Byte && Same(d.Name, a.Name)) {
        if (one) {
          EmitDecfF(d.Name);
        } else {
          EmitMovlw(b.Name);
          EmitSubwfF(d.Name);
        }
        return;
      }
      if (one && kd != DestKind::Bit) {
        EmitDecfW(a.Name);
      } else {
        EmitMovlw(b.Name);
        EmitSubwfW(a.Name);
      }
      return gen::StoreWToByteOrBit(kd, d);
    }
    default:  // a bit
      if (kd == DestKind::Word) {
        if (Core() == 12) {
          LoadBitToW(b.Name, b.Bit);
          EmitSubwfW(a.Name);
          StoreWToWord(d.Name);
          EmitSelectBank(dH);
          EmitBtfss("STATUS", 0);
          Plain("\tDecf " + dH + ",F");
          return;
        }
        EmitSetc();
        RegMinusBit(a.Name, b);
        StoreWToByte(d.Name);
        return BorrowIntoClearedHigh(dH);
      }
      if (kd == DestKind::Byte && Core() != 18 && Same(d.Name, a.Name) && gen::SameRegion(b.Name, d.Name)) {
        EmitSelectBank(d.Name);
        EmitBtfsc(b.Name, b.Bit);
        Plain("\tDecf " + d.Name + ",F");
        return;
      }
      RegMinusBit(a.Name, b);
      return gen::StoreWToByteOrBit(kd, d);
  }
}

// Operand 1 a constant (members 16-31; two constants never reach here).
void ConstMinus(int k2, int kd, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const string& c = a.Name;
  SplitConstant(c);
  const string lo = IntegerScratchNames.ConstantLowText, hi = IntegerScratchNames.ConstantHighText;
  const int32_t L = IntegerScratchNames.ConstantLow, H = IntegerScratchNames.ConstantHigh;
  const string dH = kd == DestKind::Word ? HighByteName(d.Name) : string();
  const string below_hi = "\tMovlw " + Dec(static_cast<int64_t>(H) - 1);
  switch (k2) {
    case MemberKind::Byte:
      ConstMinusReg(c, kd == DestKind::Word ? lo : c, b.Name);
      if (kd != DestKind::Word) return gen::StoreWToByteOrBit(kd, d);
      StoreWToByte(d.Name);
      return HighLiteralLessBorrow("\tMovlw " + hi, below_hi, dH);
    case MemberKind::Word:
      ConstMinusReg(c, lo, b.Name);
      if (kd != DestKind::Word) return gen::StoreWToByteOrBit(kd, d);
      StoreWToByte(d.Name);
      {
        const string bH = HighByteName2(b.Name);
        if (Core() == 12) {
          StoreConstToByte(hi, "PP4");
          LoadByteToW(bH);
          EmitBtfss("STATUS", 0);
          Plain("\tIncf\t" + bH + ",W");
          EmitSubwfW("PP4");
        } else {
          LoadByteToW(bH);
          EmitSkpc();
          EmitAddlw("1");
          EmitSublw(hi);
        }
        StoreWToByte(dH);
      }
      return;
    default:  // a bit
      if (kd == DestKind::Bit) return ConstAndBitToBit(ConstantValue(c), b, d);
      if (kd == DestKind::Word) {
        if (Core() == 12) {
          UsePP4();
          StoreConstToByte(c, "PP4");
          LoadBitToW(b.Name, b.Bit);
          EmitSubwfW("PP4");
          StoreWToByte(d.Name);
        } else {
          EmitSetc();
          EmitMovlw(lo);
          EmitBtfscBanked(b.Name, b.Bit);
          EmitAddlw("-1");
          StoreWToWord(d.Name);
        }
        return HighLiteralLessBorrow("\tMovlw " + hi, below_hi, dH);
      }
      EmitMovlw(c);
      EmitBtfscBanked(b.Name, b.Bit);
      if (Core() == 12) {
        Plain("\tMovlw " + Dec(static_cast<int64_t>(L) - 1));
      } else {
        EmitAddlw("-1");
      }
      return gen::StoreWToByteOrBit(kd, d);
  }
}

// W := bit - something, through PP4 on the 12-bit core (member 32's head).
void BitIntoPP4(const OperandRecord& a) {
  UsePP4();
  MoveBitToByte(a.Name, a.Bit, "PP4");
}

// Operand 1 a bit (members 32-47).
void BitMinus(int k2, int kd, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const string dH = kd == DestKind::Word ? HighByteName(d.Name) : string();
  switch (k2) {
    case MemberKind::Byte:
    case MemberKind::Word:
      if (kd == DestKind::Word) {
        BitIntoPP4(a);
        LoadByteToW(b.Name);
        EmitSubwfW("PP4");
        if (k2 == MemberKind::Byte) {
          StoreWToWord(d.Name);
          BorrowIntoHighAfterStore(d.Name, dH);
          return;
        }
        StoreWToByte(d.Name);
        EmitComfW(HighByteName2(b.Name));
        StoreWToByte(dH);
        EmitBtfsc("STATUS", 0);
        Plain("\tIncf\t" + dH + ",F");
        return;
      }
      if (Core() == 12) {
        BitIntoPP4(a);
        LoadByteToW(b.Name);
        EmitSubwfW("PP4");
      } else if (kd == DestKind::Bit) {
        LoadByteToW(b.Name);
        EmitBtfscBanked(a.Name, a.Bit);
        EmitAddlw("1");
      } else {
        EmitComfW(b.Name);
        EmitAddlw("1");
        EmitBtfscBanked(a.Name, a.Bit);
        EmitAddlw("1");
      }
      return gen::StoreWToByteOrBit(kd, d);
    case MemberKind::Num: {
      const string& c = b.Name;
      if (kd == DestKind::Bit) return ConstAndBitToBit(ConstantValue(c), a, d);
      SplitConstant(c);
      const int32_t H = IntegerScratchNames.ConstantHigh;
      if (Core() == 12 || kd == DestKind::Word) {
        BitIntoPP4(a);
        LoadConstToW(c);
        EmitSubwfW("PP4");
      } else {
        EmitMovlw("-" + IntegerScratchNames.ConstantLowText);
        EmitBtfscBanked(a.Name, a.Bit);
        EmitAddlw("1");
      }
      if (kd != DestKind::Word) return gen::StoreWToByteOrBit(kd, d);
      StoreWToByte(d.Name);
      return HighLiteralLessBorrow("\tMovlw low(-(" + Dec(H) + "))",
                                   "\tMovlw low(-(" + Dec(static_cast<int64_t>(H) + 1) + "))", dH);
    }
    default:  // bit minus bit
      if (Core() == 12) {
        BitIntoPP4(a);
        LoadBitToW(b.Name, b.Bit);
        EmitSubwfW("PP4");
        if (kd != DestKind::Word) return gen::StoreWToByteOrBit(kd, d);
        StoreWToWord(d.Name);
        BorrowIntoHighAfterStore(d.Name, dH);
        return;
      }
      if (kd == DestKind::Bit) {
        EmitClrw();
        EmitBtfscBanked(a.Name, a.Bit);
        EmitAddlw("1");
        EmitBtfscBanked(b.Name, b.Bit);
        EmitXorlw("1");
        EmitSelectBank(d.Name);
        EmitSkpnz();
        EmitBcf(d.Name, d.Bit);
        EmitSkpz();
        EmitBsf(d.Name, d.Bit);
        return;
      }
      if (kd == DestKind::Word) EmitSetc();
      EmitClrw();
      EmitBtfscBanked(a.Name, a.Bit);
      EmitMovlw("1");
      EmitBtfscBanked(b.Name, b.Bit);
      EmitAddlw("-1");
      if (kd != DestKind::Word) return gen::StoreWToByteOrBit(kd, d);
      StoreWToByte(d.Name);
      return BorrowIntoClearedHigh(dH);
  }
}

// Operand 1 a word (members 48-63); only word destinations touch aH.
void WordMinus(int k2, int kd, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  if (kd != DestKind::Word) {
    switch (k2) {
      case MemberKind::Num:
        if (ConstantValue(b.Name) == 1 && kd != DestKind::Bit) {
          EmitDecfW(a.Name);
        } else {
          EmitMovlw(b.Name);
          EmitSubwfW(a.Name);
        }
        break;
      case MemberKind::Bit: RegMinusBit(a.Name, b); break;
      default: RegMinusReg(a.Name, b.Name); break;
    }
    return gen::StoreWToByteOrBit(kd, d);
  }
  const string dH = HighByteName(d.Name);
  const string aH = HighByteName2(a.Name);
  const bool same = Same(d.Name, a.Name);
  if (k2 == MemberKind::Num) {
    SplitConstant(b.Name);
    const string lo = IntegerScratchNames.ConstantLowText, hi = IntegerScratchNames.ConstantHighText;
    EmitMovlw(lo);
    if (same) {
      EmitSubwfF(d.Name);
      HighPlusBorrow(hi, true, IntegerScratchNames.ConstantHigh);
      EmitSubwfF(dH);
      return;
    }
    EmitSubwfW(a.Name);
    StoreWToByte(d.Name);
    HighPlusBorrow(hi, true, IntegerScratchNames.ConstantHigh);
    EmitSubwfW(aH);
    StoreWToByte(dH);
    return;
  }
  if (k2 == MemberKind::Word) {
    const string bH = b.Name + "H";
    LoadByteToW(b.Name);
    if (same) {
      EmitSubwfF(d.Name);
      HighPlusBorrow(bH, false, 0);
      EmitSubwfF(dH);
      return;
    }
    EmitSubwfW(a.Name);
    StoreWToByte(d.Name);
    HighPlusBorrow(bH, false, 0);
    EmitSubwfW(aH);
    StoreWToByte(dH);
    return;
  }
  // A byte or a bit from a word: the borrow comes off the high byte.
  if (k2 == MemberKind::Bit) {
    LoadBitToW(b.Name, b.Bit);
  } else {
    LoadByteToW(b.Name);
  }
  if (same) {
    EmitSubwfF(d.Name);
    EmitSelectBank(dH);
    EmitSkpc();
    Plain("\tDecf " + dH + ",F");
    return;
  }
  EmitSubwfW(a.Name);
  StoreWToByte(d.Name);
  LoadByteToW(aH);
  EmitSkpc();
  if (Core() == 12) {
    Plain("\tDecf " + aH + ",W");
  } else {
    EmitAddlw("-1");
  }
  StoreWToByte(dH);
}

}  // namespace

void GenSubtract(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const gen::Kinds k = gen::KindsOf(m);
  switch (k.k1) {
    case MemberKind::Byte: return ByteMinus(k.k2, k.kd, a, b, d);
    case MemberKind::Num: return ConstMinus(k.k2, k.kd, a, b, d);
    case MemberKind::Bit: return BitMinus(k.k2, k.kd, a, b, d);
    default: return WordMinus(k.k2, k.kd, a, b, d);
  }
}
