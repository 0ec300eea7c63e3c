// Statements compiled into the assembler source, line for line, on the four
// kinds of device: one code page (1QB02), four code pages (1QC03), the 12-bit
// core (1QA01) and the 16-bit core (1QD04). Registers are written by their
// decimal addresses; "{NAME}" in an expected line stands for NAME's address
// as the build's equates give it.
#include "tests/e2e/kit_run.h"

namespace {

// One program, one device and the block of assembler lines it must yield. The same source often
// appears in several cases, since the expected lines differ with the core.
struct Case {
  std::string name;
  std::vector<std::string> source;    // after the DEVICE line
  std::string device;
  // Must match as one unbroken run, so an extra or reordered instruction inside the block fails
  // the case, while code before and after it is ignored. An entry such as "{AA?\tMovwf %:\tMov@wf
  // %}" carries two spellings of one instruction with % in the operand's place; Expand settles it
  // from the addresses of the same build.
  std::vector<std::string> expected;  // consecutive lines of the program code
  std::string gap;                    // non-empty: known missing behaviour
};

// A free function shared by the tests, so it takes the fixture in order to call Build and leaves
// the gaps to its caller, which acts on them once the whole table has run.
void RunCases(KitTest& test, const std::vector<Case>& cases, KnownGaps& gaps) {
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE " + c.device};
    source.insert(source.end(), c.source.begin(), c.source.end());
    const KitRun run = test.Build(source);
    // Names repeat across devices, "byte + byte" for instance, so the device is needed to tell the
    // rows apart.
    const std::string row = c.name + " on " + c.device;
    // Without an assembler source there is no code to compare, so the row is recorded as failed
    // with the run's dump and the loop goes on to the next case.
    if (!run.Exists(".ASM")) {
      TWV_CHECK_ROW(gaps, row, c.gap, ::testing::AssertionFailure() << "no assembler source.\n" << run.Dump());
      continue;
    }
    // The expected lines are expanded with this run's own addresses, so the table does not depend
    // on where the compiler places a variable.
    TWV_CHECK_ROW(gaps, row, c.gap, HasBlock(run.Code(), Expand(c.expected, run.RamAddresses())));
  }
}

}  // namespace

class StatementTest : public KitTest {};

// END, GOTO, GOSUB, RETURN, a label and an '@' assembler line.
TEST_F(StatementTest, JumpsCallsEndAndAssemblerLine) {
  // The source of four of the five cases. "@ NOP" comes out as "  NOP", its text kept and the '@'
  // replaced by a space.
  const std::vector<std::string> program = {"MAIN:", "GOSUB SUB1", "GOTO MAIN", "@ NOP", "SUB1:", "RETURN", "END"};
  // END becomes a loop on its own label, with Clrwdt inside it so that the watchdog does not reset
  // a stopped program; with WDT_OFF the Clrwdt goes and the jumps are plain Goto. With four pages
  // and on the 16-bit core, calls and jumps use F@C and F@G, and no R@B follows the call as it
  // does on the other two. The 12-bit core returns by a jump to end@sub instead of a Return.
  const std::vector<Case> cases = {
      {"one page, watchdog on", program, "1QB02",
       {"MAIN\tR@B", "\tCall SUB1", "\tR@B", "\tSgoto MAIN", "  NOP", "SUB1\tR@B", "\tReturn", "Tw@lab2 R@B",
        "\tClrwdt", "\tSgoto Tw@lab2"}, ""},
      {"one page, watchdog off",
       {"CONFIG WDT_OFF", "MAIN:", "GOSUB SUB1", "GOTO MAIN", "SUB1:", "RETURN", "END"}, "1QB02",
       {"MAIN\tR@B", "\tCall SUB1", "\tR@B", "\tGoto MAIN", "SUB1\tR@B", "\tReturn", "Tw@lab2 R@B",
        "\tGoto Tw@lab2"}, ""},
      {"four pages", program, "1QC03",
       {"MAIN\tR@B", "\tF@C SUB1", "\tF@G MAIN", "  NOP", "SUB1\tR@B", "\tReturn", "Tw@lab2 R@B",
        "\tClrwdt", "\tF@G Tw@lab2"}, ""},
      {"12-bit core", program, "1QA01",
       {"MAIN\tR@B", "\tGosub SUB1", "\tR@B", "\tSgoto MAIN", "  NOP", "SUB1\tR@B", "\tSgoto end@sub",
        "Tw@lab2 R@B", "\tClrwdt", "\tSgoto Tw@lab2"}, ""},
      {"16-bit core", program, "1QD04",
       {"MAIN\tR@B", "\tF@C SUB1", "\tF@G MAIN", "  NOP", "SUB1\tR@B", "\tReturn", "Tw@lab2 R@B",
        "\tClrwdt", "\tF@G Tw@lab2"}, ""},
  };
  KnownGaps gaps;
  RunCases(*this, cases, gaps);
  // Stays after RunCases, which fills gaps; placed earlier it would see an empty list.
  TWV_SKIP_IF_GAPS(gaps);
}

