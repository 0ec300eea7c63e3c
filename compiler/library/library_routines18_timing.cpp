// Routine bodies of the 16-bit core's file that count instruction cycles:
// the microsecond and millisecond delays, SLEEP and NAP, PWM, PULSOUT,
// PULSIN, RCTIME, POT and the hardware PWM set-up.
//
// One instruction cycle lasts 4 / XTAL microseconds. The microsecond delay
// is built from the crystal: its loop takes a fixed number of cycles per
// step of one, two or four microseconds, and its constants are worked out
// so that loading W, the call and the routine last exactly the count (to
// half a cycle at 10 MHz) from a small count up, for every crystal that
// has an in-line delay.
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

namespace {

// The shape of the microsecond delay for one crystal.
struct MicrosecondDelay {
  int step_us = 1;     // microseconds a loop pass subtracts
  int step_cycles = 4;  // cycles a loop pass takes
  int extra_steps = 1;  // steps the pass that moves the high byte counts
  int byte_offset = 0;  // microseconds the byte entry subtracts first
  int word_offset = 0;
  int byte_pad = 0;     // cycles added to each entry to make it exact
  int word_pad = 0;
  int short_cycles = 0;  // filler of a count below the offset
};

// Cycles of a count of microseconds, rounded up.
int CyclesOf(int microseconds) { return (microseconds * XTAL + 3) / 4; }

// The smallest offset whose cycles cover `fixed`, with the cycles it
// stands for; on a crystal of a half cycle per microsecond the offset is
// even, so that even counts come out exact.
int OffsetCovering(int fixed, int& pad) {
  int offset = 0;
  while (offset * XTAL % 4 != 0 || offset * XTAL / 4 < fixed) ++offset;
  pad = offset * XTAL / 4 - fixed;
  return offset;
}

// The tail: for each leftover bit of the count below the step, test lines
// that add its cycles: a skip over a short branch adds one, a skip over a
// call of the routine's return adds three. Returns the cycles the tests
// take with every bit clear.
int AddTail(LibraryBuild& b, int step_us, bool write) {
  int base = 0;
  for (int bit = 0; (1 << bit) < step_us; ++bit) {
    int cycles = CyclesOf(1 << bit);
    for (; cycles >= 3; cycles -= 3, base += 2) {
      if (write) b.AddAll({"\tbtfsc {PP0}," + Num(bit), "\trcall dl@ur"});
    }
    for (; cycles >= 1; cycles -= 1, base += 2) {
      if (write) b.AddAll({"\tbtfsc {PP0}," + Num(bit), "\tbra $ + 2"});
    }
  }
  return base;
}

void AddFiller(LibraryBuild& b, int cycles) {
  for (; cycles >= 2; cycles -= 2) b.Add("\tbra $ + 2");
  if (cycles == 1) b.Add("\tnop");
}

// Cycles of the caller's loads and call: W and the call (3); for dlus@w
// also the high byte stored into PP0H before (5).
constexpr int kByteCall = 3;
constexpr int kWordCall = 5;
// Cycles of the entries up to the loop: addlw, movwf, clrf, bnc and movlw
// (byte); addlw, movwf, movlw, subwfb, bnc, bra and movlw (word).
constexpr int kByteEntry = 5;
constexpr int kWordEntry = 8;
// Cycles of a count below the offset besides its filler: the load and
// call, addlw, movwf, clrf, the taken bnc and the return.
constexpr int kShortPath = 10;

MicrosecondDelay ShapeFor(LibraryBuild& b) {
  MicrosecondDelay d;
  d.step_us = XTAL == 4 ? 4 : XTAL <= 12 ? 2 : 1;
  d.step_cycles = d.step_us * XTAL / 4;
  // The pass that moves the high byte takes 5 + extra_steps cycles of its
  // own (decf, bnc, the extra subtractions, the watchdog line and the
  // branch back) after a pass one cycle short; it stands for 1 +
  // extra_steps passes, so extra_steps must leave room for that.
  d.extra_steps = d.step_cycles >= 5 ? 1 : 2;
  const int tail = AddTail(b, d.step_us, false);
  // Cycles besides the count's steps: the loads and the call, the entry,
  // one pass more than the count's whole steps, the two the last pass
  // adds (its decf and taken bnc), the tail and the return.
  d.byte_offset = OffsetCovering(kByteCall + kByteEntry + d.step_cycles + 2 + tail + 2, d.byte_pad);
  d.word_offset = OffsetCovering(kWordCall + kWordEntry + d.step_cycles + 2 + tail + 2, d.word_pad);
  // A count below the offset takes as long as the count one below it.
  d.short_cycles = CyclesOf(d.byte_offset - 1) - kShortPath;
  return d;
}

// W (and PP0H for dlus@w) the count: PP0H:PP0 := count - offset, then
// passes of step_cycles subtract step_us from the low byte until it
// borrows; the high byte counts the borrows, and the pass that moves it
// (clearing the watchdog) stands for 1 + extra_steps steps.
void MicrosecondDelayBody(LibraryBuild& b) {
  const MicrosecondDelay d = ShapeFor(b);
  b.Add("dl@us\taddlw " + Num(256 - d.byte_offset));
  b.AddAll({"\tmovwf {PP0}", "\tclrf {PP0H}", "\tbnc dl@ush"});
  AddFiller(b, d.byte_pad);
  b.Add("dl@u2\tmovlw " + Num(256 - d.step_us));
  b.Add("dl@u3");
  for (int i = 0; i < d.step_cycles - 3; ++i) b.Add("\tnop");
  b.AddAll({"\taddwf {PP0},f", "\tbc dl@u3", "\tdecf {PP0H},f", "\tbnc dl@u4"});
  for (int i = 0; i < d.extra_steps; ++i) b.AddFilled("\taddwf {PP0},f");
  b.AddFilled("{WDT}");
  for (int i = 0; i < d.extra_steps * d.step_cycles - 4 - d.extra_steps; ++i) b.Add("\tnop");
  b.AddAll({"\tbra dl@u3", "dl@u4"});
  AddTail(b, d.step_us, true);
  b.AddAll({"dl@ur\treturn", "dl@ush"});
  AddFiller(b, d.short_cycles);
  b.Add("\treturn");
  b.Add("dlus@w\taddlw " + Num(256 - d.word_offset));
  b.AddAll({"\tmovwf {PP0}", "\tmovlw 0", "\tsubwfb {PP0H},f", "\tbnc dl@ush"});
  AddFiller(b, d.word_pad);
  b.Add("\tbra dl@u2");
}

// Milliseconds: a 16-bit count down; each pass waits so long through
// dlus@w that the pass lasts one millisecond.
void MillisecondDelayBody(LibraryBuild& b) {
  // Cycles of a pass besides dlus@w and its loads: a whole number of
  // microseconds (an even one where a microsecond is 2.5 cycles).
  int overhead = 7;
  while (overhead * 4 % XTAL != 0 || (XTAL % 4 != 0 && overhead * 4 / XTAL % 2 != 0)) ++overhead;
  const int loop_us = 1000 - overhead * 4 / XTAL;
  b.AddAll({"dl@ms\tclrf {PP1H}", "dly@w\tmovwf {PP1}", "dl@m1\tmovlw 255", "\taddwf {PP1},f",
            "\tbtfss {STATUS},0", "\taddwf {PP1H},f", "\tbnc dl@m2"});
  AddFiller(b, overhead - 7);
  b.Add("\tmovlw " + Num(loop_us >> 8));
  b.AddFilled("\tmovwf {PP0H}");
  b.Add("\tmovlw " + Num(loop_us & 255));
  b.AddAll({"\tcall dlus@w", "\tbra dl@m1", "dl@m2\tgoto i@nt"});
}

// The pin-number entry of a port-bit routine: the pin converted and
// stored where the routine after it takes it.
std::vector<const char*> PinNumberEntry(const char* label_line) {
  return {label_line, "\tmovwf {GENH}", "\tmovff {FSR0L},{GEN}", "\tmovff {FSR0H},{GENL}"};
}

// POT's discharge pulse is stretched by the crystal, as on the other cores.
void Pot(LibraryBuild& b) {
  b.AddAll({"pot\tmovff {GEN},{FSR0L}", "\tmovff {GENL},{FSR0H}", "\tmovf {GENH},w", "\tcall b@hi", "\tmovlw 39",
            "\tmovwf {PP0H}", "\tmovlw 16", "\tcall dlus@w", "\tmovf {GEN},w", "\taddlw 18", "\tmovwf {FSR0L}",
            "\tmovff {GENL},{FSR0H}", "\tmovf {GENH},w", "\tiorwf {INDF0},f", "\tmovlw 9", "\tsubwf {FSR0L},f",
            "\tcomf {GENH},w", "\tandwf {INDF0},f", "\tmovlw 9", "\taddwf {FSR0L},f", "\tmovff {GEN},{FSR1L}",
            "\tmovff {GENL},{FSR1H}", "\tclrf {PP0H}", "\tclrf {PP0}", "p@lp\tmovf {GENH},w", "\txorwf {INDF0},f",
            "{WDT}"});
  if (XTAL > 7) b.Add("\tbra $ + 2");
  if (XTAL == 10) b.AddFilled("{WDT}");
  if (XTAL > 11) b.Add("\tbra $ + 2");
  if (XTAL > 15) b.Add("\tbra $ + 2");
  if (XTAL > 19) b.Add("\tbra $ + 2");
  b.AddAll({"\txorwf {INDF0},f", "\tandwf {INDF1},w", "\tbz p@lp2", "\tmovf {PP2},w", "\taddwf {PP0},f",
            "\tbtfsc {STATUS},0", "\tincfsz {PP0H},f", "\tbra p@lp", "\tdecf {PP0H},f", "p@lp2\tmovf {PP0H},w",
            "\tgoto i@nt"});
}

}  // namespace

