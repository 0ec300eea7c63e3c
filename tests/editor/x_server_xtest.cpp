// The X server and the window manager that the window tests run under end
// with the test program, however it ends: a test that crashes must not leave
// them running.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/text_file.h"
#include "tests/platform/adopted_process.h"

namespace {

constexpr const char* kChildrenFile = "TWV_XTEST_CHILDREN_FILE";

// This process's children, by number.
std::vector<std::string> ChildrenOfThisProcess() {
  std::vector<std::string> children;
  std::error_code ec;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
    std::ifstream list(task.path() / "children");
    std::string pid;
    while (list >> pid) children.push_back(pid);
  }
  return children;
}

}  // namespace

// Run only by the test below, in a test program of its own: it notes the
// programs the test program started (the X server, the window manager) and
// crashes.
TEST(XServer, DISABLED_CrashesWithItsServersRunning) {
  const char* file = std::getenv(kChildrenFile);
  ASSERT_NE(file, nullptr);
  ASSERT_TRUE(platform::WriteTextLines(file, ChildrenOfThisProcess()));
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  abort();
}

TEST(XServer, EndsWithTheTestProgramWhenItCrashes) {
  OrphanAdoption adoption;
  ASSERT_TRUE(adoption.Adopting());
  QTemporaryDir dir;
  const std::string file = dir.filePath("children").toStdString();
  setenv(kChildrenFile, file.c_str(), 1);
  platform::ChildProcess crashing;
  const bool started = crashing.Start(std::filesystem::read_symlink("/proc/self/exe"),
                                      {"--gtest_also_run_disabled_tests",
                                       "--gtest_filter=XServer.DISABLED_CrashesWithItsServersRunning"});
  unsetenv(kChildrenFile);
  ASSERT_TRUE(started);
  const platform::ProcessResult& ended = crashing.Wait();
  ASSERT_EQ(ended.signal, SIGABRT) << "the test program did not crash as it was to";
  const auto children = platform::ReadTextLines(file);
  ASSERT_TRUE(children && children->size() >= 2) << "the X server and the window manager were not seen";
  for (const std::string& child : *children) {
    int status = 0;
    EXPECT_TRUE(OrphanAdoption::EndsByItself(static_cast<pid_t>(std::stol(child)), status))
        << "process " << child << " went on after the test program crashed";
  }
}
