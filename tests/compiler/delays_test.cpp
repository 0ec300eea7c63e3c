// PAUSEUS/DELAYUS, PAUSE/DELAYMS, SLEEP and NAP/SNOOZE: the in-line delays
// per crystal and the loads and calls of the delay routines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "tests/compiler/compile_fixture.h"

namespace {

// Compiles one-line BASIC programs per device and compares the assembler, or the ERROR line, with
// the expected list. A short constant microsecond delay is built in place from Nops, two-cycle
// jumps and a counted loop; longer or variable delays load W, with a high byte in PP0H, PP1H or
// PP3H, and call a library routine. Run checks the tables, while the last test compiles directly
// and reads the global LibraryRequestFlags.
class Delays : public MarkedCompileFixture {};

// The counted loop of the in-line delays on the 14-bit model (FULL_DEBUG names).
std::vector<std::string> Loop(int count) {
  // Takes 3 * count + 1 cycles: two to load, three for each repeated round and two for the last,
  // where Decfsz skips the Goto. Loop(7) is 22 cycles.
  return {"\tMovlw " + std::to_string(count), "\tMov@wf PP0", "\tDecfsz PP0,F", "\tGoto $ - 1"};
}

std::vector<std::string> Cat(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::string kNop = "\tNop";
const std::string kG1 = "\tGoto $ + 1";

// The expected cycles are microseconds * XTAL / 4. At XTAL 12, 6 us is 18 cycles: Loop(5) gives 16
// and two Nops the rest. On the 1QD04 jumps count bytes, so $ + 2 is the next instruction.
TEST_F(Delays, InlineMicrosecondDelaysPerCrystal) {
  Run({
      {"1QB02", {"PAUSEUS 0"}, {"; Blank "}},
      {"1QB02", {"PAUSEUS 1"}, {kNop}},
      {"1QB02", {"DELAYUS 3"}, {kNop, kG1}},
      {"1QB02", {"PAUSEUS 6"}, {kG1, kG1, kG1}},
      {"1QB02", {"PAUSEUS 23"}, Cat(Loop(7), {kNop})},
      {"1QB02", {"PAUSEUS 10"}, Loop(3)},
      {"1QB02", {"DECLARE XTAL 12", "PAUSEUS 6"}, Cat(Loop(5), {kNop, kNop})},
      {"1QB02", {"DECLARE XTAL 12", "PAUSEUS 5"}, Cat(Loop(4), {kNop, kNop})},
      {"1QB02", {"DECLARE XTAL 12", "PAUSEUS 1"}, {kNop, kNop, kNop}},
      {"1QB02", {"DECLARE XTAL 20", "PAUSEUS 2"}, Loop(3)},
      {"1QB02", {"DECLARE XTAL 24", "PAUSEUS 2"}, Cat(Loop(3), {kNop, kNop})},
      {"1QB02", {"DECLARE XTAL 20", "PAUSEUS 0"}, {"; Blank "}},
      {"1QA01", {"PAUSEUS 4"}, {kG1, kG1}},
      {"1QC03", {"DECLARE XTAL 8", "PAUSEUS 4"}, Cat(Loop(2), {kNop})},
      {"1QD04", {"DECLARE XTAL 16", "PAUSEUS 1"}, {"\tBra $ + 2", "\tBra $ + 2"}},
      {"1QD04", {"PAUSEUS 7"}, {"\tMovlw 2", "\tMovwf PP0", "\tDecfsz PP0,F", "\tBra $ - 2"}},
  });
}

// At the default XTAL 4, 23 us is still in line and 24 us calls. 300 is 1 * 256 + 44; the high
// byte is stored first because it passes through W, which must end up holding the low byte.
TEST_F(Delays, MicrosecondRoutineCalls) {
  Run({
      {"1QB02", {"PAUSEUS 24"}, {"\tMovlw 24", "\tR@B", "\tCall dl@us"}},
      {"1QB02", {"DECLARE XTAL 6", "PAUSEUS 0"},
       {"ERROR Error at Line [14]\tIn file [PROG.BAS]\t\t*** The library has no microsecond delay for XTAL 6 on "
        "this core; it has one for XTAL 4, 8, 10, 12, 16, 20 and 24! ***"}},
      {"1QB02", {"PAUSEUS 300"}, {"\tMovlw 1", "\tMov@wf PP0H", "\tMovlw 44", "\tR@B", "\tCall dlus@w"}},
      {"1QB02", {"PAUSEUS AA"}, {"\tMov@fw AA", "\tR@B", "\tCall dl@us"}},
      {"1QB02", {"PAUSEUS WW"},
       {"\tMov@fw WWH", "\tMov@wf PP0H", "\tMov@fw WW", "\tR@B", "\tCall dlus@w"}},
      {"1QD04", {"PAUSEUS 300"}, {"\tMovlw 1", "\tMovwf PP0H", "\tMovlw 44", "\tF@C dlus@w"}},
  });
}

// 1000 is 3 * 256 + 232; PAUSE passes the 3 in PP1H, SLEEP in PP3H. A bit operand becomes 0 or 1
// in W.
TEST_F(Delays, MillisecondAndSleepCalls) {
  Run({
      {"1QB02", {"PAUSE 100"}, {"\tMovlw 100", "\tR@B", "\tCall dl@ms"}},
      {"1QB02", {"PAUSE (100)"}, {"\tMovlw 100", "\tR@B", "\tCall dl@ms"}},
      {"1QB02", {"DELAYMS 1000"}, {"\tMovlw 3", "\tMov@wf PP1H", "\tMovlw 232", "\tR@B", "\tCall dly@w"}},
      {"1QB02", {"PAUSE FL"}, {"\tClrw", "\tBtf@sc B@VR1,0", "\tMovlw 1", "\tR@B", "\tCall dl@ms"}},
      {"1QA01", {"PAUSE 5"}, {"\tMovlw 5", "\tR@B", "\tCall dl@ms"}},
      {"1QB02", {"SLEEP"}, {"\tSleep"}},
      {"1QB02", {"SLEEP 1000"}, {"\tMovlw 3", "\tMov@wf PP3H", "\tMovlw 232", "\tR@B", "\tCall dl@sw"}},
      {"1QB02", {"SLEEP 10"}, {"\tMovlw 10", "\tR@B", "\tCall dl@s"}},
  });
}

// 288ms becomes 4 because 18 ms doubled four times is 288. A number without a unit goes through
// unchanged.
TEST_F(Delays, NapPeriods) {
  Run({
      {"1QB02", {"NAP 288ms"}, {"\tMovlw 4", "\tR@B", "\tCall sn@ze"}},
      {"1QB02", {"SNOOZE 18MS"}, {"\tClrw", "\tR@B", "\tCall sn@ze"}},
      {"1QB02", {"NAP 2S"}, {"\tMovlw 6", "\tR@B", "\tCall sn@ze"}},
      {"1QB02", {"NAP 9"}, {"\tMovlw 9", "\tR@B", "\tCall sn@ze"}},
      {"1QB02", {"NAP AA"}, {"\tMov@fw AA", "\tR@B", "\tCall sn@ze"}},
  });
}

TEST_F(Delays, MissingOperandIsASyntaxError) {
  Run({
      {"1QB02", {"PAUSE"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02", {"PAUSEUS"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
      {"1QB02", {"NAP"}, {"ERROR Error at Line [13]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"}},
  });
}

TEST_F(Delays, RoutinesRequestedOnlyOffTheInlinePath) {
  Compile(MarkedSource("1QB02", {"PAUSEUS 10"}));
  EXPECT_EQ(LibraryRequestFlags.dl_us, 0);
  // Each statement here takes the routine path: 30 us is too long for in-line code at XTAL 4.
  Compile(MarkedSource("1QB02", {"PAUSEUS 30", "PAUSE 5", "NAP 1S", "SLEEP 3"}));
  EXPECT_EQ(LibraryRequestFlags.dl_us, 1);
  EXPECT_EQ(LibraryRequestFlags.dl_ms, 1);
  EXPECT_EQ(LibraryRequestFlags.sn_ze, 1);
  EXPECT_EQ(LibraryRequestFlags.dl_s, 1);
}

}  // namespace
