#include "compiler/statements/delays.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/bit_transfers.h"
#include "compiler/emit/expression.h"
#include "compiler/emit/instruction_writers.h"
#include "compiler/emit/jumps_calls.h"
#include "compiler/emit/transfers.h"
#include "compiler/statements/serial_operands.h"
#include "compiler/statements/statement_operands.h"

namespace {

// In-line delay rows per crystal, one per microsecond count from 1: forms
// written left to right, N a Nop (1 cycle), G1..G3 one to three two-cycle
// jumps, Ln the counted loop with count n (3n + 1 cycles). Each row lasts
// exactly its count of microseconds (at 10 MHz to within half a cycle).
const std::map<int, std::vector<const char*>>& CycleDelayRows() {
  static const std::map<int, std::vector<const char*>> rows = {
      {4, {"N", "G1", "N G1", "G2", "G2 N", "G3", "L2", "L2 N", "L2 N N", "L3", "L3 N", "L3 N N",
           "L4", "L4 N", "L4 N N", "L5", "L5 N", "L5 N N", "L6", "L6 N", "L6 N N", "L7", "L7 N"}},
      {8, {"G1", "G2", "G3", "L2 N", "L3", "L3 N N", "L4 N", "L5", "L5 N N", "L6 N", "L7"}},
      {10, {"G1", "G2 N", "L2", "L3", "L3 N N", "L4 N N", "L5 N"}},
      // Every 12 MHz row is followed by two more Nops (below).
      {12, {"N", "G2", "L2", "L3", "L4", "L5"}},
      {16, {"G2", "L2 N", "L3 N N", "L5"}},
      {20, {"G2 N", "L3"}},
      {24, {"G3", "L3 N N"}},
      {25, {"G3"}},
      {32, {"G3 G1"}},
      {33, {"G3 G1"}},
      {40, {"G3 G2"}},
  };
  return rows;
}

void EmitDelayForm(const std::string& form) {
  if (form == "N") return EmitNop();
  if (form == "G1") return EmitDelay2Cycles();
  if (form == "G2") return EmitDelay4Cycles();
  if (form == "G3") return EmitDelay6Cycles();
  if (form.size() > 1 && form[0] == 'L') return EmitDelayLoop(std::stoi(form.substr(1)));
}

// Two cycles that go on with the next instruction. The 16-bit core's goto
// takes two words, and a jump into its second word would run that word as
// a third cycle; its one-word relative branch takes two cycles.
std::string TwoCycleJump() { return DeviceInfo.Core == 18 ? "\tBra $ + 2" : "\tGoto $ + 1"; }

void DeclareWorkBytes(std::initializer_list<const char*> names) {
  for (const char* name : names) DeclareSystemVariable(name);
}

// A 16-bit count split into the routine's high register and W.
void LoadConstantSplit(const LoneConstant& count, const std::string& high_register) {
  LoadConstToW(count.high_text);
  StoreWToByte(high_register);
  LoadConstToW(count.low_text);
}

// A word variable's high byte into the routine's high register, its low byte into W.
void LoadWordSplit(const std::string& name, const std::string& high_register) {
  EmitLine("\tMov@fw " + name + "H");
  StoreWToByte(high_register);
  LoadByteToW(name);
}

// An operand that holds no count (a label, a jump table name) is refused
// rather than compiled into a delay of whatever W holds; true when refused.
bool RefuseCountlessOperand() {
  const int kind = CurrentOperand.Type;
  if (kind != OperandType::Label && kind != OperandType::JumpIndex) return false;
  return serial::RefuseKind(kind, StatementWord, false);
}

// The byte-count kinds: true when W holds the count for the byte routine.
// An array element is read by its index.
bool LoadByteKindToW(const std::string& word) {
  const std::string name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::Byte: LoadByteToW(name); return true;
    case OperandType::Bit: LoadBitToW(name, CurrentOperand.Attribute); return true;
    case OperandType::ByteArray:
      Token = word;
      LoadArrayElement(OperandType::Byte, "WREG", 0);
      return true;
    default: return false;
  }
}

// The operand just read, by its size: a value that fits a byte goes in W to
// `byte_routine`; a word (or a constant above 255) is split into W and
// `high` for `word_routine`. The counts are 16 bits: a LONG gives its low
// word, as it does when assigned to a word.
void CallBySize(const std::string& word, const char* high, const char* byte_routine,
                const char* word_routine) {
  if (RefuseCountlessOperand()) return;
  const std::string name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::Number: {
      // The word the number makes, as a word variable holds it: -6 and
      // SYMBOL K = 0 - 6 are 65530.
      const LoneConstant count = ResolvedWordConstant(word);
      if (count.TwoBytes()) {
        LoadConstantSplit(count, high);
        return EmitCallLabel(word_routine);
      }
      LoadConstToW(count.low_text);
      return EmitCallLabel(byte_routine);
    }
    case OperandType::Word:
    case OperandType::WordArray:
    case OperandType::Long:
      LoadWordSplit(name, high);
      return EmitCallLabel(word_routine);
    default:
      if (LoadByteKindToW(word)) EmitCallLabel(byte_routine);
      return;
  }
}

}  // namespace

