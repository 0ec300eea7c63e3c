// The addition family: 64 members reduced to twelve shapes. A member whose
// first operand kind is greater than its second is the mirror of the member
// with the operands exchanged, so only the lower triangle is written here.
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
int Core() { return DeviceInfo.Core; }
string Dec(int64_t v) { return std::to_string(v); }
void Plain(const string& line) { EmitLine(line); }

// The carry test of the 12-bit core: a plain bit test of STATUS,0.
void BtfscCarry() { EmitBtfsc("STATUS", 0); }

// Shape 1: byte and byte, or low bytes, into W, a byte or a bit.
void AddLowBytes(int m, const string& a, const string& b, const OperandRecord& d, int kd) {
  // In place, one operand is loaded and added straight into the register that holds the other,
  // which saves the store. Member 1 is byte plus byte and may match on either side; member 13 is
  // byte plus word and is tested on its byte only.
  if (kd == DestKind::Byte) {
    const bool first_test = m == 1 || m == 13;
    if (first_test && Same(d.Name, a)) {
      LoadByteToW(b);
      EmitAddwfF(a);
      return;
    }
    if (m == 1 && Same(d.Name, b)) {
      LoadByteToW(a);
      EmitAddwfF(b);
      return;
    }
  }
  LoadByteToW(a);
  EmitAddwfW(b);
  if (kd == DestKind::Byte) StoreWToByte(d.Name);
  if (kd == DestKind::Bit) StoreWToBit(d.Name, d.Bit);
}

// Shape 2: byte and byte into a word; the carry becomes the high byte.
void AddBytesToWord(const string& a, const string& b, const string& d) {
  LoadByteToW(a);
  EmitAddwfW(b);
  StoreWToByte(d);
  // Clearing the high byte leaves the carry alone, and the rotate then moves it into bit 0. For
  // 200 + 100 the low byte is 44 and the carry 1, so the high byte becomes 1, together 300.
  // Nothing placed between the addition and the rotate may change the carry.
  EmitClrf(HighByteName(d));
  EmitRlfF(HighByteName(d));
}

// Shape 3: a byte and the word b into a word.
void AddByteWordToWord(const string& a, const string& b, const string& d) {
  const string bH = HighByteName2(b), dH = HighByteName(d);
  LoadByteToW(a);
  if (Same(d, b)) {
    EmitAddwfF(d);
    // The bank is selected before the skip because a skip steps over one instruction only. A bank
    // switch after it would be skipped in place of the increment.
    EmitSelectBank(dH);
    EmitSkpnc();
    Plain("\tIncf " + dH + ",F");
    return;
  }
  EmitAddwfW(b);
  StoreWToByte(d);
  // Each branch leaves b's high byte plus the carry in W. The 12-bit core has no addlw, so it
  // reads the register again with an increment; the 16-bit core adds the register and the carry to
  // a cleared WREG. For 10 + 506 the low bytes give 260, that is 4 with a carry, and the high byte
  // 1 + 1 = 2, together 516.
  if (Core() == 12) {
    LoadByteToW(bH);
    BtfscCarry();
    Plain("\tIncf\t" + bH + ",W");
  } else if (Core() == 14) {
    LoadByteToW(bH);
    EmitSkpnc();
    EmitAddlw("1");
  } else {
    EmitClrf("WREG");
    EmitAddwfcW(bH);
  }
  StoreWToByte(dH);
}

// The carry into a high byte that is added to W: 12-bit "Incf xH,W" form or
// "Addlw 1" elsewhere.
void AddCarryToHigh(const string& high) {
  // The load leaves the carry of the low addition intact, so it can come before the test. A high
  // byte of 255 plus the carry wraps to 0, which is still right for a sum kept to 16 bits.
  LoadByteToW(high);
  EmitSkpnc();
  if (Core() == 12) {
    Plain("\tIncf " + high + ",W");
  } else {
    EmitAddlw("1");
  }
}

