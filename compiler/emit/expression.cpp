// The expression compiler: recursive descent over four precedence levels,
// one BinaryOperation request per binary operator, intermediate results in
// the work variables PP7, PP8 ...
#include "compiler/emit/expression.h"

#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/maths/binary_operation.h"

int OperandCount = 0;
int OperationNumber = 1;
int OperandStackTop = 7;
std::string ExpressionDestinationName;
ExpressionOperand FactorResult;
std::vector<ExpressionOperand> OperandStack;

namespace {

constexpr int kFirstTemporary = 7;

// The first temporary of the expression being compiled: 7, or above the
// pending temporaries of an enclosing expression when this one is nested.
int TemporaryBase = kFirstTemporary;
// Expressions being compiled, outermost first (0 between expressions).
int ExpressionDepth = 0;
// Binary operations issued by the expression being compiled.
int OperationsIssued = 0;

struct ExpressionStateRecord {
  int operand_count, stack_top, operation_number, temporary_base, operations_issued;
  OperandRecord destination;
  std::string destination_name;
  OperandRecord operand1;
};
// One saved state per nesting level, so that any depth of nested compiles
// gives every enclosing expression its pending operands back.
std::vector<ExpressionStateRecord> SavedExpressionStates;

std::string TemporaryName(int n) { return "PP" + std::to_string(n); }

void DeclareExpressionTemp(int n) {
  // Every temporary byte counts among the system bytes, however deep the
  // nesting goes, so that the RAM check sees them.
  DeclareSystemVariable(TemporaryName(n));
  DeclareSystemVariable(TemporaryName(n) + "H");
}

ExpressionOperand& StackSlot(int index) {
  if (static_cast<int>(OperandStack.size()) <= index) OperandStack.resize(index + 1);
  return OperandStack[index];
}

OperandRecord AsRecord(const ExpressionOperand& operand) {
  return OperandRecord{operand.Name, operand.Kind, operand.Bit};
}

// Writes a pending left operand into its word temporary.
void WriteToWordTemporary(const ExpressionOperand& operand, const std::string& temp) {
  switch (operand.Kind) {
    case OperandType::Byte:
    case OperandType::ByteArray: MoveByteToWord(operand.Name, temp); break;
    case OperandType::Word:
    case OperandType::WordArray: MoveWordToWord(operand.Name, temp); break;
    case OperandType::Number: StoreConstToWord(operand.Name, temp); break;
    case OperandType::Bit: MoveBitToWord(operand.Name, operand.Bit, temp); break;
    default: break;
  }
}

void PushOperand() {
  if (OperandCount == 2) {
    BinaryOperation.Operand1 = AsRecord(FactorResult);
    return;
  }
  if (OperandCount == 3) {
    StackSlot(OperandStackTop) = FactorResult;
    ++OperandStackTop;
    return;
  }
  const std::string temp = TemporaryName(OperandStackTop);
  DeclareExpressionTemp(OperandStackTop);
  WriteToWordTemporary(FactorResult, temp);
  StackSlot(OperandStackTop) = ExpressionOperand{temp, OperandType::Word, 0};
  ++OperandStackTop;
}

void PopOperand() {
  if (OperandCount == 2) return;
  // A count that disagrees with the parse (after an error) never reaches
  // below this expression's own slots.
  if (OperandStackTop > TemporaryBase) --OperandStackTop;
  BinaryOperation.Operand1 = AsRecord(StackSlot(OperandStackTop));
}

void IssueBinaryOperation() {
  BinaryOperation.KindCode =
      BinaryOperation.Operand1Kind + BinaryOperation.Operand2Kind + BinaryOperation.DestinationKind;
  ++OperationsIssued;
  CompileBinaryOperation();
}

void CompileOperationStep(int operator_code) {
  BinaryOperation.Operator = operator_code;
  BinaryOperation.KindCode.clear();
  BinaryOperation.Operand1Kind = OperandKindText(BinaryOperation.Operand1.Kind);
  BinaryOperation.Operand2 = AsRecord(FactorResult);
  BinaryOperation.Operand2Kind = OperandKindText(BinaryOperation.Operand2.Kind);
  const bool last = OperandCount == 2 || OperationNumber + 1 == OperandCount;
  std::string temp;
  if (last) {
    BinaryOperation.Destination.Name = ExpressionDestinationName;
    BinaryOperation.DestinationKind = OperandKindText(BinaryOperation.Destination.Kind);
  } else {
    temp = OperandCount == 3 ? TemporaryName(TemporaryBase) : BinaryOperation.Operand1.Name;
    BinaryOperation.Destination.Name = temp;
    BinaryOperation.DestinationKind = "WD";
  }
  if (OperandCount == 3) DeclareExpressionTemp(TemporaryBase);
  IssueBinaryOperation();
  if (OperandCount == 2) return;
  if (OperandCount == 3) DeclareExpressionTemp(TemporaryBase);
  if (!last) FactorResult = ExpressionOperand{temp, OperandType::Word, 0};
  ++OperationNumber;
}

void CompileShiftExpression();

// A sign before a parenthesised group: the group's value is negated or
// complemented like a named operand's. When the group was the whole of a
// two-operand expression, its value is already in the destination.
void ApplySignToGroup(char sign, int issued_before) {
  if (sign == ' ') return;
  if (OperandCount == 2 && OperationsIssued > issued_before) {
    const std::string& d = ExpressionDestinationName;
    const int kind = BinaryOperation.Destination.Kind;
    const bool negate = sign == '-';
    if (kind == OperandType::Byte || kind == OperandType::ByteArray) {
      negate ? GenNegate_Byte_To_Byte(d, d) : GenNot_Byte_To_Byte(d, d);
    } else if (kind == OperandType::Word || kind == OperandType::WordArray) {
      negate ? GenNegate_Word_To_Word(d, d) : GenNot_Word_To_Word(d, d);
    } else if (kind == OperandType::Bit) {
      const int b = BinaryOperation.Destination.Bit;
      negate ? GenNegate_Bit_To_Bit(d, b, d, b) : GenNot_Bit_To_Bit(d, b, d, b);
    } else if (kind == OperandType::Wreg) {
      negate ? GenNegate_Byte_To_Wreg("WREG") : GenNot_Byte_To_Wreg("WREG");
    }
    return;
  }
  ApplyFactorSign(sign);
}

// A constant operand with its sign: a value that fits a word is that word
// (-1 is 65535, ~3 is 65532, a constant declared as -6 is 65530), as every
// operand inside an expression is; a wider one keeps its 32-bit value.
int32_t ConstantOperand(char sign, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  const uint32_t s = sign == '-' ? 0u - u : sign == '~' ? ~u : u;
  return static_cast<int32_t>(FitsWord(v) ? s & 0xFFFFu : s);
}

void CompileConstantFactor() {
  CurrentOperand.Type = OperandType::Number;
  CurrentOperand.Attribute = 0;
  CurrentOperand.AsmName = NumberText;
  if (!CompileNamedOperator(' ')) FactorResult = ExpressionOperand{NumberText, OperandType::Number, 0};
}

void CompileFactor() {
  FactorSign = ' ';
  char sign = ' ';
  if (Look == '-' || Look == '~') {
    sign = Look;
    FactorSign = Look;
    GetChar();
  }
  if (Look == '(') {
    const int issued_before = OperationsIssued;
    Match('(');
    CompileShiftExpression();
    Match(')');
    ApplySignToGroup(sign, issued_before);
    return;
  }
  if (IsAlpha(static_cast<unsigned char>(Look))) {
    GetName();
    const std::string word = Token;
    if (const FunctionWordRow* row = FindFunctionWord(word)) return CompileFunctionFactor(*row, sign);
    if (FindLabel(0, word) == 1) return CompileLabelFactor(word);
    ResolveOperand(1, word);
    Token = word;
    if (CurrentOperand.Type == OperandType::Number) {
      NumberText = std::to_string(ConstantOperand(sign, ParseNumber(CurrentOperand.AsmName)));
      return CompileConstantFactor();
    }
    FactorResult.Name = CurrentOperand.AsmName;
    if (!CompileNamedOperator(sign)) ApplyFactorSign(sign);
    return;
  }
  FactorSign = ' ';
  GetNum();
  NumberText = std::to_string(ConstantOperand(sign, ParseNumber(NumberText)));
  CompileConstantFactor();
}

void CompileTerm() {
  CompileFactor();
  for (;;) {
    int op;
    if (Look == '*') {
      const char next = PeekChar();
      op = next == '/' ? OperatorCode::MultiplyMiddle
                       : next == '*' ? OperatorCode::MultiplyHigh : OperatorCode::Multiply;
      PushOperand();
      if (op == OperatorCode::Multiply) {
        Match('*');
      } else {
        GetChar();
        Match(next);
      }
    } else if (Look == '/') {
      op = PeekChar() == '/' ? OperatorCode::Modulus : OperatorCode::Divide;
      PushOperand();
      if (op == OperatorCode::Modulus) GetChar();
      Match('/');
    } else if (Look == '&') {
      op = OperatorCode::And;
      PushOperand();
      Match('&');
    } else {
      return;
    }
    CompileFactor();
    PopOperand();
    CompileOperationStep(op);
  }
}

void CompileSum() {
  CompileTerm();
  for (int op = SumOperator(Look); op >= 0; op = SumOperator(Look)) {
    PushOperand();
    Match(Look);
    CompileTerm();
    PopOperand();
    CompileOperationStep(op);
  }
}

void CompileShiftExpression() {
  CompileSum();
  while (Look == '<' || Look == '>') {
    const char c = Look;
    if (PeekChar() != c) {
      // A single '<' or '>' is a relation: the caller finds it at the scan
      // position.
      Look = ',';
      return;
    }
    PushOperand();
    GetChar();
    Match(c);
    CompileSum();
    PopOperand();
    CompileOperationStep(c == '<' ? OperatorCode::ShiftLeft : OperatorCode::ShiftRight);
  }
}

// The all-constant expression: folded at compile time, cut to the
// destination, stored once. A LONG takes the exact 32-bit value: no
// expression of variables reaches a LONG, so there is no word arithmetic of
// the program for it to match; every other destination takes the value the
// program's own word arithmetic gives.
void StoreFoldedConstant(int kind, const std::string& name, int bit) {
  const ConstantRule rule = kind == OperandType::Long ? ConstantRule::Exact : ConstantRule::AsProgram;
  const uint32_t v = static_cast<uint32_t>(EvaluateConstant(rule));
  const std::string low = std::to_string(v & 255);
  switch (kind) {
    case OperandType::Byte: NumberText = low; StoreConstToByte(NumberText, name); break;
    case OperandType::Word:
    case OperandType::WordArray: NumberText = std::to_string(v & 0xFFFF); StoreConstToWord(NumberText, name); break;
    case OperandType::Bit: NumberText = low; StoreConstToBit(NumberText, name, bit); break;
    case OperandType::Wreg: NumberText = low; LoadConstToW(NumberText); break;
    case OperandType::Long: NumberText = std::to_string(v & 0xFFFFFF); StoreConstToLong(NumberText, name); break;
    case OperandType::ByteArray:
      NumberText = low;
      --ScanPosition;
      StoreArrayElement(OperandType::Number, NumberText, 0);
      ++ScanPosition;
      break;
    default: break;
  }
}

}  // namespace

