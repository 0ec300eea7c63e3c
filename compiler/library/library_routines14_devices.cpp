// Routine bodies of the 14-bit file for attached devices: the hardware and
// software I2C buses, the graphic LCD, the keypad, the tone generator and
// the sine table, COUNT and BUTTON.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/lcd_pins.h"
#include "compiler/library/library_text.h"

namespace {

// ---------------------------------------------------------------------------
// Hardware I2C (MSSP)

// A polling loop on an MSSP bit: "btfsc" waits while it is set, "btfss"
// until it is set.
void AddPoll(LibraryBuild& b, const std::string& test) {
  if (WATCHDOG) b.Add("\tclrwdt");
  b.Add(test);
  b.Add(WATCHDOG ? "\tgoto $ - 2" : "\tgoto $ - 1");
}

void HbusIn(LibraryBuild& b) {
  b.AddAll({"hbusin2 bsf {BPF},4", "\tbtfss {BPF},4", "hbusin bcf {BPF},4", "\tbtfsc {BPF},5", "\tgoto $ + 5",
            "\tbsf {BPF},5", "\tcall hbus@rst", "\tskpnc", "\tgoto hbus@stp", "\tbcf {BPF},2", "hbus@ina",
            "\tbsf {STATUS},5", "\tbsf SSPCON2,RCEN"});
  AddPoll(b, "\tbtfsc SSPCON2,RCEN");
  AddPoll(b, "\tbtfss SSPSTAT,BF");
  b.AddAll({"\tbcf {STATUS},5", "\tmovfw SSPBUF", "\tbtfsc {BPF},2", "\tgoto hi2c@ex", "\tbtfsc {BPF},4"});
  b.Add(WATCHDOG ? "\tgoto $ + 8" : "\tgoto $ + 7");  // the last byte: no acknowledge
  b.AddAll({"hbus@ack", "\tbsf {STATUS},5", "\tbsf SSPCON2,ACKEN"});
  AddPoll(b, "\tbtfsc SSPCON2,ACKEN");
  b.AddAll({"\tbcf {STATUS},5", "\tbtfsc {BPF},4", "\tcall hbus@stp", "hi2c@ex clrc", "\tmovwf {PP1}",
            "\tgoto hi2c@fin"});
}

void HbusOut(LibraryBuild& b) {
  b.AddAll({"hbusout2 bsf {BPF},4", "\tbtfss {BPF},4", "hbusout bcf {BPF},4", "\tbtfsc {BPF},6", "\tgoto $ + 6",
            "\tandlw 254", "\tmovwf {GPR}", "\tbsf {BPF},6", "\tclrc", "\tgoto hi2c@fin", "\tbtfsc {BPF},7",
            "\tgoto $ + 7", "\tmovwf {PP3}", "\tbsf {BPF},7", "\tcall hbus@st", "\tskpnc", "\tgoto hbus@stp",
            "\tmovfw {PP3}", "\tcall hbus@wrc", "\tskpnc", "\tgoto hbus@stp", "\tbtfss {BPF},4", "\tgoto hi2c@fin",
            "hbus@stp", "\tbsf {STATUS},5", "\tbsf SSPCON2,PEN"});
  AddPoll(b, "\tbtfsc SSPCON2,PEN");
  b.AddAll({"\tbcf {STATUS},5", "\tbcf {BPF},6", "\tbcf {BPF},7", "\tbcf {BPF},5", "\tbcf {BPF},2", "hi2c@fin",
            "\tbsf {PP4},0", "\tskpc", "\tbcf {PP4},0", "\tgoto i@nt", "hbus@rst call hbus@restrt", "\tgoto $ + 2",
            "hbus@st call hbus@strt", "\tmovfw {GPR}", "\tbtfsc {BPF},5", "\tiorlw 1", "hbus@wrc", "\tmovwf SSPBUF",
            "\tbsf {STATUS},5"});
  AddPoll(b, "\tbtfsc SSPSTAT,R_W");
  // Up to 256 tries for the acknowledge; carry set when none came.
  b.AddAll({"\tbcf {STATUS},5", "\tclrf {PP1}", "hbus@lp1 clrc", "\tbsf {STATUS},5", "\tbtfss SSPCON2,ACKSTAT",
            "\tgoto i@nt", "\tbcf {STATUS},5"});
  if (XTAL == 4) {
    if (WATCHDOG) {
      b.AddAll({"\tclrwdt", "\tnop"});
    } else {
      b.Add("\tgoto $ + 1");
    }
  } else if (XTAL > 4) {
    if (WATCHDOG) {
      b.AddAll({"\tclrwdt", "\tnop", "\tgoto $ + 1"});
    } else {
      b.AddAll({"\tgoto $ + 1", "\tgoto $ + 1"});
    }
  }
  b.AddAll({"\tdecfsz {PP1},f", "\tgoto hbus@lp1", "\tsetc", "\treturn"});
}

void HbusStart(LibraryBuild& b) {
  // With bank 1 selected these make the MSSP's clock and data pins inputs.
  b.AddAll({"hbus@strt", "\tbsf {STATUS},5", "\tbsf PORTC,3", "\tbsf PORTC,4", "\tbsf SSPCON2,SEN"});
  AddPoll(b, "\tbtfsc SSPCON2,SEN");
  b.Add("\tgoto i@nt");
}

void HbusRestart(LibraryBuild& b) {
  b.AddAll({"hbus@restrt", "\tbsf {STATUS},5", "\tbsf SSPCON2,RSEN"});
  AddPoll(b, "\tbtfsc SSPCON2,RSEN");
  b.Add("\tgoto i@nt");
}

// ---------------------------------------------------------------------------
// Software I2C: the busout2 block carries every primitive.

void BusOut(LibraryBuild& b) {
  const std::string sda = SDA_PORT + "," + Num(SDA_PIN);
  const std::string scl = SCL_PORT + "," + Num(SCL_PIN);
  b.Add("SDA_PORT = " + SDA_PORT);
  b.Add("SDA_PIN = " + Num(SDA_PIN));
  b.Add("SCL_PORT = " + SCL_PORT);
  b.Add("SCL_PIN = " + Num(SCL_PIN));
  b.AddAll({"busout2 bsf {BPF},4", "\tbtfss {BPF},4", "busout bcf {BPF},4", "\tbtfsc {BPF},6", "\tgoto $ + 6",
            "\tandlw 254", "\tmovwf {GPR}", "\tbsf {BPF},6", "\tclrc", "\tgoto i2c@fin", "\tbtfsc {BPF},7",
            "\tgoto $ + 7", "\tmovwf {PP3}", "\tbsf {BPF},7", "\tcall i2c@start", "\tskpnc", "\tgoto bus@stp",
            "\tmovfw {PP3}", "\tcall b@wrtc", "\tskpnc", "\tgoto bus@stp", "\tbtfss {BPF},4", "\tgoto i2c@fin",
            "bus@stp call b@dal", "\tcall b@ckh", "\tbcf {BPF},6", "\tbcf {BPF},7", "\tbcf {BPF},5", "\tbcf {BPF},2",
            "\tcall b@dah", "i2c@fin", "\tbsf {PP4},0", "\tskpc", "\tbcf {PP4},0", "\tgoto i@nt", "i2c@start",
            "\tcall bus@strt", "\tmovfw {GPR}", "\tbtfsc {BPF},5", "\tiorlw 1", "b@wrtc movwf {PP1}", "\tmovlw 8",
            "\tmovwf {PP1H}", "\trlf {PP1},f", "\tcall b@dah", "\tskpnc", "\tgoto $ + 2", "\tcall b@dal",
            "\tcall b@ckh", "\tcall b@ckl", "\tdecfsz {PP1H},f", "\tgoto $ - 8", "\tcall b@dah", "b@gb call b@ckh",
            "\tgoto $ + 1", "\tclrwdt", "\tclrc"});
  b.Add("\tbtfsc " + sda);
  b.AddAll({"\tsetc", "\tcall b@ckl"});
  if (INTERNAL_BUS) b.Add("\tcall b@dah");
  b.AddAll({"\treturn", "bus@strt", "\tcall b@dah", "\tcall b@ckh", "\tcall b@dal"});
  // Line primitives: driven through the latch, or released high by making
  // the pin an input.
  b.Add("b@ckl");
  if (INTERNAL_BUS) {
    b.AddAll({"\tgoto $ + 1", "\tnop"});
    b.Add("\tbcf " + scl);
    b.Add("\treturn");
  } else {
    b.Add("\tbcf " + scl);
    b.AddFilled("\tbsf {STATUS},5");
    b.Add("\tbcf " + scl);
    b.Add("\tgoto b@rst");
  }
  b.Add("b@ckh");
  if (BUS_SCL) {
    b.Add("\tbsf " + scl);
    b.AddFilled("\tbsf {STATUS},5");
    b.Add("\tbcf " + scl);
    b.Add("\tgoto b@rst");
  } else if (INTERNAL_BUS) {
    b.Add("\tbsf " + scl);
    b.Add("\treturn");
  } else {
    b.AddFilled("\tbsf {STATUS},5");
    b.Add("\tbsf " + scl);
    b.Add("\tgoto b@rst");
  }
  b.Add("b@dah");
  if (!INTERNAL_BUS) b.AddFilled("\tbsf {STATUS},5");
  b.Add("\tbsf " + sda);
  b.Add("\tgoto b@rst");
  b.Add("b@dal bcf " + sda);
  b.AddFilled("\tbsf {STATUS},5");
  b.Add("\tbcf " + sda);
  b.Add("b@slw");
  if (SLOW_BUS) {
    b.Add("b@rst");
    if (XTAL > 12) b.Add("\tgoto $ + 1");
    if (XTAL > 16) b.Add("\tgoto $ + 1");
    b.Add("\tgoto i@nt");
  } else {
    b.AddAll({"b@rst bcf {STATUS},5", "\treturn"});
  }
}

// ---------------------------------------------------------------------------
// Graphic LCD (the driver routines setup@lcd, tg@l, read@status and
// check@page come with the graphic LCD support, not from this file)

void AddChipSelects(LibraryBuild& b) {
  const std::string op = GLCD_CS_INVERT ? "\tbsf " : "\tbcf ";
  b.Add(op + LCD_CS1PORT + "," + Num(LCD_CS1PIN));
  b.Add(op + LCD_CS2PORT + "," + Num(LCD_CS2PIN));
}

void GlcdClear(LibraryBuild& b) {
  const LcdLine rs_line = GraphicRsLine();
  const std::string rs = rs_line.port + "," + Num(rs_line.pin);
  b.AddAll({"Glcd@cls", "\tcall setup@lcd"});
  AddChipSelects(b);
  b.AddAll({"\tmovlw 00111110b", "\tcall tg@l", "\tclrf {PP6}"});
  b.Add("gld@l1\tbcf " + rs);
  b.AddAll({"\tmovfw {PP6}", "\tiorlw 10111000b", "\tcall read@status", "\tcall tg@l", "\tclrf {PP6H}"});
  b.Add("glcd@l2\tbcf " + rs);
  b.AddAll({"\tmovfw {PP6H}", "\tiorlw 01000000b", "\tcall read@status", "\tcall tg@l", "\tclrw"});
  b.Add("\tbcf " + rs);
  b.Add("\tcall read@status");
  b.Add("\tbsf " + rs);
  b.AddAll({"\tcall tg@l", "\tincf {PP6H},f", "\tbtfss {PP6H},6", "\tgoto glcd@l2", "\tincf {PP6},f",
            "\tbtfss {PP6},3", "\tgoto gld@l1"});
  b.Add("\tbcf " + rs);
  // The text writer's page goes home with the column.
  if (LibraryRequestFlags.glcd_text) b.Add("\tclrf GLCD_YPOS");
  b.AddAll({"\tclrf GLCD_XPOS", "\tmovlw 10111000b", "\tcall read@status", "\tcall tg@l", "\tmovlw 01000000b",
            "\tcall read@status", "\tcall tg@l", "\tmovlw 11000000b", "\tcall tg@l", "\tmovlw 00111111b",
            "\tcall tg@l", "\tgoto i@nt"});
}

void GlcdCursor(LibraryBuild& b) {
  b.AddAll({"glcd_cur", "\tmovwf GLCD_XPOS", "\tcall setup@lcd"});
  AddChipSelects(b);
  b.AddAll({"\tbsf {BPF},1", "\tmovlw 00111111b", "\tcall tg@l", "\tmovlw 10111000b", "\tiorwf {GEN},w",
            "\tcall read@status", "\tcall tg@l", "\tmovfw GLCD_XPOS", "\tmovwf {PP6}", "\tmovlw 6", "\tcall mul@8x8",
            "\tmovfw {PP6}", "\tcall check@page", "\tmovfw {PP6}", "\tandlw 127", "\tmovwf GLCD_XPOS",
            "\tiorlw 01000000b", "\tcall read@status", "\tcall tg@l"});
  // The text writer goes on from the page the cursor chose.
  if (LibraryRequestFlags.glcd_text) b.AddAll({"\tmovfw {GEN}", "\tandlw 7", "\tmovwf GLCD_YPOS"});
  b.Add("\tgoto i@nt");
}

// ---------------------------------------------------------------------------
// Keypad: rows on the port's low bits, columns on its high bits.

void Keypad(LibraryBuild& b) {
  const std::string& port = KEYPAD_PORT;
  b.AddFilled("inkey\tbsf {STATUS},5");
  b.Add("\tmovlw 11110000b");
  b.Add("\tmovwf " + port);
  if (port == "PORTB") b.Add("\tbcf Option_Reg,7");  // the port's weak pull-ups
  b.AddAll({"\tbcf STATUS,5", "\tclrf {PP7}", "\tmovlw 00001110b", "\tcall Scan@row", "\tskpnc", "\tgoto $ + 11",
            "\tmovlw 00001101b", "\tcall Scan@row", "\tskpnc", "\tgoto $ + 7", "\tmovlw 00001011b", "\tcall Scan@row",
            "\tskpnc", "\tgoto $ + 3", "\tmovlw 00000111b", "\tcall Scan@row", "\tmovfw {PP7}", "\tgoto i@nt",
            "Scan@row", "{WDT}", "\tsetc"});
  b.Add("\tmovwf " + port);
  for (int bit = 4; bit <= 7; ++bit) {
    b.Add("\tbtfss " + port + "," + Num(bit));
    b.Add("\treturn");
    b.AddFilled("\tincf {PP7},f");
  }
  b.AddAll({"\tclrc", "\treturn"});
}

// ---------------------------------------------------------------------------
// FREQOUT: two phase accumulators into the sine table, averaged, turned
// into a pulse density on the pin.

void AddTimesFive(LibraryBuild& b, const char* low, const char* high) {
  const std::string l = low, h = high;
  b.AddAll({"\tmovfw {" + h + "}", "\tmovwf {PP0}", "\tmovfw {" + l + "}"});
  b.Add("\tclrc");
  b.AddAll({"\trlf {" + l + "},f", "\trlf {" + h + "},f", "\trlf {" + l + "},f", "\trlf {" + h + "},f",
            "\taddwf {" + l + "},f", "\tskpnc", "\tincf {" + h + "},f", "\tmovfw {PP0}", "\taddwf {" + h + "},f"});
}

}  // namespace

