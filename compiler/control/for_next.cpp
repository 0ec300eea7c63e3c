// FOR variable = start TO end [STEP [-]step] ... NEXT [variable]: the start
// store, the top label, the exit test against the end value, the body
// through the line loops, and at NEXT the step with the jump back and the
// exit label.
#include <cctype>
#include <string>

#include "compiler/control/compares.h"
#include "compiler/control/nexts.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/driver.h"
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

namespace {

struct ForSlot {
  int kind = -1;
  int bit = 0;
  std::string name;
  ConstantValues constant;  // the end value when it is a constant, its sign applied
};

// The loop variable, start and end value; copied into each loop's own
// record before its body compiles, so nested loops may overwrite them.
struct ForOperandsRecord {
  ForSlot variable;
  ForSlot start;
  ForSlot end;
};
ForOperandsRecord ForOperands;

struct LoopRecord {
  ForSlot variable;
  ForSlot start;
  ForSlot end;
  std::string step_name = "1";
  int step_kind = OperandType::Number;
  bool rising = true;
  std::string top_label;
  std::string exit_label;
  int line_number = 0;
  bool refused = false;  // the head was refused: the loop writes nothing
};

void Declare(const char* low, const char* high = nullptr) {
  DeclareSystemVariable(low);
  if (high != nullptr) DeclareSystemVariable(high);
}

// Where a function word's value goes. `new_temp`: a fresh temporary (given
// back at once) for the loop variable; otherwise the work variable named.
struct FunctionPlace {
  const char* words;  // blank-separated
  bool var_new_temp;
  int var_type;
  const char* var_high;   // declared with PP7 when not a new temporary
  int start_type;
  bool start_high;        // PP1H declared too
  bool start_declared;
};
constexpr FunctionPlace kFunctionPlaces[] = {
    {" ADIN ADCIN COUNTER COUNT CREAD LOOKDOWNL LOOKUPL PULSIN RCIN RCTIME ", true, 1, nullptr, 1, true, true},
    {" DIV32 ", true, 1, nullptr, 1, false, true},
    {" DIG EREAD LCDREAD LOOKUP PEEK PIXEL POT READ SIN COS NCD SQR ", true, 0, nullptr, 0, false, true},
    {" LOOKDOWN ", true, 0, nullptr, 0, false, false},
    {" BUSIN ", false, 0, nullptr, 0, true, true},
    {" INKEY RSIN SHIN SHIFTIN OREAD HRSIN HRSOUT ", false, 0, nullptr, 0, false, true},
    {" RANDOM ABS DCD ", false, 1, "PP7H", 1, true, true},
};
constexpr FunctionPlace kOtherKeyword = {"", false, 1, "PP7H", 1, true, true};

const FunctionPlace& PlaceFor(const std::string& word) {
  for (const FunctionPlace& p : kFunctionPlaces) {
    if (std::string(p.words).find(" " + word + " ") != std::string::npos) return p;
  }
  return kOtherKeyword;
}

// A constant, byte, word or bit operand just resolved into the slot;
// an array element is loaded into PP7.
void TakeResolvedOperand(ForSlot& slot, bool arrays) {
  const int type = CurrentOperand.Type;
  if (type == OperandType::Number || type == OperandType::Byte || type == OperandType::Word) {
    slot.kind = type;
    slot.name = CurrentOperand.AsmName;
  } else if (type == OperandType::Bit) {
    slot.kind = type;
    slot.name = CurrentOperand.AsmName;
    slot.bit = CurrentOperand.Attribute;
  } else if (arrays && (type == OperandType::ByteArray || type == OperandType::WordArray)) {
    Declare("PP7");
    slot.kind = OperandType::Byte;
    slot.name = "PP7";
    LoadArrayElement(OperandType::Byte, "PP7", 0);
  }
}

bool ReadFunctionInto(ForSlot& slot, bool for_variable) {
  const int saved = ScanPosition;
  PeekToken();
  const std::string word = Token;
  if (word.empty() || GetKeywordCode(word) < 0) return false;
  const FunctionPlace& place = PlaceFor(word);
  if (for_variable) {
    slot.kind = place.var_type;
    if (place.var_new_temp) {
      slot.name = NewTempVariable(place.var_type);
      ReleaseTempVariable();
    } else {
      Declare("PP7", place.var_high);
      slot.name = "PP7";
    }
  } else {
    slot.kind = place.start_type;
    slot.name = "PP1";
    if (place.start_declared) Declare("PP1", place.start_high ? "PP1H" : nullptr);
  }
  if (CompileBuiltinFunction(word, slot.kind, slot.name, slot.bit)) {
    SkipSpaces();
    return true;
  }
  ScanPosition = saved;
  return false;
}

// The loop variable: counted in place, so it must be a variable of its own.
// A function, a macro, an expression or an array element would be
// computed once into a temporary, which the loop would then count while
// the program's own variable stayed as it was. False for those.
bool ReadForVariable() {
  ForSlot& slot = ForOperands.variable;
  // A kind that none of the cases takes (a LONG, a label) must not leave
  // the previous loop's variable in the slot.
  slot = ForSlot{};
  if (ReadFunctionInto(slot, true)) return false;
  if (FindMacro(0, Token)) return false;
  if (CountOperands() > 1) return false;
  GetOperandToken();
  ResolveOperand(1, Token);
  if (CurrentOperand.Type == OperandType::ByteArray || CurrentOperand.Type == OperandType::WordArray) return false;
  TakeResolvedOperand(slot, false);
  return true;
}

void ReadForStartValue() {
  ForSlot& slot = ForOperands.start;
  if (ValueIsExpression()) {
    Declare("PP1", "PP1H");
    CompileExpression(OperandType::Word, "PP1", 0);
    slot.kind = OperandType::Word;
    slot.name = "PP1";
    return;
  }
  if (ReadFunctionInto(slot, false)) return;
  GetOperandToken();
  if (FindMacro(0, Token)) {
    const std::string word = Token;
    Declare("PP1", MacroReturnType == 1 ? "PP1H" : nullptr);
    slot.kind = MacroReturnType;
    slot.name = "PP1";
    CompileMacro(1, word, slot.kind, "PP1", 0);
    return;
  }
  ResolveOperand(1, Token);
  if (CurrentOperand.Type == OperandType::Number && (Token[0] == '-' || Token[0] == '~')) {
    // A signed constant starts the variable where the assignment of it
    // would: FOR W = -6 at 65530, as W = -6 stores it, not at the byte 250
    // the number is written as.
    const uint32_t word = ResolvedWordConstant(Token).value;
    CurrentOperand.AsmName = std::to_string(ForOperands.variable.kind == OperandType::Byte ? word & 255 : word);
  }
  TakeResolvedOperand(slot, true);
}

// A signed constant is the negative number or the complement it writes
// (-1 is -1, not the byte the number reader folds it into), for the exit
// test to take as a relation takes it.
bool ReadSignedConstantEnd(ForSlot& slot) {
  const int start = ScanPosition;
  const char sign = static_cast<char>(SkipSpaces());
  if (sign != '-' && sign != '~') return false;
  ++ScanPosition;
  GetOperandToken();
  ResolveOperand(0, Token);
  if (CurrentOperand.Type != OperandType::Number) {
    ScanPosition = start;
    return false;
  }
  slot.kind = OperandType::Number;
  slot.constant = SignedConstantValues(sign, ConstantValue(CurrentOperand.AsmName));
  slot.name = std::to_string(slot.constant.exact);
  return true;
}

void ReadForEndValue() {
  ForSlot& slot = ForOperands.end;
  if (CountOperands() != 1) {
    ReportError(1, "Only a single variable definition allowed after 'TO'");
    return;
  }
  if (ReadSignedConstantEnd(slot)) return;
  GetOperandToken();
  ResolveOperand(1, Token);
  const int type = CurrentOperand.Type;
  if (type == OperandType::ByteArray || type == OperandType::WordArray) {
    slot.kind = type;
    slot.name = CurrentOperand.AsmName;
    return;
  }
  TakeResolvedOperand(slot, false);
  if (type == OperandType::Number) slot.constant = SignedConstantValues(' ', ConstantValue(slot.name));
}

// Kind number of the compare members: byte 0, constant 1, word 3.
int RelationKindOf(int type) {
  if (type == OperandType::Byte) return RelationKind::Byte;
  if (type == OperandType::Word) return RelationKind::Word;
  if (type == OperandType::Number) return RelationKind::Num;
  return -1;
}

void StoreStartValue(const LoopRecord& loop) {
  const bool word = loop.variable.kind == OperandType::Word;
  const std::string& s = loop.start.name;
  const std::string& v = loop.variable.name;
  switch (loop.start.kind) {
    case OperandType::Byte: word ? MoveByteToWord(s, v) : MoveByteToByte(s, v); break;
    case OperandType::Word: word ? MoveWordToWord(s, v) : MoveWordToByte(s, v); break;
    case OperandType::Number: word ? StoreConstToWord(s, v) : StoreConstToByte(s, v); break;
    default: break;
  }
}

// The exit test compares the variable with the end value as a relation
// does (IF V > end): a negative constant that fits a word is the value it
// gives the variable (-1 is 255 beside a byte, 65535 beside a word); a
// wider one lies below every value the variable holds, and one past 65535
// above them, so that the test's answer is the same on every pass.
void EmitExitTest(const LoopRecord& loop) {
  const int k1 = RelationKindOf(loop.variable.kind);
  const int k2 = RelationKindOf(loop.end.kind);
  if (k1 < 0 || k1 == RelationKind::Num || k2 < 0) return;
  std::string end = loop.end.name;
  if (k2 == RelationKind::Num) {
    const ConstantValues& c = loop.end.constant;
    if (c.wide && (c.exact < 0 || c.exact > 65535)) {
      if ((c.exact < 0) == loop.rising) EmitGotoLabel(loop.exit_label);
      return;
    }
    if (c.exact < 0) end = std::to_string(c.exact & (k1 == RelationKind::Byte ? 255 : 65535));
  }
  const int block = loop.rising ? RelationBlock::Greater : RelationBlock::Less;
  CompareBranch(RelationMember(block, k1, k2), loop.variable.name, 0, end, 0, loop.exit_label);
}

void CompileNext(const LoopRecord& loop) {
  const int saved = ScanPosition;
  EchoSourceLine();
  GetToken();
  if (!Token.empty()) {
    FindVariable(1, Token);
  } else {
    ScanPosition = saved;
  }
  if (loop.refused) return;
  if (loop.variable.kind == OperandType::Byte || loop.variable.kind == OperandType::Word) {
    GenNextStep(loop.rising, loop.variable.kind, loop.step_kind, loop.variable.name, loop.step_name,
                loop.top_label);
  }
  EmitLabelWithBankReset(loop.exit_label);
}

// STEP and its operand; false after an error.
bool ReadStep(LoopRecord& loop) {
  const int before = ScanPosition;
  GetToken();
  if (Token != "STEP") {
    ScanPosition = before;
    return true;
  }
  if (SkipSpaces() == '-') {
    ++ScanPosition;
    loop.rising = false;
  }
  GetOperandToken();
  if (Token.empty()) {
    ReportError(2);
    return false;
  }
  ResolveOperand(1, Token);
  if (CurrentOperand.Type == OperandType::Bit) {
    ReportError(1, "BIT type variables are not valid for STEP");
    return false;
  }
  loop.step_kind = CurrentOperand.Type;
  loop.step_name = CurrentOperand.AsmName;
  // A step of 0 never moves the variable to its end value (a step too big
  // for the variable ends the loop by its carry).
  if (loop.step_kind == OperandType::Number && ParseNumber(loop.step_name) == 0) {
    ReportWarning(1, "STEP 0 makes a FOR loop that never ends");
  }
  return true;
}

// Reads the loop's head; false after an error (nothing of the loop written).
bool ReadForHead(LoopRecord& loop) {
  ForOperands = ForOperandsRecord{};
  const bool plain_variable = ReadForVariable();
  loop.variable = ForOperands.variable;
  loop.top_label = "fr@lab" + std::to_string(++UniqueLabelCounter);
  loop.exit_label = "nx@lab" + std::to_string(++UniqueLabelCounter);
  if (!plain_variable) {
    ReportError(1, "FOR needs a BYTE or WORD variable of its own to count: not an array element, expression or "
                   "function");
    return false;
  }
  if (loop.variable.kind != OperandType::Byte && loop.variable.kind != OperandType::Word) {
    ReportError(1, "BYTE or WORD type Variable Required");
    return false;
  }
  if (SkipSpaces() != '=') {
    ReportError(1, "'=' Assignment operator missing");
    return false;
  }
  ++ScanPosition;
  ReadForStartValue();
  loop.start = ForOperands.start;
  if (loop.start.kind == OperandType::Bit) {
    ReportError(1, "BIT type variables are not valid in FOR-NEXT");
    return false;
  }
  GetToken();
  if (Token != "TO") {
    ReportError(1, " For 'TO' missing");
    return false;
  }
  ReadForEndValue();
  loop.end = ForOperands.end;
  if (loop.end.kind == OperandType::Bit) {
    ReportError(1, "BIT type variables are not valid in FOR-NEXT");
    return false;
  }
  if (!ReadStep(loop)) return false;
  // The head ends here: the body or the end of the statement follows.
  const int c = SkipSpaces();
  if (ScanPosition < LineLength && c != 0 && !IsEndOfStatement(c)) {
    ReportUnexpectedText(ScanPosition);
    return false;
  }
  return true;
}

// Steps over a ':' separator and the blanks after it.
void SkipSeparator() {
  if (LineChar(ScanPosition) != ':') return;
  ++ScanPosition;
  while (ScanPosition < LineLength && IsWhite(LineChar(ScanPosition))) ++ScanPosition;
}

// After a FOR whose head was refused (the rest of its line abandoned), the
// statements after it on its line, read by their first words: true when a
// NEXT there closes its loop. A further NEXT closes a loop around it:
// `outer_next` is then the position after that word, else -1.
bool NextOnTheSameLine(int from, int& outer_next) {
  outer_next = -1;
  int depth = 1;
  bool quoted = false;
  for (int at = from; at < LineLength; ++at) {
    const char c = LineChar(at);
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    if (c == '\'' || c == ';') break;
    if (c != ':') continue;
    int word = at + 1;
    while (word < LineLength && IsWhite(LineChar(word))) ++word;
    int end = word;
    while (end < LineLength && IsAlpha(LineChar(end))) ++end;
    if (end < LineLength && IsAlNum(LineChar(end))) continue;
    std::string first;
    for (int k = word; k < end; ++k) first += static_cast<char>(std::toupper(static_cast<unsigned char>(LineChar(k))));
    if (first == "FOR") ++depth;
    if (first == "NEXT" && --depth < 0) {
      outer_next = end;
      break;
    }
  }
  return depth <= 0;
}

// A refused FOR still has its NEXT: the loop is passed over up to it,
// writing nothing, so that the NEXT does not stand alone as a second fault.
// The statements of the body are compiled as any others.
void PassOverRefusedLoop(LoopRecord& loop, int head) {
  loop.refused = true;
  int outer_next = -1;
  if (NextOnTheSameLine(head, outer_next)) {
    if (outer_next >= 0) {
      ScanPosition = outer_next;
      StatementWord = "NEXT";
    }
    return;
  }
  ++WorkLineIndex;
  StatementWord.clear();
  CompileLines();
  if (StatementWord == "NEXT") {
    CompileNext(loop);
  } else {
    ReportError(8, std::to_string(loop.line_number) + "] FOR without next");
  }
  if (ScanPosition > LineLength) ScanPosition = LineLength;
  StatementWord.clear();
}

}  // namespace

void CompileFor() {
  LoopRecord loop;
  loop.line_number = WorkLineIndex + 1;
  EchoSourceLine();
  const int head = ScanPosition;
  if (!ReadForHead(loop)) return PassOverRefusedLoop(loop, head);
  StoreStartValue(loop);
  EmitLabelWithBankReset(loop.top_label);
  EmitExitTest(loop);

  // Body on the same line, up to a NEXT there.
  SkipSpaces();
  if (ScanPosition < LineLength && LineChar(ScanPosition) != '\'') {
    SkipSeparator();
    StatementWord.clear();
    if (ScanPosition < LineLength) CompileStatements();
    if (StatementWord == "NEXT") {
      CompileNext(loop);
      StatementWord.clear();
      return;
    }
  }
  // Body on the following lines.
  ++WorkLineIndex;
  StatementWord.clear();
  CompileLines();
  if (StatementWord == "NEXT") {
    EchoSourceLine();
    CompileNext(loop);
  } else {
    ReportError(8, std::to_string(loop.line_number) + "] FOR without next");
  }
  if (ScanPosition > LineLength) ScanPosition = LineLength;
  StatementWord.clear();
}
