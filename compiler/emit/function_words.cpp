// The operands of an expression that are more than a name or a number:
// built-in function words, program labels, the named operators MIN, MAX,
// REV and DIG, and byte-array elements. Each is compiled into a temporary
// that then stands in the expression like a variable.
#include <string>
#include <string_view>
#include <unordered_map>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/maths/binary_operation.h"
#include "compiler/statements/serial_operands.h"

namespace {

using std::string;
using Generator = void (*)(int dest_kind, const string& dest_name, int dest_bit);

struct FunctionEntry {
  FunctionWordRow row;
  Generator generator;
};

void RandomAsFunction(int k, const string& n, int b) { CompileRandom(1, k, n, b); }
void AdinAsFunction(int k, const string& n, int b) { CompileAdin(1, k, n, b); }
void PotAsFunction(int k, const string& n, int b) { CompilePot(1, k, n, b); }
void RctimeAsFunction(int k, const string& n, int b) { CompileRctime(1, k, n, b); }
void PulsinAsFunction(int k, const string& n, int b) { CompilePulsin(1, k, n, b); }
void LookupAsFunction(int k, const string& n, int b) { CompileLookup(1, k, n, b); }
void LookuplAsFunction(int k, const string& n, int b) { CompileLookupl(1, k, n, b); }
void LookdownAsFunction(int k, const string& n, int b) { CompileLookdown(1, k, n, b); }
void LookdownlAsFunction(int k, const string& n, int b) { CompileLookdownl(1, k, n, b); }
void RsinByCore(int k, const string& n, int b) {
  if (DeviceInfo.Core == 12) {
    CompileRsinFunction12(k, n, b);
  } else {
    CompileRsinFunction(k, n, b);
  }
}

constexpr int kB = OperandType::Byte, kW = OperandType::Word;

// The function words of expressions, in the order they are compared. SIN
// and COS give a signed byte, which takes part in an expression as a word
// (-127 is 65409), as a signed operand does.
const FunctionEntry kFunctionWords[] = {
    {{"SIN", kW, 1}, CompileSinFunction},         {{"COS", kW, 1}, CompileCosFunction},
    {{"RANDOM", kW, 0}, RandomAsFunction},        {{"ABS", kW, 1}, CompileAbsFunction},
    {{"DCD", kW, 1}, CompileDcdFunction},         {{"NCD", kW, 1}, CompileNcdFunction},
    {{"SQR", kB, 1}, CompileSqrFunction},         {{"SHIN", kB, 4}, CompileShiftinFunction},
    {{"SHIFTIN", kB, 4}, CompileShiftinFunction}, {{"BUSIN", kB, 2, true}, CompileBusinFunction},
    {{"HBUSIN", kB, 2, true}, CompileHbusinFunction}, {{"OREAD", kB, 2}, CompileOreadFunction},
    {{"CREAD", kW, 1}, CompileCreadFunction},     {{"EREAD", kB, 1}, CompileEreadFunction},
    {{"READ", kB, 1, true}, CompileReadFunction}, {{"ADIN", kW, 1}, AdinAsFunction},
    {{"DIG", kB, 2}, CompileDigFunction},         {{"INKEY", kB, 0}, CompileInkeyFunction},
    {{"POT", kB, 2}, PotAsFunction},              {{"RCIN", kW, 2}, RctimeAsFunction},
    {{"RSIN", kB, 0}, RsinByCore},                {{"HRSIN", kB, 0}, CompileHrsinFunction},
    {{"PULSIN", kW, 2}, PulsinAsFunction},        {{"PIXEL", kB, 2}, CompilePixelFunction},
    {{"LCDREAD", kB, 2}, CompileLcdreadFunction},
    // The other names of ADIN, RCIN and RSIN.
    {{"ADCIN", kW, 1}, AdinAsFunction},           {{"RCTIME", kW, 2}, RctimeAsFunction},
    {{"DEBUGIN", kB, 0}, RsinByCore},
    // A LOOKUPL entry is a word; the positions of LOOKDOWN and LOOKDOWNL
    // and a LOOKUP entry are bytes.
    {{"LOOKUP", kB, 1, false, true}, LookupAsFunction},
    {{"LOOKUPL", kW, 1, false, true}, LookuplAsFunction},
    {{"LOOKDOWN", kB, 1, false, true}, LookdownAsFunction},
    {{"LOOKDOWNL", kB, 1, false, true}, LookdownlAsFunction},
};

const FunctionEntry* FindEntry(const string& word) {
  // Every word of every expression is looked up here.
  static const std::unordered_map<std::string_view, const FunctionEntry*> index = [] {
    std::unordered_map<std::string_view, const FunctionEntry*> entries;
    for (const FunctionEntry& e : kFunctionWords) entries.emplace(e.row.word, &e);
    return entries;
  }();
  const auto it = index.find(word);
  return it == index.end() ? nullptr : it->second;
}

}  // namespace

