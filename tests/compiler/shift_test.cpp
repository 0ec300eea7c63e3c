// The shift families on the four cores, through whole statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/emit/expression.h"
#include "tests/compiler/compile_fixture.h"

namespace {

using ShiftGenerators = MarkedCompileFixture;

// Compiles one shift statement per row and compares the assembly lines it yields with the expected
// list, or with one ERROR text where the shift is refused. A row gives the device, the BASIC
// source and those lines, and Run takes the whole table. The rows split between inline rotates,
// single-bit tests, constants worked out beforehand, and calls to l@sh or r@sh with the value in
// PP0/PP0H and the count in W.
TEST_F(ShiftGenerators, FormsByCore) {
  // Clrc comes before each whole shift because a rotate pulls carry into the vacated bit; word
  // shifts go low byte first to the left, high byte first to the right. A bit target needs only
  // bit 0 of the result: WW >> 9 tests bit 9 - 8 = 1 of WWH, while BB << 3 and BB >> 12 are known
  // to be 0. 1 << 33 gives 0, so the count does not wrap round to 1.
  Run({
      {"1QB02", {"AA = AA << 1"},
       {"\tClrc", "\tRlf@F AA"}},
      {"1QB02", {"AA = BB << 2"},
       {"\tMov@fw BB", "\tMovwf AA", "\tClrc", "\tRlf@F AA", "\tClrc", "\tRlf@F AA"}},
      {"1QB02", {"WW = BB << 1"},
       {"\tClrc", "\tRlf@W BB", "\tClr@F WWH", "\tMov@wf WW", "\tRlf@F WWH"}},
      {"1QB02", {"WW = W2 << 2"},
       {"\tMov@fw W2H", "\tMovwf PP0H", "\tMov@fw W2", "\tMovwf PP0", "\tMovlw 2", "\tR@B", "\tCall l@sh", "\tMov@wf WW", "\tMov@fw PP0H", "\tMovwf WWH"}},
      {"1QB02", {"WW = WW << 2"},
       {"\tClrc", "\tRlf@F WW", "\tRlf@F WWH", "\tClrc", "\tRlf@F WW", "\tRlf@F WWH"}},
      {"1QB02", {"AA = BB >> 4"},
       {"\tSwapf@W BB", "\tAndlw 15", "\tMov@wf AA"}},
      {"1QB02", {"FL = BB >> 3"},
       {"\tS@B B@VR1", "\tBtfsc BB,3", "\tBsf B@VR1,0", "\tBtfss BB,3", "\tBcf B@VR1,0"}},
      {"1QB02", {"FL = WW >> 9"},
       {"\tS@B B@VR1", "\tBtfsc WWH,1", "\tBsf B@VR1,0", "\tBtfss WWH,1", "\tBcf B@VR1,0"}},
      // A count held in a variable may be 0: the routine decides the bit.
      {"1QB02", {"FL = BB << CC"},
       {"\tClr@F PP0H", "\tMov@fw BB", "\tMovwf PP0", "\tMov@fw CC", "\tR@B", "\tCall l@sh", "\tS@B B@VR1", "\tAndlw 1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QB02", {"FL = BB << 3"}, {"\tBc@f B@VR1,0"}},
      {"1QB02", {"FL = BB << 0"}, {"\tBtf@sc BB,0", "\tBsf B@VR1,0", "\tBtfss BB,0", "\tBcf B@VR1,0"}},
      {"1QB02", {"FL = BB >> CC"},
       {"\tClr@F PP0H", "\tMov@fw BB", "\tMovwf PP0", "\tMov@fw CC", "\tR@B", "\tCall r@sh", "\tS@B B@VR1", "\tAndlw 1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QB02", {"AA = 1 << 3"},
       {"\tMovlw 8", "\tMov@wf AA"}},
      {"1QB02", {"AA = 1 << 33"},
       {"\tClr@F AA"}},
      {"1QB02", {"FL = 5 << 0"},
       {"\tBs@f B@VR1,0"}},
      {"1QB02", {"AA = BB << FL"},
       {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** This type of expression not supported in SHIFT LEFT! ***"}},
      {"1QA01", {"AA = BB << CC"},
       {"\tClrf PP0H", "\tMovfw BB", "\tMovwf PP0", "\tMovfw CC", "\tR@B", "\tCall l@sh", "\tMovfw PP0", "\tMovwf AA"}},
      {"1QB02", {"WW = W2 >> 1"},
       {"\tClrc", "\tRrf@W W2H", "\tMov@wf WWH", "\tRrf@W W2", "\tMov@wf WW"}},
      {"1QB02", {"WW = WW >> 1"},
       {"\tClrc", "\tRrf@F WWH", "\tRrf@F WW"}},
      {"1QD04", {"WW = W2 >> CC"},
       {"\tMovff W2H,PP0H", "\tMovff W2,PP0", "\tMovfw CC", "\tF@C r@sh", "\tMovwf WW", "\tMovff PP0H,WWH"}},
      {"1QB02", {"FL = BB >> 12"},
       {"\tBc@f B@VR1,0"}},
  });
}

}  // namespace
