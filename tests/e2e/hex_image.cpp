/*
 * Turns the lines of an Intel HEX file into a map from byte address to value. Each record is
 * decoded and checked for length and checksum before its type decides what happens to it. The
 * first bad record ends the reading with `error` set, while the bytes stored before it stay in the
 * image.
 */
#include "tests/e2e/hex_image.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes ":" and pairs of hex digits into bytes; false on any other text.
bool DecodeRecord(const std::string& line, std::vector<uint8_t>& out) {
  // The shortest record has 11 characters: the colon and five bytes for length, address (two),
  // type and checksum.
  if (line.size() < 11 || line[0] != ':' || (line.size() - 1) % 2 != 0) return false;
  for (size_t i = 1; i + 1 < line.size(); i += 2) {
    const int hi = HexDigit(line[i]), lo = HexDigit(line[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return true;
}

}  // namespace

std::optional<uint16_t> HexImage::WordAtByte(uint32_t byte_address) const {
  const auto lo = bytes.find(byte_address), hi = bytes.find(byte_address + 1);
  if (lo == bytes.end() || hi == bytes.end()) return std::nullopt;
  return static_cast<uint16_t>(lo->second | (hi->second << 8));
}

HexImage ParseHex(const std::vector<std::string>& lines) {
  HexImage image;
  uint32_t upper = 0;  // extended linear address (INHX32)
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    std::vector<uint8_t> rec;
    if (!DecodeRecord(line, rec) || rec.size() != static_cast<size_t>(rec[0]) + 5u) {
      image.error = "malformed record: " + line;
      return image;
    }
    uint8_t sum = 0;
    // The checksum byte brings the sum to 0 modulo 256: in ":00000001FF", 1 + 255 = 256.
    for (uint8_t b : rec) sum = static_cast<uint8_t>(sum + b);
    if (sum != 0) {
      image.error = "bad checksum: " + line;
      return image;
    }
    const uint32_t address = (rec[1] << 8) | rec[2];
    const uint8_t type = rec[3];
    if (type == 0) {
      for (size_t i = 0; i < rec[0]; ++i) image.bytes[upper + address + static_cast<uint32_t>(i)] = rec[4 + i];
    } else if (type == 1) {
      break;
    } else if (type == 4 && rec[0] == 2) {
      // The data holds the upper 16 address bits: bytes 00 01 make later records start from
      // 0x10000.
      upper = static_cast<uint32_t>((rec[4] << 8) | rec[5]) << 16;
    }
  }
  return image;
}
