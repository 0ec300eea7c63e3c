#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <deque>
#include <functional>

#include "history_file.h"
#include "platform/file_saving.h"
#include "settings_file.h"
#include "main_window_fixture.h"

using Answer = Prompter::Answer;

namespace {

// The most memory this process has held so far.
long MaxResidentKilobytes() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

}  // namespace

TEST_F(MainWindowTest, StartsWithOneUntitledDocumentAndRewritesTheRecentFiles) {
  Start();
  ASSERT_EQ(form->TabCount(), 1);
  EXPECT_EQ(TabText(0), QStringLiteral("No_name.bas"));
  EXPECT_EQ(TestKit::Read(kit.paths.historyPath), QStringLiteral("[MRU]\r\n\r\n"));
  EXPECT_TRUE(prompter.asked.isEmpty());
}

TEST_F(MainWindowTest, StartsWithTheCommandLineFileAlone) {
  const QString file = kit.Write(QStringLiteral("prog.bas"), {"DEVICE 1QB02", "END"});
  Start(file);
  ASSERT_EQ(form->TabCount(), 1);
  EXPECT_EQ(TabText(0), QStringLiteral("prog.bas"));
  EXPECT_EQ(Text(), QStringLiteral("DEVICE 1QB02\r\nEND\r\n"));
  EXPECT_EQ(form->StatusPanel(1), QString());
  EXPECT_EQ(form->windowTitle(), file);
}

TEST_F(MainWindowTest, MissingCommandLineFileLeavesNoDocument) {
  Start(kit.File(QStringLiteral("gone.bas")));
  EXPECT_EQ(form->TabCount(), 0);
  EXPECT_FALSE(form->EditAreaVisible());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("TARNWICK VANE Compiler"));
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("Cannot Find or Open File\r\"")));
  form->NewButtonClick();  // New still works
  EXPECT_EQ(form->TabCount(), 1);
}

TEST_F(MainWindowTest, UntouchedUntitledDocumentGivesWayToAnOpenedFile) {
  const QString a = kit.Write(QStringLiteral("a.bas"), {"A"});
  const QString b = kit.Write(QStringLiteral("b.bas"), {"B"});
  Start();
  form->OpenFile(a);
  ASSERT_EQ(form->TabCount(), 1);
  EXPECT_EQ(TabText(0), QStringLiteral("a.bas"));
  form->NewButtonClick();
  Type(QStringLiteral("typed"));
  form->OpenFile(b);
  ASSERT_EQ(form->TabCount(), 3);
  EXPECT_EQ(TabText(2), QStringLiteral("b.bas"));
  form->Tabs()->setCurrentIndex(1);  // back to the untitled one: its text came along
  EXPECT_EQ(Text(), QStringLiteral("typed"));
  form->Tabs()->setCurrentIndex(0);
  EXPECT_EQ(Text(), QStringLiteral("A\r\n"));
}

TEST_F(MainWindowTest, SaveKeepsTheOldContentsAsBak) {
  const QString file = kit.Write(QStringLiteral("prog.bas"), {"OLD"});
  Start(file);
  Type(QStringLiteral("NEW "));
  EXPECT_EQ(form->StatusPanel(1), QStringLiteral("Modified"));
  ASSERT_TRUE(form->SaveButtonClick());
  EXPECT_EQ(form->StatusPanel(1), QString());
  EXPECT_EQ(TestKit::Read(file), QStringLiteral("NEW OLD\r\n"));
  EXPECT_EQ(TestKit::Read(kit.File(QStringLiteral("prog.BAK"))), QStringLiteral("OLD\r\n"));
  EXPECT_TRUE(form->Editor()->isUndoAvailable());  // saving keeps the undo history
}

