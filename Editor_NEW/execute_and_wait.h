#pragma once
// Starting the compiler or the assembler and waiting for it while the
// editor's window stays responsive: the child is polled every 100 ms and
// window events run between the polls.
#include <QString>
#include <QStringList>

struct ExecuteResult {
  bool started = false;
  bool exited = false;  // ended by itself (exitCode valid)
  int exitCode = -1;
  bool stopped = false;  // ended because `stop` was set
};

// Starts the program with the arguments (an argument vector, never a shell
// line) and waits for its end. The wait ends early when the application is
// quitting (the child is then left to run). `stop`, when given, is looked at
// between the polls: once it is true the program is ended at once (and with
// it whatever it started to end with it, as the compiler's assembler).
ExecuteResult ExecuteAndWait(const QString& program, const QStringList& args, const bool* stop = nullptr);

// Whether a program started by ExecuteAndWait is being waited for: its
// windows (the compiler's outcome, the assembler's progress) are then in
// front of the editor, and stay there until it ends.
bool WaitingForAProgram();
