// Instruction statements: each becomes one assembler line (two for a few
// emulated forms), with the operand translated from BASIC terms. No bank or
// page selection is added around them.
#include "compiler/core/mnemonic_statements.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/inline_assembler.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/instruction_writers.h"
#include "compiler/emit/jumps_calls.h"
#include "compiler/library/interrupt_saves.h"

namespace {

enum class Shape {
  RegisterDest,    // text + register + ",W"/",F"
  Register,        // text + register
  RegisterSuffix,  // text + register + fixed suffix (MOVFW, TSTF)
  Setf,
  Literal,         // text + literal
  Bit,             // text + register,bit
  Plain,           // the text alone
  Retfie,          // the text alone, or on the 16-bit core the library's handler return
  Clrwdt,
  Tris,
  Bra,
  Branch,          // text + label (16-bit branches)
  StatusBranch,    // BC BNC BZ BNZ: 16-bit branch, else a skip and a goto
  DigitCarryBranch,  // BDC BNDC: a skip and a goto on every core
  Flag,            // a bit instruction on STATUS
  Skip,
  Lfsr,
  Movff,
  TableAccess,     // TBLRD TBLWT
};

enum class CoreRule {
  All,
  Only18Before,  // 16-bit core only, tested before the operand is read
  Only18After,   // 16-bit core only, tested after the operand is read
  Not12,         // refused on the 12-bit core (error kind 11)
};

struct Mnemonic {
  const char* word;
  Shape shape;
  CoreRule rule;
  const char* text;   // the line's text before the operand (or the whole line)
  const char* extra;  // suffix, or the flag instruction's bit
};

using S = Shape;
using R = CoreRule;

constexpr Mnemonic kMnemonics[] = {
    {"ANDWF", S::RegisterDest, R::All, "\tAndwf ", ""},
    {"ADDWF", S::RegisterDest, R::All, "\tAddwf ", ""},
    {"COMF", S::RegisterDest, R::All, "\tComf ", ""},
    {"DECF", S::RegisterDest, R::All, "\tDecf ", ""},
    {"DECFSZ", S::RegisterDest, R::All, "\tDecfsz ", ""},
    {"INCF", S::RegisterDest, R::All, "\tIncf ", ""},
    {"INCFSZ", S::RegisterDest, R::All, "\tIncfsz ", ""},
    {"IORWF", S::RegisterDest, R::All, "\tIorwf ", ""},
    {"MOVF", S::RegisterDest, R::All, "\tMovf ", ""},
    {"RLF", S::RegisterDest, R::All, "\tRlf ", ""},
    {"RRF", S::RegisterDest, R::All, "\tRrf ", ""},
    {"SUBWF", S::RegisterDest, R::All, "\tSubwf ", ""},
    {"SWAPF", S::RegisterDest, R::All, "\tSwapf ", ""},
    {"XORWF", S::RegisterDest, R::All, "\tXorwf ", ""},
    {"INFSNZ", S::RegisterDest, R::Only18Before, "\tInfsnz ", ""},
    {"DCFSNZ", S::RegisterDest, R::Only18Before, "\tDcfsnz ", ""},
    {"RLNCF", S::RegisterDest, R::Only18Before, "\tRlncf ", ""},
    {"RRNCF", S::RegisterDest, R::Only18Before, "\tRrncf ", ""},
    {"RLCF", S::RegisterDest, R::Only18Before, "\tRlcf ", ""},
    {"RRCF", S::RegisterDest, R::Only18Before, "\tRrcf ", ""},
    {"ADDWFC", S::RegisterDest, R::Only18Before, "\tAddwfc ", ""},
    {"SUBFWB", S::RegisterDest, R::Only18Before, "\tSubfwb ", ""},
    {"SUBWFB", S::RegisterDest, R::Only18Before, "\tSubwfb ", ""},
    {"CLRF", S::Register, R::All, "\tClrf ", ""},
    {"MOVFW", S::RegisterSuffix, R::All, "\tMovf ", ",W"},
    {"TSTF", S::RegisterSuffix, R::All, "\tMovf ", ",F"},
    {"SETF", S::Setf, R::All, "", ""},
    {"TSTFSZ", S::Register, R::Only18After, "\tTstfsz ", ""},
    {"MULWF", S::Register, R::Only18After, "\tMulwf ", ""},
    {"MOVLB", S::Register, R::Only18After, "\tMovlb ", ""},
    {"CPFSEQ", S::Register, R::Only18After, "\tCpfseq ", ""},
    {"CPFSLT", S::Register, R::Only18After, "\tCpfslt ", ""},
    {"CPFSGT", S::Register, R::Only18After, "\tCpfsgt ", ""},
    {"ANDLW", S::Literal, R::All, "\tAndlw ", ""},
    {"IORLW", S::Literal, R::All, "\tIorlw ", ""},
    {"MOVLW", S::Literal, R::All, "\tMovlw ", ""},
    {"RETLW", S::Literal, R::All, "\tRetlw ", ""},
    {"XORLW", S::Literal, R::All, "\tXorlw ", ""},
    {"MOVWF", S::Literal, R::All, "\tMovwf ", ""},
    {"ADDLW", S::Literal, R::Not12, "\tAddlw ", ""},
    {"SUBLW", S::Literal, R::Not12, "\tSublw ", ""},
    {"MULLW", S::Literal, R::Only18After, "\tMullw ", ""},
    {"BCF", S::Bit, R::All, "\tBcf ", ""},
    {"BSF", S::Bit, R::All, "\tBsf ", ""},
    {"BTFSC", S::Bit, R::All, "\tBtfsc ", ""},
    {"BTFSS", S::Bit, R::All, "\tBtfss ", ""},
    {"BTG", S::Bit, R::Only18After, "\tBtg ", ""},
    {"CLRW", S::Plain, R::All, "\tClrw", ""},
    {"CLRWDT", S::Clrwdt, R::All, "", ""},
    {"NOP", S::Plain, R::All, "\tNop", ""},
    {"OPTION", S::Plain, R::All, "\tOption", ""},
    {"RET", S::Plain, R::All, "\tReturn", ""},
    {"RETFIE", S::Retfie, R::Not12, "\tRetfie", ""},
    {"DAW", S::Plain, R::Only18Before, "\tDaw", ""},
    {"RESET", S::Plain, R::Only18Before, "\tReset", ""},
    {"PUSH", S::Plain, R::Only18Before, "\tPush", ""},
    {"POP", S::Plain, R::Only18Before, "\tPop", ""},
    {"TRIS", S::Tris, R::All, "\tTris ", ""},
    {"BRA", S::Bra, R::All, "", ""},
    {"BN", S::Branch, R::Only18Before, "\tBn ", ""},
    {"BNN", S::Branch, R::Only18Before, "\tBnn ", ""},
    {"BOV", S::Branch, R::Only18Before, "\tBov ", ""},
    {"BNOV", S::Branch, R::Only18Before, "\tBnov ", ""},
    {"BC", S::StatusBranch, R::All, "\tBc ", "Btfsc:0"},
    {"BNC", S::StatusBranch, R::All, "\tBnc ", "Btfss:0"},
    {"BZ", S::StatusBranch, R::All, "\tBz ", "Btfsc:2"},
    {"BNZ", S::StatusBranch, R::All, "\tBnz ", "Btfss:2"},
    {"BDC", S::DigitCarryBranch, R::All, "", "Btfsc:1"},
    {"BNDC", S::DigitCarryBranch, R::All, "", "Btfss:1"},
    {"CLRC", S::Flag, R::All, "", "Bcf:0"},
    {"CLRDC", S::Flag, R::All, "", "Bcf:1"},
    {"CLRZ", S::Flag, R::All, "", "Bcf:2"},
    {"SETC", S::Flag, R::All, "", "Bsf:0"},
    {"SETDC", S::Flag, R::All, "", "Bsf:1"},
    {"SETZ", S::Flag, R::All, "", "Bsf:2"},
    {"SKPC", S::Flag, R::All, "", "Btfss:0"},
    {"SKPDC", S::Flag, R::All, "", "Btfss:1"},
    {"SKPZ", S::Flag, R::All, "", "Btfss:2"},
    {"SKPNC", S::Flag, R::All, "", "Btfsc:0"},
    {"SKPNDC", S::Flag, R::All, "", "Btfsc:1"},
    {"SKPNZ", S::Flag, R::All, "", "Btfsc:2"},
    {"SKIP", S::Skip, R::All, "", ""},
    {"LFSR", S::Lfsr, R::Only18Before, "\tLfsr ", ""},
    {"MOVFF", S::Movff, R::Only18Before, "\tMovff ", ""},
    {"TBLRD", S::TableAccess, R::Only18Before, "\tTblrd ", ""},
    {"TBLWT", S::TableAccess, R::Only18Before, "\tTblwt ", ""},
};

const Mnemonic* FindMnemonic(const std::string& word) {
  for (const Mnemonic& m : kMnemonics) {
    if (word == m.word) return &m;
  }
  return nullptr;
}

bool Is18() { return DeviceInfo.Core == 18; }

void RefuseNot18(const std::string& word) {
  ReportError(ErrorKind::Message, word + " mnemonic only supported with 18-series device");
}

// A bit instruction on STATUS from "Op:bit". STATUS is at 3 on the 12- and
// 14-bit cores; the 16-bit core has it elsewhere, so there its address is
// looked up.
std::string StatusBitLine(const char* op_and_bit) {
  const char* colon = std::strchr(op_and_bit, ':');
  const std::string op(op_and_bit, colon);
  const std::string status = Is18() ? std::to_string(GetVariableAddress("STATUS")) : "3";
  return "\t" + op + " " + status + "," + (colon + 1);
}

// The instruction is written as it stands, with no bank selection around
// it: on a variable of the program outside RAM bank 0 it reaches the
// register at that place of whatever bank is selected, unless the program
// selects the variable's bank itself. Said at the line, the code kept as
// written.
void WarnOfUnselectedBank(const char* word) {
  const std::string token = Token;
  PeekToken();
  std::string name = Token.substr(0, Token.find('.'));
  Token = token;
  const VariableEntry* entry = PlainNameEntry(name);
  if (entry == nullptr) return;
  const int kind = entry->Class;
  if (kind == VariableClass::Register || kind == VariableClass::Constant || kind == VariableClass::UnlistedConstant) {
    return;
  }
  const auto address = static_cast<int64_t>(GetVariableAddress(name));
  for (int bank = 1; bank < static_cast<int>(DeviceInfo.BankStart.size()); ++bank) {
    if (DeviceInfo.BankEnd[bank] <= 0 || address < DeviceInfo.BankStart[bank] || address > DeviceInfo.BankEnd[bank]) {
      continue;
    }
    ReportWarning(1, std::string(word) + " does not select RAM bank " + std::to_string(bank) + ", where " +
                         name + " lies: it reaches that variable only where the program selects the bank");
    return;
  }
}

// After a register operand: 'W' or '0' is the destination W, anything else F.
std::string ReadDestination() {
  const int c = SkipSpaces();
  if (c != 0 && !IsEndOfStatement(c)) ++ScanPosition;
  return (c == 'W' || c == '0') ? ",W" : ",F";
}

void CompileLfsr() {
  if (DeviceInfo.HasLfsr == 0) {
    ReportError(ErrorKind::Message, "LFSR mnemonic not supported on this device");
    return;
  }
  GetToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return;
  }
  const std::string number = Token;
  ResolveOperand(1, number);
  const std::string reg = CurrentOperand.AsmName;
  if (SkipSpaces() != ',') {
    ReportError(ErrorKind::CommaMissing);
    return;
  }
  ++ScanPosition;
  TranslateMnemonicOperand(TranslatorMode::Literal);
  EmitLine("\tLfsr " + reg + "," + Token);
}

