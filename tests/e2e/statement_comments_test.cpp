// Every statement takes a comment after it, begun by ' or ; (with or
// without a blank before it), and a following statement after ':': the
// comment changes nothing in the program, and "S : T" builds the program
// that S and T on lines of their own do. Checked on the HEX images, which
// must be equal byte for byte. The statements of one device go into one
// program per written form; when the images differ, each statement is built
// alone to name the ones that differ.
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/kit_run.h"

namespace {

using Lines = std::vector<std::string>;

// Decides only whether the " : CC = 9" form applies to a row. Both kinds of row get the comment
// forms; kNone rows are left out of the program that tests a following statement, and out of its
// reference too.
enum class Follow {
  kNextLine,  // "S : CC = 9" is S, then CC = 9 on the next line
  kNone,      // no statement follows on the line (a block head, inline text)
};

// One statement under test. Only lines[at] is rewritten in the tested forms and the other lines
// stay plain, so `at` must be a valid index into `lines`: Differing reads lines[at] directly. With
// {"REPEAT", "AA = AA + 1", "UNTIL AA = 3"} and at = 2, only the UNTIL line gets the comment or
// the following statement.
struct Row {
  // Rows with the same device and `alone` false share one program, so this string is also their
  // grouping key.
  std::string device;
  Lines lines;      // the statement, with any lines it needs around it
  int at = 0;       // the line that is written in the other forms
  Follow follow = Follow::kNextLine;
  // Set for rows that cannot sit beside the others, such as the ones that each define a macro
  // MAC1.
  bool alone = false;  // built in a program of its own (once a program)
};

// A one-line row for the shared program of its device. A name it declares must not be declared by
// another shared row, which is why the DIM, SYMBOL, VAR and CON rows count up from Q1 to Q14.
Row R(const std::string& device, const std::string& statement, Follow follow = Follow::kNextLine) {
  return {device, {statement}, 0, follow, false};
}
// A row that gets a program of its own, so the names it defines and the settings it makes cannot
// reach other rows.
Row Alone(const std::string& device, Lines lines, int at = 0, Follow follow = Follow::kNextLine) {
  return {device, std::move(lines), at, follow, true};
}
// A row of several lines that still goes into the shared program. Its lines must be complete in
// themselves: a FOR without its NEXT would take in the rows after it.
Row Block(const std::string& device, Lines lines, int at, Follow follow = Follow::kNextLine) {
  return {device, std::move(lines), at, follow, false};
}

// The names the rows use, declared at the top of every program here. CC is used by no row: it is
// kept for the following statement "CC = 9". LL is not in the list because Source adds it only for
// devices outside the 12-bit core.
const Lines kDeclarations = {"DIM AA AS BYTE", "DIM BB AS BYTE", "DIM WW AS WORD", "DIM FL AS BIT",
                             "DIM AR[4]", "DIM CC AS BYTE"};
// Closes every program and supplies the targets the rows call and jump to (SUB1, J1, J2), so a row
// with GOTO J1 builds without bringing its own label. These programs are built and compared but
// not run, so an END or RETURN row in the middle does no harm.
const Lines kEnd = {"END", "SUB1:", "RETURN", "J1:", "J2:", "END"};

// The devices for which Source leaves out the LONG variable LL and the DATA table. Rows for these
// two devices must use neither.
bool Core12(const std::string& device) { return device == "1QA01" || device == "1QP16"; }

// The order counts for shared rows, since they land in one source in this sequence: "#DEFINE FAST
// 1" has to come before the #IF FAST and #IFDEF FAST blocks, and "#UNDEFINE FAST" after them. The
// rows with ', ; or : inside quotes check that those characters stay text there and do not start a
// comment or end the statement.
std::vector<Row> Rows() {
  const Follow none = Follow::kNone;
  return {
      // Assignments, declarations and settings.
      R("1QC03", "AA = 5"), R("1QC03", "AA = BB + 1"), R("1QC03", "LET AA = 5"), R("1QC03", "WW = AA * BB"),
      R("1QC03", "FL = 1"), R("1QC03", "AR[1] = 5"), R("1QC03", "AA = AR[1]"), R("1QC03", "AA = BB MIN 3"),
      R("1QC03", "AA = READ"), R("1QC03", "WW = RANDOM"), R("1QC03", "LL = WW"),
      R("1QC03", "AA = \"'\""), R("1QC03", "AA = \";\""), R("1QC03", "AA = \":\""),
      R("1QC03", "DIM Q1 AS BYTE"), R("1QC03", "DIM Q2 AS WORD"), R("1QC03", "DIM Q3[3]"),
      R("1QC03", "DIM Q4 AS 5"), R("1QC03", "DIM Q5 AS WW.HIGHBYTE"), R("1QC03", "DIM Q6 AS AA.1"),
      R("1QC03", "DIM Q7 AS BYTE, Q8 AS WORD"), R("1QC03", "SYMBOL Q9 = AA"), R("1QC03", "SYMBOL Q10 = 5"),
      R("1QC03", "Q11 VAR BYTE"), R("1QC03", "Q12 VAR WW.LOWBYTE"), R("1QC03", "Q13 CON 5"),
      R("1QC03", "Q14 VAR AA.1"), R("1QC03", "DECLARE XTAL 20"), R("1QC03", "XTAL = 20"),
      R("1QC03", "DECLARE RSOUT_PIN PORTB.6"), R("1QC03", "LCD_LINES 2"), R("1QC03", "WATCHDOG OFF"),
      R("1QC03", "ADIN_TAD FRC"), R("1QC03", "LCD_DTPORT PORTB"), R("1QC03", "SERIAL_BAUD 9600"),
      R("1QC03", "BANK_SELECT_SWITCH ON"), R("1QC03", "REMARKS ON"), R("1QC03", "MACRO_PARAMS ON"),
      R("1QC03", "DEFINE OSC 20"), R("1QC03", "PORTB_PULLUPS = ON"), R("1QC03", "ALL_DIGITAL = ON"),
      Alone("1QC03", {"SET_DEFAULTS BOARD_20MHZ"}),
      // Control.
      R("1QC03", "GOTO J1"), R("1QC03", "GOSUB SUB1"), R("1QC03", "CALL SUB1"), R("1QC03", "JUMP J1"),
      R("1QC03", "LGOTO J1"), R("1QC03", "LJUMP J1"), R("1QC03", "TGOTO 1, AA, 2, J1"),
      R("1QC03", "BRSET AA, 0, J1"), R("1QC03", "BRCLR AA, 0, J1"), R("1QC03", "BRANCH AA, [J1, J2]"),
      R("1QC03", "BRANCHL AA, [J1, J2]"), R("1QC03", "END"), R("1QC03", "STOP"), R("1QC03", "RETURN"),
      Block("1QC03", {"FOR AA = 1 TO 3", "NEXT"}, 0, none), Block("1QC03", {"FOR AA = 1 TO 3", "NEXT"}, 1),
      Block("1QC03", {"FOR AA = 1 TO 3 STEP 1", "NEXT AA"}, 1), R("1QC03", "FOR AA = 1 TO 3 : NEXT"),
      R("1QC03", "FOR WW = 1 TO 300 STEP 7 : NEXT WW"),
      R("1QC03", "IF AA = 1 THEN BB = 2", none), R("1QC03", "IF AA = 1 THEN BB = 2 ELSE BB = 3", none),
      R("1QC03", "IF AA = 1 THEN BB = 2 : ENDIF"), R("1QC03", "IF AA = 1 THEN J1", none),
      Block("1QC03", {"IF AA = 1 THEN", "BB = 2", "ENDIF"}, 0, none),
      Block("1QC03", {"IF AA = 1", "BB = 2", "ENDIF"}, 0, none),
      Block("1QC03", {"IF AA = 1 AND BB = 0", "BB = 2", "ENDIF"}, 0, none),
      Block("1QC03", {"IF AA = 1 THEN", "BB = 2", "ELSE", "BB = 3", "ENDIF"}, 2, none),
      Block("1QC03", {"IF AA = 1 THEN", "BB = 2", "ENDIF"}, 2),
      Block("1QC03", {"WHILE AA < 3", "AA = AA + 1", "WEND"}, 0, none),
      Block("1QC03", {"WHILE AA < 3", "AA = AA + 1", "WEND"}, 2),
      R("1QC03", "WHILE AA < 3 : AA = AA + 1 : WEND"),
      Block("1QC03", {"REPEAT", "AA = AA + 1", "UNTIL AA = 3"}, 0, none),
      Block("1QC03", {"REPEAT", "AA = AA + 1", "UNTIL AA = 3"}, 2),
      Block("1QC03", {"REPEAT", "AA = AA + 1", "UNTIL AA = 3 OR BB = 1"}, 2),
      Block("1QC03", {"REPEAT", "AA = AA + 1", "UNTIL FL"}, 2),
      R("1QC03", "REPEAT : AA = AA + 1 : UNTIL AA = 3"),
      // Inline assembler, library macros and directives.
      R("1QC03", "MOVLW 5"), R("1QC03", "MOVWF AA"), R("1QC03", "MOVF AA, W"), R("1QC03", "MOVFW AA"),
      R("1QC03", "CLRF AA"), R("1QC03", "CLRW"), R("1QC03", "CLRWDT"), R("1QC03", "INCF AA, F"),
      R("1QC03", "DECF AA, F"), R("1QC03", "INCFSZ AA, F"), R("1QC03", "DECFSZ AA, F"), R("1QC03", "COMF AA, F"),
      R("1QC03", "SWAPF AA, F"), R("1QC03", "RLF AA, F"), R("1QC03", "RRF AA, F"), R("1QC03", "ADDWF AA, F"),
      R("1QC03", "SUBWF AA, W"), R("1QC03", "ANDWF AA, W"), R("1QC03", "IORWF AA, W"), R("1QC03", "XORWF AA, W"),
      R("1QC03", "ADDLW 5"), R("1QC03", "SUBLW 5"), R("1QC03", "ANDLW 5"), R("1QC03", "IORLW 5"),
      R("1QC03", "XORLW 5"), R("1QC03", "RETLW 5"), R("1QC03", "RETFIE"), R("1QC03", "BCF PORTB, 1"),
      R("1QC03", "BSF PORTB, 1"), R("1QC03", "BTFSC PORTB, 1"), R("1QC03", "BTFSS PORTB, 1"),
      R("1QC03", "NOP"), R("1QC03", "TSTF AA"), R("1QC03", "CLRC"), R("1QC03", "CLRDC"), R("1QC03", "CLRZ"),
      R("1QC03", "SETC"), R("1QC03", "SETDC"), R("1QC03", "SETZ"), R("1QC03", "SKIP"), R("1QC03", "SKPC"),
      R("1QC03", "SKPNC"), R("1QC03", "SKPZ"), R("1QC03", "SKPNZ"), R("1QC03", "SKPDC"), R("1QC03", "SKPNDC"),
      R("1QC03", "BC J1"), R("1QC03", "BNC J1"), R("1QC03", "BZ J1"), R("1QC03", "BNZ J1"), R("1QC03", "BDC J1"),
      R("1QC03", "BNDC J1"), R("1QC03", "@ NOP", none), Alone("1QC03", {"ASM", "\tnop", "ENDASM"}, 0, none),
      Alone("1QC03", {"ASM", "\tnop", "ENDASM"}, 2, none), Alone("1QC03", {"ASM-", "\tnop", "ENDASM-"}, 0, none),
      R("1QC03", "NUM_WREG 5"), R("1QC03", "NUM_BYTE 5, AA"), R("1QC03", "NUM_WORD 5, WW"),
      R("1QC03", "NUM_BIT 1, FL"), R("1QC03", "NUM_LONG 5, LL"), R("1QC03", "BYTE_WREG AA"),
      R("1QC03", "BYTE_BYTE AA, BB"), R("1QC03", "BYTE_WORD AA, WW"), R("1QC03", "BYTE_BIT AA, FL"),
      R("1QC03", "BYTE_LONG AA, LL"), R("1QC03", "WORD_WREG WW"), R("1QC03", "WORD_BYTE WW, AA"),
      R("1QC03", "WORD_WORD WW, WW"), R("1QC03", "WORD_BIT WW, FL"), R("1QC03", "WORD_LONG WW, LL"),
      R("1QC03", "BIT_WREG FL"), R("1QC03", "BIT_BYTE FL, AA"), R("1QC03", "BIT_WORD FL, WW"),
      R("1QC03", "BIT_BIT FL, FL"), R("1QC03", "BIT_LONG FL, LL"), R("1QC03", "WREG_BYTE AA"),
      R("1QC03", "WREG_WORD WW"), R("1QC03", "WREG_BIT FL"), R("1QC03", "WREG_LONG LL"),
      R("1QC03", "LONG_WREG LL"), R("1QC03", "LONG_BYTE LL, AA"), R("1QC03", "LONG_WORD LL, WW"),
      R("1QC03", "LONG_LONG LL, LL"), R("1QC03", "LONG_BIT LL, FL"), R("1QC03", "RETURN_WREG"),
      R("1QC03", "RETURN_BYTE AA"), R("1QC03", "RETURN_WORD WW"), R("1QC03", "RETURN_LONG LL"),
      R("1QC03", "RETURN_BIT FL"),
      Alone("1QC03", {"MAC1 MACRO", "NOP", "ENDM", "MAC1"}, 0, none),
      Alone("1QC03", {"MAC1 MACRO", "NOP", "ENDM", "MAC1"}, 2),
      Alone("1QC03", {"MAC1 MACRO", "NOP", "ENDM", "MAC1"}, 3),
      Alone("1QC03", {"MAC1 MACRO", "NOP", "EXITM", "ENDM", "MAC1"}, 2),
      Alone("1QC03", {"MAC1 MACRO", "#LOCAL LB1", "NOP", "ENDM", "MAC1"}, 1, none),
      R("1QC03", "#DEFINE FAST 1", none), Block("1QC03", {"#IF FAST == 1", "NOP", "#ELSE", "NOP", "#ENDIF"}, 0, none),
      Block("1QC03", {"#IF FAST == 1", "NOP", "#ELSE", "NOP", "#ENDIF"}, 2, none),
      Block("1QC03", {"#IF FAST == 1", "NOP", "#ELSE", "NOP", "#ENDIF"}, 4, none),
      Block("1QC03", {"#IFDEF FAST", "NOP", "#ENDIF"}, 0, none),
      Block("1QC03", {"#IFNDEF SLOW", "NOP", "#ENDIF"}, 0, none), R("1QC03", "#UNDEFINE FAST", none),
      Alone("1QC03", {"#WHILE 0", "NOP", "#ENDW"}, 0, none), Alone("1QC03", {"#WHILE 0", "NOP", "#ENDW"}, 2, none),
      Alone("1QC03", {"#IF 0", "#ERROR \"Stop\"", "#ENDIF"}, 1, none),
      Alone("1QC03", {"#INCLUDE \"CODE.INC\""}, 0, none), Alone("1QC03", {"INCLUDE \"LIB.INC\""}),
      // Pins, timing and memory.
      R("1QC03", "HIGH PORTB.1"), R("1QC03", "LOW 2"), R("1QC03", "TOGGLE PORTB.1"), R("1QC03", "INPUT PORTB.1"),
      R("1QC03", "OUTPUT 3"), R("1QC03", "SWAP AA, BB"), R("1QC03", "INC AA"), R("1QC03", "INCREMENT AA"),
      R("1QC03", "DEC WW"), R("1QC03", "DECREMENT WW"), R("1QC03", "SET AA"), R("1QC03", "CLEAR WW"),
      R("1QC03", "PAUSE 10"), R("1QC03", "DELAYMS 10"), R("1QC03", "PAUSEUS 10"), R("1QC03", "DELAYUS 10"),
      R("1QC03", "NAP 1"), R("1QC03", "SNOOZE 1"), R("1QC03", "SLEEP 1"), R("1QC03", "SLEEP"),
      R("1QC03", "POKE 32, AA"), R("1QC03", "EWRITE 5, [AA, WW]"), R("1QC03", "CWRITE 3000, [AA]"),
      Alone("1QC03", {"DATA 3, 4"}), R("1QC03", "RESTORE 1"), R("1QC03", "RESTORE"), R("1QC03", "READ AA"),
      R("1QC03", "CDATA 1, 2"), R("1QC03", "EDATA 1, 2"), R("1QC03", "LOOKUP AA, [3, 4], BB"),
      R("1QC03", "LOOKUPL AA, [3, 400], WW"), R("1QC03", "LOOKDOWN AA, [3, 4], BB"),
      R("1QC03", "LOOKDOWNL AA, [5, 1234], WW"), R("1QC03", "RANDOM WW"),
      // Input and output.
      R("1QC03", "PRINT \"Hi\", 12"), R("1QC03", "LCDOUT AA"), R("1QC03", "PRINT \"a'b;c:d\""),
      R("1QC03", "CLS"), R("1QC03", "CURSOR 1, 1"), R("1QC03", "RSOUT \"Hi\", 13"), R("1QC03", "DEBUG AA"),
      R("1QC03", "RSIN AA"), R("1QC03", "DEBUGIN AA"), R("1QC03", "HRSOUT AA"), R("1QC03", "HRSIN AA"),
      R("1QC03", "SEROUT PORTB.0, 84, [AA]"), R("1QC03", "SEROUT2 PORTB.0, 84, [AA]"),
      R("1QC03", "SERIN PORTB.1, 84, [AA]"), R("1QC03", "SERIN2 PORTB.1, 84, [AA]"),
      R("1QC03", "BUSOUT $A0, 5, [AA]"), R("1QC03", "BUSIN $A0, 5, [AA]"), R("1QC03", "HBUSOUT $A0, 5, [AA]"),
      R("1QC03", "HBUSIN $A0, 5, [AA]"), R("1QC03", "BSTART"), R("1QC03", "BRESTART"), R("1QC03", "BSTOP"),
      R("1QC03", "BUSACK"), R("1QC03", "HBSTART"), R("1QC03", "HBRESTART"), R("1QC03", "HBSTOP"),
      R("1QC03", "HBUSACK"), R("1QC03", "SHOUT PORTB.2, PORTB.3, 0, [AA]"),
      R("1QC03", "SHIFTOUT PORTB.2, PORTB.3, 0, [AA]"), R("1QC03", "SHIN PORTB.2, PORTB.3, 0, [AA]"),
      R("1QC03", "SHIFTIN PORTB.2, PORTB.3, 0, [AA]"), R("1QC03", "OWOUT PORTB.1, 1, [$33]"),
      R("1QC03", "OWRITE PORTB.1, 1, [$33]"), R("1QC03", "OWIN PORTB.1, 2, [AA]"),
      R("1QC03", "OREAD PORTB.1, 2, [AA]"), R("1QC03", "SOUND PORTB.4, [AA, 10]"),
      R("1QC03", "FREQOUT PORTB.4, 30, 1000"), R("1QC03", "DTMFOUT PORTB.4, [1, AA]"),
      R("1QC03", "PULSOUT PORTB.2, 100"), R("1QC03", "PULSIN PORTB.2, 1, WW"), R("1QC03", "PWM PORTB.1, 100, 3"),
      R("1QC03", "POT PORTB.1, 255, AA"), R("1QC03", "RCIN PORTB.1, 1, WW"), R("1QC03", "RCTIME PORTB.1, 1, WW"),
      R("1QC03", "COUNT PORTB.0, 2, WW"), R("1QC03", "COUNTER PORTB.0, 2, WW"), R("1QC03", "SERVO PORTB.1, AA"),
      R("1QC03", "BUTTON PORTB.0, 0, 255, 10, BB, 1, J1"), R("1QC03", "ADIN 1, WW"), R("1QC03", "ADCIN 1, WW"),
      R("1QC03", "STR AR = \"AB\", AA, 1"),
      Alone("1QC03", {"DECLARE LCD_TYPE GRAPHIC", "PLOT 1, 2"}, 1),
      Alone("1QC03", {"DECLARE LCD_TYPE GRAPHIC", "UNPLOT 1, 2"}, 1),
      Alone("1QC03", {"DECLARE LCD_TYPE GRAPHIC", "LCDWRITE 1, 2, [AA]"}, 1),
      // Device, program and interrupt statements.
      Alone("1QC03", {"CONFIG HS_OSC, WDT_OFF"}), Alone("1QC03", {"ORG 200"}),
      Alone("1QC03", {"CONTEXT SAVE"}), Alone("1QC03", {"ON_INTERRUPT J1"}),
      Alone("1QC03", {"ON_SOFT_INTERRUPT J1", "DISABLE", "ENABLE", "RESUME"}, 0),
      Alone("1QC03", {"ON INTERRUPT J1", "DISABLE", "ENABLE", "RESUME"}, 0),
      Alone("1QC03", {"ON_SOFT_INTERRUPT J1", "DISABLE", "ENABLE", "RESUME"}, 1),
      Alone("1QC03", {"ON_SOFT_INTERRUPT J1", "DISABLE", "ENABLE", "RESUME"}, 2),
      Alone("1QC03", {"ON_SOFT_INTERRUPT J1", "DISABLE", "ENABLE", "RESUME"}, 3),
      Alone("1QC03", {"#ENABLE MULTIPLY"}), Alone("RQN13", {"SET_OSCCAL"}),
      // The forms of other cores.
      R("1QP16", "AA = BB + 1"), R("1QP16", "PRINT AA"), R("1QP16", "RSOUT AA"), R("1QP16", "RSIN AA"),
      R("1QP16", "BUTTON PORTB.0, 0, 255, 10, BB, 1, J1"), R("1QP16", "GOSUB SUB1"),
      R("1QP16", "BRANCH AA, [J1, J2]"), R("1QP16", "TRIS 5"), R("1QP16", "OPTION"),
      Block("1QP16", {"REPEAT", "AA = AA + 1", "UNTIL AA = 3"}, 2), Alone("1QA01", {"SET_OSCCAL 5"}),
      R("1QA01", "ALL_DIGITAL = ON"),
      R("1QD04", "AA = BB + 1"), R("1QD04", "MOVFF AA, BB"), R("1QD04", "LFSR 0, 32"), R("1QD04", "BRA J1"),
      R("1QD04", "BN J1"), R("1QD04", "BNN J1"), R("1QD04", "BOV J1"), R("1QD04", "BNOV J1"),
      R("1QD04", "BTG AA, 1"), R("1QD04", "TSTFSZ AA"), R("1QD04", "MULLW 3"), R("1QD04", "MULWF AA"),
      R("1QD04", "MOVLB 0"), R("1QD04", "CPFSEQ AA"), R("1QD04", "CPFSLT AA"), R("1QD04", "CPFSGT AA"),
      R("1QD04", "INFSNZ AA"), R("1QD04", "DCFSNZ AA"), R("1QD04", "RLNCF AA"), R("1QD04", "RRNCF AA"),
      R("1QD04", "RLCF AA"), R("1QD04", "RRCF AA"), R("1QD04", "ADDWFC AA"), R("1QD04", "SUBFWB AA"),
      R("1QD04", "SUBWFB AA"), R("1QD04", "SETF AA"), R("1QD04", "TBLRD *+"), R("1QD04", "TBLWT *+"),
      R("1QD04", "DAW"), R("1QD04", "PUSH"), R("1QD04", "POP"), R("1QD04", "RET"), R("1QD04", "RESET"),
      R("1QD04", "CDATA 1, 2"), R("1QD04", "CERASE 8192"), R("1QD04", "HBUSIN $A0, [AA]"),
      Block("1QD04", {"REPEAT", "AA = AA + 1", "UNTIL AA = 3"}, 2), Alone("1QD04", {"ON_LOW_INTERRUPT J2"}),
  };
}

// The forms a statement line is written in. The reference of each is the
// plain program, or for the following statement the plain one with the
// statement on the next line.
struct Form {
  // Used only in the failure message; the behaviour depends on `suffix` and `next_line`.
  const char* name;
  // Appended to the statement exactly as it stands, so any blank or tab before the comment sign
  // has to be part of it.
  const char* suffix;
  bool next_line;  // the reference has "CC = 9" on a line of its own
};
// Five comment forms and one following statement. "' note: x = 1" has a ':' and an assignment
// inside the comment, which must not be split off as a statement. The " : CC = 9" here and the "CC
// = 9" line that Source adds for the reference have to stay the same statement, or every
// comparison of that form fails.
const Form kForms[] = {
    {"comment", " ' note", false},  {"comment", " ; note", false},     {"comment", "' note: x = 1", false},
    {"comment", ";note", false},    {"comment", "\t' note", false},    {"following statement", " : CC = 9", true},
};

// Writes the sources for one device and turns them into images. It keeps no state between builds,
// so one object can serve any number of forms and groups.
class Programs {
 public:
  Programs(KitTest& test, const std::string& device) : test_(test), device_(device) {}

