// #ENABLE: a program that calls run-time routines from its own assembler
// asks for them by name, as if a statement had used them.
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"

namespace {

void EnableRoutine(const std::string& word) {
  // A word that names no routine is accepted without a message.
  if (uint8_t* flag = FindRequestFlag(word)) *flag = 1;
  if (word == "COS" || word == "SIN") {
    DeclareSystemVariable("PP0");
    if (DeviceInfo.Core == 12) DeclareSystemVariable("PP0H");
  }
  static const char* const kMsspWords[] = {"HBUSOUT", "HBUSOUTB", "HBUSIN",
                                           "HBUSINB", "HBSTART",  "HBRESTART"};
  for (const char* mssp : kMsspWords) {
    if (word == mssp) LibraryRequestFlags.MsspStartup = 1;
  }
  // Routines that name work variables the statements using them declare:
  // asked for by name, they get them too (the assembler would not find
  // them otherwise).
  struct WorkOfRoutine {
    const char* word;
    bool (*applies)();
    std::vector<const char*> names;
  };
  static const std::vector<WorkOfRoutine> kWork = {
      {"MULTIPLY8", [] { return DeviceInfo.Core == 14; }, {"PP1", "PP2", "PP3", "PP6H"}},
      {"CSTR", [] { return DeviceInfo.Core != 12 && DeviceInfo.FlashCapable != 0; }, {"CSTR@CT", "GEN4", "GEN4H"}},
      {"GLCD_CURSOR", [] { return DeviceInfo.Core == 14; },
       {"BPF", "BPFH", "GPR", "GEN", "PP0", "PP6", "PP6H", "GLCD_XPOS"}},
  };
  for (const WorkOfRoutine& work : kWork) {
    if (word != work.word || !work.applies()) continue;
    for (const char* name : work.names) DeclareSystemVariable(name);
  }
}

}  // namespace

void CompileEnable() {
  for (;;) {
    GetToken();
    EnableRoutine(Token);
    const int c = SkipSpaces();
    ++ScanPosition;
    if (c == ',' && ScanPosition < LineLength) continue;
    if (c != ',' && !IsEndOfStatement(c) && ScanPosition <= LineLength) {
      ReportError(ErrorKind::CommaMissing);
      return;
    }
    break;
  }
  --ScanPosition;
}