namespace {

bool IsOperandLetter(char c) {
  return IsAlNum(static_cast<unsigned char>(c)) || c == '.' || c == '#';
}

// A '-' or '~' written against a number or a named constant: the signed
// constant an argument may be. A sign with a blank after it, or before a
// variable, is the operator of the expression around the function.
bool SignedConstantAt(int position) {
  const int sign = static_cast<unsigned char>(LineChar(position));
  if (sign != '-' && sign != '~') return false;
  ++position;
  if (IsDigitStart(static_cast<unsigned char>(LineChar(position)))) return true;
  string word;
  while (IsOperandLetter(LineChar(position))) word += LineChar(position++);
  const VariableEntry* entry = PlainNameEntry(word);
  return entry != nullptr && entry->Type == OperandType::Number;
}

}  // namespace

bool FunctionArgumentAt(int position, bool signed_constants) {
  while (IsWhite(static_cast<unsigned char>(LineChar(position)))) ++position;
  const int c = static_cast<unsigned char>(LineChar(position));
  if (c == '(' || IsDigitStart(c)) return true;
  if (signed_constants && SignedConstantAt(position)) return true;
  if (!IsAlpha(c)) return false;
  string word;
  while (IsOperandLetter(LineChar(position))) word += LineChar(position++);
  // The words that join relations, and the words of the statement around
  // the function (THEN, TO, STEP ...), end its operand: they begin no
  // argument. Neither do the operators that only stand after an operand.
  if (IsConditionJoiningWord(word)) return false;
  const int class_before = KeywordClass;
  const int code = GetKeywordCode(word);
  const bool statement_word = code >= 0 && KeywordClass == KeywordClassCode::Statement;
  KeywordClass = class_before;
  return !statement_word && word != "MIN" && word != "MAX" && word != "REV";
}

void DeclareComparisonWork() {
  if (DeviceInfo.Core != 12) return DeclareSystemVariable("GPR");
  DeclareSystemVariableUnwritten("GPR");
  NoteChangedRegisters({"PP4"});
}

