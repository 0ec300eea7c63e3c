#include "compiler/control/jumps.h"

#include <string>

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
  std::string line = LineCopy;
  const std::size_t at = line.find('@');
  if (at != std::string::npos) line[at] = ' ';
  EmitLine(line);
  ScanPosition = LineLength;
}

void CompileAsmBlock() {
  // An unclosed block would turn the rest of the program into assembler
  // text; the error points at the line that opened it.
  const std::string opening_file = CurrentFileName;
  const int opening_line = CurrentLineNumber;
  bool closed = false;
  for (;;) {
    std::string word;
    if (ReadSourceLine() == 1) {
      ScanPosition = 0;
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
        EmitLine(LineCopy);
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