// A pass of the tone loop lasts 76 cycles, so a frequency f in Hz steps the
// 16-bit phase by f x 65536 x 76 / (XTAL x 250000) a pass. At 20, 10 and 4
// MHz that is f x 255/256 times 1, 2 and 5, done by shifts; at the other
// crystals the increments are f x M / 256 through the multiply, M rounded.
// Writes the entries fr@out and fr@outc for those crystals; false at 20, 10
// and 4 MHz, where the caller writes them.
bool AddToneScaling(LibraryBuild& b, bool core16) {
  if (XTAL == 20 || XTAL == 10 || XTAL == 4) return false;
  const int64_t rate = static_cast<int64_t>(XTAL) * 1000000;
  const int64_t m = (65536LL * 76 * 4 * 256 + rate / 2) / rate;
  const auto load = [core16](const std::string& reg) {
    return core16 ? "\tmovf {" + reg + "},w" : "\tmovfw {" + reg + "}";
  };
  const auto scale = [&](const std::string& low, const std::string& high, const std::string& to_low,
                         const std::string& to_high) {
    b.AddAll({load(low), "\tmovwf {PP1}", load(high), "\tmovwf {PP1H}"});
    b.Add("\tmovlw " + Num(m & 255));
    b.AddFilled("\tmovwf {PP3}");
    b.Add("\tmovlw " + Num(m >> 8));
    b.AddAll({"\tmovwf {PP3H}", "\tcall m@py", load("PP2H"), "\tmovwf {" + to_low + "}", load("PP0"),
              "\tmovwf {" + to_high + "}"});
  };
  b.AddAll({"fr@out movwf {PP2}", "fr@outc", load("PP2"), "\tmovwf {PP4}", load("PP2H"), "\tmovwf {PP4H}"});
  scale("PP7", "PP7H", "PP7", "PP7H");
  scale("PP4", "PP4H", "PP2", "PP2H");
  LibraryRequestFlags.m_py = 1;
  return true;
}