std::string OperandKindText(int type) {
  switch (type) {
    case OperandType::Byte:
    case OperandType::ByteArray: return "BT";
    case OperandType::Word:
    case OperandType::WordArray: return "WD";
    case OperandType::Bit: return "BI";
    case OperandType::Number: return "NM";
    case OperandType::Wreg: return "WR";
    case OperandType::Long:
      ReportError(ErrorKind::Message, "LONG type variables not supported in expressions yet");
      return std::string();
    default: return std::string();
  }
}

void SaveExpressionState() {
  SavedExpressionStates.push_back(ExpressionStateRecord{
      OperandCount, OperandStackTop, OperationNumber, TemporaryBase, OperationsIssued,
      BinaryOperation.Destination, ExpressionDestinationName, BinaryOperation.Operand1});
}

void RestoreExpressionState() {
  if (SavedExpressionStates.empty()) return;
  const ExpressionStateRecord s = SavedExpressionStates.back();
  SavedExpressionStates.pop_back();
  OperandCount = s.operand_count;
  OperandStackTop = s.stack_top;
  OperationNumber = s.operation_number;
  TemporaryBase = s.temporary_base;
  OperationsIssued = s.operations_issued;
  BinaryOperation.Destination = s.destination;
  ExpressionDestinationName = s.destination_name;
  BinaryOperation.Operand1 = s.operand1;
}

