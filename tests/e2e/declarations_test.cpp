// Declarations and program statements: the symbol definitions at the top of
// the assembler source, DEVICE, CONFIG, ORG and ON_INTERRUPT.
#include <algorithm>

#include "tests/e2e/kit_run.h"

class DeclarationTest : public KitTest {};

// Variables take RAM from the first bank's start in source order, the array
// head shares its first element's address, constants come after all
// variables whatever their place in the source.
TEST_F(DeclarationTest, EquatesInClassOrderAtDeviceAddresses) {
  const KitRun run = Build({"DEVICE 1QB02", "SYMBOL LIMIT = 1000", "DIM CNT AS BYTE", "DIM W1 AS WORD",
                            "DIM ARR[4] AS BYTE", "END"});
  ASSERT_TRUE(run.ReportSaysSuccess()) << run.Dump();
  const std::vector<std::string> asm_lines = run.Lines(".ASM");
  ASSERT_GE(asm_lines.size(), 7u);
  const std::vector<std::string> equates = {
      "CNT\t\tEQU 12",
      "W1\t\tEQU 13",
      "W1H\t\tEQU 14",
      "ARR\t\tEQU 15",
      "Variable ARR#0=15,ARR#1=16,ARR#2=17,ARR#3=18",
      "\t#DEFINE LIMIT\t1000",
      "\t#DEFINE LIMITH\t3",
  };
  // They stand right after the include line's empty line.
  EXPECT_EQ(Visible(std::vector<std::string>(asm_lines.begin() + 7,
                                             asm_lines.begin() + static_cast<long>(std::min(asm_lines.size(), 7 + equates.size())))),
            Visible(equates));
  // Seven RAM bytes: the byte, the word's two and the array's four elements
  // (its name shares the first element's byte).
  ASSERT_FALSE(run.Lines(".TWE").empty());
  EXPECT_EQ(run.Lines(".TWE")[0].substr(0, 6), "1QB02,");
  EXPECT_NE(run.Lines(".TWE")[0].find(",7,"), std::string::npos) << Visible(run.Lines(".TWE"));
}

TEST_F(DeclarationTest, DeviceNameWithEqualsAndLowerCase) {
  const KitRun run = Build({"DEVICE = 1qn15", "END"});
  ASSERT_TRUE(run.ReportSaysSuccess()) << run.Dump();
  const std::vector<std::string> report = run.Lines(".TWE");
  EXPECT_EQ(report[0].substr(0, 6), "1QN15,");
  ASSERT_GE(report.size(), 3u);
  EXPECT_EQ(report[2].find("DEFAULT"), std::string::npos) << report[2];
  EXPECT_TRUE(HasBlock(run.Lines(".TWV"), {"\tLIST  P = 1QN15 , f = INHX8M , w = 2, x = on, r = DEC"}));
}

// CONFIG joins the fuse names with '&'; WDT_OFF switches the watchdog forms off
// for the statements after it and for the library.
TEST_F(DeclarationTest, ConfigFusesAndWatchdog) {
  const KitRun run = Build({"DEVICE 1QB02", "CONFIG HS_OSC, WDT_OFF, PWRTE_ON", "MAIN:", "GOTO MAIN"});
  ASSERT_TRUE(run.ReportSaysSuccess()) << run.Dump();
  const std::vector<std::string> lib = run.Lines(".TWV");
  ASSERT_GE(lib.size(), 6u);
  EXPECT_EQ(lib[4], "\tCONFIG_REQ = 1");
  EXPECT_EQ(lib[5], "\tLIST  P = 1QB02 , f = INHX8M , w = 2, x = on, r = DEC") << "no WATCHDOG_REQ line";
  EXPECT_TRUE(HasBlock(lib, {"p@b = 0", "\t__CONFIG HS_OSC&WDT_OFF&PWRTE_ON "}));
  EXPECT_TRUE(HasBlock(run.Code(), {"MAIN\tR@B", "\tGoto MAIN"}));

  const KitRun bad = Build({"DEVICE 1QB02", "CONFIG HS_OSC, FOO_ON", "END"});
  const std::vector<std::string> report = bad.Lines(".TWE");
  ASSERT_GE(report.size(), 2u) << bad.Dump();
  EXPECT_EQ(report[0], "ERROR");
  EXPECT_EQ(report[1], "Error at Line [2]\tIn file [PROG.BAS]\t\t*** Invalid Fuse setting [ FOO_ON ]! ***");
  EXPECT_FALSE(bad.Exists(".ASM"));
}

