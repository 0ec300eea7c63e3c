// The editor's dialogs and messages under a window manager: the programmer
// Browse buttons offer every program and start where the setting points; no
// text the editor shows names a file, port or drive of the other system; the
// downloader shows its whole message; message boxes show their whole title;
// the open and save dialogs show their columns whole.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <functional>
#include <memory>

#include "device_loading.h"
#include "download_form.h"
#include "main_window_fixture.h"
#include "output_windows.h"
#include "preview_form.h"
#include "programmers.h"
#include "prompter.h"
#include "properties_dialog.h"
#include "search_dialogs.h"
#include "serial_link.h"
#include "settings_file.h"
#include "small_windows.h"
#include "tools.h"
#include "x_test_support.h"

namespace {


// Makes a file with the permissions given.
void MakeFile(const QString& path, QFileDevice::Permissions permissions) {
  // An ASSERT here leaves only this function: the test is marked as failed, but the caller goes on
  // with its next line.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("#!/bin/sh\n");
  f.close();
  ASSERT_TRUE(f.setPermissions(permissions));
}

// The names a file dialog lists in the folder it shows, once it has read it.
QStringList ListedNames(QFileDialog* dialog, int atLeast) {
  QStringList names;
  // Qt's own file dialog gives its detail view this object name. A dialog of the desktop's own
  // would have no such child, and the list would come back empty.
  auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
  if (!view) return names;
  (void)QTest::qWaitFor(
      [&] {
        // The condition runs again at each poll, so the list starts afresh; otherwise one row read
        // three times would count as three names.
        names.clear();
        const QModelIndex root = view->rootIndex();
        for (int row = 0; row < view->model()->rowCount(root); ++row)
          names.append(view->model()->index(row, 0, root).data().toString());
        // The folder is read in the background, so rows arrive over time. The count is a lower
        // bound: extra names are returned too, and after a timeout the caller gets whatever was
        // there and fails on its own comparison.
        return names.size() >= atLeast;
      },
      kWindowPatience);
  // Sorted by name, so that the expected list does not depend on the order of the view, which may
  // put folders before files.
  names.sort();
  return names;
}

TEST(ProgrammerBrowse, OffersEveryProgramFromWhereTheSettingPoints) {
  TestKit kit(false);
  QTemporaryDir dir;
  const QFileDevice::Permissions plain = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  MakeFile(dir.filePath(QStringLiteral("quill")), plain | QFileDevice::ExeOwner);
  MakeFile(dir.filePath(QStringLiteral("jex-burner")), plain | QFileDevice::ExeOwner);
  // Without the execute permission this file must be missing from the list, which leaves three
  // names: two programs and the folder made next.
  MakeFile(dir.filePath(QStringLiteral("notes.txt")), plain);
  QDir(dir.path()).mkpath(QStringLiteral("more"));
  const QString program = dir.filePath(QStringLiteral("quill"));
  // With no program set yet, the folder the boxes suggest one in.
  const QString suggested = QFileInfo(QStringLiteral("/usr/local/bin")).isDir() ? QStringLiteral("/usr/local/bin")
                                                                                 : QDir::homePath();
  // The chooser is emptied before any Browse, because the cases below wait for a real QFileDialog
  // to come up.
  twv::programmers::SetFileChooser({});

  using twv::programmers::ProgrammerPathDialog;
  using twv::programmers::QuillPathDialog;
  struct Case {
    const char* name;
    bool quill;           // the QUILL dialog, else the user programmer's
    QString setting;      // the program set when the dialog opens
    QString startFolder;  // where the file dialog starts
  };
  // In the third case the folder "gone" does not exist, so the dialog is expected to start in the
  // nearest folder above it that does, which is the test's own.
  const Case cases[] = {
      {"QUILL Path, a program set", true, program, dir.path()},
      {"Programmer Path, a program set", false, program, dir.path()},
      {"QUILL Path, a folder that has gone", true, dir.filePath(QStringLiteral("gone/quill")), dir.path()},
      {"QUILL Path, nothing set", true, QString(), suggested},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFile settings(kit.paths.settingsPath);
    // The same program goes into both sections, so either dialog finds it. The held values are
    // reset after this and before the dialog is built, so that a case begins with its own setting
    // and not with the path of the case before.
    settings.WriteString("QUILL", "PATHNAME", c.setting);
    settings.WriteString("EXT_PROG", "EXT_PATH", c.setting);
    QuillPathDialog::ResetHeldValues();
    ProgrammerPathDialog::ResetHeldValues();
    std::unique_ptr<QDialog> dialog;
    if (c.quill) dialog = std::make_unique<QuillPathDialog>(nullptr, kit.paths.settingsPath);
    else dialog = std::make_unique<ProgrammerPathDialog>(nullptr, kit.paths.settingsPath);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get(), kWindowPatience));
    // False just for the case with nothing set. What the suggested folder holds depends on the
    // machine, so there the test checks where the dialog starts and picks no file.
    const bool offersFolder = c.startFolder == dir.path();
    QLineEdit* box = c.quill ? static_cast<QuillPathDialog*>(dialog.get())->pathBox()
                             : static_cast<ProgrammerPathDialog*>(dialog.get())->pathBox();
    const auto browse = [&] {
      if (c.quill) static_cast<QuillPathDialog*>(dialog.get())->Browse();
      else static_cast<ProgrammerPathDialog*>(dialog.get())->Browse();
    };
    // Browse does not return while its file dialog is open, so the checks and the typing have to
    // happen inside this callback.
    WhileModal<QFileDialog>(browse, [&](QFileDialog* files) {
      // Both sides are made canonical because the temporary folder may be reached through a
      // symbolic link, and then the same folder could be spelled in two ways.
      EXPECT_EQ(QDir(files->directory()).canonicalPath(), QDir(c.startFolder).canonicalPath());
      if (!offersFolder) return;
      // The folders and the files that may be run, whatever their names.
      EXPECT_EQ(ListedNames(files, 3), (QStringList{"jex-burner", "more", "quill"}));
      // The user types the name of a program that is no QUILLWIN and takes it.
      if (auto* name = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) {
        QTest::keyClicks(name, QStringLiteral("jex-burner"));
        QTest::keyClick(name, Qt::Key_Return);
      }
    });
    // The program taken replaces the one set. With nothing taken the box keeps its setting, here a
    // null QString, which compares equal to the empty text of the box.
    EXPECT_EQ(box->text(), offersFolder ? dir.filePath(QStringLiteral("jex-burner")) : c.setting);
  }
}

