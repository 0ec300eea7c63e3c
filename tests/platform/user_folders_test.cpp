// The folders that belong to the user alone: the runtime folder where the
// editor's guard lives is never one another user made, could write in, or
// put a link in place of; and a socket tells who is at its other end.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "platform/user_folders.h"
#include "test_dir.h"

namespace {

// Sets environment variables for the life of the object.
class Environment {
 public:
  void Set(const char* name, const std::optional<std::string>& value) {
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) ::setenv(name, value->c_str(), 1);
    else ::unsetenv(name);
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

constexpr uid_t kStranger = 4242;

// The system's temporary folder, a test's own for the test's life.
class SystemTemporaryFolder {
 public:
  explicit SystemTemporaryFolder(const std::string& folder) : folder_(folder) {
    platform::g_systemTemporaryFolder = folder_.c_str();
  }
  ~SystemTemporaryFolder() { platform::g_systemTemporaryFolder = was_; }
  SystemTemporaryFolder(const SystemTemporaryFolder&) = delete;
  SystemTemporaryFolder& operator=(const SystemTemporaryFolder&) = delete;

 private:
  std::string folder_;
  const char* was_ = platform::g_systemTemporaryFolder;
};

struct stat StatOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

TEST(UserFolders, TheRuntimeFolderIsTheUsersAloneWhateverWasPutInItsPlace) {
  const std::string me = std::to_string(::geteuid());
  struct Case {
    const char* name;
    bool needsRoot;
    bool privateRuntime;  // XDG_RUNTIME_DIR is set to a private folder of the user
    std::function<void(const std::string& tmp, const std::string& cache)> before;
    std::string expected;  // "runtime", "tmp", "cache", "system" (the system's temporary folder) or "" (none)
    std::string tmpdir = "tmp";  // $TMPDIR, in the test's folder
  };
  const std::string squat = "/TARNWICK_VANE-" + me;
  // A folder of the user's ("shared/mine" in the test's folder) in a folder
  // everyone may write in, not sticky.
  const auto sharedMine = [](const std::string& tmp) {
    ::mkdir((tmp + "/../shared").c_str(), 0777);
    ::chmod((tmp + "/../shared").c_str(), 0777);
    ::mkdir((tmp + "/../shared/mine").c_str(), 0700);
  };
  // A folder of the user's ("theirs/mine" in `in`) in another user's folder.
  const auto theirMine = [](const std::string& in) {
    ::mkdir((in + "/theirs").c_str(), 0755);
    ::chown((in + "/theirs").c_str(), kStranger, kStranger);
    ::mkdir((in + "/theirs/mine").c_str(), 0700);
  };
  const Case cases[] = {
      {"the user's runtime folder", false, true, nullptr, "runtime"},
      {"no runtime folder: the temporary folder", false, false, nullptr, "tmp"},
      {"the temporary folder's name taken by another user", true, false,
       [&](const std::string& tmp, const std::string&) {
         ::mkdir((tmp + squat).c_str(), 0777);
         ::chmod((tmp + squat).c_str(), 0777);
         ::chown((tmp + squat).c_str(), kStranger, kStranger);
       },
       "cache"},
      {"another user's folder there, private to them", true, false,
       [&](const std::string& tmp, const std::string&) {
         ::mkdir((tmp + squat).c_str(), 0700);
         ::chown((tmp + squat).c_str(), kStranger, kStranger);
       },
       "cache"},
      {"the user's own folder there, that everyone may write in", false, false,
       [&](const std::string& tmp, const std::string&) {
         ::mkdir((tmp + squat).c_str(), 0777);
         ::chmod((tmp + squat).c_str(), 0777);
       },
       "cache"},
      {"a link there to a private folder of the user's", false, false,
       [&](const std::string& tmp, const std::string& cache) {
         ::mkdir((cache + "/elsewhere").c_str(), 0700);
         ::symlink((cache + "/elsewhere").c_str(), (tmp + squat).c_str());
       },
       "cache"},
      {"a file there", false, false,
       [&](const std::string& tmp, const std::string&) { ::close(::creat((tmp + squat).c_str(), 0600)); }, "cache"},
      // Another user who may rename the entries of the folder above could
      // put another folder of the user's in its place at any moment.
      {"the cache folder inside a folder others may write in", false, false,
       [&](const std::string& tmp, const std::string& cache) {
         ::close(::creat((tmp + squat).c_str(), 0600));
         ::chmod(cache.c_str(), 0777);
       },
       "system"},
      {"the temporary folder and the cache folder inside folders others may write in", false, false,
       [&](const std::string& tmp, const std::string& cache) {
         sharedMine(tmp);
         ::chmod(cache.c_str(), 0777);
       },
       "system", "shared/mine"},
      {"the temporary folder, the cache folder and the system's temporary folder unsafe", false, false,
       [&](const std::string& tmp, const std::string& cache) {
         sharedMine(tmp);
         ::chmod(cache.c_str(), 0777);
         ::close(::creat((tmp + "/../system" + squat).c_str(), 0600));
       },
       "", "shared/mine"},
      {"the cache folder inside a folder others may write in that is sticky", false, false,
       [&](const std::string& tmp, const std::string& cache) {
         ::close(::creat((tmp + squat).c_str(), 0600));
         ::chmod(cache.c_str(), 01777);
       },
       "cache"},
      // Another user who may rename a folder further up could swap the
      // whole way below it, the guard's folder with it, for another.
      {"the temporary folder the user's own, in a folder others may write in", false, false,
       [&](const std::string& tmp, const std::string&) { sharedMine(tmp); }, "cache", "shared/mine"},
      {"the temporary folder two folders below a folder others may write in", false, false,
       [&](const std::string& tmp, const std::string&) {
         sharedMine(tmp);
         ::mkdir((tmp + "/../shared/mine/deeper").c_str(), 0700);
       },
       "cache", "shared/mine/deeper"},
      {"the temporary folder in another user's folder, private to the user", true, false,
       [&](const std::string& tmp, const std::string&) { theirMine(tmp + "/.."); },
       "cache", "theirs/mine"},
      {"the temporary folder the user's own, in another user's folder inside a sticky one", true, false,
       [&](const std::string& tmp, const std::string&) { theirMine(tmp); },
       "cache", "tmp/theirs/mine"},
      {"the temporary folder the user's own, inside a sticky one", false, false,
       [&](const std::string& tmp, const std::string&) { ::mkdir((tmp + "/mine").c_str(), 0700); }, "tmp",
       "tmp/mine"},
      {"a link to the temporary folder, in a folder of the user's", false, false,
       [&](const std::string& tmp, const std::string&) { ::symlink(tmp.c_str(), (tmp + "/../link").c_str()); },
       "tmp", "link"},
      {"a link in a folder of the user's to a folder in a folder others may write in", false, false,
       [&](const std::string& tmp, const std::string&) {
         sharedMine(tmp);
         ::symlink((tmp + "/../shared/mine").c_str(), (tmp + "/../link").c_str());
       },
       "cache", "link"},
      {"nowhere to be had", true, false,
       [&](const std::string& tmp, const std::string& cache) {
         ::mkdir((tmp + squat).c_str(), 0777);
         ::chown((tmp + squat).c_str(), kStranger, kStranger);
         ::mkdir((cache + "/TARNWICK_VANE").c_str(), 0777);
         ::chmod((cache + "/TARNWICK_VANE").c_str(), 0777);
         ::mkdir((tmp + "/../system" + squat).c_str(), 0700);
         ::chown((tmp + "/../system" + squat).c_str(), kStranger, kStranger);
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && ::geteuid() != 0) continue;  // only root makes another user's folder
    TestDir dir;
    ::chmod(dir.path().c_str(), 0755);  // whatever the umask: only its owner may change it
    const std::string tmp = (dir / "tmp").string(), cache = (dir / "cache").string(),
                      runtime = (dir / "run").string(), system = (dir / "system").string();
    for (const std::string& f : {tmp, cache, runtime, system}) ::mkdir(f.c_str(), 0700);
    ::chmod(tmp.c_str(), 01777);
    ::chmod(system.c_str(), 01777);
    const SystemTemporaryFolder systemFolder(system);
    if (c.before) c.before(tmp, cache);
    Environment env;
    env.Set("XDG_RUNTIME_DIR", c.privateRuntime ? std::optional<std::string>(runtime) : std::nullopt);
    env.Set("TMPDIR", (dir / c.tmpdir).string());
    env.Set("XDG_CACHE_HOME", cache);
    const std::string expected = c.expected == "runtime" ? runtime + "/TARNWICK_VANE"
                                 : c.expected == "tmp"   ? (dir / c.tmpdir).string() + squat
                                 : c.expected == "cache" ? cache + "/TARNWICK_VANE"
                                 : c.expected == "system" ? system + squat
                                                          : std::string();
    const std::string got = platform::UserRuntimeFolder();
    EXPECT_EQ(got, expected);
    if (!got.empty()) {
      EXPECT_TRUE(platform::IsPrivateFolder(got, ::geteuid()));
      EXPECT_EQ(StatOf(got).st_mode & 07777, 0700u);
    }
  }
}

TEST(UserFolders, ARuntimeFolderThatIsNotPrivateIsPassedOver) {
  TestDir dir;
  const std::string runtime = (dir / "run").string(), tmp = (dir / "tmp").string();
  ::mkdir(runtime.c_str(), 0755);
  ::chmod(runtime.c_str(), 0755);
  ::mkdir(tmp.c_str(), 01777);
  Environment env;
  env.Set("XDG_RUNTIME_DIR", runtime);
  env.Set("TMPDIR", tmp);
  EXPECT_EQ(platform::UserRuntimeFolder(), tmp + "/TARNWICK_VANE-" + std::to_string(::geteuid()));
  // A temporary folder whose name is too long for a socket in it.
  env.Set("TMPDIR", tmp + "/" + std::string(90, 'x'));
  env.Set("XDG_CACHE_HOME", (dir / "cache").string());
  EXPECT_EQ(platform::UserRuntimeFolder(), (dir / "cache").string() + "/TARNWICK_VANE");
}

TEST(UserFolders, TheDataFolderIsMadePrivate) {
  TestDir dir;
  Environment env;
  env.Set("XDG_DATA_HOME", (dir / "data" / "share").string());
  const std::string data = platform::UserDataFolder();
  EXPECT_EQ(data, (dir / "data" / "share" / "TARNWICK_VANE").string());
  EXPECT_TRUE(platform::IsPrivateFolder(data, ::geteuid()));
  EXPECT_EQ(StatOf((dir / "data").string()).st_mode & 0777, 0700u);  // a parent it made
}

TEST(UserFolders, ASocketTellsWhoIsAtItsOtherEnd) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  uid_t uid = 12345;
  EXPECT_TRUE(platform::PeerUserId(pair[0], &uid));
  EXPECT_EQ(uid, ::geteuid());
  ::close(pair[0]);
  ::close(pair[1]);
  EXPECT_FALSE(platform::PeerUserId(-1, &uid));
}

}  // namespace
