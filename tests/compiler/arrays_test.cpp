// Byte-array elements read, stored and assigned, inline and through the
// run-time routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/emit/expression.h"
#include "tests/compiler/compile_fixture.h"

namespace {

// Compiles statements that read or store byte-array elements and compares the code they give. A
// constant index becomes a fixed element such as ARR#3, while a variable index goes through the
// pointer FSR and INDF, or through a library routine when the array crosses a bank end. The first
// two tests hand their cases to Run; the last calls Marked itself, because it looks for a piece of
// an error message.
class ArrayAccess : public MarkedCompileFixture {};

// FSR and W are shared by both sides of an assignment, which fixes the order. A plain right side
// such as 5 or BB is loaded after FSR is set, as working out the address uses W. A computed one is
// parked in PP7 first, since the index would overwrite W, and a right side such as ARR[CC] needs
// the pointer for itself. On 1QD04 the carry of the low address byte must last until Addwfc adds
// it to the high byte; the Movlw and Clrf between them leave it alone.
TEST_F(ArrayAccess, ElementReadsAndStores) {
  Run({
      {"1QB02", {"AA = ARR[II]"},
       {"\tMov@fw II", "\tAddlw ARR", "\tMovwf FSR", "\tMovfw INDF", "\tMov@wf AA"}},
      {"1QB02", {"AA = ARR[3]"}, {"\tMov@fw ARR#3", "\tMov@wf AA"}},
      {"1QB02", {"WW = ARR[II]"},
       {"\tMov@fw II", "\tAddlw ARR", "\tMovwf FSR", "\tMovfw INDF", "\tClr@F WWH", "\tMov@wf WW"}},
      {"1QA01", {"AA = ARR[II]"},
       {"\tMovlw ARR", "\tAddwf@W II", "P@B = 0", "\tMovwf FSR", "\tMovfw INDF", "\tMovwf AA"}},
      {"1QD04", {"AA = ARR[II]"},
       {"\tMovfw II", "\tAddlw low ARR", "\tMovwf FSR0L", "\tMovlw high ARR", "\tClrf FSR0H",
        "\tAddwfc FSR0H,F", "\tMovff INDF0,AA"}},
      {"1QB02", {"ARR[II] = 5"}, {"\tMov@fw II", "\tAddlw ARR", "\tMovwf FSR", "\tMovlw 5", "\tMovwf INDF"}},
      {"1QB02", {"ARR[3] = BB"}, {"\tMov@fw BB", "\tMovwf ARR#3"}},
      // The right side first into PP7, then the index expression into W.
      {"1QB02", {"ARR[II + 1] = BB + CC"},
       {"\tMov@fw BB", "\tAddwf@W CC", "\tMov@wf PP7", "\tIncf@W II", "\tAddlw ARR", "\tMovwf FSR",
        "\tMov@fw PP7", "\tMovwf INDF"}},
      // A sign negates the element in place through the pointer.
      {"1QB02", {"ARR[II] = -BB"},
       {"\tMov@fw II", "\tAddlw ARR", "\tMovwf FSR", "\tMov@fw BB", "\tMovwf INDF", "\tComf INDF,F",
        "\tIncf INDF,F"}},
      {"1QA01", {"ARR[II] = ARR[CC] + 1"},
       {"\tMovlw ARR", "\tAddwf CC,W", "P@B = 0", "\tMovwf FSR", "\tMovfw INDF", "\tMovwf TWV_VAR0",
        "\tIncf TWV_VAR0,W", "\tMovwf PP7", "\tMovlw ARR", "\tAddwf@W II", "P@B = 0", "\tMovwf FSR",
        "\tMovfw PP7", "\tMovwf INDF"}},
      {"1QD04", {"ARR[II] = ARR[CC] + 1"},
       {"\tMovfw CC", "\tAddlw low ARR", "\tMovwf FSR0L", "\tMovlw high ARR", "\tClrf FSR0H",
        "\tAddwfc FSR0H,F", "\tMovfw INDF0", "\tMovwf TWV_VAR0", "\tIncf TWV_VAR0,W", "\tMovwf PP7",
        "\tMovfw II", "\tAddlw low ARR", "\tMovwf FSR0L", "\tMovlw high ARR", "\tClrf FSR0H",
        "\tAddwfc FSR0H,F", "\tMovff PP7,INDF0"}},
      {"1QB02", {"ARR[II] = ARR[3] + 1"},
       {"\tIncf@W ARR#3", "\tMov@wf PP7", "\tMov@fw II", "\tAddlw ARR", "\tMovwf FSR", "\tMov@fw PP7",
        "\tMovwf INDF"}},
  });
}

// FSR holds eight bits, so for address 280, which is 256 + 24, IRP supplies the ninth; it is
// cleared again so that later indirect accesses reach the lower banks. Ten bytes from 120 would
// run to 129, past 127, the last address of bank 0. For get@array the index goes into W last; for
// put@array the value does, so the index has to travel in GEN4H.
TEST_F(ArrayAccess, PlacementDecidesTheForm) {
  Run({
      // An array above address 255 sets IRP around the indirect access.
      {"1QC03", {"DIM HI[4] AS BYTE AT 280", "AA = HI[II]"},
       {"\tMov@fw II", "\tAddlw HI", "\tMovwf FSR", "\tBsf STATUS,IRP", "\tMovfw INDF", "\tBcf STATUS,IRP",
        "\tMov@wf AA"}},
      // An array across the end of bank 0 (NON_BANKED: it goes on in bank 1)
      // goes through get@array / put@array.
      {"1QC03", {"DIM BIG[10] AS BYTE AT 120 NON_BANKED", "AA = BIG[II]"},
       {"\tMovlw BIG", "\tMov@wf GEN3H", "\tMov@fw II", "\tF@C get@array", "\tMov@wf AA"}},
      {"1QC03", {"DIM BIG[10] AS BYTE AT 120 NON_BANKED", "BIG[II] = 5"},
       {"\tMovlw BIG", "\tMov@wf GEN4", "\tMov@fw II", "\tMovwf GEN4H", "\tMovlw 5", "\tF@C put@array"}},
  });
}

TEST_F(ArrayAccess, MalformedElementsAreReported) {
  const struct {
    std::vector<std::string> statements;
    const char* message;
  } cases[] = {
      {{"AA = ARR[ARR[1]]"}, "ARRAY variables not supported within ARRAY variables"},
      {{"AA = ARR[II"}, "Syntax Error"},
      {{"ARR[II] 5"}, "Syntax Error"},
      {{"AA = ARR[9]"}, "not defined"},
  };
  for (const auto& c : cases) {
    const auto got = Marked("1QB02", c.statements);
    // An empty result ends the test here, before got[0] would read past the end. The wanted
    // message must be in the first line returned, not in a later one.
    ASSERT_FALSE(got.empty()) << c.statements.back();
    EXPECT_NE(got[0].find(c.message), std::string::npos) << c.statements.back() << " -> " << got[0];
  }
}

}  // namespace
