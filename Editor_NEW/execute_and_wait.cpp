/*
 * Starts a program and runs a nested Qt event loop until it ends, so window events, and any code
 * they run that sets the stop flag, go on meanwhile. One timer both acts on that flag and looks
 * for the end, and a counter tells other code that a wait is on.
 */
#include "execute_and_wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <memory>

#include <string>
#include <vector>

#include "file_names.h"
#include "platform/process.h"

namespace {
int waits = 0;  // programs being waited for (a wait may run inside another)
}  // namespace

bool WaitingForAProgram() { return waits > 0; }

ExecuteResult ExecuteAndWait(const QString& program, const QStringList& args, const bool* stop) {
  ExecuteResult result;
  std::vector<std::string> argv;
  for (const QString& a : args) argv.push_back(FileNameBytes(a).toStdString());

  auto child = std::make_unique<platform::ChildProcess>();
  if (!child->Start(FileNameBytes(program).toStdString(), argv)) return result;
  result.started = true;

  if (!child->Poll()) {
    ++waits;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (stop != nullptr && *stop && child->Running()) {
        child->Kill();
        result.stopped = true;
      }
      if (child->Poll()) loop.quit();
    });
    // Quitting leaves the loop with the child perhaps still running: Poll() below is then false,
    // and exited and exitCode keep their defaults.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop,
                     &QEventLoop::quit);
    poll.start();
    loop.exec();
    --waits;
  }
  if (child->Poll()) {
    result.exited = child->Result().exited;
    result.exitCode = child->Result().exit_code;
  }
  // A child still running while the editor quits is reaped in the background.
  return result;
}