  // The program of the rows, the statement lines written in the form (null:
  // plain; with `next_line` the following statement on its own line).
  Lines Source(const std::vector<const Row*>& rows, const Form* form, bool next_line) const {
    // DEVICE comes first, then the shared declarations, so that everything a row refers to is
    // already known when its line is reached.
    Lines source = {"DEVICE " + device_};
    source.insert(source.end(), kDeclarations.begin(), kDeclarations.end());
    if (!Core12(device_)) source.push_back("DIM LL AS LONG");
    // The table gives the READ and RESTORE rows something to read. The 12-bit devices get a plain
    // assignment in its place.
    source.push_back(Core12(device_) ? "AA = 0" : "DATA 1, 2");
    for (const Row* row : rows) {
      for (int i = 0; i < static_cast<int>(row->lines.size()); ++i) {
        // A null form makes the whole program plain, whatever `next_line` says. Lines other than
        // `at` are plain in every form.
        if (i != row->at || form == nullptr) {
          // The reference for a following statement. For the line "UNTIL AA = 3" this branch gives
          // the two lines "UNTIL AA = 3" and "CC = 9", while the branch below gives the single
          // line "UNTIL AA = 3 : CC = 9"; the two programs must build to the same image.
          source.push_back(row->lines[i]);
        } else if (next_line) {
          source.push_back(row->lines[i]);
          source.push_back("CC = 9");
        } else {
          source.push_back(row->lines[i] + form->suffix);
        }
      }
    }
    source.insert(source.end(), kEnd.begin(), kEnd.end());
    return source;
  }

