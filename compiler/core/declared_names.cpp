/*
 * Checks a newly declared name against the compiler's work variables and against labels and macros
 * already found, and builds the texts of the faults and warnings. A SYSTEM declaration under a
 * work variable's name is shared with the compiler instead of refused, and its warning goes into a
 * queue. Pass 3 fills that queue, and the entries are reported once the same file and statement
 * line are passed over again. The checks read ahead with GetToken and put the scan position back
 * when the declaration is not theirs to take.
 */
#include "compiler/core/declared_names.h"

#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/request_origins.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/variable_table.h"
#include "compiler/library/library_text.h"

namespace {

// The name is `stem` followed by a number, and by "H" where `high` allows.
bool IsNumbered(std::string_view name, std::string_view stem, bool high) {
  if (name.size() <= stem.size() || name.compare(0, stem.size(), stem) != 0) return false;
  std::string_view number = name.substr(stem.size());
  // PP12H leaves "12" once the H is dropped. The size test keeps a bare "H" in place, so PPH fails
  // the digit test below.
  if (high && number.size() > 1 && number.back() == 'H') number.remove_suffix(1);
  for (const char c : number) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
  }
  return !number.empty();
}

// Reads ahead, leaving the scan where it was: the declaration at the scan
// position is a BYTE, WORD or LONG declared SYSTEM ("AS WORD SYSTEM",
// "VAR BYTE SYSTEM", or SYSTEM alone after the name, a byte).
bool DeclaredSystem() {
  const int saved = ScanPosition;
  const std::string token = Token;
  GetToken();
  if (Token == "AS" || Token == "VAR") {
    GetToken();
    if (Token == "BYTE" || Token == "WORD" || Token == "LONG") GetToken();
  }
  const bool system = Token == "SYSTEM";
  ScanPosition = saved;
  Token = token;
  return system;
}

// Two lines are kept because a statement may span several: statement_line finds the entry again,
// line is where the warning is shown.
struct DeclarationWarning {
  std::string file;
  int statement_line = 0;  // the statement's first line, as pass 4 passes it
  int line = 0;            // the line of the name
  std::string text;
};
std::vector<DeclarationWarning> g_warnings;

}  // namespace

bool IsCompilerWorkName(const std::string& name) {
  return IsWorkVariableName(name) || IsNumbered(name, "PP", true) || IsNumbered(name, "SPP", false) ||
         IsNumbered(name, "TWV_VAR", true);
}

bool RefusedWorkVariableName(const std::string& name) { return IsCompilerWorkName(name) && !DeclaredSystem(); }

std::string WorkVariableNameFault(const std::string& name) {
  return "The name " + name + " is a work variable of the compiler and its library routines: give it another name";
}

void NoteSharedWorkVariable(const std::string& name) {
  // Other passes return here, so a declaration read in more than one pass is queued by pass 3
  // alone.
  if (PassNumber != 3) return;
  // With line pieces present the source line comes from the scan position, so the scan must still
  // stand in the declaration when this is called.
  const int line = ScanState.LinePieces.empty() ? CurrentLineNumber : SourceLineAt(ScanPosition);
  g_warnings.push_back({CurrentFileName, CurrentLineNumber, line,
                        "The SYSTEM variable " + name +
                            " is the work variable of that name of the compiler and its library routines, which "
                            "change it"});
}

