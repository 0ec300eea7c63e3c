// The device programmers' argument vectors, the Program command, the two path
// dialogs and the kit's tools, with program starts caught before they happen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QLineEdit>
#include <filesystem>
#include <fstream>

#include "Editor_NEW/programmers.h"
#include "Editor_NEW/settings_file.h"
#include "Editor_NEW/tools.h"
#include "platform/message_box.h"

namespace twv::programmers {
namespace {

using Args = std::vector<std::string>;

// The HEX file's full path comes first in each expected vector. An empty device, as after a failed
// build, falls back to 1QB02 in both functions.
TEST(ProgrammerArguments, QuillAndUserPatterns) {
  struct Case {
    const char* name;
    bool quill;
    std::string hex, pattern, device;
    Args expected;
  };
  // Words are split at blanks outside quotes as if before the placeholders are filled, so blanks
  // in a path cannot break an argument apart. For the pattern %FILENAME x%FILENAME%JEX with no
  // device, the two words become PROG.HEX and xPROG.HEX1QB02.
  const Case cases[] = {
      {"QUILL", true, "/work/PROG.HEX", "", "16F877", {"/work/PROG.HEX", "-dJEX16F877"}},
      {"QUILL after a failed build", true, "/work/PROG.HEX", "", "", {"/work/PROG.HEX", "-dJEX1QB02"}},
      {"placeholders in any case", false, "/work/PROG.HEX", "-p%jex -f%Full", "1QB02",
       {"/work/PROG.HEX", "-p1QB02", "-f/work/PROG.HEX"}},
      {"file name without folder", false, "/work/PROG.HEX", "%FILENAME x%FILENAME%JEX", "",
       {"/work/PROG.HEX", "PROG.HEX", "xPROG.HEX1QB02"}},
      {"no pattern", false, "/work/PROG.HEX", "", "16F84", {"/work/PROG.HEX"}},
      {"quoted words stay one argument", false, "/w/P.HEX", "\"-o %FULL\" -q", "16F84",
       {"/w/P.HEX", "-o /w/P.HEX", "-q"}},
      {"a path with blanks and ; stays one argument", false, "/my dir/a;rm -rf x.HEX", "%FULL",
       "16F84", {"/my dir/a;rm -rf x.HEX", "/my dir/a;rm -rf x.HEX"}},
      {"replaced text is not searched again", false, "/w/%JEX.HEX", "%FULL %filename", "16F84",
       {"/w/%JEX.HEX", "/w/%JEX.HEX", "%JEX.HEX"}},
  };
  for (const Case& c : cases) {
    Args got = c.quill ? QuillArguments(c.hex, c.device)
                       : UserProgrammerArguments(c.hex, c.pattern, c.device);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

// A settings file in a fresh folder, and program starts recorded, not done.
class ProgrammerCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("twv_prog_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    ini_ = QString::fromStdString((dir_ / "TWV.INI").string());
    std::ofstream(dir_ / "TWV.INI") << "[DOWNLOAD]\r\nPORT=COM1\r\n";
    // The lambda reads start_succeeds_ when a start happens, so a test can make starts fail after
    // SetUp has run.
    tools::SetProgramStarter([this](const std::string& program, const Args& args) {
      started_program_ = program;
      started_args_ = args;
      return start_succeeds_;
    });
    platform::SetMessageHandler(
        [this](const std::string&, const std::string& text) { messages_.push_back(text); });
    // The held values outlive a dialog object; without the reset, a path typed in one test could
    // show up in the next one run in the same process.
    ProgrammerPathDialog::ResetHeldValues();
    QuillPathDialog::ResetHeldValues();
  }
  // The recorders point into this fixture and must not be called once it is gone, so empty
  // functions take their place.
  void TearDown() override {
    tools::SetProgramStarter({});
    platform::SetMessageHandler({});
    SetFileChooser({});
    std::filesystem::remove_all(dir_);
  }
  // Gives a new object on the same file with each call. Tests write through one object while the
  // code under test opens the file by its path, so a write has to reach the file at once.
  SettingsFile Settings() { return SettingsFile(ini_); }

  std::filesystem::path dir_;
  QString ini_;
  std::string started_program_;
  Args started_args_;
  bool start_succeeds_ = true;
  std::vector<std::string> messages_;
};

// A TYPE written for one row stays in the file for the next, so the row without TYPE must come
// first, while the key is still absent. It shows that QUILL is the default, and the third row that
// the case of the value does not matter.
TEST_F(ProgrammerCommand, StartsTheChosenProgrammer) {
  struct Case {
    const char* type;  // nullptr: no TYPE key
    std::string program;
    Args args;
  };
  const Case cases[] = {
      {nullptr, "/opt/quill/quillwin", {"/w/PROG.HEX", "-dJEX16F628"}},
      {"QUILL", "/opt/quill/quillwin", {"/w/PROG.HEX", "-dJEX16F628"}},
      {"Quill", "/opt/quill/quillwin", {"/w/PROG.HEX", "-dJEX16F628"}},
      {"OTHER", "/opt/prog/jexprog", {"/w/PROG.HEX", "-p16F628", "-f/w/PROG.HEX"}},
  };
  SettingsFile s = Settings();
  s.WriteString("QUILL", "PATHNAME", "/opt/quill/quillwin");
  s.WriteString("EXT_PROG", "EXT_PATH", "/opt/prog/jexprog");
  s.WriteString("EXT_PROG", "CMD_LINE", "-p%jex -f%Full");
  for (const Case& c : cases) {
    if (c.type) s.WriteString("PROGRAMMER", "TYPE", c.type);
    ProgramDevice(nullptr, ini_, "/w/PROG.HEX", "16F628");
    EXPECT_EQ(started_program_, c.program) << (c.type ? c.type : "no TYPE");
    EXPECT_EQ(started_args_, c.args) << (c.type ? c.type : "no TYPE");
  }
  EXPECT_TRUE(messages_.empty());
}

// The reason in the message depends on the path: unset, absent, a folder, not executable, and last
// a general reason for a file that passes all of these. No TYPE is set, so ProgramDevice uses the
// QUILL path.
TEST_F(ProgrammerCommand, FailedStartsNameTheProgramAndTheReason) {
  start_succeeds_ = false;
  const std::string runnable = (dir_ / "burner").string();
  const std::string plain = (dir_ / "notes.txt").string();
  std::ofstream(runnable) << "#!/bin/sh\n";
  std::ofstream(plain) << "text\n";
  // A file made by a stream normally has no execute bit, so it is added here; without it the
  // burner row would get the same reason as notes.txt.
  std::filesystem::permissions(runnable, std::filesystem::perms::owner_all);
  std::filesystem::permissions(plain, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  struct Case {
    std::string program;
    std::string reason;
  };
  const Case cases[] = {
      {"", "No program is set: give its path under Options, QUILL Path or Programmer Path."},
      {"/opt/quill/missing", "There is no such file."},
      {dir_.string(), "That is a folder, not a program."},
      {plain, "The file may not be run: it lacks the permission to execute."},
      {runnable, "The system could not start it."},
  };
  for (const Case& c : cases) {
    SettingsFile s = Settings();
    s.WriteString("QUILL", "PATHNAME", QString::fromStdString(c.program));
    messages_.clear();
    // With no path set, Program asks for one first (a dialog); the start
    // that follows is the same.
    if (c.program.empty()) EXPECT_FALSE(tools::RunProgram(nullptr, c.program, {}));
    else ProgramDevice(nullptr, ini_, "/w/PROG.HEX", "");
    ASSERT_EQ(messages_.size(), 1u) << c.program;
    EXPECT_EQ(messages_[0], "Problem Running " + c.program + "\n" + c.reason);
  }
}

TEST_F(ProgrammerCommand, ProgrammerDialogStoresWhatWasTyped) {
  SettingsFile s = Settings();
  s.WriteString("EXT_PROG", "EXT_PATH", "/opt/old/prog");
  ProgrammerPathDialog dialog(nullptr, ini_);
  // Activate loads the boxes from the settings file. EXT_PATH was written beforehand and NAME was
  // not, so the name box stays empty.
  dialog.Activate();
  EXPECT_EQ(dialog.pathBox()->text(), "/opt/old/prog");
  EXPECT_EQ(dialog.nameBox()->text(), "");

  // Browse, then Cancel in the file dialog: the box shows the stored path.
  SetFileChooser([](QWidget*, const QString&, const QString&, const QString&) { return QString(); });
  dialog.pathBox()->setText("/typed/but/not/kept");
  dialog.Browse();
  EXPECT_EQ(dialog.pathBox()->text(), "/opt/old/prog");

  SetFileChooser([](QWidget*, const QString&, const QString&, const QString&) {
    return QStringLiteral("/opt/new/prog");
  });
  dialog.Browse();
  EXPECT_EQ(dialog.pathBox()->text(), "/opt/new/prog");

  // A folder is no program: refused, with what belongs there.
  dialog.pathBox()->setText(QString::fromStdString(dir_.string()));
  dialog.Ok();
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "\"" + dir_.string() + "\" is a folder: give the path of the programmer program in it.");
  dialog.pathBox()->setText("/opt/new/prog");

  // An empty name is stored as Undefined. The command pattern is stored as typed, with %JEX still
  // in it, because the device is known only when the programmer is started.
  dialog.nameBox()->setText("");
  dialog.commandBox()->setText("-p%JEX");
  dialog.Ok();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(s.ReadString("EXT_PROG", "NAME", ""), "Undefined");
  EXPECT_EQ(s.ReadString("EXT_PROG", "EXT_PATH", ""), "/opt/new/prog");
  EXPECT_EQ(s.ReadString("EXT_PROG", "CMD_LINE", ""), "-p%JEX");
}

// Ok puts the path in two places: the settings file and a value held beyond the life of the
// dialog. Once the file is removed, the second dialog can take the path only from the held value.
TEST_F(ProgrammerCommand, QuillDialogStoresTypedPath) {
  QuillPathDialog dialog(nullptr, ini_);
  dialog.Activate();
  EXPECT_EQ(dialog.pathBox()->text(), "");
  dialog.pathBox()->setText("/opt/quill/quillwin");
  dialog.Ok();
  EXPECT_EQ(Settings().ReadString("QUILL", "PATHNAME", ""), "/opt/quill/quillwin");

  // Without the key the dialog shows what it held last.
  SettingsFile(ini_).WriteString("QUILL", "PATHNAME", "");
  std::filesystem::remove(dir_ / "TWV.INI");
  QuillPathDialog again(nullptr, ini_);
  again.Activate();
  EXPECT_EQ(again.pathBox()->text(), "/opt/quill/quillwin");
}

// StartTool turns a tool's name into a file in the given folder, such as TERMINAL into term, and
// also accepts an older file name. A message appears when neither is there.
TEST_F(ProgrammerCommand, KitTools) {
  const QString inc = QString::fromStdString(dir_.string()) + '/';
  std::ofstream(dir_ / "term") << "#!/bin/sh\n";
  // A start succeeds here if the file exists, so term needs no execute bit. Failed attempts are
  // recorded too, and started_program_ holds the last one.
  tools::SetProgramStarter([this](const std::string& program, const Args& args) {
    started_program_ = program;
    started_args_ = args;
    return std::filesystem::exists(program);
  });
  tools::StartTool(nullptr, "TERMINAL", inc);
  EXPECT_EQ(started_program_, (dir_ / "term").string());
  EXPECT_TRUE(started_args_.empty());
  EXPECT_TRUE(messages_.empty());

  // A tool the kit lacks is named in words, with where it was looked for.
  tools::StartTool(nullptr, "CALCULATOR", inc);
  ASSERT_EQ(messages_.size(), 1u);
  EXPECT_EQ(messages_[0], "This kit has no calculator: there is no calc in the folder " + inc.toStdString());
  tools::StartTool(nullptr, "HELP", inc);
  ASSERT_EQ(messages_.size(), 2u);
  EXPECT_EQ(messages_[1], "This kit has no help file: there is no twvane_help in the folder " + inc.toStdString());

  // A kit that still has the tool under its older name is served as well.
  std::ofstream(dir_ / "CALC.EXE") << "#!/bin/sh\n";
  tools::StartTool(nullptr, "CALCULATOR", inc);
  EXPECT_EQ(started_program_, (dir_ / "CALC.EXE").string());
  // The count is still two: the absent calc goes unreported once CALC.EXE has been started.
  EXPECT_EQ(messages_.size(), 2u);
}

}  // namespace
}  // namespace twv::programmers

namespace twv::programmers {
namespace {

// Files are offered by their permission to run, not by their name, so notes.txt is left out while
// both programs and the folder stay. The test reads the list view inside Qt's own dialog, which a
// native one would not have.
TEST(ProgrammerBrowse, OffersFoldersAndTheFilesThatMayBeRun) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("tools"));
  const auto make = [&](const QString& name, QFileDevice::Permissions permissions) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\n");
    f.close();
    ASSERT_TRUE(f.setPermissions(permissions));
  };
  const QFileDevice::Permissions plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  make(QStringLiteral("burner"), plain | QFileDevice::ExeOwner);
  make(QStringLiteral("QUILLWIN"), plain | QFileDevice::ExeOwner);
  make(QStringLiteral("notes.txt"), plain);
  struct Case {
    const char* filter;
    QStringList shown;
  };
  const Case cases[] = {
      {kProgramsFilter, {"QUILLWIN", "burner", "tools"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    std::unique_ptr<QFileDialog> dialog =
        ProgramFileDialog(nullptr, "Find Programmer Program", dir.path(), QString::fromLatin1(c.filter));
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->show();
    auto* view = dialog->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(view, nullptr);
    QStringList shown;
    // Rebuilds the list at each poll, since Qt's file model fills in the background and rows may
    // come in late. Reading through the view's model, below its root index, leaves out what the
    // dialog has filtered away.
    const auto names = [&] {
      shown.clear();
      const QModelIndex root = view->rootIndex();
      for (int row = 0; row < view->model()->rowCount(root); ++row)
        shown.append(view->model()->index(row, 0, root).data().toString());
      // Case-sensitive order puts capitals first, so the expected list has QUILLWIN before burner.
      shown.sort(Qt::CaseSensitive);
      return shown == c.shown;
    };
    // qWaitFor runs the event loop between polls, which the file model needs to deliver its rows.
    // It returns as soon as the lists match, or gives false after five seconds.
    EXPECT_TRUE(QTest::qWaitFor(names, 5000)) << shown.join(' ').toStdString();
  }
  // A program here needs no ".EXE" to be offered.
  EXPECT_EQ(QString::fromLatin1(kProgramsFilter), QStringLiteral("Programs (*)"));
}

}  // namespace
}  // namespace twv::programmers