TEST_F(DeclarationTest, OrgWritesDecimalAddress) {
  const KitRun run = Build({"DEVICE 1QC03", "ORG $100", "MAIN:", "GOTO MAIN"});
  ASSERT_TRUE(run.ReportSaysSuccess()) << run.Dump();
  EXPECT_TRUE(HasBlock(run.Code(), {"\tOrg 256", "MAIN\tR@B", "\tF@G MAIN"}));
  const auto main_at = run.LabelValue("MAIN");
  ASSERT_TRUE(main_at.has_value());
  EXPECT_EQ(*main_at, 256u);
}

// ON_INTERRUPT writes no line of its own: the handler's label has no bank
// reset (only the note that the entry left bank 0 selected), and the
// library's interrupt vector saves the context and jumps there.
TEST_F(DeclarationTest, HardwareInterruptHandler) {
  const KitRun run = Build({"DEVICE 1QB02", "DIM CNT AS BYTE", "ON_INTERRUPT GOTO ISR", "MAIN:", "CNT = 1",
                            "GOTO MAIN", "ISR:", "CONTEXT RESTORE"});
  ASSERT_TRUE(run.ReportSaysSuccess()) << run.Dump();
  EXPECT_TRUE(HasBlock(run.Code(), Expand(std::vector<std::string>{"MAIN\tR@B", "\tMovlw 1", "\tMov@wf {CNT}",
                                                                   "\tR@B", "\tSgoto MAIN", "ISR", "p@b=0", "\tConres"},
                                          run.RamAddresses())));
  // No bootloader on this device: the vector needs its own org line.
  EXPECT_TRUE(HasBlock(run.Lines(".TWV"),
                       {"\tgoto Start@", "\torg 4", "\tclrwdt", "\tmovwf wsave", "\tmovfw 3", "\tclrf 3",
                        "\tmovwf ssave", "\tmovfw 10", "\tmovwf psave", "\tclrf 10", "\tmovfw 4", "\tmovwf fsrsave",
                        "\tmovlw high ISR", "\tmovwf 10", "\tgoto ISR"}));
  const auto addresses = run.RamAddresses();
  for (const char* save : {"WSAVE", "SSAVE", "PSAVE", "FSRSAVE"})
    EXPECT_TRUE(addresses.count(save)) << save << " has no equate";

  // The bootloader's vector already ends in "Org 4".
  const KitRun flash = Build({"DEVICE 1QC03", "ON_INTERRUPT ISR", "MAIN:", "GOTO MAIN", "ISR:", "CONTEXT RESTORE"});
  ASSERT_TRUE(flash.ReportSaysSuccess()) << flash.Dump();
  EXPECT_TRUE(HasBlock(flash.Lines(".TWV"), {"\tgoto Start@", "\tOrg 4", "\tclrwdt", "\tmovwf wsave"}));
}

// A program name spelled like an assembler directive or mnemonic, a name of
// the device include file or a plain-word name of the library would be read
// as that by the assembler: the compiler refuses it and names it.
TEST_F(DeclarationTest, NamesTheAssemblerKnowsAreRefused) {
  struct Case {
    std::vector<std::string> lines;
    std::string name;  // empty: the program builds
  };
  const std::vector<Case> cases = {
      {{"DIM DW AS BYTE", "DW = 1"}, "DW"},
      {{"DIM MOVLW AS WORD"}, "MOVLW"},
      {{"DIM GIE AS BYTE", "GIE = 1"}, "GIE"},
      {{"SYMBOL JUMP = 5", "DIM A AS BYTE", "A = JUMP"}, "JUMP"},
      {{"LIST:", "GOTO LIST"}, "LIST"},
      {{"DIM LIST2 AS BYTE", "LIST2 = 1", "DIM C AS BIT", "C = 1"}, ""},
  };
  for (const Case& c : cases) {
    std::vector<std::string> source = {"DEVICE 1QB02"};
    source.insert(source.end(), c.lines.begin(), c.lines.end());
    source.push_back("END");
    const KitRun run = Build(source);
    if (c.name.empty()) {
      EXPECT_TRUE(run.ReportSaysSuccess()) << run.Dump();
      continue;
    }
    // Named at its declaration, the first line after DEVICE.
    EXPECT_TRUE(FailsWith(run, "ERROR",
                          {"Error at Line [2]\tIn file [PROG.BAS]\t\t*** The name " + c.name +
                           " is a word of the assembler, the device include file or the library: give it another "
                           "name! ***"}))
        << c.name;
  }
}