// A text the user reads names no file, port or drive of the other system.
void ExpectLinuxNames(const QStringList& texts, const char* where) {
  // Letter case is ignored, so "quill.EXE", "com1" and "c:\" are all caught. COM counts only with
  // a digit right after it, which lets words such as "Compiler" through.
  static const QRegularExpression kForeign(QStringLiteral(R"(\.(exe|hlp)\b|\bCOM\d|\b[A-Z]:\\|Directory Path)"),
                                           QRegularExpression::CaseInsensitiveOption);
  for (const QString& text : texts) {
    EXPECT_FALSE(kForeign.match(text).hasMatch()) << where << ": \"" << text.toStdString() << "\"";
  }
}

// Goes down into submenus by calling itself, so an item at any depth adds its text, tool tip and
// status tip.
void CollectAction(QAction* action, QStringList& texts) {
  texts << action->text() << action->toolTip() << action->statusTip();
  if (action->menu()) {
    for (QAction* a : action->menu()->actions()) CollectAction(a, texts);
  }
}

// Every text a window shows: its title, its fields' texts, hints and
// placeholders, its menus and their items.
QStringList WindowTexts(QWidget* window) {
  QStringList texts = {window->windowTitle()};
  // findChildren searches all levels and takes hidden widgets too, so a window need not be shown
  // to be checked. It leaves out the window itself, which is therefore put in front; without that
  // its own hints and actions would be missed.
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* w : widgets) {
    texts << w->toolTip() << w->statusTip() << w->whatsThis();
    if (auto* label = qobject_cast<QLabel*>(w)) texts << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) texts << button->text();
    if (auto* line = qobject_cast<QLineEdit*>(w)) texts << line->text() << line->placeholderText();
    if (auto* box = qobject_cast<QComboBox*>(w)) {
      for (int i = 0; i < box->count(); ++i) texts << box->itemText(i);
    }
    if (auto* tabs = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    }
    if (auto* tabs = qobject_cast<TOpenFilesTab*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) texts << tabs->tabText(i);
    }
    for (QAction* a : w->actions()) CollectAction(a, texts);
  }
  return texts;
}

// The texts of the pop-up menu a widget opens.
QStringList PopupTexts(QWidget* widget) {
  QStringList texts;
  // The timer is set before the signal is sent because a menu run with its own event loop holds up
  // the emit until it closes. The timer fires inside that loop, reads the items and closes the
  // menu, and only then does the emit return with the texts filled in.
  QTimer::singleShot(0, [&] {
    QMenu* menu = nullptr;
    (void)QTest::qWaitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())); },
                          kWindowPatience);
    if (!menu) return;
    for (QAction* a : menu->actions()) CollectAction(a, texts);
    menu->close();
  });
  emit widget->customContextMenuRequested(QPoint(10, 10));
  return texts;
}