void CompileMovff() {
  std::string source, dest;
  if (!ReadRegisterOperand(source)) return;
  if (SkipSpaces() != ',') {
    ReportError(ErrorKind::CommaMissing);
    return;
  }
  ++ScanPosition;
  if (!ReadRegisterOperand(dest)) return;
  EmitLine("\tMovff " + source + "," + dest);
}

// The operand is made of '*', '+' and '-' (*, *+, *-, +*), blanks
// between them dropped; anything else ends it.
void CompileTableAccess(const char* text) {
  std::string copy;
  while (ScanPosition < LineLength) {
    const char c = LineChar(ScanPosition);
    if (c != ' ' && c != '\t' && c != '*' && c != '+' && c != '-') break;
    if (c != ' ' && c != '\t') copy += c;
    ++ScanPosition;
  }
  EmitLine(text + copy);
}

// The shapes whose operand is a RAM register (MOVWF's too, though it is
// read as a literal; MOVLB's is a bank number).
bool OperandIsRegister(const Mnemonic& m) {
  if (m.rule == R::Only18After && !Is18()) return false;  // refused after its operand
  switch (m.shape) {
    case S::RegisterDest:
    case S::RegisterSuffix:
    case S::Setf:
    case S::Bit: return true;
    case S::Register: return std::strcmp(m.word, "MOVLB") != 0;
    case S::Literal: return std::strcmp(m.word, "MOVWF") == 0;
    default: return false;
  }
}