  // The HEX image, or the report when the build failed.
  std::string Image(const Lines& source, bool& built) {
    // The caller has to look at `built` before comparing: the text is either an image or a report,
    // and two failed builds could return equal reports.
    const KitRun run = test_.Build(source);
    // The presence of the HEX file is the only sign of success used here; it also selects which
    // file is read next.
    built = run.Exists(".HEX");
    // Binary mode keeps the line ends as they are in the file, which a byte for byte comparison
    // needs. A file that cannot be opened gives an empty string.
    std::ifstream in(run.File(built ? ".HEX" : ".TWE"), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // The rows (of this form) whose programs differ, each built alone.
  std::string Differing(const std::vector<const Row*>& rows, const Form& form) {
    // Stays empty when every row matches on its own, which means the difference shows up only when
    // the rows stand together in one program.
    std::string found;
    for (const Row* row : rows) {
      // The test already passes only rows that fit the form; this keeps the method correct for a
      // group that was not filtered.
      if (form.next_line && row->follow == Follow::kNone) continue;
      bool plain_built = false, built = false;
      // The reference is built again for the single row: plain for a comment form, with "CC = 9"
      // on the next line for the other. Alone, a row lacks what other rows supplied, for example
      // "#IF FAST == 1" without the "#DEFINE FAST 1" row, so this build can fail even though the
      // shared program built.
      const std::string plain = Image(Source({row}, form.next_line ? &form : nullptr, form.next_line), plain_built);
      const std::string written = Image(Source({row}, &form, false), built);
      if (plain_built && built && plain == written) continue;
      // Shows the line as it was written in the failing form. The indented lines below add the
      // reason, and one row can have both a failing plain form and a failing written form.
      found += "\n  " + device_ + ": " + row->lines[row->at] + form.suffix;
      // After a failed build `plain` holds the report and not an image, so it can be shown as the
      // explanation.
      if (!plain_built) found += "\n    (plain form fails) " + Visible(plain);
      if (!built) found += "\n    " + Visible(written);
      // Equal images were passed over above, so two successful builds that get here must differ.
      if (plain_built && built) found += "\n    (a different program)";
    }
    return found;
  }

 private:
  // A reference to the running test, so a Programs object must not outlive it; both tests create
  // theirs as a local variable.
  KitTest& test_;
  std::string device_;
};

}  // namespace

// Adds the two include files that the INCLUDE and #INCLUDE rows name; without them those rows
// would have nothing to include.
class StatementCommentsTest : public KitTest {
 protected:
  void SetUp() override {
    // The base class goes first because the lines below write into its dir_.
    KitTest::SetUp();
    // BASIC text for the INCLUDE row, while CODE.INC below is assembler for the #INCLUDE row. Each
    // stream is a temporary, so the file is closed at the end of its statement, before any build
    // reads it.
    std::ofstream(dir_ / "LIB.INC") << "DIM INCLUDED AS BYTE\r\n";
    std::ofstream(dir_ / "CODE.INC") << "\tnop\r\n";
  }
};

TEST_F(StatementCommentsTest, EveryStatementTakesACommentAndAFollowingStatement) {
  // The groups below hold pointers into this vector, so it must stay alive and unchanged until the
  // last check.
  const std::vector<Row> rows = Rows();
  std::map<std::string, std::vector<const Row*>> together;
  std::vector<const Row*> alone;
  // The map is touched only for shared rows, so a device that has nothing but rows of their own,
  // such as RQN13, gets no empty group.
  for (const Row& row : rows) (row.alone ? alone : together[row.device]).push_back(&row);

  // Compares all forms for one group of rows. A group that passes costs eight builds when some row
  // takes a following statement: one plain, five comment forms, and a reference and a written
  // program for the last form. Otherwise it costs six.
  auto check = [&](const std::string& device, const std::vector<const Row*>& group) {
    Programs programs(*this, device);
    bool built = false;
    const std::string plain = programs.Image(programs.Source(group, nullptr, false), built);
    // Without a plain image there is nothing to compare with. ASSERT_TRUE returns from the lambda
    // only, so the groups after this one are still checked.
    ASSERT_TRUE(built) << device << ": the plain program fails\n" << Visible(plain);
    for (const Form& form : kForms) {
      std::vector<const Row*> taking;
      for (const Row* row : group) {
        // Comment forms take the whole group; the following statement takes only the kNextLine
        // rows.
        if (!form.next_line || row->follow == Follow::kNextLine) taking.push_back(row);
      }
      // Happens for a row on its own that is marked kNone: nothing is left to test with " : CC =
      // 9".
      if (taking.empty()) continue;
      bool reference_built = false, written_built = false;
      // For a comment form `taking` is the whole group, so the plain image already built is the
      // right reference. For the following statement it has to be built anew, from the same
      // reduced set of rows and with the "CC = 9" lines in it.
      const std::string reference =
          form.next_line ? programs.Image(programs.Source(taking, &form, true), reference_built) : plain;
      const std::string written = programs.Image(programs.Source(taking, &form, false), written_built);
      // `reference_built` stays false for comment forms, which build no reference here; the
      // assertion above has already shown that the plain program builds.
      if ((form.next_line ? reference_built : true) && written_built && written == reference) continue;
      // Does not stop the test, so the remaining forms are tried as well. The slow search, two
      // builds for each row, runs only at this point.
      ADD_FAILURE() << "A " << form.name << " written \"" << form.suffix << "\" changes the program:"
                    << programs.Differing(taking, form);
    }
  };
  for (const auto& [device, group] : together) check(device, group);
  // Each of these rows is passed as a group of one and goes through the same steps as a shared
  // group.
  for (const Row* row : alone) check(row->device, {row});
}

namespace {

// The statement written over two lines, split at its last comma outside
// quoted text (inside its brackets, where it has some): after ", _", or
// with the item before it ending in '_' (`item_form`), which stands for
// the comma.
Lines Continued(const std::string& statement, bool item_form) {
  // Two candidates for the split: the last comma outside brackets and the last one inside. The
  // statement needs at least one comma outside quotes, with exactly one blank after it, because
  // the pieces are cut at fixed distances from that comma.
  std::size_t at = std::string::npos, in_brackets = std::string::npos;
  bool quoted = false;
  int depth = 0;
  for (std::size_t i = 0; i < statement.size(); ++i) {
    const char c = statement[i];
    if (c == '"') quoted = !quoted;
    // Skips quoted text, so a comma or bracket inside a string neither splits the statement nor
    // changes the depth.
    if (quoted) continue;
    depth += c == '[' ? 1 : c == ']' ? -1 : 0;
    // Each later comma overwrites the earlier one of its kind, which leaves the last. In "LOOKUP
    // AA, [3, 4], BB" the commas are at 9, 13 and 17, so `at` ends as 17 and `in_brackets` as 13.
    if (c == ',') (depth > 0 ? in_brackets : at) = i;
  }
  // A comma inside brackets wins even when another follows the bracket, so the example is split at
  // 13, within its list, and not before BB.
  if (in_brackets != std::string::npos) at = in_brackets;
  // Drops the comma and its blank: the example becomes "LOOKUP AA, [3_" and "  4], BB".
  if (item_form) return {statement.substr(0, at) + "_", "  " + statement.substr(at + 2)};
  // Keeps the comma: "LOOKUP AA, [3, _ ' the rest:" and a tab before "4], BB". The comment after
  // the '_' ends in ':' on purpose of the check, since neither may disturb the continuation.
  return {statement.substr(0, at + 1) + " _ ' the rest:", "\t" + statement.substr(at + 2)};
}

}  // namespace

// Every statement that takes a list takes it over several lines: the
// program is the one the statement builds on one line.
TEST_F(StatementCommentsTest, EveryListGoesOnOnTheNextLine) {
  struct ListRow {
    std::string device;
    std::string statement;
    // False keeps the row out of the second pass, so it is tested only with the '_' after a comma.
    bool item_form;  // the item before the last comma may end in '_'
  };
  const std::vector<ListRow> rows = {
      {"1QC03", "BRANCH AA, [J1, J2]", true},       {"1QC03", "BRANCHL AA, [J1, J2]", true},
      {"1QC03", "LOOKUP AA, [3, 4], BB", true},     {"1QC03", "LOOKUPL AA, [3, WW], WW", true},
      {"1QC03", "LOOKDOWN AA, [3, 4], BB", true},   {"1QC03", "LOOKDOWNL AA, <= [5, 1234], WW", true},
      {"1QC03", "BB = 1 + LOOKUP AA, [3, 4]", true}, {"1QC03", "DATA 5, 6", true},
      {"1QC03", "CDATA 1, \"ab\"", true},           {"1QC03", "EDATA 1, 2", true},
      {"1QC03", "EWRITE 5, [AA, WW]", true},        {"1QC03", "CWRITE 3000, [AA, BB]", true},
      {"1QC03", "SEROUT PORTB.0, 84, [AA, BB]", true}, {"1QC03", "SERIN PORTB.1, 84, [AA, BB]", true},
      {"1QC03", "SOUND PORTB.4, [AA, 10]", true},   {"1QC03", "BUSOUT $A0, 5, [AA, BB]", true},
      {"1QC03", "BUSIN $A0, 5, [AA, BB]", true},    {"1QC03", "HBUSOUT $A0, 5, [AA, BB]", true},
      {"1QC03", "SHOUT PORTB.2, PORTB.3, 0, [AA, BB]", true}, {"1QC03", "SHIN PORTB.2, PORTB.3, 0, [AA, BB]", true},
      {"1QC03", "OWOUT PORTB.1, 1, [$33, AA]", true}, {"1QC03", "OWIN PORTB.1, 2, [AA, BB]", true},
      {"1QC03", "DTMFOUT PORTB.4, [1, AA]", true},  {"1QC03", "PRINT AA, \"x\"", false},
      {"1QC03", "RSOUT AA, 13", false},             {"1QC03", "HRSOUT AA, 13", false},
      {"1QC03", "RSIN AA, BB", false},              {"1QC03", "STR AR = \"AB\", AA", false},
      {"1QC03", "DIM Q1 AS BYTE, Q2 AS WORD", false}, {"1QC03", "#ENABLE MULTIPLY, DIVIDE", false},
      {"1QP16", "BRANCH AA, [J1, J2]", true},       {"1QP16", "LOOKUP AA, [3, 4], BB", true},
      {"1QD04", "DATA 5, 6", true},                 {"1QD04", "CDATA 1, 2", true},
      {"1QD04", "BRANCH AA, [J1, J2]", true},
  };
  std::map<std::string, std::vector<const ListRow*>> by_device;
  // These are pointers into `rows`, which lives until the end of the test.
  for (const ListRow& row : rows) by_device[row.device].push_back(&row);
  for (const auto& [device, group] : by_device) {
    for (const bool item_form : {false, true}) {
      Lines plain = {"DEVICE " + device};
      plain.insert(plain.end(), kDeclarations.begin(), kDeclarations.end());
      // Copied before any statement is added, so the two programs differ only in how the lists are
      // written.
      Lines written = plain;
      for (const ListRow* row : group) {
        // Leaves the row out of both programs; dropping it from only one would make the images
        // differ.
        if (item_form && !row->item_form) continue;
        plain.push_back(row->statement);
        const Lines pieces = Continued(row->statement, item_form);
        written.insert(written.end(), pieces.begin(), pieces.end());
      }
      plain.insert(plain.end(), kEnd.begin(), kEnd.end());
      written.insert(written.end(), kEnd.begin(), kEnd.end());
      // Used only for Image here. The sources are put together by hand and lack the LL variable
      // and the DATA line that Source adds, so the rows above cannot rely on either.
      Programs programs(*this, device);
      bool plain_built = false, written_built = false;
      const std::string one_line = programs.Image(plain, plain_built);
      const std::string two_lines = programs.Image(written, written_built);
      // A failing plain program is reported apart from the comparison below, so a bad row is not
      // mistaken for a continuation error.
      EXPECT_TRUE(plain_built) << device << "\n" << Visible(one_line);
      // All statements of a device are compared at once, without a search for the one that
      // differs; the message lists the whole written source instead. When the build failed,
      // `two_lines` holds its report.
      EXPECT_TRUE(written_built && one_line == two_lines)
          << device << (item_form ? ", items ending in '_'" : ", '_' after a comma") << ":\n"
          << Visible(written) << "\n" << (written_built ? "a different program" : Visible(two_lines));
    }
  }
}
