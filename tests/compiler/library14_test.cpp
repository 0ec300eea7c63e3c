// The 14-bit library include file: golden text of its fixed sections and of
// the routine section for small programs, the request chains, and the
// failures that must stop a build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_writer.h"
#include "platform/text_file.h"
#include "tests/compiler/library_records.h"

namespace {

using namespace library_records;

// Appends one variable to the compiler's table, with the same name on the source and assembler
// side. The class decides how the library treats it: the System entries get an equate line in the
// file, while a Register entry such as INDF does not, though its address is still put into the
// routine text.
void AddEntry(const std::string& name, uint32_t address, uint8_t variable_class) {
  VariableEntry& e = AppendVariableEntry();
  e.SourceName = name;
  e.AsmName = name;
  e.Address = address;
  e.Class = variable_class;
}

// A one-page device like 1QB02 with the core registers and the work
// variables of the arithmetic routines at 12 onwards.
class Library14 : public ::testing::Test {
 protected:
  // Builds a fresh state from nothing, so tests with several cases call it again by hand between
  // cases. ResetCompilation has to come first, because the device fields and table entries below
  // would otherwise be wiped. Settings a test changes must follow this call for the same reason.
  void SetUp() override {
    ResetCompilation();
    PassNumber = 4;
    DeviceInfo.DeviceName = "1QB02";
    DeviceInfo.DeviceFound = 1;
    DeviceInfo.Core = 14;
    DeviceInfo.RomSize = 1024;
    DeviceInfo.PageCount = 1;
    DeviceInfo.ActualBanks = 1;
    DeviceInfo.RamBanks = 1;
    DeviceInfo.EepromSize = 64;
    DeviceInfo.BankStart[0] = 12;
    DeviceInfo.BankEnd[0] = 79;
    DeviceInfo.FlashCapable = 0;
    // The registers go in ahead of the work variables. UndeclaredNamesStopTheBuild depends on that
    // order: it cuts the table to its first six entries to keep the registers and lose the rest.
    for (const auto& [name, address] :
         std::vector<std::pair<std::string, uint32_t>>{{"INDF", 0}, {"PCL", 2}, {"STATUS", 3}, {"FSR", 4},
                                                       {"PCLATH", 10}, {"INTCON", 11}}) {
      AddEntry(name, address, VariableClass::Register);
    }
    // Addresses run on from 12 in list order, so PP0 is 12, PP0H 13, PP1 14, PP1H 15, PP2 16, PP2H
    // 17, PP3 18, PP3H 19, PP6H 20 and GPR 21. The golden texts below contain these numbers
    // instead of names, so inserting or reordering a name shifts the operands in them.
    uint32_t address = 12;
    for (const char* name : {"PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3", "PP3H", "PP6H", "GPR"}) {
      AddEntry(name, address++, VariableClass::System);
    }
  }

