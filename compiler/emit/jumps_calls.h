#pragma once
// Jumps and calls with code-page selection, the bit-test jump, computed
// jumps and the 12-bit bank tracking line. A device with one code page takes
// plain Goto and Call; several pages and the 16-bit core take the library's
// page-selecting macros F@G and F@C.
#include <string>

void EmitGotoLabel(const std::string& label);
void EmitCallLabel(const std::string& label);  // a plain call is preceded by "\tR@B"
void EmitFarGoto(const std::string& label);    // "\tF@Goto " + label
// Jumps to the label when bit `bit` of the register equals `state`.
void EmitJumpOnBit(int state, const std::string& reg, int bit, const std::string& label);
void EmitComputedJump(const std::string& count);  // "\ts@o " + count
void EmitPageAlign();
void EmitBankTrack(const std::string& reg);  // "P@B = n", the 12-bit bank of the register
// JUMP, and the target part of BC, BNC, BZ, BNZ, BDC and BNDC.
void CompileJump();
