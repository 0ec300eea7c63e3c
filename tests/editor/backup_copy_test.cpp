// The backup copy a document save keeps: the file's present contents beside
// it under the name with ".BAK", as private as the file, read through the
// links the save itself would follow.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QTemporaryDir>

#include <string>

#include "backup_copy.h"
#include "platform/text_file.h"

namespace {

TEST(BackupCopy, IsNamedAfterTheFileWithTheExtensionBak) {
  const std::pair<std::string, std::string> cases[] = {
      {"prog.bas", "prog.BAK"},         {"/a/b/prog.BAS", "/a/b/prog.BAK"}, {"prog", "prog.BAK"},
      {"dir.d/prog", "dir.d/prog.BAK"}, {"a.b.bas", "a.b.BAK"},             {".hidden", ".hidden.BAK"},
  };
  for (const auto& [path, backup] : cases) EXPECT_EQ(BackupPathOf(path), backup) << path;
}

TEST(BackupCopy, HoldsTheFilesContentsAsPrivateAsTheFile) {
  QTemporaryDir dir;
  const std::string base = dir.path().toStdString();
  struct Case {
    const char* name;
    std::string saved;       // the path the document is saved under
    std::string file;        // the file that holds its contents ("": none yet)
    mode_t mode;
    uid_t linkOwner;         // of a link saved in a shared sticky folder
    int result;
  };
  const uid_t me = ::geteuid();
  const Case cases[] = {
      {"a plain file", base + "/prog.bas", base + "/prog.bas", 0640, me, 0},
      {"no file yet", base + "/new.bas", "", 0, me, 0},
      {"a link of the user's own", base + "/shared/link.bas", base + "/real.bas", 0600, me, 0},
      {"a link another user planted", base + "/shared/planted.bas", base + "/secret.bas", 0644, 4242, EACCES},
  };
  ASSERT_EQ(::mkdir((base + "/shared").c_str(), 01777), 0);
  ASSERT_EQ(::chmod((base + "/shared").c_str(), 01777), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.linkOwner != me && me != 0) continue;  // only root makes another user's link
    if (!c.file.empty()) {
      ASSERT_TRUE(platform::WriteWholeFile(c.file, "SOURCE\r\n"));
      ASSERT_EQ(::chmod(c.file.c_str(), c.mode), 0);
    }
    if (c.saved != c.file && !c.file.empty()) {
      ASSERT_EQ(::symlink(c.file.c_str(), c.saved.c_str()), 0);
      ASSERT_EQ(::lchown(c.saved.c_str(), c.linkOwner, static_cast<gid_t>(-1)), 0);
    }
    const std::string backup = BackupPathOf(c.saved);
    EXPECT_EQ(MakeBackupCopyOf(c.saved), c.result);
    if (c.result != 0 || c.file.empty()) {
      EXPECT_EQ(::access(backup.c_str(), F_OK), -1);
      continue;
    }
    EXPECT_EQ(platform::ReadWholeFile(backup), "SOURCE\r\n");
    struct stat info {};
    ASSERT_EQ(::lstat(backup.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, c.mode);
  }
}

}  // namespace