  // Expects success but still returns the records on failure, since the fatal gtest assertions
  // cannot be used in a function that returns a value. Tests that expect a refusal call
  // BuildLibraryText14 directly.
  Lines Build() {
    Lines records;
    std::string error;
    EXPECT_TRUE(BuildLibraryText14(records, error)) << error;
    return records;
  }
};

// The routine section: after the reset vector up to the page-0 check.
Lines Routines(const Lines& records) {
  const auto from = std::find(records.begin(), records.end(), "\tgoto Start@");
  const auto to = std::find(records.begin(), records.end(), "\tif($ >= 2048)");
  if (from == records.end() || to == records.end()) return {"<no routine section>"};
  return Lines(from + 1, to);
}

TEST_F(Library14, HeadEquatesAndVariableEquates) {
  const Lines records = Build();
  const Lines expected = {
      ";*********************************************",
      ";*            Code Produced by the           *",
      ";* TARNWICK VANE Compiler. Version 1.23      *",
      ";*********************************************",
      "WATCHDOG_REQ = 1",
      "\tLIST  P = 1QB02 , f = INHX8M , w = 2, x = on, r = DEC",
      "\t#include \"P1QB02.ltw\"",
      "XTAL = 4",
      "_CORE = 14",
      "_MAXMEM = 1024",
      "_ADC = 0",
      "_ADC_RES = 0",
      "_EEPROM = 64",
      "_PAGES = 1",
      "_BANKS = 1",
      "RAM_BANKS = 1",
      "_USART = 0",
      "_USB = 0",
      "_FLASH = 0",
      "BANK0_START = 12",
      "BANK0_END = 79",
      "p@b = 0",
      "s@b\tmacro v@r",
  };
  ASSERT_GE(records.size(), expected.size());
  // Compares the opening records alone, as the rest of the file depends on the requests. The
  // ASSERT_GE before it keeps the end iterator inside the vector.
  EXPECT_EQ(Join(Lines(records.begin(), records.begin() + static_cast<long>(expected.size()))), Join(expected));
  for (const std::string& banner : Lines(records.begin(), records.begin() + 4)) EXPECT_EQ(banner.size(), 46u);
  // Section returns the run including both marker lines, as the expected list shows; the other
  // golden comparisons rely on that too.
  EXPECT_EQ(Join(Section(records, "PP0 = 12", "GPR = 21")),
            Join({"PP0 = 12", "PP0H = 13", "PP1 = 14", "PP1H = 15", "PP2 = 16", "PP2H = 17", "PP3 = 18",
                  "PP3H = 19", "PP6H = 20", "GPR = 21"}));
  EXPECT_FALSE(Contains(records, "INDF = 0")) << "device registers are the assembler source's business";
}

// A program that compares two bytes for >= and nothing else: the whole
// tail of the file from the reset vector on.
TEST_F(Library14, GoldenTailOfByteComparison) {
  // One flag pulls in a whole chain: t@geb clears the high bytes and falls into t@ge, which loads
  // mask 3 and jumps to t@st. There the comparison yields 1 for greater, 2 for equal and 4 for
  // less, and the mask picks the wanted outcomes. For 5 >= 7 the code is 4, and 4 & 3 is 0, so the
  // result is false; for 7 >= 7 it is 2, and 2 & 3 is nonzero, so W becomes 1.
  LibraryRequestFlags.t_geb = 1;
  const Lines records = Build();
  const Lines expected = {
      "\tOrg 0",
      "\tgoto Start@",
      "t@geb clrf 13",
      "t@gew clrf 15",
      "t@ge movwf 14",
      "\tmovlw 3",
      "\tgoto t@st",
      "t@st movwf 21",
      "\tmovfw 15",
      "\tsubwf 13,w",
      "\tbnz $ + 3",
      "\tmovfw 14",
      "\tSubwf 12,w",
      "\tmovlw 4",
      "\tskpnc",
      "\tmovlw 1",
      "\tskpnz",
      "\tmovlw 2",
      "\tandwf 21,w",
      "\tskpz",
      "\tmovlw 1",
      "\tgoto i@nt",
      "rsout@",
      "i@nt\tbcf 3,7",
      "\tbcf 3,5",
      "\tbcf 3,6",
      "\tclrwdt",
      "\treturn",
      "\tif($ >= 2048)",
      "\tERROR \"Library has exceeded page 0.\"",
      "\tendif",
      "Start@",
  };
  // The comparison runs to the last record, so it also proves that nothing follows Start@ when no
  // startup code was requested.
  const auto from = std::find(records.begin(), records.end(), "\tOrg 0");
  ASSERT_NE(from, records.end());
  EXPECT_EQ(Join(Lines(from, records.end())), Join(expected));
}

// Which labels of the routine section a set of requests writes, in order.
TEST_F(Library14, RequestChainsAndOrder) {
  struct Case {
    const char* what;
    // Pointers to members of the flag set, so a table row can name the flags it raises and the
    // loop can set them on the global object.
    std::vector<uint8_t LibraryRequestFlagSet::*> requests;
    Lines labels;  // routine section lines that start with a label
  };
  using F = LibraryRequestFlagSet;
  // The rows pin which helpers a request drags in and where they land: comparison routines before
  // rsout@, the others after it. The return tail i@nt appears when something needs it, so the
  // empty request has none and negate ends in i@pp0 instead. MAX alone still gets max@min, because
  // ma@x falls through into it.
  const std::vector<Case> cases = {
      {"nothing", {}, {"rsout@"}},
      {"t@ltb", {&F::t_ltb}, {"t@ltb", "t@ltw", "t@lt", "t@st", "rsout@", "i@nt"}},
      {"division", {&F::d_vd}, {"rsout@", "d@vd", "d@vd2", "i@nt"}},
      {"DIV32", {&F::dv_32}, {"rsout@", "dv@32", "dv@32w", "dv@32p", "d@vd", "d@vd2", "i@nt"}},
      {"MAX of bytes", {&F::max_b},
       {"t@lt", "t@st", "rsout@", "max@b", "max@w", "ma@x", "max@min", "i@nt"}},
      {"MAX and MIN", {&F::ma_x, &F::mi_n},
       {"t@gt", "t@lt", "t@st", "rsout@", "ma@x", "mi@n", "max@min", "i@nt"}},
      {"shifts", {&F::l_sh, &F::r_sh}, {"rsout@", "l@sh", "r@sh", "i@nt"}},
      {"negate", {&F::n_gt}, {"rsout@", "n@gt", "i@pp0"}},
      {"FIN", {&F::i_nt}, {"rsout@", "i@nt"}},
  };
  for (const Case& c : cases) {
    // Clears the flags raised by the previous row; without this the requests would pile up and
    // later rows would list extra labels.
    SetUp();
    for (auto flag : c.requests) LibraryRequestFlags.*flag = 1;
    Lines labels;
    for (const std::string& line : Routines(Build())) {
      // Instructions without a label start with a tab, so what remains are label lines. The empty
      // test comes first to keep line[0] valid.
      if (line.empty() || line[0] == '\t') continue;
      // Cuts the label off at the first tab or space. A label standing alone, such as rsout@, has
      // neither; find_first_of then returns npos and substr keeps the whole line.
      labels.push_back(line.substr(0, line.find_first_of("\t ")));
    }
    EXPECT_EQ(Join(labels), Join(c.labels)) << c.what;
  }
}

// MAX tests PP0 < PP1 and MIN tests PP0 > PP1; a true result means PP1 is the answer, and max@min
// copies it over PP0. For MAX of 5 and 9, 5 < 9 is true, so 9 is copied. On false, goto $ + 5
// lands on the final movfw 12, which loads the unchanged PP0.
TEST_F(Library14, MaxAndMinJoinTheSharedTail) {
  LibraryRequestFlags.ma_x = 1;
  LibraryRequestFlags.mi_n = 1;
  const Lines routines = Routines(Build());
  EXPECT_EQ(Join(Section(routines, "ma@x\tcall t@lt", "\treturn")),
            Join({"ma@x\tcall t@lt", "\tgoto max@min", "mi@n\tcall t@gt", "max@min skpnz", "\tgoto $ + 5",
                  "\tmovfw 15", "\tmovwf 13", "\tmovfw 14", "\tmovwf 12", "\tmovfw 12", "\treturn"}));
  // With MAX alone the goto max@min is dropped, because no mi@n stands between ma@x and the shared
  // tail.
  SetUp();
  LibraryRequestFlags.max_b = 1;
  const Lines max_only = Routines(Build());
  EXPECT_EQ(Join(Section(max_only, "ma@x\tcall t@lt", "max@min skpnz")),
            Join({"ma@x\tcall t@lt", "max@min skpnz"}));
}

// The 16-pass loop shifts the multiplier in 19:18 right and adds 15:14 to the high half when a 1
// drops out. The relative jumps count words: goto $ - 15 reaches rrf 19,f because bnc takes two
// words, so adding or removing an instruction inside the loop means changing the distances. With
// the watchdog off, the clrwdt in i@nt becomes a nop.
TEST_F(Library14, MultiplyBodiesAndWatchdogOff) {
  LibraryRequestFlags.m_py = 1;
  WATCHDOG = 0;
  const Lines routines = Routines(Build());
  EXPECT_EQ(Join(routines),
            Join({"rsout@", "m@py\tmovlw 16", "\tmovwf 20", "\tclrf 13", "\tclrf 12", "\trrf 19,f", "\trrf 18,f",
                  "\tbnc $ + 7", "\tmovfw 14", "\taddwf 12,f", "\tmovfw 15", "\tskpnc", "\tincfsz 15,w",
                  "\taddwf 13,f", "\trrf 13,f", "\trrf 12,f", "\trrf 17,f", "\trrf 16,f", "\tdecfsz 20,f",
                  "\tgoto $ - 15", "\tmovfw 16", "\tgoto i@nt", "i@nt\tbcf 3,7", "\tbcf 3,5", "\tbcf 3,6", "\tnop",
                  "\treturn"}));
  SetUp();
  // MULTIPLY8 writes the m@py label by itself, without m_py being set. Index 0 is the rsout@
  // label, so the body starts at 1. Its text mixes an address (18) with a name (PP2), and the
  // match is literal.
  LibraryRequestFlags.MULTIPLY8 = 1;
  const Lines eight = Routines(Build());
  ASSERT_GE(eight.size(), 3u);
  EXPECT_EQ(eight[1], "m@py\t movfw 18");
  EXPECT_EQ(eight[2], "\tclrf PP2");
}

TEST_F(Library14, LibraryOffEndsAtOrgZero) {
  // A requested routine is set as well, to show that switching the library off wins over requests:
  // the file stops right after the equates and macros, at the reset origin.
  LIBRARY = 0;
  LibraryRequestFlags.m_py = 1;
  const Lines records = Build();
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back(), "\tOrg 0");
  EXPECT_FALSE(Contains(records, "Start@"));
}