void StoreOperand(const ExpressionOperand& source, int dest_kind, const std::string& dest,
                  int dest_bit) {
  const std::string& s = source.Name;
  const int sk = source.Kind == OperandType::ByteArray ? OperandType::Byte
               : source.Kind == OperandType::WordArray ? OperandType::Word : source.Kind;
  switch (dest_kind) {
    case OperandType::Byte:
    case OperandType::ByteArray:
      if (sk == OperandType::Byte) MoveByteToByte(s, dest);
      if (sk == OperandType::Word) MoveWordToByte(s, dest);
      if (sk == OperandType::Bit) MoveBitToByte(s, source.Bit, dest);
      if (sk == OperandType::Number) StoreConstToByte(s, dest);
      break;
    case OperandType::Word:
    case OperandType::WordArray:
      if (sk == OperandType::Byte) MoveByteToWord(s, dest);
      if (sk == OperandType::Word) MoveWordToWord(s, dest);
      if (sk == OperandType::Bit) MoveBitToWord(s, source.Bit, dest);
      if (sk == OperandType::Number) StoreConstToWord(s, dest);
      break;
    case OperandType::Bit:
      if (sk == OperandType::Byte) MoveByteToBit(s, dest, dest_bit);
      if (sk == OperandType::Word) MoveWordToBit(s, dest, dest_bit);
      if (sk == OperandType::Bit) MoveBitToBit(s, source.Bit, dest, dest_bit);
      if (sk == OperandType::Number) StoreConstToBit(s, dest, dest_bit);
      break;
    case OperandType::Wreg:
      if (sk == OperandType::Byte) LoadByteToW(s);
      if (sk == OperandType::Word) LoadWordToW(s);
      if (sk == OperandType::Bit) LoadBitToW(s, source.Bit);
      if (sk == OperandType::Number) LoadConstToW(s);
      break;
    case OperandType::Long:
      ReportError(ErrorKind::Message, "LONG type variables not supported in expressions yet");
      break;
    default: break;
  }
}

