#pragma once
// The options window's choices as the settings file GANTY.INI keeps them,
// and the command line that the Assemble button builds from them.
#include <filesystem>
#include <string>
#include <vector>

namespace assembler {

struct AssemblerSettings {
  std::string sourceFile;
  int radix = 0;           // Default, Hexadecimal, Decimal, Octal
  int warningLevel = 0;    // Default, All Messages, Warnings and Errors, Errors Only
  int hexOutput = 0;       // Default, INHX8M, INHX8S, INHX32
  bool errorFile = true;
  bool listFile = true;
  bool xrefFile = false;
  bool objectFile = false;
  bool caseSensitive = true;
  int macroExpansion = 0;  // Default, On, Off
  std::string processor = "Default";
  int tabSize = 8;         // 1 to 20
  std::string extraOptions;
  int top = -1;            // -1: centred on the screen
  int left = -1;
};

// "GANTY.INI" in the assembler program's folder.
std::filesystem::path SettingsFilePath(const std::string& programFolder);
// A missing file, key or number gives the defaults above.
AssemblerSettings ReadAssemblerSettings(const std::filesystem::path& path);
bool WriteAssemblerSettings(const std::filesystem::path& path, const AssemblerSettings& settings);

// The source name followed by the options the choices stand for, cut to
// 255 characters.
std::string BuildCommandLine(const AssemblerSettings& settings);
// The same as the driver's tokens: the source name whole (it may hold
// blanks), then the options split at blanks (double quotes group).
std::vector<std::string> CommandLineTokens(const AssemblerSettings& settings);

// The processor box: "Default", then every model the window offers.
std::vector<std::string> ProcessorChoices();
// The entry that typed text stands for (any case; "DEFAULT" is entry 0);
// -1 when no entry matches.
int ProcessorChoiceIndex(const std::string& typed, const std::vector<std::string>& choices);

}  // namespace assembler
