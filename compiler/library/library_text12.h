#pragma once
// The sections of the 12-bit library include file, shared by its writer's
// files. Line templates are filled by LibraryBuild (library_text.h).
#include "compiler/library/library_text.h"

// The TRIS shadows the device has: TRISB always, TRISA with two or three
// ports, TRISC with three.
bool HasPortA12();
bool HasPortC12();

// Bank, register, conversion and TRIS macros, then s@o, T@G, F@C, sgoto,
// F@G, the gosub macro and the return macros.
void AddMacros12(LibraryBuild& build);
// The software I2C bus.
void WriteBusMacros12(LibraryBuild& build);
void WriteBusInB12(LibraryBuild& build);
void WriteBusIn12(LibraryBuild& build);
void WriteBusOutB12(LibraryBuild& build);
void WriteBusStart12(LibraryBuild& build);
void WriteBusOut12(LibraryBuild& build);

// The serial routine bodies (RSOUT and its decimal digits, RSIN).
void WriteDecimalOut12(LibraryBuild& build);
// PRINT's decimal digits and the LCD output.
void WriteDecimalPrint12(LibraryBuild& build);
void WriteLcdOutput12(LibraryBuild& build);
void WriteSerialOut12(LibraryBuild& build);
void WriteSerialInTimed12(LibraryBuild& build);
void WriteSerialIn12(LibraryBuild& build);
void WriteSerialInTail12(LibraryBuild& build);
void WriteBitDelay12(LibraryBuild& build);
// The one-wire bus.
void WriteOneWireOut12(LibraryBuild& build);
void WriteOneWireIn12(LibraryBuild& build);
void WriteOneWireResetAfter12(LibraryBuild& build);
void WriteOneWireResetBefore12(LibraryBuild& build);
void WriteOneWireReset12(LibraryBuild& build);
// POT, PULSIN, PULSOUT, RCTIME and their level timer.
void WritePot12(LibraryBuild& build);
void WritePulseIn12(LibraryBuild& build);
void WriteRcTime12(LibraryBuild& build);
void WriteLevelTimer12(LibraryBuild& build);
void WritePulseOut12(LibraryBuild& build);
void WritePwm12(LibraryBuild& build);

// Sets every request flag that writing the routine section will set, so
// that the macros written before it know what the routines need.
void ResolveRoutineRequests12();
// The requested run-time routines in their fixed order, i@nt last.
void AddRoutines12(LibraryBuild& build);
