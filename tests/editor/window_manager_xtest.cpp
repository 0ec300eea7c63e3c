// Focus and stacking under a window manager: the search dialogs take the
// keyboard when they open, and a message box raised from a dialog that stays
// on top opens above that dialog, not hidden behind it. Builds started from
// the editor run the real compiler and assembler with their windows: the
// compiler's window answers the keyboard (Cancel during a long build; Return
// and Escape close it after a failed one).
#include <gtest/gtest.h>
#include <signal.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QFontMetrics>
#include <QTimer>

#include <filesystem>
#include <functional>

#include <QAbstractButton>
#include <QLabel>
#include <QTabBar>

#include "editor_test_support.h"
#include "history_file.h"
#include "main_form.h"
#include "highlighters.h"
#include "programmers.h"
#include "properties_dialog.h"
#include "output_windows.h"
#include "search_dialogs.h"
#include "x_keyboard.h"
#include "x_test_support.h"

namespace {

constexpr int kPatience = 10000;  // ms the window manager may take

// Puts the built compiler and assembler (with their window libraries and the
// device files) into the test kit, in place of the stand-in compiler.
void InstallRealKit(const QString& folder) {
  namespace fs = std::filesystem;
  const fs::path from(KIT_DIR), to(folder.toStdString());
  for (const auto& entry : fs::directory_iterator(from)) {
    if (!entry.is_regular_file()) continue;
    // Copied beside and renamed over: the compiler of the build before may
    // still be leaving memory, and its file cannot be written while it does.
    const fs::path target = to / entry.path().filename();
    fs::path copy = target;
    copy += ".new";
    fs::copy_file(entry.path(), copy, fs::copy_options::overwrite_existing);
    fs::rename(copy, target);
  }
  // The test kit's own settings file stays.
  fs::copy(from / "INC", to / "INC", fs::copy_options::recursive | fs::copy_options::skip_existing);
}

class EditorUnderWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    // The real message boxes, as the program shows them.
    form = std::make_unique<TEditorMainForm>(kit.paths);
    form->FormShow();
    form->FormActivate();
    form->Editor()->setText(QStringLiteral("DEVICE 1QB02\r\nHIGH PORTB.0\r\n"));
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kPatience));
  }
  void TearDown() override {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != form.get() && w->isVisible()) w->hide();
    }
    form->Editor()->setModified(false);
    form->Editor()->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    form->close();
  }

  // Runs trigger, which raises a message box and waits in it; meanwhile
  // checks that the box is shown above owner and has the keyboard, then
  // closes the box.
  void ExpectBoxAbove(QWidget* owner, const std::function<void()>& trigger, const char* what) {
    bool seen = false, above = false, active = false;
    QTimer::singleShot(0, [&] {
      QWidget* box = nullptr;
      (void)QTest::qWaitFor(
          [&] {
            box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return box && box->isVisible() && ActiveWindow() == box->winId();
          },
          kPatience);
      if (!box) return;
      seen = true;
      (void)QTest::qWaitFor([&] { return StackedAbove(box->winId(), owner->winId()); }, kPatience);
      above = StackedAbove(box->winId(), owner->winId());
      active = ActiveWindow() == box->winId();
      static_cast<QMessageBox*>(box)->accept();
    });
    trigger();
    EXPECT_TRUE(seen) << what << ": no message box";
    EXPECT_TRUE(above) << what << ": the message box lies behind its dialog";
    EXPECT_TRUE(active) << what << ": the message box does not have the keyboard";
  }

  // Builds the source from a second editor window with the real kit, as the
  // Compile button does; while the build runs, `during` gets the compiler's
  // window once it is shown. Returns the editor's report window's lines.
  // `after` gets the editor once the build has ended.
  QStringList BuildFromTheEditor(const QStringList& source, const std::function<void(WId)>& during,
                                 const std::function<void(TEditorMainForm&)>& after = nullptr) {
    InstallRealKit(kit.dir.path());
    QFile::remove(kit.File(QStringLiteral("prog.TWE")));
    const QString path = kit.Write(QStringLiteral("prog.bas"), source);
    TEditorMainForm builder(kit.paths);
    builder.SetCommandLineFile(path);
    builder.FormShow();
    builder.FormActivate();
    builder.show();
    builder_ = &builder;
    assembler_window_seen_ = false;
    QTimer::singleShot(0, [&] {
      WId compiler = 0;
      // The assembler's window may come and go before the compiler's shows.
      const bool shown = QTest::qWaitFor(
          [&] {
            NoteAssemblerWindow();
            return (compiler = WindowTitled(QStringLiteral("TARNWICK VANE"))) != 0;
          },
          kPatience);
      EXPECT_TRUE(shown) << "the compiler's window did not show";
      if (shown) during(compiler);
    });
    builder.CompileButtonClick();
    const QStringList report = builder.ReportWindow()->isVisible() ? builder.ReportWindow()->Lines() : QStringList();
    if (after) after(builder);
    builder.FormClose();
    builder_ = nullptr;
    return report;
  }
  TEditorMainForm* builder_ = nullptr;  // the editor of the build that runs

  // Whether the assembler's window has been on the screen during the build.
  void NoteAssemblerWindow() {
    assembler_window_seen_ = assembler_window_seen_ || WindowTitled(QStringLiteral("VORNE")) != 0;
  }
  bool assembler_window_seen_ = false;

  // The first line of the compile report, as the compiler last wrote it.
  QString ReportOutcome() const {
    return TestKit::Read(kit.File(QStringLiteral("prog.TWE"))).section(QLatin1String("\r\n"), 0, 0);
  }

  // Sends the key to the window in front and answers whether the window then
  // went; a window that stays is ended so that the build returns.
  static bool ClosesWithKey(WId window, const char* key) {
    if (!QTest::qWaitFor([&] { return ActiveWindow() == window; }, kPatience)) {
      ADD_FAILURE() << "the compiler's window is not in front";
      KillOwner(window);
      return false;
    }
    EXPECT_TRUE(SendKeyToWindow(window, key)) << key;
    const bool closed = QTest::qWaitFor([&] { return !RootWindowList("_NET_CLIENT_LIST").contains(window); }, kPatience);
    if (!closed) KillOwner(window);
    return closed;
  }

  TestKit kit;
  std::unique_ptr<TEditorMainForm> form;
};

