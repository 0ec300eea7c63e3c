// Routine bodies of the 16-bit core's file that work on port pins: the pin
// number conversion, HIGH, LOW, INPUT, OUTPUT and TOGGLE by pin number,
// BUTTON, COUNT and the keypad scan.
//
// Pins on this core: a pin number (0-7 PORTB, 8-15 PORTA) becomes the port's
// address in FSR0 and the bit's mask in W (c@pin); the stored form of a pin
// is the port's address in GEN (low byte) and GENL (high byte) with the mask
// in GENH, as the generators load a port bit. The latch is written through
// LAT (9 above the port) and the direction through TRIS (18 above it).
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

namespace {

// The keypad: rows on the port's low bits, columns on its high bits; a
// pressed key pulls its column low while its row is driven low.
void Keypad(LibraryBuild& b) {
  const std::string port = Num(b.Address(KEYPAD_PORT));
  const std::string tris = Num(b.Address(KEYPAD_PORT) + 18);
  b.Add("inkey\tmovlw 11110000b");
  b.Add("\tmovwf " + tris);
  if (KEYPAD_PORT == "PORTB") b.AddFilled("\tbcf {INTCON2},7");  // the port's weak pull-ups
  b.AddAll({"\tclrf {PP7}", "\tmovlw 00001110b", "\tcall Scan@row", "\tbc ink@1", "\tmovlw 00001101b",
            "\tcall Scan@row", "\tbc ink@1", "\tmovlw 00001011b", "\tcall Scan@row", "\tbc ink@1",
            "\tmovlw 00000111b", "\tcall Scan@row", "ink@1\tmovf {PP7},w", "\tgoto i@nt", "Scan@row", "{WDT}"});
  b.Add("\tmovwf " + port);
  // The count moves on by one per column; a low column returns with the
  // carry set (incf changes the carry on this core, so it is set last).
  for (int bit = 4; bit <= 7; ++bit) {
    b.Add("\tbtfss " + port + "," + Num(bit));
    b.Add("\tbra scn@1");
    b.AddFilled("\tincf {PP7},f");
  }
  b.AddAll({"\tbcf {STATUS},0", "\treturn", "scn@1\tbsf {STATUS},0", "\treturn"});
}

}  // namespace

