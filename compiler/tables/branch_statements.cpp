// The BRANCH and BRANCHL statements: index, label list, the generator by
// index kind, the jump table and the end label.
#include <algorithm>
#include <string>
#include <vector>

#include "compiler/core/code_placement.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/keywords.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/maths/binary_operation.h"
#include "compiler/tables/bracket_lists.h"
#include "compiler/tables/branch.h"

namespace {

using std::string;

struct BranchIndex {
  string name;
  int kind = 0;
  int bit = 0;
};

// The index: a function or an expression compiled into a byte temporary
// (kind 255), else one operand. False after an error; an array is refused
// here, before its "[index]" would read as a missing comma.
bool ReadBranchIndex(const char* statement, BranchIndex& index) {
  PeekToken();
  const string word = Token;
  if (!word.empty() && GetKeywordCode(word) >= 0) {
    const string temp = NewTempVariable(OperandType::Byte);
    const bool compiled = CompileBuiltinFunction(word, OperandType::Byte, temp, 0);
    ReleaseTempVariable();
    if (compiled) {
      CurrentOperand.Type = OperandType::JumpIndex;
      index = {temp, OperandType::JumpIndex, 0};
      return true;
    }
  }
  if (ValueIsExpression()) {
    const string temp = NewTempVariable(OperandType::Byte);
    CompileExpression(OperandType::Byte, temp, 0);
    ReleaseTempVariable();
    CurrentOperand.Type = OperandType::JumpIndex;
    index = {temp, OperandType::JumpIndex, 0};
    return true;
  }
  if (!ReadOperand()) return false;
  index = {CurrentOperand.AsmName, CurrentOperand.Type, CurrentOperand.Attribute};
  // A constant index is the number it is written as (SYMBOL K = 0 - 2 is
  // -2, the byte 254; -131066 is past the list).
  if (index.kind == OperandType::Number) index.name = ResolvedIndexText(Token);
  if (index.kind == OperandType::ByteArray || index.kind == OperandType::WordArray) {
    ReportError(ErrorKind::ArrayNotSupported, statement);
    return false;
  }
  return true;
}

// The labels up to the closing ']'. False after an error.
bool ReadLabelList(std::vector<string>& labels) {
  return ScanBracketedList([&]() {
    GetToken();
    const string name = Token;
    if (name.empty()) {
      ReportError(ErrorKind::Message, "LABEL name missing");
      return false;
    }
    FindLabel(1, name);
    labels.push_back(name);
    return true;
  });
}

void RunGenerator(bool long_form, const BranchIndex& index, const string& n, const string& e) {
  switch (index.kind) {
    case OperandType::Byte:
      return long_form ? GenBranchl_Byte(0, index.name, n, e) : GenBranch_Byte(0, index.name, n, e);
    case OperandType::JumpIndex:
      return long_form ? GenBranchl_Byte(1, index.name, n, e) : GenBranch_Byte(1, index.name, n, e);
    case OperandType::Number:
      return long_form ? GenBranchl_Num(0, index.name, n, e) : GenBranch_Num(0, index.name, n, e);
    case OperandType::Bit:
      return long_form ? GenBranchl_Bit(0, index.name, index.bit, n, e)
                       : GenBranch_Bit(0, index.name, index.bit, n, e);
    case OperandType::Word:
      return long_form ? GenBranchl_Word(0, index.name, n, e) : GenBranch_Word(0, index.name, n, e);
    default: break;
  }
}

void EmitTableEntry(bool long_form, const string& label) {
  const int core = DeviceInfo.Core;
  if (!long_form) return EmitLine("\tGoto " + label);
  if (core == 12) {
    EmitLine("\tMovlw (" + label + " >> 4) & 96");
    EmitMovwf("STATUS");
    EmitLine("\tGoto " + label);
  } else if (core == 14) {
    EmitLine("\tRetlw high " + label);
    EmitLine("\tRetlw low " + label);
  } else {
    EmitLine("\tGoto " + label);
  }
}

// The most labels one table can hold: the index is a byte, and the 12- and
// 14-bit computed jump reaches 255 table words (three words a label in the
// 12-bit long form, two in the 14-bit one).
int LabelsPerTable(bool long_jumps) {
  if (DeviceInfo.Core == 18 || !long_jumps) return 255;
  return DeviceInfo.Core == 12 ? 255 / 3 : 255 / 2;
}

constexpr int kMostLabels = 255;  // the index is a byte

// One table of the labels from `first` on (at most `per_table`), with its
// range test and jump, then its end label.
void CompileTable(bool long_jumps, const BranchIndex& index, const std::vector<string>& labels, std::size_t first,
                  std::size_t count, TableShape shape, const string& end) {
  shape.count = static_cast<int>(count);
  shape.noun_one = "label";
  shape.noun = "labels";
  shape.words_per_entry = long_jumps ? (DeviceInfo.Core == 12 ? 3 : 2) : 1;
  BeginTablePlacement(end, shape);
  RunGenerator(long_jumps, index, std::to_string(count), end);
  for (std::size_t k = first; k < first + count; ++k) EmitTableEntry(long_jumps, labels[k]);
  EndTablePlacement();
  EmitLabelWithBankReset(end);
}

// A list longer than one table of far jumps holds (a paged 12- or 14-bit
// device): tables of `per_table` labels one after the other, each taking
// the index less the labels before it; past its table the index goes on
// to the next one, and past the last to the statement's end. A constant or
// a bit index needs only the table that holds its label.
void CompileChainedTables(const BranchIndex& index, const std::vector<string>& labels, int per_table,
                          const TableShape& shape, const string& end) {
  const std::size_t count = labels.size();
  const auto per = static_cast<std::size_t>(per_table);
  if (index.kind == OperandType::Number) {
    const long v = ConstantValue(index.name);
    if (v < 0 || static_cast<std::size_t>(v) >= count) {
      EmitResetBank();
      EmitGotoLabel(end);
      return EmitLabelWithBankReset(end);
    }
    const std::size_t first = static_cast<std::size_t>(v) / per * per;
    const BranchIndex within = {std::to_string(static_cast<std::size_t>(v) - first), index.kind, 0};
    return CompileTable(true, within, labels, first, std::min(per, count - first), shape, end);
  }
  if (index.kind == OperandType::Bit) return CompileTable(true, index, labels, 0, per, shape, end);
  // The byte the tables take, counted down by each table passed.
  string left = index.name;
  if (index.kind != OperandType::JumpIndex) {
    left = NewTempVariable(OperandType::Byte);
    ReleaseTempVariable();
    if (index.kind == OperandType::Word) {
      LoadWordToW(HighByteName2(index.name));
      EmitJumpOnBit(0, "STATUS", 2, end);
    }
    MoveByteToByte(index.name, left);
  }
  const BranchIndex part = {left, OperandType::Byte, 0};
  for (std::size_t first = 0; first < count; first += per) {
    const bool last = first + per >= count;
    const string table_end = last ? end : "JE@Lab" + std::to_string(TableLabelCounter++);
    CompileTable(true, part, labels, first, std::min(per, count - first), shape, table_end);
    if (last) break;
    EmitMovlw(std::to_string(per_table));
    EmitSubwfF(left);
  }
}

void CompileBranchStatement(bool long_form) {
  const char* statement = long_form ? "BRANCHL" : "BRANCH";
  const bool long_jumps = long_form || BranchNeedsLongJumps();
  if (long_jumps) {
    DeclareSystemVariable("PP0");
    DeclareSystemVariable("PP1");
  }
  EchoSourceLine();
  const TableShape shape = TableStatementAt(statement);
  const string end = "JE@Lab" + std::to_string(TableLabelCounter++);
  BranchIndex index;
  if (!ReadBranchIndex(statement, index)) return;
  if (SkipSpaces() != ',') return ReportError(ErrorKind::CommaMissing);
  ++ScanPosition;
  if (SkipSpaces() != '[') return ReportError(ErrorKind::OpenBracketMissing);
  ++ScanPosition;
  std::vector<string> labels;
  if (!ReadLabelList(labels)) return;
  if (labels.empty()) return ReportError(ErrorKind::Syntax);
  switch (index.kind) {
    case OperandType::Byte:
    case OperandType::Word:
    case OperandType::Bit:
    case OperandType::Number:
    case OperandType::JumpIndex: break;
    default:
      // A label, long or W index would fall into the table unchecked.
      return ReportError(ErrorKind::Message, string(statement) + " index must be a byte, word, bit or constant");
  }
  const int count = static_cast<int>(labels.size());
  if (count > kMostLabels) {
    return ReportTableError(shape, string("Too many labels in ") + statement + " list: " + std::to_string(count) +
                                       " (at most " + std::to_string(kMostLabels) + " on this device)");
  }
  const int per_table = LabelsPerTable(long_jumps);
  if (count > per_table) return CompileChainedTables(index, labels, per_table, shape, end);
  CompileTable(long_jumps, index, labels, 0, labels.size(), shape, end);
}

}  // namespace

void CompileBranch() { CompileBranchStatement(false); }
void CompileBranchl() { CompileBranchStatement(true); }
