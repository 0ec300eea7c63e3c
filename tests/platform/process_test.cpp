#include "platform/process.h"

#include <gtest/gtest.h>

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
