/*
 * Loads and saves the options window's choices in an INI file and turns them into the assembler's
 * command line. ReadAssemblerSettings and WriteAssemblerSettings must agree on section, key names
 * and ON/OFF values, or a saved choice comes back as its default. BuildCommandLine makes one text
 * from the settings, and CommandLineTokens splits that text again while keeping the source name
 * whole. The last two functions fill the processor list and match typed text to it.
 */
#include "assembler/settings_file.h"

#include "assembler/processor_table.h"
#include "assembler/toolbox.h"
#include "platform/ini_file.h"
#include "platform/process.h"

namespace assembler {

namespace {

// Shared by reading and writing; with another name, settings saved earlier would no longer be
// found.
const char kSection[] = "VORNEWIN";
// Values are read into a buffer of 250 characters, its terminator included.
constexpr size_t kValueCapacity = 249;

const char* OnOff(bool on) { return on ? "ON" : "OFF"; }

}  // namespace

std::filesystem::path SettingsFilePath(const std::string& programFolder) {
  return std::filesystem::path(programFolder) / "GANTY.INI";
}

AssemblerSettings ReadAssemblerSettings(const std::filesystem::path& path) {
  const platform::IniFile ini(path);
  AssemblerSettings s;
  auto text = [&](const char* key, const std::string& fallback) {
    // The cut applies to the fallback as well as to a value from the file.
    return Cut(ini.ReadString(kSection, key, fallback), kValueCapacity);
  };
  // No range is checked here; pick in BuildCommandLine later ignores choices outside its tables.
  auto number = [&](const char* key, int fallback) { return ini.ReadInteger(kSection, key, fallback); };
  // A box is checked exactly when its value reads ON.
  auto check = [&](const char* key, bool fallback) { return text(key, OnOff(fallback)) == "ON"; };
  // Each fallback is the member's own initial value, so the defaults are kept in AssemblerSettings
  // alone.
  s.sourceFile = text("SourceFile", s.sourceFile);
  s.radix = number("Radix", s.radix);
  s.warningLevel = number("WarningLevel", s.warningLevel);
  s.hexOutput = number("HexOutput", s.hexOutput);
  s.errorFile = check("ErrorFile", s.errorFile);
  s.listFile = check("ListFile", s.listFile);
  s.xrefFile = check("XrefFile", s.xrefFile);
  s.objectFile = check("ObjectFile", s.objectFile);
  s.caseSensitive = check("CaseSensitive", s.caseSensitive);
  s.macroExpansion = number("MacroExpansion", s.macroExpansion);
  s.processor = text("Processor", s.processor);
  s.tabSize = number("TabSize", s.tabSize);
  s.extraOptions = text("ExtraOptions", s.extraOptions);
  s.top = number("Top", s.top);
  s.left = number("Left", s.left);
  return s;
}

bool WriteAssemblerSettings(const std::filesystem::path& path, const AssemblerSettings& s) {
  platform::IniFile ini(path);
  const std::pair<const char*, std::string> values[] = {
      {"SourceFile", s.sourceFile},
      {"Radix", std::to_string(s.radix)},
      {"WarningLevel", std::to_string(s.warningLevel)},
      {"HexOutput", std::to_string(s.hexOutput)},
      {"ErrorFile", OnOff(s.errorFile)},
      {"ListFile", OnOff(s.listFile)},
      {"XrefFile", OnOff(s.xrefFile)},
      {"ObjectFile", OnOff(s.objectFile)},
      {"CaseSensitive", OnOff(s.caseSensitive)},
      {"MacroExpansion", std::to_string(s.macroExpansion)},
      {"Processor", s.processor},
      {"TabSize", std::to_string(s.tabSize)},
      {"ExtraOptions", s.extraOptions},
      {"Top", std::to_string(s.top)},
      {"Left", std::to_string(s.left)},
  };
  bool ok = true;
  // WriteString stands before && ok so that it still runs after a failure: one bad key makes the
  // result false but the others are still written.
  for (const auto& [key, value] : values) ok = ini.WriteString(kSection, key, value) && ok;
  return ok;
}

std::string BuildCommandLine(const AssemblerSettings& s) {
  std::string text = s.sourceFile;
  auto sign = [](bool on) { return on ? "+" : "-"; };
  text += std::string(" /c") + sign(s.caseSensitive) + " /e" + sign(s.errorFile) + " /l" + sign(s.listFile) +
          " /x" + sign(s.xrefFile) + " /o" + sign(s.objectFile);
  // In these tables entry 0 is the default choice and adds no option, which shifts the rest by
  // one: warningLevel 1 gives /w0.
  static const char* const kRadix[] = {"", " /rHex", " /rDec", " /rOct"};
  static const char* const kWarning[] = {"", " /w0", " /w1", " /w2"};
  static const char* const kHex[] = {"", " /aINHX8M", " /aINHX8S", " /aINHX32"};
  static const char* const kMacro[] = {"", " /m+", " /m-"};
  auto pick = [](const char* const* table, int size, int index) {
    // Radix 2 gives " /rDec"; 0, a negative number or 7 gives nothing, so the assembler's own
    // default applies.
    return index > 0 && index < size ? table[index] : "";
  };
  text += pick(kRadix, 4, s.radix);
  text += pick(kWarning, 4, s.warningLevel);
  text += pick(kHex, 4, s.hexOutput);
  text += pick(kMacro, 3, s.macroExpansion);
  if (s.processor != "Default") text += " /p" + s.processor;
  text += " /t" + std::to_string(s.tabSize);
  text += " " + s.extraOptions;
  // The extra options stand last, so they are the first to be lost when the text is too long.
  return Cut(text, 255);
}

std::vector<std::string> CommandLineTokens(const AssemblerSettings& s) {
  const std::string text = BuildCommandLine(s);
  // A source name longer than the cut text would put substr past the end and make it throw; with
  // the smaller size the rest is simply empty.
  const size_t source = std::min(s.sourceFile.size(), text.size());
  std::vector<std::string> tokens = {text.substr(0, source)};
  for (std::string& token : platform::SplitCommandLine(text.substr(source))) tokens.push_back(std::move(token));
  return tokens;
}

std::vector<std::string> ProcessorChoices() {
  // Must stay the first entry, as ProcessorChoiceIndex returns 0 for it without looking at the
  // list.
  std::vector<std::string> choices = {"Default"};
  for (const ProcessorRow& row : ProcessorTable())
    if (row.Enabled) choices.push_back(row.Name);
  return choices;
}

// Only the typed text is upper-cased, so a choice containing lower-case letters would never match
// after entry 0.
int ProcessorChoiceIndex(const std::string& typed, const std::vector<std::string>& choices) {
  const std::string upper = UpperCase(Trim(typed));
  if (upper == "DEFAULT") return 0;
  for (size_t i = 1; i < choices.size(); ++i)
    if (choices[i] == upper) return static_cast<int>(i);
  return -1;
}

}  // namespace assembler