TEST_F(Library14, ResetAndInterruptVectors) {
  struct Case {
    const char* what;
    int flash;
    uint8_t bootloader, watchdog, interrupts, soft;
    Lines expected;  // from "\tOrg 0" up to "rsout@"
  };
  // The bootloader vector is four words long, filling addresses 0 to 3, so the interrupt entry at
  // 4 follows without overlap. The interrupt entry saves W first, then STATUS, and clears STATUS
  // to reach bank 0 before the remaining saves. PCLATH gets the high part of ISR before the jump.
  // The case of "Org" differs between branches and is compared exactly.
  const std::vector<Case> cases = {
      {"no flash: plain vector whatever BOOTLOADER says", 0, 1, 1, 0, 0, {"\tOrg 0", "\tgoto Start@", "rsout@"}},
      {"bootloader vector", 1, 1, 1, 0, 0,
       {"\tOrg 0", "\tclrwdt", "\tmovlw high Start@", "\tmovwf 10", "\tgoto Start@", "\tOrg 4", "rsout@"}},
      {"bootloader with ON_INTERRUPT, watchdog off", 1, 1, 0, 1, 0,
       {"\tOrg 0", "\tnop", "\tmovlw high Start@", "\tmovwf 10", "\tgoto Start@", "\tOrg 4", "\tmovwf wsave",
        "\tmovfw 3", "\tclrf 3", "\tmovwf ssave", "\tmovfw 10", "\tmovwf psave", "\tclrf 10", "\tmovfw 4",
        "\tmovwf fsrsave", "\tmovlw high ISR", "\tmovwf 10", "\tgoto ISR", "rsout@"}},
      {"ON_INTERRUPT without bootloader", 0, 1, 1, 1, 0,
       {"\tOrg 0", "\tgoto Start@", "\torg 4", "\tclrwdt", "\tmovwf wsave", "\tmovfw 3", "\tclrf 3",
        "\tmovwf ssave", "\tmovfw 10", "\tmovwf psave", "\tclrf 10", "\tmovfw 4", "\tmovwf fsrsave",
        "\tmovlw high ISR", "\tmovwf 10", "\tgoto ISR", "rsout@"}},
      {"soft interrupt", 0, 1, 1, 0, 1, {"\tOrg 0", "\tgoto Start@", "\tOrg 4", "\treturn", "rsout@"}},
  };
  for (const Case& c : cases) {
    SetUp();
    DeviceInfo.FlashCapable = c.flash;
    BOOTLOADER = c.bootloader;
    WATCHDOG = c.watchdog;
    InterruptsUsed = c.interrupts;
    // Set for each row, including those without interrupts, where the label must not show up in
    // the text.
    InterruptLabel = "ISR";
    SoftInterruptOn = c.soft;
    // No routine is requested here, so rsout@ is the first routine label and closes the vector
    // section.
    EXPECT_EQ(Join(Section(Build(), "\tOrg 0", "rsout@")), Join(c.expected)) << c.what;
  }
}

