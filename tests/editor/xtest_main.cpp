// The editor's window tests run under a real X server with a window manager:
// this program starts Xvfb and openbox on a free display, runs the tests on
// it and stops both again (they end with it too when it crashes). Focus and
// stacking are decided by the window manager, so they cannot be seen with the
// offscreen platform.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Starts a program with its output discarded; descriptors not marked
// close-on-exec (as the one Xvfb reports its display on) stay open in it. The
// program ends with this one, however this one ends (a test that crashes
// takes its X server and window manager with it).
pid_t Spawn(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // This program may have ended before the request took effect.
  if (getppid() != parent) _exit(127);
  const int null_in = open("/dev/null", O_RDONLY), null_out = open("/dev/null", O_WRONLY);
  if (null_in < 0 || null_out < 0 || dup2(null_in, 0) < 0 || dup2(null_out, 1) < 0 || dup2(null_out, 2) < 0)
    _exit(127);
  execvp(args[0], args.data());
  _exit(127);
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// Xvfb picks a free display and writes its number to the descriptor given.
std::string StartXServer(pid_t* pid) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  // The screen the tests are run on (TWV_XTEST_SCREEN, "1280x1024x24" by default).
  const char* screen = std::getenv("TWV_XTEST_SCREEN");
  *pid = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                screen != nullptr && *screen != '\0' ? screen : "1280x1024x24", "-nolisten", "tcp"});
  close(fds[1]);
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  while (*pid > 0 && poll(&p, 1, 30000) > 0) {
    char c = 0;
    if (read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  close(fds[0]);
  return number.empty() ? std::string() : ":" + number;
}

// The window manager is up when it has announced itself on the root window.
bool WaitForWindowManager() {
  for (int attempt = 0; attempt < 300; ++attempt) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
    if (xprop.waitForFinished(5000) && xprop.readAllStandardOutput().contains("window id")) return true;
    usleep(100 * 1000);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  pid_t xserver = -1;
  const std::string display = StartXServer(&xserver);
  if (display.empty()) {
    std::fprintf(stderr, "editor_x_tests: Xvfb could not be started (is the xvfb package installed?)\n");
    Stop(xserver);
    return 1;
  }
  setenv("DISPLAY", display.c_str(), 1);
  const pid_t wm = Spawn({"openbox", "--sm-disable"});
  if (wm <= 0 || !WaitForWindowManager()) {
    std::fprintf(stderr, "editor_x_tests: openbox could not be started on %s\n", display.c_str());
    Stop(wm);
    Stop(xserver);
    return 1;
  }
  setenv("QT_QPA_PLATFORM", "xcb", 1);
  // A desktop theme that names no fixed font of its own: the qt6ct platform
  // theme with nothing chosen in it, whose "fixed" font is its proportional
  // general font. The editor must find a fixed-pitch font all the same.
  setenv("QT_QPA_PLATFORMTHEME", "qt6ct", 1);
  // Keep the tests' own settings away from the user's (the theme's too).
  QTemporaryDir config;
  setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
  QStandardPaths::setTestModeEnabled(true);
  // In test mode every test program would share one settings folder, and
  // tests running side by side would read each other's settings: each
  // program keeps its own.
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, config.path());
  int result = 1;
  {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    result = RUN_ALL_TESTS();
  }
  Stop(wm);
  Stop(xserver);
  return result;
}
