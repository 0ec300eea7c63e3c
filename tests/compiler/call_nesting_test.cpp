#include "compiler/core/call_nesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A routine whose deeper call is reached only past a skip: the call counts
// exactly when the instruction before the return is read as one that skips,
// whatever its case and wherever a library macro puts its '@'.
TEST(CallNestingTest, ACallPastASkippedReturnCountsOnlyAfterASkip) {
  struct Case {
    const char* op;
    bool skips;
  };
  const Case cases[] = {{"btfss", true},  {"Btf@ss", true},  {"BTFSC", true},   {"decf@sz", true},
                        {"Incfsz", true}, {"Cpf@slt", true}, {"tstfsz", true},  {"skpz", true},
                        {"movwf", false}, {"Bs@f", false},   {"btg", false},    {"decf", false}};
  for (const Case& c : cases) {
    const std::vector<std::string> program = {"Main", "\tcall Outer", "\tend",
                                              "Outer", std::string("\t") + c.op + " X,0", "\treturn",
                                              "\tcall Inner", "\treturn",
                                              "Inner", "\treturn"};
    const std::vector<std::string> warnings = CallNestingWarnings(program, {}, {}, {1, 0});
    EXPECT_EQ(warnings.size(), c.skips ? 1u : 0u) << c.op;
  }
}

}  // namespace
