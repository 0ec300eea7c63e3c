// Routine bodies of the 16-bit core for the serial, shift-register, I2C,
// one-wire and tone statements: SERIN and SEROUT on any pin, RSIN, the
// hardware serial receiver, both I2C buses, the one-wire bus, SHIFTIN and
// SHIFTOUT, FREQOUT, DTMFOUT and SOUND.
// They keep the 14-bit routines' names, registers and results; jumps go to
// labels (program memory is addressed in bytes and calls take two words),
// a pin is reached through FSR0 (its latch or port) and FSR1 (its TRIS
// register, 18 above the port).
#include <algorithm>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

namespace {

// ---------------------------------------------------------------------------
// Shared lines

// `cycles` instruction cycles of filler: two-cycle branches to the next
// instruction, and a nop for an odd count.
std::vector<std::string> Pad(int cycles) {
  std::vector<std::string> lines(static_cast<size_t>(cycles / 2), "\tbra $ + 2");
  if (cycles % 2) lines.push_back("\tnop");
  return lines;
}

void AddLines(LibraryBuild& b, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) b.AddFilled(line);
}

// FSR0 at the pin's latch (LAT is 9 above the port) or port, FSR1 at its
// TRIS register (18 above). `pin` is GEN or GEN2; the carry is changed.
void PointAtPin(LibraryBuild& b, const std::string& pin, bool latch) {
  b.AddFilled(latch ? "\tmovlw 9" : "\tmovlw 0");
  b.AddAll({"\taddwf {" + pin + "},w", "\tmovwf FSR0L", "\tmovff {" + pin + "L},FSR0H", "\tmovlw 18",
            "\taddwf {" + pin + "},w", "\tmovwf FSR1L", "\tmovff {" + pin + "L},FSR1H"});
}

// About `us` microseconds in W-counted passes of three cycles; W is lost.
void Wait(LibraryBuild& b, int us) {
  b.Add("\tmovlw (XTAL * " + Num(us) + " + 11) / 12");
  b.AddAll({"\tdecfsz WREG,f", "\tbra $ - 2"});
}

// ---------------------------------------------------------------------------
// One-wire: the line is driven low (latch and direction cleared) and
// released (direction set) for the bus's pull-up.

void OneWireSlotStart(LibraryBuild& b) {
  b.AddAll({"\tcomf {GENH},w", "\tandwf INDF0,f", "\tandwf INDF1,f"});
}

void OneWireRelease(LibraryBuild& b) { b.AddAll({"\tmovf {GENH},w", "\tiorwf INDF1,f"}); }

void OneWireOut(LibraryBuild& b) {
  b.AddAll({"ow@out\tmovwf {PP1}", "\tmovlw 8", "\tbtfsc {GPR},2", "\tmovlw 1", "\tmovwf {PP1H}"});
  PointAtPin(b, "GEN", true);
  b.Add("owo@lp");
  Wait(b, 2);  // recovery between slots
  b.AddFilled("\trrcf {PP1},f");
  OneWireSlotStart(b);
  // A 1 is released after a short low pulse, a 0 held for the slot.
  b.AddAll({"\tmovf {GENH},w", "\tbtfsc STATUS,0", "\tiorwf INDF1,f", "\tmovlw 60", "\tcall dl@us"});
  OneWireRelease(b);
  b.AddAll({"\tdecfsz {PP1H},f", "\tbra owo@lp", "\tbsf STATUS,0", "\tgoto i@nt"});
}

void OneWireIn(LibraryBuild& b) {
  b.AddAll({"ow@in\tmovlw 8", "\tbtfsc {GPR},2", "\tmovlw 1", "\tmovwf {PP1H}", "\tclrf {PP1}"});
  PointAtPin(b, "GEN", false);
  b.Add("owi@lp");
  OneWireSlotStart(b);
  Wait(b, 2);
  OneWireRelease(b);
  Wait(b, 8);
  // The line read 10 us into the slot: the carry is the bit.
  b.AddAll({"\tmovf INDF0,w", "\tandwf {GENH},w", "\taddlw 255", "\tbtfss {GPR},2", "\trrcf {PP1},f",
            "\tbtfsc {GPR},2", "\trlcf {PP1},f", "\tmovlw 60", "\tcall dl@us", "\tdecfsz {PP1H},f", "\tbra owi@lp",
            "\tmovf {PP1},w", "\tbsf STATUS,0", "\tgoto i@nt"});
}

bool PresenceTest() {
  const uint8_t* flag = FindRequestFlag("ow@fin");
  return flag != nullptr && *flag != 0;
}

void OneWireResetAfter(LibraryBuild& b) {
  b.AddAll({"ow@rst1 btfss {GPR},1", PresenceTest() ? "\tgoto ow@fin" : "\tgoto i@nt", "\tgoto ow@rst"});
}

void OneWireResetBefore(LibraryBuild& b) {
  b.AddAll({"ow@rst2 movwf {GPR}", "\tbtfss {GPR},0", PresenceTest() ? "\tgoto ow@fin" : "\tgoto i@nt"});
}

// 500 us low, released; with the presence test the line is read 100 us
// later: still high means no device (carry clear).
void OneWireReset(LibraryBuild& b) {
  b.Add("ow@rst");
  PointAtPin(b, "GEN", false);
  OneWireSlotStart(b);
  b.AddAll({"\tmovlw 1", "\tmovwf {PP0H}", "\tmovlw 244", "\tcall dlus@w"});
  OneWireRelease(b);
  if (!PresenceTest()) {
    b.AddAll({"\tmovlw 1", "\tmovwf {PP0H}", "\tmovlw 244", "\tgoto dlus@w"});
    return;
  }
  b.AddAll({"\tmovlw 100", "\tcall dl@us", "\tmovf INDF0,w", "\tandwf {GENH},w", "\tbcf STATUS,0",
            "\tbtfss STATUS,2", "\tgoto i@nt", "\tmovlw 1", "\tmovwf {PP0H}", "\tmovlw 144", "\tcall dlus@w",
            "ow@fin\tbsf STATUS,0", "\tgoto i@nt"});
}

