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
// The statement line at WorkLineIndex: a source line, joined with the lines
// that continue it (a list that goes on after a trailing '_'); WorkLineIndex
// is left on the last line joined. 1 when not empty.
int ReadStatementLine();
// Only a ':', a comment or the end of the line may follow a statement:
// anything else is text the statement did not use, reported in pass 3.
void RefuseTextAfterStatement();
// The position of the ':' or comment (outside quoted text) that ends the
// statement going on at `at`; LineLength when the line ends first.
int StatementEndFrom(int at);
// Reports the text from `at` to the end of the statement as text the
// statement does not use.
void ReportUnexpectedText(int at);
char FinishStatement();  // ':' when another statement follows, else 0
void EchoSourceLine();
void PrefixSingleLetterName(std::string& name);  // "X" -> "_X"
