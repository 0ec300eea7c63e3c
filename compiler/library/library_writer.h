#pragma once
// The library include file (.TWV) that every generated assembler source
// includes: equates, the bank, page and conversion macros, the work-variable
// addresses, EEPROM data, vectors, the requested run-time routines and the
// start-up code. One writer for the 14-bit core and one for the 16-bit core.
#include <cstdint>
#include <string>
#include <vector>

// Set by the writers when the last call could not produce its file (a bad
// setting or a file that cannot be created). The error line is then in
// ErrorMemo, ErrorCount is raised and no stale library file is left behind,
// so the compile driver must not start the assembler.
extern uint8_t LibraryFileFailed;

// The file's records, built from the global state pass 4 left behind. A
// record may hold several assembler lines separated by a lone CR. Returns
// false (with the reason in `error`) when a setting makes the text
// impossible, for example a crystal frequency of 0.
bool BuildLibraryText14(std::vector<std::string>& records, std::string& error);
bool BuildLibraryText18(std::vector<std::string>& records, std::string& error);

// Build the text and write it at CompilerFiles.LibraryIncludePath.
void WriteLibraryFile14();
void WriteLibraryFile18();

// The device include file's name: "P" + device + ".ltw"; the two RF models
// carry no leading P.
std::string DeviceIncludeFileName(const std::string& device_name);

// The 12-bit core's file: header, equates, the bank, page, TRIS and GOSUB
// macros, the reset vector at the top of program memory, the requested
// routines, the size check and the start-up code.
bool BuildLibraryText12(std::vector<std::string>& records, std::string& error);
// The error its size check gives the assembler: the routines must lie in the
// first 256 words, where the core's calls reach.
constexpr const char* kLibraryOutgrewMessage = "Library has exceeded the first 256 words.";
void WriteLibraryFile12();

// Runs the writer of the device's core without writing a file and declares
// every work variable its requested routines name, so that the next pass
// allocates them whatever asked for the routine (a statement, a function or
// #ENABLE). A register the device lacks is reported as a compile error.
void DeclareLibraryWorkVariables();

// The library text of the program as the writer of its core would write it
// now, without writing a file or keeping what writing it sets (request
// flags, settings); empty when it cannot be built.
std::vector<std::string> LibraryRecordsForAnalysis();
