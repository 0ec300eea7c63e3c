// Routine bodies of the 14-bit file for text output and the software serial
// port: the alphanumeric LCD, number and string output, RSOUT and RSIN and
// the character dispatcher. Their text follows the LCD and serial settings,
// and with a timed SEROUT in the program every output reports success in
// the carry.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/variable_table.h"
#include "compiler/library/library_text.h"

namespace {

bool Timed() { return LibraryRequestFlags.sro_t != 0; }

std::string PortPin(const std::string& port, int32_t pin) { return port + "," + Num(pin); }

// The 16-bit core counts program memory in bytes, so its routines jump to
// labels where the 14-bit ones jump by offsets, and it reaches the
// direction registers directly: at the port's address plus 0x12, where the
// 14-bit core reaches them by the port's own name with STATUS bit 5 set.
bool Core18() { return DeviceInfo.Core == 18; }

std::string Direction(const std::string& port) {
  if (!Core18()) return port;
  uint32_t address = 0;
  if (!port.empty() && port[0] >= '0' && port[0] <= '9') {
    address = static_cast<uint32_t>(std::stoul(port));
  } else {
    bool found = false;
    address = LookupTableAddress(port, found);
  }
  return Num(address + 0x12);
}

void BeginDirections(LibraryBuild& b) {
  if (!Core18()) b.AddFilled("\tbsf {STATUS},5");
}

void EndDirections(LibraryBuild& b) {
  if (!Core18()) b.AddFilled("\tbcf {STATUS},5");
}

// ---------------------------------------------------------------------------
// Alphanumeric LCD

void LcdPrint(LibraryBuild& b) {
  const std::string en = PortPin(LCD_ENPORT, LCD_ENPIN);
  const std::string rs = PortPin(LCD_RSPORT, LCD_RSPIN);
  const bool four_bit = LCD_INTERFACE != 8;
  AddLcdEquates(b, true);
  // The control and data lines become outputs.
  b.AddFilled("print\tmovwf {PP3H}");
  b.Add("\tbcf " + en);
  b.Add("\tbcf " + rs);
  BeginDirections(b);
  b.Add("\tbcf " + PortPin(Direction(LCD_ENPORT), LCD_ENPIN));
  b.Add("\tbcf " + PortPin(Direction(LCD_RSPORT), LCD_RSPIN));
  if (LCD_INTERFACE < 5) {
    b.Add(LCD_DTPIN > 0 ? "\tmovlw 15" : "\tmovlw 240");
    b.Add("\tandwf " + Direction(LCD_DTPORT) + ",f");
  } else {
    b.Add("\tclrf " + Direction(LCD_DTPORT));
  }
  EndDirections(b);
  b.AddAll({"\tmovfw {PP3H}", "\tbtfsc {BPF},1", "\tgoto prt@1"});
  // First use: the module's power-up sequence.
  b.AddAll({"\tmovlw 62", "\tmovwf {PP0H}", "\tmovlw 128", "\tcall dlus@w", "\tmovlw 51", "\tmovwf {PP3}",
            "\tcall pr@lp", "\tmovlw 19", "\tmovwf {PP0H}", "\tmovlw 136", "\tcall dlus@w", "\tcall pr@lp",
            "\tmovlw 100", "\tcall dl@us", "\tcall pr@lp", "\tmovlw 100", "\tcall dl@us"});
  if (four_bit) b.AddAll({"\tmovlw 34", "\tmovwf {PP3}", "\tcall pr@lp"});
  if (!four_bit) {
    b.Add(LCD_LINES == 1 ? "\tmovlw 48" : "\tmovlw 56");
  } else {
    b.Add(LCD_LINES == 1 ? "\tmovlw 32" : "\tmovlw 40");
  }
  b.AddAll({"\tcall prt@c", "\tmovlw 12", "\tcall prt@c", "\tmovlw 6", "\tcall prt@c", "\tbsf {BPF},1",
            "\tmovfw {PP3H}", "\tgoto prt@1", "prt@c\tbsf {BPF},0", "prt@1\tmovwf {PP3}", "\tbtfss {BPF},0"});
  b.Add(Core18() ? "\tgoto prt@d" : "\tgoto $ + 12");
  // Instructions 0 to 3 (clear, home) need 1.5 ms afterwards.
  b.Add("\tbcf " + rs);
  b.AddAll({"\tsublw 3", "\tbnc prt@s", "\tcall prt@s", "\tmovlw 5", "\tmovwf {PP0H}", "\tmovlw 220",
            "\tcall dlus@w", "\tsetc", "\treturn"});
  // Data: the prefix 254 makes the next byte an instruction.
  b.AddFilled(Core18() ? "prt@d\tbsf {BPF},0" : "\tbsf {BPF},0");
  b.AddAll({"\tsublw 254", "\tbz pr@ex"});
  b.Add("\tbsf " + rs);
  b.Add("prt@s");
  if (!four_bit) {
    b.Add("pr@lp\tbsf " + en);
    b.AddFilled("\tmovfw {PP3}");
    b.Add("\tmovwf " + LCD_DTPORT);
    if (XTAL > 12) b.AddFilled("{WDT}");
    b.AddFilled("\tbcf {BPF},0");
    b.Add("\tbcf " + en);
  } else {
    const bool low_nibble = LCD_DTPIN == 0;
    if (low_nibble) b.AddFilled("\tSwapf {PP3},f");
    b.AddAll({"\tbtfss {BPF},0", "pr@lp\tbcf {BPF},0"});
    b.Add("\tbsf " + en);
    b.Add(low_nibble ? "\tmovlw 240" : "\tmovlw 15");
    b.Add("\tandwf " + LCD_DTPORT + ",f");
    b.AddFilled("\tmovfw {PP3}");
    b.Add(low_nibble ? "\tandlw 15" : "\tandlw 240");
    b.Add("\tiorwf " + LCD_DTPORT + ",f");
    b.Add("\tbcf " + en);
    b.AddAll({"\tswapf {PP3},f", "\tbtfsc {BPF},0", "\tgoto pr@lp"});
  }
  b.AddAll({"\tmovlw 50", "\tcall dl@us", "pr@ex\tmovfw {PP3H}"});
  if (Timed()) b.Add("\tsetc");
  b.Add("\tgoto i@nt");
}

void LcdCursor(LibraryBuild& b) {
  if (LCD_LINES < 3) {
    // Line n starts at 64 x n + 64; column 0 counts as 1. The column is
    // tested itself: a store does not set the zero flag.
    b.AddAll({"lcd_cur\tbsf {BPFH},7", "cursor \tmovwf {PP5}", "\tmovf {PP5},f", "\tbnz $ + 3", "\tclrw", "\tgoto $+2", "\tmovlw 1",
              "\tsubwf {PP5},f", "\tmovlw 64", "\tmovwf {PP1}", "\tclrf {PP1H}", "\tmovfw {GEN}", "\tmovwf {PP3}",
              "\tskpnz", "\tincf {PP3},f", "\tclrf {PP3H}", "\tcall m@py", "\taddlw 64", "\taddwf {PP5},f",
              "\tmovlw 254", "\tcall ch@snd", "\tmovfw {PP5}", "\tgoto ch@snd"});
    return;
  }
  // Four-line modules: lines start at 128, 192, 148 and 212.
  b.AddAll({"lcd_cur\tbsf {BPFH},7", "cursor\tmovwf {PP5}", "\tmovf {PP5},f", "\tbtfss {STATUS},Z", "\tdecf {PP5},f", "\tmovlw 254",
            "\tcall ch@snd", "\tmovfw {GEN}", "\tbtfsc {STATUS},Z", "\tgoto $ + 3", "\tdecfsz {GEN},w",
            "\tgoto $ + 3", "\tmovlw 128", "\tgoto $ + 18", "\tmovfw {GEN}", "\txorlw 2", "\tbtfss {STATUS},Z",
            "\tgoto $ + 3", "\tmovlw 192", "\tgoto $ + 12", "\tmovfw {GEN}", "\txorlw 3", "\tbtfss {STATUS},Z",
            "\tgoto $ + 3", "\tmovlw 148", "\tgoto $ + 6", "\tmovfw {GEN}", "\txorlw 4", "\tbtfss {STATUS},Z",
            "\tgoto $ + 3", "\tmovlw 212", "\tmovwf {GEN}", "\tmovfw {PP5}", "\taddwf {GEN},w", "\tgoto ch@snd"});
}

// LCD clear and cursor instruction; the lcd_ entries make the LCD the
// output device, the others send to the statement's output.
void LcdClear(LibraryBuild& b) {
  b.AddAll({"lcd_cls\tbsf {BPFH},7", "cls \tmovlw 254", "\tcall ch@snd", "\tmovlw 1", "\tcall ch@snd",
            "\tmovlw 117", "\tmovwf {PP0H}", "\tmovlw 48", "\tgoto dlus@w"});
}

void LcdInstruction(LibraryBuild& b) {
  b.AddAll({"lcd_crs bsf {BPFH},7", "curs \tmovwf {PP5}", "\tmovlw 254", "\tcall ch@snd", "\tmovfw {PP5}",
            "\tgoto ch@snd"});
}

// ---------------------------------------------------------------------------
// Numbers

// After a digit: stop at a failed timed send.
void AddFailureExit(LibraryBuild& b, const char* exit) {
  if (!Timed()) return;
  b.Add("\tskpc");
  b.Add(exit);
}

void BinaryOut(LibraryBuild& b) {
  b.AddAll({"out_bin2 clrf {GEN4H}", "out_bin bsf {BPF},3", "out_binb movlw 16", "\tmovwf {GEN4}"});
  b.Add(Core18() ? "obn@lp\tclrw" : "\tclrw");
  b.AddAll({"\trlf {PP2},f", "\trlf {PP2H},f", "\tskpnc", "\tmovlw 1", "\tcall send@it"});
  AddFailureExit(b, "\tgoto i@nt");
  b.AddFilled("\tmovfw {GEN4}");
  b.Add(Core18() ? "\tbnz obn@lp" : Timed() ? "\tbnz $ - 10" : "\tbnz $ - 8");
  b.Add("\treturn");
}

void HexOut(LibraryBuild& b) {
  b.AddAll({"out_hex", "out_hex4", "\tswapf {PP2H},w", "\tcall hdig"});
  AddFailureExit(b, "\treturn");
  b.AddAll({"out_hex3", "\tmovfw {PP2H}", "\tcall hdig"});
  AddFailureExit(b, "\tgoto i@nt");
  b.AddAll({"out_hex2", "\tclrf {PP2H}", "\tSwapf {PP2},w", "\tcall hdig"});
  AddFailureExit(b, "\tgoto i@nt");
  // A nibble of 10 or more gets 7 more, so d@snd's 48 lands on "A".
  b.AddAll({"out_hex1", "\tclrf {PP2H}", "\tmovfw {PP2}", "hdig", "\tandlw 15", "\taddlw 246", "\tskpnc",
            "\taddlw 7", "\taddlw 10", "\tgoto d@snd"});
}

void DecimalOut(LibraryBuild& b) {
  b.AddAll({"o@dec2b clrf {PP2H}", "o@dec2\tclrf {GEN4H}", "o@dec\tbsf {BPF},3", "o@decb\tmovlw 5",
            "\tmovwf {GEN4}"});
  struct Divisor {
    int high, low;
  };
  const Divisor divisors[] = {{39, 16}, {3, 232}, {0, 100}, {0, 10}};
  for (int i = 0; i < 4; ++i) {
    if (divisors[i].high != 0) {
      b.Add("\tmovlw " + Num(divisors[i].high));
      b.AddFilled("\tmovwf {PP1H}");
    } else {
      b.AddFilled("\tclrf {PP1H}");
    }
    b.Add("\tmovlw " + Num(divisors[i].low));
    b.Add("\tcall s@dig");
    if (i < 3) AddFailureExit(b, "\tgoto i@nt");
  }
  // s@dig sends the quotient as one digit and runs on into send@it.
  b.AddAll({"\tmovfw {PP2}", "\tgoto send@it", "s@dig", "\tmovwf {PP1}", "\tmovfw {PP2H}", "\tmovwf {PP0H}",
            "\tmovfw {PP2}", "\tmovwf {PP0}", "\tcall d@vd", "\tmovfw {PP0}"});
}

// ---------------------------------------------------------------------------
// Strings and repeats

void RamStringOut(LibraryBuild& b) {
  const bool high_banks = DeviceInfo.RamBanks > 2;
  b.AddAll({"sb@strout movwf {PP2}", "sb@stroutlp movfw {GEN4}"});
  if (Timed()) b.Add("\tsetc");
  b.AddAll({"\tskpnz", "\tgoto i@nt"});
  if (high_banks) b.AddAll({"\tbtfsc {PP2H},0", "\tbsf\t{STATUS},IRP"});
  b.AddAll({"\tmovfw {PP2}", "\tmovwf {FSR}", "\tmovfw {INDF}"});
  if (high_banks) b.AddFilled("\tbcf\t{STATUS},IRP");
  b.AddAll({"\tskpnz", "\tgoto i@nt", "\tcall ch@snd"});
  AddFailureExit(b, "\treturn");
  b.AddFilled("\tincf {PP2},f");
  if (DeviceInfo.RamBanks > 3 && LibraryRequestFlags.sb_strout_gap) {
    // A string that runs from bank 2 into bank 3 steps over the gap between
    // them when the address passes bank 2's end (only with IRP: a string in
    // bank 0 goes on through the same low byte).
    const uint32_t past = static_cast<uint32_t>(DeviceInfo.BankEnd[2]) + 1u;
    const uint32_t step = ArrayContinuationAddress(3) - past;
    b.AddAll({"\tbtfss {PP2H},0", "\tgoto $ + 6"});
    b.Add("\tmovlw " + std::to_string(past & 255u));
    b.AddFilled("\tsubwf {PP2},w");
    b.Add("\tmovlw " + std::to_string(step & 255u));
    b.AddAll({"\tskpnz", "\taddwf {PP2},f"});
  }
  b.AddAll({"\tdecf {GEN4},f", "\tgoto sb@stroutlp"});
}

// SEROUT's pace is in GEN3:GEN3H, where get@array takes the array's
// address: GEN3H is put back after each element, the string's zero byte
// included, before the test that may end the string.
void ArrayStringOut(LibraryBuild& b) {
  b.AddAll({"somb@st movwf {PP2}", "\tclrf {GEN4H}", "somb@stlp", "\tmovfw {GEN4}", "\tskpnz", "\tgoto i@nt",
            "\tmovfw {GEN3H}", "\tmovwf {PP4H}", "\tmovfw {PP2}", "\tmovwf {GEN3H}", "\tmovfw {GEN4H}",
            "\tcall get@array", "\tmovwf {PP2H}", "\tmovfw {PP4H}", "\tmovwf {GEN3H}", "\tmovfw {PP2H}", "\tskpnz",
            "\tgoto i@nt"});
  if (Timed()) b.Add("\tsetc");
  b.Add("\tcall ch@snd");
  AddFailureExit(b, "\treturn");
  b.AddAll({"\tincf {GEN4H},f", "\tdecf {GEN4},f", "\tgoto somb@stlp"});
}

void Repeat(LibraryBuild& b) {
  b.AddAll({"rep \tmovwf {GEN4}", Core18() ? "rep@lp\tmovfw {GEN4H}" : "\tmovfw {GEN4H}"});
  if (Timed()) b.Add("\tsetc");
  // The exit lies beyond the 16-bit core's short branch.
  if (Core18()) {
    b.AddAll({"\tskpnz", "\tgoto i@nt"});
  } else {
    b.Add("\tbz i@nt");
  }
  b.AddAll({"\tmovfw {GEN4}", "\tcall ch@snd"});
  if (Timed()) b.AddAll({"\tskpc ", "\tgoto i@nt"});
  b.AddFilled("\tdecf {GEN4H},f");
  b.Add(Core18() ? "\tgoto rep@lp" : Timed() ? "\tgoto $ - 9" : "\tgoto $ - 6");
}

// ---------------------------------------------------------------------------
// RSOUT, RSIN and the character dispatcher

// Bit time in microseconds less the call overhead; SERIAL_BAUD is above 0
// whenever a routine that uses it is written.
int32_t BitTime() { return 1000000 / SERIAL_BAUD - 52 / XTAL; }

void SerialOut(LibraryBuild& b) {
  const std::string pin = PortPin(RSOUT_PORT, RSOUT_PIN);
  b.Add("RSOUT_PORT=" + RSOUT_PORT);
  b.Add("RSOUT_PIN=" + Num(RSOUT_PIN));
  b.Add("RSOUT_MODE=" + Num(RSOUT_MODE));
  b.AddAll({"rsout \tmovwf {GPR}", "\tmovwf PP1"});
  // In true mode the line idles high: the latch goes high before the pin
  // drives, or the first start bit would begin early.
  if (RSOUT_MODE != 1) b.Add("\tbsf " + pin);
  BeginDirections(b);
  b.Add("\tbcf " + PortPin(Direction(RSOUT_PORT), RSOUT_PIN));
  EndDirections(b);
  b.AddAll({"\tmovlw 9", "\tmovwf {PP1H}", "\tclrc", Core18() ? "rso@lp\tcall rso@bit" : "\tcall rso@bit",
            "\trrf {PP1},f", "\tdecfsz {PP1H},f", Core18() ? "\tgoto rso@lp" : "\tgoto $ - 3", "\tsetc",
            "\tcall rso@bit"});
  if (RSOUT_PACE > 0) {
    b.Add("\tmovlw " + Num((RSOUT_PACE >> 8) & 255));
    b.AddFilled("\tmovwf {PP0H}");
    b.Add("\tmovlw " + Num(RSOUT_PACE & 255));
    b.Add("\tcall dlus@w");
  }
  b.AddFilled("\tmovfw {GPR}");
  if (Timed()) b.Add("\tsetc");
  b.Add("\tgoto i@nt");
  // A 0 bit at the space level, a 1 at the mark level; both paths take the
  // same cycles before the bit delay.
  const bool inverted = RSOUT_MODE == 1;
  b.Add(Core18() ? "rso@bit\tbc rso@1" : "rso@bit bc $ + 4");
  b.AddFilled("{WDT}");
  b.Add((inverted ? "\tbsf " : "\tbcf ") + pin);
  b.Add("\tgoto Sr@dly");
  b.Add(std::string(Core18() ? "rso@1" : "") + (inverted ? "\tbcf " : "\tbsf ") + pin);
  b.Add("\tgoto Sr@dly");
}

// Skips the next line while RSIN is at the idle level.
std::string SkipWhileIdle(const std::string& pin) { return (RSIN_MODE == 1 ? "\tbtfsc " : "\tbtfss ") + pin; }

void SerialInTimed(LibraryBuild& b) {
  const std::string pin = PortPin(RSIN_PORT, RSIN_PIN);
  b.Add("RSIN_PORT = " + RSIN_PORT);
  b.Add("RSIN_PIN = " + Num(RSIN_PIN));
  b.Add("RSIN_MODE = " + Num(RSIN_MODE));
  b.Add("rsin2 \tmovlw " + Num(RSIN_TIMEOUT & 255));
  b.AddFilled("\tmovwf {PP0}");
  b.Add("\tmovlw " + Num((RSIN_TIMEOUT >> 8) & 255));
  b.AddAll({"\tmovwf {PP0H}", "\tclrf {PP1}", "\tbsf {STATUS},5"});
  b.Add("\tbsf " + pin);
  b.AddAll({"\tbcf {STATUS},5", "{WDT}"});
  b.Add(SkipWhileIdle(pin));
  // A 24-bit count down; PP1 is reloaded so each PP0 step is a millisecond.
  b.AddAll({"\tgoto rsin@st", "\tmovlw 255", "\taddwf {PP1},f", "\tskpc", "\taddwf {PP0},f", "\tskpc",
            "\taddwf {PP0H},f", "\tbnc i@nt", "\tincf {PP1},w"});
  b.Add("\tmovlw " + Num(PollPassesPerMs14()));
  b.AddAll({"\tskpnz", "\tmovwf {PP1}", "{WDT}", "\tgoto $ + 1"});
  for (int i = 0; i < PollFillers14(); ++i) b.Add("\tgoto $ + 1");
  b.Add("\tgoto $ - " + Num(17 + PollFillers14()));
}

void SerialIn(LibraryBuild& b) {
  const std::string pin = PortPin(RSIN_PORT, RSIN_PIN);
  b.AddFilled("rsin \tbsf {STATUS},5");
  b.Add("\tbsf " + pin);
  b.AddAll({"\tbcf {STATUS},5", "{WDT}"});
  b.Add((RSIN_MODE == 1 ? "\tbtfss " : "\tbtfsc ") + pin);
  b.Add("\tgoto $ - 2");
}

void SerialReceive(LibraryBuild& b) {
  const std::string pin = PortPin(RSIN_PORT, RSIN_PIN);
  const int32_t bit_time = BitTime();
  // A quarter bit after the start edge, then eight samples a bit apart.
  b.Add("rsin@st \tmovlw " + Num(bit_time >> 10));
  b.AddFilled("\tmovwf {PP0H}");
  b.Add("\tmovlw " + Num((bit_time >> 2) & 255));
  b.AddAll({"\tcall dlus@w ", "\tmovlw 8", "\tmovwf {PP1H}", "\tcall sr@dly", "\tclrc"});
  b.Add((RSIN_MODE == 1 ? "\tbtfss " : "\tbtfsc ") + pin);
  b.AddAll({"\tsetc", "\trrf {PP1},f", "\tclrwdt", "\tgoto $ + 1", "\tdecfsz {PP1H},f", "\tgoto $ - 8",
            "\tcall Sr@dly"});
  if (LibraryRequestFlags.rsin2 == 1) b.Add("\tsetc");
  b.AddAll({"\tmovfw {PP1}", "\tgoto i@nt"});
}

void BitDelay(LibraryBuild& b) {
  const int32_t bit_time = BitTime();
  b.Add("SERIAL_BAUD = " + Num(SERIAL_BAUD));
  b.Add("sr@dly \tmovlw " + Num(bit_time >> 8));
  b.AddFilled("\tmovwf {PP0H}");
  b.Add("\tmovlw " + Num(bit_time & 255));
  b.Add("\tgoto dlus@w");
}

// Hands a character to the output whose BPFH bit is set; with no bit set
// the character goes nowhere and the dispatcher returns.
void CharacterDispatch(LibraryBuild& b) {
  const LibraryRequestFlagSet& f = LibraryRequestFlags;
  b.AddAll({"d@snd", "\taddlw 48", "ch@snd"});
  const struct {
    bool present;
    const char* bit_test;
    const char* jump;
  } outputs[] = {
      {f.print != 0, "\tbtfsc {BPFH},7", "\tgoto print"},  {f.rsout != 0, "\tbtfsc {BPFH},6", "\tgoto rsout@"},
      {f.serout != 0, "\tbtfsc {BPFH},5", "\tgoto serout"}, {f.sro_f != 0, "\tbtfsc {BPFH},4", "\tgoto sro@f"},
      {f.sro_t != 0, "\tbtfsc {BPFH},3", "\tgoto sro@t"},   {f.hrsout != 0, "\tbtfsc {BPFH},2", "\tgoto hrsout"},
  };
  for (const auto& o : outputs) {
    if (!o.present) continue;
    b.AddFilled(o.bit_test);
    b.Add(o.jump);
  }
  b.Add("\treturn");
}

}  // namespace