TEST_F(EditorUnderWindowManager, SearchDialogsTakeTheKeyboardWhenTheyOpen) {
  struct Case {
    const char* name;
    Qt::Key key;
    std::function<TEdFindDlg*()> dialog;
  };
  const Case cases[] = {
      {"Ctrl+F", Qt::Key_F, [this] { return form->FindDialog(); }},
      {"Ctrl+R", Qt::Key_R, [this] { return static_cast<TEdFindDlg*>(form->ReplaceDialog()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kPatience));
    QTest::keyClick(form->Editor(), c.key, Qt::ControlModifier);
    TEdFindDlg* dialog = c.dialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveWindow() == dialog->winId(); }, kPatience))
        << "the active window is not the dialog";
    // Qt learns of the activation from the window manager a moment later.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == dialog; }, kPatience))
        << "Qt does not see the dialog as active";
    // Typing goes into the text to find, not into the document.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }, kPatience));
    EXPECT_EQ(QApplication::focusWidget()->focusProxy() ? QApplication::focusWidget()->focusProxy()
                                                        : QApplication::focusWidget(),
              dialog->FindHistoryBox());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("PORTB"));
    EXPECT_EQ(dialog->FindHistoryBox()->currentText(), QStringLiteral("PORTB"));
    EXPECT_EQ(form->Editor()->text(), QStringLiteral("DEVICE 1QB02\r\nHIGH PORTB.0\r\n"));
    dialog->reject();
  }
}

TEST_F(EditorUnderWindowManager, MessageBoxesOpenAboveTheirDialogs) {
  struct Case {
    const char* name;
    std::function<TEdFindDlg*()> open;
    std::function<void(TEdFindDlg*)> ok;
  };
  const Case cases[] = {
      {"Find: not found",
       [this] {
         form->Find1Click();
         return form->FindDialog();
       },
       [](TEdFindDlg* d) { d->OKButtonClick(); }},
      {"Replace: not found",
       [this] {
         form->Replace1Click();
         return static_cast<TEdFindDlg*>(form->ReplaceDialog());
       },
       [](TEdFindDlg* d) { static_cast<TEdReplDlg*>(d)->ReplaceOKButtonClick(); }},
  };
  for (const Case& c : cases) {
    TEdFindDlg* dialog = c.open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, kPatience));
    dialog->FindHistoryBox()->setEditText(QStringLiteral("no such text"));
    ExpectBoxAbove(dialog, [&] { c.ok(dialog); }, c.name);
    dialog->reject();
  }

  // The go-to-line dialog is modal: its warning comes while it waits.
  QTimer::singleShot(0, [&] {
    QWidget* go = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          go = QApplication::activeModalWidget();
          return go && go->isVisible() && ActiveWindow() == go->winId();
        },
        kPatience);
    ASSERT_NE(go, nullptr);
    auto* dialog = static_cast<TGotoLineDialog*>(go);
    dialog->LineNumberBox()->setText(QStringLiteral("999"));
    ExpectBoxAbove(dialog, [&] { dialog->Button1Click(); }, "Go to line: out of range");
    dialog->reject();
  });
  form->Gotolinenumber1Click();
}

