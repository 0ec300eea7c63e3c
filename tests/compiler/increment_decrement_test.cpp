// INCREMENT / INC and DECREMENT / DEC on every variable kind.
#include <gtest/gtest.h>

#include "tests/compiler/compile_fixture.h"

namespace {

class IncrementDecrement : public MarkedCompileFixture {};

// A word steps its high byte when the low byte wraps to zero: 255 becomes 0 and WWH goes up,
// giving 256. A bit is inverted: its complement is held in the digit carry and written back, so
// incrementing a 1 gives 0.
TEST_F(IncrementDecrement, StepsInPlace) {
  Run({
      {"1QB02", {"INC AA"}, {"\tIncf@F AA"}},
      {"1QC03", {"DEC AA"}, {"\tDecf@F AA"}},
      {"1QA01", {"INC AA"}, {"\tIncf AA,F"}},
      {"1QD04", {"INC AA"}, {"\tIncf AA,F"}},
      {"1QB02", {"INCREMENT WW"}, {"\tIncf@F WW", "\tSkpnz", "\tIncf WWH,F"}},
      {"1QB02", {"INC FL"}, {"\tClrdc", "\tBtf@ss B@VR1,0", "\tSetdc", "\tS@B B@VR1", "\tSkpndc", "\tBsf B@VR1,0", "\tSkpdc", "\tBcf B@VR1,0"}},
  });
}

// Each mistake must give its one ERROR line and no code after MARK.
TEST_F(IncrementDecrement, Errors) {
  Run({
      {"1QB02", {"INC 5"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Cannot increment a numeric constant! ***"}},
      {"1QD04", {"DEC ARR"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** ARRAY variables not supported in DEC! ***"}},
      {"1QA01", {"INC"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
  });
}

TEST_F(IncrementDecrement, AssemblesWithTheRealAssembler) {
  UseRealAssembler();
  // SERVO and COUNTER are assembled along with the steps, and 1 is the result of a successful run.
  EXPECT_EQ(Compile(MarkedSource("1QB02", {"INC AA", "DEC WW", "INC FL", "SERVO PORTB.3, 1500", "COUNTER PORTB.0, 100, AA"})), 1);
}

}  // namespace
