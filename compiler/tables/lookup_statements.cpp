// LOOKUP, LOOKUPL, LOOKDOWN and LOOKDOWNL as statements (index, [entries],
// target) and as values (index, [entries] into the caller's destination):
// the index or search value, the entry list, the generator member by the
// kinds of value and destination, then the table and the end label.
#include <functional>
#include <string>
#include <vector>

#include "compiler/core/code_placement.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/tables/bracket_lists.h"
#include "compiler/tables/data_lists.h"
#include "compiler/tables/lookup_generators.h"

namespace {

using std::string;

struct StatementRow {
  const char* word;
  bool long_form;  // 16-bit entries with a tag, constants or variables
  bool search;     // LOOKDOWN and LOOKDOWNL
  const char* end_prefix;
  void (*generator)(const TableGeneratorCall&);
};

const StatementRow kLookup{"LOOKUP", false, false, "LE@Lab", GenLookup};
const StatementRow kLookupl{"LOOKUPL", true, false, "LE@Lab", GenLookupl};
const StatementRow kLookdown{"LOOKDOWN", false, true, "LDE@Lab", GenLookdown};
const StatementRow kLookdownl{"LOOKDOWNL", true, true, "LE@Lab", GenLookdownl};

// The kind without a tag of its own in a LOOKUPL or LOOKDOWNL table.
constexpr int kNoTag = -1;

struct TableEntry {
  string text;  // long forms: a constant's decimal text, a variable's name, 'c'
  int value = 0;  // short forms
  int tag = 0;    // long forms: 0 constant, 1 byte, 2 word, 128 + bit number
};

struct Operand {
  string name;
  int kind = 0;  // OperandType, or JumpIndex (255) once compiled
  int bit = 0;
};

// The index or search value: a function, an expression or an array element
// compiled (kind 255), else one operand. False after an error.
bool ReadValue(const StatementRow& s, Operand& value) {
  // A compiled value goes into a byte temporary, for LOOKDOWNL into PP1 as
  // a word; the temporary is given back at once, the generator reading it
  // by name straight away. False when `compile` declined the value.
  // The temporary is held until the statement ends (a byte that waits for
  // an array element target comes after it).
  auto evaluate = [&](const std::function<bool(int kind, const string& name)>& compile) {
    const bool into_pp1 = s.long_form && s.search;
    const int temp_counter = TempCounter;
    const string name = into_pp1 ? string("PP1") : NewTempVariable(OperandType::Byte);
    const bool compiled = compile(into_pp1 ? OperandType::Word : OperandType::Byte, name);
    if (compiled) value = {name, OperandType::JumpIndex, 0};
    if (!compiled) TempCounter = temp_counter;
    return compiled;
  };
  PeekToken();
  const string word = Token;
  // A function word of expressions is compiled as one below, with the width
  // its value has there: READ into LOOKDOWNL's word would take two entries.
  if (!word.empty() && FindFunctionWord(word) == nullptr && GetKeywordCode(word) >= 0 &&
      evaluate([&word](int kind, const string& name) { return CompileBuiltinFunction(word, kind, name, 0); })) {
    return true;
  }
  if (ValueIsExpression()) {
    return evaluate([](int kind, const string& name) {
      CompileExpression(kind, name, 0);
      return true;
    });
  }
  if (!ReadOperand()) return false;
  if (CurrentOperand.Type == OperandType::ByteArray) {
    return evaluate([](int kind, const string& name) {
      LoadArrayElement(kind, name, 0);
      return true;
    });
  }
  value = {CurrentOperand.AsmName, CurrentOperand.Type, CurrentOperand.Attribute};
  // A constant is the number it is written as (SYMBOL K = 0 - 6 is -6, the
  // byte 250; -131066 is past every list and no byte), LOOKDOWNL's search
  // value, a word, the word it makes (65530).
  if (value.kind == OperandType::Number) {
    value.name = s.long_form && s.search ? ResolvedWordConstant(Token).text : ResolvedIndexText(Token);
  }
  return true;
}

// LOOKDOWNL's relation before the list: 1 >, 2 =, 3 >=, 4 <, 5 <>, 6 <=.
bool ReadRelation(int& relation) {
  SkipSpaces();
  const char c1 = LineChar(ScanPosition);
  const char c2 = LineChar(ScanPosition + 1);
  ++ScanPosition;
  const string pair{c1, c2};
  struct Pair {
    const char* text;
    int code;
  };
  for (const Pair& p : {Pair{"!=", 5}, Pair{"<>", 5}, Pair{">=", 3}, Pair{"=>", 3}, Pair{"<=", 6}, Pair{"=<", 6}}) {
    if (pair == p.text) {
      ++ScanPosition;
      relation = p.code;
      return true;
    }
  }
  switch (c1) {
    case '<': relation = 4; return true;
    case '>': relation = 1; return true;
    case '=': relation = 2; return true;
    default: break;
  }
  ReportError(ErrorKind::Message, "Unknown operator");
  return false;
}

// A character of a quoted text; in a long table written as 'c' where the
// assembler reads it back unchanged, else by its code.
TableEntry CharacterEntry(int code, bool long_form) {
  if (!long_form) return {string(), code, 0};
  const bool plain = code > 32 && code < 127 && code != '\'' && code != '\\';
  return {plain ? string("'") + static_cast<char>(code) + "'" : std::to_string(code), 0, 0};
}

int TagOf(int kind, int bit) {
  switch (kind) {
    case OperandType::Number: return 0;
    case OperandType::Byte: return 1;
    case OperandType::Word: return 2;
    case OperandType::Bit: return 128 + bit;
    default: return kNoTag;
  }
}

// One entry word.
bool AppendEntry(const StatementRow& s, const string& word, std::vector<TableEntry>& entries) {
  ResolveOperand(1, word);
  if (!s.long_form) {
    if (CurrentOperand.Type != OperandType::Number) {
      ReportError(ErrorKind::Message, string("Only Constant values allowed in ") + s.word + " table");
      return false;
    }
    // A Retlw keeps only the low byte: 300 would read back as 44.
    const LoneConstant entry = ResolvedLoneConstant(word);
    if (entry.TwoBytes()) {
      ReportError(ErrorKind::Message, string(s.word) + " table values must be 0 to 255; use " + s.word + "L");
      return false;
    }
    entries.push_back({string(), static_cast<int>(entry.value), 0});
    return true;
  }
  // Every entry is three words (four bytes): an operand without a tag
  // would shift all the entries after it.
  const int tag = TagOf(CurrentOperand.Type, CurrentOperand.Attribute);
  if (tag == kNoTag) {
    ReportError(ErrorKind::Message,
                string("Only constants and BYTE, WORD or BIT variables allowed in ") + s.word + " table");
    return false;
  }
  // A constant is the word it makes: -6 and SYMBOL K = 0 - 6 are 65530.
  const string text =
      CurrentOperand.Type == OperandType::Number ? ResolvedWordConstant(word).text : CurrentOperand.AsmName;
  entries.push_back({text, 0, tag});
  return true;
}

// The entries up to the closing ']'. False after an error.
bool ReadEntries(const StatementRow& s, std::vector<TableEntry>& entries) {
  return ScanBracketedList([&]() {
    if (SkipSpaces() == '"') {
      ++ScanPosition;
      std::vector<int> codes;
      if (!ReadQuotedCodes(codes)) return false;
      for (const int code : codes) entries.push_back(CharacterEntry(code, s.long_form));
      return true;
    }
    if (s.long_form) {
      GetOperandToken();
    } else {
      GetToken();
    }
    const string word = Token;
    if (word.empty()) {
      ReportError(ErrorKind::Syntax);
      return false;
    }
    return AppendEntry(s, word, entries);
  });
}

// The most entries a table can hold: the position is one byte, the 12- and
// 14-bit computed jump reaches 255 words of one block (fewer on the 12-bit
// core, whose stub shares the block), three words per long entry.
int MaxEntries(const StatementRow& s) {
  if (DeviceInfo.Core == 18) return 255;
  const int words = DeviceInfo.Core == 12 ? kTableWords12 : 255;
  return s.long_form ? words / 3 : words;
}

bool ValueKindOf(const Operand& value, TableValueKind& kind) {
  switch (value.kind) {
    case OperandType::Byte:
    case OperandType::JumpIndex: kind = TableValueKind::Byte; return true;
    case OperandType::Number: kind = TableValueKind::Num; return true;
    case OperandType::Bit: kind = TableValueKind::Bit; return true;
    case OperandType::Word: kind = TableValueKind::Word; return true;
    default: return false;
  }
}

bool DestKindOf(int kind, TableDestKind& dest) {
  switch (kind) {
    case OperandType::Byte:
    case OperandType::Wreg:
    case OperandType::ByteArray: dest = TableDestKind::Byte; return true;
    case OperandType::Bit: dest = TableDestKind::Bit; return true;
    case OperandType::Word:
    case OperandType::WordArray: dest = TableDestKind::Word; return true;
    default: return false;
  }
}

void EmitTable(const StatementRow& s, const std::vector<TableEntry>& entries) {
  for (const TableEntry& e : entries) {
    if (!s.long_form) {
      EmitLine("\tRetlw " + std::to_string(e.value));
    } else if (DeviceInfo.Core == 18) {
      EmitLine("\tDB low " + e.text + ",high " + e.text);
      EmitLine("\tDB " + std::to_string(e.tag) + ",0");
    } else if (e.tag == 2) {
      // A word's high byte by its own name: a bank gap may part it from
      // the low byte. On the 14-bit core the tag carries the bank bit
      // (address bit 8) of each byte.
      const string high = e.text + "H";
      EmitLine("\tRetlw low " + e.text);
      EmitLine("\tRetlw low " + high);
      EmitLine(DeviceInfo.Core == 12 ? string("\tRetlw 2")
                                     : "\tRetlw 2 + ((" + e.text + " >> 6) & 4) + ((" + high + " >> 5) & 8)");
    } else {
      EmitLine("\tRetlw low " + e.text);
      EmitLine("\tRetlw high " + e.text);
      EmitLine("\tRetlw " + std::to_string(e.tag));
    }
  }
}

void DeclareStatementWork(const StatementRow& s) {
  if (!s.long_form) {
    if (s.search) DeclareSystemVariable("PP1");
    return;
  }
  LibraryRequestFlags.s_o = 1;
  if (s.search) {
    // A computed search value is a word in PP1:PP1H before the generator
    // (which declares the rest) runs.
    for (const char* name : {"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H"}) DeclareSystemVariable(name);
    return;
  }
  for (const char* name : {"PP0", "PP0H", "PP1", "PP4"}) DeclareSystemVariable(name);
  LibraryRequestFlags.l_kl = 1;
}

// How the value is used. A table that finds nothing (an index past its
// end, no entry that matches) leaves a target that the program names as it
// was: the statement's target, and the variable or array element of an
// assignment whose whole value the table is. An operand of anything else
// (an expression, a relation, an index, an argument, a loop bound) stands
// for a value all the same: it is then 0.
enum class TableUse { Statement, Operand, Assignment, Element };

// An array element that receives the value: the array and the position of
// the "[" of its index, read when the value is stored.
struct ElementTarget {
  CurrentOperandRecord array;
  int index_position = 0;
};

// The destination's value when nothing was found, for an operand.
void StoreNothingFound(const Operand& dest) {
  switch (dest.kind) {
    case OperandType::Wreg: return LoadConstToW("0");
    case OperandType::Word:
    case OperandType::WordArray: return StoreConstToWord("0", dest.name);
    case OperandType::Bit: return StoreConstToBit("0", dest.name, dest.bit);
    default: return StoreConstToByte("0", dest.name);
  }
}

// The generator and its table, placed as one block; `call.found` is the
// statement's end label.
void EmitGeneratorAndTable(const StatementRow& s, const TableGeneratorCall& call, const std::vector<TableEntry>& entries,
                           TableShape shape) {
  shape.count = static_cast<int>(entries.size());
  shape.noun_one = "entry";
  shape.noun = "entries";
  shape.words_per_entry = s.long_form ? 3 : 1;
  BeginTablePlacement(call.found, shape);
  s.generator(call);
  EmitTable(s, entries);
  EndTablePlacement();
}

void CompileTableBody(const StatementRow& s, TableUse use, Operand dest, ElementTarget element) {
  DeclareStatementWork(s);
  EchoSourceLine();
  TableShape shape = TableStatementAt(s.word);
  // The generator's store jumps to `end`; a search that finds nothing goes
  // to `not_found`, a label of its own where an operand takes its 0 or an
  // array element's store is passed by.
  const string end = s.end_prefix + std::to_string(TableLabelCounter++);
  string not_found = end;
  if (use == TableUse::Operand || use == TableUse::Element) {
    not_found = s.end_prefix + std::to_string(TableLabelCounter++);
  }
  Operand value;
  if (!ReadValue(s, value)) return;
  if (SkipSpaces() != ',') return ReportError(ErrorKind::CommaMissing);
  ++ScanPosition;
  int relation = 2;
  if (s.long_form && s.search && SkipSpaces() != '[' && !ReadRelation(relation)) return;
  if (SkipSpaces() != '[') return ReportError(ErrorKind::OpenBracketMissing);
  ++ScanPosition;
  std::vector<TableEntry> entries;
  if (!ReadEntries(s, entries)) return;

  bool to_element = use == TableUse::Element;
  if (use == TableUse::Statement) {
    if (SkipSpaces() != ',') return ReportError(ErrorKind::CommaMissing);
    ++ScanPosition;
    GetOperandToken();
    if (Token.empty()) return ReportError(ErrorKind::Syntax);
    ResolveOperand(1, Token);
    dest = {CurrentOperand.AsmName, CurrentOperand.Type, CurrentOperand.Attribute};
    if (dest.kind == OperandType::ByteArray || dest.kind == OperandType::WordArray) {
      element = {CurrentOperand, ScanPosition};
      to_element = true;
      not_found = s.end_prefix + std::to_string(TableLabelCounter++);
    }
  }
  if (to_element) {
    // The value waits in a byte of its own until the element is stored:
    // the element's index may be an expression, which uses PP7.
    dest = {NewTempVariable(OperandType::Byte), OperandType::Byte, 0};
  }
  if (dest.kind == OperandType::Wreg) dest.name = "WREG";

  TableGeneratorCall call;
  if (!ValueKindOf(value, call.value_kind)) {
    return ReportError(ErrorKind::Message, string(s.word) + (s.search ? " search value" : " index") +
                                               " must be a byte, word, bit or constant");
  }
  if (!DestKindOf(dest.kind, call.dest_kind)) {
    return ReportError(ErrorKind::Message, string(s.word) + " needs a BYTE, WORD, BIT or array variable for its result");
  }
  if (s.search && !s.long_form && call.value_kind == TableValueKind::Bit) return ReportError(ErrorKind::Syntax);
  const int count = static_cast<int>(entries.size());
  if (count == 0) return ReportError(ErrorKind::Syntax);
  if (count > MaxEntries(s)) {
    return ReportTableError(shape, string("Too many entries in ") + s.word + " table: " + std::to_string(count) +
                                       " (at most " + std::to_string(MaxEntries(s)) + " on this device)");
  }
  call.evaluated = value.kind == OperandType::JumpIndex ? 1 : 0;
  call.value = value.name;
  call.value_bit = value.bit;
  call.count = std::to_string(count);
  call.end = not_found;
  call.found = end;
  call.relation = relation;
  call.dest = dest.name;
  call.dest_bit = dest.bit;
  EmitGeneratorAndTable(s, call, entries, shape);
  if (to_element) {
    EmitLabelWithBankReset(end);
    const int after_value = ScanPosition;
    ScanPosition = element.index_position;
    CurrentOperand = element.array;
    StoreArrayElement(OperandType::Byte, dest.name, 0);
    if (use == TableUse::Element) ScanPosition = after_value;
    EmitLabelWithBankReset(not_found);
    return;
  }
  if (not_found != end) {
    EmitLabelWithBankReset(not_found);
    StoreNothingFound(dest);
  }
  EmitLabelWithBankReset(end);
}

// Temporaries taken for the value are the statement's until it ends.
void CompileTableStatement(const StatementRow& s, TableUse use, const Operand& dest,
                           const ElementTarget& element = {}) {
  const int temp_counter = TempCounter;
  CompileTableBody(s, use, dest, element);
  TempCounter = temp_counter;
}

const StatementRow* RowOf(const string& word) {
  for (const StatementRow* row : {&kLookup, &kLookupl, &kLookdown, &kLookdownl}) {
    if (word == row->word) return row;
  }
  return nullptr;
}

// The value at the scan position, after its table word, goes on past the
// table's "]" (LOOKUP I, [1, 2] + 1). The operand counter's results are
// kept for the caller.
bool TableValueGoesOn() {
  const uint8_t all_constants = AllConstantsFlag, function_seen = FunctionSeen, named = NamedOperatorSeen;
  const int end = ExpressionEnd, operations = OperationNumber;
  const std::vector<int> kinds = CountedOperandKinds;
  CountOperands();
  const bool goes_on = CountedOperandKinds.size() > 1;
  AllConstantsFlag = all_constants;
  FunctionSeen = function_seen;
  NamedOperatorSeen = named;
  ExpressionEnd = end;
  OperationNumber = operations;
  CountedOperandKinds = kinds;
  return goes_on;
}

// From `position` at a "[": the position after its matching "]", or -1.
int PastBrackets(int position) {
  int depth = 0;
  for (int p = position; p < LineLength; ++p) {
    const char c = LineChar(p);
    if (c == '"') {
      while (++p < LineLength && LineChar(p) != '"') {
      }
      continue;
    }
    if (c == '[') ++depth;
    if (c == ']' && --depth == 0) return p + 1;
    if (IsEndOfStatement(static_cast<unsigned char>(c))) return -1;
  }
  return -1;
}

}  // namespace

