#pragma once
// The assembler's run state: one assembly per process, every part of the
// assembler reads and writes these. ResetAssemblerState() puts everything
// back to the program-start values so that tests can run many assemblies in
// one process.
#include <cstdint>
#include <string>

namespace assembler {

// Options of the command line (start values as the program begins).
struct AssemblerOptions {
  bool CaseSensitive = true;
  bool ErrorFileOn = true;
  bool ListFileOn = true;
  bool ObjectMode = false;
  bool XrefFileOn = false;
  bool Quiet = false;
  bool MacroExpansion = true;
  bool MacroExpansionGiven = false;
  int DefaultRadix = 1;  // 0 decimal, 1 hexadecimal, 2 octal
  bool RadixGiven = false;
  int HexFormat = 1;  // HEX format code (1 INHX32, 2 INHX8M, ...)
  bool HexFormatGiven = false;
  int TabSize = 8;
  int CommandLineWarningLevel = 0;
  bool WarningLevelGiven = false;
  bool ProcessorGiven = false;
};

struct OutputFileNames {
  std::string SourceName;
  std::string SourceFolder;
  std::string SourceBaseName;
  std::string SourceExtension;
  std::string DefaultExtension = ".ASM";
  std::string ErrorFileName;
  std::string ListFileName;
  std::string XrefFileName;
  std::string ObjectFileName;
  std::string HexBaseName;
};

extern AssemblerOptions Options;
extern OutputFileNames FileNames;

// Run state.
extern bool FatalStop;     // never cleared within a run
extern int ErrorCount;     // errors of the current pass
extern int FailureFlag;    // 1: the run failed (the exit code)
extern bool InPass1;       // nothing is reported or stored while on
extern bool EndSeen;
extern bool EndOfSource;

// Device state set by processor selection.
// CoreKind: 0 none, 1 12-bit, 2 14-bit, 3/4 16-bit, 5 8-bit EEPROM,
// 6 16-bit EEPROM, 7 enhanced 16-bit (byte-addressed).
extern int CoreKind;
extern int AddressUnit;        // 1 words, 2 bytes (kind 7), 0 EEPROM bytes
extern int32_t MaxRom;         // current program-memory limit (address unit)
extern int32_t ModelMaxRom;    // the model's own limit
extern int32_t RegisterLimit;  // highest register address within one bank
extern int BankCount;
extern int32_t EepromBase;
extern int32_t EepromLastOffset;
extern int32_t AccessBoundary;
extern int32_t AccessSfrStart;
extern std::string ProcessorModelName;  // for the symbolic-debug file

// Assembly position and per-line state.
extern int32_t LocationCounter;  // in bytes
extern int CurrentRadix;         // 0 decimal, 1 hexadecimal, 2 octal
extern bool RelocatableOperand;
extern int RelocationType;
extern std::string LineObjectText;  // address/value/object columns of the line

// Listing switches that several parts read.
extern bool ColumnWarnings;

// Set by the Ctrl-C handler (and the Cancel buttons); the line loop turns it
// into FatalStop.
extern volatile int InterruptRequested;
// Set by the Ctrl-C handler alone: the run ends as a termination signal
// would end it, without the list file it had begun.
extern volatile int InterruptedBySignal;

// Back to the program-start values (options, names and run state).
void ResetAssemblerState();

}  // namespace assembler
