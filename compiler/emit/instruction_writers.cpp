/*
 * Turns requests for single instructions into lines of assembly text. Register writers hand a
 * small set of spellings to WriteRegisterForm, which looks up the address, asks IsUnbankedAt
 * whether the current core reaches it without a bank switch, and picks the plain instruction or
 * the macro. Bit and flag writers work the same way with spellings of their own. EmitResetBank and
 * EmitBranch also read the lines already in asmlist, so what they write depends on what was
 * written just before.
 */
#include "compiler/emit/instruction_writers.h"

#include <cctype>
#include <cstdint>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/control/jumps.h"
#include "compiler/emit/jumps_calls.h"

namespace {

// The text of one register instruction in its two shapes: the plain
// instruction with an optional destination suffix, and the library macro
// that selects the register's bank first.
struct RegisterForm {
  const char* plain;   // "Andwf"
  const char* suffix;  // ",W", ",F" or ""
  // The macro name carries the destination itself, so no suffix follows the operand: "Andwf 11,W"
  // against "Andwf@W 200".
  const char* banked;  // "Andwf@W"
};

// Whether the register at address `a` is reached without selecting a bank,
// and the operand text for it: callers resolve the register once for both.
bool IsUnbankedAt(const std::string& reg, uint32_t a) {
  if (DeviceInfo.Core == 18) {
    // Two ranges need no bank here. With AccessBankEnd at 95, for example, 95 is unbanked, 96 to
    // 3967 are banked, and 3968 is unbanked again.
    return a <= static_cast<uint32_t>(DeviceInfo.AccessBankEnd) || a >= 3968;
  }
  if (DeviceInfo.Core == 12) return a <= 15;
  // The four ranges are the last 16 bytes of each 128-byte bank: 112, then 128 + 112 = 240, 256 +
  // 112 = 368 and 384 + 112 = 496. They count as unbanked only while BANK_SELECT_SWITCH is 1.
  if (BANK_SELECT_SWITCH == 1 &&
      ((a >= 112 && a <= 127) || (a >= 240 && a <= 255) || (a >= 368 && a <= 383) ||
       (a >= 496 && a <= 511))) {
    return true;
  }
  // These are matched by their exact text, case included, and not by address, so callers must pass
  // the name and not a number to get the plain form.
  return reg == "INDF" || reg == "FSR" || reg == "STATUS" || reg == "PCLATH" || reg == "INTCON" ||
         reg == "PCL";
}

std::string OperandTextAt(const std::string& reg, uint32_t a) {
  return FULL_DEBUG != 0 ? reg : std::to_string(a);
}

void WriteRegisterForm(const RegisterForm& form, const std::string& reg) {
  // With FULL_DEBUG at 0 on a core that is neither 12 nor 18, EmitAndwfW on an ordinary variable
  // at 200 gives "Andwf@W 200", while INTCON at 11 gives "Andwf 11,W".
  const uint32_t address = GetVariableAddress(reg);
  const bool unbanked = IsUnbankedAt(reg, address);
  const std::string operand = OperandTextAt(reg, address);
  if (unbanked) {
    EmitLine(std::string("\t") + form.plain + " " + operand + form.suffix);
  } else {
    EmitLine(std::string("\t") + form.banked + " " + operand);
  }
}

// A bit instruction: plain always, or the macro form when the register is
// banked.
struct BitForm {
  const char* plain;   // "Bsf"
  const char* banked;  // "Bs@f"
};

constexpr BitForm kBtfss{"Btfss", "Btf@ss"};
constexpr BitForm kBtfsc{"Btfsc", "Btf@sc"};
constexpr BitForm kBsf{"Bsf", "Bs@f"};
constexpr BitForm kBcf{"Bcf", "Bc@f"};
constexpr BitForm kBtg{"Btg", "Bt@g"};

// The bit number is printed as given, here and in WriteBankedBit, with no range check; callers
// must keep it within 0 to 7.
void WritePlainBit(const BitForm& form, const std::string& reg, int bit) {
  EmitLine(std::string("\t") + form.plain + " " + RegisterOperandText(reg) + "," +
           std::to_string(bit));
}

void WriteBankedBit(const BitForm& form, const std::string& reg, int bit) {
  const uint32_t address = GetVariableAddress(reg);
  // Only the mnemonic differs between the two forms, as both take "register,bit": bit 3 of a
  // banked register at 200 is set by "Bs@f 200,3".
  const char* mnemonic = IsUnbankedAt(reg, address) ? form.plain : form.banked;
  EmitLine(std::string("\t") + mnemonic + " " + OperandTextAt(reg, address) + "," +
           std::to_string(bit));
}

// A STATUS flag operation: on the 12-bit core a bit instruction on STATUS
// (by address whatever FULL_DEBUG says), elsewhere the flag instruction.
struct FlagForm {
  const char* op12;   // "Bcf", "Bsf", "Btfss", "Btfsc"
  const char* bit12;  // "0".."2" for set/clear, "C", "DC", "Z" for the skips
  const char* other;  // "Clrc"
};

void WriteFlag(const FlagForm& form) {
  if (DeviceInfo.Core == 12) {
    // With STATUS at address 3, EmitClrz gives "Bcf 3,2" on this core and "Clrz" on the others.
    EmitLine(std::string("\t") + form.op12 + " " + std::to_string(GetVariableAddress("STATUS")) +
             "," + form.bit12);
  } else {
    EmitLine(std::string("\t") + form.other);
  }
}

void WriteValue(const char* mnemonic, const std::string& value) {
  EmitLine(std::string("\t") + mnemonic + " " + value);
}

}  // namespace

