#pragma once
// Starting other programs with an argument vector (never through a shell),
// waiting for them, or polling them.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct ProcessResult {
  bool started = false;   // false: the program could not be started at all
  bool exited = false;    // true: it ended by itself (exit_code is valid)
  int exit_code = -1;
  int signal = 0;         // the signal that ended it, when it did not exit
  bool Succeeded() const { return started && exited && exit_code == 0; }
};

// Starts the program with the arguments (the program path itself becomes
// argv[0]; `args` are the arguments after it) and
// waits for it to end. `working_dir` empty: the caller's.
ProcessResult RunAndWait(const std::filesystem::path& program,
                         const std::vector<std::string>& args,
                         const std::filesystem::path& working_dir = {});

// Whether a started program outlives the one that started it.
enum class ChildLife {
  kIndependent,
  // Ended (SIGTERM, so that it can remove what it had begun to write) when
  // the starting process ends: a helper whose results nobody will read must
  // not go on writing them. (Strictly, when the thread that started it ends:
  // start such a helper from a thread that waits for it.)
  kEndsWithParent,
};

struct StartOptions {
  // The program's standard error goes where its standard output goes (ours),
  // so that what it prints stays in one stream in order.
  bool errors_to_output = false;
  ChildLife life = ChildLife::kIndependent;
};

// A started program that the caller polls, so a window stays responsive.
// Every started program gets the default disposition of the file-size
// signal, whatever this process chose for itself.
class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Start(const std::filesystem::path& program, const std::vector<std::string>& args,
             const std::filesystem::path& working_dir = {}, StartOptions options = {});
  bool Running() const { return pid_ > 0 && !result_.exited && result_.signal == 0; }
  // Checks without blocking; true once the program has ended (Result() valid).
  bool Poll();
  // Blocks until the program ends.
  const ProcessResult& Wait();
  // Blocks until the program ends or the time is up; true when it ended.
  bool WaitFor(std::chrono::milliseconds limit);
  // Ends the program at once (SIGKILL) and reaps it.
  void Kill();
  // Asks the program to end (SIGTERM, so that it can remove what it had
  // begun to write) and waits for its end; one still running after `grace`
  // is killed.
  void Terminate(std::chrono::milliseconds grace);
  const ProcessResult& Result() const { return result_; }
  pid_t Id() const { return pid_; }

 private:
  pid_t pid_ = -1;
  ProcessResult result_;
};

// Starts a program and does not wait for it (it is reaped when it ends).
bool StartDetached(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& working_dir = {});

// Splits a user-written command line into arguments: blanks separate, double
// quotes group (and are removed). No other character has a meaning.
std::vector<std::string> SplitCommandLine(const std::string& line);

}  // namespace platform
