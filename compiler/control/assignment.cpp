// The assignment statement: target "=" value. It writes nothing itself: by
// the kinds of target and value and a leading sign it picks one transfer,
// the negation or complement generators, the built-in function compiler,
// a macro call or the expression compiler.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/declared_names.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/maths/binary_operation.h"

void CompileVarConDeclaration(const std::string& name, const std::string& kind_word);

namespace {

using std::string;

struct AssignmentTargetRecord {
  string TargetName;
  int TargetType = 0;
  int TargetBit = 0;
};
AssignmentTargetRecord AssignmentTarget;

// The sign after "=" applied to the target in place.
void ApplySignToTarget(char sign) {
  if (sign != '-' && sign != '~') return;
  const string& t = AssignmentTarget.TargetName;
  const int b = AssignmentTarget.TargetBit;
  const bool neg = sign == '-';
  switch (AssignmentTarget.TargetType) {
    case OperandType::Byte: neg ? GenNegate_Byte_To_Byte(t, t) : GenNot_Byte_To_Byte(t, t); break;
    case OperandType::Word: neg ? GenNegate_Word_To_Word(t, t) : GenNot_Word_To_Word(t, t); break;
    case OperandType::Bit: neg ? GenNegate_Bit_To_Bit(t, b, t, b) : GenNot_Bit_To_Bit(t, b, t, b); break;
    case OperandType::Long: neg ? GenNegate_Long_In_Place(t) : GenNot_Long_In_Place(t); break;
    default: break;
  }
}

void StoreToByte(int type, const string& s, int sb, const string& t, char sign) {
  const bool neg = sign == '-', inv = sign == '~';
  switch (type) {
    case OperandType::Byte: neg ? GenNegate_Byte_To_Byte(s, t) : inv ? GenNot_Byte_To_Byte(s, t) : MoveByteToByte(s, t); break;
    case OperandType::Word: neg ? GenNegate_Word_To_Byte(s, t) : inv ? GenNot_Word_To_Byte(s, t) : MoveWordToByte(s, t); break;
    case OperandType::Label: LoadAddressLow(s, t); break;
    case OperandType::Long: MoveLongToByte(s, t); break;
    case OperandType::Bit: neg ? GenNegate_Bit_To_Byte(s, sb, t) : inv ? GenNot_Bit_To_Byte(s, sb, t) : MoveBitToByte(s, sb, t); break;
    case OperandType::Number: neg ? GenNegate_Num_To_Byte(s, t) : inv ? GenNot_Num_To_Byte(s, t) : StoreConstToByte(s, t); break;
    case OperandType::ByteArray:
    case OperandType::WordArray: LoadArrayElement(OperandType::Byte, t, 0); break;
    default: break;
  }
}

void StoreToWord(int type, const string& s, int sb, const string& t, char sign) {
  const bool neg = sign == '-', inv = sign == '~';
  switch (type) {
    case OperandType::Byte: neg ? GenNegate_Byte_To_Word(s, t) : inv ? GenNot_Byte_To_Word(s, t) : MoveByteToWord(s, t); break;
    case OperandType::Word: neg ? GenNegate_Word_To_Word(s, t) : inv ? GenNot_Word_To_Word(s, t) : MoveWordToWord(s, t); break;
    case OperandType::Label: LoadAddress16(s, t); break;
    case OperandType::Long: MoveLongToWord(s, t); break;
    case OperandType::Bit: neg ? GenNegate_Bit_To_Word(s, sb, t) : inv ? GenNot_Bit_To_Word(s, sb, t) : MoveBitToWord(s, sb, t); break;
    case OperandType::Number: neg ? GenNegate_Num_To_Word(s, t) : inv ? GenNot_Num_To_Word(s, t) : StoreConstToWord(s, t); break;
    case OperandType::ByteArray:
    case OperandType::WordArray: LoadArrayElement(OperandType::Word, t, 0); break;
    default: break;
  }
}

// A signed value is stored, then negated or complemented in place: a LONG
// keeps the sign's 24-bit result.
void StoreToLong(int type, const string& s, int sb, const string& t, char sign) {
  if (type == OperandType::Label) return LoadAddress24(s, t);
  switch (type) {
    case OperandType::Byte: MoveByteToLong(s, t); break;
    case OperandType::Word: MoveWordToLong(s, t); break;
    case OperandType::Long: MoveLongToLong(s, t); break;
    case OperandType::Bit: MoveBitToLong(s, sb, t); break;
    case OperandType::Number: {
      const int32_t v = ConstantValue(s);
      const int32_t signed_value = sign == '-' ? -v : sign == '~' ? ~v : v;
      return StoreConstToLong(std::to_string(signed_value & 0xFFFFFF), t);
    }
    case OperandType::ByteArray:
    case OperandType::WordArray:
      return ReportError(ErrorKind::Message, "Array elements cannot be assigned to a LONG variable yet");
    default: return;
  }
  AssignmentTarget.TargetName = t;
  ApplySignToTarget(sign);
}

void StoreToBit(int type, const string& s, int sb, const string& t, int tb, char sign) {
  const bool neg = sign == '-', inv = sign == '~';
  switch (type) {
    case OperandType::Byte: neg ? GenNegate_Byte_To_Bit(s, t, tb) : inv ? GenNot_Byte_To_Bit(s, t, tb) : MoveByteToBit(s, t, tb); break;
    case OperandType::Word: neg ? GenNegate_Word_To_Bit(s, t, tb) : inv ? GenNot_Word_To_Bit(s, t, tb) : MoveWordToBit(s, t, tb); break;
    case OperandType::Label: EmitWregBit(s, t, tb); break;
    case OperandType::Long: MoveLongToBit(s, t, tb); break;
    case OperandType::Bit: neg ? GenNegate_Bit_To_Bit(s, sb, t, tb) : inv ? GenNot_Bit_To_Bit(s, sb, t, tb) : MoveBitToBit(s, sb, t, tb); break;
    case OperandType::Number: neg ? GenNegate_Num_To_Bit(s, t, tb) : inv ? GenNot_Num_To_Bit(s, t, tb) : StoreConstToBit(s, t, tb); break;
    case OperandType::ByteArray:
    case OperandType::WordArray: LoadArrayElement(OperandType::Bit, t, tb); break;
    default: break;
  }
}

// Step 15: one operand into the target by the two types.
void StoreSingleValue(char sign) {
  int type = CurrentOperand.Type;
  // A signed LONG cut to a narrower target: its low bytes alone decide the
  // cut value, so they are negated or complemented as a byte or a word.
  if (type == OperandType::Long && (sign == '-' || sign == '~') &&
      AssignmentTarget.TargetType != OperandType::Long) {
    type = AssignmentTarget.TargetType == OperandType::Word ? OperandType::Word : OperandType::Byte;
  }
  const string s = CurrentOperand.AsmName;
  const int sb = CurrentOperand.Attribute;
  const string& t = AssignmentTarget.TargetName;
  switch (AssignmentTarget.TargetType) {
    case OperandType::Byte: return StoreToByte(type, s, sb, t, sign);
    case OperandType::Word: return StoreToWord(type, s, sb, t, sign);
    case OperandType::Long: return StoreToLong(type, s, sb, t, sign);
    case OperandType::Bit: return StoreToBit(type, s, sb, t, AssignmentTarget.TargetBit, sign);
    default: return;
  }
}

void CompileNamedOperatorValue(const string& word, int value_start) {
  ScanPosition = value_start;
  const int k = AssignmentTarget.TargetType;
  const string& n = AssignmentTarget.TargetName;
  const int b = AssignmentTarget.TargetBit;
  CompileOperatorWord(word, k, n, b);
}

}  // namespace

