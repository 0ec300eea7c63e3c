#pragma once
// Which statement first asked for each run-time library routine, noted while
// pass 3 compiles: a routine that cannot be written for the device, or a
// library too large for its place, is then reported at the statements that
// asked for it.
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"

// Forgets every note (at the start of pass 3).
void ClearRequestOrigins();

// Around one statement of pass 3 (other passes note nothing): the requests
// and the place before it, then the requests it added, noted at its line.
struct RequestPlace {
  int work_line = 0;  // the line's place in the work buffer: source order
  std::string file;
  int line = 0;  // 0-based, as CurrentLineNumber
};
struct RequestNote {
  bool active = false;
  LibraryRequestFlagSet before;
  RequestPlace place;
};
RequestNote BeginRequestNote();
void EndRequestNote(const RequestNote& note);

// Reports the text at the statement that first asked for the routine (by
// its label, "hrsout"): as an error of that line, or without a line when no
// statement asked for it (the library asked for it itself).
void ReportErrorAtRequest(const std::string& routine, const std::string& text);

// The same at the first statement in the source that asked for any of the
// routines.
void ReportErrorAtFirstRequest(const std::vector<std::string>& routines, const std::string& text);

// One error line for each statement that asked for routines, in source
// order, naming the routines it asked for first.
std::vector<std::string> RequestingStatementLines();
