// BUTTON: the operand registers of but@n on each core, the pin forms and
// the refused operands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "tests/compiler/compile_fixture.h"

namespace {

// Checks how BUTTON loads its operands into registers, calls but@n, stores the returned value and
// jumps on the carry. With builds the statements of each case with the BUTTON line last, and Run
// compares the result line by line, for generated code and for error reports alike.
class Button : public MarkedCompileFixture {};

// The label has to exist, or BUTTON is refused as in the last case below; the GOTO leads round it.
const std::vector<std::string> kLabel = {"GOTO MARK", "PRESSED:"};

// Works on a copy, so kLabel stays the same for the next case.
std::vector<std::string> With(const std::string& statement) {
  std::vector<std::string> s = kLabel;
  s.push_back(statement);
  return s;
}

// PORTB.0 becomes the port address in GEN and the mask 1 in GENH, while a pin number goes to p@gen
// in W. The user variable is loaded last, since the other operands pass through W. After the call
// its new value is stored before the carry is tested, which works because the store leaves the
// carry alone. On 1QP16 the operands use PP2 and PP3 and the result comes back in PP0. Of the word
// WW, just the low byte is passed and written back.
TEST_F(Button, OperandRegistersPerCore) {
  Run({
      {"1QB02", With("BUTTON PORTB.0, 0, 255, 10, BB, 1, PRESSED"), {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tClr@F PP6", "\tMovlw 255", "\tMov@wf PP5", "\tMovlw 10", "\tMov@wf PP5H", "\tMovlw 1", "\tMov@wf PP6H", "\tMov@fw BB", "\tR@B", "\tCall but@n", "\tMov@wf BB", "\tR@B", "\tBtfsc STATUS,0", "\tGoto PRESSED"}},
      {"1QB02", With("BUTTON 8, 0, 255, 10, BB, 1, PRESSED"), {"\tMovlw 8", "\tR@B", "\tCall p@gen", "\tClr@F PP6", "\tMovlw 255", "\tMov@wf PP5", "\tMovlw 10", "\tMov@wf PP5H", "\tMovlw 1", "\tMov@wf PP6H", "\tMov@fw BB", "\tR@B", "\tCall but@n", "\tMov@wf BB", "\tR@B", "\tBtfsc STATUS,0", "\tGoto PRESSED"}},
      {"1QB02", With("BUTTON PORTB.0, 1, AA + 1, CC, WW, FL, PRESSED"), {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tMovlw 1", "\tMov@wf PP6", "\tIncf@W AA", "\tMov@wf PP5", "\tMov@fw CC", "\tMovwf PP5H", "\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 1", "\tMov@wf PP6H", "\tMov@fw WW", "\tR@B", "\tCall but@n", "\tMov@wf WW", "\tR@B", "\tBtfsc STATUS,0", "\tGoto PRESSED"}},
      {"1QP16", With("BUTTON PORTB.0, 0, 255, 10, BB, 1, PRESSED"), {"\tMovlw PORTB", "\tMovwf GEN", "\tMovlw 1", "\tMovwf GENH", "\tClr@F PP3", "\tMovlw 255", "\tMov@wf PP2", "\tMovlw 10", "\tMov@wf PP2H", "\tMovlw 1", "\tMov@wf PP3H", "\tMov@fw BB", "\tF@C but@n", "\tMovfw PP0", "\tMov@wf BB", "\tT@G 1,STATUS,0,PRESSED"}},
      {"1QC03", With("BUTTON PORTB.0, 0, 255, 10, BB, 1, PRESSED"), {"\tMovlw PORTB", "\tMov@wf GEN", "\tMovlw 1", "\tMov@wf GENH", "\tClr@F PP6", "\tMovlw 255", "\tMov@wf PP5", "\tMovlw 10", "\tMov@wf PP5H", "\tMovlw 1", "\tMov@wf PP6H", "\tMov@fw BB", "\tF@C but@n", "\tMov@wf BB", "\tT@G 1,STATUS,0,PRESSED"}},
      {"1QD04", With("BUTTON PORTB.0, 0, 255, 10, BB, 1, PRESSED"), {"\tMovlw PORTB", "\tMovwf GEN", "\tMovlw 15", "\tMovwf GENL", "\tMovlw 1", "\tMovwf GENH", "\tClrf PP6", "\tSetf PP5", "\tMovlw 10", "\tMovwf PP5H", "\tMovlw 1", "\tMovwf PP6H", "\tMovfw BB", "\tF@C but@n", "\tMovwf BB", "\tT@G 1,STATUS,0,PRESSED"}},
  });
}

// The whole report line is compared, so adding a line to kLabel or to the common declarations
// would shift the 15. An operand can be fine in one place and refused in another: AA + 1 is
// accepted above as a value but not as a pin, and FL as the sixth operand but not as the user
// variable, which is written back.
TEST_F(Button, RefusedOperands) {
  Run({
      {"1QB02", With("BUTTON PORTB.0, 0, 255, 10, BB, 1"), {"ERROR Error at Line [15]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
      {"1QB02", With("BUTTON AA + 1, 0, 255, 10, BB, 1, PRESSED"),
       {"ERROR Error at Line [15]\tIn file [PROG.BAS]\t*** Expressions not supported as a PIN declaration! ***"}},
      {"1QB02", With("BUTTON ARR, 0, 255, 10, BB, 1, PRESSED"),
       {"ERROR Error at Line [15]\tIn file [PROG.BAS]\t*** Arrays not allowed as a PIN declaration! ***"}},
      {"1QB02", With("BUTTON PORTB.0, 0, 255, 10, FL, 1, PRESSED"),
       {"ERROR Error at Line [15]\tIn file [PROG.BAS]\t\t*** User variable in BUTTON must be of a suitable type! ***"}},
      {"1QB02", With("BUTTON PORTB.0, 0, 255, 10, BB, 1, NOWHERE"), {"ERROR Error at Line [15]\tIn file [PROG.BAS]\t\t*** Label 'NOWHERE' not found! ***"}},
  });
}

}  // namespace