// ---------------------------------------------------------------------------
// SERIN and SEROUT. Every bit, sent or received, takes 28 cycles besides
// the delay of srin@d (which counts the five cycles of a loaded call), so
// the bit delay is the mode's bit time plus 20 us less those cycles.

constexpr const char* kBitCorrectionHigh = "high (20 - (112 + XTAL / 2) / XTAL)";
constexpr const char* kBitCorrectionLow = "low (20 - (112 + XTAL / 2) / XTAL)";

// The mode's bit time plus the correction into PP0H:W.
void BitTime(LibraryBuild& b, const std::string& tag) {
  b.AddAll({tag + "\tmovf {PP5H},w", "\tandlw 31"});
  b.Add(std::string("\taddlw ") + kBitCorrectionHigh);
  b.AddAll({"\tmovwf {PP0H}", "\tmovf {PP5},w"});
  b.Add(std::string("\taddlw ") + kBitCorrectionLow);
  b.AddAll({"\tbtfsc STATUS,0", "\tincf {PP0H},f"});
}

// srin@sd waits a quarter bit (after a start edge), srin@d one bit.
void BitDelays(LibraryBuild& b) {
  if (LibraryRequestFlags.srin_s) {
    BitTime(b, "srin@sd");
    b.AddAll({"\tbcf STATUS,0", "\trrcf {PP0H},f", "\trrcf WREG,f", "\tbcf STATUS,0", "\trrcf {PP0H},f",
              "\trrcf WREG,f", "\tgoto dlus@w"});
  }
  BitTime(b, "srin@d");
  b.Add("\tgoto dlus@w");
}

int DataBits() { return SERIAL_DATA == 0 ? 8 : SERIAL_DATA; }

// The sampler: FSR0 and FSR1 at the data pin; the carry set for a mark.
// The character receive: a quarter bit after the start edge, then one bit
// a sample, least significant first.
void ReceiveCharacter(LibraryBuild& b) {
  const int bits = DataBits();
  b.AddAll({"srin@s\tcall srin@sd", "\tclrf {PP4}"});
  b.Add("\tmovlw " + Num(bits));
  b.AddAll({"\tmovwf {PP1H}", "srs@lp\tcall srin@d"});
  AddLines(b, Pad(4));
  // INCF would change the carry: the ones are counted in bit 0 by toggling.
  b.AddAll({"\tcall srin@b", "\tbtfsc STATUS,0", "\tbtg {PP4},0", "\tbtfss {PP5H},5", "\tclrf {PP4}",
            "\trrcf {PP1},f", "\tdecfsz {PP1H},f", "\tbra srs@lp", "\tbtfsc {PP5H},5", "\tbcf {PP1},7"});
  if (bits == 9) b.AddFilled("\trlcf {PP1},f");
  b.Add("\tcall srin@d");
  if (bits >= 4 && bits <= 7) {
    for (int i = 0; i < 8 - bits; ++i) b.AddAll({"\tbcf STATUS,0", "\trrcf {PP1},f"});
  }
  if (LibraryRequestFlags.srin_t) b.Add("\tbsf STATUS,0");
  b.AddAll({"\tmovf {PP1},w", "\treturn", "srin@b\tmovf {GENH},w", "\tiorwf INDF1,f", "\tandwf INDF0,w",
            "\tbtfsc {PP5H},6", "\txorwf {GENH},w", "\taddlw 255", "\treturn"});
}

void Serin(LibraryBuild& b) {
  b.Add("serin");
  PointAtPin(b, "GEN", false);
  b.AddAll({"sri@lp", "{WDT}", "\tcall srin@b", "\tbtfsc STATUS,0", "\tbra sri@lp"});
}

// A poll that gives up after the milliseconds in PP0:PP0H: the `poll`
// lines (taking `poll_cycles` when nothing happens) jump out on the event;
// PP1:PP1H counts the passes of a millisecond, so the count is exact at
// every crystal. The time-out leaves through i@nt with the carry clear.
void MillisecondPoll(LibraryBuild& b, const std::string& tag, const std::vector<std::string>& poll,
                     int poll_cycles) {
  // A pass: the poll, decf, movlw, subwfb and a taken bc. A millisecond: N
  // passes, the last one's bc not taken, the millisecond count and the
  // reload: pass * N + pass + 7 cycles.
  const int64_t pass = poll_cycles + 5;
  const int64_t cycles_per_ms = static_cast<int64_t>(XTAL) * 250;
  const int64_t n = std::clamp<int64_t>((cycles_per_ms - pass - 7 + pass / 2) / pass, 0, 65535);
  b.AddAll({"\tmovlw 0", "\tbra " + tag + "@dc"});
  b.Add(tag + "@ms\tmovlw " + Num(n & 255));
  b.AddFilled("\tmovwf {PP1}");
  b.Add("\tmovlw " + Num(n >> 8));
  b.AddAll({"\tmovwf {PP1H}", tag + "@lp"});
  AddLines(b, poll);
  b.AddAll({"\tdecf {PP1},f", "\tmovlw 0", "\tsubwfb {PP1H},f", "\tbc " + tag + "@lp", tag + "@dc\tdecf {PP0},f",
            "\tsubwfb {PP0H},f", "\tbc " + tag + "@ms", "\tgoto i@nt"});
}

// The sampler or the flow-pin read: a call of 10 cycles, and the skip over
// the two-word goto 3.
void CallPoll(LibraryBuild& b, const std::string& tag, const std::string& routine, const std::string& on_event) {
  MillisecondPoll(b, tag, {"{WDT}", "\tcall " + routine, "\tbtfss STATUS,0", "\tgoto " + on_event}, 14);
}

