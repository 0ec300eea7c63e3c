// A statement ends where what it uses ends: text after it on its line, up to
// a ':' or a comment, is refused at that line (a list that could go on asks
// for its comma), and the build leaves no HEX file. Every statement is built
// first as written, then with stray text after it.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace {

using Lines = std::vector<std::string>;

// The program around the statement: its variables and a table to READ
// (the 12-bit core has none), then the statement on line 9, then the
// labels it may jump to.
const Lines kBefore = {"DIM AA AS BYTE", "DIM BB AS BYTE", "DIM WW AS WORD", "DIM FL AS BIT",
                       "DIM AR[4]",      "DIM CC AS BYTE", "DATA 1, 2"};
const char* const kNoTable12 = "AA = 0";
// The first END closes the program's main flow, so SUB1, J1 and J2 are there to be named by rows
// such as GOSUB SUB1 or BRANCH AA, [J1, J2]. These lines come after the statement, so changing
// their number does not move kLine.
const Lines kAfter = {"END", "SUB1:", "RETURN", "J1:", "J2:", "END"};
// Counted from 1, as the error report counts: the DEVICE line is 1, the seven lines of kBefore are
// 2 to 8, and the statement is 9. Adding a line to kBefore means raising this by one, or the test
// would swap the wrong line and expect the wrong number.
constexpr int kLine = 9;

// Rows are brace-initialized in field order, and trailing fields that are left out take the
// defaults below. A row that needs a later field must therefore fill the ones before it, as the
// ASM rows do when they pass an empty message in order to reach next.
struct Row {
  std::string device;
  std::string statement;  // "@" marks where the stray text goes (else at the end)
  // The leading space keeps the default word apart from the statement, because WithStray puts
  // nothing between the two. A stray that starts with a comma needs no such space.
  std::string stray = " JUNK";
  // Written without the closing "! ***", which the test adds to either kind of message.
  std::string message = {};  // empty: "Unexpected '<stray>' after the statement"
  // The ASM rows use it to close their block with ENDASM or ENDASM-, without which the plain build
  // would have an open block.
  Lines next = {};           // lines after the statement (the rest of a block)
};

// Only the first '@' is a marker, so a statement that needs a real '@' cannot be written in the
// table. "FOR AA = 1 TO 3@ : NEXT" with " JUNK" becomes "FOR AA = 1 TO 3 JUNK : NEXT", which puts
// the stray text before the ':' and so tests the FOR itself, not the NEXT.
std::string WithStray(const std::string& statement, const std::string& stray) {
  std::string text = statement;
  const std::size_t at = text.find('@');
  if (at == std::string::npos) return text + stray;
  text.replace(at, 1, stray);
  return text;
}

// An empty stray text removes the marker, and a statement without a marker comes back unchanged.
std::string Without(const std::string& statement) { return WithStray(statement, ""); }

// Drops leading spaces, because the compiler quotes the refused text from its first character: "
// JUNK" is reported as 'JUNK'. Text of nothing but spaces gives an empty string, and the test for
// npos is needed because substr would throw on that position.
std::string Trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

}  // namespace

class StatementEndTest : public KitTest {};

