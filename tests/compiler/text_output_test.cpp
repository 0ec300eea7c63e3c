// PRINT, RSOUT, HRSOUT, CLS, CURSOR and the graphic LCD statements: the
// lines they write on the model devices of each core and the statements
// they refuse. What the lines do on a chip is shown by the run tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/compiler/compile_fixture.h"

namespace {

// Compiles the text and graphic output statements and compares the assembly, or the error text,
// with what each row expects. On the 14-bit and 16-bit devices PRINT, RSOUT and HRSOUT set one bit
// of BPFH (7, 6 and 2 in turn), load each item into registers, call a library routine for it, and
// clear BPFH at the end. The shared conversion routines are called alike under different flags, so
// the flag has to be set before the first item. The 12-bit rows for these statements use no flag.
// Refused statements yield a single ERROR line instead.
class TextOutputStatements : public MarkedCompileFixture {};

// Covers the item forms and modifiers on devices that use the BPFH flag; the 12-bit forms have
// their own test below.
TEST_F(TextOutputStatements, Examples) {
  // A repeated character is not loaded again: "aab" loads 'a' once for two calls, which holds only
  // while Print returns with W unchanged. Number routines take a word in PP2/PP2H, so a byte item
  // must clear PP2H or stale bits would be shown. DEC3 passes its digit count in GEN4H, whereas
  // HEX2 has the count in the routine's name. IHEX2 differs from HEX2 by one extra character sent
  // first, and #WW calls the same routine as DEC.
  Run({
      {"1QB02", {"PRINT AT 2,1, \"Hi\""}, {"\tBs@f BPFH,7", "\tMovlw 192", "\tR@B", "\tCall LCD_crs", "\tMovlw 'H'", "\tR@B", "\tCall Print", "\tMovlw 'i'", "\tR@B", "\tCall Print", "\tClr@F BPFH"}},
      {"1QB02", {"PRINT \"aab\""}, {"\tBs@f BPFH,7", "\tMovlw 'a'", "\tR@B", "\tCall Print", "\tR@B", "\tCall Print", "\tMovlw 'b'", "\tR@B", "\tCall Print", "\tClr@F BPFH"}},
      {"1QB02", {"PRINT DEC3 WW"}, {"\tBs@f BPFH,7", "\tMov@fw WWH", "\tMovwf PP2H", "\tMov@fw WW", "\tMovwf PP2", "\tMovlw 3", "\tMov@wf GEN4H", "\tBc@f BPF,3", "\tR@B", "\tCall o@decb", "\tClr@F BPFH"}},
      {"1QB02", {"RSOUT HEX2 BB, 13"}, {"\tBs@f BPFH,6", "\tMov@fw BB", "\tMovwf PP2", "\tClr@F PP2H", "\tR@B", "\tCall Out_Hex2", "\tMovlw 13", "\tR@B", "\tCall Rsout", "\tClr@F BPFH"}},
      {"1QC03", {"HRSOUT STR ARR\\4"}, {"\tBs@f BPFH,2", "\tMovlw 4", "\tMov@wf GEN4", "\tClr@F PP2H", "\tMovlw 53", "\tF@C sb@strout", "\tClr@F BPFH"}},
      {"1QB02", {"PRINT REP \"-\"\\10"}, {"\tBs@f BPFH,7", "\tMovlw 10", "\tMov@wf GEN4H", "\tMovlw 45", "\tR@B", "\tCall Rep", "\tClr@F BPFH"}},
      {"1QC03", {"GOTO OVER", "MSG: CDATA \"A\", 0", "OVER:", "HRSOUT CSTR MSG"}, {"\tBs@f BPFH,2", "\tMovlw high MSG", "\tMov@wf GEN4H", "\tMovlw low MSG", "\tF@C c@strout", "\tClr@F BPFH"}},
      {"1QB02", {"RSOUT IHEX2 BB, #WW, DEC BB"}, {"\tBs@f BPFH,6", "\tMovlw 36", "\tR@B", "\tCall ch@snd", "\tMov@fw BB", "\tMovwf PP2", "\tClr@F PP2H", "\tR@B", "\tCall Out_Hex2", "\tMov@fw WWH", "\tMovwf PP2H", "\tMov@fw WW", "\tMovwf PP2", "\tR@B", "\tCall o@dec2", "\tMov@fw BB", "\tMovwf PP2", "\tClr@F PP2H", "\tR@B", "\tCall o@dec2", "\tClr@F BPFH"}},
      {"1QB02", {"PRINT AT BB, 5, BIN WW, CLS"}, {"\tBs@f BPFH,7", "\tMov@fw BB", "\tMovwf GEN", "\tMovlw 5", "\tR@B", "\tCall Cursor", "\tMov@fw WWH", "\tMovwf PP2H", "\tMov@fw WW", "\tMovwf PP2", "\tR@B", "\tCall Out_Bin2", "\tR@B", "\tCall Cls", "\tClr@F BPFH"}},
      {"1QD04", {"PRINT AT 2,1, \"Hi\""}, {"\tBsf BPFH,7", "\tMovlw 192", "\tF@C LCD_crs", "\tMovlw 'H'", "\tF@C Print", "\tMovlw 'i'", "\tF@C Print", "\tClrf BPFH"}},
      {"1QD04", {"RSOUT HEX2 BB, 13"}, {"\tBsf BPFH,6", "\tMovff BB,PP2", "\tClrf PP2H", "\tF@C Out_Hex2", "\tMovlw 13", "\tF@C Rsout", "\tClrf BPFH"}},
  });
}

// PRINT is tested on 1QP16 because 1QA01 is refused for having too few pins.
TEST_F(TextOutputStatements, TwelveBitCore) {
  // With no flag to steer the output, the destination lies in the routine called: pr@dec2b for
  // PRINT, r@dec for RSOUT. The second 'a' is loaded again here, unlike on 1QB02. BB + 1 is worked
  // out first and handed over in PP1. RSOUT CLS sends 254 and 1, then calls Dlus@w with 117 in
  // PP0H and 48 in W, as a word 117 * 256 + 48 = 30000.
  Run({
      {"1QP16", {"PRINT \"aa\", DEC3 BB"}, {"\tMovlw 'a'", "\tF@C Print", "\tMovlw 'a'", "\tF@C Print", "\tMov@fw BB", "\tMov@wf PP2", "\tClr@F PP2H", "\tF@C pr@dec2b"}},
      {"1QP16", {"RSOUT DEC WW, BB + 1"}, {"\tMov@fw WWH", "\tMov@wf PP2H", "\tMov@fw WW", "\tMov@wf PP2", "\tF@C r@dec", "\tIncf@W BB", "\tMov@wf PP1", "\tF@C rsoutb"}},
      {"1QA01", {"RSOUT CLS"}, {"\tMovlw 254", "\tR@B", "\tCall Rsout", "\tMovlw 1", "\tR@B", "\tCall Rsout", "\tMovlw 117", "\tMovwf PP0H", "\tMovlw 48", "\tR@B", "\tCall Dlus@w"}},
  });
}

TEST_F(TextOutputStatements, ClsAndCursor) {
  Run({
      {"1QB02", {"CLS"}, {"\tCall Lcd_Cls", "\tClr@F BPFH"}},
      {"1QA01", {"CLS"}, {"\tMovlw 254", "\tR@B", "\tCall Print", "\tMovlw 1", "\tR@B", "\tCall Print", "\tMovlw 117", "\tMovwf PP0H", "\tMovlw 48", "\tR@B", "\tCall Dlus@w", "\tClrf BPFH"}},
      {"1QB02", {"CURSOR 2, 5"}, {"\tMovlw 196", "\tR@B", "\tCall LCD_crs", "\tClr@F BPFH"}},
      {"1QB02", {"CURSOR BB, 5"}, {"\tMov@fw BB", "\tMovwf GEN", "\tMovlw 5", "\tR@B", "\tCall Lcd_Cur", "\tClr@F BPFH"}},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "CLS"}, {"\tF@C GLcd@Cls", "\tClr@F BPFH"}},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "CURSOR 1, AA"}, {"\tMovlw 1", "\tMov@wf GEN", "\tMov@fw AA", "\tF@C glcd_cur"}},
  });
}

