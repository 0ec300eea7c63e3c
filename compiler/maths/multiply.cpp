// The multiplication families: `*` (the low word of the 32-bit product),
// `**` (its high word) and `*/` (its middle word). All three call the one
// routine m@py in general (two constants are folded by the dispatcher); a product
// with a bit is the other operand or 0 and is written inline, `*` has short
// forms for a few constant factors, and on the 16-bit core a byte product
// uses the hardware multiplier unless the program divides in 32 bits.
#include <string>

#include "compiler/maths/generator_helpers.h"

namespace {

using gen::Core;
using gen::Same;
using std::string;

enum class View { Low, High, Middle };

// ---------------------------------------------------------------------------
// The library form.

// Where the result of m@py is taken from, by view.
void TakeProduct(View view, int kd, const OperandRecord& d, const string& dH) {
  if (view == View::Low && Core() != 12) {
    if (kd == DestKind::Word) return StoreWToWordCopyHigh("PP2", d.Name);
    return gen::StoreWToByteOrBit(kd, d);  // the low byte is in W
  }
  const string low = view == View::Low ? "PP2" : view == View::High ? "PP0" : "PP2H";
  switch (kd) {
    case DestKind::Wreg: LoadByteToW(low); break;
    case DestKind::Byte: MoveByteToByte(low, d.Name); break;
    case DestKind::Bit: MoveByteToBit(low, d.Name, d.Bit); break;
    default:
      if (view == View::Middle) {
        // A destination of PP0 itself (MIN and MAX take their operand
        // there) gets its high byte first, before PP0 is overwritten.
        if (Same(d.Name, "PP0")) {
          MoveByteToByte("PP0", dH);
          MoveByteToByte("PP2H", d.Name);
        } else {
          MoveByteToByte("PP2H", d.Name);
          MoveByteToByte("PP0", dH);
        }
      } else {
        MoveWordToWord(low, d.Name);
      }
  }
}

void LibraryForm(View view, int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const gen::Kinds k = gen::KindsOf(m);
  gen::Declare({"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3", "PP3H"});
  DeclareSystemVariable(Core() == 12 ? "PP4" : "PP6H");
  LibraryRequestFlags.m_py = 1;
  const string dH = k.kd == DestKind::Word ? HighByteName(d.Name) : string();
  // A constant times a byte into W, a byte or a word takes the byte as the
  // first factor.
  const bool byte_first = view == View::Low && (m == 16 || m == 17 || m == 19);
  if (byte_first) {
    gen::OperandToWord(k.k2, b, "PP3");
    gen::OperandToWord(k.k1, a, "PP1");
  } else {
    gen::OperandToWord(k.k1, a, "PP3");
    gen::OperandToWord(k.k2, b, "PP1");
  }
  EmitCallLabel("m@py");
  TakeProduct(view, k.kd, d, dH);
}

// ---------------------------------------------------------------------------
// The short forms of `*` for a constant factor. X is the other operand.

void ShiftSteps(const string& d, int count) {
  for (int i = 0; i < count; ++i) {
    EmitClrc();
    EmitRlfF(d);
  }
}

// Byte X times v into the byte d (members 5 and 17).
bool ConstTimesByteToByte(int m, int32_t v, const string& x, const string& d) {
  const bool same = Same(d, x);
  switch (v) {
    case 0: StoreConstToByte("0", d); return true;
    case 1:
      if (m == 17) {
        MoveByteToByte(same ? d : x, d);
      } else {
        EmitMovfw(same ? d : x);
        EmitMovwf(d);
      }
      return true;
    case 2:
      EmitClrc();
      if (same) {
        EmitRlfF(d);
      } else {
        EmitRlfW(x);
        StoreWToByte(d);
      }
      return true;
    case 4:
    case 8:
      if (!same) {
        EmitMovfw(x);
        EmitMovwf(d);
      }
      ShiftSteps(d, v == 4 ? 2 : 3);
      return true;
    default: return false;
  }
}

// Word X times v into the byte d (members 29 and 53).
bool ConstTimesWordToByte(int m, int32_t v, const string& x, const string& d) {
  switch (v) {
    case 0:
      if (m == 29) StoreConstToByte("0", d); else EmitClrf(d);
      return true;
    case 1:
      if (m == 29) {
        MoveWordToByte(x, d);
      } else {
        LoadByteToW(x);
        StoreWToByte(d);
      }
      return true;
    case 2:
      EmitClrc();
      EmitRlfW(x);
      StoreWToByte(d);
      return true;
    case 4:
    case 8:
      MoveWordToByte(x, d);
      ShiftSteps(d, v == 4 ? 2 : 3);
      return true;
    default: return false;
  }
}

// Byte X times v into the word d (members 7 and 19).
bool ConstTimesByteToWord(int32_t v, const string& x, const string& d) {
  const string dH = HighByteName(d);
  switch (v) {
    case 0: StoreConstToWord("0", d); return true;
    case 1: MoveByteToWord(x, d); return true;
    case 2:
      EmitClrc();
      EmitRlfW(x);
      StoreWToByte(d);
      EmitClrf(dH);
      EmitRlfF(dH);
      return true;
    case 4:
      EmitMovfw(x);
      EmitMovwf(d);
      EmitClrf(dH);
      EmitClrc();
      for (int i = 0; i < 2; ++i) {
        EmitRlfF(d);
        EmitRlfF(dH);
      }
      return true;
    default: return false;
  }
}

// Word X times 2 into the word d (members 31 and 55).
bool ConstTimesWordToWord(int32_t v, const string& x, const string& d) {
  if (v != 2) return false;
  const string dH = HighByteName(d), xH = HighByteName2(x);
  EmitClrc();
  if (Same(d, x)) {
    EmitRlfF(d);
    EmitRlfF(dH);
    return true;
  }
  EmitRlfW(x);
  StoreWToByte(d);
  EmitRlfW(xH);
  StoreWToByte(dH);
  return true;
}

// X times v into W (members 4, 16, 28, 52).
bool ConstTimesToW(bool x_word, int32_t v, const string& x) {
  switch (v) {
    case 0: EmitClrw(); return true;
    case 1:
      if (x_word) LoadByteToW(x); else EmitMovfw(x);
      return true;
    case 2:
      EmitClrc();
      EmitRlfW(x);
      return true;
    default: return false;
  }
}

// The constant forms of `*`; false when the member and value have none.
bool ConstantForm(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const gen::Kinds k = gen::KindsOf(m);
  if (k.k1 != MemberKind::Num && k.k2 != MemberKind::Num) return false;
  const bool const_first = k.k1 == MemberKind::Num;
  const OperandRecord& x = const_first ? b : a;
  const int xk = const_first ? k.k2 : k.k1;
  if (xk != MemberKind::Byte && xk != MemberKind::Word) return false;
  const int32_t v = ConstantValue(const_first ? a.Name : b.Name);
  const bool x_word = xk == MemberKind::Word;
  switch (k.kd) {
    case DestKind::Wreg: return ConstTimesToW(x_word, v, x.Name);
    case DestKind::Byte:
      return x_word ? ConstTimesWordToByte(m, v, x.Name, d.Name) : ConstTimesByteToByte(m, v, x.Name, d.Name);
    case DestKind::Bit:
      if (x_word || v != 1) return false;
      MoveByteToBit(x.Name, d.Name, d.Bit);
      return true;
    default:
      return x_word ? ConstTimesWordToWord(v, x.Name, d.Name) : ConstTimesByteToWord(v, x.Name, d.Name);
  }
}

// ---------------------------------------------------------------------------
// Products with a bit operand.

// W := V, or 0 when the bit is 0.
void OtherOrZero(int vk, const OperandRecord& v, const OperandRecord& s) {
  if (vk == MemberKind::Num) LoadConstToW(v.Name); else LoadByteToW(v.Name);
  EmitBtfssBanked(s.Name, s.Bit);
  EmitClrw();
}

// Two bits: both must be 1.
void BitTimesBit(const OperandRecord& s1, const OperandRecord& s2, const OperandRecord& d, int kd) {
  if (kd == DestKind::Bit) {
    EmitClrz();
    EmitBtfssBanked(s1.Name, s1.Bit);
    EmitSetz();
    EmitBtfssBanked(s2.Name, s2.Bit);
    EmitSetz();
    EmitSelectBank(d.Name);
    EmitSkpnz();
    EmitBcf(d.Name, d.Bit);
    EmitSkpz();
    EmitBsf(d.Name, d.Bit);
    return;
  }
  EmitMovlw("1");
  EmitBtfssBanked(s1.Name, s1.Bit);
  EmitClrw();
  EmitBtfssBanked(s2.Name, s2.Bit);
  EmitClrw();
  gen::StoreWByKind(kd, d);
}

// `*` with a bit operand: the other operand V or 0.
void MultiplyByBit(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const gen::Kinds k = gen::KindsOf(m);
  if (k.k1 == MemberKind::Bit && k.k2 == MemberKind::Bit) return BitTimesBit(a, b, d, k.kd);
  const bool bit_first = k.k1 == MemberKind::Bit;
  const OperandRecord& s = bit_first ? a : b;
  const OperandRecord& v = bit_first ? b : a;
  const int vk = bit_first ? k.k2 : k.k1;
  if (vk == MemberKind::Num && k.kd == DestKind::Bit) {
    if (ConstantValue(v.Name) & 1) return MoveBitToBit(s.Name, s.Bit, d.Name, d.Bit);
    return EmitBcfBanked(d.Name, d.Bit);
  }
  if (k.kd == DestKind::Word && (vk == MemberKind::Num || vk == MemberKind::Word)) {
    const string dH = HighByteName(d.Name);
    string low = v.Name, high;
    if (vk == MemberKind::Num) {
      SplitConstant(v.Name);
      low = IntegerScratchNames.ConstantLowText;
      high = IntegerScratchNames.ConstantHighText;
    } else {
      high = HighByteName2(v.Name);
    }
    // Each byte tests the bit; the byte that holds it (W = 300 * W.1) is
    // written last.
    const bool bit_in_low = Same(s.Name, d.Name);
    for (const bool high_byte : {bit_in_low, !bit_in_low}) {
      const string& part = high_byte ? high : low;
      if (vk == MemberKind::Num) LoadConstToW(part); else EmitMovfw(part);
      EmitBtfssBanked(s.Name, s.Bit);
      EmitClrw();
      EmitMovwf(high_byte ? dH : d.Name);
    }
    return;
  }
  OtherOrZero(vk, v, s);
  if (m == 25) return EmitMovwf(d.Name);
  gen::StoreWByKind(k.kd, d);
}

// `*/` with a bit operand: the middle word is 0, the constant / 256 or the
// word's high byte when the bit is 1.
void MiddleByBit(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const gen::Kinds k = gen::KindsOf(m);
  const bool bit_first = k.k1 == MemberKind::Bit;
  const OperandRecord& s = bit_first ? a : b;
  const OperandRecord& v = bit_first ? b : a;
  const int vk = bit_first ? k.k2 : k.k1;
  if (vk == MemberKind::Byte || vk == MemberKind::Bit) {
    switch (k.kd) {
      case DestKind::Wreg: EmitClrw(); break;
      case DestKind::Byte: EmitClrf(d.Name); break;
      case DestKind::Bit: EmitBcfBanked(d.Name, d.Bit); break;
      default: StoreConstToWord("0", d.Name); break;
    }
    return;
  }
  if (vk == MemberKind::Num) {
    const int32_t t = ConstantValue(v.Name) / 256;
    if (k.kd == DestKind::Bit) {
      if (t & 1) return MoveBitToBit(s.Name, s.Bit, d.Name, d.Bit);
      return EmitBcfBanked(d.Name, d.Bit);
    }
    EmitMovlw(gen::Dec(t));
  } else {
    const string vH = HighByteName2(v.Name);
    EmitMovfw(vH);
  }
  EmitBtfssBanked(s.Name, s.Bit);
  EmitClrw();
  switch (k.kd) {
    case DestKind::Wreg: break;
    case DestKind::Byte: EmitMovwf(d.Name); break;
    case DestKind::Bit: StoreWToBit(d.Name, d.Bit); break;
    default: StoreWToWord(d.Name); break;
  }
}

// ---------------------------------------------------------------------------

bool HasBit(const gen::Kinds& k) { return k.k1 == MemberKind::Bit || k.k2 == MemberKind::Bit; }

void GenProduct(View view, int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const gen::Kinds k = gen::KindsOf(m);
  if (HasBit(k)) {
    if (view == View::Low) return MultiplyByBit(m, a, b, d);
    if (view == View::Middle) return MiddleByBit(m, a, b, d);
    return ReportError(ErrorKind::ExpressionNotSupported, OperatorWord(OperatorCode::MultiplyHigh));
  }
  if (view == View::Low) {
    const bool hardware = m >= 1 && m <= 3 && Core() == 18 && LibraryRequestFlags.dv_32 == 0 &&
                          LibraryRequestFlags.dv_32w == 0;
    if (hardware) {
      LoadByteToW(a.Name);
      EmitMulwf(b.Name);
      if (m == 1) MoveByteToByte("PRODL", d.Name);
      if (m == 2) MoveByteToBit("PRODL", d.Name, d.Bit);
      if (m == 3) {
        // The devices name the product's bytes PRODL and PRODH; there is no
        // register named for the whole word.
        MoveByteToByte("PRODL", d.Name);
        MoveByteToByte("PRODH", HighByteName(d.Name));
      }
      return;
    }
    if (ConstantForm(m, a, b, d)) return;
  }
  LibraryForm(view, m, a, b, d);
}

}  // namespace

void GenMultiply(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  GenProduct(View::Low, m, a, b, d);
}
void GenMultiplyHigh(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  GenProduct(View::High, m, a, b, d);
}
void GenMultiplyMiddle(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  GenProduct(View::Middle, m, a, b, d);
}
