#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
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

// fork and exec, for a child that must end with this process: the death
// signal can only be asked for in the child itself. Between fork and exec
// the child makes system calls only (it may be the copy of a process with
// several threads).
pid_t SpawnEndingWithParent(const ArgumentVector& command, const std::filesystem::path& working_dir,
                            bool errors_to_output) {
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) return pid < 0 ? -1 : pid;
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The parent may have ended before the request took effect.
  if (::getppid() != parent) ::_exit(127);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigaction(SIGXFSZ, &fallback, nullptr);
  if (!working_dir.empty() && ::chdir(working_dir.c_str()) != 0) ::_exit(127);
  if (errors_to_output && ::dup2(STDOUT_FILENO, STDERR_FILENO) < 0) ::_exit(127);
  ::execve(command.argv[0], command.argv.data(), environ);
  ::_exit(127);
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
