/*
 * Checks pin operands against the device, loads a pin's address and bit mask for library routines,
 * and writes the TOGGLE and SWAP sequences. The checks read CurrentOperand or the flag of the last
 * operand count, so they must run before either is overwritten. Toggling a known port pin flips
 * the bit and then makes the pin an output, while a pin number held in a variable goes to a
 * library routine in W. The swaps carry values in W or, between two bits, in the status flags, so
 * they need no scratch variable.
 */
#include "compiler/emit/pins.h"

#include <cstdint>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/device_description.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/bit_transfers.h"
#include "compiler/emit/expression.h"
#include "compiler/emit/instruction_writers.h"
#include "compiler/emit/jumps_calls.h"
#include "compiler/emit/transfers.h"

namespace {

// Bit 11 is 8 + 3: bit 3 of the second byte.
bool InSecondByte(int bit_spec) { return (bit_spec & 8) != 0; }

bool IsPortName(const std::string& reg) {
  for (const char* port : {"PORTA", "PORTB", "PORTC", "PORTD", "PORTE", "GPIO"}) {
    if (reg == port) return true;
  }
  return false;
}

// The TRIS register lies 128 above its port on the 14-bit core and 18 above
// it on the 16-bit core; the direction bit is cleared to make the pin an
// output. The 12-bit core writes the TRIS shadow instead. Only a port has a
// direction: 128 (or 18) above a bit variable is other RAM.
void MakeOutput(const std::string& port, int bit) {
  if (!IsPortName(port)) return;
  if (DeviceInfo.Core == 12) {
    SetTrisBit("0", port, bit);
    return;
  }
  const std::string b = std::to_string(bit);
  if (DeviceInfo.Core == 14) {
    EmitLine("\tBc@f " + std::to_string(GetVariableAddress(port) + 128) + "," + b);
    return;
  }
  const std::string tris = std::to_string(GetVariableAddress(port) + 18);
  EmitLine((IsUnbankedRegister(port) ? "\tBcf " : "\tBc@f ") + tris + "," + b);
}

// x := y, y := x through W, without a work variable (W ends as y - x).
void ByteSwap(const std::string& x, const std::string& y) {
  // With x = 5 and y = 9, W becomes 5, then 9 - 5 = 4; x becomes 5 + 4 = 9 and y becomes 9 - 4 =
  // 5. Byte arithmetic wraps, so a negative difference works too.
  LoadByteToW(x);
  EmitSubwfW(y);
  EmitAddwfF(x);
  EmitSubwfF(y);
}

// Exchanges byte (or word low byte) x with bit y.m through W.
void SwapWithBit(const std::string& x, const std::string& y, int m, bool word) {
  LoadBitToW(y, m);
  // The first XOR leaves x ^ bit in x, the second the old x in W, the third the bit in x. The Clrf
  // below does not disturb W, which still has to reach y.
  EmitXorwfF(x);
  EmitXorwfW(x);
  EmitXorwfF(x);
  if (word) EmitClrf(x + "H");
  StoreWToBit(y, m);
}

void LoadPinPair(const std::string& port, int bit_spec, const std::string& low,
                 const std::string& high_address, const std::string& mask) {
  EmitMovlw(InSecondByte(bit_spec) ? port + "+ 1" : port);
  EmitMovwf(low);
  // The other cores ignore high_address, so a caller may pass an empty name for it.
  if (DeviceInfo.Core == 18) {
    EmitLine("\tMovlw " + std::to_string(GetVariableAddress(port) >> 8));
    EmitMovwf(high_address);
  }
  EmitBitMask(bit_spec);
  EmitMovwf(mask);
}

}  // namespace

bool CheckPinOperand() {
  if (CurrentOperand.Type == OperandType::Bit) {
    return CheckPortBit(CurrentOperand.AsmName, CurrentOperand.Address, CurrentOperand.Attribute);
  }
  if (CurrentOperand.Type == OperandType::Number) return CheckPinNumber(ParseNumber(CurrentOperand.AsmName));
  return true;
}

bool CheckConstantPinExpression() {
  if (AllConstantsFlag != 1) return true;
  const int start = ScanPosition;
  const int32_t number = EvaluateConstantValues().AsProgram();
  ScanPosition = start;
  return CheckPinNumber(number);
}

void EmitBitMask(int bit_spec) { EmitMovlw(std::to_string(1 << (bit_spec & 7))); }

// Leaves the address in FSR and the mask in W, so the mask is loaded last. FindVariable fills
// CurrentOperand, replacing what it held before.
void LoadAddressToFsr(const std::string& var, int bit_spec) {
  FindVariable(0, var);
  if (InSecondByte(bit_spec)) {
    EmitLine("\tMovlw low (" + var + "+1)");
  } else {
    EmitMovlw(std::to_string(CurrentOperand.Address));
  }
  EmitMovwf("FSR");
  EmitBitMask(bit_spec);
}

void LoadPinToGen(const std::string& port, int bit_spec) {
  LoadPinPair(port, bit_spec, "GEN", "GENL", "GENH");
}