// A start of 0 marks a bank as missing, and the numbering keeps the gap: bank 3 stays BANK3
// although bank 2 has no lines. ActualBanks is still 1 here, so these equates follow the start and
// end tables and not the bank count.
TEST_F(Library14, BankEquatesSkipMissingBanks) {
  DeviceInfo.BankStart[2] = 0;
  DeviceInfo.BankStart[1] = 160;
  DeviceInfo.BankEnd[1] = 239;
  DeviceInfo.BankStart[3] = 400;
  DeviceInfo.BankEnd[3] = 495;
  const Lines records = Build();
  EXPECT_EQ(Join(Section(records, "BANK0_START = 12", "p@b = 0")),
            Join({"BANK0_START = 12", "BANK0_END = 79", "BANK1_START = 160", "BANK1_END = 239",
                  "BANK3_START = 400", "BANK3_END = 495", "p@b = 0"}));
}

TEST_F(Library14, SelectBankMacroByBankCount) {
  // Bits 7 and 8 of an address (mask 384) give its bank, and p@b tracks the bank selected so far
  // at assembly time. With ActualBanks 0 the macro holds just the bank 0 branch, which clears
  // whichever STATUS bits the tracked bank had set.
  DeviceInfo.ActualBanks = 0;
  EXPECT_EQ(Join(Section(Build(), "s@b\tmacro v@r", "\tendm")),
            Join({"s@b\tmacro v@r", "\tif((v@r&384)==0)", "\tif(p@b==1)", "\tbcf 3,5", "\tendif", "\tif(p@b==2)",
                  "\tbcf 3,6", "\tendif", "\tif(p@b==3)", "\tbcf 3,5", "\tbcf 3,6", "\tendif", "p@b=0", "\tendif",
                  "\tendm"}));
  SetUp();
  // With 3 the macro also covers bank 3. A variable at 400 gives 400 & 384 = 384; coming from bank
  // 1, where bit 5 is already set, the macro sets bit 6 alone and records p@b=3.
  DeviceInfo.ActualBanks = 3;
  const Lines four = Section(Build(), "\tif((v@r&384)==384)", "\tendm");
  EXPECT_EQ(Join(four), Join({"\tif((v@r&384)==384)", "\tif(p@b==0)", "\tbsf 3,5", "\tbsf 3,6", "\tendif",
                              "\tif(p@b==1)", "\tbsf 3,6", "\tendif", "\tif(p@b==2)", "\tbsf 3,5", "\tendif",
                              "p@b=3", "\tendif", "\tendm"}));
}

TEST_F(Library14, FarCallByPageCount) {
  EXPECT_EQ(Join(Section(Build(), "f@c\tmacro dest", "\tendm")),
            Join({"f@c\tmacro dest", "\tR@B", "\tif (dest < 1)", "\telse", "\tif (dest > $)", "\telse", "\tendif",
                  "\tendif", "\tcall dest", "\tendm"}));
  SetUp();
  // Three and four pages must give identical macro text, so the three-page build is compared with
  // the four-page one and the details are checked once.
  DeviceInfo.PageCount = 3;
  const Lines three = Section(Build(), "f@c\tmacro dest", "\tendm");
  SetUp();
  DeviceInfo.PageCount = 4;
  const Lines four = Section(Build(), "f@c\tmacro dest", "\tendm");
  EXPECT_EQ(Join(three), Join(four));
  // Mask 6144 isolates address bits 11 and 12, the 2048-word page number. A dest of 5000 gives
  // 4096, page 2; a result of 0 means page 0, where clearing PCLATH (address 10) is enough.
  const Lines short_form = Section(four, "\tif ((dest & 6144) == 0)", "\tcall dest");
  ASSERT_GE(short_form.size(), 2u);
  EXPECT_EQ(short_form[1], "\tclrf 10");
  EXPECT_EQ(std::count(four.begin(), four.end(), "\tbsf 10,4"), 3);
  SetUp();
  // With the watchdog off, nothing stands between the macro head and R@B.
  WATCHDOG = 0;
  EXPECT_EQ(Join(Section(Build(), "f@g\tmacro dest", "\tR@B")), Join({"f@g\tmacro dest", "\tR@B"}));
}

TEST_F(Library14, OptionalMacros) {
  Lines records = Build();
  EXPECT_FALSE(Contains(records, "consave \tmacro"));
  EXPECT_FALSE(Contains(records, "sgoto\tmacro dest"));
  EXPECT_FALSE(Contains(records, "s@o\tmacro zsize"));
  // A short macro is a single record whose inner lines are joined by a bare carriage return, so
  // Contains has to match the whole macro as one string.
  EXPECT_TRUE(Contains(records, "incfsz@w macro bytein\r\ts@b bytein\r\tincfsz bytein,w\r\tendm"));
  EXPECT_TRUE(Contains(records, "set@bit\tmacro varin,bitin\r\ts@b varin\r\tbsf  varin,bitin\r\tendm"));
  SetUp();
  ContextSaveRequest = 1;
  LibraryRequestFlags.sgoto = 1;
  LibraryRequestFlags.s_o = 1;
  records = Build();
  // The restore order matters: STATUS comes back after FSR and PCLATH, and W last. W is reloaded
  // by swapping wsave twice, because swapf leaves STATUS untouched while movf would alter the zero
  // flag just restored. For example, 3Ah becomes A3h in the file register and then 3Ah in W.
  EXPECT_EQ(Join(Section(records, "conres \tmacro", "\tendm")),
            Join({"conres \tmacro", "\tclrf 3", "\tmovfw fsrsave", "\tmovwf 4", "\tmovfw psave", "\tmovwf 10", "\tmovfw ssave",
                  "\tmovwf 3", "\tswapf wsave,f", "\tswapf wsave,w", "\tretfie", "\tendm"}));
  EXPECT_EQ(Join(Section(records, "sgoto\tmacro dest", "\tendm")),
            Join({"sgoto\tmacro dest", "\tif(dest == $)", "\tclrwdt", "\tgoto dest - 1", "\telse", "\tgoto dest",
                  "\tendif", "\tendm"}));
  EXPECT_TRUE(Contains(records, "s@o\tmacro zsize"));
}

