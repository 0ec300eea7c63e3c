// The unary families: bitwise complement (NOT, "~") and two's-complement
// negation ("-"), 16 members each, m = 4 * source kind + destination kind.
#include <cstdint>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "compiler/maths/binary_operation.h"
#include "compiler/maths/generator_helpers.h"

namespace {

using std::string;

using gen::Same;
bool Core12() { return DeviceInfo.Core == 12; }
string Dec(int64_t v) { return std::to_string(v); }

constexpr int kByte = MemberKind::Byte, kNum = MemberKind::Num, kBit = MemberKind::Bit,
              kWord = MemberKind::Word;
constexpr int dWreg = DestKind::Wreg, dByte = DestKind::Byte, dBit = DestKind::Bit,
              dWord = DestKind::Word;

// Stores W into the destination of a byte-sized result (W stays for kind W).
void StoreResult(int kd, const string& d, int k) {
  if (kd == DestKind::Byte) StoreWToByte(d);
  if (kd == DestKind::Bit) StoreWToBit(d, k);
}

// "\tMovlw " with a value, then the store into the destination when there is one.
void ConstantToW(int32_t value, int kd, const string& d, int k) {
  EmitLine("\tMovlw " + Dec(value));
  StoreResult(kd, d, k);
}

// A word constant, high byte first (arithmetic shift keeps the sign).
void ConstantToWord(int32_t value, const string& d) {
  EmitLine("\tMovlw " + Dec(value >> 8));
  StoreWToByte(HighByteName(d));
  EmitLine("\tMovlw " + Dec(value & 255));
  StoreWToByte(d);
}

void NotByteOrWord(int ks, int kd, const string& a, const string& d, int k) {
  const string dH = kd == dWord ? HighByteName(d) : string();
  if (kd == dWord && ks == kWord) {
    if (Same(d, a)) {
      EmitComfF(d);
      EmitComfF(dH);
      return;
    }
    // The destination one byte above the source (parts of one LONG): the
    // source's high byte is read before the low result overwrites it.
    const bool high_first = Same(d, HighByteName2(a));
    if (high_first) {
      EmitComfW(HighByteName2(a));
      StoreWToByte(dH);
    }
    EmitComfW(a);
    StoreWToByte(d);
    if (!high_first) {
      EmitComfW(HighByteName2(a));
      StoreWToByte(dH);
    }
    return;
  }
  if (kd == dByte && ks == kByte && Same(d, a)) {
    EmitComfF(d);
    return;
  }
  EmitComfW(a);
  if (kd == dWord) {
    StoreWToByte(d);
    EmitLine("\tMovlw 255");
    StoreWToByte(dH);
    return;
  }
  StoreResult(kd, d, k);
}

void NotBit(int kd, const string& a, int n, const string& d, int k) {
  if (kd == dBit) {
    EmitClrw();
    EmitBtfssBanked(a, n);
    if (Core12()) {
      EmitXorlw("1");
    } else {
      EmitAddlw("1");
    }
    // The bank is selected before the skips: the bit lines stay single
    // instructions.
    EmitSelectBank(d);
    EmitBtfsc("STATUS", 2);
    EmitBcf(d, k);
    EmitBtfss("STATUS", 2);
    EmitBsf(d, k);
    return;
  }
  EmitLine("\tMovlw 255");
  EmitBtfscBanked(a, n);
  EmitLine("\tMovlw 254");
  if (kd == dWord) {
    StoreWToByte(d);
    EmitLine("\tMovlw 255");
    StoreWToByte(HighByteName(d));
    return;
  }
  StoreResult(kd, d, k);
}

// W := -byte (the 12-bit core has no add-literal: through PP4).
void NegateToW(const string& a) {
  if (Core12()) {
    DeclareSystemVariable("PP4");
    EmitComfW(a);
    StoreWToByte("PP4");
    EmitIncfW("PP4");
    return;
  }
  EmitComfW(a);
  EmitAddlw("1");
}

// d := -a for a byte; the carry out of it is Z on the 12-bit core (no
// add-literal there: the complement is incremented in place), C elsewhere.
void NegateByteInto(const string& a, const string& d) {
  EmitComfW(a);
  if (Core12()) {
    StoreWToByte(d);
    EmitIncfF(d);
  } else {
    EmitAddlw("1");
    StoreWToByte(d);
  }
}

void NegateByteOrWord(int ks, int kd, const string& a, const string& d, int k) {
  if (kd == dWreg) return NegateToW(a);
  if (kd == dBit) {
    if (ks == kWord) {
      MoveWordToBit(a, d, k);
    } else {
      MoveByteToBit(a, d, k);
    }
    return;
  }
  if (kd == dByte) {
    if (ks == kByte && Same(d, a)) {
      EmitComfF(d);
      EmitIncfF(d);
      return;
    }
    return NegateByteInto(a, d);
  }
  const string dH = HighByteName(d);
  if (ks == kByte) {
    EmitComfW(a);
    if (Core12() && IsSameBank(d, dH)) {
      StoreWToWord(d);
      EmitIncfszF(d);
    } else if (Core12()) {
      // The two bytes lie in different banks: the skip must come after the
      // high byte's bank is selected, so it tests Z rather than skipping
      // with Incfsz.
      StoreWToWord(d);
      EmitIncfF(d);
      EmitSelectBank(dH);
      EmitBtfss("STATUS", 2);
    } else {
      EmitAddlw("1");
      StoreWToWord(d);
      EmitSelectBank(dH);
      EmitBtfss("STATUS", 0);
    }
    EmitLine("\tDecf " + dH + ",F");
    return;
  }
  const string aH = HighByteName2(a);
  if (Same(d, a)) {
    EmitComfF(aH);
    EmitComfF(a);
    EmitIncfF(a);
    EmitSelectBank(aH);
    EmitBtfsc("STATUS", 2);
    EmitLine("\tIncf " + dH + ",F");
    return;
  }
  if (Same(d, aH)) {
    // The destination one byte above the source (parts of one LONG): the
    // complemented high byte goes first, the low byte's carry into it after.
    EmitComfW(aH);
    StoreWToByte(dH);
    NegateByteInto(a, d);
    EmitSelectBank(dH);
    EmitBtfsc("STATUS", Core12() ? 2 : 0);
    EmitLine("\tIncf " + dH + ",F");
    return;
  }
  EmitComfW(a);
  if (Core12()) {
    StoreWToByte(d);
    EmitComfW(aH);
    StoreWToByte(dH);
    EmitIncfF(d);
    EmitSelectBank(dH);
    EmitBtfsc("STATUS", 2);
    EmitLine("\tIncf " + dH + ",F");
    return;
  }
  EmitAddlw("1");
  StoreWToByte(d);
  EmitComfW(aH);
  EmitBtfsc("STATUS", 0);
  EmitAddlw("1");
  StoreWToByte(dH);
}

void NegateBit(int kd, const string& a, int n, const string& d, int k) {
  if (kd == dBit) {
    MoveBitToBit(a, n, d, k);
    return;
  }
  // The bit may lie outside bank 0: the skip selects its bank first, so
  // that it tests the bit and not the byte at the same place in bank 0.
  EmitClrw();
  EmitBtfscBanked(a, n);
  EmitLine("\tMovlw 255");
  if (kd == dWord) {
    StoreWToByte(d);
    StoreWToByte(HighByteName(d));
    return;
  }
  StoreResult(kd, d, k);
}

}  // namespace

