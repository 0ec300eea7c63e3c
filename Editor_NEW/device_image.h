#pragma once
// The editor's picture of what a 14-bit-core device holds after loading a HEX
// file: program words, EEPROM bytes, configuration and ID words.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

inline constexpr int kProgramCells = 8192;      // word addresses 0x0000..0x1FFF
inline constexpr int kEepromFirstCell = 8192;   // 256 bytes, word addresses 0x2100..0x21FF
inline constexpr int kEepromCells = 256;
inline constexpr int kConfigFirstCell = 8448;   // word addresses 0x2000..0x2007
inline constexpr int kConfigCells = 8;
inline constexpr int kDeviceImageCells = 8456;

using DeviceImage = std::array<uint16_t, kDeviceImageCells>;

// The one image of the editor, shown by the program and EEPROM windows.
DeviceImage& TheDeviceImage();

void ClearDeviceImage(DeviceImage& image);

struct HexLoadResult {
  bool ok = true;
  std::string error;  // set when !ok: which line and what is wrong with it
};

// Stores the data records of the HEX lines into the image, starting from the
// blank image. Lines that do not start with ':' are not records and are
// skipped. A record line that is malformed (not hexadecimal, too short, a
// byte count that disagrees with the line's length, a wrong checksum) stops
// the load: the result names the line and the image is left blank.
HexLoadResult LoadHexImage(const std::vector<std::string>& lines, DeviceImage& image);

// The text of the program-memory grid's row (0..1023): the word address and
// eight words, as 4 upper-case hex digits each.
std::vector<std::string> ProgramGridRow(const DeviceImage& image, int row);
// The EEPROM grid's row (0..7): the address 0x2100 + 16 * row and 16 bytes.
std::vector<std::string> EepromGridRow(const DeviceImage& image, int row);

inline constexpr int kProgramGridRows = 1024;
inline constexpr int kEepromGridRows = 8;