// Where the backup copy cannot go beside the file, it is kept in the user's
// own folder for such copies, and the status bar says where.
TEST_F(MainWindowTest, SaveGoesOnWhenTheBackupCannotBeMadeBesideTheFile) {
  const QString file = kit.Write(QStringLiteral("prog.bas"), {"OLD"});
  QDir(kit.dir.path()).mkdir(QStringLiteral("prog.BAK"));  // a folder where the copy would go
  Start(file);
  Type(QStringLiteral("NEW "));
  EXPECT_TRUE(form->SaveButtonClick());
  EXPECT_EQ(TestKit::Read(file), QStringLiteral("NEW OLD\r\n"));
  EXPECT_TRUE(prompter.messages.isEmpty());
  const QString kept = QFile::decodeName(QByteArray::fromStdString(
      platform::KeptCopiesFolder() + "/" + platform::KeptCopyName(QFile::encodeName(kit.File("prog.BAK")).toStdString())));
  EXPECT_EQ(TestKit::Read(kept), QStringLiteral("OLD\r\n"));
  EXPECT_EQ(form->StatusPanel(5).trimmed(), QStringLiteral("Backup copy kept in ") + kept);
}

// A save that must rewrite the file in place (here: a file with a second
// name) and is killed part-way leaves the file cut short and the whole old
// text in its copy. When the editor opens the file again it says where that
// copy is, in a message that waits to be read, and no later save writes
// over it. A save killed before the first byte of its rewrite or after the
// last leaves the file whole, old or new: the editor then says nothing and
// sets nothing aside, and the backup copy holds the old text as after any
// save.
TEST_F(MainWindowTest, AKilledSaveLeavesTheOldTextWholeAndTheUserIsToldWhereOnlyWhereTheFileMayBeCutShort) {
  using platform::RewriteStep;
  struct Case {
    const char* name;
    bool besideBlocked;  // the backup copy cannot go beside the file
    RewriteStep killedAt;
  };
  const Case cases[] = {
      {"cut short, the backup copy beside the file", false, RewriteStep::kWritten},
      {"cut short, the copy in the user's folder", true, RewriteStep::kWritten},
      {"before the first byte, the backup copy beside the file", false, RewriteStep::kBegun},
      {"before the first byte, the copy in the user's folder", true, RewriteStep::kBegun},
      {"after the last byte, the backup copy beside the file", false, RewriteStep::kSynced},
      {"after the last byte, the copy in the user's folder", true, RewriteStep::kSynced},
  };
  QStringList lines;
  for (int i = 0; i < 2000; ++i) lines.append(QStringLiteral("OLD LINE %1").arg(i));
  const QString old = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  const QString kept = QFile::decodeName(QByteArray::fromStdString(platform::KeptCopiesFolderPath()));
  // The copies set aside and the marks left, in the case's folder and the
  // user's folder for copies.
  const auto leftovers = [&](const QString& folder) {
    QStringList found;
    for (const QString& in : {folder, kept}) {
      for (const QString& name : QDir(in).entryList(QDir::Files))
        if (name.contains(QStringLiteral(".before-unfinished-save")) || name.endsWith(QStringLiteral(".saving")))
          found.append(name);
    }
    return found;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString name = QStringLiteral("c%1").arg(&c - cases);
    const QString folder = kit.File(name);
    const QString file = FileOfTwoNames(name, lines, c.besideBlocked);
    const QStringList before = leftovers(folder);  // of the cases before
    const QString left = KillASaveOf(file, c.killedAt);
    ASSERT_FALSE(left.isEmpty()) << "the save was not stopped";
    // The editor starts again on the file.
    Start(file);
    if (c.killedAt != RewriteStep::kWritten) {
      EXPECT_EQ(left, c.killedAt == RewriteStep::kBegun ? old : QStringLiteral("NEW\r\n"));
      EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
      EXPECT_EQ(leftovers(folder), before);
      const QString backup = c.besideBlocked ? kept + '/' + QFile::decodeName(QByteArray::fromStdString(platform::KeptCopyName(
                                                                   QFile::encodeName(folder + "/prog.BAK").toStdString())))
                                             : folder + QStringLiteral("/prog.BAK");
      EXPECT_EQ(TestKit::Read(backup), old);
      Type(QStringLiteral("A"));
      ASSERT_TRUE(form->SaveButtonClick());
      EXPECT_EQ(TestKit::Read(file), QStringLiteral("A") + left);
      EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
      continue;
    }
    const QString torn = left;
    ASSERT_TRUE(torn != old && torn != QStringLiteral("NEW\r\n"));
    ASSERT_EQ(prompter.messages.size(), 1) << "the user was not told";
    const QRegularExpressionMatch where =
        QRegularExpression(QStringLiteral("did not finish.*kept in\r\"([^\"]+)\""),
                           QRegularExpression::DotMatchesEverythingOption)
            .match(prompter.messages[0]);
    ASSERT_TRUE(where.hasMatch()) << prompter.messages[0].toStdString();
    EXPECT_EQ(TestKit::Read(where.captured(1)), old);
    // Saved again, and again: the whole old text stays where the user was told.
    for (const char* typed : {"A", "B"}) {
      Type(QString::fromLatin1(typed));
      ASSERT_TRUE(form->SaveButtonClick());
      EXPECT_EQ(TestKit::Read(where.captured(1)), old);
    }
    EXPECT_EQ(TestKit::Read(file), QStringLiteral("BA") + torn);
    EXPECT_EQ(prompter.messages.size(), 1);
  }
}