void SerinTimed(LibraryBuild& b) {
  b.AddAll({"srin@t\tmovff {GEN3},{PP0}", "\tmovff {GEN3H},{PP0H}"});
  PointAtPin(b, "GEN", false);
  CallPoll(b, "srt", "srin@b", "srin@s");
}

// The flow pin to its active level (low; high when inverted) while a
// character is received, then back.
void SerinFlow(LibraryBuild& b, bool timed) {
  const std::string tag = timed ? "srin@ft" : "srin@f";
  b.Add(tag);
  PointAtPin(b, "GEN2", true);
  b.AddAll({"\tmovf {GEN2H},w", "\tiorwf INDF0,f", "\tbtfss {PP5H},6", "\txorwf INDF0,f", "\tcomf {GEN2H},w",
            "\tandwf INDF1,f", timed ? "\tcall srin@t" : "\tcall serin"});
  PointAtPin(b, "GEN2", true);
  b.AddAll({"\tmovf {GEN2H},w", "\txorwf INDF0,f", "\tmovf {PP1},w", "\treturn"});
}

void SerinFlowPlain(LibraryBuild& b) { SerinFlow(b, false); }
void SerinFlowTimed(LibraryBuild& b) { SerinFlow(b, true); }

// The character send: a start bit, the data bits (the last replaced by the
// even parity in parity mode), a stop bit, then the pace in milliseconds.
void SendCharacter(LibraryBuild& b) {
  b.Add("sro@x");
  PointAtPin(b, "GEN", true);
  b.AddAll({"\tclrf {GPR}"});
  b.Add("\tmovlw " + Num(DataBits()));
  b.AddAll({"\tmovwf {PP3H}", "\tbcf STATUS,0", "srx@lp\tbtfsc STATUS,0", "\tbtg {GPR},0", "\tcall sro@b",
            "\trrcf {PP3},f", "\tdecfsz {PP3H},f", "\tbra srx@lp", "\tnop", "\tbtfsc {PP5H},5", "\trrcf {GPR},w",
            "\tcall sro@b"});
  AddLines(b, Pad(5));
  b.AddAll({"\tbsf STATUS,0", "\tcall sro@b", "\tmovff {GEN3H},{PP1H}", "\tmovf {GEN3},w", "\tcall dly@w"});
  if (LibraryRequestFlags.sro_t) b.Add("\tbsf STATUS,0");
  b.Add("\tgoto i@nt");
  // One bit from the carry: driven, or (open output) the space level
  // driven and the mark released. Both ways take 15 cycles.
  b.AddAll({"sro@b\tbtfsc {PP5H},7", "\tbra srb@op", "\tmovf {GENH},w", "\tiorwf INDF0,w", "\tbtfss STATUS,0",
            "\txorwf {GENH},w", "\tbtfsc {PP5H},6", "\txorwf {GENH},w", "\tmovwf INDF0", "\tcomf {GENH},w",
            "\tandwf INDF1,f", "\tbra $ + 2", "\tbra srin@d", "srb@op\tmovf {GENH},w", "\tiorwf INDF0,w",
            "\tbtfss {PP5H},6", "\txorwf {GENH},w", "\tmovwf INDF0", "\tmovf {GENH},w", "\tiorwf INDF1,w",
            "\tbtfss STATUS,0", "\txorwf {GENH},w", "\tmovwf INDF1", "\tbra srin@d"});
}

// The flow pin read, FSR0 and FSR1 at the flow pin: the carry set while it
// reads active (sending waits).
void FlowRead(LibraryBuild& b) {
  b.AddAll({"sro@gf\tmovf {GEN2H},w", "\tiorwf INDF1,f", "\tandwf INDF0,w", "\tbtfsc {PP5H},6", "\txorwf {GEN2H},w",
            "\taddlw 255", "\treturn"});
}

void SeroutTimed(LibraryBuild& b) {
  b.AddAll({"sro@t\tmovwf {PP3}", "\tmovff {PP7},{PP0}", "\tmovff {PP7H},{PP0H}"});
  PointAtPin(b, "GEN2", false);
  CallPoll(b, "sft", "sro@gf", "sro@x");
}

void SeroutFlow(LibraryBuild& b) {
  b.Add("sro@f");
  b.AddFilled("\tmovwf {PP3}");
  PointAtPin(b, "GEN2", false);
  b.AddAll({"srf@lp\tcall sro@gf", "\tbtfsc STATUS,0", "\tbra srf@lp", "\tcall sro@x",
            "\tgoto i@nt"});
}

void Serout(LibraryBuild& b) { b.AddFilled("serout\tmovwf {PP3}"); }

// ---------------------------------------------------------------------------
// RSIN on the RSIN_PIN setting: 8 data bits at SERIAL_BAUD.

std::string RsinPin(const char* op) { return std::string("\t") + op + " " + RSIN_PORT + "," + Num(RSIN_PIN); }

std::string RsinTris(const char* op) {
  std::string port = RSIN_PORT;
  if (port.rfind("PORT", 0) == 0) port.replace(0, 4, "TRIS");
  return std::string("\t") + op + " " + port + "," + Num(RSIN_PIN);
}

// The start level: high for RSIN_MODE 1 (inverted), low otherwise.
const char* StartTest(bool skip_on_start) {
  return (RSIN_MODE == 1) == skip_on_start ? "btfss" : "btfsc";
}

void RsinTimed(LibraryBuild& b) {
  b.Add("RSIN_PORT = " + RSIN_PORT);
  b.Add("RSIN_PIN = " + Num(RSIN_PIN));
  b.Add("RSIN_MODE = " + Num(RSIN_MODE));
  b.Add("rsin2\tmovlw " + Num(RSIN_TIMEOUT & 255));
  b.AddFilled("\tmovwf {PP0}");
  b.Add("\tmovlw " + Num((RSIN_TIMEOUT >> 8) & 255));
  b.AddFilled("\tmovwf {PP0H}");
  b.Add(RsinTris("bsf"));
  // The pin test skips the two-word goto in 3 cycles.
  MillisecondPoll(b, "rs2", {"{WDT}", RsinPin(StartTest(false)), "\tgoto rsin@st"}, 4);
}

