#pragma once
// Pin operands for the pin routines of the library, the bit toggle and mask
// writers, and the code variants of TOGGLE and SWAP. A BitSpec holds the bit
// number in bits 0-2 and, in bit 3, that the bit lies in the second byte.
#include <string>

// A statement's pin operand as resolved into CurrentOperand: a bit of a
// port, or a pin number (0 to 7 PORTB's bits, 8 to 15 PORTA's), that is no
// pin of the device is reported naming it; false then. A bit of a variable
// and a variable holding the pin number pass.
bool CheckPinOperand();
// The same for a pin given by an expression at the scan position that the
// last operand count found all constant (0 - 6, 3 + 3): its value as the
// program computes it is the pin number, checked as a written one is. Other
// expressions pass, their pin worked out at run time. Leaves the scan
// position where it was.
bool CheckConstantPinExpression();

void EmitBitMask(int bit_spec);
void LoadAddressToFsr(const std::string& var, int bit_spec);
void LoadPinToGen(const std::string& port, int bit_spec);
void LoadPinToGen2(const std::string& port, int bit_spec);
void ToggleRegisterBit(const std::string& reg, int bit_spec);

// TOGGLE variants, by the kind of the operand.
void TogglePinByteVar(const std::string& var);
void TogglePinWordVar(const std::string& var);
void TogglePortBit(const std::string& reg, int bit_spec);
void TogglePinConst(const std::string& pin_number);

// SWAP variants, by the kinds of the first and second operand (a constant
// counts as a byte); a bit operand is its register and bit number.
void SwapByteByte(const std::string& a, const std::string& b);
void SwapByteWord(const std::string& a, const std::string& b);
void SwapWordByte(const std::string& a, const std::string& b);
void SwapWordWord(const std::string& a, const std::string& b);
void SwapByteBit(const std::string& x, const std::string& y, int m);
void SwapWordBit(const std::string& x, const std::string& y, int m);
void SwapBitByte(const std::string& y, int m, const std::string& x);
void SwapBitWord(const std::string& y, int m, const std::string& x);
void SwapBitBit(const std::string& a, int n, const std::string& b, int m);
