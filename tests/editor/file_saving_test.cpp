// A save writes only the file the user could open for writing from a shell,
// leaves that file the file it was (owner, other names, name), and leaves
// nothing behind when it is killed.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "file_saving.h"
#include "platform/text_file.h"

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

// Runs work in a child process as the given user; the result is what work
// returned (0 to 254), 255 when the child could not become that user.
int AsUser(UserIds user, const std::function<int()>& work) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(user.gid) != 0 || ::setuid(user.uid) != 0) ::_exit(255);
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

class FileSaving : public ::testing::Test {
 protected:
  void SetUp() override {
    base = dir.path().toStdString();
    ::chmod(base.c_str(), 0755);  // other users reach the folders below
  }
  std::string Make(const std::string& name, mode_t mode, uid_t owner = ::geteuid()) {
    const std::string path = base + "/" + name;
    ::mkdir(path.c_str(), 0700);
    EXPECT_EQ(::chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(::chmod(path.c_str(), mode), 0);
    return path;
  }

  QTemporaryDir dir;
  std::string base;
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
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string victim = Make("victim" + std::to_string(n), 0755);
    Write(victim + "/prog.bas", "SECRET\r\n");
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
    const std::string backup = BackupPathOf(saved);
    if (c.followed) {
      EXPECT_EQ(MakeBackupCopyOf(saved), 0);
      EXPECT_EQ(Read(backup), "SECRET\r\n");
      EXPECT_EQ(SaveUserFile(saved, "NEW\r\n"), 0);
      EXPECT_EQ(Read(victim + "/prog.bas"), "NEW\r\n");
    } else {
      // Neither the save nor its backup copy reads or writes the file.
      EXPECT_EQ(MakeBackupCopyOf(saved), EACCES);
      EXPECT_EQ(::access(backup.c_str(), F_OK), -1);
      EXPECT_EQ(SaveUserFile(saved, "NEW\r\n"), EACCES);
      EXPECT_EQ(Read(victim + "/prog.bas"), "SECRET\r\n");
    }
    EXPECT_TRUE(S_ISLNK(StatOf(shared + (c.way == Way::kFolderLink ? "/sub" : "/prog.bas")).st_mode));
    ::unlink((base + "/mine.bas").c_str());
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
  Write(path, "OLD\r\n");
  ASSERT_EQ(::chown(path.c_str(), c.fileOwner, static_cast<gid_t>(-1)), 0);
  ASSERT_EQ(::chmod(path.c_str(), c.fileMode), 0);
  if (c.secondName) {
    ASSERT_EQ(::link(path.c_str(), (folder + "/other.bas").c_str()), 0);
  }
  ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
  const struct stat before = StatOf(path);
  const std::vector<std::string> names = Names(folder);

  EXPECT_EQ(save(path), 0);
  EXPECT_EQ(Read(path), "NEW\r\n");
  const struct stat after = StatOf(path);
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_nlink, before.st_nlink);
  if (c.secondName) {
    EXPECT_EQ(Read(folder + "/other.bas"), "NEW\r\n");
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
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = Make("f" + std::to_string(n++), 0755);
    ExpectSavedAndKept(folder, c, [](const std::string& path) { return SaveUserFile(path, "NEW\r\n"); });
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
  for (const KeepCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = Make("u" + std::to_string(n++), 0755);
    ExpectSavedAndKept(folder, c, [&](const std::string& path) {
      return AsUser(nobody, [&] { return SaveUserFile(path, "NEW\r\n"); });
    });
  }
}

// A save killed at any moment leaves the old file or the new one, and the
// temporary files it leaves (its own and its backup copy's) go with the
// next save.
TEST_F(FileSaving, KilledSavesLeaveNothingBehind) {
  const std::string folder = Make("k", 0755);
  const std::string path = folder + "/prog.bas";
  // Large enough that a kill often lands while a file is being written.
  const std::string first(1 << 21, 'a'), second(1 << 21, 'b');
  Write(path, first);
  std::mt19937 random(7);
  int leftBehind = 0;
  for (int kill = 0; kill < 150; ++kill) {
    const pid_t pid = ::fork();
    if (pid == 0) {
      for (int i = 0;; ++i) {
        MakeBackupCopyOf(path);
        SaveUserFile(path, i % 2 ? first : second);
      }
    }
    ::usleep(std::uniform_int_distribution<useconds_t>(0, 3000)(random));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    if (Names(folder).size() > 2) ++leftBehind;
    const std::string now = Read(path);
    ASSERT_TRUE(now == first || now == second) << "a killed save left " << now.size() << " bytes";
  }
  ASSERT_EQ(MakeBackupCopyOf(path), 0);
  ASSERT_EQ(SaveUserFile(path, "END\r\n"), 0);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"prog.BAK", "prog.bas"}))
      << leftBehind << " of 150 kills left temporary files";
}

}  // namespace