// Without the automatic save the entry still keeps FSR, and conres gives it
// back.
TEST_F(Library14, ConresWithoutAutoSaveRestoresFsr) {
  ContextSaveRequest = 1;
  AUTO_CONTEXT_SAVE = 0;
  EXPECT_EQ(Join(Section(Build(), "conres \tmacro", "\tmovfw psave")),
            Join({"conres \tmacro", "\tclrf 3", "\tmovfw fsrsave", "\tmovwf 4", "\tmovfw psave"}));
}

TEST_F(Library14, SerialSettingsAndStartup) {
  // 2400 baud at 4 MHz with the divide-by-64 generator gives 4000000 / (64 * 2400) - 1, about 25,
  // the SPBRG value expected below. TXSTA and SPBRG lie in bank 1, hence the bsf 3,5 and bcf 3,5
  // around them; RCSTA is written after the return to bank 0.
  HSERIAL_BAUD = 2400;
  HSERIAL_TXSTA = 32;
  LibraryRequestFlags.hrsout = 1;
  AddEntry("SPBRG", 153, VariableClass::Register);
  AddEntry("TXSTA", 152, VariableClass::Register);
  AddEntry("RCSTA", 24, VariableClass::Register);
  Lines records = Build();
  EXPECT_TRUE(Contains(records, "HSERIAL_SPBRG = 25"));
  EXPECT_TRUE(Contains(records, "HSERIAL_BAUD = 2400"));
  EXPECT_EQ(Join(Section(records, "Start@", "\tmovwf 24")),
            Join({"Start@", "\tbsf 3,5", "\tmovlw 25", "\tmovwf 153", "\tmovlw 32", "\tmovwf 152", "\tbcf 3,5",
                  "\tmovlw 144", "\tmovwf 24"}));

  SetUp();
  XTAL = 20;
  // The rate is in kHz and counts because DeclaredKeys marks it as given by the program. At 20 MHz
  // it becomes 20000 / (4 * 100) - 1 = 49 for SSPADD.
  HBUS_BITRATE = 100;
  DeclaredKeys["HBUS_BITRATE"] = 1;
  LibraryRequestFlags.MsspStartup = 1;
  AddEntry("SSPCON", 20, VariableClass::Register);
  AddEntry("SSPADD", 147, VariableClass::Register);
  AddEntry("SSPSTAT", 148, VariableClass::Register);
  records = Build();
  EXPECT_EQ(Join(Section(records, "Start@", "\tbcf 3,5")),
            Join({"Start@", "\tmovlw 40", "\tmovwf 20", "\tbsf 3,5", "\tmovlw 49", "\tmovwf 147",
                  "\tmovlw 10000000b", "\tmovwf 148", "\tbcf 3,5"}));

  // Without a declared rate the bus runs at 100 kHz on the declared crystal;
  // a defaults file's value is its register value and stays.
  struct Rate {
    int32_t given;
    uint8_t from_defaults;
    const char* sspadd;
  };
  // The value 9 is neither declared nor from a defaults file, so it is ignored and 100 kHz at 20
  // MHz gives 49. The value 24 carries the defaults flag and reaches SSPADD unchanged.
  for (const Rate& rate : {Rate{9, 0, "\tmovlw 49"}, Rate{24, 1, "\tmovlw 24"}}) {
    SetUp();
    XTAL = 20;
    HBUS_BITRATE = rate.given;
    HbusBitrateFromDefaults = rate.from_defaults;
    LibraryRequestFlags.MsspStartup = 1;
    AddEntry("SSPCON", 20, VariableClass::Register);
    AddEntry("SSPADD", 147, VariableClass::Register);
    AddEntry("SSPSTAT", 148, VariableClass::Register);
    EXPECT_EQ(Join(Section(Build(), "Start@", "\tmovwf 147")),
              Join({"Start@", "\tmovlw 40", "\tmovwf 20", "\tbsf 3,5", rate.sspadd, "\tmovwf 147"}))
        << rate.given;
  }
}

TEST_F(Library14, EepromDataConfigAndOscCal) {
  // EEPROM data is requested while the table is empty, so the section consists of its origin line
  // and the next origin follows at once. Two DE lines appear in the second half, one per table
  // value.
  LibraryRequestFlags.EdataUsed = 1;
  ConfigGiven = 1;
  ConfigLine = "\t__CONFIG XT_OSC & WDT_OFF";
  OscCalTop1K = 1;
  OscCalTop2K = 1;
  Lines records = Build();
  // A given configuration line puts CONFIG_REQ in the slot right after the banner, where
  // WATCHDOG_REQ stands otherwise.
  EXPECT_EQ(records[4], "\tCONFIG_REQ = 1");
  EXPECT_TRUE(Contains(records, "\t__CONFIG XT_OSC & WDT_OFF"));
  EXPECT_EQ(Join(Section(records, "\tOrg 8448", "\tOrg 0")), Join({"\tOrg 8448", "\tOrg 0"}));
  EXPECT_EQ(Join(Section(records, "Start@", "\tbcf STATUS,5")),
            Join({"Start@", "\tcall 03FFh", "\tbsf STATUS,5", "\tmovwf OSCCAL", "\tbcf STATUS,5"}));
  // The calibration code closes the file, and both flags are set, so the OSCCAL write occurs
  // twice. It uses register names, not addresses.
  EXPECT_EQ(records.back(), "\tbcf STATUS,5");
  EXPECT_EQ(std::count(records.begin(), records.end(), "\tmovwf OSCCAL"), 2);

  SetUp();
  LibraryRequestFlags.EdataUsed = 1;
  EepromDataTable.Count = 2;
  EepromDataTable.Values[0] = 1;
  EepromDataTable.Values[1] = 255;
  EXPECT_EQ(Join(Section(Build(), "\tOrg 8448", "\tOrg 0")), Join({"\tOrg 8448", "\tDE 1", "\tDE 255", "\tOrg 0"}));
}

