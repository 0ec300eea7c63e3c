// OWIN (OREAD) and OWOUT (OWRITE): bytes or single bits read from and
// written to the devices on a one-wire bus, with the bus resets the mode (or
// a no-device label) asks for before and after the data.
#include "compiler/statements/one_wire.h"

#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/statements/serial_operands.h"
#include "compiler/statements/str_loops.h"

using std::string;

namespace {

struct OneWireStatement {
  const char* name;             // OREAD or OWRITE, for the messages
  const char* reset_before;     // the call texts, as each statement writes them
  const char* reset_before_label;
  const char* reset_after;
};

constexpr OneWireStatement kOwin{"OREAD", "Ow@rst2", "Ow@rst2", "Ow@rst1"};
constexpr OneWireStatement kOwout{"OWRITE", "Ow@rst2", "ow@rst2", "ow@rst1"};

// The head both statements share: pin, mode, the optional no-device label
// with the reset before the data, and the '['. False after an error.
bool ReadHead(const OneWireStatement& s, int& mode, string& label) {
  DeclareOneWireWork();
  EchoSourceLine();
  if (!serial::LoadPin(serial::PinSlot::First) || !serial::Expect(',', ErrorKind::CommaMissing)) return false;
  mode = LoadOneWireMode(s.name);
  if (mode < 0 || !serial::Expect(',', ErrorKind::CommaMissing)) return false;
  SkipSpaces();
  PeekToken();
  if (!Token.empty()) {
    GetToken();
    label = Token;
    if (FindLabel(0, label) != 1) {
      ReportError(ErrorKind::Syntax);
      return false;
    }
    OneWireReset(&LibraryRequestFlagSet::ow_rst2, s.reset_before_label, label);
    if (!serial::Expect(',', ErrorKind::CommaMissing)) return false;
  } else if ((mode & 1) != 0) {
    OneWireReset(&LibraryRequestFlagSet::ow_rst2, s.reset_before, label);
  }
  return serial::Expect('[', ErrorKind::OpenBracketMissing);
}

bool ResetsAfter(int mode, const string& label) { return !label.empty() || (mode & 2) != 0; }

void ResetAfter(const OneWireStatement& s, int mode, const string& label) {
  if (ResetsAfter(mode, label)) OneWireReset(&LibraryRequestFlagSet::ow_rst1, s.reset_after, label);
}

// What the routines take from one item to the next and the reset after the
// data: the pin and the mode (bit 1 asks for the reset, bit 2 moves single
// bits). A value worked out, or an element's index worked out, may call a
// routine that uses the same bytes (the comparison under MIN and MAX writes
// GPR).
Held PinAndMode() { return Held{}.Add(serial::PinBytes(serial::PinSlot::First)).Add({"GPR"}); }

// STR array[\length] after its word; refused on the 12-bit core.
bool ReadOneWireStr(serial::StrItem& item) {
  if (DeviceInfo.Core == 12) {
    ReportError(ErrorKind::Message, "STR modifier not supported with 12-bit devices");
    return false;
  }
  GetToken();
  return serial::ReadStrItem(item, "Must be a BYTE array variable for STR directive");
}

}  // namespace

void DeclareOneWireWork() {
  DeclareSystemVariable("GEN");
  if (DeviceInfo.Core == 18) DeclareSystemVariable("GENL");
  for (const char* name : {"GENH", "PP0", "PP0H", "PP1", "PP1H", "GPR"}) DeclareSystemVariable(name);
}

int LoadOneWireMode(const string& statement) {
  const string lower = statement == "OREAD" ? "Expressions" : "expressions";
  if (ValueIsExpression()) {
    ReportError(ErrorKind::Message, lower + " not supported for " + statement + " mode");
    return -1;
  }
  GetOperandToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return -1;
  }
  ResolveOperand(1, Token);
  if (ErrorOnLine) return -1;
  if (CurrentOperand.Type != OperandType::Number) {
    ReportError(ErrorKind::Message, "Must be a constant declaration for " + statement + " mode");
    return -1;
  }
  const int mode = ResolvedRangeConstant(Token);
  // Bit 0 resets before, bit 1 after, bit 2 moves single bits; nothing else.
  if (mode < 0 || mode > 7) {
    ReportError(ErrorKind::Message, statement + " mode must be 0 to 7");
    return -1;
  }
  // Through W: the reset before the data takes the mode in W, also 0.
  LoadConstToW(std::to_string(mode));
  StoreWToByte("GPR");
  return mode;
}

void OneWireReset(uint8_t LibraryRequestFlagSet::*flag, const string& routine, const string& label) {
  LibraryRequestFlags.*flag = 1;
  if (!label.empty()) LibraryRequestFlags.ow_fin = 1;
  EmitCallLabel(routine);
  if (!label.empty()) serial::JumpOnCarryClear(label);
}

void CompileOwin() {
  int mode = 0;
  string label;
  if (!ReadHead(kOwin, mode, label)) return;
  LibraryRequestFlags.ow_in = 1;
  const serial::ReceivedByte byte{DeviceInfo.Core != 12, "PP1"};
  for (;;) {
    SkipSpaces();
    if (serial::StrItemFollows()) {
      serial::StrItem item;
      if (!ReadOneWireStr(item)) return;
      EmitStrInputLoop(item.array, "Ow@in", "PP1", 0, "NONE", 0, "NONE", item.length);
    } else {
      const bool more = serial::ItemFollows() || ResetsAfter(mode, label);
      EmitCallLabel("Ow@in");
      if (!serial::StoreReceivedItem(byte, kOwin.name, more ? PinAndMode() : Held{})) return;
    }
    const serial::ListStep step = serial::NextListItem();
    if (step == serial::ListStep::Failed) return;
    if (step == serial::ListStep::End) break;
  }
  ResetAfter(kOwin, mode, label);
}

void CompileOwout() {
  int mode = 0;
  string label;
  if (!ReadHead(kOwout, mode, label)) return;
  for (;;) {
    SkipSpaces();
    if (serial::StrItemFollows()) {
      serial::StrItem item;
      if (!ReadOneWireStr(item)) return;
      LibraryRequestFlags.ow_out = 1;
      EmitStrOutputLoop(item.array, "ow@out", "WREG", OperandType::Wreg, item.length);
    } else {
      if (!serial::LoadByteValueToW(kOwout.name, PinAndMode())) return;
      LibraryRequestFlags.ow_out = 1;
      EmitCallLabel("ow@out");
    }
    const serial::ListStep step = serial::NextListItem();
    if (step == serial::ListStep::Failed) return;
    if (step == serial::ListStep::End) break;
  }
  ResetAfter(kOwout, mode, label);
}
