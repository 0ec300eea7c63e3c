// The 12-bit library include file: golden text of its header, macros and
// reset vector, the routine section's request chains and order, the failures
// that must stop a build, and whole programs assembled by the kit's
// assembler.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "compiler/core/assembler_run.h"
#include "compiler/core/compiler_state.h"
#include "compiler/library/library_writer.h"
#include "platform/text_file.h"

namespace {

using Lines = std::vector<std::string>;

// Appends a table entry whose source and assembler names are the same. The class decides what the
// header does with it: system and unlisted variables get an equate line, user variables do not.
void AddEntry(const std::string& name, uint32_t address, uint8_t variable_class) {
  VariableEntry& e = AppendVariableEntry();
  e.SourceName = name;
  e.AsmName = name;
  e.Address = address;
  e.Class = variable_class;
}

// A one-port, 512-word device like 1QA01 with the core registers, the TRIS
// and OPTION shadows and the work variables of the routines.
class Library12 : public ::testing::Test {
 protected:
  // Tests also call this by hand between rows, so it has to rebuild the complete state.
  // ResetCompilation comes first because it would wipe out the settings made below it. Options
  // that a test sets must therefore follow the call.
  void SetUp() override {
    ResetCompilation();
    PassNumber = 4;
    XTAL = 4;
    SERIAL_BAUD = 9600;
    WATCHDOG = 0;
    DeviceInfo.DeviceName = "1QA01";
    DeviceInfo.DeviceFound = 1;
    DeviceInfo.Core = 12;
    DeviceInfo.RomSize = 512;
    DeviceInfo.PageCount = 1;
    DeviceInfo.ActualBanks = 0;
    DeviceInfo.RamBanks = 1;
    DeviceInfo.PortCount = 1;
    DeviceInfo.BankStart[0] = 7;
    DeviceInfo.BankEnd[0] = 31;
    for (const auto& [name, address] : std::vector<std::pair<std::string, uint32_t>>{
             {"INDF", 0}, {"PCL", 2}, {"STATUS", 3}, {"FSR", 4}, {"PORTB", 6}}) {
      AddEntry(name, address, VariableClass::Register);
    }
    // Addresses run upward from 7 in list order, and the golden texts use these numbers: TRISB is
    // 7, OPTION_REG 8, BPF 9, PP0 10, PP0H 11, PP1 12, PP4 18, S@ST 19, S@STP 23 and GENH 25.
    // Inserting or moving a name shifts those after it and changes the expected lines throughout
    // this file.
    uint32_t address = 7;
    for (const char* name : {"TRISB", "OPTION_REG", "BPF", "PP0", "PP0H", "PP1", "PP1H", "PP2", "PP2H", "PP3",
                             "PP3H", "PP4", "S@ST", "S@ST1", "S@ST2", "S@ST3", "S@STP", "GEN", "GENH", "GPR",
                             "BPFH"}) {
      AddEntry(name, address++, VariableClass::System);
    }
  }