void Rsin(LibraryBuild& b) {
  b.Add(RsinTris("bsf").replace(1, 3, "rsin\tbsf"));
  b.Add("rsi@lp\t" + std::string(WATCHDOG ? "clrwdt" : "nop"));
  b.Add(RsinPin(StartTest(true)));
  b.Add("\tbra rsi@lp");
}

int32_t RsinBitTime() { return 1000000 / SERIAL_BAUD - 52 / XTAL; }

// A quarter bit after the start edge, eight samples a bit apart, the stop
// bit. A bit takes 13 cycles besides sr@dly's delay, as on the 14-bit core,
// whose bit time sr@dly waits.
void RsinCharacter(LibraryBuild& b) {
  const int32_t bit_time = RsinBitTime();
  b.Add("rsin@st\tmovlw " + Num(bit_time >> 10));
  b.AddFilled("\tmovwf {PP0H}");
  b.Add("\tmovlw " + Num((bit_time >> 2) & 255));
  b.AddAll({"\tcall dlus@w", "\tmovlw 8", "\tmovwf {PP1H}", "rst@lp\tcall sr@dly", "\tbcf STATUS,0"});
  b.Add(RsinPin(RSIN_MODE == 1 ? "btfss" : "btfsc"));
  b.AddAll({"\tbsf STATUS,0", "\trrcf {PP1},f"});
  AddLines(b, Pad(4));
  b.AddAll({"\tdecfsz {PP1H},f", "\tbra rst@lp", "\tcall sr@dly"});
  if (LibraryRequestFlags.rsin2) b.Add("\tbsf STATUS,0");
  b.AddAll({"\tmovf {PP1},w", "\tgoto i@nt"});
}

void BitDelay(LibraryBuild& b) {
  const int32_t bit_time = RsinBitTime();
  b.Add("SERIAL_BAUD = " + Num(SERIAL_BAUD));
  b.Add("sr@dly\tmovlw " + Num(bit_time >> 8));
  b.AddFilled("\tmovwf {PP0H}");
  b.Add("\tmovlw " + Num(bit_time & 255));
  b.Add("\tgoto dlus@w");
}

// ---------------------------------------------------------------------------
// The hardware serial receiver.

void AddOverrunClear(LibraryBuild& b) {
  if (HSERIAL_CLEAR) b.AddAll({"\tbtfsc RCSTA,OERR", "\tbcf RCSTA,CREN", "\tbsf RCSTA,CREN"});
}

// GEN:GENH milliseconds; the flag test skips the branch in 2 cycles.
void HserialInTimed(LibraryBuild& b) {
  b.Add("hrsin2");
  AddOverrunClear(b);
  b.AddAll({"\tmovff {GEN},{PP0}", "\tmovff {GENH},{PP0H}"});
  MillisecondPoll(b, "hr2", {"{WDT}", "\tbtfsc PIR1,RCIF", "\tbra h@rsin"}, 3);
}

void HserialIn(LibraryBuild& b) {
  b.Add("hrsin");
  AddOverrunClear(b);
  b.AddAll({"hr@lp", "{WDT}", "\tbtfss PIR1,RCIF", "\tbra hr@lp"});
}

// With parity in use PP4 bit 0 ends 1 exactly when the parity is wrong.
void HserialReceiveTail(LibraryBuild& b) {
  b.Add("h@rsin\tmovf RCREG,w");
  if (LibraryRequestFlags.hs_par) {
    b.Add("\tcall hs@par");
    if (HSERIAL_PARITY == 0) b.AddFilled("\tincf {PP4},f");
    b.Add("\tandlw 127");
  }
  b.AddAll({"\tbsf STATUS,0", "\tgoto i@nt"});
}

// ---------------------------------------------------------------------------
// Software I2C on the SDA and SCL settings: the latch and direction of each
// line through LATx and TRISx.

std::string Line(const std::string& port, int pin, const char* kind) {
  std::string name = port;
  if (name.rfind("PORT", 0) == 0) name.replace(0, 4, kind);
  return name + "," + Num(pin);
}

