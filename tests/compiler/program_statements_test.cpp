// Device and program statements, the statements the dispatcher compiles
// itself, and whole programs through the compile driver with the kit's
// device description files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/driver.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "platform/text_file.h"
#include "tests/compiler/compile_fixture.h"
#include "tests/compiler/emit_fixture.h"

namespace fs = std::filesystem;

namespace {

using namespace emit_fixture;

// CONFIG accepts only fuse names that are defined, so tests that compile it call this first. The
// value 0 never shows in the expected lines, because CONFIG writes the names themselves. BOGUS in
// the Errors test is left undefined on purpose.
void DefineFuses() {
  for (const char* fuse : {"XT_OSC", "WDT_OFF", "CP_OFF"}) Define(fuse, 0);
}

// What ON INTERRUPT writes on the 14-bit core. The inline code sets INTCON bit 7 and jumps over
// the routine to INT@LBL2. The routine at INT@LBL1 returns while that bit is still set and goes to
// ISR once it has been cleared.
const std::vector<std::string> kPoll14 = {"\tBsf INTCON,7", "\tR@B", "\tGoto INT@LBL2", "INT@LBL1", "\tBtfsc INTCON,7", "\tReturn", "\tR@B", "\tGoto ISR", "INT@LBL2"};

// The first list is taken by value, so the copy grows and kPoll14 stays unchanged for the next
// case.
std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each case gives a name, the core, the page count (0 for the 16-bit core), an optional setup, the
// source and the exact lines expected. The page count decides the jumps: STOP with four pages
// takes the F@G macro, while END on a single page gets by with Goto or Sgoto.
TEST(ProgramStatements, Lines) {
  // With the flag set, the endless loop of END gains a Clrwdt; without it a running watchdog would
  // reset the device while it loops.
  auto watchdog = [] { WATCHDOG = 1; };
  // The order of statements matters in several cases. The poll call appears only after ON
  // INTERRUPT and outside DISABLE and ENABLE, and in front of GOTO but not of NOP. WDT_OFF changes
  // only the jumps after it, from Sgoto to Goto. ORG folds its operand ($100 is 256, 2 * 8 is 16)
  // and first marks the old position with a numbered og@end label. Pull-ups are active low, so ON
  // clears the bit, and MAYBE writes nothing. The 12-bit core changes OPTION_REG and then copies
  // it over with Option.
  RunStatementCases({
      {"hardware interrupt writes nothing; its label takes no bank reset, only tells the bank macros that the entry left bank 0",
       14, 1, nullptr, {"ON_INTERRUPT GOTO ISR", "ISR: NOP"}, {"ISR", "p@b=0", "\tNop"}},
      {"software interrupt poll routine", 14, 1, nullptr, {"ON INTERRUPT ISR"}, kPoll14},
      {"software interrupt on the 16-bit core", 18, 0, nullptr, {"ON_SOFT_INTERRUPT ISR"},
       {"\tBsf INTCON,7", "\tR@B", "\tBra INT@LBL2", "INT@LBL1", "\tBtfsc INTCON,7", "\tReturn", "\tF@G ISR", "INT@LBL2"}},
      {"only the first software interrupt; the poll before polled statements", 14, 1, nullptr,
       {"ON INTERRUPT ISR", "ON INTERRUPT LOOP", "NOP", "GOTO L1"},
       Join(kPoll14, {"\tNop", "\tR@B", "\tCall INT@LBL1", "\tR@B", "\tGoto L1"})},
      {"END loops with the poll", 14, 1, nullptr, {"ON INTERRUPT ISR", "END"},
       Join(kPoll14, {"Tw@lab2 R@B", "\tCall INT@LBL1", "\tR@B", "\tGoto Tw@lab2"})},
      {"DISABLE stops the poll, ENABLE restarts it", 14, 1, nullptr,
       {"ON INTERRUPT ISR", "DISABLE", "GOTO L1", "ENABLE", "GOTO L1"},
       Join(kPoll14, {"\tR@B", "\tGoto L1", "\tR@B", "\tCall INT@LBL1", "\tR@B", "\tGoto L1"})},
      {"CONFIG from WDT_OFF on", 14, 1, [] { WATCHDOG = 1; DefineFuses(); },
       {"GOTO L1", "CONFIG XT_OSC, WDT_OFF", "GOTO L1"}, {"\tR@B", "\tSgoto L1", "\tR@B", "\tGoto L1"}},
      {"ORG", 14, 1, nullptr, {"ORG $100", "ORG 2 * 8 : NOP"},
       {"og@end0 EQU $", "\tOrg 256", "og@end1 EQU $", "\tOrg 16", "\tNop"}},
      {"CONTEXT without interrupts writes nothing", 14, 1, nullptr, {"CONTEXT SAVE", "CONTEXT X"}, {}},
      {"CONTEXT with interrupts", 14, 1, [] { InterruptsUsed = 1; },
       {"CONTEXT SAVE", "CONTEXT RESTORE"}, {"\tConsave", "\tConres"}},
      {"END, watchdog off", 14, 1, nullptr, {"END"}, {"Tw@lab2 R@B", "\tGoto Tw@lab2"}},
      {"END, watchdog on", 14, 1, watchdog, {"END"},
       {"Tw@lab2 R@B", "\tClrwdt", "\tSgoto Tw@lab2"}},
      {"STOP on several pages", 14, 4, watchdog, {"STOP"},
       {"Tw@lab2 R@B", "\tClrwdt", "\tF@G Tw@lab2"}},
      {"END on the 12-bit core", 12, 1, nullptr, {"END"}, {"Tw@lab2 R@B", "\tGoto Tw@lab2"}},
      {"END on the 16-bit core", 18, 0, nullptr, {"END"}, {"Tw@lab2 R@B", "\tF@G Tw@lab2"}},
      {"pull-ups on and off, 14-bit", 14, 1, nullptr,
       {"PORTB_PULLUPS = ON", "PORTB_PULLUPS FALSE", "PORTB_PULLUPS = MAYBE"},
       {"\tBc@f OPTION_REG,7", "\tBs@f OPTION_REG,7"}},
      {"pull-ups, 16-bit", 18, 0, nullptr, {"PORTB_PULLUPS = 1"}, {"\tBcf INTCON2,7"}},
      {"pull-ups, 12-bit GPIO device", 12, 1, nullptr, {"PORTB_PULLUPS = TRUE"},
       {"\tBc@f OPTION_REG,6", "\tMov@fw OPTION_REG", "\tOption"}},
      {"ALL_DIGITAL prefers CMCON", 14, 1, nullptr, {"ALL_DIGITAL = TRUE", "ALL_DIGITAL OFF"},
       {"\tMovlw 7", "\tMov@wf CMCON", "\tClr@F CMCON"}},
      {"bus primitives, one page", 14, 1, nullptr, {"BSTART", "BRESTART", "BSTOP", "BUSACK"},
       {"\tR@B", "\tCall bus@strt", "\tR@B", "\tCall bus@strt", "\tR@B", "\tCall bus@stp", "\tR@B",
        "\tCall bus@ack"}},
      {"hardware bus primitives", 14, 4, [] { DeviceInfo.MsspType = 2; },
       {"HBSTART", "HBRESTART", "HBSTOP", "HBUSACK"},
       {"\tF@C Hbus@strt", "\tF@C Hbus@restrt", "\tF@C Hbus@stp", "\tF@C Hbus@ack"}},
      {"refused words write nothing", 14, 1, nullptr, {"I2CREAD X", "HPWM 1"}, {}},
  });
}

// These statements leave their result in the compiler's globals, so the test reads those instead
// of the lines written.
TEST(ProgramStatements, Settings) {
  UseDevice(14);
  // The name is stored in upper case, and the equals sign is optional, as the second DEVICE line
  // shows.
  CompileSource({"DEVICE = 1qc03"});
  EXPECT_EQ(DeviceInfo.DeviceName, "1QC03");
  EXPECT_EQ(DeviceInfo.DeviceFound, 1);
  EXPECT_EQ(DefaultDevice, 0);
  CompileSource({"DEVICE 1QB02"});
  EXPECT_EQ(DeviceInfo.DeviceName, "1QB02");

  UseDevice(14);
  // The label has to exist before the statement compiles, or it is refused as not found.
  DefineLabels({"ISR"});
  CompileSource({"ON_INTERRUPT ISR"}, 1);
  EXPECT_EQ(InterruptsUsed, 1);
  EXPECT_EQ(InterruptLabel, "ISR");

  UseDevice(18);
  DefineLabels({"HI", "LO"});
  // The 16-bit core keeps two labels, one for each priority, where the 14-bit core above has the
  // single InterruptLabel.
  CompileSource({"ON_INTERRUPT HI", "ON_LOW_INTERRUPT GOTO LO"});
  EXPECT_EQ(HighInterruptLabel, "HI");
  EXPECT_EQ(LowInterruptLabel, "LO");

  struct Config {
    const char* source;
    const char* line;
  };
  // Fuses are joined with & and the line ends in a space. A trailing comma adds nothing, and a
  // number is written in decimal: $3FF1 becomes 16369.
  for (const Config& c : {Config{"CONFIG XT_OSC, WDT_OFF, CP_OFF", "\t__CONFIG XT_OSC&WDT_OFF&CP_OFF "},
                          {"CONFIG = XT_OSC", "\t__CONFIG XT_OSC "},
                          {"CONFIG XT_OSC,", "\t__CONFIG XT_OSC "},
                          {"CONFIG $3FF1, CP_OFF", "\t__CONFIG 16369&CP_OFF "}}) {
    UseDevice(14);
    DefineFuses();
    CompileSource({c.source});
    EXPECT_EQ(ConfigLine, c.line) << c.source;
    EXPECT_EQ(ConfigGiven, 1) << c.source;
  }

  UseDevice(14);
  // The request is recorded in its own flag; the Consave line depends on InterruptsUsed, as the
  // Lines test shows.
  CompileSource({"CONTEXT SAVE"});
  EXPECT_EQ(ContextSaveRequest, 1);
}

TEST(ProgramStatements, OscillatorCalibration) {
  // The value -1 stands for a statement without an operand; the three top flags tell which ROM
  // size was recognised.
  struct Osc {
    int core;
    int rom;
    const char* source;
    int value;
    int top512, top1k, top2k;
  };
  // Only the low byte of the operand is kept: 400 - 256 gives 144, the same as $90. On the 12-bit
  // core the flag for the ROM size is set only when a value is given. The 14-bit rows set it
  // without one: 1024 gives the 1K flag, 4096 the 2K flag, and 1536 none.
  for (const Osc& o : {Osc{12, 512, "SET_OSCCAL $90", 144, 1, 0, 0},
                       {12, 512, "SET_OSCCAL 400", 144, 1, 0, 0},
                       {12, 2048, "SET_OSCCAL 5", 5, 0, 0, 1},
                       {12, 512, "SET_OSCCAL", -1, 0, 0, 0},
                       {14, 1024, "SET_OSCCAL", -1, 0, 1, 0},
                       {14, 4096, "SET_OSCCAL", -1, 0, 0, 1},
                       {14, 1536, "SET_OSCCAL", -1, 0, 0, 0}}) {
    UseDevice(o.core);
    // Without this flag SET_OSCCAL is refused, as the Errors test shows.
    DeviceInfo.HasOscCal = 1;
    DeviceInfo.RomSize = o.rom;
    // Reset for each row, so that a value from the row before cannot pass for this one.
    OscCalValue = -1;
    CompileSource({o.source});
    EXPECT_EQ(OscCalRequest, 1) << o.source << " " << o.rom;
    EXPECT_EQ(OscCalValue, o.value) << o.source << " " << o.rom;
    EXPECT_EQ(OscCalTop512, o.top512) << o.source << " " << o.rom;
    EXPECT_EQ(OscCalTop1K, o.top1k) << o.source << " " << o.rom;
    EXPECT_EQ(OscCalTop2K, o.top2k) << o.source << " " << o.rom;
  }
  UseDevice(12);
  DeviceInfo.HasOscCal = 1;
  // The colon ends the statement and is not read as an operand. NOP gives the only line, so
  // SET_OSCCAL itself writes none.
  EXPECT_EQ(CompileSource({"SET_OSCCAL : NOP"}), std::vector<std::string>{"\tNop"});
}

// Calling a library routine is not enough; the statement must also raise the request flags of the
// routines it needs. BSTART asks for BUSOUT as well, and HBRESTART for HBUSOUT.
TEST(ProgramStatements, BusPrimitivesRequestTheirRoutines) {
  UseDevice(14);
  CompileSource({"BSTART"});
  EXPECT_EQ(LibraryRequestFlags.bus_strt, 1);
  EXPECT_EQ(*FindRequestFlag("BUSOUT"), 1);

  UseDevice(14);
  DeviceInfo.MsspType = 2;
  CompileSource({"HBRESTART"});
  EXPECT_EQ(*FindRequestFlag("HBUSOUT"), 1);
  EXPECT_EQ(*FindRequestFlag("HBRESTART"), 1);

  UseDevice(14);
  DeviceInfo.MsspType = 1;
  ExpectError({"HBSTART"}, 1, "JEX Device only allows I2C Slave mode");
  // The refusal has to come before any request, or a rejected statement would still pull in its
  // routine.
  EXPECT_EQ(*FindRequestFlag("HBUSOUT"), 0);
}

TEST(ProgramStatements, Errors) {
  // The text stays empty for kinds 2 and 3, where the kind alone identifies the error.
  struct Refusal {
    int core;
    std::vector<std::string> source;
    int kind;
    std::string text;
  };
  const std::vector<Refusal> refusals = {
      {12, {"ON_INTERRUPT ISR"}, 1, "INTERRUPTS not supported on 12-bit core devices"},
      {12, {"ON INTERRUPT ISR"}, 1, "INTERRUPTS not supported on 12-bit core devices"},
      {12, {"ON_LOW_INTERRUPT ISR"}, 1, "LOW PRIORITY INTERRUPTS not supported on 12-bit core devices"},
      {14, {"ON_LOW_INTERRUPT ISR"}, 1, "LOW PRIORITY INTERRUPTS not supported on 14-bit core devices"},
      {14, {"ON_INTERRUPT"}, 2, ""},
      {14, {"ON_INTERRUPT NOWHERE"}, 1, "Label 'NOWHERE' not found"},
      {18, {"CONFIG XT_OSC"}, 1, "CONFIG command not supported with 16-bit core devices"},
      {14, {"CONFIG BOGUS"}, 1, "Invalid Fuse setting [ BOGUS ]"},
      {14, {"CONFIG XT_OSC WDT_OFF"}, 3, ""},
      {14, {"SET_OSCCAL"}, 1, "No on-board oscillator on this device"},
      {18, {"CONTEXT SAVE"}, 1, "CONTEXT saving not required with 16-bit core devices"},
      {14, {"CONTEXT"}, 1, "SAVE or RESTORE expected after CONTEXT"},
      {12, {"CONTEXT SAVE"}, 11, "CONTEXT"},
      {14, {"PORTB_PULLUPS ="}, 2, ""},
      {14, {"ALL_DIGITAL"}, 2, ""},
      {14, {"HBSTART"}, 1, "JEX Device does not contain an MSSP module"},
      {14, {"I2CREAD X"}, 1, "I2CREAD command not supported. Use BUSIN instead"},
      {14, {"EEPROM 1"}, 1, "EEPROM command not supported. Use EDATA instead"},
  };
  // The fuses and the label ISR are defined for every row, so that a row fails for its intended
  // reason: ON_INTERRUPT ISR on the 12-bit core is refused for the core, not for an unknown label.
  for (const Refusal& r : refusals) {
    UseDevice(r.core);
    DefineFuses();
    DefineLabels({"ISR"});
    ExpectError(r.source, r.kind, r.text);
  }
  UseDevice(14);
  DefineLabels({"ISR"});
  // The word after CONTEXT is checked only when interrupts are in use; without them the Lines test
  // compiles CONTEXT X silently.
  InterruptsUsed = 1;
  ExpectError({"CONTEXT BOGUS"}, 2);
}

// A warning differs from an error in that compiling goes on: the statement writes no lines and
// leaves one message.
TEST(ProgramStatements, Warnings) {
  struct Warned {
    int core;
    int ports;
    const char* source;
    const char* text;
  };
  for (const Warned& w :
       {Warned{12, 2, "PORTB_PULLUPS = ON", "No internal pullup resistors on this device. Command will be ignored"},
        {12, 1, "ALL_DIGITAL = ON", "No analogue ports on this device. ALL_DIGITAL Command ignored"},
        {18, 5, "ALL_DIGITAL = ON", "No analogue ports on this device. ALL_DIGITAL Command ignored"}}) {
    UseDevice(w.core);
    // Set after UseDevice, because the port count decides whether the device has the feature: the
    // 12-bit GPIO device in the Lines test does get its pull-up code.
    DeviceInfo.PortCount = w.ports;
    ErrorMemo.clear();
    EXPECT_EQ(CompileSource({w.source}), std::vector<std::string>{}) << w.source;
    // ASSERT stops the test here when the list is empty, so the index below stays in range.
    ASSERT_EQ(ErrorMemo.size(), 1u) << w.source;
    EXPECT_NE(ErrorMemo[0].find(w.text), std::string::npos) << ErrorMemo[0];
  }
}

// Whole programs through the compile driver, with the kit's description
// files for the device and a stand-in for the assembler.
class ProgramTest : public CompileFixture {
 protected:
  void SetUp() override {
    // The base class runs first, since the line below writes into dir_.
    CompileFixture::SetUp();
    std::ofstream(dir_ / "STANDIN.MODE") << "clean 10";
  }

