#include "compiler/core/compiler_front.h"

#include <csignal>
#include <cstdio>

#include "compiler/core/assembler_run.h"
#include "compiler/core/compiler_state.h"

namespace {
volatile std::sig_atomic_t g_cancel_requested = 0;
void OnInterrupt(int) { g_cancel_requested = 1; }
}  // namespace

void InstallCancelSignal() { std::signal(SIGINT, OnInterrupt); }

void ConsoleFront::ShowOutcome(const std::string&, Colour) {}

void ConsoleFront::ProcessEvents() {
  if (g_cancel_requested != 0 && Cancelled == 0) CancelCompilation();
}

ActivationResult RunActivation() {
  ActivationResult result;
  if (CompileStarted == 1 || CompilerFiles.SourcePath.empty()) return result;
  const int ok = CompileProgram();
  if (ok == 0) {
    FillReport();
    result.show_report = !(CompilerFiles.EditorSwitch == 1 && WarningSeen != 1);
    if (Cancelled == 1) result.show_report = false;
  }
  result.exit_code = ok == 1 ? 0 : 1;
  result.close_window = CompilerFiles.QuietSwitch == 1 && CompileFailed == 0 &&
                        AssemblerFailed == 0 && WarningSeen == 0;
  CompileStarted = 1;
  return result;
}