// Constant stores into a byte, a word and a long, a bit set and clear, and
// byte moves within bank 0 and into bank 1, on the four-page device.
TEST_F(StatementTest, TransfersOnFourPageDevice) {
  // HIVAR is fixed at $A0, which is 160, so its case can expect the number itself. The other
  // variables are placed by the compiler and are looked up by name.
  const std::vector<std::string> decl = {"DIM BYT AS BYTE", "DIM WRD AS WORD", "DIM LNG AS LONG",
                                         "DIM FLG AS BIT",  "DIM BY2 AS BYTE", "DIM HIVAR AS BYTE AT $A0"};
  // Copies the declarations for each case, so that no case sees another's statements.
  auto with = [&](std::vector<std::string> body) {
    std::vector<std::string> s = decl;
    s.insert(s.end(), body.begin(), body.end());
    return s;
  };
  // Constants are split into bytes and stored from the high byte down: 300 is 1 * 256 + 44, so 1
  // goes to WRDH and 44 to WRD. A zero byte is cleared without a load, as in the low byte of 256.
  // Equal neighbouring bytes share one load: 65793 is 65536 + 256 + 1, so a single Movlw 1 serves
  // three stores, and a repeated load would break the block.
  const std::vector<Case> cases = {
      {"byte := 5", with({"BYT = 5"}), "1QC03", {"\tMovlw 5", "\tMov@wf {BYT}"}, ""},
      {"byte := 0", with({"BYT = 0"}), "1QC03", {"\tClr@F {BYT}"}, ""},
      {"byte := 255", with({"BYT = 255"}), "1QC03", {"\tMovlw 255", "\tMov@wf {BYT}"}, ""},
      {"word := 300", with({"WRD = 300"}), "1QC03", {"\tMovlw 1", "\tMov@wf {WRDH}", "\tMovlw 44", "\tMov@wf {WRD}"}, ""},
      {"word := 256", with({"WRD = 256"}), "1QC03", {"\tMovlw 1", "\tMov@wf {WRDH}", "\tClr@F {WRD}"}, ""},
      {"long := 65793", with({"LNG = 65793"}), "1QC03",
       {"\tMovlw 1", "\tMov@wf {LNGHH}", "\tMov@wf {LNGH}", "\tMov@wf {LNG}"}, ""},
      {"long := 300", with({"LNG = 300"}), "1QC03",
       {"\tClr@F {LNGHH}", "\tMovlw 1", "\tMov@wf {LNGH}", "\tMovlw 44", "\tMov@wf {LNG}"}, ""},
      {"bit := 1", with({"FLG = 1"}), "1QC03", {"\tBs@f {B@VR1},0"}, ""},
      {"bit := 0", with({"FLG = 0"}), "1QC03", {"\tBc@f {B@VR1},0"}, ""},
      {"byte to byte in bank 0", with({"BY2 = BYT"}), "1QC03", {"\tMov@fw {BYT}", "\tMovwf BY2"}, ""},
      {"byte into bank 1", with({"HIVAR = BYT"}), "1QC03", {"\tMov@fw {BYT}", "\tMov@wf 160"}, ""},
      {"byte to word", with({"WRD = BYT"}), "1QC03", {"\tClr@F {WRDH}", "\tMov@fw {BYT}", "\tMovwf {WRD}"}, ""},
  };
  KnownGaps gaps;
  RunCases(*this, cases, gaps);
  TWV_SKIP_IF_GAPS(gaps);
}

