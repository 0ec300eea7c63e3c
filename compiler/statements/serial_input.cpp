// RSIN (DEBUGIN) from the software serial input pin, HRSIN from the
// hardware serial port, and the STR statement that fills a byte array.
#include "compiler/statements/serial_input.h"

#include <functional>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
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

namespace {

void Declare(std::initializer_list<const char*> names) {
  for (const char* name : names) DeclareSystemVariable(name);
}

// The items of RSIN and HRSIN: STR arrays, WAIT texts and variables, until
// the end of the statement. `str_routine` is the routine the STR loop calls.
struct ReceiveList {
  const char* statement;
  // Emits one receive together with the jumps its options need. Variables and WAIT characters go
  // through it, while an STR item is given str_routine and the two labels instead.
  std::function<void()> receive;
  // Holds the register that has the received byte and whether W has it too. An array element is
  // stored from the register, whatever in_w says.
  serial::ReceivedByte byte;
  string str_routine;
  string str_source;
  // Empty means that no time-out was given, and the STR loop then gets the flag 0 with the name
  // NONE. parity_label works the same way.
  string timeout_label;
  string parity_label;
  Held held;  // what the receive routine takes from one item to the next
};

// Compiles one item and leaves the scan position behind it, so that the caller can look at the
// separator. False means that an error was reported and the rest of the list must not be compiled.
bool ReceiveItem(const ReceiveList& list) {
  SkipSpaces();
  if (serial::StrItemFollows()) {
    if (DeviceInfo.Core == 12) {
      ReportError(ErrorKind::Not12Bit, "MODIFIER STR");
      return false;
    }
    // StrItemFollows has only peeked at the word STR, so it is consumed here before the array name
    // is read.
    GetToken();
    serial::StrItem item;
    if (!serial::ReadStrItem(item, "Must be a BYTE ARRAY variable for STR directive")) return false;
    const bool timed = !list.timeout_label.empty(), parity = !list.parity_label.empty();
    EmitStrInputLoop(item.array, list.str_routine, list.str_source, timed ? 1 : 0,
                     timed ? list.timeout_label : "NONE", parity ? 1 : 0, parity ? list.parity_label : "NONE",
                     item.length);
    return true;
  }
  if (SkipSpaces() == 'W') {
    PeekToken();
    if (Token == "WAIT") return serial::CompileWait(list.receive, list.byte.reg);
  }
  // An element's index is worked out after the byte came, while what the
  // next items' receives take waits.
  const bool more = serial::ItemFollows();
  list.receive();
  // After the last item nothing has to survive the index calculation, so an empty Held is passed
  // and no register is kept.
  return serial::StoreReceivedItem(list.byte, list.statement, more ? list.held : Held{});
}

// Items separated by commas up to the end of the statement; the scan
// position is left on the statement's end.
void CompileReceiveList(const ReceiveList& list) {
  for (;;) {
    if (!ReceiveItem(list)) return;
    const int c = SkipSpaces();
    // Steps over the separator before it is judged. A comma is thereby consumed, and the end of
    // the statement is given back after the loop.
    ++ScanPosition;
    if (c == ',') continue;
    if (IsEndOfStatement(c)) break;
    ReportError(ErrorKind::CommaMissing);
    return;
  }
  --ScanPosition;
}

// Unlike serial::ReadLabel, this looks the name up with 0 and tests the result itself, so that an
// unknown label gets the message about PARITY.
bool ReadParityLabel(string& label) {
  GetOperandToken();
  label = Token;
  if (label.empty() || FindLabel(0, label) != 1) {
    ReportError(ErrorKind::Message, "Must be a label for PARITY error to jump to");
    return false;
  }
  Declare({"PP4"});
  LibraryRequestFlags.hs_par = 1;
  return true;
}

// STR a = ... STR b[\n]: b from its element 0 into a from where the values
// before it end (without a length, up to a's end); the values after it go
// on behind it.
bool CopyArray(const string& dest, int dest_elements, int& position) {
  GetToken();
  serial::StrItem source;
  if (!serial::ReadStrItem(source, "Must be a BYTE ARRAY variable for STR directive")) return false;
  // With 10 destination elements of which 3 are filled, room is 7. STR b\4 copies 4 and moves
  // position to 7. STR b without a length asks for all 7 and is refused if b has fewer elements.
  const int room = dest_elements - position;
  const int length = source.length_given ? source.length : room;
  if (room < 1 || length > room) {
    ReportError(ErrorKind::Message, "Too many values for the length of the ARRAY");
    return false;
  }
  if (length > source.elements) {
    ReportError(ErrorKind::Message, "STR length must be 1 to the number of elements of the ARRAY");
    return false;
  }
  const string index = NewTempVariable(OperandType::Byte);
  // Behind earlier values the destination has an index of its own.
  const string dest_index = position > 0 ? NewTempVariable(OperandType::Byte) : index;
  // Set ahead of the loop label, so it runs once. Inside the loop it would send each byte to the
  // same element.
  if (position > 0) StoreConstToByte(std::to_string(position), dest_index);
  EmitClrf(index);
  EmitUniqueLabel();
  // Copied at once, because UniqueLabelName is shared and changes with the next unique label,
  // while the closing jump needs this one.
  const string head = UniqueLabelName;
  LoadArrayByte(source.array, index);
  // The byte is parked in PP7 because StoreArrayByte takes its source as a register name, and W is
  // needed for other work meanwhile.
  EmitMovwf("PP7");
  StoreArrayByte(dest, dest_index, "PP7");
  if (position > 0) EmitIncfF(dest_index);
  // Counts the source index up to length and goes back to head. With position 0 the same index
  // also serves the destination, so no separate increment is emitted for it.
  CloseElementLoop(index, length, head);
  // The releases must match the allocations above: two when the destination has its own index,
  // otherwise one.
  if (position > 0) ReleaseTempVariable();
  ReleaseTempVariable();
  position += length;
  return true;
}

// "text": one element per character; W keeps a repeated character.
bool CopyText(const string& dest, int elements, int& position) {
  ++ScanPosition;
  // A quote can't occur inside the text, so the first character differs from this start value and
  // is loaded into W.
  char previous = '"';
  while (ScanPosition < LineLength && LineChar(ScanPosition) != '"') {
    const char c = OriginalChar(ScanPosition);
    // For "AAB" at position 2 this emits a load for the first A and for B, but three stores, to
    // elements 2, 3 and 4.
    if (c != previous) EmitMovlw("'" + serial::QuotedCharacter(c) + "'");
    if (position >= elements) {
      ReportError(ErrorKind::Message, "Too many values for the length of the ARRAY");
      return false;
    }
    EmitMovwf(dest + "#" + std::to_string(position++));
    previous = c;
    ++ScanPosition;
  }
  if (ScanPosition >= LineLength) {
    ReportError(ErrorKind::Message, "End Quote Expected");
    return false;
  }
  ++ScanPosition;
  return true;
}

// The name of the next element, or "" (reported) past the array's end.
string NextElement(const string& dest, int elements, int& position) {
  if (position < elements) return dest + "#" + std::to_string(position++);
  ReportError(ErrorKind::Message, "Too many values for the length of the ARRAY");
  return string();
}

// One operand into the next element. A lone MIN, MAX, REV or DIG use (J MIN
// 2) is one operand too, worked out into the element.
bool CopyValue(const string& dest, int elements, int& position) {
  if (LoneWordOperatorUse()) {
    const string element = NextElement(dest, elements, position);
    if (element.empty()) return false;
    // The expression is compiled straight into the element, so its name has to be fetched before
    // the call.
    CompileExpression(OperandType::Byte, element, 0);
    return ErrorOnLine == 0;
  }
  GetOperandToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  // Kept aside because Token is shared scanner state, and the array case below has to put it back.
  const string word = Token;
  ResolveOperand(1, word);
  if (ErrorOnLine) return false;
  const string element = NextElement(dest, elements, position);
  if (element.empty()) return false;
  const string name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::Byte: MoveByteToByte(name, element); break;
    case OperandType::Word: MoveWordToByte(name, element); break;
    case OperandType::Bit: MoveBitToByte(name, CurrentOperand.Attribute, element); break;
    // A constant is stored by its low part, since an element holds one byte.
    case OperandType::Number: StoreConstToByte(ResolvedLoneConstant(word).low_text, element); break;
    case OperandType::Wreg: StoreWToByte(element); break;
    case OperandType::ByteArray:
      // LoadArrayElement gets no array name as an argument, so Token must hold it again before the
      // call.
      Token = word;
      LoadArrayElement(OperandType::Byte, element, 0);
      break;
    case OperandType::WordArray: ReportError(ErrorKind::Syntax); return false;
    default: return !serial::RefuseKind(CurrentOperand.Type, "STR", true);
  }
  return ErrorOnLine == 0;
}

}  // namespace