// A save of a file with two names killed in the middle of its rewrite, then
// the file opened under another name than the one it was saved under: its
// other hard link, a symbolic link to it or to its folder, a new name after
// a rename; the copy beside the file or in the user's folder for copies.
// The editor tells every time where the whole old text is; where that copy
// was removed or moved away, it says the copy is gone. A save killed before
// the first byte of its rewrite or after the last leaves the file whole:
// under any name, no word and no copy set aside.
TEST_F(MainWindowTest, AFileCutShortByAKilledSaveIsToldOfUnderEveryName) {
  using platform::RewriteStep;
  enum class Name { kSaved, kOtherLink, kLinkToFile, kLinkToFolder, kRenamed, kLinkElsewhere, kMovedElsewhere };
  enum class Copy { kStays, kRemoved, kMovedAway };
  struct Case {
    const char* name;
    Name opened;
    bool besideBlocked;  // the copy and its mark are in the user's folder for copies
    RewriteStep killedAt;
    Copy copy;
  };
  const Case cases[] = {
      {"cut, its other hard link", Name::kOtherLink, false, RewriteStep::kWritten, Copy::kStays},
      {"cut, a link to it", Name::kLinkToFile, false, RewriteStep::kWritten, Copy::kStays},
      {"cut, a link to its folder", Name::kLinkToFolder, false, RewriteStep::kWritten, Copy::kStays},
      {"cut, renamed", Name::kRenamed, false, RewriteStep::kWritten, Copy::kStays},
      {"cut, copy kept apart, its other hard link", Name::kOtherLink, true, RewriteStep::kWritten, Copy::kStays},
      {"cut, copy kept apart, a link to it", Name::kLinkToFile, true, RewriteStep::kWritten, Copy::kStays},
      {"cut, copy kept apart, a link to its folder", Name::kLinkToFolder, true, RewriteStep::kWritten, Copy::kStays},
      {"cut, copy kept apart, renamed", Name::kRenamed, true, RewriteStep::kWritten, Copy::kStays},
      {"cut, a hard link in another folder", Name::kLinkElsewhere, false, RewriteStep::kWritten, Copy::kStays},
      {"cut, moved to another folder", Name::kMovedElsewhere, false, RewriteStep::kWritten, Copy::kStays},
      {"cut, copy kept apart, moved to another folder", Name::kMovedElsewhere, true, RewriteStep::kWritten,
       Copy::kStays},
      {"cut, copy removed, its other hard link", Name::kOtherLink, false, RewriteStep::kWritten, Copy::kRemoved},
      {"cut, copy moved away, renamed", Name::kRenamed, false, RewriteStep::kWritten, Copy::kMovedAway},
      {"cut, copy kept apart and removed, a link to it", Name::kLinkToFile, true, RewriteStep::kWritten,
       Copy::kRemoved},
      {"cut, copy removed, the name it was saved under", Name::kSaved, false, RewriteStep::kWritten, Copy::kRemoved},
      {"old, its other hard link", Name::kOtherLink, false, RewriteStep::kBegun, Copy::kStays},
      {"new, a link to it", Name::kLinkToFile, false, RewriteStep::kSynced, Copy::kStays},
      {"old, copy kept apart, renamed", Name::kRenamed, true, RewriteStep::kBegun, Copy::kStays},
      {"new, copy kept apart, a link to its folder", Name::kLinkToFolder, true, RewriteStep::kSynced, Copy::kStays},
      {"new, copy removed, its other hard link", Name::kOtherLink, false, RewriteStep::kSynced, Copy::kRemoved},
      {"old, moved to another folder", Name::kMovedElsewhere, false, RewriteStep::kBegun, Copy::kStays},
      {"new, a hard link in another folder", Name::kLinkElsewhere, false, RewriteStep::kSynced, Copy::kStays},
  };
  // The user's folder for copies, the test's own.
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(kit.File(QStringLiteral("share"))));
  const QString kept = QFile::decodeName(QByteArray::fromStdString(platform::KeptCopiesFolderPath()));
  QStringList lines;
  for (int i = 0; i < 2000; ++i) lines.append(QStringLiteral("OLD LINE %1").arg(i));
  const QString old = lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  const auto link = [](const QString& to, const QString& at) {
    return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
  };
  // What looks left of unfinished saves: marks and copies set aside.
  const auto leftovers = [&](const QString& folder) {
    QStringList found;
    for (const QString& in : {folder, kept}) {
      for (const QString& name : QDir(in).entryList(QDir::Files | QDir::Hidden))
        if (name.contains(QStringLiteral(".before-unfinished-save")) || name.endsWith(QStringLiteral(".saving")) ||
            name.endsWith(QStringLiteral(".mark-elsewhere")) || (in == kept && !name.contains(QStringLiteral(".BAK"))))
          found.append(name);
    }
    return found;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(kept).removeRecursively();
    const QString name = QStringLiteral("d%1").arg(&c - cases);
    const QString folder = kit.File(name);
    const QString file = FileOfTwoNames(name, lines, c.besideBlocked);
    const QString other = folder + QStringLiteral("/other.bas");
    const QString left = KillASaveOf(file, c.killedAt);
    ASSERT_FALSE(left.isEmpty()) << "the save was not stopped";
    // Where the save kept the old text.
    const QString copy = c.besideBlocked
                             ? kept + '/' + QFile::decodeName(QByteArray::fromStdString(platform::KeptCopyName(
                                                QFile::encodeName(folder + "/prog.BAK").toStdString())))
                             : folder + QStringLiteral("/prog.BAK");
    ASSERT_EQ(TestKit::Read(copy), old);
    if (c.copy == Copy::kRemoved) {
      ASSERT_TRUE(QFile::remove(copy));
    } else if (c.copy == Copy::kMovedAway) {
      ASSERT_TRUE(QFile::rename(copy, kit.File(QStringLiteral("safe%1").arg(&c - cases))));
    }
    QString opened;
    switch (c.opened) {
      case Name::kSaved:
        opened = file;
        break;
      case Name::kOtherLink:
        opened = other;
        break;
      case Name::kLinkToFile:
        opened = folder + QStringLiteral("-link.bas");
        ASSERT_TRUE(link(file, opened));
        break;
      case Name::kLinkToFolder:
        opened = folder + QStringLiteral("-folder/prog.bas");
        ASSERT_TRUE(link(folder, folder + QStringLiteral("-folder")));
        break;
      case Name::kRenamed:
        opened = folder + QStringLiteral("/renamed.bas");
        ASSERT_TRUE(QFile::rename(file, opened));
        break;
      case Name::kLinkElsewhere:
      case Name::kMovedElsewhere:
        ASSERT_TRUE(QDir().mkdir(folder + QStringLiteral("-elsewhere")));
        opened = folder + QStringLiteral("-elsewhere/moved.bas");
        ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(opened).constData()), 0);
        if (c.opened == Name::kMovedElsewhere) {
          ASSERT_TRUE(QFile::remove(file));
        }
        break;
    }
    Start(opened);
    if (c.killedAt != RewriteStep::kWritten) {
      EXPECT_EQ(left, c.killedAt == RewriteStep::kBegun ? old : QStringLiteral("NEW\r\n"));
      EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
      EXPECT_EQ(leftovers(folder), QStringList{});
      continue;
    }
    ASSERT_TRUE(left != old && left != QStringLiteral("NEW\r\n"));
    ASSERT_EQ(prompter.messages.size(), 1) << "the user was not told";
    const QString told = prompter.messages[0];
    EXPECT_TRUE(told.startsWith(QStringLiteral("A save of \"%1\" did not finish: the file may be cut short.").arg(opened)))
        << told.toStdString();
    if (c.copy != Copy::kStays) {
      EXPECT_TRUE(told.contains(QStringLiteral("\"%1\", is gone").arg(copy)))
          << told.toStdString();
    } else {
      const QRegularExpressionMatch where =
          QRegularExpression(QStringLiteral("kept in\r\"([^\"]+)\"")).match(told);
      ASSERT_TRUE(where.hasMatch()) << told.toStdString();
      EXPECT_EQ(TestKit::Read(where.captured(1)), old);
      // Saved under that name: the old text stays where the user was told.
      Type(QStringLiteral("A"));
      ASSERT_TRUE(form->SaveButtonClick());
      EXPECT_EQ(TestKit::Read(where.captured(1)), old);
    }
    // Told once: the next open under the name it was saved under says nothing.
    form->FormClose();
    form.reset();
    prompter.messages.clear();
    Start(other);
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
  }
  qputenv("XDG_DATA_HOME", dataHome);
}

