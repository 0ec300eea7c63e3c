#include "compiler/core/assembler_run.h"

#include <cctype>
#include <filesystem>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/scanner.h"
#include "platform/file_lookup.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "platform/text_file.h"

namespace fs = std::filesystem;

std::vector<std::string> ReportMemo;
uint8_t ReportVisible = 0;

std::string ErrorFilePath() {
  return platform::WithExtension(CompilerFiles.AsmPath, ".ERR").string();
}

std::string ListFilePath() {
  return platform::WithExtension(CompilerFiles.HexPath, ".LST").string();
}

std::vector<std::string> AssemblerArguments() {
  std::vector<std::string> args = {DeviceInfo.Core == 18 ? "/aINHX32" : "/aINHX8M",
                                   "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q"};
  args.push_back(CompilerFiles.AsmPath);
  return args;
}

int RunAssembler() {
  const auto program = platform::FindFileNoCase(CompilerFiles.IncFolder, "VORNEWIN");
  if (!program || !fs::is_regular_file(*program)) {
    platform::ShowMessage("TARNWICK VANE",
                          "Unable to Find VORNEWIN.EXE\nMake sure it's in the INC folder");
    return 0;
  }
  const platform::ProcessResult result = platform::RunAndWait(*program, AssemblerArguments());
  if (!result.started) {
    platform::ShowMessage("TARNWICK VANE", "Unable to Run VORNE\nMake sure it's in the INC folder");
    return 0;
  }
  // An assembler that crashed or failed is no clean assembly, whatever files
  // it left behind.
  return result.Succeeded() ? 1 : 0;
}

int ReadAssemblerErrors() {
  loadfile.clear();
  auto lines = platform::ReadTextLines(ErrorFilePath());
  if (!lines) return 1;
  loadfile = std::move(*lines);
  int errors = 0;
  for (const std::string& line : loadfile) {
    if (!line.empty() && line[0] == 'E') ++errors;
  }
  return errors > 0 ? 2 : 0;
}

int ReadListingFile() {
  auto lines = platform::ReadTextLines(ListFilePath());
  if (!lines) {
    CodeSize = 0;
    return 0;
  }
  const char* key = DeviceInfo.Core == 18 ? "MEMORY BYTES USED" : "MEMORY WORDS USED";
  for (const std::string& raw : *lines) {
    std::string line = raw.substr(0, 199);
    for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (line.find(key) == std::string::npos) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    LineText = line;
    LineOriginal = line;
    LineLength = static_cast<int>(line.size());
    ScanPosition = static_cast<int>(colon) + 2;
    GetToken();
    CodeSize = static_cast<uint32_t>(ParseNumber(Token));
  }
  return 1;
}

bool ReadCodeSize() {
  ReadListingFile();
  if (DeviceInfo.Core == 18) CodeSize -= static_cast<uint32_t>(2 * EepromDataTable.Count);
  return true;
}

int FillReport() {
  if (Cancelled == 1) return 0;
  loadfile.clear();
  if (AssemblerFailed == 1) {
    ReadAssemblerErrors();
    ReportMemo.push_back("ASSEMBLER ERRORS");
    for (std::size_t i = 1; i < loadfile.size(); ++i) ReportMemo.push_back(loadfile[i]);
    platform::WriteTextLines(CompilerFiles.ReportFilePath, ReportMemo);
    ReportVisible = 1;
    loadfile.clear();
    return 0;
  }
  if (auto lines = platform::ReadTextLines(CompilerFiles.ReportFilePath)) {
    for (std::size_t i = 1; i < lines->size(); ++i) ReportMemo.push_back((*lines)[i]);
    loadfile.clear();
    return 1;
  }
  loadfile.clear();
  return 0;
}
