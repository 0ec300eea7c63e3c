// The multiplication families on the four cores, through whole statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/emit/expression.h"
#include "tests/compiler/compile_fixture.h"

namespace {

using MultiplyGenerators = MarkedCompileFixture;

TEST_F(MultiplyGenerators, FormsByCore) {
  Run({
      // The hardware multiplier, unless the program divides in 32 bits.
      {"1QD04", {"CC = AA * BB"},
       {"\tMovfw AA", "\tMulwf BB", "\tMovff PRODL,CC"}},
      {"1QD04", {"#ENABLE DIV32_REQ", "CC = AA * BB"},
       {"\tClrf PP3H", "\tMovff AA,PP3", "\tClrf PP1H", "\tMovff BB,PP1", "\tF@C m@py", "\tMovwf CC"}},
      {"1QB02", {"CC = AA * BB"},
       {"\tClr@F PP3H", "\tMov@fw AA", "\tMovwf PP3", "\tClr@F PP1H", "\tMov@fw BB", "\tMovwf PP1", "\tR@B", "\tCall m@py", "\tMov@wf CC"}},
      {"1QA01", {"CC = AA * BB"},
       {"\tClr@F PP3H", "\tMov@fw AA", "\tMovwf PP3", "\tClrf PP1H", "\tMov@fw BB", "\tMovwf PP1", "\tR@B", "\tCall m@py", "\tMovfw PP2", "\tMov@wf CC"}},
      {"1QB02", {"AA = AA * 2"},
       {"\tClrc", "\tRlf@F AA"}},
      {"1QB02", {"BB = AA * 4"},
       {"\tMov@fw AA", "\tMov@wf BB", "\tClrc", "\tRlf@F BB", "\tClrc", "\tRlf@F BB"}},
      {"1QB02", {"WW = AA * 0"},
       {"\tClr@F WWH", "\tClr@F WW"}},
      {"1QB02", {"WW = WW * 2"},
       {"\tClrc", "\tRlf@F WW", "\tRlf@F WWH"}},
      {"1QB02", {"FL = AA * 1"},
       {"\tBtf@sc AA,0", "\tBsf B@VR1,0", "\tBtfss AA,0", "\tBcf B@VR1,0"}},
      {"1QB02", {"FL = AA * 2"},
       {"\tClr@F PP3H", "\tMov@fw AA", "\tMovwf PP3", "\tClr@F PP1H", "\tMovlw 2", "\tMov@wf PP1", "\tR@B", "\tCall m@py", "\tS@B B@VR1", "\tAndlw 1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QB02", {"WW = 300 * 300"},
       {"\tMovlw 95", "\tMov@wf WWH", "\tMovlw 144", "\tMov@wf WW"}},
      {"1QB02", {"WW = 1000 ** 1000"},
       {"\tClr@F WWH", "\tMovlw 15", "\tMov@wf WW"}},
      {"1QB02", {"WW = 1000 */ 1000"},
       {"\tMovlw 15", "\tMov@wf WWH", "\tMovlw 66", "\tMov@wf WW"}},
      {"1QB02", {"WW = AA ** FL"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** This type of expression not supported in MULTIPLY HIGH! ***"}},
      {"1QB02", {"WW = AA */ FL"},
       {"\tClr@F WWH", "\tClr@F WW"}},
      {"1QB02", {"DIM FB AS BIT", "FL = FL * FB"},
       {"\tClrz", "\tBtf@ss B@VR1,0", "\tSetz", "\tBtf@ss B@VR1,1", "\tSetz", "\tS@B B@VR1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QB02", {"WW = W2 */ WW"},
       {"\tMov@fw W2H", "\tMovwf PP3H", "\tMov@fw W2", "\tMovwf PP3", "\tMov@fw WWH", "\tMovwf PP1H", "\tMov@fw WW", "\tMovwf PP1", "\tR@B", "\tCall m@py", "\tMov@fw PP2H", "\tMovwf WW", "\tMov@fw PP0", "\tMovwf WWH"}},
      {"1QB02", {"WW = 5 * AA"},
       {"\tClr@F PP3H", "\tMov@fw AA", "\tMovwf PP3", "\tClr@F PP1H", "\tMovlw 5", "\tMov@wf PP1", "\tR@B", "\tCall m@py", "\tMov@wf WW", "\tMov@fw PP2H", "\tMovwf WWH"}},
      {"1QB02", {"WW = W2 ** WW"},
       {"\tMov@fw W2H", "\tMovwf PP3H", "\tMov@fw W2", "\tMovwf PP3", "\tMov@fw WWH", "\tMovwf PP1H", "\tMov@fw WW", "\tMovwf PP1", "\tR@B", "\tCall m@py", "\tMov@fw PP0H", "\tMovwf WWH", "\tMov@fw PP0", "\tMovwf WW"}},
      {"1QA01", {"WW = W2 * WW"},
       {"\tMov@fw W2H", "\tMov@wf PP3H", "\tMov@fw W2", "\tMov@wf PP3", "\tMov@fw WWH", "\tMovwf PP1H", "\tMov@fw WW", "\tMovwf PP1", "\tR@B", "\tCall m@py", "\tMovfw PP2H", "\tMov@wf WWH", "\tMovfw PP2", "\tMov@wf WW"}},
      {"1QB02", {"WW = W2 * FL"},
       {"\tMov@fw W2", "\tBtf@ss B@VR1,0", "\tClrw", "\tMov@wf WW", "\tMov@fw W2H", "\tBtf@ss B@VR1,0", "\tClrw", "\tMov@wf WWH"}},
  });
}

// A 32-bit division anywhere in the program, even after the product, bars
// the hardware multiplier in every pass that writes code.
TEST_F(MultiplyGenerators, Div32AfterTheProductSelectsTheRoutine) {
  std::vector<std::string> src = MarkedSource("1QD04", {"CC = AA * BB"});
  // Appended after the product, so the compiler meets the directive when it has already passed the
  // multiplication once. The expected lines equal those of the table row where the directive comes
  // first.
  src.push_back("#ENABLE DIV32_REQ");
  // Done before compiling so that what an earlier compile left in the expression state cannot
  // shape this output.
  ResetExpressionState();
  const int ok = Compile(src);
  // Both sides are joined into one string, so a difference in the number or order of lines fails
  // as well as one in their text.
  EXPECT_EQ(Joined(MarkedLines(ok, Read("PROG.ASM"), Read("PROG.TWE"))),
            Joined({"\tClrf PP3H", "\tMovff AA,PP3", "\tClrf PP1H", "\tMovff BB,PP1", "\tF@C m@py",
                    "\tMovwf CC"}));
}

// Every family in one program assembles with the kit's own assembler on
// the 12- and 14-bit cores (routine labels, macros and work variables all
// defined).
TEST_F(MultiplyGenerators, ArithmeticProgramAssembles) {
  UseRealAssembler();
  // The program is built anew for each device because the DEVICE line comes first. The three
  // models use different output forms for the same statements, so each needs its own run through
  // the assembler.
  for (const char* device : {"1QA01", "1QB02", "1QC03"}) {
    // The statements mix bytes, words, bits and constants on purpose, to bring in many different
    // routines at once. When a new operator family is added, a line here checks that its labels
    // and work variables are defined.
    const std::vector<std::string> src = {
        std::string("DEVICE ") + device, "DIM AA AS BYTE", "DIM BB AS BYTE", "DIM WW AS WORD",
        "DIM W2 AS WORD", "DIM FL AS BIT", "DIM FB AS BIT", "AA = BB - 1", "WW = 300 - W2",
        "WW = FL - AA", "FL = FL - FB", "WW = W2 & 1000", "FL = 3 ^ FB", "AA = AA | FL",
        "WW = W2 * WW", "WW = W2 ** WW", "WW = W2 */ AA", "AA = AA * 4", "WW = W2 / AA",
        "AA = BB // 7", "WW = WW / 2", "WW = W2 << BB", "AA = BB >> 4", "FL = WW >> 9",
        "WW = AA MIN BB", "WW = W2 MAX 300"};
    ResetExpressionState();
    // A failure here does not end the test, so the report is still read and can show more about
    // the device that failed.
    EXPECT_NE(Compile(src), 0) << device;
    const auto report = Read("PROG.TWE");
    // Stops before report[0] is read, since indexing an empty report is undefined.
    ASSERT_FALSE(report.empty());
    // rfind with position 0 can match just at the start, so this asks whether the report begins
    // with the device name and a comma.
    EXPECT_EQ(report[0].rfind(std::string(device) + ",", 0), 0u) << device << ": " << report[0];
  }
}

}  // namespace
