// COUNTER / COUNT and SERVO.
#include <gtest/gtest.h>

#include "tests/compiler/compile_fixture.h"

namespace {

// Compiles short COUNTER and SERVO programs for several model devices and compares the assembly or
// error lines that come out with exact expected lists. Each row gives a device, its statements and
// the expected lines, and Run takes a whole table of them.
class CounterServo : public MarkedCompileFixture {};

// A constant pin becomes a port and a bit mask, so PORTB.0 loads mask 1, while a plain variable
// such as AA is accepted as a pin number held at run time.
TEST_F(CounterServo, Counter) {
  Run({
      {"1QB02", {"COUNTER PORTB.0, 100, AA"}, {"\tClr@F PP1H", "\tMovlw 100", "\tMov@wf PP1", "\tMovlw 6", "\tMovwf FSR", "\tMovlw 1", "\tR@B", "\tCall c@nt", "\tMov@wf AA"}},
      {"1QB02", {"COUNTER AA, WW, FL"}, {"\tMov@fw WWH", "\tMovwf PP1H", "\tMov@fw WW", "\tMovwf PP1", "\tMov@fw AA", "\tR@B", "\tCall c@ntn", "\tS@B B@VR1", "\tAndlw 1", "\tSkpnz", "\tBcf B@VR1,0", "\tSkpz", "\tBsf B@VR1,0"}},
      {"1QD04", {"COUNTER PORTB.0, 100, AA"}, {"\tMovlw PORTB", "\tMovwf GEN", "\tMovlw 15", "\tMovwf GENL", "\tMovlw 1", "\tMovwf GENH", "\tClrf PP1H", "\tMovlw 100", "\tMovwf PP1", "\tF@C c@nt", "\tMovwf AA"}},
      {"1QC03", {"COUNTER AA + 1, 100, BB"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** Expressions not supported as a PIN declaration! ***"}},
      {"1QD04", {"COUNTER ARR, 100, BB"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t*** Arrays not allowed as a PIN declaration! ***"}},
      {"1QB02", {"COUNTER PORTB.0 100, BB"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"}},
  });
}

// The pulse length picks the delay routine: 150 fits in W alone, but 1500 is split as 5 * 256 +
// 220, with 5 in PP0H and 220 in W.
TEST_F(CounterServo, Servo) {
  Run({
      {"1QB02", {"SERVO PORTB.3, 150"}, {"\tBc@f TRISB,3", "\tBs@f PORTB,3", "\tMovlw 150", "\tR@B", "\tCall dl@us", "\tBc@f PORTB,3"}},
      {"1QB02", {"SERVO PORTB.3, 1500"}, {"\tBc@f TRISB,3", "\tBs@f PORTB,3", "\tMovlw 5", "\tMov@wf PP0H", "\tMovlw 220", "\tR@B", "\tCall dlus@w", "\tBc@f PORTB,3"}},
      {"1QA01", {"SERVO PORTB.3, 150"}, {"\tBcf TRISB,3", "\tMovfw TRISB", "\tTris PORTB", "\tBsf PORTB,3", "\tMovlw 150", "\tR@B", "\tCall dl@us", "\tBcf PORTB,3"}},
      {"1QC03", {"SERVO AA, 100"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Must be a PORT.BIT declaration for the SERVO pin! ***"}},
  });
}

}  // namespace
