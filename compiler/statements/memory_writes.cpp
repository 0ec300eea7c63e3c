#include "compiler/statements/memory_writes.h"

#include <functional>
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
#include "compiler/emit/held_values.h"
#include "compiler/emit/instruction_writers.h"
#include "compiler/emit/jumps_calls.h"
#include "compiler/emit/transfers.h"
#include "compiler/maths/binary_operation.h"
#include "compiler/statements/functions.h"
#include "compiler/statements/output_items.h"
#include "compiler/statements/statement_operands.h"

namespace {

const char* const kNoFlashWrite = "Device not compatible with CWRITE";

// The ", [" between the address and the value list.
bool OpenValueList() {
  if (SkipSpaces() != ',') {
    ReportError(ErrorKind::CommaMissing);
    return false;
  }
  ++ScanPosition;
  if (SkipSpaces() != '[') {
    ReportError(ErrorKind::OpenBracketMissing);
    return false;
  }
  ++ScanPosition;
  return true;
}

// One character of a quoted string as a character literal.
void LoadQuotedChar(char c) {
  EmitLine("\tMovlw " + CharacterLiteral(c));
}

bool AtEndOfLine() { return ScanPosition >= LineLength || LineChar(ScanPosition) == 0; }

// Walks the value list after "[": `string_char` writes one character of a
// quoted string, `value` one other item (false ends the statement after an
// error). Reports a bad separator and a missing ']'.
void CompileValueList(const std::function<void(char)>& string_char, const std::function<bool()>& value) {
  for (;;) {
    if (SkipSpaces() == '"') {
      ++ScanPosition;
      while (!AtEndOfLine() && LineChar(ScanPosition) != '"') {
        string_char(OriginalChar(ScanPosition));
        ++ScanPosition;
      }
      ++ScanPosition;
    } else if (!value()) {
      return;
    }
    const int next = SkipSpaces();
    if (next == 0 || AtEndOfLine()) break;
    ++ScanPosition;
    if (next == ']') return;
    if (next != ',') return ReportError(ErrorKind::CommaMissing);
  }
  ReportError(ErrorKind::CloseBracketMissing);
}

// ---- address registers ----------------------------------------------------

// The high byte of an address register pair. The word transfers name a
// word's high byte by appending "H", which holds for EEADR (EEADRH) but not
// for the 16-bit core's TBLPTRL, whose high byte is TBLPTRH.
std::string HighRegister(const std::string& low) { return low == "TBLPTRL" ? "TBLPTRH" : low + "H"; }

bool FollowsWordConvention(const std::string& low) { return HighRegister(low) == low + "H"; }

// The value in the work word PP7 (expression or array element) copied into
// the register pair.
void CopyWorkWordTo(const std::string& low) {
  MoveByteToByte("PP7H", HighRegister(low));
  MoveByteToByte("PP7", low);
}

// Loads the operand just resolved (or the expression at the scan position
// when `expression`) into the address register pair whose low byte is `low`.
void LoadAddressPair(bool expression, const std::string& word, const std::string& low) {
  const std::string high = HighRegister(low);
  const bool direct = FollowsWordConvention(low);
  const std::string target = direct ? low : std::string("PP7");
  if (!direct) {
    DeclareSystemVariable("PP7");
    DeclareSystemVariable("PP7H");
  }
  if (expression) {
    CompileExpression(OperandType::Word, target, 0);
    if (!direct) CopyWorkWordTo(low);
    return;
  }
  const std::string name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::Number: {
      // The word the number makes: -6 and SYMBOL K = 0 - 6 are 65530.
      const std::string address = ResolvedWordText(word);
      ParseNumber(address);
      if (direct) return StoreConstToWord(address, low);
      StoreConstToByte(NumberHighText, high);
      return StoreConstToByte(NumberLowText, low);
    }
    case OperandType::Byte:
      if (direct) return MoveByteToWord(name, low);
      EmitClrf(high);
      return MoveByteToByte(name, low);
    case OperandType::Word:
      if (direct) return MoveWordToWord(name, low);
      MoveByteToByte(name + "H", high);
      return MoveByteToByte(name, low);
    case OperandType::Bit:
      if (direct) return MoveBitToWord(name, CurrentOperand.Attribute, low);
      EmitClrf(high);
      return MoveBitToByte(name, CurrentOperand.Attribute, low);
    case OperandType::ByteArray:
    case OperandType::WordArray:
      Token = word;
      LoadArrayElement(OperandType::Word, target, 0);
      if (!direct) CopyWorkWordTo(low);
      return;
    case OperandType::Label:
      if (direct) return LoadAddress16(name, low);
      EmitLine("\tMovlw high " + name);
      StoreWToByte(high);
      EmitLine("\tMovlw low " + name);
      return StoreWToByte(low);
    default: return;
  }
}

