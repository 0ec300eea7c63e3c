// The entry point of the built-in functions and the steps their generators
// share: reading an argument, loading it, storing the routine's result.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/statements/functions.h"
#include "compiler/statements/serial_operands.h"

namespace functions {

using std::string;

bool IsArray(int kind) { return kind == OperandType::ByteArray || kind == OperandType::WordArray; }

// The decision between expression and operand comes first because an expression must stay unread:
// past the spaces before it nothing is consumed, and the caller's CompileExpression starts from
// there. ABS -A takes that way although it has one operand. A single operand is consumed up to the
// end of its name.
bool ReadArgument(Argument& arg, bool word_operator_makes_expression) {
  arg = Argument{};
  // MIN, MAX, REV and DIG read their own first operand here, up to their
  // word; everywhere else a lone use of them is the whole value.
  const bool expression = word_operator_makes_expression ? ValueIsExpression() : CountOperands() > 1;
  // A signed operand is a word value: the expression compiler gives it so.
  const int first = SkipSpaces();
  if (expression || first == '-' || first == '~') {
    arg.expression = true;
    return true;
  }
  GetOperandToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  // The written name is kept besides the assembler name because LoadArrayElement takes the array
  // from Token, which later reads overwrite. An element's index is still unread here, so the load
  // must come before the scan position moves on.
  arg.word = Token;
  ResolveOperand(1, Token);
  arg.name = CurrentOperand.AsmName;
  arg.kind = CurrentOperand.Type;
  arg.bit = CurrentOperand.Attribute;
  return true;
}

bool ReadOperandBesidePP0(Argument& arg) {
  SkipSpaces();
  const int start = ScanPosition;
  if (!ReadArgument(arg, true)) return false;
  if (!arg.expression && IsArray(arg.kind) && IndexIsComputed()) {
    // The name has been consumed by now, so the scan goes back to where the element began, and the
    // fresh Argument drops the resolved name and kind that no longer apply.
    ScanPosition = start;
    arg = Argument{};
    arg.expression = true;
  }
  return true;
}

bool ElementHolding(int start, const string& word, int kind, const string& dest, const Held& held) {
  if (held.empty()) return false;
  // Looked at as the statement loads it, so that what the look declares is
  // what the statement goes on to declare where nothing held is written.
  const Held written = GroupsWritten(held, [&] {
    Token = word;
    LoadArrayElement(kind, dest, 0);
  });
  if (written.empty()) return false;
  // CompileExpressionHolding reads the whole element, name included, so the scan returns to its
  // start first.
  ScanPosition = start;
  CompileExpressionHolding(kind, dest, held);
  return true;
}

// W is the destination, so the question is just whether working out the index writes one of the
// kept bytes. ValueChanges has to look from the element's start; on false the position after the
// name is put back, so the caller can load the element in the ordinary way.
bool ElementToWKeeping(int start, const std::vector<string>& kept) {
  if (kept.empty() || !IndexIsComputed()) return false;
  const int after_name = ScanPosition;
  ScanPosition = start;
  if (!ValueChanges(OperandType::Wreg, "NONE", kept)) {
    ScanPosition = after_name;
    return false;
  }
  CompileExpressionKeeping(OperandType::Wreg, "NONE", kept);
  return true;
}

bool RefuseOperand(const Argument& arg, const string& word) {
  // An expression is let through unchecked: its kind is still the default 0 from ReadArgument and
  // says nothing about its value.
  return !arg.expression && serial::RefuseKind(arg.kind, word, false);
}

namespace {

// The values of an argument made of constants alone, of any width: see
// WideConstantArgument.
bool ConstantArgumentValues(const Argument& arg, char sign, ConstantValues& values) {
  if (!arg.expression) {
    if (arg.kind != OperandType::Number) return false;
    values = SignedConstantValues(sign, ConstantValue(arg.name));
    return true;
  }
  // TakeSign has already stepped over the sign, which belongs to the first operand alone. In -5 +
  // 70000 the evaluator would start at the 5 and give 70005 instead of 69995, so a signed
  // expression is left to the expression compiler.
  if (sign != ' ') return false;
  // Called for AllConstantsFlag, which it sets while counting; the count itself is not needed.
  CountOperands();
  if (AllConstantsFlag != 1) return false;
  values = EvaluateConstantValues();
  --ScanPosition;  // the evaluator stops one past the expression
  return true;
}

}  // namespace

bool WideConstantArgument(const Argument& arg, char sign, int32_t& value) {
  const int start = ScanPosition;
  ConstantValues values;
  if (!ConstantArgumentValues(arg, sign, values)) return false;
  // Written before the width is known, so the caller may use value only when the result is true.
  value = values.exact;
  if (values.wide) return true;
  // Evaluating moved the scan past the expression, but a value that fits a word is compiled in the
  // ordinary way and has to be read again from its start.
  ScanPosition = start;
  return false;
}

char TakeSign() {
  const int c = SkipSpaces();
  if (c != '-' && c != '~') return ' ';
  ++ScanPosition;
  return static_cast<char>(c);
}

void UnreadSign(char sign) {
  if (sign == '-' || sign == '~') --ScanPosition;
}

void DeclareWork(std::initializer_list<const char*> names) {
  for (const char* n : names) DeclareSystemVariable(n);
}

// W is eight bits wide, so a word argument is cut to a byte. Callers that need all sixteen bits,
// such as NCD, SQR and DIV32, handle a Word and a constant above 255 themselves and come here with
// the rest.
void ArgumentToW(const Argument& arg) {
  if (arg.expression) return CompileExpression(OperandType::Wreg, "NONE", 0);
  switch (arg.kind) {
    case OperandType::Byte: LoadByteToW(arg.name); break;
    case OperandType::Word: LoadWordToW(arg.name); break;
    case OperandType::Bit: LoadBitToW(arg.name, arg.bit); break;
    case OperandType::Number: LoadConstToW(arg.name); break;
    case OperandType::ByteArray:
    case OperandType::WordArray:
      Token = arg.word;
      LoadArrayElement(OperandType::Wreg, "NONE", 0);
      break;
    default: break;
  }
}

void ArgumentToWord(const Argument& arg, const string& dest) {
  if (arg.expression) return CompileExpression(OperandType::Word, dest, 0);
  switch (arg.kind) {
    case OperandType::Byte: MoveByteToWord(arg.name, dest); break;
    case OperandType::Word: MoveWordToWord(arg.name, dest); break;
    case OperandType::Bit: MoveBitToWord(arg.name, arg.bit, dest); break;
    case OperandType::Number: StoreConstToWord(arg.name, dest); break;
    case OperandType::ByteArray:
    case OperandType::WordArray:
      // As in ArgumentToW, the load finds the array through Token and its index at the scan
      // position.
      Token = arg.word;
      LoadArrayElement(OperandType::Word, dest, 0);
      break;
    default: break;
  }
}

void StoreResult(int kind, const string& name, int bit, const string& result, bool word_result,
                 bool array_from_result) {
  // A word element is written like a plain word, under the name the caller passes.
  if (kind == OperandType::WordArray) kind = OperandType::Word;
  if (DeviceInfo.Core != 12) {
    switch (kind) {
      case OperandType::Byte: StoreWToByte(name); break;
      case OperandType::Word:
        // Without word_result the byte at result + "H" is not read: after a byte routine such as
        // Ab@s it holds nothing meaningful.
        word_result ? StoreWToWordCopyHigh(result, name) : StoreWToWord(name);
        break;
      case OperandType::Bit: StoreWToBit(name, bit); break;
      case OperandType::ByteArray:
        if (array_from_result) LoadByteToW(result);
        break;
      default: break;  // W: the value is there already
    }
    return;
  }
  // The 12-bit core returns from a call with RETLW, which overwrites W, so the result has to be
  // fetched from its register.
  switch (kind) {
    case OperandType::Byte: MoveByteToByte(result, name); break;
    case OperandType::Word:
      word_result ? MoveWordToWord(result, name) : MoveByteToWord(result, name);
      break;
    case OperandType::Bit: MoveByteToBit(result, name, bit); break;
    case OperandType::ByteArray:
    // A byte-array element is not stored here; its value is left in W for the caller to store.
    case OperandType::Wreg: LoadByteToW(result); break;
    default: break;
  }
}

void StoreConstantResult(int kind, const string& name, int bit, int32_t value) {
  const string v = std::to_string(value);
  switch (kind) {
    case OperandType::Byte: return StoreConstToByte(v, name);
    case OperandType::Word:
    case OperandType::WordArray: return StoreConstToWord(v, name);
    case OperandType::Bit: return StoreConstToBit(v, name, bit);
    default: return LoadConstToW(v);  // W, or an element its caller stores W into
  }
}

// The value is treated as an unsigned 32-bit pattern in both branches. With 123456 and the
// constant digit 0 the answer 6 is stored directly and no lookup is generated.
void CompileDigOfWideConstant(int32_t value, const Argument& digit, int kind, const string& name, int bit) {
  ConstantValues number;
  if (ConstantArgumentValues(digit, ' ', number)) {
    SkipSpaces();
    // The digit number is cut to a byte, matching the byte variable that holds a digit worked out
    // at run time: 256 counts as 0.
    const uint32_t n = static_cast<uint32_t>(number.AsProgram()) & 255;
    return StoreConstantResult(kind, name, bit, DecimalDigit(static_cast<uint32_t>(value), n));
  }
  const string place = NewTempVariable(OperandType::Byte);
  if (digit.expression) {
    CompileExpression(OperandType::Byte, place, 0);
  } else {
    ArgumentToW(digit);
    StoreWToByte(place);
  }
  // A byte-array element takes the digit from W, as it takes a result.
  const int dest_kind = kind == OperandType::ByteArray ? OperandType::Wreg
                        : kind == OperandType::WordArray ? OperandType::Word : kind;
  CompileConstantLookup("DIG", place, DecimalDigits(static_cast<uint32_t>(value)), dest_kind, name, bit);
  // The lookup reads the digit number from this variable, so it is released after the lookup has
  // been generated.
  ReleaseTempVariable();
  SkipSpaces();
}

// Unlike StoreResult this does not look at the core, so it suits a value that inline code has just
// put in W, as DCD of a bit does, and not the result of a called routine.
void StoreByteFromW(int kind, const string& name, int bit) {
  switch (kind) {
    case OperandType::Byte: StoreWToByte(name); break;
    case OperandType::Word:
    case OperandType::WordArray: StoreWToWord(name); break;
    case OperandType::Bit: StoreWToBit(name, bit); break;
    default: break;
  }
}

void SkipOperatorWord() {
  SkipSpaces();
  // MIN, MAX, REV and DIG are all three letters long. The word is not checked here, so the caller
  // must already have recognised it.
  ScanPosition += 3;
  SkipSpaces();
}

}  // namespace functions