  // The program's code: the assembler source after the START_CODE label
  // line that the programs begin with, without the final END.
  std::vector<std::string> CompileCode(const std::string& device, std::vector<std::string> source) {
    // Returning a marker instead of failing lets the caller's comparison show which device lacks
    // its file.
    if (!fs::exists(dir_ / "INC" / ("P" + device + ".INF"))) return {"<no description file>"};
    // The source is a copy, so the caller can reuse its list for the next device.
    source.insert(source.begin(), "DEVICE " + device);
    if (Compile(source) != 1) {
      // On a failed compile the error text takes the place of the code and shows up in the
      // mismatch.
      return platform::ReadTextLines(dir_ / "PROG.TWE").value_or(std::vector<std::string>{});
    }
    const auto lines = platform::ReadTextLines(dir_ / "PROG.ASM").value_or(std::vector<std::string>{});
    // A prefix test, because rfind at position 0 can match only there.
    const auto start = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
      return l.rfind("START_CODE", 0) == 0;
    });
    // Without the label the whole file is returned, so the comparison shows what was written.
    std::vector<std::string> code(start == lines.end() ? lines.begin() : start + 1, lines.end());
    while (!code.empty() && (code.back().empty() || code.back() == "\tEND")) code.pop_back();
    return code;
  }
};