void CompileExpression(int kind, const std::string& name, int bit) {
  const int saved_temp_counter = TempCounter;
  // A nested expression starts its temporaries above the ones its
  // enclosing expression still holds.
  const int base = ExpressionDepth > 0 && OperandStackTop > kFirstTemporary ? OperandStackTop
                                                                            : kFirstTemporary;
  ++ExpressionDepth;
  OperandCount = CountOperands();
  TemporaryBase = base;
  OperandStackTop = base;
  OperationNumber = 1;
  OperationsIssued = 0;
  FactorResult = ExpressionOperand{};
  BinaryOperation.Destination.Kind = kind;
  BinaryOperation.Destination.Bit = bit;
  BinaryOperation.Destination.Name = name;
  ExpressionDestinationName = name;
  if (AllConstantsFlag == 1) {
    StoreFoldedConstant(kind, name, bit);
  } else {
    GetChar();
    SkipWhite();
    CompileShiftExpression();
    // A lone operand (a single function call, say) issues no operation:
    // its value still has to reach the destination.
    if (OperationsIssued == 0 && !FactorResult.Name.empty()) {
      StoreOperand(FactorResult, kind, name, bit);
    }
  }
  --ExpressionDepth;
  TempCounter = saved_temp_counter;
  --ScanPosition;
}

void ResetExpressionState() {
  OperandCount = 0;
  OperationNumber = 1;
  OperandStackTop = kFirstTemporary;
  TemporaryBase = kFirstTemporary;
  ExpressionDepth = 0;
  OperationsIssued = 0;
  ExpressionDestinationName.clear();
  FactorResult = ExpressionOperand{};
  OperandStack.clear();
  SavedExpressionStates.clear();
  AllConstantsFlag = 0;
  FunctionSeen = 0;
  ExpressionEnd = 0;
  CountedOperandKinds.clear();
}
