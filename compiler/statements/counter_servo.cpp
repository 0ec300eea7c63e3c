// COUNTER (COUNT): the low-to-high transitions of an input pin during a
// number of milliseconds, as a statement or a function; SERVO: one positive
// pulse of a width in microseconds on a port pin.
#include <cstdint>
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
#include "compiler/emit/pins.h"
#include "compiler/statements/functions.h"
#include "compiler/statements/pin_statements.h"
#include "compiler/statements/serial_operands.h"
#include "compiler/statements/statement_operands.h"

namespace {

struct Operand {
  int type = 0;
  std::string name;
  int bit = 0;
};

Operand Current() { return {CurrentOperand.Type, CurrentOperand.AsmName, CurrentOperand.Attribute}; }

bool IsArray(int type) { return type == OperandType::ByteArray || type == OperandType::WordArray; }

void DeclareCounterWork() {
  const int core = DeviceInfo.Core;
  if (core == 12) {
    DeclareSystemVariable("PP4");
  } else {
    DeclareSystemVariable("PP4H");
    DeclareSystemVariable("PP6H");
  }
  if (core == 18) {
    DeclareSystemVariable("GEN");
    DeclareSystemVariable("GENL");
  }
  for (const char* name : {"GENH", "PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3", "PP3H"}) {
    DeclareSystemVariable(name);
  }
}

// A pin held as a number (a variable or a constant) into W.
void PinNumberToW(const Operand& pin) {
  switch (pin.type) {
    case OperandType::Byte: LoadByteToW(pin.name); break;
    case OperandType::Word: LoadWordToW(pin.name); break;
    case OperandType::Number: LoadConstToW(pin.name); break;
    default: break;
  }
}

// The period, as a word, into PP1:PP1H, while the pin waits in `pin` (the
// 16-bit core's GEN, GENL and GENH, loaded first); false after an error.
bool PeriodToPp1(const Held& pin) {
  if (OperandMissing()) return false;
  const int start = ScanPosition;
  if (ValueIsExpression()) {
    CompileExpressionHolding(OperandType::Word, "PP1", pin);
    return true;
  }
  std::string word;
  if (!ReadOperand(word)) return false;
  const Operand p = Current();
  switch (p.type) {
    case OperandType::Number: StoreConstToWord(ResolvedWordText(word), "PP1"); break;
    case OperandType::ByteArray:
      if (functions::ElementHolding(start, word, OperandType::Word, "PP1", pin)) break;
      Token = word;
      LoadArrayElement(OperandType::Word, "PP1", 0);
      break;
    case OperandType::Byte: MoveByteToWord(p.name, "PP1"); break;
    case OperandType::Word: MoveWordToWord(p.name, "PP1"); break;
    case OperandType::Bit: MoveBitToWord(p.name, p.bit, "PP1"); break;
    case OperandType::WordArray: ReportError(ErrorKind::ArrayNotSupported, "COUNTER"); return false;
    default: break;
  }
  return true;
}

// The count (PP1:PP1H, low byte also in W on the 14- and 16-bit cores) into
// the destination.
void StoreCount(bool as_function, const Operand& d) {
  const bool core12 = DeviceInfo.Core == 12;
  switch (d.type) {
    case OperandType::Byte: core12 ? MoveByteToByte("PP1", d.name) : StoreWToByte(d.name); break;
    case OperandType::Word: core12 ? MoveWordToWord("PP1", d.name) : StoreWToWordCopyHigh("PP1", d.name); break;
    case OperandType::Bit: core12 ? MoveByteToBit("PP1", d.name, d.bit) : StoreWToBit(d.name, d.bit); break;
    case OperandType::ByteArray:
      if (!as_function) StoreArrayElement(OperandType::Byte, "PP1", 0);
      else if (core12) MoveByteToByte("PP1", d.name);
      break;
    default: break;
  }
}

void Counter(int as_function, int dest_kind, const std::string& dest_name, int dest_bit) {
  EchoSourceLine();
  DeclareCounterWork();
  const int core = DeviceInfo.Core;
  if (OperandMissing()) return;
  if (ValueIsExpression()) return ReportError(ErrorKind::PinExpression);
  std::string word;
  if (!ReadOperand(word) || !CheckPinOperand()) return;
  const Operand pin = Current();
  if (IsArray(pin.type)) return ReportError(ErrorKind::PinArray);
  const bool port_bit = pin.type == OperandType::Bit;
  if (port_bit) {
    LibraryRequestFlags.c_nt = 1;
  } else {
    LibraryRequestFlags.c_ntn = 1;
    LibraryRequestFlags.s_o = 1;
    if (core == 18) LibraryRequestFlags.p_gen = 1;
  }
  if (core == 18) {
    if (port_bit) {
      LoadPinToGen(pin.name, pin.bit);
    } else {
      PinNumberToW(pin);
      EmitCallLabel("p@gen");
    }
  }
  if (!ExpectComma()) return;
  // A period worked out may call a routine that loads a pin of its own into
  // the same bytes (PULSIN, COUNT).
  if (!PeriodToPp1(core == 18 ? Held{}.Add(serial::PinBytes(serial::PinSlot::First)) : Held{})) return;
  // The pin after the period, whose code would overwrite FSR and W.
  if (core != 18) {
    if (port_bit) LoadAddressToFsr(pin.name, pin.bit);
    else PinNumberToW(pin);
  }
  EmitCallLabel(port_bit ? "c@nt" : "c@ntn");
  Operand dest{dest_kind, dest_name, dest_bit};
  if (!as_function) {
    if (!ExpectComma()) return;
    if (!ReadOperand(word)) return;
    dest = Current();
  }
  StoreCount(as_function != 0, dest);
}

// A width worked out (an expression, or an element not named by a constant
// index, whose address is worked out) is worked out before the pin goes
// high, into PP0: the time its code takes would lengthen the pulse. True
// when the width is such a one.
bool WorkOutServoWidth(bool& element) {
  element = false;
  if (OperandMissing()) return false;
  if (ValueIsExpression()) {
    CompileExpression(OperandType::Word, "PP0", 0);
    return true;
  }
  const int start = ScanPosition;
  std::string word;
  if (!ReadOperand(word)) return false;
  element = CurrentOperand.Type == OperandType::ByteArray && !IndexIsConstant();
  ScanPosition = start;
  if (!element) return false;
  GetToken();
  LoadArrayElement(OperandType::Byte, "PP0", 0);
  return true;
}

// The pulse width in microseconds, then the delay routine's call; a width
// worked out is in PP0 already (a byte where `element`). It takes the
// instructions a variable of its width takes between the pin's rise and
// the call (a word's high byte is loaded into PP0H), so that a pulse lasts
// as long whatever form its width is given in.
void ServoWidth(bool worked_out, bool element) {
  if (worked_out) {
    if (!element) {
      EmitLine("\tMov@fw PP0H");
      StoreWToByte("PP0H");
    }
    LoadByteToW("PP0");
    return EmitCallLabel(element ? "dl@us" : "dlus@w");
  }
  if (OperandMissing()) return;
  std::string word;
  if (!ReadOperand(word)) return;
  const Operand w = Current();
  switch (w.type) {
    case OperandType::Number: {
      // The word the number makes: -6 and SYMBOL K = 0 - 6 are 65530.
      const LoneConstant width = ResolvedWordConstant(word);
      if (!width.TwoBytes()) {
        LoadConstToW(width.text);
        return EmitCallLabel("dl@us");
      }
      LoadConstToW(width.high_text);
      StoreWToByte("PP0H");
      LoadConstToW(width.low_text);
      return EmitCallLabel("dlus@w");
    }
    case OperandType::ByteArray:
      Token = word;
      LoadArrayElement(OperandType::Byte, "WREG", 0);
      return EmitCallLabel("dl@us");
    case OperandType::Byte:
      LoadByteToW(w.name);
      return EmitCallLabel("dl@us");
    case OperandType::Word:
      EmitLine("\tMov@fw " + w.name + "H");
      StoreWToByte("PP0H");
      LoadByteToW(w.name);
      return EmitCallLabel("dlus@w");
    case OperandType::Bit:
      LoadBitToW(w.name, w.bit);
      return EmitCallLabel("dl@us");
    case OperandType::WordArray: return ReportError(ErrorKind::ArrayNotSupported, "SERVO");
    default: return;
  }
}

// The TRIS register of a port: TRIS and the port's letter; a port named
// otherwise (GPIO) by its address on the 14-bit core.
std::string ServoTris(const std::string& port) {
  if (port.size() == 5 && port.rfind("PORT", 0) == 0) return "TRIS" + port.substr(4, 1);
  if (DeviceInfo.Core == 14) return TrisRegister14(port);
  return std::to_string(GetVariableAddress(port) + 18);
}

}  // namespace