void BusOut(LibraryBuild& b) {
  const std::string sda_lat = Line(SDA_PORT, SDA_PIN, "LAT"), sda_tris = Line(SDA_PORT, SDA_PIN, "TRIS");
  const std::string scl_lat = Line(SCL_PORT, SCL_PIN, "LAT"), scl_tris = Line(SCL_PORT, SCL_PIN, "TRIS");
  b.Add("SDA_PORT = " + SDA_PORT);
  b.Add("SDA_PIN = " + Num(SDA_PIN));
  b.Add("SCL_PORT = " + SCL_PORT);
  b.Add("SCL_PIN = " + Num(SCL_PIN));
  b.AddAll({"busout2 bsf {BPF},4", "\tbra bso@1", "busout\tbcf {BPF},4", "bso@1\tbtfsc {BPF},6", "\tbra bso@2",
            "\tandlw 254", "\tmovwf {GPR}", "\tbsf {BPF},6", "\tbcf STATUS,0", "\tbra i2c@fin",
            "bso@2\tbtfsc {BPF},7", "\tbra bso@3", "\tmovwf {PP3}", "\tbsf {BPF},7", "\tcall i2c@start",
            "\tbtfsc STATUS,0", "\tbra bus@stp", "\tmovf {PP3},w", "bso@3\tcall b@wrtc", "\tbtfsc STATUS,0",
            "\tbra bus@stp", "\tbtfss {BPF},4", "\tbra i2c@fin", "bus@stp call b@dal", "\tcall b@ckh",
            "\tbcf {BPF},6", "\tbcf {BPF},7", "\tbcf {BPF},5", "\tbcf {BPF},2", "\tcall b@dah", "i2c@fin bsf {PP4},0",
            "\tbtfss STATUS,0", "\tbcf {PP4},0", "\tgoto i@nt", "i2c@start call bus@strt", "\tmovf {GPR},w",
            "\tbtfsc {BPF},5", "\tiorlw 1", "b@wrtc\tmovwf {PP1}", "\tmovlw 8", "\tmovwf {PP1H}",
            "bw@lp\trlcf {PP1},f", "\tcall b@dah", "\tbtfss STATUS,0", "\tcall b@dal", "\tcall b@ckh",
            "\tcall b@ckl", "\tdecfsz {PP1H},f", "\tbra bw@lp", "\tcall b@dah", "b@gb\tcall b@ckh", "\tbra $ + 2",
            "\tclrwdt", "\tbcf STATUS,0"});
  b.Add("\tbtfsc " + Line(SDA_PORT, SDA_PIN, "PORT"));
  b.AddAll({"\tbsf STATUS,0", "\tcall b@ckl"});
  if (INTERNAL_BUS) b.Add("\tcall b@dah");
  b.AddAll({"\treturn", "bus@strt call b@dah", "\tcall b@ckh", "\tcall b@dal"});
  const char* done = SLOW_BUS ? "\tgoto i@nt" : "\treturn";
  b.Add("b@ckl\tbcf " + scl_lat);
  if (!INTERNAL_BUS) b.Add("\tbcf " + scl_tris);
  b.Add(done);
  b.Add("b@ckh\tbsf " + (BUS_SCL || INTERNAL_BUS ? scl_lat : scl_tris));
  if (BUS_SCL) b.Add("\tbcf " + scl_tris);
  b.Add(done);
  b.Add("b@dah\tbsf " + (INTERNAL_BUS ? sda_lat : sda_tris));
  b.Add(done);
  b.Add("b@dal\tbcf " + sda_lat);
  if (!INTERNAL_BUS) b.Add("\tbcf " + sda_tris);
  b.Add(done);
}

void BusIn(LibraryBuild& b) {
  b.AddAll({"busin2\tbsf {BPF},4", "\tbra bsi@1", "busin\tbcf {BPF},4", "bsi@1\tbtfsc {BPF},5", "\tbra bsi@2",
            "\tbsf {BPF},5", "\tcall i2c@start", "\tbtfsc STATUS,0", "\tgoto bus@stp", "bsi@2\tbcf {BPF},2",
            "bus@ina movlw 8", "\tmovwf {PP1H}", "bsi@lp\tcall b@gb", "\trlcf {PP1},f", "\tdecfsz {PP1H},f",
            "\tbra bsi@lp", "\tbtfsc {BPF},2", "\tbra bsi@4", "\tbtfsc {BPF},4", "\tbra bsi@3",
            "bus@ack call b@dal", "bsi@3\tcall b@ckh", "\tcall b@ckl", "\tbtfsc {BPF},4", "\tcall bus@stp",
            "\tcall b@dah", "bsi@4\tbcf STATUS,0", "\tmovf {PP1},w", "\tgoto i2c@fin"});
}

// ---------------------------------------------------------------------------
// Hardware I2C through the MSSP module (its registers lie in the access bank).

void AddPoll(LibraryBuild& b, const std::string& label, const std::string& test) {
  b.Add(label + "\t" + std::string(WATCHDOG ? "clrwdt" : "nop"));
  b.Add("\t" + test);
  b.Add("\tbra " + label);
}

void HbusIn(LibraryBuild& b) {
  b.AddAll({"hbusin2 bsf {BPF},4", "\tbra hbi@1", "hbusin\tbcf {BPF},4", "hbi@1\tbtfsc {BPF},5", "\tbra hbi@2",
            "\tbsf {BPF},5", "\tcall hbus@rst", "\tbtfsc STATUS,0", "\tgoto hbus@stp", "hbi@2\tbcf {BPF},2",
            "hbus@ina bsf SSPCON2,RCEN"});
  AddPoll(b, "hbi@w1", "btfsc SSPCON2,RCEN");
  AddPoll(b, "hbi@w2", "btfss SSPSTAT,BF");
  b.AddAll({"\tmovf SSPBUF,w", "\tbtfsc {BPF},2", "\tbra hi2c@ex", "\tbtfsc {BPF},4", "\tbra hbi@3",
            "hbus@ack bsf SSPCON2,ACKEN"});
  AddPoll(b, "hbi@w3", "btfsc SSPCON2,ACKEN");
  b.AddAll({"hbi@3\tbtfsc {BPF},4", "\tcall hbus@stp", "hi2c@ex bcf STATUS,0", "\tmovwf {PP1}",
            "\tgoto hi2c@fin"});
}

void HbusOut(LibraryBuild& b) {
  b.AddAll({"hbusout2 bsf {BPF},4", "\tbra hbo@1", "hbusout bcf {BPF},4", "hbo@1\tbtfsc {BPF},6", "\tbra hbo@2",
            "\tandlw 254", "\tmovwf {GPR}", "\tbsf {BPF},6", "\tbcf STATUS,0", "\tbra hi2c@fin",
            "hbo@2\tbtfsc {BPF},7", "\tbra hbo@3", "\tmovwf {PP3}", "\tbsf {BPF},7", "\tcall hbus@st",
            "\tbtfsc STATUS,0", "\tbra hbus@stp", "\tmovf {PP3},w", "hbo@3\tcall hbus@wrc", "\tbtfsc STATUS,0",
            "\tbra hbus@stp", "\tbtfss {BPF},4", "\tbra hi2c@fin", "hbus@stp bsf SSPCON2,PEN"});
  AddPoll(b, "hbo@w1", "btfsc SSPCON2,PEN");
  b.AddAll({"\tbcf {BPF},6", "\tbcf {BPF},7", "\tbcf {BPF},5", "\tbcf {BPF},2", "hi2c@fin bsf {PP4},0",
            "\tbtfss STATUS,0", "\tbcf {PP4},0", "\tgoto i@nt", "hbus@rst call hbus@restrt", "\tbra hbo@4",
            "hbus@st call hbus@strt", "hbo@4\tmovf {GPR},w", "\tbtfsc {BPF},5", "\tiorlw 1",
            "hbus@wrc movwf SSPBUF"});
  AddPoll(b, "hbo@w2", "btfsc SSPSTAT,R_W");
  // Up to 256 polls for the acknowledge; carry set when none came.
  b.AddAll({"\tclrf {PP1}", "hbus@lp1 bcf STATUS,0", "\tbtfss SSPCON2,ACKSTAT", "\tgoto i@nt", "{WDT}",
            "\tdecfsz {PP1},f", "\tbra hbus@lp1", "\tbsf STATUS,0", "\treturn"});
}

