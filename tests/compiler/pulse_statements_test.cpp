// PULSIN, PULSOUT, PWM, POT and RCTIME (RCIN) on the model devices of each
// core, as statements and as functions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "tests/compiler/compile_fixture.h"

namespace {

// Rows name a device, the statements and the exact lines expected; a refused statement yields a
// single line starting with ERROR.
class PulseStatements : public MarkedCompileFixture {};

// The form of the pin picks the routine. PORT.BIT puts the port in FSR and a bit mask in W for
// p@in (bit 2 gives 1 << 2 = 4), while a pin number goes to p@inn in W.
TEST_F(PulseStatements, Pulsin) {
  // A state of 7 is loaded as 1, the same as HIGH. A WORD takes PP0H and PP0, a BYTE only PP0, and
  // a BIT only bit 0 of PP0. The function form must give the same lines as the statement.
  Run({
      {"1QB02", {"PULSIN PORTB.2, 1, WW"},
       {"\tMovlw 1", "\tMov@wf PP0", "\tMovlw 6", "\tMovwf FSR", "\tMovlw 4", "\tR@B", "\tCall p@in", "\tMov@fw PP0H", "\tMovwf WWH", "\tMov@fw PP0", "\tMovwf WW"}},
      {"1QB02", {"PULSIN 3, HIGH, AA"},
       {"\tMovlw 1", "\tMov@wf PP0", "\tMovlw 3", "\tR@B", "\tCall p@inn", "\tMov@fw PP0", "\tMovwf AA"}},
      {"1QB02", {"PULSIN PORTB.2, 7, FL"},
       {"\tMovlw 1", "\tMov@wf PP0", "\tMovlw 6", "\tMovwf FSR", "\tMovlw 4", "\tR@B", "\tCall p@in", "\tBtf@sc PP0,0", "\tBsf B@VR1,0", "\tBtfss PP0,0", "\tBcf B@VR1,0"}},
      {"1QA01", {"PULSIN PORTB.2, LOW, AA"},
       {"\tClrf PP0", "\tMovlw 6", "\tMovwf FSR", "\tMovlw 4", "\tR@B", "\tCall p@in", "\tMovfw PP0", "\tMovwf AA"}},
      {"1QD04", {"PULSIN PORTB.2, 1, WW"},
       {"\tMovlw 1", "\tMovwf PP0", "\tMovlw PORTB", "\tMovwf GEN", "\tMovlw 15", "\tMovwf GENL", "\tMovlw 4", "\tMovwf GENH", "\tF@C p@in", "\tMovff PP0H,WWH", "\tMovff PP0,WW"}},
      {"1QB02", {"WW = PULSIN PORTB.2, 1"},
       {"\tMovlw 1", "\tMov@wf PP0", "\tMovlw 6", "\tMovwf FSR", "\tMovlw 4", "\tR@B", "\tCall p@in", "\tMov@fw PP0H", "\tMovwf WWH", "\tMov@fw PP0", "\tMovwf WW"}},
  });
}

// RCTIME delivers a WORD in PP0H and PP0. POT takes its scale in PP2 and delivers one byte, so a
// WORD target has its high byte cleared.
TEST_F(PulseStatements, RctimeAndPot) {
  // The POT result is in W on the 14-bit core but is read from PP0H on the 12-bit core. That suits
  // the array element there: working out its address overwrites W, and the result is fetched only
  // after FSR is set.
  Run({
      {"1QB02", {"RCTIME PORTB.1, LOW, WW"},
       {"\tClr@F PP0", "\tMovlw 6", "\tMovwf FSR", "\tMovlw 2", "\tR@B", "\tCall rc@in", "\tMov@fw PP0H", "\tMovwf WWH", "\tMov@fw PP0", "\tMovwf WW"}},
      {"1QC03", {"RCIN AA, 1, WW"},
       {"\tMovlw 1", "\tMov@wf PP0", "\tMov@fw AA", "\tF@C rc@inn", "\tMov@fw PP0H", "\tMovwf WWH", "\tMov@fw PP0", "\tMovwf WW"}},
      {"1QA01", {"POT PORTB.0, 255, AA"},
       {"\tMovlw 255", "\tMovwf PP2", "\tMovlw 6", "\tMovwf FSR", "\tMovlw 1", "\tR@B", "\tCall pot", "\tMovfw PP0H", "\tMovwf AA"}},
      {"1QB02", {"POT PORTB.0, 255, AA"},
       {"\tMovlw 255", "\tMov@wf PP2", "\tMovlw 6", "\tMovwf FSR", "\tMovlw 1", "\tR@B", "\tCall pot", "\tMov@wf AA"}},
      {"1QA01", {"POT PORTB.0, 255, ARR[II]"},
       {"\tMovlw 255", "\tMovwf PP2", "\tMovlw 6", "\tMovwf FSR", "\tMovlw 1", "\tR@B", "\tCall pot", "\tMovlw ARR", "\tAddwf@W II", "P@B = 0", "\tMovwf FSR", "\tMovfw PP0H", "\tMovwf INDF"}},
      {"1QD04", {"POT 4, BB, WW"},
       {"\tMovff BB,PP2", "\tMovlw 4", "\tF@C potn", "\tClrf WWH", "\tMovwf WW"}},
  });
}

// With HIGH or LOW the pin is made an output and set to the opposite level before the call, so
// HIGH clears PORTB bit 3 and LOW sets it. Without the word no such lines are written.
TEST_F(PulseStatements, PulsoutAndPwm) {
  // Two-byte operands are split high byte first: 1000 is 3 * 256 + 232, so PP0H gets 3 and PP0
  // gets 232. On the 12-bit core the changed TRISB has to be passed on with Tris.
  Run({
      {"1QB02", {"PULSOUT PORTB.3, 100, HIGH"},
       {"\tClr@F PP0H", "\tMovlw 100", "\tMov@wf PP0", "\tBc@f TRISB,3", "\tBc@f PORTB,3", "\tMovlw 6", "\tMovwf FSR", "\tMovlw 8", "\tR@B", "\tCall p@out"}},
      {"1QA01", {"PULSOUT PORTB.3, WW, LOW"},
       {"\tMov@fw WWH", "\tMovwf PP0H", "\tMov@fw WW", "\tMovwf PP0", "\tBcf TRISB,3", "\tMovfw TRISB", "\tTris PORTB", "\tBsf PORTB,3", "\tMovlw 6", "\tMovwf FSR", "\tMovlw 8", "\tR@B", "\tCall p@out"}},
      {"1QD04", {"PULSOUT PORTB.3, AA"},
       {"\tClrf PP0H", "\tMovff AA,PP0", "\tMovlw PORTB", "\tMovwf GEN", "\tMovlw 15", "\tMovwf GENL", "\tMovlw 8", "\tMovwf GENH", "\tF@C p@out"}},
      {"1QB02", {"PWM PORTA.0, 128, 1000"},
       {"\tMovlw 128", "\tMov@wf PP1", "\tMovlw 3", "\tMov@wf PP0H", "\tMovlw 232", "\tMov@wf PP0", "\tMovlw 5", "\tMovwf FSR", "\tMovlw 1", "\tR@B", "\tCall Pwm"}},
      {"1QB02", {"PWM 2, AA, WW"},
       {"\tMov@fw AA", "\tMovwf PP1", "\tMov@fw WWH", "\tMovwf PP0H", "\tMov@fw WW", "\tMovwf PP0", "\tMovlw 2", "\tR@B", "\tCall pwm@n"}},
      {"1QD04", {"PWM PORTA.0, AA + 1, WW"},
       {"\tIncf AA,W", "\tMovwf PP1", "\tMovff WWH,PP0H", "\tMovff WW,PP0", "\tMovlw PORTA", "\tMovwf GEN", "\tMovlw 15", "\tMovwf GENL", "\tMovlw 1", "\tMovwf GENH", "\tF@C Pwm"}},
  });
}

TEST_F(PulseStatements, Errors) {
  // Messages are compared whole, including the tabs: the two general pin errors have one tab
  // before the stars, the others two. A missing operand reads as a missing comma, but a line that
  // ends after its comma is a syntax error.
  Run({
      {"1QB02", {"PULSIN PORTB.2, AA, WW"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Must be a CONSTANT declaration for the STATE! ***"}},
      {"1QB02", {"PULSOUT 5, 100, LOW"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Optional HIGH/LOW only allowed when PORT.BIT used for PIN assignment! ***"}},
      {"1QB02", {"PULSIN AA + 1, 1, WW"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** Expressions not supported as a PIN declaration! ***"}},
      {"1QB02", {"POT ARR, 1, WW"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** Arrays not allowed as a PIN declaration! ***"}},
      {"1QB02", {"PWM PORTB.0 1, 2"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QB02", {"RCTIME PORTB.0, 1"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QB02", {"PULSIN PORTB.0,"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
  });
}

}  // namespace

namespace {

// Uses the plain fixture because the program here is complete, with its own DEVICE and DIM lines.
class PulseProgram : public CompileFixture {};

TEST_F(PulseProgram, AssemblesWithTheKitAssembler) {
  // Has to come before Compile, so that the run goes through the real assembler.
  UseRealAssembler();
  // Mixes both pin forms with BIT, BYTE, WORD and array targets, so that many library routines are
  // assembled together.
  const std::vector<std::string> program = {
      "DEVICE 1QB02",  "DIM AA AS BYTE",  "DIM WW AS WORD",  "DIM FL AS BIT",  "DIM ARR[4] AS BYTE",
      "PULSIN PORTB.2, 1, WW",  "PULSIN 3, HIGH, AA",  "RCTIME PORTB.1, LOW, FL",  "RCIN AA, 0, ARR[1]",
      "POT PORTB.0, 255, AA",   "POT 4, AA, WW",       "PULSOUT PORTB.3, 100, HIGH", "PULSOUT AA, WW",
      "PWM PORTA.0, 128, 1000", "PWM 2, AA, WW",       "WW = PULSIN PORTB.2, 1", "AA = POT PORTB.0, 100",
      "END"};
  const int ok = Compile(program);
  // Both sources of messages are gathered before the checks, so a failure of either one prints the
  // compiler's and the assembler's errors.
  std::string errors;
  for (const std::string& line : ErrorMemo) errors += line + "\n";
  for (const std::string& line : Read("PROG.ERR")) errors += line + "\n";
  EXPECT_EQ(ok, 1) << errors;
  // The HEX file shows that the assembler accepted the generated lines and the library, which
  // comparing lines cannot show.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "PROG.HEX")) << errors;
}

}  // namespace

namespace {

class PulseRoutines : public MarkedCompileFixture {};

TEST_F(PulseRoutines, PinFormChoosesTheRoutine) {
  Compile(MarkedSource("1QB02", {"PULSIN 3, 1, AA", "PWM PORTB.1, 1, 2"}));
  EXPECT_EQ(LibraryRequestFlags.s_o, 1);
  EXPECT_EQ(LibraryRequestFlags.p_inn, 1);
  EXPECT_EQ(LibraryRequestFlags.pwm, 1);
}

}  // namespace
