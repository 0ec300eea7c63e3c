#include "assembler/driver.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>

#include "assembler/assembly_outputs.h"
#include "assembler/control_directives.h"
#include "assembler/directives.h"
#include "assembler/hex_writer.h"
#include "assembler/macros.h"
#include "assembler/messages.h"
#include "assembler/object_file.h"
#include "assembler/processor_table.h"
#include "assembler/progress.h"
#include "assembler/run_state.h"
#include "assembler/section_directives.h"
#include "assembler/source_reader.h"
#include "assembler/symbol_table.h"
#include "assembler/text_substitution.h"
#include "assembler/toolbox.h"
#include "platform/file_lookup.h"
#include "platform/output_file.h"
#include "platform/temporary_files.h"
#include "platform/text_file.h"

namespace assembler {

namespace {

constexpr int kMaxDefines = 5;

struct CommandLineDefine {
  std::string name;
  std::string value;
};
std::vector<CommandLineDefine> command_line_defines;
std::string command_line_processor;
// A fatal stop's error-file line, written once the error file is open. It
// names the file and line where the stop happened; a stop before the first
// line (the command line, the files) is reported at line 1 of the source.
struct FatalLine {
  int number = 101;
  std::string text;
  int fileNumber = 0;
  uint32_t lineNumber = 0;
};
std::vector<FatalLine> pending_fatal_lines;
int fatal_errors = 0;
std::string cod_file_name;

std::string FatalLineText(const FatalLine& f) {
  std::string name = SourceFilePath(f.fileNumber);
  if (name.empty()) name = FileNames.SourceName;
  return "Error[" + std::to_string(f.number) + "]   " + name + " " + std::to_string(std::max(f.lineNumber, 1u)) +
         " : " + f.text;
}

void AddFatalLine(int number, const std::string& argument) {
  ++fatal_errors;
  FatalLine f{number, MessageText(number) + " (" + argument + ")", CurrentFileNumber, CurrentLineNumber};
  if (ErrorFileIsOpen()) WriteErrorFileLine(FatalLineText(f));
  else pending_fatal_lines.push_back(f);
}

void ParameterError(const std::string& token) { FatalError("Error in parameter \"" + token + "\"."); }

std::string ValueAfter(const std::string& token) {
  std::string value = token.substr(2);
  if (!value.empty() && value[0] == '=') value = value.substr(1);
  return Trim(value);
}

// /C, /M, /Q: "", "+" or "-".
bool SwitchValue(const std::string& token, bool& on) {
  if (token.size() == 2) {
    on = true;
    return true;
  }
  if (token.size() == 3 && (token[2] == '+' || token[2] == '-')) {
    on = token[2] == '+';
    return true;
  }
  return false;
}

// /E, /L, /O, /X: a switch or a file name.
bool FileOption(const std::string& token, bool& on, std::string& name) {
  if (token.size() <= 3) {
    if (token.size() == 3 && token[2] != '+' && token[2] != '-') return false;
    on = token.size() == 2 || token[2] == '+';
    return true;
  }
  on = true;
  name = ValueAfter(token);
  return true;
}

void AddCommandLineDefine(const std::string& given) {
  if (static_cast<int>(command_line_defines.size()) >= kMaxDefines) {
    FatalStop = true;
    AddFatalLine(101, "more than 5 /D options");
    return;
  }
  std::string token = Options.CaseSensitive ? given : UpperOutsideQuotes(given, given.size());
  size_t eq = token.find('=');
  std::string name = Trim(token.substr(2, eq == std::string::npos ? std::string::npos : eq - 2));
  if (!IsValidSymbolName(name, 0) || (eq != std::string::npos && eq + 1 == token.size())) {
    ParameterError(given);
    return;
  }
  std::string value = eq == std::string::npos ? std::string() : token.substr(eq + 1);
  command_line_defines.push_back({Cut(name, 32), Cut(value, 200)});
  DefineTextSubstitution(Cut(name, 32), std::string(), Cut(value, 200), true);
}

void ApplyOption(const std::string& token) {
  if (token.size() < 2) {
    ParameterError(token);
    return;
  }
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(token[1])));
  bool on = false;
  std::string name;
  switch (letter) {
    case 'A': {
      int code = HexFormatKeyword(UpperCase(ValueAfter(token)));
      if (code == 0) return ParameterError(token);
      Options.HexFormat = code;
      Options.HexFormatGiven = true;
      FileNames.HexBaseName.clear();
      return;
    }
    case 'C':
      if (!SwitchValue(token, on)) return ParameterError(token);
      Options.CaseSensitive = on;
      return;
    case 'D':
      AddCommandLineDefine(token);
      return;
    case 'E':
      if (!FileOption(token, on, name)) return ParameterError(token);
      Options.ErrorFileOn = on;
      if (!name.empty()) FileNames.ErrorFileName = name;
      return;
    case 'L':
      if (!FileOption(token, on, name)) return ParameterError(token);
      Options.ListFileOn = on;
      if (!name.empty()) FileNames.ListFileName = name;
      return;
    case 'M':
      if (!SwitchValue(token, on)) return ParameterError(token);
      Options.MacroExpansion = on;
      Options.MacroExpansionGiven = true;
      return;
    case 'O':
      if (!FileOption(token, on, name)) return ParameterError(token);
      Options.ObjectMode = on;
      if (!name.empty()) FileNames.ObjectFileName = name;
      return;
    case 'P': {
      std::string processor = ValueAfter(token);
      if (SelectProcessor(processor) != 1) return ParameterError(token);
      Options.ProcessorGiven = true;
      command_line_processor = Cut(processor, 32);
      return;
    }
    case 'Q':
      if (!SwitchValue(token, on)) return ParameterError(token);
      Options.Quiet = on;
      return;
    case 'R': {
      std::string k = UpperCase(token.substr(2));
      if (k == "D" || k == "DEC" || k == "DECIMAL") Options.DefaultRadix = 0;
      else if (k == "H" || k == "HEX" || k == "HEXADECIMAL") Options.DefaultRadix = 1;
      else if (k == "O" || k == "OCT" || k == "OCTAL") Options.DefaultRadix = 2;
      else return ParameterError(token);
      Options.RadixGiven = true;
      return;
    }
    case 'T': {
      std::string v = ValueAfter(token);
      long n = 0;
      for (char c : v) {
        if (c < '0' || c > '9') break;
        n = n * 10 + (c - '0');
        if (n > 1000000) break;
      }
      if (n <= 0) return ParameterError(token);
      Options.TabSize = static_cast<int>(n);
      return;
    }
    case 'W': {
      std::string v = ValueAfter(token);
      if (v != "0" && v != "1" && v != "2") return ParameterError(token);
      Options.CommandLineWarningLevel = v[0] - '0';
      Options.WarningLevelGiven = true;
      return;
    }
    case 'X':
      if (!FileOption(token, on, name)) return ParameterError(token);
      Options.XrefFileOn = on;
      if (!name.empty()) FileNames.XrefFileName = name;
      return;
    default:
      ParameterError(token);
  }
}