namespace {

// The value of a word temporary from the routine's PP0:PP0H: the 14-bit
// routines return the low byte in W and the high byte in PP0H.
void TakeRoutineWord(const string& t) {
  if (DeviceInfo.Core == 14) {
    StoreWToWordCopyHigh("PP0", t);
  } else {
    MoveWordToWord("PP0", t);
  }
}

// The right operand of the named operator `op`: one operand read as a
// token, or an expression (true). A single operand without a value the
// operator can take (a LONG, a label) is refused.
bool RightOperandIsExpression(const char* op, ExpressionOperand& right, string& right_word) {
  // Another word operator in it makes it an expression, which runs to the
  // end of the value.
  if (ValueIsExpression()) return true;
  // A signed operand is a word value: the expression compiler gives it so.
  int p = ScanPosition;
  while (LineChar(p) == ' ' || LineChar(p) == '\t') ++p;
  if (LineChar(p) == '-' || LineChar(p) == '~') return true;
  const int start = ScanPosition;
  GetOperandToken();
  right_word = Token;
  ResolveOperand(1, right_word);
  right = ExpressionOperand{CurrentOperand.AsmName, CurrentOperand.Type, CurrentOperand.Attribute};
  // An element whose index is computed (ARR[ABS I], ARR[I MIN 2]) is
  // compiled as an expression: its index may call a routine that uses PP0,
  // where the first operand waits otherwise.
  if ((right.Kind == OperandType::ByteArray || right.Kind == OperandType::WordArray) && IndexIsComputed()) {
    ScanPosition = start;
    return true;
  }
  serial::RefuseKind(right.Kind, op, false);
  return false;
}

// The right operand of REV and DIG into W.
void RightOperandToW(const char* op) {
  ExpressionOperand right;
  string word;
  if (RightOperandIsExpression(op, right, word)) return CompileExpressionToWKeepingPP0();
  if (right.Kind == OperandType::ByteArray || right.Kind == OperandType::WordArray) {
    Token = word;
    LoadArrayElement(OperandType::Wreg, "NONE", 0);
    return;
  }
  StoreOperand(right, OperandType::Wreg, "NONE", 0);
}

bool IsSimpleKind(int kind) {
  return kind == OperandType::Byte || kind == OperandType::Word || kind == OperandType::Number ||
         kind == OperandType::Bit;
}

void LeftOperandToPP0(const ExpressionOperand& left, char sign);

// MIN or MAX of a first operand written with a sign: its negation or
// complement as a word in PP0, loaded after an expression as second operand
// (which may use PP0).
void MinMaxWithSignedLeft(bool max, const ExpressionOperand& left, char sign) {
  ExpressionOperand right;
  string right_word;
  auto& flags = LibraryRequestFlags;
  if (RightOperandIsExpression(max ? "MAX" : "MIN", right, right_word)) {
    CompileExpression(OperandType::Word, "PP1", 0);
    LeftOperandToPP0(left, sign);
    LoadByteToW("PP1");
    (max ? flags.ma_x : flags.mi_n) = 1;
    EmitCallLabel(max ? "ma@x" : "mi@n");
    return;
  }
  LeftOperandToPP0(left, sign);
  if (right.Kind == OperandType::ByteArray) {
    Token = right_word;
    LoadArrayElement(OperandType::Wreg, "NONE", 0);
    (max ? flags.max_w : flags.min_w) = 1;
    EmitCallLabel(max ? "max@w" : "min@w");
    return;
  }
  GenMinMaxWithPP0(max ? 1 : 0, OperandRecord{right.Name, right.Kind, right.Bit});
}

void CompileMinMax(bool max, const ExpressionOperand& left, char sign) {
  for (const char* v : {"PP0", "PP0H", "PP1", "PP1H"}) DeclareSystemVariable(v);
  DeclareComparisonWork();
  auto& flags = LibraryRequestFlags;
  (max ? flags.ma_x : flags.mi_n) = 1;
  uint8_t& byte_flag = max ? flags.max_b : flags.min_b;
  uint8_t& word_flag = max ? flags.max_w : flags.min_w;
  const string byte_routine = max ? "max@b" : "min@b";
  const string word_routine = max ? "max@w" : "min@w";
  const string general_routine = max ? "ma@x" : "mi@n";
  SaveExpressionState();
  --ScanPosition;
  string t;
  if (!max) t = NewTempVariable(OperandType::Word);
  ExpressionOperand right;
  string right_word;
  const string& l = left.Name;
  const bool signed_left = (sign == '-' || sign == '~') && left.Kind != OperandType::Number;
  if (signed_left) {
    MinMaxWithSignedLeft(max, left, sign);
  } else if (RightOperandIsExpression(max ? "MAX" : "MIN", right, right_word)) {
    switch (left.Kind) {
      case OperandType::Byte:
        CompileExpression(OperandType::Word, "PP0", 0);
        word_flag = 1;
        LoadByteToW(l);
        EmitCallLabel(word_routine);
        break;
      case OperandType::Word:
      case OperandType::Number:
        // The expression first: the routines it may call use PP0.
        CompileExpression(OperandType::Word, "PP1", 0);
        if (left.Kind == OperandType::Word) MoveWordToWord(l, "PP0");
        else StoreConstToWord(l, "PP0");
        // The routine takes the low byte of its second operand in W.
        LoadByteToW("PP1");
        (max ? flags.ma_x : flags.mi_n) = 1;
        EmitCallLabel(general_routine);
        break;
      case OperandType::Bit:
        CompileExpression(OperandType::Word, "PP0", 0);
        LoadBitToW(l, left.Bit);
        word_flag = 1;
        EmitCallLabel(word_routine);
        break;
      default: break;
    }
  } else if (right.Kind == OperandType::ByteArray) {
    Token = right_word;
    switch (left.Kind) {
      case OperandType::Byte:
        byte_flag = 1;
        LoadArrayElement(OperandType::Byte, "PP0", 0);
        LoadByteToW(l);
        EmitCallLabel(byte_routine);
        break;
      case OperandType::Word:
        word_flag = 1;
        MoveWordToWord(l, "PP0");
        LoadArrayElement(OperandType::Wreg, "NONE", 0);
        EmitCallLabel(word_routine);
        break;
      // The routines take the element in W: a store into PP1 leaves it
      // there on the 14-bit core only (the 16-bit core copies with movff).
      case OperandType::Number:
        word_flag = 1;
        StoreConstToWord(l, "PP0");
        LoadArrayElement(OperandType::Wreg, "NONE", 0);
        EmitCallLabel(word_routine);
        break;
      case OperandType::Bit:
        byte_flag = 1;
        MoveBitToByte(l, left.Bit, "PP0");
        LoadArrayElement(OperandType::Wreg, "NONE", 0);
        EmitCallLabel(byte_routine);
        break;
      default: break;
    }
  } else if (IsSimpleKind(left.Kind) && IsSimpleKind(right.Kind)) {
    GenMinMax(max ? 1 : 0, OperandRecord{left.Name, left.Kind, left.Bit},
              OperandRecord{right.Name, right.Kind, right.Bit});
  }
  if (max) t = NewTempVariable(OperandType::Word);
  TakeRoutineWord(t);
  CurrentOperand.Type = OperandType::Word;
  RestoreExpressionState();
  FactorResult = ExpressionOperand{t, OperandType::Word, 0};
  GetChar();
  SkipWhite();
}

// The left operand of MIN, MAX, REV or DIG into PP0:PP0H as a word, with the
// factor's sign applied to it as a word.
void LeftOperandToPP0(const ExpressionOperand& left, char sign) {
  const string& l = left.Name;
  const bool negate = sign == '-', complement = sign == '~';
  switch (left.Kind) {
    case OperandType::Byte:
      if (negate) GenNegate_Byte_To_Word(l, "PP0");
      else if (complement) GenNot_Byte_To_Word(l, "PP0");
      else MoveByteToWord(l, "PP0");
      break;
    case OperandType::Word:
      if (negate) GenNegate_Word_To_Word(l, "PP0");
      else if (complement) GenNot_Word_To_Word(l, "PP0");
      else MoveWordToWord(l, "PP0");
      break;
    case OperandType::Number:
      // A number's sign is already folded into its value.
      StoreConstToWord(l, "PP0");
      break;
    case OperandType::Bit:
      if (negate) GenNegate_Bit_To_Word(l, left.Bit, "PP0");
      else if (complement) GenNot_Bit_To_Word(l, left.Bit, "PP0");
      else MoveBitToWord(l, left.Bit, "PP0");
      break;
    case OperandType::ByteArray:
    case OperandType::WordArray:
      LoadArrayElement(OperandType::Word, "PP0", 0);
      if (negate) GenNegate_Word_To_Word("PP0", "PP0");
      if (complement) GenNot_Word_To_Word("PP0", "PP0");
      break;
    default: break;
  }
}

// DIG of a constant wider than the word the Dig routine takes, which `left`
// holds with its sign, works on its whole value: worked out here where the
// digit is a constant too (123456 DIG 0 is 6), else picked among the
// value's digits by the digit worked out at run time. True when compiled
// so, the digit the factor's value.
bool CompileDigOfWideConstant(const ExpressionOperand& left) {
  if (left.Kind != OperandType::Number || FitsWord(ConstantValue(left.Name))) return false;
  const int32_t value = ConstantValue(left.Name);
  ExpressionOperand right;
  string right_word;
  const bool expression = RightOperandIsExpression("DIG", right, right_word);
  int32_t digit = 0;
  if (expression && AllConstantsFlag == 1) {
    digit = EvaluateConstantValues().AsProgram();
    --ScanPosition;  // the evaluator stops one past the expression
  } else if (!expression && right.Kind == OperandType::Number) {
    digit = ConstantValue(right.Name);
  } else {
    const string t = NewTempVariable(OperandType::Word);
    const string place = NewTempVariable(OperandType::Byte);
    if (expression) {
      CompileExpression(OperandType::Byte, place, 0);
    } else if (right.Kind == OperandType::ByteArray || right.Kind == OperandType::WordArray) {
      Token = right_word;
      LoadArrayElement(OperandType::Byte, place, 0);
    } else {
      StoreOperand(right, OperandType::Byte, place, 0);
    }
    CompileConstantLookup("DIG", place, DecimalDigits(static_cast<uint32_t>(value)), OperandType::Word, t, 0);
    ReleaseTempVariable();
    CurrentOperand.Type = OperandType::Word;
    FactorResult = ExpressionOperand{t, OperandType::Word, 0};
    return true;
  }
  const int result = DecimalDigit(static_cast<uint32_t>(value), static_cast<uint32_t>(digit) & 255);
  CurrentOperand.Type = OperandType::Number;
  FactorResult = ExpressionOperand{std::to_string(result), OperandType::Number, 0};
  return true;
}

void CompileRevOrDig(bool dig, const ExpressionOperand& left, char sign) {
  SaveExpressionState();
  --ScanPosition;
  if (dig && CompileDigOfWideConstant(left)) {
    const ExpressionOperand digit = FactorResult;
    RestoreExpressionState();
    FactorResult = digit;
    GetChar();
    SkipWhite();
    return;
  }
  const int last_work = dig ? 3 : 1;
  for (int i = 0; i <= last_work; ++i) {
    DeclareSystemVariable("PP" + std::to_string(i));
    DeclareSystemVariable("PP" + std::to_string(i) + "H");
  }
  (dig ? LibraryRequestFlags.dig : LibraryRequestFlags.r_bs) = 1;
  LeftOperandToPP0(left, sign);
  RightOperandToW(dig ? "DIG" : "REV");
  EmitCallLabel(dig ? "Dig" : "r@bs");
  const string t = NewTempVariable(OperandType::Word);
  if (!dig) {
    TakeRoutineWord(t);
  } else if (DeviceInfo.Core == 14) {
    StoreWToWord(t);
  } else {
    MoveByteToWord("PP2", t);
  }
  CurrentOperand.Type = OperandType::Word;
  RestoreExpressionState();
  FactorResult = ExpressionOperand{t, OperandType::Word, 0};
  GetChar();
  SkipWhite();
}

// A byte-array element as an operand: in place when the index is a
// constant, else through W into a byte temporary.
void CompileArrayFactor(int attribute) {
  --ScanPosition;
  SaveExpressionState();
  LoadArrayElement(OperandType::Byte, "WREG", 255);
  ExpressionOperand result;
  if (BinaryOperation.Destination.Bit == 255) {
    result = ExpressionOperand{CurrentOperand.AsmName, OperandType::Byte, attribute};
  } else {
    const string t = NewTempVariable(OperandType::Byte);
    StoreWToByte(t);
    result = ExpressionOperand{t, OperandType::Byte, attribute};
  }
  RestoreExpressionState();
  FactorResult = result;
  GetChar();
  SkipWhite();
}

}  // namespace

