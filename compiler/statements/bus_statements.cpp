// BUSIN and BUSOUT on the software I2C bus, HBUSIN and HBUSOUT through the
// MSSP module, and the BUSIN and HBUSIN functions. One transfer is one call
// of a bus routine per byte: the control byte, the address bytes, then the
// data, its last byte through the routine that ends the transfer.
#include <string>
#include <vector>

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
#include "compiler/emit/held_values.h"
#include "compiler/statements/functions.h"
#include "compiler/statements/serial_operands.h"
#include "compiler/statements/str_loops.h"

using std::string;

void CompileBusinFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileHbusinFunction(int dest_kind, const std::string& dest_name, int dest_bit);

namespace {

using Flag = uint8_t LibraryRequestFlagSet::*;

// The routines of one bus, as the generated code calls them.
struct Bus {
  bool hardware;
  const char* in_word;   // BUSIN or HBUSIN, for the messages
  const char* out_word;  // BUSOUT or HBUSOUT
  const char* out;       // control, address and data bytes
  const char* out_last;  // the last byte written
  const char* out_raw;   // a byte alone
  const char* in;        // a byte read and acknowledged
  const char* in_last;   // the last byte read
  const char* in_list;   // STR selector of the last item
  const char* in_raw_loop;
  const char* in_raw;    // the function's raw read
  const char* ack;
  const char* stop;
  Flag in_flag, in_raw_flag, out_flag, out_raw_flag;
};

using F = LibraryRequestFlagSet;
constexpr Bus kSoftwareBus{false,    "BUSIN",    "BUSOUT",  "Busout",  "Busout2",     "Busoutb",   "Busin",
                           "Busin2", "Businl",   "Businb",  "businb",  "bus@ack",     "bus@stp",   &F::busin2,
                           &F::businb, &F::busout2, &F::busoutb};
constexpr Bus kHardwareBus{true,      "HBUSIN",    "HBUSOUT", "HBusout", "HBusout2",     "HBusoutb",   "HBusin",
                           "HBusin2", "HBusinl",   "HBusinb", "Hbusinb", "Hbus@ack",     "Hbus@stp",   &F::hbusin2,
                           &F::hbusinb, &F::hbusout2, &F::hbusoutb};

void DeclareBusWork(const Bus& bus) {
  for (const char* name : {"BPF", "GPR", "PP1"}) DeclareSystemVariable(name);
  if (!bus.hardware) DeclareSystemVariable("PP1H");
  DeclareSystemVariable("PP3");
  DeclareSystemVariable("PP4");
  if (bus.hardware) LibraryRequestFlags.MsspStartup = 1;
}

void DeclareExpressionWord() {
  DeclareSystemVariable("PP7");
  DeclareSystemVariable("PP7H");
}

// The statements test the MSSP module before anything else.
bool HasMasterMssp() {
  if (DeviceInfo.MsspType == 0) {
    ReportError(ErrorKind::Message, "JEX Device does not contain an MSSP module");
    return false;
  }
  if (DeviceInfo.MsspType == 1) {
    ReportError(ErrorKind::Message, "JEX Device only allows I2C Slave mode");
    return false;
  }
  return true;
}

// A read byte is in W on the 14- and 16-bit cores, in PP1 on the 12-bit core.
serial::ReceivedByte ReadByte() { return {DeviceInfo.Core != 12, "PP1"}; }

void SendW(const string& routine) { EmitCallLabel(routine); }

// The routine keeps the control byte in GPR, and the transfer's state in
// BPF, until the next byte starts the transfer: the value worked out
// meanwhile (the address, or the first item where there is none) may call
// a routine that uses them (the comparison under MIN, MAX and LOOKDOWNL),
// and they are kept aside while it is. The 12-bit core's comparison keeps
// its work in PP4.
std::vector<string> HeldControl() {
  if (DeviceInfo.Core == 12) return {};
  return {"GPR", "BPF"};
}

// A constant alone, signed or not, at the scan position: read, and its
// bytes sent (the last through `last`) by the width it is written in, as a
// DATA item takes them: -6 is the byte 250, -300 and SYMBOL K = 0 - 300 the
// word 65236, high byte first. False, nothing read, for any other value.
bool SendLoneConstant(const Bus& bus, const string& last) {
  const int start = ScanPosition;
  GetOperandToken();
  const string word = Token;
  if (!word.empty()) ResolveOperand(0, word);
  if (word.empty() || CurrentOperand.Type != OperandType::Number) {
    ScanPosition = start;
    return false;
  }
  const LoneConstant c = ResolvedLoneConstant(word);
  if (c.TwoBytes()) {
    LoadConstToW(std::to_string(c.value >> 8));
    SendW(bus.out);
  }
  LoadConstToW(std::to_string(c.value & 255));
  SendW(last);
  return true;
}

// A value as one byte, or as two, high byte first: a constant written as a
// word, a word variable or an expression. Its last byte goes through `last`.
bool SendValue(const Bus& bus, const string& last, bool w_allowed, const std::vector<string>& kept = {}) {
  if (!serial::ValueFollows()) return false;
  const int start = ScanPosition;
  if (!ValueIsExpression() && SendLoneConstant(bus, last)) return true;
  if (ValueIsExpression()) {
    DeclareExpressionWord();
    CompileExpressionKeeping(OperandType::Word, "PP7", kept);
    if (ErrorOnLine) return false;
    LoadByteToW("PP7H");
    SendW(bus.out);
    LoadByteToW("PP7");
    SendW(last);
    return true;
  }
  functions::Argument a;
  if (!functions::ReadArgument(a, true) || ErrorOnLine || serial::RefuseKind(a.kind, bus.out_word, w_allowed)) return false;
  if (a.kind == OperandType::Word) {
    LoadByteToW(a.name + "H");
    SendW(bus.out);
  }
  if (a.kind != OperandType::ByteArray || !functions::ElementToWKeeping(start, kept)) functions::ArgumentToW(a);
  SendW(last);
  return ErrorOnLine == 0;
}

// The address after the control byte.
bool SendAddress(const Bus& bus) { return SendValue(bus, bus.out, false, HeldControl()); }

// The control byte with its ',', then the optional address with its ','.
bool SendControlAndAddress(const Bus& bus, bool address_required) {
  if (!serial::LoadByteValueToW(bus.out_word)) return false;
  SendW(bus.out);
  if (!serial::Expect(',', ErrorKind::CommaMissing)) return false;
  if (!address_required && SkipSpaces() == '[') return true;
  SkipSpaces();
  if (!SendAddress(bus)) return false;
  return address_required || serial::Expect(',', ErrorKind::CommaMissing);
}

// The list's ']' follows the item that ends at the position (blanks skipped).
bool EndsList(int position) {
  while (position < LineLength && (LineChar(position) == ' ' || LineChar(position) == '\t')) ++position;
  return LineChar(position) == ']';
}

bool ReadStr(const string& message, serial::StrItem& item) {
  GetToken();  // STR
  return serial::ReadStrItem(item, message);
}

bool RefuseStr12() {
  if (DeviceInfo.Core != 12) return false;
  ReportError(ErrorKind::Message, "STR modifier not supported with 12-bit core devices");
  return true;
}

// ---- reads

bool BusinItem(const Bus& bus) {
  SkipSpaces();
  if (serial::StrItemFollows()) {
    serial::StrItem item;
    if (!ReadStr("Must be a BYTE ARRAY variable for STR directive", item)) return false;
    EmitStrInputLoop(item.array, EndsList(ScanPosition) ? bus.in_list : bus.in, "PP1", 0, "NONE", 0, "NONE",
                     item.length);
    return true;
  }
  if (!serial::ValueFollows()) return false;
  if (CountOperands() != 1) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  const string& last = EndsList(ExpressionEnd) ? bus.in_last : bus.in;
  GetOperandToken();
  const string word = Token;
  if (word.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  ResolveOperand(1, word);
  if (ErrorOnLine || serial::RefuseKind(CurrentOperand.Type, bus.in_word, true)) return false;
  const int kind = CurrentOperand.Type;
  const string name = CurrentOperand.AsmName;
  if (kind == OperandType::Word) {
    EmitCallLabel(bus.in);
    serial::StoreReceivedInto(ReadByte(), OperandType::Byte, name + "H", 0);
    EmitCallLabel(last);
    serial::StoreReceivedInto(ReadByte(), OperandType::Byte, name, 0);
    return true;
  }
  EmitCallLabel(last);
  if (kind == OperandType::ByteArray) {
    StoreArrayElement(OperandType::Byte, "PP1", 0);
    return ErrorOnLine == 0;
  }
  serial::StoreReceivedInto(ReadByte(), kind, name, CurrentOperand.Attribute);
  return true;
}

void CompileBusinStatement(const Bus& bus) {
  EchoSourceLine();
  DeclareBusWork(bus);
  LibraryRequestFlags.*bus.in_flag = 1;
  if (serial::StrItemFollows()) {
    LibraryRequestFlags.*bus.in_raw_flag = 1;
    serial::StrItem item;
    if (!ReadStr("Must be a BYTE ARRAY variable for STR directive", item)) return;
    EmitStrInputLoop(item.array, bus.in_raw_loop, "PP1", 0, "NONE", 0, "NONE", item.length);
    return;
  }
  if (!SendControlAndAddress(bus, false) || !serial::Expect('[', ErrorKind::OpenBracketMissing)) return;
  for (;;) {
    if (!BusinItem(bus)) return;
    if (serial::NextListItem() != serial::ListStep::Next) return;
  }
}

// The byte just read into the function's destination; an array element or
// W takes it in W.
void StoreFunctionByte(int kind, const string& name, int bit, bool from_w) {
  if (kind == OperandType::ByteArray || kind == OperandType::Wreg) {
    if (!from_w) LoadByteToW("PP1");
    return;
  }
  serial::StoreReceivedInto({from_w, "PP1"}, kind, name, bit);
}

void CompileBusinAsFunction(const Bus& bus, int kind, const string& name, int bit) {
  const int type_at_entry = CurrentOperand.Type;
  if (serial::RefuseKind(kind, bus.in_word, true)) return;
  EchoSourceLine();
  DeclareBusWork(bus);
  LibraryRequestFlags.*bus.in_flag = 1;
  const bool parenthesis = bus.hardware && SkipSpaces() == '(';
  if (parenthesis) ++ScanPosition;
  const bool word = kind == OperandType::Word || kind == OperandType::WordArray;
  const bool w_core = DeviceInfo.Core != 12;
  if (!FunctionArgumentAt(ScanPosition)) {
    LibraryRequestFlags.*bus.in_raw_flag = 1;
    EmitCallLabel(bus.in_raw);
    if (word) {
      StoreFunctionByte(OperandType::Byte, name + "H", 0, w_core);
      EmitCallLabel(bus.ack);
      EmitCallLabel(bus.in_raw);
      StoreFunctionByte(OperandType::Byte, name, 0, w_core);
    } else {
      StoreFunctionByte(kind, name, bit, w_core);
    }
    if (parenthesis && !serial::Expect(')', ErrorKind::Syntax)) return;
  } else {
    if (!SendControlAndAddress(bus, true)) return;
    // The closing parenthesis too, so that an expression goes on after it.
    if (parenthesis && !serial::Expect(')', ErrorKind::Syntax)) return;
    // The hardware routines leave the byte in W on every core.
    const bool from_w = w_core || bus.hardware;
    if (word) {
      EmitCallLabel(bus.in);
      StoreFunctionByte(OperandType::Byte, name + "H", 0, from_w);
      EmitCallLabel(bus.in_last);
      StoreFunctionByte(OperandType::Byte, name, 0, from_w);
    } else {
      EmitCallLabel(bus.in_last);
      StoreFunctionByte(kind, name, bit, from_w);
    }
  }
  SkipSpaces();
  CurrentOperand.Type = type_at_entry;
}

// ---- writes

// "text": the characters as written, the last one of the list's last item
// through the ending routine.
void SendText(const Bus& bus) {
  int end = ScanPosition + 1;
  while (end < LineLength && LineChar(end) != '"') ++end;
  const bool last_item = EndsList(end + 1);
  for (int p = ScanPosition + 1; p < end; ++p) {
    EmitMovlw("'" + serial::QuotedCharacter(OriginalChar(p)) + "'");
    SendW(last_item && p == end - 1 ? bus.out_last : bus.out);
  }
  ScanPosition = end < LineLength ? end + 1 : end;
}

// `first`: the item follows the control byte without an address.
bool BusoutItem(const Bus& bus, bool first) {
  const int c = SkipSpaces();
  if (serial::StrItemFollows()) {
    if (RefuseStr12()) return false;
    serial::StrItem item;
    if (!ReadStr("Must be a BYTE array variable for STR directive", item)) return false;
    EmitStrOutputLoop(item.array, bus.out, "WREG", OperandType::Wreg, item.length);
    if (EndsList(ScanPosition)) EmitCallLabel(bus.stop);
    return true;
  }
  if (c == '"') {
    SendText(bus);
    return true;
  }
  if (!serial::ValueFollows()) return false;
  CountOperands();
  return SendValue(bus, EndsList(ExpressionEnd) ? bus.out_last : bus.out, true,
                   first ? HeldControl() : std::vector<string>{});
}

void CompileBusoutStatement(const Bus& bus) {
  EchoSourceLine();
  DeclareBusWork(bus);
  LibraryRequestFlags.*bus.out_flag = 1;
  if (serial::StrItemFollows()) {
    if (RefuseStr12()) return;
    LibraryRequestFlags.*bus.out_raw_flag = 1;
    serial::StrItem item;
    if (!ReadStr("Must be a BYTE array variable for STR directive", item)) return;
    EmitStrOutputLoop(item.array, bus.out_raw, "WREG", OperandType::Wreg, item.length);
    return;
  }
  // The first value (in parentheses too: the operand readers see through
  // them).
  if (!serial::ValueFollows()) return;
  if (!serial::LoadByteValueToW(bus.out_word)) return;
  if (SkipSpaces() != ',') {
    LibraryRequestFlags.*bus.out_raw_flag = 1;
    SendW(bus.out_raw);
    return;
  }
  SendW(bus.out);
  ++ScanPosition;
  const bool address = SkipSpaces() != '[';
  if (address) {
    if (!SendAddress(bus) || !serial::Expect(',', ErrorKind::CommaMissing)) return;
  }
  if (!serial::Expect('[', ErrorKind::OpenBracketMissing)) return;
  for (bool first = !address;; first = false) {
    if (!BusoutItem(bus, first)) return;
    if (serial::NextListItem() != serial::ListStep::Next) return;
  }
}

}  // namespace

void CompileBusin() { CompileBusinStatement(kSoftwareBus); }
void CompileBusout() { CompileBusoutStatement(kSoftwareBus); }

void CompileHbusin() {
  if (HasMasterMssp()) CompileBusinStatement(kHardwareBus);
}

void CompileHbusout() {
  if (HasMasterMssp()) CompileBusoutStatement(kHardwareBus);
}

void CompileBusinFunction(int dest_kind, const std::string& dest_name, int dest_bit) {
  CompileBusinAsFunction(kSoftwareBus, dest_kind, dest_name, dest_bit);
}

void CompileHbusinFunction(int dest_kind, const std::string& dest_name, int dest_bit) {
  CompileBusinAsFunction(kHardwareBus, dest_kind, dest_name, dest_bit);
}
