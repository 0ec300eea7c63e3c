// The word operators written between two operands: a MIN b, a MAX b,
// a REV n and a DIG n. Each is called at the start of its first operand,
// consumes both operands and the word, and stores into the destination.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/maths/binary_operation.h"
#include "compiler/statements/functions.h"

using std::string;
using namespace functions;

namespace {

const string kPP0 = "PP0";

bool IsSingleKind(int kind) {
  return kind == OperandType::Byte || kind == OperandType::Word || kind == OperandType::Bit ||
         kind == OperandType::Number;
}

struct MinMaxRoutines {
  const char* word;
  uint8_t LibraryRequestFlagSet::*byte_flag;
  const char* byte_routine;
  uint8_t LibraryRequestFlagSet::*word_flag;
  const char* word_routine;
  uint8_t LibraryRequestFlagSet::*general_flag;
  const char* general_routine;
};

const MinMaxRoutines kMin{"MIN", &LibraryRequestFlagSet::min_b, "min@b", &LibraryRequestFlagSet::min_w,
                          "min@w", &LibraryRequestFlagSet::mi_n, "mi@n"};
const MinMaxRoutines kMax{"MAX", &LibraryRequestFlagSet::max_b, "max@b", &LibraryRequestFlagSet::max_w,
                          "max@w", &LibraryRequestFlagSet::ma_x, "ma@x"};

void Call(uint8_t LibraryRequestFlagSet::*flag, const char* routine) {
  LibraryRequestFlags.*flag = 1;
  EmitCallLabel(routine);
}

// The first operand of MIN, MAX, REV and DIG into PP0:PP0H as a word,
// negated or complemented as a word when a sign is written before it.
void FirstOperandToPP0(const Argument& a, char sign) {
  const bool neg = sign == '-', inv = sign == '~';
  if (a.expression || IsArray(a.kind)) {
    ArgumentToWord(a, kPP0);
    if (neg) GenNegate_Word_To_Word(kPP0, kPP0);
    if (inv) GenNot_Word_To_Word(kPP0, kPP0);
    return;
  }
  switch (a.kind) {
    case OperandType::Byte:
      neg ? GenNegate_Byte_To_Word(a.name, kPP0) : inv ? GenNot_Byte_To_Word(a.name, kPP0) : MoveByteToWord(a.name, kPP0);
      break;
    case OperandType::Word:
      neg ? GenNegate_Word_To_Word(a.name, kPP0) : inv ? GenNot_Word_To_Word(a.name, kPP0) : MoveWordToWord(a.name, kPP0);
      break;
    case OperandType::Number:
      neg ? GenNegate_Num_To_Word(a.name, kPP0) : inv ? GenNot_Num_To_Word(a.name, kPP0) : StoreConstToWord(a.name, kPP0);
      break;
    case OperandType::Bit:
      neg   ? GenNegate_Bit_To_Word(a.name, a.bit, kPP0)
      : inv ? GenNot_Bit_To_Word(a.name, a.bit, kPP0)
            : MoveBitToWord(a.name, a.bit, kPP0);
      break;
    default: break;
  }
}

// Second operand a byte-array element.
void MinMaxWithElement(const MinMaxRoutines& r, const Argument& a, const Argument& e) {
  Token = e.word;
  switch (a.kind) {
    case OperandType::Byte:
      LoadArrayElement(OperandType::Byte, kPP0, 0);
      LoadByteToW(a.name);
      Call(r.byte_flag, r.byte_routine);
      break;
    case OperandType::Word:
      MoveWordToWord(a.name, kPP0);
      LoadArrayElement(OperandType::Wreg, "NONE", 0);
      Call(r.word_flag, r.word_routine);
      break;
    // The routines take the element in W: a store into PP1 leaves it there
    // on the 14-bit core only (the 16-bit core copies with movff).
    case OperandType::Bit:
      MoveBitToByte(a.name, a.bit, kPP0);
      LoadArrayElement(OperandType::Wreg, "NONE", 0);
      Call(r.byte_flag, r.byte_routine);
      break;
    case OperandType::Number:
      StoreConstToWord(a.name, kPP0);
      LoadArrayElement(OperandType::Wreg, "NONE", 0);
      Call(r.word_flag, r.word_routine);
      break;
    default: break;
  }
}

// Second operand an expression.
void MinMaxWithExpression(const MinMaxRoutines& r, const Argument& a) {
  switch (a.kind) {
    case OperandType::Byte:
      CompileExpression(OperandType::Word, kPP0, 0);
      LoadByteToW(a.name);
      Call(r.word_flag, r.word_routine);
      break;
    case OperandType::Bit:
      CompileExpression(OperandType::Word, kPP0, 0);
      LoadBitToW(a.name, a.bit);
      Call(r.word_flag, r.word_routine);
      break;
    case OperandType::Word:
    case OperandType::Number:
      // The expression first: the routines it may call use PP0.
      CompileExpression(OperandType::Word, "PP1", 0);
      a.kind == OperandType::Word ? MoveWordToWord(a.name, kPP0) : StoreConstToWord(a.name, kPP0);
      LoadByteToW("PP1");
      Call(r.general_flag, r.general_routine);
      break;
    default: break;
  }
}

// A sign before the first operand: its negation or complement as a word in
// PP0 (loaded after an expression as second operand, which may use PP0).
void MinMaxWithSignedFirst(const MinMaxRoutines& r, const Argument& a, char sign, const Argument& c) {
  if (c.expression) {
    CompileExpression(OperandType::Word, "PP1", 0);
    FirstOperandToPP0(a, sign);
    LoadByteToW("PP1");
    return Call(r.general_flag, r.general_routine);
  }
  FirstOperandToPP0(a, sign);
  if (IsArray(c.kind)) {
    Token = c.word;
    LoadArrayElement(OperandType::Wreg, "NONE", 0);
    return Call(r.word_flag, r.word_routine);
  }
  GenMinMaxWithPP0(&r == &kMax ? 1 : 0, OperandRecord{c.name, c.kind, c.bit});
}

void CompileMinMax(const MinMaxRoutines& r, int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  DeclareWork({"PP0", "PP0H", "PP1", "PP1H"});
  DeclareComparisonWork();
  LibraryRequestFlags.*r.general_flag = 1;
  const char sign = TakeSign();
  if (CountOperands() > 1) {
    return ReportError(ErrorKind::Message, string("Expressions not allowed as first variable in ") + r.word);
  }
  Argument a;
  if (!ReadArgument(a)) return;
  if (IsArray(a.kind)) {
    return ReportError(ErrorKind::Message, string("Arrays not allowed as first variable in ") + r.word);
  }
  if (RefuseOperand(a, r.word)) return;
  SkipOperatorWord();
  // The second operand runs to the end of the value, another word operator
  // in it included.
  Argument c;
  if (!ReadOperandBesidePP0(c) || RefuseOperand(c, r.word)) return;
  if (sign != ' ') {
    MinMaxWithSignedFirst(r, a, sign, c);
  } else if (c.expression) {
    MinMaxWithExpression(r, a);
  } else if (IsArray(c.kind)) {
    MinMaxWithElement(r, a, c);
  } else if (IsSingleKind(a.kind) && IsSingleKind(c.kind)) {
    GenMinMax(&r == &kMax ? 1 : 0, OperandRecord{a.name, a.kind, a.bit}, OperandRecord{c.name, c.kind, c.bit});
  }
  SkipSpaces();
  StoreResult(k, n, b, kPP0, true);
  CurrentOperand.Type = type_at_entry;
}

// REV and DIG: value into PP0:PP0H, the second operand into W, one call.
void CompileRevOrDig(bool dig, int k, const string& n, int b) {
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  if (dig) {
    DeclareWork({"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3", "PP3H"});
  } else {
    DeclareWork({"PP0", "PP0H", "PP1", "PP1H"});
    LibraryRequestFlags.r_bs = 1;
  }
  const char sign = TakeSign();
  const char* word = dig ? "DIG" : "REV";
  Argument a;
  if (!ReadArgument(a) || RefuseOperand(a, word)) return;
  // DIG of a constant wider than a word works on its whole value (123456
  // DIG 0 is 6), which the Dig routine, taking a word, cannot.
  int32_t value = 0;
  const bool wide = dig && !a.expression && WideConstantArgument(a, sign, value);
  if (!wide) FirstOperandToPP0(a, sign);
  SkipOperatorWord();
  Argument c;
  if (!ReadOperandBesidePP0(c) || RefuseOperand(c, word)) return;
  if (wide) {
    CompileDigOfWideConstant(value, c, k, n, b);
    CurrentOperand.Type = type_at_entry;
    return;
  }
  if (c.expression) {
    CompileExpressionToWKeepingPP0();
  } else {
    ArgumentToW(c);
  }
  if (dig) LibraryRequestFlags.dig = 1;
  EmitCallLabel(dig ? "Dig" : "r@bs");
  SkipSpaces();
  if (dig) {
    StoreResult(k, n, b, "PP2", false);
  } else if (k == OperandType::WordArray) {
    MoveWordToWord(kPP0, n);
  } else {
    StoreResult(k, n, b, kPP0, true);
  }
  CurrentOperand.Type = type_at_entry;
}

}  // namespace

void CompileMinOperator(int k, const string& n, int b) { CompileMinMax(kMin, k, n, b); }
void CompileMaxOperator(int k, const string& n, int b) { CompileMinMax(kMax, k, n, b); }
void CompileRevOperator(int k, const string& n, int b) { CompileRevOrDig(false, k, n, b); }
void CompileDigOperator(int k, const string& n, int b) { CompileRevOrDig(true, k, n, b); }

void CompileOperatorWord(const string& word, int k, const string& n, int b) {
  // The word may be the scanner's token, which the operator's own operands
  // overwrite (DIG 1234 + 1, 0 + 1 leaves it "DIG"): one operator is chosen
  // before either is read.
  if (word == "MIN") {
    CompileMinOperator(k, n, b);
  } else if (word == "MAX") {
    CompileMaxOperator(k, n, b);
  } else if (word == "REV") {
    CompileRevOperator(k, n, b);
  } else if (word == "DIG") {
    CompileDigOperator(k, n, b);
  }
}
