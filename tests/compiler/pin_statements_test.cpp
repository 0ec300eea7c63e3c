// INPUT, OUTPUT, HIGH, LOW, TOGGLE, SET, CLEAR, POKE and SWAP on the model
// devices of each core.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "tests/compiler/compile_fixture.h"

namespace {

// Checks the pin, port and memory statements in two ways. Single statements are compiled per
// device and compared line by line with the expected code or error, then whole programs are run
// through the assembler to show that the pieces fit together. A constant pin or port is written
// straight to its registers, while a pin held in a variable is passed in W to a library routine,
// which the compiler has to request.
class PinStatements : public MarkedCompileFixture {};

TEST_F(PinStatements, DirectionOfPinsAndPorts) {
  // A pin number counts through the ports in eights: 3 is bit 3 of port B, and 9 is bit 9 - 8 = 1
  // of port A. A set direction bit means input. On 1QA01 the direction is kept in a copy named
  // TRISB, which has to be loaded into W and sent out with Tris after each change, or the pin
  // would not follow.
  Run({
      {"1QB02", {"INPUT 3"}, {"\tBs@f TRISB,3"}},
      {"1QB02", {"INPUT 9"}, {"\tBs@f TRISA,1"}},
      {"1QB02", {"OUTPUT PORTB.0"}, {"\tBc@f TRISB,0"}},
      {"1QB02", {"INPUT PORTA"}, {"\tMovlw 255", "\tMov@wf TRISA"}},
      {"1QC03", {"OUTPUT PORTC.2"}, {"\tBc@f TRISC,2"}},
      {"1QA01", {"INPUT 3"}, {"\tBsf TRISB,3", "\tMovfw TRISB", "\tTris PORTB"}},
      {"1QA01", {"OUTPUT GPIO"}, {"\tClrf TRISB", "\tClrw", "\tTris PORTB"}},
      {"1QD04", {"OUTPUT PORTB.0"}, {"\tBcf 3987,0"}},
      {"1QD04", {"INPUT PORTC"}, {"\tSetf 3988"}},
      {"1QB02", {"INPUT AA"}, {"\tMov@fw AA", "\tR@B", "\tCall input"}},
      {"1QD04", {"OUTPUT WW"}, {"\tMovfw WW", "\tF@C output"}},
  });
}

TEST_F(PinStatements, LevelsOfPinsAndPorts) {
  // The level is written before the direction, so the pin already holds the right value when it
  // becomes an output. Swapping the two steps could put out a short false level. Unlike INPUT,
  // HIGH also takes an expression such as AA + 1 as the pin number.
  Run({
      {"1QB02", {"HIGH PORTB.1"}, {"\tBs@f PORTB,1", "\tBc@f TRISB,1"}},
      {"1QB02", {"LOW 9"}, {"\tBc@f PORTA,1", "\tBc@f TRISA,1"}},
      {"1QB02", {"HIGH PORTA"}, {"\tMovlw 255", "\tMov@wf PORTA", "\tClr@F TRISA"}},
      {"1QD04", {"LOW PORTA"}, {"\tClrf PORTA", "\tClrf 3986"}},
      {"1QD04", {"HIGH PORTB.1"}, {"\tBsf PORTB,1", "\tBcf 3987,1"}},
      {"1QA01", {"HIGH GPIO.1"}, {"\tBsf GPIO,1", "\tBcf TRISB,1", "\tMovfw TRISB", "\tTris PORTB"}},
      {"1QA01", {"LOW GPIO"}, {"\tClrf GPIO", "\tClrf TRISB", "\tClrw", "\tTris PORTB"}},
      {"1QB02", {"HIGH AA"}, {"\tMov@fw AA", "\tR@B", "\tCall high@n"}},
      {"1QB02", {"HIGH AA + 1"}, {"\tIncf@W AA", "\tR@B", "\tCall high@n"}},
      {"1QC03", {"LOW WW"}, {"\tMov@fw WW", "\tF@C low@n"}},
  });
}

TEST_F(PinStatements, Toggle) {
  // The mask is one shifted by the bit number, so bit 2 gives 4. Pin 10 is bit 2 of port A, 10 - 8
  // = 2. 1QD04 has a bit toggle instruction and needs no mask.
  Run({
      {"1QB02", {"TOGGLE PORTB.2"}, {"\tMovlw 4", "\tXorwf@F PORTB", "\tBc@f 134,2"}},
      {"1QB02", {"TOGGLE 10"}, {"\tMovlw 4", "\tXorwf@F PORTA", "\tBc@f 133,2"}},
      {"1QB02", {"TOGGLE AA"}, {"\tMov@fw AA", "\tR@B", "\tCall t@gl"}},
      {"1QD04", {"TOGGLE PORTB.2"}, {"\tBtg PORTB,2", "\tBcf 3987,2"}},
      {"1QA01", {"TOGGLE GPIO.2"}, {"\tMovlw 4", "\tXorwf GPIO,F", "\tBcf TRISB,2", "\tMovfw TRISB", "\tTris PORTB"}},
  });
}

TEST_F(PinStatements, SetClearPokeSwap) {
  // SWAP works without a spare register. With AA = 10 and BB = 3, W becomes 3 - 10 = 249 modulo
  // 256, AA becomes 10 + 249 = 3, and BB becomes 3 - 249 = 10. A word that receives a byte has its
  // high half cleared. For CLEAR on 1QD04, Bnz $ - 6 goes back three two-byte instructions, and
  // Clrf INDF0 after the loop clears the last location.
  Run({
      {"1QB02", {"SET WW"}, {"\tMovlw 255", "\tMov@wf WWH", "\tMovlw 255", "\tMov@wf WW"}},
      {"1QB02", {"SET AA"}, {"\tMovlw 255", "\tMov@wf AA"}},
      {"1QB02", {"CLEAR PORTB.2"}, {"\tBc@f PORTB,2"}},
      {"1QB02", {"CLEAR FL"}, {"\tBc@f B@VR1,0"}},
      {"1QB02", {"CLEAR"}, {"\tMovlw 12", "\tMovwf FSR", "\tMovlw 68", "\tR@B", "\tCall cl@r"}},
      {"1QC03", {"CLEAR"}, {"\tMovlw 32", "\tMovwf FSR", "\tMovlw 96", "\tF@C cl@r", "\tMovlw 160", "\tMovwf FSR", "\tMovlw 80", "\tF@C cl@r", "\tMovlw 16", "\tMovwf FSR", "\tMovlw 96", "\tF@C cl@rh", "\tMovlw 144", "\tMovwf FSR", "\tMovlw 96", "\tF@C cl@rh"}},
      // From past the TRIS and OPTION copies (7 and 9) on.
      {"1QA01", {"CLEAR"}, {"\tMovlw 10", "\tR@B", "\tCall cl@r"}},
      {"1QD04", {"CLEAR"}, {"\tLfsr 0,1535", "\tClrf 4077", "\tMovfw 4073", "\tIorwf 4074,w", "\tBnz $ - 6", "\tClrf INDF0"}},
      {"1QB02", {"POKE 5, 10"}, {"\tMovlw 10", "\tMov@wf 5"}},
      {"1QB02", {"POKE AA, BB + 1"}, {"\tIncf@W BB", "\tMov@wf AA"}},
      {"1QA01", {"POKE TRISB, 0"}, {"\tClrw", "\tMovwf TRISB", "\tTris PORTB"}},
      {"1QB02", {"SWAP AA, BB"}, {"\tMov@fw AA", "\tSubwf@W BB", "\tAddwf@F AA", "\tSubwf@F BB"}},
      {"1QB02", {"SWAP ARR, BB"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** ARRAY variables not supported in SWAP! ***"}},
      {"1QD04", {"SWAP WW, AA"}, {"\tMovfw AA", "\tSubwf WW,W", "\tAddwf AA,F", "\tSubwf WW,F", "\tClrf WWH"}},
  });
}

TEST_F(PinStatements, Errors) {
  // HIGH and SET need an operand, whereas a bare CLEAR is valid and clears the variable memory.
  Run({
      {"1QB02", {"INPUT AA + 1"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** Expressions not supported as a PIN declaration! ***"}},
      {"1QB02", {"OUTPUT ARR"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** Arrays not allowed as a PIN declaration! ***"}},
      {"1QB02", {"HIGH"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02", {"SET"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02", {"TOGGLE ARR"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** ARRAY variables not supported in TOGGLE! ***"}},
      {"1QB02", {"POKE AA 5"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QB02", {"SWAP AA"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
  });
}

}  // namespace

namespace {

// Fixture for whole programs, where the outcome of the compile is checked and not the lines of a
// single statement.
class PinProgram : public CompileFixture {};

// The statements of the pin, delay, BUTTON and EEPROM families in one
// program, through the kit's assembler into a HEX file.
TEST_F(PinProgram, AssemblesWithTheKitAssembler) {
  UseRealAssembler();
  // START has to be defined here because both BUTTON statements branch to it.
  const std::vector<std::string> program = {
      "DEVICE 1QB02",      "DIM AA AS BYTE",       "DIM BB AS BYTE",      "DIM WW AS WORD",
      "DIM FL AS BIT",     "START:",               "HIGH PORTB.1",        "LOW 9",
      "INPUT PORTA",       "OUTPUT AA",            "HIGH AA",             "LOW WW",
      "TOGGLE PORTB.2",    "TOGGLE AA",            "SET WW",              "CLEAR FL",
      "POKE 5, 10",        "SWAP AA, BB",          "PAUSEUS 10",          "PAUSEUS 300",
      "PAUSE 100",         "DELAYMS WW",           "NAP 1S",              "SLEEP 2",
      "BUTTON PORTB.0, 0, 255, 10, BB, 1, START",  "BUTTON 3, 1, 100, 20, AA, 0, START",
      "EWRITE 0, [1, WW, \"AB\"]",                  "CLEAR",               "END"};
  const int ok = Compile(program);
  // The messages of the compiler and those in PROG.ERR are gathered into one string, so that a
  // failed check shows the reason at once.
  std::string errors;
  for (const std::string& line : ErrorMemo) errors += line + "\n";
  for (const std::string& line : Read("PROG.ERR")) errors += line + "\n";
  EXPECT_EQ(ok, 1) << errors;
  // The HEX file is checked apart from the return value, as proof that the assembler produced its
  // output.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "PROG.HEX")) << errors;
}

// Program-memory writes and the four-bank clear on the larger 14-bit model.
TEST_F(PinProgram, FlashWritesAssembleWithTheKitAssembler) {
  UseRealAssembler();
  // The CWRITE list mixes a word constant, a byte variable, a character and an expression, so each
  // kind of value passes through the assembler.
  const std::vector<std::string> program = {
      "DEVICE 1QC03",  "DIM AA AS BYTE",  "DIM WW AS WORD",
      "CWRITE WW, [1000, AA, \"Z\", WW + 1]", "CWRITE 100, [1, 2]",
      "EWRITE AA, [300]", "PAUSEUS 10",  "CLEAR",  "END"};
  const int ok = Compile(program);
  std::string errors;
  for (const std::string& line : ErrorMemo) errors += line + "\n";
  for (const std::string& line : Read("PROG.ERR")) errors += line + "\n";
  EXPECT_EQ(ok, 1) << errors;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "PROG.HEX")) << errors;
}

TEST_F(PinProgram, RoutinesRequestedByTheStatements) {
  // HIGH and TOGGLE take their pin from a variable here, because a constant pin is written inline
  // and calls no routine.
  Compile(MarkedSource("1QB02", {"HIGH AA", "TOGGLE AA", "CLEAR"}));
  EXPECT_EQ(LibraryRequestFlags.s_o, 1);
  EXPECT_EQ(LibraryRequestFlags.c_pin, 1);
  EXPECT_EQ(LibraryRequestFlags.high_n, 1);
  EXPECT_EQ(LibraryRequestFlags.t_gl, 1);
  EXPECT_EQ(LibraryRequestFlags.cl_rh, 1);
  // Compiled in the same test with no reset in between. As s_o was 1 a moment ago and must now be
  // 0, a compile may not keep the requests of the one before it.
  Compile(MarkedSource("1QD04", {"LOW AA"}));
  EXPECT_EQ(LibraryRequestFlags.s_o, 0);
  EXPECT_EQ(LibraryRequestFlags.low_n, 1);
}

}  // namespace
