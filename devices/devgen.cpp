// devgen: writes the device description file and the device include file of
// every device model into the given folder (the kit's INC folder).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "devices/device_files.h"
#include "devices/device_models.h"

namespace {

std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

bool SameContents(const std::filesystem::path& path, const std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return old == text;
}

// Writes the file beside its final name and renames it into place; a file
// that already holds the text is left alone.
bool WriteLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  const std::string text = Text(lines);
  if (SameContents(path, text)) return true;
  const std::filesystem::path temp = path.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    out.flush();
    if (!out) return false;
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: devgen <INC folder>\n";
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  int failures = 0;
  for (const devices::DeviceModel& model : devices::AllDeviceModels()) {
    const std::filesystem::path inf = dir / model.DescriptionFileName();
    const std::filesystem::path ltw = dir / model.IncludeFileName();
    if (!WriteLines(inf, devices::DescriptionFileLines(model))) {
      std::cerr << "devgen: cannot write " << inf << "\n";
      ++failures;
    }
    if (!WriteLines(ltw, devices::IncludeFileLines(model))) {
      std::cerr << "devgen: cannot write " << ltw << "\n";
      ++failures;
    }
  }
  return failures == 0 ? 0 : 1;
}