// A token is an option when it begins with "/" and a letter and holds no
// other "/" before its first "=": an absolute path is the source file, while
// /e=/some/folder/x.err still names the error file.
bool IsOptionToken(const std::string& token) {
  if (token.empty() || token[0] != '/') return false;
  if (token.size() == 1) return true;
  if (!std::isalpha(static_cast<unsigned char>(token[1]))) return false;
  return token.substr(0, token.find('=')).find('/', 1) == std::string::npos;
}

void DeriveOutputNames() {
  SplitFileName(FileNames.SourceName, FileNames.SourceFolder, FileNames.SourceBaseName,
                FileNames.SourceExtension);
  if (!FileNames.SourceExtension.empty()) FileNames.DefaultExtension = FileNames.SourceExtension;
  std::string ext = UpperCase(FileNames.SourceExtension);
  if (ext == ".ERR" || ext == ".XRF" || ext == ".LST" || ext == ".HEX" || ext == ".O" || ext == ".HXH" ||
      ext == ".HXL" || ext == ".COD")
    FatalError("Illegal source file name \"" + FileNames.SourceName + "\".");
  std::string stem = FileNames.SourceFolder + FileNames.SourceBaseName;
  if (FileNames.ErrorFileName.empty() && Options.ErrorFileOn) FileNames.ErrorFileName = stem + ".ERR";
  if (FileNames.XrefFileName.empty() && Options.XrefFileOn) FileNames.XrefFileName = stem + ".XRF";
  if (FileNames.ListFileName.empty() && Options.ListFileOn) FileNames.ListFileName = stem + ".LST";
  if (FileNames.HexBaseName.empty() && Options.HexFormat != 0) FileNames.HexBaseName = stem;
  if (FileNames.ObjectFileName.empty() && Options.ObjectMode) FileNames.ObjectFileName = stem + ".O";
}

