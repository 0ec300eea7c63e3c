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
};

// Starts the program with the arguments (an argument vector, never a shell
// line) and waits for its end. The wait ends early when the application is
// quitting (the child is then left to run).
ExecuteResult ExecuteAndWait(const QString& program, const QStringList& args);
