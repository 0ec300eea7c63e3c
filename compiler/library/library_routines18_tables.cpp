// Routine bodies of the 16-bit core's file for the table statements:
// l@kl turns a LOOKUPL or LOOKDOWNL entry into its value. It keeps PP1,
// PP1H, PP2 and PP2H, where LOOKDOWNL holds its search value and position
// across the call.
#include "compiler/library/library_text.h"

void AddTableBodies18(RoutineBodies& bodies, SpecialBodies& /*specials*/) {
  const RoutineBodies own = {
      // Tag in W, the entry's two bytes in PP0:PP0H. Tag 0: a constant, kept.
      // Otherwise the bytes are a RAM address: tag bit 7 a bit variable
      // (bit number in bits 0-2, whose mask c@bt makes from PP4), else bit
      // 1 a word, else a byte.
      {"l@kl",
       {"l@kl\tiorlw 0", "\tbz l@kl9", "\tmovwf {PP4}", "\tmovff {PP0},{FSR0L}", "\tmovff {PP0H},{FSR0H}",
        "\tclrf {PP0}", "\tclrf {PP0H}", "\tbtfsc {PP4},7", "\tbra l@kl8", "\tmovf {INDF0},w", "\tmovwf {PP0}",
        "\tbtfss {PP4},1", "\tbra l@kl9", "\tinfsnz {FSR0L},f", "\tincf {FSR0H},f", "\tmovf {INDF0},w",
        "\tmovwf {PP0H}", "\tbra l@kl9", "l@kl8\tcall c@bt", "\tandwf {INDF0},w", "\tbtfss {STATUS},2",
        "\tincf {PP0},f", "l@kl9\tgoto i@nt"}},
  };
  bodies.insert(own.begin(), own.end());
}