void CompileAssignment() {
  const string target = StatementWord;
  if (IsReservedWord(target)) return ReportError(ErrorKind::Protected, target);
  PeekToken();
  if (Token == "VAR" || Token == "CON") {
    const string kind_word = Token;
    return CompileVarConDeclaration(target, kind_word);
  }
  EchoSourceLine();
  ResolveOperand(1, target);
  if (CurrentOperand.Type == OperandType::Label) {
    // A label spelled like a variable is refused at the later of the two
    // lines: the assignment to the variable adds nothing to that.
    if (IsDeclaredByTheProgram(target.substr(0, target.find('.')))) {
      ScanPosition = StatementEndFrom(ScanPosition);
      return;
    }
    return ReportError(ErrorKind::Syntax);
  }
  if (CurrentOperand.Type == OperandType::ByteArray || CurrentOperand.Type == OperandType::WordArray) {
    Token = target;
    return CompileArrayAssignment();
  }
  AssignmentTarget = AssignmentTargetRecord{CurrentOperand.AsmName, CurrentOperand.Type, CurrentOperand.Attribute};
  AssignTargetBit = AssignmentTarget.TargetBit;
  if (CurrentOperand.Type == OperandType::Number) {
    return ReportError(ErrorKind::Message, "Cannot assign a Variable to a Numeric constant");
  }
  if (SkipSpaces() != '=') return ReportError(ErrorKind::Message, "Assignment operator '=' missing");
  ++ScanPosition;
  const int value_start = ScanPosition;
  char sign = ' ';
  const int c = SkipSpaces();
  const int sign_position = ScanPosition;
  if (c == '-' || c == '~') {
    sign = static_cast<char>(c);
    ++ScanPosition;
  }
  PeekToken();
  const string word = Token;
  if (!word.empty() && IsReservedWord(word)) return ReportError(ErrorKind::Protected, word);
  const int k = AssignmentTarget.TargetType;
  const string& n = AssignmentTarget.TargetName;
  const int b = AssignmentTarget.TargetBit;
  // A table that finds nothing leaves the variable as it was.
  if (!word.empty() && sign == ' ' && CompileTableAssignment(word, k, n, b)) return;
  if (!word.empty() && GetKeywordCode(word) >= 0 && CompileBuiltinFunction(word, k, n, b)) {
    ApplySignToTarget(sign);
    return;
  }
  if (!word.empty() && FindMacro(0, word)) {
    GetToken();
    CompileMacro(1, word, k, n, b);
    ApplySignToTarget(sign);
    return;
  }
  if (CountOperands() > 1) {
    // A MIN, MAX, REV or DIG right after the expression (after a
    // parenthesised group): the whole group is the operator's first operand.
    if (const string op = NamedOperatorAfterCount(); !op.empty()) return CompileNamedOperatorValue(op, value_start);
    // A sign belongs to the operand it stands before: the expression
    // compiler reads it with its first operand.
    ScanPosition = sign_position;
    return CompileExpression(k, n, b);
  }
  GetOperandToken();
  const string operand = Token;
  int after_operand = ScanPosition;
  if (operand.empty()) return ReportError(ErrorKind::Syntax);
  ResolveOperand(1, operand);
  const int operand_type = CurrentOperand.Type;
  if ((operand_type == OperandType::ByteArray || operand_type == OperandType::WordArray) && SkipSpaces() == '[') {
    // Over the whole index, a table's commas and brackets in it included.
    ++ScanPosition;
    SkipIndexExpression();
    if (LineChar(ScanPosition) == ']') ++ScanPosition;
    SkipSpaces();
  }
  PeekToken();
  if (Token == "MIN" || Token == "MAX" || Token == "REV" || Token == "DIG") {
    return CompileNamedOperatorValue(Token, value_start);
  }
  ScanPosition = after_operand;
  Token = operand;
  ResolveOperand(1, operand);
  StoreSingleValue(sign);
}

