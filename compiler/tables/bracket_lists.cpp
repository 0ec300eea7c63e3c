// Bracketed item lists that may go on over following source lines.
#include "compiler/tables/bracket_lists.h"

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"

namespace {

// Brings the next source line into the scanner; false when there is none.
// The line loop goes on after the last line read here.
bool ContinueOnNextLine() {
  if (WorkLineIndex + 1 >= static_cast<int>(workfile.size()) || WorkLineIndex + 1 >= WorkLineLimit) return false;
  ++WorkLineIndex;
  ReadSourceLine();
  ScanPosition = 0;
  return true;
}

}  // namespace

bool ScanBracketedList(const std::function<bool(bool& continued)>& read_item) {
  for (;;) {
    bool continued = false;
    if (!read_item(continued)) return false;
    if (continued) {
      if (!ContinueOnNextLine()) {
        ReportError(ErrorKind::CloseBracketMissing);
        return false;
      }
      continue;
    }
    const int c = SkipSpaces();
    ++ScanPosition;
    if (c == ',' && ScanPosition < LineLength) continue;
    if (c == ']') return true;
    if (c != ',' && !IsEndOfStatement(c)) {
      ReportError(ErrorKind::CommaMissing);
      return false;
    }
    ReportError(ErrorKind::CloseBracketMissing);
    return false;
  }
}
