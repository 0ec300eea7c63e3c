// A save of a file the user keeps (a document, a settings file) writes only
// the file the user could open for writing from a shell, leaves that file the
// file it was (owner, other names, name), and leaves nothing behind when it
// is killed.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/file_saving.h"
#include "platform/ini_file.h"
#include "platform/rewrite_marks.h"
#include "platform/temporary_files.h"
#include "platform/text_file.h"
#include "file_size_limit.h"
#include "killed_save.h"
#include "test_dir.h"

namespace {

struct UserIds {
  uid_t uid;
  gid_t gid;
};

// The unprivileged user the tests act as where a save by someone other than
// a file's owner matters.
UserIds Nobody() {
  if (const passwd* p = ::getpwnam("nobody")) return {p->pw_uid, p->pw_gid};
  return {65534, 65534};
}

// Two users who have nothing to do with the test (they need not exist).
constexpr uid_t kStranger = 4242;
constexpr uid_t kFolderOwner = 4343;

// Each user's data folder (where a save keeps copies of old texts) lies in
// this folder, named by the user id.
std::string g_dataHomes;

std::string DataHomeOf(uid_t uid) { return g_dataHomes + "/" + std::to_string(uid); }

// Becomes the given user with that user's own data folder: true when done.
bool BecomeUser(UserIds user) {
  if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) return false;
  return ::setenv("XDG_DATA_HOME", DataHomeOf(user.uid).c_str(), 1) == 0;
}

// Runs work in a child process as the given user; the result is what work
// returned (0 to 254), 255 when the child could not become that user.
int AsUser(UserIds user, const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!BecomeUser(user)) ::_exit(255);
    ::_exit(work() & 0xFF);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

std::string Read(const std::string& path) { return platform::ReadWholeFile(path).value_or("<unreadable>"); }

void Write(const std::string& path, const std::string& bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0) << path;
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

struct stat StatOf(const std::string& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info;
}