// Every output is written under a fresh name beside its own and renamed
// over it when whole (so a link planted at an output's name is replaced,
// never followed). Files made at the end of the run are tried now, so that a
// folder that takes no new file stops the run before the passes.
bool CanWriteBeside(const std::string& name) {
  platform::OutputFile probe;  // removed again when it goes
  return probe.Open(name);
}

// The temporary files that killed runs left beside this run's outputs go
// before the run writes its own.
void RemoveAbandonedTemporaries() {
  std::vector<std::filesystem::path> outputs;
  for (const std::string& name : {FileNames.ErrorFileName, FileNames.ListFileName, FileNames.XrefFileName,
                                  FileNames.ObjectFileName, cod_file_name}) {
    if (!name.empty()) outputs.emplace_back(name);
  }
  for (const std::string& name : HexFileNames(FileNames.HexBaseName, Options.HexFormat)) outputs.emplace_back(name);
  platform::RemoveStaleTemporaries(outputs);
}

// The object file is made at the end.
void CreateObjectFile() {
  if (!CanWriteBeside(FileNames.ObjectFileName)) {
    FatalError("Couldn't open object file \"" + FileNames.ObjectFileName + "\".");
    return;
  }
  TheObjectFile().Begin(FileNames.SourceName);
  TheObjectFile().SetTimeStamp(static_cast<uint32_t>(AssemblyTime()));
  if (SourceFileRecord* main = SourceFileByNumber(0)) main->DebugIndex = 0;
}

void OpenAssemblyFiles() {
  std::string folder, base, ext;
  SplitFileName(FileNames.SourceName, folder, base, ext);
  FileNames.DefaultExtension = ext.empty() ? ".ASM" : ext;
  if (folder.empty() && base.empty()) {
    FatalStop = true;
    return;
  }
  if (folder.empty()) folder = CurrentFolder();
  FileNames.SourceFolder = folder;
  FileNames.SourceBaseName = base;
  FileNames.SourceName = folder + base + FileNames.DefaultExtension;
  if (FileNames.HexBaseName.empty() && Options.HexFormat != 0) FileNames.HexBaseName = folder + base;

  std::string open_path = FileNames.SourceName;
  if (!FileExists(open_path)) {
    if (auto found = platform::FindFileNoCase(folder, base + FileNames.DefaultExtension)) open_path = found->string();
  }
  SourceFileRecord* rec = AddSourceFile(0, FileNames.SourceName);
  rec->OpenPath = open_path;

  cod_file_name = folder + base + ".COD";
  RemoveAbandonedTemporaries();
  if (FatalStop) {
    // The run will not assemble: write only the error file that records why,
    // and never a list or code file (for a source named like one of them,
    // that file is the source itself).
    cod_file_name.clear();
    if (!FileNames.ErrorFileName.empty() &&
        UpperCase(FileNames.ErrorFileName) != UpperCase(FileNames.SourceName))
      OpenErrorFile(FileNames.ErrorFileName);
    Options.ListFileOn = false;
    return;
  }
  if (!Options.ObjectMode) {
    if (!CanWriteBeside(cod_file_name)) FatalError("Couldn't open code file \"" + cod_file_name + "\".");
  }
  if (!FileNames.ErrorFileName.empty()) OpenErrorFile(FileNames.ErrorFileName);
  if (!FileNames.XrefFileName.empty()) SetCrossReferenceFileName(FileNames.XrefFileName);
  TheListFile().SetMainSourceName(FileNames.SourceName);
  if (!FileNames.ListFileName.empty()) {
    if (!TheListFile().Open(FileNames.ListFileName))
      FatalError("Couldn't open list file \"" + FileNames.ListFileName + "\".");
  } else {
    Options.ListFileOn = false;
  }
  if (!FatalStop && !FileNames.ObjectFileName.empty()) CreateObjectFile();
}