void AddTimingBodies18(RoutineBodies& bodies, SpecialBodies& specials) {
  const RoutineBodies own = {
      // SLEEP: seconds x 28444 / 65536 watchdog periods (the configuration
      // sets the period of this core's watchdog). A configuration that
      // leaves the watchdog off would never wake the core: the software
      // enable (WDTCON bit 0) is on while it sleeps, then as it was.
      {"dl@s",
       {"dl@s \tclrf {PP3H}", "dl@sw \tmovwf {PP3}", "\tmovlw 28", "\tmovwf {PP1}", "\tmovlw 111", "\tmovwf {PP1H}",
        "\tcall m@py", "\tmovff {WDTCON},{PP1}", "\tbsf {WDTCON},0", "\tmovlw 255", "dl@s1\tclrwdt", "\tsleep",
        "\taddwf {PP0},f", "\tbtfss {STATUS},0", "\taddwf {PP0H},f", "\tbc dl@s1", "\tmovff {PP1},{WDTCON}",
        "\tgoto i@nt"}},
      // NAP: one watchdog period; its length is the configuration's on this
      // core, whatever the period number in W. The software enable is on
      // while it sleeps, as for SLEEP.
      {"sn@ze",
       {"sn@ze\tclrwdt", "\tbtfsc {WDTCON},0", "\tbra sn@z1", "\tbsf {WDTCON},0", "\tsleep", "\tbcf {WDTCON},0",
        "\tgoto i@nt", "sn@z1\tsleep", "\tgoto i@nt"}},
      // PWM: the duty accumulates in PP1H, the latch takes the carry; 17
      // cycles a step.
      {"pwm@n", PinNumberEntry("pwm@n\tcall c@pin")},
      {"pwm",
       {"pwm\tmovf {PP0},w", "\tiorwf {PP0H},w", "\tbz pwm@9", "\tcall n@gt", "\tclrf {PP1H}", "\tclrf {PP2}",
        "\tmovf {GEN},w", "\taddlw 18", "\tmovwf {FSR0L}", "\tmovff {GENL},{FSR0H}", "\tcomf {GENH},w",
        "\tandwf {INDF0},f", "\tmovlw 9", "\tsubwf {FSR0L},f", "pwm@1\t{CLRWDT}", "\tbra $ + 2", "\tmovf {PP1},w",
        "\taddwf {PP1H},f", "\tmovf {INDF0},w", "\tiorwf {GENH},w", "\tbtfss {STATUS},0", "\txorwf {GENH},w",
        "\tmovwf {INDF0}", "\tincf {PP2},f", "\tbtfsc {STATUS},2", "\tincf {PP0},f", "\tbtfsc {STATUS},2",
        "\tincfsz {PP0H},f", "\tbra pwm@1", "\tmovlw 9", "\taddwf {FSR0L},f", "\tmovf {GENH},w",
        "\tiorwf {INDF0},f", "pwm@9\tgoto i@nt"}},
      // PULSOUT: 10 cycles a count; the pulse inverts the latch.
      {"p@outn", PinNumberEntry("p@outn\tcall c@pin")},
      {"p@out",
       {"p@out\tmovf {GEN},w", "\taddlw 18", "\tmovwf {FSR0L}", "\tmovff {GENL},{FSR0H}", "\tcomf {GENH},w",
        "\tandwf {INDF0},f", "\tmovf {PP0},w", "\tiorwf {PP0H},w", "\tbz p@ou9", "\tcall n@gt", "\tmovlw 9",
        "\tsubwf {FSR0L},f", "\tmovf {GENH},w", "\txorwf {INDF0},f", "p@ou1\tbra $ + 2", "{WDT}", "\tbra $ + 2",
        "\tincf {PP0},f", "\tbtfsc {STATUS},2", "\tincfsz {PP0H},f", "\tbra p@ou1", "\txorwf {INDF0},f",
        "p@ou9\tgoto i@nt"}},
      // PULSIN and RCTIME: the pin made an input, then timed by fl@st.
      {"p@inn", PinNumberEntry("p@inn\tcall c@pin")},
      {"p@in",
       {"p@in\tmovf {GEN},w", "\taddlw 18", "\tmovwf {FSR0L}", "\tmovff {GENL},{FSR0H}", "\tmovf {GENH},w",
        "\tiorwf {INDF0},f", "\tmovff {GEN},{FSR0L}", "\tclrf {PP1}", "\tbtfss {PP0},0", "\tmovwf {PP1}",
        "\tcall fl@st", "\tbz p@in9", "\tcall fl@st", "\tbz p@in9", "\tgoto fl@st", "p@in9\tgoto i@nt"}},
      {"potn", PinNumberEntry("potn\tcall c@pin")},
      {"rc@inn", PinNumberEntry("rc@inn\tcall c@pin")},
      {"rc@in",
       {"rc@in\tmovf {GEN},w", "\taddlw 18", "\tmovwf {FSR0L}", "\tmovff {GENL},{FSR0H}", "\tmovf {GENH},w",
        "\tiorwf {INDF0},f", "\tmovff {GEN},{FSR0L}", "\tclrf {PP1}", "\tbtfss {PP0},0", "\tmovwf {PP1}"}},
      // The edge timer: the awaited level flipped, then 10 cycles a count
      // while the pin stays at it; Z set and PP0 0 when the count wraps.
      // HPWM: timer 2's prescaler from the frequency (PP1), PR2 from the
      // instruction rate, the duty (PP4) from the period; W the module.
      {"h@pwm",
       {"h@pwm\tmovwf {PP4H}", "\tmovlw {PWM_PRESCALE_L}", "\tmovwf {PP0}", "\tmovlw {PWM_PRESCALE_H}",
        "\tmovwf {PP0H}", "\tcall d@vd", "\tbtfsc {STATUS},2", "\tbcf T2CON,T2CKPS0", "\tbtfss {STATUS},2",
        "\tbsf T2CON,T2CKPS0", "\taddlw 252", "\tbtfss {STATUS},0", "\tbcf T2CON,T2CKPS1", "\tbtfsc {STATUS},0",
        "\tbsf T2CON,T2CKPS1", "\tmovlw {PWM_RATE_L}", "\tmovwf {PP0}", "\tmovlw {PWM_RATE_H}", "\tmovwf {PP0H}",
        "\tmovlw {PWM_RATE_U}", "\tmovwf {PP2}", "\tclrf {PP2H}", "\tbtfsc T2CON,T2CKPS0", "\tcall hpw@2s",
        "\tbtfsc T2CON,T2CKPS1", "\tcall hpw@2s", "\tcall d@vd2", "\tdecf {PP0},w", "\tmovwf PR2",
        "\tmovf {PP0},w", "\tmovwf {PP1}", "\tmovf {PP0H},w", "\tmovwf {PP1H}", "\tmovf {PP4},w", "\tmovwf {PP3}",
        "\tmovwf {PP3H}", "\tincfsz {GEN},w", "\tclrf {PP3H}", "\tcall m@py", "\tmovf {PP2H},w",
        "\tdecfsz {PP4H},f", "\tbra hpw@1", "\tmovwf CCPR1L", "\tmovlw 12", "\tmovwf CCP1CON", "\tbtfsc {PP2},7",
        "\tbsf CCP1CON,5", "\tbtfsc {PP2},6", "\tbsf CCP1CON,4", "\tbcf TRISC,2", "hpw@3\tbsf T2CON,TMR2ON",
        "\tgoto i@nt", "hpw@1\tmovwf CCPR2L", "\tmovlw 12", "\tmovwf CCP2CON", "\tbtfsc {PP2},7",
        "\tbsf CCP2CON,5", "\tbtfsc {PP2},6", "\tbsf CCP2CON,4", "\tbcf TRISC,3", "\tbra hpw@3",
        "hpw@2s\tcall hpw@2l", "hpw@2l\tbcf {STATUS},0", "\trrcf {PP2},f", "\trrcf {PP0H},f", "\trrcf {PP0},f",
        "\treturn"}},
      {"fl@st",
       {"fl@st\tmovf {GENH},w", "\txorwf {PP1},f", "\tmovlw 1", "\tmovwf {PP0}", "\tclrf {PP0H}",
        "fl@s1\tmovf {INDF0},w", "\tandwf {GENH},w", "\txorwf {PP1},w", "\tbtfss {STATUS},2", "\treturn",
        "\tincf {PP0},f", "\tbtfsc {STATUS},2", "\tincfsz {PP0H},f", "\tbra fl@s1", "\treturn"}},
  };
  bodies.insert(own.begin(), own.end());
  specials["dl@ms"] = MillisecondDelayBody;
  // The crystals the microsecond delay is written for.
  for (int xtal : {4, 8, 10, 12, 16, 20, 24}) specials["dl@us/" + Num(xtal)] = MicrosecondDelayBody;
  specials["pot"] = Pot;
}