// Every name in a folder.
std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(folder.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The look a later open or save takes at a file: where the copies of the
// old text it set aside are now (and, marked " gone", where those it found
// gone were).
std::vector<std::string> SetAside(const std::string& path, const std::vector<std::string>& copies) {
  std::vector<std::string> found;
  for (const platform::UnfinishedRewrite& one : platform::SetAsideUnfinishedRewrites(path, copies))
    found.push_back(one.copy + (one.copyGone ? " gone" : ""));
  return found;
}

// The ways the programs save a file the user keeps: a document (the
// editor's source, its backup copy, its history) and a settings file (one
// key written, every other line kept). Each turns the file holding kOld into
// one holding kNew.
const std::string kOld = "[S]\r\nK=OLD\r\n";
const std::string kNew = "[S]\r\nK=NEW\r\n";
struct Saver {
  const char* name;
  std::function<int(const std::string&)> save;  // 0, or what it fails with
  int refusal;                                  // what it fails with when a link may not be followed
};
const Saver kSavers[] = {
    {"a document save", [](const std::string& path) { return platform::SaveUserFile(path, kNew); }, EACCES},
    {"a settings write",
     [](const std::string& path) { return platform::IniFile(path).WriteString("S", "K", "NEW") ? 0 : -1; }, -1},
};

class FileSaving : public ::testing::Test {
 protected:
  void SetUp() override {
    base = dir.path().string();
    ::chmod(base.c_str(), 0755);  // other users reach the folders below
    g_dataHomes = dataHomes.path().string();
    ::chmod(g_dataHomes.c_str(), 0777);
    const char* data = std::getenv("XDG_DATA_HOME");
    savedDataHome = data ? std::optional<std::string>(data) : std::nullopt;
    ::setenv("XDG_DATA_HOME", DataHomeOf(::geteuid()).c_str(), 1);
  }
  void TearDown() override {
    if (savedDataHome) ::setenv("XDG_DATA_HOME", savedDataHome->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
  }
  std::string Make(const std::string& name, mode_t mode, uid_t owner = ::geteuid()) {
    const std::string path = base + "/" + name;
    ::mkdir(path.c_str(), 0700);
    EXPECT_EQ(::chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }

  TestDir dir;
  TestDir dataHomes;
  std::string base;
  std::optional<std::string> savedDataHome;
};

// A link that another user planted in a shared sticky folder (as /tmp) must
// not lead a save into the file it names, as the system's own rule for such
// folders has it (which the machine may or may not enforce); every other link
// is followed.
TEST_F(FileSaving, LinksInSharedFoldersAreFollowedOnlyAsTheSystemsRuleAllows) {
  if (::geteuid() != 0) GTEST_SKIP() << "links of other users can only be made by root";
  enum class Way { kFileLink, kFolderLink, kLinkToTheLink };
  struct Case {
    const char* name;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    Way way;
    bool followed;
  };
  const uid_t me = ::geteuid();
  const Case cases[] = {
      {"a stranger's link in a sticky folder everyone may write", 01777, me, kStranger, Way::kFileLink, false},
      {"a stranger's folder link there", 01777, me, kStranger, Way::kFolderLink, false},
      {"the user's own link to a stranger's link there", 01777, me, kStranger, Way::kLinkToTheLink, false},
      {"the user's own link there", 01777, me, me, Way::kFileLink, true},
      {"a link of the folder's owner there", 01777, kFolderOwner, kFolderOwner, Way::kFileLink, true},
      {"a stranger's link in a folder that is not sticky", 0777, me, kStranger, Way::kFileLink, true},
      {"a stranger's link in a sticky folder not everyone may write", 01775, me, kStranger, Way::kFileLink, true},
  };
  int n = 0;
  for (const Saver& saver : kSavers) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(saver.name) + ": " + c.name);
      const std::string victim = Make("victim" + std::to_string(n), 0755);
      Write(victim + "/prog.bas", kOld);
      const std::string shared = Make("shared" + std::to_string(n++), c.folderMode, c.folderOwner);
      std::string saved;
      if (c.way == Way::kFolderLink) {
        ASSERT_EQ(::symlink(victim.c_str(), (shared + "/sub").c_str()), 0);
        ASSERT_EQ(::lchown((shared + "/sub").c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
        saved = shared + "/sub/prog.bas";
      } else {
        ASSERT_EQ(::symlink((victim + "/prog.bas").c_str(), (shared + "/prog.bas").c_str()), 0);
        ASSERT_EQ(::lchown((shared + "/prog.bas").c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
        saved = shared + "/prog.bas";
        if (c.way == Way::kLinkToTheLink) {
          ASSERT_EQ(::symlink(saved.c_str(), (base + "/mine.bas").c_str()), 0);
          saved = base + "/mine.bas";
        }
      }
      // Reading the file as a save would (for a backup copy) follows the
      // same links.
      std::string read;
      unsigned mode = 0;
      if (c.followed) {
        EXPECT_EQ(platform::ReadUserFile(saved, &read, &mode), 0);
        EXPECT_EQ(read, kOld);
        EXPECT_EQ(saver.save(saved), 0);
        EXPECT_EQ(Read(victim + "/prog.bas"), kNew);
      } else {
        EXPECT_EQ(platform::ReadUserFile(saved, &read, &mode), EACCES);
        EXPECT_EQ(saver.save(saved), saver.refusal);
        EXPECT_EQ(Read(victim + "/prog.bas"), kOld);
      }
      EXPECT_TRUE(S_ISLNK(StatOf(shared + (c.way == Way::kFolderLink ? "/sub" : "/prog.bas")).st_mode));
      ::unlink((base + "/mine.bas").c_str());
    }
  }
}

// What a save must keep of the file it writes, as the user who saves it.
struct KeepCase {
  const char* name;
  mode_t folderMode;  // the folder holding the file, owned by root
  uid_t fileOwner;    // 0: root; else the saving user
  mode_t fileMode;
  std::string fileName;
  bool secondName;  // the file has another name (a hard link) beside it
};

void ExpectSavedAndKept(const std::string& folder, const KeepCase& c, const std::function<int(const std::string&)>& save) {
  const std::string path = folder + "/" + c.fileName;
  Write(path, kOld);
  ASSERT_EQ(::chown(path.c_str(), c.fileOwner, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
  if (c.secondName) {
    ASSERT_EQ(::link(path.c_str(), (folder + "/other.bas").c_str()), 0);
  }
  ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
  const struct stat before = StatOf(path);
  const std::vector<std::string> names = Names(folder);

  EXPECT_EQ(save(path), 0);
  EXPECT_EQ(Read(path), kNew);
  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_nlink, before.st_nlink);
  if (c.secondName) {
    EXPECT_EQ(Read(folder + "/other.bas"), kNew);
  }
  EXPECT_EQ(Names(folder), names);  // no temporary file left, no name lost
}

TEST_F(FileSaving, ASaveKeepsTheFilesNameAndItsOtherNames) {
  const KeepCase cases[] = {
      {"a name of 255 bytes", 0755, ::geteuid(), 0644, std::string(251, 'n') + ".bas", false},
      {"a name of 246 bytes", 0755, ::geteuid(), 0644, std::string(242, 'n') + ".bas", false},
      {"a file with a second name", 0755, ::geteuid(), 0640, "prog.bas", true},
  };
  int n = 0;
  for (const Saver& saver : kSavers) {
    for (const KeepCase& c : cases) {
      SCOPED_TRACE(std::string(saver.name) + ": " + c.name);
      const std::string folder = Make("f" + std::to_string(n++), 0755);
      ExpectSavedAndKept(folder, c, saver.save);
    }
  }
}

TEST_F(FileSaving, ASaveByAnotherUserKeepsTheFileTheirs) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  const UserIds nobody = Nobody();
  const KeepCase cases[] = {
      {"the user's file in a folder the user may not write", 0755, nobody.uid, 0644, "prog.bas", false},
      {"root's file the user may write, in a folder the user may not", 0755, 0, 0666, "prog.bas", false},
      {"root's file the user may write, in a folder the user may", 0777, 0, 0666, "prog.bas", false},
      {"the user's file in a folder the user may write", 0777, nobody.uid, 0600, "prog.bas", false},
      {"the user's file with a second name", 0777, nobody.uid, 0600, "prog.bas", true},
  };
  int n = 0;
  for (const Saver& saver : kSavers) {
    for (const KeepCase& c : cases) {
      SCOPED_TRACE(std::string(saver.name) + ": " + c.name);
      const std::string folder = Make("u" + std::to_string(n++), 0755);
      ExpectSavedAndKept(folder, c, [&](const std::string& path) {
        return AsUser(nobody, [&] { return saver.save(path) == 0 ? 0 : 1; });
      });
    }
  }
}

// A save killed at any moment leaves the old file or the new one. A
// termination signal takes the temporary file with it in a program that
// asked for that; what a kill leaves goes with the next save of the file.
TEST_F(FileSaving, KilledSavesLeaveNothingBehind) {
  const std::string folder = Make("k", 0755);
  const std::string path = folder + "/prog.bas", settings = folder + "/TWV.INI";
  // Large enough that a kill often lands while a file is being written.
  const std::string first(1 << 21, 'a'), second(1 << 21, 'b');
  Write(path, first);
  const auto temporaries = [&folder] {
    std::vector<std::string> names = Names(folder);
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const std::string& n) { return n == "prog.bas" || n == "TWV.INI"; }),
                names.end());
    return names;
  };
  std::mt19937 random(7);
  int leftBehind = 0;
  for (int kill = 0; kill < 150; ++kill) {
    const int signal = kill % 2 ? SIGKILL : SIGTERM;
    const std::vector<std::string> before = temporaries();
    const pid_t pid = ::fork();
    if (pid == 0) {
      platform::RemoveTemporariesOnSignals({SIGTERM});
      for (int i = 0;; ++i) {
        platform::SaveUserFile(path, i % 2 ? first : second);
        platform::IniFile(settings).WriteInteger("S", "K", i);
      }
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    ::kill(pid, signal);
    ::waitpid(pid, nullptr, 0);
    if (signal == SIGTERM) {
      // (The leftovers of the kill before may not have gone yet.)
      for (const std::string& name : temporaries())
        EXPECT_NE(std::find(before.begin(), before.end(), name), before.end()) << name << " after a termination signal";
    } else if (!temporaries().empty()) {
      ++leftBehind;
    }
    const std::string now = Read(path);
    ASSERT_TRUE(now == first || now == second) << "a killed save left " << now.size() << " bytes";
  }
  ASSERT_EQ(platform::SaveUserFile(path, "END\r\n"), 0);
  ASSERT_TRUE(platform::IniFile(settings).WriteInteger("S", "K", -1));
  EXPECT_EQ(temporaries(), std::vector<std::string>{}) << leftBehind << " of 75 kills left temporary files";
}

mode_t ModeOf(const std::filesystem::path& p) {
  struct stat info {};
  return ::stat(p.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(FileSaving, ASaveWritesTheFileALinkNamesAndKeepsItsMode) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link name, what it points to
    std::string saveAs;                                     // the name the save is given
    std::string written;                                    // the file that must hold the text
    mode_t mode;                                            // of the written file before the save
  };
  const Case cases[] = {
      {"plain file", {}, "a.bas", "a.bas", 0600},
      {"absolute link", {{"link.bas", "@real.bas"}}, "link.bas", "real.bas", 0640},
      {"chain of relative links", {{"l1.bas", "l2.bas"}, {"l2.bas", "sub/real.bas"}}, "l1.bas", "sub/real.bas", 0604},
      {"link to a file not there yet", {{"new.bas", "made.bas"}}, "new.bas", "made.bas", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestDir files;
    std::filesystem::create_directory(files / "sub");
    if (c.mode) {
      ASSERT_TRUE(platform::WriteWholeFile(files / c.written, "old"));
      ASSERT_EQ(::chmod((files / c.written).c_str(), c.mode), 0);
    }
    for (const auto& [link, to] : c.links) {
      std::filesystem::create_symlink(to[0] == '@' ? (files / to.substr(1)).string() : to, files / link);
    }
    ASSERT_EQ(platform::SaveUserFile((files / c.saveAs).string(), std::string("new\0text", 8)), 0);
    EXPECT_EQ(*platform::ReadWholeFile(files / c.written), std::string("new\0text", 8));
    for (const auto& link : c.links) {
      EXPECT_TRUE(std::filesystem::is_symlink(files / link.first)) << link.first;
    }
    if (c.mode) {
      EXPECT_EQ(ModeOf(files / c.written), c.mode);
    }
  }
  // Links that lead round in a circle name no file: nothing is written.
  TestDir files;
  std::filesystem::create_symlink("b", files / "a");
  std::filesystem::create_symlink("a", files / "b");
  EXPECT_EQ(platform::SaveUserFile((files / "a").string(), "x"), ELOOP);
  EXPECT_EQ(FolderEntries(files.path()), (std::vector<std::string>{"a", "b"}));
}

TEST_F(FileSaving, ASaveKeepsTheOwnerWhereAllowed) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file another owner";
  auto file = dir / "theirs.bas";
  ASSERT_TRUE(platform::WriteWholeFile(file, "old"));
  ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
  ASSERT_EQ(platform::SaveUserFile(file.string(), "new"), 0);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 4322u);
}

TEST_F(FileSaving, ASaveRemovesWhatKilledSavesLeftButNotASaveAtWork) {
  auto file = dir / "prog.bas";
  ASSERT_TRUE(platform::WriteWholeFile(file, "old"));
  // Two leftovers of killed saves, a save of the same file still writing
  // (it holds its temporary locked), and dir that only look alike.
  for (const char* name : {"prog.bas.tmpAb12Cd", "prog.bas.tmpzzzzzz", "prog.bas.tmpLocked", "prog.bas.tmp1",
                           "other.bas.tmpAb12Cd"}) {
    ASSERT_TRUE(platform::WriteWholeFile(dir / name, "partial"));
  }
  const int busy = ::open((dir / "prog.bas.tmpLocked").c_str(), O_RDONLY);
  ASSERT_GE(busy, 0);
  ASSERT_EQ(::flock(busy, LOCK_EX), 0);
  ASSERT_EQ(platform::SaveUserFile(file.string(), "new"), 0);
  ::close(busy);
  EXPECT_EQ(FolderEntries(dir.path()),
            (std::vector<std::string>{"other.bas.tmpAb12Cd", "prog.bas", "prog.bas.tmp1", "prog.bas.tmpLocked"}));
  EXPECT_EQ(*platform::ReadWholeFile(file), "new");
}

// The ways a save must rewrite a file in place, its name being taken away
// from it otherwise.
struct InPlaceCase {
  const char* name;
  bool byOtherUser;  // saved by nobody (root's test makes the files)
  mode_t folderMode;  // the folder, owned by root
  bool theirs;        // the file belongs to the one who saves it (else to root)
  mode_t fileMode;
  std::string fileName;
  bool secondName;
};
const InPlaceCase kInPlace[] = {
    {"a file with a second name", false, 0755, true, 0644, "prog.bas", true},
    {"a name too long for a temporary name beside it", false, 0755, true, 0644, std::string(251, 'n') + ".bas", false},
    {"a folder the user may not write in", true, 0755, true, 0644, "prog.bas", false},
    {"another user's file the user may write", true, 0777, false, 0666, "prog.bas", false},
};

class InPlaceSaving : public FileSaving {
 protected:
  // The file of the case holding `text`, in a folder of its own.
  std::string Prepare(const InPlaceCase& c, const std::string& text, const std::string& backup = {}) {
    const std::string folder = Make("p" + std::to_string(folders++), 0755);
    const std::string path = folder + "/" + c.fileName;
    Write(path, text);
    if (!backup.empty()) Write(folder + "/prog.BAK", backup);
    for (const std::string& f : {path, folder + "/prog.BAK"})
      (void)::chown(f.c_str(), c.theirs ? Saver(c).uid : 0, static_cast<gid_t>(-1));
    EXPECT_EQ(::chmod(path.c_str(), c.fileMode), 0);
    if (c.secondName) {
      EXPECT_EQ(::link(path.c_str(), (folder + "/other.bas").c_str()), 0);
    }
    EXPECT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
    return path;
  }
  static UserIds Saver(const InPlaceCase& c) { return c.byOtherUser ? Nobody() : UserIds{::geteuid(), ::getegid()}; }
  static std::string KeptFolder(const InPlaceCase& c) { return DataHomeOf(Saver(c).uid) + "/TARNWICK_VANE/kept"; }
  // The mark of a rewrite beside its copy, or a pointer to a mark beside a
  // copy elsewhere.
  static bool IsMark(const std::string& name) {
    const auto endsWith = [&](const std::string& end) {
      return name.size() > end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    return endsWith(".saving") || endsWith(".mark-elsewhere");
  }
  // The copies of old texts the saver's saves keep (not the marks beside
  // them).
  static std::vector<std::string> Copies(const InPlaceCase& c) {
    std::vector<std::string> texts;
    for (const std::string& name : Names(KeptFolder(c))) {
      if (!IsMark(name)) texts.push_back(Read(KeptFolder(c) + "/" + name));
    }
    return texts;
  }
  static void ForgetCopies(const InPlaceCase& c) {
    for (const std::string& name : Names(KeptFolder(c))) ::unlink((KeptFolder(c) + "/" + name).c_str());
  }
  // A save as the case's user in a child process, started now. Where
  // killAfter is given (microseconds), the child kills itself that long
  // after its rewrite has begun (SIGALRM, which it does not handle, ends it
  // as a kill would, in the middle of a write too): an instant of the
  // rewrite whichever way a busy machine schedules the two processes. The
  // time from the rewrite's beginning to its last byte written goes to
  // *writing (shared with the child) when given.
  static pid_t StartSave(const InPlaceCase& c, const std::string& path, const std::string& text,
                         long killAfter = 0, long* writing = nullptr) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (c.byOtherUser && !BecomeUser(Saver(c))) ::_exit(255);
      static long after;
      static long* took;
      static std::chrono::steady_clock::time_point begun;
      after = killAfter;
      took = writing;
      platform::g_rewriteHook = [](platform::RewriteStep step) {
        if (step == platform::RewriteStep::kBegun) {
          begun = std::chrono::steady_clock::now();
          if (after > 0) {
            ::signal(SIGALRM, SIG_DFL);
            timer_t timer;
            sigevent event{};
            event.sigev_notify = SIGEV_SIGNAL;
            event.sigev_signo = SIGALRM;
            const itimerspec when{{0, 0}, {after / 1000000, (after % 1000000) * 1000}};
            if (::timer_create(CLOCK_MONOTONIC, &event, &timer) == 0) ::timer_settime(timer, 0, &when, nullptr);
          }
        } else if (step == platform::RewriteStep::kWritten && took) {
          *took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begun).count();
        }
      };
      ::_exit(platform::SaveUserFile(path, text) == 0 ? 0 : 1);
    }
    return pid;
  }
  int folders = 0;
};

