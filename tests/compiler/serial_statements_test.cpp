// The serial, shift-register, I2C, one-wire and tone statements (and the
// SHIFTIN, BUSIN and HBUSIN functions) on the model devices of each core:
// the lines they write, their refusals on the 12-bit core, and the errors
// for operands they cannot take.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/compiler/compile_fixture.h"

namespace {

// The four devices cover the forms of code: 1QA01 has the 12-bit core, 1QB02 the 14-bit core with
// direct calls, 1QC03 the 14-bit core with the F@C and F@G macros, and 1QD04 the 16-bit core.
class SerialStatements : public MarkedCompileFixture {};

// SERIN sets up pin, mode and timeout once and then makes one call for each byte. A label adds a
// test after every call: carry clear jumps to the timeout label, and PP4 bit 0 set jumps to the
// other one.
TEST_F(SerialStatements, Serin) {
  // 16780 is 65 * 256 + 140, so PP5H gets 65 and PP5 gets 140. The timeout 500 splits into 1 and
  // 244. For ARR[II] the byte is fetched again from PP1, because working out the address
  // overwrites W. A constant in the list is a register address, hence the store to 65. Each
  // mismatch in WAIT jumps back to the first character, and the quote in "it's" has to be escaped
  // for the assembler.
  Run({
      {"1QB02", {"SERIN PORTB.1, 16780, [BB]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 2", "\tMov@wf GENH", "\tMovlw 65", "\tMov@wf PP5H", "\tMovlw 140", "\tMov@wf PP5", "\tR@B", "\tCall Serin", "\tMov@wf BB"}},
      {"1QB02", {"SERIN 3, AA, [BB]"},
       {"\tMovlw 3", "\tR@B", "\tCall p@gen", "\tClr@F PP5H", "\tMov@fw AA", "\tMovwf PP5", "\tR@B", "\tCall Serin", "\tMov@wf BB"}},
      {"1QC03", {"SERIN PORTB.1\\PORTB.2, 84, MARK, 500, MARK, [WW, ARR[II], 65]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 2", "\tMov@wf GENH", "\tMovlw PORTB", "\tMov@wf GEN2", "\tMovlw 4", "\tMov@wf GEN2H", "\tClr@F PP5H", "\tMovlw 84", "\tMov@wf PP5", "\tMovlw 1", "\tMov@wf GEN3H", "\tMovlw 244", "\tMov@wf GEN3", "\tF@C Srin@ft", "\tT@G 0,STATUS,0,MARK", "\tT@G 1,PP4,0,MARK", "\tClr@F WWH", "\tMov@wf WW", "\tF@C Srin@ft", "\tT@G 0,STATUS,0,MARK", "\tT@G 1,PP4,0,MARK", "\tMov@fw II", "\tAddlw ARR", "\tMovwf FSR", "\tMov@fw PP1", "\tMovwf INDF", "\tF@C Srin@ft", "\tT@G 0,STATUS,0,MARK", "\tT@G 1,PP4,0,MARK", "\tMov@wf 65"}},
      {"1QD04", {"SERIN PORTB.1, 84, [WAIT(\"it's\"), STR ARR\\2, FL]"},
       {"\tMovlw PORTB", "\tMovwf GEN", "\tMovlw 15", "\tMovwf GENL", "\tMovlw 2", "\tMovwf GENH", "\tClrf PP5H", "\tMovlw 84", "\tMovwf PP5", "Tw@lab2 R@B", "\tF@C Serin", "\tSublw 'i'", "\tT@G 0,STATUS,2,Tw@lab2", "\tF@C Serin", "\tSublw 't'", "\tT@G 0,STATUS,2,Tw@lab2", "\tF@C Serin", "\tSublw '\\''", "\tT@G 0,STATUS,2,Tw@lab2", "\tF@C Serin", "\tSublw 's'", "\tT@G 0,STATUS,2,Tw@lab2", "\tClrf TWV_VAR0", "Tw@lab5 R@B", "\tSetc", "\tF@C Serin", "\tMovfw TWV_VAR0", "\tAddlw low ARR", "\tMovwf FSR0L", "\tMovlw high ARR", "\tClrf FSR0H", "\tAddwfc FSR0H,F", "\tMovff PP1,INDF0", "\tIncf TWV_VAR0,F", "\tMovfw TWV_VAR0", "\tSublw 2", "\tR@B", "\tBnz Tw@lab5", "\tF@C Serin", "\tS@B B@VR1", "\tBtfsc WREG,0", "\tBsf B@VR1,0", "\tBtfss WREG,0", "\tBcf B@VR1,0"}},
  });
}

// The data is framed by BPFH: a bit is set after the operands are loaded and the register is
// cleared after the last byte. Bit 5 marks the plain form, bit 3 the one with a flow control pin.
TEST_F(SerialStatements, Serout) {
  // The pause between bytes goes to GEN3H and GEN3, which are cleared when none is given, so that
  // no old value remains. With a flow pin and a timeout the call is sro@t, followed by a carry
  // test that jumps to MARK. A string is sent one character per call, but STR ARR\3 loads its
  // count into GEN4 and needs a single call.
  Run({
      {"1QB02", {"SEROUT PORTB.0, 84, [\"Hi\", 13]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tClr@F PP5H", "\tMovlw 84", "\tMov@wf PP5", "\tClr@F GEN3H", "\tClr@F GEN3", "\tBs@f BPFH,5", "\tMovlw 'H'", "\tR@B", "\tCall Serout", "\tMovlw 'i'", "\tR@B", "\tCall Serout", "\tMovlw 13", "\tR@B", "\tCall Serout", "\tClr@F BPFH"}},
      {"1QB02", {"SEROUT PORTB.0, 84, 5, [AA]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tClr@F PP5H", "\tMovlw 84", "\tMov@wf PP5", "\tClr@F GEN3H", "\tMovlw 5", "\tMov@wf GEN3", "\tBs@f BPFH,5", "\tMov@fw AA", "\tR@B", "\tCall Serout", "\tClr@F BPFH"}},
      {"1QC03", {"SEROUT PORTB.0\\PORTB.1, 84, 2, 100, MARK, [AA]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tMovlw PORTB", "\tMov@wf GEN2", "\tMovlw 2", "\tMov@wf GEN2H", "\tClr@F PP5H", "\tMovlw 84", "\tMov@wf PP5", "\tClr@F GEN3H", "\tMovlw 2", "\tMov@wf GEN3", "\tClr@F PP7H", "\tMovlw 100", "\tMov@wf PP7", "\tBs@f BPFH,3", "\tMov@fw AA", "\tF@C sro@t", "\tT@G 0,STATUS,0,MARK", "\tClr@F BPFH"}},
      {"1QC03", {"SEROUT 0, WW, [STR ARR\\3]"},
       {"\tClrw", "\tF@C p@gen", "\tMov@fw WWH", "\tMovwf PP5H", "\tMov@fw WW", "\tMovwf PP5", "\tClr@F GEN3H", "\tClr@F GEN3", "\tBs@f BPFH,5", "\tMovlw 3", "\tMov@wf GEN4", "\tClr@F PP2H", "\tMovlw 65", "\tF@C sb@strout", "\tClr@F BPFH"}},
  });
}

// RSIN without a label calls Rsin; with one it calls Rsin2 and tests the carry after each byte. In
// HRSIN a label on its own is the PP4 one, and the carry test appears only when a timeout is
// given.
TEST_F(SerialStatements, RsinHrsinAndStr) {
  // The 12-bit core loads 39 and 16 (39 * 256 + 16 = 10000) before every Rsin2 call. A WORD
  // receives one byte and has its high byte cleared. STR ARR = "AAB" loads 'A' once for two
  // stores, since W still holds it. A WORD in such a list gives only its low byte, and a BIT gives
  // 0 or 1. Copying STR to STR parks each byte in PP7 while FSR is moved to the target.
  Run({
      {"1QB02", {"RSIN AA"},
       {"\tCall Rsin", "\tMov@wf AA"}},
      {"1QA01", {"RSIN AA"},
       {"\tCall Rsin", "\tMovfw PP1", "\tMovwf AA"}},
      {"1QB02", {"RSIN {MARK}, AA, WAIT(\"OK\")"},
       {"\tCall Rsin2", "\tR@B", "\tBtfss STATUS,0", "\tGoto MARK", "\tMov@wf AA", "Tw@lab2 R@B", "\tCall Rsin2", "\tR@B", "\tBtfss STATUS,0", "\tGoto MARK", "\tSublw 'O'", "\tR@B", "\tBtfss STATUS,2", "\tGoto Tw@lab2", "\tR@B", "\tCall Rsin2", "\tR@B", "\tBtfss STATUS,0", "\tGoto MARK", "\tSublw 'K'", "\tR@B", "\tBtfss STATUS,2", "\tGoto Tw@lab2"}},
      {"1QA01", {"RSIN {MARK}, WW, FL"},
       {"\tMovlw 39", "\tMovwf PP3H", "\tMovlw 16", "\tMovwf PP3", "\tR@B", "\tCall Rsin2", "\tR@B", "\tBtfss STATUS,0", "\tGoto MARK", "\tClr@F WWH", "\tMovfw PP1", "\tMov@wf WW", "\tMovlw 39", "\tMovwf PP3H", "\tMovlw 16", "\tMovwf PP3", "\tR@B", "\tCall Rsin2", "\tR@B", "\tBtfss STATUS,0", "\tGoto MARK", "\tS@B B@VR1", "\tBtfsc PP1,0", "\tBsf B@VR1,0", "\tBtfss PP1,0", "\tBcf B@VR1,0"}},
      {"1QC03", {"RSIN STR ARR\\2, ARR[II]"},
       {"\tClr@F TWV_VAR0", "Tw@lab4 R@B", "\tSetc", "\tF@C Rsin", "\tMov@fw TWV_VAR0", "\tAddlw ARR", "\tMovwf FSR", "\tMov@fw PP1", "\tMovwf INDF", "\tIncf@F TWV_VAR0", "\tMov@fw TWV_VAR0", "\tSublw 2", "\tT@G 0,STATUS,2,Tw@lab4", "\tF@C Rsin", "\tMov@fw II", "\tAddlw ARR", "\tMovwf FSR", "\tMov@fw PP1", "\tMovwf INDF"}},
      {"1QC03", {"HRSIN {1000, MARK, MARK}, BB"},
       {"\tMovlw 3", "\tMov@wf GENH", "\tMovlw 232", "\tMov@wf GEN", "\tF@C HRsin2", "\tT@G 0,STATUS,0,MARK", "\tT@G 1,PP4,0,MARK", "\tMov@wf BB"}},
      {"1QC03", {"HRSIN {MARK}, BB, STR ARR\\2"},
       {"\tF@C HRsin", "\tT@G 1,PP4,0,MARK", "\tMov@wf BB", "\tClr@F TWV_VAR0", "Tw@lab4 R@B", "\tSetc", "\tF@C HRsin", "\tT@G 1,PP4,0,MARK", "\tMov@fw TWV_VAR0", "\tAddlw ARR", "\tMovwf FSR", "\tMov@fw RCREG", "\tMovwf INDF", "\tIncf@F TWV_VAR0", "\tMov@fw TWV_VAR0", "\tSublw 2", "\tT@G 0,STATUS,2,Tw@lab4"}},
      {"1QD04", {"HRSIN AA, WAIT(\"it's\")"},
       {"\tF@C HRsin", "\tMovwf AA", "Tw@lab2 R@B", "\tF@C HRsin", "\tSublw 'i'", "\tT@G 0,STATUS,2,Tw@lab2", "\tF@C HRsin", "\tSublw 't'", "\tT@G 0,STATUS,2,Tw@lab2", "\tF@C HRsin", "\tSublw '\\''", "\tT@G 0,STATUS,2,Tw@lab2", "\tF@C HRsin", "\tSublw 's'", "\tT@G 0,STATUS,2,Tw@lab2"}},
      {"1QB02", {"STR ARR = \"AAB\", BB"},
       {"\tMovlw 'A'", "\tMov@wf ARR#0", "\tMov@wf ARR#1", "\tMovlw 'B'", "\tMov@wf ARR#2", "\tMov@fw BB", "\tMovwf ARR#3"}},
      {"1QC03", {"STR ARR = 1, WW, \"Z\", FL"},
       {"\tMovlw 1", "\tMov@wf ARR#0", "\tMov@fw WW", "\tMovwf ARR#1", "\tMovlw 'Z'", "\tMov@wf ARR#2", "\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 1", "\tMov@wf ARR#3"}},
      {"1QD04", {"STR ARR = STR ARR\\2"},
       {"\tClrf TWV_VAR0", "Tw@lab2 R@B", "\tMovfw TWV_VAR0", "\tAddlw low ARR", "\tMovwf FSR0L", "\tMovlw high ARR", "\tClrf FSR0H", "\tAddwfc FSR0H,F", "\tMovfw INDF0", "\tMovwf PP7", "\tMovfw TWV_VAR0", "\tAddlw low ARR", "\tMovwf FSR0L", "\tMovlw high ARR", "\tClrf FSR0H", "\tAddwfc FSR0H,F", "\tMovff PP7,INDF0", "\tIncf TWV_VAR0,F", "\tMovfw TWV_VAR0", "\tSublw 2", "\tR@B", "\tBnz Tw@lab2"}},
  });
}

// The mode word ends up as a number in GPR: MSBPRE and MSBPRE_L are 0, MSBPOST is 2 and LSBPOST_H
// is 7.
TEST_F(SerialStatements, Shiftin) {
  // Without a count, or with a count of 8, the call is Sh@in8; other counts go into W for Sh@in,
  // as 12, 4 and 16 do here. In the statement 16 on its own is a register address, while in the
  // function [16] is the count. The function takes the low byte from W and, for a WORD, the high
  // byte from PP0H.
  Run({
      {"1QB02", {"SHIFTIN PORTB.0, PORTB.1, MSBPRE, [BB]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tMovlw PORTB", "\tMov@wf GEN2", "\tMovlw 2", "\tMov@wf GEN2H", "\tClr@F GPR", "\tR@B", "\tCall Sh@in8", "\tMov@fw PP0", "\tMovwf BB"}},
      {"1QB02", {"SHIFTIN PORTB.0, PORTB.1, LSBPOST_H, [WW\\12]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tMovlw PORTB", "\tMov@wf GEN2", "\tMovlw 2", "\tMov@wf GEN2H", "\tMovlw 7", "\tMov@wf GPR", "\tMovlw 12", "\tR@B", "\tCall Sh@in", "\tMov@fw PP0H", "\tMovwf WWH", "\tMov@fw PP0", "\tMovwf WW"}},
      {"1QD04", {"SHIFTIN PORTB.0, PORTB.1, MSBPOST, [STR ARR\\2]"},
       {"\tMovlw PORTB", "\tMovwf GEN", "\tMovlw 15", "\tMovwf GENL", "\tMovlw 1", "\tMovwf GENH", "\tMovlw PORTB", "\tMovwf GEN2", "\tMovlw 15", "\tMovwf GEN2L", "\tMovlw 2", "\tMovwf GEN2H", "\tMovlw 2", "\tMovwf GPR", "\tClrf TWV_VAR0", "Tw@lab4 R@B", "\tSetc", "\tF@C Sh@in8", "\tMovfw TWV_VAR0", "\tAddlw low ARR", "\tMovwf FSR0L", "\tMovlw high ARR", "\tClrf FSR0H", "\tAddwfc FSR0H,F", "\tMovff PP0,INDF0", "\tIncf TWV_VAR0,F", "\tMovfw TWV_VAR0", "\tSublw 2", "\tR@B", "\tBnz Tw@lab4"}},
      {"1QB02", {"AA = SHIN PORTB.0, PORTB.1, MSBPRE_L, 8"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tMovlw PORTB", "\tMov@wf GEN2", "\tMovlw 2", "\tMov@wf GEN2H", "\tClr@F GPR", "\tR@B", "\tCall Sh@in8", "\tMov@wf AA"}},
      {"1QC03", {"SHIFTIN 3, 4, 5, [ARR[II]\\4, 16]"},
       {"\tMovlw 3", "\tF@C p@gen", "\tMovlw 4", "\tF@C p@gen2", "\tMovlw 5", "\tMov@wf GPR", "\tMovlw 4", "\tF@C Sh@in", "\tMov@fw II", "\tAddlw ARR", "\tMovwf FSR", "\tMov@fw PP0", "\tMovwf INDF", "\tF@C Sh@in8", "\tMov@fw PP0", "\tMov@wf 16"}},
      {"1QC03", {"WW = SHIFTIN PORTB.0, PORTB.1, MSBPRE_L, [16]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tMovlw PORTB", "\tMov@wf GEN2", "\tMovlw 2", "\tMov@wf GEN2H", "\tClr@F GPR", "\tMovlw 16", "\tF@C Sh@in", "\tMov@wf WW", "\tMov@fw PP0H", "\tMovwf WWH"}},
  });
}

// The bit count is loaded into W last, directly before Sh@ot, because preparing the data also uses
// W.
TEST_F(SerialStatements, Shiftout) {
  // 300\16 sends both bytes, 1 and 44, but a plain 300 means eight bits and sends only 44. For
  // more than eight bits PP0H must hold something: a BYTE array element clears it, and AA + BB
  // rotates the carry of the sum into it, so that 200 + 100 would arrive as 1 and 44.
  Run({
      {"1QB02", {"SHIFTOUT PORTB.0, PORTB.1, MSBFIRST, [BB]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tMovlw PORTB", "\tMov@wf GEN2", "\tMovlw 2", "\tMov@wf GEN2H", "\tMovlw 1", "\tMov@wf GPR", "\tMov@fw BB", "\tMovwf PP0", "\tR@B", "\tCall Sh@ot8"}},
      {"1QB02", {"SHIFTOUT PORTB.0, PORTB.1, LSBFIRST_H, [WW\\12, 300\\16, 300]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tMovlw PORTB", "\tMov@wf GEN2", "\tMovlw 2", "\tMov@wf GEN2H", "\tMovlw 4", "\tMov@wf GPR", "\tMov@fw WWH", "\tMovwf PP0H", "\tMov@fw WW", "\tMovwf PP0", "\tMovlw 12", "\tR@B", "\tCall Sh@ot", "\tMovlw 1", "\tMov@wf PP0H", "\tMovlw 44", "\tMov@wf PP0", "\tMovlw 16", "\tR@B", "\tCall Sh@ot", "\tMovlw 44", "\tMov@wf PP0", "\tR@B", "\tCall Sh@ot8"}},
      {"1QC03", {"SHIFTOUT PORTB.0, PORTB.1, 5, [STR ARR\\3, AA + BB\\12]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tMovlw PORTB", "\tMov@wf GEN2", "\tMovlw 2", "\tMov@wf GEN2H", "\tMovlw 5", "\tMov@wf GPR", "\tClr@F TWV_VAR0", "Tw@lab2 R@B", "\tMov@fw TWV_VAR0", "\tAddlw ARR", "\tMovwf FSR", "\tMovfw INDF", "\tMov@wf PP0", "\tF@C Sh@ot8", "\tIncf@F TWV_VAR0", "\tMov@fw TWV_VAR0", "\tSublw 3", "\tT@G 0,STATUS,2,Tw@lab2", "\tMov@fw AA", "\tAddwf@W BB", "\tMov@wf PP0", "\tClr@F PP0H", "\tRlf@F PP0H", "\tMovlw 12", "\tF@C Sh@ot"}},
      {"1QC03", {"SHIFTOUT PORTB.0, PORTB.1, 1, [ARR[II]\\12]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tMovlw PORTB", "\tMov@wf GEN2", "\tMovlw 2", "\tMov@wf GEN2H", "\tMovlw 1", "\tMov@wf GPR", "\tMov@fw II", "\tAddlw ARR", "\tMovwf FSR", "\tMovfw INDF", "\tMov@wf PP0", "\tClr@F PP0H", "\tMovlw 12", "\tF@C Sh@ot"}},
  });
}

// The last byte of a list goes through Busin2 or Busout2, the earlier ones through Busin or
// Busout. The form without a control byte uses the separate businb and Busoutb routines and leaves
// start and stop to the program.
TEST_F(SerialStatements, SoftwareBus) {
  // The address is sent as one byte when it is a small constant such as 5 and as two, high byte
  // first, when it is 300 (1, 44), a WORD or an expression. Data constants above 255 also take two
  // bytes. When STR ends a BUSIN list, the loop compares its index with 3, the last of four
  // elements, to choose Busin2 there; BUSOUT calls bus@stp after its loop instead. Reading a WORD
  // without a control byte needs a bus@ack between its halves.
  Run({
      {"1QB02", {"BUSIN $A0, [BB]"},
       {"\tMovlw 160", "\tR@B", "\tCall Busout", "\tR@B", "\tCall Busin2", "\tMov@wf BB"}},
      {"1QB02", {"BUSIN $A0, 300, [WW]"},
       {"\tMovlw 160", "\tR@B", "\tCall Busout", "\tMovlw 1", "\tR@B", "\tCall Busout", "\tMovlw 44", "\tR@B", "\tCall Busout", "\tR@B", "\tCall Busin", "\tMov@wf WWH", "\tR@B", "\tCall Busin2", "\tMov@wf WW"}},
      {"1QA01", {"BUSIN $A0, 0, [AA, BB]"},
       {"\tMovlw 160", "\tR@B", "\tCall Busout", "\tClrw", "\tR@B", "\tCall Busout", "\tR@B", "\tCall Busin", "\tMovfw PP1", "\tMovwf AA", "\tR@B", "\tCall Busin2", "\tMovfw PP1", "\tMov@wf BB"}},
      {"1QC03", {"BUSIN $A0, AA + 1, [ARR[II], FL]"},
       {"\tMovlw 160", "\tF@C Busout", "\tMovlw 1", "\tAddwf@W AA", "\tMov@wf PP7", "\tClr@F PP7H", "\tRlf@F PP7H", "\tMov@fw PP7H", "\tF@C Busout", "\tMov@fw PP7", "\tF@C Busout", "\tF@C Busin", "\tMov@fw II", "\tAddlw ARR", "\tMovwf FSR", "\tMov@fw PP1", "\tMovwf INDF", "\tF@C Busin2", "\tS@B B@VR1", "\tAndlw 1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QD04", {"BUSIN STR ARR"},
       {"\tClrf TWV_VAR0", "Tw@lab4 R@B", "\tSetc", "\tF@C Businb", "\tMovfw TWV_VAR0", "\tAddlw low ARR", "\tMovwf FSR0L", "\tMovlw high ARR", "\tClrf FSR0H", "\tAddwfc FSR0H,F", "\tMovff PP1,INDF0", "\tF@C bus@ack", "\tIncf TWV_VAR0,F", "\tMovfw TWV_VAR0", "\tSublw 4", "\tR@B", "\tBnz Tw@lab4"}},
      {"1QC03", {"BUSIN $A0, WW, [STR ARR\\4]"},
       {"\tMovlw 160", "\tF@C Busout", "\tMov@fw WWH", "\tF@C Busout", "\tMov@fw WW", "\tF@C Busout", "\tClr@F TWV_VAR0", "Tw@lab4 R@B", "\tMovlw 3", "\tSubwf@W TWV_VAR0", "\tT@G 0,STATUS,2,st@lab2", "\tF@C Busin2", "\tF@G st@lab3", "st@lab2\tR@B", "\tF@C Busin", "st@lab3\tR@B", "\tMov@fw TWV_VAR0", "\tAddlw ARR", "\tMovwf FSR", "\tMov@fw PP1", "\tMovwf INDF", "\tIncf@F TWV_VAR0", "\tMov@fw TWV_VAR0", "\tSublw 4", "\tT@G 0,STATUS,2,Tw@lab4"}},
      {"1QB02", {"AA = BUSIN"},
       {"\tCall businb", "\tMov@wf AA"}},
      {"1QA01", {"WW = BUSIN"},
       {"\tCall businb", "\tMovfw PP1", "\tMov@wf WWH", "\tR@B", "\tCall bus@ack", "\tR@B", "\tCall businb", "\tMovfw PP1", "\tMov@wf WW"}},
      {"1QB02", {"AA = BUSIN $A0, 5"},
       {"\tMovlw 160", "\tR@B", "\tCall Busout", "\tMovlw 5", "\tR@B", "\tCall Busout", "\tR@B", "\tCall Busin2", "\tMov@wf AA"}},
      {"1QB02", {"BUSOUT AA"},
       {"\tMov@fw AA", "\tR@B", "\tCall Busoutb"}},
      {"1QB02", {"BUSOUT (AA)"},
       {"\tMov@fw AA", "\tR@B", "\tCall Busoutb"}},
      {"1QB02", {"BUSOUT $A0, 256, [\"AB\", WW]"},
       {"\tMovlw 160", "\tR@B", "\tCall Busout", "\tMovlw 1", "\tR@B", "\tCall Busout", "\tClrw", "\tR@B", "\tCall Busout", "\tMovlw 'A'", "\tR@B", "\tCall Busout", "\tMovlw 'B'", "\tR@B", "\tCall Busout", "\tMov@fw WWH", "\tR@B", "\tCall Busout", "\tMov@fw WW", "\tR@B", "\tCall Busout2"}},
      {"1QA01", {"BUSOUT $A0, 0, [300, AA]"},
       {"\tMovlw 160", "\tR@B", "\tCall Busout", "\tClrw", "\tR@B", "\tCall Busout", "\tMovlw 1", "\tR@B", "\tCall Busout", "\tMovlw 44", "\tR@B", "\tCall Busout", "\tMovfw AA", "\tR@B", "\tCall Busout2"}},
      {"1QC03", {"BUSOUT $A0, 0, [STR ARR\\4]"},
       {"\tMovlw 160", "\tF@C Busout", "\tClrw", "\tF@C Busout", "\tClr@F TWV_VAR0", "Tw@lab2 R@B", "\tMov@fw TWV_VAR0", "\tAddlw ARR", "\tMovwf FSR", "\tMovfw INDF", "\tF@C Busout", "\tIncf@F TWV_VAR0", "\tMov@fw TWV_VAR0", "\tSublw 4", "\tT@G 0,STATUS,2,Tw@lab2", "\tF@C bus@stp"}},
      {"1QD04", {"BUSOUT STR ARR\\2"},
       {"\tClrf TWV_VAR0", "Tw@lab2 R@B", "\tMovfw TWV_VAR0", "\tAddlw low ARR", "\tMovwf FSR0L", "\tMovlw high ARR", "\tClrf FSR0H", "\tAddwfc FSR0H,F", "\tMovfw INDF0", "\tF@C Busoutb", "\tIncf TWV_VAR0,F", "\tMovfw TWV_VAR0", "\tSublw 2", "\tR@B", "\tBnz Tw@lab2"}},
  });
}

// The hardware forms follow the software ones, including the high byte first and the separate
// routine for the last byte, but they need a device with an MSSP module; 1QB02 has none and is
// refused.
TEST_F(SerialStatements, HardwareBus) {
  Run({
      {"1QC03", {"HBUSIN $A0, 0, [AA, WW]"},
       {"\tMovlw 160", "\tF@C HBusout", "\tClrw", "\tF@C HBusout", "\tF@C HBusin", "\tMov@wf AA", "\tF@C HBusin", "\tMov@wf WWH", "\tF@C HBusin2", "\tMov@wf WW"}},
      {"1QC03", {"HBUSOUT $A0, 0, [STR ARR\\4]"},
       {"\tMovlw 160", "\tF@C HBusout", "\tClrw", "\tF@C HBusout", "\tClr@F TWV_VAR0", "Tw@lab2 R@B", "\tMov@fw TWV_VAR0", "\tAddlw ARR", "\tMovwf FSR", "\tMovfw INDF", "\tF@C HBusout", "\tIncf@F TWV_VAR0", "\tMov@fw TWV_VAR0", "\tSublw 4", "\tT@G 0,STATUS,2,Tw@lab2", "\tF@C Hbus@stp"}},
      {"1QC03", {"AA = HBUSIN()"},
       {"\tF@C Hbusinb", "\tMov@wf AA"}},
      {"1QD04", {"HBUSOUT AA"},
       {"\tMovfw AA", "\tF@C HBusoutb"}},
      {"1QB02", {"HBUSIN $A0, 0, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** JEX Device does not contain an MSSP module! ***"}},
      {"1QB02", {"HBUSOUT $A0, 0, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** JEX Device does not contain an MSSP module! ***"}},
  });
}

// The mode decides the resets: 1 gives one before the data, 2 one after it, 3 both and 0 none.
// With a label, both resets are written for modes 1 and 4 alike, and each is followed by a carry
// test that jumps to MARK when the carry is clear.
TEST_F(SerialStatements, OneWire) {
  // Each byte needs its own call. A WORD on the 12-bit core takes a single byte and clears WWH.
  Run({
      {"1QB02", {"OWIN PORTB.1, 1, [BB]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 2", "\tMov@wf GENH", "\tMovlw 1", "\tMov@wf GPR", "\tR@B", "\tCall Ow@rst2", "\tR@B", "\tCall Ow@in", "\tMov@wf BB"}},
      {"1QB02", {"OWIN 3, 3, [BB]"},
       {"\tMovlw 3", "\tR@B", "\tCall p@gen", "\tMovlw 3", "\tMov@wf GPR", "\tR@B", "\tCall Ow@rst2", "\tR@B", "\tCall Ow@in", "\tMov@wf BB", "\tR@B", "\tCall Ow@rst1"}},
      {"1QB02", {"OWIN PORTB.1, 4, MARK, [BB]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 2", "\tMov@wf GENH", "\tMovlw 4", "\tMov@wf GPR", "\tR@B", "\tCall Ow@rst2", "\tR@B", "\tBtfss STATUS,0", "\tGoto MARK", "\tR@B", "\tCall Ow@in", "\tMov@wf BB", "\tR@B", "\tCall Ow@rst1", "\tR@B", "\tBtfss STATUS,0", "\tGoto MARK"}},
      {"1QB02", {"OWOUT PORTB.1, 5, [204, AA + 1]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 2", "\tMov@wf GENH", "\tMovlw 5", "\tMov@wf GPR", "\tR@B", "\tCall Ow@rst2", "\tMovlw 204", "\tR@B", "\tCall ow@out", "\tIncf@W AA", "\tR@B", "\tCall ow@out"}},
      {"1QC03", {"OWOUT PORTB.1, 0, [STR ARR\\4]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 2", "\tMov@wf GENH", "\tClrw", "\tMov@wf GPR", "\tClr@F TWV_VAR0", "Tw@lab2 R@B", "\tMov@fw TWV_VAR0", "\tAddlw ARR", "\tMovwf FSR", "\tMovfw INDF", "\tF@C ow@out", "\tIncf@F TWV_VAR0", "\tMov@fw TWV_VAR0", "\tSublw 4", "\tT@G 0,STATUS,2,Tw@lab2"}},
      {"1QA01", {"OWIN GPIO.1, 2, [WW]"},
       {"\tMovlw GPIO", "\tMovwf GEN", "\tMovlw 2", "\tMovwf GENH", "\tMovlw 2", "\tMov@wf GPR", "\tR@B", "\tCall Ow@in", "\tClr@F WWH", "\tMovfw PP1", "\tMov@wf WW", "\tR@B", "\tCall Ow@rst1"}},
      {"1QD04", {"OWIN PORTB.1, 1, MARK, [ARR[II], FL]"},
       {"\tMovlw PORTB", "\tMovwf GEN", "\tMovlw 15", "\tMovwf GENL", "\tMovlw 2", "\tMovwf GENH", "\tMovlw 1", "\tMovwf GPR", "\tF@C Ow@rst2", "\tT@G 0,STATUS,0,MARK", "\tF@C Ow@in", "\tMovfw II", "\tAddlw low ARR", "\tMovwf FSR0L", "\tMovlw high ARR", "\tClrf FSR0H", "\tAddwfc FSR0H,F", "\tMovff PP1,INDF0", "\tF@C Ow@in", "\tS@B B@VR1", "\tBtfsc WREG,0", "\tBsf B@VR1,0", "\tBtfss WREG,0", "\tBcf B@VR1,0", "\tF@C Ow@rst1", "\tT@G 0,STATUS,0,MARK"}},
  });
}

// The number of tones picks the FREQOUT routine: fr@out1 for one, fr@outc for two. SOUND reads its
// list in pairs, the first value into PP1 and the second into W, with one call for each pair.
TEST_F(SerialStatements, Tones) {
  // 440 splits into 1 and 184, 697 into 2 and 185, 1209 into 4 and 185. AA * 2 clears the carry
  // before the shift and then rotates the bit shifted out into PP2H, so the product keeps its
  // ninth bit. DTMFOUT falls back to 200 and 50 when its two times are left out; a single number
  // replaces the 200 only.
  Run({
      {"1QB02", {"FREQOUT PORTB.0, 1000, 440"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tMovlw 3", "\tMov@wf GEN2H", "\tMovlw 232", "\tMov@wf GEN2", "\tMovlw 1", "\tMov@wf PP2H", "\tMovlw 184", "\tMov@wf PP2", "\tR@B", "\tCall fr@out1"}},
      {"1QB02", {"FREQOUT 1, 500, 697, 1209"},
       {"\tMovlw 1", "\tR@B", "\tCall p@gen", "\tMovlw 1", "\tMov@wf GEN2H", "\tMovlw 244", "\tMov@wf GEN2", "\tMovlw 2", "\tMov@wf PP2H", "\tMovlw 185", "\tMov@wf PP2", "\tMovlw 4", "\tMov@wf PP7H", "\tMovlw 185", "\tMov@wf PP7", "\tR@B", "\tCall fr@outc"}},
      {"1QD04", {"FREQOUT PORTB.0, WW, AA * 2"},
       {"\tMovlw PORTB", "\tMovwf GEN", "\tMovlw 15", "\tMovwf GENL", "\tMovlw 1", "\tMovwf GENH", "\tMovff WWH,GEN2H", "\tMovff WW,GEN2", "\tClrc", "\tRlf AA,W", "\tMovwf PP2", "\tClrf PP2H", "\tRlf PP2H,F", "\tF@C fr@out1"}},
      {"1QB02", {"DTMFOUT PORTA.1, [1, 2, 3]"},
       {"\tMovlw PORTA", "\tMov@wf GEN", "\tMovlw 2", "\tMov@wf GENH", "\tClr@F GEN2H", "\tMovlw 200", "\tMov@wf GEN2", "\tClr@F GEN4H", "\tMovlw 50", "\tMov@wf GEN4", "\tMovlw 1", "\tR@B", "\tCall dtmf@o", "\tMovlw 2", "\tR@B", "\tCall dtmf@o", "\tMovlw 3", "\tR@B", "\tCall dtmf@o"}},
      {"1QB02", {"DTMFOUT PORTA.1, 100, [5]"},
       {"\tMovlw PORTA", "\tMov@wf GEN", "\tMovlw 2", "\tMov@wf GENH", "\tClr@F GEN2H", "\tMovlw 100", "\tMov@wf GEN2", "\tClr@F GEN4H", "\tMovlw 50", "\tMov@wf GEN4", "\tMovlw 5", "\tR@B", "\tCall dtmf@o"}},
      {"1QC03", {"DTMFOUT PORTA.1, 100, 20, [AA]"},
       {"\tMovlw PORTA", "\tMov@wf GEN", "\tMovlw 2", "\tMov@wf GENH", "\tClr@F GEN2H", "\tMovlw 100", "\tMov@wf GEN2", "\tClr@F GEN4H", "\tMovlw 20", "\tMov@wf GEN4", "\tMov@fw AA", "\tF@C dtmf@o"}},
      {"1QB02", {"SOUND PORTB.2, [100, 10, 0, 5]"},
       {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 4", "\tMov@wf GENH", "\tMovlw 100", "\tMov@wf PP1", "\tMovlw 10", "\tR@B", "\tCall Noise", "\tClr@F PP1", "\tMovlw 5", "\tR@B", "\tCall Noise"}},
      {"1QA01", {"SOUND GPIO.2, [AA, 10]"},
       {"\tMovlw GPIO", "\tMovwf GEN", "\tMovlw 4", "\tMovwf GENH", "\tMov@fw AA", "\tMovwf PP1", "\tMovlw 10", "\tR@B", "\tCall Noise"}},
      {"1QD04", {"SOUND PORTB.2, [ARR[II], AA + 1]"},
       {"\tMovlw PORTB", "\tMovwf GEN", "\tMovlw 15", "\tMovwf GENL", "\tMovlw 4", "\tMovwf GENH", "\tMovfw II", "\tAddlw low ARR", "\tMovwf FSR0L", "\tMovlw high ARR", "\tClrf FSR0H", "\tAddwfc FSR0H,F", "\tMovff INDF0,PP1", "\tIncf AA,W", "\tF@C Noise"}},
  });
}

// FREQOUT, DTMFOUT, SERIN, SEROUT and STR are refused outright. RSIN, OWIN and BUSOUT do work on
// this core, and only their STR modifier is refused, with wording that differs by statement and
// has to match exactly.
TEST_F(SerialStatements, RefusedOnThe12BitCore) {
  Run({
      {"1QA01", {"FREQOUT GPIO.0, 10, 440"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** FREQOUT is not supported with 12-bit devices! ***"}},
      {"1QA01", {"DTMFOUT GPIO.0, [1]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** DTMFOUT is not supported with 12-bit devices! ***"}},
      {"1QA01", {"SERIN GPIO.0, 84, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** SERIN is not supported with 12-bit devices! ***"}},
      {"1QA01", {"SEROUT GPIO.0, 84, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** SEROUT is not supported with 12-bit devices! ***"}},
      {"1QA01", {"STR ARR = 1"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** STR is not supported with 12-bit devices! ***"}},
      {"1QA01", {"RSIN STR ARR"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** MODIFIER STR is not supported with 12-bit devices! ***"}},
      {"1QA01", {"OWIN GPIO.0, 1, [STR ARR]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** STR modifier not supported with 12-bit devices! ***"}},
      {"1QA01", {"BUSOUT STR ARR"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** STR modifier not supported with 12-bit core devices! ***"}},
  });
}

TEST_F(SerialStatements, Errors) {
  // Several rows sit just outside a limit: pin 16 with 0 to 15 allowed, SHIFTIN mode 8 with 0 to
  // 7, shift counts 0 and 17 with 1 to 16, and five values or STR length 5 for the four elements
  // of ARR. SHIFTOUT takes only modes 0, 1, 4 and 5, so 2 is refused although SHIFTIN accepts it.
  // Messages for OWIN call it OREAD.
  Run({
      // Kinds a statement has no form for: a LONG, a label.
      {"1QB02", {"DIM LL AS LONG", "SEROUT PORTB.0, LL, [AA]"},
       {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** LONG variables not supported by SEROUT! ***"}},
      {"1QB02", {"DIM LL AS LONG", "SHIFTOUT PORTB.0, PORTB.1, 1, [LL]"},
       {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** LONG variables not supported by SHIFTOUT! ***"}},
      {"1QB02", {"DIM LL AS LONG", "BUSIN $A0, 0, [LL]"},
       {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** LONG variables not supported by BUSIN! ***"}},
      {"1QB02", {"SOUND PORTB.0, [MARK, 10]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Labels not supported by SOUND! ***"}},
      {"1QB02", {"OWIN PORTB.1, 1, [MARK]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Labels not supported by OREAD! ***"}},
      {"1QB02", {"DIM LL AS LONG", "SERIN LL, 84, [AA]"},
       {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** Must be a PORT.BIT or a PIN number for a PIN declaration! ***"}},
      {"1QB02", {"DIM LL AS LONG", "LL = SHIFTIN PORTB.0, PORTB.1, 1, 8"},
       {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** LONG variables not supported by SHIFTIN! ***"}},
      {"1QB02", {"SERIN 16, 84, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** PIN number must be 0 to 15! ***"}},
      {"1QB02", {"SERIN AA + 1, 84, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** Expressions not supported as a PIN declaration! ***"}},
      {"1QB02", {"SERIN ARR, 84, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** Arrays not allowed as a PIN declaration! ***"}},
      {"1QB02", {"SERIN PORTB.1, 84, 10, NOLABEL, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Label 'NOLABEL' not found! ***"}},
      {"1QB02", {"SERIN PORTB.1, 84, [AA"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** ']' missing! ***"}},
      {"1QB02", {"SERIN PORTB.1, 84, [AA BB]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QB02", {"SERIN PORTB.1, 84 [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QB02", {"SERIN PORTB.1, 5, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** SERIN MODE bit time too short for the XTAL frequency! ***"}},
      {"1QB02", {"SERIN PORTB.1, 84, [STR AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Must be a BYTE ARRAY variable for STR directive! ***"}},
      {"1QB02", {"SERIN PORTB.1, 84, [STR ARR\\AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Must be a constant value for STR length! ***"}},
      {"1QB02", {"SERIN PORTB.1, 84, [STR ARR\\5]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** STR length must be 1 to the number of elements of the ARRAY! ***"}},
      {"1QB02", {"SERIN PORTB.1, 84, [MARK]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Labels not supported by SERIN! ***"}},
      {"1QB02", {"SEROUT PORTB.0, 84, 100, MARK, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** TIMEOUT must be used in conjunction with a FLOW control pin! ***"}},
      {"1QB02", {"SEROUT PORTB.0, 84, 100 [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QB02", {"SHIFTOUT PORTB.0, PORTB.1, 2, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** The MODE must be 0, 1, 4 or 5! ***"}},
      {"1QB02", {"SHIFTIN PORTB.0, PORTB.1, 8, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** The MODE must be 0 to 7! ***"}},
      {"1QB02", {"SHIFTIN PORTB.0, PORTB.1, AA, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Must be a CONSTANT declaration for the MODE! ***"}},
      {"1QB02", {"SHIFTOUT PORTB.0, PORTB.1, MSBFIRST, [AA\\17]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** The amount of shifts must be 1 to 16! ***"}},
      {"1QB02", {"SHIFTOUT PORTB.0, PORTB.1, MSBFIRST, [AA\\BB]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Must be a CONSTANT declaration for the amount of shifts! ***"}},
      {"1QB02", {"SHIFTOUT PORTB.0, PORTB.1, MSBFIRST, [AA\\0]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** The amount of shifts must be 1 to 16! ***"}},
      {"1QB02", {"SHIFTOUT PORTB.0, PORTB.1, MSBFIRST, [MARK]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Labels not supported by SHIFTOUT! ***"}},
      {"1QB02", {"OWIN PORTB.1, 8, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** OREAD mode must be 0 to 7! ***"}},
      {"1QB02", {"OWIN PORTB.1, AA, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Must be a constant declaration for OREAD mode! ***"}},
      {"1QB02", {"OWIN PORTB.1, 1 + 1, [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Expressions not supported for OREAD mode! ***"}},
      {"1QB02", {"OWOUT PORTB.1, 1, AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02", {"SOUND PORTB.0, [100]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QB02", {"FREQOUT PORTB.0, MARK, 440"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Labels not supported by FREQOUT! ***"}},
      {"1QC03", {"HRSIN {MARK, MARK}, AA"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** '}' missing! ***"}},
      {"1QB02", {"HRSIN AA"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Device does not contain a USART! ***"}},
      {"1QB02", {"STR AA = 1"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02", {"STR ARR 1"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Operator missing! ***"}},
      {"1QB02", {"STR ARR = 1, 2, 3, 4, 5"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Too many values for the length of the ARRAY! ***"}},
      {"1QB02", {"STR ARR = \"ABCDE\""},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Too many values for the length of the ARRAY! ***"}},
      {"1QB02", {"STR ARR = \"AB"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** End Quote Expected! ***"}},
      {"1QB02", {"BUSIN $A0, 0, [AA + 1]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02", {"BUSOUT $A0, 0 [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QB02", {"BUSIN $A0, 0, [STR AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Must be a BYTE ARRAY variable for STR directive! ***"}},
      {"1QB02", {"BUSOUT $A0, 0, [STR AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Must be a BYTE array variable for STR directive! ***"}},
      {"1QB02", {"RSIN {MARK AA"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** '}' missing! ***"}},
      {"1QB02", {"RSIN AA BB"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QB02", {"SHIFTOUT PORTB.0, PORTB.1, 1, [AA, ]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02", {"BUSOUT $A0, 0, []"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02", {"SEROUT PORTB.0, 84, [AA, ]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02", {"SERIN PORTB.0, , [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02", {"BUSIN $A0, , [AA]"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
  });
}

// A baud rate whose bit time the serial routines cannot wait, or whose
// divisor does not fit the UART's register.
TEST_F(SerialStatements, ImpossibleBaudRates) {
  // At 115200 baud a bit lasts about 8.7 us, which is fewer than nine instructions at 4 MHz. For
  // the UART at 20 MHz, 300 baud needs a divisor of 20000000 / (64 * 300) - 1, about 1041, which
  // does not fit eight bits, while 9600 baud gives about 32. The error carries no line number,
  // because it arises when the library file is made and not at a statement.
  Run({
      {"1QB02", {"DECLARE SERIAL_BAUD 115200", "RSIN AA"},
       {"ERROR \t\t*** Library file not created: SERIAL_BAUD 115200 is too fast for XTAL 4 ***"}},
      {"1QA01", {"DECLARE SERIAL_BAUD 115200", "RSIN AA"},
       {"ERROR \t\t*** Library file not created: SERIAL_BAUD 115200 is too fast for XTAL 4 ***"}},
      {"1QC03", {"DECLARE XTAL 20", "DECLARE HSERIAL_BAUD 9600", "HRSIN AA"},
       {"\tF@C HRsin", "\tMov@wf AA"}},
      {"1QC03", {"DECLARE XTAL 20", "DECLARE HSERIAL_BAUD 300", "HRSIN AA"},
       {"ERROR \t\t*** Library file not created: HSERIAL_BAUD 300 is not possible with XTAL 20 ***"}},
  });
}

}  // namespace

namespace {

// Uses the plain fixture because the test reads the generated library, not the lines of one
// statement.
class TwelveBitSound : public CompileFixture {};

// Compares whole lines, so the text must include the leading tab.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Consecutive lines that begin with the texts given.
bool HasRun(const std::vector<std::string>& lines, const std::vector<std::string>& starts) {
  // Each entry is a prefix, so a line such as "\tmovwf " matches whatever register follows. The
  // lines must be adjacent and in order, which shows that nothing stands between the fillers.
  return std::search(lines.begin(), lines.end(), starts.begin(), starts.end(),
                     [](const std::string& line, const std::string& start) { return line.rfind(start, 0) == 0; }) !=
         lines.end();
}

// The 12-bit SOUND routine keeps its passes at 50 us: 47 cycles of work
// and a wait of the rest, a few fillers at 4 MHz, a count-down in PP3 on
// faster crystals (no delay routine), whose words the jumps back count.
TEST_F(TwelveBitSound, FillerByCrystal) {
  // The wait holds prefixes for HasRun; the jump back is compared as a whole line by Has.
  struct Row {
    int xtal;
    std::vector<std::string> wait;
    const char* jump_back;
  };
  // At 4 MHz a cycle is 1 us, so 50 - 47 leaves 3 cycles: 2 for the goto and 1 for the nop. At 20
  // MHz 50 us is 250 cycles, which leaves 203: 2 to load the counter, 67 * 3 - 1 = 200 for the
  // count-down and 1 for the nop. That wait takes five words instead of two, so the jump back
  // grows from 25 to 28. A change to the routine's length must change both numbers.
  const Row rows[] = {{4, {"\tgoto $ + 1", "\tnop", "\tcall rndm"}, "\tgoto $ - 25"},
                      {20, {"\tmovlw 67", "\tmovwf ", "\tdecfsz ", "\tgoto $ - 1", "\tnop", "\tcall rndm"},
                       "\tgoto $ - 28"}};
  for (const Row& row : rows) {
    // The checks below need the library file, so a failed compile ends the test and prints the
    // error file.
    ASSERT_EQ(Compile({"DEVICE 1QA01", "DECLARE XTAL " + std::to_string(row.xtal), "DIM A AS BYTE",
                       "SOUND GPIO.2, [A, 10]"}),
              1)
        << Joined(Read("PROG.TWE"));
    const std::vector<std::string> library = Read("PROG.TWV");
    // Only the start of the line is compared, which leaves the register operand open.
    EXPECT_TRUE(std::any_of(library.begin(), library.end(),
                            [](const std::string& l) { return l.rfind("noise\tmovwf ", 0) == 0; }))
        << Joined(library);
    // The wait is written inline, so the delay routine must not be called even on the faster
    // crystal.
    EXPECT_FALSE(Has(library, "\tcall dl@us")) << row.xtal;
    // Ending the run with the call to rndm pins down the exact number of fillers in front of it.
    EXPECT_TRUE(HasRun(library, row.wait)) << row.xtal << Joined(library);
    EXPECT_TRUE(Has(library, row.jump_back)) << row.xtal;
  }
}

}  // namespace