// A name that begins with a digit gets the prefix P, while the two models beginning with R are
// used whole.
TEST_F(Library14, DeviceIncludeNameOfRfModels) {
  EXPECT_EQ(DeviceIncludeFileName("1QB02"), "P1QB02.ltw");
  EXPECT_EQ(DeviceIncludeFileName("RQN13"), "RQN13.ltw");
  EXPECT_EQ(DeviceIncludeFileName("RQP14"), "RQP14.ltw");
}

// A routine that names a work variable nobody declared, or a register the
// device lacks, would address RAM 0: the build refuses it and says why.
TEST_F(Library14, UndeclaredNamesStopTheBuild) {
  VariableCount = 6;  // registers only
  LibraryRequestFlags.n_gt = 1;
  Lines records;
  std::string error;
  EXPECT_FALSE(BuildLibraryText14(records, error));
  EXPECT_EQ(error, "The library routines use the undeclared work variable PP0");
  // Brings the work variables back; otherwise the missing PP0 could be reported in place of the
  // missing ADCON0.
  SetUp();
  LibraryRequestFlags.rd_ad = 1;
  EXPECT_FALSE(BuildLibraryText14(records, error));
  EXPECT_EQ(error, "The library routine rd@ad needs ADCON0, which the device 1QB02 does not have");
}

class LibraryFile14 : public Library14 {
 protected:
  // The base SetUp runs first because it resets the compile state, and the path is set afterwards.
  // The random suffix gives each run its own directory, so parallel runs do not write over one
  // another.
  void SetUp() override {
    Library14::SetUp();
    std::random_device rd;
    dir_ = std::filesystem::temp_directory_path() / ("twv-library-" + std::to_string(rd()));
    std::filesystem::create_directories(dir_);
    CompilerFiles.LibraryIncludePath = (dir_ / "PROG.TWV").string();
  }
  // The error_code overload keeps a failed removal from throwing. The failure test also calls this
  // by hand, before SetUp replaces dir_, since the old directory could not be found again
  // afterwards.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  std::filesystem::path dir_;
};

TEST_F(LibraryFile14, WritesCrLfRecordsWithEmbeddedLines) {
  WriteLibraryFile14();
  EXPECT_EQ(LibraryFileFailed, 0);
  const auto bytes = platform::ReadWholeFile(CompilerFiles.LibraryIncludePath);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_EQ(bytes->rfind(";*********************************************\r\n", 0), 0u);
  // Records end in CR LF, while lines inside a multi-line macro are separated by a bare CR, which
  // the writer must leave as it is.
  EXPECT_NE(bytes->find("mov@fw\tmacro bytein\r\ts@b bytein\r\tmovf bytein,w\r\tendm\r\n"), std::string::npos);
  EXPECT_NE(bytes->find("\r\nStart@\r\n"), std::string::npos);
}

// Settings that would divide by zero and files that cannot be written fail
// the build and leave no library of an earlier build behind.
TEST_F(LibraryFile14, FailuresStopTheBuild) {
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing and change global
    // settings.
    void (*arrange)();
    const char* message;
  };
  const std::vector<Case> cases = {
      {"XTAL 0", [] { XTAL = 0; }, "XTAL must be above 0"},
      {"HSERIAL_BAUD 0 with HRSOUT",
       [] {
         HSERIAL_BAUD = 0;
         LibraryRequestFlags.hrsout = 1;
       },
       "HSERIAL_BAUD must be above 0"},
      {"HBUS_BITRATE 0 with the MSSP",
       [] {
         HBUS_BITRATE = 0;
         // The zero has to be marked as declared, because an undeclared rate is replaced by 100
         // kHz and would not fail.
         DeclaredKeys["HBUS_BITRATE"] = 1;
         LibraryRequestFlags.MsspStartup = 1;
       },
       "HBUS_BITRATE must be above 0"},
      {"SERIAL_BAUD 0 with RSOUT",
       [] {
         SERIAL_BAUD = 0;
         LibraryRequestFlags.rsout = 1;
       },
       "SERIAL_BAUD must be above 0"},
  };
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    // Plants an older library file, so the check at the end proves that a failed build removes it
    // and does not merely skip writing.
    ASSERT_TRUE(platform::WriteTextLines(CompilerFiles.LibraryIncludePath, {"stale"}));
    c.arrange();
    WriteLibraryFile14();
    EXPECT_EQ(LibraryFileFailed, 1) << c.what;
    EXPECT_EQ(ErrorCount, 1) << c.what;
    // Fatal, because back() on an empty memo is undefined.
    ASSERT_FALSE(ErrorMemo.empty()) << c.what;
    EXPECT_NE(ErrorMemo.back().find(c.message), std::string::npos) << c.what << ": " << ErrorMemo.back();
    EXPECT_FALSE(std::filesystem::exists(CompilerFiles.LibraryIncludePath)) << c.what;
  }
  TearDown();
  SetUp();
  // The parent directory "missing" is never created, so the file cannot be opened for writing.
  CompilerFiles.LibraryIncludePath = (dir_ / "missing" / "PROG.TWV").string();
  WriteLibraryFile14();
  EXPECT_EQ(LibraryFileFailed, 1);
  ASSERT_FALSE(ErrorMemo.empty());
  EXPECT_NE(ErrorMemo.back().find("Unable to Create "), std::string::npos);
}

}  // namespace

