// INCREMENT (INC) and DECREMENT (DEC): add or subtract 1 in place through the
// addition and subtraction generators, so a byte becomes one Incf / Decf.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/instruction_writers.h"
#include "compiler/emit/transfers.h"
#include "compiler/maths/binary_operation.h"
#include "compiler/statements/statement_operands.h"

namespace {

// The variable is both operand 1 and the destination, the constant 1 operand 2.
void Step(bool up, int kind, int dest_kind, const OperandRecord& variable) {
  const int m = 16 * kind + 4 * MemberKind::Num + dest_kind;
  const OperandRecord one{"1", OperandType::Number, 0};
  if (up) GenAdd(m, variable, one, variable);
  else GenSubtract(m, variable, one, variable);
}

// A LONG's three bytes (NAME, NAMEH, NAMEHH) in place: the low byte steps,
// and each higher byte follows only when every byte below it carried (INC:
// became 0) or borrowed (DEC: the subtraction of 1 cleared the carry). The
// bank of the next byte is selected before its test, which leaves the flags
// alone.
void StepLong(bool up, const std::string& name) {
  const std::string bytes[] = {name, name + "H", name + "HH"};
  if (up) {
    EmitIncfF(bytes[0]);
  } else {
    EmitMovlw("1");
    EmitSubwfF(bytes[0]);
  }
  for (int i = 1; i < 3; ++i) {
    SelectBankAfter(bytes[i - 1], bytes[i]);
    if (up) {
      EmitSkpnz();
      EmitLine("\tIncf " + bytes[i] + ",F");
    } else {
      EmitSkpc();
      EmitLine("\tSubwf " + bytes[i] + ",F");
    }
  }
}

void StepVariable(bool up) {
  EchoSourceLine();
  std::string word;
  if (!ReadOperand(word)) return;
  const std::string name = CurrentOperand.AsmName;
  const int bit = CurrentOperand.Attribute;
  switch (CurrentOperand.Type) {
    case OperandType::Number:
      return ReportError(ErrorKind::Message,
                         up ? "Cannot increment a numeric constant" : "Cannot decrement a numeric constant");
    case OperandType::ByteArray:
    case OperandType::WordArray: return ReportError(ErrorKind::ArrayNotSupported, up ? "INC" : "DEC");
    case OperandType::Byte: return Step(up, MemberKind::Byte, DestKind::Byte, {name, OperandType::Byte, 0});
    case OperandType::Word: return Step(up, MemberKind::Word, DestKind::Word, {name, OperandType::Word, 0});
    case OperandType::Bit: return Step(up, MemberKind::Bit, DestKind::Bit, {name, OperandType::Bit, bit});
    case OperandType::Long: return StepLong(up, name);
    default: return;  // a label or W: nothing to step
  }
}

}  // namespace

void CompileIncrement() { StepVariable(true); }
void CompileDecrement() { StepVariable(false); }
