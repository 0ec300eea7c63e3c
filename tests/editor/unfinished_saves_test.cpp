// A save killed in the middle of its rewrite in place leaves a file that may
// be cut short and the whole old text in a copy beside a mark. The user is
// told where that text is wherever the file went, and only then: a whole
// file is never told of, nor is a copy that is not the user's own named as
// the old text, nor is any file of the user's taken for the editor's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "main_window_fixture.h"
#include "platform/file_saving.h"
#include "platform/process.h"

namespace {

// The user's folder for copies, a test's own while it runs.
class OwnDataFolder {
 public:
  explicit OwnDataFolder(const QString& folder) : before_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", QFile::encodeName(folder));
  }
  ~OwnDataFolder() { qputenv("XDG_DATA_HOME", before_); }
  QString Kept() const { return QFile::decodeName(QByteArray::fromStdString(platform::KeptCopiesFolderPath())); }

 private:
  QByteArray before_;
};

struct stat StatOf(const QString& path) {
  struct stat info {};
  ::lstat(QFile::encodeName(path).constData(), &info);
  return info;
}

// Runs a program of the system with its arguments (no shell): true when it
// ended well.
bool RunProgram(const char* program, const QStringList& args) {
  std::vector<std::string> bytes;
  for (const QString& arg : args) bytes.push_back(QFile::encodeName(arg).toStdString());
  return platform::RunAndWait(program, bytes).Succeeded();
}

// The whole old text the box names ("kept in" and the copy), "" when it
// names none.
QString CopyNamedIn(const QString& told) {
  return QRegularExpression(QStringLiteral("kept in\r\"([^\"]+)\"")).match(told).captured(1);
}

QStringList OldLines() {
  QStringList lines;
  for (int i = 0; i < 2000; ++i) lines.append(QStringLiteral("OLD LINE %1").arg(i));
  return lines;
}

}  // namespace

class UnfinishedSaveTest : public MainWindowTest {
 protected:
  // The editor ends, nothing saved, and what it told is forgotten.
  void EndEditor() {
    if (form) {
      prompter.answers.assign(4, Prompter::Answer::kNo);
      form->FormClose();
      form.reset();
    }
    prompter.messages.clear();
  }
};

