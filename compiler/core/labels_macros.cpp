/*
 * Keeps the tables of label and macro names and translates macro heads and calls into assembler
 * text. Pass 1 fills the tables; from pass 2 on, definitions are checked against assembler words
 * and variables, and lookups give answers. CompileMacro chooses between a head and a call by the
 * word after the name. A call gathers its argument text and a parallel list of kind codes, then
 * pads the text to the fixed parameter count. The return type read from a head is kept by macro
 * slot, where FindMacro picks it up.
 */
#include "compiler/core/labels_macros.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "compiler/core/assembler_names.h"
#include "compiler/core/code_placement.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/request_origins.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/expression.h"

namespace {

// Heads and calls are both padded to this count. The literal call with fifteen zeros in
// CompileMacroCall must change along with it.
constexpr int kMacroParameters = 15;

// Parameter kind codes of macro heads and calls.
constexpr int kKindByte = 0, kKindWord = 1, kKindBit = 2, kKindLabel = 3,
              kKindOperand = 6, kKindNum8 = 8, kKindNum16 = 16, kKindNum24 = 24,
              kKindArray = 20, kKindWordArray = 21;

// The slot also indexes MacroReturnTypes, so the two tables must stay in step.
int MacroSlot(const std::string& name) { return MacroTable.FirstSlotOf(name); }

// The slot a pass-1 definition takes: -1 when the name already has a slot
// before the first free one (or the table is full), else that free slot.
int SlotForNewName(const NameSlots& table, const std::string& name, bool& already_there) {
  // Free slots are those holding an empty name, so searching for the empty string finds the first
  // of them. With names in slots 0 to 4, a name held in slot 2 is already there, and a new one
  // gets slot 5. A result of -1 has two meanings, which already_there tells apart.
  const int held = table.FirstSlotOf(name);
  const int free = table.FirstSlotOf(std::string());
  already_there = held >= 0 && (free < 0 || held < free);
  return already_there ? -1 : free;
}

bool IsMacroOperatorChar(char c) {
  return c == '+' || c == '-' || c == '*' || c == '/' || c == '&' || c == '^' || c == '|' ||
         c == '<' || c == '>' || c == '=';
}

// Pads an argument list to the 15 parameters every macro head and call has.
// The head's unused parameters are named "."; a call's missing arguments
// are 0, so that a parameter the call leaves out (the one the head's
// LST_PRM_NAME line names, say) still reads as a value.
void PadToFifteen(std::string& list, int count, const char* filler) {
  // With 3 arguments this adds 12 fillers. Each filler brings its own leading comma, so the list
  // must not end in one; both callers drop theirs first.
  for (int i = count; i < kMacroParameters; ++i) list += std::string(",") + filler;
}

// Collects the parameter names, then an optional return type after a backslash, and writes the
// assembler's Macro line followed by the Local names the body can test.
void CompileMacroHead(const std::string& name) {
  GetToken();  // MACRO
  std::string head = name + "\tMacro ";
  int count = 0;
  std::string last_name;
  // Marks the end of the text that belongs to the head. The loop steps past the separator before
  // judging it, and the scan is set back to this mark afterwards so the statement loop sees the
  // separator.
  int head_end = ScanPosition;
  for (;;) {
    Token.clear();
    GetToken();
    if (!Token.empty()) {
      ++count;
      head += Token + ",";
      last_name = Token;
    }
    const int c = SkipSpaces();
    if (c == '\\') {
      ++ScanPosition;
      GetToken();
      // 255 marks a return type that is neither BYTE nor WORD; it is stored as it is, with a
      // warning.
      uint8_t type = 255;
      if (Token == "BYTE") {
        type = 0;
      } else if (Token == "WORD") {
        type = 1;
      } else {
        ReportWarning(1, "Unrecognised MACRO return type");
      }
      const int slot = MacroSlot(name);
      if (slot >= 0) MacroReturnTypes[slot] = type;
      head_end = ScanPosition;
      break;
    }
    head_end = ScanPosition;
    ++ScanPosition;
    if (c == ',' && ScanPosition < LineLength) continue;
    if (c != 0 && !IsEndOfStatement(c)) {
      ReportError(3);
      // ReportError has moved the scan to the end of the line; without this the restore below
      // would bring it back into the faulty text.
      head_end = LineLength;
    }
    break;
  }
  // The statement ends where the parameter list (or the return type) ends.
  ScanPosition = head_end;
  if (count > kMacroParameters) {
    ReportError(1, "Macro parameter limit exceeded");
    return;
  }
  // A lone "." stands in as the first parameter and is counted as one, so the padding adds 14 more
  // and the total is again 15.
  if (count == 0) {
    head = name + "\tMacro .";
    count = 1;
  } else {
    head.pop_back();
  }
  PadToFifteen(head, count, ".");
  EmitLine(head);
  NoteMacroBody(true);
  // The numbers repeat the kind codes that calls put into PRM_1, PRM_2 and so on, so a macro body
  // can compare them by name. A change to the kKind constants has to be made here too.
  EmitLine("\tLocal BYTE=0,WORD=1,BIT=2,LABEL=3,OPERAND=6,NUM8=8,NUM16=16,NUM24=24,ARRAY=20,LONG=5");
  if (!last_name.empty()) EmitLine("\tLocal LST_PRM_NAME=" + last_name);
}

// Reads one argument at the scan position into the call text and the kinds.
void ReadMacroArgument(std::string& call, std::vector<int>& kinds, bool& temp_made) {
  // The expression is compiled at once, while the call line is written after the last argument, so
  // the temporary is loaded before the macro uses it.
  if (ValueIsExpression()) {
    const std::string temp = NewTempVariable(1);
    temp_made = true;
    CompileExpression(1, temp, 0);
    kinds.push_back(kKindWord);
    call += temp;
    return;
  }
  int c = SkipSpaces();
  if (c == '[' || c == ']') {
    ++ScanPosition;
    c = SkipSpaces();
  }
  // Each character becomes an argument of its own: "AB" is passed as 'A','B' with kinds 8 and 8,
  // and uses two of the fifteen parameters.
  if (c == '"') {
    ++ScanPosition;
    bool closed = false;
    while (ScanPosition < LineLength) {
      const char ch = OriginalChar(ScanPosition);
      if (ch == '"') {
        closed = true;
        ++ScanPosition;
        break;
      }
      if (IsEndOfStatement(static_cast<unsigned char>(ch))) break;
      kinds.push_back(kKindNum8);
      call += std::string("'") + ch + "',";
      ++ScanPosition;
    }
    if (!closed) ReportError(1, "End Quote Expected");
    // CompileMacroCall adds the comma after each argument, so the last one from the string is
    // removed.
    if (!call.empty() && call.back() == ',') call.pop_back();
    return;
  }
  // A '-' right before an operand is its sign (-K, -300), not the
  // operator '-' passed alone.
  const char after = LineChar(ScanPosition + 1);
  const bool sign = c == '-' && (IsAlNum(static_cast<unsigned char>(after)) || after == '$' || after == '%' ||
                                 after == '(');
  // An operator goes over as its character code: '+' is passed as 43 with kind 6.
  if (!sign && IsMacroOperatorChar(static_cast<char>(c))) {
    ++ScanPosition;
    kinds.push_back(kKindOperand);
    call += std::to_string(c);
    return;
  }
  GetOperandToken();
  std::string operand = Token;
  // Labels are tried before variables, under the name as written. In pass 1 FindLabel finds
  // nothing, so a label takes the operand path below in that pass.
  if (FindLabel(0, operand) == 1) {
    kinds.push_back(kKindLabel);
    call += operand;
    return;
  }
  PrefixSingleLetterName(operand);
  ResolveOperand(1, operand);
  switch (CurrentOperand.Type) {
    // A bit fills two parameters, its register and its bit number. Bit 3 of FLAGS is passed as
    // FLAGS,3 with kinds 0 and 2.
    case OperandType::Bit:
      kinds.push_back(kKindByte);
      kinds.push_back(kKindBit);
      call += CurrentOperand.AsmName + "," + std::to_string(CurrentOperand.Attribute);
      break;
    case OperandType::ByteArray: {
      const std::string temp = NewTempVariable(0);
      temp_made = true;
      LoadArrayElement(0, temp, 0);
      kinds.push_back(kKindArray);
      call += temp;
      --ScanPosition;
      break;
    }
    case OperandType::Number: {
      // The width of the value passed, a negative one's as written: a name
      // of -300 is a 16-bit number, as -300 is.
      const long long value = std::llabs(std::strtoll(CurrentOperand.AsmName.c_str(), nullptr, 10));
      // 255 is passed as kind 8, 256 as kind 16, and 65536 or more as kind 24.
      kinds.push_back(value < 256 ? kKindNum8 : value < 65536 ? kKindNum16 : kKindNum24);
      call += CurrentOperand.AsmName;
      break;
    }
    case OperandType::Byte:
    case OperandType::Word:
    case OperandType::Long:
      // The operand's type number doubles as its kind code, so the OperandType values for these
      // three must match the BYTE, WORD and LONG numbers in the macro head.
      kinds.push_back(CurrentOperand.Type);
      call += operand;
      break;
    // Unlike a byte array, whose element is loaded into a temporary, a word array is passed by
    // name.
    case OperandType::WordArray:
      kinds.push_back(kKindWordArray);
      call += operand;
      break;
    default: break;
  }
}

// Ends one argument: true when another follows.
bool NextMacroArgument() {
  // A closing bracket is optional and is skipped before looking for a separator.
  int c = SkipSpaces();
  if (c == '[' || c == ']') {
    ++ScanPosition;
  }
  PeekToken();
  // A keyword ends the list without a comma, so a call can stand before ELSE on the same line.
  if (!Token.empty() && GetKeywordCode(Token) >= 0) return false;
  c = SkipSpaces();
  // The end of the statement is left for the statement loop.
  if (c == 0 || IsEndOfStatement(c)) return false;
  ++ScanPosition;
  if (c == ',' && ScanPosition < LineLength) return true;
  // These characters end the list without an error.
  if (c == '}' || IsMacroOperatorChar(static_cast<char>(c))) return false;
  ReportError(3);
  return false;
}

// Array results are described by their element, so 20 becomes type 0 and 21 becomes type 1. A bit
// result, type 8 here, becomes 2 and also needs the bit number from AssignTargetBit.
std::string ResultDescription(int result_type, const std::string& result_name) {
  switch (result_type) {
    case 0:
    case 20: return "Variable RETURN_TYPE=0,RETURN_VAR=" + result_name;
    case 1:
    case 21: return "Variable RETURN_TYPE=1,RETURN_VAR=" + result_name;
    case 5: return "Variable RETURN_TYPE=5,RETURN_VAR=" + result_name;
    case 8:
      return "Variable RETURN_TYPE=2,RETURN_VAR=" + result_name +
             ",RETURN_BITNUM=" + std::to_string(AssignTargetBit);
    default: return std::string();
  }
}

void CompileMacroCall(int as_function, const std::string& name, int result_type,
                      const std::string& result_name) {
  // Reading arguments overwrites CurrentOperand, so the type found on entry is put back on every
  // way out of this method.
  const int type_at_entry = CurrentOperand.Type;
  EchoSourceLine();
  std::string call = "\t" + name + " ";
  std::string d;
  if (MacroParamsSwitch == 1 && as_function == 1) d = ResultDescription(result_type, result_name);

  Token.clear();
  PeekToken();
  // Nothing after the name, or a keyword, means a call without arguments. All parameters are then
  // passed as 0 and PRM_C is 0.
  if (Token.empty() || GetKeywordCode(Token) >= 0) {
    if (MacroParamsSwitch == 1) {
      d += as_function == 1 ? ",PRM_C=0" : "Variable PRM_C=0";
      EmitLine(d);
    }
    EmitLine("\t" + name + "  0,0,0,0,0,0,0,0,0,0,0,0,0,0,0");
    EmitLine(MacroParamsSwitch == 1 ? d : std::string());
    CurrentOperand.Type = type_at_entry;
    return;
  }

  const int temp_counter = TempCounter;
  bool temp_made = false;
  std::vector<int> kinds;
  for (;;) {
    ReadMacroArgument(call, kinds, temp_made);
    call += ",";
    if (ScanPosition >= LineLength || !NextMacroArgument()) break;
  }
  // The counter goes back only after the last argument, so two expressions in one call do not
  // share a temporary, while later statements can use the numbers again.
  if (temp_made) TempCounter = temp_counter;

  const int last_kind = kinds.empty() ? 0 : kinds.back();
  std::string p;
  if (MacroParamsSwitch == 1) {
    p = "Variable ";
    for (std::size_t i = 0; i < kinds.size(); ++i) {
      if (i > 0) p += ",";
      // The numbering follows the kinds, not the arguments as written. For a call with 5 and a bit
      // variable the line reads PRM_1=8,PRM_2=0,PRM_3=2.
      p += "PRM_" + std::to_string(i + 1) + "=" + std::to_string(kinds[i]);
    }
    EmitLine(p);
    EmitLine("Variable LST_PRM=" + std::to_string(last_kind));
  }
  const int n = static_cast<int>(kinds.size());
  // The limit applies to the expanded count, so a quoted text of 16 characters exceeds it by
  // itself.
  if (n > kMacroParameters) {
    ReportError(1, "Macro parameter limit of 15 exceeded");
    CurrentOperand.Type = type_at_entry;
    return;
  }
  call.pop_back();
  // PRM_C gets the count before padding, which lets the macro tell passed arguments from filler
  // zeros.
  d += (as_function == 1 ? ",PRM_C=" : "Variable PRM_C=") + std::to_string(n);
  PadToFifteen(call, n, "0");
  if (MacroParamsSwitch == 1) EmitLine(d);
  EmitLine(call);
  EmitLine("Variable LST_PRM=" + std::to_string(last_kind));
  if (MacroParamsSwitch == 1) {
    // Written a second time after the call, so these assembler variables describe this call again
    // even if the macro body assigned them.
    EmitLine(d);
    EmitLine(p);
  }
  CurrentOperand.Type = type_at_entry;
}

}  // namespace

