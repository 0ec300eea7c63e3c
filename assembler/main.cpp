// VORNEWIN: the assembler program. Runs headless: the options window is not
// shown; without arguments the usage goes to standard error.
#include <csignal>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "assembler/driver.h"
#include "assembler/list_file.h"
#include "assembler/run_state.h"
#include "assembler/source_reader.h"
#include "platform/file_lookup.h"

namespace {

void OnInterrupt(int) { assembler::InterruptRequested = 1; }

void PrintUsage() {
  std::cerr << "VORNE v" << assembler::VersionNumberText() << "\n"
            << "Usage: VORNEWIN [options] sourcefile\n"
               "  /a<format>   HEX format: INHX8M, INHX8S, INHX16, INHX32, S1, ASCII\n"
               "  /c+ /c-      case sensitivity on or off\n"
               "  /d<name>[=<value>]  define a text substitution (at most 5)\n"
               "  /e[+|-|<file>]  error file\n"
               "  /l[+|-|<file>]  list file\n"
               "  /x[+|-|<file>]  cross-reference file\n"
               "  /m+ /m-      macro expansion in the list file\n"
               "  /p<processor>   processor\n"
               "  /q           quiet\n"
               "  /r<radix>    default radix: DEC, HEX, OCT\n"
               "  /t<size>     list file tab size\n"
               "  /w<level>    warning level 0, 1 or 2\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    PrintUsage();
    return 2;
  }
  std::signal(SIGINT, OnInterrupt);
  assembler::ProgramFolder = platform::ProgramDir().string();
  if (!assembler::ProgramFolder.empty() && assembler::ProgramFolder.back() != '/') assembler::ProgramFolder += '/';
  std::vector<std::string> tokens(argv + 1, argv + argc);
  assembler::ResetAssembler();
  // One clock dates the list, dump and symbolic-debug files of the run.
  assembler::SetAssemblyClock(std::time(nullptr));
  int result = assembler::AssembleCommandLine(tokens);
  std::cout << assembler::ResultSummary(result);
  return (assembler::FailureFlag != 0 || result != 0) ? 1 : 0;
}
