/*
 * Writes the instructions that move constants, W and variables between byte, word and three-byte
 * long destinations, whose upper bytes carry the suffixes H and HH. Widening clears the extra
 * bytes and narrowing drops them; variable moves are mostly built from MoveByteToByte, which picks
 * the form for the core. On the 12-bit core a store to a TRIS or OPTION shadow is followed by an
 * instruction that copies W to the real register, so W must still hold the stored value. The order
 * of byte copies matters wherever source and destination overlap or W is in use. The bank tests at
 * the end decide when a second bank selection can be left out.
 */
#include "compiler/emit/transfers.h"

#include <cstdint>
#include <optional>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/instruction_writers.h"

namespace {

bool IsShadowName(const std::string& name) {
  return name == "TRISA" || name == "TRISB" || name == "TRISC" || name == "TRISIO" ||
         name == "OPTION_REG";
}

// Compares addresses rather than names, so two names for one register count as the same.
bool SameAddress(const std::string& a, const std::string& b) {
  return GetVariableAddress(a) == GetVariableAddress(b);
}

// The 32-bit value's byte n (0 low) as decimal text.
std::string ByteText(uint32_t v, int n) { return std::to_string((v >> (8 * n)) & 255u); }

}  // namespace

// Reads optional spaces, a sign and digits, stopping at the first other character; no digits give
// 0. The sum is unsigned so that large values wrap instead of overflowing: 4294967295 gives -1.
int32_t ConstantValue(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint32_t v = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    v = v * 10u + static_cast<uint32_t>(text[i] - '0');
  }
  return static_cast<int32_t>(negative ? 0u - v : v);
}

// Expects the value just stored in dest to be in W still, because Tris and Option take their
// operand from there. The other cores write these registers directly and need nothing more.
void ApplyShadowRule(const std::string& dest) {
  if (DeviceInfo.Core != 12) return;
  if (dest == "TRISA") {
    EmitTris("PORTA");
  } else if (dest == "TRISB" || dest == "TRISIO") {
    EmitTris("PORTB");
  } else if (dest == "TRISC") {
    EmitTris("PORTC");
  } else if (dest == "OPTION_REG") {
    EmitOption();
  }
}

void LoadByteToW(const std::string& source) { EmitMovfw(source); }
void LoadWordToW(const std::string& source) { EmitMovfw(source); }

void LoadConstToW(const std::string& constant) {
  if (ConstantValue(constant) == 0) {
    EmitClrw();
  } else {
    EmitMovlw(constant);
  }
}

void StoreWToByte(const std::string& dest) {
  EmitMovwf(dest);
  ApplyShadowRule(dest);
}

void StoreWToWord(const std::string& dest) {
  // Clrf leaves W alone, so the value can wait there while the high byte is cleared.
  EmitClrf(dest + "H");
  EmitMovwf(dest);
}

void StoreWToLong(const std::string& dest) {
  EmitClrf(dest + "H");
  EmitClrf(dest + "HH");
  EmitMovwf(dest);
}

void StoreConstToByte(const std::string& constant, const std::string& dest) {
  const int32_t v = ConstantValue(constant);
  if (DeviceInfo.Core == 12) {
    if (v == 0) {
      EmitClrf(dest);
      // Clrf zeroes the shadow but not W, and the rule below would copy a stale W to the real
      // register.
      if (IsShadowName(dest)) EmitClrw();
    } else {
      // 255 takes this path too on the 12-bit core, which leaves the value in W for the shadow
      // rule.
      EmitMovlw(constant);
      EmitMovwf(dest);
    }
    ApplyShadowRule(dest);
    return;
  }
  if (v == 0) {
    EmitClrf(dest);
  } else if (v == 255) {
    EmitSetf(dest);
  } else {
    EmitMovlw(constant);
    EmitMovwf(dest);
  }
}

void StoreConstToWord(const std::string& constant, const std::string& dest) {
  const int32_t v = ConstantValue(constant);
  // 300 gives h = 1 and l = 44. For -2, h is -1 and l is 254, so the high operand is written as
  // -1, not 255.
  const int32_t h = v >> 8;  // sign kept, not masked
  const int32_t l = v & 255;
  if (h != 0) {
    EmitMovlw(std::to_string(h));
    EmitMovwf(dest + "H");
  } else {
    EmitClrf(dest + "H");
  }
  if (l != 0) {
    EmitMovlw(std::to_string(l));
    EmitMovwf(dest);
  } else {
    EmitClrf(dest);
  }
}

