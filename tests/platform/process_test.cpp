#include "platform/process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "adopted_process.h"
#include "platform/text_file.h"
#include "test_dir.h"

TEST(Process, RunsWithAnArgumentVectorAndNoShell) {
  TestDir dir;
  auto out = dir / "out.txt";
  // A blank, a semicolon and $() must reach the program as plain text.
  auto r = platform::RunAndWait("/usr/bin/touch", {(dir / "a b; echo $(id)").string()});
  EXPECT_TRUE(r.Succeeded());
  EXPECT_TRUE(std::filesystem::exists(dir / "a b; echo $(id)"));
}

TEST(Process, ReportsExitCodesSignalsAndMissingPrograms) {
  EXPECT_EQ(platform::RunAndWait("/bin/false", {}).exit_code, 1);
  EXPECT_FALSE(platform::RunAndWait("/bin/false", {}).Succeeded());
  auto missing = platform::RunAndWait("/no/such/program", {});
  EXPECT_FALSE(missing.started);
  auto killed = platform::RunAndWait("/bin/sh", {"-c", "kill -9 $$"});
  EXPECT_TRUE(killed.started);
  EXPECT_FALSE(killed.exited);
  EXPECT_EQ(killed.signal, 9);
}

TEST(Process, WorkingFolderAndPolling) {
  TestDir dir;
  platform::ChildProcess child;
  ASSERT_TRUE(child.Start("/usr/bin/touch", {"made-here"}, dir.path()));
  child.Wait();
  EXPECT_TRUE(child.Poll());
  EXPECT_EQ(child.Result().exit_code, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "made-here"));
}

TEST(Process, WaitWithALimitThenKill) {
  platform::ChildProcess child;
  ASSERT_TRUE(child.Start("/bin/sleep", {"600"}));
  EXPECT_FALSE(child.WaitFor(std::chrono::milliseconds(0)));
  child.Kill();
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(child.Result().signal, 9);
  platform::ChildProcess quick;
  ASSERT_TRUE(quick.Start("/bin/true", {}));
  EXPECT_TRUE(quick.WaitFor(std::chrono::minutes(10)));
  EXPECT_TRUE(quick.Result().Succeeded());
}

// Asked to end, a program ends by the termination signal (and may remove
// its files first); one that does not answer it is killed after the grace.
TEST(Process, TerminateAsksFirstAndKillsAfterTheGrace) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int signal;
  } cases[] = {
      {"answers", {"-c", ": > \"$0\"; exec sleep 600"}, SIGTERM},
      {"ignores", {"-c", "trap '' TERM; : > \"$0\"; exec sleep 600"}, SIGKILL},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The shell makes this file once its trap is set: on a busy machine it
    // may take a while to get there.
    TestDir dir;
    const auto ready = dir / "ready";
    c.args.push_back(ready.string());
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/sh", c.args));
    for (int i = 0; i < 3000 && !std::filesystem::exists(ready); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(std::filesystem::exists(ready));
    child.Terminate(std::chrono::milliseconds(300));
    EXPECT_FALSE(child.Running());
    EXPECT_EQ(child.Result().signal, c.signal);
  }
}

TEST(Process, SplitsUserCommandLines) {
  struct Case {
    std::string line;
    std::vector<std::string> args;
  } cases[] = {
      {"", {}},
      {"  a  b ", {"a", "b"}},
      {"-p \"C:/my files/x.hex\" -q", {"-p", "C:/my files/x.hex", "-q"}},
      {"a;rm -rf /", {"a;rm", "-rf", "/"}},
      {"\"\"", {""}},
      {"x\"y z\"", {"xy z"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::SplitCommandLine(c.line), c.args) << c.line;
  }
}

namespace {

// The signals a program ignores, as the system shows them for it.
unsigned long long IgnoredSignals(const std::filesystem::path& status_copy) {
  for (const std::string& line : platform::ReadTextLines(status_copy).value_or(std::vector<std::string>{})) {
    if (line.rfind("SigIgn:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
  }
  return ~0ULL;
}

}  // namespace

TEST(Process, StartedProgramsDoNotInheritAnIgnoredFileSizeSignal) {
  // This process ignores the signal, so that its own over-long writes fail
  // and are reported; a started program must still stop at the limit.
  struct sigaction before {};
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &before);
  TestDir dir;
  for (const auto life : {platform::ChildLife::kIndependent, platform::ChildLife::kEndsWithParent}) {
    const auto copy = dir / "status.txt";
    platform::ChildProcess child;
    ASSERT_TRUE(child.Start("/bin/cp", {"/proc/self/status", copy.string()}, {}, {.life = life}));
    ASSERT_TRUE(child.Wait().Succeeded());
    EXPECT_EQ(IgnoredSignals(copy) & (1ULL << (SIGXFSZ - 1)), 0u)
        << (life == platform::ChildLife::kIndependent ? "independent" : "ending with its parent");
  }
  sigaction(SIGXFSZ, &before, nullptr);
}

TEST(Process, AChildThatEndsWithItsParentEndsWhenTheParentIsKilled) {
  OrphanAdoption adoption;
  ASSERT_TRUE(adoption.Adopting());
  TestDir dir;
  const auto pid_file = dir / "sleeper.pid";
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    platform::ChildProcess sleeper;
    const bool started = sleeper.Start("/bin/sleep", {"600"}, {}, {.life = platform::ChildLife::kEndsWithParent});
    platform::WriteTextLines(pid_file, {std::to_string(started ? sleeper.Id() : -1)});
    pause();
    _exit(0);
  }
  const pid_t sleeper = ProcessNumberFrom(pid_file);
  ASSERT_GT(sleeper, 0);
  kill(parent, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(parent, &status, 0), parent);
  EXPECT_TRUE(OrphanAdoption::EndsByItself(sleeper, status)) << "the child went on after its parent was killed";
  // A termination signal, which a program can answer by removing the files
  // it had begun to write.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}