// Shape 4: word and word into a word.
void AddWords(const string& a, const string& b, const string& d) {
  const string aH = HighByteName2(a), dH = HighByteName(d);
  if (Same(d, a) || Same(d, b)) {
    // If the destination is both operands, `other` is that same word. The code still doubles it,
    // since W holds each byte before the register changes.
    const string& other = Same(d, a) ? b : a;
    const string otherH = other + "H";
    LoadByteToW(other);
    EmitAddwfF(d);
    // Only a destination equal to b takes the add with carry here. One equal to a uses the test
    // and increment below, with the same result.
    if (Core() == 18 && !Same(d, a)) {
      LoadByteToW(otherH);
      EmitAddwfcF(dH);
      return;
    }
    AddCarryToHigh(otherH);
    EmitAddwfF(dH);
    return;
  }
  if (Core() == 18) {
    const string bH = b + "H";
    LoadByteToW(b);
    EmitAddwfW(a);
    StoreWToByte(d);
    LoadByteToW(bH);
    // The carry still comes from the low bytes: neither the store nor the load before this changes
    // it.
    EmitAddwfcW(aH);
    StoreWToByte(dH);
    return;
  }
  LoadByteToW(a);
  EmitAddwfW(b);
  StoreWToByte(d);
  // The carry goes into a's high byte before b's is added. For 0x01FF + 0x0001 the low byte
  // becomes 0 with a carry, W becomes 1 + 1 = 2, and adding 0 gives 0x0200.
  AddCarryToHigh(aH);
  EmitAddwfW(b + "H");
  StoreWToByte(dH);
}

// Shape 5: a register plus a constant into W or a byte.
void AddConstToLow(const string& v, const string& k, const OperandRecord& d, int kd, bool in_place) {
  // Adding 1 needs no constant in W: one increment does it. The flags it leaves do not matter, as
  // the result is a single byte.
  const bool one = ConstantValue(k) == 1;
  if (in_place && kd == DestKind::Byte && Same(d.Name, v)) {
    if (one) {
      EmitIncfF(d.Name);
    } else {
      EmitMovlw(k);
      EmitAddwfF(v);
    }
    return;
  }
  if (one) {
    EmitIncfW(v);
  } else {
    EmitMovlw(k);
    EmitAddwfW(v);
  }
  if (kd == DestKind::Byte) StoreWToByte(d.Name);
}

// Shape 6: a register plus a constant into a bit: only the parity counts.
void AddConstToBit(const string& v, const string& k, const string& d, int db) {
  // An even constant cannot change the lowest bit of the sum, so the register's own lowest bit is
  // the result.
  if ((ConstantValue(k) & 1) == 0) {
    MoveByteToBit(v, d, db);
    return;
  }
  // An odd constant inverts the lowest bit. The rotate brings it into the carry without changing
  // the register; the destination is then cleared if the carry is set and set if it is clear. For
  // 6 + 3 the carry is 0 and the bit becomes 1, as 9 is odd.
  EmitRrfW(v);
  EmitSelectBank(d);
  EmitSkpnc();
  EmitBcf(d, db);
  EmitSkpc();
  EmitBsf(d, db);
}

// The high byte of a constant sum on cores 12 and 14: hi plus the carry.
void StoreHighWithCarry(int32_t hi, const string& dH) {
  // Loading a constant changes no flag, so the carry of the low addition is still there for the
  // test. With hi 2, W ends as 2 or, after a carry, as 3.
  EmitMovlw(Dec(hi));
  if (Core() == 12) {
    BtfscCarry();
    Plain("\tMovlw " + Dec(static_cast<int64_t>(hi) + 1));
  } else {
    EmitSkpnc();
    EmitAddlw("1");
  }
  StoreWToByte(dH);
}

