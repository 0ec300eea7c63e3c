// The text output routines of the 16-bit core's library file that differ
// from the 14-bit ones in more than their jumps: the LCD cursor (through
// the hardware multiplier), the digit filter, string output through FSR0,
// text in code memory through the table pointer, and the hardware serial
// output. The LCD, RSOUT, binary, repeat, clear, hex, decimal, bit-delay
// and dispatcher bodies are the 14-bit writers, which write labels for this
// core where they jump by offsets on the other.
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

namespace {

bool Timed() { return LibraryRequestFlags.sro_t != 0; }

void AddFailureExit(LibraryBuild& b, const char* exit) {
  if (!Timed()) return;
  b.AddAll({"\tskpc", exit});
}

// ---------------------------------------------------------------------------
// Character LCD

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

// The digit filter: leading zeros and digits beyond the last GEN4H.
void DigitFilter18(LibraryBuild& b) {
  b.AddAll({"send@it\tmovwf {PP0}", "\tdecf {GEN4},f", "\tskpnz", "\tbcf {BPF},3", "\tmovf {GEN4H},w",
            "\tbz snd@1", "\tsubwf {GEN4},w", "\tskpnc", "\treturn", "snd@1\tmovf {PP0},w", "\tskpz",
            "\tbcf {BPF},3", "\tbtfss {BPF},3", "\tgoto d@snd", "\tsetc", "\treturn"});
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

void HardwareSerialOut18(LibraryBuild& b) {
  // A declared parity asks for the parity count, which follows in the file.
  if (KeyDeclared("HSERIAL_PARITY")) LibraryRequestFlags.hs_par = 1;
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
    all["lcd_cur"] = LcdCursor18;
    all["send@it"] = DigitFilter18;
    all["sb@strout"] = RamStringOut18;
    all["c@strout"] = CodeStringOut18;
    all["hrsout"] = HardwareSerialOut18;
    all["hs@par"] = ParityCount18;
    return all;
  }();
  return bodies;
}

void AddTextBodies18(RoutineBodies&, SpecialBodies& specials) {
  const SpecialBodies& text = TextSpecialBodies18();
  specials.insert(text.begin(), text.end());
}