int64_t ToneMillisecondStep() {
  const int64_t khz = static_cast<int64_t>(XTAL) * 250;  // cycles a millisecond
  return (65536LL * 76 + khz / 2) / khz;
}

namespace {

// The tone loop counts its milliseconds by the fraction of one that a pass
// lasts: 65536 x 76 / (XTAL x 250) added to PP4H:PP3 each pass carries once
// a millisecond, whatever the passes a millisecond come to (13.2 at 4 MHz).
// The per-pass counting and every branch of it take the same cycles.
void FreqOut(LibraryBuild& b) {
  const int64_t step = ToneMillisecondStep();
  if (LibraryRequestFlags.fr_out1) b.AddAll({"fr@out1 clrf {PP7}", "\tclrf {PP7H}", "\tgoto $ + 2"});
  if (!AddToneScaling(b, false)) {
    b.AddAll({"fr@out movwf {PP2}", "fr@outc movfw {PP2H}", "\tsubwf {PP2},f", "\tskpc", "\tdecf {PP2H},f",
              "\tmovfw {PP7H}", "\tsubwf {PP7},f", "\tskpc", "\tdecf {PP7H},f"});
  }
  if (XTAL == 10) {
    b.AddAll({"\tclrc", "\trlf {PP2},f", "\trlf {PP2H},f", "\trlf {PP7},f", "\trlf {PP7H},f"});
  } else if (XTAL == 4) {
    AddTimesFive(b, "PP2", "PP2H");
    AddTimesFive(b, "PP7", "PP7H");
  }
  b.AddAll({"\tcomf {GEN2},w", "\tmovwf {PP1}", "\tcomf {GEN2H},w", "\tmovwf {PP1H}", "\tincf {PP1},f", "\tskpnz",
            "\tincf {PP1H},f", "\tclrf {PP3}", "\tclrf {PP4H}", "\tclrf {PP5}", "\tclrf {PP5H}", "\tclrf {PP6}",
            "\tclrf {PP6H}", "\tclrf {PP4}", "\tmovfw {GEN}", "\tmovwf {FSR}", "\tcomf {GENH},w", "\tbsf {FSR},7",
            "\tandwf {INDF},f", "\tbcf {FSR},7"});
  b.Add(WATCHDOG ? "fr@lp\tclrwdt" : "fr@lp\tnop");
  b.AddAll({"\tgoto $ + 1", "\tmovfw {PP2}", "\taddwf {PP5},f", "\tskpnc", "\tincf {PP5H},f", "\tmovfw {PP2H}",
            "\taddwf {PP5H},f", "\tmovfw {PP7}", "\taddwf {PP6},f", "\tskpnc", "\tincf {PP6H},f", "\tmovfw {PP7H}",
            "\taddwf {PP6H},f", "\tmovfw {PP5H}", "\tcall sin", "\taddlw 128", "\tmovwf {PP0H}", "\tmovfw {PP6H}",
            "\tcall sin", "\taddlw 128", "\taddwf {PP0H},f", "\trrf {PP0H},w", "\taddwf {PP4},f", "\tmovfw {INDF}",
            "\tiorwf {GENH},w", "\tskpc", "\txorwf {GENH},w", "\tmovwf {INDF}"});
  // The millisecond fraction; its carry counts the negated duration up.
  // (The step's high byte is 1 or more up to 77 MHz, so the sum is never 0
  // without a carry, and Z is set only by a count that wrapped.)
  b.Add("\tmovlw " + Num(step & 255));
  b.AddFilled("\taddwf {PP3},f");
  b.Add("\tmovlw " + Num(step >> 8));
  b.Add("\tskpnc");
  b.Add("\tmovlw " + Num((step >> 8) + 1));
  b.AddAll({"\taddwf {PP4H},f", "\tskpnc", "\tincf {PP1},f", "\tskpnz", "\tincfsz {PP1H},f", "\tgoto fr@lp",
            "\tgoto i@nt"});
}

}  // namespace

