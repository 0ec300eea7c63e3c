#include "platform/text_file.h"

#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/output_file.h"

namespace platform {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = false;  // characters (or a line end) seen since the last push
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
      pending = true;
    }
  }
  if (pending) lines.push_back(current);
  return lines;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buffer.str();
}

std::optional<std::vector<std::string>> ReadTextLines(const std::filesystem::path& path) {
  auto text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  return SplitLines(*text);
}

bool WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  OutputFile file;
  if (!file.Open(path)) return false;
  file.Write(bytes);
  return file.Commit();
}

bool WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::string bytes;
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  bytes.reserve(size);
  for (const auto& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return WriteWholeFile(path, bytes);
}

}  // namespace platform