void CompileCounter(int as_function, int dest_kind, const std::string& dest_name, int dest_bit) {
  const int type_at_entry = CurrentOperand.Type;
  Counter(as_function, dest_kind, dest_name, dest_bit);
  if (as_function) CurrentOperand.Type = type_at_entry;
}

void CompileServo() {
  EchoSourceLine();
  DeclareSystemVariable("PP0");
  DeclareSystemVariable("PP0H");
  LibraryRequestFlags.dl_us = 1;
  std::string word;
  if (!ReadOperand(word) || !CheckPinOperand()) return;
  if (CurrentOperand.Type != OperandType::Bit) {
    return ReportError(ErrorKind::Message, "Must be a PORT.BIT declaration for the SERVO pin");
  }
  const Operand pin = Current();
  if (!ExpectComma()) return;
  bool element = false;
  const bool worked_out = WorkOutServoWidth(element);
  if (ErrorOnLine) return;
  if (DeviceInfo.Core == 12) SetTrisBit("0", pin.name, pin.bit);
  else EmitLine("\tBc@f " + ServoTris(pin.name) + "," + std::to_string(pin.bit));
  StoreConstToBit("1", pin.name, pin.bit);
  ServoWidth(worked_out, element);
  StoreConstToBit("0", pin.name, pin.bit);
}
