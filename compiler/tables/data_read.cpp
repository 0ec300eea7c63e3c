// DATA, READ and RESTORE: one sequential table of constants in program
// memory with a read pointer. The first DATA statement of a pass writes the
// data-read routine and the table's start label; the dispatcher closes the
// table with DataEndLabel before the next statement of another kind.
#include <algorithm>
#include <string>
#include <vector>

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
#include "compiler/maths/binary_operation.h"
#include "compiler/statements/serial_operands.h"
#include "compiler/tables/data_lists.h"

namespace {

// Set by the first DATA statement of every pass; READ and RESTORE use them
// only after it (DataStatementSeen), so they need no reset of their own.
std::string DataReadLabel;
std::string DataPointer;

const char* const kTableStart = "T@Start";

void EmitDataReadRoutine() {
  DataStatementSeen = 1;
  DataReadLabel = "Dat@rd" + std::to_string(DataLabelCounter++);
  // Where the program reads the table, the pointer lasts from one statement
  // to the next: it takes a number no temporary of a statement before the
  // table took, which a subroutine standing there, or an interrupt handler,
  // would otherwise change between two READs.
  if (DataReadInProgram) TempCounter = std::max(TempCounter, TempCounterHighWater);
  DataPointer = NewTempVariable(OperandType::Word);
  DataEndLabel = "Dat@end" + std::to_string(UniqueLabelCounter++);
  const std::string& p = DataPointer;
  const std::string ph = p + "H";
  StoreConstToWord("0", p);
  EmitGotoLabel(DataEndLabel);
  EmitLine(DataReadLabel);
  if (DeviceInfo.Core == 18) {
    DeclareSystemVariable("DT@STORE");
    LibraryRequestFlags.c_read = 1;
    EmitLine("\tMovlw high T@Start");
    EmitMovwf("DT@STORE");
    EmitLine("\tMovlw low T@Start");
    EmitAddwfW(p);
    EmitMovwf("TBLPTRL");
    EmitMovfw("DT@STORE");
    EmitSkpnc();
    EmitAddlw("1");
    EmitAddwfW(ph);
    EmitMovwf("TBLPTRH");
    GenAdd_Num_Word_To_Word("1", p, p);
    EmitGotoLabel("c@read");
  } else {
    EmitLine("\tMovlw high T@Start");
    EmitAddwfW(ph);
    EmitMovwf("PCLATH");
    EmitLine("\tMovlw low T@Start");
    EmitAddwfW(p);
    EmitSkpnc();
    EmitIncfF("PCLATH");
    GenAdd_Num_Word_To_Word("1", p, p);
    EmitMovwf("PCL");
  }
  EmitLine(kTableStart);
}

// 14-bit core: one Retlw word per entry.
void EmitRetlwEntries(const std::vector<int>& entries) {
  for (const int entry : entries) EmitLine("\tRetlw " + std::to_string(entry));
}

void CompileData14() {
  ScanDataList({
      [] {
        EmitQuotedText(1);
        SkipSpaces();
        return true;
      },
      [] {
        if (!ReadOperand()) return false;
        if (CurrentOperand.Type != OperandType::Number) {
          ReportError(ErrorKind::Message, "Only constant values allowed in a DATA statement");
          return false;
        }
        EmitRetlwEntries(ListItemEntries(ResolvedLoneConstant(Token)));
        return true;
      },
      [](int32_t value) {
        EmitRetlwEntries(ExpressionEntries(value));
        return true;
      },
      ConstantRule::AsProgram,
  });
}

// 16-bit core: bytes in "\tDB" lines, one run for the whole table (no
// padding between two DATA statements).
void AppendDataEntries(std::vector<int>& entries, const std::vector<int>& bytes) {
  entries.insert(entries.end(), bytes.begin(), bytes.end());
}

void CompileData18() {
  std::vector<int> entries;
  const bool ok = ScanDataList({
      [&] { return ReadQuotedCodes(entries); },
      [&] {
        LoneConstant item;
        if (!ReadByteListWord(item)) return false;
        AppendDataEntries(entries, ListItemEntries(item));
        return true;
      },
      [&](int32_t value) {
        AppendDataEntries(entries, ExpressionEntries(value));
        return true;
      },
      ConstantRule::AsProgram,
  });
  if (ok) AddToByteRun("DATA", entries);
}

void CallDataRead() {
  // The 16-bit core's read routine goes through the table pointer.
  if (DeviceInfo.Core == 18) NoteTablePointerChanged();
  EmitCallLabel(DataReadLabel);
}

// READ or RESTORE before the first DATA statement of the source: there is
// no table yet where it stands.
void RefuseBeforeTable(const char* statement, const char* no_data) {
  if (DataInProgram == 0) return ReportError(ErrorKind::Message, no_data);
  ReportError(ErrorKind::Message,
              std::string("The DATA statements must stand before the first ") + statement + " in the source");
}

// Sets the read pointer from the operand at the scan position (RESTORE n and
// READ n). False after an error; an operand that names no index (a label, a
// LONG, a word array) is refused rather than left without effect.
bool SetDataPointer(const char* statement) {
  if (SkipSpaces() == '(') {
    CompileExpression(OperandType::Word, DataPointer, 0);
    return true;
  }
  return serial::LoadWordValue(DataPointer, statement);
}

}  // namespace