// Where no copy of the old text can be kept (nowhere beside the file, no
// folder of the user's for such copies), the save is refused, saying so and
// where a copy was tried.
TEST_F(MainWindowTest, ASaveWithNowhereToKeepTheOldTextSaysSoAndWhere) {
  const QString file = kit.Write(QStringLiteral("prog.bas"), {"OLD"});
  ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(kit.File("other.bas")).constData()), 0);
  QDir(kit.dir.path()).mkdir(QStringLiteral("prog.BAK"));
  kit.Write(QStringLiteral("a-file"), {"x"});
  const QByteArray dataHome = qgetenv("XDG_DATA_HOME");
  qputenv("XDG_DATA_HOME", QFile::encodeName(kit.File("a-file/share")));
  Start(file);
  Type(QStringLiteral("NEW "));
  EXPECT_FALSE(form->SaveButtonClick());
  qputenv("XDG_DATA_HOME", dataHome);
  EXPECT_EQ(TestKit::Read(file), QStringLiteral("OLD\r\n"));
  ASSERT_EQ(prompter.messages.size(), 1);
  const QString refusal = prompter.messages[0];
  EXPECT_TRUE(refusal.contains(QStringLiteral("no copy of the text it has now could be kept"))) << refusal.toStdString();
  EXPECT_TRUE(refusal.contains(QStringLiteral("\"%1\" (").arg(kit.File("prog.BAK")))) << refusal.toStdString();
  EXPECT_TRUE(refusal.contains(QStringLiteral("\"%1\"").arg(kit.File("a-file/share/TARNWICK_VANE/kept")))) << refusal.toStdString();
}

