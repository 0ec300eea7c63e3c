// The bit-banged serial routines of the 12-bit library file: RSOUT with
// its decimal digits, RSIN with and without a time limit, and the bit delay
// both directions share. The pins are written by their port names, as
// declared.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text12.h"

namespace {

std::string Pin(const std::string& port, int32_t pin) { return port + "," + Num(pin); }

// The bit time less the instructions around each delay.
int32_t SerialBitTime() { return 1000000 / SERIAL_BAUD - 52 / XTAL; }

}  // namespace

namespace {

// The labels of one decimal routine: RSOUT's or PRINT's.
struct DecimalLabels {
  const char* entry;
  const char* start;
  const char* d3;
  const char* d2;
  const char* d1;
  const char* d0;
  const char* next;
  const char* page;
  const char* send;
  const char* table;  // the first table entry's line
};

// The decimal digits of PP2:PP2H, leading zeros suppressed (GPR bit 7);
// each digit is sent through the output entry, whose end comes back to the
// digit loop while GPR bit 5 is set. The divisor entries are reached
// through a jump table kept inside one 256-word block.
void WriteDecimal(LibraryBuild& b, const DecimalLabels& l) {
  const std::string e = l.entry, s = l.start, d3 = l.d3, d2 = l.d2, d1 = l.d1, d0 = l.d0, g = l.next,
                    page = l.page;
  for (const std::string& line :
       {e + "\tbsf {GPR},7", s + "\tmovlw 5", std::string("\tmovwf {PP4}"), std::string("\tmovlw 39"),
        std::string("\tmovwf {PP1H}"), std::string("\tmovlw 16"), std::string("\tgoto $ + 10"),
        d3 + "\tmovlw 3", std::string("\tmovwf {PP1H}"), std::string("\tmovlw 232"), std::string("\tgoto $ + 6"),
        d2 + "\tclrf {PP1H}", std::string("\tmovlw 100"), std::string("\tgoto $ + 3"), d1 + "\tclrf {PP1H}",
        std::string("\tmovlw 10"), std::string("\tmovwf {PP1}"), std::string("\tmovfw {PP2}"),
        std::string("\tmovwf {PP0}"), std::string("\tmovfw {PP2H}"), std::string("\tmovwf {PP0H}"),
        std::string("\tcall d@vd"), std::string("\tmovf {PP0},f"), std::string("\tskpz"),
        std::string("\tbcf {GPR},7"), std::string("\tbtfsc {GPR},7"), "\tgoto " + g, std::string("\tgoto $ + 3"),
        d0 + "\tmovfw {PP2}", std::string("\tmovwf {PP0}"), std::string("\tmovlw 48"),
        std::string("\taddwf {PP0},w"), std::string("\tbsf {GPR},5"), std::string("\tgoto ") + l.send,
        g + "\tbcf {GPR},5", std::string("\tdecf {PP4},f"), std::string("\tclrf {STATUS}"),
        std::string("\tmovfw {PP4}"), std::string("\tif($ >> 8) != (($ + 5) >> 8)"), "\tgoto " + page,
        std::string("\torg (($ + 255) & 65280)"), page, std::string("\tendif"), std::string("\taddwf {PCL},f"),
        std::string(l.table), "\tgoto " + d0, "\tgoto " + d1, "\tgoto " + d2, "\tgoto " + d3}) {
    b.AddFilled(line);
  }
}

}  // namespace

void WriteDecimalOut12(LibraryBuild& b) {
  WriteDecimal(b, {"r@dec", "r@decb", "r@dec3", "r@dec2", "r@dec1", "r@dec0", "rs@g", "dest@1", "rsoutd",
                   "rso@tbl\tretlw 0"});
}

void WriteDecimalPrint12(LibraryBuild& b) {
  WriteDecimal(b, {"pr@dec", "pr@decb", "pr@d3", "pr@d2", "pr@d1", "pr@d0", "pr@g", "dest@2", "printd",
                   "\t retlw 0"});
}