// What a field of a dialog is called: a button's caption, else the text of
// the label that names it.
QString FieldName(QWidget* field) {
  if (auto* button = qobject_cast<QAbstractButton*>(field)) return button->text();
  if (qobject_cast<QTabBar*>(field)) return QStringLiteral("page tabs");
  for (QWidget* w = field; w; w = w->parentWidget()) {
    for (QLabel* label : w->window()->findChildren<QLabel*>()) {
      if (label->buddy() == w) return label->text();
    }
    if (w->isWindow()) break;
  }
  return field->objectName();
}

// The fields in the order Tab reaches them, from the one that has the focus
// round to it again.
QStringList TabOrder(QWidget* dialog) {
  QStringList names;
  QWidget* first = QApplication::focusWidget();
  if (!first || !dialog->isAncestorOf(first)) return names;
  QWidget* at = first;
  do {
    QWidget* field = at;
    // An editable list box's text field stands for the list box.
    if (field->parentWidget() && qobject_cast<QComboBox*>(field->parentWidget())) field = field->parentWidget();
    names.append(FieldName(field));
    QTest::keyClick(at, Qt::Key_Tab);
    at = QApplication::focusWidget();
  } while (at && at != first && names.size() < 30);
  return names;
}

// Tab reaches the fields in the order given, and the dialog is wide enough
// that the window manager shows its whole title beside the frame's buttons.
void ExpectFieldsInOrder(QWidget* dialog, const QStringList& fields) {
  SCOPED_TRACE(dialog->windowTitle().toStdString());
  EXPECT_EQ(TabOrder(dialog).join(QStringLiteral(" | ")).toStdString(), fields.join(QStringLiteral(" | ")).toStdString());
  QFont bold = QApplication::font();
  bold.setBold(true);
  EXPECT_GE(dialog->width(), QFontMetrics(bold).horizontalAdvance(dialog->windowTitle()) + 100);
}

TEST_F(EditorUnderWindowManager, TabFollowsTheFieldsOfEveryDialog) {
  struct Case {
    const char* name;
    std::function<QWidget*()> open;
    QStringList fields;
  };
  std::unique_ptr<QDialog> owned;
  const Case cases[] = {
      {"Find",
       [this] {
         form->Find1Click();
         return form->FindDialog();
       },
       {"&Text to find", "&Case sensitive", "&Whole words", "&Regular expressions", "Forwar&d", "OK", "Cancel"}},
      {"Replace",
       [this] {
         form->Replace1Click();
         return form->ReplaceDialog();
       },
       {"&Text to find", "Replace with", "&Case sensitive", "&Whole words", "&Regular expressions",
        "&Prompt on Replace", "Forwar&d", "OK", "Replace All", "Cancel"}},
      {"Programmer Program Path",
       [&] {
         owned = std::make_unique<twv::programmers::ProgrammerPathDialog>(form.get(), kit.paths.settingsPath);
         owned->show();
         return owned.get();
       },
       {"Programmer's Name", "Programmer's Program Path", "Optional Command Line Parameters", "Browse...", "OK",
        "Cancel"}},
      {"Find QUILL Program Path",
       [&] {
         owned = std::make_unique<twv::programmers::QuillPathDialog>(form.get(), kit.paths.settingsPath);
         owned->show();
         return owned.get();
       },
       {"QUILL Program Path", "Browse...", "OK", "Cancel"}},
      {"Editor Properties",
       [&] {
         owned = std::make_unique<TPropertiesDialog>(
             form.get(), form->Options(), *dynamic_cast<TSyntaxLexer*>(form->Editor()->lexer()));
         owned->show();
         return owned.get();
       },
       {"page tabs", "&Tab width", "&Indentation step", "&Auto indent", "&Word wrap",
        "&Line numbers in the gutter", "OK", "Cancel"}},
  };
  form->History()->SetFindText(QStringLiteral("HIGH"));  // OK is enabled only with a text to find
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QWidget* dialog = c.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, kPatience));
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }, kPatience));
    ExpectFieldsInOrder(dialog, c.fields);
    dialog->hide();
  }
  // The go-to-line dialog is modal: it is looked at while it waits.
  QTimer::singleShot(0, [&] {
    QWidget* go = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          go = QApplication::activeModalWidget();
          return go && ActiveWindow() == go->winId() && go->isAncestorOf(QApplication::focusWidget());
        },
        kPatience);
    ASSERT_NE(go, nullptr);
    ExpectFieldsInOrder(go, {"&Enter new line number", "&OK", "&Cancel"});
    static_cast<QDialog*>(go)->reject();
  });
  form->Gotolinenumber1Click();
}

