// VORNEWIN: the assembler program. With a display, started without arguments
// it shows its options window, and with arguments its progress window.
// Without a display it never opens a window: it runs on its arguments, or
// without them on the choices kept in GANTY.INI, and prints its summary to
// standard error.
#include <csignal>
#include <ctime>
#include <iostream>
#include <string>
#include <vector>

#include "assembler/driver.h"
#include "assembler/list_file.h"
#include "assembler/progress.h"
#include "assembler/run_state.h"
#include "assembler/settings_file.h"
#include "assembler/source_reader.h"
#include "assembler/toolbox.h"
#include "assembler/window_library.h"
#include "platform/file_lookup.h"
#include "platform/heap.h"
#include "platform/message_box.h"
#include "platform/temporary_files.h"
#include "platform/window_library.h"

namespace {

void OnInterrupt(int) {
  assembler::InterruptedBySignal = 1;
  assembler::InterruptRequested = 1;
}

// The summary of a run without a window, and the exit code.
int Finish(int result) {
  std::cerr << assembler::ResultSummary(result);
  return (assembler::FailureFlag != 0 || result != 0) ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  platform::BackHeapWithLargePages();
  // Ctrl-C stops the run as the Cancel button does; any other end by a
  // signal takes the files this run had begun to write with it.
  std::signal(SIGINT, OnInterrupt);
  platform::RemoveTemporariesOnSignals({SIGTERM, SIGINT, SIGHUP});
  assembler::ProgramFolder = platform::ProgramDir().string();
  if (!assembler::ProgramFolder.empty() && assembler::ProgramFolder.back() != '/') assembler::ProgramFolder += '/';
  std::vector<std::string> tokens(argv + 1, argv + argc);
  assembler::ResetAssembler();
  // One clock dates the list, dump, symbolic-debug and object files of the run.
  assembler::SetAssemblyClock(std::time(nullptr));
  if (platform::HasDisplay()) {
    platform::SkipUnreachableSessionBus();
    // With arguments the run starts at once; the window library loads beside
    // it.
    assembler::BackgroundAssembly run;
    if (!tokens.empty()) run.Start(tokens);
    std::string error;
    if (auto* windows = platform::LoadWindowFunction<AssemblerWindowEntry>(kAssemblerWindowLibrary,
                                                                           kAssemblerWindowEntry, error)) {
      return windows(argc, argv, tokens, assembler::ProgramFolder, tokens.empty() ? nullptr : &run);
    }
    // The assembly goes on without its window rather than not at all.
    std::cerr << "VORNEWIN: no window (" << error << ")\n";
    if (!tokens.empty()) {
      run.SetPresenter({});
      return Finish(run.Result());
    }
  }
  if (tokens.empty()) {
    const assembler::AssemblerSettings settings =
        assembler::ReadAssemblerSettings(assembler::SettingsFilePath(assembler::ProgramFolder));
    if (settings.sourceFile.empty()) {
      assembler::ShowError("Must select file a name.");
      return 1;
    }
    tokens = assembler::CommandLineTokens(settings);
  }
  return Finish(assembler::AssembleCommandLine(tokens));
}