bool IsUnbankedRegister(const std::string& reg) { return IsUnbankedAt(reg, GetVariableAddress(reg)); }

bool IsBankZeroRegister(const std::string& reg) {
  const uint32_t a = GetVariableAddress(reg);
  // This test comes first because a shared address can have bank bits set: 240 has bit 7 set, yet
  // it is reached from bank 0 when BANK_SELECT_SWITCH is 1.
  if (IsUnbankedAt(reg, a)) return true;
  if (DeviceInfo.Core == 18) return a <= 255;
  // 96 is 64 + 32, the two address bits that number the bank: 20 & 96 is 0, so bank 0, but 48 & 96
  // is 32, so another bank.
  if (DeviceInfo.Core == 12) return (a & 96u) == 0;
  // 384 is 256 + 128, the bank bits for 128-byte banks: 100 gives 0 and is in bank 0, 160 gives
  // 128 and is not.
  return (a & 384u) == 0;
}

std::string RegisterOperandText(const std::string& reg) {
  // Returns before the address lookup, so with FULL_DEBUG on the text is passed through without
  // being resolved.
  if (FULL_DEBUG != 0) return reg;
  return OperandTextAt(reg, GetVariableAddress(reg));
}

// --- Register writers
void EmitAndwfW(const std::string& r) { WriteRegisterForm({"Andwf", ",W", "Andwf@W"}, r); }
void EmitAndwfF(const std::string& r) { WriteRegisterForm({"Andwf", ",F", "Andwf@F"}, r); }
void EmitComfW(const std::string& r) { WriteRegisterForm({"Comf", ",W", "Comf@W"}, r); }
void EmitComfF(const std::string& r) { WriteRegisterForm({"Comf", ",F", "Comf@F"}, r); }
void EmitSwapfW(const std::string& r) { WriteRegisterForm({"Swapf", ",W", "Swapf@W"}, r); }
void EmitSubwfW(const std::string& r) { WriteRegisterForm({"Subwf", ",W", "Subwf@W"}, r); }
void EmitSubwfF(const std::string& r) { WriteRegisterForm({"Subwf", ",F", "Subwf@F"}, r); }
void EmitIncfW(const std::string& r) { WriteRegisterForm({"Incf", ",W", "Incf@W"}, r); }
void EmitIncfF(const std::string& r) { WriteRegisterForm({"Incf", ",F", "Incf@F"}, r); }
// Skip instructions such as this one pass over exactly one machine instruction, so the caller must
// follow them with something that assembles to one.
void EmitIncfszW(const std::string& r) { WriteRegisterForm({"Incfsz", ",W", "Incfsz@W"}, r); }
void EmitIncfszF(const std::string& r) { WriteRegisterForm({"Incfsz", ",F", "Incfsz@F"}, r); }
void EmitDecfW(const std::string& r) { WriteRegisterForm({"Decf", ",W", "Decf@W"}, r); }
void EmitDecfF(const std::string& r) { WriteRegisterForm({"Decf", ",F", "Decf@F"}, r); }
void EmitDecfszW(const std::string& r) { WriteRegisterForm({"Decfsz", ",W", "Decfsz@W"}, r); }
void EmitXorwfW(const std::string& r) { WriteRegisterForm({"Xorwf", ",W", "Xorwf@W"}, r); }
void EmitXorwfF(const std::string& r) { WriteRegisterForm({"Xorwf", ",F", "Xorwf@F"}, r); }
void EmitIorwfW(const std::string& r) { WriteRegisterForm({"Iorwf", ",W", "Iorwf@W"}, r); }
void EmitIorwfF(const std::string& r) { WriteRegisterForm({"Iorwf", ",F", "Iorwf@F"}, r); }
void EmitAddwfW(const std::string& r) { WriteRegisterForm({"Addwf", ",W", "Addwf@W"}, r); }
void EmitAddwfF(const std::string& r) { WriteRegisterForm({"Addwf", ",F", "Addwf@F"}, r); }
void EmitRrfW(const std::string& r) { WriteRegisterForm({"Rrf", ",W", "Rrf@W"}, r); }
void EmitRrfF(const std::string& r) { WriteRegisterForm({"Rrf", ",F", "Rrf@F"}, r); }
void EmitRlfW(const std::string& r) { WriteRegisterForm({"Rlf", ",W", "Rlf@W"}, r); }
void EmitRlfF(const std::string& r) { WriteRegisterForm({"Rlf", ",F", "Rlf@F"}, r); }
// Several macro names from here on cannot be built from the mnemonic (Movfw gives Mov@fw, Movf
// gives Mov@ff), so each is spelled out. The skip macros also stand in lower case in the list of
// FollowsSkip; change both together.
void EmitClrf(const std::string& r) { WriteRegisterForm({"Clrf", "", "Clr@F"}, r); }
void EmitMovwf(const std::string& r) { WriteRegisterForm({"Movwf", "", "Mov@wf"}, r); }
void EmitMovfw(const std::string& r) { WriteRegisterForm({"Movfw", "", "Mov@fw"}, r); }
void EmitMovfF(const std::string& r) { WriteRegisterForm({"Movf", ",F", "Mov@ff"}, r); }
void EmitMulwf(const std::string& r) { WriteRegisterForm({"Mulwf", "", "Mul@wf"}, r); }
void EmitTstfsz(const std::string& r) { WriteRegisterForm({"Tstfsz", "", "Tstf@sz"}, r); }
void EmitInfsnzW(const std::string& r) { WriteRegisterForm({"Infsnz", ",W", "Infsnz@W"}, r); }
void EmitSubwfbW(const std::string& r) { WriteRegisterForm({"Subwfb", ",W", "Subwfb@W"}, r); }
void EmitCpfseq(const std::string& r) { WriteRegisterForm({"Cpfseq", "", "Cpf@seq"}, r); }
void EmitCpfsgt(const std::string& r) { WriteRegisterForm({"Cpfsgt", "", "Cpf@sgt"}, r); }
void EmitCpfslt(const std::string& r) { WriteRegisterForm({"Cpfslt", "", "Cpf@slt"}, r); }

