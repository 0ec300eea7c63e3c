#pragma once
// Moves of values between W, constants and byte, word and long variables,
// for every core. A word X is the bytes X and XH, a long X the bytes X, XH
// and XHH; higher bytes are written first and the low byte last. On the
// 12-bit core a store into a TRIS or OPTION shadow also loads the register.
#include <cstdint>
#include <optional>
#include <string>

// The value of a constant text: blanks, an optional sign, digits (else 0).
int32_t ConstantValue(const std::string& text);
// The 12-bit shadow rule after W has been stored into `dest`.
void ApplyShadowRule(const std::string& dest);

void LoadByteToW(const std::string& source);
void LoadWordToW(const std::string& source);
void LoadConstToW(const std::string& constant);
void StoreWToByte(const std::string& dest);
void StoreWToWord(const std::string& dest);
void StoreWToLong(const std::string& dest);
void StoreConstToByte(const std::string& constant, const std::string& dest);
void StoreConstToWord(const std::string& constant, const std::string& dest);
void StoreConstToLong(const std::string& constant, const std::string& dest);
void MoveByteToByte(const std::string& source, const std::string& dest);
void MoveByteToWord(const std::string& source, const std::string& dest);
void MoveByteToLong(const std::string& source, const std::string& dest);
void MoveWordToByte(const std::string& source, const std::string& dest);
void MoveWordToWord(const std::string& source, const std::string& dest);
void MoveWordToLong(const std::string& source, const std::string& dest);
void MoveLongToByte(const std::string& source, const std::string& dest);
void MoveLongToWord(const std::string& source, const std::string& dest);
void MoveLongToLong(const std::string& source, const std::string& dest);
// Result low byte in W, high byte in source H -> dest.
void StoreWToWordCopyHigh(const std::string& source, const std::string& dest);
// Word argument: high byte into dest H, low byte into W.
void LoadWordToWCopyHigh(const std::string& source, const std::string& dest);
// The 12-bit core keeps a port's direction in a RAM shadow (TRISA, TRISB,
// TRISC) and loads it with TRIS <port>; GPIO is PORTB's. None where the
// device has no such port.
struct TrisShadow {
  const char* shadow;
  const char* port;
};
std::optional<TrisShadow> FindTrisShadow(const std::string& port);
// A whole port's direction on the 12-bit core (shadow and TRIS register).
void StoreConstToTris(const std::string& constant, const std::string& port);

// --- Address loads and the same-bank test
void LoadAddressLow(const std::string& address, const std::string& reg);
void LoadAddress16(const std::string& address, const std::string& word_var);
void LoadAddress24(const std::string& address, const std::string& long_var);
void EmitWregBit(const std::string& address, const std::string& var, int bit);
// True when both registers lie in the same RAM bank of the device's bank
// table (never on the 16-bit core).
bool IsSameBank(const std::string& x, const std::string& y);
// Whether a plain instruction on `next` reaches it right after a writer
// reached `reached`, the two in one bank: the writer selected that bank (the
// register is banked), or next needs none either. A register reached
// without a bank selection (the 12-bit core's shared bytes) leaves the bank
// selected before it, which says nothing of next's: the high byte of a word
// at $0F.
bool BankHoldsAfter(const std::string& reached, const std::string& next);
// Selects next's bank unless BankHoldsAfter(reached, next).
void SelectBankAfter(const std::string& reached, const std::string& next);
