/*
 * Puts the shared compiler state back to its starting values for a pass: the source position, the
 * assembler text, counters, settings, request flags and code placements. PassNumber must already
 * hold the new pass, since it decides whether declaration warnings are kept and whether a default
 * device is filled in.
 */
#include "compiler/core/settings.h"

#include "compiler/core/code_placement.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/declared_names.h"
#include "compiler/core/variable_table.h"

namespace {

std::string DefaultDeviceName(int core) {
  if (core == 12) return "1QA01";
  if (core == 18) return "1QD04";
  return "1QB02";
}

}  // namespace

void ResetPassState() {
  WorkLineIndex = 0;
  WorkLineLimit = kWorkLineLimit;
  ScanPosition = 0;

  // Starting empty makes the line indexes noted in pass 4 count from 0.
  asmlist.clear();
  SystemBytesUsed = 0;
  RamFullReported = 0;
  RamFullWorkLine = -1;
  TempCounter = 0;
  TempCounterHighWater = 0;
  BitSlotCount = 0;
  BitByteCount = 0;
  WarningSeen = 0;
  ErrorOnLine = 0;
  // Pass 4 writes the warnings pass 3 noted at declarations.
  if (PassNumber != 4) ClearDeclarationWarnings();

  EepromDataTable.Count = 0;
  EepromDataTable.Values.fill(255);

  UniqueLabelCounter = CompareLabelCounter = NextLabelCounter = 1;
  TableLabelCounter = DataLabelCounter = 1;

  ResetSettings();
  DeclaredKeys.clear();
  ClearRequestFlags();
  ClearCodePlacements();

  DataStatementSeen = 0;
  DataEndEmitted = 0;
  ByteRun = ByteRunRecord{};
  SoftInterruptOn = 0;
  PollInterrupt = 0;
  PolledHandlerLabel.clear();
  HandlerHeads = HandlerHeadsMet{};
  InterruptLabel.clear();
  NamedOperatorSeen = 0;
  DeclarationsNoted = nullptr;
  PartialResultIndex = 7;

  // No DEVICE statement met in pass 1: the default device of the core.
  if (DeviceInfo.DeviceFound == 0 && PassNumber > 1) {
    // Setting DeviceFound along with the name keeps this choice in later passes.
    DeviceInfo.DeviceName = DefaultDeviceName(DeviceInfo.Core);
    DeviceInfo.DeviceFound = 1;
  }

  // Ports are only switched on here, never off: a count of 2 marks PORTA and PORTB and leaves
  // PORTC as it was.
  switch (DeviceInfo.PortCount) {
    case 1: PortPresent.GPIO = 1; PortPresent.PORTB = 1; break;
    case 2: PortPresent.PORTA = 1; PortPresent.PORTB = 1; break;
    case 3: PortPresent.PORTA = 1; PortPresent.PORTB = 1; PortPresent.PORTC = 1; break;
    default: break;
  }
}
