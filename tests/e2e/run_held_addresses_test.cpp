// Statements that load an address and then work out further values before
// they use it: EWRITE and CWRITE keep the memory's address in its own
// registers (EEADR, EEADRH, the 16-bit core's TBLPTR) from one item to the
// next, and the I2C writes keep the control byte in a work byte until the
// transfer starts. A value that calls a routine using the same registers
// (EREAD, CREAD, READ, SIN, COS, the LOOKUP family) must not send the rest
// elsewhere. Compiled by the kit and run on the simulated chip; the memories
// are read back and checked against what the BASIC says they hold.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/program_run.h"
#include "tests/sim/bus_devices.h"

namespace {

using Lines = std::vector<std::string>;
// Addresses of the memory and the values the program leaves there.
using Cells = std::vector<std::pair<long, long>>;

// A = 9, B = 2, W = 1234, AR = 40, 41, 42, 43. The DATA table holds 10, 20,
// 30; the EEPROM's first bytes 2, 22, 33 (where the device has one); TBL is
// the program words 1000 and 7 on the 14-bit core, the bytes 3, 232 and 7
// on the 16-bit core (a word high byte first); IDX is the word 258 (the
// bytes 1 and 2).
Lines Program(const std::string& device, bool eeprom, bool code, const Lines& body) {
  Lines source = {"DEVICE " + device, "DIM A AS BYTE", "DIM B AS BYTE", "DIM W AS WORD", "DIM AR[4] AS BYTE",
                  "A = 9", "B = 2", "W = 1234", "AR[0] = 40", "AR[1] = 41", "AR[2] = 42", "AR[3] = 43",
                  "DATA 10, 20, 30"};
  if (eeprom) source.push_back("EDATA 2, 22, 33");
  if (code) source.insert(source.end(), {"GOTO OVER", "TBL: CDATA 1000, 7", "IDX: CDATA 258", "OVER:"});
  source.insert(source.end(), body.begin(), body.end());
  source.push_back("END");
  return source;
}

// The byte of the 16-bit core's program memory at a byte address.
long CodeByte(const sim::Chip& chip, long address) {
  const uint16_t word = chip.ProgramWord(static_cast<uint32_t>(address) & ~1u).value_or(0xFFFF);
  return (address & 1) ? word >> 8 : word & 0xFF;
}

class HeldAddressTest : public ProgramTest {};

}  // namespace

// EWRITE writes its items from its address on, whatever the items call: a
// value worked out is two bytes, high byte first; a byte array element one.
TEST_F(HeldAddressTest, EwriteItemsThatCallRoutinesGoWhereTheAddressSays) {
  struct Row {
    std::string statement;
    Cells on14, on16;  // the EEPROM bytes (on16 empty: as on14)
  };
  const std::vector<Row> rows = {
      {"EWRITE 40, [5, EREAD 1, 6]", {{40, 5}, {41, 0}, {42, 22}, {43, 6}}, {}},
      {"EWRITE 40, [(EREAD 2) + 1]", {{40, 0}, {41, 34}}, {}},
      {"EWRITE 40, [AR[EREAD 0], 6]", {{40, 42}, {41, 6}}, {}},
      {"EWRITE 40, [CREAD TBL, 6]", {{40, 3}, {41, 232}, {42, 6}}, {{40, 0}, {41, 3}, {42, 6}}},
      {"EWRITE 40, [READ 1, 6]", {{40, 0}, {41, 20}, {42, 6}}, {}},
      {"EWRITE B + (EREAD 0) + 36, [7, EREAD 2]", {{40, 7}, {41, 0}, {42, 33}}, {}},
  };
  for (const char* device : {"1QB02", "1QN15", "1QC03", "1QD04"}) {
    const bool code = std::string(device) == "1QC03" || std::string(device) == "1QD04";
    const bool core16 = std::string(device) == "1QD04";
    for (const Row& row : rows) {
      if (!code && row.statement.find("CREAD") != std::string::npos) continue;
      const ProgramRun run = Run(Program(device, true, code, {row.statement}));
      ASSERT_TRUE(run.Finished()) << device << ": " << row.statement << "\n" << run.Report();
      const Cells& expected = core16 && !row.on16.empty() ? row.on16 : row.on14;
      for (const auto& [address, value] : expected) {
        EXPECT_EQ(run.chip->eeprom().Data(static_cast<int>(address)), value)
            << device << ": " << row.statement << ", EEPROM byte " << address;
      }
      // The EDATA bytes stay as they were.
      EXPECT_EQ(run.chip->eeprom().Data(1), 22) << device << ": " << row.statement;
    }
  }
}

