// The NOT and negation families through assignments with a sign.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/emit/expression.h"
#include "tests/compiler/compile_fixture.h"

namespace {

// Compiles assignments with a leading - or ~ and compares the code written for byte, word, bit and
// constant operands. Negation is built as complement plus one, and the rows differ mainly in how
// the carry of that addition reaches the high byte of a word.
class UnaryGenerators : public MarkedCompileFixture {};

TEST_F(UnaryGenerators, SignedValuesByCore) {
  // For WW = -BB the high byte starts at 0 and is decremented unless the addition carries. With BB
  // = 5 the low byte is 250 + 1 = 251 without carry, so WWH becomes 255; with BB = 0, 255 + 1
  // carries and WWH stays 0. A bit target takes bit 0 of the constant: ~5 is -6, even, so FL is
  // cleared, while -5 is odd and sets it.
  Run({
      {"1QB02", {"BB = -CC"}, {"\tComf@W CC", "\tAddlw 1", "\tMov@wf BB"}},
      {"1QA01", {"BB = -CC"}, {"\tComf CC,W", "\tMovwf BB", "\tIncf BB,F"}},
      {"1QB02", {"AA = -AA"}, {"\tComf@F AA", "\tIncf@F AA"}},
      {"1QB02", {"WW = ~BB"}, {"\tComf@W BB", "\tMov@wf WW", "\tMovlw 255", "\tMov@wf WWH"}},
      {"1QB02", {"AA = ~BB"}, {"\tComf@W BB", "\tMov@wf AA"}},
      {"1QB02", {"WW = -WW"},
       {"\tComf@F WWH", "\tComf@F WW", "\tIncf@F WW", "\tS@B WWH", "\tBtfsc STATUS,2", "\tIncf WWH,F"}},
      {"1QB02", {"WW = -BB"},
       {"\tComf@W BB", "\tAddlw 1", "\tClr@F WWH", "\tMov@wf WW", "\tS@B WWH", "\tBtfss STATUS,0",
        "\tDecf WWH,F"}},
      {"1QA01", {"WW = -BB"}, {"\tComf BB,W", "\tClrf WWH", "\tMovwf WW", "\tIncfsz WW,F", "\tDecf WWH,F"}},
      // Constants are complemented or negated at compile time.
      {"1QB02", {"AA = -5"}, {"\tMovlw -5", "\tMov@wf AA"}},
      {"1QB02", {"AA = ~5"}, {"\tMovlw -6", "\tMov@wf AA"}},
      {"1QB02", {"WW = ~5"}, {"\tMovlw -1", "\tMov@wf WWH", "\tMovlw 250", "\tMov@wf WW"}},
      {"1QB02", {"WW = -300"}, {"\tMovlw -2", "\tMov@wf WWH", "\tMovlw 212", "\tMov@wf WW"}},
      {"1QB02", {"FL = ~5"}, {"\tBc@f B@VR1,0"}},
      {"1QB02", {"FL = -5"}, {"\tBs@f B@VR1,0"}},
      // A bit: ~ gives 255 or 254, - gives 0 or 255.
      {"1QB02", {"AA = ~FL"}, {"\tMovlw 255", "\tBtf@sc B@VR1,0", "\tMovlw 254", "\tMov@wf AA"}},
      {"1QB02", {"AA = -FL"}, {"\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 255", "\tMov@wf AA"}},
  });
}

}  // namespace