// ---- the address held between the items ------------------------------------

// The address stays in the memory's own registers from one item to the
// next (the write routines move it on). An item that calls a routine using
// them (EREAD, CREAD, READ, SIN, COS, the LOOKUP family) is worked out with
// the address kept aside and put back before its bytes are written.
std::vector<std::string> CwriteAddressRegisters() {
  if (DeviceInfo.Core == 18) return {"TBLPTRL", "TBLPTRH"};
  return {"EEADR", "EEADRH"};
}

// An item worked out, into the word PP7.
void CompileItemKeeping(const std::vector<std::string>& kept) {
  DeclareSystemVariable("PP7");
  DeclareSystemVariable("PP7H");
  CompileExpressionKeeping(OperandType::Word, "PP7", kept);
}

// ---- CWRITE ---------------------------------------------------------------

// The address into the word `a`; false after an error.
bool LoadCwriteAddress(const std::string& a) {
  if (OperandMissing()) return false;
  if (ValueIsExpression()) {
    LoadAddressPair(true, "", a);
    return true;
  }
  std::string word;
  if (!ReadOperand(word)) return false;
  LoadAddressPair(false, word, a);
  return true;
}

// On the 16-bit core program memory is written a byte at a time, a word high
// byte first as CDATA places it, so that CREAD reads it back whole.
//
// EEDATH holds the high part of the 14-bit core's program word for every
// write: a one-byte value clears it first, unless it is still clear from the
// value before. `high_clear` tracks that through the list.
void ClearWordHigh(bool& high_clear) {
  if (DeviceInfo.Core == 18 || high_clear) return;
  EmitClrf("EEDATH");
  high_clear = true;
}

bool CwriteValue(bool& high_clear) {
  const bool core16 = DeviceInfo.Core == 18;
  if (OperandMissing()) return false;
  const int start = ScanPosition;
  if (ValueIsExpression()) {
    CompileItemKeeping(CwriteAddressRegisters());
    if (core16) {
      LoadByteToW("PP7H");
      EmitCallLabel("c@write");
      LoadByteToW("PP7");
    } else {
      MoveByteToByte("PP7H", "EEDATH");
      high_clear = false;
      LoadByteToW("PP7");
    }
    EmitCallLabel("c@write");
    return true;
  }
  std::string word;
  if (!ReadOperand(word)) return false;
  const std::string name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::Number: {
      const LoneConstant c = ResolvedLoneConstant(word);
      if (!c.TwoBytes()) {
        ClearWordHigh(high_clear);
        LoadConstToW(c.text);
      } else if (core16) {
        LoadConstToW(c.high_text);
        EmitCallLabel("c@write");
        LoadConstToW(c.low_text);
      } else {
        StoreConstToByte(c.high_text, "EEDATH");
        high_clear = false;
        LoadConstToW(c.text);
      }
      break;
    }
    case OperandType::ByteArray:
      if (functions::ElementToWKeeping(start, CwriteAddressRegisters())) {
        // The index's routine may have filled EEDATH.
        high_clear = false;
        ClearWordHigh(high_clear);
        break;
      }
      ClearWordHigh(high_clear);
      Token = word;
      LoadArrayElement(OperandType::Byte, "WREG", 0);
      break;
    case OperandType::Byte:
      ClearWordHigh(high_clear);
      LoadByteToW(name);
      break;
    case OperandType::Word:
    case OperandType::WordArray:
      if (core16) {
        LoadByteToW(name + "H");
        EmitCallLabel("c@write");
        LoadByteToW(name);
      } else {
        MoveByteToByte(name + "H", "EEDATH");
        high_clear = false;
        LoadByteToW(name);
      }
      break;
    case OperandType::Bit:
      ClearWordHigh(high_clear);
      LoadBitToW(name, CurrentOperand.Attribute);
      break;
    default: break;
  }
  EmitCallLabel("c@write");
  return true;
}