// CWRITE on the 14-bit core: one program word an item (a byte value with its
// high part clear), from the address on.
TEST_F(HeldAddressTest, CwriteItemsThatCallRoutinesGoWhereTheAddressSays14) {
  struct Row {
    std::string statement;
    Cells words;
  };
  const std::vector<Row> rows = {
      {"CWRITE 3000, [5, CREAD TBL, 6]", {{3000, 5}, {3001, 1000}, {3002, 6}}},
      {"CWRITE 3000, [5, EREAD 1, 6]", {{3000, 5}, {3001, 22}, {3002, 6}}},
      {"CWRITE 3000, [300, AR[CREAD IDX], 6]", {{3000, 300}, {3001, 42}, {3002, 6}}},
      {"CWRITE 3000, [5, AR[EREAD 0], CREAD TBL + 1]", {{3000, 5}, {3001, 42}, {3002, 7}}},
      {"CWRITE 3000, [READ 1 + 1, SIN 64]", {{3000, 30}, {3001, 127}}},
  };
  for (const Row& row : rows) {
    const ProgramRun run = Run(Program("1QC03", true, true, {row.statement}));
    ASSERT_TRUE(run.Finished()) << row.statement << "\n" << run.Report();
    for (const auto& [address, value] : row.words) {
      EXPECT_EQ(run.chip->ProgramWord(static_cast<uint32_t>(address)).value_or(0), value)
          << row.statement << ", program word " << address;
    }
  }
}

// CWRITE on the 16-bit core: a byte an address, a value worked out two
// bytes, high byte first, into the block CERASE cleared.
TEST_F(HeldAddressTest, CwriteItemsThatCallRoutinesGoWhereTheAddressSays16) {
  struct Row {
    std::string statement;
    Cells bytes;
  };
  const std::vector<Row> rows = {
      {"CWRITE 8192, [5, CREAD TBL, 6]", {{8192, 5}, {8193, 0}, {8194, 3}, {8195, 6}}},
      {"CWRITE 8192, [5, COS 0, SIN 192]", {{8192, 5}, {8193, 0}, {8194, 127}, {8195, 255}, {8196, 129}}},
      {"CWRITE 8192, [READ 1, 6]", {{8192, 0}, {8193, 20}, {8194, 6}}},
      {"CWRITE 8192, [LOOKUP B, [7, 8, 9], 6]", {{8192, 0}, {8193, 9}, {8194, 6}}},
      {"CWRITE 8192, [LOOKUPL B, [700, 800, 900], 6]", {{8192, 3}, {8193, 132}, {8194, 6}}},
      {"CWRITE 8192, [LOOKDOWN 8, [7, 8, 9], 6]", {{8192, 0}, {8193, 1}, {8194, 6}}},
      {"CWRITE 8192, [LOOKDOWNL W, [1000, 1234], 6]", {{8192, 0}, {8193, 1}, {8194, 6}}},
      {"CWRITE 8192, [AR[CREAD IDX + 1], 6]", {{8192, 42}, {8193, 6}}},
      {"CWRITE 8192, [5, EREAD 1]", {{8192, 5}, {8193, 0}, {8194, 22}}},
  };
  for (const Row& row : rows) {
    const ProgramRun run = Run(Program("1QD04", true, true, {"CERASE 8192", row.statement}));
    ASSERT_TRUE(run.Finished()) << row.statement << "\n" << run.Report();
    for (const auto& [address, value] : row.bytes) {
      EXPECT_EQ(CodeByte(*run.chip, address), value) << row.statement << ", program byte " << address;
    }
  }
}

// BUSOUT and HBUSOUT keep the control byte aside until the next byte starts
// the transfer: the address (or the first item) may call a routine that
// uses the same work byte. The memory takes two address bytes, high first.
TEST_F(HeldAddressTest, BusWritesSendTheControlByteWhateverTheAddressCalls) {
  struct Row {
    std::string statement;
    Cells cells;
  };
  const std::vector<Row> rows = {
      {"BUSOUT $A0, A MIN 5, [42]", {{5, 42}}},
      {"BUSOUT $A0, [B MIN 6, 42]", {{2, 42}}},
      {"BUSOUT $A0, LOOKDOWNL W, [1000, 1234], [42]", {{1, 42}}},
  };
  struct Bus {
    const char* device;
    bool hardware;
  };
  for (const Bus& bus : std::vector<Bus>{{"1QC03", false}, {"1QD04", false}, {"1QC03", true}, {"1QD04", true}}) {
    for (const Row& row : rows) {
      auto memory = std::make_shared<sim::I2cMemory>(0x50, 2);
      RunOptions options;
      options.setup = [&](sim::Chip& chip) {
        if (bus.hardware) {
          chip.Attach(std::make_unique<sim::Mssp>(chip, *memory));
          return;
        }
        auto& pins = static_cast<sim::I2cPins&>(
            chip.Attach(std::make_unique<sim::I2cPins>(chip, *memory, sim::PinRef{'B', 4}, sim::PinRef{'B', 5})));
        chip.ports().SetInputSource([&pins](char p, int b, uint64_t) { return pins.Level(p, b); });
      };
      std::string statement = row.statement;
      Lines body = {"DECLARE SDA_PIN PORTB.4", "DECLARE SCL_PIN PORTB.5"};
      if (bus.hardware) statement.insert(0, "H");
      body.push_back(statement);
      const ProgramRun run = Run(Program(bus.device, false, false, body), options);
      ASSERT_TRUE(run.Finished()) << bus.device << ": " << statement << "\n" << run.Report();
      for (const auto& [address, value] : row.cells) {
        EXPECT_EQ(memory->Cell(static_cast<int>(address)), value) << bus.device << ": " << statement;
      }
    }
  }
}
