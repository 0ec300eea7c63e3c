// The editor's HEX readers on a file's text: the device image of the program
// and EEPROM windows, and the downloader's record check.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Editor_NEW/device_image.h"
#include "Editor_NEW/hex_records.h"
#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> lines =
      platform::SplitLines(std::string(reinterpret_cast<const char*>(data), size));
  DeviceImage image;
  const HexLoadResult loaded = LoadHexImage(lines, image);
  if (!loaded.ok) {
    // A refused file leaves the blank image.
    DeviceImage blank;
    ClearDeviceImage(blank);
    if (image != blank) std::abort();
  }
  const twv::download::HexCheck check = twv::download::CheckHexLines(lines);
  for (const twv::download::DataBlock& block : check.blocks) {
    if (block.data.size() > static_cast<std::size_t>(twv::download::kMaxMessageDataBytes)) std::abort();
    const std::vector<uint8_t> message = twv::download::BuildDataMessage(block);
    if (message.size() != block.data.size() + 5) std::abort();
  }
  return 0;
}