const FunctionWordRow* FindFunctionWord(const std::string& word) {
  const FunctionEntry* e = FindEntry(word);
  return e == nullptr ? nullptr : &e->row;
}

bool FunctionTakesTheRest(const std::string& word, int after) {
  const FunctionWordRow* row = FindFunctionWord(word);
  if (row == nullptr || (row->argument_count > 0 && !row->arguments_optional)) return true;
  while (after < LineLength && IsWhite(static_cast<unsigned char>(LineChar(after)))) ++after;
  return !IsOperator(static_cast<unsigned char>(LineChar(after)));
}

bool FunctionIsTheWholeValue(const std::string& word) {
  if (SkipSpaces() == '(') return false;
  return FunctionTakesTheRest(word, ScanPosition + static_cast<int>(word.size()));
}

void CompileFunctionFactor(const FunctionWordRow& row, char sign) {
  const FunctionEntry* e = FindEntry(row.word);
  SaveExpressionState();
  --ScanPosition;
  const string t = NewTempVariable(row.result_type);
  // The statement word names the function while its generator runs, so
  // that a refusal names the function rather than the statement.
  const string statement_word = StatementWord;
  StatementWord = row.word;
  e->generator(row.result_type, t, 0);
  StatementWord = statement_word;
  CurrentOperand.Type = row.result_type;
  RestoreExpressionState();
  FactorResult = ExpressionOperand{t, row.result_type, 0};
  ApplyFactorSign(sign);
  GetChar();
  SkipWhite();
}