TEST_F(StatementEndTest, TextAfterAStatementIsRefusedAtItsLine) {
  // Most rows rely on the default message, which quotes the stray text alone. In the row "IF AA =
  // 1@ THEN BB = 2" the quote runs on to the end of the line, 'JUNK THEN BB = 2', whereas stray
  // text before a ':' or before ELSE is quoted without what follows it. Rows whose statement ends
  // in a list that may continue expect "Comma missing" instead. A statement usable on several
  // cores has a row for each device to be tested, since a row builds for one device.
  const std::vector<Row> rows = {
      // Assignments and declarations.
      {"1QC03", "AA = 5"},
      {"1QC03", "AA = BB + 1"},
      {"1QC03", "LET AA = 5"},
      {"1QC03", "WW = AA * BB"},
      {"1QC03", "FL = 1"},
      {"1QC03", "AR[1] = 5"},
      {"1QC03", "AA = AR[1]"},
      {"1QC03", "AA = (BB)", " 5"},
      {"1QC03", "AA = BB MIN 3"},
      {"1QC03", "AA = READ", " )"},
      {"1QC03", "WW = RANDOM", " )"},
      {"1QC03", "DIM QQ AS BYTE"},
      {"1QC03", "DIM QQ AS WORD"},
      {"1QC03", "DIM QQ[3]"},
      {"1QC03", "DIM QQ[3] AT $70"},
      {"1QC03", "DIM QQ AS 5"},
      {"1QC03", "DIM QQ AS AA"},
      {"1QC03", "DIM QQ AS WW.HIGHBYTE"},
      {"1QC03", "DIM QQ AS AA.1"},
      {"1QC03", "DIM QQ AS BYTE, RR AS WORD", ", 5", "Unexpected ', 5' after the statement"},
      {"1QC03", "SYMBOL QQ = AA"},
      {"1QC03", "SYMBOL QQ = 5"},
      {"1QC03", "QQ VAR BYTE"},
      {"1QC03", "QQ VAR WW.LOWBYTE"},
      {"1QC03", "QQ CON 5"},
      {"1QC03", "QQ VAR AA.1"},
      // Declarations of settings.
      {"1QC03", "DECLARE XTAL 20"},
      {"1QC03", "XTAL = 20"},
      {"1QC03", "DECLARE RSOUT_PIN PORTB.6"},
      {"1QC03", "DECLARE LCD_LINES 2"},
      {"1QC03", "DECLARE WATCHDOG ON"},
      {"1QC03", "DECLARE ADIN_TAD FRC"},
      {"1QC03", "DECLARE LCD_DTPORT PORTB"},
      {"1QC03", "REMARKS ON"},
      {"1QC03", "MACRO_PARAMS ON"},
      {"1QC03", "PORTB_PULLUPS = ON"},
      {"1QC03", "ALL_DIGITAL = ON"},
      {"1QA01", "ALL_DIGITAL = ON"},
      // Control.
      {"1QC03", "GOTO J1"},
      {"1QC03", "GOSUB SUB1"},
      {"1QC03", "CALL SUB1"},
      {"1QC03", "CALL SUB1", " )", "Unexpected ')' after the statement"},
      {"1QC03", "JUMP J1"},
      {"1QC03", "LGOTO J1"},
      {"1QC03", "TGOTO 1, AA, 2, J1"},
      {"1QC03", "BRSET AA, 0, J1", ", 5", "Unexpected ', 5' after the statement"},
      {"1QC03", "BRANCH AA, [J1, J2]"},
      {"1QC03", "BRANCHL AA, [J1, J2]"},
      {"1QC03", "END"},
      {"1QC03", "STOP"},
      {"1QC03", "RETURN"},
      {"1QC03", "FOR AA = 1 TO 3@ : NEXT"},
      {"1QC03", "FOR AA = 1 TO 3 STEP 1@ : NEXT"},
      {"1QC03", "FOR AA = 1 TO 3 : NEXT AA"},
      {"1QC03", "IF AA = 1 THEN BB = 2"},
      {"1QC03", "IF AA = 1 THEN BB = 2@ ELSE BB = 3"},
      {"1QC03", "IF AA = 1@ THEN BB = 2", " JUNK", "Unexpected 'JUNK THEN BB = 2' after the statement"},
      {"1QC03", "WHILE AA < 3 : AA = AA + 1 : WEND"},
      {"1QC03", "REPEAT : AA = AA + 1 : UNTIL AA = 3"},
      {"1QC03", "IF AA = 1 THEN BB = 2 : ENDIF"},
      // Inline assembler and library macros.
      {"1QC03", "MOVLW 5"},
      {"1QC03", "MOVWF AA"},
      {"1QC03", "CLRF AA"},
      {"1QC03", "INCF AA, F"},
      {"1QC03", "BCF PORTB, 1"},
      {"1QC03", "NOP"},
      {"1QC03", "SKPZ"},
      {"1QC03", "NUM_WREG 5", ", 5", "Unexpected ', 5' after the statement"},
      {"1QC03", "BYTE_BYTE AA, BB"},
      // Pins, timing and memory.
      {"1QC03", "HIGH PORTB.1"},
      {"1QC03", "LOW 2"},
      {"1QC03", "TOGGLE PORTB.1"},
      {"1QC03", "INPUT PORTB.1"},
      {"1QC03", "OUTPUT 3"},
      {"1QC03", "SWAP AA, BB"},
      {"1QC03", "INC AA"},
      {"1QC03", "DEC WW"},
      {"1QC03", "SET AA"},
      {"1QC03", "CLEAR WW"},
      {"1QC03", "PAUSE 10"},
      {"1QC03", "PAUSE (10)", " )", "Unexpected ')' after the statement"},
      {"1QC03", "PAUSEUS 10"},
      {"1QC03", "NAP 1"},
      {"1QC03", "SLEEP 1"},
      {"1QC03", "SNOOZE 18MS"},
      {"1QC03", "POKE 32, AA"},
      {"1QC03", "EWRITE 5, [AA, WW]"},
      {"1QC03", "CWRITE 3000, [AA]"},
      {"1QC03", "RESTORE 1"},
      {"1QC03", "READ AA"},
      {"1QC03", "LOOKUP AA, [3, 4], BB"},
      {"1QC03", "LOOKDOWNL AA, [5, 1234], WW"},
      // Input and output.
      {"1QC03", "PRINT \"Hi\", 12", " JUNK", "Comma missing"},
      {"1QC03", "CLS"},
      {"1QC03", "CURSOR 1, 1"},
      {"1QC03", "RSOUT \"Hi\", 13", " JUNK", "Comma missing"},
      {"1QC03", "RSIN AA", " JUNK", "Comma missing"},
      {"1QC03", "SEROUT PORTB.0, 84, [AA]"},
      {"1QC03", "SERIN PORTB.1, 84, [AA]"},
      {"1QC03", "BUSOUT $A0, 5, [AA]"},
      {"1QC03", "BUSIN $A0, 5, [AA]"},
      {"1QC03", "BUSIN $A0, [AA]", ", NOACK", "Unexpected ', NOACK' after the statement"},
      {"1QC03", "BUSOUT AA", " )", "Unexpected ')' after the statement"},
      {"1QC03", "HBUSOUT $A0, 5, [AA]"},
      {"1QC03", "HBUSIN $A0, 5, [AA]"},
      {"1QC03", "BSTART"},
      {"1QC03", "BUSACK"},
      {"1QC03", "HBSTOP"},
      {"1QC03", "SHOUT PORTB.2, PORTB.3, 0, [AA]"},
      {"1QC03", "SHIN PORTB.2, PORTB.3, 0, [AA]"},
      {"1QC03", "OWOUT PORTB.1, 1, [$33]"},
      {"1QC03", "OWIN PORTB.1, 2, [AA]"},
      {"1QC03", "SOUND PORTB.4, [AA, 10]"},
      {"1QC03", "FREQOUT PORTB.4, 30, 1000"},
      {"1QC03", "PULSOUT PORTB.2, 100"},
      {"1QC03", "PULSIN PORTB.2, 1, WW"},
      {"1QC03", "PWM PORTB.1, 100, 3"},
      {"1QC03", "POT PORTB.1, 255, AA"},
      {"1QC03", "RCIN PORTB.1, 1, WW"},
      {"1QC03", "COUNT PORTB.0, 2, WW"},
      {"1QC03", "SERVO PORTB.1, AA"},
      {"1QC03", "BUTTON PORTB.0, 0, 255, 10, BB, 1, J1"},
      {"1QC03", "ADIN 1, WW"},
      {"1QC03", "STR AR = \"AB\", AA, 1", " JUNK", "Comma missing"},
      // Device, program and directive statements, tables.
      {"1QC03", "CONFIG HS_OSC, WDT_OFF", " JUNK", "Comma missing"},
      {"1QC03", "ORG 200"},
      {"1QC03", "CONTEXT SAVE"},
      {"1QC03", "ON_INTERRUPT J1"},
      {"1QC03", "ON_SOFT_INTERRUPT J1"},
      {"1QC03", "#ENABLE MULTIPLY", " JUNK", "Comma missing"},
      {"1QC03", "EDATA 1, 2", " JUNK", "Comma missing"},
      {"1QC03", "CDATA 1, 2", " JUNK", "Comma missing"},
      {"1QC03", "ASM", " JUNK", "", {"\tnop", "ENDASM"}},
      {"1QC03", "ASM-", " JUNK", "", {"\tnop", "ENDASM-"}},
      {"1QC03", "HRSOUT AA", " JUNK", "Comma missing"},
      {"1QC03", "DTMFOUT PORTB.4, [1, AA]"},
      {"1QC03", "SEROUT2 PORTB.0, 84, [AA]"},
      {"1QC03", "AA = BUSIN $A0, 5", " NOACK"},
      // The forms of other cores.
      {"1QP16", "AA = BB + 1"},
      {"1QP16", "PRINT AA", " JUNK", "Comma missing"},
      {"1QP16", "RSOUT AA", " JUNK", "Comma missing"},
      {"1QP16", "BUTTON PORTB.0, 0, 255, 10, BB, 1, J1"},
      {"1QP16", "GOSUB SUB1"},
      {"1QD04", "AA = BB + 1"},
      {"1QD04", "MOVFF AA, BB"},
      {"1QD04", "LFSR 0, 32"},
      {"1QD04", "BRA J1"},
      {"1QD04", "HBUSIN $A0, [AA]"},
      {"1QD04", "TBLRD *+"},
      {"1QD04", "CERASE 8192"},
      {"1QA01", "SET_OSCCAL 5", " )"},
      {"1QA01", "TRIS 5"},
      {"RQN13", "SET_OSCCAL", " )"},
  };
  // The checks are EXPECT, not ASSERT, so a failing row is reported with its device and statement
  // and the rows after it still run.
  for (const Row& row : rows) {
    const std::string plain = Without(row.statement);
    const std::string stray = WithStray(row.statement, row.stray);
    Lines source = {"DEVICE " + row.device};
    source.insert(source.end(), kBefore.begin(), kBefore.end());
    // At this point the last line of source is still the DATA line of kBefore, so this must run
    // before the statement is appended.
    if (row.device == "1QP16" || row.device == "1QA01") source.back() = kNoTable12;
    source.push_back(plain);
    source.insert(source.end(), row.next.begin(), row.next.end());
    source.insert(source.end(), kAfter.begin(), kAfter.end());
    // The plain statement has to build first. Otherwise a refusal in the second build could come
    // from the statement itself or from its surroundings, and would prove nothing about the stray
    // text.
    const KitRun built = Build(source);
    EXPECT_TRUE(built.result.exited && built.result.exit_code == 0 && built.Exists(".HEX"))
        << row.device << ": " << plain << "\n" << Visible(built.Lines(".TWE"));

    source[kLine - 1] = stray;
    const KitRun refused = Build(source);
    // With the default " JUNK" this gives "Unexpected 'JUNK' after the statement".
    const std::string message =
        row.message.empty() ? "Unexpected '" + Trimmed(row.stray) + "' after the statement" : row.message;
    // The error alone (a warning of the statement may follow it).
    const Lines report = refused.Lines(".TWE");
    // The report opens with a heading line, then the error with its line number, here "Error at
    // Line [9]". The tabs and the file name are part of the comparison.
    const Lines expected = {"ERROR", "Error at Line [" + std::to_string(kLine) + "]\tIn file [PROG.BAS]\t\t*** " +
                                         message + "! ***"};
    // The min keeps the range inside the report when it has fewer than two lines; such a report
    // then fails the comparison instead of being read past its end. The template argument is
    // spelled out because size() and the literal 2 have different types.
    EXPECT_EQ(Lines(report.begin(), report.begin() + std::min<std::size_t>(report.size(), 2)), expected)
        << row.device << ": " << stray << "\n" << Visible(report);
    // rfind with position 0 is a starts-with test. A third line that begins with "Error" would
    // mean the same stray text was reported twice, while a warning there is accepted.
    EXPECT_FALSE(report.size() > 2 && report[2].rfind("Error", 0) == 0) << Visible(report);
    // Exactly 1 is asked for, so a compiler that stops with some other failure code does not pass
    // as a refusal.
    EXPECT_EQ(refused.result.exit_code, 1) << row.device << ": " << stray;
    EXPECT_FALSE(refused.Exists(".HEX")) << row.device << ": " << stray;
  }
}