// Pass 1 enters the name in the table; later passes only check it. The checks run again in each
// later pass, but ReportError writes in pass 3 alone, so a clash is not listed repeatedly.
void DefineLabel(std::string name) {
  if (PassNumber >= 2) {
    NoteDeclarationPlace(name);
    if (!NameFitsAssembler("Label", name)) return;
    // The assembler would read the label as its own word (an instruction,
    // a directive, an operator such as HIGH): refused here, at its line.
    if (IsAssemblerName(name)) {
      ReportError(1, "The name " + name +
                         " is a word of the assembler, the device include file or the library: give it another name");
      return;
    }
    if (FindVariable(0, name)) {
      // A function's name (ABS, SIN ...) stands in the table as a reserved
      // name, no variable.
      if (GetKeywordCode(name) >= 0) {
        ReportError(1, "The name " + name + " is a word of the BASIC language: give the label another name");
      } else {
        ReportError(1, "Duplicate LABEL and VARIABLE name found '" + name + "' ");
      }
    }
    return;
  }
  bool defined = false;
  const int slot = SlotForNewName(LabelTable, name, defined);
  if (defined) {
    // ReportError writes nothing in pass 1, so the place of a repeated label is recorded instead,
    // with the line counted from 1. Once the slots are used up, further duplicates are not
    // recorded.
    if (DuplicateLabelCount < kDuplicateLabelSlots) {
      DuplicateLabelFiles[DuplicateLabelCount] = CurrentFileName;
      DuplicateLabelLines[DuplicateLabelCount++] = CurrentLineNumber + 1;
    }
    return;
  }
  if (slot >= 0) LabelTable[slot] = name;
}