// --- Register writers with their own rules
void EmitSetf(const std::string& reg) {
  // Only this core has the instruction and keeps W. The others take at least two instructions and
  // lose W, so a call there cannot stand as the single instruction after a skip.
  if (DeviceInfo.Core == 18) {
    WriteRegisterForm({"Setf", "", "Set@F"}, reg);
    return;
  }
  EmitMovlw("255");
  EmitMovwf(reg);
}

namespace {
// Addwfc has no macro form: a banked register gets its bank selected first.
void WriteAddwfc(const std::string& reg, const char* suffix) {
  // The bank selection can fall between an addition and the Addwfc that takes its carry, so S@B
  // must leave the carry alone. Nothing here switches the bank back afterwards.
  if (!IsUnbankedRegister(reg)) EmitSelectBank(reg);
  EmitLine("\tAddwfc " + RegisterOperandText(reg) + suffix);
}
}  // namespace

void EmitAddwfcW(const std::string& reg) { WriteAddwfc(reg, ",W"); }
void EmitAddwfcF(const std::string& reg) { WriteAddwfc(reg, ",F"); }

void EmitAddCodeAddress(const std::string& address, const std::string& low, const std::string& high,
                        const std::string& upper) {
  // Adds byte by byte from the lowest, each Addwfc taking the carry of the addition before it;
  // Movlw changes no flags, so the carry survives the loads. For address 0x012345 and pointer
  // 0x0000F0: 0x45 + 0xF0 gives 0x35 with carry, 0x23 + 0 + 1 gives 0x24, and 0x01 + 0 + 0 gives
  // 0x01, so the pointer becomes 0x012435. The order of the three additions must stay, and W is
  // lost.
  EmitLine("\tMovlw low " + address);
  EmitAddwfF(low);
  EmitLine("\tMovlw low (" + address + " >> 8)");
  EmitAddwfcF(high);
  EmitLine("\tMovlw " + address + " >> 16");
  EmitAddwfcF(upper);
}