void GenNot(int m, const string& a, int n, const string& d, int k) {
  const int ks = m / 4, kd = m % 4;
  if (ks == kNum) {
    const int32_t v = ~ConstantValue(a);
    if (kd == dBit) {
      if ((~v & 1) != 0) {
        EmitBcfBanked(d, k);
      } else {
        EmitBsfBanked(d, k);
      }
    } else if (kd == dWord) {
      ConstantToWord(v, d);
    } else {
      ConstantToW(v, kd, d, k);
    }
    return;
  }
  if (ks == kBit) return NotBit(kd, a, n, d, k);
  NotByteOrWord(ks, kd, a, d, k);
}

void GenNegate(int m, const string& a, int n, const string& d, int k) {
  const int ks = m / 4, kd = m % 4;
  if (ks == kNum) {
    const int32_t v = ConstantValue(a);
    if (kd == dBit) {
      if ((v & 1) != 0) {
        EmitBsfBanked(d, k);
      } else {
        EmitBcfBanked(d, k);
      }
    } else if (kd == dWord) {
      ConstantToWord(static_cast<int32_t>(0u - static_cast<uint32_t>(v)), d);
    } else {
      EmitLine("\tMovlw -" + Dec(v & 255));
      StoreResult(kd, d, k);
    }
    return;
  }
  if (ks == kBit) return NegateBit(kd, a, n, d, k);
  NegateByteOrWord(ks, kd, a, d, k);
}

