// PULSIN, PULSOUT, PWM, POT and RCTIME (RCIN): statements that drive or time
// one port pin through the run-time library. PULSIN, POT and RCTIME are also
// functions inside expressions; one generator serves both uses.
#include <cstdint>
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
#include "compiler/emit/pins.h"
#include "compiler/statements/functions.h"
#include "compiler/statements/pin_statements.h"
#include "compiler/statements/statement_operands.h"

using std::string;
using namespace functions;

namespace {

// The pin operand: a port bit, or a pin number (constant or variable) that
// the routine converts at run time.
struct PulsePin {
  bool port_bit = false;
  string name;  // the port register, or the pin number's operand
  int bit = 0;
  int kind = 0;
};

// One routine in its two forms: the port-bit entry and the pin-number entry.
struct PulseRoutine {
  const char* port_bit_label;
  uint8_t LibraryRequestFlagSet::*port_bit_flag;
  const char* pin_number_label;
  uint8_t LibraryRequestFlagSet::*pin_number_flag;
};

void DeclarePinRegister() {
  if (DeviceInfo.Core == 12) DeclareWork({"GENH"});
  else if (DeviceInfo.Core == 14) DeclareWork({"GEN"});
  else DeclareWork({"GEN", "GENL", "GENH"});
}

// Reads the pin and its comma, and requests the form's routine.
bool ReadPulsePin(PulsePin& pin, const PulseRoutine& routine) {
  if (ValueIsExpression()) {
    ReportError(ErrorKind::PinExpression);
    return false;
  }
  string word;
  if (!ReadOperand(word) || !CheckPinOperand()) return false;
  if (IsArray(CurrentOperand.Type)) {
    ReportError(ErrorKind::PinArray);
    return false;
  }
  pin.kind = CurrentOperand.Type;
  pin.name = CurrentOperand.AsmName;
  pin.bit = CurrentOperand.Attribute;
  pin.port_bit = pin.kind == OperandType::Bit;
  if (pin.port_bit) {
    LibraryRequestFlags.*routine.port_bit_flag = 1;
  } else {
    LibraryRequestFlags.s_o = 1;
    LibraryRequestFlags.*routine.pin_number_flag = 1;
  }
  return ExpectComma();
}

// The pin goes last: its load uses W and FSR.
void LoadPinAndCall(const PulsePin& pin, const PulseRoutine& routine) {
  if (pin.port_bit) {
    if (DeviceInfo.Core == 18) LoadPinToGen(pin.name, pin.bit);
    else LoadAddressToFsr(pin.name, pin.bit);
  } else {
    switch (pin.kind) {
      case OperandType::Byte: LoadByteToW(pin.name); break;
      case OperandType::Word: LoadWordToW(pin.name); break;
      case OperandType::Number: LoadConstToW(pin.name); break;
      default: break;
    }
  }
  EmitCallLabel(pin.port_bit ? routine.port_bit_label : routine.pin_number_label);
}

// HIGH, LOW or a constant (non-zero is high) into PP0.
bool ReadState(bool rctime) {
  PeekToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  bool high;
  if (Token == "HIGH" || Token == "LOW") {
    high = Token == "HIGH";
    GetToken();
  } else {
    const int count = CountOperands();
    if (rctime ? count > 1 : count == 0) {
      ReportError(ErrorKind::Syntax);
      return false;
    }
    string word;
    if (!ReadOperand(word)) return false;
    if (CurrentOperand.Type != OperandType::Number) {
      ReportError(ErrorKind::Message, "Must be a CONSTANT declaration for the STATE");
      return false;
    }
    high = (ParseNumber(CurrentOperand.AsmName) & 0xFF) != 0;
  }
  StoreConstToByte(high ? "1" : "0", "PP0");
  return true;
}

// A byte operand (or expression) into a byte work register.
bool ByteInto(const string& dest, bool array_element_as_word, const char* word_array_refusal) {
  Argument a;
  if (!ReadArgument(a, true)) return false;
  if (a.expression) {
    CompileExpression(OperandType::Byte, dest, 0);
    return true;
  }
  switch (a.kind) {
    case OperandType::Number: StoreConstToByte(std::to_string(ParseNumber(a.name) & 0xFF), dest); break;
    case OperandType::Byte:
    case OperandType::Word: MoveByteToByte(a.name, dest); break;
    case OperandType::Bit: MoveBitToByte(a.name, a.bit, dest); break;
    case OperandType::WordArray:
      if (word_array_refusal) {
        ReportError(ErrorKind::ArrayNotSupported, word_array_refusal);
        return false;
      }
      [[fallthrough]];
    case OperandType::ByteArray:
      Token = a.word;
      LoadArrayElement(array_element_as_word ? OperandType::Word : OperandType::Byte, dest, 0);
      break;
    default: break;
  }
  return true;
}

// A word operand (or expression) into PP0:PP0H; `kept` names the work bytes
// where the statement's earlier operands wait meanwhile.
bool WordIntoPP0(const char* word_array_refusal, const std::vector<string>& kept = {}) {
  Argument a;
  if (!(kept.empty() ? ReadArgument(a, true) : ReadOperandBesidePP0(a))) return false;
  if (!a.expression && a.kind == OperandType::WordArray && word_array_refusal) {
    ReportError(ErrorKind::ArrayNotSupported, word_array_refusal);
    return false;
  }
  if (a.expression) {
    CompileExpressionKeeping(OperandType::Word, "PP0", kept);
    return true;
  }
  ArgumentToWord(a, "PP0");
  return true;
}

// The destination of the statement form, read after the call.
struct Destination {
  int kind = 0;
  string name;
  int bit = 0;
};

bool ReadDestination(Destination& d) {
  if (!ExpectComma()) return false;
  SkipSpaces();
  string word;
  if (!ReadOperand(word)) return false;
  d = {CurrentOperand.Type, CurrentOperand.AsmName, CurrentOperand.Attribute};
  return true;
}

// Stores the routine's result. `result` is the work register holding it
// (PP0 word for PULSIN/RCTIME, PP0H byte for POT on the 12-bit core);
// `in_w` means the byte is in W (POT on the 14- and 16-bit cores).
void StoreTimingResult(bool as_function, const Destination& d, const string& result, bool word_result,
                       bool in_w) {
  // A statement's array element is written only through its index; the
  // array's name alone would overwrite element 0.
  if (!as_function && IsArray(d.kind)) {
    return StoreArrayElement(OperandType::Byte, in_w || !word_result ? "PP0H" : "PP0", 0);
  }
  switch (d.kind) {
    case OperandType::Byte: in_w ? StoreWToByte(d.name) : MoveByteToByte(result, d.name); break;
    case OperandType::Word:
    case OperandType::WordArray:
      if (in_w) StoreWToWord(d.name);
      else if (word_result) MoveWordToWord(result, d.name);
      else MoveByteToWord(result, d.name);
      break;
    case OperandType::Bit: in_w ? StoreWToBit(d.name, d.bit) : MoveByteToBit(result, d.name, d.bit); break;
    case OperandType::ByteArray:
    case OperandType::Wreg:
      // The caller stores W into the element or uses it in the expression.
      if (as_function && !in_w) LoadByteToW(result);
      break;
    default: break;
  }
}

const PulseRoutine kPulsin{"p@in", &LibraryRequestFlagSet::p_in, "p@inn", &LibraryRequestFlagSet::p_inn};
const PulseRoutine kRctime{"rc@in", &LibraryRequestFlagSet::rc_in, "rc@inn", &LibraryRequestFlagSet::rc_inn};
const PulseRoutine kPulsout{"p@out", &LibraryRequestFlagSet::p_out, "p@outn", &LibraryRequestFlagSet::p_outn};
const PulseRoutine kPwm{"Pwm", &LibraryRequestFlagSet::pwm, "pwm@n", &LibraryRequestFlagSet::pwm_n};
const PulseRoutine kPot{"pot", &LibraryRequestFlagSet::pot, "potn", &LibraryRequestFlagSet::potn};

// PULSIN and RCTIME: a state, a call, a word result in PP0:PP0H.
void CompileStateTiming(bool rctime, int as_function, int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  const PulseRoutine& routine = rctime ? kRctime : kPulsin;
  EchoSourceLine();
  DeclarePinRegister();
  DeclareWork({"PP0", "PP0H", "PP1"});
  PulsePin pin;
  if (!ReadPulsePin(pin, routine) || !ReadState(rctime)) return;
  LoadPinAndCall(pin, routine);
  Destination d{k, n, b};
  if (!as_function && !ReadDestination(d)) return;
  SkipSpaces();
  StoreTimingResult(as_function, d, "PP0", true, false);
  if (as_function) CurrentOperand.Type = type_at_entry;
}

// The level PULSOUT leaves on the pin before the pulse: the pin becomes an
// output at the level opposite to the pulse.
void PulsoutLevel(const PulsePin& pin) {
  ++ScanPosition;
  if (!pin.port_bit) {
    return ReportError(ErrorKind::Message, "Optional HIGH/LOW only allowed when PORT.BIT used for PIN assignment");
  }
  SkipSpaces();
  GetToken();
  if (Token.empty()) return ReportError(ErrorKind::Syntax);
  if (Token != "HIGH" && Token != "LOW") return;
  const string level = Token == "HIGH" ? "0" : "1";
  const string bit = std::to_string(pin.bit);
  switch (DeviceInfo.Core) {
    case 12: SetTrisBit("0", pin.name, pin.bit); break;
    case 14: StoreConstToBit("0", TrisRegister14(pin.name), pin.bit); break;
    default:
      if (pin.name.size() == 5 && pin.name.rfind("PORT", 0) == 0) {
        EmitLine("\tBcf TRIS" + pin.name.substr(4, 1) + "," + bit);
      } else {
        EmitLine("\tBcf " + std::to_string(GetVariableAddress(pin.name) + 18) + "," + bit);
      }
      break;
  }
  StoreConstToBit(level, pin.name, pin.bit);
}

}  // namespace