void ParseCommandLine(const std::vector<std::string>& tokens) {
  for (const std::string& token : tokens) {
    if (token.empty()) continue;
    if (UpperCase(token.substr(0, 4)) == "ENV:") continue;
    if (IsOptionToken(token)) ApplyOption(token);
    else FileNames.SourceName = token;
  }
  ListTabSize = Options.TabSize;
  if (!FileNames.SourceName.empty()) DeriveOutputNames();
  else FatalError("Parameter Error.  No source file specified.");
  OpenAssemblyFiles();
}

void ResetPass(bool pass2) {
  LocationCounter = 0;
  ResetMacrosForPass();
  EndOfSource = false;
  EndSeen = false;
  ErrorCount = 0;
  ResetDirectivesForPass();
  ResetReaderForPass();
  TheListFile().ResetPass(pass2, Options.ListFileOn && TheListFile().IsRealFile());
  WarningsReported = WarningsSuppressed = MessagesReported = MessagesSuppressed = 0;
  ReportLevel = Options.CommandLineWarningLevel;
  CurrentRadix = Options.DefaultRadix;
  TheMemoryMaps().ResetPass();
  ResetSectionsForPass();
  ResetOrgSectionNames();
  if (!RewindMainSource()) {
    // A pipe or a device is never read: it would be waited for, or never end.
    if (SourceReadProblem == platform::ReadProblem::kNotRegularFile) {
      const std::string text = "source file \"" + FileNames.SourceName + "\" is not a regular file";
      FatalError("The " + text + ".", 5, text);
    } else {
      FatalError("DOS Error: File not found.", 5, "source file \"" + FileNames.SourceName + "\"");
    }
    return;
  }
  if (pass2) {
    ResetLineCounts();
    ClearMacroTables();
    PurgeTransientSymbols();
    CoreKind = 0;
    if (Options.ProcessorGiven) SelectProcessor(command_line_processor);
    for (const CommandLineDefine& d : command_line_defines)
      DefineTextSubstitution(d.name, std::string(), d.value, true);
  } else if (!Options.ProcessorGiven) {
    CoreKind = 0;
  }
  if (!Options.MacroExpansionGiven) Options.MacroExpansion = true;
  if (!FatalStop) EnableAllReports();
}

void AssembleLines() {
  while (true) {
    BeginLineReports();
    const LogicalLine& line = NextLogicalLine();
    if (FatalStop || EndOfSource || EndSeen) {
      FlushLineReports();
      break;
    }
    ProcessLine(*line.listing, *line.statement);
    FlushLineReports();
    Progress().ProcessEvents();
    if (InterruptRequested) {
      // The user stopped the run: no box, the window or summary says so.
      FatalStop = true;
      AddFatalLine(101, "User Abort.");
    }
  }
}

void RunPass1() {
  if (FatalStop) return;
  Progress().SetOperation("Building symbol table...");
  InPass1 = true;
  ResetPass(false);
  if (FatalStop) return;
  AssembleLines();
  // The main source's lines read in pass 1 count in the lines assembled,
  // also when END stopped the reading before the file's end.
  if (SourceFileRecord* main = SourceFileByNumber(0)) main->LineTotal = main->LineCount;
}

