// Bad source lines and the exact error-file lines they give.
#include <gtest/gtest.h>

#include "asm_test_support.h"

namespace {

// Feeds small faulty sources to the assembler and compares the lines of its error file. A table
// holds one fault per entry with its expected report and line; a loop wraps each body in a
// processor line and END, and fills in the file name and line number. The separate tests cover
// what such a table cannot show: the complete list of reports, warning levels, suppressed
// messages, and the place of a report in the listing.
struct BadLineCase {
  const char* body;       // lines after "\tLIST P=1QB02" (line 1); END follows
  const char* expected;   // head and text; file and line number filled in
  int line;
};

const BadLineCase kCases[] = {
    {"\tmovlw undefined_sym", "Error[113]   |Symbol not previously defined (UNDEFINED_SYM)", 2},
    {"X EQU 5\r\nX EQU 6", "Error[115]   |Duplicate label (\"X\" or redefining symbol that cannot be redefined)", 3},
    {"L1 nop\r\n\tORG 5\r\nL1 nop", "Error[116]   |Address label duplicated or different in second pass (L1)", 4},
    {"\tPROCESSOR FOO", "Error[132]   |Unknown processor (FOO)", 2},
    {"\tLIST P=1QA01", "Error[130]   |Processor type previously defined", 2},
    {"\tfoo bar", "Error[122]   |Illegal opcode (BAR)", 2},
    {"\tfoo 1", "Error[108]   |Illegal character (1)", 2},
    {"\tgoto 0x400", "Error[126]   |Argument out of range (0400 not between 0000 and 03FF)", 2},
    {"\tmovlw 5/0", "Error[114]   |Divide by zero", 2},
    {"\tmovlw", "Error[128]   |Missing argument(s)", 2},
    {"=5", "Error[111]   |Missing symbol", 2},
    {"\tERROR \"stop here\"", "Error[101]   |ERROR: (stop here)", 2},
    {"\tORG 0\r\n\tnop\r\n\tORG 0\r\n\tnop", "Error[118]   |Overwriting previous address contents (0000)", 5},
    {"\tENDIF", "Error[125]   |Illegal condition (ENDIF)", 2},
    {"\tENDM", "Error[145]   |Unmatched ENDM", 2},
    {"\tENDC", "Error[144]   |Unmatched ENDC", 2},
    {"\tLIST N=3", "Error[126]   |Argument out of range (3)", 2},
    {"\tLIST Q=1", "Error[124]   |Illegal argument (Q=1)", 2},
    {"\tERRORLEVEL 3", "Error[124]   |Illegal argument (expected 0, 1, 2, or +|-<message number>)", 2},
    {"#define A B\r\n#define B A\r\n\tmovlw A", "Error[106]   |String substitution too complex", 4},
    {"X = 5\r\nX %= 0", "Error[114]   |Divide by zero", 3},
    {"X += 2", "Error[113]   |Symbol not previously defined (X)", 2},
    {"\tIF 0\r\n\tnop", "Warning[212] |Expected (ENDIF)", 4},
    {"\tmovlw 256", "Warning[202] |Argument out of range.  Least significant bits used.", 2},
    {"\tmovwf 0xA0", "Message[302] |Register in operand not in bank 0.  Ensure that bank bits are correct.", 2},
    {"\tERRORLEVEL -102", "Warning[222] |Error messages cannot be disabled.", 2},
    {"\tERRORLEVEL -299", "Warning[221] |Invalid message number (299)", 2},
    {"  LABEL nop", "Warning[207] |Found label after column 1. (LABEL)", 2},
    {"nop", "Warning[203] |Found opcode in column 1. (NOP)", 2},
    {"\tnop 5", "Warning[211] |Extraneous arguments on the line.", 2},
    {"\tMESSG \"hello\"", "Message[301] |MESSAGE: (hello)", 2},
};

class ReportTest : public asmtest::AssemblerFixture {};

TEST_F(ReportTest, BadLinesGiveTheirErrorFileLines) {
  for (const BadLineCase& c : kCases) {
    std::string source = std::string("\tLIST P=1QB02\r\n") + c.body + "\r\n\tEND\r\n";
    // With /c- symbols ignore case and are reported in capitals, which is why undefined_sym is
    // expected as UNDEFINED_SYM.
    asmtest::AsmRun run = Assemble(source, {"/aINHX8M", "/e+", "/l+", "/x-", "/c-", "/q"});
    std::string exp = c.expected;
    size_t bar = exp.find('|');
    std::string line = asmtest::ErrLine(folder_ / "TEST.ASM", exp.substr(0, bar), c.line, exp.substr(bar + 1));
    SCOPED_TRACE(c.body);
    // Only the presence of the line is required, so a source may give further reports.
    EXPECT_NE(std::find(run.errors.begin(), run.errors.end(), line), run.errors.end())
        << "missing: " << line << "\nfirst line: " << (run.errors.empty() ? "" : run.errors[0]);
    bool is_error = exp.rfind("Error[", 0) == 0;
    // Errors prevent the HEX file; warnings and messages do not.
    EXPECT_EQ(run.hexWritten, !is_error);
  }
}

TEST_F(ReportTest, MissingEndAndUnclosedMacroAreExpected) {
  asmtest::AsmRun run = Assemble("\tLIST P=1QB02\r\nM MACRO\r\n\tnop\r\n");
  std::filesystem::path src = folder_ / "TEST.ASM";
  std::vector<std::string> expected = {asmtest::ErrLine(src, "Error[129]   ", 4, "Expected (ENDM)"),
                                       asmtest::ErrLine(src, "Error[129]   ", 4, "Expected (END)")};
  EXPECT_EQ(run.errors, expected);
  EXPECT_EQ(run.result, 2);
}

TEST_F(ReportTest, MissingEndIsReportedEvenInsideAnOpenFalseBlock) {
  asmtest::AsmRun run = Assemble("\tLIST P=1QB02\r\n\tIF 0\r\n\tnop\r\n");
  std::filesystem::path src = folder_ / "TEST.ASM";
  // The open IF gets no report of its own here, although the table above expects a warning for it
  // when END is present.
  EXPECT_EQ(run.errors, std::vector<std::string>{asmtest::ErrLine(src, "Error[129]   ", 4, "Expected (END)")});
  EXPECT_FALSE(run.hexWritten);
}

TEST_F(ReportTest, ErrorsInsideAFalseConditionalAreNotReported) {
  asmtest::AsmRun run = Assemble("\tLIST P=1QB02\r\n\tIF 0\r\n\tmovlw NOWHERE\r\n\tfoo\r\n\tENDIF\r\n\tEND\r\n");
  // Both skipped lines would be errors if assembled, an undefined symbol and an unknown opcode; an
  // empty list shows that neither was evaluated.
  EXPECT_TRUE(run.errors.empty());
  EXPECT_EQ(run.result, 0);
}

TEST_F(ReportTest, WarningLevelTwoKeepsOnlyErrorsAndMessage308) {
  asmtest::AsmRun run = Assemble("\tLIST P=1QB02, W=0\r\n\tmovlw 256\r\n\tmovwf 0xA0\r\n\tEND\r\n",
                                 {"/aINHX8M", "/e+", "/l+", "/x-", "/w2", "/c-", "/q"});
  std::filesystem::path src = folder_ / "TEST.ASM";
  std::vector<std::string> expected = {
      asmtest::ErrLine(src, "Message[308] ", 1, "Warning level superceded by command line value. (2)")};
  EXPECT_EQ(run.errors, expected);
  EXPECT_TRUE(run.hexWritten);
}

TEST_F(ReportTest, ErrorlevelMinusSuppressesAMessageFromItsLineOn) {
  asmtest::AsmRun run = Assemble("\tLIST P=1QB02\r\n\tmovwf 0xA0\r\n\tERRORLEVEL -302\r\n\tmovwf 0xA1\r\n\tEND\r\n");
  ASSERT_EQ(run.errors.size(), 1u);
  EXPECT_NE(run.errors[0].find(" 2 : "), std::string::npos);
}

TEST_F(ReportTest, ReportLinesFollowTheirSourceLineInTheListFile) {
  asmtest::AsmRun run = Assemble("\tLIST P=1QB02\r\n\tmovlw NOWHERE\r\n\tEND\r\n");
  size_t source = run.list.find("movlw NOWHERE");
  // The listing may show the source line as written or in capitals, and either is accepted.
  if (source == std::string::npos) source = run.list.find("MOVLW NOWHERE");
  size_t report = run.list.find("Error[113]  : Symbol not previously defined (NOWHERE)");
  // Both positions must be found before they are compared: npos is the largest value, so a missing
  // report would otherwise pass as coming later.
  ASSERT_NE(source, std::string::npos);
  ASSERT_NE(report, std::string::npos);
  EXPECT_LT(source, report);
}

}  // namespace
