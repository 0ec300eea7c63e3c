#pragma once
// Source loading with INCLUDE expansion, and the reading of lines and
// statement heads into the scanner.
#include <string>

int LoadSource();  // 1 when workfile holds the source; 0 with LoadErrorMessage
int ReadSourceLine();  // workfile line WorkLineIndex into ScanState; 1 when not empty
void ReadStatementHead(int position);
char FinishStatement();  // ':' when another statement follows, else 0
void EchoSourceLine();
void PrefixSingleLetterName(std::string& name);  // "X" -> "_X"
