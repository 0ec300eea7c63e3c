// Routine bodies of the 14-bit file for SERIN and SEROUT on any pin, the
// hardware serial port and the one-wire bus. Their text follows the data
// bits, parity and watchdog settings and the time-out variants present.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

namespace {

// Data bits per character; not declared counts as 8.
int DataBits() { return SERIAL_DATA == 0 ? 8 : SERIAL_DATA; }

// ---------------------------------------------------------------------------
// SERIN

void FlowReceive(LibraryBuild& b, bool timed) {
  // GEN2 and GEN2H give the flow pin's address and mask. PP5H bit 6, the polarity, lets only one
  // of the b@lo and b@hi calls run.
  b.AddFilled(timed ? "srin@ft\tmovfw {GEN2}" : "srin@f \tmovfw {GEN2}");
  b.AddAll({"\tmovwf {FSR}", "\tmovfw {GEN2H}", "\tbtfss {PP5H},6", "\tcall b@lo", "\tbtfsc {PP5H},6",
            "\tcall b@hi"});
  b.Add(timed ? "\tcall srin@t" : "\tcall serin");
  // FSR is loaded again because srin@b left it on the data pin. The XOR turns the flow pin back to
  // its other level and leaves the carry alone, so the timed result reaches the caller.
  b.AddAll({"\tmovfw {GEN2}", "\tmovwf {FSR}", "\tmovfw {GEN2H}", "\txorwf {INDF},f"});
  b.AddFilled(timed ? "\tmovfw PP1" : "\tmovfw {PP1}");
  b.Add("\treturn");
}

void FlowReceivePlain(LibraryBuild& b) { FlowReceive(b, false); }
void FlowReceiveTimed(LibraryBuild& b) { FlowReceive(b, true); }

// Runs from the start bit's edge: a quarter bit, then a full bit before each sample, puts the
// first sample about a quarter into data bit 0. The character is returned in W, and PP4 bit 0
// holds the parity of the marks when PP5H bit 5 is set.
void ReceiveCharacter(LibraryBuild& b) {
  const int bits = DataBits();
  b.AddAll({"srin@s \tcall srin@sd", "\tclrf {PP4}"});
  b.Add("\tmovlw " + Num(bits));
  // Bits arrive lowest first and enter PP1 from the top. The instructions between the sampler and
  // the rrf must not change the carry, which holds the bit. Without parity PP4 is cleared at each
  // bit; with it, the last bit received is the parity bit and is cut from bit 7.
  b.AddAll({"\tmovwf {PP1H}", "\tcall srin@d", "\tcall srin@b", "\tskpnc", "\tincf {PP4},f", "\tbtfss {PP5H},5",
            "\tclrf {PP4}", "\trrf {PP1},f", "\tdecfsz {PP1H},f", "\tgoto $ - 8", "\tbtfsc {PP5H},5",
            "\tbcf {PP1},7"});
  // Nine rotations push the first bit out into the carry; rotating back returns it to bit 0 and
  // drops the ninth.
  if (bits == 9) b.AddFilled("\trlf {PP1},f");
  // One more bit time moves on into the stop bit, so a following wait for a start bit does not see
  // the last data bit.
  b.Add("\tcall srin@d");
  // A character of fewer than 8 bits is right-justified.
  if (bits >= 4 && bits <= 7) {
    // With 7 bits the first one stands in bit 1, so one shift is needed; with 5 bits, three.
    for (int i = 0; i < 8 - bits; ++i) b.AddAll({"\tclrc", "\trrf {PP1},f"});
  }
  // A time-out returns with the carry clear, so a received character must set it; the movfw after
  // this changes only the zero flag.
  if (LibraryRequestFlags.srin_t) b.Add("\tsetc");
  b.AddAll({"\tmovfw {PP1}", "\treturn"});
  // The sampler: carry set for a mark (after polarity).
  b.AddAll({"srin@b \tmovfw {GEN}", "\tmovwf {FSR}", "\tmovfw {GENH}", "\tbsf {FSR},7", "\tiorwf {INDF},f",
            "\tbcf {FSR},7", "\tandwf {INDF},w", "\tbtfsc {PP5H},6", "\txorwf {GENH},w", "\taddlw 255",
            "\treturn"});
}

// ---------------------------------------------------------------------------
// SEROUT

void SendCharacter(LibraryBuild& b) {
  // GPR counts the marks for parity. It must start at 0 also because srin@d takes a set bit 6 as a
  // request for a quarter bit.
  b.AddAll({"sro@x \tmovfw {GEN}", "\tmovwf {FSR}", "\tclrf {GPR}", "\tmovlw 240", "\tandwf {GPR},f"});
  b.Add("\tmovlw " + Num(DataBits()));
  // The cleared carry makes the first pass send the start bit. Each rrf fetches the bit for the
  // next pass, so with 8 bits the loop sends the start bit and bits 0-6, and the call after it
  // sends bit 7. With parity on, bit 0 of the mark count goes out instead, which gives even
  // parity.
  b.AddAll({"\tmovwf {PP3H}", "\tclrc", "\tskpnc", "\tincf {GPR},f", "\tcall sro@b", "\trrf {PP3},f",
            "\tdecfsz {PP3H},f", "\tgoto $ - 5", "\tnop", "\tbtfsc {PP5H},5", "\trrf {GPR},w", "\tcall sro@b"});
  // Two cycles of filler keep the stop bit in step.
  if (WATCHDOG) {
    b.AddAll({"\tclrwdt", "\tnop"});
  } else {
    b.Add("\tgoto $ + 1");
  }
  // The stop bit is a mark; the pause in GEN3H:GEN3 follows it.
  b.AddAll({"\tsetc", "\tcall sro@b", "\tmovfw {GEN3H}", "\tmovwf {PP1H}", "\tmovfw {GEN3}", "\tcall dly@w"});
  if (LibraryRequestFlags.sro_t) b.Add("\tsetc");
  b.Add("\tgoto i@nt");
  // Bit output: open (space level driven, mark released) or driven.
  b.AddAll({"sro@b \tbcf {FSR},7", "\tbtfss {PP5H},7", "\tgoto $ + 13", "\tmovfw {INDF}", "\tiorwf {GENH},w",
            "\tbtfss {PP5H},6", "\txorwf {GENH},w", "\tmovwf {INDF}", "\tbsf {FSR},7", "\tmovfw {INDF}",
            "\tiorwf {GENH},w", "\tskpc", "\txorwf {GENH},w", "\tmovwf {INDF}", "\tgoto srin@d", "\tmovfw {INDF}",
            "\tiorwf {GENH},w", "\tskpc", "\txorwf {GENH},w", "\tbtfsc {PP5H},6", "\txorwf {GENH},w",
            "\tmovwf {INDF}", "\tbsf {FSR},7", "\tcomf {GENH},w", "\tandwf {INDF},f", "\tgoto srin@d"});
}

// The bit time of the mode word plus the call overhead correction; the
// receive entry srin@sd waits a quarter of it.
void BitDelays(LibraryBuild& b) {
  const bool receive = LibraryRequestFlags.srin_s != 0;
  // Rounded to the nearest whole number: XTAL 4 gives 20 - 31 = -11, XTAL 20 gives 20 - 6 = 14. A
  // negative value is added as two bytes, 255 and 245 for -11, so a bit time of 396 becomes 385.
  const int32_t correction = 20 - (124 + XTAL / 2) / XTAL;
  // Falls into srin@d with the mark set; the mark is cleared there, so the next call waits a full
  // bit again.
  if (receive) b.AddFilled("srin@sd bsf {GPR},6");
  b.AddAll({"srin@d movfw {PP5H}", "\tandlw 31"});
  b.Add("\taddlw " + Num((correction >> 8) & 255));
  b.AddAll({"\tmovwf {PP0H}", "\tmovfw {PP5}"});
  b.Add("\taddlw " + Num(correction & 255));
  b.AddAll({"\tskpnc", "\tincf {PP0H},f"});
  if (receive) {
    b.AddAll({"\tbtfss {GPR},6", "\tgoto dlus@w", "\tbcf {GPR},6", "\tmovwf {PP0}", "\tmovlw 2", "\tcall r@sh",
              "\tgoto dlus@w"});
  } else {
    // The nop takes the cycle of the bit 6 test, so the bit time is the same with and without
    // SERIN.
    b.AddAll({"\tnop", "\tgoto dlus@w"});
  }
}

// ---------------------------------------------------------------------------
// Hardware serial port

void AddOverrunClear(LibraryBuild& b) {
  // An overrun stops reception until CREN is switched off and on. Without one only the bsf runs,
  // on a bit that is normally set already.
  if (!HSERIAL_CLEAR) return;
  b.AddAll({"\tbtfsc RCSTA,OERR", "\tbcf RCSTA,CREN", "\tbsf RCSTA,CREN"});
}

void HserialInTimed(LibraryBuild& b) {
  // A pass takes 20 instruction cycles of four clocks: XTAL 4 gives 50 passes a millisecond, XTAL
  // 20 gives 250.
  const int64_t per_ms = static_cast<int64_t>(XTAL) * 50 / 4;
  b.Add("hrsin2");
  AddOverrunClear(b);
  // A 32-bit count down; PP1:PP1H is reloaded so each PP0 step is 1 ms.
  b.AddAll({"\tmovfw {GEN}", "\tmovwf {PP0}", "\tmovfw {GENH}", "\tmovwf {PP0H}", "\tclrf {PP1}", "\tclrf {PP1H}",
            "\tgoto $ + 1", "\tgoto $ + 1", "{WDT}", "\tbtfsc PIR1,RCIF", "\tgoto h@rsin", "\tmovlw 255",
            "\taddwf {PP1},f", "\tskpc", "\taddwf {PP1H},f", "\tskpc", "\taddwf {PP0},f", "\tskpc", "\taddwf {PP0H},f",
            "\tskpc", "\tgoto i@nt", "\tincfsz {PP1},w", "\tgoto $ - 16", "\tincfsz {PP1H},w", "\tgoto $ - 17"});
  // Reached only when PP1 and PP1H have both wrapped to 255. They start at 0, so the first pass
  // already takes one from PP0, and a time of 0 tests RCIF once before giving up.
  b.Add("\tmovlw " + Num(per_ms & 255));
  b.AddFilled("\tmovwf {PP1}");
  b.Add("\tmovlw " + Num(per_ms >> 8));
  b.AddAll({"\tmovwf {PP1H}", "\tgoto $ - 21"});
}

// flag_test must be a single skip instruction, as the jumps back count on it. W is kept, which
// hrsout needs for its character.
void AddWaitForFlag(LibraryBuild& b, const char* flag_test) {
  if (WATCHDOG) {
    b.Add("\tclrwdt");
    b.Add(flag_test);
    b.Add("\tgoto $ - 2");
  } else {
    b.Add(flag_test);
    b.Add("\tgoto $ - 1");
  }
}

// Has no return: once a character is there, control runs on into the code placed next, which must
// be h@rsin.
void HserialIn(LibraryBuild& b) {
  b.Add("hrsin");
  AddOverrunClear(b);
  AddWaitForFlag(b, "\tbtfss PIR1,RCIF");
}

// With parity in use PP4 bit 0 ends 1 exactly when the parity is wrong.
void HserialReceiveTail(LibraryBuild& b) {
  b.Add("h@rsin\tmovfw RCREG");
  if (LibraryRequestFlags.hs_par) {
    b.Add("\tcall hs@par");
    if (HSERIAL_PARITY == 0) b.AddFilled("\tincf {PP4},f");  // ODD
    b.Add("\tandlw 127");
  }
  b.AddAll({"\tsetc", "\tgoto i@nt"});
}

void HserialOut(LibraryBuild& b) {
  b.Add("hrsout");
  if (LibraryRequestFlags.hs_par) {
    // hs@par hands W back unchanged. Character 65 has two ones: it stays 65 for even parity and
    // becomes 193 for odd.
    b.AddAll({"\tandlw 127", "\tcall hs@par"});
    b.AddFilled(HSERIAL_PARITY ? "\tbtfsc {PP4},0" : "\tbtfss {PP4},0");
    b.Add("\tiorlw 128");
  }
  AddWaitForFlag(b, "\tbtfss PIR1,TXIF");
  b.AddAll({"\tmovwf TXREG", "\tsetc", "\tgoto i@nt"});
}

// ---------------------------------------------------------------------------
// One-wire resets; the presence test changes all three blocks.

bool PresenceTest() {
  // The label ow@fin exists only in the ow@rst body built with the test, so all three bodies must
  // get the same answer here.
  const uint8_t* flag = FindRequestFlag("ow@fin");
  return flag != nullptr && *flag != 0;
}

// GPR bit 1 asks for a reset after the transfer.
void OneWireReset1(LibraryBuild& b) {
  b.AddFilled("ow@rst1 btfss {GPR},1");
  b.Add(PresenceTest() ? "\tgoto ow@fin" : "\tgoto i@nt");
  b.Add("\tgoto ow@rst");
}

// Keeps the mode byte in GPR for ow@out, ow@in and ow@rst1. With bit 0 set it runs on into ow@rst,
// which must therefore follow it.
void OneWireReset2(LibraryBuild& b) {
  b.AddAll({"ow@rst2 movwf {GPR}", "\tbtfss {GPR},0"});
  b.Add(PresenceTest() ? "\tgoto ow@fin" : "\tgoto i@nt");
}

void OneWireReset(LibraryBuild& b) {
  // The output latch is cleared before the pin becomes an output, so the line goes straight low.
  // It is held for 256 + 244 = 500 us, then released through the direction register.
  b.AddAll({"ow@rst movfw {GEN}", "\tmovwf {FSR}", "\tmovfw {GENH}", "\txorlw 255", "\tandwf {INDF},f",
            "\tbsf {FSR},7", "\tandwf {INDF},f", "\tmovlw 1", "\tmovwf {PP0H}", "\tmovlw 244", "\tcall dlus@w",
            "\tmovfw {GENH}", "\tiorwf {INDF},f"});
  if (!PresenceTest()) {
    b.AddAll({"\tmovlw 1", "\tmovwf {PP0H}", "\tmovlw 244", "\tgoto dlus@w"});
    return;
  }
  // A line still high 100 us after the release: no device (carry clear).
  b.AddAll({"\tmovlw 100", "\tcall dl@us", "\tbcf {FSR},7", "\tmovfw {INDF}", "\tandwf {GENH},w", "\tclrc",
            "\tskpz", "\tgoto i@nt", "\tmovlw 1", "\tmovwf {PP0H}", "\tmovlw 144", "\tcall dlus@w", "ow@fin setc",
            "\tgoto i@nt"});
}

}  // namespace

