// The input functions: PEEK, OREAD, CREAD, EREAD, ADIN (also a statement),
// RSIN, HRSIN and INKEY. They read a register, a one-wire device, program
// memory, the data EEPROM, the A/D converter, a serial line or the keypad.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/statements/functions.h"
#include "compiler/statements/one_wire.h"
#include "compiler/statements/serial_input.h"
#include "compiler/statements/serial_operands.h"

using std::string;
using namespace functions;

namespace {

// True when ',' and then '{' follow (blanks skipped); the scan position is
// then past the '{', else where it was.
bool OpenBracedOption() {
  const int start = ScanPosition;
  if (SkipSpaces() == ',') {
    ++ScanPosition;
    if (SkipSpaces() == '{') {
      ++ScanPosition;
      return true;
    }
  }
  ScanPosition = start;
  return false;
}

bool CloseBrace() {
  if (SkipSpaces() != '}') {
    ReportError(ErrorKind::CloseBraceMissing);
    return false;
  }
  ++ScanPosition;
  return true;
}

// A label operand, looked up with a report; false when it is empty.
bool ReadLabel(string& label) {
  GetOperandToken();
  label = Token;
  if (label.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  FindLabel(1, label);
  return true;
}

}  // namespace

void CompilePeekFunction(int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  GetOperandToken();
  if (Token.empty()) return ReportError(ErrorKind::Syntax);
  ResolveOperand(1, Token);
  const string source = CurrentOperand.AsmName;
  switch (k) {
    case OperandType::Byte:
    case OperandType::ByteArray: MoveByteToByte(source, n); break;
    case OperandType::Word:
    case OperandType::WordArray: MoveByteToWord(source, n); break;
    case OperandType::Bit: MoveByteToBit(source, n, b); break;
    case OperandType::Wreg: LoadByteToW(source); break;
    default: break;
  }
  SkipSpaces();
  CurrentOperand.Type = type_at_entry;
}

void CompileEreadFunction(int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  if (DeviceInfo.EepromSize == 0) return ReportError(ErrorKind::Message, "No Eeprom Memory on this Device");
  LibraryRequestFlags.ee_rd = 1;
  const bool word_path = DeviceInfo.Core == 18 && FindVariable(0, string("EEADRH"));
  // The routine takes the address into EEADR (on the 16-bit core with
  // EEADRH, whose byte entry clears it, into both).
  if (word_path) {
    NoteChangedRegisters({"EEADR", "EEADRH"});
  } else {
    NoteChangedRegisters({"EEADR"});
  }
  PeekToken();
  const string word = Token;
  if (!word.empty() && !IsReservedWord(word) && CompileBuiltinFunction(word, OperandType::Wreg, "WREG", 0)) {
    // the address is in W
  } else {
    Argument a;
    if (!ReadArgument(a, true)) return;
    if (!a.expression && a.kind == OperandType::Label) {
      return ReportError(ErrorKind::Message, "Label names not supported as EREAD address");
    }
    const bool word_address =
        word_path && !a.expression &&
        ((a.kind == OperandType::Number && (ConstantValue(a.name) & 0xFFFF) >= 255) || a.kind == OperandType::Word);
    if (word_path && a.expression) {
      CompileExpression(OperandType::Word, "EEADR", 0);
    } else if (word_address) {
      ArgumentToWord(a, "EEADR");
    } else if (a.kind == OperandType::Number && !a.expression) {
      LoadConstToW(std::to_string(ConstantValue(a.name) & 0xFF));
    } else {
      ArgumentToW(a);
    }
  }
  EmitCallLabel(word_path ? "Ee_rd@w" : "Ee_rd");
  SkipSpaces();
  if (k == OperandType::Word || k == OperandType::WordArray) {
    // A word is read high byte first, from the address and the next one.
    StoreWToByte(n + "H");
    EmitIncfW("EEADR");
    EmitCallLabel("EE_RD");
    StoreWToByte(n);
  } else {
    StoreByteFromW(k, n, b);
  }
  CurrentOperand.Type = type_at_entry;
}

void CompileCreadFunction(int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  const bool core16 = DeviceInfo.Core == 18;
  if (!core16 && DeviceInfo.FlashCapable == 0) {
    return ReportError(ErrorKind::Message, "Device not compatible with CREAD");
  }
  LibraryRequestFlags.c_read = 1;
  const string address = core16 ? "TBLPTRL" : "EEADR";
  // The address goes into the memory's address registers; on the 14-bit
  // core the read fills EEDATH with the program word's high part.
  if (core16) {
    NoteTablePointerChanged();
  } else {
    NoteChangedRegisters({"EEADR", "EEADRH", "EEDATH"});
  }
  PeekToken();
  const string word = Token;
  // The 16-bit core's pointer has no H byte of its own name: the address
  // is built in PP0:PP0H and moved into TBLPTRL and TBLPTRH.
  const string target = core16 ? "PP0" : address;
  if (core16) DeclareWork({"PP0", "PP0H"});
  if (word.empty() || IsReservedWord(word) || !CompileBuiltinFunction(word, OperandType::Word, target, 0)) {
    Argument a;
    if (!ReadArgument(a, true)) return;
    if (!a.expression && a.kind == OperandType::Label) {
      LoadAddress16(a.name, target);
    } else {
      ArgumentToWord(a, target);
    }
  }
  if (core16) {
    MoveByteToByte("PP0H", "TBLPTRH");
    MoveByteToByte("PP0", "TBLPTRL");
  }
  EmitCallLabel("c@read");
  SkipSpaces();
  switch (k) {
    case OperandType::Byte: StoreWToByte(n); break;
    case OperandType::Bit: StoreWToBit(n, b); break;
    case OperandType::Word:
    case OperandType::WordArray:
      if (core16) {
        // The 16-bit core's program memory holds a byte at each address:
        // CREAD gives that byte wherever it stands, a word's high byte clear.
        StoreWToByte(n);
        EmitClrf(n + "H");
      } else {
        StoreWToWordCopyHigh("EEDAT", n);
      }
      break;
    default: break;
  }
  CurrentOperand.Type = type_at_entry;
}

void CompileAdin(int as_function, int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  DeclareWork({"PP0", "PP0H", "PP3", "PP7", "PP7H"});
  EchoSourceLine();
  if (DeviceInfo.HasAdc == 0) return ReportError(ErrorKind::Message, "No A/D Converter on this Device");
  if (ADIN_RES == 0) ADIN_RES = DeviceInfo.AdcResolution;
  LibraryRequestFlags.rd_ad = 1;
  Argument channel;
  if (!ReadArgument(channel, true)) return;
  ArgumentToW(channel);
  EmitCallLabel("rd@ad");
  int kind = k, bit = b;
  string name = n, element_word;
  if (!as_function) {
    if (SkipSpaces() != ',') return ReportError(ErrorKind::CommaMissing);
    ++ScanPosition;
    SkipSpaces();
    GetOperandToken();
    if (Token.empty()) return ReportError(ErrorKind::Syntax);
    ResolveOperand(1, Token);
    kind = CurrentOperand.Type, name = CurrentOperand.AsmName, bit = CurrentOperand.Attribute;
  }
  SkipSpaces();
  if (kind == OperandType::Word || kind == OperandType::WordArray) {
    ADIN_RES < 9 ? StoreWToWord(name) : StoreWToWordCopyHigh("PP7", name);
  } else if (kind == OperandType::ByteArray) {
    if (!as_function) {
      StoreWToByte("PP7");
      StoreArrayElement(OperandType::Byte, "PP7", 0);
    }
  } else {
    StoreByteFromW(kind, name, bit);
  }
  CurrentOperand.Type = type_at_entry;
}

namespace {

void CompileRsinByCore(bool core12, int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  DeclareWork({"PP0", "PP0H", "PP1", "PP1H"});
  EchoSourceLine();
  string label;
  if (OpenBracedOption()) {
    DeclareRsinTimeout();
    if (!ReadLabel(label) || !CloseBrace()) return;
  }
  EmitRsinReceive(label, false);
  SkipSpaces();
  core12 ? StoreResult(k, n, b, "PP1", false) : StoreByteFromW(k, n, b);
  CurrentOperand.Type = type_at_entry;
}

}  // namespace

void CompileRsinFunction(int k, const string& n, int b) { CompileRsinByCore(false, k, n, b); }
void CompileRsinFunction12(int k, const string& n, int b) { CompileRsinByCore(true, k, n, b); }

void CompileHrsinFunction(int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  if (DeviceInfo.HasUart == 0) return ReportError(ErrorKind::Message, "Device does not contain a USART");
  DeclareWork({"PP0", "PP0H", "PP1", "PP1H"});
  EchoSourceLine();
  HrsinOptions options;
  if (OpenBracedOption() && !ReadHrsinOptions(options)) return;
  EmitHrsinReceive(options);
  SkipSpaces();
  StoreByteFromW(k, n, b);
  CurrentOperand.Type = type_at_entry;
}

void CompileInkeyFunction(int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  if (DeviceInfo.PortCount < 2) {
    return ReportError(ErrorKind::Message, "Not Enough pins for a KEYPAD on this device");
  }
  const bool core12 = DeviceInfo.Core == 12;
  DeclareWork({core12 ? "PP0" : "PP7"});
  LibraryRequestFlags.inkey = 1;
  EmitCallLabel("Inkey");
  SkipSpaces();
  core12 ? StoreResult(k, n, b, "PP0", false) : StoreByteFromW(k, n, b);
  CurrentOperand.Type = type_at_entry;
}

void CompileOreadFunction(int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  DeclareOneWireWork();
  EchoSourceLine();
  if (k == OperandType::WordArray) return ReportError(ErrorKind::ArrayNotSupported, "OREAD");
  if (!serial::LoadPin(serial::PinSlot::First)) return;
  if (SkipSpaces() != ',') return ReportError(ErrorKind::CommaMissing);
  ++ScanPosition;
  const int mode = LoadOneWireMode("OREAD");
  if (mode < 0) return;
  string label;
  bool comma = false;  // a ',' with nothing after it: no reset before the read
  if (SkipSpaces() == ',') {
    // A ',' followed by anything but a label belongs to the list the read
    // stands in (`EWRITE 24, [OREAD PORTB.1, 0, 5]`): it is left there.
    const int at_comma = ScanPosition;
    ++ScanPosition;
    if (SkipSpaces() == 0) {
      comma = true;
    } else {
      PeekToken();
      if (!Token.empty() && FindLabel(0, Token) == 1) {
        comma = true;
        GetOperandToken();
        label = Token;
      } else {
        ScanPosition = at_comma;
      }
    }
  }
  if (!label.empty() || (!comma && (mode & 1) != 0)) {
    OneWireReset(&LibraryRequestFlagSet::ow_rst2, "Ow@rst2", label);
  }
  LibraryRequestFlags.ow_in = 1;
  EmitCallLabel("Ow@in");
  SkipSpaces();
  StoreResult(k, n, b, "PP1", false);
  if (!label.empty() || (mode & 2) != 0) {
    OneWireReset(&LibraryRequestFlagSet::ow_rst1, "Ow@rst1", label);
  }
  CurrentOperand.Type = type_at_entry;
}