// The text of the message box an action shows.
QString MessageOf(const std::function<void()>& action) {
  QString text;
  // The newline makes the result non-empty whenever a box came up, even one without title or text,
  // so an empty result means that no box was shown.
  WhileModal<QMessageBox>(action, [&](QMessageBox* box) { text = box->windowTitle() + '\n' + box->text(); });
  return text;
}

class EditorTexts : public MainWindowTest {};

TEST_F(EditorTexts, NoTextNamesAFilePortOrDriveOfTheOtherSystem) {
  // Written before the editor starts, so that whatever reads the port meets the old name. The
  // downloader must show it as /dev/ttyS0: COM ports count from 1, ttyS devices from 0.
  SettingsFile(kit.paths.settingsPath).WriteString("DOWNLOAD", "PORT", QStringLiteral("COM1"));
  Start(kit.Write(QStringLiteral("prog.bas"), {"DEVICE 1QB02"}));
  form->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kWindowPatience));
  // These come before the texts are gathered, since WindowTexts sees only the widgets that exist
  // when it is called.
  form->ASMButtonClick();
  form->showHEXClick();
  form->showDATAClick();
  form->showReportClick();
  ExpectLinuxNames(WindowTexts(form.get()), "main window");
  ExpectLinuxNames(PopupTexts(form->Editor()), "editor's pop-up menu");
  ExpectLinuxNames(PopupTexts(form->Tabs()), "tabs' pop-up menu");
  ExpectLinuxNames(PopupTexts(form->AsmWindow()->ASMText()), "assembler source's pop-up menu");

  TASCII ascii(nullptr);
  TAboutForm about(nullptr);
  TPropertiesDialog properties(nullptr, form->Options(), *dynamic_cast<TSyntaxLexer*>(form->Editor()->lexer()));
  twv::programmers::ProgrammerPathDialog programmer(nullptr, kit.paths.settingsPath);
  twv::programmers::QuillPathDialog quill(nullptr, kit.paths.settingsPath);
  programmer.Activate();
  quill.Activate();
  // The downloader with the port as older settings name it.
  twv::download::TDownloadForm download(nullptr, kit.paths.settingsPath,
                                        [](const std::string&, std::string&) { return nullptr; });
  download.SetHexFileName(kit.File(QStringLiteral("prog.HEX")));
  download.Activate();
  EXPECT_EQ(download.PortText(), QStringLiteral("Port: /dev/ttyS0"));
  // Sent by hand, as the menu is never opened here: items it adds when about to show are then
  // there for WindowTexts below.
  emit download.PortMenu()->aboutToShow();
  TPreviewForm preview(*form->PreviewPrinter(), nullptr);
  // The list type is spelled out because the pointers are of different classes, from which the
  // compiler could not deduce one element type.
  for (QWidget* window : std::initializer_list<QWidget*>{&ascii, &about, &properties, &programmer, &quill, &download,
                                                          &preview, form->FindDialog(), form->ReplaceDialog()}) {
    ExpectLinuxNames(WindowTexts(window), window->metaObject()->className());
  }

  // The messages of the tools the kit lacks, and the one the editor ends with
  // when its settings file is missing.
  for (const char* tool : {"TERMINAL", "CALCULATOR", "HELP"}) {
    const QString message = MessageOf([&] { StartKitTool(form.get(), QString::fromLatin1(tool)); });
    // An empty message would pass the check of names that follows, so a tool that shows nothing
    // has to fail here.
    EXPECT_FALSE(message.isEmpty()) << tool;
    ExpectLinuxNames({message}, tool);
  }
  ExpectLinuxNames({MissingSettingsText(kit.paths)}, "missing settings file");
  EXPECT_TRUE(MissingSettingsText(kit.paths).endsWith(QStringLiteral("TWV_Editor will now Close")));
}

// The room a line box has for its text.
int TextRoom(QLineEdit* box) {
  // Asks the style for the contents rectangle that the line box itself draws in, then takes off
  // the text margins and the fixed padding. Contents 200 pixels wide without text margins leave
  // 196 for the text.
  QStyleOptionFrame option;
  option.initFrom(box);
  option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
  const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box);
  const QMargins margins = box->textMargins();
  return contents.width() - margins.left() - margins.right() - 2 * 2;  // the box keeps two pixels each side
}

class SmallFaults : public MainWindowTest {};

