// MIN and MAX of two single operands, through whole statements.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/emit/expression.h"
#include "tests/compiler/compile_fixture.h"

namespace {

using MinMaxGenerators = MarkedCompileFixture;

TEST_F(MinMaxGenerators, FormsByCore) {
  // The operand sizes choose the routine and where it finds its values. Two bytes use PP0 and W
  // with min@b; a byte against a word puts the word in PP0H:PP0 and the byte in W for min@w, so
  // 300 is loaded as 1 and 44. Two words add PP1H for the high byte of the second and call mi@n or
  // ma@x, as does a pair of constants when one exceeds 255. A bit is first turned into 0 or 1 in
  // W. On 1QA01 the result is read back from PP0, on 1QB02 its low byte comes in W.
  Run({
      {"1QB02", {"WW = AA MIN BB"},
       {"\tMov@fw AA", "\tMovwf PP0", "\tMov@fw BB", "\tR@B", "\tCall min@b", "\tMov@wf WW", "\tMov@fw PP0H", "\tMovwf WWH"}},
      {"1QB02", {"WW = AA MIN 300"},
       {"\tMovlw 1", "\tMov@wf PP0H", "\tMovlw 44", "\tMov@wf PP0", "\tMov@fw AA", "\tR@B", "\tCall min@w", "\tMov@wf WW", "\tMov@fw PP0H", "\tMovwf WWH"}},
      {"1QB02", {"WW = 5 MIN 300"},
       {"\tClr@F PP0H", "\tMovlw 5", "\tMov@wf PP0", "\tMovlw 1", "\tMov@wf PP1H", "\tMovlw 44", "\tR@B", "\tCall mi@n", "\tMov@wf WW", "\tMov@fw PP0H", "\tMovwf WWH"}},
      {"1QB02", {"WW = WW MAX W2"},
       {"\tMov@fw WWH", "\tMovwf PP0H", "\tMov@fw WW", "\tMovwf PP0", "\tMov@fw W2H", "\tMovwf PP1H", "\tMov@fw W2", "\tR@B", "\tCall ma@x", "\tMov@wf WW", "\tMov@fw PP0H", "\tMovwf WWH"}},
      {"1QB02", {"WW = AA MIN FL"},
       {"\tClr@F PP0H", "\tMov@fw AA", "\tMovwf PP0", "\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 1", "\tR@B", "\tCall min@w", "\tMov@wf WW", "\tMov@fw PP0H", "\tMovwf WWH"}},
      {"1QB02", {"DIM FB AS BIT", "WW = FL MIN FB"},
       {"\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 1", "\tMov@wf PP0", "\tClrw", "\tBtf@sc B@VR1,1", "\tMovlw 1", "\tR@B", "\tCall min@b", "\tMov@wf WW", "\tMov@fw PP0H", "\tMovwf WWH"}},
      {"1QB02", {"DIM FB AS BIT", "WW = FL MAX FB"},
       {"\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 1", "\tClr@F PP0H", "\tMov@wf PP0", "\tClrw", "\tBtf@sc B@VR1,1", "\tMovlw 1", "\tR@B", "\tCall max@w", "\tMov@wf WW", "\tMov@fw PP0H", "\tMovwf WWH"}},
      {"1QA01", {"WW = W2 MAX 7"},
       {"\tClrf PP0H", "\tMovlw 7", "\tMovwf PP0", "\tMov@fw W2H", "\tMovwf PP1H", "\tMov@fw W2", "\tR@B", "\tCall ma@x", "\tMovfw PP0H", "\tMov@wf WWH", "\tMovfw PP0", "\tMov@wf WW"}},
  });
}

}  // namespace
