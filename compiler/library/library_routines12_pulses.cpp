// The pulse routines of the 12-bit library file: POT, PULSIN, PULSOUT and
// RCTIME. Each has a pin-number entry ("...n", through c@pin) that falls
// into its main entry, which takes the port in FSR and the mask in W.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text12.h"

// POT: charge the capacitor through the pin for 10 ms, then count passes
// (adding the scale in PP2) while a short low drive on each pass lets it
// discharge, until the pin reads low; a count past 65535 gives 255 high.
void WritePot12(LibraryBuild& b) {
  b.AddAll({"pot\tmovwf {GENH}", "\tcall b@hi", "\tmovlw 39", "\tmovwf {PP0H}", "\tmovlw 16", "\tcall dlus@w",
            "\tmovfw {GENH}", "\tcall i@bi", "\tmovfw {GENH}", "\txorwf {INDF},f", "\tclrf {PP0}", "\tclrf {PP0H}",
            "\tcomf {GENH},w", "\tcall o@bi", "\tmovfw {GENH}", "\tcall i@bi", "\tmovfw {GENH}", "\tandwf {INDF},w",
            "\tskpnz", "\tretlw 0", "\tmovfw {PP2}", "\taddwf {PP0},f", "\tskpnc", "\tincfsz {PP0H},f",
            "\tgoto $ - 12", "\tdecf {PP0H},f", "\tretlw 0"});
}

// PULSIN: wait out a pulse already under way, wait for the next to begin,
// then time it; PP0 bit 0 chooses a high (1) or a low (0) pulse.
void WritePulseIn12(LibraryBuild& b) {
  b.AddAll({"p@in\tmovwf {GENH}", "\tcall i@bi", "\tmovfw {GENH}", "\tbtfsc {PP0},0", "\tclrw", "\tmovwf {PP1}",
            "\tcall fl@st", "\tskpnz", "\tgoto i@nt", "\tcall fl@st", "\tskpnz", "\tgoto i@nt", "\tcall fl@st",
            "\tgoto i@nt"});
}

// RCTIME: how long the pin keeps the level of PP0 bit 0.
void WriteRcTime12(LibraryBuild& b) {
  b.AddAll({"rc@in\tmovwf {GENH}", "\tcall i@bi", "\tmovfw {GENH}", "\tbtfsc {PP0},0", "\tclrw", "\tmovwf {PP1}",
            "\tcall fl@st", "\tgoto i@nt"});
}

// The level timer: 10 cycles a pass while the pin (GENH) equals PP1 after
// PP1 is flipped; Z set on a timeout with the count 0. With PULSIN_MAXIMUM
// the count starts so that it times out after the maximum + 1 passes and is
// corrected on a change to count the passes as without it.
void WriteLevelTimer12(LibraryBuild& b) {
  b.AddAll({"fl@st\tmovfw {GENH}", "\txorwf {PP1},f"});
  const int32_t maximum = PULSIN_MAXIMUM;
  if (maximum <= 0) {
    b.AddAll({"\tmovlw 1", "\tmovwf {PP0}", "\tclrf {PP0H}"});
  } else {
    const int32_t start = (65535 - maximum) & 65535;
    b.Add("\tmovlw " + Num(start & 255));
    b.AddFilled("\tmovwf {PP0}");
    b.Add("\tmovlw " + Num(start >> 8));
    b.AddFilled("\tmovwf {PP0H}");
  }
  b.AddAll({"\tmovfw {INDF}", "\tandwf {GENH},w", "\txorwf {PP1},w", "\tskpz"});
  b.Add(maximum <= 0 ? "\tretlw 0" : "\tgoto $ + 6");
  b.AddAll({"\tincf {PP0},f", "\tskpnz", "\tincfsz {PP0H},f", "\tgoto $ - 8", "\tretlw 0"});
  if (maximum <= 0) return;
  const int32_t correction = (maximum + 2) & 65535;
  b.Add("\tmovlw " + Num(correction & 255));
  b.AddFilled("\taddwf {PP0},f");
  b.Add("\tmovlw " + Num(correction >> 8));
  b.Add("\tskpnc");
  b.Add("\tmovlw " + Num(((correction >> 8) + 1) & 255));
  b.AddAll({"\taddwf {PP0H},f", "\tbcf {STATUS},2", "\tretlw 0"});
}

// PULSOUT: the pin toggled for PP0:PP0H passes of 10 cycles.
void WritePulseOut12(LibraryBuild& b) {
  b.AddAll({"p@out\tmovwf {GENH}", "\tcomf {GENH},w", "\tcall o@bi", "\tmovfw {PP0}", "\tiorwf {PP0H},w", "\tskpnz",
            "\tgoto i@nt", "\tcall n@gt", "\tmovfw {GENH}", "\txorwf {INDF},f", "\tgoto $ + 1", "{WDT}",
            "\tgoto $ + 1", "\tincf {PP0},f", "\tskpnz", "\tincfsz {PP0H},f", "\tgoto $ - 6", "\tmovfw {GENH}",
            "\txorwf {INDF},f", "\tgoto i@nt"});
}

// PWM: PP0:PP0H cycles of 256 passes of 17 cycles; PP1 is added into PP1H
// each pass and the carry is the pin's level, so the pin is high for PP1
// passes of every 256, spread evenly. The port is written once a pass, at
// the same cycle whatever the level, so each level lasts whole passes. The
// pin is left an input. (The pass that carries into PP0H, once in 65536,
// takes two cycles more.)
void WritePwm12(LibraryBuild& b) {
  b.AddAll({"pwm\tmovwf {GENH}", "\tmovfw {PP0}", "\tiorwf {PP0H},w", "\tskpnz", "\tgoto i@nt", "\tcall n@gt",
            "\tclrf {PP1H}", "\tclrf {PP2}", "\tcomf {GENH},w", "\tcall o@bi", "{WDT}", "\tgoto $ + 1",
            "\tmovfw {PP1}", "\taddwf {PP1H},f", "\tmovf {INDF},w", "\tiorwf {GENH},w", "\tskpc",
            "\txorwf {GENH},w", "\tmovwf {INDF}", "\tnop", "\tincfsz {PP2},f", "\tgoto $ + 7",
            "\tincf {PP0},f", "\tskpz", "\tgoto $ - 14", "\tincfsz {PP0H},f", "\tgoto $ - 16", "\tgoto $ + 3", "\tnop",
            "\tgoto $ - 19", "\tmovfw {GENH}", "\tgoto i@bi"});
}
