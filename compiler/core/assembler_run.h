#pragma once
// Running the assembler on the assembler source and reading its results.
#include <cstdint>
#include <string>
#include <vector>

int RunAssembler();         // 1 when VORNEWIN ran and ended normally
int ReadAssemblerErrors();  // 2 errors, 0 none, 1 no error file; lines in loadfile
int ReadListingFile();      // 1 when the list file exists (sets CodeSize)
bool ReadCodeSize();
int FillReport();           // after a failure: the report window's lines

// The report window's text (Memo1).
extern std::vector<std::string> ReportMemo;
extern uint8_t ReportVisible;

// The assembler's argument vector for the current core (options, then path).
std::vector<std::string> AssemblerArguments();
std::string ErrorFilePath();
std::string ListFilePath();
