// The shift families `<<` and `>>`: logical shifts of an unsigned 16-bit
// value, in general through the routines l@sh and r@sh (value in PP0:PP0H,
// count in W). Small constant counts are written as rotates through the
// cleared carry, `>> 4` of a byte as a nibble swap, a right shift into a bit
// as the copy of one bit, and a left shift by a constant count into a bit
// only clears it (bit 0 of a value shifted left by one place or more is 0).
#include <string>

#include "compiler/maths/generator_helpers.h"

namespace {

using gen::Core;
using gen::Same;
using std::string;

// A word count into W. The routine takes one byte; any count of 16 or more
// shifts every bit out, so a count with a high byte reaches it as 255.
void WordCountToW(const string& count) {
  LoadByteToW(HighByteName2(count));
  EmitBtfss("STATUS", 2);
  EmitMovlw("255");
  EmitIorwfW(count);
}

void LibraryForm(bool left, int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const gen::Kinds k = gen::KindsOf(m);
  gen::Declare({"PP0", "PP0H"});
  if (Core() == 12) DeclareSystemVariable("PP2");
  (left ? LibraryRequestFlags.l_sh : LibraryRequestFlags.r_sh) = 1;
  gen::OperandToWord(k.k1, a, "PP0");
  switch (k.k2) {
    case MemberKind::Byte: LoadByteToW(b.Name); break;
    case MemberKind::Num: LoadConstToW(b.Name); break;
    default: WordCountToW(b.Name); break;
  }
  EmitCallLabel(left ? "l@sh" : "r@sh");
  if (Core() != 12) {
    if (k.kd == DestKind::Word) return StoreWToWordCopyHigh("PP0", d.Name);
    return gen::StoreWToByteOrBit(k.kd, d);  // the low byte is in W
  }
  switch (k.kd) {
    case DestKind::Wreg: LoadByteToW("PP0"); break;
    case DestKind::Byte: MoveByteToByte("PP0", d.Name); break;
    case DestKind::Bit: MoveByteToBit("PP0", d.Name, d.Bit); break;
    default: MoveWordToWord("PP0", d.Name); break;
  }
}

// One rotate instruction of the shift's direction.
void RotateW(bool left, const string& r) { if (left) EmitRlfW(r); else EmitRrfW(r); }
void RotateF(bool left, const string& r) { if (left) EmitRlfF(r); else EmitRrfF(r); }

// A whole word rotated in place by one place: low byte first to the left,
// high byte first to the right, so the carry crosses between them.
void RotateWordInPlace(bool left, const string& d, const string& dH) {
  EmitClrc();
  RotateF(left, left ? d : dH);
  RotateF(left, left ? dH : d);
}

// The inline forms for a constant count k; false where the member and count
// have none.
bool InlineForm(bool left, int m, int32_t k, const OperandRecord& a, const OperandRecord& d) {
  const bool same = Same(d.Name, a.Name);
  switch (m) {
    case 4:  // a byte into W
      if (k == 1) {
        EmitClrc();
        RotateW(left, a.Name);
        return true;
      }
      if (!left && k == 4) {
        EmitSwapfW(a.Name);
        EmitAndlw("15");
        return true;
      }
      return false;
    case 5:  // a byte into a byte
      if (k == 1) {
        EmitClrc();
        if (same) {
          RotateF(left, d.Name);
        } else {
          RotateW(left, a.Name);
          StoreWToByte(d.Name);
        }
        return true;
      }
      if (k == 2) {
        if (!same) MoveByteToByte(a.Name, d.Name);
        for (int i = 0; i < 2; ++i) {
          EmitClrc();
          RotateF(left, d.Name);
        }
        return true;
      }
      if (!left && k == 4) {
        EmitSwapfW(same ? d.Name : a.Name);
        EmitAndlw("15");
        EmitMovwf(d.Name);
        return true;
      }
      return false;
    case 7:  // a byte into a word
      if (k != 1) return false;
      EmitClrc();
      RotateW(left, a.Name);
      StoreWToWord(d.Name);
      if (left) EmitRlfF(HighByteName(d.Name));
      return true;
    case 52:  // a word into W or a byte
    case 53:
      if (k != 1) return false;
      EmitClrc();
      if (!left) EmitRrfW(HighByteName2(a.Name));
      RotateW(left, a.Name);
      if (m == 53) StoreWToByte(d.Name);
      return true;
    case 55: {  // a word into a word
      const string dH = HighByteName(d.Name), aH = HighByteName2(a.Name);
      if (same && (k == 1 || k == 2)) {
        for (int i = 0; i < k; ++i) RotateWordInPlace(left, d.Name, dH);
        return true;
      }
      if (k != 1) return false;
      EmitClrc();
      const string first = left ? a.Name : aH, first_d = left ? d.Name : dH;
      const string second = left ? aH : a.Name, second_d = left ? dH : d.Name;
      RotateW(left, first);
      StoreWToByte(first_d);
      RotateW(left, second);
      StoreWToByte(second_d);
      return true;
    }
    default: return false;
  }
}

// `>>` of a byte or a word by a constant into a bit: one bit of the value.
// A count past the value's width names no bit; the result is 0 then.
void RightShiftToBit(int m, int32_t k, const OperandRecord& a, const OperandRecord& d) {
  const int width = m == 54 ? 16 : 8;
  if (k < 0 || k >= width) return EmitBcfBanked(d.Name, d.Bit);
  if (k < 8) return MoveBitToBit(a.Name, k, d.Name, d.Bit);
  MoveBitToBit(HighByteName2(a.Name), k - 8, d.Name, d.Bit);
}

void GenShift(bool left, int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const gen::Kinds k = gen::KindsOf(m);
  if (k.k1 == MemberKind::Bit || k.k2 == MemberKind::Bit) {
    ReportError(ErrorKind::ExpressionNotSupported,
                OperatorWord(left ? OperatorCode::ShiftLeft : OperatorCode::ShiftRight));
    return;
  }
  if (left && k.kd == DestKind::Bit && k.k2 == MemberKind::Num) {
    // A count of 0 leaves bit 0 of the value. A count held in a variable
    // may be 0 as well: the routine decides then.
    if (ConstantValue(b.Name) != 0) return EmitBcfBanked(d.Name, d.Bit);
    if (k.k1 == MemberKind::Byte) return MoveByteToBit(a.Name, d.Name, d.Bit);
    return MoveWordToBit(a.Name, d.Name, d.Bit);
  }
  if (k.k2 == MemberKind::Num && k.k1 != MemberKind::Num) {
    const int32_t count = ConstantValue(b.Name);
    if (!left && k.kd == DestKind::Bit) return RightShiftToBit(m, count, a, d);
    // A 16-bit value shifted by 16 places or more is 0.
    if (count < 0 || count >= 16) return gen::StoreFolded(0, k.kd, d);
    if (InlineForm(left, m, count, a, d)) return;
  }
  LibraryForm(left, m, a, b, d);
}

}  // namespace

void GenShiftLeft(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  GenShift(true, m, a, b, d);
}
void GenShiftRight(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  GenShift(false, m, a, b, d);
}