// Returns 1 or -1, so compare the result with 1 and do not use it as a truth value. Pass 1 gives
// -1 throughout because the table is still being filled.
int FindLabel(int report, const std::string& name) {
  if (PassNumber == 1) return -1;
  if (!name.empty() && LabelTable.FirstSlotOf(name) >= 0) return 1;
  if (report != 1) return -1;
  // A jump to a statement word that a line writes as a label: the fault is
  // that line's, which is read as the statement.
  if (const auto it = StatementWordLabels.find(name); it != StatementWordLabels.end()) {
    // The message below goes straight into ErrorMemo, so the pass test that ReportError would make
    // is needed here.
    if (PassNumber != 3) return -1;
    const std::string file = CurrentFileName;
    const int line = CurrentLineNumber;
    // ErrorLineText takes the place from these globals, so they point to the label's line while
    // the text is built and are put back straight after.
    CurrentFileName = it->second.file;
    CurrentLineNumber = it->second.line;
    const std::string where =
        it->second.after_separator ? name + ": after ':'" : "the line that begins with " + name + ":";
    const std::string error =
        ErrorLineText(ErrorKind::Message, "The name " + name + " is a statement word: " + where +
                                              " is read as the statement " + name + ", not as a label; give the label another name");
    CurrentFileName = file;
    CurrentLineNumber = line;
    // Several jumps to the same word produce the same text, and it is listed and counted once.
    if (ErrorCount <= kMaxErrorCountBeforeStop &&
        std::find(ErrorMemo.begin(), ErrorMemo.end(), error) == ErrorMemo.end()) {
      ErrorMemo.push_back(error);
      ++ErrorCount;
    }
    return -1;
  }
  ReportError(1, "Label '" + name + "' not found");
  return -1;
}

