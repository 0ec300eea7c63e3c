// The device description reader: the kit's generated description files fill
// DeviceInfo and the register table; broken or missing files fail cleanly.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/device_description.h"
#include "platform/message_box.h"

namespace {

namespace fs = std::filesystem;

// Runs the two-stage reader on the kit's files and on small files written by the tests, then
// checks the globals it fills. ReadDeviceFile takes the device values by line position into
// DeviceInfo; ReadHardwareRegisters, which must follow it, adds the names to VariableTable and
// reports its failures in ErrorMemo. Failures of the first stage arrive as message boxes,
// collected in boxes. Because this state is global, it is reset before each test and between the
// cases of a loop.
class DeviceDescriptionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resets come first so that they cannot undo the folder and pass number set below.
    ResetCompilation();
    ResetDeviceDescriptionState();
    CompilerFiles.IncFolder = std::string(KIT_INC_DIR) + "/";
    PassNumber = 2;
    // The handler holds a pointer to this fixture, which gtest destroys after the test, so
    // TearDown has to remove it; a later message would otherwise write to a dead vector.
    platform::SetMessageHandler([this](const std::string&, const std::string& text) { boxes.push_back(text); });
  }
  void TearDown() override {
    platform::SetMessageHandler({});
    // Tests that read the kit's files never set temp_dir, so there is no folder to remove.
    if (!temp_dir.empty()) fs::remove_all(temp_dir);
  }

  // A folder of our own holding one description file.
  void UseFile(const std::string& file_name, const std::vector<std::string>& lines) {
    // The process id keeps test processes running in parallel apart. Within one process the folder
    // stays the same, so a second call with the same file name replaces the first file.
    temp_dir = fs::temp_directory_path() / ("twv_devdesc_" + std::to_string(::getpid()));
    fs::create_directories(temp_dir);
    // Binary mode writes the CR LF endings exactly as given on every platform.
    std::ofstream out(temp_dir / file_name, std::ios::binary);
    for (const std::string& line : lines) out << line << "\r\n";
    CompilerFiles.IncFolder = temp_dir.string() + "/";
  }

  // Searches the filled part of the table for an exact, case-sensitive match and returns null if
  // there is none. The pointer leads into the global table, so it must not be kept across a reset
  // or another read.
  const VariableEntry* Entry(const std::string& name) {
    for (int i = 0; i < VariableCount; ++i) {
      if (VariableTable[i].SourceName == name) return &VariableTable[i];
    }
    return nullptr;
  }

  void Read(const std::string& device) {
    DeviceInfo.DeviceName = device;
    // Starts as found, so a 0 afterwards can only come from the reader. Both stages run even when
    // the first one fails, which lets the missing-file test check that the second adds nothing.
    DeviceInfo.DeviceFound = 1;
    ReadDeviceFile();
    ReadHardwareRegisters();
  }

  std::vector<std::string> boxes;
  fs::path temp_dir;
};

struct DeviceCase {
  const char* name;
  int core, ram, rom, pages, actual_banks, ports, adc, adc_res, eeprom;
  // Inclusive start and end addresses. In the table below their sizes add up to ram: 0x0C to 0x4F
  // is 68 bytes for the 1QB02. Slots beyond the list are expected to be 0.
  std::vector<std::pair<int, int>> banks;
  int ram_banks, uart, usb, flash, mssp, origin, osccal;
  int lfsr, access_start, access_end, last_bank_end;
};