void DeclareRsinTimeout() {
  if (DeviceInfo.Core == 12) {
    Declare({"PP3", "PP3H"});
  } else {
    Declare({"GEN", "GENH"});
  }
}

// Sets the library flag along with each call, so the routine that the emitted call names is
// requested too.
void EmitRsinReceive(const string& timeout_label, bool capitalised) {
  if (timeout_label.empty()) {
    LibraryRequestFlags.rsin = 1;
    EmitCallLabel(capitalised ? "Rsin" : "rsin");
    return;
  }
  LibraryRequestFlags.rsin2 = 1;
  if (DeviceInfo.Core == 12) StoreConstToWord(std::to_string(RSIN_TIMEOUT), "PP3");
  EmitCallLabel(capitalised ? "Rsin2" : "rsin2");
  // Rsin2 reports through the carry: clear means that the time ran out, so this test must directly
  // follow the call, before other code changes STATUS.
  serial::JumpOnCarryClear(timeout_label);
}

bool ReadHrsinOptions(HrsinOptions& options) {
  functions::Argument first;
  if (!functions::ReadArgument(first, true) || ErrorOnLine) return false;
  // A label in first place can only be the parity label, because the time-out form starts with a
  // value. That value may be an expression, which is why it is read as an argument.
  if (!first.expression && first.kind == OperandType::Label) {
    options.parity_label = first.word;
    FindLabel(1, options.parity_label);
    Declare({"PP4"});
    LibraryRequestFlags.hs_par = 1;
  } else {
    Declare({"GEN", "GENH"});
    if (!first.expression && serial::RefuseKind(first.kind, "HRSIN", false)) return false;
    // The value is moved to GEN before the label is read. This code is emitted once, ahead of the
    // whole item list, so GEN has to last through the items that follow.
    functions::ArgumentToWord(first, "GEN");
    if (!serial::Expect(',', ErrorKind::CommaMissing)) return false;
    SkipSpaces();
    if (!serial::ReadLabel(options.timeout_label)) return false;
    if (SkipSpaces() == ',') {
      ++ScanPosition;
      SkipSpaces();
      if (!ReadParityLabel(options.parity_label)) return false;
    }
  }
  return serial::Expect('}', ErrorKind::CloseBraceMissing);
}

