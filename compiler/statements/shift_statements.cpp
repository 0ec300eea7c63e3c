// SHIFTIN (SHIN) and SHIFTOUT (SHOUT): synchronous serial transfers, a data
// pin sampled or set while a clock pin is pulsed, through the library's
// shift routines. SHIFTIN is also a function.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/statements/functions.h"
#include "compiler/statements/serial_operands.h"
#include "compiler/statements/str_loops.h"

using std::string;
using functions::DeclareWork;

void CompileShiftinFunction(int dest_kind, const std::string& dest_name, int dest_bit);

namespace {

struct ModeWord {
  const char* word;
  int value;
};

// Bit 0 reverses the bit order, bit 1 samples after the clock pulse (SHIFTIN
// only), bit 2 makes the clock idle high.
constexpr ModeWord kShiftinModes[] = {
    {"MSBPRE", 0},    {"MSBPRE_L", 0},  {"LSBPRE", 1},    {"LSBPRE_L", 1},    {"MSBPOST", 2},    {"MSBPOST_L", 2},
    {"LSBPOST", 3},   {"LSBPOST_L", 3}, {"MSBPRE_H", 4},  {"LSBPRE_H", 5},    {"MSBPOST_H", 6},  {"LSBPOST_H", 7},
};
constexpr ModeWord kShiftoutModes[] = {
    {"LSBFIRST", 0}, {"LSBFIRST_L", 0}, {"MSBFIRST", 1}, {"MSBFIRST_L", 1}, {"LSBFIRST_H", 4}, {"MSBFIRST_H", 5},
};

template <std::size_t N>
bool InTable(const ModeWord (&table)[N], int value) {
  for (const ModeWord& m : table) {
    if (m.value == value) return true;
  }
  return false;
}

// What the routines take from one item to the next: the pins and the mode.
// An item worked out, or an element's index worked out, may call a routine
// that uses the same bytes (the comparison under MIN and MAX writes GPR, a
// multiply the 12-bit core's clock pin bytes).
Held ShiftHead() {
  return Held{}
      .Add(serial::PinBytes(serial::PinSlot::First))
      .Add(serial::PinBytes(serial::PinSlot::Second))
      .Add({"GPR"});
}

// Pins and mode, each followed by its ','; the mode into GPR.
template <std::size_t N>
bool ReadShiftHead(const ModeWord (&modes)[N], bool shift_in) {
  EchoSourceLine();
  if (DeviceInfo.Core == 18) DeclareWork({"GENL", "GEN2L"});
  if (DeviceInfo.Core == 12) {
    DeclareWork({"PP2H"});
  } else {
    DeclareWork({"GEN2", "GEN2H"});
  }
  DeclareWork({"GPR", "GEN", "GENH", "PP0", "PP0H", "PP1", "PP1H", "PP2", "PP3"});
  if (shift_in) DeclareWork({"PP3H"});
  (shift_in ? LibraryRequestFlags.sh_in8 : LibraryRequestFlags.sh_ot8) = 1;
  if (!serial::LoadPin(serial::PinSlot::First) || !serial::Expect(',', ErrorKind::CommaMissing)) return false;
  if (!serial::LoadPin(serial::PinSlot::Second) || !serial::Expect(',', ErrorKind::CommaMissing)) return false;
  GetToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  int mode = -1;
  for (const ModeWord& m : modes) {
    if (Token == m.word) mode = m.value;
  }
  if (mode < 0) {
    ResolveOperand(1, Token);
    if (ErrorOnLine) return false;
    if (CurrentOperand.Type != OperandType::Number) {
      ReportError(ErrorKind::Message, "Must be a CONSTANT declaration for the MODE");
      return false;
    }
    mode = ResolvedRangeConstant(Token);
    if (!InTable(modes, mode)) {
      ReportError(ErrorKind::Message, shift_in ? "The MODE must be 0 to 7" : "The MODE must be 0, 1, 4 or 5");
      return false;
    }
  }
  StoreConstToByte(std::to_string(mode), "GPR");
  return serial::Expect(',', ErrorKind::CommaMissing);
}

// The number of bits after a "\" (or of the function form): a constant
// from 1 to 16, which the value's two bytes hold.
bool ReadShiftCount(int& count) {
  if (!serial::ReadConstant(count, "Must be a CONSTANT declaration for the amount of shifts")) return false;
  if (count < 1 || count > 16) {
    ReportError(ErrorKind::Message, "The amount of shifts must be 1 to 16");
    return false;
  }
  return true;
}

// An optional "\" and count; the count stays 8 without.
bool ReadOptionalCount(int& count) {
  count = 8;
  if (SkipSpaces() != '\\') return true;
  ++ScanPosition;
  return ReadShiftCount(count);
}

void CallShift(bool shift_in, int count) {
  if (count == 8) {
    EmitCallLabel(shift_in ? "Sh@in8" : "Sh@ot8");
    return;
  }
  LoadConstToW(std::to_string(count));
  EmitCallLabel(shift_in ? "Sh@in" : "Sh@ot");
}

bool RefuseStr12() {
  if (DeviceInfo.Core != 12) return false;
  ReportError(ErrorKind::Message, "STR modifier not supported with 12-bit core devices");
  return true;
}

// An array element item: its index is read after the transfer (SHIFTIN) or
// before it (SHIFTOUT), the count after the element either way.
bool ByteArrayFollows() {
  PeekToken();
  if (Token.empty()) return false;
  const string word = Token;
  ResolveOperand(0, word);
  return CurrentOperand.Type == OperandType::ByteArray;
}

bool ShiftinItem() {
  SkipSpaces();
  if (serial::StrItemFollows()) {
    if (RefuseStr12()) return false;
    GetToken();
    serial::StrItem item;
    if (!serial::ReadStrItem(item, "Must be a BYTE ARRAY variable for STR directive")) return false;
    EmitStrInputLoop(item.array, "Sh@in8", "PP0", 0, "NONE", 0, "NONE", item.length);
    return true;
  }
  int count = 8;
  if (!serial::ValueFollows()) return false;
  if (ByteArrayFollows()) {
    const int start = ScanPosition;
    CountOperands();
    ScanPosition = ExpressionEnd;
    if (!ReadOptionalCount(count)) return false;
    const int after = ScanPosition;
    // The index is worked out after the transfer, while the next items'
    // pins and mode wait.
    const Held held = SkipSpaces() == ',' ? ShiftHead() : Held{};
    CallShift(true, count);
    ScanPosition = start;
    CompileHolding(held, [] {
      GetToken();
      ResolveOperand(0, Token);
      StoreArrayElement(OperandType::Byte, "PP0", 0);
    });
    if (ErrorOnLine) return false;
    ScanPosition = after;
    return true;
  }
  string word;
  if (!serial::ReadWord(word) || !ReadOptionalCount(count)) return false;
  CallShift(true, count);
  ResolveOperand(1, word);
  if (ErrorOnLine) return false;
  const int kind = CurrentOperand.Type;
  const bool wide = count > 8;
  const string name = CurrentOperand.AsmName;
  switch (kind) {
    case OperandType::Number:
      MoveByteToByte("PP0", std::to_string(ParseNumber(name) & 0xFF));
      break;
    case OperandType::Byte: wide ? MoveWordToByte("PP0", name) : MoveByteToByte("PP0", name); break;
    case OperandType::Word: wide ? MoveWordToWord("PP0", name) : MoveByteToWord("PP0", name); break;
    case OperandType::Bit:
      wide ? MoveWordToBit("PP0", name, CurrentOperand.Attribute)
           : MoveByteToBit("PP0", name, CurrentOperand.Attribute);
      break;
    case OperandType::Wreg:
      // The 12-bit routines return with W = 0.
      if (DeviceInfo.Core == 12) LoadByteToW("PP0");
      break;
    default: return !serial::RefuseKind(kind, "SHIFTIN", true);
  }
  return true;
}

// The value of a SHIFTOUT item into PP0 (PP0:PP0H for more than 8 bits),
// with its count.
bool LoadShiftoutValue(int& count) {
  if (!serial::ValueFollows()) return false;
  const int start = ScanPosition;
  if (ValueIsExpression()) {
    ScanPosition = ExpressionEnd;
    if (!ReadOptionalCount(count)) return false;
    const int after = ScanPosition;
    ScanPosition = start;
    CompileExpressionHolding(count > 8 ? OperandType::Word : OperandType::Byte, "PP0", ShiftHead());
    if (ErrorOnLine) return false;
    ScanPosition = after;
    return true;
  }
  if (ByteArrayFollows()) {
    GetToken();
    const string array = Token;
    if (!functions::ElementHolding(start, array, OperandType::Byte, "PP0", ShiftHead())) {
      LoadArrayElement(OperandType::Byte, "PP0", 0);
    }
    if (ErrorOnLine || !ReadOptionalCount(count)) return false;
    // The element is one byte: the bits above it are sent as 0.
    if (count > 8) EmitClrf("PP0H");
    return true;
  }
  string word;
  if (!serial::ReadWord(word) || !ReadOptionalCount(count)) return false;
  ResolveOperand(1, word);
  if (ErrorOnLine) return false;
  const bool wide = count > 8;
  const string name = CurrentOperand.AsmName;
  const int bit = CurrentOperand.Attribute;
  switch (CurrentOperand.Type) {
    case OperandType::Number:
      // More than 8 bits take the word the number makes (-6 and SYMBOL K =
      // 0 - 6 are 65530), 8 bits its low byte (250).
      wide ? StoreConstToWord(std::to_string(ResolvedWordConstant(word).value), "PP0")
           : StoreConstToByte(std::to_string(ResolvedLoneConstant(word).value & 255), "PP0");
      break;
    case OperandType::Byte: wide ? MoveByteToWord(name, "PP0") : MoveByteToByte(name, "PP0"); break;
    case OperandType::Word: wide ? MoveWordToWord(name, "PP0") : MoveByteToByte(name, "PP0"); break;
    case OperandType::Bit: wide ? MoveBitToWord(name, bit, "PP0") : MoveBitToByte(name, bit, "PP0"); break;
    case OperandType::Wreg: wide ? StoreWToWord("PP0") : StoreWToByte("PP0"); break;
    default: return !serial::RefuseKind(CurrentOperand.Type, "SHIFTOUT", true);
  }
  return true;
}

bool ShiftoutItem() {
  SkipSpaces();
  if (serial::StrItemFollows()) {
    if (RefuseStr12()) return false;
    GetToken();
    serial::StrItem item;
    if (!serial::ReadStrItem(item, "Must be a BYTE array variable for STR directive")) return false;
    EmitStrOutputLoop(item.array, "Sh@ot8", "PP0", OperandType::Byte, item.length);
    return true;
  }
  int count = 8;
  if (!LoadShiftoutValue(count)) return false;
  CallShift(false, count);
  return true;
}

void CompileShiftList(bool (*item)()) {
  if (!serial::Expect('[', ErrorKind::OpenBracketMissing)) return;
  for (;;) {
    if (!item()) return;
    if (serial::NextListItem() != serial::ListStep::Next) return;
  }
}

}  // namespace

void CompileShiftin() {
  if (ReadShiftHead(kShiftinModes, true)) CompileShiftList(ShiftinItem);
}

void CompileShiftout() {
  if (ReadShiftHead(kShiftoutModes, false)) CompileShiftList(ShiftoutItem);
}

void CompileShiftinFunction(int dest_kind, const std::string& dest_name, int dest_bit) {
  const int type_at_entry = CurrentOperand.Type;
  if (serial::RefuseKind(dest_kind, "SHIFTIN", true)) return;
  if (!ReadShiftHead(kShiftinModes, true)) return;
  if (SkipSpaces() == '[') ++ScanPosition;
  int count = 8;
  if (!ReadShiftCount(count)) return;
  CallShift(true, count);
  if (SkipSpaces() == ']') ++ScanPosition;
  functions::StoreResult(dest_kind, dest_name, dest_bit, "PP0", count > 8);
  CurrentOperand.Type = type_at_entry;
}
