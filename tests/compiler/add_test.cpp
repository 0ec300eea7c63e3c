// The addition family on the four cores, through whole statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/emit/expression.h"
#include "tests/compiler/compile_fixture.h"

namespace {

class AddGenerators : public MarkedCompileFixture {};

TEST_F(AddGenerators, ShapesByCore) {
  Run({
      {"1QB02", {"AA = AA + 1"}, {"\tIncf@F AA"}},
      {"1QB02", {"AA = BB + 1"}, {"\tIncf@W BB", "\tMov@wf AA"}},
      // Word plus constant in place: the carry goes into the high byte.
      {"1QB02", {"WW = WW + 300"},
       {"\tMovlw 44", "\tAddwf@F WW", "\tMovlw 1", "\tSkpnc", "\tAddlw 1", "\tAddwf@F WWH"}},
      {"1QA01", {"WW = WW + 300"},
       {"\tMovlw 44", "\tAddwf WW,F", "\tMovlw 1", "\tBtfsc STATUS,0", "\tMovlw 2", "\tAddwf WWH,F"}},
      {"1QD04", {"WW = WW + 300"},
       {"\tMovlw 44", "\tAddwf WW,F", "\tS@B WWH", "\tMovlw 1", "\tSkpnc", "\tAddlw 1", "\tAddwf WWH,F"}},
      {"1QB02", {"WW = WW + 1"}, {"\tIncf@F WW", "\tSkpnz", "\tIncf WWH,F"}},
      // Word plus word into one of them; the 16-bit core adds with carry.
      {"1QB02", {"WW = W2 + WW"},
       {"\tMov@fw W2", "\tAddwf@F WW", "\tMov@fw W2H", "\tSkpnc", "\tAddlw 1", "\tAddwf@F WWH"}},
      {"1QD04", {"WW = W2 + WW"}, {"\tMovfw W2", "\tAddwf WW,F", "\tMovfw W2H", "\tAddwfc WWH,F"}},
      {"1QD04", {"WW = AA + W2"},
       {"\tMovfw AA", "\tAddwf W2,W", "\tMovwf WW", "\tClrf WREG", "\tAddwfc W2H,W", "\tMovwf WWH"}},
      {"1QA01", {"WW = AA + W2"},
       {"\tMovfw AA", "\tAddwf@W W2", "\tMovwf WW", "\tMov@fw W2H", "\tBtfsc STATUS,0", "\tIncf\tW2H,W",
        "\tMovwf WWH"}},
      {"1QB02", {"WW = AA + 5"}, {"\tMovlw 5", "\tAddwf@W AA", "\tMov@wf WW", "\tClr@F WWH", "\tRlf@F WWH"}},
      // Byte plus an odd constant into a bit: the inverse of bit 0.
      {"1QB02", {"FL = AA + 3"},
       {"\tRrf@W AA", "\tS@B B@VR1", "\tSkpnc", "\tBcf B@VR1,0", "\tSkpc", "\tBsf B@VR1,0"}},
      {"1QB02", {"AA = AA + FL"}, {"\tS@B AA", "\tBtfsc B@VR1,0", "\tIncf AA,F"}},
      {"1QD04", {"AA = AA + FL"}, {"\tMovfw AA", "\tBtfsc B@VR1,0", "\tAddlw 1", "\tMovwf AA"}},
      {"1QA01", {"WW = FL + FL"},
       {"\tClrf PP4", "\tBtf@sc B@VR1,0", "\tIncf\tPP4,F", "\tBtf@sc B@VR1,0", "\tIncf\tPP4,F",
        "\tMovfw PP4", "\tClrf WWH", "\tMovwf WW"}},
      // Operands and destination in three different RAM banks.
      {"1QC03", {"DIM FAR AS BYTE AT 160", "DIM FAR2 AS BYTE AT 290", "FAR = AA + FAR2"},
       {"\tMov@fw AA", "\tAddwf@W FAR2", "\tMov@wf FAR"}},
      {"1QC03", {"DIM FAR AS BYTE AT 160", "DIM W3 AS WORD AT 170", "WW = FAR + W3"},
       {"\tMov@fw FAR", "\tAddwf@W W3", "\tMov@wf WW", "\tMov@fw W3H", "\tSkpnc", "\tAddlw 1", "\tMov@wf WWH"}},
  });
}

}  // namespace