TEST_F(TextOutputStatements, GraphicStatements) {
  // The first coordinate goes to GEN and the second to W, in that order, since loading the first
  // also passes through W. LCDWRITE sets the position once and then sends each byte with no new
  // position. PIXEL and LCDREAD return their value in W, which the assignment stores.
  Run({
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "PLOT AA, 20"}, {"\tMov@fw AA", "\tMov@wf GEN", "\tMovlw 20", "\tF@C plot@"}},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "UNPLOT 5, BB"}, {"\tMovlw 5", "\tMov@wf GEN", "\tMov@fw BB", "\tF@C unplot@"}},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "LCDWRITE 1, 2, [255, AA]"}, {"\tMovlw 1", "\tMov@wf GEN", "\tMovlw 2", "\tF@C gl@pos", "\tMovlw 255", "\tF@C lcd@wr", "\tMov@fw AA", "\tF@C lcd@wr"}},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "AA = PIXEL 1, 2"}, {"\tMovlw 1", "\tMov@wf GEN", "\tMovlw 2", "\tF@C pixel@", "\tMov@wf AA"}},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "AA = LCDREAD 1, BB"}, {"\tMovlw 1", "\tMov@wf GEN", "\tMov@fw BB", "\tF@C rd@byte", "\tMov@wf AA"}},
  });
}

