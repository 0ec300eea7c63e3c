// The AND, OR and XOR families on the four cores, through whole statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/emit/expression.h"
#include "tests/compiler/compile_fixture.h"

namespace {

using LogicGenerators = MarkedCompileFixture;

// Each row pins the whole instruction sequence for one statement, so an extra line or a swapped
// pair fails it. Where a constant meets a bit, only bit 0 of the constant counts: 3 | FB is
// certain to be 1 and becomes a single Bs@f, 2 & FB is certain to be 0 and becomes a single Bc@f,
// 2 | FB is a plain copy of FB, and 3 ^ FB is its complement.
TEST_F(LogicGenerators, FormsByCore) {
  // A row holds the device, the source lines and the expected assembler lines. Word constants are
  // split into bytes: 300 is 1 * 256 + 44, so AND with a byte clears WWH while OR loads 1 into it.
  // Bit results are stored by testing the zero flag, which Movlw leaves alone; hence the Andlw 1
  // in FL = FL | FB. In FL = FL & FB, W counts the clear bits and stays 0, with the flag still set
  // by Clrw, when both bits are set.
  Run({
      {"1QB02", {"AA = AA & BB"},
       {"\tMov@fw BB", "\tAndwf@F AA"}},
      {"1QB02", {"AA = BB & AA"},
       {"\tMov@fw BB", "\tAndwf@F AA"}},
      {"1QB02", {"WW = AA & 300"},
       {"\tMovlw 44", "\tAndwf@W AA", "\tClr@F WWH", "\tMov@wf WW"}},
      {"1QB02", {"WW = AA | 300"},
       {"\tMovlw 44", "\tIorwf@W AA", "\tMov@wf WW", "\tMov@LF 1,WWH"}},
      {"1QB02", {"AA = FL & BB"},
       {"\tMov@fw BB", "\tAndlw 1", "\tBtf@ss B@VR1,0", "\tClrw", "\tMov@wf AA"}},
      {"1QB02", {"AA = FL ^ BB"},
       {"\tMov@fw BB", "\tBtf@sc B@VR1,0", "\tXorlw 1", "\tMov@wf AA"}},
      {"1QB02", {"DIM FB AS BIT", "FL = 3 | FB"},
       {"\tBs@f B@VR1,0"}},
      {"1QB02", {"DIM FB AS BIT", "FL = 2 | FB"},
       {"\tS@B B@VR1", "\tBtfsc B@VR1,1", "\tBsf B@VR1,0", "\tBtfss B@VR1,1", "\tBcf B@VR1,0"}},
      {"1QB02", {"DIM FB AS BIT", "FL = 3 ^ FB"},
       {"\tClrw", "\tBtf@sc B@VR1,1", "\tMovlw 1", "\tXorlw 1", "\tS@B B@VR1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QB02", {"DIM FB AS BIT", "FL = 2 & FB"},
       {"\tBc@f B@VR1,0"}},
      {"1QA01", {"DIM FB AS BIT", "FL = FL | FB"},
       {"\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 1", "\tBtf@sc B@VR1,1", "\tIorlw 1", "\tS@B B@VR1", "\tAndlw 1", "\tBtfsc STATUS,2", "\tBcf B@VR1,0", "\tBtfss STATUS,2", "\tBsf B@VR1,0"}},
      {"1QB02", {"DIM FB AS BIT", "FL = FL & FB"},
       {"\tClrw", "\tBtf@ss B@VR1,0", "\tAddlw 1", "\tBtf@ss B@VR1,1", "\tAddlw 1", "\tS@B B@VR1", "\tSkpnz", "\tBsf B@VR1,0", "\tSkpz", "\tBcf B@VR1,0"}},
      {"1QB02", {"AA = 12 & 10"},
       {"\tMovlw 8", "\tMov@wf AA"}},
      {"1QB02", {"AA = 12 ^ 10"},
       {"\tMovlw 6", "\tMov@wf AA"}},
      {"1QB02", {"WW = WW | BB"},
       {"\tMov@fw BB", "\tIorwf@F WW"}},
      {"1QB02", {"WW = WW & BB"},
       {"\tMov@fw BB", "\tAndwf@F WW", "\tClr@F WWH"}},
      {"1QB02", {"FL = 3 | WW"},
       {"\tBs@f B@VR1,0"}},
      {"1QB02", {"FL = WW | 3"},
       {"\tMov@fw WW", "\tIorlw 3", "\tS@B B@VR1", "\tAndlw 1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QD04", {"WW = W2 ^ WW"},
       {"\tMovfw W2", "\tXorwf WW,F", "\tMovfw W2H", "\tXorwf WWH,F"}},
      {"1QA01", {"WW = W2 & 1000"},
       {"\tMovlw 232", "\tAndwf@W W2", "\tMovwf WW", "\tMovlw 3", "\tAndwf@W W2H", "\tMovwf WWH"}},
      {"1QB02", {"FL = AA ^ FL"},
       {"\tMov@fw AA", "\tBtf@sc B@VR1,0", "\tXorlw 1", "\tS@B B@VR1", "\tAndlw 1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QB02", {"FL = FL ^ AA"},
       {"\tMov@fw AA", "\tAndlw 1", "\tBtf@sc B@VR1,0", "\tXorlw 1", "\tS@B B@VR1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QB02", {"AA = AA | FL"},
       {"\tMovlw 1", "\tBtf@sc B@VR1,0", "\tIorwf@F AA"}},
      {"1QD04", {"AA = AA | FL"},
       {"\tMovfw AA", "\tBtfsc B@VR1,0", "\tIorlw 1", "\tMovwf AA"}},
  });
}

}  // namespace