namespace {

// Polls with `routine` every pass, leaving for `on_event` when it returns
// the carry clear, and through i@nt with the carry clear after the
// milliseconds in PP0:PP0H (PP1 counts the passes of each).
void TimedPoll14(LibraryBuild& b, const std::string& routine, const std::string& on_event) {
  const int fillers = PollFillers14();
  // PP1 starts at 1, so the first poll is followed at once by a count down of PP0:PP0H; a time of
  // 0 polls once. The routine must leave PP0, PP0H and PP1 alone.
  b.AddAll({"\tmovlw 1", "\tmovwf {PP1}", "{WDT}"});
  for (int i = 0; i < fillers; ++i) b.Add("\tgoto $ + 1");
  b.Add("\tcall " + routine);
  b.AddAll({"\tskpc", "\tgoto " + on_event, "\tdecfsz {PP1},f"});
  // Both jumps back land on the watchdog line and so grow with the number of fillers.
  b.Add("\tgoto $ - " + Num(5 + fillers));
  b.AddAll({"\tmovlw 255", "\taddwf {PP0},f", "\tskpc", "\taddwf {PP0H},f", "\tskpc", "\tgoto i@nt"});
  b.Add("\tmovlw " + Num(PollPassesPerMs14()));
  b.AddFilled("\tmovwf {PP1}");
  b.Add("\tgoto $ - " + Num(14 + fillers));
}

void SerinTimed14(LibraryBuild& b) {
  b.AddAll({"srin@t\tmovfw {GEN3}", "\tmovwf {PP0}", "\tmovfw {GEN3H}", "\tmovwf {PP0H}"});
  TimedPoll14(b, "srin@b", "srin@s");
}

// The time limit is copied from PP7:PP7H, as the poll counts its copy down; the character waits in
// PP3 for sro@x.
void SeroutTimed14(LibraryBuild& b) {
  b.AddAll({"sro@t \tmovwf {PP3}", "\tmovfw {PP7}", "\tmovwf {PP0}", "\tmovfw {PP7H}", "\tmovwf {PP0H}"});
  TimedPoll14(b, "sro@gf", "sro@x");
}

}  // namespace

