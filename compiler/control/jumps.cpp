#include "compiler/control/jumps.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "compiler/core/assembler_names.h"
#include "compiler/core/code_placement.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/request_origins.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/instruction_writers.h"
#include "compiler/emit/jumps_calls.h"
#include "compiler/library/interrupt_saves.h"

namespace {

// Reads the target label of GOTO and GOSUB; a label not in the table is
// reported, and the jump is written all the same.
std::string ReadTargetLabel() {
  EchoSourceLine();
  GetToken();
  const std::string label = Token;
  FindLabel(1, label);
  return label;
}

// The instruction word of an assembler line (its first word, or the word
// after a label), upper case, and the operand text after it.
std::string InstructionWord(const std::string& line, std::string& operands) {
  std::size_t at = 0;
  auto next_word = [&line, &at] {
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == ':')) ++at;
    const std::size_t start = at;
    while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != ':' && line[at] != ';') ++at;
    std::string word = line.substr(start, at - start);
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
  };
  std::string word = next_word();
  const uint8_t return_type = MacroReturnType;
  if (!IsAssemblerWord(word) && !FindMacro(0, word)) word = next_word();
  MacroReturnType = return_type;
  operands = line.substr(at, line.find(';', at) == std::string::npos ? std::string::npos : line.find(';', at) - at);
  for (char& c : operands) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return word;
}

// An interrupt handler's own retfie leaves the interrupted program with what
// the handler left in the registers and work variables the entry kept: a
// user who means it is told what is lost, and how a handler ends instead.
void WarnOfReturnWithoutRestore(const std::string& line) {
  std::string operands;
  if (InstructionWord(line, operands) != "RETFIE") return;
  if (DeviceInfo.Core == 14 && InterruptsUsed == 1) {
    ReportWarning(1, "retfie returns from the interrupt without giving back what its entry kept (W, STATUS, PCLATH, "
                     "FSR and the compiler's work variables): end the handler with CONTEXT RESTORE");
    return;
  }
  if (DeviceInfo.Core != 18 || (HighInterruptLabel.empty() && LowInterruptLabel.empty())) return;
  // The fast return of a lone high-priority handler gives back W, STATUS
  // and BSR, all its entry keeps unless the handler's code can change work
  // variables: which it can is known once the build is settled, and the
  // build warns then (WarnOfFastReturnsLeavingSaves).
  const std::size_t first = operands.find_first_not_of(" \t");
  const std::string operand = first == std::string::npos ? "" : operands.substr(first, operands.find_last_not_of(" \t") - first + 1);
  if (operand == "1" && LowInterruptLabel.empty()) return;
  ReportWarning(1, kRetfieLeavesWhatTheEntryKept);
}

}  // namespace

void DeclareReturnStack() {
  DeclareSystemVariable("PP4");
  for (const std::string& name : GosubStackNames()) DeclareSystemVariable(name);
  DeclareSystemVariable("S@STP");
}

void CompileGoto() { EmitGotoLabel(ReadTargetLabel()); }

void CompileGosub() {
  const std::string label = ReadTargetLabel();
  switch (DeviceInfo.Core) {
    case 12:
      DeclareReturnStack();
      LibraryRequestFlags.go_sub = 1;
      NoteCodeLinePlace();  // the stack's depth is judged on the text
      EmitLine("\tGosub " + label);
      break;
    // The subroutine is entered in bank 0, as its label expects.
    case 14:
    case 18: EmitCallLabel(label); break;
    default: break;
  }
}

void CompileCall() {
  const int start = ScanPosition;
  GetPassThroughOperands(1);
  // The name as the upper-case line holds it, blanks before it included.
  EmitCallLabel(LineText.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(ScanPosition - start)));
}

void CompileAsmLine() {
  // The text from the '@' on: a label or statements may stand before it.
  const std::size_t at = static_cast<std::size_t>(std::max(ScanPosition - 1, 0));
  std::string line = at < LineCopy.size() ? LineCopy.substr(at) : std::string();
  if (!line.empty() && line[0] == '@') line[0] = ' ';
  WarnOfReturnWithoutRestore(line);
  if (!EmitInlineOrg(line)) EmitLine(line);
  ScanPosition = LineLength;
}

void CompileAsmBlock() {
  // An unclosed block would turn the rest of the program into assembler
  // text; the error points at the line that opened it.
  const std::string opening_file = CurrentFileName;
  const int opening_line = CurrentLineNumber;
  // The opening line's ASM may follow a label or statements on its line
  // (LQ: ASM), which are compiled already: the block starts at the word.
  int word_at = std::max(ScanPosition - static_cast<int>(StatementWord.size()), 0);
  bool closed = false;
  for (;;) {
    std::string word;
    const int from = word_at;
    word_at = 0;
    if (ReadSourceLine() == 1) {
      ScanPosition = from;
      GetToken();
      word = Token;
      // The block's own lines hold their word and at most a comment: a
      // statement after it would not be compiled.
      const bool own_line = word == "ASM" || word == "ASM-" || word == "ENDASM" || word == "ENDASM-";
      if (own_line && SkipSpaces() != 0 && ScanPosition < LineLength && LineChar(ScanPosition) != '\'' &&
          LineChar(ScanPosition) != ';') {
        ErrorOnLine = 0;
        ReportUnexpectedText(ScanPosition);
      }
      if (word == "ASM") {
        if (CommentEcho == 1) EmitLine("; Start of Inline Code.");
        EmitResetBank();
      } else if (word == "ASM-") {
        if (CommentEcho == 1) EmitLine("; Start of Inline Code. No Bank Reset.");
      } else if (word == "ENDASM") {
        EmitResetBank();
        if (CommentEcho == 1) EmitLine("; End of Inline Code.");
      } else if (word == "ENDASM-") {
        if (CommentEcho == 1) EmitLine("; End of Inline Code. No Bank Reset.");
      } else {
        WarnOfReturnWithoutRestore(LineCopy);
        NoteStatementPlace();
        ErrorOnLine = 0;
        if (!EmitInlineOrg(LineCopy)) EmitLine(LineCopy);
      }
    }
    closed = word == "ENDASM" || word == "ENDASM-";
    ++WorkLineIndex;
    if (closed || WorkLineIndex >= WorkLineCount || WorkLineIndex >= WorkLineLimit) break;
  }
  --WorkLineIndex;
  // The rest of the closing line is not compiled.
  ScanPosition = LineLength;
  if (!closed) {
    CurrentFileName = opening_file;
    CurrentLineNumber = opening_line;
    ErrorOnLine = 0;
    ReportError(ErrorKind::Message, "ASM without a matching ENDASM");
  }
}

void CompileRem() {
  if (CommentEcho == 1) {
    const std::size_t from = static_cast<std::size_t>(ScanPosition);
    EmitLine(";" + (from < LineOriginal.size() ? LineOriginal.substr(from) : std::string()));
  }
  ScanPosition = LineLength;
}

void EmitUniqueLabel() {
  ++UniqueLabelCounter;
  UniqueLabelName = "Tw@lab" + std::to_string(UniqueLabelCounter);
  EmitLabelWithBankReset(UniqueLabelName);
}