namespace {

using Generator = void (*)(int dest_kind, const std::string& dest_name, int dest_bit);

struct DispatchRow {
  int code;
  // CompileRandom also serves the statement form, so its row is a lambda that passes 1 for
  // as_function: the result then goes to the destination instead of back into the seed.
  Generator generator;
};

// By the keyword code: words that share a code (ADIN and ADCIN, RCIN and
// RCTIME ...) share the generator.
const DispatchRow kDispatch[] = {
    {0, [](int k, const std::string& n, int b) { CompileAdin(1, k, n, b); }},
    {5, CompileBusinFunction},
    {11, [](int k, const std::string& n, int b) { CompileCounter(1, k, n, b); }},
    {12, CompileCreadFunction},
    {20, CompileDigFunction},
    {24, CompileEreadFunction},
    {40, CompileInkeyFunction},
    {43, CompileLcdreadFunction},
    {45, [](int k, const std::string& n, int b) { CompileLookdown(1, k, n, b); }},
    {46, [](int k, const std::string& n, int b) { CompileLookup(1, k, n, b); }},
    {47, [](int k, const std::string& n, int b) { CompileLookdownl(1, k, n, b); }},
    {48, [](int k, const std::string& n, int b) { CompileLookupl(1, k, n, b); }},
    {54, CompilePeekFunction},
    {55, CompilePixelFunction},
    {58, [](int k, const std::string& n, int b) { CompilePot(1, k, n, b); }},
    {60, [](int k, const std::string& n, int b) { CompilePulsin(1, k, n, b); }},
    {63, [](int k, const std::string& n, int b) { CompileRandom(1, k, n, b); }},
    {64, [](int k, const std::string& n, int b) { CompileRctime(1, k, n, b); }},
    {65, CompileReadFunction},
    {68,
     [](int k, const std::string& n, int b) {
       // The core is tested when the row is called, not when the table is built, so the choice
       // follows the device in force at that moment.
       DeviceInfo.Core == 12 ? CompileRsinFunction12(k, n, b) : CompileRsinFunction(k, n, b);
     }},
    {72, CompileShiftinFunction},
    {85, CompileSinFunction},
    {86, CompileCosFunction},
    {101, CompileOreadFunction},
    {110, CompileHrsinFunction},
    {111, CompileAbsFunction},
    {112, CompileNcdFunction},
    {113, CompileDcdFunction},
    {114, CompileSqrFunction},
    {117, CompileDiv32Function},
    {121, CompileHbusinFunction},
};

// The first row with the code wins, so a code may stand in the table once. A null result sends the
// caller of CompileBuiltinFunction to the expression compiler.
Generator FindGenerator(int code) {
  if (code < 0) return nullptr;
  for (const DispatchRow& row : kDispatch) {
    if (row.code == code) return row.generator;
  }
  return nullptr;
}

}  // namespace

bool CompileBuiltinFunction(const std::string& word, int dest_kind, const std::string& dest_name, int dest_bit) {
  const int type_at_entry = CurrentOperand.Type;
  // A table followed by more of the value, or a function that is only the
  // first operand of the value ((READ) * 2, INKEY + 1), is an operand of an
  // expression, which the caller compiles.
  const Generator generator =
      TableWordGoesOn(word) || !FunctionIsTheWholeValue(word) ? nullptr : FindGenerator(GetKeywordCode(word));
  if (generator != nullptr) {
    // Consumes the function's own word, since the generators start reading at the argument.
    GetToken();
    generator(dest_kind, dest_name, dest_bit);
  }
  // Resolving operands overwrites CurrentOperand, and a generator that stops at an error returns
  // before its own restore, so the type is put back here for those paths too.
  CurrentOperand.Type = type_at_entry;
  SkipSpaces();
  // True means a generator ran, even if it reported an error, so the caller does not compile the
  // same text again as an expression.
  return generator != nullptr;
}