bool AdoptDeclaredWorkVariable(const std::string& name) {
  if (!IsCompilerWorkName(name)) return false;
  VariableEntry* entry = nullptr;
  for (int i = 0; i < VariableCount && entry == nullptr; ++i) {
    if (VariableTable[static_cast<std::size_t>(i)].SourceName == name) entry = &VariableTable[static_cast<std::size_t>(i)];
  }
  // Only an entry the compiler made itself can be adopted; one marked ProgramOwn already belongs
  // to a declaration of the program.
  if (entry == nullptr || entry->Class != VariableClass::System || entry->ProgramOwn) return false;
  const int saved = ScanPosition;
  GetToken();
  std::string type = "BYTE";
  if (Token == "AS") {
    GetToken();
    type = Token;
    GetToken();
  }
  // A WORD needs a work variable for its high byte: PP3 qualifies because PP3H is also a work
  // name. LONG is not adopted.
  const bool word = type == "WORD" && IsCompilerWorkName(name + "H");
  if (Token != "SYSTEM" || (type != "BYTE" && !word)) {
    ScanPosition = saved;
    return false;
  }
  // The entry was there before this declaration, so its type is changed in place and the high byte
  // is declared under its own name.
  if (word) {
    entry->Type = OperandType::Word;
    DeclareSystemVariable(name + "H");
  }
  NoteSharedWorkVariable(name);
  return true;
}

// Matching entries are reported and dropped, the others kept, so passing the statement again
// repeats nothing. CurrentLineNumber is moved to the line of the name for each warning and then
// put back.
void WarnAtDeclarationLine() {
  const std::string file = CurrentFileName;
  const int line = CurrentLineNumber;
  std::vector<DeclarationWarning> others;
  for (DeclarationWarning& w : g_warnings) {
    if (w.file != file || w.statement_line != line) {
      others.push_back(std::move(w));
      continue;
    }
    CurrentLineNumber = w.line;
    ReportWarning(1, w.text);
  }
  CurrentLineNumber = line;
  g_warnings = std::move(others);
}

void ClearDeclarationWarnings() { g_warnings.clear(); }

std::string SignedConstantAdvice(int position) {
  int at = position;
  while (at < LineLength && IsWhite(LineChar(at))) ++at;
  if (at >= LineLength || (LineChar(at) != '-' && LineChar(at) != '~')) return {};
  int end = StatementEndFrom(at);
  while (end > at && IsWhite(LineChar(end - 1))) --end;
  // NO_LIST after the value is the declaration's, not the value's.
  const std::string option = " NO_LIST";
  // The strict comparison leaves at least one character of the value, so "-6 NO_LIST" is cut to
  // "-6" and value[0] below exists.
  if (end - at > static_cast<int>(option.size()) &&
      LineText.compare(static_cast<std::size_t>(end) - option.size(), option.size(), option) == 0) {
    end -= static_cast<int>(option.size());
    while (end > at && IsWhite(LineChar(end - 1))) --end;
  }
  // The bounds were found in LineText but the text is copied from LineOriginal, so both must agree
  // position for position.
  const std::string value = LineOriginal.substr(static_cast<std::size_t>(at), static_cast<std::size_t>(end - at));
  std::string forms = "(" + value + ")";
  // "-6" gives "(-6) or 0 - 6"; "~5" gives only "(~5)", as a subtraction cannot replace it.
  if (value[0] == '-') {
    std::size_t rest = 1;
    while (rest < value.size() && (value[rest] == ' ' || value[rest] == '\t')) ++rest;
    forms += " or 0 - " + value.substr(rest);
  }
  return ": a constant's value starts with a digit or '(', so write " + forms;
}

// The name is taken by value because the prefixing of one-letter names changes it. The first entry
// of that name decides.
bool IsDeclaredByTheProgram(std::string name) {
  PrefixSingleLetterName(name);
  for (int i = 0; i < VariableCount; ++i) {
    const VariableEntry& e = VariableTable[static_cast<std::size_t>(i)];
    if (e.SourceName != name) continue;
    if (e.Class == VariableClass::System) return e.ProgramOwn;
    return e.Class != VariableClass::Register;
  }
  return false;
}

std::string EarlierNameFault(const std::string& written) {
  if (PassNumber != 3 || !DeclaredBefore(written)) return {};
  // The label is looked for first, so a name that is both label and macro gets the label's text.
  if (FindLabel(0, written) == 1) return "Duplicate LABEL and VARIABLE name found '" + written + "' ";
  if (FindMacro(0, written)) return "Duplicate MACRO and VARIABLE name found '" + written + "' ";
  return {};
}
