#pragma once
// What the assembler shows while it runs. With a display the progress window
// shows the phase, the file being read, a gauge and the counts; without one
// nothing is shown during the run and the program prints a summary at the end.
#include <string>

#include "assembler/list_file.h"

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

// Pass 2, for every line read from a file: its name without the folder and
// how far into it the line lies.
void ShowProgress(const std::string& fileName, int lineNumber, int lineTotal);

}  // namespace assembler