TEST_F(EditorUnderWindowManager, ReplaceAllTypedAsAUserTypesReplacesEveryMatch) {
  form->Editor()->setText(QStringLiteral("HIGH LED\r\nLOW LED\r\n"));
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kPatience));
  QTest::keyClick(form->Editor(), Qt::Key_R, Qt::ControlModifier);
  TEdReplDlg* dialog = form->ReplaceDialog();
  ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isAncestorOf(QApplication::focusWidget()); }, kPatience));
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("LED"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("LAMP"));
  dialog->ReplaceAllButtonClick();
  EXPECT_EQ(form->Editor()->text(), QStringLiteral("HIGH LAMP\r\nLOW LAMP\r\n"));
  dialog->reject();
}

// A key pressed with Alt that no button of the dialog takes types nothing
// into the fields of Find and Replace (editable lists of earlier texts).
TEST_F(EditorUnderWindowManager, AKeyWithAltTypesNothingIntoTheSearchFields) {
  const char* const unused[] = {"alt+a", "alt+i", "alt+j", "alt+k", "alt+l",  "alt+m",      "alt+n",
                                "alt+q", "alt+u", "alt+y", "alt+z", "alt+1", "alt+shift+q"};
  struct Case {
    const char* name;
    Qt::Key key;
    std::function<QComboBox*()> field;
  };
  const Case cases[] = {
      {"Find: the text to find", Qt::Key_F, [this] { return form->FindDialog()->FindHistoryBox(); }},
      {"Replace: the text to find", Qt::Key_R, [this] { return form->ReplaceDialog()->FindHistoryBox(); }},
      {"Replace: the replacement", Qt::Key_R, [this] { return form->ReplaceDialog()->ReplHistoryBox(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kPatience));
    QTest::keyClick(form->Editor(), c.key, Qt::ControlModifier);
    QComboBox* field = c.field();
    QWidget* dialog = field->window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ActiveWindow() == dialog->winId(); }, kPatience));
    field->setFocus();
    field->setEditText(QString());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QApplication::focusWidget() == field || field->isAncestorOf(QApplication::focusWidget()); },
        kPatience));
    for (const char* key : unused) ASSERT_TRUE(TypeKeys(key)) << key;
    ASSERT_TRUE(TypeKeys("x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->currentText().contains('x'); }, kPatience))
        << "the keys did not reach the field";
    EXPECT_EQ(field->currentText(), QStringLiteral("x"));
    static_cast<QDialog*>(dialog)->reject();
  }
}

TEST_F(EditorUnderWindowManager, SearchAgainNotFoundOpensAboveTheSearchDialog) {
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "Replace dialog open" : "Find dialog open");
    TEdFindDlg* dialog = replace ? static_cast<TEdFindDlg*>(form->ReplaceDialog()) : form->FindDialog();
    if (replace) form->Replace1Click();
    else form->Find1Click();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, kPatience));
    form->History()->SetFindText(QStringLiteral("no such text"));
    form->History()->SetFindOptions(kSearchAlways);
    ExpectBoxAbove(dialog, [&] { form->Searchagain1Click(); }, "F3: not found");
    dialog->reject();
  }
}