namespace {

// Every line of `expected` stands in `records`, one after the other.
bool ContainsRun(const Lines& records, const Lines& expected) {
  if (expected.empty()) return true;
  for (auto it = std::find(records.begin(), records.end(), expected[0]); it != records.end();
       it = std::find(it + 1, records.end(), expected[0])) {
    if (static_cast<std::size_t>(records.end() - it) >= expected.size() && std::equal(expected.begin(), expected.end(), it)) {
      return true;
    }
  }
  return false;
}

// Routine texts that follow the settings: a run of lines each must hold.
TEST_F(Library14, RoutineTextsFollowTheSettings) {
  struct Case {
    const char* what;
    void (*arrange)();
    Lines expected_run;
  };
  // A 16-bit number appears as two bytes: the delay routines take the high byte in 13 and the low
  // byte in W. The time-out of 10000 ms is 39 * 256 + 16, and the 9600 baud bit delay of 91 has a
  // high byte of 0. In c@pin, bit 3 of the pin number picks the port and andlw 7 the bit, so pin
  // 10 means PORTA bit 2.
  const std::vector<Case> cases = {
      {"dl@us at 4 MHz", [] { LibraryRequestFlags.dl_us = 1; },
       {"dl@us\tclrf 13", "dlus@w\taddlw 232", "\tmovwf 12", "\tcomf 13,f", "\tmovlw 252"}},
      {"dl@us at 10 MHz carries names as text",
       [] {
         XTAL = 10;
         LibraryRequestFlags.dl_us = 1;
       },
       {"dl@us\tclrf 13", "dlus@w\taddlw 246", "\tmovwf PP0", "\tcomf PP0H,F"}},
      {"dl@us at 20 MHz, watchdog off",
       [] {
         // Adding 255 takes 1 off the counter, and the loop repeats while a carry results. One
         // pass is nop, addwf and a taken bc, together five cycles, which is 1 us at 20 MHz;
         // dropping the nop would shorten the delay.
         XTAL = 20;
         WATCHDOG = 0;
         LibraryRequestFlags.dl_us = 1;
       },
       {"\tmovlw 255", "\tnop", "\taddwf 12,f", "\tbc $ - 3"}},
      {"dl@ms at 20 MHz: MSLOOP 999",
       [] {
         // The inner wait of 999 us is split as 3 * 256 + 231.
         XTAL = 20;
         LibraryRequestFlags.dl_ms = 1;
       },
       {"\tbnc i@nt", "\tmovlw 3", "\tmovwf 13", "\tmovlw 231", "\tcall dlus@w", "\tgoto $ - 10"}},
      {"HIGH with a pin variable", [] { LibraryRequestFlags.high_n = LibraryRequestFlags.c_pin = 1; },
       {"high@n\tcall c@pin", "b@hi\tiorwf 0,f", "\tgoto out@t", "out@t\txorlw 255", "o@bi\tbsf 4,7", "\tandwf 0,f",
        "i@nt\tbcf 3,7"}},
      {"c@pin converts through the bit table", [] { LibraryRequestFlags.c_pin = 1; },
       {"c@pin\tmovwf 32", "\tmovlw PORTB", "\tbtfsc 32,3", "\tmovlw PORTA", "\tmovwf 4", "c@bt\tmovlw high c@tbl",
        "\tmovwf 10", "\tmovfw 32", "\tandlw 7", "\ts@o 8", "c@tbl\tretlw 1"}},
      {"RSOUT in TRUE mode, paced 1000 us",
       [] {
         // The pace of 1000 us is 3 * 256 + 232. In this mode a set carry sends the pin high and a
         // clear one sends it low.
         RSOUT_MODE = 0;
         RSOUT_PACE = 1000;
         LibraryRequestFlags.rsout = 1;
       },
       {"\tmovlw 3", "\tmovwf 13", "\tmovlw 232", "\tcall dlus@w", "\tmovfw 21", "\tgoto i@nt", "rso@bit bc $ + 4",
        "\tclrwdt", "\tbcf PORTB,0", "\tgoto Sr@dly", "\tbsf PORTB,0", "\tgoto Sr@dly"}},
      {"RSIN at 9600 baud and 4 MHz", [] { LibraryRequestFlags.rsin = 1; },
       {"rsin@st \tmovlw 0", "\tmovwf 13", "\tmovlw 22", "\tcall dlus@w "}},
      {"bit delay at 9600 baud and 4 MHz", [] { LibraryRequestFlags.sr_dly = 1; },
       {"SERIAL_BAUD = 9600", "sr@dly \tmovlw 0", "\tmovwf 13", "\tmovlw 91", "\tgoto dlus@w"}},
      {"RSIN time-out of 10000 ms", [] { LibraryRequestFlags.rsin2 = 1; }, {"rsin2 \tmovlw 16", "\tmovwf 12", "\tmovlw 39"}},
      {"dispatcher pairs of the outputs present",
       [] { LibraryRequestFlags.rsout = LibraryRequestFlags.hrsout = LibraryRequestFlags.ch_snd = 1; },
       {"d@snd", "\taddlw 48", "ch@snd", "\tbtfsc 41,6", "\tgoto rsout@", "\tbtfsc 41,2", "\tgoto hrsout",
        "\treturn"}},
      {"the cursor routine tests the column it was given", [] { LibraryRequestFlags.lcd_cur = 1; },
       {"cursor \tmovwf 34", "\tmovf 34,f", "\tbnz $ + 3"}},
      {"RSOUT in TRUE mode drives the idle level first",
       [] {
         // The pin latch is set high before bank 1 is selected, where clearing the same bit turns
         // the pin into an output. In the reverse order the pin could briefly drive an old low
         // level.
         RSOUT_MODE = 0;
         LibraryRequestFlags.rsout = 1;
       },
       {"\tmovwf PP1", "\tbsf PORTB,0", "\tbsf 3,5", "\tbcf PORTB,0"}},
      {"hardware receive without parity", [] { LibraryRequestFlags.hrsin = 1; },
       {"h@rsin\tmovfw RCREG", "\tsetc", "\tgoto i@nt"}},
      {"decimal output with a timed SEROUT in the program",
       [] { LibraryRequestFlags.o_dec2b = LibraryRequestFlags.sro_t = 1; },
       {"\tmovlw 39", "\tmovwf 15", "\tmovlw 16", "\tcall s@dig", "\tskpc", "\tgoto i@nt"}},
      {"repeat without time-out", [] { LibraryRequestFlags.rep = 1; },
       {"rep \tmovwf 43", "\tmovfw 44", "\tbz i@nt", "\tmovfw 43", "\tcall ch@snd", "\tdecf 44,f", "\tgoto $ - 6"}},
      {"LCD function set: 8-bit, one line",
       [] {
         LCD_INTERFACE = 8;
         LCD_LINES = 1;
         LibraryRequestFlags.print = 1;
       },
       {"\tmovlw 100", "\tcall dl@us", "\tmovlw 48", "\tcall prt@c"}},
      {"SQR with the watchdog off", [] {
         WATCHDOG = 0;
         LibraryRequestFlags.sqr_w = 1;
       },
       {"\tclrf 17", "\tmovlw 8", "\tmovwf 18"}},
      {"SHIFT_DELAYUS 5",
       [] {
         // The delay call uses W for its low byte, so the clock mask must be reloaded from 39
         // before the second toggle.
         SHIFT_DELAYUS = 5;
         LibraryRequestFlags.b_sht = 1;
       },
       {"\txorwf 0,f", "\tmovlw 0", "\tmovwf 13", "\tmovlw 5", "\tcall dlus@w", "\tmovfw 39", "\txorwf 0,f"}},
      {"hardware PWM at 4 MHz", [] { LibraryRequestFlags.h_pwm = 1; },
       {"\tmovlw low 3906", "\tmovwf 12", "\tmovlw 15", "\tmovwf 13", "\tcall d@vd"}},
      {"HBUSIN with the watchdog off",
       [] {
         WATCHDOG = 0;
         LibraryRequestFlags.hbusin2 = 1;
       },
       {"\tbtfsc 40,4", "\tgoto $ + 7", "hbus@ack"}},
      {"SOUND at 20 MHz waits out its 250-cycle pass in W",
       [] {
         // The wait counts down in W by adding 255 to 50 until it reaches zero, so it needs no
         // work variable.
         XTAL = 20;
         LibraryRequestFlags.noise = 1;
       },
       {"\treturn", "\tmovlw 50", "\taddlw 255", "\tskpz", "\tgoto $ - 2", "\tnop", "\tcall rndm"}},
      {"ADIN sampling of 1000 us, 10-bit result",
       [] {
         ADIN_STIME = 1000;
         ADIN_RES = 10;
         LibraryRequestFlags.rd_ad = 1;
       },
       {"\tmovlw 3", "\tmovwf\t13", "\tmovlw 232", "\tcall dlus@w"}},
  };
  for (const Case& c : cases) {
    SetUp();
    // PP4 at 32, PP4H 33, PP5 34, PP5H 35, GEN 36, GENH 37, GEN2 38, GEN2H 39, BPF 40, BPFH 41,
    // GEN3H 42, GEN4 43, GEN4H 44.
    // GEN3 45, PP7 46, PP7H 47, and the A/D registers of the devices that have them.
    for (const char* name : {"PP4", "PP4H", "PP5", "PP5H", "GEN", "GENH", "GEN2", "GEN2H", "BPF", "BPFH", "GEN3H",
                             "GEN4", "GEN4H", "GEN3", "PP7", "PP7H"}) {
      // SetUp leaves 16 entries, so the first name lands at 16 + 16 = 32 and the following ones at
      // successive addresses. A change to the fixture's list would move the addresses in the
      // expected runs.
      AddEntry(name, static_cast<uint32_t>(VariableCount + 16), VariableClass::System);
    }
    for (const auto& [name, address] : std::vector<std::pair<std::string, uint32_t>>{
             {"ADRESH", 30}, {"ADCON0", 31}, {"ADRESL", 158}, {"ADCON1", 159}}) {
      AddEntry(name, address, VariableClass::Register);
    }
    // Runs after SetUp, which would reset the settings it makes, and before Build, which reads
    // them.
    c.arrange();
    const Lines records = Build();
    EXPECT_TRUE(ContainsRun(records, c.expected_run)) << c.what << "\n" << Join(Routines(records));
  }
}

TEST_F(Library14, UnsupportedCrystalWritesNoMicrosecondDelay) {
  // For a crystal of 3 the build still succeeds, as Build checks, but the requested dl@us routine
  // is left out. The test looks for a record starting with that label.
  XTAL = 3;
  LibraryRequestFlags.dl_us = 1;
  const Lines records = Build();
  EXPECT_FALSE(std::any_of(records.begin(), records.end(),
                           [](const std::string& r) { return r.rfind("dl@us", 0) == 0; }));
}

// The routine tables are entered through s@o, so the macro is defined
// whenever they are written, even when only a routine asked for them.
TEST_F(Library14, TableRoutinesDefineTheComputedJumpMacro) {
  LibraryRequestFlags.high_n = 1;  // falls to c@pin and c@bt through b@hi's chain
  LibraryRequestFlags.c_pin = 1;
  for (const char* name : {"GEN", "GENH", "PP4"}) AddEntry(name, static_cast<uint32_t>(VariableCount + 16), VariableClass::System);
  EXPECT_TRUE(Contains(Build(), "s@o\tmacro zsize"));
}

}  // namespace