void CompileShape(const Mnemonic& m) {
  const std::string text = m.text;
  if (OperandIsRegister(m)) WarnOfUnselectedBank(m.word);
  switch (m.shape) {
    case S::RegisterDest:
      TranslateMnemonicOperand(TranslatorMode::FileRegister);
      {
        const std::string operand = Token;
        EmitLine(text + operand + ReadDestination());
      }
      return;
    case S::Register:
    case S::RegisterSuffix:
      TranslateMnemonicOperand(TranslatorMode::FileRegister);
      if (m.rule == R::Only18After && !Is18()) return RefuseNot18(m.word);
      EmitLine(text + Token + m.extra);
      return;
    case S::Setf:
      TranslateMnemonicOperand(TranslatorMode::FileRegister);
      if (Is18()) {
        EmitLine("\tSetf " + Token);
      } else {
        EmitLine("\tClrf " + Token);
        EmitLine("\tDecf " + Token + ",F");
      }
      return;
    case S::Literal:
      TranslateMnemonicOperand(TranslatorMode::Literal);
      if (m.rule == R::Only18After && !Is18()) return RefuseNot18(m.word);
      EmitLine(text + Token);
      return;
    case S::Bit:
      TranslateMnemonicOperand(TranslatorMode::Bit);
      if (m.rule == R::Only18After && !Is18()) return RefuseNot18(m.word);
      EmitLine(text + Token);
      return;
    case S::Plain: EmitLine(text); return;
    case S::Retfie:
      // A handler of the 16-bit core returns through the library, which
      // gives back what its entry kept (W, STATUS and BSR of a low-priority
      // handler among them).
      if (Is18() && LIBRARY && (!HighInterruptLabel.empty() || !LowInterruptLabel.empty())) {
        EmitLine(std::string("\tGoto ") + kInterruptReturnLabel);
      } else if (DeviceInfo.Core == 14 && InterruptsUsed == 1) {
        // The 14-bit entry kept W, STATUS, PCLATH and FSR (and the work
        // variables): the return gives them back, as CONTEXT RESTORE does.
        ContextSaveRequest = 1;
        EmitLine("\tConres");
      } else {
        EmitLine(text);
      }
      return;
    case S::Clrwdt: EmitClrwdt(); return;
    case S::Tris:
      GetToken();
      EmitLine(text + Token);
      return;
    case S::Bra:
      GetToken();
      EmitLine((Is18() ? "\tBra " : "\tJump ") + Token);
      return;
    case S::Branch:
      GetToken();
      EmitLine(text + Token);
      return;
    case S::StatusBranch:
      if (Is18()) {
        GetToken();
        EmitLine(text + Token);
        return;
      }
      EmitLine(StatusBitLine(m.extra));
      CompileJump();
      return;
    case S::DigitCarryBranch:
      EmitLine(StatusBitLine(m.extra));
      CompileJump();
      return;
    case S::Flag: EmitLine(StatusBitLine(m.extra)); return;
    case S::Skip:
      // Over the next one-word instruction. The 16-bit core counts bytes and
      // its Goto takes two words, so it branches with the one-word Bra.
      EmitLine(Is18() ? "\tBra $ + 4" : "\tGoto $ + 2");
      return;
    case S::Lfsr: CompileLfsr(); return;
    case S::Movff: CompileMovff(); return;
    case S::TableAccess: CompileTableAccess(m.text); return;
  }
}

}  // namespace

void CompileMnemonic() {
  const Mnemonic* m = FindMnemonic(StatementWord);
  if (m == nullptr) return;
  if (m->rule == R::Not12 && DeviceInfo.Core == 12) {
    ReportError(ErrorKind::Not12Bit, m->word);
    return;
  }
  if (m->rule == R::Only18Before && !Is18()) {
    RefuseNot18(m->word);
    return;
  }
  CompileShape(*m);
}