// A save killed at any moment of a rewrite in place leaves the old text or
// the new one, or, where the file was cut short, a complete copy of the old
// text in the user's folder for such copies.
TEST_F(InPlaceSaving, KilledRewritesLeaveTheOldTextTheNewOrACopyOfTheOld) {
  // Large enough that the rewrite's write lasts a while: a smaller one was
  // most often over before a kill sent as it began could land.
  const std::string old(1 << 20, 'o'), fresh((1 << 20) + 4096, 'n');
  std::mt19937 random(11);
  int torn = 0, kills = 0;
  for (const InPlaceCase& c : kInPlace) {
    SCOPED_TRACE(c.name);
    if (c.byOtherUser && ::geteuid() != 0) continue;  // only root acts as another user
    const std::string path = Prepare(c, old);
    ForgetCopies(c);
    // How long one whole save takes here, and its rewrite's writing.
    long* writing = static_cast<long*>(::mmap(nullptr, sizeof(long), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(writing, MAP_FAILED);
    *writing = 0;
    const auto started = std::chrono::steady_clock::now();
    int status = 0;
    ::waitpid(StartSave(c, path, fresh, 0, writing), &status, 0);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    const long wrote = std::max(50L, *writing);
    ::munmap(writing, sizeof(long));
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_EQ(Read(path), fresh);
    EXPECT_EQ(Names(KeptFolder(c)), std::vector<std::string>{}) << "a copy made for a save that ended well stayed";
    for (int i = 0; i < 50; ++i, ++kills) {
      // Back to the old text, the file itself kept (its owner, its names).
      const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::write(fd, old.data(), old.size()), static_cast<ssize_t>(old.size()));
      ::close(fd);
      ForgetCopies(c);
      // A third of the kills at an instant of the rewrite's writing, from
      // within: on a busy machine the others seldom land while it writes.
      const long within = i % 3 == 2 ? std::uniform_int_distribution<long>(1, wrote * 3 / 2)(random) : 0;
      const pid_t pid = StartSave(c, path, fresh, within);
      bool ended = false;
      if (within > 0) {
        ended = ::waitpid(pid, nullptr, 0) == pid;
      } else if (i % 3 == 0) {
        // Anywhere in the save.
        ::usleep(std::uniform_int_distribution<useconds_t>(0, static_cast<useconds_t>(took.count() * 6 / 5))(random));
      } else {
        // Soon after the file begins to change, while it is being written.
        const int watch = ::open(path.c_str(), O_RDONLY);
        char first = 'o';
        while (first == 'o' && !ended) {
          (void)::pread(watch, &first, 1, 0);
          ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
        }
        ::close(watch);
        ::usleep(std::uniform_int_distribution<useconds_t>(0, 2000)(random));
      }
      if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
      }
      const std::string now = Read(path);
      // The look the editor takes at the file when it next opens or saves
      // it: 0 when it set nothing aside, 1 when it set aside one copy
      // holding the whole old text, 2 otherwise.
      const auto look = [&] {
        const std::vector<std::string> aside = SetAside(path, {});
        return aside.empty() ? 0 : aside.size() == 1 && Read(aside[0]) == old ? 1 : 2;
      };
      const int looked = c.byOtherUser ? AsUser(Saver(c), look) : look();
      if (now == old || now == fresh) {
        EXPECT_EQ(looked, 0) << "kill " << i << " left the file whole, yet a copy was set aside";
        EXPECT_EQ(Names(KeptFolder(c)), std::vector<std::string>{}) << "kill " << i << " left the file whole";
        continue;
      }
      ++torn;
      const std::vector<std::string> copies = Copies(c);
      EXPECT_NE(std::find(copies.begin(), copies.end(), old), copies.end())
          << "kill " << i << " left " << now.size() << " bytes and no copy of the old text";
      EXPECT_EQ(looked, 1) << "kill " << i << " left " << now.size() << " bytes";
    }
  }
  std::printf("%d of %d kills cut a file short\n", torn, kills);
  EXPECT_GT(torn, 0) << "no kill landed while a file was being rewritten";
}