  // Uses EXPECT and not ASSERT, because a fatal assertion cannot leave a function that returns a
  // value. After a failure the caller still gets the records written so far.
  Lines Build() {
    Lines records;
    std::string error;
    EXPECT_TRUE(BuildLibraryText12(records, error)) << error;
    return records;
  }
};

// The records from the one equal to `first` up to and including the next
// one equal to `last` (empty when either is missing).
Lines Section(const Lines& records, const std::string& first, const std::string& last) {
  const auto from = std::find(records.begin(), records.end(), first);
  if (from == records.end()) return {};
  // Starting at the first match ignores earlier copies of the closing line; \tendm, for example,
  // ends many macros.
  const auto to = std::find(from, records.end(), last);
  if (to == records.end()) return {};
  return Lines(from, to + 1);
}

// The routine section: after the reset vector's jump up to the size check.
Lines Routines(const Lines& records) {
  const auto from = std::find(records.begin(), records.end(), "\tgoto Start@");
  const auto to = std::find(records.begin(), records.end(), "\tif ($ > 258)");
  // A marker instead of an empty list, so that a test expecting no routines fails when the section
  // itself was not found.
  if (from == records.end() || to == records.end()) return {"<no routine section>"};
  return Lines(from + 1, to);
}

// The labels that start the routine lines, in order.
Lines Labels(const Lines& routines) {
  // Whatever starts in the first column counts as a label, so macro names and settings such as
  // RSOUT_PIN=2 appear in the result too. The name ends at the first tab or blank, and a line with
  // neither is taken whole.
  Lines labels;
  for (const std::string& line : routines) {
    if (line.empty() || line[0] == '\t') continue;
    labels.push_back(line.substr(0, line.find_first_of("\t ")));
  }
  return labels;
}

// The first 40 records are compared in one piece: 25 lines of banner, device settings and
// configuration, then the first 15 equates in table order. The registers stand earlier in the
// table yet get no equate, so the list opens with TRISB. The two extra variables are looked for
// separately, since they come after the slice.
TEST_F(Library12, HeaderEquatesAndStartup) {
  ConfigGiven = 1;
  ConfigLine = "\t__CONFIG WDT_OFF&CP_OFF";
  WATCHDOG = 1;
  AddEntry("USERVAR", 40, VariableClass::User);
  AddEntry("HIDDEN", 41, VariableClass::Unlisted);
  const Lines records = Build();
  const Lines head(records.begin(), records.begin() + 40);
  const Lines expected = {
      ";****************************************",
      ";*         Code Produced by the         *",
      ";* TARNWICK VANE Compiler. Version 1.23 *",
      ";****************************************",
      "\tCONFIG_REQ = 1",
      "WATCHDOG_REQ = 1",
      "\tLIST  P = 1QA01 , f = INHX8M , w = 2, x = on, r = DEC",
      "\t#include \"P1QA01.ltw\"",
      "XTAL = 4", "_CORE = 12", "_MAXMEM = 512", "_ADC = 0", "_ADC_RES = 0", "_EEPROM = 0", "_PAGES = 1",
      "_BANKS = 0", "_USART = 0", "_USB = 0", "_FLASH = 0", "RAM_BANKS = 1", "BANK0_START = 7",
      "BANK0_END = 31",
      "P@B = 0", "G@C = 0",
      "\t__CONFIG WDT_OFF&CP_OFF",
      "TRISB = 7", "OPTION_REG = 8", "BPF = 9", "PP0 = 10", "PP0H = 11", "PP1 = 12", "PP1H = 13", "PP2 = 14",
      "PP2H = 15", "PP3 = 16", "PP3H = 17", "PP4 = 18", "S@ST = 19", "S@ST1 = 20", "S@ST2 = 21"};
  EXPECT_EQ(head, expected);
  // The unlisted variable gets its equate, the user variable none.
  EXPECT_NE(std::find(records.begin(), records.end(), "HIDDEN = 41"), records.end());
  EXPECT_EQ(std::find(records.begin(), records.end(), "USERVAR = 40"), records.end());
  // Start-up: bank 0, the shadows of the one port and OPTION, BPF.
  const Lines tail(records.end() - 6, records.end());
  EXPECT_EQ(tail, (Lines{"Start@", "\tclrf 4", "\tmovlw 255", "\tmovwf 7", "\tmovwf 8", "\tclrf 9"}));
}

// The include name gets a leading P except for RQN13, and RQN130 shows that this exception needs
// the full name and not just its beginning. A bank whose start is 0 is left out: the starts 8, 48,
// 0 and 112 give lines for banks 0, 1 and 3. The bank ends are n * 32 + 31, so bank 3 ends at 127.
TEST_F(Library12, DeviceIncludeNameAndBankEquates) {
  const struct {
    std::string device;
    std::array<int, 4> starts;
    std::string include;
    Lines bank_lines;
  } cases[] = {
      {"1QA01", {7, 0, 0, 0}, "\t#include \"P1QA01.ltw\"", {"BANK0_START = 7", "BANK0_END = 31"}},
      {"RQN13", {7, 0, 0, 0}, "\t#include \"RQN13.ltw\"", {"BANK0_START = 7", "BANK0_END = 31"}},
      {"RQN130", {7, 0, 0, 0}, "\t#include \"PRQN130.ltw\"", {"BANK0_START = 7", "BANK0_END = 31"}},
      {"1QP16", {8, 48, 0, 112}, "\t#include \"P1QP16.ltw\"",
       {"BANK0_START = 8", "BANK0_END = 31", "BANK1_START = 48", "BANK1_END = 63", "BANK3_START = 112",
        "BANK3_END = 127"}},
  };
  for (const auto& c : cases) {
    SetUp();
    DeviceInfo.DeviceName = c.device;
    for (std::size_t n = 0; n < 4; ++n) {
      DeviceInfo.BankStart[n] = c.starts[n];
      DeviceInfo.BankEnd[n] = static_cast<int>(n) * 32 + 31;
    }
    const Lines records = Build();
    EXPECT_NE(std::find(records.begin(), records.end(), c.include), records.end()) << c.device;
    // Section includes its closing line, so the small lambda adds P@B = 0 to the expected bank
    // lines as well.
    EXPECT_EQ(Section(records, "BANK0_START = " + std::to_string(c.starts[0]), "P@B = 0"),
              [&] {
                Lines l = c.bank_lines;
                l.push_back("P@B = 0");
                return l;
              }())
        << c.device;
  }
}

// A 12-bit device starts at its highest address and wraps to 0, so that last word must hold a nop
// or the movlw that brings the calibration value into W. The size picks the address, 511 for 512
// words, and 768 words get no org for it. The value 60 is written when the flag for the matching
// size is set; with calibration requested and neither flag set, W is stored in OSCCAL without the
// movlw.
TEST_F(Library12, ResetVectorBySizeAndCalibration) {
  const struct {
    int rom;
    uint8_t osccal;
    uint8_t top512;
    uint8_t top1k;
    Lines expected;
  } cases[] = {
      {512, 0, 0, 0, {"\torg\t511", "\tnop", "\torg\t0", "\tgoto Start@"}},
      {1024, 0, 0, 0, {"\torg\t1023", "\tnop", "\torg\t0", "\tgoto Start@"}},
      {2048, 0, 0, 0, {"\torg\t2047", "\tnop", "\torg\t0", "\tgoto Start@"}},
      {768, 0, 0, 0, {"\tnop", "\torg\t0", "\tgoto Start@"}},
      {512, 1, 1, 0, {"\torg\t511", "\tmovlw 60", "\torg 0", "\tmovwf OSCCAL", "\tgoto Start@"}},
      {1024, 1, 0, 1, {"\torg\t1023", "\tmovlw 60", "\torg 0", "\tmovwf OSCCAL", "\tgoto Start@"}},
      {512, 1, 0, 0, {"\torg 0", "\tmovwf OSCCAL", "\tgoto Start@"}},
  };
  for (const auto& c : cases) {
    SetUp();
    DeviceInfo.RomSize = c.rom;
    OscCalRequest = c.osccal;
    OscCalTop512 = c.top512;
    OscCalTop1K = c.top1k;
    OscCalValue = 60;
    const Lines records = Build();
    // The vector follows the last return macro.
    const auto last_macro = std::find(records.begin(), records.end(), "return_bit macro varin,bitin");
    // The iterator is advanced below, which needs a real match. The 13 is the length of the
    // return_bit macro including its first line, so a change to that macro moves the start of the
    // vector.
    ASSERT_NE(last_macro, records.end());
    const Lines vector(last_macro + 13, last_macro + 13 + static_cast<long>(c.expected.size()));
    EXPECT_EQ(vector, c.expected) << "rom " << c.rom << " osccal " << int(c.osccal);
  }
}

// S@B compares address bits 5 and 6, the mask 96, with the bank tracked in P@B and writes just the
// bit changes between the two. One arm takes 13 lines plus the macro line and endm, 15 together,
// so three further banks give 15 + 3 * 13 = 54. In F@C, 200h and 400h are the page bits of the
// target and land in bits 5 and 6 of STATUS: a target at 400h clears bit 5 and sets bit 6, and one
// in page 0 needs a single clrf.
TEST_F(Library12, BankMacroArmsAndPageLines) {
  // One bank: S@B holds the bank 0 arm alone; four banks: all arms.
  Lines records = Build();
  EXPECT_EQ(Section(records, "S@B macro v@r", "\tendm"),
            (Lines{"S@B macro v@r", "\tif ((v@r & 96) == 0)", "\tif (P@B == 1)", "\tbcf 4,5", "\tendif",
                   "\tif (P@B == 2)", "\tbcf 4,6", "\tendif", "\tif (P@B == 3)", "\tbcf 4,5", "\tbcf 4,6",
                   "\tendif", "P@B = 0", "\tendif", "\tendm"}));
  // A 512-word device: F@C without page lines.
  EXPECT_EQ(Section(records, "F@C macro dest", "\tendm"),
            (Lines{"F@C macro dest", "\tR@B", "\tif (dest < 1)", "\telse", "\tif (dest > $)", "\telse", "\tendif",
                   "\tendif", "\tcall dest", "\tendm"}));
  SetUp();
  DeviceInfo.ActualBanks = 3;
  DeviceInfo.RomSize = 2048;
  records = Build();
  const Lines sb = Section(records, "S@B macro v@r", "\tendm");
  EXPECT_EQ(std::count(sb.begin(), sb.end(), "P@B = 3"), 1);
  EXPECT_EQ(sb.size(), 15u + 3u * 13u);
  const Lines fc = Section(records, "F@C macro dest", "\tendm");
  const Lines backward(std::find(fc.begin(), fc.end(), "\tif ((dest & 600h) == 0)"), fc.end());
  EXPECT_EQ(backward, (Lines{"\tif ((dest & 600h) == 0)", "\tclrf 3", "\telse", "\tif ((dest & 200h) == 0)",
                             "\tbcf 3,5", "\telse", "\tbsf 3,5", "\tendif", "\tif ((dest & 400h) == 0)",
                             "\tbcf 3,6", "\telse", "\tbsf 3,6", "\tendif", "\tendif", "\tendif", "\tendif",
                             "\tcall dest", "\tendm"}));
}

// The TRIS and OPTION registers cannot be read back on this core, so the macros keep a copy in RAM
// and must write both. That is why wreg_byte, after storing W, compares the target with the shadow
// addresses 7 and 8 and repeats the write with tris or option. In the three-port part, 7 stands
// for two things: as byteout in tris_wreg_byte it is PORTC, as the operand of movwf it is the
// shadow TRISB.
TEST_F(Library12, TrisMacrosFollowThePorts) {
  Lines records = Build();
  EXPECT_EQ(Section(records, "tris_num_byte macro numin,byteout", "\tendm"),
            (Lines{"tris_num_byte macro numin,byteout", "\tif (byteout == 6)", "\tS@B 7", "\tif (low numin == 0)",
                   "\tclrf 7", "\tclrw", "\telse", "\tmovlw low numin", "\tmovwf 7", "\tendif", "\ttris 6",
                   "\tendif", "\tendm"}));
  EXPECT_EQ(Section(records, "wreg_byte macro byteout", "\tendm"),
            (Lines{"wreg_byte macro byteout", "\tmov@wf byteout", "\tif (byteout == 7)", "\ttris 6", "\tendif",
                   "\tif (byteout == 8)", "\toption", "\tendif", "\tendm"}));
  // Three ports: A, B and C blocks; port C's selection has two blanks.
  SetUp();
  DeviceInfo.PortCount = 3;
  AddEntry("PORTA", 5, VariableClass::Register);
  AddEntry("PORTC", 7, VariableClass::Register);
  AddEntry("TRISA", 30, VariableClass::System);
  AddEntry("TRISC", 31, VariableClass::System);
  records = Build();
  EXPECT_EQ(Section(records, "tris_wreg_byte macro byteout", "\tendm"),
            (Lines{"tris_wreg_byte macro byteout", "\tif (byteout == 5)", "\tS@B 30", "\tmovwf 30", "\ttris 5",
                   "\tendif", "\tif (byteout == 6)", "\tS@B 7", "\tmovwf 7", "\ttris 6", "\tendif",
                   "\tif (byteout == 7)", "\tS@B  31", "\tmovwf 31", "\ttris 7", "\tendif", "\tendm"}));
  const Lines tail(records.end() - 8, records.end());
  EXPECT_EQ(tail, (Lines{"Start@", "\tclrf 4", "\tmovlw 255", "\tmovwf 30", "\tmovwf 7", "\tmovwf 31", "\tmovwf 8",
                         "\tclrf 9"}));
}

// Calls are numbered by G@C, and each places a three-word return stub below the reset word: with
// 512 words the first sits at 508, the second at 505. The call number is stored through S@STP.
// end@sub fetches it into PP4 and enters at the first stub; number 2 counts down to 1 at 508, goes
// on to 505, reaches zero there and jumps to its Ret@lab. Above 1024 words a stub grows by size >>
// 10, giving 1024 - 4 - 1 = 1019 and 2048 - 5 - 1 = 2042. The last start-up lines point S@STP at
// S@ST, address 19.
TEST_F(Library12, GosubMacroAndStackRoutines) {
  LibraryRequestFlags.go_sub = 1;
  LibraryRequestFlags.end_sub = 1;
  Lines records = Build();
  EXPECT_EQ(Section(records, "gosub \tmacro dest", "endm"),
            (Lines{"gosub \tmacro dest", "\tlocal Ret@lab", "P@L = $", "G@C = G@C + 1",
                   "\tOrg (512 - (G@C * (3 + (512 >> 10))) - 1)", "\tdecfsz 18,f", "\tgoto $ - 4 - (512 >> 10)",
                   "\tgoto Ret@lab", "\torg P@L", "\tmovlw G@C", "\tF@C go@sub", "\tF@G dest", "Ret@lab",
                   "endm"}));
  EXPECT_EQ(Routines(records),
            (Lines{"go@sub\tmovwf PP4", "\tmovfw 23", "\tincf 23,f", "\tmovwf 4", "\tmovfw 18", "\tmovwf 0",
                   "\tgoto i@nt", "end@sub\tdecf 23,w", "\tdecf 23,f", "\tmovwf 4", "\tmovfw 0", "\tmovwf 18",
                   "\tclrf 4", "\tF@G 508", "i@nt\tbcf 4,6", "\tbcf 4,5", "\tnop", "\tretlw 0"}));
  EXPECT_EQ(records.back(), "\tmovwf 23");
  EXPECT_EQ(records[records.size() - 2], "\tmovlw 19");
  // The first stub of larger devices, where end@sub enters the chain.
  for (const auto& [rom, stub] : std::map<int, std::string>{{1024, "\tF@G 1019"}, {2048, "\tF@G 2042"}}) {
    SetUp();
    DeviceInfo.RomSize = rom;
    LibraryRequestFlags.end_sub = 1;
    records = Build();
    EXPECT_NE(std::find(records.begin(), records.end(), stub), records.end()) << rom;
  }
}

// A request brings in the helpers its routine jumps to or calls, and shared ones must appear once
// however many requests want them: MAX with min@b still has a single t@st and i@nt. The order is
// that of the library and not of the requests, so it is compared exactly. No request gives no
// routine, not even i@nt.
TEST_F(Library12, RequestChainsWriteEachRoutineOnceInOrder) {
  const struct {
    std::vector<std::string> requests;
    Lines labels;
  } cases[] = {
      {{}, {}},
      {{"t@neb"}, {"t@neb", "t@new", "t@ne", "t@st", "i@nt"}},
      {{"MIN"}, {"t@gt", "t@st", "mi@n", "max@min", "i@nt"}},
      {{"MAX", "min@b"}, {"t@gt", "t@lt", "t@st", "ma@x", "min@b", "min@w", "mi@n", "max@min", "i@nt"}},
      {{"COS"}, {"cos", "cos@a", "sin", "sin@a", "si@g"}},
      {{"ABS"}, {"ab@s", "abs@w", "abs@p", "n@gt", "i@pp0", "i@nt"}},
      {{"DIG"}, {"dig", "d@b", "d@vd", "d@vd2", "i@nt"}},
      {{"DIV32_REQ"}, {"dv@32", "dv@32w", "dv@32p", "d@vd", "d@vd2", "i@nt"}},
      {{"DELAYMS"}, {"dl@ms", "dly@w", "dl@us", "dlus@w", "i@nt"}},
      {{"TOGGLE"}, {"t@gl", "c@pin", "c@bt", "c@tbl", "out@t", "o@bi", "out@b", "i@nt"}},
      {{"high@n", "input"},
       {"c@pin", "c@bt", "c@tbl", "high@n", "b@hi", "input", "i@bi", "in@b", "out@t", "o@bi", "out@b", "i@nt"}},
      {{"DCD"}, {"dc@d", "c@bt", "c@tbl", "i@nt"}},
  };
  for (const auto& c : cases) {
    SetUp();
    // Request names are looked up in the flag set and the flag is raised through the returned
    // pointer, so a misspelt name here has no flag to set.
    for (const std::string& name : c.requests) *FindRequestFlag(name) = 1;
    const Lines records = Build();
    const Lines& expected = c.labels;
    EXPECT_EQ(Labels(Routines(records)), expected) << (c.requests.empty() ? "none" : c.requests[0]);
    // The mask table is entered through s@o, which must then be defined.
    const bool table = std::find(expected.begin(), expected.end(), "c@bt") != expected.end();
    EXPECT_EQ(std::find(records.begin(), records.end(), "s@o\tmacro zsz") != records.end(), table)
        << (c.requests.empty() ? "none" : c.requests[0]);
  }
}

// The watchdog wakes a sleeping device through a reset, which leaves both NOT_TO and NOT_PD clear.
// If either is set, the start-up goes to W@U as usual; otherwise OPTION and TRIS are restored from
// their shadows 8 and 7, and retlw returns to the code that slept. The restore has to come before
// the normal start-up, which fills the shadows with 255.
TEST_F(Library12, SleepAddsTheWakeUpPathToTheStartUp) {
  LibraryRequestFlags.dl_s = 1;
  const Lines records = Build();
  EXPECT_EQ(Section(records, "Start@", "W@U"),
            (Lines{"Start@", "\tclrf 4", "\tbtfsc 3,NOT_TO", "\tgoto W@U", "\tbtfsc 3,NOT_PD", "\tgoto W@U",
                   "\tmovfw 8", "\toption", "\tmovfw 7", "\ttris 6", "\tretlw 0", "W@U"}));
  const Lines labels = Labels(Routines(records));
  EXPECT_EQ(labels, (Lines{"dl@s", "dl@sw", "e@sleep", "m@py", "i@nt"}));
  // Shifting writes the clock pulse once, after the square root's place.
  SetUp();
  LibraryRequestFlags.sh_in8 = 1;
  LibraryRequestFlags.sh_ot8 = 1;
  EXPECT_EQ(Labels(Routines(Build())),
            (Lines{"sh@in8", "sh@in", "sh@ot8", "sh@ot", "s@tg", "r@bs", "l@sh", "b@hi", "b@lo", "i@bi", "in@b",
                   "out@t", "o@bi", "out@b", "i@nt"}));
}

// The settings are read while the text is built, so they stand before Build. The pause of 1000
// shows as 3 and 232, and the quarter of 91 is rounded down to 22. Output and input share the
// delay routines, which must appear once in the label list. The single lines are tested for
// presence alone, not for order.
TEST_F(Library12, SerialRoutinesFromTheSettings) {
  RSOUT_PORT = "PORTB";
  RSOUT_PIN = 2;
  RSOUT_MODE = 1;
  RSOUT_PACE = 1000;
  RSIN_PORT = "PORTB";
  RSIN_PIN = 3;
  RSIN_MODE = 0;
  LibraryRequestFlags.r_dec2b = 1;
  LibraryRequestFlags.rsin = 1;
  const Lines routines = Routines(Build());
  EXPECT_EQ(Labels(routines),
            (Lines{"r@dec2b", "r@dec", "r@decb", "r@dec3", "r@dec2", "r@dec1", "r@dec0", "rs@g", "dest@1",
                   "rso@tbl", "RSOUT_PORT=PORTB", "RSOUT_PIN=2", "RSOUT_MODE=1", "rsout", "rsoutd", "rsoutb",
                   "r@bi", "rsin", "SERIAL_BAUD=9600", "sr@dly", "dl@us", "dlus@w", "d@vd", "d@vd2", "i@nt"}));
  // The pause between characters, the inverted levels, the bit time of
  // 9600 baud at 4 MHz (91 us) and its quarter.
  for (const char* line : {"\tmovlw 3", "\tmovlw 232", "r@bi\tbtfsc 3,0", "\tbsf PORTB,2", "\tbcf PORTB,2",
                           "rsoutb\ttris_num_bit 0,PORTB,2", "rsin\ttris_num_bit 1,PORTB,3", "\tmovlw 22",
                           "sr@dly\tmovlw 0", "\tmovlw 91"}) {
    EXPECT_NE(std::find(routines.begin(), routines.end(), line), routines.end()) << line;
  }
}

// The loop counts until the level changes or the count wraps to zero. The limit is made by
// starting near the end: 65536 - 1001 = 64535, which is 252 * 256 + 23. If the level changes after
// n passes, adding 1002 gives n + 1, the same result as the unlimited form that starts at 1. The
// add can disturb the zero flag, so it is cleared again before returning; a set flag means that
// time ran out.
TEST_F(Library12, LevelTimerLimitedByPulsinMaximum) {
  const std::map<int, Lines> cases = {
      {0, {"fl@st\tmovfw 25", "\txorwf 12,f", "\tmovlw 1", "\tmovwf 10", "\tclrf 11", "\tmovfw 0", "\tandwf 25,w",
           "\txorwf 12,w", "\tskpz", "\tretlw 0", "\tincf 10,f", "\tskpnz", "\tincfsz 11,f", "\tgoto $ - 8",
           "\tretlw 0"}},
      // 1001 passes: the count starts at 64535 and 1002 is added on a change.
      {1000, {"fl@st\tmovfw 25", "\txorwf 12,f", "\tmovlw 23", "\tmovwf 10", "\tmovlw 252", "\tmovwf 11",
              "\tmovfw 0", "\tandwf 25,w", "\txorwf 12,w", "\tskpz", "\tgoto $ + 6", "\tincf 10,f", "\tskpnz",
              "\tincfsz 11,f", "\tgoto $ - 8", "\tretlw 0", "\tmovlw 234", "\taddwf 10,f", "\tmovlw 3",
              "\tskpnc", "\tmovlw 4", "\taddwf 11,f", "\tbcf 3,2", "\tretlw 0"}},
  };
  for (const auto& [maximum, expected] : cases) {
    SetUp();
    PULSIN_MAXIMUM = maximum;
    LibraryRequestFlags.fl_st = 1;
    EXPECT_EQ(Routines(Build()), expected) << "PULSIN_MAXIMUM " << maximum;
  }
}

// A line is made high by turning its pin into an input and low by clearing the latch before
// turning it into an output, so the pin does not briefly drive an old high level. The start
// condition needs its order: data falls while the clock is still high. With INTERNAL_BUS set the
// pins are driven directly, and not one direction change may remain in the routines.
TEST_F(Library12, BusMacrosFollowTheBusSettings) {
  SDA_PORT = SCL_PORT = "PORTB";
  SDA_PIN = 0;
  SCL_PIN = 1;
  LibraryRequestFlags.bus_strt = 1;
  Lines routines = Routines(Build());
  EXPECT_EQ(routines, (Lines{"bus@ch macro", "\ttris_num_bit 1,PORTB,1", "endm", "bus@cl macro", "\tbcf PORTB,1",
                             "\ttris_num_bit 0,PORTB,1", "endm", "bus@dh macro", "\ttris_num_bit 1,PORTB,0", "endm",
                             "bus@dl macro", "\tbcf PORTB,0", "\ttris_num_bit 0,PORTB,0", "endm",
                             "bus@strt bus@dh", "\tbus@ch", "\tbus@dl", "\tnop", "\tbus@cl", "retlw\t0"}));
  SetUp();
  SDA_PORT = SCL_PORT = "PORTB";
  INTERNAL_BUS = 1;
  LibraryRequestFlags.busout2 = 1;
  const Lines records = Build();
  routines = Routines(records);
  EXPECT_EQ(std::count_if(routines.begin(), routines.end(),
                          [](const std::string& l) { return l.find("tris_num_bit") != std::string::npos; }),
            0);
  EXPECT_EQ(Section(routines, "\tbtfsc PORTB,0", "\tretlw 0"),
            (Lines{"\tbtfsc PORTB,0", "\tsetc", "\tbus@cl", "\tbsf\tPORTB,0", "\tretlw 0"}));
  EXPECT_EQ(routines.back(), "\tretlw 0");
  EXPECT_EQ(records.back(), "\tclrf 9");  // BPF
}

// The function-set value is 32, plus 16 for the 8-bit interface, plus 8 for more than one line: 56
// is 32 + 16 + 8, and four lines on 4 bits give 40. Of these rows, the 8-bit one at 20 MHz is the
// one that lengthens the enable pulse with a nop. After a transfer the wait follows the RS pin: 50
// us when it is high, and 7 * 256 + 208 = 2000 us when it is low.
TEST_F(Library12, LcdFunctionSetAndEnablePulse) {
  const struct {
    int interface;
    int lines;
    int xtal;
    std::string function_set;
    bool nop;
  } cases[] = {
      {8, 2, 20, "\tmovlw 56", true}, {8, 1, 16, "\tmovlw 48", false},
      {4, 1, 4, "\tmovlw 32", false}, {4, 4, 20, "\tmovlw 40", false},
  };
  for (const auto& c : cases) {
    SetUp();
    LCD_DTPORT = LCD_RSPORT = LCD_ENPORT = "PORTB";
    LCD_DTPIN = 4;
    LCD_RSPIN = 2;
    LCD_ENPIN = 3;
    LCD_INTERFACE = c.interface;
    LCD_LINES = c.lines;
    XTAL = c.xtal;
    LibraryRequestFlags.print = 1;
    const Lines routines = Routines(Build());
    const auto set = std::find(routines.begin(), routines.end(), c.function_set);
    ASSERT_NE(set, routines.end()) << c.interface << "/" << c.lines;
    EXPECT_EQ(*(set + 1), "\tcall lcd@cm") << c.interface << "/" << c.lines;
    // On the 8-bit interface the pulse begins on the line that carries the label lcd@l, so the
    // text searched for differs.
    const Lines pulse = Section(routines, c.interface == 8 ? "lcd@l\tbsf PORTB,3" : "\tbsf PORTB,3", "\tbcf PORTB,3");
    ASSERT_FALSE(pulse.empty());
    EXPECT_EQ(std::count(pulse.begin(), pulse.end(), "\tnop"), c.nop ? 1 : 0) << c.xtal;
    // Without the decimal routine the data delay is a plain jump to dl@us.
    EXPECT_EQ(Section(routines, "\tbtfss PORTB,2", "\tgoto dlus@w"),
              (Lines{"\tbtfss PORTB,2", "\tgoto $ + 3", "\tmovlw 50", "\tgoto dl@us", "\tmovlw 7", "\tmovwf 11",
                     "\tmovlw 208", "\tgoto dlus@w"}));
  }
}

// Variables live in the upper 16 addresses of a 32-address bank, so an array crossing a bank end
// must jump over the lower half. Each step adds 16 once the address reaches the next bank: 31 + 1
// = 32 becomes 48. The steps must run upward, because one can lead to the next: 31 + 17 = 48
// becomes 64 at the first and 80 at the second. With one bank there is nothing to skip.
TEST_F(Library12, ArrayAddressSkipsTheSharedHalfOfEachBank) {
  const std::map<int, Lines> cases = {
      {1, {"find@address", "\taddwf 18,f", "\tmovfw 18", "\tmovwf 4", "\tretlw 0"}},
      {4, {"find@address", "\taddwf 18,f", "\tmovlw 32", "\tsubwf 18,w", "\tbtfss 3,0", "\tgoto $ + 3",
           "\tmovlw 16", "\taddwf 18,f", "\tmovlw 64", "\tsubwf 18,w", "\tbtfss 3,0", "\tgoto $ + 3",
           "\tmovlw 16", "\taddwf 18,f", "\tmovlw 96", "\tsubwf 18,w", "\tbtfss 3,0", "\tgoto $ + 3",
           "\tmovlw 16", "\taddwf 18,f", "\tmovfw 18", "\tmovwf 4", "\tretlw 0"}},
  };
  for (const auto& [banks, expected] : cases) {
    SetUp();
    DeviceInfo.RamBanks = banks;
    LibraryRequestFlags.find_address = 1;
    Lines routines = Routines(Build());
    // Drops the four lines of i@nt, which follow the routine in both cases, so that the expected
    // lists hold find@address alone.
    routines.resize(routines.size() - 4);  // i@nt
    EXPECT_EQ(routines, expected) << banks << " banks";
  }
}

// Adding 231 takes 25 off the time at 4 MHz for the overhead, and the loop then removes 4 per
// pass, its own length in cycles of 1 us. The remainder of 0 to 3 is settled by testing the two
// lowest bits. At 20 MHz one pass takes five cycles, exactly 1 us, so it counts down by 1 and
// needs no remainder. dl@us clears the high byte, while dlus@w expects the caller to have set it.
// A crystal of 7 yields no routine.
TEST_F(Library12, MicrosecondDelayByCrystal) {
  const std::map<int, Lines> cases = {
      {4, {"dl@us\tclrf 11", "dlus@w\tmovwf 10", "\tmovlw 231", "\taddwf 10,f", "\tcomf 11,f", "\tmovlw 252",
           "\tskpc", "\tgoto $ + 4", "\taddwf 10,f", "\tskpnc", "\tgoto $ - 2", "\taddwf 10,f", "\tnop",
           "\tincfsz 11,f", "\tgoto $ - 6", "\tbtfsc 10,0", "\tgoto $ + 1", "\tbtfss 10,1", "\tgoto $ + 3", "\tnop",
           "\tgoto $ + 1", "\tretlw 0"}},
      {20, {"dl@us\tclrf 11", "dlus@w\tmovwf 10", "\tmovlw 252", "\taddwf 10,f", "\tcomf 11,f", "\tskpc",
            "\tgoto $ + 7", "\tmovlw 255", "\tnop", "\taddwf 10,f", "\tskpnc", "\tgoto $ - 3", "\taddwf 10,f",
            "\tnop", "\tincfsz 11,f", "\tgoto $ - 8", "\tretlw 0"}},
      {7, {}},
  };
  for (const auto& [xtal, expected] : cases) {
    SetUp();
    XTAL = xtal;
    LibraryRequestFlags.dl_us = 1;
    EXPECT_EQ(Routines(Build()), expected) << "XTAL " << xtal;
  }
}

// The loop count is just under 1000 us to leave room for the loop's own instructions: 3 * 256 +
// 223 = 991 at 4 MHz, 997 at 10 MHz and 999 at 20 MHz. The gap shrinks as the clock gets faster.
TEST_F(Library12, MillisecondLoopCountFollowsTheCrystal) {
  for (const auto& [xtal, low] : std::map<int, std::string>{{4, "\tmovlw 223"}, {10, "\tmovlw 229"},
                                                            {20, "\tmovlw 231"}}) {
    SetUp();
    XTAL = xtal;
    LibraryRequestFlags.dl_ms = 1;
    const Lines routines = Routines(Build());
    EXPECT_NE(std::find(routines.begin(), routines.end(), "\tmovlw 3"), routines.end()) << xtal;
    EXPECT_NE(std::find(routines.begin(), routines.end(), low), routines.end()) << xtal;
  }
}

// Both values are refused with a message before text is built from them. The baud rate is checked
// for any request that leads to serial routines, including r_dec2b, which reaches rsout through
// its digits; the member pointers let one loop raise a different flag per round.
TEST_F(Library12, ZeroCrystalOrBaudIsAnErrorNotACrash) {
  std::string error;
  Lines records;
  XTAL = 0;
  EXPECT_FALSE(BuildLibraryText12(records, error));
  EXPECT_EQ(error, "XTAL must be above 0");
  // Also when the serial output is requested only through the decimal
  // digits, or the input alone.
  for (uint8_t LibraryRequestFlagSet::*flag :
       {&LibraryRequestFlagSet::rsout, &LibraryRequestFlagSet::r_dec2b, &LibraryRequestFlagSet::rsin}) {
    SetUp();
    SERIAL_BAUD = 0;
    LibraryRequestFlags.*flag = 1;
    EXPECT_FALSE(BuildLibraryText12(records, error));
    EXPECT_EQ(error, "SERIAL_BAUD must be above 0");
  }
}

// Runs the compiler on files in dir_, unlike Library12, which builds the text in memory from a
// state set up by hand.
class Library12Files : public CompileFixture {};

TEST_F(Library12Files, ZeroCrystalStopsTheBuildAndLeavesNoLibrary) {
  // An old library from an earlier build: the failed run has to remove it, or the assembler could
  // pick it up with the new program.
  Write("PROG.TWV", {"stale"});
  Compile({"DEVICE 1QA01", "DECLARE XTAL 0", "DIM BB AS BYTE", "BB = 1", "END"});
  EXPECT_EQ(LibraryFileFailed, 1);
  EXPECT_GT(ErrorCount, 0);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PROG.TWV"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "PROG.HEX"));
}

// Whole programs through the kit's assembler into a HEX file.
TEST_F(Library12Files, ProgramsAssembleIntoHex) {
  UseRealAssembler();
  const std::vector<std::string> body = {
      "DIM BB AS BYTE",      "DIM CC AS BYTE", "DIM WW AS WORD", "DIM W2 AS WORD",
      "BB = 5",              "CC = BB + 3",    "WW = WW + 300",  "W2 = WW + CC",
      "CC = ~BB",         "BB = -CC",       "WW = -BB",       "GOSUB SUB1",
      "GOSUB SUB2",          "GOTO DONE",      "SUB1:",          "BB = BB + 1",
      "GOSUB SUB2",          "RETURN",         "SUB2:",          "WW = W2 + 1",
      "RETURN",              "DONE:",          "END"};
  for (const char* device : {"1QA01", "1QP16"}) {
    // Removes the output of the previous device, which would otherwise satisfy the check for the
    // file below.
    std::filesystem::remove(dir_ / "PROG.HEX");
    std::vector<std::string> source = {std::string("DEVICE ") + device};
    source.insert(source.end(), body.begin(), body.end());
    Compile(source);
    std::string errors;
    // Compiler messages and the assembler's error file are gathered together, so a failure shows
    // its cause from whichever stage it came.
    for (const std::string& line : ErrorMemo) errors += line + "\n";
    for (const std::string& line : Read("PROG.ERR")) errors += line + "\n";
    EXPECT_EQ(ErrorCount, 0) << device << ":\n" << errors;
    EXPECT_TRUE(std::filesystem::exists(dir_ / "PROG.HEX")) << device;
    const Lines library = Read("PROG.TWV");
    EXPECT_NE(std::find(library.begin(), library.end(), "go@sub\tmovwf PP4"), library.end()) << device;
  }
}

// Routine groups the statements of a small program do not request, set by
// hand after its compilation and assembled with it.
TEST_F(Library12Files, RoutineGroupsAssemble) {
  UseRealAssembler();
  // Each inner list is assembled on its own. Some routines appear both in a group and alone, such
  // as OWRESET1 and BSTART, which shows that they bring in what they need without help from their
  // neighbours.
  const std::vector<std::vector<std::string>> groups = {
      {"high@n", "low@n", "input", "output", "TOGGLE", "p@gen", "p@gen2", "cl@r"},
      {"go@sub", "end@sub", "LOOKUPL", "v@g", "DCD", "t@eb", "t@geb", "t@ltb", "t@leb", "t@neb"},
      {"COS", "MAX", "min@b", "SQRL", "NCD"},
      {"DIG", "DIV32_REQ", "MULTIPLY", "REVERSE", "RIGHTSHIFT", "ABS", "RANDOM", "DELAYMS"},
      {"find@address", "KEYPAD", "COUNTER", "BUTTON"},
      {"SNOOZE", "SLEEP", "SHIN", "sh@ot8"},
      {"r@dec2b", "RSINTO", "RSIN"},
      {"OWRITE", "OREAD", "OWRESET1", "OWRESET2", "ow@fin"},
      {"OWRESET1"},
      {"POT", "PULSIN", "PULSOUT", "RCIN"},
      {"pwm@n"},
      {"BUSINB", "BUSOUTB", "BSTART"},
      {"BSTART"},
      {"pr@dec2b"},
  };
  for (const char* device : {"1QA01", "1QP16"}) {
    for (const auto& group : groups) {
      // A fresh compilation per group keeps the requests of the last one out. The steps after it
      // depend on their order: the flags are raised, the work variables they call for are
      // declared, the library is written with the addresses, and then the assembler runs.
      Compile({std::string("DEVICE ") + device, "DIM BB AS BYTE", "BB = 1", "END"});
      ASSERT_EQ(ErrorCount, 0) << device;
      for (const std::string& name : group) *FindRequestFlag(name) = 1;
      DeclareLibraryWorkVariables();
      WriteLibraryFile12();
      ASSERT_EQ(LibraryFileFailed, 0) << device << " " << group.front() << ": " << Joined(ErrorMemo);
      ASSERT_EQ(RunAssembler(), 1);
      std::string errors;
      for (const std::string& line : Read("PROG.ERR")) errors += line + "\n";
      // RunAssembler returning 1 is not enough by itself; the errors it reported are counted here
      // and must be zero.
      EXPECT_EQ(ReadAssemblerErrors(), 0) << device << " " << group.front() << ":\n" << errors;
    }
  }
}

}  // namespace
