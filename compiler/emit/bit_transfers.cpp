#include "compiler/emit/bit_transfers.h"

#include <cstdint>
#include <optional>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/instruction_writers.h"
#include "compiler/emit/transfers.h"

namespace {

// The RAM bank of a register by its address, per core (banks of 32, 128 or
// 256 bytes).
uint32_t BankOf(const std::string& reg) {
  const uint32_t a = GetVariableAddress(reg);
  if (DeviceInfo.Core == 12) return a & 0xFFE0u;
  if (DeviceInfo.Core == 14) return a & 0xFF80u;
  return a & 0xF00u;
}

bool InSameBank(const std::string& a, const std::string& b) { return BankOf(a) == BankOf(b); }

// Source bit into the destination bit across a bank change, carried in DC.
void CarryBitInDigitCarry(const std::string& s, int sb, const std::string& d, int db) {
  EmitSelectBank(s);
  EmitClrdc();
  EmitBtfsc(s, sb);
  EmitSetdc();
  EmitSelectBank(d);
  EmitSkpndc();
  EmitBsf(d, db);
  EmitSkpdc();
  EmitBcf(d, db);
}

// Select the destination's bank, then copy by two tests of the source.
void DirectBitCopy(const std::string& s, int sb, const std::string& d, int db, bool banked_second) {
  EmitSelectBank(d);
  EmitBtfsc(s, sb);
  EmitBsf(d, db);
  if (banked_second) {
    EmitBtfssBanked(s, sb);
  } else {
    EmitBtfss(s, sb);
  }
  EmitBcf(d, db);
}

// A source that every bank reaches (the access bank, shared RAM) selects no
// bank when tested, so the destination's bank is selected first: it shares
// the source's bank number, but another bank may still be selected.
void SameBankByteToBit(const std::string& s, const std::string& d, int b) {
  if (IsUnbankedRegister(s) && !IsUnbankedRegister(d)) {
    EmitSelectBank(d);
    EmitBtfsc(s, 0);
  } else {
    EmitBtfscBanked(s, 0);
  }
  EmitBsf(d, b);
  EmitBtfss(s, 0);
  EmitBcf(d, b);
}

void CarryByteToBit(const std::string& s, const std::string& d, int b) {
  EmitRrfW(s);
  EmitSelectBank(d);
  EmitSkpnc();
  EmitBsf(d, b);
  EmitSkpc();
  EmitBcf(d, b);
}

}  // namespace

void ReloadShadow(const std::string& dest) {
  if (DeviceInfo.Core != 12) return;
  if (dest == "TRISA" || dest == "TRISB" || dest == "TRISIO" || dest == "TRISC" ||
      dest == "OPTION_REG") {
    EmitMovfw(dest);
    ApplyShadowRule(dest);
  }
}

void StoreWToBit(const std::string& dest, int bit) {
  EmitSelectBank(dest);
  if (DeviceInfo.Core == 12) {
    EmitAndlw("1");
    EmitBtfsc("STATUS", 2);
    EmitBcf(dest, bit);
    EmitBtfss("STATUS", 2);
    EmitBsf(dest, bit);
    ReloadShadow(dest);
  } else if (DeviceInfo.Core == 14) {
    EmitAndlw("1");
    EmitSkpnz();
    EmitBcf(dest, bit);
    EmitSkpz();
    EmitBsf(dest, bit);
  } else {
    EmitBtfsc("WREG", 0);
    EmitBsf(dest, bit);
    EmitBtfss("WREG", 0);
    EmitBcf(dest, bit);
  }
}

void StoreConstToBit(const std::string& constant, const std::string& dest, int bit) {
  if ((ConstantValue(constant) & 1) != 0) {
    EmitBsfBanked(dest, bit);
  } else {
    EmitBcfBanked(dest, bit);
  }
  ReloadShadow(dest);
}

