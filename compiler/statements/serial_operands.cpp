/*
 * Reads the operands of serial statements at the scan position and emits the code that moves them
 * to or from registers. A value to send is first read as an expression or a single operand, then
 * unsuitable kinds are refused, and the rest is moved to its destination; a received byte goes the
 * other way, into the variable named next. Errors are reported where they are found, and the
 * result tells the caller to stop. Token, CurrentOperand and ErrorOnLine are shared with the
 * scanner, and reading another operand overwrites them, so what is needed later is copied first.
 */
#include "compiler/statements/serial_operands.h"

#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/expression.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/statements/functions.h"

namespace serial {

using std::string;

bool ReadWord(string& word) {
  GetOperandToken();
  word = Token;
  if (!word.empty()) return true;
  ReportError(ErrorKind::Syntax);
  return false;
}

bool ReadLabel(string& label) {
  SkipSpaces();
  GetToken();
  label = Token;
  if (label.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  FindLabel(1, label);
  // The result of the lookup is not used here; a failure comes back through ErrorOnLine.
  return ErrorOnLine == 0;
}

// Leaves value unchanged on failure. A name is accepted as well as digits, provided that it
// resolves to a Number.
bool ReadConstant(int& value, const string& not_constant_message) {
  GetToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  ResolveOperand(1, Token);
  if (ErrorOnLine) return false;
  if (CurrentOperand.Type != OperandType::Number) {
    ReportError(ErrorKind::Message, not_constant_message);
    return false;
  }
  value = ResolvedRangeConstant(Token);
  return true;
}

namespace {

// Reads and resolves one operand; false (reported) when there is none or
// its name is unknown.
bool ReadResolved(string& word) {
  if (!ReadWord(word)) return false;
  ResolveOperand(1, word);
  return ErrorOnLine == 0;
}

}  // namespace

// Catches an empty place in a list, such as the one between two commas, before the operand readers
// run. It consumes nothing but spaces.
bool ValueFollows() {
  const int c = SkipSpaces();
  if (!IsEndOfStatement(c) && c != ',' && c != ']') return true;
  ReportError(ErrorKind::Syntax);
  return false;
}

// Works the opposite way to the readers: true means that the kind was refused and the error
// reported. Whether W is allowed depends on the caller; a word destination refuses it, a byte
// destination takes it.
bool RefuseKind(int kind, const string& statement, bool w_allowed) {
  string what;
  switch (kind) {
    case OperandType::Long: what = "LONG variables"; break;
    case OperandType::Label: what = "Labels"; break;
    case OperandType::WordArray: ReportError(ErrorKind::ArrayNotSupported, statement); return true;
    case OperandType::JumpIndex: what = "Jump table names"; break;
    case OperandType::Wreg:
      if (w_allowed) return false;
      what = "WREG";
      break;
    default: return false;
  }
  ReportError(ErrorKind::Message, what + " not supported by " + statement);
  return true;
}

// A PORT.BIT operand is known at compile time and loaded directly. A pin number goes to W, and a
// library routine converts it at run time, into the first or the second slot.
bool LoadPin(PinSlot slot) {
  if (!ValueFollows()) return false;
  if (ValueIsExpression()) {
    ReportError(ErrorKind::PinExpression);
    return false;
  }
  string word;
  if (!ReadResolved(word) || !CheckPinOperand()) return false;
  const int kind = CurrentOperand.Type;
  // Kind and name are copied before code is emitted, so that later use of CurrentOperand can't
  // change them.
  const string name = CurrentOperand.AsmName;
  const bool second = slot == PinSlot::Second;
  if (functions::IsArray(kind)) {
    ReportError(ErrorKind::PinArray);
    return false;
  }
  if (kind == OperandType::Bit) {
    second ? LoadPinToGen2(name, CurrentOperand.Attribute) : LoadPinToGen(name, CurrentOperand.Attribute);
    return true;
  }
  if (kind != OperandType::Byte && kind != OperandType::Word && kind != OperandType::Number &&
      kind != OperandType::Wreg) {
    ReportError(ErrorKind::Message, "Must be a PORT.BIT or a PIN number for a PIN declaration");
    return false;
  }
  // The run-time conversion takes bit 3 for the port and bits 0-2 for the
  // bit, so a larger number would quietly drive another pin.
  if (kind == OperandType::Number && (ParseNumber(name) < 0 || ParseNumber(name) > 15)) {
    ReportError(ErrorKind::Message, "PIN number must be 0 to 15");
    return false;
  }
  LibraryRequestFlags.s_o = 1;
  (second ? LibraryRequestFlags.p_gen2 : LibraryRequestFlags.p_gen) = 1;
  switch (kind) {
    case OperandType::Byte: LoadByteToW(name); break;
    case OperandType::Word: LoadWordToW(name); break;
    case OperandType::Number: LoadConstToW(name); break;
    default: break;  // W holds the number already
  }
  EmitCallLabel(second ? "p@gen2" : "p@gen");
  return true;
}

// The register names differ by core: the second slot uses PP2 and PP2H on the 12-bit core, and
// core 18 has three names for each slot. Whoever keeps a pin across other code needs the whole
// list.
std::vector<string> PinBytes(PinSlot slot) {
  if (slot == PinSlot::Second) {
    if (DeviceInfo.Core == 12) return {"PP2", "PP2H"};
    if (DeviceInfo.Core == 18) return {"GEN2", "GEN2L", "GEN2H"};
    return {"GEN2", "GEN2H"};
  }
  if (DeviceInfo.Core == 18) return {"GEN", "GENL", "GENH"};
  return {"GEN", "GENH"};
}

namespace {

// The value at the scan position, `start` where it begins. Beside values
// that wait in work bytes, an element whose index is worked out is read as
// an expression where the statement has always read it so.
bool ReadValue(functions::Argument& a, const Held& held, ComputedElement computed, int& start) {
  SkipSpaces();
  // Taken after the spaces, so it points at the operand itself. ElementHolding needs it to find an
  // array element again after the scan has passed it.
  start = ScanPosition;
  const bool as_expression = !held.empty() && computed == ComputedElement::Expression;
  return (as_expression ? functions::ReadOperandBesidePP0(a) : functions::ReadArgument(a, true)) && !ErrorOnLine;
}

}  // namespace

// Loads a word value into dest while the registers in held keep their contents. W is refused
// because it has only one byte.
bool LoadWordValue(const string& dest, const string& statement, const Held& held, ComputedElement computed) {
  if (!ValueFollows()) return false;
  functions::Argument a;
  int start = 0;
  if (!ReadValue(a, held, computed, start)) return false;
  if (a.expression) {
    CompileExpressionHolding(OperandType::Word, dest, held);
    return ErrorOnLine == 0;
  }
  if (RefuseKind(a.kind, statement, false)) return false;
  // ElementHolding returns true when it has dealt with the element itself. Otherwise the plain
  // move below does it.
  if (a.kind == OperandType::ByteArray && functions::ElementHolding(start, a.word, OperandType::Word, dest, held)) {
    return ErrorOnLine == 0;
  }
  functions::ArgumentToWord(a, dest);
  return true;
}

// Leaves the value in W, so the caller has to use it before emitting code that changes W. A value
// that is already in W is allowed.
bool LoadByteValueToW(const string& statement, const Held& held, ComputedElement computed) {
  if (!ValueFollows()) return false;
  functions::Argument a;
  int start = 0;
  if (!ReadValue(a, held, computed, start)) return false;
  if (a.expression) {
    CompileExpressionHolding(OperandType::Wreg, "NONE", held);
    return ErrorOnLine == 0;
  }
  if (RefuseKind(a.kind, statement, true)) return false;
  if (a.kind == OperandType::Number) {
    // Only the low byte is sent: 300 becomes 44, and -1 becomes 255.
    LoadConstToW(std::to_string(ParseNumber(a.name) & 0xFF));
    return true;
  }
  if (a.kind == OperandType::ByteArray && functions::ElementHolding(start, a.word, OperandType::Wreg, "NONE", held)) {
    return ErrorOnLine == 0;
  }
  functions::ArgumentToW(a);
  return ErrorOnLine == 0;
}

bool LoadByteValue(const string& dest, const string& statement, const Held& held) {
  if (!ValueFollows()) return false;
  functions::Argument a;
  int start = 0;
  // Passes ComputedElement::Element, so an array element is read as an argument even when
  // registers are held, and held is respected by ElementHolding below.
  if (!ReadValue(a, held, ComputedElement::Element, start)) return false;
  if (a.expression) {
    CompileExpressionHolding(OperandType::Byte, dest, held);
    return ErrorOnLine == 0;
  }
  if (RefuseKind(a.kind, statement, true)) return false;
  if (a.kind == OperandType::ByteArray && functions::ElementHolding(start, a.word, OperandType::Byte, dest, held)) {
    return ErrorOnLine == 0;
  }
  switch (a.kind) {
    case OperandType::Number: StoreConstToByte(std::to_string(ParseNumber(a.name) & 0xFF), dest); break;
    case OperandType::Byte:
    // A word's name stands for its low byte, so the byte move takes that and leaves the high byte
    // out.
    case OperandType::Word: MoveByteToByte(a.name, dest); break;
    case OperandType::Bit: MoveBitToByte(a.name, a.bit, dest); break;
    case OperandType::ByteArray:
      // Reading the argument has moved Token on, and LoadArrayElement gets the array through it.
      Token = a.word;
      LoadArrayElement(OperandType::Byte, dest, 0);
      break;
    default: StoreWToByte(dest); break;  // W
  }
  return ErrorOnLine == 0;
}

bool StrItemFollows() {
  // The first letter is tested before the word is peeked at, so Token stays untouched for items
  // that can't be STR. The word itself is not consumed.
  if (SkipSpaces() != 'S') return false;
  PeekWord();
  return Token == "STR";
}

// The caller must have consumed the word STR. For an array of 10 elements, no length gives 10, \4
// gives 4 with length_given set, and \12 is refused.
bool ReadStrItem(StrItem& item, const string& not_byte_array_message) {
  string word;
  if (!ReadResolved(word)) return false;
  if (CurrentOperand.Type != OperandType::ByteArray) {
    ReportError(ErrorKind::Message, not_byte_array_message);
    return false;
  }
  item.array = CurrentOperand.AsmName;
  // Copied before the length is read, because ReadConstant resolves its own operand into
  // CurrentOperand.
  const int elements = CurrentOperand.Attribute;
  item.elements = elements;
  item.length = elements;
  item.length_given = SkipSpaces() == '\\';
  if (item.length_given) {
    ++ScanPosition;
    if (!ReadConstant(item.length, "Must be a constant value for STR length")) return false;
  }
  // The loops count a byte index up to the length: 0 would run 256 times
  // and a length past the array would overwrite what follows it.
  if (item.length < 1 || item.length > elements || item.length > 255) {
    ReportError(ErrorKind::Message, "STR length must be 1 to the number of elements of the ARRAY");
    return false;
  }
  return true;
}

// Consumes the separator of a bracketed list. A comma at the very end of the line counts as a
// missing bracket, since no item can follow it there.
ListStep NextListItem() {
  const int c = SkipSpaces();
  ++ScanPosition;
  if (c == ']') return ListStep::End;
  if (c == ',' && ScanPosition < LineLength) return ListStep::Next;
  if (c != ',' && ScanPosition < LineLength && !IsEndOfStatement(c)) {
    ReportError(ErrorKind::CommaMissing);
  } else {
    ReportError(ErrorKind::CloseBracketMissing);
  }
  return ListStep::Failed;
}

// The character is consumed only when it matches; otherwise the scan position stays on what was
// found.
bool Expect(char c, int error_kind) {
  if (SkipSpaces() != c) {
    ReportError(error_kind);
    return false;
  }
  ++ScanPosition;
  return true;
}

void StoreReceivedInto(const ReceivedByte& byte, int kind, const string& name, int bit) {
  switch (kind) {
    case OperandType::Byte:
    // A number is used as the address of the register that takes the byte.
    case OperandType::Number:
      byte.in_w ? StoreWToByte(name) : MoveByteToByte(byte.reg, name);
      break;
    case OperandType::Word: byte.in_w ? StoreWToWord(name) : MoveByteToWord(byte.reg, name); break;
    case OperandType::Bit: byte.in_w ? StoreWToBit(name, bit) : MoveByteToBit(byte.reg, name, bit); break;
    case OperandType::Wreg:
      // When the byte is in W already, there is nothing to emit.
      if (!byte.in_w) LoadByteToW(byte.reg);
      break;
    default: break;
  }
}

bool StoreReceivedItem(const ReceivedByte& byte, const string& statement, const Held& held) {
  string word;
  if (!ReadResolved(word)) return false;
  const int kind = CurrentOperand.Type;
  if (RefuseKind(kind, statement, true)) return false;
  if (kind == OperandType::ByteArray) {
    // The record is copied and put back inside the callback, because the code that makes room for
    // the held registers runs first and may use CurrentOperand.
    const CurrentOperandRecord array = CurrentOperand;
    CompileHolding(held, [&] {
      CurrentOperand = array;
      // Stored from byte.reg and not from W, as working out the index can overwrite W.
      StoreArrayElement(OperandType::Byte, byte.reg, 0);
    });
    return ErrorOnLine == 0;
  }
  StoreReceivedInto(byte, kind, CurrentOperand.AsmName, CurrentOperand.Attribute);
  return true;
}

// Looks ahead with its own position p, starting where CountOperands found the item's end. For A\12
// , B it passes the count and the blanks and finds the comma.
bool ItemFollows() {
  CountOperands();
  int p = ExpressionEnd;
  auto blanks = [&p] {
    while (p < LineLength && (LineChar(p) == ' ' || LineChar(p) == '\t')) ++p;
  };
  blanks();
  // A count after the item (\12) belongs to it.
  if (p < LineLength && LineChar(p) == '\\') {
    ++p;
    blanks();
    while (p < LineLength && IsAlNum(LineChar(p))) ++p;
    blanks();
  }
  return p < LineLength && LineChar(p) == ',';
}

// A quote as the character would end the assembler literal early, so it is written as '\''.
string QuotedCharacter(char c) { return c == '\'' ? string("\\'") : string(1, c); }

void JumpOnCarryClear(const string& label) { EmitJumpOnBit(0, "STATUS", 0, label); }

bool CompileWait(const std::function<void()>& receive, const string& compare_register) {
  // The label stands before the first receive, so a byte that doesn't match starts the whole text
  // again. For "OK", a wrong byte after O leads back to waiting for O.
  EmitUniqueLabel();
  const string loop = UniqueLabelName;
  GetToken();  // WAIT
  if (!Expect('(', ErrorKind::Syntax) || !Expect('"', ErrorKind::Syntax)) return false;
  while (ScanPosition < LineLength && LineChar(ScanPosition) != '"') {
    const char c = OriginalChar(ScanPosition);
    // Each character gets its own receive and compare in the emitted code. A time-out label is
    // handled inside receive, whose jump is the way out of the wait.
    receive();
    if (ErrorOnLine) return false;
    const string text = "'" + QuotedCharacter(c) + "'";
    // The 12-bit core has no sublw. The character is loaded into W there, which overwrites the
    // byte, so the compare uses the register; on the other cores the byte must be in W.
    if (DeviceInfo.Core == 12) {
      EmitMovlw(text);
      EmitSubwfW(compare_register);
    } else {
      EmitSublw(text);
    }
    // Bit 2 of STATUS is the zero flag. It is clear when the byte and the character differ.
    EmitJumpOnBit(0, "STATUS", 2, loop);
    ++ScanPosition;
  }
  if (ScanPosition < LineLength) ++ScanPosition;  // the closing quote
  return Expect(')', ErrorKind::Syntax);
}

}  // namespace serial
