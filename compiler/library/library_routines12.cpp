// The run-time routine section of the 12-bit library file: every routine the
// program asked for, once each, in one fixed order. A "call" on this core
// reaches only the first 256 words of a page, so the routines stand right
// after the reset vector, and the hardware stack has two levels: a routine
// calls at most one other, which returns through i@nt ("retlw 0").
#include <algorithm>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text12.h"

namespace {

using F = LibraryRequestFlagSet;
using Flag = uint8_t F::*;

struct RoutineRow {
  const char* name;
  Flag flag;
  std::vector<Flag> requests;
  // Line templates ({NAME} a register or work variable, {WDT} the watchdog
  // line); a row whose text depends on the device has a writer instead.
  std::vector<const char*> body;
  void (*special)(LibraryBuild&) = nullptr;
  // Rows written by a mark of the writer rather than a request flag.
  bool (*when)() = nullptr;
};

// The bus macros are written for any I2C routine, the sleep instruction
// after NAP or SLEEP, the clock pulse after either shift routine.
bool BusMacrosMark() {
  const F& f = LibraryRequestFlags;
  return f.businb || f.busin2 || f.busoutb || f.busout2 || f.bus_strt;
}
bool SleepMark() { return LibraryRequestFlags.sn_ze || LibraryRequestFlags.dl_s; }
bool ClockMark() { return LibraryRequestFlags.sh_in8 || LibraryRequestFlags.sh_ot8; }

bool IsRequested(const RoutineRow& row) {
  if (row.when != nullptr) return row.when();
  // The 8 x 8 multiply shares its label with the 16 x 16 one, which the
  // program's own multiplications need.
  if (row.flag == &F::MULTIPLY8) return LibraryRequestFlags.MULTIPLY8 != 0 && LibraryRequestFlags.m_py == 0;
  return LibraryRequestFlags.*(row.flag) != 0;
}

// The microsecond delay, one version per crystal: the first subtraction F
// and the step S of the inner loop as the values added (256 - F, 256 - S),
// where the step is loaded, the inner loop's filler and the tail that
// trims the leftover low bits.
struct MicrosecondVersion {
  int xtal;
  int first;
  int step;
  bool step_in_loop;
  const char* filler;  // the inner loop's extra line, or nullptr
  std::vector<const char*> tail;
};

const std::vector<MicrosecondVersion>& MicrosecondVersions() {
  static const std::vector<MicrosecondVersion> versions = {
      {4, 231, 252, false, nullptr,
       {"\tbtfsc {PP0},0", "\tgoto $ + 1", "\tbtfss {PP0},1", "\tgoto $ + 3", "{WDT}", "\tgoto $ + 1"}},
      {8, 244, 254, false, nullptr, {"\tbtfsc {PP0},0", "\tgoto $ + 1", "\tbtfsc {PP0},0", "\tgoto $ + 1"}},
      {10, 246, 254, true, "{WDT}", {"\tbtfsc {PP0},0", "\tgoto $ + 1", "\tbtfsc {PP0},0", "\tgoto $ + 1"}},
      {12, 247, 254, true, "\tgoto $ + 1",
       {"\tgoto $ + 1", "\tbtfss {PP0},0", "\tgoto $ + 3", "\tgoto $ + 1", "\tgoto $ + 1"}},
      {16, 251, 255, false, nullptr, {}},
      {20, 252, 255, true, "{WDT}", {}},
  };
  return versions;
}

void WriteMicrosecondDelay(LibraryBuild& b) {
  for (const MicrosecondVersion& v : MicrosecondVersions()) {
    if (v.xtal != XTAL) continue;
    const std::string step = "\tmovlw " + Num(v.step);
    b.AddAll({"dl@us\tclrf {PP0H}", "dlus@w\tmovwf {PP0}"});
    b.Add("\tmovlw " + Num(v.first));
    b.AddAll({"\taddwf {PP0},f", "\tcomf {PP0H},f"});
    if (!v.step_in_loop) b.Add(step);
    b.Add("\tskpc");
    // A count whose low byte is below the first subtraction borrowed it from
    // the high byte. Where W already holds the step, it enters at the step
    // added once more, which pays for the jump and the outer pass it runs
    // without an inner loop (past that step, such a count lasted five cycles
    // longer); where the step is loaded in the loop, W holds the first
    // subtraction here and the jump goes past it.
    b.Add(v.step_in_loop ? "\tgoto $ + 7" : "\tgoto $ + 4");
    if (v.step_in_loop) b.Add(step);
    if (v.filler != nullptr) b.AddFilled(v.filler);
    b.AddAll({"\taddwf {PP0},f", "\tskpnc", v.filler != nullptr ? "\tgoto $ - 3" : "\tgoto $ - 2",
              "\taddwf {PP0},f", "{WDT}", "\tincfsz {PP0H},f"});
    b.Add(v.step_in_loop ? "\tgoto $ - 8" : "\tgoto $ - 6");
    for (const char* line : v.tail) b.AddFilled(line);
    b.Add("\tretlw 0");
  }
}

// The pin number: 0-7 the bits of PORTB (the GPIO port of a one-port
// device), 8-15 the bits of PORTA where the device has one.
void WritePinNumber(LibraryBuild& b) {
  b.AddAll({"c@pin\tmovwf {PP4}", "\tmovlw PORTB"});
  if (HasPortA12()) b.AddAll({"\tbtfsc {PP4},3", "\tmovlw PORTA"});
  b.AddFilled("\tmovwf {FSR}");
}

// The TRIS shadow of the port FSR points at, changed by `op` with the mask
// in W and copied into the port's TRIS register. PORTA (5) has FSR bit 1
// clear, PORTB (6) bit 0 clear. o@bi stands right before i@nt, so its last
// port's code falls into it.
void WriteDirection(LibraryBuild& b, const char* label, const char* op, const std::string& prefix,
                    bool falls_into_exit) {
  const bool port_a = HasPortA12();
  const bool port_c = HasPortC12();
  b.Add(label);
  if (port_a) {
    b.AddFilled("\tbtfss {FSR},1");
    b.Add("\tgoto " + prefix + "a");
  }
  if (port_c) {
    b.AddFilled("\tbtfss {FSR},0");
    b.Add("\tgoto " + prefix + "b");
  }
  auto port_code = [&](const char* tris, const char* port, bool last) {
    b.Add("\t" + std::string(op) + " " + Num(b.Address(tris)) + ",f");
    b.Add("\tmovfw " + Num(b.Address(tris)));
    b.Add("\ttris " + Num(b.Address(port)));
    if (!last || !falls_into_exit) b.Add("\tgoto i@nt");
  };
  if (port_c) port_code("TRISC", "PORTC", false);
  b.Add(prefix + "b");
  port_code("TRISB", "PORTB", !port_a);
  if (port_a) {
    b.Add(prefix + "a");
    port_code("TRISA", "PORTA", true);
  }
}

void WriteMakeInput(LibraryBuild& b) { WriteDirection(b, "i@bi", "iorwf", "in@", false); }
void WriteMakeOutput(LibraryBuild& b) { WriteDirection(b, "o@bi", "andwf", "out@", true); }

// A LOOKUPL or LOOKDOWNL entry: tag 0 a constant already in PP0:PP0H;
// else PP0 holds a variable's address: a byte, a word (tag bit 1; PP0H
// then holds the address of its high byte, which a bank gap may part from
// the low one) or a bit (tag bit 7, bit number in bits 0-2). LOOKDOWNL
// keeps its search value in PP1:PP1H and its position in PP2:PP2H across
// the call. On devices with more banks FSR is cleared after each read so
// that bank 0 is selected again.
void WriteLookupEntry(LibraryBuild& b) {
  const bool banked = DeviceInfo.RamBanks > 1;
  auto read = [&] {
    b.AddFilled("\tmovfw {INDF}");
    if (banked) b.AddFilled("\tclrf {FSR}");
  };
  b.AddAll({"l@kl\tiorlw 0", "\tskpnz", "\tgoto i@nt", "\tmovwf {PP4}", "\tbtfsc {PP4},7", "\tgoto l@klb",
            "\tmovfw {PP0}", "\tmovwf {FSR}"});
  read();
  b.AddAll({"\tmovwf {PP0}", "\tmovfw {PP0H}", "\tclrf {PP0H}", "\tbtfss {PP4},1", "\tgoto i@nt", "\tmovwf {FSR}"});
  read();
  b.AddAll({"\tmovwf {PP0H}", "\tgoto i@nt", "l@klb\tcall c@bt", "\tmovwf {PP4}", "\tmovfw {PP0}", "\tclrf {PP0}",
            "\tclrf {PP0H}", "\tmovwf {FSR}"});
  read();
  b.AddAll({"\tandwf {PP4},w", "\tskpz", "\tincf {PP0},f", "\tgoto i@nt"});
}

// An array that spans banks: the element's linear address skips the
// shared lower half of each further bank (16 bytes at 32, 64 and 96).
void WriteFindAddress(LibraryBuild& b) {
  b.AddAll({"find@address", "\taddwf {PP4},f"});
  for (int boundary = 32; boundary < 32 * DeviceInfo.RamBanks && boundary <= 96; boundary += 32) {
    b.Add("\tmovlw " + Num(boundary));
    b.AddAll({"\tsubwf {PP4},w", "\tbtfss {STATUS},0", "\tgoto $ + 3", "\tmovlw 16", "\taddwf {PP4},f"});
  }
  b.AddAll({"\tmovfw {PP4}", "\tmovwf {FSR}", "\tretlw 0"});
}

// INKEY: columns on bits 0-3 driven low one at a time, rows read on bits
// 4-7; PP0 counts the keys passed, 16 when none is down.
void WriteKeypad(LibraryBuild& b) {
  const std::string& port = KEYPAD_PORT;
  b.Add("inkey \ttris_num_byte 240," + port);
  b.AddAll({"\tclrf {PP0}", "\tmovlw 00001110b", "\tcall Scan@row", "\tskpnc", "\tgoto $ + 11",
            "\tmovlw 00001101b", "\tcall Scan@row", "\tskpnc", "\tgoto $ + 7", "\tmovlw 00001011b",
            "\tcall Scan@row", "\tskpnc", "\tgoto $ + 3", "\tmovlw 00000111b", "\tcall Scan@row",
            "\tgoto i@nt", "Scan@row", "{WDT}", "\tsetc"});
  b.Add("\tmovwf " + port);
  for (int row = 4; row <= 7; ++row) {
    b.Add("\tbtfss " + port + "," + Num(row));
    b.AddAll({"\tretlw 0", "\tincf {PP0},f"});
  }
  b.AddAll({"\tclrc", "\tretlw 0"});
}

// BUTTON on a pin at GEN/GENH with the workspace in W: PP3 bit 0 the down
// level, PP2 the delay and PP2H the rate in calls, PP3H bit 0 the action.
// The debounce wait counts its milliseconds here: through dl@ms it would
// take a third level of the two-level hardware stack.
void WriteButton12(LibraryBuild& b) {
  const bool debounce = (BUTTON_DELAY & 255) != 0;
  const int wait = debounce ? 8 : 0;  // the lines of the wait
  b.AddAll({"but@n\tmovwf {PP0}", "\tmovfw {GEN}", "\tmovwf {FSR}", "\tmovfw {GENH}", "\tcall i@bi",
            "\tmovfw {GENH}", "\tandwf {INDF},w", "\tbtfss {PP3},0", "\txorwf {GENH},w", "\tbtfsc {STATUS},2"});
  b.Add("\tgoto $ + " + Num(18 + wait));  // up
  b.AddAll({"\tmovfw {PP0}", "\tbtfss {STATUS},2"});
  b.Add("\tgoto $ + " + Num(7 + wait));  // held
  b.AddAll({"\tmovlw 255", "\taddwf {PP2},w", "\tbtfss {STATUS},0"});
  b.Add("\tgoto $ + " + Num(12 + wait));  // first press, delay 0: W = 255
  if (debounce) {
    b.AddAll({"\tmovlw {BUTTON_DELAY}", "\tmovwf {PP1}", "\tmovlw {MSLOOP_H}", "\tmovwf {PP0H}", "\tmovlw {MSLOOP_L}",
              "\tcall dlus@w", "\tdecfsz {PP1},f", "\tgoto $ - 5"});
  }
  b.AddAll({"\tmovfw {PP2}", "\tgoto $ + 10", "\tincf {PP0},w", "\tmovlw 255", "\tbtfsc {STATUS},2", "\tgoto $ + 5",
            "\tdecfsz {PP0},w", "\tgoto $ + 3", "\tmovfw {PP2H}", "\tgoto $ + 2", "\tcomf {PP3H},f", "\trrf {PP3H},f",
            "\tmovwf {PP0}", "\tgoto i@nt"});
}

// The clock's active level lasts longer at higher crystal frequencies.
void WriteClockPulse(LibraryBuild& b) {
  b.AddAll({"s@tg\tmovfw {PP2}", "\tmovwf {FSR}", "\tmovfw {PP2H}", "\txorwf {INDF},f", "{WDT}"});
  for (int above : {4, 8, 12, 16}) {
    if (XTAL > above) b.Add("\tgoto $ + 1");
  }
  b.AddAll({"\txorwf {INDF},f", "\tretlw 0"});
}

// SOUND: one note for W x 240 passes of 50 microseconds. A tone (note
// 1-127) toggles the pin every 128 - note passes, noise (128-255) at
// random, note 0 not at all. Every branch of a pass takes the same 47
// cycles; a wait counted down in PP3 makes up the rest of the 50 us.
void WriteSound12(LibraryBuild& b) {
  b.AddAll({"noise\tmovwf {PP1H}", "\tmovfw {GEN}", "\tmovwf {FSR}", "\tcomf {GENH},w", "\tcall o@bi",
            "\tmovf {PP1H},f", "\tskpnz", "\tgoto i@nt", "\tmovlw 240", "\tmovwf {PP2H}", "\tmovfw {PP1}",
            "\tiorlw 128", "\tmovwf {PP2}", "\tmovlw 240", "\tdecf {PP2H},f", "\tskpnz", "\tmovwf {PP2H}",
            "\tskpnz", "\tdecf {PP1H},f", "\tskpnz", "\tgoto i@nt"});
  int wait = SoundPassCycles() - 47;
  int words = 0;
  while (wait >= 4) {
    // 3 cycles a count, 1 more for the load.
    const int count = std::min((wait - 1) / 3, 255);
    b.Add("\tmovlw " + Num(count));
    b.AddAll({"\tmovwf {PP3}", "\tdecfsz {PP3},f", "\tgoto $ - 1"});
    wait -= 3 * count + 1;
    words += 4;
  }
  for (; wait >= 2; wait -= 2, ++words) b.Add("\tgoto $ + 1");
  if (wait == 1) b.Add("\tnop"), ++words;
  // Both jumps go back over the wait: to the period reload and to the pass.
  const std::string back = "\tgoto $ - " + Num(23 + words);
  b.AddAll({"\tcall rndm", "\tclrw", "\tbtfsc {PP0},0", "\tmovfw {GENH}", "\tbtfss {PP1},7", "\tmovfw {GENH}",
            "\tmovf {PP1},f", "\tskpnz", "\tclrw", "\tincfsz {PP2},f", "\tgoto $ + 3", "\txorwf {INDF},f"});
  b.Add(back);
  b.AddAll({"\tgoto $ + 1", "{WDT}"});
  b.Add(back);
}

// MAX falls into the shared tail unless the MIN entries stand between.
void WriteMaximum(LibraryBuild& b) {
  b.AddFilled("ma@x\tcall t@lt");
  const F& flags = LibraryRequestFlags;
  if (flags.min_b || flags.min_w || flags.mi_n) b.Add("\tgoto max@min");
}

// The fixed order of the file.
const std::vector<RoutineRow>& Catalogue12() {
  static const std::vector<RoutineRow> rows = {
      // Sine of a byte angle (256 to the circle) through a quarter-wave
      // table; the cosine adds a quarter turn and falls into it.
      {"cos", &F::cos, {&F::sin}, {"cos\tmovwf {PP0}", "cos@a\tmovlw 64", "\taddwf {PP0},w"}},
      {"sin", &F::sin, {},
       {"sin\tmovwf {PP0}", "sin@a\tmovlw 128", "\tmovwf {PP0H}", "\tmovfw {PP0}", "\tandlw 127",
        "\tbtfsc {PP0},6", "\tsubwf {PP0H},W", "\tcall si@g", "\tclrf {PP0H}", "\tbtfsc {PP0},7",
        "\tsubwf {PP0H},W", "\tmovwf {PP0}", "\tretlw 0", "si@g\tclrf {STATUS}", "\taddwf {PCL},f",
        "\tdt 0,3,6,9,12,16,19,22,25,28,31", "\tdt 34,37,40,43,46,49,51,54,57,60",
        "\tdt 63,65,68,71,73,76,78,81,83,85", "\tdt 88,90,92,94,96,98,100,102,104",
        "\tdt 106,107,109,111,112,113,115,116,117", "\tdt 118,120,121,122,122,123,124,125",
        "\tdt 125,126,126,126,127,127,127,127"}},
      // Comparisons: b entries widen byte operands, relation entries load
      // the relation code (1 >, 2 =, 4 <, or their unions) for t@st.
      {"t@eb", &F::t_eb, {&F::t_ew}, {"t@eb clrf {PP0H}"}},
      {"t@ew", &F::t_ew, {&F::t_e}, {"t@ew clrf {PP1H}"}},
      {"t@e", &F::t_e, {&F::t_st}, {"t@e movwf {PP1}", "\tmovlw 2", "\tgoto t@st"}},
      {"t@geb", &F::t_geb, {&F::t_gew}, {"t@geb clrf {PP0H}"}},
      {"t@gew", &F::t_gew, {&F::t_ge}, {"t@gew clrf {PP1H}"}},
      {"t@ge", &F::t_ge, {&F::t_st}, {"t@ge movwf {PP1}", "\tmovlw 3", "\tgoto t@st"}},
      {"t@gtb", &F::t_gtb, {&F::t_gtw}, {"t@gtb clrf {PP0H}"}},
      {"t@gtw", &F::t_gtw, {&F::t_gt}, {"t@gtw clrf {PP1H}"}},
      {"t@gt", &F::t_gt, {&F::t_st}, {"t@gt movwf {PP1}", "\tmovlw 1", "\tgoto t@st"}},
      {"t@leb", &F::t_leb, {&F::t_lew}, {"t@leb clrf {PP0H}"}},
      {"t@lew", &F::t_lew, {&F::t_le}, {"t@lew clrf {PP1H}"}},
      {"t@le", &F::t_le, {&F::t_st}, {"t@le movwf {PP1}", "\tmovlw 6", "\tgoto t@st"}},
      {"t@ltb", &F::t_ltb, {&F::t_ltw}, {"t@ltb clrf {PP0H}"}},
      {"t@ltw", &F::t_ltw, {&F::t_lt}, {"t@ltw clrf {PP1H}"}},
      {"t@lt", &F::t_lt, {&F::t_st}, {"t@lt movwf {PP1}", "\tmovlw 4", "\tgoto t@st"}},
      {"t@neb", &F::t_neb, {&F::t_new}, {"t@neb clrf {PP0H}"}},
      {"t@new", &F::t_new, {&F::t_ne}, {"t@new clrf {PP1H}"}},
      {"t@ne", &F::t_ne, {&F::t_st}, {"t@ne movwf {PP1}", "\tmovlw 5"}},
      {"t@st", &F::t_st, {&F::i_nt},
       {"t@st movwf {PP4}", "\tmovfw {PP1H}", "\tsubwf {PP0H},w", "\tbnz $ + 3", "\tmovfw {PP1}",
        "\tSubwf {PP0},w", "\tmovlw 4", "\tskpnc", "\tmovlw 1", "\tskpnz", "\tmovlw 2", "\tandwf {PP4},w",
        "\tskpz", "\tmovlw 1", "\tgoto i@nt"}},
      {"find@address", &F::find_address, {&F::i_nt}, {}, WriteFindAddress},
      {"inkey", &F::inkey, {&F::i_nt}, {}, WriteKeypad},
      // COUNTER: rising edges of a pin during a time in ms, sampled by a
      // loop of 20 cycles, so the passes are ms x XTAL x 50 / 4, counted
      // down exactly as on the 14-bit core (0 ms runs none).
      {"c@ntn", &F::c_ntn, {&F::c_pin, &F::c_nt}, {"c@ntn\t call c@pin"}},
      {"c@nt", &F::c_nt, {&F::i_nt, &F::m_py, &F::i_bi},
       {"c@nt\tmovwf {GENH}", "\tcall i@bi", "\tmovlw {XTAL_50_4_L}", "\tmovwf {PP3}", "\tmovlw {XTAL_50_4_H}",
        "\tmovwf {PP3H}", "\tcall m@py", "\tclrf {PP1}", "\tclrf {PP1H}", "\tmovfw {PP2}", "\tiorwf {PP2H},w",
        "\tiorwf {PP0},w", "\tbtfsc {STATUS},2", "\tgoto $ + 30", "\tmovfw {PP2}", "\tiorwf {PP2H},w",
        "\tbtfss {STATUS},2", "\tincf {PP0},f", "\tmovf {PP2},f", "\tbtfss {STATUS},2", "\tincf {PP2H},f",
        "\tmovfw {INDF}",
        "\tandwf {GENH},w", "\tmovwf {PP3}", "{WDT}", "\tmovfw {INDF}", "\tandwf {GENH},w", "\tmovwf {PP3H}",
        "\txorwf {PP3},w", "\tandwf {PP3H},w", "\txorwf {GENH},w", "\tbtfsc {STATUS},2", "\tincf {PP1},f",
        "\tbtfsc {STATUS},2", "\tincf {PP1H},f", "\tmovfw {PP3H}", "\tmovwf {PP3}", "\tdecf {PP2},f",
        "\tbtfsc {STATUS},2", "\tdecf {PP2H},f", "\tbtfsc {STATUS},2", "\tdecfsz {PP0},f", "\tgoto $ - 18",
        "\tgoto i@nt"}},
      // The GOSUB return stack: go@sub pushes the call-site number, end@sub
      // pops it and runs down the return stubs to that call site's one.
      {"go@sub", &F::go_sub, {&F::i_nt},
       {"go@sub\tmovwf PP4", "\tmovfw {S@STP}", "\tincf {S@STP},f", "\tmovwf {FSR}", "\tmovfw {PP4}",
        "\tmovwf {INDF}", "\tgoto i@nt"}},
      {"end@sub", &F::end_sub, {},
       {"end@sub\tdecf {S@STP},w", "\tdecf {S@STP},f", "\tmovwf {FSR}", "\tmovfw {INDF}", "\tmovwf {PP4}",
        "\tclrf {FSR}", "\tF@G {STUB1}"}},
      // BUTTON: debounce on the first press, then auto-repeat; the carry
      // tells the caller to jump.
      {"but@n", &F::but_n, {&F::i_nt, &F::dl_us, &F::i_bi}, {}, WriteButton12},
      // The software I2C bus.
      {"bus@ch", nullptr, {}, {}, WriteBusMacros12, BusMacrosMark},
      {"businb", &F::businb, {&F::busin2}, {}, WriteBusInB12},
      {"busin", &F::busin2, {&F::busout2, &F::i_nt}, {}, WriteBusIn12},
      {"busoutb", &F::busoutb, {&F::busout2}, {}, WriteBusOutB12},
      {"bus@strt", &F::bus_strt, {}, {}, WriteBusStart12},
      {"busout", &F::busout2, {&F::i_nt}, {}, WriteBusOut12},
      // RSOUT, its decimal digits, RSIN and the shared bit delay.
      {"r@dec2b", &F::r_dec2b, {&F::r_dec}, {"r@dec2b\tclrf {PP2H}"}},
      {"r@dec", &F::r_dec, {&F::d_vd, &F::rsout}, {}, WriteDecimalOut12},
      {"rsout", &F::rsout, {&F::i_nt, &F::sr_dly, &F::dl_us}, {}, WriteSerialOut12},
      {"rsin2", &F::rsin2, {&F::i_nt, &F::rsin_st}, {}, WriteSerialInTimed12},
      {"rsin", &F::rsin, {&F::i_nt, &F::rsin_st}, {}, WriteSerialIn12},
      {"rsin@st", &F::rsin_st, {&F::sr_dly}, {}, WriteSerialInTail12},
      {"sr@dly", &F::sr_dly, {&F::dl_us}, {}, WriteBitDelay12},
      {"ow@out", &F::ow_out, {&F::i_nt, &F::dl_us, &F::i_bi, &F::b_lo}, {}, WriteOneWireOut12},
      {"ow@in", &F::ow_in, {&F::i_nt, &F::dl_us, &F::i_bi, &F::b_lo}, {}, WriteOneWireIn12},
      {"ow@rst1", &F::ow_rst1, {&F::i_nt, &F::ow_rst}, {}, WriteOneWireResetAfter12},
      {"ow@rst2", &F::ow_rst2, {&F::i_nt, &F::ow_rst}, {}, WriteOneWireResetBefore12},
      {"ow@rst", &F::ow_rst, {&F::i_nt, &F::dl_us, &F::i_bi, &F::b_lo}, {}, WriteOneWireReset12},
      {"pr@dec2b", &F::pr_dec2b, {&F::pr_dec}, {"pr@dec2b\tclrf {PP2H}"}},
      {"pr@dec", &F::pr_dec, {&F::d_vd, &F::print}, {}, WriteDecimalPrint12},
      {"print", &F::print, {&F::i_nt, &F::dl_us}, {}, WriteLcdOutput12},
      {"potn", &F::potn, {&F::pot, &F::c_pin}, {"potn\t call c@pin"}},
      {"pot", &F::pot, {&F::i_nt, &F::b_hi, &F::i_bi, &F::dl_us, &F::o_bi}, {}, WritePot12},
      {"p@inn", &F::p_inn, {&F::p_in, &F::c_pin}, {"p@inn\t call c@pin"}},
      {"p@in", &F::p_in, {&F::i_nt, &F::i_bi, &F::fl_st}, {}, WritePulseIn12},
      {"p@outn", &F::p_outn, {&F::p_out, &F::c_pin}, {"p@outn\t call c@pin"}},
      {"p@out", &F::p_out, {&F::i_nt, &F::n_gt, &F::o_bi}, {}, WritePulseOut12},
      {"rc@inn", &F::rc_inn, {&F::rc_in, &F::c_pin}, {"rc@inn\t call c@pin"}},
      {"rc@in", &F::rc_in, {&F::fl_st, &F::i_nt, &F::i_bi}, {}, WriteRcTime12},
      {"fl@st", &F::fl_st, {}, {}, WriteLevelTimer12},
      {"pwm@n", &F::pwm_n, {&F::pwm, &F::c_pin}, {"pwm@n\t call c@pin"}},
      {"pwm", &F::pwm, {&F::i_nt, &F::n_gt, &F::o_bi, &F::i_bi}, {}, WritePwm12},
      // NAP: one watchdog period with the prescaler of the period number;
      // the OPTION shadow keeps its value for the wake-up.
      {"sn@ze", &F::sn_ze, {&F::i_nt},
       {"sn@ze\tiorlw 8", "\tandlw 15", "\txorwf {OPTION_REG},w", "\tandlw 15", "\txorwf {OPTION_REG},w",
        "\toption", "\tcall e@sleep", "\tgoto i@nt"}},
      // SLEEP: seconds x 28444 / 65536 watchdog periods at 1:128, plus one.
      {"dl@s", &F::dl_s, {&F::i_nt, &F::m_py},
       {"dl@s\tclrf {PP3H}", "dl@sw\tmovwf {PP3}", "\tmovlw 28", "\tmovwf {PP1}", "\tmovlw 111",
        "\tmovwf {PP1H}", "\tcall m@py", "\tmovlw 15", "\tiorwf {OPTION_REG},w", "\toption", "\tcall e@sleep",
        "\tmovlw 255", "\taddwf {PP0},f", "\tskpc", "\taddwf {PP0H},f", "\tskpnc", "\tgoto $ - 9",
        "\tgoto i@nt"}},
      // A watchdog wake-up restarts at the reset vector; the start-up code
      // returns from this call.
      {"e@sleep", nullptr, {}, {"e@sleep sleep"}, nullptr, SleepMark},
      // SHIFTIN: GEN:GENH the data pin, PP2:PP2H the clock pin, GPR the mode
      // (bit 0 LSB first, bit 1 sample after the clock, bit 2 clock idles
      // high).
      {"sh@in8", &F::sh_in8, {&F::i_nt, &F::r_bs, &F::b_hi, &F::b_lo, &F::i_bi},
       {"sh@in8\tmovlw 8", "sh@in\tmovwf {PP3}", "\tmovwf {PP3H}", "\tmovfw {PP2}", "\tmovwf {FSR}",
        "\tmovfw {PP2H}", "\tbtfsc {GPR},2", "\tcall b@hi", "\tbtfss {GPR},2", "\tcall b@lo", "\tmovfw {GEN}",
        "\tmovwf {FSR}", "\tmovfw {GENH}", "\tcall i@bi", "\tclrf {PP0}", "\tclrf {PP0H}", "\tmovf {PP3},f",
        "\tskpnz", "\tgoto i@nt", "\tbtfsc {GPR},1", "\tcall s@tg", "\tmovfw {GEN}", "\tmovwf {FSR}",
        "\tmovfw {GENH}", "\tandwf {INDF},w", "\tclrc", "\tskpz", "\tsetc", "\trlf {PP0},f", "\trlf {PP0H},f",
        "\tbtfss {GPR},1", "\tcall s@tg", "\tdecfsz {PP3},f", "\tgoto $ - 14", "\tmovfw {PP3H}",
        "\tbtfsc {GPR},0", "\tgoto r@bs", "\tgoto i@nt"}},
      // ABS, DCD, NCD, MAX, MIN, SQR.
      {"ab@s", &F::ab_s, {&F::abs_w}, {"ab@s\tmovwf {PP0H}"}},
      {"abs@w", &F::abs_w, {&F::i_nt, &F::n_gt},
       {"abs@w\tmovwf {PP0}", "abs@p\tbtfsc {PP0H},7", "\tcall n@gt", "\tgoto i@nt"}},
      {"dc@d", &F::dc_d, {&F::c_bt, &F::i_nt},
       {"dc@d\tmovwf {PP4}", "\tcall c@bt", "\tclrf {PP0}", "\tclrf {PP0H}", "\tbtfss {PP4},3", "\tmovwf {PP0}",
        "\tbtfsc {PP4},3", "\tmovwf {PP0H}", "\tgoto i@nt"}},
      {"nc@d", &F::nc_d, {&F::ncd_w}, {"nc@d\tclrf {PP0H}"}},
      // The count runs from 17 down; a value of 0 stops it at 0.
      {"ncd@w", &F::ncd_w, {&F::i_nt},
       {"ncd@w\tmovwf {PP0}", "ncd@p\tmovlw 17", "\tmovwf {PP1}", "\tdecf {PP1},f", "\tskpnz", "\tgoto $ + 5",
        "\trlf {PP0},f", "\trlf {PP0H},f", "\tskpc", "\tgoto $ - 6", "\tmovfw {PP1}", "\tmovwf {PP0}",
        "\tclrf {PP0H}", "\tgoto i@nt"}},
      {"max@b", &F::max_b, {&F::max_w}, {"max@b\tclrf {PP0H}"}},
      {"max@w", &F::max_w, {&F::ma_x}, {"max@w\tclrf {PP1H}"}},
      {"ma@x", &F::ma_x, {&F::t_lt, &F::max_min}, {}, WriteMaximum},
      {"min@b", &F::min_b, {&F::min_w}, {"min@b\tclrf {PP0H}"}},
      {"min@w", &F::min_w, {&F::mi_n}, {"min@w\tclrf {PP1H}"}},
      {"mi@n", &F::mi_n, {&F::t_gt, &F::max_min}, {"mi@n\tcall t@gt"}},
      {"max@min", &F::max_min, {},
       {"max@min skpnz", "\tgoto $ + 5", "\tmovfw {PP1H}", "\tmovwf {PP0H}", "\tmovfw {PP1}", "\tmovwf {PP0}",
        "\tmovfw {PP0}", "\treturn"}},
      {"sq@r", &F::sq_r, {&F::sqr_w}, {"sq@r\tclrf {PP0H}"}},
      {"sqr@w", &F::sqr_w, {&F::i_nt},
       {"sqr@w\tmovwf {PP0}", "sqr@p\tclrf {PP1}", "\tclrf {PP1H}", "\tclrf {PP2}", "\tclrf {PP2H}",
        "{WDT_OR_NOTHING}", "\tmovlw 8", "\tmovwf {PP3}", "\tsetc", "\trlf {PP1},f", "\trlf {PP1H},f",
        "\trlf {PP0},f", "\trlf {PP0H},f", "\trlf {PP2},f", "\trlf {PP2H},f", "\trlf {PP0},f", "\trlf {PP0H},f",
        "\trlf {PP2},f", "\trlf {PP2H},f", "\tmovfw {PP1}", "\tsubwf {PP2},w", "\tmovfw {PP1H}", "\tskpc",
        "\tincfsz {PP1H},w", "\tsubwf {PP2H},w", "\tskpc", "\tgoto $ + 8", "\tmovwf {PP2H}", "\tmovfw {PP1}",
        "\tsubwf {PP2},f", "\tincf {PP1},f", "\tskpnz", "\tincf {PP1H},f", "\tgoto $ + 5", "\tmovlw 1",
        "\tsubwf {PP1},f", "\tskpc", "\tsubwf {PP1H},f", "\tdecfsz {PP3},f", "\tgoto $ - 31", "\trrf {PP1H},f",
        "\trrf {PP1},w", "\tmovwf {PP0}", "\tclrf {PP0H}", "\tgoto i@nt"}},
      // SHIFTOUT: the value's bits from the least significant, after a
      // reversal of the count's low bits when the mode asks for MSB first.
      {"sh@ot8", &F::sh_ot8, {&F::i_nt, &F::b_hi, &F::b_lo, &F::r_bs, &F::o_bi},
       {"sh@ot8\tmovlw 8", "sh@ot\tmovwf {PP3}", "\tmovfw {PP2}", "\tmovwf {FSR}", "\tmovfw {PP2H}",
        "\tbtfsc {GPR},2", "\tcall b@hi", "\tbtfss {GPR},2", "\tcall b@lo", "\tmovfw {GEN}", "\tmovwf {FSR}",
        "\tcomf {GENH},w", "\tcall o@bi", "\tmovf {PP3},f", "\tskpnz", "\tgoto i@nt", "\tmovfw {PP3}",
        "\tbtfsc {GPR},0", "\tcall r@bs", "\tmovfw {GEN}", "\tmovwf {FSR}", "\trrf {PP0H},f", "\trrf {PP0},f",
        "\tmovfw {GENH}", "\tiorwf {INDF},f", "\tskpc", "\txorwf {INDF},f", "\tcall s@tg", "\tdecfsz {PP3},f",
        "\tgoto $ - 10", "\tgoto i@nt"}},
      {"s@tg", nullptr, {}, {}, WriteClockPulse, ClockMark},
      {"noise", &F::noise, {&F::i_nt, &F::o_bi, &F::rndm}, {}, WriteSound12},
      // CLEAR: the registers from W up to the end of its bank (the end of
      // a block of 32 addresses).
      {"cl@r", &F::cl_r, {&F::i_nt},
       {"cl@r\tmovwf {FSR}", "\tclrf {INDF}", "\tincf {FSR},f", "\tmovlw 31", "\tandwf {FSR},w", "\tskpz",
        "\tgoto $ - 5", "\tgoto i@nt"}},
      // RANDOM: the 16-bit shift register x^16 + x^5 + x^3 + x^2 + 1.
      {"rndm", &F::rndm, {&F::i_nt},
       {"rndm \tmovfw {PP0H}", "\tiorwf {PP0},w", "\tskpnz", "\tincf {PP0},f", "\tmovlw 128", "\tbtfsc {PP0},4",
        "\txorwf {PP0H},f", "\tbtfsc {PP0},2", "\txorwf {PP0H},f", "\tbtfsc {PP0},1", "\txorwf {PP0H},f",
        "\trlf {PP0H},w", "\trlf {PP0},f", "\trlf {PP0H},f", "\tgoto i@nt"}},
      // Millisecond delay: a 16-bit count down, MSLOOP microseconds a pass.
      {"dl@ms", &F::dl_ms, {&F::i_nt, &F::dl_us},
       {"dl@ms\tclrf {PP1H}", "dly@w\tmovwf {PP1}", "\tmovlw 255", "\taddwf {PP1},f", "\tskpc",
        "\taddwf {PP1H},f", "\tbnc i@nt", "\tmovlw {MSLOOP_H}", "\tmovwf {PP0H}", "\tmovlw {MSLOOP_L}",
        "\tcall dlus@w", "\tgoto $ - 10"}},
      {"dl@us", &F::dl_us, {}, {}, WriteMicrosecondDelay},
      {"l@kl", &F::l_kl, {&F::c_bt, &F::i_nt}, {}, WriteLookupEntry},
      {"p@gen", &F::p_gen, {&F::c_pin},
       {"p@gen\tcall c@pin", "\tmovwf {GENH}", "\tmovfw {FSR}", "\tmovwf {GEN}", "\treturn"}},
      {"p@gen2", &F::p_gen2, {&F::c_pin},
       {"p@gen2\tcall c@pin", "\tmovwf {PP2H}", "\tmovfw {FSR}", "\tmovwf {PP2}", "\treturn"}},
      {"t@gl", &F::t_gl, {&F::c_pin, &F::out_t}, {"t@gl\tcall c@pin", "\txorwf {INDF},f", "\tgoto out@t"}},
      {"c@pin", &F::c_pin, {&F::c_bt}, {}, WritePinNumber},
      // The mask through a table kept inside one 256-word block.
      {"c@bt", &F::c_bt, {},
       {"c@bt\tclrf {STATUS}", "\tmovfw {PP4}", "\tandlw 7", "\ts@o 8", "c@tbl\tretlw 1", "\tretlw 2",
        "\tretlw 4", "\tretlw 8", "\tretlw 16", "\tretlw 32", "\tretlw 64", "\tretlw 128"}},
      // DIG, 32-by-16 and 16-by-16 divide, multiply, REV, shifts, negate.
      {"dig", &F::dig, {&F::d_vd, &F::i_nt},
       {"dig\tmovwf {PP3H}", "\tincf {PP3H},f", "\tmovlw 10", "d@b\tmovwf {PP1}", "\tclrf {PP1H}",
        "\tcall d@vd", "\tdecfsz {PP3H},f", "\tgoto $ - 2", "\tgoto i@nt"}},
      {"dv@32", &F::dv_32, {&F::dv_32w}, {"dv@32\tclrf {PP1H}"}},
      // Swaps the words so the high word is the starting remainder, then
      // enters the divide behind its two clears.
      {"dv@32w", &F::dv_32w, {&F::d_vd},
       {"dv@32w\tmovwf {PP1}", "dv@32p\tmovfw {PP0}", "\tmovwf {PP3}", "\tmovfw {PP2}", "\tmovwf {PP0}",
        "\tmovfw {PP3}", "\tmovwf {PP2}", "\tmovfw {PP0H}", "\tmovwf {PP3}", "\tmovfw {PP2H}", "\tmovwf {PP0H}",
        "\tmovfw {PP3}", "\tmovwf {PP2H}", "\tgoto $ + 3"}},
      {"d@vd", &F::d_vd, {&F::i_nt},
       // A remainder shifted past 16 bits exceeds the divisor whatever the
       // borrow says: the block after the exit subtracts and sets the bit.
       {"d@vd\tclrf {PP2H}", "\tclrf {PP2}", "d@vd2\tmovlw 16", "\tmovwf {PP3}", "\trlf {PP0H},w",
        "\trlf {PP2},f", "\trlf {PP2H},f", "\tmovfw {PP1}", "\tbtfsc {STATUS},0", "\tgoto $ + 20",
        "\tsubwf {PP2},f", "\tmovfw {PP1H}", "\tskpc", "\tincfsz {PP1H},w", "\tsubwf {PP2H},f", "\tbc $ + 8",
        "\tmovfw {PP1}", "\taddwf {PP2},f", "\tmovfw {PP1H}", "\tskpnc", "\tincfsz {PP1H},w", "\taddwf {PP2H},f",
        "\tclrc", "\trlf {PP0},f", "\trlf {PP0H},f", "\tdecfsz {PP3},f", "\tgoto $ - 23", "\tgoto i@nt",
        "\tsubwf {PP2},f", "\tmovfw {PP1H}", "\tskpc", "\tincfsz {PP1H},w", "\tsubwf {PP2H},f", "\tbsf {STATUS},0",
        "\tgoto $ - 11"}},
      {"m@py", &F::m_py, {&F::i_nt},
       {"m@py\tmovlw 16", "\tmovwf {PP4}", "\tclrf {PP0H}", "\tclrf {PP0}", "\trrf {PP3H},f", "\trrf {PP3},f",
        "\tbnc $ + 7", "\tmovfw {PP1}", "\taddwf {PP0},f", "\tmovfw {PP1H}", "\tskpnc", "\tincfsz {PP1H},w",
        "\taddwf {PP0H},f", "\trrf {PP0H},f", "\trrf {PP0},f", "\trrf {PP2H},f", "\trrf {PP2},f",
        "\tdecfsz {PP4},f", "\tgoto $ - 15", "\tgoto i@nt"}},
      {"MULTIPLY8", &F::MULTIPLY8, {&F::i_nt},
       {"m@py\tmovfw {PP3}", "\tclrf {PP2}", "\tclrf {PP4}", "\tbsf {PP4},3", "\trrf {PP1},f", "\tskpnc",
        "\taddwf {PP2},f", "\trrf {PP2},f", "\trrf {PP1},f", "\tdecfsz {PP4},f", "\tgoto $ - 5", "\tgoto i@nt"}},
      // REV: the low W bits of PP0:PP0H rotated out into PP1:PP1H. Zeros
      // enter at the top, so a count above 16 moves the reversed word up
      // and clears the bits below it.
      {"r@bs", &F::r_bs, {&F::l_sh, &F::i_nt},
       {"r@bs\tmovwf {PP4}", "\tincf {PP4},f", "\tclrf {PP1}", "\tclrf {PP1H}", "\tgoto $ + 6", "\tclrc",
        "\trrf {PP0H},f", "\trrf {PP0},f", "\trlf {PP1},f", "\trlf {PP1H},f", "\tdecfsz {PP4},f", "\tgoto $ - 6",
        "\tmovfw {PP1H}", "\tmovwf {PP0H}", "\tmovfw {PP1}", "\tmovwf {PP0}", "\tgoto i@nt"}},
      // Variable shifts: the count, one more than W, is tested first.
      {"l@sh", &F::l_sh, {&F::i_nt},
       {"l@sh\tmovwf {PP2}", "\tincf {PP2},f", "\tgoto $ + 4", "\tclrc", "\trlf {PP0},f", "\trlf {PP0H},f",
        "\tdecfsz {PP2},f", "\tgoto $ - 4", "\tgoto i@nt"}},
      {"r@sh", &F::r_sh, {&F::i_nt},
       {"r@sh\tmovwf {PP2}", "\tincf {PP2},f", "\tgoto $ + 4", "\tclrc", "\trrf {PP0H},f", "\trrf {PP0},f",
        "\tdecfsz {PP2},f", "\tgoto $ - 4", "\tgoto i@nt"}},
      {"n@gt", &F::n_gt, {&F::i_pp0}, {"n@gt\tcomf {PP0},f", "\tcomf {PP0H},f"}},
      {"i@pp0", &F::i_pp0, {}, {"i@pp0\tincf {PP0},f", "\tskpnz", "\tincf {PP0H},f", "\tretlw 0"}},
      // The table statements' far jump: STATUS takes the target's page bits,
      // PCL the low byte of its address (PC bit 8 cleared); the table's
      // Retlw returns to v@g's caller.
      {"v@g", &F::v_g, {&F::i_nt}, {"v@g\tmovwf {STATUS}", "\tmovfw {PP4}", "\tmovwf {PCL}"}},
      // Pin level and direction: FSR at the port, W the mask; the direction
      // goes through the port's TRIS shadow.
      {"high@n", &F::high_n, {&F::c_pin, &F::b_hi}, {"high@n\tcall c@pin"}},
      {"b@hi", &F::b_hi, {&F::o_bi, &F::out_t}, {"b@hi\tiorwf {INDF},f", "\tgoto out@t"}},
      {"low@n", &F::low_n, {&F::c_pin, &F::b_lo}, {"low@n\tcall c@pin"}},
      {"b@lo", &F::b_lo, {&F::o_bi}, {"b@lo\txorlw 255", "\tandwf {INDF},f", "\tgoto o@bi"}},
      {"input", &F::input, {&F::c_pin, &F::i_bi}, {"input\tcall c@pin"}},
      {"i@bi", &F::i_bi, {&F::i_nt}, {}, WriteMakeInput},
      {"output", &F::output, {&F::c_pin, &F::out_t}, {"output\tcall c@pin"}},
      {"out@t", &F::out_t, {&F::o_bi}, {"out@t\txorlw 255"}},
      {"o@bi", &F::o_bi, {&F::i_nt}, {}, WriteMakeOutput},
      // Common exit: bank 0 and the watchdog; W = 0.
      {"i@nt", &F::i_nt, {}, {"i@nt\tbcf {FSR},6", "\tbcf {FSR},5", "{WDT}", "\tretlw 0"}},
  };
  return rows;
}

}  // namespace

// Sets every flag that writing the requested rows will set, before the
// macros are written: s@o must be defined when the mask table is written,
// and MIN and MAX call comparisons that stand before them in the order.
void ResolveRoutineRequests12() {
  F& flags = LibraryRequestFlags;
  bool changed = true;
  while (changed) {
    changed = false;
    for (const RoutineRow& row : Catalogue12()) {
      if (!IsRequested(row)) continue;
      for (Flag request : row.requests) {
        if (flags.*request) continue;
        flags.*request = 1;
        changed = true;
      }
    }
  }
  if (flags.c_bt) flags.s_o = 1;
}

void AddRoutines12(LibraryBuild& b) {
  ResolveRoutineRequests12();
  for (const RoutineRow& row : Catalogue12()) {
    if (!IsRequested(row)) continue;
    b.routine = row.name;
    if (row.special != nullptr) {
      row.special(b);
    } else {
      for (const char* line : row.body) b.AddFilled(line);
    }
  }
  b.routine.clear();
}
