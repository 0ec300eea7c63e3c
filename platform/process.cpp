#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <thread>

extern char** environ;

namespace platform {
namespace {

void DecodeStatus(int status, ProcessResult& result) {
  if (WIFEXITED(status)) {
    result.exited = true;
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
}

// The argument vector of a start: the program path itself is argv[0].
struct ArgumentVector {
  std::vector<std::string> storage;
  std::vector<char*> argv;

  ArgumentVector(const std::filesystem::path& program, const std::vector<std::string>& args) {
    storage.reserve(args.size() + 1);
    storage.push_back(program.string());
    for (const auto& a : args) storage.push_back(a);
    for (auto& s : storage) argv.push_back(s.data());
    argv.push_back(nullptr);
  }
};

// posix_spawn with an argument vector; the working folder is set through the
// child's own chdir (posix_spawn_file_actions_addchdir_np), no shell involved.
pid_t Spawn(const ArgumentVector& command, const std::filesystem::path& working_dir, bool errors_to_output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!working_dir.empty()) {
    posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());
  }
  if (errors_to_output) posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // A program that ignores the file-size signal (so that its own writes
  // fail and are reported) must not hand that choice on.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, command.argv[0], &actions, &attributes, command.argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  return pid;
}

// What the child of SpawnEndingWithParent needs before its exec, all of it
// prepared by the parent (the child may not allocate).
struct EndingChild {
  const ArgumentVector* command;
  const char* working_dir;  // nullptr: the parent's
  bool errors_to_output;
  pid_t parent;
  sigset_t mask;  // the parent's signal mask, for the program
};

// The child's side: it shares this process's memory until the exec, so it
// makes system calls only. The signal handlers' table is its own copy: the
// program's handlers (which would run on shared memory) go back to the
// default before signals are let in again.
int StartEndingChild(void* data) {
  const EndingChild& child = *static_cast<const EndingChild*>(data);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  for (int signal = 1; signal < NSIG; ++signal) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0) continue;
    // A program that ignores the file-size signal (so that its own writes
    // fail and are reported) must not hand that choice on.
    if (signal == SIGXFSZ || (current.sa_handler != SIG_DFL && current.sa_handler != SIG_IGN)) {
      ::sigaction(signal, &fallback, nullptr);
    }
  }
  // A termination signal, not a kill: the program may first remove the
  // files it had begun to write.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The parent may have ended before the request took effect.
  if (::getppid() != child.parent) ::_exit(127);
  if (child.working_dir != nullptr && ::chdir(child.working_dir) != 0) ::_exit(127);
  if (child.errors_to_output && ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0) ::_exit(127);
  ::sigprocmask(SIG_SETMASK, &child.mask, nullptr);
  ::execve(child.command->argv[0], child.command->argv.data(), environ);
  ::_exit(127);
}

// A start of a child that must end with this process: the death signal can
// only be asked for in the child itself. The child runs on its own stack in
// this process's memory until its exec (as posix_spawn's does): no copy of a
// large compiler's pages is made, nor written over afterwards.
pid_t SpawnEndingWithParent(const ArgumentVector& command, const std::filesystem::path& working_dir,
                            bool errors_to_output) {
  EndingChild child{&command, working_dir.empty() ? nullptr : working_dir.c_str(), errors_to_output, ::getpid(), {}};
  std::vector<char> stack(64 * 1024);
  const auto top = reinterpret_cast<std::uintptr_t>(stack.data() + stack.size()) & ~std::uintptr_t{15};
  // No signal may run a handler in the child while it shares our memory.
  sigset_t all;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &child.mask);
  const pid_t pid = ::clone(StartEndingChild, reinterpret_cast<void*>(top), CLONE_VM | CLONE_VFORK | SIGCHLD, &child);
  ::pthread_sigmask(SIG_SETMASK, &child.mask, nullptr);
  return pid < 0 ? -1 : pid;
}

}  // namespace

ProcessResult RunAndWait(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& working_dir) {
  ChildProcess child;
  if (!child.Start(program, args, working_dir)) return child.Result();
  return child.Wait();
}