// One character, least significant bit first, between a start and a stop
// bit; r@bi takes six cycles on either level before the bit delay.
void WriteSerialOut12(LibraryBuild& b) {
  const bool decimal = LibraryRequestFlags.r_dec != 0;
  const std::string pin = Pin(RSOUT_PORT, RSOUT_PIN);
  b.Add("RSOUT_PORT=" + RSOUT_PORT);
  b.Add("RSOUT_PIN=" + Num(RSOUT_PIN));
  b.Add("RSOUT_MODE=" + Num(RSOUT_MODE));
  if (decimal) {
    b.AddAll({"rsout\tbcf {GPR},5", "rsoutd\tmovwf {PP1}"});
  } else {
    b.AddFilled("rsout\tmovwf {PP1}");
  }
  // In true mode the line idles high: the latch goes high before the pin
  // drives, or the first start bit would begin early.
  if (RSOUT_MODE != 1) {
    b.Add("rsoutb\tbsf " + pin);
    b.Add("\ttris_num_bit 0," + pin);
  } else {
    b.Add("rsoutb\ttris_num_bit 0," + pin);
  }
  // Every bit takes the same cycles from one pin write to the next.
  b.AddAll({"\tmovlw 9", "\tmovwf {PP1H}", "\tclrc", "\tcall r@bi", "\trrf {PP1},f", "\tdecfsz {PP1H},f",
            "\tgoto $ - 3", "\tsetc", "\tcall r@bi"});
  if (RSOUT_PACE > 0) {
    b.Add("\tmovlw " + Num(RSOUT_PACE >> 8));
    b.AddFilled("\tmovwf {PP0H}");
    b.Add("\tmovlw " + Num(RSOUT_PACE & 255));
    b.Add("\tcall dlus@w");
  }
  if (decimal) b.AddAll({"\tbtfsc {GPR},5", "\tgoto rs@g"});
  b.Add("\tgoto i@nt");
  const std::string zero_level = RSOUT_MODE == 1 ? "\tbsf " : "\tbcf ";
  const std::string one_level = RSOUT_MODE == 1 ? "\tbcf " : "\tbsf ";
  b.AddAll({"r@bi\tbtfsc {STATUS},0", "\tgoto $ + 4", "\tnop"});
  b.Add(zero_level + pin);
  b.Add("\tgoto sr@dly");
  b.Add(one_level + pin);
  b.Add("\tgoto sr@dly");
}

// RSIN with a time limit in ms (PP3:PP3H): a pass of exactly 20 cycles,
// PassesPerMs + 1 passes a millisecond; the start level jumps out of the
// block into rsin or the receive tail.
void WriteSerialInTimed12(LibraryBuild& b) {
  b.Add("RSIN_PORT=" + RSIN_PORT);
  b.Add("RSIN_PIN=" + Num(RSIN_PIN));
  b.Add("RSIN_MODE=" + Num(RSIN_MODE));
  b.AddAll({"rsin2\tmovfw {PP3}", "\tmovwf {PP0}", "\tmovfw {PP3H}", "\tmovwf {PP0H}", "\tclrf {PP1}"});
  b.Add("\ttris_num_bit 1," + Pin(RSIN_PORT, RSIN_PIN));
  b.AddFilled("{WDT}");
  b.Add(RSIN_MODE == 1 ? "\tbtfsc   RSIN_PORT, RSIN_PIN" : "\tbtfss   RSIN_PORT, RSIN_PIN");
  // A borrow out of PP1 counts PP0:PP0H down; one out of PP0H is the end.
  b.AddAll({"\tgoto $ + 16", "\tmovlw 255", "\taddwf {PP1},f", "\tskpc", "\taddwf {PP0},f", "\tskpc",
            "\taddwf {PP0H},f", "\tskpc", "\tgoto i@nt", "\tincf {PP1},w", "\tmovlw {XTAL_50_4}", "\tskpnz",
            "\tmovwf {PP1}", "\tgoto $ + 1", "\tnop", "\tgoto $ - 17"});
}

void WriteSerialIn12(LibraryBuild& b) {
  const std::string pin = Pin(RSIN_PORT, RSIN_PIN);
  b.Add("rsin\ttris_num_bit 1," + pin);
  b.AddFilled("{WDT}");
  b.Add((RSIN_MODE == 1 ? "\tbtfss " : "\tbtfsc ") + pin);
  b.Add("\tgoto $ - 2");
}

// A quarter bit after the start edge, then eight samples a bit time apart;
// falls into sr@dly for the stop bit.
void WriteSerialInTail12(LibraryBuild& b) {
  const int32_t bit_time = SerialBitTime();
  const std::string pin = Pin(RSIN_PORT, RSIN_PIN);
  b.Add("\tmovlw " + Num(bit_time >> 10));
  b.AddFilled("\tmovwf {PP0H}");
  b.Add("\tmovlw " + Num((bit_time >> 2) & 255));
  b.AddAll({"\tcall dlus@w", "\tmovlw 8", "\tmovwf {PP1H}", "\tcall sr@dly", "\tclrc"});
  b.Add((RSIN_MODE == 1 ? "\tbtfss " : "\tbtfsc ") + pin);
  b.AddAll({"\tsetc", "\trrf {PP1},f", "{WDT}", "\tgoto $ + 1", "\tdecfsz {PP1H},f", "\tgoto $ - 8"});
}

