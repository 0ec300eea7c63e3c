// The editor never loses text in its files: every byte of a source comes
// through a load and a save (and into the .BAK copy), any character typed is
// saved, and a save writes the file a link names, keeping its permissions;
// the settings and history files are saved the same way.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "file_object.h"
#include "main_window_fixture.h"
#include "platform/file_saving.h"
#include "platform/text_file.h"
#include "tests/platform/file_size_limit.h"

namespace {

QByteArray Bytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

unsigned ModeOf(const QString& path) {
  struct stat info {};
  return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class FileLayer : public MainWindowTest {};

TEST_F(FileLayer, EveryByteOfASourceComesThroughLoadAndSave) {
  struct Case {
    const char* name;
    QByteArray bytes;
  };
  const Case cases[] = {
      {"a NUL byte in a comment", QByteArray("DEVICE 1QB02\r\n' a\0b\r\nHIGH PORTB.0\r\nEND\r\n", 38)},
      {"NUL bytes at the start and the end", QByteArray("\0\0END\0", 6)},
      {"Latin-1 letters", QByteArray("' caf\xE9 \xFC\xDF\xFF\r\nEND\r\n")},
      {"UTF-8 letters", QByteArray("' caf\xC3\xA9 \xE2\x82\xAC\r\nEND\r\n")},
      {"bytes that are no UTF-8 beside some that are", QByteArray("' \xC3\xA9 \xE9 \xC3\r\n\x80\xBF")},
      {"a byte order mark, lone CR line ends", QByteArray("\xEF\xBB\xBF' x\rEND\r")},
      {"an empty file", QByteArray()},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = kit.File(QStringLiteral("prog.bas"));
    WriteBytes(file, c.bytes);
    ASSERT_TRUE(form->OpenFile(file));
    EXPECT_EQ(ControlBytes(*form->Editor()).size(), static_cast<size_t>(DecodeFileBytes(c.bytes.toStdString()).utf8.size()));
    // Saved twice, as Compile does: the file and its .BAK copy stay whole.
    ASSERT_TRUE(form->SaveButtonClick());
    ASSERT_TRUE(form->SaveButtonClick());
    EXPECT_EQ(Bytes(file), c.bytes);
    EXPECT_EQ(Bytes(kit.File(QStringLiteral("prog.BAK"))), c.bytes);
    ASSERT_TRUE(form->Close1Click());
  }
  EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
}

TEST_F(FileLayer, CharactersTypedAreSavedFaithfully) {
  struct Case {
    const char* name;
    QByteArray before;
    QString typed;
    QByteArray after;
  };
  const Case cases[] = {
      // The kit's files stay single-byte while they can.
      {"a Latin-1 letter into a plain file", "END\r\n", QStringLiteral("' \u00E9\r\n"), "' \xE9\r\nEND\r\n"},
      // No character the file holds changes its bytes when it becomes UTF-8.
      {"beyond Latin-1 into a plain file: the file becomes UTF-8", "END\r\n", QStringLiteral("' \u20AC \u4E2D\r\n"),
       "' \xE2\x82\xAC \xE4\xB8\xAD\r\nEND\r\n"},
      {"a UTF-8 file stays UTF-8", "' \xC3\xA9\r\n", QStringLiteral("' \u00FC\r\n"), "' \xC3\xBC\r\n' \xC3\xA9\r\n"},
      {"a character outside the basic plane", "END\r\n", QStringLiteral("' \U0001F600\r\n"),
       "' \xF0\x9F\x98\x80\r\nEND\r\n"},
  };
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = kit.File(QStringLiteral("typed.bas"));
    WriteBytes(file, c.before);
    ASSERT_TRUE(form->OpenFile(file));
    form->Editor()->setCursorPosition(0, 0);
    Type(c.typed);
    ASSERT_TRUE(form->SaveButtonClick());
    EXPECT_EQ(Bytes(file), c.after);
    // Read again, the document shows what was typed.
    ASSERT_TRUE(form->Close1Click());
    ASSERT_TRUE(form->OpenFile(file));
    EXPECT_TRUE(Text().startsWith(c.typed)) << Text().toStdString();
    ASSERT_TRUE(form->Close1Click());
  }
}

// A file with letters that Latin-1 holds in one byte keeps its encoding: a
// character it has no byte for is not saved until the user agrees to the
// whole file becoming UTF-8, and nothing is written before that.
TEST_F(FileLayer, TextALatin1FileCannotHoldIsSavedOnlyWhenTheUserAgrees) {
  const QString file = kit.File(QStringLiteral("prog.bas"));
  const QByteArray latin1("' caf\xE9\r\nEND\r\n");
  WriteBytes(file, latin1);
  Start(file);
  Type(QStringLiteral("' \u20AC\r\n"));
  prompter.answers = {Prompter::Answer::kNo};
  EXPECT_FALSE(form->SaveButtonClick());
  ASSERT_EQ(prompter.asked.size(), 1);
  EXPECT_TRUE(prompter.asked[0].contains(QStringLiteral("UTF-8"))) << prompter.asked[0].toStdString();
  EXPECT_EQ(Bytes(file), latin1);
  EXPECT_FALSE(QFileInfo::exists(kit.File(QStringLiteral("prog.BAK"))));
  EXPECT_EQ(form->StatusPanel(1), QStringLiteral("Modified"));
  // Closing asks to save; the save is refused again, so the text stays open.
  prompter.answers = {Prompter::Answer::kYes, Prompter::Answer::kNo};
  EXPECT_FALSE(form->Close1Click());
  EXPECT_EQ(form->TabCount(), 1);
  EXPECT_EQ(Bytes(file), latin1);
  // Agreed: the whole file is UTF-8 from now on.
  prompter.answers = {Prompter::Answer::kYes};
  EXPECT_TRUE(form->SaveButtonClick());
  EXPECT_EQ(Bytes(file), QByteArray("' \xE2\x82\xAC\r\n' caf\xC3\xA9\r\nEND\r\n"));
  EXPECT_EQ(Bytes(kit.File(QStringLiteral("prog.BAK"))), latin1);
  // The plain save says why it cannot save, and writes nothing.
  QsciScintilla control;
  control.setUtf8(true);
  TFileObject doc;
  ASSERT_TRUE(LoadDocument(doc, control, kit.File(QStringLiteral("prog.BAK")), nullptr));
  RestoreState(doc, control, nullptr);
  control.insert(QStringLiteral("\u4E2D"));
  EXPECT_EQ(SaveDocument(doc, control, kit.File(QStringLiteral("copy.bas"))), SaveResult::kNotEncodable);
  EXPECT_FALSE(QFileInfo::exists(kit.File(QStringLiteral("copy.bas"))));
  // A new document has no file whose encoding it must keep.
  form->NewButtonClick();
  Type(QStringLiteral("' \u00E9\u20AC\r\n"));
  prompter.asked.clear();
  prompter.fileNames = {kit.File(QStringLiteral("new.bas"))};
  EXPECT_TRUE(form->SaveButtonClick());
  EXPECT_TRUE(prompter.asked.isEmpty());
  EXPECT_EQ(Bytes(kit.File(QStringLiteral("new.bas"))), QByteArray("' \xC3\xA9\xE2\x82\xAC\r\n"));
}

// A link another user planted in a shared sticky folder is not followed by a
// save (the file it names stays as it was); a name as long as the system
// allows is saved, with its .BAK copy.
TEST_F(FileLayer, SavesRefuseAPlantedLinkAndTakeAnyName) {
  const QString longName = QString(251, 'n') + QStringLiteral(".bas");
  const QString file = kit.Write(longName, {"OLD"});
  Start(file);
  Type(QStringLiteral("NEW "));
  ASSERT_TRUE(form->SaveButtonClick());
  EXPECT_EQ(Bytes(file), QByteArray("NEW OLD\r\n"));
  EXPECT_EQ(Bytes(kit.File(QString(251, 'n') + QStringLiteral(".BAK"))), QByteArray("OLD\r\n"));
  if (::geteuid() != 0) GTEST_SKIP() << "a link of another user can only be made by root";
  const QString victim = kit.Write(QStringLiteral("victim.bas"), {"SECRET"});
  const QString shared = kit.File(QStringLiteral("shared"));
  ASSERT_TRUE(QDir().mkdir(shared));
  ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
  // The user's file in the shared folder goes, and another user plants a
  // link in its place (whether the system would let the editor read
  // through it or not, the document is open already).
  const QString planted = kit.Write(QStringLiteral("shared/prog.bas"), {"MINE"});
  ASSERT_TRUE(form->OpenFile(planted));
  ASSERT_TRUE(QFile::remove(planted));
  ASSERT_TRUE(QFile::link(victim, planted));
  ASSERT_EQ(::lchown(QFile::encodeName(planted).constData(), 4242, 4242), 0);
  Type(QStringLiteral("EVIL "));
  EXPECT_FALSE(form->SaveButtonClick());
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("Cannot create file \"%1\"").arg(planted)));
  EXPECT_EQ(Bytes(victim), QByteArray("SECRET\r\n"));
  EXPECT_FALSE(QFileInfo::exists(shared + QStringLiteral("/prog.BAK")));
}