TEST_F(DeviceDescriptionTest, KitFilesFillDeviceInfo) {
  const DeviceCase cases[] = {
      {"1QB02", 14, 68, 1024, 1, 1, 2, 0, 0, 64, {{0x0C, 0x4F}, {0, 0}, {0, 0}, {0, 0}},
       1, 0, 0, 0, 0, 8448, 0, 0, 0, 0, 0},
      {"1QC03", 14, 368, 8192, 4, 3, 5, 1, 10, 256,
       {{0x20, 0x7F}, {0xA0, 0xEF}, {0x110, 0x16F}, {0x190, 0x1EF}}, 4, 1, 0, 1, 2, 8448, 0, 0, 0, 0, 0},
      {"1QA01", 12, 25, 512, 1, 0, 1, 0, 0, 0, {{0x07, 0x1F}, {0, 0}, {0, 0}, {0, 0}},
       1, 0, 0, 0, 0, 8448, 1, 0, 0, 0, 0},
      {"1QD04", 18, 1536, 32768, 2, 2, 5, 1, 10, 256,
       {{0x000, 0x0FF}, {0x100, 0x1FF}, {0x200, 0x2FF}, {0x300, 0x3FF}, {0x400, 0x4FF}, {0x500, 0x5FF}},
       6, 1, 0, 1, 2, 0xF00000, 0, 1, 0x00, 0x7F, 0x5FF},
      {"RQN13", 14, 64, 1024, 1, 1, 1, 1, 10, 128, {{0x20, 0x5F}, {0, 0}, {0, 0}, {0, 0}},
       1, 0, 0, 0, 0, 8448, 1, 0, 0, 0, 0},
  };
  for (const DeviceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The reader works on globals, so each device starts from a reset; folder and pass number are
    // then set again.
    ResetCompilation();
    CompilerFiles.IncFolder = std::string(KIT_INC_DIR) + "/";
    PassNumber = 2;
    Read(c.name);
    const DeviceInfoRecord& d = DeviceInfo;
    EXPECT_EQ(d.DeviceFound, 1);
    EXPECT_EQ(d.Core, c.core);
    EXPECT_EQ(d.AvailableRam, c.ram);
    EXPECT_EQ(d.RomSize, c.rom);
    EXPECT_EQ(d.PageCount, c.pages);
    EXPECT_EQ(d.ActualBanks, c.actual_banks);
    EXPECT_EQ(d.PortCount, c.ports);
    EXPECT_EQ(d.HasAdc, c.adc);
    EXPECT_EQ(d.AdcResolution, c.adc_res);
    EXPECT_EQ(d.EepromSize, c.eeprom);
    // Checks all 16 slots, not just the listed ones, to catch values left from the device before.
    // RQN13 follows the 1QD04, whose slots 4 and 5 held 0x400 to 0x5FF and must be 0 again.
    for (size_t k = 0; k < 16; ++k) {
      const auto want = k < c.banks.size() ? c.banks[k] : std::pair<int, int>{0, 0};
      EXPECT_EQ(d.BankStart[k], want.first) << "bank " << k;
      EXPECT_EQ(d.BankEnd[k], want.second) << "bank " << k;
    }
    EXPECT_EQ(d.RamBanks, c.ram_banks);
    EXPECT_EQ(d.HasUart, c.uart);
    EXPECT_EQ(d.HasUsb, c.usb);
    EXPECT_EQ(d.FlashCapable, c.flash);
    EXPECT_EQ(d.MsspType, c.mssp);
    EXPECT_EQ(d.EepromOrigin, c.origin);
    EXPECT_EQ(d.HasOscCal, c.osccal);
    EXPECT_EQ(d.HasLfsr, c.lfsr);
    EXPECT_EQ(d.AccessBankStart, c.access_start);
    EXPECT_EQ(d.AccessBankEnd, c.access_end);
    EXPECT_EQ(d.LastBankEnd, c.last_bank_end);
  }
}