// ---------------------------------------------------------------------------
// Old-style declarations: name VAR type, name CON value. They make the
// entries of the DIM statement they stand for: the declaration is checked
// here, then handed to DIM as "name AS ..." (or "name[n] AS BYTE") over the
// rest of the statement, so that AT, NO_LIST and SYSTEM work alike.

namespace {

// Runs DIM over `head` followed by the line from `rest_start` on, then puts
// the line back with the scan position where DIM left it.
void DeclareThroughDim(const string& head, int rest_start) {
  const string text = LineText, original = LineOriginal;
  const int length = LineLength;
  const uint8_t has_label = LineHasLabel;
  const auto from = static_cast<std::size_t>(rest_start);
  LineText = head + (from < text.size() ? text.substr(from) : string());
  LineOriginal = head + (from < original.size() ? original.substr(from) : string());
  LineLength = static_cast<int>(LineText.size());
  ScanPosition = 0;
  LineHasLabel = 0;
  CompileDim();
  const int reached = ScanPosition;
  const int head_length = static_cast<int>(head.size());
  LineText = text;
  LineOriginal = original;
  LineLength = length;
  LineHasLabel = has_label;
  ScanPosition = reached >= head_length ? rest_start + (reached - head_length) : rest_start;
  if (ScanPosition > LineLength) ScanPosition = LineLength;
}

bool IsArrayOrVariable(int t) {
  return t == OperandType::Byte || t == OperandType::Word || t == OperandType::Long ||
         t == OperandType::ByteArray || t == OperandType::WordArray;
}

}  // namespace