// ---- EWRITE ---------------------------------------------------------------

// The address into EEADR; true when the word address (EEADR, EEADRH) is used.
bool LoadEwriteAddress(bool word_capable, bool& ok) {
  ok = false;
  if (OperandMissing()) return false;
  if (ValueIsExpression()) {
    CompileExpression(word_capable ? OperandType::Word : OperandType::Byte, "EEADR", 0);
    ok = true;
    return word_capable;
  }
  std::string word;
  if (!ReadOperand(word)) return false;
  const std::string name = CurrentOperand.AsmName;
  bool word_mode = false;
  switch (CurrentOperand.Type) {
    case OperandType::Number:
      // The word the number makes (-6 is 65530), its low byte where the
      // address is one byte.
      if (ResolvedWordConstant(word).value >= 255 && word_capable) {
        StoreConstToWord(ResolvedWordText(word), "EEADR");
        word_mode = true;
      } else {
        ParseNumber(name);
        StoreConstToByte(NumberLowText, "EEADR");
      }
      break;
    case OperandType::ByteArray:
      Token = word;
      LoadArrayElement(OperandType::Byte, "EEADR", 0);
      break;
    case OperandType::Byte:
    case OperandType::WordArray: MoveByteToByte(name, "EEADR"); break;
    case OperandType::Word:
      if (word_capable) {
        MoveWordToWord(name, "EEADR");
        word_mode = true;
      } else {
        MoveByteToByte(name, "EEADR");
      }
      break;
    case OperandType::Bit: MoveBitToByte(name, CurrentOperand.Attribute, "EEADR"); break;
    case OperandType::Label:
      ReportError(ErrorKind::Message, "Label names not allowed as EWRITE address");
      return false;
    default: break;
  }
  ok = true;
  return word_mode;
}

struct EwriteTarget {
  bool word_mode;
  std::vector<std::string> AddressRegisters() const {
    if (word_mode) return {"EEADR", "EEADRH"};
    return {"EEADR"};
  }
  std::string WR() const { return word_mode ? "EE_WR@w" : "EE_WR"; }
  std::string Wr() const { return word_mode ? "Ee_wr@w" : "Ee_wr"; }
  void Advance() const {
    if (word_mode) GenAdd_Num_Word_To_Word("1", "EEADR", "EEADR");
    else GenAdd_Num_Byte_To_Byte("1", "EEADR", "EEADR");
  }
  // The high byte of a two-byte item: written, then the address advanced.
  void WriteFirstByte() const {
    EmitCallLabel(WR());
    Advance();
  }
};

