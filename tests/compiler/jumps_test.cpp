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

namespace {

// A device and its registers set up directly in the tables, in pass 4, so
// that the writers' lines reach asmlist.
struct Reg {
  const char* name;
  uint32_t address;
  int type;
};

void Define(const std::string& name, uint32_t address, int type = OperandType::Byte) {
  VariableEntry& e = VariableTable[VariableCount++];
  e.SourceName = name;
  e.AsmName = name;
  e.Address = address;
  e.Type = type;
  e.Class = VariableClass::User;
}

void DefineWord(const std::string& name, uint32_t address) {
  Define(name, address, OperandType::Word);
  Define(name + "H", address + 1);
}

void DefineLong(const std::string& name, uint32_t address) {
  Define(name, address, OperandType::Long);
  Define(name + "H", address + 1);
  Define(name + "HH", address + 2);
}

// Core 12 (1QA01-like, with the TRIS and OPTION shadows in RAM), core 14
// (1QC03-like banks 32..127, 160..239, 272..367, 400..495) or core 18
// (access bank 0..127, banks of 256).
void UseDevice(int core, int pages = 1) {
  ResetCompilation();
  CompilerFiles = CompilerFilesRecord{};
  PassNumber = 4;
  DeviceInfo.Core = core;
  DeviceInfo.PageCount = pages;
  WATCHDOG = 0;
  FULL_DEBUG = 0;
  BANK_SELECT_SWITCH = 0;
  DeviceInfo.AvailableRam = 1000;
  NextFreeAddress = core == 12 ? 20 : core == 14 ? 200 : 700;
  if (core == 12) {
    DeviceInfo.PortCount = 1;
    PortPresent.GPIO = PortPresent.PORTB = 1;
    DeviceInfo.BankStart[0] = 7;
    DeviceInfo.BankEnd[0] = 31;
    for (Reg r : {Reg{"INDF", 0, 0}, {"STATUS", 3, 0}, {"FSR", 4, 0}, {"GPIO", 6, 0},
                  {"PORTB", 6, 0}, {"AV", 8, 0}, {"BV", 16, 0}, {"LOWREG", 15, 0},
                  {"TRISA", 24, 0}, {"TRISB", 26, 0}, {"TRISIO", 26, 0}, {"OPTION_REG", 27, 0},
                  {"LOW31", 31, 0}, {"AT80", 80, 0}}) {
      Define(r.name, r.address, r.type);
    }
  } else if (core == 14) {
    DeviceInfo.PortCount = 3;
    PortPresent.PORTA = PortPresent.PORTB = PortPresent.PORTC = 1;
    const int start[] = {32, 160, 272, 400}, end[] = {127, 239, 367, 495};
    for (int k = 0; k < 4; ++k) {
      DeviceInfo.BankStart[k] = start[k];
      DeviceInfo.BankEnd[k] = end[k];
    }
    for (Reg r : {Reg{"INDF", 0, 0}, {"STATUS", 3, 0}, {"FSR", 4, 0}, {"PORTA", 5, 0},
                  {"PORTB", 6, 0}, {"PCLATH", 10, 0}, {"INTCON", 11, 0}, {"OPTION_REG", 129, 0},
                  {"TRISA", 133, 0}, {"TRISB", 134, 0}, {"VARX", 32, 0}, {"VARY", 40, 0},
                  {"V100", 100, 0}, {"SHARED", 112, 0}, {"COUNT", 160, 0}, {"V170", 170, 0},
                  {"BIG", 300, 0}, {"CMCON", 156, 0}, {"ADCON1", 159, 0},
                  {"GEN", 180, 0}, {"GENH", 181, 0}, {"GEN2", 182, 0}, {"GEN2H", 183, 0}}) {
      Define(r.name, r.address, r.type);
    }
    DefineWord("W1", 48);
    DefineWord("W2", 162);
    DefineLong("LV1", 64);
  } else {
    DeviceInfo.PortCount = 5;
    DeviceInfo.AccessBankEnd = 127;
    DeviceInfo.HasLfsr = 1;
    for (int k = 0; k < 6; ++k) {
      DeviceInfo.BankStart[k] = 256 * k;
      DeviceInfo.BankEnd[k] = 256 * k + 255;
    }
    for (Reg r : {Reg{"ACC", 16, 0}, {"A127", 127, 0}, {"R1", 256, 0}, {"R1B", 300, 0},
                  {"R3", 512, 0}, {"A3967", 3967, 0}, {"PORTA", 3968, 0}, {"PORTB", 3969, 0},
                  {"TRISB", 3987, 0}, {"STATUS", 4056, 0}, {"WREG", 4072, 0},
                  {"INTCON2", 4081, 0}, {"INTCON", 4082, 0}, {"FSR0L", 4073, 0},
                  {"GEN", 260, 0}, {"GENL", 261, 0}, {"GENH", 262, 0}}) {
      Define(r.name, r.address, r.type);
    }
    DefineWord("W1", 40);
    DefineLong("L18", 600);
    DefineLong("L28", 800);
  }
}

// The lines a piece of code writes on a fresh device.
struct Case {
  const char* what;
  int core;
  int pages;
  int full_debug;
  std::function<void()> run;
  std::vector<std::string> lines;
};

[[maybe_unused]] void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    UseDevice(c.core, c.pages);
    FULL_DEBUG = static_cast<uint8_t>(c.full_debug);
    c.run();
    EXPECT_EQ(asmlist, c.lines) << c.what << " (core " << c.core << ")";
  }
}

