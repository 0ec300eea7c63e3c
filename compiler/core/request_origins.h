#pragma once
// Which statement first asked for each run-time library routine, noted while
// pass 3 compiles: a routine that cannot be written for the device, or a
// library too large for its place, is then reported at the statements that
// asked for it.
#include <functional>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"

// Forgets every note (at the start of pass 3), the places of the
// declarations too.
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

// A fault of a routine that no statement asked for by name (the library
// asked for it on behalf of another, as the millisecond delay asks for the
// microsecond one): reported at the statement, in source order, whose
// requests, with those of the statements before it, first make `fails`
// true; without a line when the requests no statement made fail already.
void ReportErrorAtCause(const std::string& routine, const std::string& text,
                        const std::function<bool(const LibraryRequestFlagSet&)>& fails);

// Where the program declared its names (variables, constants, labels),
// noted in pass 3 by the declaring routines.
void NoteDeclarationPlace(const std::string& name);
// Reports the text at the line that declared the name, or without a line
// for a name no line declared.
void ReportErrorAtDeclaration(const std::string& name, const std::string& text);
// The error line of that report, for a check after pass 3.
std::string ErrorLineAtDeclaration(const std::string& name, const std::string& text);
// In pass 3: a line before this one declared the name.
bool DeclaredBefore(const std::string& name);
// The place in the work buffer of the line that declared the name; -1 for
// a name no line declared.
int DeclarationWorkLine(const std::string& name);

// The statement that writes the next line of the assembler text (pass 4),
// for checks of the finished text; and the error line at the statement
// that wrote the line (its index in the text).
void NoteCodeLinePlace();
std::string ErrorLineAtCodeLine(std::size_t code_line, const std::string& text);
// In a program with an interrupt handler, where its checks of the finished
// text warn at lines: the statement (or line of an ASM block) that writes
// the next lines. A warning at the statement that wrote the line.
void NoteStatementPlace();
void ReportWarningAtCodeLine(std::size_t code_line, const std::string& text);

// One error line for each statement that asked for routines, in source
// order, naming the routines it asked for first.
std::vector<std::string> RequestingStatementLines();
