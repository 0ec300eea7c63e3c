// The software I2C bus of the 12-bit library file: the four line macros and
// the routines BUSIN, BUSOUT, their single-byte entries and BSTART. BPF
// carries the transfer's state between the calls of one statement.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text12.h"

namespace {

std::string Sda() { return SDA_PORT + "," + Num(SDA_PIN); }
std::string Scl() { return SCL_PORT + "," + Num(SCL_PIN); }

}  // namespace

// A line is released (an input the bus pulls high) for a high level and
// driven low as an output, unless INTERNAL_BUS drives both by the latch or
// BUS_SCL drives the clock high.
void WriteBusMacros12(LibraryBuild& b) {
  b.Add("bus@ch macro");
  if (BUS_SCL) {
    b.Add("\tbsf " + Scl());
    b.Add("\ttris_num_bit 0," + Scl());
  } else if (INTERNAL_BUS) {
    b.Add("\tbsf " + Scl());
  } else {
    b.Add("\ttris_num_bit 1," + Scl());
  }
  b.Add("endm");
  b.Add("bus@cl macro");
  if (INTERNAL_BUS) {
    b.AddAll({"\tgoto $ + 1", "{WDT}"});
    b.Add("\tbcf\t" + Scl());
  } else {
    b.Add("\tbcf " + Scl());
    b.Add("\ttris_num_bit 0," + Scl());
  }
  b.Add("endm");
  b.Add("bus@dh macro");
  b.Add(INTERNAL_BUS ? "\tbsf " + Sda() : "\ttris_num_bit 1," + Sda());
  b.Add("endm");
  b.Add("bus@dl macro");
  b.Add("\tbcf " + Sda());
  if (!INTERNAL_BUS) b.Add("\ttris_num_bit 0," + Sda());
  b.Add("endm");
}

void WriteBusInB12(LibraryBuild& b) {
  b.AddAll({"businb", "\tbcf {BPF},5", "\tbsf {BPF},3", "\tbsf {BPF},2", "\tbsf {BPF},4", "\tbsf {BPF},6",
            "\tgoto bus@ina"});
}

// A read: the first of a transfer sends a repeated start and the control
// byte with the read bit; the last (busin2) ends with a NACK and a stop.
void WriteBusIn12(LibraryBuild& b) {
  b.bpf_in_use = true;
  b.AddAll({"busin2 bsf {BPF},5", "\tgoto $ + 2", "busin \tbcf {BPF},5", "\tbtfsc {BPF},3", "\tgoto $ + 5",
            "\tbsf {BPF},3", "\tcall b@strt", "\tbtfsc {STATUS},0", "\tgoto bus@stp", "\tbcf {BPF},6",
            "bus@ina movlw 8", "\tmovwf {PP1H}", "\tcall b@gb", "\trlf {PP1},f", "\tdecfsz {PP1H},f", "\tgoto $ - 3",
            "\tbtfsc {BPF},6", "\tgoto bus@ska", "\tbtfsc {BPF},5", "\tgoto b@il", "bus@ack bus@dl", "b@il\tbus@ch",
            "{WDT}", "\tbus@cl", "\tbtfsc {BPF},5", "\tcall bus@stp", "bus@ska bus@dh", "\tclrc", "\tgoto i2c@fin"});
}

void WriteBusOutB12(LibraryBuild& b) {
  b.AddAll({"busoutb", "\tbsf {BPF},3", "\tbsf {BPF},2", "\tbsf {BPF},4", "\tgoto busout"});
}

void WriteBusStart12(LibraryBuild& b) {
  b.AddAll({"bus@strt bus@dh", "\tbus@ch", "\tbus@dl", "{WDT}", "\tbus@cl", "retlw\t0"});
}

// A write: the first call stores the control byte, the next sends the
// start, the control byte and its byte; busout2 ends with a stop. A missing
// acknowledge stops the bus and returns the carry (and PP4 bit 0) set.
void WriteBusOut12(LibraryBuild& b) {
  b.bpf_in_use = true;
  b.Add("SDA_PORT = " + SDA_PORT);
  b.Add("SDA_PIN = " + Num(SDA_PIN));
  b.Add("SCL_PORT = " + SCL_PORT);
  b.Add("SCL_PIN = " + Num(SCL_PIN));
  b.AddAll({"busout2\tbsf {BPF},5", "\tgoto $ + 2", "busout\tbcf {BPF},5", "\tbtfsc {BPF},2", "\tgoto $ + 6",
            "\tandlw 254", "\tmovwf {GPR}", "\tbsf {BPF},2", "\tbcf {STATUS},0", "\tgoto i2c@fin", "\tbtfsc {BPF},4",
            "\tgoto $ + 7", "\tmovwf {PP3}", "\tbsf {BPF},4", "\tcall b@strt", "\tbtfsc {STATUS},0", "\tgoto $ + 7",
            "\tmovfw {PP3}", "\tcall b@cw", "\tbtfsc {STATUS},0", "\tgoto $ + 3", "\tbtfss {BPF},5", "\tgoto i@nt",
            "bus@stp bus@dl", "\tbus@ch", "\tbcf {BPF},2", "\tbcf {BPF},4", "\tbcf {BPF},3", "\tbcf {BPF},6",
            "\tbus@dh", "i2c@fin", "\tbsf {PP4},0", "\tskpc", "\tbcf {PP4},0", "\tgoto i@nt", "b@strt bus@dh",
            "\tbus@ch", "\tbus@dl", "{WDT}", "\tbus@cl", "\tmovfw {GPR}", "\tbtfsc {BPF},3", "\tiorlw 1",
            "b@cw movwf {PP1}", "\tmovlw 8", "\tmovwf {PP1H}", "b@cwl rlf {PP1},f", "\tbus@dh", "\tskpnc",
            "\tgoto i2@cwl", "\tbus@dl", "i2@cwl bus@ch", "{WDT}", "\tbus@cl", "\tdecfsz {PP1H},f", "\tgoto b@cwl",
            "\tbus@dh", "b@gb\tbus@ch", "\tgoto $ + 1", "\tclrc"});
  b.Add("\tbtfsc " + Sda());
  b.AddAll({"\tsetc", "\tbus@cl"});
  if (INTERNAL_BUS) b.Add("\tbsf\t" + Sda());
  b.Add("\tretlw 0");
}
