#pragma once
// What the assembler shows while it runs. With a display the progress window
// shows the phase, the file being read, a gauge and the counts; without one
// nothing is shown during the run and the program prints a summary at the end.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "assembler/list_file.h"
#include "platform/background_job.h"

namespace assembler {

// The counts of a run: those of the list file's summary and the lines read.
struct RunCounts : ReportCounts {
  int lines = 0;
};

class ProgressFront {
 public:
  virtual ~ProgressFront() = default;
  virtual void SetOperation(const std::string& /*text*/) {}
  virtual void SetCurrentFile(const std::string& /*name*/) {}
  virtual void SetProgress(int /*percent*/) {}
  virtual void SetCounts(const RunCounts& /*counts*/) {}
  // The line loop calls it for every line, so that the window repaints and
  // its Cancel button is seen; the window lets its events run at its pace.
  virtual void ProcessEvents() {}
};

// nullptr: nothing is shown.
void SetProgressFront(ProgressFront* front);
ProgressFront& Progress();

// What the progress window shows of a run, as the run last published it.
struct ProgressView {
  std::string operation;
  std::string file;
  int percent = 0;  // kept apart: it changes with every line
  RunCounts counts;
};

// A run of the command line on a thread of its own from the program's start,
// so that the assembly need not wait for the window library to load. The run
// only publishes what the window is to show; the window reads it on its own
// thread at its own pace, Cancel reaches the run as a flag that the line loop
// sees, and a message box the run asks for is shown by the window's thread
// while the run waits for it to be closed.
class BackgroundAssembly : public ProgressFront {
 public:
  using Presenter = std::function<void(const std::string& title, const std::string& text)>;

  void Start(const std::vector<std::string>& tokens);
  ProgressView View() const;
  void RequestCancel() { job_.RequestStop(); }
  // `done` runs once when the run has ended (on the run's thread, or at once
  // when it already has); Result() is valid from then on.
  void WhenDone(std::function<void()> done) { job_.WhenDone(std::move(done)); }
  int Result();  // waits for the end
  // Who shows the run's message boxes from now on; an empty one prints them
  // on standard error (no window will show them).
  void SetPresenter(Presenter presenter);

  void SetOperation(const std::string& text) override;
  void SetCurrentFile(const std::string& name) override;
  void SetProgress(int percent) override;
  void SetCounts(const RunCounts& counts) override;
  void ProcessEvents() override;

 private:
  void ShowMessage(const std::string& title, const std::string& text);

  std::atomic<int> percent_{0};
  // Until the window says who shows message boxes, a run that needs one
  // waits for it.
  std::mutex presenter_mutex_;
  std::condition_variable presenter_set_;
  bool presenter_known_ = false;
  Presenter presenter_;
  int result_ = 0;
  platform::PublishingJob<ProgressView> job_;
};

// Pass 2, for every line read from a file: its name without the folder and
// how far into it the line lies.
void ShowProgress(const std::string& fileName, int lineNumber, int lineTotal);

}  // namespace assembler