void RunPass2() {
  if (FatalStop) return;
  Progress().SetOperation("Assembling...");
  InPass1 = false;
  ResetPass(true);
  if (FatalStop) return;
  TheListFile().NewListPage(0);
  AssembleLines();
  if (FatalStop) return;
  if (!EndSeen) {
    CloseOpenIfLevels();
    if (RecordingMacro) ReportAsmError(29, "ENDM");
    ReportAsmError(29, "END");
  }
}

void WritePendingFatalLines() {
  if (!ErrorFileIsOpen() && !FileNames.ErrorFileName.empty()) {
    std::string upper = UpperCase(FileNames.ErrorFileName);
    if (upper != "CON" && upper != "CON:") OpenErrorFile(FileNames.ErrorFileName);
  }
  for (const FatalLine& line : pending_fatal_lines) WriteErrorFileLine(FatalLineText(line));
  pending_fatal_lines.clear();
}

CodFileInfo BuildCodInfo() {
  CodFileInfo info;
  std::string name = FileNames.SourceName;
  if (name.size() > 63) {
    size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name = name.substr(slash + 1);
  }
  info.sourceName = Cut(name, 63);
  info.processorName = ProcessorModelName;
  ForEachSymbol([&](const std::string& n, int kind, int32_t value) {
    if (kind == kMacroName || kind == kDefinePlain || kind == kDefineWithParams) return;
    info.symbols.push_back({n, kind, value});
  });
  for (int i = 0; i < SourceFileCount(); ++i) info.sourceFiles.push_back(SourceFileName(i));
  info.listLines = TheListFile().TakeListLineEntries();
  return info;
}

ReportCounts PassReportCounts() {
  return {ErrorCount, WarningsReported, WarningsSuppressed, MessagesReported, MessagesSuppressed};
}

void DeleteFile(const std::string& name) {
  std::error_code ec;
  if (!name.empty()) std::filesystem::remove(name, ec);
}

// A list file that could not be written whole fails the run, like one that
// could not be created.
void CloseListFile() {
  if (TheListFile().Close()) return;
  FatalError("Couldn't write list file \"" + FileNames.ListFileName + "\" (" + TheListFile().WriteFailure() + ").");
}

// The error file is where failures are told, so its own failure is told on
// the screen (standard error without a display) and in the exit code.
bool CloseCheckedErrorFile() {
  if (CloseErrorFile()) return true;
  ShowError("Couldn't write error file \"" + FileNames.ErrorFileName + "\" (" + ErrorFileFailure() + ").");
  FatalStop = true;
  FailureFlag = 1;
  ++fatal_errors;
  return false;
}

// The object file; false when it cannot be written.
bool WriteObjectFile() {
  CloseCurrentSection();
  return platform::WriteWholeFile(FileNames.ObjectFileName, TheObjectFile().Finish());
}