void CompileLabelFactor(const std::string& label) {
  const string t = NewTempVariable(OperandType::Word);
  EmitLine("\tMovlw high " + label);
  EmitMovwf(t + "H");
  EmitLine("\tMovlw low " + label);
  EmitMovwf(t);
  CurrentOperand.Type = OperandType::Word;
  FactorResult = ExpressionOperand{t, OperandType::Word, 0};
}

std::string PeekNamedOperator() {
  if (!IsAlpha(static_cast<unsigned char>(Look))) return string();
  string word(1, Look);
  int p = ScanPosition;
  while (IsOperandLetter(LineChar(p)) && word.size() < 4) word += LineChar(p++);
  if (word == "MIN" || word == "MAX" || word == "REV" || word == "DIG") return word;
  return string();
}

void CompileExpressionToWKeepingPP0() {
  const int temp_counter = TempCounter;
  const string t = NewTempVariable(OperandType::Word);
  MoveWordToWord("PP0", t);
  CompileExpression(OperandType::Wreg, "NONE", 0);
  StoreWToByte("PP1");
  MoveWordToWord(t, "PP0");
  LoadByteToW("PP1");
  TempCounter = temp_counter;
}

bool CompileNamedOperator(char sign) {
  ExpressionOperand left{CurrentOperand.AsmName, CurrentOperand.Type, CurrentOperand.Attribute};
  string op = PeekNamedOperator();
  if (op.empty()) {
    if (left.Kind != OperandType::ByteArray || Look != '[') {
      FactorResult = left;
      return false;
    }
    // An element is loaded first; a word after its index takes the value.
    CompileArrayFactor(left.Bit);
    op = PeekNamedOperator();
    if (op.empty()) return false;
    left = FactorResult;
  }
  for (int i = 0; i < 3; ++i) GetChar();
  SkipWhite();
  // A LONG has no word value here: refused (the steps below then load
  // nothing, and the line is abandoned).
  serial::RefuseKind(left.Kind, op, false);
  if (op == "MIN" || op == "MAX") {
    CompileMinMax(op == "MAX", left, sign);
  } else {
    CompileRevOrDig(op == "DIG", left, sign);
  }
  return true;
}

void ApplyFactorSign(char sign) {
  if (sign != '-' && sign != '~') return;
  const bool negate = sign == '-';
  const string s = FactorResult.Name;
  // A signed operand is a word whatever its own width: a byte or a bit is
  // widened first (high byte 0), so -A is 65536 - A and ~A is 65535 - A,
  // as the same operand gives when it stands alone.
  const string t = NewTempVariable(OperandType::Word);
  switch (FactorResult.Kind) {
    case OperandType::Byte:
      negate ? GenNegate_Byte_To_Word(s, t) : GenNot_Byte_To_Word(s, t);
      break;
    case OperandType::Word:
      negate ? GenNegate_Word_To_Word(s, t) : GenNot_Word_To_Word(s, t);
      break;
    case OperandType::Bit:
      negate ? GenNegate_Bit_To_Word(s, FactorResult.Bit, t) : GenNot_Bit_To_Word(s, FactorResult.Bit, t);
      break;
    default: return;
  }
  FactorResult = ExpressionOperand{t, OperandType::Word, 0};
}