// Registers as class-1 BYTE entries at their addresses, the port aliases with
// their decimal address as assembler name, XTAL and the reserved names.
TEST_F(DeviceDescriptionTest, RegisterTableHoldsRegistersAliasesXtalAndReservedNames) {
  // Which ports the LO and HI names stand for depends on the device: PORTB and PORTA on the 1QB02,
  // PORTB and PORTC on the 1QC03. With the single port of the 1QA01 both halves share one address.
  struct Alias {
    const char* device;
    uint32_t status, port_lo, port_hi, tris_lo, tris_hi;
  };
  const Alias cases[] = {
      {"1QB02", 3, 6, 5, 0x86, 0x85},          // PORTB, PORTA, TRISB, TRISA
      {"1QC03", 3, 6, 7, 0x86, 0x87},          // PORTB, PORTC, TRISB, TRISC
      {"1QA01", 3, 6, 6, 7, 7},                // GPIO and TRISIO (the TRISB copy)
      {"1QD04", 0xFD8, 0xF81, 0xF82, 0xF93, 0xF94},
  };
  for (const Alias& c : cases) {
    SCOPED_TRACE(c.device);
    ResetCompilation();
    CompilerFiles.IncFolder = std::string(KIT_INC_DIR) + "/";
    PassNumber = 2;
    Read(c.device);
    const VariableEntry* status = Entry("STATUS");
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->Address, c.status);
    EXPECT_EQ(status->AsmName, "STATUS");
    EXPECT_EQ(status->Type, OperandType::Byte);
    EXPECT_EQ(status->Class, VariableClass::Register);
    const std::pair<const char*, uint32_t> aliases[] = {
        {"PORTLO", c.port_lo}, {"PORTHI", c.port_hi}, {"TRISLO", c.tris_lo}, {"TRISHI", c.tris_hi}};
    for (const auto& [name, address] : aliases) {
      const VariableEntry* e = Entry(name);
      ASSERT_NE(e, nullptr) << name;
      EXPECT_EQ(e->Address, address) << name;
      EXPECT_EQ(e->AsmName, std::to_string(address)) << name;
      EXPECT_EQ(e->Class, VariableClass::Register) << name;
    }
    const VariableEntry* xtal = Entry("XTAL");
    ASSERT_NE(xtal, nullptr);
    EXPECT_EQ(xtal->Type, OperandType::Number);
    // For this Number entry the Address field carries the crystal value itself, not a location.
    EXPECT_EQ(xtal->Address, static_cast<uint32_t>(XTAL));
    EXPECT_EQ(xtal->AsmName, std::to_string(XTAL));
    for (const char* reserved : {"PIXEL", "RSIN", "ADIN", "READ"}) {
      const VariableEntry* e = Entry(reserved);
      ASSERT_NE(e, nullptr) << reserved;
      EXPECT_EQ(e->Address, 0u);
      EXPECT_EQ(e->Class, VariableClass::Register);
    }
    // Fuse names are in the table, so CONFIG finds them (the 16-bit core has none).
    EXPECT_EQ(Entry("WDT_OFF") != nullptr, DeviceInfo.Core != 18);
    // The list is not cleared between devices, so a box from an earlier one fails here too.
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(DeviceDescriptionTest, MissingFileLeavesTheDeviceNotFound) {
  Read("1QZ99");
  EXPECT_EQ(DeviceInfo.DeviceFound, 0);
  // Exactly one box for two reader calls: the register stage stays silent once the device is not
  // found.
  EXPECT_EQ(boxes, std::vector<std::string>{"Unrecognised JEX type."});
  // Not even XTAL or the reserved names are entered for a missing file.
  EXPECT_EQ(VariableCount, 0);
  EXPECT_TRUE(DeviceFileBroken());
  // A name is a file name in the INC folder and nothing more.
  boxes.clear();
  // Read sets DeviceFound back to 1, so the 0 below belongs to this name and not to the one
  // before.
  Read("../P1QB02");
  EXPECT_EQ(DeviceInfo.DeviceFound, 0);
  EXPECT_EQ(boxes.size(), 1u);
}

// Reading by position: blanks around any separator, 65535 for -1, a file found
// whatever the case of its name on disk.
TEST_F(DeviceDescriptionTest, ValuesAreReadByLinePosition) {
  std::vector<std::string> lines = {"CORE = 14", "RAM=68", "ROM :  1024", "PAGES = 65535"};
  for (int n = 4; n < 25; ++n) lines.push_back("L" + std::to_string(n) + " = " + std::to_string(n));
  lines.push_back("** HARDWARE REGISTERS **");
  lines.push_back("PORTA = 5");
  lines.push_back("");
  // The blank line above must not end the list, and the lower-case name is expected in the table
  // as PORTA2.
  lines.push_back("porta2 = 7");
  UseFile("p1qx.inf", lines);
  Read("1QX");
  EXPECT_EQ(DeviceInfo.Core, 14);
  EXPECT_EQ(DeviceInfo.AvailableRam, 68);
  EXPECT_EQ(DeviceInfo.RomSize, 1024);
  EXPECT_EQ(DeviceInfo.PageCount, -1);
  EXPECT_EQ(DeviceInfo.ActualBanks, 4);
  EXPECT_EQ(DeviceInfo.BankStart[0], 9);
  EXPECT_EQ(DeviceInfo.BankEnd[3], 16);
  EXPECT_EQ(DeviceInfo.HasOscCal, 23);
  ASSERT_NE(Entry("PORTA2"), nullptr);
  EXPECT_EQ(Entry("PORTA2")->Address, 7u);
  EXPECT_FALSE(DeviceFileBroken());
}

// The port pins follow the registers: they are no registers, and each port
// takes its count of pins; a file without them leaves the pins unknown.
TEST_F(DeviceDescriptionTest, PortPinsFollowTheRegisters) {
  std::vector<std::string> lines = {"CORE = 14"};
  for (int n = 1; n < 25; ++n) lines.push_back("L = " + std::to_string(n == 5 ? 2 : 0));
  // The same form means two things: PORTA = 5 is an address under the first heading and a count of
  // pins under the second.
  lines.insert(lines.end(), {"** HARDWARE REGISTERS **", "PORTA = 5", "PORTB = 6", "** PORT PINS **", "PORTA = 5",
                             "", "PORTB = 8"});
  UseFile("P1QV.INF", lines);
  Read("1QV");
  using Pins = std::vector<std::pair<std::string, int>>;
  EXPECT_EQ(DeviceInfo.PortPins, (Pins{{"PORTA", 5}, {"PORTB", 8}}));
  EXPECT_EQ(Entry("**"), nullptr);
  ASSERT_NE(Entry("PORTB"), nullptr);
  // Still the address from the register section; the 8 from the pin section must not replace it.
  EXPECT_EQ(Entry("PORTB")->Address, 6u);
  std::string port;
  int pins = 0;
  // Joins both sections: the address finds the register PORTA, and its name finds the pin count.
  ASSERT_TRUE(PortAtAddress(5, port, pins));
  EXPECT_EQ(port, "PORTA");
  EXPECT_EQ(pins, 5);
  EXPECT_FALSE(PortAtAddress(7, port, pins));

  // Cuts the pin heading and the three lines after it. There is no reset before the next read, so
  // the reader itself must empty the pins of the first one.
  lines.resize(lines.size() - 4);
  UseFile("P1QV.INF", lines);
  Read("1QV");
  EXPECT_TRUE(DeviceInfo.PortPins.empty());
  EXPECT_FALSE(KnowsPortPins());
}

// A 16-bit file with three RAM banks: the access bank follows the third pair.
TEST_F(DeviceDescriptionTest, SixteenBitLayoutFollowsTheBankCount) {
  // Eight fixed lines end with the bank count, which decides how many start and end pairs follow.
  // Here that is three pairs, so the access bank values 0 and 95 stand at positions 14 and 15,
  // counted from 0.
  std::vector<std::string> lines = {"CORE = 18", "RAM = 768", "ROM = 16384", "PORTS = 3", "ADC = 1",
                                    "ADC_RES = 10", "EEPROM = 0", "RAM_BANKS = 3"};
  for (int k = 0; k < 3; ++k) {
    lines.push_back("S = " + std::to_string(k * 256));
    lines.push_back("E = " + std::to_string(k * 256 + 255));
  }
  for (int v : {0, 95, 7, 1, 0, 1, 2, 15728640, 0, 0}) lines.push_back("X = " + std::to_string(v));
  lines.push_back("** HARDWARE REGISTERS **");
  UseFile("P1QY.INF", lines);
  DeviceInfo.DeviceName = "1QY";
  ReadDeviceFile();
  EXPECT_EQ(DeviceInfo.RamBanks, 3);
  EXPECT_EQ(DeviceInfo.BankEnd[2], 767);
  EXPECT_EQ(DeviceInfo.BankStart[3], 0);
  // Equals the end of the last listed bank: 3 * 256 - 1 = 767.
  EXPECT_EQ(DeviceInfo.LastBankEnd, 767);
  EXPECT_EQ(DeviceInfo.AccessBankEnd, 95);
  EXPECT_EQ(DeviceInfo.HasLfsr, 1);  // any value but 0
  EXPECT_EQ(DeviceInfo.EepromOrigin, 15728640);
  // The head has no PAGES line, yet both counts come out as 2, the same as for the 1QD04 with
  // twice the ROM and six banks.
  EXPECT_EQ(DeviceInfo.PageCount, 2);
  EXPECT_EQ(DeviceInfo.ActualBanks, 2);
}

// Broken files: the device is not found and nothing is taken from them.
TEST_F(DeviceDescriptionTest, BrokenFilesFailCleanly) {
  // A case fails in one of the two stages: a non-empty box means ReadDeviceFile rejects the file,
  // an empty one means it passes and ReadHardwareRegisters fails.
  struct Case {
    std::vector<std::string> lines;
    std::string box;  // from ReadDeviceFile
    std::string error_part;  // in the pass-3 error line of ReadHardwareRegisters
  };
  // The 25 value lines that the first stage needs, so files built on this head get as far as the
  // registers.
  std::vector<std::string> good_head = {"CORE = 14"};
  for (int n = 1; n < 25; ++n) good_head.push_back("L = 1");
  std::vector<Case> cases;
  // The message shows 6X8 for 6x8 because the text is upper-cased before it is converted.
  cases.push_back({{"CORE = 14", "RAM = 6x8"}, "'6X8' is not a valid integer value", ""});
  // Lines past the end of the file read as empty text, so the missing second value gives the ''
  // message.
  cases.push_back({{"CORE = 14"}, "'' is not a valid integer value", ""});
  cases.push_back({good_head, "", "No \"** HARDWARE REGISTERS **\" line"});
  auto with_bad_register = good_head;
  with_bad_register.push_back("** HARDWARE REGISTERS **");
  // Register addresses must be decimal; the $ form is refused here.
  with_bad_register.push_back("PORTA = $05");
  cases.push_back({with_bad_register, "", "'$05' is not a valid integer value"});
  for (const Case& c : cases) {
    // The line counts 2, 1, 25 and 27 differ, so the trace identifies the case.
    SCOPED_TRACE(c.lines.size());
    ResetCompilation();
    // ResetCompilation does not touch this fixture's list, and each case expects just its own box.
    boxes.clear();
    UseFile("P1QW.INF", c.lines);
    DeviceInfo.DeviceName = "1QW";
    DeviceInfo.DeviceFound = 1;
    PassNumber = 2;
    ReadDeviceFile();
    if (!c.box.empty()) {
      EXPECT_EQ(DeviceInfo.DeviceFound, 0);
      EXPECT_EQ(boxes, std::vector<std::string>{c.box});
      // The register stage is checked only for files that the first stage accepted.
      continue;
    }
    EXPECT_TRUE(boxes.empty());
    // The error line is expected in pass 3, so the pass changes before the registers are read.
    PassNumber = 3;
    ReadHardwareRegisters();
    EXPECT_EQ(DeviceInfo.DeviceFound, 0);
    ASSERT_EQ(ErrorMemo.size(), 1u);
    // Looks for a part of the line, which leaves the test independent of the text around it.
    EXPECT_NE(ErrorMemo[0].find(c.error_part), std::string::npos) << ErrorMemo[0];
    EXPECT_EQ(ErrorCount, 1);
  }
}

}  // namespace
