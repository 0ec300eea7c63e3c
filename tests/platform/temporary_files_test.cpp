#include "platform/temporary_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/output_file.h"
#include "platform/text_file.h"
#include "test_dir.h"

namespace {

volatile sig_atomic_t g_interrupted = 0;
void NoteInterrupt(int) { g_interrupted = 1; }

// Runs `work` in a child process, which then tells it is ready and waits to
// be signalled; returns the child's number once it is ready.
pid_t ChildAtWork(void (*work)(const std::filesystem::path&), const std::filesystem::path& dir) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    work(dir);
    const char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    while (g_interrupted == 0) ::usleep(1000);
    ::_exit(3);
  }
  char byte = 0;
  (void)!::read(ready[0], &byte, 1);
  ::close(ready[0]);
  ::close(ready[1]);
  return child;
}

}  // namespace

// A program that asked for it removes the files it is still writing when a
// termination signal ends it, and ends by that signal all the same. Files
// already in place stay, however many came before.
TEST(TemporaryFiles, ATerminationSignalTakesTheUnfinishedFilesWithIt) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    TestDir dir;
    const pid_t child = ChildAtWork(
        [](const std::filesystem::path& folder) {
          platform::RemoveTemporariesOnSignals({SIGTERM, SIGINT, SIGHUP});
          for (int i = 0; i < 100; ++i) platform::WriteTextLines(folder / ("DONE" + std::to_string(i)), {"whole"});
          static platform::OutputFile list;
          list.Open(folder / "P.LST");
          list.WriteLine("partial");
          list.Flush();
          static platform::TemporaryFile code;
          code.Create(folder / "P.COD");
        },
        dir.path());
    ASSERT_GT(child, 0);
    EXPECT_EQ(FolderEntries(dir.path()).size(), 102u);
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal);
    const std::vector<std::string> left = FolderEntries(dir.path());
    EXPECT_EQ(left.size(), 100u);
    EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](const std::string& n) { return n.rfind("DONE", 0) == 0; }));
  }
  // A signal the program answers itself is left to it.
  TestDir dir;
  const pid_t child = ChildAtWork(
      [](const std::filesystem::path& folder) {
        ::signal(SIGINT, NoteInterrupt);
        platform::RemoveTemporariesOnSignals({SIGTERM, SIGINT, SIGHUP});
        static platform::TemporaryFile code;
        code.Create(folder / "P.COD");
      },
      dir.path());
  ASSERT_GT(child, 0);
  ::kill(child, SIGINT);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
  EXPECT_EQ(FolderEntries(dir.path()).size(), 1u);
}

// What killed writers of the named files left goes, in every folder named;
// a file still being written, and names of another pattern or file, stay.
TEST(TemporaryFiles, StaleOnesOfTheNamedFilesGoAndTheLivingStay) {
  TestDir dir;
  std::filesystem::create_directory(dir / "sub");
  const std::vector<std::string> stay = {"P.LST.tmpAb-2Cd", "P.LST.tmpAb12Cd7", "Q.LST.tmpAb12Cd", "P.LST.tmp"};
  for (const std::string& name : stay) platform::WriteTextLines(dir / name, {"partial"});
  for (const char* name : {"P.LST.tmpAb12Cd", "P.HEX.tmpzzzzzz", "sub/P.ERR.tmp000000"})
    platform::WriteTextLines(dir / name, {"partial"});
  platform::TemporaryFile living;
  ASSERT_TRUE(living.Create(dir / "P.LST"));
  platform::RemoveStaleTemporaries({dir / "P.LST", dir / "sub/P.ERR", dir / "P.HEX"});
  std::vector<std::string> expected = stay;
  expected.push_back(std::filesystem::path(living.Name()).filename().string());
  expected.push_back("sub");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FolderEntries(dir.path()), expected);
  EXPECT_EQ(FolderEntries(dir / "sub"), std::vector<std::string>{});
  EXPECT_EQ(living.PutInPlace(), 0);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir / "P.LST"));
}
