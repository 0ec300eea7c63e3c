// Bracketed item lists.
#include "compiler/tables/bracket_lists.h"

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"

bool ScanBracketedList(const std::function<bool()>& read_item) {
  for (;;) {
    if (!read_item()) return false;
    const int c = SkipSpaces();
    ++ScanPosition;
    // A comma that ends the line starts no new item; it passes both tests below and reports the
    // missing bracket.
    if (c == ',' && ScanPosition < LineLength) continue;
    if (c == ']') return true;
    // Any other character here means two items without a separator.
    if (c != ',' && !IsEndOfStatement(c)) {
      ReportError(ErrorKind::CommaMissing);
      return false;
    }
    ReportError(ErrorKind::CloseBracketMissing);
    return false;
  }
}
