#pragma once
// Watching a process that a test's child started, after that child is
// killed: this process adopts the orphan (as its subreaper), so that it can
// tell whether the orphan ended by itself.
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/text_file.h"

// The process number written on the first line of the file, once the file is
// there.
inline pid_t ProcessNumberFrom(const std::filesystem::path& file) {
  for (;;) {
    const auto lines = platform::ReadTextLines(file);
    if (lines && !lines->empty() && !(*lines)[0].empty()) return static_cast<pid_t>(std::stol((*lines)[0]));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

class OrphanAdoption {
 public:
  OrphanAdoption() { adopting_ = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }
  ~OrphanAdoption() { prctl(PR_SET_CHILD_SUBREAPER, 0); }
  OrphanAdoption(const OrphanAdoption&) = delete;
  OrphanAdoption& operator=(const OrphanAdoption&) = delete;
  bool Adopting() const { return adopting_; }

  // True when the adopted process ends by itself within ten seconds (its
  // status is then in `status`); one still there is ended here.
  static bool EndsByItself(pid_t pid, int& status) {
    for (int i = 0; i < 1000; ++i) {
      if (waitpid(pid, &status, WNOHANG) == pid) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
  }

 private:
  bool adopting_ = false;
};
