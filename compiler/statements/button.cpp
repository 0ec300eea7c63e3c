#include "compiler/statements/button.h"

#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/bit_transfers.h"
#include "compiler/emit/expression.h"
#include "compiler/emit/held_values.h"
#include "compiler/emit/jumps_calls.h"
#include "compiler/emit/pins.h"
#include "compiler/emit/transfers.h"
#include "compiler/statements/functions.h"
#include "compiler/statements/serial_operands.h"
#include "compiler/statements/statement_operands.h"

namespace {

// The work registers that carry the operands to but@n, by core.
struct ButtonRegisters {
  const char* down;
  const char* delay;
  const char* rate;
  const char* action;
};

constexpr ButtonRegisters kRegisters14 = {"PP6", "PP5", "PP5H", "PP6H"};
constexpr ButtonRegisters kRegisters12 = {"PP3", "PP2", "PP2H", "PP3H"};

// The pin into GEN/GENH: a port bit directly, a pin number through p@gen.
bool LoadPin() {
  if (OperandMissing()) return false;
  if (ValueIsExpression()) {
    ReportError(ErrorKind::PinExpression);
    return false;
  }
  std::string word;
  if (!ReadOperand(word) || !CheckPinOperand()) return false;
  const std::string name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::ByteArray:
    case OperandType::WordArray: ReportError(ErrorKind::PinArray); return false;
    case OperandType::Bit: LoadPinToGen(name, CurrentOperand.Attribute); return true;
    default: break;
  }
  LibraryRequestFlags.s_o = 1;
  LibraryRequestFlags.p_gen = 1;
  switch (CurrentOperand.Type) {
    case OperandType::Byte: LoadByteToW(name); break;
    case OperandType::Word: LoadWordToW(name); break;
    case OperandType::Number: LoadConstToW(name); break;
    default: break;
  }
  EmitCallLabel("p@gen");
  return true;
}

// Down, delay, rate and action: one byte operand into its register, while
// the pin and the ones read before wait in theirs (`held`). An element
// whose index is worked out is read as an expression beside operands read
// before it (`after_operands`), as these have always been read.
bool LoadByteOperand(const std::string& reg, const Held& held, bool after_operands) {
  if (!ExpectComma()) return false;
  if (OperandMissing()) return false;
  const int start = ScanPosition;
  if (ValueIsExpression()) {
    CompileExpressionHolding(OperandType::Byte, reg, held);
    return true;
  }
  std::string word;
  if (!ReadOperand(word)) return false;
  // An element whose index is worked out may call a routine too.
  if (after_operands && CurrentOperand.Type == OperandType::ByteArray && IndexIsComputed()) {
    ScanPosition = start;
    CompileExpressionHolding(OperandType::Byte, reg, held);
    return true;
  }
  if (CurrentOperand.Type == OperandType::ByteArray &&
      functions::ElementHolding(start, word, OperandType::Byte, reg, held)) {
    return true;
  }
  const std::string name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::Byte: MoveByteToByte(name, reg); break;
    case OperandType::Word: MoveWordToByte(name, reg); break;
    case OperandType::Bit: MoveBitToByte(name, CurrentOperand.Attribute, reg); break;
    case OperandType::Number: StoreConstToByte(name, reg); break;
    case OperandType::ByteArray:
      Token = word;
      LoadArrayElement(OperandType::Byte, reg, 0);
      break;
    case OperandType::WordArray: ReportError(ErrorKind::ArrayNotSupported, "BUTTON"); return false;
    default: break;
  }
  return true;
}

// The workspace's name as written; the call sequence looks it up again.
bool ReadWorkspace(std::string& workspace) {
  if (!ExpectComma()) return false;
  if (OperandMissing()) return false;
  if (ValueIsExpression()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  if (!ReadOperand(workspace)) return false;
  const int type = CurrentOperand.Type;
  if (type == OperandType::Bit || type == OperandType::ByteArray || type == OperandType::WordArray) {
    ReportError(ErrorKind::Message, "User variable in BUTTON must be of a suitable type");
    return false;
  }
  return true;
}

bool ReadLabel(std::string& label) {
  if (!ExpectComma()) return false;
  if (OperandMissing()) return false;
  if (ValueIsExpression()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  GetToken();
  label = Token;
  if (label.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  return FindLabel(1, label) == 1;
}

// The generator of both cores; `core12` selects the registers and the
// register in which the routine hands back the workspace.
void CompileButtonStatement(bool core12) {
  const ButtonRegisters& regs = core12 ? kRegisters12 : kRegisters14;
  if (DeviceInfo.Core == 18) DeclareSystemVariable("GENL");
  const char* const common[] = {"GEN", "GENH", "PP0", "PP0H", "PP2"};
  for (const char* name : common) DeclareSystemVariable(name);
  const char* const own12[] = {"PP2H", "PP3", "PP3H"};
  const char* const own14[] = {"PP5", "PP5H", "PP6", "PP6H"};
  if (core12) for (const char* name : own12) DeclareSystemVariable(name);
  else for (const char* name : own14) DeclareSystemVariable(name);
  LibraryRequestFlags.but_n = 1;

  if (!LoadPin()) return;
  // The pin (a routine a value calls may load a pin of its own) and the
  // operands before each wait while it is worked out.
  const Held pin = Held{}.Add(serial::PinBytes(serial::PinSlot::First));
  if (!LoadByteOperand(regs.down, pin, false) || !LoadByteOperand(regs.delay, Held{pin}.Add({regs.down}), true) ||
      !LoadByteOperand(regs.rate, Held{pin}.Add({regs.down, regs.delay}), true)) {
    return;
  }
  std::string workspace;
  if (!ReadWorkspace(workspace)) return;
  if (!LoadByteOperand(regs.action, Held{pin}.Add({regs.down, regs.delay, regs.rate}), true)) return;
  std::string label;
  if (!ReadLabel(label)) return;

  ResolveOperand(1, workspace);
  const std::string ws = CurrentOperand.AsmName;
  LoadByteToW(ws);
  EmitCallLabel("but@n");
  if (core12) MoveByteToByte("PP0", ws);
  else StoreWToByte(ws);
  EmitJumpOnBit(1, "STATUS", 0, label);
}

}  // namespace

void CompileButton() { CompileButtonStatement(false); }
void CompileButton12() { CompileButtonStatement(true); }