// Counts below the one from which a call of the microsecond routine lasts
// exactly its count are written in line.
int InlineDelayLimit(int xtal) {
  switch (xtal) {
    case 4: return 24;
    case 8: return 12;
    case 10: return 8;
    case 12: return 7;
    case 16: return 5;
    case 20:
    case 24: return 3;
    default: return 0;
  }
}

void EmitDelay2Cycles() { EmitLine(TwoCycleJump()); }
void EmitDelay4Cycles() { EmitLine(TwoCycleJump() + "\r\n" + TwoCycleJump()); }
void EmitDelay6Cycles() { EmitLine(TwoCycleJump() + "\r\n" + TwoCycleJump() + "\r\n" + TwoCycleJump()); }

void EmitDelayLoop(int count) {
  DeclareSystemVariable("PP0");
  StoreConstToByte(std::to_string(count), "PP0");
  EmitLine("\tDecfsz PP0,F");
  // The skip out of the loop passes one word, as on the other cores.
  EmitLine(DeviceInfo.Core == 18 ? "\tBra $ - 2" : "\tGoto $ - 1");
}

void EmitCycleDelay(int microseconds) {
  if (microseconds == 0) return EmitLine("; Blank ");
  const auto& rows = CycleDelayRows();
  const auto crystal = rows.find(XTAL);
  if (crystal == rows.end() || microseconds < 1 ||
      microseconds > static_cast<int>(crystal->second.size())) {
    return;
  }
  std::istringstream forms(crystal->second[microseconds - 1]);
  for (std::string form; forms >> form;) EmitDelayForm(form);
  if (XTAL == 12) {
    EmitNop();
    EmitNop();
  }
}

void CompileDelayUs() {
  auto routine_request = [] {
    DeclareWorkBytes({"PP0", "PP0H", "PP1", "PP1H"});
    LibraryRequestFlags.dl_us = 1;
  };
  if (OperandMissing()) return;
  if (ValueIsExpression()) {
    routine_request();
    CompileExpression(OperandType::Word, "PP0", 0);
    LoadByteToW("PP0");
    return EmitCallLabel("dlus@w");
  }
  // A value in parentheses reads as the value itself.
  std::string word;
  if (!ReadOperand(word)) return;
  if (CurrentOperand.Type == OperandType::Number) {
    const uint32_t value = ResolvedWordConstant(word).value;
    if (value < static_cast<uint32_t>(InlineDelayLimit(XTAL))) return EmitCycleDelay(static_cast<int>(value));
  }
  routine_request();
  CallBySize(word, "PP0H", "dl@us", "dlus@w");
}

void CompileDelayMs() {
  DeclareWorkBytes({"PP0", "PP0H", "PP1", "PP1H"});
  LibraryRequestFlags.dl_ms = 1;
  if (OperandMissing()) return;
  if (ValueIsExpression()) {
    CompileExpression(OperandType::Word, "PP1", 0);
    LoadByteToW("PP1");
    return EmitCallLabel("dly@w");
  }
  // A value in parentheses reads as the value itself.
  std::string word;
  if (!ReadOperand(word)) return;
  CallBySize(word, "PP1H", "dl@ms", "dly@w");
}

void CompileSleep() {
  PeekToken();
  if (Token.empty()) return EmitLine("\tSleep");
  if (DeviceInfo.Core != 12) DeclareSystemVariable("PP6H");
  DeclareWorkBytes({"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3", "PP3H"});
  LibraryRequestFlags.dl_s = 1;
  if (ValueIsExpression()) {
    CompileExpression(OperandType::Word, "PP3", 0);
    LoadByteToW("PP3");
    return EmitCallLabel("dl@sw");
  }
  std::string word;
  if (!ReadOperand(word)) return;
  CallBySize(word, "PP3H", "dl@s", "dl@sw");
}

void CompileNap() {
  LibraryRequestFlags.sn_ze = 1;
  static const char* const kPeriods[] = {"18MS", "36MS", "72MS", "144MS", "288MS", "1S", "2S"};
  PeekToken();
  for (int code = 0; code < 7; ++code) {
    if (Token == kPeriods[code]) {
      GetToken();
      LoadConstToW(std::to_string(code));
      return EmitCallLabel("sn@ze");
    }
  }
  if (OperandMissing()) return;
  if (ValueIsExpression()) {
    CompileExpression(OperandType::Wreg, "NONE", 0);
  } else {
    std::string word;
    if (!ReadOperand(word) || RefuseCountlessOperand()) return;
    const std::string name = CurrentOperand.AsmName;
    // The period is a byte: a word or a LONG gives its low byte.
    switch (CurrentOperand.Type) {
      case OperandType::Word:
      case OperandType::WordArray:
      case OperandType::Long: LoadByteToW(name); break;
      case OperandType::Number: LoadConstToW(ResolvedLoneConstant(word).low_text); break;
      default: LoadByteKindToW(word); break;
    }
  }
  EmitCallLabel("sn@ze");
}
