// Routine bodies of the 16-bit core's file: the comparisons' common test,
// multiply, divide, shifts, MAX/MIN, the functions (ABS, DCD, NCD, SQR,
// DIG, REV, RANDOM, SIN) and the common exit. Each leaves its result where
// the 14-bit routine of the same name does. Program memory is addressed in
// bytes here and skips over two-word instructions take longer, so jumps go
// to labels rather than to counted offsets.
#include "compiler/library/library_text.h"

void AddArithmeticBodies18(RoutineBodies& bodies, SpecialBodies& /*specials*/) {
  const RoutineBodies own = {
      // The common test of the comparisons: 4 less, 1 greater, 2 equal,
      // ANDed with the relation code; W = 1 and Z clear when it holds.
      {"t@st",
       {"t@st movwf {GPR}", "\tmovf {PP1H},w", "\tsubwf {PP0H},w", "\tbnz t@st1", "\tmovf {PP1},w",
        "\tsubwf {PP0},w", "t@st1\tmovlw 4", "\tbtfsc {STATUS},0", "\tmovlw 1", "\tbtfsc {STATUS},2",
        "\tmovlw 2", "\tandwf {GPR},w", "\tbtfss {STATUS},2", "\tmovlw 1", "\tgoto i@nt"}},
      // 32-by-16 divide: the high word becomes the starting remainder.
      {"dv@32", {"dv@32\tclrf {PP1H}"}},
      {"dv@32w",
       {"dv@32w\tmovwf {PP1}", "dv@32p\tmovf {PP0},w", "\tmovwf {PP3}", "\tmovf {PP2},w", "\tmovwf {PP0}",
        "\tmovf {PP3},w", "\tmovwf {PP2}", "\tmovf {PP0H},w", "\tmovwf {PP3}", "\tmovf {PP2H},w",
        "\tmovwf {PP0H}", "\tmovf {PP3},w", "\tmovwf {PP2H}", "\tgoto d@vd2"}},
      // Restoring division. A remainder shifted past 16 bits exceeds any
      // divisor: it is reduced at once and the quotient bit is 1.
      {"d@vd",
       {"d@vd\tclrf {PP2H}", "\tclrf {PP2}", "d@vd2\tmovlw 16", "\tmovwf {PP3}", "d@vd3\trlcf {PP0H},w",
        "\trlcf {PP2},f", "\trlcf {PP2H},f", "\tmovf {PP1},w", "\tbc d@vd5", "\tsubwf {PP2},f", "\tmovf {PP1H},w",
        "\tsubwfb {PP2H},f", "\tbc d@vd4", "\tmovf {PP1},w", "\taddwf {PP2},f", "\tmovf {PP1H},w",
        "\taddwfc {PP2H},f", "\tbcf {STATUS},0", "\tbra d@vd4", "d@vd5\tsubwf {PP2},f", "\tmovf {PP1H},w",
        "\tsubwfb {PP2H},f", "\tbsf {STATUS},0", "d@vd4\trlcf {PP0},f", "\trlcf {PP0H},f", "\tdecfsz {PP3},f",
        "\tbra d@vd3", "\tmovf {PP0},w", "\tgoto i@nt"}},
      // 16 x 16 through the hardware multiplier, the four partial products
      // added into PP0H:PP0:PP2H:PP2.
      {"m@py",
       {"m@py\tmovf {PP1},w", "\tmulwf {PP3}", "\tmovff {PRODL},{PP2}", "\tmovff {PRODH},{PP2H}", "\tmovf {PP1H},w",
        "\tmulwf {PP3H}", "\tmovff {PRODL},{PP0}", "\tmovff {PRODH},{PP0H}", "\tmovf {PP1},w", "\tmulwf {PP3H}",
        "\tmovf {PRODL},w", "\taddwf {PP2H},f", "\tmovf {PRODH},w", "\taddwfc {PP0},f", "\tmovlw 0",
        "\taddwfc {PP0H},f", "\tmovf {PP1H},w", "\tmulwf {PP3}", "\tmovf {PRODL},w", "\taddwf {PP2H},f",
        "\tmovf {PRODH},w", "\taddwfc {PP0},f", "\tmovlw 0", "\taddwfc {PP0H},f", "\tmovf {PP2},w",
        "\tgoto i@nt"}},
      // 8 x 8 through the hardware multiplier: high byte PP2, low byte PP1.
      {"MULTIPLY8",
       {"m@py\tmovf {PP3},w", "\tmulwf {PP1}", "\tmovff {PRODH},{PP2}", "\tmovff {PRODL},{PP1}", "\tmovf {PP1},w",
        "\tgoto i@nt"}},
      {"max@min",
       {"max@min\tbtfsc {STATUS},2", "\tgoto max@mn1", "\tmovf {PP1H},w", "\tmovwf {PP0H}", "\tmovf {PP1},w",
        "\tmovwf {PP0}", "max@mn1\tmovf {PP0},w", "\treturn"}},
      {"l@sh", {"l@sh1\tbcf {STATUS},0", "\trlcf {PP0},f", "\trlcf {PP0H},f", "l@sh\taddlw 255", "\tbc l@sh1",
                "\tmovf {PP0},w", "\tgoto i@nt"}},
      {"r@sh", {"r@sh1\tbcf {STATUS},0", "\trrcf {PP0H},f", "\trrcf {PP0},f", "r@sh\taddlw 255", "\tbc r@sh1",
                "\tmovf {PP0},w", "\tgoto i@nt"}},
      {"i@pp0", {"i@pp0\tincf {PP0},f", "\tbtfsc {STATUS},2", "\tincf {PP0H},f", "\treturn"}},
      // DIG: the value divided by ten position + 1 times; the digit is the
      // last remainder. d@b divides by the base in W instead.
      {"dig",
       {"dig\taddlw 1", "\tmovwf {PP3H}", "\tmovlw 10", "d@b\tmovwf {PP1}", "\tclrf {PP1H}", "d@b1\tcall d@vd",
        "\tdecfsz {PP3H},f", "\tbra d@b1", "\tmovf {PP2},w", "\tgoto i@nt"}},
      // REV: the low W bits of PP0 in reversed order. Zeros enter at the
      // top, so a count above 16 moves the reversed word up and clears the
      // bits below it, as on the other cores.
      {"r@bs",
       {"r@bs\tclrf {PP1}", "\tclrf {PP1H}", "\tbra r@bs2", "r@bs1\tbcf {STATUS},0", "\trrcf {PP0H},f",
        "\trrcf {PP0},f", "\trlcf {PP1},f", "\trlcf {PP1H},f", "r@bs2\taddlw 255", "\tbc r@bs1", "\tmovf {PP1H},w",
        "\tmovwf {PP0H}", "\tmovf {PP1},w", "\tmovwf {PP0}", "\tgoto i@nt"}},
      {"ab@s", {"ab@s\tmovwf {PP0H}"}},
      {"abs@w", {"abs@w\tmovwf {PP0}", "abs@p\tbtfsc {PP0H},7", "\tcall n@gt", "\tmovf {PP0},w", "\tgoto i@nt"}},
      {"dc@d",
       {"dc@d\tmovwf {PP4}", "\tcall c@bt", "\tclrf {PP0}", "\tclrf {PP0H}", "\tbtfss {PP4},3", "\tmovwf {PP0}",
        "\tbtfsc {PP4},3", "\tmovwf {PP0H}", "\tmovf {PP0},w", "\tgoto i@nt"}},
      // NCD: W counts down from 17 while the word shifts left until a 1
      // leaves bit 15.
      {"nc@d", {"nc@d\tclrf {PP0H}"}},
      {"ncd@w",
       {"ncd@w\tmovwf {PP0}", "ncd@p\tmovlw 17", "ncd@1\taddlw 255", "\trlcf {PP0},f", "\trlcf {PP0H},f",
        "\tbnc ncd@1", "\tmovwf {PP0}", "\tgoto i@nt"}},
      // SQR: bit by bit, two bits of the value per step into the remainder
      // PP2; PP1 holds twice the root found so far.
      {"sq@r", {"sq@r\tclrf {PP0H}"}},
      {"sqr@w",
       {"sqr@w\tmovwf {PP0}", "sqr@p\tclrf {PP1}", "\tclrf {PP1H}", "\tclrf {PP2}", "\tclrf {PP2H}",
        "{WDT_OR_NOTHING}", "\tmovlw 8", "\tmovwf {PP3}", "sqr@1\tbsf {STATUS},0", "\trlcf {PP1},f",
        "\trlcf {PP1H},f", "\trlcf {PP0},f", "\trlcf {PP0H},f", "\trlcf {PP2},f", "\trlcf {PP2H},f", "\trlcf {PP0},f",
        "\trlcf {PP0H},f", "\trlcf {PP2},f", "\trlcf {PP2H},f", "\tmovf {PP1},w", "\tsubwf {PP2},w",
        "\tmovf {PP1H},w", "\tbtfss {STATUS},0", "\tincfsz {PP1H},w", "\tsubwf {PP2H},w", "\tbnc sqr@2",
        "\tmovwf {PP2H}", "\tmovf {PP1},w", "\tsubwf {PP2},f", "\tincf {PP1},f", "\tbtfsc {STATUS},2",
        "\tincf {PP1H},f", "\tbra sqr@3", "sqr@2\tmovlw 1", "\tsubwf {PP1},f", "\tbtfss {STATUS},0",
        "\tsubwf {PP1H},f", "sqr@3\tdecfsz {PP3},f", "\tbra sqr@1", "\trrcf {PP1H},w", "\trrcf {PP1},w",
        "\tgoto i@nt"}},
      // The 16-bit shift register x^16 + x^5 + x^3 + x^2 + 1.
      {"rndm",
       {"rndm \tmovf {PP0H},w", "\tiorwf {PP0},w", "\tbtfsc {STATUS},2", "\tincf {PP0},f", "\tmovlw 128",
        "\tbtfsc {PP0},4", "\txorwf {PP0H},f", "\tbtfsc {PP0},2", "\txorwf {PP0H},f", "\tbtfsc {PP0},1",
        "\txorwf {PP0H},f", "\trlcf {PP0H},w", "\trlcf {PP0},f", "\trlcf {PP0H},f", "\tmovf {PP0},w", "\tgoto i@nt"}},
      // Sine: 256 units to the turn, 127 x sin as a signed byte. The quarter
      // turn's 65 entries are read from program memory by the table read.
      {"sin",
       {"sin\tmovwf {PP0}", "sin@a\tandlw 127", "\tbtfsc {PP0},6", "\tsublw 128", "\tcall si@g", "\tbtfsc {PP0},7",
        "\tsublw 0", "\tmovwf {PP0}", "\treturn", "si@g\taddlw low si@t", "\tmovwf {TBLPTRL}", "\tmovlw high si@t",
        "\tclrf {TBLPTRH}", "\taddwfc {TBLPTRH},f", "\tclrf {TBLPTRU}", "\ttblrd*", "\tmovf {TABLAT},w", "\treturn",
        // A db line of an odd count is padded to a whole word: every line
        // but the last holds an even count.
        "si@t\tdb 0,3,6,9,12,16,19,22,25,28", "\tdb 31,34,37,40,43,46,49,51,54,57",
        "\tdb 60,63,65,68,71,73,76,78,81,83", "\tdb 85,88,90,92,94,96,98,100,102,104",
        "\tdb 106,107,109,111,112,113,115,116,117,118", "\tdb 120,121,122,122,123,124,125,125,126,126",
        "\tdb 126,127,127,127,127"}},
      // Common exit: bank 0 and the watchdog.
      {"i@nt", {"i@nt\tmovlb 0", "{WDT}", "\treturn"}},
  };
  bodies.insert(own.begin(), own.end());
}
