// Byte, word, long and bit transfers, address loads and the same-bank test:
// the exact lines per core.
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

// Checks, line by line and in order, the assembler text that the transfer functions emit. A table
// row holds a title, a core number (12, 14, or 18 for the 16-bit core), two flags, a lambda that
// makes the calls and the lines they must produce; RunCases takes the whole table. In these rows a
// second flag of 0 goes with operands shown at least partly as addresses, such as 32 for VARX, and
// 1 with operands shown by name. The last test selects its device itself, because IsSameBank
// returns an answer instead of emitting lines.
TEST(Transfers, ConstantStores) {
  // Constants are cut into bytes by dividing by 256: 300 becomes 1 and 44, and 65793 becomes 1, 1
  // and 1, so a single Movlw serves three stores. A zero byte is cleared without using W, and on
  // the 16-bit core a 255 byte is set without it. The 12-bit TRIS rows need the value in W even
  // when it is 0, since Tris copies W into the direction register; hence the Clrw after the Clr@F.
  // The word row for 70000 expects the plain quotient, 273, with 112 left over.
  RunCases({
      {"12-bit: 0 into TRISB loads the register too", 12, 1, 1,
       [] { StoreConstToByte("0", "TRISB"); }, {"\tClr@F TRISB", "\tClrw", "\tTris PORTB"}},
      {"12-bit: 15 into TRISB", 12, 1, 1, [] { StoreConstToByte("15", "TRISB"); },
       {"\tMovlw 15", "\tMov@wf TRISB", "\tTris PORTB"}},
      {"12-bit: TRISIO is PORTB's", 12, 1, 1, [] { StoreConstToByte("1", "TRISIO"); },
       {"\tMovlw 1", "\tMov@wf TRISIO", "\tTris PORTB"}},
      {"12-bit: OPTION_REG", 12, 1, 1, [] { StoreConstToByte("0", "OPTION_REG"); },
       {"\tClr@F OPTION_REG", "\tClrw", "\tOption"}},
      {"12-bit: an ordinary byte", 12, 1, 0, [] { StoreConstToByte("255", "AV"); },
       {"\tMovlw 255", "\tMovwf 8"}},
      {"14-bit: 255 by Setf", 14, 1, 1, [] { StoreConstToByte("255", "VARX"); },
       {"\tMovlw 255", "\tMov@wf VARX"}},
      {"14-bit: TRIS is an ordinary register", 14, 1, 1, [] { StoreConstToByte("0", "TRISB"); },
       {"\tClr@F TRISB"}},
      {"16-bit: 255 is one Setf", 18, 1, 1, [] { StoreConstToByte("255", "R1"); }, {"\tSet@F R1"}},
      {"word 256", 14, 1, 1, [] { StoreConstToWord("256", "W1"); },
       {"\tMovlw 1", "\tMov@wf W1H", "\tClr@F W1"}},
      {"word 0", 14, 1, 1, [] { StoreConstToWord("0", "W1"); }, {"\tClr@F W1H", "\tClr@F W1"}},
      {"word above 65535 keeps its high part", 14, 1, 1, [] { StoreConstToWord("70000", "W1"); },
       {"\tMovlw 273", "\tMov@wf W1H", "\tMovlw 112", "\tMov@wf W1"}},
      {"word -1", 14, 1, 1, [] { StoreConstToWord("-1", "W1"); },
       {"\tMovlw -1", "\tMov@wf W1H", "\tMovlw 255", "\tMov@wf W1"}},
      {"long 65793 loads W once", 14, 1, 1, [] { StoreConstToLong("65793", "LV1"); },
       {"\tMovlw 1", "\tMov@wf LV1HH", "\tMov@wf LV1H", "\tMov@wf LV1"}},
      {"long 16777215 on the 14-bit core", 14, 1, 1, [] { StoreConstToLong("16777215", "LV1"); },
       {"\tMovlw 255", "\tMov@wf LV1HH", "\tMov@wf LV1H", "\tMov@wf LV1"}},
      {"long 16777215 on the 16-bit core", 18, 1, 1, [] { StoreConstToLong("16777215", "L18"); },
       {"\tSet@F L18HH", "\tSet@F L18H", "\tSet@F L18"}},
      {"long 300", 14, 1, 1, [] { StoreConstToLong("300", "LV1"); },
       {"\tClr@F LV1HH", "\tMovlw 1", "\tMov@wf LV1H", "\tMovlw 44", "\tMov@wf LV1"}},
      {"long negative keeps only the low byte", 14, 1, 1, [] { StoreConstToLong("-2", "LV1"); },
       {"\tClr@F LV1HH", "\tClr@F LV1H", "\tMovlw 254", "\tMov@wf LV1"}},
      {"W loads", 14, 1, 1, [] { LoadConstToW("0"); LoadConstToW("7"); LoadWordToW("W1"); },
       {"\tClrw", "\tMovlw 7", "\tMov@fw W1"}},
      {"W into word and long", 14, 1, 1, [] { StoreWToWord("W1"); StoreWToLong("LV1"); },
       {"\tClr@F W1H", "\tMov@wf W1", "\tClr@F LV1H", "\tClr@F LV1HH", "\tMov@wf LV1"}},
      {"12-bit whole-port direction", 12, 1, 1,
       [] {
         StoreConstToTris("255", "PORTB");
         // Contributes no line: the six expected lines are three from the PORTB call and three
         // from the GPIO call.
         StoreConstToTris("255", "PORTA");
         // GPIO goes through the same shadow and the same Tris operand as PORTB, so TRISB is what
         // gets cleared here.
         StoreConstToTris("0", "GPIO");
       },
       {"\tMovlw 255", "\tMov@wf TRISB", "\tTris PORTB", "\tClr@F TRISB", "\tClrw",
        "\tTris PORTB"}},
  });
}