void CompileVarConDeclaration(const std::string& name, const std::string& kind_word) {
  // Declared in the passes before (as DIM is): the statement is passed over.
  if (PassNumber == 4) {
    WarnAtDeclarationLine();
    ScanPosition = StatementEndFrom(ScanPosition);
    return;
  }
  // A work variable's name the compiler has declared already; one it has
  // not is declared by DIM, which refuses it after.
  if (RefusedWorkVariableName(name) && FindVariable(0, name)) {
    return ReportError(ErrorKind::Message, WorkVariableNameFault(name));
  }
  GetToken();
  const int value_start = ScanPosition;
  const int c = SkipSpaces();
  GetOperandToken();
  const string word = Token;
  if (FindVariable(0, name)) return ReportError(ErrorKind::Message, "Duplicate Variable '" + name + "' ");
  if (IsReservedWord(name)) return ReportError(ErrorKind::Protected, name);
  const bool number = IsDigitStart(c) || c == '(';
  const bool named = !word.empty() && IsAlpha(static_cast<unsigned char>(word[0]));
  const string head = name + " AS ";
  if (kind_word == "CON") {
    if (!number && !named)
      return ReportError(ErrorKind::Message, "Unknown CONSTANT Declaration" + SignedConstantAdvice(value_start));
    if (named && !number) {
      ResolveOperand(1, word);
      const int t = CurrentOperand.Type;
      if (!IsArrayOrVariable(t) && t != OperandType::Bit && t != OperandType::Number) {
        return ReportError(ErrorKind::Message, "Unknown CONSTANT Declaration");
      }
    }
    return DeclareThroughDim(head, value_start);
  }
  if (word == "BYTE") {
    if (SkipSpaces() == '[') {
      const int open = ScanPosition;
      ++ScanPosition;
      while (ScanPosition < LineLength && LineChar(ScanPosition) != ']' &&
             !IsEndOfStatement(static_cast<unsigned char>(LineChar(ScanPosition)))) {
        ++ScanPosition;
      }
      if (LineChar(ScanPosition) != ']') return ReportError(ErrorKind::Message, "']' missing");
      const string size = LineText.substr(static_cast<std::size_t>(open),
                                           static_cast<std::size_t>(ScanPosition - open + 1));
      return DeclareThroughDim(name + size + " AS BYTE", ScanPosition + 1);
    }
    return DeclareThroughDim(head, value_start);
  }
  if (word == "WORD" || word == "LONG" || word == "BIT") {
    if (SkipSpaces() == '(') {
      return ReportError(ErrorKind::Message, word + " arrays are not supported in this version of the compiler");
    }
    return DeclareThroughDim(head, value_start);
  }
  if (number) return DeclareThroughDim(head, value_start);
  if (!named) return ReportError(ErrorKind::Message, "Unknown VARIABLE Declaration" + SignedConstantAdvice(value_start));
  ResolveOperand(1, word);
  const int t = CurrentOperand.Type;
  const std::size_t dot = word.find('.');
  if ((t == OperandType::Byte || t == OperandType::ByteArray) && dot != string::npos && dot + 1 < word.size() &&
      IsAlpha(static_cast<unsigned char>(word[dot + 1]))) {
    // A part (W.LOWBYTE is a byte) of a byte: the variable itself decides.
    string variable = word.substr(0, dot);
    PrefixSingleLetterName(variable);
    FindVariable(0, variable);
    const int variable_type = CurrentOperand.Type;
    ResolveOperand(1, word);
    if (variable_type == OperandType::Byte || variable_type == OperandType::ByteArray) {
      ReportError(ErrorKind::Message, "Cannot extract a lowbyte/highbyte from a BYTE variable");
      return;
    }
  }
  if (t != OperandType::Byte && t != OperandType::Word && t != OperandType::ByteArray &&
      t != OperandType::Bit && t != OperandType::Number) {
    return ReportError(ErrorKind::Message, "Unknown VARIABLE Declaration");
  }
  DeclareThroughDim(head, value_start);
}
