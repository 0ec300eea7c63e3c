#pragma once
// One writer per instruction of the JEX cores. A writer that takes a RAM
// register decides whether the register needs its bank selected (then it
// writes the library's bank-switching macro named after the instruction) and
// prints the register by name while FULL_DEBUG is on, else by its decimal
// address. Lines go out through EmitLine, so only pass 4 keeps them.
#include <string>

// True when the register is reached without selecting its RAM bank.
bool IsUnbankedRegister(const std::string& reg);
// The register lies in RAM bank 0 (or in memory every bank shares): reaching
// it from bank 0 selects no other bank.
bool IsBankZeroRegister(const std::string& reg);
// The register as the writers print it: its text while FULL_DEBUG is on,
// otherwise its decimal address.
std::string RegisterOperandText(const std::string& reg);

// --- Register writers: plain form when unbanked, else the macro form
void EmitAndwfW(const std::string& reg);
void EmitAndwfF(const std::string& reg);
void EmitComfW(const std::string& reg);
void EmitComfF(const std::string& reg);
void EmitSwapfW(const std::string& reg);
void EmitSubwfW(const std::string& reg);
void EmitSubwfF(const std::string& reg);
void EmitIncfW(const std::string& reg);
void EmitIncfF(const std::string& reg);
void EmitIncfszW(const std::string& reg);
void EmitIncfszF(const std::string& reg);
void EmitDecfW(const std::string& reg);
void EmitDecfF(const std::string& reg);
void EmitDecfszW(const std::string& reg);
void EmitXorwfW(const std::string& reg);
void EmitXorwfF(const std::string& reg);
void EmitIorwfW(const std::string& reg);
void EmitIorwfF(const std::string& reg);
void EmitAddwfW(const std::string& reg);
void EmitAddwfF(const std::string& reg);
void EmitRrfW(const std::string& reg);
void EmitRrfF(const std::string& reg);
void EmitRlfW(const std::string& reg);
void EmitRlfF(const std::string& reg);
void EmitClrf(const std::string& reg);
void EmitMovwf(const std::string& reg);
void EmitMovfw(const std::string& reg);
void EmitMovfF(const std::string& reg);   // Movf reg,F: sets Z from the register
// 16-bit core only (the writers do not test the core)
void EmitMulwf(const std::string& reg);
void EmitTstfsz(const std::string& reg);
void EmitInfsnzW(const std::string& reg);
void EmitSubwfbW(const std::string& reg);
void EmitCpfseq(const std::string& reg);
void EmitCpfsgt(const std::string& reg);
void EmitCpfslt(const std::string& reg);

// --- Register writers with their own rules
void EmitSetf(const std::string& reg);      // cores 12/14: Movlw 255 + Movwf (W = 255)
void EmitAddwfcW(const std::string& reg);   // 16-bit core; banked: S@B first
void EmitAddwfcF(const std::string& reg);
void EmitMovlwMovwf(const std::string& value, const std::string& reg);
// 16-bit core: adds a code address to the 24-bit pointer in low, high and
// upper (a table's entry offset becomes its place in program memory).
void EmitAddCodeAddress(const std::string& address, const std::string& low, const std::string& high,
                        const std::string& upper);
void EmitMovff(const std::string& source, const std::string& dest);  // texts unchanged
void EmitSelectBank(const std::string& reg);  // "\tS@B " r
void EmitResetBank();                         // "\tR@B"
// A label that jumps reach: the label, a tab and "R@B", so that code
// falling through to it also runs in bank 0, as the jumps arrive.
void EmitJumpTarget(const std::string& label);

// --- Value writers (the text is written unchanged)
void EmitMovlw(const std::string& value);
void EmitAddlw(const std::string& value);
void EmitSublw(const std::string& value);
void EmitAndlw(const std::string& value);
void EmitIorlw(const std::string& value);
void EmitXorlw(const std::string& value);
void EmitRetlw(const std::string& value);
void EmitTris(const std::string& port);  // 12-bit core

// --- Jumps without page handling
void EmitGoto(const std::string& label);
void EmitBra(const std::string& label);  // 16-bit core
void EmitBz(const std::string& label);
void EmitBnz(const std::string& label);
void EmitBc(const std::string& label);

// --- Writers without operands
void EmitNop();
void EmitClrw();
void EmitOption();
void EmitRetfie();
void EmitClrwdt();  // nothing while WATCHDOG is 0
// RETURN: "\tR@B" and "\tReturn"; on the 12-bit core a jump to end@sub,
// the software return stack's exit. Also the handler of the RETURN statement.
void EmitReturn();

// --- Bit writers. The first four are always plain: callers use them where
// the register's bank is already selected or none is needed.
void EmitBtfss(const std::string& reg, int bit);
void EmitBtfsc(const std::string& reg, int bit);
void EmitBsf(const std::string& reg, int bit);
void EmitBcf(const std::string& reg, int bit);
void EmitBtfssBanked(const std::string& reg, int bit);
void EmitBtfscBanked(const std::string& reg, int bit);
void EmitBsfBanked(const std::string& reg, int bit);
void EmitBcfBanked(const std::string& reg, int bit);
void EmitBtg(const std::string& reg, int bit);  // 16-bit core; banked form Bt@g

// --- STATUS flags: bit instructions on STATUS by address on the 12-bit
// core, the assembler's flag instructions on the others.
void EmitClrc();
void EmitSetc();
void EmitClrdc();
void EmitSetdc();
void EmitClrz();
void EmitSetz();
void EmitSkpc();
void EmitSkpnc();
void EmitSkpdc();
void EmitSkpndc();
void EmitSkpz();
void EmitSkpnz();