void AddSerialSpecialBodies(SpecialBodies& bodies) {
  bodies["srin@f"] = FlowReceivePlain;
  bodies["srin@ft"] = FlowReceiveTimed;
  bodies["srin@s"] = ReceiveCharacter;
  bodies["sro@x"] = SendCharacter;
  // SEROUT needs this body too: sro@b ends in its srin@d entry.
  bodies["srin@sd"] = BitDelays;
  bodies["hrsin2"] = HserialInTimed;
  bodies["srin@t"] = SerinTimed14;
  bodies["sro@t"] = SeroutTimed14;
  bodies["hrsin"] = HserialIn;
  bodies["h@rsin"] = HserialReceiveTail;
  bodies["hrsout"] = HserialOut;
  bodies["ow@rst1"] = OneWireReset1;
  bodies["ow@rst2"] = OneWireReset2;
  bodies["ow@rst"] = OneWireReset;
}

void AddSerialBodies(RoutineBodies& bodies) {
  // Loops while the line is at mark and has no return: on a space, the start bit, it runs on into
  // the receiver.
  bodies["serin"] = {"serin", "{WDT}", "\tcall srin@b", "\tskpnc", "\tgoto $ - 3"};
  bodies["sro@f"] = {"sro@f \tmovwf {PP3}", "\tcall sro@gf", "\tskpnc", "\tgoto $ - 2", "\tcall sro@x",
                     "\tgoto i@nt"};
  bodies["serout"] = {"serout \tmovwf {PP3}"};
  // The same test as srin@b, on the flow pin: carry clear means the other side is ready.
  bodies["sro@gf"] = {"sro@gf \tmovfw {GEN2}", "\tmovwf {FSR}", "\tmovfw {GEN2H}", "\tbsf {FSR},7",
                      "\tiorwf {INDF},f", "\tbcf {FSR},7", "\tandwf {INDF},w", "\tbtfsc {PP5H},6", "\txorwf {GEN2H},w",
                      "\taddlw 255", "\treturn"};
  bodies["hs@par"] = {"hs@par\tmovwf {PP0}", "\tmovlw 8", "\tmovwf {PP0H}", "\tmovfw {PP0}", "\tclrf {PP4}",
                      "\trrf {PP0},f", "\tskpnc", "\tincf {PP4},f", "\tdecfsz {PP0H},f", "\tgoto $ - 4", "\treturn"};
  // One-wire slots: low, (release for a 1), 60 us, release.
  bodies["ow@out"] = {"ow@out\tmovwf {PP1}", "\tmovlw 8", "\tbtfsc {GPR},2", "\tmovlw 1", "\tmovwf {PP1H}",
                      "\trrf {PP1},f", "\tmovfw {GEN}", "\tmovwf {FSR}", "\tmovfw {GENH}", "\tgoto $ + 1",
                      "\tgoto $ + 1", "\tgoto $ + 1", "\txorlw 255", "\tandwf {INDF},f", "\tbsf {FSR},7",
                      "\tandwf {INDF},f", "\tmovfw {GENH}", "\tskpnc", "\tiorwf {INDF},f", "\tmovlw 60", "\tcall dl@us",
                      "\tmovfw {GENH}", "\tiorwf {INDF},f", "\tdecfsz {PP1H},f", "\tgoto $ - 19", "\tsetc",
                      "\tgoto i@nt"};
  // Each bit is sampled just after the line is released. Eight bits rotate in from the top, lowest
  // first; with GPR bit 2 set a single bit enters the cleared PP1 from below, giving 0 or 1.
  bodies["ow@in"] = {"ow@in\tmovlw 8", "\tbtfsc {GPR},2", "\tmovlw 1", "\tmovwf {PP1H}", "\tclrf {PP1}",
                     "\tmovfw {GEN}", "\tmovwf {FSR}", "\tmovfw {GENH}", "\txorlw 255", "\tandwf {INDF},f",
                     "\tbsf {FSR},7", "\tandwf {INDF},f", "\tgoto $ + 1", "\tgoto $ + 1", "\tgoto $ + 1",
                     "\tmovfw {GENH}", "\tiorwf {INDF},f", "\tbcf {FSR},7", "\tandwf {INDF},w", "\taddlw 255",
                     "\tbtfss {GPR},2", "\trrf {PP1},f", "\tbtfsc {GPR},2", "\trlf {PP1},f", "\tmovlw 60",
                     "\tcall dl@us", "\tdecfsz {PP1H},f", "\tgoto $ - 20", "\tmovfw {PP1}", "\tsetc", "\tgoto i@nt"};
}
