/*
 * Works on a settings file as a list of text lines. The reading and writing methods load that list
 * afresh through LoadLines, find the section's body with FindSection and the key's line inside it
 * with FindKey; only the path is kept between calls. Reads split the line with KeyValue, and the
 * integer and boolean reads build on ReadString. Changes edit the list in memory and hand all of
 * it to SaveUserFile, whose result decides what the caller is told.
 */
#include "platform/ini_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>

#include "platform/file_saving.h"
#include "platform/text_file.h"

namespace platform {
namespace {

// The casts matter: isspace is undefined for a negative char, which a byte above 127 may be. Text
// of blanks only stops with b equal to e and gives an empty string.
std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

// The length check comes first because this form of std::equal takes b to be at least as long as
// a.
bool SameText(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

// "[name]" -> name; nullopt for any other line.
std::optional<std::string> SectionName(const std::string& line) {
  std::string t = Trim(line);
  if (t.size() < 2 || t.front() != '[') return std::nullopt;
  // What follows the first ']' is ignored, so "[ Main ] x" gives "Main".
  size_t close = t.find(']');
  if (close == std::string::npos) return std::nullopt;
  return Trim(t.substr(1, close - 1));
}

// "key=value" -> {key, value}; comments and other lines give nullopt.
std::optional<std::pair<std::string, std::string>> KeyValue(const std::string& line) {
  std::string t = Trim(line);
  if (t.empty() || t[0] == ';' || t[0] == '#' || t[0] == '[') return std::nullopt;
  // Only the first '=' splits, so "a = b=c" gives "a" and "b=c". A ';' after the key does not
  // start a comment; it stays in the value.
  size_t eq = t.find('=');
  if (eq == std::string::npos) return std::nullopt;
  return std::make_pair(Trim(t.substr(0, eq)), Trim(t.substr(eq + 1)));
}

std::vector<std::string> LoadLines(const std::filesystem::path& path) {
  // No lines from the file counts as an empty file, so reads find no section and return the
  // caller's default.
  auto lines = ReadTextLines(path);
  return lines ? *lines : std::vector<std::string>{};
}

// The index range [begin, end) of the section's body lines, begin = the
// header's index + 1; nullopt when the section is not there.
std::optional<std::pair<size_t, size_t>> FindSection(const std::vector<std::string>& lines,
                                                     const std::string& section) {
  // The first section of that name wins; a later one with the same name is not looked at. For the
  // lines "[A]", "x=1", "[B]", section A gives [1, 2); a header with no body gives an empty range.
  for (size_t i = 0; i < lines.size(); ++i) {
    auto name = SectionName(lines[i]);
    if (!name || !SameText(*name, section)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !SectionName(lines[end])) ++end;
    return std::make_pair(i + 1, end);
  }
  return std::nullopt;
}

std::optional<size_t> FindKey(const std::vector<std::string>& lines,
                              std::pair<size_t, size_t> range, const std::string& key) {
  // The first match wins, for reads and changes alike, so both act on the same line when a key is
  // repeated.
  for (size_t i = range.first; i < range.second; ++i) {
    auto kv = KeyValue(lines[i]);
    if (kv && SameText(kv->first, key)) return i;
  }
  return std::nullopt;
}

}  // namespace

// For "-0x10" the sign moves start to 1 and the prefix moves it to 3; from_chars then reads "10"
// in base 16 as 16, and the result is -16.
std::optional<int> ParseIniInteger(const std::string& raw) {
  std::string text = Trim(raw);
  if (text.empty()) return std::nullopt;
  int base = 10;
  size_t start = 0;
  bool negative = false;
  if (text[0] == '-' || text[0] == '+') {
    negative = text[0] == '-';
    start = 1;
  }
  // At least one character must follow the prefix. A bare "0x" stays decimal, where from_chars
  // stops at the 'x' and the text is refused.
  if (text.size() > start + 2 && text[start] == '0' &&
      (text[start + 1] == 'x' || text[start + 1] == 'X')) {
    base = 16;
    start += 2;
  }
  // Wider than int, because the sign is applied last: -2147483648 is first read as 2147483648,
  // which an int cannot hold.
  long long value = 0;
  const char* first = text.data() + start;
  const char* last = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(first, last, value, base);
  // The whole text must be used up: "12ab" stops at 'a' and is refused.
  if (ec != std::errc() || ptr != last || first == last) return std::nullopt;
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int>(value);
}

IniFile::IniFile(std::filesystem::path path) : path_(std::move(path)) {}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& default_value) const {
  auto lines = LoadLines(path_);
  auto range = FindSection(lines, section);
  if (!range) return default_value;
  auto at = FindKey(lines, *range, key);
  if (!at) return default_value;
  return KeyValue(lines[*at])->second;
}

int IniFile::ReadInteger(const std::string& section, const std::string& key,
                         int default_value) const {
  // The empty default is no integer, so a missing key, an empty value and a malformed one all end
  // in default_value.
  return ParseIniInteger(ReadString(section, key, "")).value_or(default_value);
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool default_value) const {
  std::string text = ReadString(section, key, "");
  if (SameText(text, "true")) return true;
  if (SameText(text, "false")) return false;
  // Any other text is tried as a number: "2" is true, "0" is false, and "yes" falls back to
  // default_value, carried through as 1 or 0.
  return ReadInteger(section, key, default_value ? 1 : 0) != 0;
}

bool IniFile::SectionExists(const std::string& section) const {
  return FindSection(LoadLines(path_), section).has_value();
}

bool IniFile::KeyExists(const std::string& section, const std::string& key) const {
  auto lines = LoadLines(path_);
  auto range = FindSection(lines, section);
  return range && FindKey(lines, *range, key);
}

std::vector<std::string> IniFile::ReadSectionKeys(const std::string& section) const {
  std::vector<std::string> keys;
  auto lines = LoadLines(path_);
  auto range = FindSection(lines, section);
  if (!range) return keys;
  for (size_t i = range->first; i < range->second; ++i) {
    // A repeated key is listed once for each of its lines.
    if (auto kv = KeyValue(lines[i])) keys.push_back(kv->first);
  }
  return keys;
}

bool IniFile::WriteString(const std::string& section, const std::string& key,
                          const std::string& value) {
  auto lines = LoadLines(path_);
  std::string entry = key + "=" + value;
  auto range = FindSection(lines, section);
  if (!range) {
    // Sets the new section off with one blank line, unless the file is empty or already ends in
    // one.
    if (!lines.empty() && !Trim(lines.back()).empty()) lines.push_back("");
    lines.push_back("[" + section + "]");
    lines.push_back(entry);
  } else if (auto at = FindKey(lines, *range, key)) {
    // The whole line is replaced, so the key takes the caller's spelling and blanks around the '='
    // go.
    lines[*at] = entry;
  } else {
    // After the section's last non-blank line, so blank separators stay.
    size_t insert = range->second;
    while (insert > range->first && Trim(lines[insert - 1]).empty()) --insert;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insert), entry);
  }
  return SaveUserFile(path_.string(), JoinLinesCrLf(lines)) == 0;
}

bool IniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  return WriteString(section, key, std::to_string(value));
}

bool IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  return WriteString(section, key, value ? "1" : "0");
}

bool IniFile::DeleteKey(const std::string& section, const std::string& key) {
  auto lines = LoadLines(path_);
  auto range = FindSection(lines, section);
  // A section or key that is not there counts as deleted: success, with the file left unwritten.
  if (!range) return true;
  auto at = FindKey(lines, *range, key);
  if (!at) return true;
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*at));
  return SaveUserFile(path_.string(), JoinLinesCrLf(lines)) == 0;
}

bool IniFile::EraseSection(const std::string& section) {
  auto lines = LoadLines(path_);
  auto range = FindSection(lines, section);
  if (!range) return true;
  // range->first is the header's index plus one, so stepping back one takes the header too and
  // cannot go below 0.
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->first - 1),
              lines.begin() + static_cast<std::ptrdiff_t>(range->second));
  return SaveUserFile(path_.string(), JoinLinesCrLf(lines)) == 0;
}

}  // namespace platform