// Bytes travel through W, except on the 16-bit core, where Movff copies directly. When the load
// has already selected the bank that the target shares, the store is a plain Movwf; otherwise it
// selects its own bank. Widening moves clear the upper bytes before W is loaded. A byte moved onto
// itself still emits one line, because callers can then test Z, while words and longs emit
// nothing.
TEST(Transfers, Moves) {
  // In the argument hand-over row W carries the low byte between the two calls. The load therefore
  // copies the high byte first and fetches the low byte last, and the store saves W first, because
  // copying the high byte overwrites W.
  RunCases({
      {"a byte onto itself sets Z only", 14, 1, 1, [] { MoveByteToByte("VARX", "VARX"); },
       {"\tMov@ff VARX"}},
      {"words and longs onto themselves write nothing", 14, 1, 1,
       [] { MoveWordToWord("W1", "W1"); MoveLongToLong("LV1", "LV1"); }, {}},
      {"same bank: the store by name after a load by address", 14, 1, 0,
       [] { MoveByteToByte("VARX", "VARY"); }, {"\tMov@fw 32", "\tMovwf VARY"}},
      {"different banks", 14, 1, 0, [] { MoveByteToByte("VARX", "COUNT"); },
       {"\tMov@fw 32", "\tMov@wf 160"}},
      {"an unbanked source selects no bank for a plain store", 14, 1, 1,
       [] { BANK_SELECT_SWITCH = 1; MoveByteToByte("SHARED", "VARX"); },
       {"\tMovfw SHARED", "\tMov@wf VARX"}},
      {"12-bit into a TRIS shadow", 12, 1, 1, [] { MoveByteToByte("AV", "TRISA"); },
       {"\tMovfw AV", "\tMov@wf TRISA", "\tTris PORTA"}},
      {"16-bit Movff", 18, 1, 1, [] { MoveByteToByte("R1", "R3"); }, {"\tMovff R1,R3"}},
      {"byte to word, same bank", 14, 1, 0, [] { MoveByteToWord("VARX", "W1"); },
       {"\tClr@F 49", "\tMov@fw 32", "\tMovwf 48"}},
      {"byte to word on the 16-bit core", 18, 1, 1, [] { MoveByteToWord("R1", "W1"); },
       {"\tClrf W1H", "\tMovff R1,W1"}},
      {"byte to long", 14, 1, 1, [] { MoveByteToLong("VARX", "LV1"); },
       {"\tClr@F LV1HH", "\tClr@F LV1H", "\tMov@fw VARX", "\tMovwf LV1"}},
      {"word to word: high byte first", 14, 1, 1, [] { MoveWordToWord("W1", "W2"); },
       {"\tMov@fw W1H", "\tMov@wf W2H", "\tMov@fw W1", "\tMov@wf W2"}},
      {"long to long", 18, 1, 1, [] { MoveLongToLong("L18", "L28"); },
       {"\tMovff L18HH,L28HH", "\tMovff L18H,L28H", "\tMovff L18,L28"}},
      {"word to long and long to word", 14, 1, 1,
       [] { MoveWordToLong("W1", "LV1"); MoveLongToWord("LV1", "W1"); },
       {"\tClr@F LV1HH", "\tMov@fw W1H", "\tMovwf LV1H", "\tMov@fw W1", "\tMovwf LV1", "\tMov@fw LV1H",
        "\tMovwf W1H", "\tMov@fw LV1", "\tMovwf W1"}},
      {"run-time argument hand-over", 14, 1, 1,
       [] { LoadWordToWCopyHigh("W2", "W1"); StoreWToWordCopyHigh("W1", "W2"); },
       {"\tMov@fw W2H", "\tMov@wf W1H", "\tMov@fw W2", "\tMov@wf W2", "\tMov@fw W1H",
        "\tMov@wf W2H"}},
  });
}