std::string DataReadPointerName() { return DataStatementSeen && DataReadInProgram ? DataPointer : std::string(); }

void CompileData() {
  EchoSourceLine();
  DataInProgram = 1;
  if (DataEndEmitted == 1) {
    // The table was closed by another statement: these values would stand
    // in the program flow and be run as instructions.
    ReportError(ErrorKind::Message, "DATA statements must follow one another");
    return;
  }
  if (DataStatementSeen == 0) EmitDataReadRoutine();
  if (DeviceInfo.Core == 18) {
    CompileData18();
  } else {
    CompileData14();
  }
}

void CloseDataTable() {
  EndByteRun();
  EmitLabelWithBankReset(DataEndLabel);
}

void CompileRead() {
  EchoSourceLine();
  if (DeviceInfo.Core == 12) return ReportError(ErrorKind::Message, "READ is not supported on 12-bit core devices");
  if (DataStatementSeen == 0) return RefuseBeforeTable("READ", "There is no data to read");
  DataReadInProgram = 1;
  GetOperandToken();
  if (Token.empty()) return ReportError(ErrorKind::Syntax);
  ResolveOperand(1, Token);
  const CurrentOperandRecord dest = CurrentOperand;
  if (serial::RefuseKind(dest.Type, "READ", false)) return;
  switch (dest.Type) {
    case OperandType::Byte:
    case OperandType::Number:
      CallDataRead();
      StoreWToByte(dest.AsmName);
      break;
    case OperandType::Word:
      CallDataRead();
      StoreWToByte(dest.AsmName);
      CallDataRead();
      StoreWToByte(dest.AsmName + "H");
      break;
    case OperandType::Bit:
      CallDataRead();
      StoreWToBit(dest.AsmName, dest.Attribute);
      break;
    case OperandType::ByteArray:
      DeclareSystemVariable("PP0");
      CallDataRead();
      StoreWToByte("PP0");
      CurrentOperand = dest;
      StoreArrayElement(OperandType::Byte, "PP0", 0);
      break;
    default: break;
  }
}

void CompileReadFunction(int dest_kind, const std::string& dest_name, int dest_bit) {
  EchoSourceLine();
  if (DataStatementSeen == 0) return RefuseBeforeTable("READ", "There is no data to read");
  DataReadInProgram = 1;
  if (DeviceInfo.Core == 12) return ReportError(ErrorKind::Message, "READ is not supported on 12-bit core devices");
  if (dest_kind == OperandType::WordArray) return ReportError(ErrorKind::ArrayNotSupported, "READ");
  // The index is optional: a name, a number or an expression in
  // parentheses (READ(1)) sets the pointer first; anything else (the end of
  // the statement, an operator of the surrounding expression) does not.
  const int c = SkipSpaces();
  const bool parenthesised = c == '(';
  PeekToken();
  if (FunctionArgumentAt(ScanPosition)) {
    const std::string word = Token;
    // A function word of expressions is compiled as one, with the width
    // its value has there: READ READ 6 takes one entry as the index, where
    // a word destination would take two. The others go straight into the
    // pointer.
    const bool function = !parenthesised && FindFunctionWord(word) == nullptr && GetKeywordCode(word) >= 0 &&
                          CompileBuiltinFunction(word, OperandType::Word, DataPointer, 0);
    if (!function && !SetDataPointer("READ")) return;
  }
  switch (dest_kind) {
    case OperandType::Wreg:
    case OperandType::ByteArray:  // the caller stores W into the element
      CallDataRead();
      break;
    case OperandType::Byte:
    case OperandType::Number:
      CallDataRead();
      StoreWToByte(dest_name);
      break;
    case OperandType::Word:
      CallDataRead();
      StoreWToByte(dest_name);
      CallDataRead();
      StoreWToByte(dest_name + "H");
      break;
    case OperandType::Bit:
      CallDataRead();
      StoreWToBit(dest_name, dest_bit);
      break;
    default: break;
  }
}

void CompileRestore() {
  EchoSourceLine();
  if (DataStatementSeen == 0) return RefuseBeforeTable("RESTORE", "There is NO data to RESTORE to");
  DataReadInProgram = 1;
  if (SkipSpaces() != '(') {
    PeekToken();
    if (Token.empty()) return StoreConstToWord("0", DataPointer);
  }
  SetDataPointer("RESTORE");
}