bool EwriteValue(const EwriteTarget& t) {
  if (OperandMissing()) return false;
  const int start = ScanPosition;
  if (ValueIsExpression()) {
    CompileItemKeeping(t.AddressRegisters());
    LoadByteToW("PP7H");
    t.WriteFirstByte();
    LoadByteToW("PP7");
  } else {
    std::string word;
    if (!ReadOperand(word)) return false;
    const std::string name = CurrentOperand.AsmName;
    switch (CurrentOperand.Type) {
      case OperandType::Number: {
        const LoneConstant c = ResolvedLoneConstant(word);
        if (c.TwoBytes()) {
          LoadConstToW(c.high_text);
          t.WriteFirstByte();
          LoadConstToW(c.low_text);
        } else {
          LoadConstToW(c.text);
        }
        break;
      }
      case OperandType::ByteArray:
        if (functions::ElementToWKeeping(start, t.AddressRegisters())) break;
        Token = word;
        LoadArrayElement(OperandType::Byte, "WREG", 0);
        break;
      case OperandType::Byte: LoadByteToW(name); break;
      case OperandType::Bit: LoadBitToW(name, CurrentOperand.Attribute); break;
      case OperandType::Label:
        EmitLine("\tMovlw high " + name);
        t.WriteFirstByte();
        EmitLine("\tMovlw low " + name);
        break;
      case OperandType::Word:
      case OperandType::WordArray:
        EmitLine("\tMov@fw " + name + "H");
        t.WriteFirstByte();
        LoadByteToW(name);
        break;
      default: break;
    }
  }
  EmitCallLabel(t.Wr());
  if (SkipSpaces() == ',') t.Advance();
  return true;
}

// ---- CERASE ---------------------------------------------------------------

void LoadCeraseAddress() {
  if (OperandMissing()) return;
  if (ValueIsExpression()) {
    LoadAddressPair(true, "", "TBLPTRL");
    return EmitCallLabel("C@erase2");
  }
  std::string word;
  if (!ReadOperand(word)) return;
  const std::string name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::Number:
    case OperandType::Byte:
    case OperandType::ByteArray:
    case OperandType::WordArray: LoadAddressPair(false, word, "TBLPTRL"); break;
    case OperandType::Word:
      // C@erase takes the high byte in TBLPTRH itself, as for a bit or a label.
      MoveByteToByte(name + "H", "TBLPTRH");
      LoadByteToW(name);
      return EmitCallLabel("C@erase");
    case OperandType::Bit:
      StoreConstToByte("0", "TBLPTRH");
      LoadBitToW(name, CurrentOperand.Attribute);
      return EmitCallLabel("C@erase");
    case OperandType::Label:
      EmitLine("\tMovlw high " + name);
      StoreWToByte("TBLPTRH");
      EmitLine("\tMovlw low " + name);
      return EmitCallLabel("C@erase");
    default: return;
  }
  EmitCallLabel("C@erase2");
}

}  // namespace

void CompileCerase() {
  if (!DeviceInfo.FlashCapable) return ReportError(ErrorKind::Message, kNoFlashWrite);
  LibraryRequestFlags.CERASE = 1;
  LoadCeraseAddress();
  SkipSpaces();
}

void CompileCwrite() {
  if (!DeviceInfo.FlashCapable) return ReportError(ErrorKind::Message, kNoFlashWrite);
  LibraryRequestFlags.c_write = 1;
  const std::string a = DeviceInfo.Core == 18 ? "TBLPTRL" : "EEADR";
  if (!LoadCwriteAddress(a) || !OpenValueList()) return;
  bool high_clear = false;
  CompileValueList([&high_clear](char c) {
    ClearWordHigh(high_clear);
    LoadQuotedChar(c);
    EmitCallLabel("c@write");
  }, [&high_clear] { return CwriteValue(high_clear); });
}

void CompileEwrite() {
  if (DeviceInfo.EepromSize == 0) return ReportError(ErrorKind::Message, "No Eeprom Memory on this Device");
  LibraryRequestFlags.ee_wr = 1;
  const bool word_capable = DeviceInfo.Core == 18 && FindVariable(0, std::string("EEADRH"));
  bool ok = false;
  const EwriteTarget target{LoadEwriteAddress(word_capable, ok)};
  if (!ok || !OpenValueList()) return;
  CompileValueList([&target](char c) {
    LoadQuotedChar(c);
    EmitCallLabel(target.WR());
    target.Advance();
  }, [&target] { return EwriteValue(target); });
}