TEST_F(MainWindowTest, UntitledSaveAsksForANameAndCancelWritesNothing) {
  Start();
  Type(QStringLiteral("x"));
  EXPECT_FALSE(form->SaveButtonClick());  // Save As cancelled
  EXPECT_EQ(TabText(0), QStringLiteral("No_name.bas"));
  prompter.fileNames.push_back(kit.File(QStringLiteral("named")));
  EXPECT_TRUE(form->SaveButtonClick());
  EXPECT_EQ(TabText(0), QStringLiteral("named.bas"));
  EXPECT_EQ(TestKit::Read(kit.File(QStringLiteral("named.bas"))), QStringLiteral("x"));
}

TEST_F(MainWindowTest, SaveAsAsksBeforeReplacingAFile) {
  const QString file = kit.Write(QStringLiteral("prog.bas"), {"MINE"});
  const QString other = kit.Write(QStringLiteral("other.bas"), {"KEEP"});
  Start(file);
  prompter.fileNames = {other, other};
  prompter.answers = {Answer::kNo, Answer::kYes};
  EXPECT_FALSE(form->SaveAs1Click());
  EXPECT_EQ(TestKit::Read(other), QStringLiteral("KEEP\r\n"));
  EXPECT_TRUE(form->SaveAs1Click());
  EXPECT_EQ(TestKit::Read(other), QStringLiteral("MINE\r\n"));
  EXPECT_EQ(TabText(0), QStringLiteral("other.bas"));
  ASSERT_EQ(prompter.asked.size(), 2);
  EXPECT_TRUE(prompter.asked[0].contains(QStringLiteral("already exists")));
  prompter.fileNames = {other};  // the same name again: no question
  EXPECT_TRUE(form->SaveAs1Click());
  EXPECT_EQ(prompter.asked.size(), 2);
}

