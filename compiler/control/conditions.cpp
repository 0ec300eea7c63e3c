// The condition compiler. The condition scanner only looks at the next
// token to choose a path; every operand is read again from the saved scan
// position by the shared scanner, the expression compiler or a function
// generator, into a condition temporary when it needs code.
#include "compiler/control/conditions.h"

#include <algorithm>
#include <string>

#include "compiler/control/condition_scanner.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/maths/binary_operation.h"

ConditionStateRecord ConditionState;

namespace {

ConditionStateRecord& S = ConditionState;

// Slot of the next operand; an index past 2 (a malformed condition) writes
// into a spare slot.
int Slot() { return std::clamp(S.OperandIndex, 1, 3); }

// Input and function words, in the order they are tested, with the kind of
// their temporary (SIN and COS: their signed byte widened to a word).
struct InputWord {
  const char* word;
  bool word_result;
};
constexpr InputWord kInputWords[] = {
    {"INKEY", false}, {"RSIN", false},    {"HRSIN", false},    {"PEEK", false},   {"SHIN", false},
    {"SHIFTIN", false}, {"OREAD", false}, {"RANDOM", true},    {"COS", true},     {"SIN", true},
    {"ABS", true},    {"DCD", true},      {"NCD", false},      {"SQR", false},    {"DIV32", true},
    {"CREAD", true},  {"DIG", false},     {"EREAD", false},    {"READ", false},   {"LOOKUP", false},
    {"LOOKUPL", true}, {"LCDREAD", false}, {"LOOKDOWN", false}, {"LOOKDOWNL", true}, {"BUSIN", false},
    {"HBUSIN", false}, {"ADIN", true},    {"PIXEL", false},    {"PULSIN", true},  {"POT", false},
    {"COUNTER", true}, {"RCIN", true},
};

bool IsRelationKind(const std::string& kind) {
  return kind == "BT" || kind == "WD" || kind == "BI" || kind == "NM";
}

std::string PartialResultName(int index) { return "SPP" + std::to_string(index); }

// After an operand landed in a temporary: the left one keeps it (the right
// operand takes the next number); the right one gives the numbers back so
// that the next relation reuses them.
void MoveTempCounter() {
  if (S.OperandIndex == 1) {
    ++TempCounter;
  } else if (S.Operand[1].rfind("TWV_VAR", 0) == 0) {
    --TempCounter;
  }
}

void FillSlot(const std::string& kind, const std::string& text, const std::string& width = std::string()) {
  S.Kind[Slot()] = kind;
  S.Width[Slot()] = width.empty() ? kind : width;
  S.Operand[Slot()] = text;
  ++S.OperandIndex;
  ConditionGetChar();
  ConditionNext();
}

// The row of an input word: by its text, else by its keyword code, so that
// the other spellings of a word (ADCIN, RCTIME, COUNT) find it too.
const InputWord* FindInputWord(const std::string& word) {
  for (const InputWord& w : kInputWords) {
    if (word == w.word) return &w;
  }
  const int code = GetKeywordCode(word);
  for (const InputWord& w : kInputWords) {
    if (code >= 0 && GetKeywordCode(w.word) == code) return &w;
  }
  return nullptr;
}

// The width of a function's value, as an expression takes it: "BT" for the
// functions that give a byte (READ, EREAD, LOOKUP, LOOKDOWN and LOOKDOWNL's
// places, DIG, SQR, INKEY ...), else "WD".
std::string FunctionWidth(const std::string& word) {
  if (const FunctionWordRow* row = FindFunctionWord(word)) return row->result_type == OperandType::Byte ? "BT" : "WD";
  const InputWord* w = FindInputWord(word);
  return w != nullptr && !w->word_result ? "BT" : "WD";
}

void CompileInputOperand() {
  const std::string word = ConditionToken;
  std::string text = word;
  bool compiled = false;
  if (const InputWord* w = FindInputWord(word)) {
    const int type = w->word_result ? OperandType::Word : OperandType::Byte;
    const std::string temp = ConditionTempVariable(type);
    S.Kind[Slot()] = w->word_result ? "WD" : "BT";
    S.Width[Slot()] = FunctionWidth(word);
    CurrentOperand.Type = type;
    if (CompileBuiltinFunction(word, type, temp, 0)) {
      text = temp;
      compiled = true;
      MoveTempCounter();
    }
  }
  // A statement word or a function that gives no value cannot be compared.
  if (!compiled) ReportError(14, word);
  ConditionGetChar();
  S.Operand[Slot()] = text;
  ++S.OperandIndex;
}

// DIG, REV, MAX or MIN after a single operand: the operator's generator
// compiles the whole operand into a temporary.
void CompileNamedOperatorOperand(const std::string& op) {
  const bool dig = op == "DIG";
  const int type = dig ? OperandType::Byte : OperandType::Word;
  const std::string temp = ConditionTempVariable(type);
  CompileOperatorWord(op, type, temp, 0);
  CurrentOperand.Type = type;
  MoveTempCounter();
  FillSlot(dig ? "BT" : "WD", temp);
}

// A signed element is a word, as a signed byte is anywhere in a value.
void CompileArrayOperand(char sign) {
  GetOperandToken();
  const bool word = sign == '-' || sign == '~';
  const std::string temp = ConditionTempVariable(word ? OperandType::Word : OperandType::Byte);
  LoadArrayElement(OperandType::Byte, temp, 0);
  if (sign == '-') GenNegate_Byte_To_Word(temp, temp);
  if (sign == '~') GenNot_Byte_To_Word(temp, temp);
  CurrentOperand.Type = word ? OperandType::Word : OperandType::Byte;
  MoveTempCounter();
  FillSlot(word ? "WD" : "BT", temp);
}

// A signed constant: the negative number it names (-1, ~5 is -6), which the
// relation takes in the other operand's width. A value that fits a word is
// signed as a word, as every operand the program computes is: ~65535 is 0.
int64_t SignedConstant(char sign, int64_t v) {
  const int64_t s = sign == '-' ? -v : ~v;
  return FitsWord(v) && !FitsWord(s) ? s & 0xFFFF : s;
}

// A sign before a plain operand: a byte, bit or word is widened to a word and
// negated or complemented there (-A of a byte is 65536 - A), as anywhere in
// a value; a constant carries its signed value.
void CompilePlainOperand(char sign) {
  GetOperandToken();
  std::string text = Token;
  ResolveOperand(1, text);
  // A label, W or any other kind has no relation members.
  std::string kind;
  switch (CurrentOperand.Type) {
    case OperandType::Byte: kind = "BT"; break;
    case OperandType::Word: kind = "WD"; break;
    case OperandType::Bit: kind = "BI"; break;
    case OperandType::Number: kind = "NM"; break;
    case OperandType::Long:
      ReportError(1, "LONG type variables not supported in conditions yet");
      return;
    default: break;
  }
  if (kind == "NM") {
    const int32_t value = ConstantValue(CurrentOperand.AsmName);
    S.Constant[Slot()] = SignedConstantValues(sign != 0 ? sign : ' ', value);
    if (S.Constant[Slot()].wide) {
      text = std::to_string(S.Constant[Slot()].exact);
    } else if (sign != 0) {
      text = std::to_string(SignedConstant(sign, value));
    }
  } else if (sign != 0 && (kind == "BT" || kind == "WD" || kind == "BI")) {
    const std::string source = CurrentOperand.AsmName;
    const int bit = CurrentOperand.Attribute & 255;
    const std::string temp = ConditionTempVariable(OperandType::Word);
    const bool negate = sign == '-';
    if (kind == "WD") {
      negate ? GenNegate_Word_To_Word(source, temp) : GenNot_Word_To_Word(source, temp);
    } else if (kind == "BT") {
      negate ? GenNegate_Byte_To_Word(source, temp) : GenNot_Byte_To_Word(source, temp);
    } else {
      negate ? GenNegate_Bit_To_Word(source, bit, temp) : GenNot_Bit_To_Word(source, bit, temp);
    }
    CurrentOperand.Type = OperandType::Word;
    MoveTempCounter();
    kind = "WD";
    text = temp;
  }
  FillSlot(kind, text);
}

void CompileSingleOperand() {
  const int sign = SkipSign();
  const char remembered = (sign == '-' || sign == '~') ? static_cast<char>(sign) : 0;
  const int after_sign = ScanPosition;
  const std::string saved_token = Token;
  GetToken();
  // After a sign the condition's own token was the sign: the operand's kind
  // is the kind of the word after it, not of the last name looked up.
  if (remembered != 0) ResolveOperand(0, Token);
  SkipSpaces();
  PeekToken();
  const std::string peeked = Token;
  ScanPosition = after_sign;
  Token = saved_token;
  if (peeked == "DIG" || peeked == "REV" || peeked == "MAX" || peeked == "MIN") {
    return CompileNamedOperatorOperand(peeked);
  }
  if (CurrentOperand.Type == OperandType::ByteArray || CurrentOperand.Type == OperandType::WordArray) {
    return CompileArrayOperand(remembered);
  }
  CompilePlainOperand(remembered);
}

// Several constants joined by operators: the value the program's rule
// gives it, kept under both rules for the relation (a constant wider than a
// word is compared as the signed 32-bit value, not cut to a word).
void CompileConstantExpressionOperand() {
  S.Constant[Slot()] = EvaluateConstantValues();
  --ScanPosition;  // the evaluator stops one past the expression
  FillSlot("NM", std::to_string(S.Constant[Slot()].AsProgram()));
}

// Several operands joined by operators: a word temporary. `width` is that
// of a function that is the whole operand ("" for a word).
void CompileExpressionOperand(const std::string& width = std::string()) {
  const std::string temp = ConditionTempVariable(OperandType::Word);
  CompileExpression(OperandType::Word, temp, 0);
  CurrentOperand.Type = OperandType::Word;
  MoveTempCounter();
  FillSlot("WD", temp, width);
}

void CompileConditionFactor() {
  S.BareOperand = true;
  if (FindMacro(0, ConditionToken)) {
    const std::string name = ConditionToken;
    GetToken();
    const int type = MacroReturnType == 1 ? OperandType::Word : OperandType::Byte;
    const std::string temp = ConditionTempVariable(type);
    CompileMacro(1, name, MacroReturnType, temp, 0);
    MoveTempCounter();
    return FillSlot(type == OperandType::Word ? "WD" : "BT", temp);
  }
  if (GetKeywordCode(ConditionToken) >= 0) {
    if (KeywordClass == KeywordClassCode::Statement || KeywordClass == KeywordClassCode::Function) {
      // A function word with arithmetic after its arguments (READ + 1,
      // RANDOM & 15) is one operand of an expression. A table alone is
      // compiled by its statement, whose list may go on on the next line.
      const FunctionWordRow* row = FindFunctionWord(ConditionToken);
      const bool alone = CountedOperandKinds.size() <= 1;
      const bool lone_table = row != nullptr && row->table && alone;
      // A function alone is compared from a word temporary, but a negative
      // constant beside it takes the width of its value, as beside a
      // variable: READ 0 = -6 holds for an entry of 250.
      if (S.OperandCount > 1 && row != nullptr && !lone_table) {
        return CompileExpressionOperand(alone ? FunctionWidth(ConditionToken) : std::string());
      }
      CompileInputOperand();
      ConditionNext();
    }
    return;
  }
  if (S.OperandCount <= 1) return CompileSingleOperand();
  if (const std::string op = NamedOperatorAfterCount(); !op.empty()) return CompileNamedOperatorOperand(op);
  if (AllConstantsFlag == 1) return CompileConstantExpressionOperand();
  CompileExpressionOperand();
}

// LOOKDOWNL's relation: relation characters at `p` with the "[" of the
// table after them.
bool RelationBeforeList(int p) {
  auto relation = [](char c) { return c == '=' || c == '<' || c == '>' || c == '!'; };
  if (!relation(LineChar(p))) return false;
  while (relation(LineChar(p))) ++p;
  while (IsWhite(static_cast<unsigned char>(LineChar(p)))) ++p;
  return LineChar(p) == '[';
}

// Parentheses in a condition group a value, as anywhere else: (A) = 9 and
// A = (B + 1) * 2. A relation or a joining word inside them, as in
// (A = 1) AND (B = 0), is no operand of the language. True when the
// operand that starts at `position` holds one.
bool RelationInParentheses(int position) {
  int depth = 0;
  for (int p = position; p < LineLength;) {
    const char c = LineChar(p);
    if (IsEndOfStatement(static_cast<unsigned char>(c))) return false;
    if (c == '"') {  // quoted text ("=", or a table's "a(b") is a value
      ++p;
      while (p < LineLength && LineChar(p) != '"') ++p;
      ++p;
      continue;
    }
    if (IsAlpha(static_cast<unsigned char>(c))) {
      std::string word;
      while (IsAlNum(static_cast<unsigned char>(LineChar(p))) || LineChar(p) == '.' || LineChar(p) == '#') {
        word += LineChar(p++);
      }
      if (IsConditionJoiningWord(word)) return depth > 0;
      if (depth == 0 && word == "THEN") return false;
      continue;
    }
    if ((c == '<' || c == '>') && LineChar(p + 1) == c) {  // a shift
      p += 2;
      continue;
    }
    if (RelationBeforeList(p)) {
      while (LineChar(p) != '[') ++p;
      continue;
    }
    if (c == '=' || c == '<' || c == '>' || c == '!') return depth > 0;
    if (c == '(') ++depth;
    if (c == ')' && depth-- == 0) return false;
    ++p;
  }
  return false;
}

void CompileConditionOperand() {
  ScanPosition = S.SavedScanPosition;
  const char before = LineChar(ScanPosition - 2);
  if (before == '=' || before == '>' || before == '<') --ScanPosition;
  if (RelationInParentheses(ScanPosition)) {
    return ReportError(ErrorKind::Message, "A condition takes no parentheses around a relation");
  }
  S.OperandCount = CountOperands();
  CompileConditionFactor();
  if (LineChar(ScanPosition - 2) == ')') --ScanPosition;
}

// A negative constant against a variable: its value in the variable's
// width (-1 is 255 beside a byte, 65535 beside a word), as the variable
// holds it after an assignment of the constant. Against another constant
// it stays as it is: the relation between two constants follows the rule of
// operations between constants.
std::string OperandText(int slot) {
  const std::string& text = S.Operand[slot];
  const std::string& other = S.Width[3 - slot];
  std::string value = text;
  if (S.Kind[slot] != "NM" || text.empty() || text[0] != '-') {
    ResolveOperand(0, text);
    value = CurrentOperand.AsmName;
  }
  if (S.Kind[slot] != "NM") return value;
  const int64_t v = ConstantValue(value);
  if (other == "NM") return value;
  if (v >= 0) return value;
  if (other == "BT") return std::to_string(v & 255);
  if (other == "WD") return std::to_string(v & 65535);
  if (other == "BI") return std::to_string(v & 1);
  return value;
}

int OperandBit(int slot) {
  if (S.Kind[slot] != "BI") return 0;
  ResolveOperand(0, S.Operand[slot]);
  return CurrentOperand.Attribute & 255;
}

void EmitRelation(const std::string& label) {
  const std::string op1 = OperandText(1);
  const int bit1 = OperandBit(1);
  const std::string op2 = OperandText(2);
  const int bit2 = OperandBit(2);
  const std::string& t = ConditionToken;
  int mode = S.BranchWhenTrue == 1 ? 3 : 2;
  if (t == "OR" || t == "XOR" || t == "NOR" || t == "AND" || t == "NAND" || S.RelationCount >= 2 ||
      S.NotFlag == 1) {
    mode = 1;
  }
  SelectRelationGenerator(mode, S.Selector, op1, bit1, op2, bit2, label);
}

// Steps past one more operator character when the token is `c`.
bool TakeOperator(const char* c) {
  if (ConditionToken != c) return false;
  S.SavedScanPosition = ScanPosition;
  ConditionNext();
  return true;
}

// A relation whose value the constants in it decide: between two
// constants, and between a variable and a constant that no variable can
// equal or pass (a negative value or one past 65535, as a constant wider
// than a word gives: the signed 32-bit value is compared). The slots then
// hold two constants in the same order.
void SettleConstantOrder() {
  const bool left = S.Kind[1] == "NM", right = S.Kind[2] == "NM";
  int order = 0;
  if (left && right) {
    order = CompareConstantValues(S.Constant[1], S.Constant[2]);
  } else if (left || right) {
    const ConstantValues& c = S.Constant[left ? 1 : 2];
    if (!c.wide || (c.exact >= 0 && c.exact <= 65535)) return;
    order = (c.exact < 0) == left ? -1 : 1;
  } else {
    return;
  }
  S.Kind[1] = S.Kind[2] = S.Width[1] = S.Width[2] = "NM";
  S.Operand[1] = order > 0 ? "1" : "0";
  S.Operand[2] = order < 0 ? "1" : "0";
}

void CompileRelation(const std::string& label, bool under_not) {
  CompileConditionOperand();
  const std::string op = ConditionToken;
  std::string letters;
  if (op == "=" || op == "<" || op == ">" || op == "!") {
    S.BareOperand = false;
    S.SavedScanPosition = ScanPosition;
    ConditionNext();
    if (op == "=") {
      TakeOperator("=");
      letters = "E";
    } else if (op == "<") {
      if (TakeOperator("=")) {
        letters = "LE";
      } else if (TakeOperator(">")) {
        TakeOperator("=");
        letters = "NE";
      } else {
        letters = "L";
      }
    } else if (op == ">") {
      letters = TakeOperator("=") ? "GE" : "G";
    } else {
      TakeOperator("=");
      letters = "NE";
    }
    ++S.RelationCount;
    CompileConditionOperand();
    S.OperandIndex = 1;
    S.BareOperand = false;
  } else if (!under_not && S.OperandIndex == 2) {
    // An operand standing alone is true when it is not zero.
    S.BareOperand = false;
    S.Operand[2] = "0";
    S.Kind[2] = S.Width[2] = "NM";
    S.Constant[2] = ConstantValues{};
    ++S.RelationCount;
    letters = "NE";
  } else {
    return;
  }
  if (!IsRelationKind(S.Kind[1]) || !IsRelationKind(S.Kind[2])) {
    ReportError(9, "conditions");
    return;
  }
  SettleConstantOrder();
  S.RelationLetters = "CP" + letters;
  S.Selector = S.RelationLetters + S.Kind[1] + S.Kind[2];
  EmitRelation(label);
}

bool ChainOperator(const std::string& token) { return token != "NOT" && IsConditionJoiningWord(token); }

// NOT inside a chain: W := 1 when the factor is 0, else 0, with Z to match,
// so that the factor is negated and nothing else. A bare operand counts as
// 1 when it is not 0; a relation's value is already 0 or 1.
void EmitFactorNot() {
  if (S.BareOperand) {
    S.OperandIndex = 1;
    ResolveOperand(0, S.Operand[1]);
    const std::string name = CurrentOperand.AsmName;
    const int bit = CurrentOperand.Attribute & 255;
    if (S.Kind[1] == "BI") {
      LoadBitToW(name, bit);
    } else if (S.Kind[1] == "NM") {
      EmitMovlw(ConstantValue(S.Operand[1]) != 0 ? "1" : "0");
    } else {
      if (S.Kind[1] == "WD") {
        EmitMovfw(name + "H");
        EmitIorwfW(name);
      } else {
        EmitMovfw(name);
      }
      EmitBtfss("STATUS", 2);
      EmitMovlw("1");
    }
  }
  EmitXorlw("1");
}

void EmitConditionNot() {
  const bool core12 = DeviceInfo.Core == 12;
  if (S.Chained || ChainOperator(ConditionToken)) {
    EmitFactorNot();
  } else if (S.BareOperand) {
    S.OperandIndex = 1;
    // W non-zero exactly when the operand is, and the zero flag set when it
    // is 0; the final test then inverts. The operand by its assembler name.
    ResolveOperand(0, S.Operand[1]);
    const std::string name = CurrentOperand.AsmName;
    const int bit = CurrentOperand.Attribute & 255;
    if (S.Kind[1] == "WD") {
      EmitMovfw(name + "H");
      EmitIorwfW(name);
    } else if (S.Kind[1] == "BI") {
      LoadBitToW(name, bit);
      EmitAndlw("1");
    } else if (S.Kind[1] == "NM") {
      EmitMovlw(ConstantValue(S.Operand[1]) != 0 ? "1" : "0");
      EmitIorlw("0");
    } else if (core12) {
      // W = 0 - operand.
      DeclareSystemVariable("PP4");
      EmitComfW(name);
      EmitMovwf("PP4");
      EmitIncfW("PP4");
    } else {
      EmitComfW(name);
      EmitAddlw("1");
    }
  } else if (core12) {
    DeclareSystemVariable("PP4");
    EmitMovwf("PP4");
    EmitComfF("PP4");
    EmitIncfW("PP4");
  } else {
    EmitSublw("0");
  }
  S.BareOperand = false;
}

void CompileNotFactor(const std::string& label) {
  if (ConditionToken == "NOT" || ConditionToken == "!") {
    S.NotFlag = 1;
    S.SavedScanPosition = ScanPosition;
    ConditionNext();
    CompileRelation(label, true);
    EmitConditionNot();
    return;
  }
  CompileRelation(label, false);
}

void PushPartialResult() {
  const std::string name = PartialResultName(PartialResultIndex);
  DeclareSystemVariable(name);
  StoreWToByte(name);
  ++PartialResultIndex;
}

// Pops one partial result and combines it with W; Z is set exactly when
// the combined value is 0.
void Combine(const std::string& op) {
  --PartialResultIndex;
  const std::string name = PartialResultName(PartialResultIndex);
  if (op == "AND" || op == "NAND") EmitAndwfW(name);
  if (op == "OR" || op == "NOR") EmitIorwfW(name);
  if (op == "XOR") EmitXorwfW(name);
  if (op == "NAND" || op == "NOR") {
    // The inverse of the combined value, as 0 or 1 with Z to match.
    LoadBitToW("STATUS", 2);
    EmitIorlw("0");
  }
  S.OperandIndex = 1;
}

// Starts the right side of AND, NAND, OR, XOR or NOR.
void StartRightSide() {
  S.OperandIndex = 1;
  S.Operand[1].assign(1, ' ');
  S.Operand[2].assign(1, ' ');
  TempCounter = S.SavedTempCounter;
  S.Chained = true;
  PushPartialResult();
  S.SavedScanPosition = ScanPosition;
  ConditionNext();
}

void CompileAndCondition(const std::string& label) {
  CompileNotFactor(label);
  while (ConditionToken == "AND" || ConditionToken == "NAND") {
    const std::string op = ConditionToken;
    StartRightSide();
    CompileNotFactor(label);
    Combine(op);
  }
}

void CompileCondition(const std::string& label) {
  CompileAndCondition(label);
  while (ConditionToken == "OR" || ConditionToken == "XOR" || ConditionToken == "NOR") {
    const std::string op = ConditionToken;
    StartRightSide();
    CompileAndCondition(label);
    Combine(op);
  }
}

}  // namespace