void HbusStart(LibraryBuild& b) {
  b.AddAll({"hbus@strt bsf TRISC,3", "\tbsf TRISC,4", "\tbsf SSPCON2,SEN"});
  AddPoll(b, "hbs@w", "btfsc SSPCON2,SEN");
  b.Add("\tgoto i@nt");
}

void HbusRestart(LibraryBuild& b) {
  b.Add("hbus@restrt bsf SSPCON2,RSEN");
  AddPoll(b, "hbr@w", "btfsc SSPCON2,RSEN");
  b.Add("\tgoto i@nt");
}

// ---------------------------------------------------------------------------
// SHIFTIN and SHIFTOUT: GEN the data pin, GEN2 the clock, GPR the mode.

// The clock to its idle level (GPR bit 2) as an output.
void ClockIdle(LibraryBuild& b) {
  PointAtPin(b, "GEN2", true);
  b.AddAll({"\tmovf {GEN2H},w", "\tbtfsc {GPR},2", "\tiorwf INDF0,f", "\tcomf {GEN2H},w", "\tbtfss {GPR},2",
            "\tandwf INDF0,f", "\tandwf INDF1,f"});
}

void ShiftIn(LibraryBuild& b) {
  b.AddAll({"sh@in8\tmovlw 8", "sh@in\tmovwf {PP3}", "\tmovwf {PP3H}"});
  ClockIdle(b);
  PointAtPin(b, "GEN", false);
  b.AddAll({"\tmovf {GENH},w", "\tiorwf INDF1,f", "\tclrf {PP0}", "\tclrf {PP0H}", "shi@lp\tbtfsc {GPR},1",
            "\tcall b@sht", "\tmovff {GEN},FSR0L", "\tmovff {GENL},FSR0H", "\tmovf INDF0,w", "\tandwf {GENH},w",
            "\taddlw 255", "\trlcf {PP0},f", "\trlcf {PP0H},f", "\tbtfss {GPR},1", "\tcall b@sht",
            "\tdecfsz {PP3},f", "\tbra shi@lp", "\tmovf {PP3H},w", "\tbtfsc {GPR},0", "\tcall sh@rev",
            "\tmovf {PP0},w", "\tgoto i@nt"});
}

void ShiftOut(LibraryBuild& b) {
  b.AddAll({"sh@ot8\tmovlw 8", "sh@ot\tmovwf {PP3}", "\tbtfsc {GPR},0", "\tcall sh@rev"});
  ClockIdle(b);
  PointAtPin(b, "GEN", true);
  b.AddAll({"\tcomf {GENH},w", "\tandwf INDF1,f", "sho@lp\tmovlw 9", "\taddwf {GEN},w", "\tmovwf FSR0L",
            "\tmovff {GENL},FSR0H", "\trrcf {PP0H},f", "\trrcf {PP0},f", "\tmovf {GENH},w", "\tiorwf INDF0,w",
            "\tbtfss STATUS,0", "\txorwf {GENH},w", "\tmovwf INDF0", "\tcall b@sht", "\tdecfsz {PP3},f",
            "\tbra sho@lp", "\tgoto i@nt"});
}

// The clock pulse, and the reversal of the W low bits of PP0:PP0H that
// both shift routines use for their other bit order.
void ShiftClock(LibraryBuild& b) {
  b.AddAll({"b@sht\tmovlw 9", "\taddwf {GEN2},w", "\tmovwf FSR0L", "\tmovff {GEN2L},FSR0H", "\tmovf {GEN2H},w",
            "\txorwf INDF0,f"});
  if (SHIFT_DELAYUS >= 1) {
    b.Add("\tmovlw " + Num(SHIFT_DELAYUS >> 8));
    b.AddFilled("\tmovwf {PP0H}");
    b.Add("\tmovlw " + Num(SHIFT_DELAYUS & 255));
    b.AddAll({"\tcall dlus@w", "\tmovf {GEN2H},w"});
  } else {
    b.AddFilled("{WDT}");
    Wait(b, 1);
    b.AddFilled("\tmovf {GEN2H},w");
  }
  b.AddAll({"\txorwf INDF0,f", "\treturn", "sh@rev\tmovwf {PP1H}", "\tclrf {PP1}", "\tmovff {PP1H},PRODL",
            "\tclrf {PP1H}", "shr@lp\trrcf {PP0H},f", "\trrcf {PP0},f", "\trlcf {PP1},f", "\trlcf {PP1H},f",
            "\tdecfsz PRODL,f", "\tbra shr@lp", "\tmovff {PP1},{PP0}", "\tmovff {PP1H},{PP0H}", "\treturn"});
}

// ---------------------------------------------------------------------------
// SOUND: passes of 50 us (38 cycles and a wait of the rest); a note n
// toggles the pin every 128 - n passes; 240 passes a unit of the duration.
// The random step (the RANDOM routine's, on the seed in PP0:PP0H) is
// written in place, so the pass keeps its length.

