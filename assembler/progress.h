#pragma once
// What the assembler shows while it runs. With a display the progress window
// shows the phase, the file being read, a gauge and the counts; without one
// nothing is shown during the run and the program prints a summary at the end.
#include <string>

namespace assembler {

struct RunCounts {
  int errors = 0;
  int warningsReported = 0;
  int warningsSuppressed = 0;
  int messagesReported = 0;
  int messagesSuppressed = 0;
  int lines = 0;
};

class ProgressFront {
 public:
  virtual ~ProgressFront() = default;
  virtual void SetOperation(const std::string& /*text*/) {}
  virtual void SetCurrentFile(const std::string& /*name*/) {}
  virtual void SetProgress(int /*percent*/) {}
  virtual void SetCounts(const RunCounts& /*counts*/) {}
  // Lets pending window messages run once; the line loop calls it per line,
  // so the window repaints and its Cancel button is seen.
  virtual void ProcessEvents() {}
};

// nullptr: nothing is shown.
void SetProgressFront(ProgressFront* front);
ProgressFront& Progress();

// Pass 2, for every line read from a file: its name without the folder and
// how far into it the line lies.
void ShowProgress(const std::string& fileName, int lineNumber, int lineTotal);

}  // namespace assembler
