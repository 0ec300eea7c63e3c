// The AND, OR and XOR families: 64 members each, written inline. The three
// share one frame and differ in the instruction; they part ways where a bit
// operand or a bit destination is involved (AND masks with the bit, OR and
// XOR set or flip bit 0) and where a narrower operand meets a word
// destination (AND clears the high byte, OR and XOR carry the other high
// byte through). As in the addition family, a member whose operand-1 kind
// is greater than its operand-2 kind is written by its mirror; the few rows
// where a mirror differs are told apart by `mirrored`.
#include <string>
#include <utility>

#include "compiler/maths/generator_helpers.h"

namespace {

using gen::Same;
using std::string;

enum class Op { And, Or, Xor };

struct LogicInstr {
  void (*wf_w)(const string&);
  void (*wf_f)(const string&);
  void (*lw)(const string&);
};
constexpr LogicInstr kInstr[3] = {
    {EmitAndwfW, EmitAndwfF, EmitAndlw},
    {EmitIorwfW, EmitIorwfF, EmitIorlw},
    {EmitXorwfW, EmitXorwfF, EmitXorlw},
};

struct Ctx {
  Op op;
  const LogicInstr& in;
  bool mirrored;
};

string Bit0Text(const string& c) { return (ConstantValue(c) & 1) ? "1" : "0"; }
bool Odd(const string& c) { return (ConstantValue(c) & 1) != 0; }

// The destination bit becomes 1 when the last Z-setting instruction left W
// non-zero (or, inverted, when it left W zero).
void ZStore(const OperandRecord& d, bool inverse = false) {
  EmitSelectBank(d.Name);
  EmitSkpnz();
  if (inverse) EmitBsf(d.Name, d.Bit); else EmitBcf(d.Name, d.Bit);
  EmitSkpz();
  if (inverse) EmitBcf(d.Name, d.Bit); else EmitBsf(d.Name, d.Bit);
}

// Stores W into a word destination: AND of a byte-wide value clears the high
// byte; OR and XOR write the low byte and then the other operand's high part
// (`carry_high`, run after the low store).
template <typename HighPart>
void StoreWordResult(const Ctx& x, const OperandRecord& d, HighPart carry_high) {
  if (x.op == Op::And) {
    StoreWToWord(d.Name);
    return;
  }
  StoreWToByte(d.Name);
  carry_high();
}

// Two registers (byte and byte, byte and word, word and word; members 0-3,
// 12-15, 60-63 and the mirrors 48-51).
void RegReg(const Ctx& x, bool a_word, bool b_word, const OperandRecord& a, const OperandRecord& b,
            const OperandRecord& d, int kd) {
  if (kd == DestKind::Word && b_word) {
    const string dH = HighByteName(d.Name);
    if (a_word) {  // word and word
      const bool da = Same(d.Name, a.Name), db = Same(d.Name, b.Name);
      if (da || db) {
        const OperandRecord& other = da ? b : a;
        LoadByteToW(other.Name);
        x.in.wf_f(d.Name);
        LoadByteToW(other.Name + "H");
        x.in.wf_f(dH);
        return;
      }
      LoadByteToW(a.Name);
      x.in.wf_w(b.Name);
      StoreWToByte(d.Name);
      LoadByteToW(a.Name + "H");
      x.in.wf_w(b.Name + "H");
      StoreWToByte(dH);
      return;
    }
    // a byte and the word b
    LoadByteToW(a.Name);
    if (Same(d.Name, b.Name)) {
      x.in.wf_f(d.Name);
      if (x.op == Op::And) EmitClrf(dH);
      return;
    }
    x.in.wf_w(b.Name);
    StoreWordResult(x, d, [&] { MoveByteToByte(HighByteName2(b.Name), dH); });
    return;
  }
  if (kd == DestKind::Byte && !a_word) {
    if (Same(d.Name, a.Name)) {
      LoadByteToW(b.Name);
      x.in.wf_f(a.Name);
      return;
    }
    if (!b_word && Same(d.Name, b.Name)) {
      LoadByteToW(a.Name);
      x.in.wf_f(b.Name);
      return;
    }
  }
  LoadByteToW(a.Name);
  x.in.wf_w(b.Name);
  gen::StoreWByKind(kd, d);
}

// A register and a constant (members 4-7, 28-31 and the mirrors 16-19,
// 52-55). `r_word`: the register is a word.
void RegConst(const Ctx& x, bool r_word, const OperandRecord& r, const string& c, const OperandRecord& d,
              int kd) {
  switch (kd) {
    case DestKind::Bit:
      if (x.op == Op::And) {
        EmitMovlw(Bit0Text(c));
        EmitAndwfW(r.Name);
        return ZStore(d);
      }
      if (!Odd(c)) {
        if (r_word) MoveWordToBit(r.Name, d.Name, d.Bit); else MoveByteToBit(r.Name, d.Name, d.Bit);
        return;
      }
      // OR of an odd constant with a word sets the bit outright (member 30).
      if (x.op == Op::Or && r_word && !x.mirrored) return EmitBsfBanked(d.Name, d.Bit);
      LoadByteToW(r.Name);
      x.in.lw(c);
      StoreWToBit(d.Name, d.Bit);
      return;
    case DestKind::Word: {
      SplitConstant(c);
      const string lo = IntegerScratchNames.ConstantLowText, hi = IntegerScratchNames.ConstantHighText;
      const string dH = HighByteName(d.Name);
      EmitMovlw(lo);
      if (!r_word) {
        x.in.wf_w(r.Name);
        StoreWordResult(x, d, [&] { EmitMovlwMovwf(hi, dH); });
        return;
      }
      if (Same(d.Name, r.Name)) {
        x.in.wf_f(d.Name);
        EmitMovlw(hi);
        x.in.wf_f(dH);
        return;
      }
      x.in.wf_w(r.Name);
      StoreWToByte(d.Name);
      EmitMovlw(hi);
      x.in.wf_w(HighByteName2(r.Name));
      StoreWToByte(dH);
      return;
    }
    default:
      EmitMovlw(c);
      if (kd == DestKind::Byte && !r_word && Same(d.Name, r.Name)) {
        x.in.wf_f(r.Name);
        return;
      }
      x.in.wf_w(r.Name);
      gen::StoreWToByteOrBit(kd, d);
  }
}

// W := register combined with a bit: AND keeps bit 0 of the register when
// the bit is 1 and clears W otherwise; OR and XOR set or flip bit 0.
void RegBitToW(const Ctx& x, const string& r, const OperandRecord& s) {
  LoadByteToW(r);
  if (x.op == Op::And) {
    EmitAndlw("1");
    EmitBtfssBanked(s.Name, s.Bit);
    EmitClrw();
  } else {
    EmitBtfscBanked(s.Name, s.Bit);
    x.in.lw("1");
  }
}

// A register and a bit (members 8-11, 44-47 and the mirrors 32-35, 56-59).
void RegBit(const Ctx& x, bool r_word, const OperandRecord& r, const OperandRecord& s, const OperandRecord& d,
            int kd) {
  const bool in_place = Same(d.Name, r.Name) && gen::SameRegion(s.Name, d.Name);
  if (kd == DestKind::Byte && !r_word && in_place) {
    if (x.op == Op::And) {
      EmitClrw();
      EmitBtfscBanked(s.Name, s.Bit);
      EmitMovlw("1");
    } else {
      EmitMovlw("1");
      EmitBtfscBanked(s.Name, s.Bit);
    }
    x.in.wf_f(d.Name);
    return;
  }
  if (kd == DestKind::Bit) {
    // Byte and bit (member 10) stores bit 0 of W; every other row masks
    // the register to bit 0 and stores by the zero flag.
    if (x.op != Op::And && !r_word && !x.mirrored) {
      RegBitToW(x, r.Name, s);
      return StoreWToBit(d.Name, d.Bit);
    }
    LoadByteToW(r.Name);
    EmitAndlw("1");
    if (x.op == Op::And) {
      EmitBtfssBanked(s.Name, s.Bit);
      EmitClrw();
    } else {
      EmitBtfscBanked(s.Name, s.Bit);
      x.in.lw("1");
    }
    return ZStore(d);
  }
  if (kd == DestKind::Word && r_word) {
    const string dH = HighByteName(d.Name);
    if (x.op == Op::And) {
      EmitClrw();
      EmitBtfscBanked(s.Name, s.Bit);
      EmitMovlw("1");
      if (Same(d.Name, r.Name)) {
        EmitAndwfF(d.Name);
        EmitClrf(dH);
        return;
      }
      EmitAndwfW(r.Name);
      StoreWToWord(d.Name);
      return;
    }
    if (in_place) {
      EmitMovlw("1");
      EmitBtfscBanked(s.Name, s.Bit);
      x.in.wf_f(d.Name);
      return;
    }
    LoadByteToW(r.Name);
    EmitBtfscBanked(s.Name, s.Bit);
    x.in.lw("1");
    StoreWToByte(d.Name);
    MoveByteToByte(HighByteName2(r.Name), dH);
    return;
  }
  RegBitToW(x, r.Name, s);
  gen::StoreWByKind(kd, d);
}

// A constant and a bit (members 24-27 and the mirrors 36-39).
void ConstBit(const Ctx& x, const string& c, const OperandRecord& s, const OperandRecord& d, int kd) {
  if (kd == DestKind::Bit) {
    if (!Odd(c)) {
      if (x.op == Op::And) return EmitBcfBanked(d.Name, d.Bit);
      return MoveBitToBit(s.Name, s.Bit, d.Name, d.Bit);
    }
    if (x.op == Op::And) return MoveBitToBit(s.Name, s.Bit, d.Name, d.Bit);
    if (x.op == Op::Or) return EmitBsfBanked(d.Name, d.Bit);
    EmitClrw();
    EmitBtfscBanked(s.Name, s.Bit);
    EmitMovlw("1");
    EmitXorlw(Bit0Text(c));
    return ZStore(d);
  }
  if (x.op == Op::And) {
    EmitMovlw(Bit0Text(c));
    EmitBtfssBanked(s.Name, s.Bit);
    EmitClrw();
    return gen::StoreWByKind(kd, d);
  }
  string hi;
  if (kd == DestKind::Word) {
    SplitConstant(c);
    hi = IntegerScratchNames.ConstantHighText;
    EmitMovlw(IntegerScratchNames.ConstantLowText);
  } else {
    EmitMovlw(c);
  }
  EmitBtfscBanked(s.Name, s.Bit);
  x.in.lw("1");
  if (kd != DestKind::Word) return gen::StoreWToByteOrBit(kd, d);
  StoreWToByte(d.Name);
  EmitMovlwMovwf(hi, HighByteName(d.Name));
}

// Two bits (members 40-43).
void BitBit(const Ctx& x, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d, int kd) {
  if (kd == DestKind::Bit && gen::Core() != 12 && x.op == Op::And) {
    EmitClrw();
    EmitBtfssBanked(a.Name, a.Bit);
    EmitAddlw("1");
    EmitBtfssBanked(b.Name, b.Bit);
    EmitAddlw("1");
    return ZStore(d, true);
  }
  if (x.op == Op::And) {
    EmitMovlw("1");
    EmitBtfssBanked(a.Name, a.Bit);
    EmitClrw();
    EmitBtfssBanked(b.Name, b.Bit);
    EmitClrw();
  } else {
    EmitClrw();
    EmitBtfscBanked(a.Name, a.Bit);
    if (gen::Core() == 12) EmitMovlw("1"); else EmitAddlw("1");
    EmitBtfscBanked(b.Name, b.Bit);
    x.in.lw("1");
  }
  if (kd == DestKind::Bit && gen::Core() != 12) return ZStore(d);
  gen::StoreWByKind(kd, d);
}

void GenLogic(Op op, int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  gen::Kinds k = gen::KindsOf(m);
  const bool mirrored = k.k1 > k.k2;
  const OperandRecord& p = mirrored ? b : a;
  const OperandRecord& q = mirrored ? a : b;
  if (mirrored) std::swap(k.k1, k.k2);
  const Ctx x{op, kInstr[static_cast<int>(op)], mirrored};
  constexpr int kByte = MemberKind::Byte, kNum = MemberKind::Num, kBit = MemberKind::Bit,
                kWord = MemberKind::Word;
  switch (4 * k.k1 + k.k2) {
    case 4 * kByte + kByte: return RegReg(x, false, false, p, q, d, k.kd);
    case 4 * kByte + kWord: return RegReg(x, false, true, p, q, d, k.kd);
    case 4 * kWord + kWord: return RegReg(x, true, true, p, q, d, k.kd);
    case 4 * kByte + kNum: return RegConst(x, false, p, q.Name, d, k.kd);
    case 4 * kNum + kWord: return RegConst(x, true, q, p.Name, d, k.kd);
    case 4 * kByte + kBit: return RegBit(x, false, p, q, d, k.kd);
    case 4 * kBit + kWord: return RegBit(x, true, q, p, d, k.kd);
    case 4 * kNum + kBit: return ConstBit(x, p.Name, q, d, k.kd);
    case 4 * kBit + kBit: return BitBit(x, p, q, d, k.kd);
    default: return;
  }
}

}  // namespace

void GenAnd(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  GenLogic(Op::And, m, a, b, d);
}
void GenOr(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  GenLogic(Op::Or, m, a, b, d);
}
void GenXor(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  GenLogic(Op::Xor, m, a, b, d);
}
