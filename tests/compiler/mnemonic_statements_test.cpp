// Instruction statements with their operands written in BASIC terms, and the
// assembler directives, compiled through the dispatcher.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/driver.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "tests/compiler/emit_fixture.h"

namespace {

using namespace emit_fixture;

// FLAG: bit 3 of VARX; BITNO: the constant 4.
void DefineBitAndConstant() {
  // Each entry is filled before the next one is appended, so neither reference is used across
  // another append.
  VariableEntry& flag = AppendVariableEntry();
  flag = VariableEntry{"FLAG", "VARX", 32, OperandType::Bit, 3, VariableClass::Alias};
  // BITNO lets a named constant stand as a bit number: BSF PORTB,BITNO must come out as Bsf
  // PORTB,4.
  VariableEntry& number = AppendVariableEntry();
  number = VariableEntry{"BITNO", "4", 4, OperandType::Number, 0, VariableClass::Constant};
}

TEST(MnemonicStatements, FourteenBitLines) {
  // Passed as the setup step of one row. Without it CLRWDT writes no line, which is why the row of
  // no-operand words lists six statements but five results.
  auto watchdog = [] { WATCHDOG = 1; };
  // Words that the 14-bit core lacks are built from others: SETF clears the register and
  // decrements it, 0 - 1 = 255. A conditional branch becomes a bit test that skips a Goto, so BZ
  // uses Btfsc 3,2, which passes over the Goto while Z is clear, and BNC uses Btfss for the
  // opposite sense. Operands are normalised on the way: $0A is written as 10, a missing
  // destination becomes F, and text after a complete literal is dropped.
  RunStatementCases({
      {"destination F by default", 14, 1, nullptr, {"INCF VARX"}, {"\tIncf VARX,F"}},
      {"destination W and 0", 14, 1, nullptr, {"INCF VARX,W", "DECFSZ VARX , 0"},
       {"\tIncf VARX,W", "\tDecfsz VARX,W"}},
      {"destination 1", 14, 1, nullptr, {"RLF VARX,1 : NOP"}, {"\tRlf VARX,F", "\tNop"}},
      {"no destination and a following statement", 14, 1, nullptr, {"INCF VARX : NOP"},
       {"\tIncf VARX,F", "\tNop"}},
      {"the high byte part of a word", 14, 1, nullptr, {"MOVF W1.HIGHBYTE,W"}, {"\tMovf W1H,W"}},
      {"emulated forms", 14, 1, nullptr, {"MOVFW VARX", "TSTF VARX", "SETF VARX", "CLRF VARX"},
       {"\tMovf VARX,W", "\tMovf VARX,F", "\tClrf VARX", "\tDecf VARX,F", "\tClrf VARX"}},
      {"literals", 14, 1, nullptr, {"MOVLW +5", "MOVLW - 1", "ANDLW LOW 300", "IORLW 5 junk"},
       {"\tMovlw +5", "\tMovlw -1", "\tAndlw LOW 300", "\tIorlw 5"}},
      {"MOVWF takes a register as its address", 14, 1, nullptr, {"MOVWF COUNT"}, {"\tMovwf 160"}},
      {"bit operands", 14, 1, DefineBitAndConstant,
       {"BSF FLAG", "BCF PORTB,3", "BTFSC PORTB,$0A", "BTFSS STATUS,C", "BSF PORTB,BITNO"},
       {"\tBsf VARX,3", "\tBcf PORTB,3", "\tBtfsc PORTB,10", "\tBtfss STATUS,C", "\tBsf PORTB,4"}},
      {"status flags by address 3", 14, 1, nullptr, {"CLRC", "SETZ", "SKPNC", "SKPDC"},
       {"\tBcf 3,0", "\tBsf 3,2", "\tBtfsc 3,0", "\tBtfss 3,1"}},
      {"branches", 14, 1, nullptr, {"BZ DONE", "BNC DONE", "BNDC DONE", "BRA LOOP"},
       {"\tBtfsc 3,2", "\tGoto DONE", "\tBtfss 3,0", "\tGoto DONE", "\tBtfss 3,1", "\tGoto DONE",
        "\tJump LOOP"}},
      {"SKIP", 14, 1, nullptr, {"SKIP"}, {"\tGoto $ + 2"}},
      {"no-operand words", 14, 1, nullptr, {"CLRW", "NOP", "OPTION", "RET", "RETFIE", "CLRWDT"},
       {"\tClrw", "\tNop", "\tOption", "\tReturn", "\tRetfie"}},
      {"CLRWDT with the watchdog on", 14, 1, watchdog, {"CLRWDT"}, {"\tClrwdt"}},
      {"TRIS", 14, 1, nullptr, {"TRIS PORTB : NOP", "L1: TRIS PORTB"},
       {"\tTris PORTB", "\tNop", "L1\tR@B", "\tTris PORTB"}},
  });
}

TEST(MnemonicStatements, SixteenBitLines) {
  // Here BZ and SETF exist as instructions and pass straight through, but BDC has no native form
  // and still becomes a bit test with a Goto. SKIP needs $ + 4 because this core counts addresses
  // in bytes: two for the branch itself and two for the instruction passed over. On the 14-bit
  // core, which counts in words, the same statement gives $ + 2.
  RunStatementCases({
      {"16-bit register words", 18, 0, nullptr,
       {"INFSNZ R1,W", "RLNCF R1", "MULWF R1", "TSTFSZ ACC", "MOVLB 2", "SETF R1"},
       {"\tInfsnz R1,W", "\tRlncf R1,F", "\tMulwf R1", "\tTstfsz ACC", "\tMovlb 2", "\tSetf R1"}},
      {"16-bit branches", 18, 0, nullptr, {"BZ DONE", "BRA LOOP", "BN L1", "BNOV L1"},
       {"\tBz DONE", "\tBra LOOP", "\tBn L1", "\tBnov L1"}},
      {"status flags on the 16-bit core address the real STATUS", 18, 0, nullptr,
       {"CLRC", "SKPNZ", "BDC L1"},
       {"\tBcf 4056,0", "\tBtfsc 4056,2", "\tBtfsc 4056,1", "\tGoto L1"}},
      {"SKIP passes over one instruction", 18, 0, nullptr, {"SKIP"}, {"\tBra $ + 4"}},
      {"special forms", 18, 0, nullptr,
       {"LFSR 0,300", "MOVFF R1,R3", "TBLRD * +", "TBLWT *+ ' note", "MULLW 3", "BTG R1,1"},
       {"\tLfsr 0,300", "\tMovff R1,R3", "\tTblrd *+", "\tTblwt *+", "\tMullw 3", "\tBtg R1,1"}},
      {"operand-less 16-bit words", 18, 0, nullptr, {"DAW", "RESET", "PUSH", "POP"},
       {"\tDaw", "\tReset", "\tPush", "\tPop"}},
  });
}

TEST(MnemonicStatements, Refusals) {
  // One statement that must be refused on the given core. The text depends on the kind: a full
  // message for kind 1, the bare mnemonic for kind 11, and nothing for kinds 2 and 3.
  struct Refusal {
    int core;
    const char* source;
    int kind;
    const char* text;
  };
  // The same word can pass on one core and fail on another, so each row names its core. MOVFF with
  // good operands is refused on core 14, while on core 18 its rows fail for a missing comma, a
  // missing operand or a bit variable.
  const Refusal refusals[] = {
      {14, "MOVFF VARX,VARY", 1, "MOVFF mnemonic only supported with 18-series device"},
      {14, "MULWF VARX", 1, "MULWF mnemonic only supported with 18-series device"},
      {14, "BN L1", 1, "BN mnemonic only supported with 18-series device"},
      {14, "INFSNZ VARX", 1, "INFSNZ mnemonic only supported with 18-series device"},
      {12, "ADDLW 5", 11, "ADDLW"},
      {12, "SUBLW 5", 11, "SUBLW"},
      {12, "RETFIE", 11, "RETFIE"},
      {14, "MOVF FLAG,W", 1, "BIT type variables are not compatible with this mnemonic"},
      {14, "BSF PORTB,VARX", 1, "Cannot assign a variable as a BIT"},
      {14, "BSF PORTB 3", 3, ""},
      {18, "MOVFF R1 R3", 3, ""},
      {18, "MOVFF R1,FLAG", 1, "BIT type variables are not compatible with this mnemonic"},
      {18, "MOVFF ,R3", 2, ""},
      {18, "LFSR", 2, ""},
  };
  for (const Refusal& r : refusals) {
    UseDevice(r.core);
    // FLAG must exist before the statement is compiled, since two rows expect the refusal of a bit
    // variable and not that of an unknown name.
    DefineBitAndConstant();
    ExpectError({r.source}, r.kind, r.text);
  }
  UseDevice(14);
  // A refused instruction must also leave nothing behind in the output: two bad statements give an
  // empty list.
  EXPECT_EQ(CompileSource({"MOVFF VARX,VARY", "MULWF VARX"}), std::vector<std::string>{});
  UseDevice(18);
  // Changed after UseDevice so that choosing the device cannot undo it. The same LFSR that passes
  // on core 18 in the table above must now be refused.
  DeviceInfo.HasLfsr = 0;
  ExpectError({"LFSR 0,1"}, 1, "LFSR mnemonic not supported on this device");
}

TEST(Directives, PassedToTheAssembler) {
  // The directive word is rewritten but its argument keeps its case, so Fast stays Fast. A colon
  // ends the #WHILE condition and starts a new statement, leaving the blank before it in the
  // output, whereas the colon inside the quoted include name must not split the line. In the last
  // row nine comment lines come first, so #ERROR stands on the tenth line and reports Line[10].
  RunStatementCases({
      {"conditional assembly keeps the case written", 14, 1, nullptr,
       {"#DEFINE Fast 1", "#IF Fast == 1", "#ELSE", "#ENDIF", "#IFDEF Fast", "#IFNDEF Slow",
        "#UNDEFINE Fast", "#WHILE n < 3 : NOP", "#ENDW"},
       {"\t#define Fast 1", "\tif Fast == 1", "\telse", "\tendif", "\tifdef Fast", "\tifndef Slow",
        "\t#undefine Fast", "\twhile n < 3 ", "\tNop", "\tendw"}},
      {"a quoted include name stays a name", 14, 1, nullptr, {"#INCLUDE \"C:lib.inc\""},
       {"\t#Include \"C:lib.inc\""}},
      {"#ERROR names the work line", 14, 1, nullptr,
       {"'1", "'2", "'3", "'4", "'5", "'6", "'7", "'8", "'9", "#ERROR \"Stop Here\""},
       {"\tError \"Line[10] Stop Here\""}},
  });
  UseDevice(14);
  // A condition is required after #IF, and the text of #ERROR must be quoted.
  ExpectError({"#IF"}, 2);
  ExpectError({"#ERROR stop"}, 1, "Missing quotes");
}

TEST(MnemonicStatements, MalformedStatementsEndCleanly) {
  // Statements cut off at different points: no operand, an empty operand before a comma, nothing
  // after a comma, an unclosed quote. Add new statement words here in their incomplete forms.
  const std::vector<std::string> broken = {
      "BSF", "BSF ,", "BCF PORTB,", "MOVLW", "MOVLW HIGH", "LFSR 0", "LFSR 0,", "MOVFF ,",
      "INCF", "INCF ,W", "TRIS", "BRA", "BZ", "BDC", "TBLRD", "#ERROR \"open", "#DEFINE",
      "CONFIG", "CONFIG ,", "ORG", "ON INTERRUPT", "ON_INTERRUPT GOTO", "CALL", "@", "JUMP :",
      "CONTEXT", "SET_OSCCAL $", "PORTB_PULLUPS", "ALL_DIGITAL =", "DEVICE", "GOSUB", "GOTO",
      "BTG R1,", "RETURN_BIT ' only a comment", "LGOTO"};
  // Each broken line runs on three cores and in two passes, because a statement can take another
  // path on each core.
  for (int core : {12, 14, 18}) {
    for (int pass : {3, 4}) {
      for (const std::string& line : broken) {
        UseDevice(core);
        // Set again on each turn, after UseDevice, so that choosing the device cannot undo them.
        DeviceInfo.HasOscCal = 1;
        DeviceInfo.MsspType = 2;
        // In pass 3 the check is just that the call returns; pass 4 also has its output examined
        // below.
        CompileSource({line, "NOP"}, pass);
        // The line after the broken one is still compiled.
        if (pass == 4) {
          // Guards the call to back(), which is undefined on an empty standard container.
          ASSERT_FALSE(asmlist.empty()) << line;
          // Just the last line is compared, so a broken statement may leave partial output as long
          // as the NOP after it is compiled.
          EXPECT_EQ(asmlist.back(), "\tNop") << line << " (core " << core << ")";
        }
      }
    }
  }
}

}  // namespace