void WriteBitDelay12(LibraryBuild& b) {
  const int32_t bit_time = SerialBitTime();
  b.Add("SERIAL_BAUD=" + Num(SERIAL_BAUD));
  b.Add("sr@dly\tmovlw " + Num(bit_time >> 8));
  b.AddFilled("\tmovwf {PP0H}");
  b.Add("\tmovlw " + Num(bit_time & 255));
  b.Add("\tgoto dlus@w");
}

// One-wire bus on GEN:GENH, open drain: a 0 is the latch cleared with the
// pin an output, a 1 the pin an input. GPR holds the statement's mode (bit 0
// reset before, bit 1 reset after, bit 2 single bits).
void WriteOneWireOut12(LibraryBuild& b) {
  b.AddAll({"ow@out\tmovwf {PP1}", "\tmovlw 8", "\tbtfsc {GPR},2", "\tmovlw 1", "\tmovwf {PP1H}", "\trrf {PP1},f",
            "\tmovfw {GEN}", "\tmovwf {FSR}", "\tmovfw {GENH}", "\tcall b@lo", "\tmovfw {GENH}", "\tbtfsc {STATUS},0",
            "\tcall i@bi", "\tmovlw 60", "\tcall dl@us", "\tmovfw {GENH}", "\tcall i@bi", "\tdecfsz {PP1H},f",
            "\tgoto $ - 13", "\tgoto i@nt"});
}

void WriteOneWireIn12(LibraryBuild& b) {
  b.AddAll({"ow@in\tmovlw 8", "\tbtfsc {GPR},2", "\tmovlw 1", "\tmovwf {PP1H}", "\tclrf {PP1}", "\tmovfw {GEN}",
            "\tmovwf {FSR}", "\tmovfw {GENH}", "\tcall b@lo", "\tmovfw {GENH}", "\tcall i@bi", "\tmovfw {GENH}",
            "\tandwf {INDF},w", "\tclrc", "\tskpz", "\tsetc", "\tbtfss {GPR},2", "\trrf {PP1},f", "\tbtfsc {GPR},2",
            "\trlf {PP1},f", "\tmovlw 60", "\tcall dl@us", "\tdecfsz {PP1H},f", "\tgoto $ - 16", "\tgoto i@nt"});
}

// Without a reset to do the reset entries return; with the presence test
// they return through ow@fin, which sets the carry.
namespace {
const char* OneWireNoReset() { return LibraryRequestFlags.ow_fin ? "\tgoto ow@fin" : "\tgoto i@nt"; }
}  // namespace

void WriteOneWireResetAfter12(LibraryBuild& b) {
  b.AddFilled("ow@rst1\tbtfss {GPR},1");
  b.Add(OneWireNoReset());
  b.Add("\tgoto ow@rst");
}

void WriteOneWireResetBefore12(LibraryBuild& b) {
  b.AddAll({"ow@rst2\tmovwf {GPR}", "\tbtfss {GPR},0"});
  b.Add(OneWireNoReset());
}

// 500 us low, then either 500 us of recovery or the presence test: a
// device answering pulls the line low 100 us after the release.
void WriteOneWireReset12(LibraryBuild& b) {
  b.AddAll({"ow@rst\tmovfw {GEN}", "\tmovwf {FSR}", "\tmovfw {GENH}", "\tcall b@lo", "\tmovlw 1", "\tmovwf {PP0H}",
            "\tmovlw 244", "\tcall dlus@w", "\tmovfw {GENH}", "\tcall i@bi"});
  if (!LibraryRequestFlags.ow_fin) {
    b.AddAll({"\tmovlw 1", "\tmovwf {PP0H}", "\tmovlw 244", "\tgoto dlus@w"});
    return;
  }
  b.AddAll({"\tmovlw 100", "\tcall dl@us", "\tmovfw {GENH}", "\tandwf {INDF},w", "\tclrc", "\tskpz", "\tgoto i@nt",
            "\tmovlw 1", "\tmovwf {PP0H}", "\tmovlw 144", "\tcall dlus@w", "ow@fin\tsetc", "\tgoto i@nt"});
}
