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

// What the program needs of program memory (words; bytes on the 16-bit
// core) when the list file's count, which keeps to the device's addresses,
// falls short: the locations used past the device's end (set by
// ReadListingFile) and the addresses written twice, as when code runs into a
// reset vector at the top (set by ReadAssemblerErrors).
extern uint32_t CodeBeyondDevice;
extern uint32_t OverwrittenLocations;
uint32_t ProgramSizeNeeded();
// One past the highest location of program memory the code uses (set by
// ReadListingFile). Locations left free for alignment (a table kept inside
// one block, a page boundary) count in no figure above, yet the code after
// them lies that much higher: past the device's end, however few locations
// the program uses in all.
extern uint32_t CodeExtent;
// The error file holds the 12-bit library's own error: it has outgrown the
// words where calls can reach it (set by ReadAssemblerErrors).
extern bool LibraryOutgrewItsPlace;

// The report window's text (Memo1).
extern std::vector<std::string> ReportMemo;
extern uint8_t ReportVisible;

// The compile report as the driver last wrote it (or meant to write it, when
// the file could not be written): the report window shows these lines, never
// a file left by an earlier build.
extern std::vector<std::string> CompileReportLines;

// Why the last assembly failed when its error file does not say so (the
// assembler was missing, crashed, ran too long or left a file unwritten);
// empty otherwise. A report line, beginning with a tab.
extern std::string AssemblerFailureReason;

// How long the assembler may run before it is stopped. Generated sources
// assemble in seconds; the limit only ends a run that would never end.
extern int AssemblerTimeLimitSeconds;

// The assembler's argument vector for the current core (options, then the
// absolute path of the assembler source).
std::vector<std::string> AssemblerArguments();
std::string ErrorFilePath();
std::string ListFilePath();

// The files a build of the source writes: assembler source, library include
// file, report, HEX, list, error and symbolic-debug files.
std::vector<std::string> BuildOutputPaths();

// The one of them that is the source itself (by its name, or as the same
// file under another name); empty when none is. Such a source is never
// compiled: its build would write over it.
std::string OutputThatIsTheSource();

// Removes the temporary files that killed runs (of the compiler or the
// assembler) left beside the build's outputs.
void RemoveAbandonedTemporaries();

// Removes the files an earlier build of the source left (and the temporary
// files of killed runs), so that whatever this build ends with, only its own
// files are there: a failed build must never leave an older program to
// load. Empty when done; else a report line naming the first file that
// could not be removed.
std::string RemoveEarlierBuildOutputs();

// After a run without assembler errors: the HEX and list files must be there.
// False (with AssemblerFailureReason set) when one is missing.
bool AssemblerOutputsWritten();

// How the assembler source names the library include file, so that the
// assembler (which expands tabs and cuts lines at 200 characters) reads the
// name whole: the full path when it survives, else the bare file name, which
// the assembler finds in its working folder (the source's folder).
std::string LibraryIncludeName();

// Empty when the assembler can work with the program's files; otherwise a
// report line that names the path and says why not.
std::string AssemblerPathProblem();