// Shape 7: a byte plus a constant into a word.
void AddByteConstToWord(const string& a, const string& k, const string& d) {
  // SplitConstant leaves the halves of k in IntegerScratchNames, so it must run before they are
  // read. For 250 + 300 the halves are 1 and 44: the low sum 294 leaves 38 and a carry, the high
  // byte becomes 2, together 550.
  SplitConstant(k);
  const int32_t hi = IntegerScratchNames.ConstantHigh;
  const string dH = HighByteName(d);
  EmitMovlw(IntegerScratchNames.ConstantLowText);
  EmitAddwfW(a);
  if (Core() == 18) {
    // Both ways of finishing the high byte work on what StoreWToWord leaves in it, so they rely on
    // a high byte of 0 and an unchanged carry.
    StoreWToWord(d);
    if (hi != 0) {
      EmitMovlw(Dec(hi));
      EmitAddwfcF(dH);
    } else {
      EmitRlfF(dH);
    }
    return;
  }
  StoreWToByte(d);
  if (hi == 0) {
    EmitClrf(dH);
    EmitRlfF(dH);
  } else {
    StoreHighWithCarry(hi, dH);
  }
}

// The hi + carry into W for shape 8 (cores differ only in the carry add).
void HighPlusCarryToW(int32_t hi) {
  EmitMovlw(Dec(hi));
  if (Core() == 12) {
    BtfscCarry();
    Plain("\tMovlw " + Dec(static_cast<int64_t>(hi) + 1));
  } else {
    EmitSkpnc();
    EmitAddlw("1");
  }
}

// Shape 8: a constant plus the word b into a word.
void AddConstWordToWord(const string& k, const string& b, const string& d) {
  SplitConstant(k);
  const int32_t hi = IntegerScratchNames.ConstantHigh;
  const string dH = HighByteName(d), bH = HighByteName2(b);
  if (Same(d, b)) {
    const bool one = ConstantValue(k) == 1;
    if (one) {
      EmitIncfF(d);
    } else {
      EmitMovlw(IntegerScratchNames.ConstantLowText);
      EmitAddwfF(d);
    }
    // The bank is changed between the low addition and the skip, so that the skip stands directly
    // before the one instruction it guards.
    SelectBankAfter(d, dH);
    if (one) {
      // On the 12- and 14-bit cores an increment sets the zero flag but not the carry. The low
      // byte has overflowed exactly when it became 0, as in 0x01FF + 1, so zero is tested here.
      EmitSkpnz();
      Plain("\tIncf " + dH + ",F");
    } else if (hi != 0) {
      HighPlusCarryToW(hi);
      EmitAddwfF(dH);
    } else {
      EmitSkpnc();
      Plain("\tIncf " + dH + ",F");
    }
    return;
  }
  // There is no increment short cut for 1 here: the high byte below depends on the carry, which an
  // increment would not set on the 12- and 14-bit cores.
  EmitMovlw(IntegerScratchNames.ConstantLowText);
  EmitAddwfW(b);
  StoreWToByte(d);
  if (hi != 0) {
    HighPlusCarryToW(hi);
    EmitAddwfW(bH);
  } else if (Core() == 12) {
    LoadByteToW(bH);
    BtfscCarry();
    Plain("\tIncf\t" + bH + ",W");
  } else {
    LoadByteToW(bH);
    EmitSkpnc();
    EmitAddlw("1");
  }
  StoreWToByte(dH);
}

// W := v + the bit (the common head of shape 10).
void RegisterPlusBitToW(const string& v, const string& s, int sb) {
  // Without addlw the 12-bit core must build the bit in W first and then add the register. The
  // other cores load the register and add 1 only if the bit is set.
  if (Core() == 12) {
    EmitClrw();
    EmitBtfscBanked(s, sb);
    EmitMovlw("1");
    EmitAddwfW(v);
  } else {
    LoadByteToW(v);
    EmitBtfscBanked(s, sb);
    EmitAddlw("1");
  }
}

// The bit as 0 or 1 in W (the head of the word forms of shape 10).
void BitToW(const string& s, int sb) {
  EmitClrw();
  EmitBtfscBanked(s, sb);
  EmitMovlw("1");
}

