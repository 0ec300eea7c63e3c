#pragma once
// Running one compilation as the program does: the window's activation
// (compile, fill the report, decide what stays visible) on top of the driver.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "compiler/core/driver.h"
#include "platform/background_job.h"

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

// What the main window shows of a build, as the build last published it.
struct BuildView {
  std::string program;
  std::string device;
  std::string code;
  std::string variables;
  std::string outcome;
  CompilerFront::Colour outcome_colour = CompilerFront::Colour::Blue;
  CompilerFront::Colour gauge_colour = CompilerFront::Colour::Lime;
  int gauge_maximum = 1;
  int gauge_progress = 0;  // kept apart: it changes with every line
};

// The activation run on a thread of its own from the program's start, so
// that the compilation (and the assembler it starts) need not wait for the
// window library to load. The build only publishes what the window is to
// show; the window reads it on its own thread, at its own pace, and Cancel
// reaches the build as a flag that the line loop sees.
class WindowedBuild : public CompilerFront {
 public:
  void Start();
  // Returns when the window is due to load: at once when the build has
  // ended; otherwise `settle` after the assembler started, or `settle` after
  // this call when the compilation is still under way by then.
  void WaitForWindowTime(std::chrono::milliseconds settle);
  BuildView View() const;
  void RequestCancel() { job_.RequestStop(); }
  // `done` runs once when the build has ended (on the build's thread, or at
  // once when it already has); Result() is valid from then on.
  void WhenDone(std::function<void()> done) { job_.WhenDone(std::move(done)); }
  const ActivationResult& Result();  // waits for the end

  void ShowProgramName(const std::string& t) override;
  void ShowDevice(const std::string& t) override;
  void ShowCodeSize(const std::string& t) override;
  void ShowVariables(const std::string& t) override;
  void ShowOutcome(const std::string& t, Colour c) override;
  void SetGaugeMaximum(int m) override;
  void SetGaugeProgress(int p) override;
  void SetGaugeColour(Colour c) override;
  void ProcessEvents() override;
  void AssemblerStarted() override;

 private:
  void NoteEnded();

  std::mutex timing_mutex_;
  std::condition_variable timing_changed_;
  std::optional<std::chrono::steady_clock::time_point> assembler_started_;
  bool ended_ = false;
  std::atomic<int> progress_{0};
  ActivationResult result_;
  platform::PublishingJob<BuildView> job_;
};