// A failed build leaves the compiler's window open with its outcome; Return
// (the focused Cancel button) or Escape closes it, and the editor then shows
// the errors. The assembler's failure runs the assembler with its window.
TEST_F(EditorUnderWindowManager, FailedBuildsWindowClosesWithReturnOrEscape) {
  struct Case {
    const char* key;
    QStringList source;
    QString outcome;  // the report's first line
    QString error;    // in a line of the report window
  };
  const Case cases[] = {
      {"Return", {"DEVICE 1QB02", "DIM A AS BYTE", "A = B + 3", "END"}, "ERROR", "Variable ' B ' not defined"},
      {"Escape", {"DEVICE 1QB02", "@ BOGUS_OPCODE 1", "END"}, "ASSEMBLER ERRORS", "Error["},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    bool closed = false;
    const QStringList report = BuildFromTheEditor(c.source, [&](WId compiler) {
      EXPECT_TRUE(QTest::qWaitFor(
          [&] {
            NoteAssemblerWindow();
            return ReportOutcome() == c.outcome;
          },
          kPatience))
          << "the build did not end as expected: " << ReportOutcome().toStdString();
      closed = ClosesWithKey(compiler, c.key);
    });
    EXPECT_TRUE(closed) << "the failed build's window stayed open after " << c.key;
    EXPECT_TRUE(report.join('\n').contains(c.error)) << report.join('\n').toStdString();
    if (c.outcome == "ASSEMBLER ERRORS") {
      EXPECT_TRUE(assembler_window_seen_) << "the assembler showed no window";
    }
  }
}

// Cancel (Escape) is still seen while a long build runs, though the window
// handles its events at a screen's pace rather than once per line: the build
// stops, writes no assembler source and reports the cancel.
TEST_F(EditorUnderWindowManager, CancelIsSeenDuringALongBuild) {
  // A compilation of some seconds, so that the window, which comes up a
  // little into the build, is there well before its end even on a busy
  // machine (a source holds at most 100,000 lines: four statements a line).
  QStringList source = {"DEVICE 1QD04", "DIM A AS BYTE"};
  for (int i = 0; i < 90000; ++i) source.append(QStringLiteral("A = A + 1 : A = A + 1 : A = A + 1 : A = A + 1"));
  source.append(QStringLiteral("END"));
  bool closed = false;
  const QStringList report =
      BuildFromTheEditor(source, [&](WId compiler) { closed = ClosesWithKey(compiler, "Escape"); });
  EXPECT_TRUE(closed) << "Escape did not end the build";
  EXPECT_EQ(report, QStringList{QStringLiteral("\tCompilation Cancelled!")});
  EXPECT_FALSE(QFileInfo::exists(kit.File(QStringLiteral("prog.ASM"))));
}

// A file handed over by a later start while a build runs waits until the
// build has ended: the compiler's window with its failed outcome stays in
// front of the editor, with the keyboard, until the user closes it; then the
// editor comes forward with the file.
TEST_F(EditorUnderWindowManager, AHandOverDuringAFailedBuildLeavesItsWindowInFront) {
  const QString other = kit.Write(QStringLiteral("other.bas"), {"END"});
  bool inFront = false, closed = false;
  QStringList tabsMeanwhile;
  BuildFromTheEditor(
      {"DEVICE 1QB02", "DIM A AS BYTE", "A = B + 3", "END"},
      [&](WId compiler) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return ReportOutcome() == QStringLiteral("ERROR"); }, kPatience));
        EXPECT_TRUE(QTest::qWaitFor([&] { return ActiveWindow() == compiler; }, kPatience));
        builder_->HandOver(other);
        QTest::qWait(1500);
        inFront = StackedAbove(compiler, builder_->winId()) && ActiveWindow() == compiler;
        for (int i = 0; i < builder_->TabCount(); ++i) tabsMeanwhile.append(builder_->Tabs()->tabText(i));
        closed = ClosesWithKey(compiler, "Return");
      },
      [&](TEditorMainForm& editor) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return editor.CurrentFile() && editor.CurrentFile()->fileName == other; },
                                    kPatience))
            << "the file handed over was not opened after the build";
      });
  EXPECT_TRUE(inFront) << "the editor came in front of the build's window";
  EXPECT_EQ(tabsMeanwhile, QStringList{QStringLiteral("prog.bas")});
  EXPECT_TRUE(closed);
}

}  // namespace
