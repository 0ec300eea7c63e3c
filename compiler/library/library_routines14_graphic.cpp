// The graphic LCD driver of the 14-bit file: a module of two 64 x 64-pixel
// controller halves on an 8-bit data port, with register select (RS),
// read/write (RW), enable (EN) and one chip select per half. The clear and
// cursor routines (Glcd@cls, glcd_cur) and the graphic statements build on
// these entries:
//   setup@lcd   control lines and data port to outputs, RS and RW low
//   tg@l        writes W to the selected halves at the current RS level
//   read@status waits while the module is busy (RS low), W kept
//   gl@rd       reads the byte at the current address into PP6H
//   check@page  W = pixel column 0-127: selects the half that holds it
//   gl@pos      W = pixel column, GEN = page: selects and addresses it
//   gl@yx       W = x, GEN = y (0-63): the byte holding the pixel into PP6H,
//               its bit mask in W
//   plot@ / unplot@, pixel@, rd@byte, lcd@wr: the statements' routines.
// The data port and the control lines are written by name while STATUS bit
// 5 reaches their direction registers, as the text LCD routine does.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

namespace {

std::string PinOf(const std::string& port, int32_t pin) { return port + "," + Num(pin); }

std::string Rs() { return PinOf(LCD_RSPORT, LCD_RSPIN); }
std::string Rw() { return PinOf(LCD_RWPORT, LCD_RWPIN); }
std::string En() { return PinOf(LCD_ENPORT, LCD_ENPIN); }

// A chip select to its active level (selected) or the other.
std::string ChipSelect(bool select, const std::string& port, int32_t pin) {
  const bool high = select == (GLCD_CS_INVERT != 0);
  return (high ? "\tbsf " : "\tbcf ") + PinOf(port, pin);
}

// The data port as inputs (255) or outputs (0) through its direction
// register.
void DataDirection(LibraryBuild& b, bool input) {
  b.AddFilled("\tbsf {STATUS},5");
  if (input) {
    b.AddAll({"\tmovlw 255"});
    b.Add("\tmovwf " + LCD_DTPORT);
  } else {
    b.Add("\tclrf " + LCD_DTPORT);
  }
  b.AddFilled("\tbcf {STATUS},5");
}

// Every port of the module's lines must exist (the defaults name PORTE,
// which smaller devices lack): a missing one fails the build with its name.
void CheckPorts(LibraryBuild& b) {
  for (const std::string* port : {&LCD_DTPORT, &LCD_RSPORT, &LCD_RWPORT, &LCD_ENPORT, &LCD_CS1PORT, &LCD_CS2PORT}) {
    if (!port->empty() && !(port->front() >= '0' && port->front() <= '9')) b.Address(*port);
  }
}

void Setup(LibraryBuild& b) {
  CheckPorts(b);
  b.Add("setup@lcd\tbcf " + En());
  b.Add("\tbcf " + Rs());
  b.Add("\tbcf " + Rw());
  b.AddFilled("\tbsf {STATUS},5");
  for (const std::string& pin : {En(), Rs(), Rw(), PinOf(LCD_CS1PORT, LCD_CS1PIN), PinOf(LCD_CS2PORT, LCD_CS2PIN)}) {
    b.Add("\tbcf " + pin);
  }
  b.Add("\tclrf " + LCD_DTPORT);
  b.AddFilled("\tbcf {STATUS},5");
  b.Add("\treturn");
}

// The strobe, the busy wait and the data read share the bus handling.
void Strobe(LibraryBuild& b) {
  b.Add("tg@l\tbcf " + Rw());
  b.Add("\tmovwf " + LCD_DTPORT);
  DataDirection(b, false);
  b.Add("\tbsf " + En());
  b.AddFilled("{WDT}");
  b.Add("\tbcf " + En());
  b.Add("\treturn");
  // Status: bit 7 set while busy.
  b.AddFilled("read@status\tmovwf {PP0H}");
  DataDirection(b, true);
  b.Add("\tbsf " + Rw());
  b.Add("rds@lp\tbsf " + En());
  b.AddFilled("{WDT}");
  b.Add("\tmovfw " + LCD_DTPORT);
  b.Add("\tbcf " + En());
  b.AddAll({"\tandlw 128", "\tbtfss {STATUS},2", "\tgoto rds@lp"});
  b.Add("\tbcf " + Rw());
  b.AddAll({"\tmovfw {PP0H}", "\treturn"});
  // A read after an address change first gives the old output latch, so
  // the byte comes with the second strobe.
  b.Add("gl@rd\tcall read@status");
  DataDirection(b, true);
  b.Add("\tbsf " + Rs());
  b.Add("\tbsf " + Rw());
  b.Add("\tbsf " + En());
  b.AddFilled("{WDT}");
  b.Add("\tbcf " + En());
  b.AddFilled("{WDT}");
  b.Add("\tbsf " + En());
  b.AddFilled("{WDT}");
  b.Add("\tmovfw " + LCD_DTPORT);
  b.Add("\tbcf " + En());
  b.Add("\tbcf " + Rw());
  b.Add("\tbcf " + Rs());
  b.AddAll({"\tmovwf {PP6H}", "\treturn"});
}

void CheckPage(LibraryBuild& b) {
  b.AddAll({"check@page\tandlw 64", "\tbtfss {STATUS},2", "\tgoto chp@2"});
  b.Add(ChipSelect(true, LCD_CS1PORT, LCD_CS1PIN));
  b.Add(ChipSelect(false, LCD_CS2PORT, LCD_CS2PIN));
  b.Add("\treturn");
  b.Add("chp@2" + ChipSelect(false, LCD_CS1PORT, LCD_CS1PIN));
  b.Add(ChipSelect(true, LCD_CS2PORT, LCD_CS2PIN));
  b.Add("\treturn");
}

void Position(LibraryBuild& b) {
  b.AddAll({"gl@pos\tmovwf {PP6}", "\tcall setup@lcd", "\tmovfw {PP6}", "\tcall check@page", "\tmovfw {GEN}",
            "\tandlw 7", "\tiorlw 10111000b", "\tcall read@status", "\tcall tg@l", "\tmovfw {PP6}", "\tandlw 63",
            "\tiorlw 01000000b", "\tcall read@status", "\tgoto tg@l"});
}

// y in GEN, x in W: PP4 = y, PP4H = x, GEN = the page (y / 8).
void PixelByte(LibraryBuild& b) {
  b.AddAll({"gl@yx\tmovwf {PP4H}", "\tmovfw {GEN}", "\tmovwf {PP4}", "\tmovwf {GEN}", "\tclrc", "\trrf {GEN},f",
            "\tclrc", "\trrf {GEN},f", "\tclrc", "\trrf {GEN},f", "\tmovfw {PP4H}", "\tcall gl@pos", "\tcall gl@rd",
            "\tgoto c@bt"});
}

// PP5 bit 0: set (plot) or clear (unplot) the pixel; the column is set
// again because the reads moved it on.
void Plot(LibraryBuild& b) {
  b.AddAll({"unplot@\tclrf {PP5}", "\tgoto plt@0", "plot@\tclrf {PP5}", "\tincf {PP5},f", "plt@0\tcall gl@yx",
            "\tbtfss {PP5},0", "\tgoto plt@1", "\tiorwf {PP6H},f", "\tgoto plt@2", "plt@1\txorlw 255",
            "\tandwf {PP6H},f", "plt@2\tmovfw {PP4H}", "\tcall gl@pos", "\tmovfw {PP6H}", "\tgoto lcd@wr"});
}

// W = 1 when the pixel is set, else 0.
void Pixel(LibraryBuild& b) {
  b.AddAll({"pixel@\tcall gl@yx", "\tandwf {PP6H},w", "\tbtfss {STATUS},2", "\tmovlw 1", "\tgoto i@nt"});
}

// GEN = page, W = column: W = the byte there.
void ReadByte(LibraryBuild& b) {
  b.AddAll({"rd@byte\tcall gl@pos", "\tcall gl@rd", "\tmovfw {PP6H}", "\tgoto i@nt"});
}

// W = a byte for the current address (the column then moves on).
void WriteByte(LibraryBuild& b) {
  b.AddAll({"lcd@wr\tcall read@status"});
  b.Add("\tbsf " + Rs());
  b.Add("\tcall tg@l");
  b.Add("\tbcf " + Rs());
  b.Add("\tgoto i@nt");
}

}  // namespace

void AddGraphicSpecialBodies(SpecialBodies& bodies) {
  bodies["setup@lcd"] = Setup;
  bodies["tg@l"] = Strobe;
  bodies["check@page"] = CheckPage;
  bodies["gl@pos"] = Position;
  bodies["gl@yx"] = PixelByte;
  bodies["plot@"] = Plot;
  bodies["pixel@"] = Pixel;
  bodies["rd@byte"] = ReadByte;
  bodies["lcd@wr"] = WriteByte;
}