TEST_F(ProgramTest, JumpsEndAndAssemblerLinesByDevice) {
  // One source for all devices, so that differences come from the core and page count alone. The @
  // of the assembler line turns into a blank, which gives two in front of nop.
  const std::vector<std::string> source = {"START_CODE:",   "GOSUB SUB1", "@ nop",
                                           "LOOP: GOTO LOOP", "SUB1: RETURN", "END"};
  struct Expect {
    const char* device;
    std::vector<std::string> code;
  };
  // The 12-bit device calls through Gosub, and its RETURN becomes a jump to end@sub. No CONFIG
  // line turns the watchdog off, so each END loop contains Clrwdt.
  const std::vector<Expect> expected = {
      {"1QB02",
       {"\tCall SUB1", "  nop", "LOOP\tR@B", "\tSgoto LOOP", "SUB1\tR@B", "\tReturn", "Tw@lab2 R@B", "\tClrwdt", "\tSgoto Tw@lab2"}},
      {"1QC03",
       {"\tF@C SUB1", "  nop", "LOOP\tR@B", "\tF@G LOOP", "SUB1\tR@B", "\tReturn",
        "Tw@lab2 R@B", "\tClrwdt", "\tF@G Tw@lab2"}},
      {"1QA01",
       {"\tGosub SUB1", "  nop", "LOOP\tR@B", "\tSgoto LOOP", "SUB1\tR@B", "\tSgoto end@sub", "Tw@lab2 R@B", "\tClrwdt", "\tSgoto Tw@lab2"}},
      {"1QD04",
       {"\tF@C SUB1", "  nop", "LOOP\tR@B", "\tF@G LOOP", "SUB1\tR@B", "\tReturn",
        "Tw@lab2 R@B", "\tClrwdt", "\tF@G Tw@lab2"}},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(CompileCode(e.device, source), e.code) << e.device;
  }
}

}  // namespace