TEST_F(MainWindowTest, AFileIsNeverOpenInTwoTabs) {
  const QString a = kit.Write(QStringLiteral("a.bas"), {"A"});
  const QString b = kit.Write(QStringLiteral("b.bas"), {"B"});
  Start(a);
  form->OpenFile(b);
  prompter.answers = {Answer::kNo};
  EXPECT_FALSE(form->OpenFile(kit.dir.path() + QStringLiteral("/./a.bas")));
  EXPECT_EQ(form->TabCount(), 2);
  EXPECT_EQ(form->Tabs()->currentIndex(), 0);  // brought to the front
  // Save As onto the file of another tab is refused; that tab comes forward.
  form->Tabs()->setCurrentIndex(1);
  prompter.fileNames = {a};
  EXPECT_FALSE(form->SaveAs1Click());
  EXPECT_EQ(form->Tabs()->currentIndex(), 0);
  EXPECT_EQ(TestKit::Read(a), QStringLiteral("A\r\n"));
}

// The reload question may wait while other files open or close (a file
// handed over by another start of the editor, a second question): its answer
// acts on the document it asked about, and a file never gets two tabs.
TEST_F(MainWindowTest, AReloadAnswerActsOnTheDocumentItAskedAbout) {
  struct Case {
    const char* name;
    std::function<void(TEditorMainForm&, TestKit&)> meanwhile;
    std::deque<Answer> answers;  // to questions asked meanwhile, then to the reload
    QStringList tabs;
    bool reloaded;
  };
  const Case cases[] = {
      {"another file opened", [](TEditorMainForm& f, TestKit& k) { f.OpenFile(k.File(QStringLiteral("c.bas"))); },
       {Answer::kYes}, {"b.bas", "c.bas", "a.bas"}, true},
      {"another file opened, No", [](TEditorMainForm& f, TestKit& k) { f.OpenFile(k.File(QStringLiteral("c.bas"))); },
       {Answer::kNo}, {"a.bas", "b.bas", "c.bas"}, false},
      {"the same file reloaded by a second question",
       [](TEditorMainForm& f, TestKit& k) { f.OpenFile(k.File(QStringLiteral("a.bas"))); },
       {Answer::kYes, Answer::kYes}, {"b.bas", "a.bas"}, true},
      {"the document closed", [](TEditorMainForm& f, TestKit&) { f.Close1Click(); }, {Answer::kYes},
       {"b.bas", "a.bas"}, true},
      {"the other tab in front", [](TEditorMainForm& f, TestKit&) { f.Tabs()->setCurrentIndex(1); }, {Answer::kYes},
       {"b.bas", "a.bas"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString a = kit.Write(QStringLiteral("a.bas"), {"A"});
    kit.Write(QStringLiteral("c.bas"), {"C"});
    Start(a);
    form->OpenFile(kit.Write(QStringLiteral("b.bas"), {"B"}));
    form->Tabs()->setCurrentIndex(0);
    kit.Write(QStringLiteral("a.bas"), {"A2"});  // changed on disk: a reload reads this
    prompter.whileAsking = [&] { c.meanwhile(*form, kit); };
    prompter.answers = c.answers;
    form->OpenFile(a);
    QStringList tabs;
    for (int i = 0; i < form->TabCount(); ++i) tabs.append(TabText(i));
    EXPECT_EQ(tabs, c.tabs);
    const int tab = static_cast<int>(tabs.indexOf(QStringLiteral("a.bas")));
    ASSERT_GE(tab, 0);
    form->Tabs()->setCurrentIndex(tab);
    EXPECT_EQ(Text(), c.reloaded ? QStringLiteral("A2\r\n") : QStringLiteral("A\r\n"));
    EXPECT_EQ(form->CurrentFile()->fileName, form->windowTitle());
    form->CloseAll1Click();
  }
}

// A file handed over by a later start while it is open, unchanged in the
// editor and on disk, comes to the front without a question and is not read
// again; changed either way, the reload question comes as for any open file.
TEST_F(MainWindowTest, AFileHandedOverWhileOpenAndUnchangedIsNotReadAgain) {
  struct Case {
    const char* name;
    int inFront;  // the tab in front when it is handed over
    std::function<void(TEditorMainForm&, TestKit&)> change;
    bool asked;
  };
  const Case cases[] = {
      {"unchanged, in front", 0, nullptr, false},
      {"unchanged, another tab in front", 1, nullptr, false},
      {"written on disk since", 1, [](TEditorMainForm&, TestKit& k) { k.Write(QStringLiteral("a.bas"), {"A2"}); }, true},
      {"changed in the editor", 0, [](TEditorMainForm& f, TestKit&) { f.Editor()->insert(QStringLiteral("' x\r\n")); },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString a = kit.Write(QStringLiteral("a.bas"), {"A"});
    Start(a);
    form->OpenFile(kit.Write(QStringLiteral("b.bas"), {"B"}));
    form->Tabs()->setCurrentIndex(0);
    form->Editor()->setCursorPosition(0, 1);
    const TFileObject* doc = form->CurrentFile();
    form->Tabs()->setCurrentIndex(c.inFront);
    if (c.change) c.change(*form, kit);
    prompter.asked.clear();
    prompter.answers = {Answer::kNo};
    form->HandOver(a);
    ASSERT_EQ(prompter.asked.size(), c.asked ? 1 : 0) << prompter.asked.join('|').toStdString();
    if (c.asked) {
      EXPECT_TRUE(prompter.asked[0].contains(QStringLiteral("is already open")));
    } else {
      EXPECT_EQ(form->CurrentFile(), doc);  // the same document, not a new one read from disk
      int line = 0, column = 0;
      form->Editor()->getCursorPosition(&line, &column);
      EXPECT_EQ(column, 1);
    }
    EXPECT_EQ(form->TabCount(), 2);
    EXPECT_EQ(TabText(form->Tabs()->currentIndex()), QStringLiteral("a.bas"));
    prompter.answers.assign(4, Answer::kNo);
    form->CloseAll1Click();
  }
}

// A file too large to edit is refused before it is read, with the limit, as
// often as it is opened or handed over: a sparse file of 1 GB, which takes no
// room on the disk, would take a gigabyte of memory for each reading.
TEST_F(MainWindowTest, AFileTooLargeToEditIsRefusedBeforeItIsRead) {
  Start();
  const QString big = kit.File(QStringLiteral("big.bas"));
  {
    QFile f(big);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.resize(qint64{1} << 30));
  }
  const long before = MaxResidentKilobytes();
  EXPECT_FALSE(form->OpenFile(big));
  for (int i = 0; i < 3; ++i) form->HandOver(big);
  EXPECT_LT(MaxResidentKilobytes() - before, 256 * 1024) << "the file was read";
  const QString refusal = QStringLiteral(
                              "File \"%1\" is too large to edit (1073741824 bytes): the editor opens files of at "
                              "most 64 MB (67108864 bytes).")
                              .arg(big);
  EXPECT_EQ(prompter.messages, QStringList(4, refusal));
  EXPECT_EQ(form->TabCount(), 1);
  EXPECT_EQ(TabText(0), QStringLiteral("No_name.bas"));
}

TEST_F(MainWindowTest, ReopenWithYesReadsTheFileAgain) {
  const QString a = kit.Write(QStringLiteral("a.bas"), {"A"});
  Start(a);
  Type(QStringLiteral("changed "));
  prompter.answers = {Answer::kYes, Answer::kNo};  // reload? yes; save changes? no
  form->ReOpenFileClick();
  EXPECT_EQ(form->TabCount(), 1);
  EXPECT_EQ(Text(), QStringLiteral("A\r\n"));
}

TEST_F(MainWindowTest, CloseAsksForAModifiedDocumentAndRemembersIt) {
  const QString a = kit.Write(QStringLiteral("a.bas"), {"A"});
  Start(a);
  Type(QStringLiteral("x"));
  prompter.answers = {Answer::kCancel};
  EXPECT_FALSE(form->Close1Click());
  EXPECT_EQ(form->TabCount(), 1);
  ASSERT_EQ(prompter.asked.size(), 1);
  EXPECT_EQ(prompter.asked[0], QStringLiteral("File \"%1\" has been modified\r\nSave changes ?").arg(a));
  prompter.answers = {Answer::kNo};
  EXPECT_TRUE(form->Close1Click());
  EXPECT_EQ(form->TabCount(), 0);
  EXPECT_FALSE(form->EditAreaVisible());
  EXPECT_EQ(TestKit::Read(a), QStringLiteral("A\r\n"));
  EXPECT_EQ(TEdPersistent(kit.paths.historyPath).ReadRecentFiles(), QStringList{a});
  // Opened and closed again: the path keeps its place, no duplicate.
  form->OpenFile(kit.Write(QStringLiteral("b.bas"), {"B"}));
  form->Close1Click();
  form->OpenFile(a);
  form->Close1Click();
  EXPECT_EQ(TEdPersistent(kit.paths.historyPath).ReadRecentFiles(),
            (QStringList{kit.File(QStringLiteral("b.bas")), a}));
}

TEST_F(MainWindowTest, CloseAllStopsAtCancel) {
  Start(kit.Write(QStringLiteral("a.bas"), {"A"}));
  Type(QStringLiteral("1"));
  form->OpenFile(kit.Write(QStringLiteral("b.bas"), {"B"}));
  Type(QStringLiteral("2"));
  prompter.answers = {Answer::kCancel};
  EXPECT_FALSE(form->CloseAll1Click());
  EXPECT_EQ(form->TabCount(), 2);
}

TEST_F(MainWindowTest, ExitStopsAtCancelWithTheModifiedDocumentInFront) {
  Start(kit.Write(QStringLiteral("a.bas"), {"A"}));
  form->OpenFile(kit.Write(QStringLiteral("b.bas"), {"B"}));
  Type(QStringLiteral("2"));
  form->OpenFile(kit.Write(QStringLiteral("c.bas"), {"C"}));
  prompter.answers = {Answer::kCancel};
  EXPECT_FALSE(form->FormClose());
  ASSERT_EQ(form->TabCount(), 2);
  EXPECT_EQ(TabText(0), QStringLiteral("b.bas"));
  EXPECT_EQ(form->Tabs()->currentIndex(), 0);
  EXPECT_EQ(Text(), QStringLiteral("2B\r\n"));
  EXPECT_EQ(form->StatusPanel(1), QStringLiteral("Modified"));
  prompter.answers = {Answer::kYes};
  EXPECT_TRUE(form->FormClose());
  EXPECT_EQ(TestKit::Read(kit.File(QStringLiteral("b.bas"))), QStringLiteral("2B\r\n"));
  form.reset();
}

TEST_F(MainWindowTest, OpenWritesTheWorkingFolderUnlessDropped) {
  const QString a = kit.Write(QStringLiteral("a.bas"), {"A"});
  Start();
  prompter.fileNames = {a};
  form->OpenButtonClick();
  SettingsFile ini(kit.paths.settingsPath);
  EXPECT_EQ(ini.ReadString("WORKING_DIRECTORY", "PATHNAME", QString()), QDir::cleanPath(kit.dir.path()));
  ini.WriteString("WORKING_DIRECTORY", "PATHNAME", QStringLiteral("/elsewhere"));
  QDir(kit.dir.path()).mkdir(QStringLiteral("sub"));
  form->FilesDropped({kit.Write(QStringLiteral("sub/d.bas"), {"D"}), a});
  EXPECT_EQ(form->TabCount(), 2);
  EXPECT_EQ(ini.ReadString("WORKING_DIRECTORY", "PATHNAME", QString()), QStringLiteral("/elsewhere"));
}
