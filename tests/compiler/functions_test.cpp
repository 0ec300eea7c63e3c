// The built-in functions and the word operators MIN, MAX, REV and DIG:
// whole programs on the model devices, the lines after MARK compared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "tests/compiler/compile_fixture.h"

namespace {

// Rows handed to the inherited Run pair a device and its statements with the exact assembler text
// they must give, so one function can be pinned on several cores. The device decides the shape of
// a call: 1QA01 and 1QB02 enter a routine with Call, often after R@B, while 1QC03 and 1QD04 go
// through the F@C macro. ErrorsAreReported uses Marked instead, because it looks for part of a
// message and not for whole lines.
class Functions : public MarkedCompileFixture {};

// Constants wider than a byte are split into a high and a low part: 300 is 1 * 256 + 44, 12345 is
// 48 * 256 + 57 and 1000 is 3 * 256 + 232. ABS takes the whole expression to its right, so ABS BB
// + 1 adds first and rolls the carry into PP0H: BB = 255 gives PP0H = 1 and PP0 = 0. DCD of a bit
// picks between 1 and 2, a one shifted left by the value of FL.
TEST_F(Functions, ArithmeticFunctions) {
  Run({
      {"1QB02", {"AA = ABS BB"}, {"\tMov@fw BB", "\tR@B", "\tCall Ab@s", "\tMov@wf AA"}},
      {"1QB02", {"WW = ABS 300"},
       {"\tMovlw 1", "\tMov@wf PP0H", "\tMovlw 44", "\tR@B", "\tCall Abs@w", "\tMov@wf WW", "\tMov@fw PP0H",
        "\tMovwf WWH"}},
      {"1QB02", {"WW = ABS BB + 1"},
       {"\tMovlw 1", "\tAddwf@W BB", "\tMov@wf PP0", "\tClr@F PP0H", "\tRlf@F PP0H", "\tR@B", "\tCall Abs@p",
        "\tMov@wf WW", "\tMov@fw PP0H", "\tMovwf WWH"}},
      // A bit is its own NCD: no routine.
      {"1QB02", {"AA = NCD FL"}, {"\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 1", "\tMov@wf AA"}},
      {"1QD04", {"AA = SQR WW"}, {"\tMovff WWH,PP0H", "\tMovfw WW", "\tF@C sqr@w", "\tMovwf AA"}},
      {"1QB02", {"WW = DCD FL"}, {"\tMovlw 1", "\tBtf@sc B@VR1,0", "\tMovlw 2", "\tClr@F WWH", "\tMov@wf WW"}},
      // The signed byte of SIN is sign-extended into a word, through W: no
      // bank selection may stand behind the skip.
      {"1QD04", {"WW = SIN AA"},
       {"\tMovfw AA", "\tF@C Sin", "\tMovwf WW", "\tClrw", "\tBtfsc WW,7", "\tMovlw 255", "\tMovwf WWH"}},
      {"1QC03", {"AA = COS -BB"}, {"\tComf@W BB", "\tAddlw 1", "\tF@C cos", "\tMov@wf AA"}},
      {"1QB02", {"AA = DIG 12345, 2"},
       {"\tMovlw 48", "\tMov@wf PP0H", "\tMovlw 57", "\tMov@wf PP0", "\tMovlw 2", "\tR@B", "\tCall Dig",
        "\tMov@wf AA"}},
      {"1QD04", {"WW = RANDOM"},
       {"\tMovff WWH,PP0H", "\tMovff WW,PP0", "\tF@C Rndm", "\tMovwf WW", "\tMovff PP0H,WWH"}},
      {"1QA01", {"RANDOM AA"},
       {"\tClrf PP0H", "\tMovfw AA", "\tMovwf PP0", "\tR@B", "\tCall Rndm", "\tMovfw PP0", "\tMovwf AA"}},
      {"1QC03", {"WW = DIV32 1000"},
       {"\tMovlw 3", "\tMov@wf PP1H", "\tMovlw 232", "\tF@C dv@32w", "\tMov@wf WW", "\tMov@fw PP0H",
        "\tMovwf WWH"}},
      // Inside an expression the function goes through a word temporary.
      {"1QD04", {"AA = 1 + ABS BB"},
       {"\tMovfw BB", "\tF@C Ab@s", "\tClrf TWV_VAR0H", "\tMovwf TWV_VAR0", "\tIncf TWV_VAR0,W", "\tMovwf AA"}},
  });
}

// MIN and MAX want the second operand in PP0 and the first in W, so the indexed read, which itself
// passes through W, has to come before BB is loaded. REV and DIG take the value in PP0H and PP0
// and the count in W. The negated byte becomes a full word: AA = 5 complements to 250, the
// increment makes 251 and PP0H drops to 255, which is 65531 or -5. For AA = 0 the increment wraps
// to zero, and the skip leaves PP0H at 0.
TEST_F(Functions, WordOperators) {
  Run({
      {"1QA01", {"WW = AA MIN 300"},
       {"\tMovlw 1", "\tMovwf PP0H", "\tMovlw 44", "\tMovwf PP0", "\tMovfw AA", "\tR@B", "\tCall min@w",
        "\tMovfw PP0H", "\tMov@wf WWH", "\tMovfw PP0", "\tMov@wf WW"}},
      {"1QB02", {"AA = BB MAX ARR[II]"},
       {"\tMov@fw II", "\tAddlw ARR", "\tMovwf FSR", "\tMovfw INDF", "\tMov@wf PP0", "\tMov@fw BB", "\tR@B",
        "\tCall max@b", "\tMov@wf AA"}},
      {"1QA01", {"WW = -AA REV 4"},
       {"\tComf AA,W", "\tClrf PP0H", "\tMovwf PP0", "\tIncfsz PP0,F", "\tDecf PP0H,F", "\tMovlw 4", "\tR@B",
        "\tCall r@bs", "\tMovfw PP0H", "\tMov@wf WWH", "\tMovfw PP0", "\tMov@wf WW"}},
      // The 12-bit digit routine leaves its result in PP2.
      {"1QA01", {"AA = WW DIG 3"},
       {"\tMov@fw WWH", "\tMovwf PP0H", "\tMov@fw WW", "\tMovwf PP0", "\tMovlw 3", "\tR@B", "\tCall Dig",
        "\tMovfw PP2", "\tMov@wf AA"}},
      {"1QD04", {"AA = WW DIG 3"}, {"\tMovff WWH,PP0H", "\tMovff WW,PP0", "\tMovlw 3", "\tF@C Dig", "\tMovwf AA"}},
  });
}

// The label given to an input function is its failure path, and the flag tested depends on the
// routine: after rsin2 the jump is taken when STATUS bit 0 is clear, after HRsin when bit 0 of PP4
// is set. For these two the test stands before the store, so a failed read leaves AA as it was.
// OREAD tests after both of its resets, and the second one follows the store, so a jump from there
// finds AA already changed.
TEST_F(Functions, InputFunctions) {
  Run({
      {"1QD04", {"AA = PEEK BB"}, {"\tMovff BB,AA"}},
      // A word is read high byte first, from the address and the next one.
      {"1QB02", {"WW = EREAD 10"},
       {"\tMovlw 10", "\tR@B", "\tCall Ee_rd", "\tMov@wf WWH", "\tIncf@W EEADR", "\tR@B", "\tCall EE_RD",
        "\tMov@wf WW"}},
      {"1QD04", {"WW = ADIN 0"}, {"\tClrw", "\tF@C rd@ad", "\tMovwf WW", "\tMovff PP7H,WWH"}},
      {"1QD04", {"ADIN 1, AA"}, {"\tMovlw 1", "\tF@C rd@ad", "\tMovwf AA"}},
      {"1QA01", {"AA = RSIN"}, {"\tCall rsin", "\tMovfw PP1", "\tMovwf AA"}},
      {"1QB02", {"AA = RSIN, {MARK}"},
       {"\tCall rsin2", "\tR@B", "\tBtfss STATUS,0", "\tGoto MARK", "\tMov@wf AA"}},
      {"1QC03", {"AA = HRSIN, {MARK}"}, {"\tF@C HRsin", "\tT@G 1,PP4,0,MARK", "\tMov@wf AA"}},
      {"1QB02", {"AA = INKEY"}, {"\tCall Inkey", "\tMov@wf AA"}},
      {"1QB02", {"AA = OREAD 5, 0, MARK"},
       {"\tMovlw 5", "\tR@B", "\tCall p@gen", "\tClrw", "\tMov@wf GPR", "\tR@B", "\tCall Ow@rst2", "\tR@B", "\tBtfss STATUS,0", "\tGoto MARK", "\tR@B", "\tCall Ow@in", "\tMov@wf AA", "\tR@B", "\tCall Ow@rst1", "\tR@B", "\tBtfss STATUS,0", "\tGoto MARK"}},
  });
}

TEST_F(Functions, ErrorsAreReported) {
  const struct {
    const char* device;
    const char* statement;
    // Matched as a substring, so the line number and file name around it do not matter.
    const char* message;
  } cases[] = {
      {"1QB02", "AA = DIG WW", "Comma missing"},
      {"1QB02", "AA = ARR[2] MIN 5", "Arrays not allowed as first variable in MIN"},
      {"1QB02", "AA = ABS", "Integer Expected"},
      {"1QB02", "WW = ADIN 0", "No A/D Converter on this Device"},
      {"1QA01", "WW = EREAD 10", "No Eeprom Memory on this Device"},
      {"1QB02", "WW = CREAD 300", "Device not compatible with CREAD"},
      {"1QB02", "AA = HRSIN", "Device does not contain a USART"},
      {"1QA01", "AA = INKEY", "Not Enough pins for a KEYPAD on this device"},
      {"1QD04", "AA = OREAD 5, BB", "Must be a constant declaration for OREAD mode"},
      {"1QD04", "AA = RSIN, {MARK", "'}' missing"},
  };
  for (const auto& c : cases) {
    const auto got = Marked(c.device, {c.statement});
    // Ends the test when nothing came back, since got[0] below needs at least one line.
    ASSERT_FALSE(got.empty()) << c.statement;
    EXPECT_NE(got[0].find(c.message), std::string::npos) << c.device << ": " << c.statement << " -> " << got[0];
  }
}

// A program using the functions assembles with the kit's assembler.
TEST_F(Functions, AssemblesWithTheRealAssembler) {
  UseRealAssembler();
  const int ok = Compile(MarkedSource(
      "1QB02", {"AA = ABS BB", "WW = DCD AA", "AA = SIN BB", "WW = RANDOM", "AA = BB MAX CC", "WW = WW REV 4",
                "AA = WW DIG 2", "AA = NCD WW", "AA = EREAD 3", "AA = 1 + SQR BB"}));
  EXPECT_EQ(ok, 1) << Joined(Read("PROG.TWE"));
  // Checked apart from the return value: the run must also have left its output file.
  EXPECT_TRUE(std::filesystem::exists(dir_ / "PROG.HEX"));
}

}  // namespace