void ResetConditionOperands() {
  S.OperandIndex = 1;
  S.Operand[1].assign(1, ' ');
  S.Operand[2].assign(1, ' ');
}

void PrepareCondition(bool until) {
  for (std::string& slot : S.Operand) slot.assign(1, ' ');
  for (std::string& kind : S.Kind) kind.clear();
  for (std::string& width : S.Width) width.clear();
  S.OperandIndex = 1;
  PartialResultIndex = 9;
  S.OperandCount = 0;
  S.RelationCount = 0;
  S.NotFlag = 0;
  S.BareOperand = false;
  S.Chained = false;
  S.BranchWhenTrue = until ? 1 : 0;
}

void StartConditionScan() {
  S.SavedScanPosition = ScanPosition;
  ConditionGetChar();
  ConditionSkipWhite();
}

void CompileConditionTo(const std::string& label) {
  S.SavedTempCounter = TempCounter;
  CompileCondition(label);
  TempCounter = S.SavedTempCounter;
  if (S.RelationCount > 1 || S.NotFlag == 1 || S.Chained) {
    // A NOT of the whole condition left W non-zero when its factor was 0.
    const bool inverted = S.NotFlag == 1 && !S.Chained;
    const bool jump_on_zero = inverted == (S.BranchWhenTrue == 1);
    if (jump_on_zero) JumpIfZeroFlag(label); else JumpIfNotZeroFlag(label);
  }
}

void EmitConditionGoto(const std::string& label) { EmitGotoLabel(label); }
void JumpIfZeroFlag(const std::string& label) { EmitJumpOnBit(1, "STATUS", 2, label); }
void JumpIfNotZeroFlag(const std::string& label) { EmitJumpOnBit(0, "STATUS", 2, label); }