// Each row breaks one rule, and many have an accepted counterpart in the tests above, such as DEC3
// beside the refused DEC2 on 1QP16.
TEST_F(TextOutputStatements, Refusals) {
  // The line number is part of the match: 13 for a lone statement, 14 when a DIM or DECLARE stands
  // before it. So are the tabs, one before the asterisks in the 12-bit HRSOUT message and two in
  // the others. Some rows also fix which check speaks first: graphic PRINT on 1QA01 reports the
  // missing pins, but on 1QP16 the core. INVERSE, XOR and OR are tried with 2, a variable and -1,
  // all outside the constants 0 and 1.
  Run({
      {"1QA01", {"PRINT \"x\""}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Not Enough Pins for an LCD on this Device! ***"}},
      {"1QB02", {"HRSOUT \"x\""}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Device does not contain a USART! ***"}},
      {"1QA01", {"HRSOUT \"x\""}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** HRSOUT is not supported with 12-bit devices! ***"}},
      {"1QB02", {"PRINT HEX5 BB"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Invalid HEX instruction! ***"}},
      {"1QB02", {"PRINT INVERSE"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Invalid LCD Type for the INVERSE modifier! ***"}},
      {"1QB02", {"PRINT BB CC"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QP16", {"PRINT DEC2 BB"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Only DEC or DEC3 modifier supported with 12-bit devices! ***"}},
      {"1QP16", {"RSOUT HEX BB"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** HEX modifier not supported with 12-bit devices! ***"}},
      {"1QB02", {"RSOUT STR BB"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Must be a BYTE array variable for STR directive! ***"}},
      {"1QB02", {"RSOUT STR ARR\\BB"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Must be a constant value for STR length! ***"}},
      {"1QB02", {"RSOUT CSTR OVER", "OVER:"}, {"ERROR Error at Line [12]\tIn file [PROG.BAS]\t\t*** Device not compatible with displaying CDATA strings! ***"}},
      {"1QB02", {"RSOUT REP ARR\\2"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** ARRAY variables not supported by REP! ***"}},
      {"1QB02", {"RSOUT REP \"x\" 2"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Invalid REP instruction! ***"}},
      {"1QB02", {"DIM LL AS LONG", "RSOUT DEC LL"}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** LONG variables are not supported by DEC! ***"}},
      {"1QB02", {"RSOUT OVER", "OVER:"}, {"ERROR Error at Line [12]\tIn file [PROG.BAS]\t\t*** Labels are not supported by RSOUT! ***"}},
      {"1QA01", {"CURSOR 1, 1"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** CURSOR command not supported with 12-bit devices! ***"}},
      {"1QD04", {"DECLARE LCD_TYPE GRAPHIC", "LCDOUT \"x\""}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** Graphic LCD not supported with 16-bit CORE devices! ***"}},
      {"1QA01", {"DECLARE LCD_TYPE GRAPHIC", "PRINT \"x\""}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** Not Enough Pins for an LCD on this Device! ***"}},
      {"1QP16", {"DECLARE LCD_TYPE GRAPHIC", "PRINT \"x\""}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** Graphic LCD not supported with 12-bit CORE devices! ***"}},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "PRINT INVERSE 2, \"x\""}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** INVERSE needs the constant 0 or 1! ***"}},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "PRINT \"x\", XOR BB"}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** XOR needs the constant 0 or 1! ***"}},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "PRINT OR -1"}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** OR needs the constant 0 or 1! ***"}},
      {"1QC03", {"DECLARE LCD_TYPE GRAPHIC", "PRINT FONT"}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** Integer Expected! ***"}},
      {"1QB02", {"DECLARE LCD_TYPE GRAPHIC", "PRINT FONT 0, \"x\""}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** Invalid device for internal font! ***"}},
      {"1QB02", {"PLOT 1, 2"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** PLOT needs DECLARE LCD_TYPE GRAPHIC! ***"}},
      {"1QD04", {"DECLARE LCD_TYPE GRAPHIC", "PLOT 1, 2"}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** PLOT is supported on 14-bit core devices only! ***"}},
      {"1QD04", {"DECLARE LCD_TYPE GRAPHIC", "CLS"}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** Graphic LCD not supported with 16-bit CORE devices! ***"}},
      {"1QA01", {"DECLARE LCD_TYPE GRAPHIC", "CLS"}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** Graphic LCD not supported with 12-bit CORE devices! ***"}},
      {"1QB02", {"DECLARE LCD_TYPE GRAPHIC", "CLS"}, {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** The library routine setup@lcd needs PORTE, which the device 1QB02 does not have! ***"}},
      {"1QB02", {"RSOUT DEC"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Integer Expected! ***"}},
  });
}

}  // namespace
