// DECLARE, the bare declaration keys, SET_DEFAULTS, REMARKS, DEFINE and
// #ENABLE: what each leaves in the settings at the end of the last pass, and
// the error lines they give.
#include <string>
#include <vector>

#include "compile_fixture.h"
#include "compiler/core/compiler_state.h"

namespace {

class DeclareTest : public CompileFixture {
 protected:
  // Compiles the lines after a DEVICE line; returns the error lines.
  std::vector<std::string> Errors(const std::string& device, std::vector<std::string> lines) {
    lines.insert(lines.begin(), "DEVICE " + device);
    lines.insert(lines.begin() + 1, "DIM W1 AS WORD");
    Compile(lines);
    std::vector<std::string> errors;
    for (const auto& line : ErrorMemo.empty() ? Read("PROG.TWE") : ErrorMemo) {
      if (line.rfind("Error at Line", 0) == 0) errors.push_back(line);
    }
    return errors;
  }
  std::vector<std::string> Errors(std::vector<std::string> lines) {
    return Errors("1QB02", std::move(lines));
  }
};

std::string ErrorAt(int line, const std::string& message) {
  return "Error at Line [" + std::to_string(line) + "]\tIn file [PROG.BAS]\t\t*** " + message + "! ***";
}

TEST_F(DeclareTest, KeysSetTheirSettingsAndTheFirstDeclarationWins) {
  EXPECT_TRUE(Errors({"DECLARE XTAL 20", "LCD_LINES = 4", "DECLARE LCD_LINES 1",
                      "DECLARE RSOUT_PIN PORTA.3", "DECLARE WATCHDOG OFF", "WATCHDOG MAYBE",
                      "DECLARE LCD_TYPE GRAPHIC", "DECLARE HSERIAL_PARITY EVEN",
                      "DECLARE ADIN_TAD FRC", "DECLARE ADIN_TAD 2", "SERIAL_BAUD $4B0 * 2",
                      "DECLARE LCD_DTPORT PORTA"})
                  .empty());
  EXPECT_EQ(XTAL, 20);
  EXPECT_EQ(LCD_LINES, 4);
  EXPECT_EQ(RSOUT_PORT, "PORTA");
  EXPECT_EQ(RSOUT_PIN, 3);
  EXPECT_EQ(WATCHDOG, 0);  // an unlisted word leaves the switch alone
  EXPECT_EQ(LCD_TYPE, 1);
  EXPECT_EQ(HSERIAL_PARITY, 1);
  EXPECT_EQ(ADIN_TAD, 2);  // the clock words set no marker
  EXPECT_EQ(SERIAL_BAUD, 2400);
  EXPECT_EQ(LCD_DTPORT, "PORTA");
  EXPECT_TRUE(KeyDeclared("LCD_LINES"));
  EXPECT_EQ(HBUS_BITRATE, 9);  // derived from the default crystal only
}

TEST_F(DeclareTest, KeysWithoutAMarkerTakeTheLastDeclaration) {
  Errors({"XTAL 20", "XTAL 4", "DECLARE ADIN_TAD 2", "DECLARE ADIN_TAD FRC"});
  EXPECT_EQ(XTAL, 4);
  EXPECT_EQ(ADIN_TAD, 2);  // a marked number keeps the first
}

TEST_F(DeclareTest, DeviceKeysChangeTheDeviceDescription) {
  Errors({"CORE 16", "DECLARE AVAILABLE_RAM 2048", "BANK5_START 10", "BANK5_START 11",
          "BANK0_START 13", "BANK0_START 14", "ONBOARD_UART", "ONBOARD_USB ON"});
  EXPECT_EQ(DeviceInfo.Core, 18);
  EXPECT_EQ(DeviceInfo.RomSize, 2048);
  EXPECT_EQ(DeviceInfo.BankStart[5], 11);
  EXPECT_EQ(DeviceInfo.BankStart[0], 13);
  EXPECT_EQ(DeviceInfo.HasUart, 0);  // no word: nothing changes, no error
  EXPECT_EQ(DeviceInfo.HasUsb, 1);
}

TEST_F(DeclareTest, BadValuesGiveTheirErrorLines) {
  struct Case {
    std::string device;
    std::string line;
    std::string message;  // empty: no error
  } cases[] = {
      // A pin the device lacks is named as the pin it is.
      {"1QB02", "DECLARE RSOUT_PIN PORTB.8", "The 1QB02 has no pin PORTB.8: PORTB has bits 0 to 7"},
      {"1QB02", "DECLARE RSOUT_PIN PORTB", "Not a valid Port/Bit combination"},
      {"1QB02", "DECLARE KEYPAD_PORT PORTD", "Invalid Port for this device"},
      {"1QC03", "DECLARE KEYPAD_PORT GPIO", "Invalid Port for this device"},
      {"1QB02", "DECLARE KEYPAD_PORT INTCON", "Unknown port Definition"},
      {"1QB02", "DECLARE LCD_TYPE 2", "Invalid Display Type"},
      {"1QB02", "DECLARE LCD_TYPE TEXT", ""},
      {"1QB02", "DECLARE LCD_INTERFACE 6", "Invalid LCD interface type"},
      {"1QB02", "DECLARE LCD_LINES 3", "Invalid number of Lines. 1, 2 or 4 only"},
      {"1QB02", "DECLARE SERIAL_DATA 12", "Invalid amount of SERIAL DATA bits (4 - 9) only"},
      {"1QB02", "DECLARE INTERNAL_FONT OFF", "Invalid device for internal font"},
      {"1QC03", "DECLARE INTERNAL_FONT 3", "Invalid Font Declaration"},
      {"1QB02", "DECLARE FONT_ADDR 8", "Invalid SLAVE Address for FONT eeprom"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> expected;
    if (!c.message.empty()) expected.push_back(ErrorAt(3, c.message));
    EXPECT_EQ(Errors(c.device, {c.line}), expected) << c.line;
  }
  EXPECT_EQ(Errors({"DECLARE WATCHDOG"}),
            std::vector<std::string>{"Error at Line [3]\tIn file [PROG.BAS]\t\t*** Syntax Error! ***"});
}

TEST_F(DeclareTest, InternalBusMovesTheLinesWhateverItsValue) {
  Errors({"DECLARE SDA_PIN PORTA.2", "DECLARE INTERNAL_BUS OFF"});
  EXPECT_EQ(SDA_PORT, "PORTB");
  EXPECT_EQ(SDA_PIN, 6);
  EXPECT_EQ(SCL_PORT, "PORTB");
  EXPECT_EQ(SCL_PIN, 7);
}

TEST_F(DeclareTest, UnknownKeysBecomeDefineLinesAndStatementsAfterAColonCompile) {
  ASSERT_EQ(Compile({"DECLARE MYCONST 5", "DECLARE FOO = 1 : XTAL 8", "DEFINE Something here"}), 1);
  const auto asm_lines = Read("PROG.ASM");
  // The rest of the statement is taken as written, up to the ':'.
  for (const char* line : {"\t#Define MYCONST 5", "\t#Define FOO = 1 ", "\t#DEFINE Something here"}) {
    EXPECT_NE(std::find(asm_lines.begin(), asm_lines.end(), line), asm_lines.end()) << line;
  }
  EXPECT_EQ(XTAL, 8);
  // Without a name the #Define line would stop the assembler.
  EXPECT_EQ(Errors({"DECLARE"}),
            std::vector<std::string>{ErrorAt(3, "DECLARE needs a setting or a name to define")});
}

TEST_F(DeclareTest, SetDefaultsOverwritesEveryCoveredSetting) {
  Write("INC/DEFAULTS/BOARD.INI", {"[general]", "xtal=0x14", "BOOTLOADER_REQ=TRUE", "[LCD]",
                                   "LCD_LINES=4", "LCD_DTPORT=PORTA"});
  // 1QC03 can hold a bootloader (the library writer clears the switch elsewhere).
  Errors("1QC03", {"DECLARE XTAL 8", "SET_DEFAULTS BOARD.INI", "DECLARE LCD_LINES 1",
          "DECLARE SERIAL_BAUD 300"});
  EXPECT_EQ(XTAL, 20);
  EXPECT_EQ(BOOTLOADER, 1);         // TRUE is no integer: the default
  EXPECT_EQ(LCD_LINES, 1);          // declared after the file, not before
  EXPECT_EQ(LCD_DTPORT, "PORTA");
  EXPECT_EQ(GLCD_FAST_STROBE, 0);   // missing key: the file's default, not the reset's
  EXPECT_EQ(SERIAL_BAUD, 300);

  Write("INC/DEFAULTS/OTHER.INI", {"[GENERAL]", "XTAL=$14", "[SERIAL]", "SERIAL_BAUD=twenty"});
  Errors({"SET_DEFAULTS = other"});
  EXPECT_EQ(XTAL, 20);
  EXPECT_EQ(SERIAL_BAUD, 9600);
}

// A program meant for another board's crystal and pins would not work: the
// missing file is an error of its line, in the report like any other.
TEST_F(DeclareTest, MissingDefaultsFileIsAnErrorOfItsLine) {
  EXPECT_EQ(Errors({"SET_DEFAULTS NOSUCHBOARD", "REMARKS ON"}),
            std::vector<std::string>{ErrorAt(3, "Unrecognised DEFAULT file 'NOSUCHBOARD'")});
  EXPECT_EQ(Read("PROG.TWE")[0], "ERROR");
  EXPECT_EQ(XTAL, 4);
  EXPECT_EQ(CommentEcho, 0);
}

TEST_F(DeclareTest, EnableRequestsRoutinesByName) {
  // A device with the I2C port HBUSIN needs.
  EXPECT_TRUE(Errors("1QC03", {"#ENABLE MULTIPLY, DIVIDE", "#ENABLE SHIN", "#ENABLE HBUSIN",
                               "#ENABLE FOO, LCD_PLOT"})
                  .empty());
  EXPECT_EQ(LibraryRequestFlags.m_py, 1);
  EXPECT_EQ(LibraryRequestFlags.d_vd, 1);
  EXPECT_EQ(LibraryRequestFlags.sh_in8, 1);
  EXPECT_EQ(LibraryRequestFlags.hbusin2, 1);
  EXPECT_EQ(LibraryRequestFlags.MsspStartup, 1);

  EXPECT_EQ(Errors({"#ENABLE MULTIPLY DIVIDE"}),
            std::vector<std::string>{"Error at Line [3]\tIn file [PROG.BAS]\t\t*** Comma missing! ***"});
  EXPECT_EQ(LibraryRequestFlags.d_vd, 0);
}

}  // namespace
