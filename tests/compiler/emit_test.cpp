// Instruction writers, bit and STATUS writers, pin operands, TOGGLE and SWAP:
// the exact lines per core, with registers printed by address and by name.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "tests/compiler/emit_fixture.h"

namespace {

using namespace emit_fixture;

// RunCases sets up a fresh device for each row, so no bank setting or line carries over. The
// fourth value is FULL_DEBUG: with 0 the register is printed by address (COUNT as 160), with 1 by
// name. An @ in the instruction marks the macro form for a register that may need a bank change.
// On the 16-bit core the plain form covers 0 to 127 and 3968 upwards, so 127 and 3968 are plain
// while 256 and 3967 take the macro.
TEST(InstructionWriters, RegisterFormsByBankAndDebugSetting) {
  RunCases({
      {"bank-1 variable by address", 14, 1, 0, [] { EmitMovwf("COUNT"); }, {"\tMov@wf 160"}},
      {"bank-1 variable by name", 14, 1, 1, [] { EmitMovwf("COUNT"); }, {"\tMov@wf COUNT"}},
      {"STATUS is always plain", 14, 1, 0, [] { EmitMovwf("STATUS"); }, {"\tMovwf 3"}},
      {"FSR and PCLATH plain", 14, 1, 1, [] { EmitIncfF("FSR"); EmitRrfW("PCLATH"); },
       {"\tIncf FSR,F", "\tRrf PCLATH,W"}},
      {"a TRIS register takes the macro", 14, 1, 0, [] { EmitComfF("TRISA"); }, {"\tComf@F 133"}},
      {"a bank-0 register other than the six", 14, 1, 0, [] { EmitAndwfW("PORTB"); },
       {"\tAndwf@W 6"}},
      {"shared RAM without BANK_SELECT_SWITCH", 14, 1, 0, [] { EmitClrf("SHARED"); },
       {"\tClr@F 112"}},
      {"shared RAM with BANK_SELECT_SWITCH", 14, 1, 0,
       [] { BANK_SELECT_SWITCH = 1; EmitClrf("SHARED"); }, {"\tClrf 112"}},
      {"12-bit: 15 plain, 16 banked", 12, 1, 0, [] { EmitMovwf("LOWREG"); EmitMovwf("BV"); },
       {"\tMovwf 15", "\tMov@wf 16"}},
      {"16-bit access bank limits", 18, 1, 0,
       [] { EmitMovfw("A127"); EmitMovfw("R1"); EmitMovfw("A3967"); EmitMovfw("PORTA"); },
       {"\tMovfw 127", "\tMov@fw 256", "\tMov@fw 3967", "\tMovfw 3968"}},
      {"macro names", 14, 1, 1,
       [] {
         // The last letter of the writer's name picks the destination: F keeps the result in the
         // register, W leaves it in W.
         EmitMovfF("COUNT");
         EmitDecfszW("COUNT");
         EmitSwapfW("COUNT");
         EmitIorwfF("COUNT");
       },
       {"\tMov@ff COUNT", "\tDecfsz@W COUNT", "\tSwapf@W COUNT", "\tIorwf@F COUNT"}},
      {"16-bit only macros", 18, 1, 1,
       [] {
         // R1 at 256 lies outside the access bank and takes the macros, while ACC at 16 lies
         // inside it and gets the plain instructions.
         EmitMulwf("R1");
         EmitTstfsz("R1");
         EmitCpfseq("R1");
         EmitCpfsgt("ACC");
         EmitInfsnzW("R1");
         EmitSubwfbW("ACC");
       },
       {"\tMul@wf R1", "\tTstf@sz R1", "\tCpf@seq R1", "\tCpfsgt ACC", "\tInfsnz@W R1",
        "\tSubwfb ACC,W"}},
      {"Incfsz keeps the register", 14, 1, 1,
       [] { BANK_SELECT_SWITCH = 1; EmitIncfszW("SHARED"); }, {"\tIncfsz SHARED,W"}},
  });
}

// These writers do more than choose between a plain and a macro form. Setf on the 14-bit core goes
// through W, so a caller loses what W held. Addwfc on a banked register writes S@B first and then
// the plain instruction. Return ends in a jump to end@sub on the 12-bit core.
TEST(InstructionWriters, WritersWithTheirOwnRules) {
  RunCases({
      {"Setf on the 14-bit core loads 255", 14, 1, 0, [] { EmitSetf("COUNT"); },
       {"\tMovlw 255", "\tMov@wf 160"}},
      {"Setf on the 16-bit core", 18, 1, 0, [] { EmitSetf("R1"); EmitSetf("ACC"); },
       {"\tSet@F 256", "\tSetf 16"}},
      {"Addwfc banked selects the bank", 18, 1, 1, [] { EmitAddwfcF("R1"); EmitAddwfcW("ACC"); },
       {"\tS@B R1", "\tAddwfc R1,F", "\tAddwfc ACC,W"}},
      {"Movlw and Movwf in one macro", 14, 1, 1, [] { EmitMovlwMovwf("10", "COUNT"); },
       {"\tMov@LF 10,COUNT"}},
      {"Movlw and Movwf plain", 14, 1, 0, [] { EmitMovlwMovwf("10", "STATUS"); },
       {"\tMovlw 10", "\tMovwf 3"}},
      {"Movff texts unchanged", 18, 1, 0, [] { EmitMovff("R1", "R3"); }, {"\tMovff R1,R3"}},
      {"bank select and reset", 14, 1, 0, [] { EmitSelectBank("COUNT"); EmitResetBank(); },
       {"\tS@B 160", "\tR@B"}},
      {"value writers", 12, 1, 0,
       [] {
         // The operand is copied as text, so an expression such as low LBL reaches the assembler
         // unchanged.
         EmitMovlw("low LBL");
         EmitAddlw("1");
         EmitSublw("2");
         EmitAndlw("3");
         EmitIorlw("4");
         EmitXorlw("5");
         EmitRetlw("6");
         EmitTris("PORTA");
       },
       {"\tMovlw low LBL", "\tAddlw 1", "\tSublw 2", "\tAndlw 3", "\tIorlw 4", "\tXorlw 5",
        "\tRetlw 6", "\tTris PORTA"}},
      {"plain jumps and operand-less writers", 18, 1, 0,
       [] {
         // Each of the five jump writers puts R@B before the jump, so the code at the target
         // starts from a known bank. The four writers without an operand add no bank reset.
         EmitGoto("L");
         EmitBra("L");
         EmitBz("L");
         EmitBnz("L");
         EmitBc("L");
         EmitNop();
         EmitClrw();
         EmitOption();
         EmitRetfie();
       },
       {"\tGoto L", "\tR@B", "\tBra L", "\tR@B", "\tBz L", "\tR@B", "\tBnz L", "\tR@B", "\tBc L", "\tNop", "\tClrw", "\tOption", "\tRetfie"}},
      {"Clrwdt with the watchdog off", 14, 1, 0, [] { EmitClrwdt(); }, {}},
      {"Clrwdt with the watchdog on", 14, 1, 0, [] { WATCHDOG = 1; EmitClrwdt(); }, {"\tClrwdt"}},
      {"Return on the 14-bit core", 14, 1, 0, [] { EmitReturn(); }, {"\tR@B", "\tReturn"}},
      {"Return on the 16-bit core", 18, 1, 0, [] { EmitReturn(); }, {"\tR@B", "\tReturn"}},
      {"Return on the 12-bit core jumps to end@sub", 12, 1, 0, [] { EmitReturn(); },
       {"\tR@B", "\tGoto end@sub"}},
  });
}

// On the 12-bit core a return has side effects besides its lines: it requests the end@sub routine
// and adds the variables for the stack. UseDevice's register list for this core has none of these
// names.
TEST(InstructionWriters, TwelveBitReturnDeclaresTheStack) {
  UseDevice(12);
  EmitReturn();
  EXPECT_EQ(LibraryRequestFlags.end_sub, 1);
  for (const char* name : {"PP4", "S@ST", "S@ST1", "S@ST2", "S@ST3", "S@STP"}) {
    EXPECT_TRUE(FindVariable(0, name)) << name;
  }
}

// Flag writers depend on the core: the 12-bit core gets bit instructions on STATUS, the other two
// get Clrc, Skpz and the like.
TEST(BitWriters, PlainBankedAndStatusForms) {
  RunCases({
      {"12-bit flags by STATUS address even with names on", 12, 1, 1,
       [] {
         // FULL_DEBUG is 1 here, yet STATUS still prints as 3. Skips name the flag by letter (Z,
         // C, DC), while set and clear use its bit number (2, 0, 1).
         EmitSkpnz();
         EmitSetc();
         EmitClrdc();
         EmitSkpc();
         EmitSkpndc();
         EmitClrz();
       },
       {"\tBtfsc 3,Z", "\tBsf 3,0", "\tBcf 3,1", "\tBtfss 3,C", "\tBtfsc 3,DC", "\tBcf 3,2"}},
      {"14-bit flag instructions", 14, 1, 0,
       [] {
         EmitClrc();
         EmitSetc();
         EmitClrdc();
         EmitSetdc();
         EmitClrz();
         EmitSetz();
         EmitSkpc();
         EmitSkpnc();
         EmitSkpdc();
         EmitSkpndc();
         EmitSkpz();
         EmitSkpnz();
       },
       {"\tClrc", "\tSetc", "\tClrdc", "\tSetdc", "\tClrz", "\tSetz", "\tSkpc", "\tSkpnc",
        "\tSkpdc", "\tSkpndc", "\tSkpz", "\tSkpnz"}},
      {"16-bit flag instructions", 18, 1, 0, [] { EmitSkpnz(); EmitSetdc(); },
       {"\tSkpnz", "\tSetdc"}},
      {"banked and plain bit writers", 14, 1, 0,
       [] {
         // The Banked writers choose the macro when the register needs it and fall back to the
         // plain form for STATUS. The others write the plain form even for TRISA at 133, so their
         // caller must have selected the bank beforehand.
         EmitBsfBanked("TRISA", 2);
         EmitBsf("TRISA", 2);
         EmitBcfBanked("TRISA", 0);
         EmitBtfscBanked("COUNT", 7);
         EmitBtfssBanked("STATUS", 2);
         EmitBtfss("COUNT", 1);
         EmitBcf("COUNT", 1);
         EmitBtfsc("STATUS", 0);
       },
       {"\tBs@f 133,2", "\tBsf 133,2", "\tBc@f 133,0", "\tBtf@sc 160,7", "\tBtfss 3,2",
        "\tBtfss 160,1", "\tBcf 160,1", "\tBtfsc 3,0"}},
      {"bit toggle", 18, 1, 0, [] { EmitBtg("ACC", 3); EmitBtg("R1", 3); },
       {"\tBtg 16,3", "\tBt@g 256,3"}},
  });
}

// A pin number splits into a port and a bit: 11 gives bit 3 and so mask 8, and pin 9 on the 14-bit
// core is bit 1 of PORTA. TOGGLE flips the port bit and then clears the TRIS bit, which makes the
// pin an output. On the 12-bit core that only changes the copy in RAM, so the copy must then be
// loaded into W and written with Tris. LoadAddressToFsr leaves the bit mask in W, which later code
// must not overwrite before using it.
TEST(Pins, MasksLoadsAndToggles) {
  RunCases({
      {"bit masks", 14, 1, 0, [] { EmitBitMask(0); EmitBitMask(7); EmitBitMask(11); },
       {"\tMovlw 1", "\tMovlw 128", "\tMovlw 8"}},
      {"TOGGLE 3 on the 14-bit core", 14, 1, 0, [] { TogglePinConst("3"); },
       {"\tMovlw 8", "\tXorwf@F 6", "\tBc@f 134,3"}},
      {"TOGGLE 9 is PORTA bit 1", 14, 1, 0, [] { TogglePinConst("9"); },
       {"\tMovlw 2", "\tXorwf@F 5", "\tBc@f 133,1"}},
      {"TOGGLE on the 12-bit core reloads TRIS", 12, 1, 0, [] { TogglePinConst("2"); },
       {"\tMovlw 4", "\tXorwf 6,F", "\tBc@f 26,2", "\tMov@fw 26", "\tTris PORTB"}},
      {"TOGGLE on the 16-bit core", 18, 1, 0, [] { TogglePinConst("3"); },
       {"\tBtg 3969,3", "\tBcf 3987,3"}},
      {"TOGGLE of a port bit", 14, 1, 1, [] { TogglePortBit("PORTA", 4); },
       {"\tMovlw 16", "\tXorwf@F PORTA", "\tBc@f 133,4"}},
      {"TOGGLE of a pin number variable", 14, 1, 0, [] { TogglePinByteVar("VARX"); },
       {"\tMov@fw 32", "\tR@B", "\tCall t@gl"}},
      {"second byte toggles the high byte", 18, 1, 1, [] { ToggleRegisterBit("W1", 10); },
       {"\tBtg W1H,2"}},
      {"pin into GEN", 14, 1, 1, [] { LoadPinToGen("PORTB", 3); },
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 8", "\tMov@wf GENH"}},
      {"pin into GEN on the 16-bit core", 18, 1, 1, [] { LoadPinToGen("PORTB", 9); },
       {"\tMovlw PORTB+ 1", "\tMov@wf GEN", "\tMovlw 15", "\tMov@wf GENL", "\tMovlw 2",
        "\tMov@wf GENH"}},
      {"second pin on the 12-bit core", 12, 1, 1, [] { LoadPinToGen2("GPIO", 1); },
       {"\tMovlw GPIO", "\tMov@wf PP2", "\tMovlw 2", "\tMov@wf PP2H"}},
      {"address into FSR", 14, 1, 1, [] { LoadAddressToFsr("COUNT", 2); LoadAddressToFsr("W1", 9); },
       {"\tMovlw 160", "\tMovwf FSR", "\tMovlw 4", "\tMovlw low (W1+1)", "\tMovwf FSR",
        "\tMovlw 2"}},
  });
}

// A pin number known only at run time is handled by the library routine t@gl, so the writer must
// set its request flag and declare PP4. This test checks those side effects, not the lines.
TEST(Pins, ToggleOfAVariableRequestsTheRoutine) {
  UseDevice(14);
  TogglePinWordVar("W1");
  EXPECT_EQ(LibraryRequestFlags.t_gl, 1);
  EXPECT_TRUE(FindVariable(0, "PP4"));
}

// Two bytes swap without a temporary, using W and arithmetic modulo 256. With VARX 5 and VARY 9, W
// becomes 9 - 5 = 4, VARX becomes 5 + 4 = 9 and VARY becomes 9 - 4 = 5. A wrap does no harm: with
// 9 and 5, W is 252, and the results are still 5 and 9. When a byte swaps with a word, the word's
// high byte is cleared and its old value is lost.
TEST(Pins, SwapVariants) {
  // For a byte and a bit, three Xorwf steps leave the bit in the byte and the old byte in W: 6 and
  // 1 give 7, then W = 6, then 1. Only the lowest bit of the old byte goes into the bit. Two bits
  // are held in DC, and in C as well when the registers lie in different banks, so the flags must
  // survive the bank change between the writes.
  RunCases({
      {"two bytes: four instructions", 14, 1, 1, [] { SwapByteByte("VARX", "VARY"); },
       {"\tMov@fw VARX", "\tSubwf@W VARY", "\tAddwf@F VARX", "\tSubwf@F VARY"}},
      {"two words: eight instructions", 14, 1, 1, [] { SwapWordWord("W1", "W2"); },
       {"\tMov@fw W1", "\tSubwf@W W2", "\tAddwf@F W1", "\tSubwf@F W2", "\tMov@fw W2H",
        "\tSubwf@W W1H", "\tAddwf@F W2H", "\tSubwf@F W1H"}},
      {"byte and word", 14, 1, 1, [] { SwapByteWord("VARX", "W1"); },
       {"\tMov@fw VARX", "\tSubwf@W W1", "\tAddwf@F VARX", "\tSubwf@F W1", "\tClr@F W1H"}},
      {"word and byte", 14, 1, 1, [] { SwapWordByte("W1", "VARX"); },
       {"\tMov@fw VARX", "\tSubwf@W W1", "\tAddwf@F VARX", "\tSubwf@F W1", "\tClr@F W1H"}},
      {"byte and bit", 14, 1, 1, [] { SwapByteBit("VARX", "COUNT", 3); },
       {"\tClrw", "\tBtf@sc COUNT,3", "\tMovlw 1", "\tXorwf@F VARX", "\tXorwf@W VARX",
        "\tXorwf@F VARX", "\tS@B COUNT", "\tAndlw 1", "\tSkpnz", "\tBcf COUNT,3", "\tSkpz",
        "\tBsf COUNT,3"}},
      {"two bits of one register", 14, 1, 1, [] { SwapBitBit("VARX", 0, "VARX", 1); },
       {"\tClrdc", "\tBtf@sc VARX,0", "\tSetdc", "\tBtf@sc VARX,1", "\tBsf VARX,0",
        "\tBtf@ss VARX,1", "\tBcf VARX,0", "\tSkpndc", "\tBsf VARX,1", "\tSkpdc",
        "\tBcf VARX,1"}},
      {"two bits in different blocks", 14, 1, 1, [] { SwapBitBit("VARX", 0, "COUNT", 1); },
       {"\tClrdc", "\tBtf@sc VARX,0", "\tSetdc", "\tClrc", "\tBtf@sc COUNT,1", "\tSetc",
        "\tSkpndc", "\tBsf COUNT,1", "\tSkpdc", "\tBcf COUNT,1", "\tS@B VARX", "\tSkpnc",
        "\tBsf VARX,0", "\tSkpc", "\tBcf VARX,0"}},
  });
}

}  // namespace
