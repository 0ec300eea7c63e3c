#include "compiler/core/assembler_names.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/request_origins.h"
#include "compiler/library/library_writer.h"
#include "platform/file_lookup.h"
#include "platform/text_file.h"

namespace {

// The assembler's directives and the mnemonics of every core it knows: a
// program name spelled like one of them would be read as the directive or
// the instruction.
constexpr std::string_view kAssemblerWords[] = {
    "ACCESS_OVR", "BANKISEL", "BANKSEL", "BCDIRECT", "CBLOCK", "CODE", "CODE_PACK", "CONSTANT", "DA",
    "DATA", "DB", "DE", "DT", "DW", "ELSE", "END", "ENDC", "ENDIF", "ENDM", "ENDW", "EQU", "ERROR",
    "ERRORLEVEL", "EXITM", "EXPAND", "EXTERN", "FILL", "GLOBAL", "IDATA", "IDATA_ACS", "IF", "IFDEF",
    "IFNDEF", "INCLUDE", "LIST", "LOCAL", "MACRO", "MESSG", "NOEXPAND", "NOLIST", "ORG", "PAGE",
    "PAGESEL", "PAGESELW", "PROCESSOR", "RADIX", "RES", "SET", "SPAC", "SPACE", "STITLE", "SUBTITL",
    "SUBTITLE", "TITLE", "UDATA", "UDATA_ACS", "UDATA_OVR", "UDATA_SHR", "VARIABLE", "WHILE",
    "__BADRAM", "__BADROM", "__CONFIG", "__FUSES", "__IDLOCS", "__MAXRAM", "__MAXROM",
    // instructions
    "ADDLW", "ADDWF", "ADDWFC", "ANDLW", "ANDWF", "BC", "BCF", "BN", "BNC", "BNN", "BNOV", "BNZ",
    "BOV", "BRA", "BSF", "BTFSC", "BTFSS", "BTG", "BZ", "CALL", "CLRF", "CLRW", "CLRWDT", "COMF",
    "CPFSEQ", "CPFSGT", "CPFSLT", "DAW", "DCFSNZ", "DECF", "DECFSZ", "GOTO", "HALT", "INCF", "INCFSZ",
    "INFSNZ", "IORLW", "IORWF", "LCALL", "LFSR", "MOVF", "MOVFF", "MOVFP", "MOVLB", "MOVLR", "MOVLW",
    "MOVPF", "MOVWF", "MULLW", "MULWF", "NEGF", "NEGW", "NOP", "OPTION", "POP", "PUSH", "RCALL",
    "RESET", "RETFIE", "RETLW", "RETURN", "RLCF", "RLF", "RLNCF", "RRCF", "RRF", "RRNCF",
    "SCNEND_LFSR", "SCNSTART_LFSR", "SETF", "SLEEP", "SUBFWB", "SUBLW", "SUBWF", "SUBWFB", "SWAPF",
    "TABLRD", "TABLWT", "TBLRD", "TBLWT", "TLRD", "TLWT", "TRAP", "TRET", "TRIS", "TSTFSZ", "XORLW",
    "XORWF",
    // special mnemonics
    "ADDCF", "ADDDCF", "B", "BDC", "BNDC", "CLRC", "CLRDC", "CLRZ", "LGOTO", "MOVFW", "SETC", "SETDC",
    "SETLAT", "SETZ", "SKPC", "SKPDC", "SKPNC", "SKPNDC", "SKPNZ", "SKPZ", "SUBCF", "SUBDCF", "TSTF"};

// The operators of its expressions, which it reads as such wherever a name
// could stand.
constexpr std::string_view kAssemblerOperators[] = {
    "BANK", "HIGH", "LOW", "UPPER", "SCNEND_HIGH", "SCNEND_LOW", "SCNEND_UPPER", "SCNSTART_HIGH", "SCNSTART_LOW",
    "SCNSTART_UPPER", "SCNSZ_HIGH", "SCNSZ_LOW", "SCNSZ_UPPER"};

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsPlainWordStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool IsPlainWordChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The word a line of assembler text defines: the first word of a line that
// starts in its first column (a label, a macro's name, an equate's name),
// when it is a plain word a program could also use.
std::string DefinedWord(std::string_view line) {
  if (line.empty() || !IsPlainWordStart(line[0])) return {};
  std::size_t end = 1;
  while (end < line.size() && IsPlainWordChar(line[end])) ++end;
  if (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '=') return {};
  return Upper(std::string(line.substr(0, end)));
}

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// The name an equate of the device include file defines: the first word of
// "NAME EQU value" (blanks before the name allowed, EQU in any case).
std::string EquateName(std::string_view line) {
  std::size_t p = 0;
  while (p < line.size() && IsBlank(line[p])) ++p;
  if (p == line.size() || !IsPlainWordStart(line[p])) return {};
  std::size_t end = p + 1;
  while (end < line.size() && IsPlainWordChar(line[end])) ++end;
  std::size_t q = end;
  while (q < line.size() && IsBlank(line[q])) ++q;
  if (q == end || line.size() - q < 3 || Upper(std::string(line.substr(q, 3))) != "EQU") return {};
  if (q + 3 < line.size() && IsPlainWordChar(line[q + 3])) return {};
  return Upper(std::string(line.substr(p, end - p)));
}

// A name the program defines in the assembler source (an EQU or #DEFINE
// line of its own).
bool IsProgramName(const VariableEntry& e) {
  return e.Class == VariableClass::User || e.Class == VariableClass::Array || e.Class == VariableClass::Fixed ||
         e.Class == VariableClass::FixedArray || e.Class == VariableClass::Alias || e.Class == VariableClass::Constant;
}

// The program's variable, constant, label and macro names, upper case.
std::set<std::string> ProgramNames() {
  std::set<std::string> names;
  for (int i = 0; i < VariableCount; ++i) {
    if (IsProgramName(VariableTable[i])) names.insert(Upper(VariableTable[i].SourceName));
  }
  for (const NameSlots* table : {&LabelTable, &MacroTable}) {
    for (const std::string& name : *table) {
      if (name.empty()) break;
      names.insert(Upper(name));
    }
  }
  return names;
}

}  // namespace

