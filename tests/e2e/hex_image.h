#pragma once
// The program image of an Intel HEX file as the assembler writes it:
// INHX8M (byte addresses, words low byte first) for the 12- and 14-bit cores,
// INHX32 (with extended linear address records) for the 16-bit core.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct HexImage {
  std::map<uint32_t, uint8_t> bytes;  // byte address -> value
  std::string error;                  // empty when every record was sound

  // The 16-bit word that starts at the byte address (low byte first), or
  // nullopt when either byte is missing from the image.
  std::optional<uint16_t> WordAtByte(uint32_t byte_address) const;
  // Word-addressed cores: program word n lies at byte address 2n.
  std::optional<uint16_t> Word(uint32_t word_address) const { return WordAtByte(word_address * 2); }
};

// Reads the records; a malformed record or a bad checksum sets `error`.
HexImage ParseHex(const std::vector<std::string>& lines);