// Expressions and signed values. "{TWV_VAR0}" and "{PP7}" are the compiler's
// temporary and expression work byte.
TEST_F(StatementTest, ExpressionsOnEveryCore) {
  // ARR is indexed by II and JJ, two separate variables, so the read and the write each have to
  // compute their own address.
  const std::vector<std::string> decl = {"DIM AA AS BYTE", "DIM BB AS BYTE", "DIM CC AS BYTE", "DIM W1 AS WORD",
                                         "DIM II AS BYTE", "DIM JJ AS BYTE", "DIM ARR[4] AS BYTE"};
  // Takes a single line, since each case here tests one assignment after the same declarations.
  auto with = [&](const std::string& line) {
    std::vector<std::string> s = decl;
    s.push_back(line);
    return s;
  };
  // Adding 300 adds 44 to the low byte, then 1 to the high byte, or 2 after a carry: 250 + 44
  // leaves 38 with a carry, and 2 * 256 + 38 is 550. The 12-bit core has no Addlw, so it loads 2
  // over the 1, and negates by storing the complement and incrementing it. Complementing the byte
  // 5 into a word gives 250 and 255, because its high byte counts as zero. The array sum waits in
  // PP7 because computing the target address needs the working register.
  const std::vector<Case> cases = {
      // A = B + C
      {"byte + byte", with("AA = BB + CC"), "1QB02", {"\tMov@fw {BB}", "\tAddwf@W {CC}", "\tMov@wf {AA}"}, ""},
      {"byte + byte", with("AA = BB + CC"), "1QC03", {"\tMov@fw {BB}", "\tAddwf@W {CC}", "\tMov@wf {AA}"}, ""},
      {"byte + byte", with("AA = BB + CC"), "1QA01", {"{BB?\tMovfw %:\tMov@fw %}", "{CC?\tAddwf %,W:\tAddwf@W %}", "{AA?\tMovwf %:\tMov@wf %}"}, ""},
      {"byte + byte", with("AA = BB + CC"), "1QD04", {"\tMovfw {BB}", "\tAddwf {CC},W", "\tMovwf {AA}"}, ""},
      // W = W + 300, in place
      {"word + 300 in place", with("W1 = W1 + 300"), "1QB02",
       {"\tMovlw 44", "\tAddwf@F {W1}", "\tMovlw 1", "\tSkpnc", "\tAddlw 1", "\tAddwf@F {W1H}"}, ""},
      {"word + 300 in place", with("W1 = W1 + 300"), "1QC03",
       {"\tMovlw 44", "\tAddwf@F {W1}", "\tMovlw 1", "\tSkpnc", "\tAddlw 1", "\tAddwf@F {W1H}"}, ""},
      {"word + 300 in place", with("W1 = W1 + 300"), "1QA01",
       {"\tMovlw 44", "{W1?\tAddwf %,F:\tAddwf@F %}", "\tMovlw 1", "\tBtfsc 3,0", "\tMovlw 2",
        "{W1H?\tAddwf %,F:\tAddwf@F %}"}, ""},
      {"word + 300 in place", with("W1 = W1 + 300"), "1QD04",
       {"\tMovlw 44", "\tAddwf {W1},F", "\tS@B {W1H}", "\tMovlw 1", "\tSkpnc", "\tAddlw 1", "\tAddwf {W1H},F"}, ""},
      // B = -C
      {"negate byte", with("BB = -CC"), "1QB02", {"\tComf@W {CC}", "\tAddlw 1", "\tMov@wf {BB}"}, ""},
      {"negate byte", with("BB = -CC"), "1QC03", {"\tComf@W {CC}", "\tAddlw 1", "\tMov@wf {BB}"}, ""},
      {"negate byte", with("BB = -CC"), "1QA01", {"{CC?\tComf %,W:\tComf@W %}", "{BB?\tMovwf %:\tMov@wf %}", "{BB?\tIncf %,F:\tIncf@F %}"}, ""},
      {"negate byte", with("BB = -CC"), "1QD04", {"\tComf {CC},W", "\tAddlw 1", "\tMovwf {BB}"}, ""},
      // W = ~B
      {"complement byte into word", with("W1 = ~BB"), "1QB02",
       {"\tComf@W {BB}", "\tMov@wf {W1}", "\tMovlw 255", "\tMov@wf {W1H}"}, ""},
      {"complement byte into word", with("W1 = ~BB"), "1QC03",
       {"\tComf@W {BB}", "\tMov@wf {W1}", "\tMovlw 255", "\tMov@wf {W1H}"}, ""},
      {"complement byte into word", with("W1 = ~BB"), "1QA01",
       {"{BB?\tComf %,W:\tComf@W %}", "{W1?\tMovwf %:\tMov@wf %}", "\tMovlw 255", "{W1H?\tMovwf %:\tMov@wf %}"}, ""},
      {"complement byte into word", with("W1 = ~BB"), "1QD04",
       {"\tComf {BB},W", "\tMovwf {W1}", "\tMovlw 255", "\tMovwf {W1H}"}, ""},
      // A = 3 + 4 * 2: folded to one constant store
      {"constant expression", with("AA = 3 + 4 * 2"), "1QB02", {"\tMovlw 11", "\tMov@wf {AA}"}, ""},
      {"constant expression", with("AA = 3 + 4 * 2"), "1QC03", {"\tMovlw 11", "\tMov@wf {AA}"}, ""},
      {"constant expression", with("AA = 3 + 4 * 2"), "1QA01", {"\tMovlw 11", "{AA?\tMovwf %:\tMov@wf %}"}, ""},
      {"constant expression", with("AA = 3 + 4 * 2"), "1QD04", {"\tMovlw 11", "\tMovwf {AA}"}, ""},
      // ARR[I] = ARR[J] + 1: the element read into a temporary, the sum into
      // PP7, then the store through the index register.
      {"array element from array element", with("ARR[II] = ARR[JJ] + 1"), "1QB02",
       {"\tMov@fw {JJ}", "\tAddlw ARR", "\tMovwf 4", "\tMovfw 0", "\tMov@wf {TWV_VAR0}", "\tIncf@W {TWV_VAR0}",
        "\tMov@wf {PP7}", "\tMov@fw {II}", "\tAddlw ARR", "\tMovwf 4", "\tMov@fw {PP7}", "\tMovwf 0"}, ""},
      {"array element from array element", with("ARR[II] = ARR[JJ] + 1"), "1QC03",
       {"\tMov@fw {JJ}", "\tAddlw ARR", "\tMovwf 4", "\tMovfw 0", "\tMov@wf {TWV_VAR0}", "\tIncf@W {TWV_VAR0}",
        "\tMov@wf {PP7}", "\tMov@fw {II}", "\tAddlw ARR", "\tMovwf 4", "\tMov@fw {PP7}", "\tMovwf 0"}, ""},
      {"array element from array element", with("ARR[II] = ARR[JJ] + 1"), "1QA01",
       {"\tMovlw ARR", "{JJ?\tAddwf %,W:\tAddwf@W %}", "P@B = 0", "\tMovwf 4", "\tMovfw 0",
        "{TWV_VAR0?\tMovwf %:\tMov@wf %}", "{TWV_VAR0?\tIncf %,W:\tIncf@W %}", "{PP7?\tMovwf %:\tMov@wf %}",
        "\tMovlw ARR", "{II?\tAddwf %,W:\tAddwf@W %}", "P@B = 0", "\tMovwf 4", "{PP7?\tMovfw %:\tMov@fw %}",
        "\tMovwf 0"},
       ""},
      {"array element from array element", with("ARR[II] = ARR[JJ] + 1"), "1QD04",
       {"\tMovfw {JJ}", "\tAddlw low ARR", "\tMovwf 4073", "\tMovlw high ARR", "\tClrf 4074", "\tAddwfc 4074,F",
        "\tMovfw 4079", "\tMovwf {TWV_VAR0}", "\tIncf {TWV_VAR0},W", "\tMovwf {PP7}", "\tMovfw {II}",
        "\tAddlw low ARR", "\tMovwf 4073", "\tMovlw high ARR", "\tClrf 4074", "\tAddwfc 4074,F",
        "\tMovff PP7,INDF0"}, ""},
  };
  KnownGaps gaps;
  RunCases(*this, cases, gaps);
  TWV_SKIP_IF_GAPS(gaps);
}
