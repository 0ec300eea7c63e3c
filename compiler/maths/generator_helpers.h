#pragma once
// Small pieces the inline and run-time-routine generator families share:
// the kinds of a member index, the same-variable test, stores by destination
// kind, operands widened into a word work variable and the store of a
// compile-time result.
#include <cstdint>
#include <initializer_list>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "compiler/maths/binary_operation.h"

namespace gen {

// The kinds of member m: operand 1, operand 2 (MemberKind) and destination
// (DestKind).
struct Kinds {
  int k1, k2, kd;
};
inline Kinds KindsOf(int m) { return {m / 16, (m / 4) % 4, m % 4}; }

inline int Core() { return DeviceInfo.Core; }
inline std::string Dec(int64_t v) { return std::to_string(v); }

// Two names denote one variable when their addresses agree. A name that is
// no variable (a constant, or the "NONE" of a W destination) is never the
// same as another, and is not looked up as an address: that would report it
// as undefined.
inline bool Same(const std::string& x, const std::string& y) {
  if (!FindVariable(0, x) || !FindVariable(0, y)) return false;
  return GetVariableAddress(x) == GetVariableAddress(y);
}

// The bit operand and the destination lie in one RAM bank, so a skip and the
// instruction after it need no bank switch between them: a 128-byte region
// on the 14-bit core, 32 bytes (FSR bits 5 and 6) on the 12-bit core. Never
// on the 16-bit core.
inline bool SameRegion(const std::string& bit_var, const std::string& d) {
  const uint32_t bank_bits = Core() == 12 ? 0x60u : ~127u;
  return Core() != 18 && ((GetVariableAddress(bit_var) ^ GetVariableAddress(d)) & bank_bits) == 0;
}

// W into a byte or a bit destination; W itself stays for a W destination.
inline void StoreWToByteOrBit(int kd, const OperandRecord& d) {
  if (kd == DestKind::Byte) StoreWToByte(d.Name);
  if (kd == DestKind::Bit) StoreWToBit(d.Name, d.Bit);
}

// W into any destination, a word with its high byte cleared.
inline void StoreWByKind(int kd, const OperandRecord& d) {
  if (kd == DestKind::Word) {
    StoreWToWord(d.Name);
  } else {
    StoreWToByteOrBit(kd, d);
  }
}

// A byte, constant, bit or word operand widened into the word `place`.
inline void OperandToWord(int kind, const OperandRecord& r, const std::string& place) {
  switch (kind) {
    case MemberKind::Byte: MoveByteToWord(r.Name, place); break;
    case MemberKind::Num: StoreConstToWord(r.Name, place); break;
    case MemberKind::Bit: MoveBitToWord(r.Name, r.Bit, place); break;
    default: MoveWordToWord(r.Name, place); break;
  }
}

inline void Declare(std::initializer_list<const char*> names) {
  for (const char* n : names) DeclareSystemVariable(n);
}

// A result computed at compile time, cut to the destination and stored
// like a constant assignment.
inline void StoreFolded(int32_t value, int kd, const OperandRecord& d) {
  const auto v = static_cast<uint32_t>(value);
  switch (kd) {
    case DestKind::Wreg: LoadConstToW(Dec(v & 255)); break;
    case DestKind::Byte: StoreConstToByte(Dec(v & 255), d.Name); break;
    case DestKind::Bit: StoreConstToBit(Dec(v & 255), d.Name, d.Bit); break;
    default: StoreConstToWord(Dec(v & 0xFFFF), d.Name); break;
  }
}

}  // namespace gen