// Shape 10: a byte (byte_operand) or a word plus a bit.
void AddRegisterBit(bool byte_operand, const string& v, const string& s, int sb,
                    const OperandRecord& d, int kd) {
  if (kd == DestKind::Word) {
    const string dH = HighByteName(d.Name);
    if (byte_operand) {
      if (Core() == 12) {
        BitToW(s, sb);
        EmitAddwfW(v);
        StoreWToWord(d.Name);
      } else {
        LoadByteToW(v);
        // If the bit is 0 the addition is skipped and would leave an old carry for the rotate, so
        // the carry is cleared first. With v 255 and the bit set, W wraps to 0 and the carry makes
        // the high byte 1, giving 256. The 12-bit branch needs no clearing because its addition is
        // not skipped.
        EmitClrc();
        EmitBtfscBanked(s, sb);
        EmitAddlw("1");
        StoreWToByte(d.Name);
        EmitClrf(dH);
      }
      EmitRlfF(dH);
      return;
    }
    BitToW(s, sb);
    if (Same(d.Name, v)) {
      EmitAddwfF(d.Name);
      // The low sum is already stored, and only its carry is still needed. The bank must change
      // before the skip, which guards just the increment.
      SelectBankAfter(d.Name, dH);
      EmitSkpnc();
      Plain("\t Incf " + dH + ",F");
      return;
    }
    EmitAddwfW(v);
    StoreWToByte(d.Name);
    const string vH = HighByteName2(v);
    LoadByteToW(vH);
    if (Core() == 12) {
      BtfscCarry();
      Plain("\tIncf " + vH + ",W");
    } else {
      EmitSkpnc();
      EmitAddlw("1");
    }
    StoreWToByte(dH);
    return;
  }
  // One bank selection must serve both the bit test and the increment, as no bank switch fits
  // between a skip and its target. Hence the bit has to lie in the same region as the byte.
  if (kd == DestKind::Byte && byte_operand && Same(d.Name, v) && gen::SameRegion(s, d.Name)) {
    EmitSelectBank(d.Name);
    EmitBtfsc(s, sb);
    Plain("\tIncf " + d.Name + ",F");
    return;
  }
  RegisterPlusBitToW(v, s, sb);
  if (kd == DestKind::Byte) StoreWToByte(d.Name);
  if (kd == DestKind::Bit) StoreWToBit(d.Name, d.Bit);
}

// Shape 11: a constant plus a bit.
void AddConstBit(const string& k, const string& s, int sb, const OperandRecord& d, int kd) {
  const int32_t kv = ConstantValue(k);
  if (kd == DestKind::Bit) {
    if ((kv & 1) == 0) {
      MoveBitToBit(s, sb, d.Name, d.Bit);
      return;
    }
    // An odd constant makes the result the inverse of the source bit. The digit carry holds it
    // while the bank changes from the source to the destination: it is cleared, then set only if
    // the source bit is 0. The two tests after that copy it to the destination.
    EmitClrdc();
    EmitBtfssBanked(s, sb);
    EmitSetdc();
    EmitSelectBank(d.Name);
    EmitSkpndc();
    EmitBsf(d.Name, d.Bit);
    EmitSkpdc();
    EmitBcf(d.Name, d.Bit);
    return;
  }
  if (kd == DestKind::Word) {
    SplitConstant(k);
    const int32_t lo = IntegerScratchNames.ConstantLow, hi = IntegerScratchNames.ConstantHigh;
    const string dH = HighByteName(d.Name);
    if (Core() == 12) {
      EmitMovlw(Dec(lo));
      EmitBtfscBanked(s, sb);
      Plain("\tMovlw " + Dec(lo + 1));
      // Loading constants sets no carry, so it is made by hand for the high byte. Only a low half
      // of 255 can overflow when 1 is added, so just then is the carry set, and only if the bit is
      // 1.
      EmitBcf("STATUS", 0);
      if (lo == 255) {
        EmitBtfscBanked(s, sb);
        EmitBsf("STATUS", 0);
      }
      StoreWToByte(d.Name);
      if (hi != 0) {
        StoreHighWithCarry(hi, dH);
      } else {
        EmitClrf(dH);
        EmitRlfF(dH);
      }
      return;
    }
    BitToW(s, sb);
    // The constant is added whether the bit is set or not, so the carry is fresh in both cases. A
    // low half of 255 plus a set bit leaves 0 in W and a carry for the high byte.
    EmitAddlw(Dec(lo));
    if (Core() == 14) {
      StoreWToByte(d.Name);
      if (hi != 0) {
        StoreHighWithCarry(hi, dH);
      } else {
        EmitClrf(dH);
        EmitRlfF(dH);
      }
    } else {
      StoreWToWord(d.Name);
      if (hi != 0) {
        EmitMovlw(Dec(hi));
        EmitAddwfcF(dH);
      } else {
        EmitRlfF(dH);
      }
    }
    return;
  }
  // For W or a byte no carry is kept. W gets k, and a set bit turns it into k + 1; the 12-bit core
  // does that by loading the second constant over the first.
  EmitMovlw(k);
  EmitBtfscBanked(s, sb);
  if (Core() == 12) {
    Plain("\tMovlw " + Dec(static_cast<int64_t>(kv) + 1));
  } else {
    EmitAddlw("1");
  }
  if (kd == DestKind::Byte) StoreWToByte(d.Name);
}