void CompileLookup(int as_function, int dest_kind, const std::string& dest_name, int dest_bit) {
  CompileTableStatement(kLookup, as_function ? TableUse::Operand : TableUse::Statement, {dest_name, dest_kind, dest_bit});
}
void CompileLookupl(int as_function, int dest_kind, const std::string& dest_name, int dest_bit) {
  CompileTableStatement(kLookupl, as_function ? TableUse::Operand : TableUse::Statement,
                        {dest_name, dest_kind, dest_bit});
}
void CompileLookdown(int as_function, int dest_kind, const std::string& dest_name, int dest_bit) {
  CompileTableStatement(kLookdown, as_function ? TableUse::Operand : TableUse::Statement,
                        {dest_name, dest_kind, dest_bit});
}
void CompileLookdownl(int as_function, int dest_kind, const std::string& dest_name, int dest_bit) {
  CompileTableStatement(kLookdownl, as_function ? TableUse::Operand : TableUse::Statement,
                        {dest_name, dest_kind, dest_bit});
}

void CompileConstantLookup(const std::string& statement, const std::string& index, const std::vector<int>& values,
                           int dest_kind, const std::string& dest_name, int dest_bit) {
  const TableShape shape = TableStatementAt(statement);
  const string end = kLookup.end_prefix + std::to_string(TableLabelCounter++);
  const string not_found = kLookup.end_prefix + std::to_string(TableLabelCounter++);
  const Operand dest = {dest_kind == OperandType::Wreg ? string("WREG") : dest_name, dest_kind, dest_bit};
  TableGeneratorCall call;
  call.value = index;
  DestKindOf(dest_kind, call.dest_kind);
  call.count = std::to_string(values.size());
  call.end = not_found;
  call.found = end;
  call.dest = dest.name;
  call.dest_bit = dest_bit;
  std::vector<TableEntry> entries;
  for (const int v : values) entries.push_back({string(), v, 0});
  EmitGeneratorAndTable(kLookup, call, entries, shape);
  EmitLabelWithBankReset(not_found);
  StoreNothingFound(dest);
  EmitLabelWithBankReset(end);
}

bool TableWordGoesOn(const std::string& word) { return RowOf(word) != nullptr && TableValueGoesOn(); }

bool CompileTableAssignment(const std::string& word, int dest_kind, const std::string& dest_name, int dest_bit) {
  const StatementRow* row = RowOf(word);
  if (row == nullptr || TableValueGoesOn()) return false;
  GetToken();
  CompileTableStatement(*row, TableUse::Assignment, {dest_name, dest_kind, dest_bit});
  SkipSpaces();
  return true;
}

bool CompileTableAssignmentToElement() {
  const int index_position = ScanPosition;
  const CurrentOperandRecord array = CurrentOperand;
  const int past = PastBrackets(index_position);
  if (past < 0) return false;
  ScanPosition = past;
  const StatementRow* row = nullptr;
  if (SkipSpaces() == '=') {
    ++ScanPosition;
    SkipSpaces();
    PeekToken();
    row = RowOf(Token);
  }
  if (row == nullptr || TableValueGoesOn()) {
    ScanPosition = index_position;
    return false;
  }
  GetToken();
  CompileTableStatement(*row, TableUse::Element, {}, {array, index_position});
  SkipSpaces();
  return true;
}
