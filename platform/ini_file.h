#pragma once
// INI settings files with the semantics the kit's programs rely on: sections
// and keys match without regard to case, a missing key or a value that is no
// integer gives the caller's default, and writing one key rewrites the file
// keeping every other line as it was. Each call reads or writes the file, so
// two programs sharing a file see each other's writes.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A whole decimal integer or a "0x" hexadecimal one, with an optional sign
// and blanks around it; nullopt for any other text or a value outside int.
std::optional<int> ParseIniInteger(const std::string& text);

class IniFile {
 public:
  explicit IniFile(std::filesystem::path path);

  const std::filesystem::path& Path() const { return path_; }

  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& default_value) const;
  // Leading and trailing blanks are ignored; anything else that is not a
  // whole decimal integer (or 0x hex) gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int default_value) const;
  bool ReadBool(const std::string& section, const std::string& key, bool default_value) const;
  bool SectionExists(const std::string& section) const;
  bool KeyExists(const std::string& section, const std::string& key) const;
  // Keys of a section in file order.
  std::vector<std::string> ReadSectionKeys(const std::string& section) const;

  // Return false when the file cannot be written.
  bool WriteString(const std::string& section, const std::string& key, const std::string& value);
  bool WriteInteger(const std::string& section, const std::string& key, int value);
  bool WriteBool(const std::string& section, const std::string& key, bool value);
  bool DeleteKey(const std::string& section, const std::string& key);
  bool EraseSection(const std::string& section);

 private:
  std::filesystem::path path_;
};

}  // namespace platform