// Compiles source lines through the real line loop and dispatcher in one
// pass (4 writes the lines, 3 reports the errors).
std::vector<std::string> CompileSource(const std::vector<std::string>& lines, int pass = 4) {
  workfile.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    workfile.push_back("[][" + std::to_string(i) + "]" + lines[i]);
  }
  WorkLineCount = static_cast<int>(workfile.size());
  WorkLineIndex = 0;
  PassNumber = pass;
  asmlist.clear();
  CompileLines();
  return asmlist;
}

void DefineLabels(std::initializer_list<const char*> labels) {
  int i = 0;
  for (const char* l : labels) LabelTable[i++] = l;
}

// One statement table row: device, settings, source and the lines written.
struct StatementCase {
  const char* what;
  int core;
  int pages;
  std::function<void()> setup;
  std::vector<std::string> source;
  std::vector<std::string> lines;
};

void RunStatementCases(const std::vector<StatementCase>& cases) {
  for (const StatementCase& c : cases) {
    UseDevice(c.core, c.pages);
    FULL_DEBUG = 1;
    DefineLabels({"L1", "LOOP", "ISR", "FAR_LABEL"});
    if (c.setup) c.setup();
    EXPECT_EQ(CompileSource(c.source), c.lines) << c.what << " (core " << c.core << ")";
  }
}

// The error lines pass 3 reports for the source.
std::vector<std::string> ErrorsOf(const std::vector<std::string>& source) {
  ErrorMemo.clear();
  ErrorOnLine = 0;
  CompileSource(source, 3);
  return ErrorMemo;
}

// Compiles the source in pass 3 and expects exactly this one error line.
void ExpectError(const std::vector<std::string>& source, int kind,
                 const std::string& text = std::string()) {
  const std::vector<std::string> errors = ErrorsOf(source);
  EXPECT_EQ(errors, std::vector<std::string>{ErrorLineText(kind, text)})
      << source.front() << " (core " << DeviceInfo.Core << ")";
}