void LoadBitToW(const std::string& source, int bit) {
  if (source == "STATUS" && bit == 2) {
    // Read Z before anything changes it: Clrw sets Z on every core.
    EmitBtfsc("STATUS", 2);
    EmitMovlw("1");
    EmitBtfss("STATUS", 2);
    EmitClrw();
    return;
  }
  EmitClrw();
  EmitBtfscBanked(source, bit);
  EmitMovlw("1");
}

// A whole TRIS or OPTION shadow of the 12-bit core takes the register along,
// as every other store into it does.
void MoveBitToByte(const std::string& source, int bit, const std::string& dest) {
  LoadBitToW(source, bit);
  StoreWToByte(dest);
}

void MoveBitToWord(const std::string& source, int bit, const std::string& dest) {
  LoadBitToW(source, bit);
  StoreWToWord(dest);
}

void MoveBitToLong(const std::string& source, int bit, const std::string& dest) {
  LoadBitToW(source, bit);
  StoreWToLong(dest);
}

void MoveBitToBit(const std::string& s, int sb, const std::string& d, int db) {
  if (DeviceInfo.Core == 12) {
    if (InSameBank(s, d)) {
      DirectBitCopy(s, sb, d, db, true);
    } else {
      CarryBitInDigitCarry(s, sb, d, db);
    }
    ReloadShadow(d);
    return;
  }
  if (DeviceInfo.Core == 14) {
    if (InSameBank(s, d)) {
      DirectBitCopy(s, sb, d, db, false);
    } else {
      CarryBitInDigitCarry(s, sb, d, db);
    }
    return;
  }
  // A destination in the access bank selects no bank: the source's bank is
  // selected for its test even where its number is the destination's.
  if (IsUnbankedRegister(s) || (InSameBank(s, d) && !IsUnbankedRegister(d))) {
    DirectBitCopy(s, sb, d, db, false);
  } else if (IsUnbankedRegister(d)) {
    EmitBtfscBanked(s, sb);
    EmitBsf(d, db);
    EmitBtfss(s, sb);
    EmitBcf(d, db);
  } else {
    EmitBcf("STATUS", 1);
    EmitBtfscBanked(s, sb);
    EmitBsf("STATUS", 1);
    EmitSelectBank(d);
    EmitBtfsc("STATUS", 1);
    EmitBsf(d, db);
    EmitBtfss("STATUS", 1);
    EmitBcf(d, db);
  }
}

void MoveByteToBit(const std::string& s, const std::string& d, int b) {
  if (DeviceInfo.Core == 12 || DeviceInfo.Core == 14) {
    if (InSameBank(s, d)) {
      SameBankByteToBit(s, d, b);
    } else {
      CarryByteToBit(s, d, b);
    }
    ReloadShadow(d);
    return;
  }
  if (InSameBank(s, d)) {
    SameBankByteToBit(s, d, b);
  } else if (IsUnbankedRegister(s)) {
    EmitSelectBank(d);
    EmitBtfsc(s, 0);
    EmitBsf(d, b);
    EmitBtfss(s, 0);
    EmitBcf(d, b);
  } else if (IsUnbankedRegister(d)) {
    SameBankByteToBit(s, d, b);
  } else {
    CarryByteToBit(s, d, b);
  }
}

void MoveWordToBit(const std::string& source, const std::string& dest, int bit) {
  MoveByteToBit(source, dest, bit);
}

void MoveLongToBit(const std::string& source, const std::string& dest, int bit) {
  MoveByteToBit(source, dest, bit);
}

void SetTrisBit(const std::string& constant, const std::string& port, int bit) {
  const std::optional<TrisShadow> tris = FindTrisShadow(port);
  if (!tris) return;
  if ((ConstantValue(constant) & 1) != 0) {
    EmitBsfBanked(tris->shadow, bit);
  } else {
    EmitBcfBanked(tris->shadow, bit);
  }
  EmitMovfw(tris->shadow);
  EmitTris(tris->port);
}