std::set<std::string> AssemblerLevelNames(const std::vector<std::string>& library_records) {
  const std::set<std::string> program = ProgramNames();
  std::set<std::string> names;
  const auto add = [&](std::string&& name) {
    if (!name.empty() && program.count(name) != 0) names.insert(std::move(name));
  };
  for (std::string_view word : kAssemblerWords) add(std::string(word));
  for (std::string_view word : kAssemblerOperators) add(std::string(word));
  for (const std::string& record : library_records) {
    std::size_t start = 0;
    while (start <= record.size()) {
      std::size_t end = record.find('\r', start);
      if (end == std::string::npos) end = record.size();
      add(DefinedWord(std::string_view(record).substr(start, end - start)));
      start = end + 1;
    }
  }
  // The device include file's register, bit and fuse names.
  const std::string include = DeviceIncludeFileName(DeviceInfo.DeviceName);
  if (const auto path = platform::FindFileNoCase(CompilerFiles.IncFolder, include)) {
    platform::ForEachTextLine(*path, [&add](std::string_view line) { add(EquateName(line)); });
  }
  return names;
}

bool IsAssemblerWord(std::string_view word) {
  if (word.empty() || word.size() > 16) return false;
  std::string upper(word);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::find(std::begin(kAssemblerWords), std::end(kAssemblerWords), upper) != std::end(kAssemblerWords);
}

bool IsAssemblerName(std::string_view word) {
  if (IsAssemblerWord(word)) return true;
  std::string upper(word);
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return std::find(std::begin(kAssemblerOperators), std::end(kAssemblerOperators), upper) !=
         std::end(kAssemblerOperators);
}

void CheckProgramNamesAgainst(const std::set<std::string>& assembler_names) {
  auto clash = [&](const std::string& asm_name) { return assembler_names.count(Upper(asm_name)) != 0; };
  std::string name;
  for (int i = 0; i < VariableCount && name.empty(); ++i) {
    const VariableEntry& e = VariableTable[i];
    if (IsProgramName(e) && clash(e.SourceName)) name = e.SourceName;
  }
  // A macro of such a name would be defined over the name the assembler
  // knows (its head then reads as something else).
  for (const NameSlots* table : {&LabelTable, &MacroTable}) {
    for (const std::string& defined : *table) {
      if (defined.empty() || !name.empty()) break;
      if (clash(defined)) name = defined;
    }
  }
  if (name.empty()) return;
  ReportErrorAtDeclaration(name, "The name " + name +
                                     " is a word of the assembler, the device include file or the library: give it "
                                     "another name");
}
