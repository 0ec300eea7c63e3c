#pragma once
// Running one compilation as the program does: the window's activation
// (compile, fill the report, decide what stays visible) on top of the driver.
#include "compiler/core/driver.h"

// What the activation left for the program: its exit code and whether the
// report window is to be shown.
struct ActivationResult {
  int exit_code = 0;        // 0 after success, 1 after failure or cancel
  bool show_report = false;
  bool close_window = false;  // "-q" with a clean result
};

ActivationResult RunActivation();

// The console front: prints what the window would show.
class ConsoleFront : public CompilerFront {
 public:
  void ShowOutcome(const std::string& text, Colour) override;
  void ProcessEvents() override;
};

// Installs the Ctrl-C handler that acts as Cancel.
void InstallCancelSignal();
