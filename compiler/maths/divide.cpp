// The division and modulus families. Both call the one routine d@vd, which
// leaves the quotient in PP0:PP0H and the remainder in PP2:PP2H; a division
// by the constant 2 is written as right rotates (two constants are folded by
// the dispatcher). A bit divisor (and for the modulus a bit dividend) is
// refused by the dispatcher before a member is reached.
#include <string>

#include "compiler/maths/generator_helpers.h"

namespace {

using gen::Core;
using std::string;

// Where the result of d@vd is taken from.
void TakeResult(bool remainder, int kd, const OperandRecord& d) {
  if (!remainder && Core() != 12) {
    if (kd == DestKind::Word) return StoreWToWordCopyHigh("PP0", d.Name);
    return gen::StoreWToByteOrBit(kd, d);  // the quotient's low byte is in W
  }
  const string r = remainder ? "PP2" : "PP0";
  switch (kd) {
    case DestKind::Wreg: LoadByteToW(r); break;
    case DestKind::Byte: MoveByteToByte(r, d.Name); break;
    case DestKind::Bit: MoveByteToBit(r, d.Name, d.Bit); break;
    default: MoveWordToWord(r, d.Name); break;
  }
}

void LibraryForm(bool remainder, int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const gen::Kinds k = gen::KindsOf(m);
  gen::Declare({"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3"});
  LibraryRequestFlags.d_vd = 1;
  gen::OperandToWord(k.k1, a, "PP0");
  gen::OperandToWord(k.k2, b, "PP1");
  EmitCallLabel("d@vd");
  TakeResult(remainder, k.kd, d);
}

// A byte or word divided by 2 into W, a byte or a word; false for the other
// members, which have no such form.
bool HalfForm(int m, const OperandRecord& a, const OperandRecord& d) {
  const bool same = gen::Same(d.Name, a.Name);
  switch (m) {
    case 4:
      EmitClrc();
      EmitRrfW(a.Name);
      return true;
    case 5:
      EmitClrc();
      if (same) {
        EmitRrfF(d.Name);
      } else {
        EmitRrfW(a.Name);
        StoreWToByte(d.Name);
      }
      return true;
    case 7:
      EmitClrc();
      EmitRrfW(a.Name);
      StoreWToWord(d.Name);
      return true;
    case 52:
    case 53:
      // The carry only enters the discarded high byte; bit 0 of aH becomes
      // bit 7 of the result.
      EmitRrfW(HighByteName2(a.Name));
      EmitRrfW(a.Name);
      if (m == 53) StoreWToByte(d.Name);
      return true;
    case 55: {
      const string dH = HighByteName(d.Name), aH = HighByteName2(a.Name);
      EmitClrc();
      if (same) {
        EmitRrfF(dH);
        EmitRrfF(d.Name);
      } else {
        EmitRrfW(aH);
        StoreWToByte(dH);
        EmitRrfW(a.Name);
        StoreWToByte(d.Name);
      }
      return true;
    }
    default: return false;
  }
}

void GenQuotient(bool remainder, int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  const gen::Kinds k = gen::KindsOf(m);
  const bool bit_refused = k.k2 == MemberKind::Bit || (remainder && k.k1 == MemberKind::Bit);
  if (bit_refused) {
    ReportError(ErrorKind::ExpressionNotSupported,
                OperatorWord(remainder ? OperatorCode::Modulus : OperatorCode::Divide));
    return;
  }
  if (!remainder && k.k2 == MemberKind::Num && ConstantValue(b.Name) == 2 && HalfForm(m, a, d)) return;
  LibraryForm(remainder, m, a, b, d);
}

}  // namespace

void GenDivide(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  GenQuotient(false, m, a, b, d);
}
void GenModulus(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  GenQuotient(true, m, a, b, d);
}