// Works from the top byte down so that a value already in W can be reused: 328965 is 5, 5, 5 and
// takes one Movlw and three Movwf.
void StoreConstToLong(const std::string& constant, const std::string& dest) {
  const int32_t v = ConstantValue(constant);
  const uint32_t bits = static_cast<uint32_t>(v);
  const uint32_t u = (bits >> 16) & 255u, m = (bits >> 8) & 255u, l = bits & 255u;
  const bool core18 = DeviceInfo.Core == 18;
  const std::string upper = dest + "HH", middle = dest + "H";

  if (v <= 65535 || u == 0) {
    EmitClrf(upper);
  } else if (u == 255) {
    EmitSetf(upper);
  } else {
    EmitMovlw(ByteText(bits, 2));
    EmitMovwf(upper);
  }

  // W still holds the upper byte when the middle one equals it, except that
  // the 16-bit Setf leaves W alone.
  if (v <= 255 || m == 0) {
    EmitClrf(middle);
  } else if (m == u && !(m == 255 && core18)) {
    EmitMovwf(middle);
  } else if (m == 255) {
    EmitSetf(middle);
  } else {
    EmitMovlw(ByteText(bits, 1));
    EmitMovwf(middle);
  }

  if (l == 0) {
    // Zero is taken first, so the reuse test below sees a nonzero l. Its v > 255 condition matters
    // because a smaller value had its middle byte cleared, which puts nothing in W.
    EmitClrf(dest);
  } else if (l == m && v > 255 && !(l == 255 && core18)) {
    EmitMovwf(dest);
  } else if (l == 255) {
    EmitSetf(dest);
  } else {
    EmitMovlw(ByteText(bits, 0));
    EmitMovwf(dest);
  }
}

void MoveByteToByte(const std::string& source, const std::string& dest) {
  if (SameAddress(source, dest)) {
    // Moving a register onto itself keeps its value but sets the Z flag from it. W is not loaded
    // on this path, so callers cannot count on finding the byte there.
    EmitMovfF(source);
    return;
  }
  if (DeviceInfo.Core == 12) {
    EmitMovfw(source);
    EmitMovwf(dest);
    ApplyShadowRule(dest);
  } else if (DeviceInfo.Core == 14) {
    EmitMovfw(source);
    // W came from source, so when the same bank selection reaches dest the store is written
    // without another one.
    if (BankHoldsAfter(source, dest)) {
      EmitLine("\tMovwf " + dest);
    } else {
      EmitMovwf(dest);
    }
  } else {
    // Movff carries full addresses and bypasses W and the bank selection.
    EmitMovff(source, dest);
  }
}

// A source that is one of the destination's upper bytes (W = W.HIGHBYTE,
// L = L.MIDBYTE) is copied down before those bytes are cleared.
bool InUpperBytes(const std::string& source, const std::string& dest, bool long_dest) {
  return SameAddress(source, dest + "H") || (long_dest && SameAddress(source, dest + "HH"));
}

void MoveByteToWord(const std::string& source, const std::string& dest) {
  if (InUpperBytes(source, dest, false)) {
    MoveByteToByte(source, dest);
    EmitClrf(dest + "H");
    return;
  }
  EmitClrf(dest + "H");
  if (DeviceInfo.Core == 18) {
    EmitMovff(source, dest);
    return;
  }
  EmitMovfw(source);
  // The test starts from source, the register reached last, not from the high byte cleared before
  // it.
  if (BankHoldsAfter(source, dest)) {
    EmitLine("\tMovwf " + RegisterOperandText(dest));
  } else {
    EmitMovwf(dest);
  }
}

void MoveByteToLong(const std::string& source, const std::string& dest) {
  if (InUpperBytes(source, dest, true)) {
    MoveByteToByte(source, dest);
    EmitClrf(dest + "H");
    EmitClrf(dest + "HH");
    return;
  }
  EmitClrf(dest + "HH");
  EmitClrf(dest + "H");
  MoveByteToByte(source, dest);
}

// The plain name of a word is its low byte, so this copies that and ignores the high one.
void MoveWordToByte(const std::string& source, const std::string& dest) {
  MoveByteToByte(source, dest);
}

void MoveWordToWord(const std::string& source, const std::string& dest) {
  if (SameAddress(source, dest)) return;
  // The destination one byte below the source (parts of one LONG): its high
  // byte is the source's low byte, so the low byte goes first.
  if (SameAddress(dest + "H", source)) {
    MoveByteToByte(source, dest);
    MoveByteToByte(source + "H", dest + "H");
    return;
  }
  // High byte first also suits a destination one byte above the source: from 0x20 to 0x21, 0x21
  // goes to 0x22 before 0x20 overwrites it.
  MoveByteToByte(source + "H", dest + "H");
  MoveByteToByte(source, dest);
}

void MoveWordToLong(const std::string& source, const std::string& dest) {
  if (InUpperBytes(source, dest, false)) {  // the long's upper word
    // With the long at 0x20 and the source at 0x21, 0x21 goes to 0x20, 0x22 to 0x21, and 0x22 is
    // cleared last. Clearing it first would lose the source's high byte.
    MoveByteToByte(source, dest);
    MoveByteToByte(source + "H", dest + "H");
    EmitClrf(dest + "HH");
    return;
  }
  EmitClrf(dest + "HH");
  MoveByteToByte(source + "H", dest + "H");
  MoveByteToByte(source, dest);
}