TEST_F(FileLayer, SavesGoThroughLinksAndKeepPermissions) {
  QDir(kit.dir.path()).mkpath(QStringLiteral("real"));
  const QString real = kit.Write(QStringLiteral("real/prog.bas"), {"OLD"});
  ASSERT_TRUE(QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
  const QString link = kit.File(QStringLiteral("prog.bas"));
  ASSERT_TRUE(QFile::link(QStringLiteral("real/prog.bas"), link));
  Start(link);
  Type(QStringLiteral("NEW\r\n"));
  ASSERT_TRUE(form->SaveButtonClick());
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_EQ(Bytes(real), QByteArray("NEW\r\nOLD\r\n"));
  EXPECT_EQ(ModeOf(real), 0600u);
  // The copy of the old text is as private as the file.
  EXPECT_EQ(Bytes(kit.File(QStringLiteral("prog.BAK"))), QByteArray("OLD\r\n"));
  EXPECT_EQ(ModeOf(kit.File(QStringLiteral("prog.BAK"))), 0600u);

  // The settings and the history file, each a link to a file elsewhere.
  for (const QString& path : {kit.paths.settingsPath, kit.paths.historyPath}) {
    const QString target = kit.File(QStringLiteral("real/") + QFileInfo(path).fileName());
    ASSERT_TRUE(QFile::rename(path, target));
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    ASSERT_TRUE(QFile::link(target, path));
  }
  form->QuillProgClick();       // writes a setting
  ASSERT_TRUE(form->Close1Click());  // writes the recent files
  for (const QString& path : {kit.paths.settingsPath, kit.paths.historyPath}) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    const QString target = QFileInfo(path).symLinkTarget();
    EXPECT_EQ(ModeOf(target), 0600u);
    EXPECT_TRUE(Bytes(target).contains(path == kit.paths.settingsPath ? QByteArray("TYPE=QUILL") : link.toUtf8()));
  }
}

