// Routine bodies of the 14-bit file that time pulses by counting cycles:
// software and hardware PWM, PULSOUT, PULSIN, RCTIME, POT and the shift
// clock. Their fillers follow the crystal frequency.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

namespace {

// The discharge pulse of POT is stretched so it lasts alike at every
// supported crystal.
void Pot(LibraryBuild& b) {
  // The high byte 39 and low byte 16 make 39 x 256 + 16 = 10000 microseconds of charging before
  // the count starts. GEN holds the pin's mask, and FSR bit 7 selects the direction register when
  // set and the port when clear.
  b.AddAll({"pot\tmovwf {GEN}", "\tcall b@hi", "\tmovlw 39", "\tmovwf {PP0H}", "\tmovlw 16", "\tcall dlus@w",
            "\tmovfw {GEN}", "\tiorwf {INDF},f", "\tbcf {FSR},7", "\txorwf {INDF},f", "\tclrf {PP0H}", "\tclrf {PP0}",
            "p@lp \tbsf {FSR},7", "\tmovfw {GEN}", "\txorwf {INDF},f", "{WDT}"});
  // The pin drives from one xorwf to the next, and the fillers hold that at 2 microseconds: 2
  // cycles at 4 MHz, 4 at 8, 5 at 10 and 10 at 20. They must leave W alone, since the closing
  // xorwf still needs the mask in it.
  if (XTAL > 7) b.Add("\tgoto $ + 1");
  if (XTAL == 10) b.AddFilled("{WDT}");
  if (XTAL > 11) b.Add("\tgoto $ + 1");
  if (XTAL > 15) b.Add("\tgoto $ + 1");
  if (XTAL > 19) b.Add("\tgoto $ + 1");
  // Each pass adds PP2 to PP0 and carries into PP0H, until the pin reads low. If PP0H wraps to 0
  // first, incfsz skips the jump back and decf makes it 255, so the result saturates. The goto $ +
  // 7 steps over that decf, so its offset depends on the lines between.
  b.AddAll({"\txorwf {INDF},f", "\tbcf {FSR},7", "\tandwf {INDF},w", "\tskpnz", "\tgoto $ + 7", "\tmovfw {PP2}",
            "\taddwf {PP0},f", "\tskpnc", "\tincfsz {PP0H},f", "\tgoto p@lp", "\tdecf {PP0H},f", "\tmovfw {PP0H}",
            "\tgoto i@nt"});
}

// The capture/compare module in PWM mode: timer 2 prescaler from the
// frequency, PR2 from the instruction rate, the duty from the period.
void HardwarePwm(LibraryBuild& b) {
  // At 4 MHz these are 1000000 and 3906. For 1 kHz, 3906 / 1000 gives 3, which selects prescaler
  // 4; the period is then 1000000 / 4 / 1000 = 250 and PR2 gets 249.
  const int64_t cycle_rate = static_cast<int64_t>(XTAL) * 1000000 / 4;
  const int64_t prescale_rate = static_cast<int64_t>(XTAL) * 1000000 / 1024;
  b.AddFilled("h@pwm\tmovwf {PP4H}");
  b.Add("\tmovlw low " + Num(prescale_rate));
  b.AddFilled("\tmovwf {PP0}");
  b.Add("\tmovlw " + Num(prescale_rate >> 8));
  // A quotient of 0 leaves both prescaler bits clear (1:1), 1 to 3 sets only T2CKPS0 (1:4), and
  // from 4 on adding 252 carries and sets T2CKPS1 too (1:16).
  b.AddAll({"\tmovwf {PP0H}", "\tcall d@vd", "\tskpnz", "\tbcf T2CON,T2CKPS0", "\tskpz", "\tbsf\tT2CON,T2CKPS0",
            "\taddlw 252", "\tskpc", "\tbcf\tT2CON,T2CKPS1", "\tskpnc", "\tbsf\tT2CON,T2CKPS1"});
  b.Add("\tmovlw low " + Num(cycle_rate));
  b.AddFilled("\tmovwf {PP0}");
  b.Add("\tmovlw low " + Num(cycle_rate >> 8));
  b.AddFilled("\tmovwf {PP0H}");
  b.Add("\tmovlw " + Num(cycle_rate >> 16));
  // Each prescaler bit that is set divides the 24-bit rate by 4, because hpw@2s calls hpw@2l and
  // then runs into it, so both bits give 16. PP4H of 1 selects CCP1, any other value CCP2, whose
  // branch jumps back to share the ending. CCPxCON is written before its bits 5 and 4, which hold
  // the duty's two lowest bits.
  b.AddAll({"\tmovwf {PP2}", "\tclrf {PP2H}", "\tbtfsc T2CON,T2CKPS0", "\tcall hpw@2s", "\tbtfsc T2CON,T2CKPS1",
            "\tcall hpw@2s", "\tcall d@vd2", "\tdecf {PP0},w", "\tbsf {STATUS},5", "\tmovwf PR2",
            "\tbcf\t{STATUS},5", "\tmovfw {PP0}", "\tmovwf {PP1}", "\tmovfw {PP0H}", "\tmovwf {PP1H}", "\tmovfw {PP4}",
            "\tmovwf {PP3}", "\tmovwf {PP3H}", "\tincfsz {GEN},w", "\tclrf {PP3H}", "\tcall m@py", "\tmovfw {PP2H}",
            "\tdecfsz {PP4H},f", "\tgoto $ + 13", "\tmovwf CCPR1L", "\tmovlw 12", "\tmovwf CCP1CON",
            "\tbtfsc {PP2},7", "\tbsf CCP1CON,5", "\tbtfsc {PP2},6", "\tbsf CCP1CON,4", "\tbsf {STATUS},5",
            "\tbcf PORTC,2", "\tbcf {STATUS},5", "\tbsf T2CON,TMR2ON", "\tgoto i@nt", "\tmovwf CCPR2L", "\tmovlw 12",
            "\tmovwf CCP2CON", "\tbtfsc {PP2},7", "\tbsf CCP2CON,5", "\tbtfsc {PP2},6", "\tbsf CCP2CON,4",
            "\tbsf {STATUS},5", "\tbcf PORTC,3", "\tgoto $ - 12",
            "\thpw@2s call hpw@2l", "\thpw@2l clrc", "\trrf {PP2},f", "\trrf {PP0H},f", "\trrf {PP0},f", "\treturn"});
}

// The shift clock pulse: a fixed filler, or SHIFT_DELAYUS microseconds.
void ShiftClock(LibraryBuild& b) {
  // Leaves FSR on the clock port, so the shift loops reload it for the data pin.
  b.AddAll({"b@sht \tmovfw {GEN2}", "\tmovwf {FSR}", "\tmovfw {GEN2H}", "\txorwf {INDF},f"});
  if (SHIFT_DELAYUS < 1) {
    b.AddFilled("{WDT}");
    for (int above : {4, 8, 12, 16}) {
      if (XTAL > above) b.Add("\tgoto $ + 1");
    }
  } else {
    b.Add("\tmovlw " + Num((SHIFT_DELAYUS >> 8) & 255));
    b.AddFilled("\tmovwf {PP0H}");
    b.Add("\tmovlw " + Num(SHIFT_DELAYUS & 255));
    // The delay uses W, so the mask is loaded again for the second toggle.
    b.AddAll({"\tcall dlus@w", "\tmovfw {GEN2H}"});
  }
  b.AddAll({"\txorwf {INDF},f", "\treturn"});
}

}  // namespace