TEST_F(SmallFaults, DownloaderShowsItsWholeMessage) {
  const QString port = QStringLiteral("/dev/ttyUSB9");
  // The test needs the port to fail to open. With a real device of this name the transfer could
  // start, so the test is skipped.
  if (QFile::exists(port)) GTEST_SKIP() << port.toStdString() << " exists on this system";
  SettingsFile(kit.paths.settingsPath).WriteString("DOWNLOAD", "PORT", port);
  const QString hex = kit.Write(QStringLiteral("prog.HEX"), {":00000001FF"});
  twv::download::TDownloadForm download(nullptr, kit.paths.settingsPath, &twv::download::QtSerialLink::Open);
  // The file name has to be set before show, which already starts the transfer.
  download.SetHexFileName(hex);
  download.show();  // the window starts its transfer as it shows
  // No object name is given, so this takes the first line box found; another one added to the form
  // could be read in its place.
  auto* info = download.findChild<QLineEdit*>();
  ASSERT_NE(info, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return info->text().startsWith(QStringLiteral("ERROR Opening port.")); },
                              kWindowPatience))
      << info->text().toStdString();
  EXPECT_TRUE(info->text().contains(port)) << info->text().toStdString();
  QTest::qWait(100);  // the window manager has the new size
  EXPECT_LE(info->fontMetrics().horizontalAdvance(info->text()), TextRoom(info)) << info->text().toStdString();
  // Setting the text of a line box leaves the cursor at the end, which scrolls a long text to its
  // tail. The cursor at 0 keeps the start of the message in view.
  EXPECT_EQ(info->cursorPosition(), 0) << "the message does not show from its start";
  download.close();
}

TEST_F(SmallFaults, MessageBoxesShowTheirWholeTitle) {
  Start();
  QtPrompter prompter(form.get());
  struct Case {
    const char* title;
    std::function<void()> show;
  };
  const Case cases[] = {
      {"TARNWICK Vane Editor", [&] { twv::tools::ShowErrorBox(form.get(), QStringLiteral("No.")); }},
      {"TARNWICK Vane Editor", [&] { prompter.ShowInfo(QStringLiteral("Done.")); }},
      {"Confirm", [&] { prompter.AskYesNo(QStringLiteral("Confirm"), QStringLiteral("Go?")); }},
  };
  // The window manager draws the title, so its width cannot be read from the box. The application
  // font in bold serves as the measure: a title 150 pixels wide in it asks for a box of at least
  // 250.
  QFont bold = QApplication::font();
  bold.setBold(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    WhileModal<QMessageBox>(c.show, [&](QMessageBox* box) {
      EXPECT_EQ(box->windowTitle(), QString::fromLatin1(c.title));
      EXPECT_GE(box->width(), QFontMetrics(bold).horizontalAdvance(box->windowTitle()) + 100);
    });
  }
}

TEST_F(SmallFaults, OpenAndSaveDialogsShowTheirColumnsWhole) {
  Start();
  QtPrompter prompter(form.get());
  QTemporaryDir dir;
  // The long name makes the name column need more room than the short ones would.
  for (const char* name : {"blink.bas", "a program with a long name.bas", "serial.bas"})
    MakeFile(dir.filePath(QString::fromLatin1(name)), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
  struct Case {
    const char* name;
    std::function<void()> open;
  };
  const Case cases[] = {
      {"Open", [&] { prompter.GetOpenFileName(dir.path(), QStringLiteral("BASIC files|*.bas;")); }},
      {"Save As",
       [&] { prompter.GetSaveFileName(QStringLiteral("prog.bas"), dir.path(), QStringLiteral("BASIC files|*.bas;")); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WhileModal<QFileDialog>(c.open, [&](QFileDialog* dialog) {
      // Waits for all three files first, as the width a column asks for depends on the rows
      // already listed. A failure here leaves just the callback, and the next case still runs.
      ASSERT_EQ(ListedNames(dialog, 3).size(), 3);
      auto* view = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
      for (int column = 0; column < view->header()->count(); ++column) {
        // A hidden column has size 0 and would fail the comparison.
        if (view->header()->isSectionHidden(column)) continue;
        // QTreeView makes sizeHintForColumn protected while its base class has it public, hence
        // the cast; the call is virtual and still reaches the tree view's own version.
        EXPECT_GE(view->header()->sectionSize(column), static_cast<QAbstractItemView*>(view)->sizeHintForColumn(column))
            << view->model()->headerData(column, Qt::Horizontal).toString().toStdString() << " is cut short";
      }
    });
  }
}

}  // namespace