void AddPinBodies18(RoutineBodies& bodies, SpecialBodies& specials) {
  const RoutineBodies own = {
      // The mask of the bit number in PP4 (bits 0-2): 1, moved one place
      // by bit 0, two by bit 1 and four (a nibble swap) by bit 2.
      {"c@bt",
       {"c@bt\tmovlw 1", "\tbtfsc {PP4},1", "\tmovlw 4", "\tbtfsc {PP4},0", "\trlncf {WREG},w", "\tbtfsc {PP4},2",
        "\tswapf {WREG},w", "\treturn"}},
      {"c@pin",
       {"c@pin\tmovwf {PP4}", "\tmovlw high {PORTB}", "\tmovwf {FSR0H}", "\tmovlw low {PORTB}", "\tbtfsc {PP4},3",
        "\tmovlw low {PORTA}", "\tmovwf {FSR0L}"}},
      {"p@gen", {"p@gen\tcall c@pin", "\tmovwf {GENH}", "\tmovff {FSR0L},{GEN}", "\tmovff {FSR0H},{GENL}",
                 "\treturn"}},
      {"p@gen2", {"p@gen2\tcall c@pin", "\tmovwf {GEN2H}", "\tmovff {FSR0L},{GEN2}", "\tmovff {FSR0H},{GEN2L}",
                  "\treturn"}},
      // FSR0 at the port and the mask in W: the latch through LAT, then
      // the direction through TRIS; PP4H keeps the mask meanwhile.
      {"t@gl", {"t@gl\tcall c@pin", "\tmovwf {PP4H}", "\tmovlw 9", "\taddwf {FSR0L},f", "\tmovf {PP4H},w",
                "\txorwf {INDF0},f", "\tgoto o@lat"}},
      {"high@n", {"high@n\tcall c@pin"}},
      {"b@hi", {"b@hi\tmovwf {PP4H}", "\tmovlw 9", "\taddwf {FSR0L},f", "\tmovf {PP4H},w", "\tiorwf {INDF0},f",
                "\tgoto o@lat"}},
      {"low@n", {"low@n\tcall c@pin"}},
      {"b@lo", {"b@lo\tmovwf {PP4H}", "\tmovlw 9", "\taddwf {FSR0L},f", "\tcomf {PP4H},w", "\tandwf {INDF0},f",
                "\tgoto o@lat"}},
      {"input", {"input\tcall c@pin"}},
      {"i@bi", {"i@bi\tmovwf {PP4H}", "\tmovlw 18", "\taddwf {FSR0L},f", "\tmovf {PP4H},w", "\tiorwf {INDF0},f",
                "\tgoto i@nt"}},
      {"output", {"output\tcall c@pin"}},
      {"out@t", {"out@t\txorlw 255"}},
      // o@bi: W the inverted mask, FSR0 at the port; o@lat: the mask in
      // PP4H, FSR0 at the latch. Both clear the direction bit (an output).
      {"o@bi", {"o@bi\tmovwf {PP4H}", "\tmovlw 18", "\taddwf {FSR0L},f", "\tbra o@b1", "o@lat\tcomf {PP4H},f",
                "\tmovlw 9", "\taddwf {FSR0L},f", "o@b1\tmovf {PP4H},w", "\tandwf {INDF0},f"}},
      // BUTTON: the pin made an input and read; the workspace counts down
      // from the delay and then from the rate, triggering at 1.
      {"but@n",
       {"but@n\tmovwf {PP2}", "\tmovf {GEN},w", "\taddlw 18", "\tmovwf {FSR0L}", "\tmovff {GENL},{FSR0H}",
        "\tmovf {GENH},w", "\tiorwf {INDF0},f", "\tmovff {GEN},{FSR0L}", "\tandwf {INDF0},w", "\tbtfss {PP6},0",
        "\txorwf {GENH},w", "\tbz but@5", "\tmovf {PP2},w", "\tbnz but@4", "\tmovf {PP5},w", "\taddlw 254",
        "\tbnc but@6", "\tmovlw {BUTTON_DELAY}", "\tcall dl@ms", "\tmovf {PP5},w", "\tbra but@6",
        "but@4\tincf {PP2},w", "\tmovlw 254", "\tbz but@5", "\tdecfsz {PP2},w", "\tbra but@5", "\tmovf {PP5H},w",
        "\tbra but@6", "but@5\tcomf {PP6H},f", "but@6\trrcf {PP6H},f", "\tgoto i@nt"}},
      // COUNT: the pin is already stored (a pin number through p@gen).
      {"c@ntn", {"c@ntn"}},
      // The rising edges in XTAL x 50 / 4 passes a millisecond, each pass
      // 20 cycles whichever way the skips go; the product counts down as on
      // the 14-bit core, each byte from 1 to 256, and 0 ms runs no pass.
      {"c@nt",
       {"c@nt\tmovff {GEN},{FSR0L}", "\tmovff {GENL},{FSR0H}", "\tmovf {GEN},w", "\taddlw 18", "\tmovwf {FSR1L}",
        "\tmovff {GENL},{FSR1H}", "\tmovf {GENH},w", "\tiorwf {INDF1},f", "\tmovlw {XTAL_50_4_L}", "\tmovwf {PP3}",
        "\tmovlw {XTAL_50_4_H}", "\tmovwf {PP3H}", "\tcall m@py", "\tclrf {PP1}", "\tclrf {PP1H}", "\tmovf {PP2},w",
        "\tiorwf {PP2H},w", "\tiorwf {PP0},w", "\tbz c@nt2", "\tmovf {PP2},w", "\tiorwf {PP2H},w",
        "\tbtfss {STATUS},2", "\tincf {PP0},f", "\tmovf {PP2},f", "\tbtfss {STATUS},2", "\tincf {PP2H},f",
        "\tmovf {INDF0},w", "\tandwf {GENH},w", "\tmovwf {PP3}", "c@nt1\t{CLRWDT}", "\tmovf {INDF0},w",
        "\tandwf {GENH},w", "\tmovwf {PP3H}", "\txorwf {PP3},w", "\tandwf {PP3H},w", "\txorwf {GENH},w",
        "\tbtfsc {STATUS},2", "\tincf {PP1},f", "\tbtfsc {STATUS},2", "\tincf {PP1H},f", "\tmovf {PP3H},w",
        "\tmovwf {PP3}", "\tdecf {PP2},f", "\tbtfsc {STATUS},2", "\tdecf {PP2H},f", "\tbtfsc {STATUS},2",
        "\tdecfsz {PP0},f", "\tbra c@nt1", "c@nt2\tmovf {PP1},w", "\tgoto i@nt"}},
  };
  bodies.insert(own.begin(), own.end());
  specials["inkey"] = Keypad;
}