void AddDeviceSpecialBodies(SpecialBodies& bodies) {
  bodies["hbusin2"] = HbusIn;
  bodies["hbusout2"] = HbusOut;
  bodies["hbus@strt"] = HbusStart;
  bodies["hbus@restrt"] = HbusRestart;
  bodies["busout2"] = BusOut;
  bodies["Glcd@cls"] = GlcdClear;
  bodies["glcd_cur"] = GlcdCursor;
  bodies["inkey"] = Keypad;
  bodies["fr@out"] = FreqOut;
}

void AddDeviceBodies(RoutineBodies& bodies) {
  bodies["hbusinb"] = {"hbusinb bcf {BPF},4", "\tbsf {BPF},5", "\tbsf {BPF},6", "\tbsf {BPF},7", "\tbsf {BPF},2",
                       "\tgoto hbus@ina"};
  bodies["hbusoutb"] = {"hbusoutb bsf {BPF},5", "\tbsf {BPF},6", "\tbsf {BPF},7", "\tgoto hbusout"};
  bodies["businb"] = {"businb", "\tbcf {BPF},4", "\tbsf {BPF},5", "\tbsf {BPF},6", "\tbsf {BPF},7", "\tbsf {BPF},2",
                      "\tgoto bus@ina"};
  bodies["busin2"] = {"busin2 bsf {BPF},4", "\tbtfss {BPF},4", "busin bcf {BPF},4", "\tbtfsc {BPF},5", "\tgoto $ + 5",
                      "\tbsf {BPF},5", "\tcall i2c@start", "\tskpnc", "\tgoto bus@stp", "\tbcf {BPF},2",
                      "bus@ina movlw 8", "\tmovwf {PP1H}", "\tcall b@gb", "\trlf {PP1},f", "\tdecfsz {PP1H},f",
                      "\tgoto $ - 3", "\tbtfsc {BPF},2", "\tgoto $ + 8", "\tbtfsc {BPF},4", "\tgoto $ + 2",
                      "bus@ack call b@dal", "\tcall b@ckh", "\tcall b@ckl", "\tbtfsc {BPF},4", "\tcall bus@stp",
                      "\tcall b@dah", "\tclrc", "\tmovfw {PP1}", "\tgoto i2c@fin"};
  bodies["busoutb"] = {"busoutb", "\tbsf {BPF},5", "\tbsf {BPF},6", "\tbsf {BPF},7", "\tgoto busout"};
  // Shift-and-add: W x PP6 into PP6H:PP6.
  bodies["mul@8x8"] = {"mul@8x8", "\tclrf {PP6H}", "\tclrf {PP0}", "\tbsf {PP0},3", "\trrf {PP6},f", "mpy@lp1",
                       "{WDT_OR_NOTHING}", "\tskpnc", "\taddwf {PP6H},f", "\trrf {PP6H},f", "\trrf {PP6},f",
                       "\tdecfsz {PP0},f", "\tgoto mpy@lp1", "\treturn"};
  // Sine: 65 entries of 127 x sin for the quarter turn.
  bodies["sin"] = {"sin\tmovwf {PP0}", "sin@a\tandlw 127", "\tbtfsc {PP0},6", "\tsublw 128", "\tcall si@g",
                   "\tbtfsc {PP0},7", "\tsublw 0", "\tmovwf {PP0}", "\treturn", "si@g clrf {PCLATH}",
                   "\taddwf {PCL},f", "\tdt 0,3,6,9,12,16,19,22,25,28,31", "\tdt 34,37,40,43,46,49,51,54,57,60",
                   "\tdt 63,65,68,71,73,76,78,81,83,85", "\tdt 88,90,92,94,96,98,100,102,104",
                   "\tdt 106,107,109,111,112,113,115,116,117", "\tdt 118,120,121,122,122,123,124,125",
                   "\tdt 125,126,126,126,127,127,127,127"};
  // DTMF: the key's two tones from packed table indexes.
  bodies["dtmf@o"] = {"dtmf@o movwf {PP0}", "\tcall dtmf@l", "\tmovwf {PP0}", "\tcall dtmf@r", "\tmovwf {PP7H}",
                      "\tincf {PP0},f", "\tcall dtmf@r", "\tmovwf {PP7}", "\tswapf {PP0},f", "\tcall dtmf@r",
                      "\tmovwf {PP2H}", "\tincf {PP0},f", "\tcall dtmf@r", "\tcall fr@out", "\tmovfw {GEN4H}",
                      "\tmovwf {PP1H}", "\tmovfw {GEN4}", "\tgoto dly@w", "dtmf@l\tmovlw high dtf@tbl",
                      "\tmovwf {PCLATH}", "\tmovfw {PP0}", "\tandlw 15", "\ts@o 16", "dtf@tbl",
                      "\tdt 166,128,160,192,130,162,194,132", "\tdt 164,196,134,198,224,226,228,230",
                      "dtmf@r\tmovlw high dtf@rtb", "\tmovwf {PCLATH}", "\tmovfw {PP0}", "\tandlw 15", "\ts@o 16",
                      "dtf@rtb", "\tdt 2,185,3,2,3,84,3,173,4,185,5,56,5,197,6,97"};
  // COUNT: rising edges during a window of 20-cycle passes.
  bodies["c@ntn"] = {"c@ntn\t call c@pin"};
  // The product N counts down in PP0:PP2H:PP2, each byte run from 1 to 256
  // (0 standing for 256): so N - 1 written in base 256 with 1 added to each
  // digit. A window of 0 ms runs no pass.
  bodies["c@nt"] = {"c@nt\tmovwf {GENH}", "\tbsf {FSR},7", "\tiorwf {INDF},f", "\tbcf {FSR},7", "\tmovlw {XTAL_50_4_L}",
                    "\tmovwf {PP3}", "\tmovlw {XTAL_50_4_H}", "\tmovwf {PP3H}", "\tcall m@py", "\tclrf {PP1}",
                    "\tclrf {PP1H}", "\tmovfw {PP2}", "\tiorwf {PP2H},w", "\tiorwf {PP0},w", "\tskpnz", "\tgoto $ + 30",
                    "\tmovfw {PP2}", "\tiorwf {PP2H},w", "\tskpz", "\tincf {PP0},f", "\tmovf {PP2},f", "\tskpz",
                    "\tincf {PP2H},f", "\tmovfw {INDF}", "\tandwf {GENH},w", "\tmovwf {PP3}", "{WDT}", "\tmovfw {INDF}",
                    "\tandwf {GENH},w", "\tmovwf {PP3H}", "\txorwf {PP3},w", "\tandwf {PP3H},w", "\txorwf {GENH},w",
                    "\tskpnz", "\tincf {PP1},f", "\tskpnz", "\tincf {PP1H},f", "\tmovfw {PP3H}", "\tmovwf {PP3}",
                    "\tdecf {PP2},f", "\tskpnz", "\tdecf {PP2H},f", "\tskpnz", "\tdecfsz {PP0},f", "\tgoto $ - 18",
                    "\tmovfw {PP1}", "\tgoto i@nt"};
  // BUTTON: debounce once, then count down from the delay and the rate.
  bodies["but@n"] = {"but@n\tmovwf {PP2}", "\tmovfw {GEN}", "\tmovwf {FSR}", "\tmovfw {GENH}", "\tbsf {FSR},7",
                     "\tiorwf {INDF},f", "\tbcf {FSR},7", "\tandwf {INDF},w", "\tbtfss {PP6},0", "\txorwf {GENH},w",
                     "\tskpnz", "\tgoto $ + 20", "\tmovfw {PP2}", "\tskpz", "\tgoto $ + 9", "\tmovfw {PP5}",
                     "\taddlw 254", "\tskpc", "\tgoto $ + 14", "\tmovlw {BUTTON_DELAY}", "\tcall dl@ms", "\tmovfw {PP5}",
                     "\tgoto $ + 10", "\tincf {PP2},w", "\tmovlw 254", "\tskpnz", "\tgoto $ + 5", "\tdecfsz {PP2},w",
                     "\tgoto $ + 3", "\tmovfw {PP5H}", "\tgoto $ + 2", "\tcomf {PP6H},f", "\trrf {PP6H},f",
                     "\tgoto i@nt"};
}
