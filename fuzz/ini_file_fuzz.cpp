// The settings file reader and writer: any file text reads without harm, and
// writing one key reads back as written and leaves every other line as it was.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_workspace.h"
#include "platform/ini_file.h"
#include "platform/text_file.h"

namespace {

bool Blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A section or key name that a settings file can hold: no brackets, '=',
// comment marks or line ends, no blanks around it.
std::string Name(FuzzedDataProvider& fdp) {
  std::string name;
  for (char c : fdp.ConsumeRandomLengthString(24)) {
    if (c != '[' && c != ']' && c != '=' && c != ';' && c != '#' && c != '\r' && c != '\n' && c != '\0')
      name += c;
  }
  while (!name.empty() && Blank(name.back())) name.pop_back();
  while (!name.empty() && Blank(name.front())) name.erase(name.begin());
  return name.empty() ? "K" : name;
}

// A value: one line, no blanks around it.
std::string Value(FuzzedDataProvider& fdp) {
  std::string value;
  for (char c : fdp.ConsumeRandomLengthString(64)) {
    if (c != '\r' && c != '\n' && c != '\0') value += c;
  }
  while (!value.empty() && Blank(value.back())) value.pop_back();
  while (!value.empty() && Blank(value.front())) value.erase(value.begin());
  return value;
}

// `before` appears in `after` in order, with at most `extra` lines added.
bool KeptInOrder(const std::vector<std::string>& before, const std::vector<std::string>& after,
                 std::size_t extra) {
  if (after.size() < before.size() || after.size() - before.size() > extra) return false;
  std::size_t i = 0;
  for (const std::string& line : after) {
    if (i < before.size() && line == before[i]) ++i;
  }
  return i == before.size();
}

// Exactly one line differs.
bool OneLineReplaced(const std::vector<std::string>& before, const std::vector<std::string>& after) {
  if (before.size() != after.size()) return false;
  std::size_t differing = 0;
  for (std::size_t i = 0; i < before.size(); ++i) differing += before[i] != after[i];
  return differing == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider fdp(data, size);
  const std::string section = Name(fdp);
  const std::string key = Name(fdp);
  const std::string value = Value(fdp);
  const std::string text = fdp.ConsumeRemainingBytesAsString();
  const std::filesystem::path path = fuzz::Workspace(false) / "TWV.INI";
  if (!platform::WriteWholeFile(path, text)) std::abort();

  platform::IniFile ini(path);
  (void)ini.ReadInteger(section, key, 7);
  (void)ini.ReadBool(section, key, true);
  (void)ini.ReadSectionKeys(section);
  const bool existed = ini.KeyExists(section, key);
  const std::vector<std::string> before = platform::SplitLines(text);

  if (!ini.WriteString(section, key, value)) std::abort();
  if (ini.ReadString(section, key, "<missing>") != value) std::abort();
  const std::vector<std::string> after = platform::ReadTextLines(path).value_or(std::vector<std::string>{});
  const bool others_kept = existed ? OneLineReplaced(before, after) || before == after
                                   : KeptInOrder(before, after, 3);
  if (!others_kept) std::abort();
  return 0;
}
