#pragma once
// The HEX file as the serial downloader sends it: every line checked before
// the port is touched, data records cut into messages that fit the
// bootloader's buffer, and each message laid out as it goes on the wire.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace twv::download {

// Record types of an Intel HEX line.
inline constexpr int kDataRecord = 0x00;
inline constexpr int kEndRecord = 0x01;

// The bootloader's message buffer holds 41 bytes: command, address (2),
// count, sum and at most 36 data bytes.
inline constexpr int kMaxMessageDataBytes = 36;

// Word addresses that tell the kind of memory a record targets.
inline constexpr uint16_t kConfigFirstWord = 0x2000;
inline constexpr uint16_t kConfigLastWord = 0x20FF;
inline constexpr uint16_t kEepromFirstWord = 0x2100;

struct HexRecord {
  int type = 0;
  uint16_t byte_address = 0;
  std::vector<uint8_t> data;
  int line_number = 0;  // counted from 1
};

// One data message for the bootloader: the word address of its first word
// and the data bytes in the record's order (low byte of each word first).
struct DataBlock {
  uint16_t word_address = 0;
  std::vector<uint8_t> data;
};

// The bytes of a record (count, address, type, data, checksum) from the
// digits after its ':'; false with the reason in `what` when a digit is
// not hexadecimal, the count of digits is odd, the byte count does not match
// the length or the checksum does not bring the sum of all bytes to 0.
bool DecodeHexRecordBytes(const std::string& body, std::vector<uint8_t>* bytes, std::string* what);

// Parses one record line. Refuses (nullopt, with the reason in `what` when
// given) anything that is not ':' and an even number of hexadecimal digits
// whose byte count matches the line's length and whose checksum brings the
// sum of all bytes to 0.
std::optional<HexRecord> ParseHexRecord(const std::string& line, std::string* what = nullptr);

struct HexCheck {
  bool ok = false;
  bool unreadable = false;        // the file could not be read at all
  std::vector<DataBlock> blocks;  // the data to send, in file order
  int error_line = 0;             // the first bad line (0: the file as a whole)
  std::string reason;             // what is wrong with it
};

// Where and why a refused file is refused, for the user: "at line 3 of
// PROG.HEX: checksum error", or "in PROG.HEX: no end record" when no one
// line is to blame.
std::string HexRefusalText(const HexCheck& check, const std::string& file_name);

// Checks every line up to the end record and collects the data blocks of
// the data records. Refused: an empty file, a malformed line (also an empty
// one), a data record with an odd byte count or an odd byte address (it would
// not make whole words) and a file without an end record. Lines after the end
// record are not looked at. Records longer than a message are split.
HexCheck CheckHexLines(const std::vector<std::string>& lines);
HexCheck CheckHexFile(const std::filesystem::path& path);

// Whether a block goes to the device: configuration and ID words never,
// EEPROM words only when EEPROM programming is on.
bool ShouldSendBlock(const DataBlock& block, bool program_eeprom);

// The bytes of the data message: 0xE3, word address high and low, the count,
// the 8-bit sum of the data, then the data as words, high byte first.
std::vector<uint8_t> BuildDataMessage(const DataBlock& block);

}  // namespace twv::download
