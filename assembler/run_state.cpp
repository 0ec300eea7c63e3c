/*
 * Holds the global state of one assembly and the function that restores it. Each start value
 * stands both in its definition and in ResetAssemblerState, so a new or changed variable needs
 * both places, or a second run in the same process would start differently from the first.
 */
#include "assembler/run_state.h"

namespace assembler {

AssemblerOptions Options;
OutputFileNames FileNames;

bool FatalStop = false;
int ErrorCount = 0;
int FailureFlag = 0;
bool InPass1 = true;
bool EndSeen = false;
bool EndOfSource = false;

int CoreKind = 0;
int AddressUnit = 1;
int32_t MaxRom = 0;
int32_t ModelMaxRom = 0;
int32_t RegisterLimit = 0;
int BankCount = 0;
int32_t EepromBase = 0x2100;
int32_t EepromLastOffset = 0;
int32_t AccessBoundary = 127;
int32_t AccessSfrStart = 0xF80;
std::string ProcessorModelName;

int32_t LocationCounter = 0;
int CurrentRadix = 1;
bool RelocatableOperand = false;
int RelocationType = 0;
std::string LineObjectText;

bool ColumnWarnings = true;

// Volatile makes every test read memory again, so a value stored by the signal handler is noticed.
volatile int InterruptRequested = 0;
volatile int InterruptedBySignal = 0;

void ResetAssemblerState() {
  // A fresh struct brings back the defaults declared in the header, so new options need no line
  // here.
  Options = AssemblerOptions{};
  FileNames = OutputFileNames{};
  FatalStop = false;
  ErrorCount = 0;
  FailureFlag = 0;
  InPass1 = true;
  EndSeen = false;
  EndOfSource = false;
  CoreKind = 0;
  AddressUnit = 1;
  MaxRom = 0;
  ModelMaxRom = 0;
  RegisterLimit = 0;
  BankCount = 0;
  EepromBase = 0x2100;
  EepromLastOffset = 0;
  AccessBoundary = 127;
  AccessSfrStart = 0xF80;
  ProcessorModelName.clear();
  LocationCounter = 0;
  CurrentRadix = 1;
  RelocatableOperand = false;
  RelocationType = 0;
  LineObjectText.clear();
  ColumnWarnings = true;
  InterruptRequested = 0;
  InterruptedBySignal = 0;
}

}  // namespace assembler
