/*
 * Turns error kinds into message text and filters what is written by the current pass. Errors
 * reach ErrorMemo in pass 3, while warnings and assembler text are written from pass 4. The pass
 * tests sit here, so callers can report and emit in whatever pass they run. ReportError also moves
 * the shared scan position, which is how a faulty line is abandoned.
 */
#include "compiler/core/errors.h"

#include <string>

#include "compiler/core/compiler_state.h"

// CurrentLineNumber counts from 0, so line index 41 is shown as 42. Kinds 0 and 8 do without the
// common head.
std::string ErrorLineText(int kind, const std::string& text) {
  const std::string head = "Error at Line [" + std::to_string(CurrentLineNumber + 1) +
                           "]\tIn file [" + CurrentFileName + "]\t";
  switch (kind) {
    case 0: return "\t\t*** " + text + " ***";
    case 1: return head + "\t*** " + text + "! ***";
    case 2: return head + "\t*** Syntax Error! ***";
    case 3: return head + "\t*** Comma missing! ***";
    case 4: return head + "\t*** '[' missing! ***";
    case 5: return head + "\t*** ']' missing! ***";
    case 6: return head + "\t*** '{' missing! ***";
    case 7: return head + "\t*** '}' missing! ***";
    case 8: return "Error at Line [" + text + "\tIn file [" + CurrentFileName + "]! ***";
    case 9: return head + "*** This type of expression not supported in " + text + "! ***";
    case 10: return head + "*** ARRAY variables not supported in " + text + "! ***";
    case 11: return head + "*** " + text + " is not supported with 12-bit devices! ***";
    case 12: return head + "*** Expressions not supported as a PIN declaration! ***";
    case 13: return head + "*** Arrays not allowed as a PIN declaration! ***";
    case 14:
      return head + "*** '" + text +
             "' is a PROTECTED keyword, and cannot be used at this position! ***";
    default: return head + "\t*** " + text + "! ***";
  }
}

std::string Counted(long long count, const std::string& one, const std::string& many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

void ReportError(int kind, const std::string& text) {
  // On a statement continued over source lines: the line the scan stands
  // on; past its end (a fault of the whole statement) its first line.
  if (!ScanState.LinePieces.empty() && ScanPosition < LineLength) CurrentLineNumber = SourceLineAt(ScanPosition);
  // Moving the scan must follow the line lookup above, which needs the position of the fault.
  ScanPosition = LineLength;
  // The count is tested before it grows, so an error arriving at the limit itself is still
  // written.
  if (PassNumber == 3 && ErrorOnLine == 0 && ErrorCount <= kMaxErrorCountBeforeStop) {
    ErrorOnLine = 1;
    ErrorMemo.push_back(ErrorLineText(kind, text));
    ++ErrorCount;
  }
}

// The flag is raised in whichever pass the warning occurs, even when no text is written.
void ReportWarning(int kind, const std::string& text) {
  WarningSeen = 1;
  if (PassNumber < 4) return;
  if (kind == 0) {
    ErrorMemo.push_back("\tWarning!\t*** " + text + " ***");
  } else if (kind == 1) {
    ErrorMemo.push_back("Warning! Line [" + std::to_string(CurrentLineNumber + 1) +
                        "]\tIn file [" + CurrentFileName + "]\t\t*** " + text + "! ***");
  }
}

// "a\r\nb" gives two entries; an empty text, or a CR LF at the end, adds an empty entry.
void EmitLine(const std::string& text) {
  if (PassNumber != 4) return;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      asmlist.push_back(text.substr(start));
      return;
    }
    asmlist.push_back(text.substr(start, end - start));
    start = end + 2;
  }
}

void EmitLabelWithBankReset(const std::string& label) { EmitLine(label + " R@B"); }