void EmitHrsinReceive(const HrsinOptions& options) {
  if (!options.timeout_label.empty()) {
    LibraryRequestFlags.hrsin2 = 1;
    EmitCallLabel("HRsin2");
    // The time-out jump comes before the parity test, so PP4 is not looked at when no byte
    // arrived.
    serial::JumpOnCarryClear(options.timeout_label);
  } else {
    LibraryRequestFlags.hrsin = 1;
    EmitCallLabel("HRsin");
  }
  if (!options.parity_label.empty()) EmitJumpOnBit(1, "PP4", 0, options.parity_label);
}

namespace {

// Reads the optional {label}, then the items. After the closing brace a comma is required, as in
// RSIN {Late}, A, B. Without braces the items start at once.
void CompileRsinFor(bool core12) {
  Declare({"PP0", "PP0H", "PP1", "PP1H"});
  EchoSourceLine();
  string label;
  if (SkipSpaces() == '{') {
    ++ScanPosition;
    if (!serial::ReadLabel(label) || !serial::Expect('}', ErrorKind::CloseBraceMissing)) return;
    DeclareRsinTimeout();
    if (!serial::Expect(',', ErrorKind::CommaMissing)) return;
  }
  // The byte is in PP1, and on cores other than the 12-bit one it is taken from W where possible.
  // The STR loop calls the routine by name without going through EmitRsinReceive, so the library
  // flag is also set here.
  ReceiveList list{"RSIN", [label] { EmitRsinReceive(label, true); }, {!core12, "PP1"}, label.empty() ? "Rsin" : "Rsin2",
                   "PP1", label, "", {}};
  (label.empty() ? LibraryRequestFlags.rsin : LibraryRequestFlags.rsin2) = 1;
  CompileReceiveList(list);
}

}  // namespace

