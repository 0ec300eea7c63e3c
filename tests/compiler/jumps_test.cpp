// Jumps, calls and code pages; the macro statements passed through; GOTO,
// GOSUB, CALL, inline assembler and REM compiled through the dispatcher.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/driver.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "tests/compiler/emit_fixture.h"

namespace {

using namespace emit_fixture;

// The columns after the name are the core width, the number of code pages and a switch between
// register addresses and names: the same STATUS is written as 3 with 0 and as STATUS with 1. One
// page needs a bank reset and a plain Goto, or Sgoto when the watchdog is on; calls do not change
// with the watchdog. Several pages and the 16-bit core use the F@G and F@C macros. Page alignment
// moves code out of the upper half of a 512-word page: at 300, (300 + 511) & 65024 gives 512,
// while at 200 the test fails and nothing moves.
TEST(JumpWriters, PageAndWatchdogForms) {
  RunCases({
      {"one page, watchdog off", 14, 1, 0, [] { EmitGotoLabel("L1"); EmitCallLabel("print"); },
       {"\tR@B", "\tGoto L1", "\tR@B", "\tCall print"}},
      {"one page, watchdog on", 14, 1, 0,
       [] { WATCHDOG = 1; EmitGotoLabel("L1"); EmitCallLabel("print"); },
       {"\tR@B", "\tSgoto L1", "\tR@B", "\tCall print"}},
      {"several pages", 14, 4, 0,
       [] { WATCHDOG = 1; EmitGotoLabel("L1"); EmitCallLabel("print"); },
       {"\tF@G L1", "\tF@C print"}},
      {"16-bit core", 18, 0, 0, [] { EmitGotoLabel("L1"); EmitCallLabel("print"); },
       {"\tF@G L1", "\tF@C print"}},
      {"12-bit core", 12, 1, 0, [] { EmitGotoLabel("L1"); }, {"\tR@B", "\tGoto L1"}},
      {"far goto", 18, 0, 0, [] { EmitFarGoto("L1"); }, {"\tF@Goto L1"}},
      {"bit jump on an unbanked register", 14, 1, 0, [] { EmitJumpOnBit(1, "STATUS", 2, "L1"); },
       {"\tR@B", "\tBtfsc 3,2", "\tGoto L1"}},
      {"bit jump when clear", 14, 1, 1, [] { EmitJumpOnBit(0, "STATUS", 0, "L1"); },
       {"\tR@B", "\tBtfss STATUS,0", "\tGoto L1"}},
      {"bit jump on a banked register", 14, 1, 0, [] { EmitJumpOnBit(1, "COUNT", 2, "L1"); },
       {"\tT@G 1,160,2,L1"}},
      {"bit jump by name", 14, 1, 1, [] { EmitJumpOnBit(1, "COUNT", 2, "L1"); },
       {"\tT@G 1,COUNT,2,L1"}},
      {"bit jump on several pages", 14, 4, 0, [] { EmitJumpOnBit(0, "STATUS", 2, "L1"); },
       {"\tT@G 0,3,2,L1"}},
      {"bit jump on the 16-bit core", 18, 0, 0, [] { EmitJumpOnBit(1, "ACC", 2, "L1"); },
       {"\tT@G 1,16,2,L1"}},
      {"computed jump", 14, 1, 0, [] { EmitComputedJump("5"); }, {"\ts@o 5"}},
      {"page alignment", 12, 1, 0, [] { EmitPageAlign(); },
       {"\tIf (($ & 256) != 0)", "\tOrg (($ + 511) & 65024)", "\tEndif"}},
      {"bank tracking", 12, 1, 0, [] { EmitBankTrack("AT80"); EmitBankTrack("LOW31"); },
       {"P@B = 2", "P@B = 0"}},
  });
}

// A request flag makes the library define the macro, so it has to rise exactly when the macro is
// written. The first jump is plain and must leave sgoto at 0; with the watchdog on the same call
// writes Sgoto and raises it. The check in between is needed, as a flag raised too early would
// look right at the end.
TEST(JumpWriters, RequestFlags) {
  UseDevice(14);
  EmitGotoLabel("L1");
  EXPECT_EQ(LibraryRequestFlags.sgoto, 0);
  WATCHDOG = 1;
  EmitGotoLabel("L1");
  EXPECT_EQ(LibraryRequestFlags.sgoto, 1);
  EmitComputedJump("3");
  EXPECT_EQ(LibraryRequestFlags.s_o, 1);
}

// Each row gives the core, the pages, an optional set-up, the source and the output. Copied text
// is treated differently by statement: CALL puts its target in capitals, a typed macro gets a
// lower-case name but keeps the case of its operands, and an ASM block drops blank lines and
// leading blanks. REM swallows the rest of its line, so the GOTO after the colon must not be
// compiled. JUMP stays a plain Goto even with four pages, whereas LGOTO follows the page and
// watchdog rules of GOTO.
TEST(JumpStatements, CompiledLines) {
  auto watchdog = [] { WATCHDOG = 1; };
  RunStatementCases({
      {"GOTO, one page", 14, 1, nullptr, {"GOTO L1"}, {"\tR@B", "\tGoto L1"}},
      {"GOTO, watchdog on", 14, 1, watchdog, {"GOTO L1"}, {"\tR@B", "\tSgoto L1"}},
      {"GOTO, two pages", 14, 2, watchdog, {"GOTO L1"}, {"\tF@G L1"}},
      {"GOTO, 16-bit", 18, 0, nullptr, {"GOTO L1"}, {"\tF@G L1"}},
      {"GOSUB, 12-bit", 12, 1, nullptr, {"GOSUB L1"}, {"\tGosub L1"}},
      {"GOSUB, one page: entered in bank 0", 14, 1, nullptr, {"GOSUB L1"}, {"\tR@B", "\tCall L1"}},
      {"GOSUB, several pages", 14, 4, nullptr, {"GOSUB L1"}, {"\tF@C L1"}},
      {"GOSUB, 16-bit", 18, 0, nullptr, {"GOSUB L1"}, {"\tF@C L1"}},
      {"CALL resets the bank", 14, 1, nullptr, {"CALL L1"}, {"\tR@B", "\tCall  L1"}},
      {"CALL keeps blanks before a comment", 14, 1, nullptr, {"CALL  print  ' x"},
       {"\tR@B", "\tCall   PRINT  "}},
      {"CALL, several pages", 14, 4, nullptr, {"CALL print : GOTO L1"},
       {"\tF@C  PRINT ", "\tF@G L1"}},
      {"assembler line", 14, 1, nullptr, {"@ movlw 5 ; five"}, {"  movlw 5 ; five"}},
      {"REM with comments on", 14, 1, [] { CommentEcho = 1; }, {"REM hello : GOTO L1"},
       {"; hello : GOTO L1"}},
      {"REM with comments off", 14, 1, nullptr, {"REM hello : GOTO L1"}, {}},
      {"ASM block", 14, 1, nullptr, {"ASM", "  movlw 1", "", "movwf 32", "ENDASM", "GOTO L1"},
       {"\tR@B", "movlw 1", "movwf 32", "\tR@B", "\tGoto L1"}},
      {"ASM- block with comments on", 14, 1, [] { CommentEcho = 1; },
       {"asm-", " nop", "endasm-"},
       {"; Start of Inline Code. No Bank Reset.", "nop", "; End of Inline Code. No Bank Reset."}},
      {"unclosed ASM block copies the rest", 14, 1, nullptr, {"ASM", "nop", "GOTO L1"},
       {"\tR@B", "nop", "GOTO L1"}},
      {"JUMP is always plain", 14, 4, nullptr, {"JUMP LOOP"}, {"\tGoto LOOP"}},
      {"JUMP to an expression", 14, 1, nullptr, {"JUMP $ + 2 : NOP"}, {"\tGoto $ + 2 ", "\tNop"}},
      {"LGOTO, two pages", 14, 2, nullptr, {"LGOTO Far_Label"}, {"\tF@G Far_Label"}},
      {"LGOTO, one page with the watchdog", 14, 1, watchdog, {"LJUMP Far_Label"},
       {"\tR@B", "\tSgoto Far_Label"}},
      {"typed macro keeps the operands' case", 14, 1, nullptr, {"BYTE_WORD b, w"},
       {"\tbyte_word b, w"}},
      {"typed macro without operands", 14, 1, nullptr, {"RETURN_BYTE"}, {"\treturn_byte "}},
      {"comment and next statement are not copied", 14, 1, nullptr,
       {"WORD_LONG a,b ' note", "NUM_BIT 1,x: GOTO L1"},
       {"\tword_long a,b ", "\tnum_bit 1,x", "\tR@B", "\tGoto L1"}},
      {"bit-test jump and branch macros", 14, 1, nullptr, {"TGOTO 1,PORTB,2,L1", "BRSET x", "BRCLR y"},
       {"\tt@g 1,PORTB,2,L1", "\tBrset x", "\tBrclr y"}},
      {"RETURN", 14, 1, nullptr, {"RETURN"}, {"\tR@B", "\tReturn"}},
  });
}

// On this core GOSUB keeps its return numbers in RAM, so the first one adds the stack variables.
// The second GOSUB must find them in place; declaring them again would give twelve matches.
TEST(JumpStatements, GosubOnTwelveBitDeclaresTheStackOnce) {
  UseDevice(12);
  DefineLabels({"L1"});
  CompileSource({"GOSUB L1", "GOSUB L1"});
  EXPECT_EQ(LibraryRequestFlags.go_sub, 1);
  int stack_bytes = 0;
  for (int i = 0; i < VariableCount; ++i) {
    // With a start position of 0, rfind matches at the beginning of the name alone, so this is a
    // prefix test covering the numbered stack bytes as well.
    if (VariableTable[i].SourceName.rfind("S@ST", 0) == 0 || VariableTable[i].SourceName == "PP4") {
      ++stack_bytes;
    }
  }
  EXPECT_EQ(stack_bytes, 6);
}

TEST(JumpStatements, Errors) {
  UseDevice(14);
  // L1 is the one label known here, which makes NOWHERE an undefined target.
  DefineLabels({"L1"});
  ExpectError({"JUMP"}, 2);
  ExpectError({"GOTO NOWHERE"}, 1, "Label 'NOWHERE' not found");
  // The jump is written all the same.
  EXPECT_EQ(CompileSource({"GOTO NOWHERE"}), (std::vector<std::string>{"\tR@B", "\tGoto NOWHERE"}));
}

TEST(JumpStatements, UniqueLabelsCountUp) {
  UseDevice(14);
  // The counter is raised before it is used, so from 4 the first label is Tw@lab5. UniqueLabelName
  // then holds the newest label, for code that has to refer to it.
  UniqueLabelCounter = 4;
  EmitUniqueLabel();
  EmitUniqueLabel();
  EXPECT_EQ(asmlist, (std::vector<std::string>{"Tw@lab5 R@B", "Tw@lab6 R@B"}));
  EXPECT_EQ(UniqueLabelName, "Tw@lab6");
}

}  // namespace
