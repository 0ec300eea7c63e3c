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
char FinishStatement();  // ':' when another statement follows, else 0
void EchoSourceLine();
void PrefixSingleLetterName(std::string& name);  // "X" -> "_X"
