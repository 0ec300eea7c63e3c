#pragma once
// Source loading with INCLUDE expansion, and the reading of lines and
// statement heads into the scanner.
#include <string>

int LoadSource();  // 1 when workfile holds the source; 0 with LoadErrorMessage
// LoadSource in its two steps: the source is read into loadfile (refused
// when it is no regular file), then expanded into workfile with its INCLUDE
// files. Each 1 when done; 0 with LoadErrorMessage.
int ReadMainSource();
int ExpandIncludes();
int ReadSourceLine();  // workfile line WorkLineIndex into ScanState; 1 when not empty
void ReadStatementHead(int position);
// The first pass reads no statement, so a bracketed list that goes on over
// the next lines (a trailing '_') is stepped over here: the lines it
// continues on are no lines of their own (a quoted ":" in them would define
// a label). Call with the list's first line read; leaves WorkLineIndex on
// the list's last line.
void SkipListContinuationLines();
// Only a ':', a comment or the end of the line may follow a statement:
// anything else is text the statement did not use, reported in pass 3.
void RefuseTextAfterStatement();
// Reports the text from `at` to the end of the statement as text the
// statement does not use.
void ReportUnexpectedText(int at);
char FinishStatement();  // ':' when another statement follows, else 0
void EchoSourceLine();
void PrefixSingleLetterName(std::string& name);  // "X" -> "_X"