void EmitMovlwMovwf(const std::string& value, const std::string& reg) {
  const bool unbanked = IsUnbankedRegister(reg);
  const std::string operand = RegisterOperandText(reg);
  if (unbanked) {
    EmitLine("\tMovlw " + value);
    EmitLine("\tMovwf " + operand);
  } else {
    // The macro takes the value first and the register second: 5 into a banked register at 200 is
    // "Mov@LF 5,200".
    EmitLine("\tMov@LF " + value + "," + operand);
  }
}

void EmitMovff(const std::string& source, const std::string& dest) {
  // No bank test is needed, because Movff carries the full address of both registers in the
  // instruction.
  EmitLine("\tMovff " + source + "," + dest);
}

void EmitSelectBank(const std::string& reg) { EmitLine("\tS@B " + RegisterOperandText(reg)); }
void EmitResetBank() {
  // Right after another reset (or a label's), with at most watchdog clears
  // between, a second one adds nothing.
  for (auto line = asmlist.rbegin(); line != asmlist.rend(); ++line) {
    if (*line == "\tClrwdt") continue;
    // Comparing only the ending accepts a bare reset as well as a label line from EmitJumpTarget.
    // The size test keeps size() - 3 from wrapping on shorter lines. After "R@B" and "Clrwdt"
    // nothing is written; after "R@B" and "Nop" the search stops at the Nop and a new reset is
    // written.
    if (line->size() >= 3 && line->compare(line->size() - 3, 3, "R@B") == 0) return;
    break;
  }
  EmitLine("\tR@B");
}
void EmitJumpTarget(const std::string& label) { EmitLine(label + "\tR@B"); }

// --- Value writers
void EmitMovlw(const std::string& v) { WriteValue("Movlw", v); }
void EmitAddlw(const std::string& v) { WriteValue("Addlw", v); }
void EmitSublw(const std::string& v) { WriteValue("Sublw", v); }
void EmitAndlw(const std::string& v) { WriteValue("Andlw", v); }
void EmitIorlw(const std::string& v) { WriteValue("Iorlw", v); }
void EmitXorlw(const std::string& v) { WriteValue("Xorlw", v); }
void EmitRetlw(const std::string& v) { WriteValue("Retlw", v); }
void EmitTris(const std::string& port) { WriteValue("Tris", port); }