// The two entry points differ in where the received byte is taken from: W for this one, PP1 for
// the 12-bit one.
void CompileRsin() { CompileRsinFor(false); }
void CompileRsin12() { CompileRsinFor(true); }

void CompileHrsin() {
  if (DeviceInfo.HasUart == 0) return ReportError(ErrorKind::Message, "Device does not contain a USART");
  Declare({"PP0", "PP0H", "PP1", "PP1H"});
  EchoSourceLine();
  HrsinOptions options;
  if (SkipSpaces() == '{') {
    ++ScanPosition;
    SkipSpaces();
    if (!ReadHrsinOptions(options) || !serial::Expect(',', ErrorKind::CommaMissing)) return;
  }
  // Decides which routine is requested and called, and whether GEN and GENH are held between
  // items. They are loaded just once by ReadHrsinOptions, so an index calculation must not destroy
  // them while more receives follow.
  const bool timed = !options.timeout_label.empty();
  (timed ? LibraryRequestFlags.hrsin2 : LibraryRequestFlags.hrsin) = 1;
  // The time-out waits in GEN.
  ReceiveList list{"HRSIN", [options] { EmitHrsinReceive(options); }, {true, "RCREG"}, timed ? "HRsin2" : "HRsin",
                   "RCREG", options.timeout_label, options.parity_label, timed ? Held{}.Add({"GEN", "GENH"}) : Held{}};
  CompileReceiveList(list);
}

// Fills the array from element 0 on. STR A = 1, "XY", STR B\3 puts 1 into element 0, the two
// characters into 1 and 2, and three bytes of B into 3 to 5. Elements behind the last value are
// left alone.
void CompileStr() {
  Declare({"PP7", "GEN4H"});
  EchoSourceLine();
  GetToken();
  const string word = Token;
  if (word.empty()) return ReportError(ErrorKind::Syntax);
  ResolveOperand(1, word);
  if (ErrorOnLine) return;
  if (CurrentOperand.Type != OperandType::ByteArray) return ReportError(ErrorKind::Syntax);
  // Name and size are copied because the values on the right are resolved into the same
  // CurrentOperand.
  const string dest = CurrentOperand.AsmName;
  const int elements = CurrentOperand.Attribute;
  if (SkipSpaces() != '=') return ReportError(ErrorKind::Message, "Operator missing");
  ++ScanPosition;
  // Counts the elements filled so far. The three copy functions share it by reference, so each
  // value goes on where the one before it stopped.
  int position = 0;
  for (;;) {
    const int c = SkipSpaces();
    bool ok;
    if (serial::StrItemFollows()) {
      ok = CopyArray(dest, elements, position);
    } else if (c == '"') {
      ok = CopyText(dest, elements, position);
    } else {
      ok = CopyValue(dest, elements, position);
    }
    if (!ok) return;
    const int next = SkipSpaces();
    ++ScanPosition;
    if (next == ',') continue;
    if (IsEndOfStatement(next)) break;
    return ReportError(ErrorKind::CommaMissing);
  }
  // Gives the end of the statement back, as the loop has already stepped over it.
  --ScanPosition;
}
