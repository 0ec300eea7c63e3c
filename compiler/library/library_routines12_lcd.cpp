// PRINT on the 12-bit core: a character LCD with register select and
// enable on two pins and a 4-bit or 8-bit data bus, initialised on first
// use (BPF bit 1). BPF bit 0 marks the byte in hand as a command; a data
// byte 254 is the prefix that sends the next byte as a command.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text12.h"

namespace {

std::string PinOf(const std::string& port, int32_t pin) { return port + "," + Num(pin); }

bool EightBitBus() { return LCD_INTERFACE == 8; }
// On a 4-bit bus pin 0 means data pins 0 to 3, anything else 4 to 7.
bool LowNibblePins() { return LCD_DTPIN == 0; }

// Power-on initialisation: three wake-up writes, the bus width, then the
// function set, display on and entry mode.
void AddInitialisation(LibraryBuild& b) {
  b.AddAll({"\tmovlw 58", "\tmovwf {PP0H}", "\tmovlw 152", "\tcall dlus@w", "\tmovlw 51", "\tmovwf {PP3}",
            "\tcall lcd@l", "\tmovlw 19", "\tmovwf {PP0H}", "\tmovlw 136", "\tcall dlus@w", "\tcall lcd@l",
            "\tmovlw 100", "\tcall dl@us", "\tcall lcd@l", "\tmovlw 100", "\tcall dl@us"});
  if (!EightBitBus()) b.AddAll({"\tmovlw 34", "\tmovwf {PP3}", "\tcall lcd@l"});
  const int function_set = (EightBitBus() ? 48 : 32) + (LCD_LINES == 1 ? 0 : 8);
  b.Add("\tmovlw " + Num(function_set));
  b.AddAll({"\tcall lcd@cm", "\tmovlw 12", "\tcall lcd@cm", "\tmovlw 6", "\tcall lcd@cm", "\tbsf {BPF},1",
            "\tmovfw {PP3H}", "\tgoto lcd@1"});
}

void AddByteOutput(LibraryBuild& b) {
  const std::string data = LCD_DTPORT;
  const std::string en = PinOf(LCD_ENPORT, LCD_ENPIN);
  if (EightBitBus()) {
    b.Add("lcd@l\tbsf " + en);
    b.AddFilled("\tmovfw {PP3}");
    b.Add("\tmovwf " + data);
    if (XTAL > 16) b.Add("\tnop");
    b.AddFilled("\tbcf {BPF},0");
    b.Add("\tbcf " + en);
    return;
  }
  // The high nibble goes first: on pins 0 to 3 it is swapped down.
  const bool low = LowNibblePins();
  if (low) b.AddFilled("\tswapf {PP3},f");
  b.AddAll({"\tbtfss {BPF},0", "lcd@l\tbcf {BPF},0"});
  b.Add("\tbsf " + en);
  b.AddFilled("\tmovfw {PP3}");
  b.Add(low ? "\tandlw 15" : "\tandlw 240");
  // PP0 as the scratch: PP4 counts the digits of pr@dec, which prints
  // through here.
  b.AddFilled("\tmovwf {PP0}");
  b.Add("\tmovfw " + data);
  b.Add(low ? "\tandlw 240" : "\tandlw 15");
  b.AddFilled("\tiorwf {PP0},w");
  b.Add("\tmovwf " + data);
  b.Add("\tbcf " + en);
  b.AddAll({"\tswapf {PP3},f", "\tbtfsc {BPF},0", "\tgoto lcd@l"});
}

// 50 us after data, 2000 us after a command; a digit of the decimal
// routine goes back to its loop.
void AddDelay(LibraryBuild& b) {
  const bool decimal = LibraryRequestFlags.pr_dec != 0;
  b.Add("\tbtfss " + PinOf(LCD_RSPORT, LCD_RSPIN));
  b.Add(decimal ? "\tgoto $ + 6" : "\tgoto $ + 3");
  b.Add("\tmovlw 50");
  if (decimal) {
    b.AddAll({"\tbtfss {GPR},5", "\tgoto dl@us", "\tcall dl@us", "\tgoto pr@g"});
  } else {
    b.Add("\tgoto dl@us");
  }
  b.AddAll({"\tmovlw 7", "\tmovwf {PP0H}", "\tmovlw 208", "\tgoto dlus@w"});
}

}  // namespace

void WriteLcdOutput12(LibraryBuild& b) {
  b.bpf_in_use = true;
  const std::string rs = PinOf(LCD_RSPORT, LCD_RSPIN);
  const std::string en = PinOf(LCD_ENPORT, LCD_ENPIN);
  AddLcdEquates(b, false);
  if (LibraryRequestFlags.pr_dec) {
    b.AddAll({"print\tbcf {GPR},5", "printd\tmovwf {PP3H}"});
  } else {
    b.AddFilled("print\tmovwf {PP3H}");
  }
  b.Add("printb\tbcf " + en);
  b.Add("\tbcf " + rs);
  b.Add("\ttris_num_bit 0," + en);
  b.Add("\ttris_num_bit 0," + rs);
  if (EightBitBus()) {
    b.Add("\ttris_num_byte 0," + LCD_DTPORT);
  } else {
    b.Add("\ttris_byte_wreg " + LCD_DTPORT);
    b.Add(LowNibblePins() ? "\tandlw 240" : "\tandlw 15");
    b.Add("\ttris_wreg_byte " + LCD_DTPORT);
  }
  b.AddAll({"\tmovfw {PP3H}", "\tbtfsc {BPF},1", "\tgoto lcd@1"});
  AddInitialisation(b);
  b.AddFilled("lcd@cm\tbsf {BPF},0");
  b.AddFilled("lcd@1\tmovwf {PP3}");
  b.Add("\tbcf " + rs);
  b.AddAll({"\tbtfsc {BPF},0", "\tgoto $ + 7", "lcd@ch\tbsf {BPF},0", "\tmovfw {PP3}", "\txorlw 254", "\tskpnz",
            "\tgoto i@nt"});
  b.Add("\tbsf " + rs);
  AddByteOutput(b);
  AddDelay(b);
}