void MoveLongToByte(const std::string& source, const std::string& dest) {
  MoveByteToByte(source, dest);
}

void MoveLongToWord(const std::string& source, const std::string& dest) { MoveWordToWord(source, dest); }

void MoveLongToLong(const std::string& source, const std::string& dest) {
  if (SameAddress(source, dest)) return;
  MoveByteToByte(source + "HH", dest + "HH");
  MoveByteToByte(source + "H", dest + "H");
  MoveByteToByte(source, dest);
}

void StoreWToWordCopyHigh(const std::string& source, const std::string& dest) {
  // The low byte is stored before the high one is copied, since that copy passes through W on the
  // 12-bit and 14-bit cores.
  StoreWToByte(dest);
  MoveByteToByte(source + "H", dest + "H");
}

void LoadWordToWCopyHigh(const std::string& source, const std::string& dest) {
  // The reverse order of StoreWToWordCopyHigh: W is loaded last so that the high copy cannot
  // overwrite it.
  MoveByteToByte(source + "H", dest + "H");
  LoadByteToW(source);
}

// GPIO shares the shadow and port of PORTB. An absent port or another name gives no result, and
// StoreConstToTris then writes nothing.
std::optional<TrisShadow> FindTrisShadow(const std::string& port) {
  const struct {
    bool present;
    bool matches;
    TrisShadow shadow;
  } choices[] = {
      {PortPresent.PORTA == 1, port == "PORTA", {"TRISA", "PORTA"}},
      {PortPresent.PORTB == 1, port == "PORTB" || port == "GPIO", {"TRISB", "PORTB"}},
      {PortPresent.PORTC == 1, port == "PORTC", {"TRISC", "PORTC"}},
  };
  for (const auto& c : choices) {
    if (c.present && c.matches) return c.shadow;
  }
  return std::nullopt;
}

void StoreConstToTris(const std::string& constant, const std::string& port) {
  const std::optional<TrisShadow> tris = FindTrisShadow(port);
  if (!tris) return;
  if (ConstantValue(constant) == 0) {
    EmitClrf(tris->shadow);
    // Tris copies W, which the Clrf of the shadow did not zero.
    EmitClrw();
  } else {
    EmitMovlw(constant);
    EmitMovwf(tris->shadow);
  }
  EmitTris(tris->port);
}

// --- Address loads

void LoadAddressLow(const std::string& address, const std::string& reg) {
  EmitLine("\tMovlw low " + address);
  StoreWToByte(reg);
}

void LoadAddress16(const std::string& address, const std::string& word_var) {
  // The assembler splits the address, so it may be a label whose value is not known here: 0x1234
  // gives high 0x12 and low 0x34.
  EmitLine("\tMovlw high " + address);
  EmitLine("\tMov@wf " + word_var + "H");
  EmitLine("\tMovlw low " + address);
  EmitLine("\tMov@wf " + word_var);
}

void LoadAddress24(const std::string& address, const std::string& long_var) {
  // The top byte is cleared through the bank macro: a plain Clrf would hit
  // whatever bank happens to be selected.
  EmitLine("\tClr@F " + long_var + "HH");
  EmitLine("\tMovlw high " + address);
  EmitLine("\tMov@wf " + long_var + "H");
  EmitLine("\tMovlw low " + address);
  EmitLine("\tMov@wf " + long_var);
}

void EmitWregBit(const std::string& address, const std::string& var, int bit) {
  EmitLine("\tMovlw low " + address);
  EmitLine("\tWreg_Bit " + var + "," + std::to_string(bit));
}

bool IsSameBank(const std::string& x, const std::string& y) {
  if (DeviceInfo.Core == 18) return false;
  auto bank_of = [](uint32_t a) {
    for (int k = 0; k < 4; ++k) {
      if (static_cast<uint32_t>(DeviceInfo.BankStart[k]) <= a &&
          a <= static_cast<uint32_t>(DeviceInfo.BankEnd[k])) {
        return k;
      }
    }
    return -1;
  };
  const int bx = bank_of(GetVariableAddress(x));
  const int by = bank_of(GetVariableAddress(y));
  // Two addresses outside every listed bank both give -1, which must not count as a match.
  return bx >= 0 && bx == by;
}

bool BankHoldsAfter(const std::string& reached, const std::string& next) {
  // Reaching an unbanked register says nothing about which bank is selected, so after one the
  // answer is yes just for another unbanked register. It is always no on the 16-bit core.
  return IsSameBank(reached, next) && (!IsUnbankedRegister(reached) || IsUnbankedRegister(next));
}

// Valid when reached was the last register accessed and no code since has changed the bank.
void SelectBankAfter(const std::string& reached, const std::string& next) {
  if (!BankHoldsAfter(reached, next)) EmitSelectBank(next);
}
