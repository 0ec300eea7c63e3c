#pragma once
// A save run in a child process that is killed (SIGKILL) when its rewrite
// in place reaches a given step, as a user's kill or a crash would stop it
// there.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/file_saving.h"

// True when the child was killed (the save reached the step).
inline bool SaveKilledAt(platform::RewriteStep step, const std::function<void()>& save) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    static platform::RewriteStep killedAt;
    killedAt = step;
    platform::g_rewriteHook = [](platform::RewriteStep reached) {
      if (reached == killedAt) ::raise(SIGKILL);
    };
    save();
    ::_exit(0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}