// --- Jumps without page handling
void EmitGoto(const std::string& l) { WriteValue("Goto", l); }
namespace {

// The last line written is a skip: whatever follows it must be one
// instruction.
bool FollowsSkip() {
  if (asmlist.empty()) return false;
  std::string word;
  for (char c : asmlist.back()) {
    if (c == ' ' || c == '\t') {
      // Blanks before the first word are passed over and the first blank after it ends the word,
      // so "\tBtfss 3,Z" yields "btfss".
      if (word.empty()) continue;
      break;
    }
    // The writers use capitals and the list below does not, hence the lower case. The cast is
    // needed because tolower is undefined for negative char values.
    word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // A writer for a new skip instruction needs its plain and macro names added here; otherwise
  // EmitBranch may put a bank reset between that skip and its branch.
  static const char* const kSkips[] = {"btfss", "btfsc", "btf@ss", "btf@sc", "cpfseq", "cpfsgt", "cpfslt",
                                       "cpf@seq", "cpf@sgt", "cpf@slt", "tstfsz", "tstf@sz", "incfsz",
                                       "incfsz@w", "incfsz@f", "infsnz", "infsnz@w", "decfsz", "decfsz@w",
                                       "decfsz@f", "dcfsnz", "skpz", "skpnz", "skpc", "skpnc", "skpdc", "skpndc"};
  for (const char* skip : kSkips) {
    if (word == skip) return true;
  }
  return false;
}

}  // namespace

// Every jump leaves in bank 0, as every label of the generated code expects;
// the bank reset changes no flag, so it goes before the conditional branches.
// After a skip it cannot: there the writer of the skip has reset the bank.
void EmitBranch(const char* mnemonic, const std::string& l) {
  // If a reset came between a skip and the branch, the skip would pass over the reset and the
  // branch would always be taken. So after "Skpz" only "Bra label" is written, and elsewhere "R@B"
  // may come before it.
  if (!FollowsSkip()) EmitResetBank();
  WriteValue(mnemonic, l);
}
void EmitBra(const std::string& l) { EmitBranch("Bra", l); }
void EmitBz(const std::string& l) { EmitBranch("Bz", l); }
void EmitBnz(const std::string& l) { EmitBranch("Bnz", l); }
void EmitBc(const std::string& l) { EmitBranch("Bc", l); }

// --- Writers without operands
void EmitNop() { EmitLine("\tNop"); }
void EmitClrw() { EmitLine("\tClrw"); }
void EmitOption() { EmitLine("\tOption"); }
void EmitRetfie() { EmitLine("\tRetfie"); }
void EmitClrwdt() {
  // EmitResetBank compares whole lines with this exact text, so the two must stay the same.
  if (WATCHDOG != 0) EmitLine("\tClrwdt");
}

void EmitReturn() {
  // This core leaves a subroutine by jumping to end@sub, so each return also declares the return
  // stack and sets the library request flag for that routine.
  if (DeviceInfo.Core == 12) {
    DeclareReturnStack();
    LibraryRequestFlags.end_sub = 1;
    EmitGotoLabel("end@sub");
    return;
  }
  // The reset makes the caller go on in bank 0. There is no FollowsSkip test as in EmitBranch, so
  // this must not be called right after a skip: the skip would cover the reset and not the Return.
  EmitResetBank();
  EmitLine("\tReturn");
}

// --- Bit writers
void EmitBtfss(const std::string& r, int b) { WritePlainBit(kBtfss, r, b); }
void EmitBtfsc(const std::string& r, int b) { WritePlainBit(kBtfsc, r, b); }
void EmitBsf(const std::string& r, int b) { WritePlainBit(kBsf, r, b); }
void EmitBcf(const std::string& r, int b) { WritePlainBit(kBcf, r, b); }
void EmitBtfssBanked(const std::string& r, int b) { WriteBankedBit(kBtfss, r, b); }
void EmitBtfscBanked(const std::string& r, int b) { WriteBankedBit(kBtfsc, r, b); }
void EmitBsfBanked(const std::string& r, int b) { WriteBankedBit(kBsf, r, b); }
void EmitBcfBanked(const std::string& r, int b) { WriteBankedBit(kBcf, r, b); }
// Despite its plain name this takes the banked path, unlike EmitBsf and EmitBcf, so the caller
// need not select the bank.
void EmitBtg(const std::string& r, int b) { WriteBankedBit(kBtg, r, b); }

// --- STATUS flags
void EmitClrc() { WriteFlag({"Bcf", "0", "Clrc"}); }
void EmitSetc() { WriteFlag({"Bsf", "0", "Setc"}); }
void EmitClrdc() { WriteFlag({"Bcf", "1", "Clrdc"}); }
void EmitSetdc() { WriteFlag({"Bsf", "1", "Setdc"}); }
void EmitClrz() { WriteFlag({"Bcf", "2", "Clrz"}); }
void EmitSetz() { WriteFlag({"Bsf", "2", "Setz"}); }
// Skipping on a set flag is Btfss and on a clear flag Btfsc, so EmitSkpnz becomes Btfsc on Z. The
// skips print the flag's name where the set and clear writers print its number, so the assembler
// must know C, DC and Z as 0, 1 and 2.
void EmitSkpc() { WriteFlag({"Btfss", "C", "Skpc"}); }
void EmitSkpnc() { WriteFlag({"Btfsc", "C", "Skpnc"}); }
void EmitSkpdc() { WriteFlag({"Btfss", "DC", "Skpdc"}); }
void EmitSkpndc() { WriteFlag({"Btfsc", "DC", "Skpndc"}); }
void EmitSkpz() { WriteFlag({"Btfss", "Z", "Skpz"}); }
void EmitSkpnz() { WriteFlag({"Btfsc", "Z", "Skpnz"}); }
