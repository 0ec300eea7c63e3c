/*
 * Runs one compilation and turns its outcome into an exit code, a report decision and a close
 * decision. The console front takes its cancel request from a flag that the signal handler sets. A
 * windowed build runs RunActivation on its job's thread, publishes what it has to show into a
 * BuildView that the window reads with View, and hands the result over once that thread is joined.
 * In both, a cancel takes effect when ProcessEvents is next called.
 */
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
  // A finished activation leaves CompileStarted at 1, so a second call returns the defaults: exit
  // code 0, no report, window kept open.
  if (CompileStarted == 1 || CompilerFiles.SourcePath.empty()) return result;
  const int ok = CompileProgram();
  if (ok == 0) {
    FillReport();
    // With the editor switch on, the report stays hidden unless a warning was seen; a cancel hides
    // it in either case.
    result.show_report = !(CompilerFiles.EditorSwitch == 1 && WarningSeen != 1);
    if (Cancelled == 1) result.show_report = false;
  }
  result.exit_code = ok == 1 ? 0 : 1;
  result.close_window = CompilerFiles.QuietSwitch == 1 && CompileFailed == 0 &&
                        AssemblerFailed == 0 && WarningSeen == 0;
  CompileStarted = 1;
  return result;
}

void WindowedBuild::Start() {
  SetCompilerFront(this);
  job_.Start([this] {
    result_ = RunActivation();
    NoteEnded();
  });
}

void WindowedBuild::NoteEnded() {
  std::lock_guard<std::mutex> lock(timing_mutex_);
  ended_ = true;
  timing_changed_.notify_all();
}

void WindowedBuild::AssemblerStarted() {
  std::lock_guard<std::mutex> lock(timing_mutex_);
  assembler_started_ = std::chrono::steady_clock::now();
  timing_changed_.notify_all();
}

void WindowedBuild::WaitForWindowTime(std::chrono::milliseconds settle) {
  const auto called = std::chrono::steady_clock::now();
  std::unique_lock<std::mutex> lock(timing_mutex_);
  for (;;) {
    if (ended_) return;
    // Worked out anew after each wake-up, because the assembler's start moves the deadline: with a
    // settle of 200 ms and a start 150 ms after the call, it goes from 200 to 350 ms. A start
    // before the call brings it forward instead.
    const auto due = (assembler_started_ ? *assembler_started_ : called) + settle;
    if (std::chrono::steady_clock::now() >= due) return;
    timing_changed_.wait_until(lock, due);
  }
}

BuildView WindowedBuild::View() const {
  BuildView view = job_.Read();
  view.gauge_progress = progress_.load(std::memory_order_relaxed);
  return view;
}

const ActivationResult& WindowedBuild::Result() {
  job_.Join();
  return result_;
}

void WindowedBuild::ShowProgramName(const std::string& t) {
  job_.Publish([&](BuildView& v) { v.program = t; });
}
void WindowedBuild::ShowDevice(const std::string& t) {
  job_.Publish([&](BuildView& v) { v.device = t; });
}
void WindowedBuild::ShowCodeSize(const std::string& t) {
  job_.Publish([&](BuildView& v) { v.code = t; });
}
void WindowedBuild::ShowVariables(const std::string& t) {
  job_.Publish([&](BuildView& v) { v.variables = t; });
}
void WindowedBuild::ShowOutcome(const std::string& t, Colour c) {
  job_.Publish([&](BuildView& v) {
    v.outcome = t;
    v.outcome_colour = c;
  });
}
void WindowedBuild::SetGaugeMaximum(int m) {
  job_.Publish([&](BuildView& v) { v.gauge_maximum = m > 0 ? m : 1; });
}
void WindowedBuild::SetGaugeProgress(int p) { progress_.store(p, std::memory_order_relaxed); }
void WindowedBuild::SetGaugeColour(Colour c) {
  job_.Publish([&](BuildView& v) { v.gauge_colour = c; });
}

// Cancel is acted on here, on the build's own thread, between two lines.
void WindowedBuild::ProcessEvents() {
  if (job_.StopRequested() && Cancelled == 0) CancelCompilation();
}
