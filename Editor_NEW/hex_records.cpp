/*
 * Turns the lines of a HEX file into messages for a serial bootloader and refuses the whole file
 * at its first bad line. CheckHexFile reads the lines; CheckHexLines parses each one through
 * ParseHexRecord and DecodeHexRecordBytes, and AddBlocks cuts the data into blocks with word
 * addresses. Blocks are handed out only once an end record is reached, so a refused file yields
 * none. ShouldSendBlock and BuildDataMessage each work on one finished block; the check calls
 * neither, so its result still contains configuration and EEPROM words.
 */
#include "Editor_NEW/hex_records.h"

#include <algorithm>

#include "platform/text_file.h"

namespace twv::download {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

HexCheck Refuse(int line_number, std::string reason) {
  HexCheck check;
  check.error_line = line_number;
  check.reason = std::move(reason);
  return check;
}

// The message limit is even, so a split never cuts a word in two. A record of 40 bytes at byte
// address 0x0100 gives 36 bytes at word 0x0080 and 4 bytes at word 0x0092.
void AddBlocks(const HexRecord& record, std::vector<DataBlock>& blocks) {
  for (size_t offset = 0; offset < record.data.size(); offset += kMaxMessageDataBytes) {
    size_t end = std::min(record.data.size(), offset + kMaxMessageDataBytes);
    DataBlock block;
    block.word_address = static_cast<uint16_t>((record.byte_address + offset) / 2);
    block.data.assign(record.data.begin() + static_cast<long>(offset),
                      record.data.begin() + static_cast<long>(end));
    blocks.push_back(std::move(block));
  }
}

}  // namespace

// Bytes are appended, and the length tests count the whole vector, so it must be empty on entry.
// After a failure it may hold part of the record.
bool DecodeHexRecordBytes(const std::string& body, std::vector<uint8_t>* bytes, std::string* what) {
  if (body.size() % 2 != 0) {
    *what = "odd number of hexadecimal digits";
    return false;
  }
  for (size_t i = 0; i < body.size(); i += 2) {
    int hi = HexDigit(body[i]), lo = HexDigit(body[i + 1]);
    if (hi < 0 || lo < 0) {
      *what = "character that is not a hexadecimal digit";
      return false;
    }
    bytes->push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  // Count, two address bytes, type and checksum make five bytes even without data. This test must
  // come before the count is read, since the vector may be empty.
  if (bytes->size() < 5) {
    *what = "record too short";
    return false;
  }
  if (bytes->size() != static_cast<size_t>((*bytes)[0]) + 5) {
    *what = "byte count does not match the record's length";
    return false;
  }
  // The 8-bit sum wraps on purpose: 00 00 00 01 FF adds up to 256, which is 0.
  uint8_t sum = 0;
  for (uint8_t b : *bytes) sum = static_cast<uint8_t>(sum + b);
  if (sum != 0) {
    *what = "checksum error";
    return false;
  }
  return true;
}

std::optional<HexRecord> ParseHexRecord(const std::string& line, std::string* what) {
  std::string why;
  if (!what) what = &why;
  if (line.empty()) {
    *what = "empty line";
    return std::nullopt;
  }
  if (line[0] != ':') {
    *what = "no ':' at the start of the line";
    return std::nullopt;
  }
  std::vector<uint8_t> b;
  if (!DecodeHexRecordBytes(line.substr(1), &b, what)) return std::nullopt;
  HexRecord record;
  // The address is high byte first. The decoder has ensured at least five bytes, so these indexes
  // exist and the data range, which leaves out the checksum, is valid even when empty.
  record.byte_address = static_cast<uint16_t>(b[1] << 8 | b[2]);
  record.type = b[3];
  record.data.assign(b.begin() + 4, b.end() - 1);
  return record;
}

HexCheck CheckHexLines(const std::vector<std::string>& lines) {
  if (lines.empty()) return Refuse(0, "empty file");
  std::vector<DataBlock> blocks;
  for (size_t i = 0; i < lines.size(); ++i) {
    int line_number = static_cast<int>(i) + 1;
    std::string what;
    auto record = ParseHexRecord(lines[i], &what);
    if (!record) return Refuse(line_number, what);
    if (record->type == kEndRecord) {
      HexCheck check;
      check.ok = true;
      check.blocks = std::move(blocks);
      return check;
    }
    if (record->type != kDataRecord) continue;  // extended address and others
    if (record->data.size() % 2 != 0 || record->byte_address % 2 != 0)
      return Refuse(line_number, "record does not hold whole words");
    AddBlocks(*record, blocks);
  }
  return Refuse(0, "no end record");
}

HexCheck CheckHexFile(const std::filesystem::path& path) {
  auto lines = platform::ReadTextLines(path);
  if (!lines) {
    HexCheck check = Refuse(0, "cannot read file");
    check.unreadable = true;
    return check;
  }
  return CheckHexLines(*lines);
}

std::string HexRefusalText(const HexCheck& check, const std::string& file_name) {
  if (check.error_line > 0)
    return "at line " + std::to_string(check.error_line) + " of " + file_name + ": " + check.reason;
  return "in " + file_name + ": " + check.reason;
}

bool ShouldSendBlock(const DataBlock& block, bool program_eeprom) {
  // Only the block's first word decides. The configuration range is tested first, and everything
  // from kEepromFirstWord up counts as EEPROM.
  if (block.word_address >= kConfigFirstWord && block.word_address <= kConfigLastWord) return false;
  if (block.word_address >= kEepromFirstWord) return program_eeprom;
  return true;
}

std::vector<uint8_t> BuildDataMessage(const DataBlock& block) {
  uint8_t sum = 0;
  for (uint8_t v : block.data) sum = static_cast<uint8_t>(sum + v);
  std::vector<uint8_t> message = {0xE3, static_cast<uint8_t>(block.word_address >> 8),
                                  static_cast<uint8_t>(block.word_address & 0xFF),
                                  static_cast<uint8_t>(block.data.size()), sum};
  // The data 34 12 for word 0x0005 becomes E3 00 05 02 46 12 34. Writing the bound as k + 1 keeps
  // it from wrapping below zero when the block is empty.
  for (size_t k = 0; k + 1 < block.data.size(); k += 2) {
    message.push_back(block.data[k + 1]);
    message.push_back(block.data[k]);
  }
  return message;
}

}  // namespace twv::download