ChildProcess::~ChildProcess() {
  // Never leave a zombie: reap a child that is still running when we go.
  if (pid_ > 0 && !result_.exited && result_.signal == 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      std::thread([pid = pid_] {
        int s = 0;
        waitpid(pid, &s, 0);
      }).detach();
    }
  }
}

bool ChildProcess::Start(const std::filesystem::path& program, const std::vector<std::string>& args,
                         const std::filesystem::path& working_dir, StartOptions options) {
  result_ = ProcessResult{};
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec) || access(program.c_str(), X_OK) != 0) {
    pid_ = -1;
    return false;
  }
  const ArgumentVector command(program, args);
  pid_ = options.life == ChildLife::kEndsWithParent
             ? SpawnEndingWithParent(command, working_dir, options.errors_to_output)
             : Spawn(command, working_dir, options.errors_to_output);
  result_.started = pid_ > 0;
  return result_.started;
}

bool ChildProcess::Poll() {
  if (pid_ <= 0) return true;
  if (result_.exited || result_.signal != 0) return true;
  int status = 0;
  pid_t r = waitpid(pid_, &status, WNOHANG);
  if (r == pid_) {
    DecodeStatus(status, result_);
    return true;
  }
  if (r < 0 && errno != EINTR) {
    result_.signal = -1;  // lost track of the child: count it as not exited
    return true;
  }
  return false;
}

const ProcessResult& ChildProcess::Wait() {
  if (pid_ <= 0 || result_.exited || result_.signal != 0) return result_;
  int status = 0;
  for (;;) {
    pid_t r = waitpid(pid_, &status, 0);
    if (r == pid_) {
      DecodeStatus(status, result_);
      break;
    }
    if (r < 0 && errno != EINTR) {
      result_.signal = -1;
      break;
    }
  }
  return result_;
}

bool ChildProcess::WaitFor(std::chrono::milliseconds limit) {
  using std::chrono::steady_clock;
  const auto deadline = steady_clock::now() + limit;
  // The end is seen the moment it happens: a process descriptor becomes
  // readable when the child ends. Where the system has none, short naps
  // first, so a quick program costs no noticeable wait.
  const int process = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  auto nap = std::chrono::milliseconds(1);
  bool ended = true;
  while (!Poll()) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now());
    if (left.count() <= 0) {
      ended = false;
      break;
    }
    if (process >= 0) {
      pollfd readable{process, POLLIN, 0};
      ::poll(&readable, 1, static_cast<int>(std::min<std::int64_t>(left.count(), INT_MAX)));
    } else {
      std::this_thread::sleep_for(std::min(nap, left));
      nap = std::min(nap * 2, std::chrono::milliseconds(50));
    }
  }
  if (process >= 0) ::close(process);
  return ended;
}

void ChildProcess::Kill() {
  if (pid_ <= 0 || result_.exited || result_.signal != 0) return;
  ::kill(pid_, SIGKILL);
  Wait();
}

void ChildProcess::Terminate(std::chrono::milliseconds grace) {
  if (pid_ <= 0 || result_.exited || result_.signal != 0) return;
  ::kill(pid_, SIGTERM);
  if (!WaitFor(grace)) Kill();
}

bool StartDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& working_dir) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(program, ec) || access(program.c_str(), X_OK) != 0) {
    return false;
  }
  pid_t pid = Spawn(ArgumentVector(program, args), working_dir, false);
  if (pid <= 0) return false;
  // Reap it whenever it ends, without making the caller wait.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::string current;
  bool in_quotes = false;
  bool have_token = false;
  for (char c : line) {
    if (c == '"') {
      in_quotes = !in_quotes;
      have_token = true;
    } else if ((c == ' ' || c == '\t') && !in_quotes) {
      if (have_token) args.push_back(current);
      current.clear();
      have_token = false;
    } else {
      current.push_back(c);
      have_token = true;
    }
  }
  if (have_token) args.push_back(current);
  return args;
}

}  // namespace platform