void Sound(LibraryBuild& b) {
  b.AddAll({"noise\tmovwf {PP1H}"});
  PointAtPin(b, "GEN", true);
  b.AddAll({"\tcomf {GENH},w", "\tandwf INDF1,f", "\ttstfsz {PP1H}", "\tbra nse@1", "\tgoto i@nt",
            "nse@1\tmovlw 240", "\tmovwf {PP2H}", "n@lp\tmovf {PP1},w", "\tiorlw 128", "\tmovwf {PP2}",
            "n@lp1\tmovlw 240", "\tdecf {PP2H},f", "\tbtfsc STATUS,2", "\tmovwf {PP2H}", "\tbtfsc STATUS,2",
            "\tdecf {PP1H},f", "\tbtfsc STATUS,2", "\treturn"});
  int wait = SoundPassCycles() - 38;
  while (wait >= 3) {
    // 3 cycles a count, the load included.
    const int count = std::min(wait / 3, 255);
    b.Add("\tmovlw " + Num(count));
    b.AddAll({"\tdecfsz WREG,f", "\tbra $ - 2"});
    wait -= 3 * count;
  }
  AddLines(b, Pad(wait));
  b.AddAll({"\tmovf {PP0H},w", "\tiorwf {PP0},w", "\tbtfsc STATUS,2", "\tincf {PP0},f", "\tmovlw 128",
            "\tbtfsc {PP0},4", "\txorwf {PP0H},f", "\tbtfsc {PP0},2", "\txorwf {PP0H},f", "\tbtfsc {PP0},1",
            "\txorwf {PP0H},f", "\trlcf {PP0H},w", "\trlcf {PP0},f", "\trlcf {PP0H},f", "\tclrf WREG",
            "\tbtfsc {PP0},0", "\tmovf {GENH},w", "\tbtfss {PP1},7", "\tmovf {GENH},w", "\ttstfsz {PP1}",
            "\tbra $ + 4", "\tclrf WREG", "\tincfsz {PP2},f", "\tbra nse@2", "\txorwf INDF0,f", "\tbra n@lp",
            "nse@2\tbra $ + 2", "{WDT}", "\tbra n@lp1"});
}

// ---------------------------------------------------------------------------
// FREQOUT: the 14-bit tone generator in passes of exactly 76 cycles, so its
// frequency scaling (AddToneScaling) and millisecond fraction
// (ToneMillisecondStep) hold unchanged.

void AddTimesFive(LibraryBuild& b, const std::string& low, const std::string& high) {
  b.AddAll({"\tmovf {" + high + "},w", "\tmovwf {PP0}", "\tmovf {" + low + "},w", "\tbcf STATUS,0",
            "\trlcf {" + low + "},f", "\trlcf {" + high + "},f", "\trlcf {" + low + "},f", "\trlcf {" + high + "},f",
            "\taddwf {" + low + "},f", "\tmovf {PP0},w", "\taddwfc {" + high + "},f"});
}

// 128 + 127 x sine for each phase byte (the 14-bit sine table's values),
// aligned on 256 bytes so the phase is the table pointer's low byte.
const std::vector<std::string>& ToneTable() {
  static const std::vector<std::string> lines = {
    "\tdb 128,131,134,137,140,144,147,150,153,156,159,162,165,168,171,174",
    "\tdb 177,179,182,185,188,191,193,196,199,201,204,206,209,211,213,216",
    "\tdb 218,220,222,224,226,228,230,232,234,235,237,239,240,241,243,244",
    "\tdb 245,246,248,249,250,250,251,252,253,253,254,254,254,255,255,255",
    "\tdb 255,255,255,255,254,254,254,253,253,252,251,250,250,249,248,246",
    "\tdb 245,244,243,241,240,239,237,235,234,232,230,228,226,224,222,220",
    "\tdb 218,216,213,211,209,206,204,201,199,196,193,191,188,185,182,179",
    "\tdb 177,174,171,168,165,162,159,156,153,150,147,144,140,137,134,131",
    "\tdb 128,125,122,119,116,112,109,106,103,100,97,94,91,88,85,82",
    "\tdb 79,77,74,71,68,65,63,60,57,55,52,50,47,45,43,40",
    "\tdb 38,36,34,32,30,28,26,24,22,21,19,17,16,15,13,12",
    "\tdb 11,10,8,7,6,6,5,4,3,3,2,2,2,1,1,1",
    "\tdb 1,1,1,1,2,2,2,3,3,4,5,6,6,7,8,10",
    "\tdb 11,12,13,15,16,17,19,21,22,24,26,28,30,32,34,36",
    "\tdb 38,40,43,45,47,50,52,55,57,60,63,65,68,71,74,77",
    "\tdb 79,82,85,88,91,94,97,100,103,106,109,112,116,119,122,125"};
  return lines;
}