// The file a save cut short, moved to another disk (a copy and a removal:
// another device and inode), or its folder moved there, or its folder
// copied with `cp -a`: opened there, the box names where the whole old text
// is, once; a later save of it leaves that text as it is. The file's names
// left on its own disk are told of as before. A file the save left whole,
// and another program of the same name and length on the other disk, give
// no box.
TEST_F(UnfinishedSaveTest, AFileCutShortThatLeftItsDiskIsToldOfWhereTheOldTextIs) {
  using platform::RewriteStep;
  QTemporaryDir otherDisk(QStringLiteral("/dev/shm/twv-other-disk-XXXXXX"));
  if (!otherDisk.isValid() || StatOf(otherDisk.path()).st_dev == StatOf(kit.dir.path()).st_dev)
    GTEST_SKIP() << "no second file system (a tmpfs at /dev/shm) to move files to";
  enum class Left { kMovedAlone, kFolderMoved, kFolderCopied, kOtherProgram };
  struct Case {
    const char* name;
    Left left;
    bool besideBlocked;  // the copy and its mark are in the user's folder for copies
    RewriteStep killedAt;
  };
  const Case cases[] = {
      {"cut, moved alone", Left::kMovedAlone, false, RewriteStep::kWritten},
      {"cut, its folder moved", Left::kFolderMoved, false, RewriteStep::kWritten},
      {"cut, its folder copied", Left::kFolderCopied, false, RewriteStep::kWritten},
      {"cut, copy kept apart, moved alone", Left::kMovedAlone, true, RewriteStep::kWritten},
      {"cut, copy kept apart, its folder moved", Left::kFolderMoved, true, RewriteStep::kWritten},
      {"cut, copy kept apart, its folder copied", Left::kFolderCopied, true, RewriteStep::kWritten},
      {"old whole, moved alone", Left::kMovedAlone, false, RewriteStep::kBegun},
      {"new whole, moved alone", Left::kMovedAlone, true, RewriteStep::kSynced},
      {"old whole, its folder moved", Left::kFolderMoved, false, RewriteStep::kBegun},
      {"new whole, its folder moved", Left::kFolderMoved, false, RewriteStep::kSynced},
      {"old whole, its folder copied", Left::kFolderCopied, true, RewriteStep::kBegun},
      {"new whole, its folder copied", Left::kFolderCopied, false, RewriteStep::kSynced},
      {"cut, another program of its name and length there", Left::kOtherProgram, false, RewriteStep::kWritten},
      {"cut, copy kept apart, another program there", Left::kOtherProgram, true, RewriteStep::kWritten},
  };
  const OwnDataFolder data(kit.File(QStringLiteral("share")));
  const QStringList lines = OldLines();
  const QString old = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  // Each case on its own: one that fails goes no further, the next is run.
  const auto run = [&](const Case& c) {
    const QString name = QStringLiteral("e%1").arg(&c - cases);
    const QString folder = kit.File(name);
    const QString file = FileOfTwoNames(name, lines, c.besideBlocked);
    const QString left = KillASaveOf(file, c.killedAt);
    ASSERT_FALSE(left.isEmpty()) << "the save was not stopped";
    const bool cut = c.killedAt == RewriteStep::kWritten;
    ASSERT_EQ(cut, left != old && left != QStringLiteral("NEW\r\n"));
    // Where the file is opened now, and a name of it (or of what it was
    // copied from) left on its own disk.
    const QString there = otherDisk.path() + '/' + name;
    QString opened = there + QStringLiteral("/prog.bas"), stayed;
    switch (c.left) {
      case Left::kMovedAlone:
        ASSERT_TRUE(QDir().mkdir(there));
        ASSERT_TRUE(RunProgram("/bin/mv", {file, opened}));
        stayed = folder + QStringLiteral("/other.bas");
        break;
      case Left::kFolderMoved:
        ASSERT_TRUE(RunProgram("/bin/mv", {folder, there}));
        break;
      case Left::kFolderCopied:
        ASSERT_TRUE(RunProgram("/bin/cp", {QStringLiteral("-a"), folder, there}));
        stayed = file;
        break;
      case Left::kOtherProgram: {
        ASSERT_TRUE(QDir().mkdir(there));
        QStringList others = lines;
        others.replaceInStrings(QStringLiteral("OLD"), QStringLiteral("ODD"));
        QFile program(opened);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.write((others.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
        break;
      }
    }
    ASSERT_NE(StatOf(opened).st_dev, StatOf(kit.dir.path()).st_dev);
    Start(opened);
    if (!cut || c.left == Left::kOtherProgram) {
      EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
    } else {
      ASSERT_EQ(prompter.messages.size(), 1) << "the user was not told";
      const QString told = prompter.messages[0];
      EXPECT_TRUE(told.startsWith(QStringLiteral("A save of \"%1\" did not finish: the file may be cut short.").arg(opened)))
          << told.toStdString();
      const QString copy = CopyNamedIn(told);
      ASSERT_FALSE(copy.isEmpty()) << told.toStdString();
      EXPECT_EQ(TestKit::Read(copy), old);
      // Saved there: told once, and the old text stays where the user was told.
      Type(QStringLiteral("A"));
      ASSERT_TRUE(form->SaveButtonClick());
      EXPECT_EQ(TestKit::Read(opened), QStringLiteral("A") + left);
      EXPECT_EQ(TestKit::Read(copy), old);
      EXPECT_EQ(prompter.messages.size(), 1) << prompter.messages.join('|').toStdString();
    }
    EndEditor();
    if (stayed.isEmpty()) return;
    // The name left on its own disk: told of as it always was.
    Start(stayed);
    if (!cut) {
      EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
    } else {
      ASSERT_EQ(prompter.messages.size(), 1) << "the file left behind was not told of";
      EXPECT_EQ(TestKit::Read(CopyNamedIn(prompter.messages[0])), old) << prompter.messages[0].toStdString();
    }
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    run(c);
    EndEditor();
  }
}

// After a save cut short, the copy of the old text in its place is not the
// user's own (another user's file, as in a shared folder where the user
// removed the copy and another made one of that name), has a second name,
// or was changed since: the box says the copy is gone and names no old
// text, the copy is neither renamed nor removed, and the next save tells
// nothing more.
TEST_F(UnfinishedSaveTest, ACopyThatIsNotTheUsersOwnIsToldGoneAndLeftAsItIs) {
  enum class Copy { kOtherUsers, kOtherUsersOldText, kSecondName, kChanged };
  struct Case {
    const char* name;
    Copy copy;
  };
  const Case cases[] = {
      {"another user's file", Copy::kOtherUsers},
      {"another user's file holding the old text", Copy::kOtherUsersOldText},
      {"a file of two names", Copy::kSecondName},
      {"the copy changed since", Copy::kChanged},
  };
  const OwnDataFolder data(kit.File(QStringLiteral("share")));
  const QStringList lines = OldLines();
  const QString old = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  constexpr uid_t kOtherUser = 4242;
  const auto run = [&](const Case& c) {
    const QString name = QStringLiteral("g%1").arg(&c - cases);
    const QString folder = kit.File(name);
    const QString file = FileOfTwoNames(name, lines, false);
    ASSERT_FALSE(KillASaveOf(file, platform::RewriteStep::kWritten).isEmpty()) << "the save was not stopped";
    const QString copy = folder + QStringLiteral("/prog.BAK");
    ASSERT_EQ(TestKit::Read(copy), old);
    QByteArray theirs = "THEIR OWN\r\n";
    switch (c.copy) {
      case Copy::kOtherUsersOldText:
        theirs = old.toLatin1();
        [[fallthrough]];
      case Copy::kOtherUsers: {
        ASSERT_TRUE(QFile::remove(copy));
        QFile made(copy);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
        made.write(theirs);
        made.close();
        ASSERT_EQ(::chown(QFile::encodeName(copy).constData(), kOtherUser, kOtherUser), 0);
        break;
      }
      case Copy::kSecondName:
        theirs = old.toLatin1();
        ASSERT_EQ(::link(QFile::encodeName(copy).constData(), QFile::encodeName(folder + "/shared.txt").constData()),
                  0);
        break;
      case Copy::kChanged: {
        QFile changed(copy);
        ASSERT_TRUE(changed.open(QIODevice::ReadWrite));
        changed.write(theirs);
        changed.close();
        theirs = theirs + old.toLatin1().mid(theirs.size());
        break;
      }
    }
    const struct stat before = StatOf(copy);
    Start(file);
    ASSERT_EQ(prompter.messages.size(), 1) << "the user was not told";
    const QString told = prompter.messages[0];
    EXPECT_TRUE(told.contains(QStringLiteral("\"%1\", is gone").arg(copy))) << told.toStdString();
    EXPECT_EQ(CopyNamedIn(told), QString()) << told.toStdString();
    const struct stat after = StatOf(copy);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the copy was renamed or removed";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    EXPECT_EQ(TestKit::Read(copy).toLatin1(), theirs);
    EXPECT_FALSE(QFile::exists(copy + QStringLiteral(".before-unfinished-save")));
    // Saved: nothing more is told.
    Type(QStringLiteral("A"));
    ASSERT_TRUE(form->SaveButtonClick());
    EXPECT_EQ(prompter.messages.size(), 1) << prompter.messages.join('|').toStdString();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if ((c.copy == Copy::kOtherUsers || c.copy == Copy::kOtherUsersOldText) && ::geteuid() != 0) {
      std::printf("skipped %s: only the superuser can give a file another owner\n", c.name);
      continue;
    }
    run(c);
    EndEditor();
  }
}

// Files of the user's whose names end in ".saving", beside a file opened
// and saved (saved in place, and so with a mark of its own meanwhile), are
// the user's: empty or not, each stays as it was.
TEST_F(UnfinishedSaveTest, TheUsersOwnFilesNamedLikeMarksStay) {
  const OwnDataFolder data(kit.File(QStringLiteral("share")));
  const QString file = FileOfTwoNames(QStringLiteral("h"), OldLines(), false);
  const QString folder = kit.File(QStringLiteral("h"));
  struct Own {
    const char* name;
    QByteArray text;
  };
  const Own own[] = {{"notes.saving", ""}, {"x.saving", ""}, {"prog.BAK.saving", ""}, {"y.saving", "my notes\n"}};
  for (const Own& o : own) {
    QFile made(folder + '/' + QString::fromLatin1(o.name));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write(o.text);
  }
  Start(file);
  Type(QStringLiteral("A"));
  ASSERT_TRUE(form->SaveButtonClick());
  Type(QStringLiteral("B"));
  ASSERT_TRUE(form->SaveButtonClick());
  EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
  for (const Own& o : own) {
    const QString path = folder + '/' + QString::fromLatin1(o.name);
    ASSERT_TRUE(QFile::exists(path)) << o.name << " was removed";
    EXPECT_EQ(TestKit::Read(path).toLatin1(), o.text) << o.name;
  }
}

// A backup copy of another user's (in a folder both may write in) is no copy
// a later look could rely on: a save that must rewrite its file in place
// keeps the old text in a copy of its own instead, and when that save is
// killed in the middle, the box names that copy, holding the old text; the
// other user's file is not renamed.
TEST_F(UnfinishedSaveTest, ABackupCopyOfAnotherUsersIsNotTakenAsTheCopyOfTheOldText) {
  if (::geteuid() != 0) GTEST_SKIP() << "only the superuser can give a file another owner";
  const OwnDataFolder data(kit.File(QStringLiteral("share")));
  const QStringList lines = OldLines();
  const QString old = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  const QString file = FileOfTwoNames(QStringLiteral("k"), lines, false);
  const QString backup = kit.File(QStringLiteral("k/prog.BAK"));
  {
    QFile made(backup);
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.write("THEIRS\r\n");
  }
  ASSERT_EQ(::chown(QFile::encodeName(backup).constData(), 4242, 4242), 0);
  ASSERT_FALSE(KillASaveOf(file, platform::RewriteStep::kWritten).isEmpty()) << "the save was not stopped";
  Start(file);
  ASSERT_EQ(prompter.messages.size(), 1) << "the user was not told";
  const QString copy = CopyNamedIn(prompter.messages[0]);
  EXPECT_TRUE(copy.startsWith(data.Kept() + '/')) << prompter.messages[0].toStdString();
  EXPECT_EQ(TestKit::Read(copy), old);
  EXPECT_EQ(StatOf(backup).st_uid, 4242u);
  EXPECT_FALSE(QFile::exists(backup + QStringLiteral(".before-unfinished-save")));
}