// Shape 12: bit plus bit.
void AddBits(const OperandRecord& a, const OperandRecord& b, const OperandRecord& d, int kd) {
  if (kd == DestKind::Bit) {
    EmitClrw();
    EmitBtfscBanked(a.Name, a.Bit);
    if (Core() == 12) {
      EmitMovlw("1");
    } else {
      // addlw sets the zero flag, which movlw would leave alone. From the clearing of W onward the
      // flag thus matches W on every path, even when the xorlw for the second bit is skipped, and
      // the tests below can rely on it.
      EmitAddlw("1");
    }
    EmitBtfscBanked(b.Name, b.Bit);
    // The lowest bit of the sum is the exclusive or of the two bits: for 1 + 1, W goes from 1 back
    // to 0.
    EmitXorlw("1");
    if (Core() == 12) {
      StoreWToBit(d.Name, d.Bit);
      return;
    }
    // Zero clears the destination and non-zero sets it. Selecting the bank leaves the zero flag as
    // it was.
    EmitSelectBank(d.Name);
    EmitSkpnz();
    EmitBcf(d.Name, d.Bit);
    EmitSkpz();
    EmitBsf(d.Name, d.Bit);
    return;
  }
  if (Core() == 12) {
    // A second movlw would overwrite the first bit instead of adding to it, so the 12-bit core
    // counts the set bits in PP4, which must be declared for that.
    DeclareSystemVariable("PP4");
    EmitClrf("PP4");
    EmitBtfscBanked(a.Name, a.Bit);
    Plain("\tIncf\tPP4,F");
    EmitBtfscBanked(b.Name, b.Bit);
    Plain("\tIncf\tPP4,F");
    LoadByteToW("PP4");
  } else {
    EmitClrw();
    EmitBtfscBanked(a.Name, a.Bit);
    EmitAddlw("1");
    EmitBtfscBanked(b.Name, b.Bit);
    EmitAddlw("1");
  }
  if (kd == DestKind::Byte) StoreWToByte(d.Name);
  if (kd == DestKind::Word) StoreWToWord(d.Name);
}

}  // namespace