// The named members, by source and destination kind.
#define TWV_UNARY_MEMBERS(Family, Runner)                                                                    \
  void Gen##Family##_Byte_To_Wreg(const string& a) { Runner(4 * kByte + 0, a, 0, string(), 0); }           \
  void Gen##Family##_Byte_To_Byte(const string& a, const string& d) { Runner(4 * kByte + 1, a, 0, d, 0); }  \
  void Gen##Family##_Byte_To_Bit(const string& a, const string& d, int k) { Runner(4 * kByte + 2, a, 0, d, k); } \
  void Gen##Family##_Byte_To_Word(const string& a, const string& d) { Runner(4 * kByte + 3, a, 0, d, 0); }  \
  void Gen##Family##_Num_To_Wreg(const string& c) { Runner(4 * kNum + 0, c, 0, string(), 0); }              \
  void Gen##Family##_Num_To_Byte(const string& c, const string& d) { Runner(4 * kNum + 1, c, 0, d, 0); }     \
  void Gen##Family##_Num_To_Bit(const string& c, const string& d, int k) { Runner(4 * kNum + 2, c, 0, d, k); } \
  void Gen##Family##_Num_To_Word(const string& c, const string& d) { Runner(4 * kNum + 3, c, 0, d, 0); }     \
  void Gen##Family##_Bit_To_Wreg(const string& a, int n) { Runner(4 * kBit + 0, a, n, string(), 0); }       \
  void Gen##Family##_Bit_To_Byte(const string& a, int n, const string& d) { Runner(4 * kBit + 1, a, n, d, 0); } \
  void Gen##Family##_Bit_To_Bit(const string& a, int n, const string& d, int k) {                         \
    Runner(4 * kBit + 2, a, n, d, k);                                                                         \
  }                                                                                                        \
  void Gen##Family##_Bit_To_Word(const string& a, int n, const string& d) { Runner(4 * kBit + 3, a, n, d, 0); } \
  void Gen##Family##_Word_To_Wreg(const string& a) { Runner(4 * kWord + 0, a, 0, string(), 0); }           \
  void Gen##Family##_Word_To_Byte(const string& a, const string& d) { Runner(4 * kWord + 1, a, 0, d, 0); }  \
  void Gen##Family##_Word_To_Bit(const string& a, const string& d, int k) { Runner(4 * kWord + 2, a, 0, d, k); } \
  void Gen##Family##_Word_To_Word(const string& a, const string& d) { Runner(4 * kWord + 3, a, 0, d, 0); }

TWV_UNARY_MEMBERS(Not, GenNot)
TWV_UNARY_MEMBERS(Negate, GenNegate)

#undef TWV_UNARY_MEMBERS

void GenNot_Long_In_Place(const string& l) {
  for (const string& byte : {l, l + "H", l + "HH"}) EmitComfF(byte);
}

// The increment after the complement carries through W, so that no skip
// stands before an instruction that may select a bank.
void GenNegate_Long_In_Place(const string& l) {
  GenNot_Long_In_Place(l);
  EmitMovlw("1");
  EmitAddwfF(l);
  for (const string& byte : {l + "H", l + "HH"}) {
    EmitMovlw("0");
    EmitBtfsc("STATUS", 0);
    EmitMovlw("1");
    EmitAddwfF(byte);
  }
}