// A bit is written by two opposite skip tests, one guarding Bsf and one guarding Bcf, so exactly
// one of them runs; neither changes the flag being tested. Reading Z into W cannot start with
// Clrw, which sets Z itself: with Z = 0 the Movlw is skipped and the Clrw runs, with Z = 1 the
// reverse. Carry is untouched by Clrw, so STATUS,0 can use the shorter general form.
TEST(Transfers, BitTransfers) {
  // When source and target lie in different banks, the bit has to survive the bank switch, so it
  // is parked in DC, or in the carry when the source is a whole byte. Only bit 0 of a byte, word
  // or constant counts: 6 is binary 110, so it clears the target.
  RunCases({
      {"14-bit W into a banked bit", 14, 1, 1, [] { StoreWToBit("COUNT", 3); },
       {"\tS@B COUNT", "\tAndlw 1", "\tSkpnz", "\tBcf COUNT,3", "\tSkpz", "\tBsf COUNT,3"}},
      {"16-bit W into a bit reads WREG", 18, 1, 1, [] { StoreWToBit("R1", 3); },
       {"\tS@B R1", "\tBtfsc WREG,0", "\tBsf R1,3", "\tBtfss WREG,0", "\tBcf R1,3"}},
      {"12-bit W into a TRISB bit reloads TRIS", 12, 1, 1, [] { StoreWToBit("TRISB", 1); },
       {"\tS@B TRISB", "\tAndlw 1", "\tBtfsc STATUS,2", "\tBcf TRISB,1", "\tBtfss STATUS,2",
        "\tBsf TRISB,1", "\tMov@fw TRISB", "\tTris PORTB"}},
      {"Z read before W changes", 14, 1, 1, [] { LoadBitToW("STATUS", 2); },
       {"\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw"}},
      {"Z on the 16-bit core, whose Clrw also sets Z", 18, 1, 1, [] { LoadBitToW("STATUS", 2); },
       {"\tBtfsc STATUS,2", "\tMovlw 1", "\tBtfss STATUS,2", "\tClrw"}},
      {"12-bit: a bit into a whole TRIS shadow loads the register", 12, 1, 1,
       [] { MoveBitToByte("AV", 0, "TRISB"); },
       {"\tClrw", "\tBtfsc AV,0", "\tMovlw 1", "\tMov@wf TRISB", "\tTris PORTB"}},
      {"other STATUS bits take the general form", 14, 1, 1, [] { LoadBitToW("STATUS", 0); },
       {"\tClrw", "\tBtfsc STATUS,0", "\tMovlw 1"}},
      {"bit to bit in one bank", 14, 1, 0, [] { MoveBitToBit("VARX", 1, "VARY", 2); },
       {"\tS@B 40", "\tBtfsc 32,1", "\tBsf 40,2", "\tBtfss 32,1", "\tBcf 40,2"}},
      {"bit to bit across banks carries DC", 14, 1, 0, [] { MoveBitToBit("VARX", 1, "COUNT", 2); },
       {"\tS@B 32", "\tClrdc", "\tBtfsc 32,1", "\tSetdc", "\tS@B 160", "\tSkpndc", "\tBsf 160,2",
        "\tSkpdc", "\tBcf 160,2"}},
      {"16-bit: access-bank source copies directly", 18, 1, 1,
       [] { MoveBitToBit("ACC", 1, "R3", 2); },
       {"\tS@B R3", "\tBtfsc ACC,1", "\tBsf R3,2", "\tBtfss ACC,1", "\tBcf R3,2"}},
      {"16-bit: both banked in different banks", 18, 1, 1,
       [] { MoveBitToBit("R1", 1, "R3", 2); },
       {"\tBcf STATUS,1", "\tBtf@sc R1,1", "\tBsf STATUS,1", "\tS@B R3", "\tBtfsc STATUS,1",
        "\tBsf R3,2", "\tBtfss STATUS,1", "\tBcf R3,2"}},
      {"byte to bit across banks uses the carry", 14, 1, 1, [] { MoveByteToBit("VARX", "COUNT", 4); },
       {"\tRrf@W VARX", "\tS@B COUNT", "\tSkpnc", "\tBsf COUNT,4", "\tSkpc", "\tBcf COUNT,4"}},
      {"byte to bit in one bank", 14, 1, 1, [] { MoveWordToBit("W1", "VARX", 4); },
       {"\tBtf@sc W1,0", "\tBsf VARX,4", "\tBtfss W1,0", "\tBcf VARX,4"}},
      {"bit into a byte and a word", 14, 1, 1,
       [] { MoveBitToByte("VARX", 5, "VARY"); MoveBitToWord("VARX", 5, "W1"); },
       {"\tClrw", "\tBtf@sc VARX,5", "\tMovlw 1", "\tMov@wf VARY", "\tClrw", "\tBtf@sc VARX,5",
        "\tMovlw 1", "\tClr@F W1H", "\tMov@wf W1"}},
      {"constant 6 clears the bit", 14, 1, 1, [] { StoreConstToBit("6", "VARX", 0); },
       {"\tBc@f VARX,0"}},
      {"12-bit pin direction on GPIO", 12, 1, 0, [] { SetTrisBit("1", "GPIO", 2); },
       {"\tBs@f 26,2", "\tMov@fw 26", "\tTris PORTB"}},
  });
}