void AddLcdEquates(LibraryBuild& b, bool with_type) {
  b.Add("LCD_DTPORT=" + LCD_DTPORT);
  b.Add("LCD_DTPIN=" + Num(LCD_DTPIN));
  b.Add("LCD_RSPORT=" + LCD_RSPORT);
  b.Add("LCD_RSPIN=" + Num(LCD_RSPIN));
  b.Add("LCD_ENPORT=" + LCD_ENPORT);
  b.Add("LCD_ENPIN=" + Num(LCD_ENPIN));
  b.Add("LCD_INTERFACE=" + Num(LCD_INTERFACE));
  b.Add("LCD_LINES=" + Num(LCD_LINES));
  if (with_type) b.Add("LCD_TYPE=" + Num(LCD_TYPE));
}

void AddCommonTextBodies(SpecialBodies& bodies) {
  bodies["print"] = LcdPrint;
  bodies["out_bin2"] = BinaryOut;
  bodies["rep"] = Repeat;
  bodies["rsout"] = SerialOut;
  bodies["lcd_cls"] = LcdClear;
  bodies["lcd_crs"] = LcdInstruction;
  bodies["out_hex"] = HexOut;
  bodies["o@dec2b"] = DecimalOut;
  bodies["sr@dly"] = BitDelay;
  bodies["ch@snd"] = CharacterDispatch;
}

void AddTextSpecialBodies(SpecialBodies& bodies) {
  AddCommonTextBodies(bodies);
  AddGraphicSpecialBodies(bodies);
  bodies["lcd_cur"] = LcdCursor;
  bodies["sb@strout"] = RamStringOut;
  bodies["somb@st"] = ArrayStringOut;
  bodies["rsin2"] = SerialInTimed;
  bodies["rsin"] = SerialIn;
  bodies["rsin@st"] = SerialReceive;
}