void CompilePulsin(int as_function, int k, const string& n, int b) { CompileStateTiming(false, as_function, k, n, b); }

void CompileRctime(int as_function, int k, const string& n, int b) { CompileStateTiming(true, as_function, k, n, b); }

void CompilePot(int as_function, int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  DeclarePinRegister();
  DeclareWork({"PP0", "PP0H", "PP2"});
  PulsePin pin;
  if (!ReadPulsePin(pin, kPot) || !ByteInto("PP2", false, nullptr)) return;
  LoadPinAndCall(pin, kPot);
  Destination d{k, n, b};
  if (!as_function && !ReadDestination(d)) return;
  SkipSpaces();
  StoreTimingResult(as_function, d, "PP0H", false, DeviceInfo.Core != 12);
  if (as_function) CurrentOperand.Type = type_at_entry;
}

void CompilePulsout() {
  EchoSourceLine();
  DeclarePinRegister();
  DeclareWork({"PP0", "PP0H"});
  PulsePin pin;
  if (!ReadPulsePin(pin, kPulsout) || !WordIntoPP0(nullptr)) return;
  if (SkipSpaces() == ',') {
    PulsoutLevel(pin);
    if (ErrorOnLine) return;
  }
  LoadPinAndCall(pin, kPulsout);
}

void CompilePwm() {
  EchoSourceLine();
  DeclarePinRegister();
  DeclareWork({"PP0", "PP0H", "PP1", "PP1H", "PP2"});
  PulsePin pin;
  if (!ReadPulsePin(pin, kPwm) || !ByteInto("PP1", true, "PWM") || !ExpectComma()) return;
  SkipSpaces();
  // The duty waits in PP1 while the cycles are worked out.
  if (!WordIntoPP0("PWM", {"PP1"})) return;
  LoadPinAndCall(pin, kPwm);
}