// Saves killed at any moment of their rewrite in place leave, once a later
// save of the file has finished, no copy of their own but those of the
// rewrites they cut short: each beside its mark, holding the whole old text,
// which the next look sets aside under a name no save writes.
TEST_F(InPlaceSaving, KilledRewritesLeaveOnlyTheCopiesOfUnfinishedOnes) {
  const InPlaceCase& c = kInPlace[0];  // no copy of the caller's: the saves make their own
  const std::string old(1 << 18, 'o'), fresh((1 << 18) + 4096, 'n');
  const std::string path = Prepare(c, old);
  ForgetCopies(c);
  const auto saveFromOld = [&](bool kill, useconds_t after) {
    Write(path, old);  // the file itself kept: its second name too
    const pid_t pid = StartSave(c, path, fresh);
    if (kill) {
      ::usleep(after);
      ::kill(pid, SIGKILL);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  };
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(saveFromOld(false, 0), 0);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  std::mt19937 random(5);
  for (int i = 0; i < 40; ++i)
    saveFromOld(true, std::uniform_int_distribution<useconds_t>(0, static_cast<useconds_t>(took.count() * 6 / 5))(random));
  ASSERT_EQ(saveFromOld(false, 0), 0);
  // The file as a rewrite cut short leaves it: no mark finds its text whole.
  Write(path, fresh.substr(0, 4096) + old.substr(4096));
  size_t marks = 0;  // of rewrites cut short (a save killed while it made its mark leaves it empty)
  for (const std::string& name : Names(KeptFolder(c))) {
    const std::string file = KeptFolder(c) + "/" + name;
    if (IsMark(name)) {
      marks += Read(file).empty() ? 0 : 1;
      continue;
    }
    EXPECT_EQ(::access(platform::RewriteMarkOf(file).c_str(), F_OK), 0) << name << " stayed without a rewrite cut short";
    EXPECT_EQ(Read(file), old) << name;
  }
  const std::vector<std::string> aside = SetAside(path, {});
  EXPECT_EQ(aside.size(), marks);
  for (const std::string& copy : aside) {
    EXPECT_EQ(Read(copy), old) << copy;
    EXPECT_EQ(::access(platform::RewriteMarkOf(copy).c_str(), F_OK), -1) << copy;
  }
  // The next rewrite leaves the copies set aside, and nothing else.
  ASSERT_EQ(saveFromOld(false, 0), 0);
  EXPECT_EQ(Names(KeptFolder(c)).size(), aside.size());
}

// A save killed before the first byte of its rewrite, in its middle or
// after its last byte: the look at the file sets the copy of the old text
// aside (and keeps its mark from standing on) only where the file may be cut
// short; where it holds the old text or the new whole, the mark goes, and so
// does a copy the save made for itself, while the caller's copy stays as it
// was. A mark of an older save holds the path alone: the file is then whole
// only where it holds the copy's text.
TEST_F(InPlaceSaving, AKilledRewriteIsSetAsideOnlyWhereItsFileMayBeCutShort) {
  using platform::RewriteStep;
  struct Case {
    const char* name;
    RewriteStep killedAt;
    bool callersCopy;  // the backup copy holds the old text and serves
    bool olderMark;
    bool setAside;
  };
  const Case cases[] = {
      {"in the middle, a copy of its own", RewriteStep::kWritten, false, false, true},
      {"in the middle, the caller's copy", RewriteStep::kWritten, true, false, true},
      {"before the first byte, a copy of its own", RewriteStep::kBegun, false, false, false},
      {"before the first byte, the caller's copy", RewriteStep::kBegun, true, false, false},
      {"after the last byte, a copy of its own", RewriteStep::kSynced, false, false, false},
      {"after the last byte, the caller's copy", RewriteStep::kSynced, true, false, false},
      {"in the middle, an older save's mark", RewriteStep::kWritten, false, true, true},
      {"before the first byte, an older save's mark", RewriteStep::kBegun, true, true, false},
      {"after the last byte, an older save's mark", RewriteStep::kSynced, false, true, true},
  };
  const InPlaceCase& place = kInPlace[0];
  const std::string old(1 << 16, 'o'), fresh = "n" + std::string(1 << 15, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetCopies(place);
    const std::string path = Prepare(place, old, c.callersCopy ? old : std::string());
    const std::string backup = path.substr(0, path.rfind('/')) + "/prog.BAK";
    ASSERT_TRUE(SaveKilledAt(c.killedAt, [&] {
      platform::OldTextCopy copy;
      if (c.callersCopy) copy.made = backup;
      platform::SaveUserFile(path, fresh, -1, &copy);
    })) << "the save was not stopped";
    const std::string left = Read(path);
    EXPECT_EQ(left == old || left == fresh, !(c.killedAt == RewriteStep::kWritten)) << left.size() << " bytes";
    std::string copy = c.callersCopy ? backup : std::string();
    for (const std::string& name : Names(KeptFolder(place)))
      if (!IsMark(name)) copy = KeptFolder(place) + "/" + name;
    const std::string mark = platform::RewriteMarkOf(copy);
    ASSERT_EQ(Read(copy), old);
    ASSERT_EQ(::access(mark.c_str(), F_OK), 0);
    if (c.olderMark) Write(mark, path);
    const std::vector<std::string> aside =
        SetAside(path, c.callersCopy ? std::vector<std::string>{backup} : std::vector<std::string>{});
    EXPECT_EQ(Read(path), left);
    EXPECT_EQ(::access(mark.c_str(), F_OK), -1) << "the mark stayed";
    if (c.setAside) {
      ASSERT_EQ(aside.size(), 1u);
      EXPECT_EQ(aside[0], copy + ".before-unfinished-save");
      EXPECT_EQ(Read(aside[0]), old);
      continue;
    }
    EXPECT_EQ(aside, std::vector<std::string>{});
    EXPECT_EQ(Names(KeptFolder(place)), std::vector<std::string>{}) << "a copy of the save's own stayed";
    if (c.callersCopy) {
      EXPECT_EQ(Read(backup), old);
    }
  }
}

// A killed rewrite is found by what the file is, under another of its
// names: its mark records the file's device, inode and birth, and a mark
// that records another file (another inode, or the same inode given to a
// file born later) is left as it is, its copy with it; it tells of this file
// only where this file holds what its rewrite left when it stopped (a copy
// of that file), and not once the file was written since. A mark of an older
// save records no file: it is this file's when the path it names is a name
// of this file. Where the copy is gone, the look says so unless the file
// holds the new text whole; a whole file under another name leaves no mark
// and no copy the save made for itself.
TEST_F(InPlaceSaving, AKilledRewriteIsFoundByWhatTheFileIs) {
  using platform::RewriteStep;
  enum class Mark { kAsWritten, kBornLater, kOtherInode, kOlderWithDigest, kOlderPathOnly };
  enum class Found { kNothing, kSetAside, kCopyGone, kToldOfByItsText };
  struct Case {
    const char* name;
    RewriteStep killedAt;
    Mark mark;
    bool copyRemoved;
    bool byOtherName;
    Found found;
    bool writtenSince = false;  // the file changed in two places after the kill
  };
  const Case cases[] = {
      {"cut, its other name", RewriteStep::kWritten, Mark::kAsWritten, false, true, Found::kSetAside},
      {"cut, the name saved", RewriteStep::kWritten, Mark::kAsWritten, false, false, Found::kSetAside},
      {"cut, a mark of a file born later with its inode", RewriteStep::kWritten, Mark::kBornLater, false, false,
       Found::kToldOfByItsText},
      {"cut, a mark of another inode", RewriteStep::kWritten, Mark::kOtherInode, false, true, Found::kToldOfByItsText},
      {"cut and written since, a mark of a file born later with its inode", RewriteStep::kWritten, Mark::kBornLater,
       false, false, Found::kNothing, true},
      {"cut and written since, a mark of another inode", RewriteStep::kWritten, Mark::kOtherInode, false, true,
       Found::kNothing, true},
      {"cut, an older save's mark with the digest", RewriteStep::kWritten, Mark::kOlderWithDigest, false, true,
       Found::kSetAside},
      {"cut, an older save's mark of the path alone", RewriteStep::kWritten, Mark::kOlderPathOnly, false, true,
       Found::kSetAside},
      {"cut, the copy removed", RewriteStep::kWritten, Mark::kAsWritten, true, true, Found::kCopyGone},
      {"cut, the copy removed, an older save's mark", RewriteStep::kWritten, Mark::kOlderPathOnly, true, true,
       Found::kCopyGone},
      {"old text whole, its other name", RewriteStep::kBegun, Mark::kAsWritten, false, true, Found::kNothing},
      {"new text whole, its other name", RewriteStep::kSynced, Mark::kAsWritten, false, true, Found::kNothing},
      {"new text whole, the copy removed", RewriteStep::kSynced, Mark::kAsWritten, true, true, Found::kNothing},
  };
  const InPlaceCase& place = kInPlace[0];  // a second name; the save makes its own copy
  const std::string old(1 << 16, 'o'), fresh = "n" + std::string(1 << 15, 'n');
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ForgetCopies(place);
    const std::string path = Prepare(place, old);
    const std::string other = path.substr(0, path.rfind('/')) + "/other.bas";
    ASSERT_TRUE(SaveKilledAt(c.killedAt, [&] { platform::SaveUserFile(path, fresh); })) << "the save was not stopped";
    std::string copy;
    for (const std::string& name : Names(KeptFolder(place)))
      if (!IsMark(name)) copy = KeptFolder(place) + "/" + name;
    const std::string mark = platform::RewriteMarkOf(copy);
    ASSERT_EQ(Read(copy), old);
    const std::string says = Read(mark);
    const size_t fileLine = says.find("file ");
    ASSERT_NE(fileLine, std::string::npos) << "the mark records no file";
    switch (c.mark) {
      case Mark::kAsWritten:
        break;
      case Mark::kBornLater: {
        // The birth time's seconds, one later.
        const size_t birth = says.rfind(' ', says.find('\n', fileLine)) + 1;
        Write(mark, says.substr(0, birth) + std::to_string(std::stoll(says.substr(birth)) + 1) +
                        says.substr(says.find('.', birth)));
        break;
      }
      case Mark::kOtherInode: {
        const size_t inode = says.find(' ', fileLine + 5) + 1;
        Write(mark, says.substr(0, inode) + "1" + says.substr(inode));
        break;
      }
      case Mark::kOlderWithDigest:
        Write(mark, says.substr(0, fileLine));
        break;
      case Mark::kOlderPathOnly:
        Write(mark, path);
        break;
    }
    if (c.copyRemoved) {
      ASSERT_EQ(::unlink(copy.c_str()), 0);
    }
    if (c.writtenSince) {
      std::string since = Read(path);
      since[1] = since[since.size() - 2] = 'x';
      Write(path, since);
    }
    const std::vector<std::string> found = SetAside(c.byOtherName ? other : path, {});
    switch (c.found) {
      case Found::kNothing:
        EXPECT_EQ(found, std::vector<std::string>{});
        if (c.mark == Mark::kAsWritten) {
          EXPECT_EQ(Names(KeptFolder(place)), std::vector<std::string>{}) << "a mark or a copy of the save's own stayed";
        } else {
          EXPECT_EQ(::access(mark.c_str(), F_OK), 0) << "another file's mark went";
          EXPECT_EQ(Read(copy), old) << "another file's copy went";
        }
        break;
      case Found::kSetAside:
        ASSERT_EQ(found, std::vector<std::string>{copy + ".before-unfinished-save"});
        EXPECT_EQ(Read(found[0]), old);
        EXPECT_EQ(::access(mark.c_str(), F_OK), -1) << "the mark stayed";
        break;
      case Found::kCopyGone:
        EXPECT_EQ(found, std::vector<std::string>{copy + " gone"});
        EXPECT_EQ(::access(mark.c_str(), F_OK), -1) << "the mark stayed";
        break;
      case Found::kToldOfByItsText:
        EXPECT_EQ(found, std::vector<std::string>{copy});
        EXPECT_EQ(::access(mark.c_str(), F_OK), 0) << "another file's mark went";
        EXPECT_EQ(Read(copy), old) << "another file's copy went";
        // Told once.
        EXPECT_EQ(SetAside(c.byOtherName ? other : path, {}), std::vector<std::string>{});
        break;
    }
  }
}

