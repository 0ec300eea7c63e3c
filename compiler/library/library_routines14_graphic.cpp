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
//   print       PRINT's character writer (below).
// The data port and the control lines are written by name while STATUS bit
// 5 reaches their direction registers, as the text LCD routine does.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/glcd_font.h"
#include "compiler/library/lcd_pins.h"
#include "compiler/library/library_text.h"

namespace {

std::string PinOf(const std::string& port, int32_t pin) { return port + "," + Num(pin); }

std::string PinOf(const LcdLine& line) { return PinOf(line.port, line.pin); }

std::string Rs() { return PinOf(GraphicRsLine()); }
std::string Rw() { return PinOf(LCD_RWPORT, LCD_RWPIN); }
std::string En() { return PinOf(GraphicEnLine()); }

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
  for (const std::string& port : {LCD_DTPORT, GraphicRsLine().port, LCD_RWPORT, GraphicEnLine().port, LCD_CS1PORT,
                                  LCD_CS2PORT}) {
    if (!port.empty() && !(port.front() >= '0' && port.front() <= '9')) b.Address(port);
  }
}

// The I2C memory of the font may share RS and RW as SDA and SCL, released
// (inputs) after each read. RW is driven low first, and RS only then: RS
// falling while RW is high would be a start condition for the memory. RS
// is cleared once it drives: a bit change of its port while it was an input
// wrote the level it read back into its latch.
void Setup(LibraryBuild& b) {
  CheckPorts(b);
  b.Add("setup@lcd\tbcf " + En());
  b.Add("\tbcf " + Rw());
  b.AddFilled("\tbsf {STATUS},5");
  b.Add("\tbcf " + En());
  b.Add("\tbcf " + Rw());
  b.Add("\tbcf " + Rs());
  for (const std::string& pin : {PinOf(LCD_CS1PORT, LCD_CS1PIN), PinOf(LCD_CS2PORT, LCD_CS2PIN)}) {
    b.Add("\tbcf " + pin);
  }
  b.Add("\tclrf " + LCD_DTPORT);
  b.AddFilled("\tbcf {STATUS},5");
  b.Add("\tbcf " + Rs());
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

// ---------------------------------------------------------------------------
// Text

// The font in program memory: a glyph's five column bytes a line, one byte
// a program word, read back through the EEPROM registers.
void FontTable(LibraryBuild& b) {
  const auto bytes = GlcdFontBytes();
  for (int glyph = 0; glyph < kGlcdFontGlyphs; ++glyph) {
    std::string line = glyph == 0 ? "gl@font\tDATA " : "\tDATA ";
    for (int column = 0; column < kGlcdGlyphColumns; ++column) {
      line += (column > 0 ? "," : "") + Num(bytes[static_cast<size_t>(glyph * kGlcdGlyphColumns + column)]);
    }
    b.Add(line + "\t; " + Num(kGlcdFontFirst + glyph));
  }
}

// One column: W = its byte from the font (0 for the blank sixth column),
// drawn at GLCD_XPOS on page GLCD_YPOS, which then moves on. BPFH bit 0
// inverts it; bit 1 XORs, bit 2 ORs it with the byte already shown. The
// mode tests are left out where no PRINT of the program switches a mode on.
void TextColumn(LibraryBuild& b) {
  const LibraryRequestFlagSet& f = LibraryRequestFlags;
  b.AddFilled("gl@put\tmovwf {PP5H}");
  if (f.glcd_inverse) b.AddAll({"\tbtfsc {BPFH},0", "\tcomf {PP5H},f"});
  if (f.glcd_combine) {
    b.AddAll({"\tmovfw {BPFH}", "\tandlw 6", "\tbtfsc {STATUS},2", "\tgoto gl@wr", "\tcall gl@at", "\tcall gl@rd",
              "\tmovfw {PP6H}", "\tbtfsc {BPFH},1", "\txorwf {PP5H},f", "\tbtfsc {BPFH},2", "\tiorwf {PP5H},f"});
  }
  b.AddAll({"gl@wr\tcall gl@at", "\tmovfw {PP5H}", "\tcall lcd@wr", "\tincf GLCD_XPOS,f", "\treturn"});
  // The text position selected on the display.
  b.AddAll({"gl@at\tmovfw GLCD_YPOS", "\tmovwf {GEN}", "\tmovfw GLCD_XPOS", "\tgoto gl@pos"});
}

// PRINT's character routine on a graphic LCD: W = a character, drawn in six
// columns from the text position, GLCD_XPOS (pixel column) and GLCD_YPOS
// (page); a character that would pass the right edge starts the next line.
// Codes outside 32-126 draw as a space. Returns with W unchanged. The font
// comes from program memory (gl@font) or from the I2C memory at FONT_ADDR,
// where the glyph of code c starts at (c - 32) * 5; with both in the
// program, BPFH bit 3 chooses the I2C memory.
void Text(LibraryBuild& b) {
  const LibraryRequestFlagSet& f = LibraryRequestFlags;
  const bool code = f.glcd_font_code != 0;
  const bool bus = f.glcd_font_bus != 0;
  const bool both = code && bus;
  // The first character after power-on switches the display on and starts
  // at the top left (CURSOR and AT set the same mark).
  b.AddAll({"print\tmovwf {PP3H}", "\tbtfsc {BPF},1", "\tgoto gl@t0", "\tbsf {BPF},1", "\tcall setup@lcd"});
  b.Add(ChipSelect(true, LCD_CS1PORT, LCD_CS1PIN));
  b.Add(ChipSelect(true, LCD_CS2PORT, LCD_CS2PIN));
  b.AddAll({"\tmovlw 00111111b", "\tcall tg@l", "\tclrf GLCD_XPOS", "\tclrf GLCD_YPOS"});
  // Six columns fit from pixel column 122 at most.
  b.AddAll({"gl@t0\tmovlw 123", "\tsubwf GLCD_XPOS,w", "\tbtfss {STATUS},0", "\tgoto gl@t1", "\tclrf GLCD_XPOS",
            "\tincf GLCD_YPOS,f", "\tmovlw 7", "\tandwf GLCD_YPOS,f"});
  // PP7H:PP7 = (code - 32) * 5, the space's 0 for a code outside the font.
  b.AddAll({"gl@t1\tmovlw 224", "\taddwf {PP3H},w", "\tmovwf {PP7}", "\tsublw 94", "\tbtfss {STATUS},0",
            "\tclrf {PP7}", "\tclrf {PP7H}", "\tmovfw {PP7}", "\tclrc", "\trlf {PP7},f", "\trlf {PP7H},f", "\tclrc",
            "\trlf {PP7},f", "\trlf {PP7H},f", "\taddwf {PP7},f", "\tskpnc", "\tincf {PP7H},f"});
  if (both) b.AddAll({"\tbtfsc {BPFH},3", "\tgoto gl@t2"});
  if (code) {
    b.AddAll({"\tmovlw low gl@font", "\taddwf {PP7},f", "\tskpnc", "\tincf {PP7H},f", "\tmovlw high gl@font",
              "\taddwf {PP7H},f"});
  }
  b.AddAll({"gl@t2\tmovlw 5", "\tmovwf {PP5}", "gl@col"});
  if (both) b.AddAll({"\tbtfsc {BPFH},3", "\tgoto gl@rb"});
  if (code) {
    b.AddAll({"\tmovfw {PP7}", "\tbsf {STATUS},6", "\tmovwf {EEADR}", "\tbcf {STATUS},6", "\tmovfw {PP7H}",
              "\tbsf {STATUS},6", "\tmovwf {EEADRH}", "\tcall c@read", "\tincf {PP7},f", "\tskpnz",
              "\tincf {PP7H},f"});
  }
  if (both) b.Add("\tgoto gl@t3");
  if (bus) {
    // Each byte in a read of its own, which ends (not acknowledged, then a
    // stop) before the byte is drawn: the memory may share its lines with
    // the module's, which the drawing drives.
    b.Add("gl@rb\tmovlw " + Num(0xA0 | ((FONT_ADDR & 7) << 1)));
    b.AddAll({"\tcall busout", "\tmovfw {PP7H}", "\tcall busout", "\tmovfw {PP7}", "\tcall busout",
              "\tcall busin2", "\tincf {PP7},f", "\tskpnz", "\tincf {PP7H},f"});
  }
  b.AddAll({"gl@t3\tcall gl@put", "\tdecfsz {PP5},f", "\tgoto gl@col", "\tclrw", "\tcall gl@put",
            "\tmovfw {PP3H}"});
  // With a timed SEROUT in the program every output reports success.
  if (f.sro_t) b.Add("\tsetc");
  b.Add("\tgoto i@nt");
  TextColumn(b);
  if (code) FontTable(b);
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
  bodies["gl@txt"] = Text;
}
