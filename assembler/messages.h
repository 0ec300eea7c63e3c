#pragma once
// Error, warning and message reports of the assembler, the error file and the
// list of source files by which report lines name their file.
#include <cstdint>
#include <string>

namespace assembler {

// number: index within the class (1 = Error[101]); argument may be empty.
void ReportAsmError(int number, const std::string& argument = "");
void ReportAsmWarning(int number, const std::string& argument = "");
void ReportAsmMessage(int number, const std::string& argument = "");

// While one of these lives, reports are not made but only noted: a trial
// that must not report (reading an expression to keep its form) tells
// afterwards whether it raised any.
class ReportsHeld {
 public:
  ReportsHeld();
  ~ReportsHeld();
  ReportsHeld(const ReportsHeld&) = delete;
  ReportsHeld& operator=(const ReportsHeld&) = delete;
  bool AnyRaised() const;

 private:
  long before_;
};

// ERRORLEVEL -code / +code (code is a full number such as 302).
void DisableReport(int code);
void EnableReport(int code);
void EnableAllReports();
void BuildMessageTables();

// Text of a message by full number (101..163, 201..229, 301..319).
std::string MessageText(int fullNumber);

extern int WarningsReported;
extern int WarningsSuppressed;
extern int MessagesReported;
extern int MessagesSuppressed;
extern int ReportLevel;  // 0 all, 1 errors and warnings, 2 errors only

// The error file. Returns false (after the message box and FatalStop) when
// the file cannot be created.
bool OpenErrorFile(const std::string& name);
// Puts the error file in place; false when it could not be written whole
// (ErrorFileFailure then says why).
bool CloseErrorFile();
std::string ErrorFileFailure();
// Writes out what is buffered; false once a write of the error file failed.
bool ErrorFileWrittenSoFar();
// Error file line written directly (used for fatal stops outside the passes).
void WriteErrorFileLine(const std::string& line);
bool ErrorFileIsOpen();

// Hook through which report lines reach the list file (installed by the
// listing; empty: report lines go to the error file only).
using ReportListHook = void (*)(const std::string& line);
void SetReportListHook(ReportListHook hook);

// Source files read by the assembly.
struct SourceFileRecord {
  int Number = 0;
  std::string Name;        // upper-cased, as opened
  std::string OpenPath;    // the path that opens it on this system
  // 32 bits, so that sources of more than 65535 lines are counted, and
  // report their lines, right.
  uint32_t LineCount = 0;  // lines read so far in this pass
  uint32_t LineTotal = 0;  // lines when its end was reached
  int32_t DebugIndex = 0;
};

SourceFileRecord* AddSourceFile(int number, const std::string& name);
SourceFileRecord* FindSourceFile(const std::string& name);
SourceFileRecord* SourceFileByNumber(int number);
std::string SourceFileName(int number);
// The file's path as it was opened (the error file names files by it).
std::string SourceFilePath(int number);
int SourceFileCount();
void ResetLineCounts();
uint32_t TotalLines();
void FreeSourceFiles();

extern uint32_t CurrentLineNumber;
extern int CurrentFileNumber;

// Back to the program-start state (tables rebuilt, counters 0, no files).
void ResetMessages();

}  // namespace assembler
