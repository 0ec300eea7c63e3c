#include "platform/window_library.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "tests/platform/test_dir.h"

namespace {

// An environment variable set for one scope, then put back as it was.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value != nullptr) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~ScopedVariable() {
    if (old_) ::setenv(name_, old_->c_str(), 1);
    else ::unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// The desktop's message bus is declared unreachable only where nothing could
// answer: no address given, no bus socket in the session's runtime folder, and
// no dbus-launch to start one. Anything else is left for the toolkit to use.
TEST(SessionBus, IsSkippedOnlyWhereNoBusCouldAnswer) {
  if (::access("/usr/bin/dbus-launch", X_OK) == 0) GTEST_SKIP() << "this system can start a session bus";
  TestDir dir;
  std::filesystem::create_directories(dir / "run");
  std::ofstream(dir / "run" / "bus") << "";
  std::filesystem::create_directories(dir / "bin");
  const std::filesystem::path launcher = dir / "bin" / "dbus-launch";
  std::ofstream(launcher) << "#!/bin/sh\n";
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
  const std::string empty_folder = (dir / "run").string();

  struct Case {
    const char* address;   // DBUS_SESSION_BUS_ADDRESS before
    bool runtime_bus;      // XDG_RUNTIME_DIR holds a bus socket
    bool launcher_on_path;
    const char* expected;  // DBUS_SESSION_BUS_ADDRESS after (null: unset)
  };
  const Case cases[] = {
      {nullptr, false, false, "disabled:"},
      {"unix:path=/somewhere", false, false, "unix:path=/somewhere"},
      {nullptr, true, false, nullptr},
      {nullptr, false, true, nullptr},
  };
  for (const Case& c : cases) {
    ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", c.address);
    ScopedVariable runtime("XDG_RUNTIME_DIR", c.runtime_bus ? (dir / "run").c_str() : nullptr);
    const std::string path = c.launcher_on_path ? "/nonexistent:" + (dir / "bin").string() : empty_folder;
    ScopedVariable search("PATH", path.c_str());
    platform::SkipUnreachableSessionBus();
    const char* after = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (c.expected == nullptr)
      EXPECT_EQ(after, nullptr) << "runtime bus " << c.runtime_bus << ", launcher " << c.launcher_on_path;
    else
      EXPECT_STREQ(after, c.expected);
  }
}

}  // namespace