void DefineMacro(std::string name) {
  if (PassNumber >= 2) {
    NoteDeclarationPlace(name);
    NameFitsAssembler("Macro", name);
  }
  if (PassNumber >= 2 && FindVariable(0, name)) {
    ReportError(1, "Duplicate MACRO and VARIABLE name found '" + name + "' ");
  }
  bool defined = false;
  const int slot = SlotForNewName(MacroTable, name, defined);
  // Names are stored in pass 1 only; a name that already has a slot keeps it.
  if (slot >= 0 && PassNumber == 1) MacroTable[slot] = name;
}

// MacroReturnType is set to 1, word, before the search, so a failed lookup leaves that default
// rather than the type of an earlier macro.
bool FindMacro(int report, const std::string& name) {
  MacroReturnType = 1;
  if (PassNumber == 1 || name.empty()) return false;
  const int slot = MacroSlot(name);
  if (slot >= 0) {
    MacroReturnType = MacroReturnTypes[slot];
    return true;
  }
  if (report == 1) ReportError(1, "Macro '" + name + "' not found");
  return false;
}

// The word is only peeked at, so the head or the call still finds it at the scan position.
void CompileMacro(int as_function, const std::string& name, int result_type,
                  const std::string& result_name, int /*result_bit*/) {
  PeekToken();
  if (Token == "MACRO") {
    CompileMacroHead(name);
  } else {
    CompileMacroCall(as_function, name, result_type, result_name);
  }
}

void CompileLocal() {
  GetRestOfStatement();
  if (Token.empty()) {
    ReportError(2);
    return;
  }
  EmitLine("\tLocal " + Token);
}

// The '=' is optional. Words other than those listed leave the switch as it was, and the setting
// applies to calls compiled after this statement.
void CompileMacroParams() {
  if (SkipSpaces() == '=') ++ScanPosition;
  GetToken();
  if (Token.empty()) {
    ReportError(2);
    return;
  }
  if (Token == "ON" || Token == "TRUE" || Token == "1") {
    MacroParamsSwitch = 1;
  } else if (Token == "OFF" || Token == "FALSE" || Token == "0") {
    MacroParamsSwitch = 0;
  }
}