void BuildOutputFiles() {
  if (FatalStop) {
    FailureFlag = 1;
    DeleteFile(cod_file_name);
    // Ctrl-C ends the run as the other termination signals do: no list file
    // cut short where the run stopped. (The error file says why it ended.)
    if (InterruptedBySignal) TheListFile().Discard();
    else CloseListFile();
    WritePendingFatalLines();
    CloseCheckedErrorFile();
    if (Options.ObjectMode) DeleteFile(FileNames.ObjectFileName);
    return;
  }
  if (CoreKind == 0) ReportAsmError(31);
  Progress().SetOperation("Building files...");
  std::vector<AsmReport> reports;
  TheCodeImage().FinishCodeImage(reports);
  ReportAll(reports);
  WriteCrossReferenceFile();
  PurgeMacroLocalSymbols();
  if (Options.ListFileOn) {
    ListFile& list = TheListFile();
    list.SetSourceListing(true);
    list.SetColumnWidth(132);
    ListSymbolTable();
    if (!Options.ObjectMode && MemoryMapListingOn) list.WriteMemoryMap(TheCodeImage(), CoreKind, MaxRom);
    list.WriteSummary(PassReportCounts());
    CloseListFile();
  }
  // An object-file run leaves no symbolic-debug file, nor does a run stopped
  // by a file it could not write.
  if (Options.ObjectMode || FatalStop) DeleteFile(cod_file_name);
  else if (!TheCodeImage().WriteCodFile(cod_file_name, BuildCodInfo()))
    FatalError("Couldn't open code file \"" + cod_file_name + "\".", 5, "code file \"" + cod_file_name + "\"");
  ClearMacroTables();
  if (Options.ObjectMode && !FatalStop && !WriteObjectFile())
    FatalError("Couldn't open object file \"" + FileNames.ObjectFileName + "\".", 5,
               "object file \"" + FileNames.ObjectFileName + "\"");
  // A run whose error file cannot be written writes no HEX file (the failure
  // is told when the error file is closed).
  if (!ErrorFileWrittenSoFar()) FatalStop = true;
  if (ErrorCount > 0 || FatalStop) {
    FailureFlag = 1;
  } else {
    InPass1 = true;
    if (Options.HexFormat != 0 && !Options.ObjectMode) {
      HexWriteOptions hex;
      hex.sourceName = FileNames.SourceName;
      if (!WriteHexFile(TheCodeImage(), Options.HexFormat, FileNames.HexBaseName, hex)) {
        FailureFlag = 1;
        FatalError("Couldn't open hex file \"" + FileNames.HexBaseName + HexExtension(Options.HexFormat) + "\".",
                   5, "hex file \"" + FileNames.HexBaseName + "\"");
      }
    }
  }
  WritePendingFatalLines();
  CloseCheckedErrorFile();
  if (FailureFlag == 1 && Options.ObjectMode) DeleteFile(FileNames.ObjectFileName);
}

}  // namespace

std::string CommandLineProcessorName() { return command_line_processor; }

void FatalError(const std::string& text, int errorNumber, const std::string& argument) {
  ShowError(text);
  FatalStop = true;
  AddFatalLine(errorNumber + 100, argument.empty() ? text : argument);
}

int AssembleCommandLine(const std::vector<std::string>& tokens) {
  try {
    ParseCommandLine(tokens);
    RunPass1();
    RunPass2();
  } catch (const std::exception& e) {
    // An internal failure ends the run like any other fatal stop.
    FatalError(std::string("Internal failure: ") + e.what());
  }
  ForgetSourceTexts();
  try {
    BuildOutputFiles();
  } catch (const std::exception& e) {
    FatalError(std::string("Internal failure: ") + e.what());
    FailureFlag = 1;
    WritePendingFatalLines();
    CloseCheckedErrorFile();
  }
  RunCounts counts;
  static_cast<ReportCounts&>(counts) = PassReportCounts();
  counts.errors += fatal_errors;
  counts.lines = TotalLines();
  Progress().SetCounts(counts);
  if (FatalStop) ErrorCount = ~ErrorCount;
  return ErrorCount;
}

std::string VersionNumberText() { return "03.10"; }

std::string ResultSummary(int result) {
  std::string text = result < 0 ? (InterruptRequested ? "User Abort." : "Assembler Error.")
                     : result > 0 ? "Errors Found."
                                  : "Assembly Successful.";
  text += "\nErrors: " + std::to_string((result < 0 ? ~result : result) + fatal_errors) +
          "\nWarnings: " + std::to_string(WarningsReported) + " reported, " +
          std::to_string(WarningsSuppressed) + " suppressed\nMessages: " + std::to_string(MessagesReported) +
          " reported, " + std::to_string(MessagesSuppressed) + " suppressed\nLines Assembled: " +
          std::to_string(TotalLines()) + "\n";
  return text;
}

void ResetAssembler() {
  ResetAssemblerState();
  ResetMessages();
  ClearSymbolTable();
  ClearMacroTables();
  ResetMacrosForPass();
  ResetToolbox();
  ResetOutputs();
  TheObjectFile().Reset();
  ResetReaderForPass();
  ForgetSourceTexts();
  ResetDirectivesForPass();
  ResetDirectivesForRun();
  SourceReadProblem = platform::ReadProblem::kNone;
  command_line_defines.clear();
  command_line_processor.clear();
  pending_fatal_lines.clear();
  fatal_errors = 0;
  cod_file_name.clear();
}

}  // namespace assembler
