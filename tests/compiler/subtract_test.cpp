// The subtraction family on the four cores, through whole statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/emit/expression.h"
#include "tests/compiler/compile_fixture.h"

namespace {

using SubtractGenerators = MarkedCompileFixture;

// Checks the code produced for subtraction by running whole assignments through the compiler on
// different devices. Each row names a device, the source lines, with a DIM first where an extra
// variable is needed, and the assembly expected for the assignment. Byte results need one
// subtract, word results carry a borrow from the low byte to the high one, and bit results keep
// only bit 0 of the difference. The same statement is repeated on several devices where the
// instruction set forces another sequence.
TEST_F(SubtractGenerators, FormsByCore) {
  // Carry clear after a subtract means a borrow. For WW = 300 - W2, 300 splits into 1 and 44; with
  // W2 = 50 the low byte is 44 - 50 = 250 with a borrow, so the high byte is 1 - (0 + 1) = 0 and
  // WW is 250. The 12-bit 1QA01 has no add or subtract with a literal, hence PP4 and the second
  // Movlw. AA - W2 builds its high byte as the complement of W2H plus carry. An odd constant less
  // a bit inverts it (7 - 1 = 6, bit 0 clear); an even one copies it.
  Run({
      {"1QB02", {"AA = AA - 1"},
       {"\tDecf@F AA"}},
      {"1QB02", {"AA = BB - 1"},
       {"\tDecf@W BB", "\tMov@wf AA"}},
      {"1QB02", {"FL = BB - 1"},
       {"\tMovlw 1", "\tSubwf@W BB", "\tS@B B@VR1", "\tAndlw 1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QB02", {"WW = WW - 1"},
       {"\tMovlw 1", "\tSubwf@F WW", "\tMovlw 0", "\tSkpc", "\tAddlw 1", "\tSubwf@F WWH"}},
      {"1QA01", {"WW = WW - 1"},
       {"\tMovlw 1", "\tSubwf WW,F", "\tMovlw 0", "\tBtfss 3,C", "\tMovlw 1", "\tSubwf WWH,F"}},
      {"1QD04", {"WW = WW - W2"},
       {"\tMovfw W2", "\tSubwf WW,F", "\tMovfw W2H", "\tSkpc", "\tAddlw 1", "\tSubwf WWH,F"}},
      {"1QB02", {"WW = AA - 5"},
       {"\tMovlw 5", "\tSubwf@W AA", "\tMov@wf WW", "\tMovlw low (-0)", "\tSkpc", "\tAddlw -1", "\tMov@wf WWH"}},
      {"1QA01", {"WW = AA - 5"},
       {"\tMovlw 5", "\tSubwf AA,W", "\tMovwf WW", "\tMovlw low (-0)", "\tBtfss STATUS,0", "\tMovlw low (-1)", "\tMovwf WWH"}},
      {"1QA01", {"AA = 200 - BB"},
       {"\tMovlw 200", "\tMovwf PP4", "\tMovfw BB", "\tSubwf PP4,W", "\tMovwf AA"}},
      {"1QB02", {"AA = 200 - BB"},
       {"\tMov@fw BB", "\tSublw 200", "\tMov@wf AA"}},
      {"1QB02", {"WW = 300 - W2"},
       {"\tMov@fw W2", "\tSublw 44", "\tMov@wf WW", "\tMov@fw W2H", "\tSkpc", "\tAddlw 1", "\tSublw 1", "\tMov@wf WWH"}},
      {"1QA01", {"WW = 300 - W2"},
       {"\tMovlw 300", "\tMovwf PP4", "\tMov@fw W2", "\tSubwf PP4,W", "\tMovwf WW", "\tMovlw 1", "\tMovwf PP4", "\tMov@fw W2H", "\tBtfss STATUS,0", "\tIncf\tW2H,W", "\tSubwf PP4,W", "\tMovwf WWH"}},
      {"1QB02", {"DIM FB AS BIT", "FL = 7 - FB"},
       {"\tClrdc", "\tBtf@ss B@VR1,1", "\tSetdc", "\tS@B B@VR1", "\tSkpndc", "\tBsf B@VR1,0", "\tSkpdc", "\tBcf B@VR1,0"}},
      {"1QB02", {"DIM FB AS BIT", "FL = 6 - FB"},
       {"\tS@B B@VR1", "\tBtfsc B@VR1,1", "\tBsf B@VR1,0", "\tBtfss B@VR1,1", "\tBcf B@VR1,0"}},
      {"1QB02", {"AA = AA - FL"},
       {"\tS@B AA", "\tBtfsc B@VR1,0", "\tDecf AA,F"}},
      {"1QD04", {"AA = AA - FL"},
       {"\tMovfw AA", "\tBtfsc B@VR1,0", "\tAddlw -1", "\tMovwf AA"}},
      {"1QB02", {"DIM FB AS BIT", "FL = FL - FB"},
       {"\tClrw", "\tBtf@sc B@VR1,0", "\tAddlw 1", "\tBtf@sc B@VR1,1", "\tXorlw 1", "\tS@B B@VR1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QB02", {"WW = FL - AA"},
       {"\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 1", "\tMov@wf PP4", "\tMov@fw AA", "\tSubwf@W PP4", "\tClr@F WWH", "\tMov@wf WW", "\tBtfss STATUS,0", "\tDecf WWH,F"}},
      {"1QA01", {"WW = AA - W2"},
       {"\tMov@fw W2", "\tSubwf AA,W", "\tMovwf WW", "\tComf@W W2H", "\tMovwf WWH", "\tBtfsc STATUS,0", "\tIncf\tWWH,F"}},
      {"1QB02", {"WW = AA - W2"},
       {"\tMov@fw W2", "\tSubwf@W AA", "\tMov@wf WW", "\tComf@W W2H", "\tSkpnc", "\tAddlw 1", "\tMov@wf WWH"}},
      {"1QB02", {"WW = WW - AA"},
       {"\tMov@fw AA", "\tSubwf@F WW", "\tS@B WWH", "\tSkpc", "\tDecf WWH,F"}},
      {"1QA01", {"WW = W2 - AA"},
       {"\tMovfw AA", "\tSubwf@W W2", "\tMovwf WW", "\tMov@fw W2H", "\tBtfss 3,C", "\tDecf W2H,W", "\tMovwf WWH"}},
      // A bit less an odd constant: the bit inverted in place.
      {"1QB02", {"FL = FL - 1"},
       {"\tClrdc", "\tBtf@ss B@VR1,0", "\tSetdc", "\tS@B B@VR1", "\tSkpndc", "\tBsf B@VR1,0", "\tSkpdc", "\tBcf B@VR1,0"}},
      {"1QB02", {"AA = 5 - 8"},
       {"\tMovlw 253", "\tMov@wf AA"}},
      {"1QC03", {"DIM FAR AS WORD AT 160", "FAR = FAR - W2"},
       {"\tMov@fw W2", "\tSubwf@F FAR", "\tMov@fw W2H", "\tSkpc", "\tAddlw 1", "\tSubwf@F FARH"}},
  });
}

}  // namespace
