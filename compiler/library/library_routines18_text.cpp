// The text output routines of the 16-bit core's library file: the character
// LCD, the software serial output, the hardware serial output, the number,
// string and repeat output and the character dispatcher. They follow the
// 14-bit routines, with labels where those jump by relative offsets (this
// core counts program memory in bytes), the direction registers written
// directly (they are in the access bank) and table reads for text in code
// memory. The clear, cursor-instruction, hex, decimal, bit-delay and
// dispatcher bodies are the 14-bit ones.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

namespace {

bool Timed() { return LibraryRequestFlags.sro_t != 0; }

// A direction register is the port's address plus 0x12 on this core.
constexpr uint32_t kTrisOffset18 = 0x12;

// The port named by a setting (a register name or its decimal address) and
// its direction register, as decimal addresses.
uint32_t PortAddress(const std::string& port) {
  if (!port.empty() && port[0] >= '0' && port[0] <= '9') return static_cast<uint32_t>(std::stoul(port));
  bool found = false;
  return LookupTableAddress(port, found);
}

std::string Pin(const std::string& port, int32_t pin) { return Num(PortAddress(port)) + "," + Num(pin); }
std::string TrisPin(const std::string& port, int32_t pin) {
  return Num(PortAddress(port) + kTrisOffset18) + "," + Num(pin);
}
std::string Tris(const std::string& port) { return Num(PortAddress(port) + kTrisOffset18); }

void AddFailureExit(LibraryBuild& b, const char* exit) {
  if (!Timed()) return;
  b.AddAll({"\tskpc", exit});
}

// ---------------------------------------------------------------------------
// Character LCD

void LcdPrint18(LibraryBuild& b) {
  const std::string en = Pin(LCD_ENPORT, LCD_ENPIN);
  const std::string rs = Pin(LCD_RSPORT, LCD_RSPIN);
  const std::string data = Num(PortAddress(LCD_DTPORT));
  const bool four_bit = LCD_INTERFACE != 8;
  const bool low_nibble = LCD_DTPIN == 0;
  b.Add("LCD_DTPORT=" + LCD_DTPORT);
  b.Add("LCD_DTPIN=" + Num(LCD_DTPIN));
  b.Add("LCD_RSPORT=" + LCD_RSPORT);
  b.Add("LCD_RSPIN=" + Num(LCD_RSPIN));
  b.Add("LCD_ENPORT=" + LCD_ENPORT);
  b.Add("LCD_ENPIN=" + Num(LCD_ENPIN));
  b.Add("LCD_INTERFACE=" + Num(LCD_INTERFACE));
  b.Add("LCD_LINES=" + Num(LCD_LINES));
  b.Add("LCD_TYPE=" + Num(LCD_TYPE));
  b.AddFilled("print\tmovwf {PP3H}");
  b.Add("\tbcf " + en);
  b.Add("\tbcf " + rs);
  b.Add("\tbcf " + TrisPin(LCD_ENPORT, LCD_ENPIN));
  b.Add("\tbcf " + TrisPin(LCD_RSPORT, LCD_RSPIN));
  if (four_bit) {
    b.Add(LCD_DTPIN > 0 ? "\tmovlw 15" : "\tmovlw 240");
    b.Add("\tandwf " + Tris(LCD_DTPORT) + ",f");
  } else {
    b.Add("\tclrf " + Tris(LCD_DTPORT));
  }
  b.AddAll({"\tmovf {PP3H},w", "\tbtfsc {BPF},1", "\tgoto prt@1"});
  // First use: the module's power-up sequence.
  b.AddAll({"\tmovlw 62", "\tmovwf {PP0H}", "\tmovlw 128", "\tcall dlus@w", "\tmovlw 51", "\tmovwf {PP3}",
            "\tcall pr@lp", "\tmovlw 19", "\tmovwf {PP0H}", "\tmovlw 136", "\tcall dlus@w", "\tcall pr@lp",
            "\tmovlw 100", "\tcall dl@us", "\tcall pr@lp", "\tmovlw 100", "\tcall dl@us"});
  if (four_bit) b.AddAll({"\tmovlw 34", "\tmovwf {PP3}", "\tcall pr@lp"});
  b.Add("\tmovlw " + Num((four_bit ? 32 : 48) + (LCD_LINES == 1 ? 0 : 8)));
  b.AddAll({"\tcall prt@c", "\tmovlw 12", "\tcall prt@c", "\tmovlw 6", "\tcall prt@c", "\tbsf {BPF},1",
            "\tmovf {PP3H},w", "\tgoto prt@1", "prt@c\tbsf {BPF},0", "prt@1\tmovwf {PP3}", "\tbtfss {BPF},0",
            "\tgoto prt@d"});
  // Instructions 0 to 3 (clear, home) need 1.5 ms afterwards.
  b.Add("\tbcf " + rs);
  b.AddAll({"\tsublw 3", "\tbnc prt@s", "\tcall prt@s", "\tmovlw 5", "\tmovwf {PP0H}", "\tmovlw 220",
            "\tcall dlus@w", "\tbsf {STATUS},0", "\treturn"});
  // Data: the prefix 254 makes the next byte an instruction.
  b.AddAll({"prt@d\tbsf {BPF},0", "\tsublw 254", "\tbz pr@ex"});
  b.Add("\tbsf " + rs);
  b.Add("prt@s");
  if (!four_bit) {
    b.Add("pr@lp\tbsf " + en);
    b.AddFilled("\tmovf {PP3},w");
    b.Add("\tmovwf " + data);
    b.AddAll({"{WDT}", "\tbcf {BPF},0"});
    b.Add("\tbcf " + en);
  } else {
    if (low_nibble) b.AddFilled("\tswapf {PP3},f");
    b.AddAll({"\tbtfss {BPF},0", "pr@lp\tbcf {BPF},0"});
    b.Add("\tbsf " + en);
    b.Add(low_nibble ? "\tmovlw 240" : "\tmovlw 15");
    b.Add("\tandwf " + data + ",f");
    b.AddFilled("\tmovf {PP3},w");
    b.Add(low_nibble ? "\tandlw 15" : "\tandlw 240");
    b.Add("\tiorwf " + data + ",f");
    b.Add("\tbcf " + en);
    b.AddAll({"\tswapf {PP3},f", "\tbtfsc {BPF},0", "\tgoto pr@lp"});
  }
  b.AddAll({"\tmovlw 50", "\tcall dl@us", "pr@ex\tmovf {PP3H},w"});
  if (Timed()) b.AddFilled("\tbsf {STATUS},0");
  b.Add("\tgoto i@nt");
}

// GEN = line (0 counts as 1), W = column from 1 (0 counts as 1).
void LcdCursor18(LibraryBuild& b) {
  b.AddAll({"lcd_cur\tbsf {BPFH},7", "cursor\tmovwf {PP5}", "\tmovf {PP5},f", "\tbz crs@c", "\tdecf {PP5},f",
            "crs@c\tmovlw 254", "\tcall ch@snd"});
  if (LCD_LINES < 3) {
    // Line n starts at 64 x n + 64.
    b.AddAll({"\tmovf {GEN},w", "\tbnz crs@l", "\tmovlw 1", "crs@l\tmullw 64", "\tmovf {PRODL},w",
              "\taddlw 64", "\taddwf {PP5},w", "\tgoto ch@snd"});
    return;
  }
  // Four-line modules: lines start at 128, 192, 148 and 212; another line
  // number is added to the column as it is.
  b.AddAll({"\tmovf {GEN},w", "\tmovlw 128", "\tbz crs@s", "\tdecf {GEN},w", "\tmovlw 128", "\tbz crs@s"});
  for (const auto& [line, start] : {std::pair{2, 192}, std::pair{3, 148}, std::pair{4, 212}}) {
    b.AddFilled("\tmovf {GEN},w");
    b.Add("\txorlw " + Num(line));
    b.Add("\tmovlw " + Num(start));
    b.Add("\tbz crs@s");
  }
  b.AddAll({"\tmovf {GEN},w", "crs@s\taddwf {PP5},w", "\tgoto ch@snd"});
}

// ---------------------------------------------------------------------------
// Numbers, strings and repeats

void BinaryOut18(LibraryBuild& b) {
  b.AddAll({"out_bin2 clrf {GEN4H}", "out_bin bsf {BPF},3", "out_binb movlw 16", "\tmovwf {GEN4}",
            "obn@lp\tclrw", "\trlcf {PP2},f", "\trlcf {PP2H},f", "\tskpnc", "\tmovlw 1", "\tcall send@it"});
  AddFailureExit(b, "\tgoto i@nt");
  b.AddAll({"\tmovf {GEN4},w", "\tbnz obn@lp", "\treturn"});
}

// The digit filter: leading zeros and digits beyond the last GEN4H.
void DigitFilter18(LibraryBuild& b) {
  b.AddAll({"send@it\tmovwf {PP0}", "\tdecf {GEN4},f", "\tskpnz", "\tbcf {BPF},3", "\tmovf {GEN4H},w",
            "\tbz snd@1", "\tsubwf {GEN4},w", "\tskpnc", "\treturn", "snd@1\tmovf {PP0},w", "\tskpz",
            "\tbcf {BPF},3", "\tbtfsc {BPF},3", "\treturn", "\tgoto d@snd"});
}

// W = the low byte, PP2H the high byte of the first character's address.
void RamStringOut18(LibraryBuild& b) {
  b.AddAll({"sb@strout movwf {PP2}", "sbs@lp\tmovf {GEN4},w"});
  if (Timed()) b.AddFilled("\tbsf {STATUS},0");
  b.AddAll({"\tskpnz", "\tgoto i@nt", "\tmovff {PP2},{FSR0L}", "\tmovff {PP2H},{FSR0H}", "\tmovf {INDF0},w",
            "\tskpnz", "\tgoto i@nt", "\tcall ch@snd"});
  AddFailureExit(b, "\treturn");
  b.AddAll({"\tinfsnz {PP2},f", "\tincf {PP2H},f", "\tdecf {GEN4},f", "\tgoto sbs@lp"});
}

void Repeat18(LibraryBuild& b) {
  b.AddAll({"rep \tmovwf {GEN4}", "rep@lp\tmovf {GEN4H},w"});
  if (Timed()) b.AddFilled("\tbsf {STATUS},0");
  b.AddAll({"\tskpnz", "\tgoto i@nt", "\tmovf {GEN4},w", "\tcall ch@snd"});
  AddFailureExit(b, "\tgoto i@nt");
  b.AddAll({"\tdecf {GEN4H},f", "\tgoto rep@lp"});
}

// A text of CDATA bytes up to its 0 (at most 256), from the address in
// GEN4H (high byte) and W (low byte).
void CodeStringOut18(LibraryBuild& b) {
  b.AddAll({"c@strout", "\tmovwf {TBLPTRL}", "\tmovff {GEN4H},{TBLPTRH}", "\tclrf {TBLPTRU}", "\tclrf CSTR@CT",
            "cst@lp\ttblrd*+", "\tmovf {TABLAT},w", "\tskpnz", "\tgoto i@nt"});
  if (Timed()) b.AddFilled("\tbsf {STATUS},0");
  b.Add("\tcall ch@snd");
  AddFailureExit(b, "\tgoto i@nt");
  b.AddAll({"\tincfsz CSTR@CT,f", "\tgoto cst@lp", "\tgoto i@nt"});
}

// ---------------------------------------------------------------------------
// Serial outputs

// Start bit, 8 data bits from the least significant, stop bit; the 0 and 1
// paths take the same cycles to the pin write.
void SerialOut18(LibraryBuild& b) {
  const std::string pin = Pin(RSOUT_PORT, RSOUT_PIN);
  b.Add("RSOUT_PORT=" + RSOUT_PORT);
  b.Add("RSOUT_PIN=" + Num(RSOUT_PIN));
  b.Add("RSOUT_MODE=" + Num(RSOUT_MODE));
  b.AddAll({"rsout \tmovwf {GPR}", "\tmovwf {PP1}"});
  if (RSOUT_MODE != 1) b.Add("\tbsf " + pin);  // true mode idles high
  b.Add("\tbcf " + TrisPin(RSOUT_PORT, RSOUT_PIN));
  b.AddAll({"\tmovlw 9", "\tmovwf {PP1H}", "\tbcf {STATUS},0", "rso@lp\tcall rso@bit", "\trrcf {PP1},f",
            "\tdecfsz {PP1H},f", "\tgoto rso@lp", "\tbsf {STATUS},0", "\tcall rso@bit"});
  if (RSOUT_PACE > 0) {
    b.Add("\tmovlw " + Num((RSOUT_PACE >> 8) & 255));
    b.AddFilled("\tmovwf {PP0H}");
    b.Add("\tmovlw " + Num(RSOUT_PACE & 255));
    b.Add("\tcall dlus@w");
  }
  b.AddFilled("\tmovf {GPR},w");
  if (Timed()) b.AddFilled("\tbsf {STATUS},0");
  b.Add("\tgoto i@nt");
  const bool inverted = RSOUT_MODE == 1;
  b.AddAll({"rso@bit\tbc rso@1", "{WDT}"});
  b.Add((inverted ? "\tbsf " : "\tbcf ") + pin);
  b.Add("\tgoto sr@dly");
  b.Add((inverted ? "rso@1\tbcf " : "rso@1\tbsf ") + pin);
  b.Add("\tgoto sr@dly");
}

void HardwareSerialOut18(LibraryBuild& b) {
  const bool parity = LibraryRequestFlags.hs_par != 0;
  b.Add("hrsout");
  if (parity) {
    b.AddAll({"\tandlw 127", "\tcall hs@par"});
    b.AddFilled(HSERIAL_PARITY ? "\tbtfsc {PP4},0" : "\tbtfss {PP4},0");  // EVEN : ODD
    b.Add("\tiorlw 128");
  }
  b.AddAll({"hrs@w", "{WDT}", "\tbtfss PIR1,TXIF", "\tgoto hrs@w", "\tmovwf TXREG", "\tbsf {STATUS},0",
            "\tgoto i@nt"});
}

void ParityCount18(LibraryBuild& b) {
  b.AddAll({"hs@par\tmovwf {PP0}", "\tmovlw 8", "\tmovwf {PP0H}", "\tmovf {PP0},w", "\tclrf {PP4}",
            "hsp@lp\trrcf {PP0},f", "\tbtfsc {STATUS},0", "\tincf {PP4},f", "\tdecfsz {PP0H},f", "\tgoto hsp@lp",
            "\treturn"});
}

}  // namespace

const SpecialBodies& TextSpecialBodies18() {
  static const SpecialBodies bodies = [] {
    SpecialBodies all;
    AddCommonTextBodies(all);
    all["print"] = LcdPrint18;
    all["lcd_cur"] = LcdCursor18;
    all["out_bin2"] = BinaryOut18;
    all["send@it"] = DigitFilter18;
    all["sb@strout"] = RamStringOut18;
    all["rep"] = Repeat18;
    all["c@strout"] = CodeStringOut18;
    all["rsout"] = SerialOut18;
    all["hrsout"] = HardwareSerialOut18;
    all["hs@par"] = ParityCount18;
    return all;
  }();
  return bodies;
}