TEST(JumpWriters, PageAndWatchdogForms) {
  RunCases({
      {"one page, watchdog off", 14, 1, 0, [] { EmitGotoLabel("L1"); EmitCallLabel("print"); },
       {"\tGoto L1", "\tR@B", "\tCall print"}},
      {"one page, watchdog on", 14, 1, 0,
       [] { WATCHDOG = 1; EmitGotoLabel("L1"); EmitCallLabel("print"); },
       {"\tSgoto L1", "\tR@B", "\tCall print"}},
      {"several pages", 14, 4, 0,
       [] { WATCHDOG = 1; EmitGotoLabel("L1"); EmitCallLabel("print"); },
       {"\tF@G L1", "\tF@C print"}},
      {"16-bit core", 18, 0, 0, [] { EmitGotoLabel("L1"); EmitCallLabel("print"); },
       {"\tF@G L1", "\tF@C print"}},
      {"12-bit core", 12, 1, 0, [] { EmitGotoLabel("L1"); }, {"\tGoto L1"}},
      {"far goto", 18, 0, 0, [] { EmitFarGoto("L1"); }, {"\tF@Goto L1"}},
      {"bit jump on an unbanked register", 14, 1, 0, [] { EmitJumpOnBit(1, "STATUS", 2, "L1"); },
       {"\tBtfsc 3,2", "\tGoto L1"}},
      {"bit jump when clear", 14, 1, 1, [] { EmitJumpOnBit(0, "STATUS", 0, "L1"); },
       {"\tBtfss STATUS,0", "\tGoto L1"}},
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

TEST(JumpStatements, CompiledLines) {
  auto watchdog = [] { WATCHDOG = 1; };
  RunStatementCases({
      {"GOTO, one page", 14, 1, nullptr, {"GOTO L1"}, {"\tGoto L1"}},
      {"GOTO, watchdog on", 14, 1, watchdog, {"GOTO L1"}, {"\tSgoto L1"}},
      {"GOTO, two pages", 14, 2, watchdog, {"GOTO L1"}, {"\tF@G L1"}},
      {"GOTO, 16-bit", 18, 0, nullptr, {"GOTO L1"}, {"\tF@G L1"}},
      {"GOSUB, 12-bit", 12, 1, nullptr, {"GOSUB L1"}, {"\tGosub L1"}},
      {"GOSUB, one page: no bank reset", 14, 1, nullptr, {"GOSUB L1"}, {"\tCall L1"}},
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
       {"\tSgoto Far_Label"}},
      {"typed macro keeps the operands' case", 14, 1, nullptr, {"BYTE_WORD b, w"},
       {"\tbyte_word b, w"}},
      {"typed macro without operands", 14, 1, nullptr, {"RETURN_BYTE"}, {"\treturn_byte "}},
      {"comment and next statement are not copied", 14, 1, nullptr,
       {"WORD_LONG a,b ' note", "NUM_BIT 1,x: GOTO L1"},
       {"\tword_long a,b ", "\tnum_bit 1,x", "\tGoto L1"}},
      {"bit-test jump and branch macros", 14, 1, nullptr, {"TGOTO 1,PORTB,2,L1", "BRSET x", "BRCLR y"},
       {"\tt@g 1,PORTB,2,L1", "\tBrset x", "\tBrclr y"}},
      {"RETURN", 14, 1, nullptr, {"RETURN"}, {"\tR@B", "\tReturn"}},
  });
}

TEST(JumpStatements, GosubOnTwelveBitDeclaresTheStackOnce) {
  UseDevice(12);
  DefineLabels({"L1"});
  CompileSource({"GOSUB L1", "GOSUB L1"});
  EXPECT_EQ(LibraryRequestFlags.go_sub, 1);
  int stack_bytes = 0;
  for (int i = 0; i < VariableCount; ++i) {
    if (VariableTable[i].SourceName.rfind("S@ST", 0) == 0 || VariableTable[i].SourceName == "PP4") {
      ++stack_bytes;
    }
  }
  EXPECT_EQ(stack_bytes, 6);
}

TEST(JumpStatements, Errors) {
  UseDevice(14);
  DefineLabels({"L1"});
  ExpectError({"JUMP"}, 2);
  ExpectError({"GOTO NOWHERE"}, 1, "Label 'NOWHERE' not found");
  // The jump is written all the same.
  EXPECT_EQ(CompileSource({"GOTO NOWHERE"}), (std::vector<std::string>{"\tGoto NOWHERE"}));
}

TEST(JumpStatements, UniqueLabelsCountUp) {
  UseDevice(14);
  UniqueLabelCounter = 4;
  EmitUniqueLabel();
  EmitUniqueLabel();
  EXPECT_EQ(asmlist, (std::vector<std::string>{"Tw@lab5 R@B", "Tw@lab6 R@B"}));
  EXPECT_EQ(UniqueLabelName, "Tw@lab6");
}

}  // namespace
