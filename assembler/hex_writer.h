#pragma once
// Writers of the program image as a HEX file: Intel INHX32, INHX8M, INHX8S
// (two files, .HXL and .HXH), INHX16, Motorola S1 records and a printable
// ASCII dump. Each file is written beside its final name and renamed over it,
// so a failed write leaves any older file as it was.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "code_image.h"

namespace assembler {

// Format keyword -> code ("INHX32" 1, "INHX8M"/"INTEL" 2, "INHX8S" 3,
// "INHX16" 5, "S1" 6, "ASCII" 9); nullopt for any other keyword.
std::optional<int> HexFormatFromKeyword(const std::string& keyword);
// The format's file extension (".HEX", ".HXL", ".HXH", ".ASC").
std::string HexExtension(int format);

struct HexWriteOptions {
  std::string sourceName;   // S0 header record and ASCII dump header
  std::string versionText;  // empty: the assembler's own version text
};

// The records of the image, one text line per record.
std::vector<std::string> HexRecords(const CodeImage& image, int format,
                                    const HexWriteOptions& options = {});

// The files WriteHexFile writes for baseName in the format.
std::vector<std::string> HexFileNames(const std::string& baseName, int format);

// Writes the HEX file for baseName (the extension of the format is appended
// when the name has none; INHX8S writes the .HXL and the .HXH file). True when
// every file was written.
bool WriteHexFile(const CodeImage& image, int format, const std::filesystem::path& baseName,
                  const HexWriteOptions& options = {});

}  // namespace assembler
