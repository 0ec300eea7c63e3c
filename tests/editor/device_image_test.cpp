/*
 * Checks how lines of Intel HEX text become the cells of a device image, and how that image is
 * laid out as rows of hexadecimal text. Load runs LoadHexImage over an image prefilled with a
 * marker and hands back the image and, if asked, the result. The tests then compare single cells,
 * error messages or grid rows.
 */
#include <gtest/gtest.h>

#include "device_image.h"

namespace {

DeviceImage Load(const std::vector<std::string>& lines, HexLoadResult* result = nullptr) {
  DeviceImage image;
  // 0xAAAA is neither blank value (0x3FFF, 0x00FF), so a cell the loader leaves alone cannot pass
  // for a blanked one.
  image.fill(0xAAAA);
  HexLoadResult r = LoadHexImage(lines, image);
  if (result) *result = r;
  return image;
}

}  // namespace

TEST(DeviceImage, RecordsFillProgramEepromAndConfigurationCells) {
  struct Case {
    std::vector<std::string> lines;
    int cell;
    uint16_t expected;
  };
  // Addresses count bytes, two to a cell, low byte first: data 34 12 at 0002 gives cell 1 the
  // value 0x1234, and 400E is cell 0x2007, seven past the first configuration cell.
  const Case cases[] = {
      {{":04000000831603134D ", ":00000001FF"}, 0, 0x1683},  // trailing blank ignored
      {{":04000000831603134D", ":00000001FF"}, 1, 0x1303},
      {{":044200004100420037"}, kEepromFirstCell, 0x41},
      {{":044200004100420037"}, kEepromFirstCell + 1, 0x42},
      {{":02400E00FF3F72"}, kConfigFirstCell + 7, 0x1F},
      {{":02400000FF00BF"}, kConfigFirstCell, 0x00FF},
      {{":03000000011203E7"}, 0, 0x1201},               // odd count: last byte not stored
      {{":03000000011203E7"}, 1, 0x3FFF},
      {{":020000040000FA", ":020002003412B6"}, 1, 0x1234},  // INHX32 address record skipped
      {{"; not a record", "", ":020002003412B6"}, 1, 0x1234},
      {{":02000200341200B6"}, 1, 0x3FFF},  // count disagrees with length: nothing stored
      {{}, kProgramCells - 1, 0x3FFF},
      {{}, kEepromFirstCell + 255, 0x00FF},
  };
  for (const Case& c : cases) {
    const DeviceImage image = Load(c.lines);
    std::string input;
    for (const auto& l : c.lines) input += l + " / ";
    EXPECT_EQ(image[c.cell], c.expected) << input << " cell " << c.cell;
  }
}

TEST(DeviceImage, MalformedRecordsGiveAMessageAndNoImage) {
  struct Case {
    const char* line;
    const char* message;
  };
  const Case cases[] = {
      {":040000008316031300", "checksum error"},
      {":04000000831603", "byte count does not match"},
      {":0400", "record too short"},
      {":", "record too short"},
      {":04000000831G03134D", "not a hexadecimal digit"},
      {":0400000083160313D", "odd number"},
      {":02000200341200B6", "byte count does not match"},
  };
  for (const Case& c : cases) {
    HexLoadResult r;
    const DeviceImage image = Load({":020002003412B6", c.line, ":00000001FF"}, &r);
    EXPECT_FALSE(r.ok) << c.line;
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.line << " -> " << r.error;
    EXPECT_NE(r.error.find("line 2"), std::string::npos) << c.line << " -> " << r.error;
    EXPECT_EQ(image[1], 0x3FFF) << c.line << ": the image must be blank";
  }
}

TEST(DeviceImage, GridRowsShowAddressesAndCellsInHex) {
  DeviceImage image = Load({":04000000831603134D"});
  EXPECT_EQ(ProgramGridRow(image, 0), (std::vector<std::string>{"0000", "1683", "1303", "3FFF", "3FFF", "3FFF",
                                                                 "3FFF", "3FFF", "3FFF"}));
  EXPECT_EQ(ProgramGridRow(image, kProgramGridRows - 1)[0], "1FF8");
  image = Load({":044200004100420037"});
  std::vector<std::string> row = EepromGridRow(image, 0);
  ASSERT_EQ(row.size(), 17u);
  EXPECT_EQ(row[0], "2100");
  EXPECT_EQ(row[1], "41");
  EXPECT_EQ(row[2], "42");
  EXPECT_EQ(row[3], "FF");
  // At sixteen cells a row, the grid ends at 217F.
  EXPECT_EQ(EepromGridRow(image, kEepromGridRows - 1)[0], "2170");
}
