/*
 * Builds a picture of the device's memory from HEX lines and formats its rows for the grids.
 * LoadHexImage decodes one record after another and passes each word to StoreWord, which maps word
 * addresses to cells of one flat array. The grid functions read the same cells back, so both sides
 * depend on the same cell constants.
 */
#include "device_image.h"

#include <cstdio>

#include "hex_records.h"

DeviceImage& TheDeviceImage() {
  static DeviceImage image = [] {
    DeviceImage blank;
    ClearDeviceImage(blank);
    return blank;
  }();
  return image;
}

// Program cells become 0x3FFF, all 14 bits set; the EEPROM and configuration cells after them
// become 0x00FF.
void ClearDeviceImage(DeviceImage& image) {
  for (int i = 0; i < kProgramCells; ++i) image[i] = 0x3FFF;
  for (int i = kProgramCells; i < kDeviceImageCells; ++i) image[i] = 0x00FF;
}

namespace {

std::string LineError(size_t index, const std::string& what) {
  return "HEX file line " + std::to_string(index + 1) + ": " + what;
}

// The record's bytes after the ':' (count, address, type, data, checksum),
// or an error text. Blanks after the checksum are allowed here.
bool DecodeRecord(const std::string& line, std::vector<uint8_t>* bytes, std::string* what) {
  std::string body = line.substr(1);
  while (!body.empty() && (body.back() == ' ' || body.back() == '\t')) body.pop_back();
  return twv::download::DecodeHexRecordBytes(body, bytes, what);
}

// Words arrive low byte first: 0x34 and 0x12 make 0x1234. An EEPROM word keeps only its low byte.
void StoreWord(DeviceImage& image, unsigned w, uint8_t low, uint8_t high) {
  uint16_t value = static_cast<uint16_t>(high * 256 + low);
  if (w < 0x2000) {
    image[w] = value;
  } else if (w <= 0x2006) {
    image[kConfigFirstCell + (w - 0x2000)] = value;
  } else if (w == 0x2007) {
    // Only the low five bits stay: 0x3FF1 is stored as 0x0011.
    image[kConfigFirstCell + 7] = value & 0x1F;
  } else if (w >= 0x2100 && w <= 0x21FF) {
    image[kEepromFirstCell + (w - 0x2100)] = low;
  }
  // Other addresses (0x2008..0x20FF, 0x2200 and up) hold nothing the image shows.
}

}  // namespace

HexLoadResult LoadHexImage(const std::vector<std::string>& lines, DeviceImage& image) {
  ClearDeviceImage(image);
  HexLoadResult result;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.empty() || line[0] != ':') continue;
    std::vector<uint8_t> bytes;
    std::string what;
    if (!DecodeRecord(line, &bytes, &what)) {
      // Records before the bad one are already stored, so the image must be blanked again.
      ClearDeviceImage(image);
      result.ok = false;
      result.error = LineError(i, what);
      return result;
    }
    unsigned count = bytes[0];
    unsigned address = bytes[1] * 256u + bytes[2];
    if (bytes[3] != 0x00) continue;  // end-of-file and extended-address records store nothing
    // Record addresses count bytes, the image counts words: 0x4200 becomes word 0x2100, the first
    // EEPROM cell.
    unsigned w = address / 2;
    for (unsigned k = 0; k < count / 2; ++k, ++w) {
      StoreWord(image, w, bytes[4 + 2 * k], bytes[5 + 2 * k]);
    }
  }
  return result;
}

static std::string Hex(unsigned v, int digits) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*X", digits, v);
  return buf;
}

std::vector<std::string> ProgramGridRow(const DeviceImage& image, int row) {
  std::vector<std::string> cells{Hex(row * 8, 4)};
  for (int c = 0; c < 8; ++c) cells.push_back(Hex(image[row * 8 + c], 4));
  return cells;
}

// Row 1 is labelled 2110 and shows cells 8208 to 8223.
std::vector<std::string> EepromGridRow(const DeviceImage& image, int row) {
  std::vector<std::string> cells{Hex(0x2100 + row * 16, 4)};
  for (int c = 0; c < 16; ++c) cells.push_back(Hex(image[kEepromFirstCell + row * 16 + c] & 0xFF, 2));
  return cells;
}