void GenAdd(int m, const OperandRecord& a, const OperandRecord& b, const OperandRecord& d) {
  // The member number is 16 * first kind + 4 * second kind + destination. Operand kinds are 0
  // byte, 1 number, 2 bit and 3 word; destinations are 0 W, 1 byte, 2 bit and 3 word. So 55 is 3,
  // 1, 3: a word plus a number into a word.
  const int k1 = m / 16, k2 = (m / 4) % 4, kd = m % 4;
  if (k1 > k2) {
    // The exchanged member has its kinds in rising order, so this call happens at most once.
    // Member 55 becomes 31, and 17 becomes 5.
    GenAdd(16 * k2 + 4 * k1 + kd, b, a, d);
    return;
  }
  using K = int;
  const K pair = 4 * k1 + k2;
  constexpr K kByteByte = 0, kByteNum = 1, kByteBit = 2, kByteWord = 3, kNumBit = 6,
              kNumWord = 7, kBitBit = 10, kBitWord = 11, kWordWord = 15;
  switch (pair) {
    case kByteByte:
      if (kd == DestKind::Word) return AddBytesToWord(a.Name, b.Name, d.Name);
      return AddLowBytes(m, a.Name, b.Name, d, kd);
    case kByteWord:
      if (kd == DestKind::Word) return AddByteWordToWord(a.Name, b.Name, d.Name);
      return AddLowBytes(m, a.Name, b.Name, d, kd);
    case kWordWord:
      if (kd == DestKind::Word) return AddWords(a.Name, b.Name, d.Name);
      return AddLowBytes(m, a.Name, b.Name, d, kd);
    case kByteNum:
      if (kd == DestKind::Bit) return AddConstToBit(a.Name, b.Name, d.Name, d.Bit);
      if (kd == DestKind::Word) return AddByteConstToWord(a.Name, b.Name, d.Name);
      // Member 5 is byte plus number into a byte, and also what 17 turns into. Only there may the
      // sum be formed in the register itself.
      return AddConstToLow(a.Name, b.Name, d, kd, m == 5);
    case kNumWord:
      if (kd == DestKind::Bit) return AddConstToBit(b.Name, a.Name, d.Name, d.Bit);
      if (kd == DestKind::Word) return AddConstWordToWord(a.Name, b.Name, d.Name);
      // A byte or W takes only the low byte of the sum, so the word's high byte is not read.
      return AddConstToLow(b.Name, a.Name, d, kd, false);
    case kByteBit: return AddRegisterBit(true, a.Name, b.Name, b.Bit, d, kd);
    case kBitWord: return AddRegisterBit(false, b.Name, a.Name, a.Bit, d, kd);
    case kNumBit: return AddConstBit(a.Name, b.Name, b.Bit, d, kd);
    case kBitBit: return AddBits(a, b, d, kd);
    // Number plus number, pair 5, has no shape and emits nothing.
    default: return;
  }
}

namespace {
// GenAdd picks the shape from the member number and not from `kind`, so the number each caller
// passes must agree with the kinds it gives here.
OperandRecord Rec(const std::string& name, int kind, int bit = 0) { return OperandRecord{name, kind, bit}; }
}  // namespace

void GenAdd_Byte_Num_To_Byte(const std::string& a, const std::string& k, const std::string& d) {
  GenAdd(5, Rec(a, OperandType::Byte), Rec(k, OperandType::Number), Rec(d, OperandType::Byte));
}
void GenAdd_Word_Num_To_Word(const std::string& a, const std::string& k, const std::string& d) {
  // Mirrored to 31, so the constant comes first and AddConstWordToWord writes the code.
  GenAdd(55, Rec(a, OperandType::Word), Rec(k, OperandType::Number), Rec(d, OperandType::Word));
}
void GenAdd_Bit_Num_To_Bit(const std::string& a, int a_bit, const std::string& k,
                           const std::string& d, int d_bit) {
  // Mirrored to 26, number plus bit into a bit, which AddConstBit handles: an even k copies the
  // bit and an odd one inverts it.
  GenAdd(38, Rec(a, OperandType::Bit, a_bit), Rec(k, OperandType::Number), Rec(d, OperandType::Bit, d_bit));
}
void GenAdd_Num_Byte_To_Byte(const std::string& k, const std::string& b, const std::string& d) {
  // Mirrored to 5, so it emits the same code as GenAdd_Byte_Num_To_Byte, in-place form included.
  GenAdd(17, Rec(k, OperandType::Number), Rec(b, OperandType::Byte), Rec(d, OperandType::Byte));
}
void GenAdd_Num_Word_To_Word(const std::string& k, const std::string& b, const std::string& d) {
  GenAdd(31, Rec(k, OperandType::Number), Rec(b, OperandType::Word), Rec(d, OperandType::Word));
}