// The high part is stored before the low part, so W ends up holding the low address byte. The
// 24-bit form clears the top byte instead of loading it.
TEST(Transfers, AddressLoads) {
  RunCases({
      {"low address into a byte", 14, 1, 1, [] { LoadAddressLow("TABLE", "VARX"); },
       {"\tMovlw low TABLE", "\tMov@wf VARX"}},
      {"16-bit address", 14, 1, 1, [] { LoadAddress16("TABLE", "W1"); },
       {"\tMovlw high TABLE", "\tMov@wf W1H", "\tMovlw low TABLE", "\tMov@wf W1"}},
      {"24-bit address clears the top byte in its bank", 14, 1, 1,
       [] { LoadAddress24("TABLE", "LV1"); },
       {"\tClr@F LV1HH", "\tMovlw high TABLE", "\tMov@wf LV1H", "\tMovlw low TABLE", "\tMov@wf LV1"}},
      {"address bit", 14, 1, 1, [] { EmitWregBit("TABLE", "VARX", 3); },
       {"\tMovlw low TABLE", "\tWreg_Bit VARX,3"}},
  });
}

// Compares variables by the bank they are placed in, on the 14-bit core first and then on the
// 16-bit one.
TEST(Transfers, SameBankFollowsTheBankTable) {
  UseDevice(14);
  struct Pair {
    const char* x;
    const char* y;
    bool same;
  };
  // VARX matches itself but STATUS does not, so equal names alone are not enough for a true
  // result. The first element spells out Pair because the list's element type is deduced from it;
  // the bare braces after it then convert.
  for (const Pair& p : {Pair{"VARY", "V100", true}, {"VARY", "V170", false},
                        {"STATUS", "BIG", false}, {"VARX", "VARX", true}, {"STATUS", "STATUS", false}}) {
    EXPECT_EQ(IsSameBank(p.x, p.y), p.same) << p.x << " " << p.y;
  }
  // Replaces the device chosen above, so the names below are looked up for the 16-bit core.
  UseDevice(18);
  EXPECT_FALSE(IsSameBank("R1", "R1B"));
}

}  // namespace