void FreqOut(LibraryBuild& b) {
  const int64_t step = ToneMillisecondStep();
  if (LibraryRequestFlags.fr_out1) b.AddAll({"fr@out1 clrf {PP7}", "\tclrf {PP7H}", "\tbra fr@outc"});
  if (!AddToneScaling(b, true)) {
    b.AddAll({"fr@out\tmovwf {PP2}", "fr@outc movf {PP2H},w", "\tsubwf {PP2},f", "\tbtfss STATUS,0",
              "\tdecf {PP2H},f", "\tmovf {PP7H},w", "\tsubwf {PP7},f", "\tbtfss STATUS,0", "\tdecf {PP7H},f"});
  }
  if (XTAL == 10) {
    b.AddAll({"\tbcf STATUS,0", "\trlcf {PP2},f", "\trlcf {PP2H},f", "\trlcf {PP7},f", "\trlcf {PP7H},f"});
  } else if (XTAL == 4) {
    AddTimesFive(b, "PP2", "PP2H");
    AddTimesFive(b, "PP7", "PP7H");
  }
  b.AddAll({"\tcomf {GEN2},w", "\tmovwf {PP1}", "\tcomf {GEN2H},w", "\tmovwf {PP1H}", "\tincf {PP1},f",
            "\tbtfsc STATUS,2", "\tincf {PP1H},f", "\tclrf {PP3}", "\tclrf {PP4H}", "\tclrf {PP5}", "\tclrf {PP5H}",
            "\tclrf {PP6}", "\tclrf {PP6H}", "\tclrf {PP4}", "\tmovlw high fr@tbl", "\tmovwf TBLPTRH",
            "\tmovlw upper fr@tbl", "\tmovwf TBLPTRU"});
  PointAtPin(b, "GEN", true);
  // A pass: 37 cycles of work and 39 of filler. The millisecond fraction
  // in PP4H:PP3 carries once a millisecond into the negated duration,
  // which carries out when the duration has passed.
  b.AddAll({"\tcomf {GENH},w", "\tandwf INDF1,f", "fr@lp", "{WDT}"});
  AddLines(b, Pad(39));
  b.AddAll({"\tmovf {PP2},w", "\taddwf {PP5},f", "\tmovf {PP2H},w", "\taddwfc {PP5H},f", "\tmovf {PP7},w",
            "\taddwf {PP6},f", "\tmovf {PP7H},w", "\taddwfc {PP6H},f", "\tmovff {PP5H},TBLPTRL", "\ttblrd*",
            "\tmovf TABLAT,w", "\tmovwf {PP0H}", "\tmovff {PP6H},TBLPTRL", "\ttblrd*", "\tmovf TABLAT,w",
            "\taddwf {PP0H},f", "\trrcf {PP0H},w", "\taddwf {PP4},f", "\tmovf {GENH},w", "\tiorwf INDF0,w",
            "\tbtfss STATUS,0", "\txorwf {GENH},w", "\tmovwf INDF0"});
  b.Add("\tmovlw " + Num(step & 255));
  b.AddFilled("\taddwf {PP3},f");
  b.Add("\tmovlw " + Num(step >> 8));
  b.AddAll({"\taddwfc {PP4H},f", "\tmovlw 0", "\taddwfc {PP1},f", "\taddwfc {PP1H},f", "\tbnc fr@lp",
            "\tgoto i@nt", "\tif (($ & 255) != 0)", "\torg (($ + 255) & 16776960)", "\tendif", "fr@tbl"});
  AddLines(b, ToneTable());
}

// DTMF: the key's two tones from packed indexes into the frequency table,
// both read from program memory; then the pause.
void Dtmf(LibraryBuild& b) {
  b.AddAll({"dtmf@o\tandlw 15", "\taddlw low dtf@tbl", "\tmovwf TBLPTRL", "\tmovlw high dtf@tbl",
            "\tbtfsc STATUS,0", "\taddlw 1", "\tmovwf TBLPTRH", "\tclrf TBLPTRU", "\ttblrd*", "\tmovf TABLAT,w",
            "\tmovwf {PP0}", "\tandlw 15", "\tcall dtf@rd", "\tmovwf {PP7}", "\tmovff PRODH,{PP7H}",
            "\tswapf {PP0},w", "\tandlw 15", "\tcall dtf@rd", "\tmovwf {PP2}", "\tmovff PRODH,{PP2H}",
            "\tcall fr@outc", "\tmovff {GEN4H},{PP1H}", "\tmovf {GEN4},w", "\tgoto dly@w",
            // W := the low byte, PRODH := the high byte of the frequency at W.
            "dtf@rd\taddlw low dtf@rtb", "\tmovwf TBLPTRL", "\tmovlw high dtf@rtb", "\tbtfsc STATUS,0",
            "\taddlw 1", "\tmovwf TBLPTRH", "\tclrf TBLPTRU", "\ttblrd*+", "\tmovff TABLAT,PRODH", "\ttblrd*",
            "\tmovf TABLAT,w", "\treturn", "dtf@tbl db 166,128,160,192,130,162,194,132,164,196,134,198,224,226,228,230",
            "dtf@rtb db 2,185,3,2,3,84,3,173,4,185,5,56,5,197,6,97"});
}

}  // namespace

void AddSerialBodies18(RoutineBodies& bodies, SpecialBodies& s) {
  // The raw reads and writes of both buses only set state bits and go on
  // at a label: the 14-bit text serves unchanged.
  RoutineBodies bodies14;
  AddDeviceBodies(bodies14);
  for (const char* name : {"businb", "busoutb", "hbusinb", "hbusoutb"}) bodies[name] = bodies14[name];
  s["ow@out"] = OneWireOut;
  s["ow@in"] = OneWireIn;
  s["ow@rst1"] = OneWireResetAfter;
  s["ow@rst2"] = OneWireResetBefore;
  s["ow@rst"] = OneWireReset;
  s["srin@sd"] = BitDelays;
  s["srin@s"] = ReceiveCharacter;
  s["serin"] = Serin;
  s["srin@t"] = SerinTimed;
  s["srin@f"] = SerinFlowPlain;
  s["srin@ft"] = SerinFlowTimed;
  s["sro@x"] = SendCharacter;
  s["sro@gf"] = FlowRead;
  s["sro@t"] = SeroutTimed;
  s["sro@f"] = SeroutFlow;
  s["serout"] = Serout;
  s["rsin2"] = RsinTimed;
  s["rsin"] = Rsin;
  s["rsin@st"] = RsinCharacter;
  s["sr@dly"] = BitDelay;
  s["hrsin2"] = HserialInTimed;
  s["hrsin"] = HserialIn;
  s["h@rsin"] = HserialReceiveTail;
  s["busout2"] = BusOut;
  s["busin2"] = BusIn;
  s["hbusin2"] = HbusIn;
  s["hbusout2"] = HbusOut;
  s["hbus@strt"] = HbusStart;
  s["hbus@restrt"] = HbusRestart;
  s["sh@in8"] = ShiftIn;
  s["sh@ot8"] = ShiftOut;
  s["b@sht"] = ShiftClock;
  s["noise"] = Sound;
  s["fr@out"] = FreqOut;
  s["dtmf@o"] = Dtmf;
}