TEST_F(FileLayer, ASaveRemovesTheTemporaryFilesOfKilledSaves) {
  const QString file = kit.Write(QStringLiteral("prog.bas"), {"END"});
  for (const char* stale : {"prog.bas.tmpQ7xZ01", "prog.bas.tmpa1b2c3"}) WriteBytes(kit.File(stale), "half");
  Start(file);
  Type(QStringLiteral("' x\r\n"));
  ASSERT_TRUE(form->SaveButtonClick());
  const QStringList left = QDir(kit.dir.path()).entryList({QStringLiteral("prog.bas.tmp*")}, QDir::Files);
  EXPECT_TRUE(left.isEmpty()) << left.join(' ').toStdString();
}

// A save that must rewrite the file in place (here: a file with a second
// name) and is stopped by the file-size limit leaves the old text in the
// file, and says where its copy is kept: the .BAK, or the user's own folder
// for such copies where the file's folder cannot hold a .BAK.
TEST_F(FileLayer, ASaveStoppedPartWayLeavesTheOldTextAndSaysWhereItsCopyIs) {
  struct Case {
    const char* name;
    bool backupBeside;
  };
  const Case cases[] = {{"the backup copy beside the file", true}, {"no room for it there", false}};
  Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString file = kit.Write(QStringLiteral("prog.bas"), {"OLD"});
    const QString other = kit.File(QStringLiteral("other.bas"));
    QFile::remove(other);
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(other).constData()), 0);
    QDir(kit.dir.path()).rmdir(QStringLiteral("prog.BAK"));
    QFile::remove(kit.File(QStringLiteral("prog.BAK")));
    if (!c.backupBeside) QDir(kit.dir.path()).mkdir(QStringLiteral("prog.BAK"));
    ASSERT_TRUE(form->OpenFile(file));
    Type(QString(20000, 'x'));
    prompter.messages.clear();
    {
      FileSizeLimit limit(4096);
      EXPECT_FALSE(form->SaveButtonClick());
    }
    EXPECT_EQ(Bytes(file), QByteArray("OLD\r\n"));
    EXPECT_EQ(Bytes(other), QByteArray("OLD\r\n"));
    const QString kept = c.backupBeside
                             ? kit.File(QStringLiteral("prog.BAK"))
                             : QFile::decodeName(QByteArray::fromStdString(
                                   platform::KeptCopiesFolder() + "/" +
                                   platform::KeptCopyName(QFile::encodeName(kit.File(QStringLiteral("prog.BAK"))).toStdString())));
    EXPECT_EQ(Bytes(kept), QByteArray("OLD\r\n"));
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_TRUE(prompter.messages[0].endsWith(QStringLiteral("The text the file had before is kept in \"%1\"").arg(kept)))
        << prompter.messages[0].toStdString();
    prompter.answers = {Prompter::Answer::kNo};
    ASSERT_TRUE(form->Close1Click());
  }
}

}  // namespace