// These are functions because their text varies with XTAL or SHIFT_DELAYUS; AddTimingBodies holds
// the bodies whose text is fixed.
void AddTimingSpecialBodies(SpecialBodies& bodies) {
  bodies["pot"] = Pot;
  bodies["h@pwm"] = HardwarePwm;
  bodies["b@sht"] = ShiftClock;
}

// The entries that only call c@pin have no jump or return, so they run on into whatever is placed
// after them: the main routine must follow directly.
void AddTimingBodies(RoutineBodies& bodies) {
  // Software PWM: the duty accumulates in PP1H, the pin takes the carry.
  bodies["pwm@n"] = {"pwm@n\tcall c@pin"};
  // With PP1 at 64 the addition carries in 64 of 256 passes, so the pin is high a quarter of the
  // time. The moves and iorwf before skpc keep that carry intact. PP2 makes each count 256 passes,
  // a count of 0 exits early, and the pin ends as an input.
  bodies["pwm"] = {"pwm\tmovwf {GEN}", "\tmovfw {PP0}", "\tiorwf {PP0H},w", "\tbz i@nt", "\tcall n@gt",
                   "\tclrf {PP1H}", "\tclrf {PP2}", "\tcomf {GEN},w", "\tbsf {FSR},7", "\tandwf {INDF},f",
                   "\tbcf {FSR},7", "{WDT}", "\tgoto $ + 1", "\tmovfw {PP1}", "\taddwf {PP1H},f", "\tmovf {INDF},w",
                   "\tiorwf {GEN},w", "\tskpc", "\txorwf {GEN},w", "\tmovwf {INDF}", "\tincf {PP2},f", "\tskpnz",
                   "\tincf {PP0},f", "\tskpnz", "\tincfsz {PP0H},f", "\tgoto $ - 14", "\tmovfw {GEN}", "\tbsf {FSR},7",
                   "\tiorwf {INDF},f", "\tgoto i@nt"};
  // PULSOUT: 10 cycles a count; the pulse inverts the latch.
  bodies["p@outn"] = {"p@outn\tcall c@pin"};
  // W keeps the mask through the loop for the closing xorwf, which also makes up the cycle the
  // last pass lacks: a count of 100 at 4 MHz lasts 1000 microseconds. A count of 0 sends no pulse,
  // but the pin is already an output.
  bodies["p@out"] = {"p@out\tmovwf {GEN}", "\txorlw 255", "\tbsf {FSR},7", "\tandwf {INDF},f", "\tmovfw {PP0}",
                     "\tiorwf {PP0H},w", "\tbz i@nt", "\tcall n@gt", "\tbcf {FSR},7", "\tmovfw {GEN}",
                     "\txorwf {INDF},f", "\tgoto $ + 1", "{WDT}", "\tgoto $ + 1", "\tincf {PP0},f", "\tskpnz",
                     "\tincfsz {PP0H},f", "\tgoto $ - 6", "\txorwf {INDF},f", "\tgoto i@nt"};
  // PULSIN and RCTIME through the edge timer.
  bodies["p@inn"] = {"p@inn\tcall c@pin"};
  // Three waits through fl@st, which flips the awaited level each time: for a high pulse, the end
  // of any high level already present, then the rising edge, then the pulse itself. The zero flag
  // after either of the first two means a timeout.
  bodies["p@in"] = {"p@in\tmovwf {GEN}", "\tbsf {FSR},7", "\tiorwf {INDF},f", "\tbcf {FSR},7", "\tclrf {PP1}",
                    "\tbtfss {PP0},0", "\tmovwf {PP1}", "\tcall fl@st", "\tbz i@nt", "\tcall fl@st", "\tbz i@nt",
                    "\tgoto fl@st"};
  bodies["potn"] = {"potn\tcall c@pin"};
  bodies["rc@inn"] = {"rc@inn\tcall c@pin"};
  // Has no jump at its end and runs on into fl@st, which must follow it.
  bodies["rc@in"] = {"rc@in\tmovwf {GEN}", "\tbsf {FSR},7", "\tiorwf {INDF},f", "\tbcf {FSR},7", "\tclrf {PP1}",
                     "\tbtfss {PP0},0", "\tmovwf {PP1}"};
  // Counts 10-cycle passes, starting from 1, while the pin stays at the level in PP1. A level
  // change returns with the zero flag clear; if the count wraps to 0 it returns with the flag set,
  // which p@in tests.
  bodies["fl@st"] = {"fl@st\tmovfw {GEN}", "\txorwf {PP1},f", "\tmovlw 1", "\tmovwf {PP0}", "\tclrf {PP0H}",
                     "\tmovf {INDF},w", "\tandwf {GEN},w", "\txorwf {PP1},w", "\tskpz", "\treturn", "\tincf {PP0},f",
                     "\tskpnz", "\tincfsz {PP0H},f", "\tgoto $ - 8", "\treturn"};
  // SHIFTIN and SHIFTOUT.
  bodies["sh@in8"] = {"sh@in8 \tmovlw 8", "sh@in \tmovwf {PP3}", "\tmovwf {PP3H}", "\tmovfw {GEN2}", "\tmovwf {FSR}",
                      "\tmovfw {GEN2H}", "\tbtfsc {GPR},2", "\tiorwf {INDF},f", "\txorlw 255", "\tbtfss {GPR},2",
                      "\tandwf {INDF},f", "\tbsf {FSR},7", "\tandwf {INDF},f", "\tmovfw {GEN}", "\tmovwf {FSR}",
                      "\tmovfw {GENH}", "\tbsf {FSR},7", "\tiorwf {INDF},f", "\tclrf {PP0}", "\tclrf {PP0H}",
                      "\tbtfsc {GPR},1", "\tcall b@sht", "\tmovfw {GEN}", "\tmovwf {FSR}", "\tmovfw {INDF}",
                      "\tandwf {GENH},w", "\taddlw 255", "\trlf {PP0},f", "\trlf {PP0H},f", "\tbtfss {GPR},1",
                      "\tcall b@sht", "\tdecfsz {PP3},f", "\tgoto $ - 12", "\tmovfw {PP3H}", "\tbtfsc {GPR},0",
                      "\tgoto r@bs", "\tmovfw {PP0}", "\tgoto i@nt"};
  // The lowest bit goes out first, unless GPR bit 0 has r@bs reverse the value. The data pin is
  // set before each clock pulse, and the loop jumps back far enough to reload FSR, which b@sht has
  // moved.
  bodies["sh@ot8"] = {"sh@ot8 \tmovlw 8", "sh@ot \tmovwf {PP3}", "\tbtfsc {GPR},0", "\tcall r@bs", "\tmovfw {GEN2}",
                      "\tmovwf {FSR}", "\tmovfw {GEN2H}", "\tbtfsc {GPR},2", "\tcall b@hi", "\tbtfss {GPR},2",
                      "\tcall b@lo", "\tmovfw {GEN}", "\tmovwf {FSR}", "\tcomf {GENH},w", "\tbsf {FSR},7",
                      "\tandwf {INDF},f", "\tmovfw {GEN}", "\tmovwf {FSR}", "\trrf {PP0H},f", "\trrf {PP0},f",
                      "\tmovfw {INDF}", "\tiorwf {GENH},w", "\tskpc", "\txorwf {GENH},w", "\tmovwf {INDF}",
                      "\tcall b@sht", "\tdecfsz {PP3},f", "\tgoto $ - 11", "\tgoto i@nt"};
}
