/*
 * Passes what a running assembly reports to the installed front, and implements the front that
 * runs the assembly as a background job. The run publishes texts and counts into the job's view
 * but keeps the percentage in an atomic, and View joins the two for the reader. A message box goes
 * through the presenter, and the run blocks until SetPresenter has been called. Start installs the
 * front and the message handler before the job begins, so the run's first report already finds
 * them.
 */
#include "assembler/progress.h"

#include <algorithm>

#include "assembler/driver.h"
#include "assembler/run_state.h"
#include "assembler/toolbox.h"
#include "platform/message_box.h"

namespace assembler {

namespace {

ProgressFront silent;
ProgressFront* front = &silent;

}  // namespace

void SetProgressFront(ProgressFront* f) { front = f ? f : &silent; }
ProgressFront& Progress() { return *front; }

void ShowProgress(const std::string& fileName, int lineNumber, int lineTotal) {
  if (front == &silent) return;
  const size_t slash = fileName.find_last_of("/\\");
  front->SetCurrentFile(UpperCase(slash == std::string::npos ? fileName : fileName.substr(slash + 1)));
  // A file whose end pass 1 never reached has no total yet.
  front->SetProgress(lineTotal > 0 ? std::min(100, lineNumber * 100 / lineTotal) : 0);
}

}  // namespace assembler

namespace assembler {

void BackgroundAssembly::Start(const std::vector<std::string>& tokens) {
  SetProgressFront(this);
  platform::SetMessageHandler(
      [this](const std::string& title, const std::string& text) { ShowMessage(title, text); });
  job_.Start([this, tokens] { result_ = AssembleCommandLine(tokens); });
}

ProgressView BackgroundAssembly::View() const {
  ProgressView view = job_.Read();
  view.percent = percent_.load(std::memory_order_relaxed);
  return view;
}

int BackgroundAssembly::Result() {
  // Joining first means result_ is read only after the job has written it.
  job_.Join();
  return result_;
}

void BackgroundAssembly::SetPresenter(Presenter presenter) {
  {
    std::lock_guard<std::mutex> lock(presenter_mutex_);
    presenter_ = std::move(presenter);
    // A flag of its own, because an empty presenter is also a valid answer and must end the wait.
    presenter_known_ = true;
  }
  presenter_set_.notify_all();
}

void BackgroundAssembly::ShowMessage(const std::string& title, const std::string& text) {
  // Copied under the lock and called after its release, so an open box does not hold the mutex.
  Presenter presenter;
  {
    std::unique_lock<std::mutex> lock(presenter_mutex_);
    presenter_set_.wait(lock, [this] { return presenter_known_; });
    presenter = presenter_;
  }
  if (presenter) presenter(title, text);
  else platform::PrintMessage(title, text);
}

void BackgroundAssembly::SetOperation(const std::string& text) {
  job_.Publish([&](ProgressView& v) { v.operation = text; });
}

void BackgroundAssembly::SetCurrentFile(const std::string& name) {
  job_.Publish([&](ProgressView& v) { v.file = name; });
}

void BackgroundAssembly::SetProgress(int percent) { percent_.store(percent, std::memory_order_relaxed); }

void BackgroundAssembly::SetCounts(const RunCounts& counts) {
  job_.Publish([&](ProgressView& v) { v.counts = counts; });
}

// Cancel is acted on here, on the run's own thread, between two lines.
void BackgroundAssembly::ProcessEvents() {
  if (job_.StopRequested()) InterruptRequested = 1;
}

}  // namespace assembler
