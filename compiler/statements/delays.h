#pragma once
// The timing statements PAUSEUS/DELAYUS, PAUSE/DELAYMS, SLEEP and NAP/SNOOZE
// and the in-line delay writers that short constant microsecond delays use.
#include <string>

// The in-line delay of `microseconds` at the current crystal (XTAL); 0 is
// the blank form. A crystal or count without a row writes nothing.
void EmitCycleDelay(int microseconds);
// The counted loop: PP0 := count, then Decfsz / Goto back (3 * count + 1 cycles).
void EmitDelayLoop(int count);
void EmitDelay2Cycles();
void EmitDelay4Cycles();
void EmitDelay6Cycles();
// The largest constant (exclusive) written in-line at the crystal; 0 when
// the crystal always takes the routine.
int InlineDelayLimit(int xtal);