// A rewrite in place that the file-size limit stops puts the old text back
// and keeps its copy: the backup copy the caller made when it holds that
// text, else one in the user's folder for such copies; and says where.
TEST_F(InPlaceSaving, ARewriteStoppedByTheFileSizeLimitPutsTheOldTextBack) {
  const std::string old(8192, 'o'), fresh(32768, 'n');
  const char* const backups[] = {"", "the old text", "another text"};
  for (const InPlaceCase& c : kInPlace) {
    for (const std::string backup : backups) {
      SCOPED_TRACE(std::string(c.name) + ", backup copy: " + (backup.empty() ? "none" : backup));
      if (c.byOtherUser && (::geteuid() != 0 || !backup.empty())) continue;
      const std::string path = Prepare(c, old, backup == "the old text" ? old : backup);
      const std::string backupPath = path.substr(0, path.rfind('/')) + "/prog.BAK";
      platform::OldTextCopy copy;
      if (!backup.empty()) copy.made = backupPath;
      int error = 0;
      if (c.byOtherUser) {
        error = AsUser(Saver(c), [&] {
          FileSizeLimit limit(16384);
          return platform::SaveUserFile(path, fresh, -1, &copy);
        });
      } else {
        FileSizeLimit limit(16384);
        error = platform::SaveUserFile(path, fresh, -1, &copy);
      }
      EXPECT_EQ(error, EFBIG);
      EXPECT_EQ(Read(path), old);
      const std::vector<std::string> copies = Copies(c);
      if (backup == "the old text") {
        EXPECT_EQ(copy.kept, backupPath);
        EXPECT_EQ(copies.size(), 0u);
      } else {
        EXPECT_TRUE(copies.size() == 1 && copies[0] == old) << copies.size() << " copies";
        if (!c.byOtherUser) {
          EXPECT_EQ(copy.kept.rfind(KeptFolder(c) + "/" + platform::KeptCopyName(path) + ".", 0), 0u) << copy.kept;
        }
      }
      ForgetCopies(c);
    }
  }
}

// Where no copy of the old text can be kept, a rewrite in place writes
// nothing; the backup copy the caller made serves as well.
TEST_F(InPlaceSaving, WithNowhereToKeepTheOldTextNothingIsRewritten) {
  Write(base + "/a-file", "x");
  ::setenv("XDG_DATA_HOME", (base + "/a-file/share").c_str(), 1);
  const InPlaceCase& c = kInPlace[0];
  const std::string path = Prepare(c, kOld, kOld);
  EXPECT_NE(platform::SaveUserFile(path, kNew), 0);
  EXPECT_EQ(Read(path), kOld);
  platform::OldTextCopy copy;
  copy.made = path.substr(0, path.rfind('/')) + "/prog.BAK";
  EXPECT_EQ(platform::SaveUserFile(path, kNew, -1, &copy), 0);
  EXPECT_EQ(Read(path), kNew);
  EXPECT_EQ(Read(copy.made), kOld);
}

}  // namespace
