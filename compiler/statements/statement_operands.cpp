/*
 * Reads operands and commas at the shared scan position, reporting what is missing so callers need
 * only stop.
 */
#include "compiler/statements/statement_operands.h"

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/variable_table.h"

// True is the failure here, unlike the two functions below.
bool OperandMissing() {
  if (!IsEndOfStatement(SkipSpaces())) return false;
  ReportError(ErrorKind::Syntax);
  return true;
}

bool ReadOperand(std::string& word) {
  GetOperandToken();
  word = Token;
  if (word.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  // A failed lookup still returns true; it shows in ErrorOnLine, not in the result.
  ResolveOperand(1, word);
  return true;
}

bool ExpectComma() {
  if (SkipSpaces() != ',') {
    ReportError(ErrorKind::CommaMissing);
    return false;
  }
  ++ScanPosition;
  return true;
}
