// TW_Vane: compiles one BASIC source per run. With a display the main and
// report windows show the progress and the outcome; without one the same
// driver runs and what the windows would show is printed.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "compiler/core/assembler_run.h"
#include "compiler/core/compiler_front.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/compiler_window.h"
#include "compiler/core/driver.h"
#include "platform/file_lookup.h"
#include "platform/heap.h"
#include "platform/message_box.h"
#include "platform/temporary_files.h"
#include "platform/window_library.h"

namespace {

// What the windows would have shown, printed; the exit code.
int PrintOutcome(const ActivationResult& result) {
  if (CompilerFiles.SourcePath.empty()) {
    std::printf("TARNWICK VANE: no source file given\n");
    return 1;
  }
  if (Cancelled == 1) {
    std::printf("COMPILATION CANCELLED\n");
  } else if (result.exit_code == 0) {
    std::printf("%s\n", WarningSeen == 1 ? "THERE ARE WARNINGS" : "COMPILE SUCCESSFUL");
    std::printf("Program Name:\t%s\n", CompilerFiles.SourcePath.c_str());
    std::printf("Device Used:\t%s\n", DeviceInfo.DeviceName.c_str());
    std::printf("Code Used:\t%u\n", static_cast<unsigned>(CodeSize));
    std::printf("Variables Used:\t%u\n", static_cast<unsigned>(SystemBytesUsed + UserBytesUsed));
  } else {
    std::printf("%s\n", AssemblerFailed == 1 ? "ASSEMBLER ERRORS" : "THERE ARE ERRORS");
  }
  if (result.exit_code != 0) {
    // The report of an assembler failure begins with the outcome just
    // printed.
    std::size_t first = 0;
    if (AssemblerFailed == 1 && !ReportMemo.empty() && ReportMemo[0] == "ASSEMBLER ERRORS") first = 1;
    for (std::size_t i = first; i < ReportMemo.size(); ++i) std::printf("%s\n", ReportMemo[i].c_str());
  }
  std::fflush(stdout);
  return result.exit_code;
}

int RunHeadless() {
  ConsoleFront front;
  SetCompilerFront(&front);
  return PrintOutcome(RunActivation());
}

}  // namespace

int main(int argc, char** argv) {
  platform::BackHeapWithLargePages();
  ResetCompilation();
  std::vector<std::string> args(argv + 1, argv + argc);
  SetupCompilerFiles(args, platform::ProgramDir().string());
  const bool windowed = platform::HasDisplay();
  // Without a window, Ctrl-C is the Cancel button; any other end by a signal
  // takes the files this run had begun to write with it (the assembler,
  // which ends with the compiler, removes its own).
  if (!windowed) InstallCancelSignal();
  platform::RemoveTemporariesOnSignals({SIGTERM, SIGINT, SIGHUP});
  if (windowed) {
    platform::SkipUnreachableSessionBus();
    // The build starts at once. The window library loads once the
    // assembler has had the time to bring up its own window (or once the
    // compilation has run that long): loading two window systems' libraries
    // at the same moment slows both, and the assembler's window is the one
    // the build waits for.
    WindowedBuild build;
    build.Start();
    build.WaitForWindowTime(std::chrono::milliseconds(100));
    std::string error;
    if (auto* windows = platform::LoadWindowFunction<CompilerWindowEntry>(kCompilerWindowLibrary,
                                                                          kCompilerWindowEntry, error)) {
      return windows(argc, argv, build);
    }
    // The build goes on without its window rather than not at all.
    std::fprintf(stderr, "TW_Vane: no window (%s)\n", error.c_str());
    return PrintOutcome(build.Result());
  }
  return RunHeadless();
}