void LoadPinToGen2(const std::string& port, int bit_spec) {
  if (DeviceInfo.Core == 12) {
    DeclareSystemVariable("PP2");
    DeclareSystemVariable("PP2H");
    LoadPinPair(port, bit_spec, "PP2", "", "PP2H");
    return;
  }
  LoadPinPair(port, bit_spec, "GEN2", "GEN2L", "GEN2H");
}

void ToggleRegisterBit(const std::string& reg, int bit_spec) {
  const bool second = InSecondByte(bit_spec);
  const std::string target = second ? reg + "H" : reg;
  if (DeviceInfo.Core == 18) {
    // Btg wants a bit number within its byte, so 11 becomes bit 3 of the H byte. The other cores
    // go through the mask, which overwrites W.
    EmitBtg(target, second ? bit_spec - 8 : bit_spec);
    return;
  }
  EmitBitMask(bit_spec);
  EmitXorwfF(target);
}

void TogglePinByteVar(const std::string& var) {
  DeclareSystemVariable("PP4");
  LibraryRequestFlags.t_gl = 1;
  LoadByteToW(var);
  EmitCallLabel("t@gl");
}

void TogglePinWordVar(const std::string& var) {
  DeclareSystemVariable("PP4");
  LibraryRequestFlags.t_gl = 1;
  // Loads the low byte alone, so the word's high byte plays no part in choosing the pin.
  LoadWordToW(var);
  EmitCallLabel("t@gl");
}

void TogglePortBit(const std::string& reg, int bit_spec) {
  // Flipping first means the pin starts driving with the new level. MakeOutput does nothing when
  // reg is a plain variable.
  ToggleRegisterBit(reg, bit_spec);
  MakeOutput(reg, bit_spec);
}

void TogglePinConst(const std::string& pin_number) {
  const auto n = static_cast<uint32_t>(ConstantValue(pin_number));
  const std::string port = n < 8 ? "PORTB" : "PORTA";
  // Pin 10 is bit 2 of PORTA.
  const int bit = static_cast<int>(n < 8 ? n : n - 8);
  ToggleRegisterBit(port, bit);
  MakeOutput(port, bit);
}

void SwapByteByte(const std::string& a, const std::string& b) { ByteSwap(a, b); }

void SwapByteWord(const std::string& a, const std::string& b) {
  ByteSwap(a, b);
  EmitClrf(b + "H");
}

// A word of 265 (high 1, low 9) swapped with a byte of 5 leaves 9 in the byte and 5 in the word;
// the high byte is dropped.
void SwapWordByte(const std::string& a, const std::string& b) {
  LoadByteToW(b);
  EmitSubwfW(a);
  EmitAddwfF(b);
  EmitSubwfF(a);
  EmitClrf(a + "H");
}

void SwapWordWord(const std::string& a, const std::string& b) {
  ByteSwap(a, b);
  const std::string ah = a + "H", bh = b + "H";
  LoadByteToW(bh);
  EmitSubwfW(ah);
  EmitAddwfF(bh);
  EmitSubwfF(ah);
}

void SwapByteBit(const std::string& x, const std::string& y, int m) { SwapWithBit(x, y, m, false); }
void SwapWordBit(const std::string& x, const std::string& y, int m) { SwapWithBit(x, y, m, true); }
void SwapBitByte(const std::string& y, int m, const std::string& x) { SwapWithBit(x, y, m, false); }
void SwapBitWord(const std::string& y, int m, const std::string& x) { SwapWithBit(x, y, m, true); }

void SwapBitBit(const std::string& a, int n, const std::string& b, int m) {
  // The 12-bit core's banks are 32 bytes apart, the others' 128 or more.
  const uint32_t block = DeviceInfo.Core == 12 ? 0xFFE0u : 0xFF80u;
  // On the 14-bit core 0x20 and 0x7F share a block, 0x7F and 0x80 do not.
  const bool same_block = (GetVariableAddress(a) & block) == (GetVariableAddress(b) & block);
  EmitClrdc();
  EmitBtfscBanked(a, n);
  EmitSetdc();
  if (same_block) {
    // a's bit waits in DC while b's is copied over it.
    EmitBtfscBanked(b, m);
    // The write must follow its skip directly, since a bank selection in between would be skipped
    // in its place. Sharing a block lets a be written straight after b is tested.
    EmitBsf(a, n);
    EmitBtfssBanked(b, m);
    EmitBcf(a, n);
    EmitSkpndc();
    EmitBsf(b, m);
    EmitSkpdc();
    EmitBcf(b, m);
    return;
  }
  // Both bits are held (a's in DC, b's in C) before either is written.
  EmitClrc();
  EmitBtfscBanked(b, m);
  EmitSetc();
  EmitSkpndc();
  EmitBsf(b, m);
  EmitSkpdc();
  EmitBcf(b, m);
  // Selected ahead of the skips for the same reason, and after the writes to b, which still need
  // b's bank.
  EmitSelectBank(a);
  EmitSkpnc();
  EmitBsf(a, n);
  EmitSkpc();
  EmitBcf(a, n);
}
