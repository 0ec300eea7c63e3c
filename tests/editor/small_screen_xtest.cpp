// The editor on a 1024 x 768 screen, used with the keyboard and the mouse
// through the X server as a new user uses it: the report after a failed
// build leaves the status bar and the scroll bar in sight, a key pressed with
// Alt types nothing, every open file has its tab on the screen, and a HEX
// file with a bad line is refused in red with its file and line.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Editor_NEW/download_form.h"
#include "editor_test_support.h"
#include "main_form.h"
#include "open_files_tab.h"
#include "output_windows.h"
#include "settings_file.h"
#include "x_keyboard.h"
#include "x_test_support.h"

// After Qt's headers: Xlib's macros (Bool, Status) would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

const QSize kSmallScreen(1024, 768);

// Where a window lies on the screen as the X server has it, frame and all
// (the window manager's frame as it announces it).
QRect FrameOnScreen(WId id) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return {};
  XWindowAttributes attributes{};
  int x = 0, y = 0;
  Window child = 0;
  QRect frame;
  if (XGetWindowAttributes(display, id, &attributes) != 0 && attributes.map_state == IsViewable &&
      XTranslateCoordinates(display, id, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0) {
    frame = QRect(x, y, attributes.width, attributes.height);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, id, XInternAtom(display, "_NET_FRAME_EXTENTS", False), 0, 4, False,
                           XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
        data != nullptr && count == 4) {
      const auto* e = reinterpret_cast<const long*>(data);  // left, right, top, bottom
      frame = frame.marginsAdded(QMargins(int(e[0]), int(e[2]), int(e[1]), int(e[3])));
    }
    if (data != nullptr) XFree(data);
  }
  XCloseDisplay(display);
  return frame;
}

// Whether the window lies on the screen, frame and all, once the window
// manager has placed and framed it (which may take a while on a busy
// machine).
bool OnTheScreen(const QRect& screen, WId id) {
  return QTest::qWaitFor(
      [&] {
        const QRect frame = FrameOnScreen(id);
        return !frame.isEmpty() && screen.contains(frame);
      },
      kWindowPatience);
}

// Whether the X server sends the keyboard to the window now: the window
// manager gives it the focus a moment after the program sees it active.
bool HasKeyboard(const QWidget* window) {
  return QTest::qWaitFor(
      [&] {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) return false;
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        XCloseDisplay(display);
        return focus == window->winId();
      },
      kWindowPatience);
}

// Where a widget lies on the screen.
QRect OnScreen(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

class SmallScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::primaryScreen()->size(), kSmallScreen) << "the tests need a 1024 x 768 screen";
  }
  void TearDown() override {
    if (!form) return;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w != form.get() && w->isVisible()) w->hide();
    }
    form->Editor()->setModified(false);
    form->Editor()->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
    form->FormClose();
    form.reset();
  }

  // The editor as the program starts it, with the real message boxes, on
  // the file, in front with the keyboard.
  void Start(const QString& file) {
    form = std::make_unique<TEditorMainForm>(kit.paths);
    form->SetCommandLineFile(file);
    form->show();
    form->FormShow();
    form->FormActivate();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), kWindowPatience));
    ASSERT_TRUE(HasKeyboard(form.get()));
  }

  // The editor on a source whose build fails (the report opens at once),
  // the build started once `before` has been done.
  void StartFailingBuild(const std::function<void()>& before = nullptr) {
    Start(kit.Write(QStringLiteral("prog.bas"),
                    {"DEVICE 1QB02", "FOO BAR", "'TWE ERROR",
                     "'TWE Error at Line [2]\tIn file [prog.bas]\t*** Variable ' FOO ' not defined! ***"}));
    if (before) before();
    form->CompileButtonClick();
  }

  // What the user reads while mending the error lies on the screen, inside
  // the editor's window, clear of the docked report: the caret's line and
  // column, "Modified", the device, code and RAM fields, and the horizontal
  // scroll bar; and the editor keeps room for text.
  void ExpectInSightBesideTheReport() {
    const QRect screen(QPoint(0, 0), kSmallScreen);
    const QRect main = FrameOnScreen(form->winId()), docked = FrameOnScreen(form->ReportWindow()->winId());
    const QRect status = OnScreen(form->statusBar());
    EXPECT_TRUE(main.contains(status) && screen.contains(status) && !status.intersects(docked))
        << "status bar at " << status.x() << "," << status.y() << ", report from " << docked.y() << ", the window at "
        << main.x() << "," << main.y() << " to " << main.right() << "," << main.bottom();
    EXPECT_EQ(form->StatusPanel(0), QStringLiteral("     1:   1"));
    const QScrollBar* across = nullptr;
    for (const QScrollBar* bar : form->Editor()->findChildren<QScrollBar*>()) {
      if (bar->orientation() == Qt::Horizontal) across = bar;
    }
    ASSERT_NE(across, nullptr);
    ASSERT_TRUE(across->isVisible());
    EXPECT_FALSE(OnScreen(across).intersects(docked)) << "the report covers the horizontal scroll bar";
    EXPECT_TRUE(screen.contains(OnScreen(across)));
    EXPECT_GE(form->Editor()->height(), 10 * QFontMetrics(form->Editor()->font()).height());
  }

  // Types the keys through the X server into the window in front, then a
  // plain "x" whose arrival shows that the keys before it have been handled.
  void TypeThenX(QsciScintilla* into, const std::vector<const char*>& keys) {
    for (const char* k : keys) ASSERT_TRUE(TypeKeys(k)) << k;
    ASSERT_TRUE(TypeKeys("x"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return into->text().contains('x'); }, kWindowPatience))
        << "the keys did not reach the text";
  }

  TestKit kit;
  std::unique_ptr<TEditorMainForm> form;
};

TEST_F(SmallScreen, TheReportLeavesTheStatusBarAndScrollBarInSight) {
  struct Case {
    const char* name;
    int reportHeight;  // the height the settings keep for the report
  };
  const Case cases[] = {
      {"the report as it starts", 0},
      {"a report taller than the room beside the editor", 400},
  };
  const QRect screen(QPoint(0, 0), kSmallScreen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SettingsFile(kit.paths.settingsPath).WriteInteger("REPORT_FORM", "TOP", c.reportHeight);
    StartFailingBuild();
    TReport* report = form->ReportWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(report, kWindowPatience));
    const auto apart = [&] {
      const QRect main = FrameOnScreen(form->winId()), docked = FrameOnScreen(report->winId());
      return !main.isEmpty() && !docked.isEmpty() && !main.intersects(docked) && screen.contains(main) &&
             screen.contains(docked);
    };
    EXPECT_TRUE(QTest::qWaitFor(apart, kWindowPatience)) << "the report and the editor overlap";
    const QRect docked = FrameOnScreen(report->winId());
    // The report lies along the foot of the screen, as wide as it.
    EXPECT_EQ(docked.bottom(), screen.bottom());
    EXPECT_EQ(docked.width(), screen.width());
    EXPECT_GE(report->height(), report->MinimumDockedHeight());
    EXPECT_TRUE(report->ReportMemo()->toPlainText().contains(QStringLiteral("not defined")));
    ExpectInSightBesideTheReport();
    TearDown();
  }
}

// An editor that fills the screen (maximised) before the build, or while the
// report shows, keeps its state, and what it shows ends above the report; one
// restored while the report shows moves clear of it again.
TEST_F(SmallScreen, AMaximisedEditorKeepsItsStatusBarInSightOfTheReport) {
  struct Case {
    const char* name;
    bool maximisedBefore;
    std::function<void(TEditorMainForm&)> whileShown;  // done while the report shows
    bool maximisedAfter;
  };
  const Case cases[] = {
      {"maximised before the build", true, nullptr, true},
      {"maximised while the report shows", false, [](TEditorMainForm& f) { f.showMaximized(); }, true},
      {"restored while the report shows", true, [](TEditorMainForm& f) { f.showNormal(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartFailingBuild([&] {
      if (!c.maximisedBefore) return;
      form->showMaximized();
      EXPECT_TRUE(QTest::qWaitFor([&] { return FrameOnScreen(form->winId()).height() > 700; }, kWindowPatience));
    });
    TReport* report = form->ReportWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(report, kWindowPatience));
    if (c.whileShown) c.whileShown(*form);
    // The window manager places a window that changes its state in steps:
    // what counts is where it comes to rest.
    QElapsedTimer atRest;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          const QRect docked = FrameOnScreen(report->winId()), status = OnScreen(form->statusBar());
          if (form->isMaximized() != c.maximisedAfter || docked.isEmpty() || status.intersects(docked) ||
              !FrameOnScreen(form->winId()).contains(status)) {
            atRest.invalidate();
          } else if (!atRest.isValid()) {
            atRest.start();
          }
          return atRest.isValid() && atRest.elapsed() > 500;
        },
        kWindowPatience))
        << "the report covers the status bar";
    EXPECT_EQ(form->isMaximized(), c.maximisedAfter);
    ExpectInSightBesideTheReport();
    TearDown();
  }
}

TEST_F(SmallScreen, AKeyWithAltTypesNothing) {
  const QStringList source = {"DEVICE 1QB02", "HIGH PORTB.0"};
  const QString path = kit.Write(QStringLiteral("prog.bas"), source);
  const QString text = source.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
  // Letters no menu uses (File, Edit, Search, Options, View, Help and Alt+G
  // for "Goto line number" are taken), digits and punctuation.
  const std::vector<const char*> unused = {"alt+a", "alt+b", "alt+c", "alt+d", "alt+i", "alt+j", "alt+k",
                                           "alt+l", "alt+m", "alt+n", "alt+p", "alt+q", "alt+r", "alt+t",
                                           "alt+u", "alt+w", "alt+x", "alt+y", "alt+z", "alt+1",
                                           "alt+semicolon", "alt+shift+q"};
  Start(path);

  struct Case {
    const char* name;
    std::function<QsciScintilla*()> prepare;  // the text the keys go to, with the caret at its end
    QString before;                           // the text before the keys
  };
  const Case cases[] = {
      {"the source",
       [&] {
         form->Editor()->setFocus();
         form->Editor()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
         return form->Editor();
       },
       text},
      // The user answers "already open, reload?" with Alt+Y and presses it
      // once more before the question has gone from sight.
      {"the source just after a question closed",
       [&] {
         // The source unchanged since it was loaded, so that the reload
         // asks nothing more.
         form->Editor()->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
         form->Editor()->setModified(false);
         bool answered = false;
         QTimer::singleShot(0, [&] {
           QWidget* box = nullptr;
           (void)QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); },
                                 kWindowPatience);
           if (box && HasKeyboard(box)) answered = TypeKeys("alt+y");
           if (box && box->isVisible() && !QTest::qWaitFor([&] { return !box->isVisible(); }, kWindowPatience))
             static_cast<QMessageBox*>(box)->reject();
         });
         form->OpenFile(path);
         EXPECT_TRUE(answered) << "no question to answer";
         form->activateWindow();
         EXPECT_TRUE(HasKeyboard(form.get()));
         form->Editor()->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
         return form->Editor();
       },
       text},
      {"the assembler listing",
       [&] {
         kit.Write(QStringLiteral("prog.ASM"), {"\tORG 0", "\tEND"});
         form->ASMButtonClick();
         QWidget* window = form->AsmWindow();
         window->activateWindow();
         EXPECT_TRUE(HasKeyboard(window));
         QsciScintilla* listing = form->AsmWindow()->ASMText();
         listing->setFocus();
         listing->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
         return listing;
       },
       QStringLiteral("\tORG 0\r\n\tEND\r\n")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QsciScintilla* into = c.prepare();
    ASSERT_EQ(into->text(), c.before);
    TypeThenX(into, unused);
    EXPECT_EQ(into->text(), c.before + QStringLiteral("x"));
  }
  // The keys of the menus still work: Alt+F opens the File menu.
  form->activateWindow();
  ASSERT_TRUE(HasKeyboard(form.get()));
  ASSERT_TRUE(TypeKeys("alt+f"));
  EXPECT_TRUE(QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, kWindowPatience));
  if (QWidget* menu = QApplication::activePopupWidget()) menu->close();
}

TEST_F(SmallScreen, EveryOpenFileHasItsTab) {
  struct Case {
    int files;
    bool severalRows;
  };
  const Case cases[] = {{1, false}, {21, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files");
    QStringList paths;
    for (int i = 1; i <= c.files; ++i)
      paths << kit.Write(QStringLiteral("program_%1.bas").arg(i, 2, 10, QLatin1Char('0')), {"' file " + QString::number(i)});
    Start(paths.first());
    for (const QString& p : paths.mid(1)) form->OpenFile(p);
    TOpenFilesTab* tabs = form->Tabs();
    ASSERT_EQ(tabs->count(), c.files);
    ASSERT_TRUE(QTest::qWaitFor([&] { return tabs->height() == tabs->heightForWidth(tabs->width()); },
                                kWindowPatience));
    EXPECT_EQ(tabs->rowCount() > 1, c.severalRows) << tabs->rowCount() << " rows";
    // Every tab lies whole inside the tab bar, beside no other, with all of
    // its caption.
    for (int i = 0; i < c.files; ++i) {
      const QRect r = tabs->tabRect(i);
      EXPECT_TRUE(tabs->rect().contains(r)) << tabs->tabText(i).toStdString();
      EXPECT_GT(r.width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(i)))
          << tabs->tabText(i).toStdString();
      for (int j = 0; j < i; ++j) EXPECT_FALSE(r.intersects(tabs->tabRect(j))) << i << " and " << j;
    }
    // The tabs, and the window they are in, lie on the screen.
    const QRect screen(QPoint(0, 0), kSmallScreen);
    EXPECT_TRUE(OnTheScreen(screen, form->winId()));
    EXPECT_TRUE(screen.contains(OnScreen(tabs)));
    EXPECT_GE(form->Editor()->height(), 10 * QFontMetrics(form->Editor()->font()).height());
    // A click on a tab brings its file to the front: the first tab, then
    // the last one.
    const int target = c.files - 1;
    const QPoint centre = tabs->mapToGlobal(tabs->tabRect(0).center());
    ASSERT_TRUE(ClickAt(centre.x(), centre.y()));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tabs->currentIndex() == 0; }, kWindowPatience));
    EXPECT_EQ(form->CurrentFile()->fileName, paths.first());
    if (target > 0) {
      const QPoint last = tabs->mapToGlobal(tabs->tabRect(target).center());
      ASSERT_TRUE(ClickAt(last.x(), last.y()));
      EXPECT_TRUE(QTest::qWaitFor([&] { return tabs->currentIndex() == target; }, kWindowPatience));
      EXPECT_EQ(form->CurrentFile()->fileName, paths.last());
    }
    TearDown();
  }
}

// A line that opens every transfer and records what is written.
class RecordingLine {
 public:
  twv::download::LinkOpener Opener() {
    return [this](const std::string& port, std::string& error) -> std::unique_ptr<twv::download::SerialLink> {
      opened.push_back(port);
      error = "no port";
      return nullptr;
    };
  }
  std::vector<std::string> opened;
};

TEST_F(SmallScreen, ABadHexLineIsReportedInRedAndNothingIsWritten) {
  struct Case {
    const char* name;
    QStringList hex;
    QString where;  // the file and the line named
  };
  const Case cases[] = {
      {"a character that is no digit",
       {":04001000831603133D", ":0400200001020304XX", ":00000001FF"},
       QStringLiteral("at line 2 of PROG.HEX: character that is not a hexadecimal digit")},
      {"a wrong checksum", {":04001000831603133D", ":020000040000FA", ":04001000831603133E", ":00000001FF"},
       QStringLiteral("at line 3 of PROG.HEX: checksum error")},
  };
  SettingsFile(kit.paths.settingsPath).WriteString("DOWNLOAD", "CLOSE", QStringLiteral("1"));
  const QRect screen(QPoint(0, 0), kSmallScreen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString hex = kit.Write(QStringLiteral("PROG.HEX"), c.hex);
    RecordingLine line;
    twv::download::TDownloadForm window(nullptr, kit.paths.settingsPath, line.Opener());
    window.SetHexFileName(hex);
    const bool shown = WhileModal<QDialog>(
        [&] { window.exec(); },
        [&](QDialog* shownDialog) {
          auto* w = dynamic_cast<twv::download::TDownloadForm*>(shownDialog);
          ASSERT_EQ(w, &window);
          ASSERT_TRUE(QTest::qWaitFor([&] { return w->InfoText().startsWith(QStringLiteral("Write Failed.")); },
                                      kWindowPatience))
              << w->InfoText().toStdString();
          EXPECT_EQ(w->InfoText(), QStringLiteral("Write Failed. Hex file ERROR ") + c.where + '.');
          // The whole message is in sight, on the screen.
          const QLineEdit* info = w->findChild<QLineEdit*>();
          EXPECT_GE(info->width(), info->fontMetrics().horizontalAdvance(info->text()));
          EXPECT_TRUE(OnTheScreen(screen, w->winId()));
          // The gauge is red, though not a byte was written.
          EXPECT_EQ(w->Colour(), twv::download::GaugeColour::kRed);
          const QImage gauge = w->findChild<QProgressBar*>()->grab().toImage();
          const QColor ground(GroundOf(gauge));
          EXPECT_TRUE(ground.red() > 200 && ground.green() < 190 && ground.blue() < 190)
              << ground.name().toStdString();
          // A failure keeps the window open with Close on Completion on.
          QTest::qWait(200);
          EXPECT_TRUE(w->isVisible());
        });
    EXPECT_TRUE(shown);
    EXPECT_TRUE(line.opened.empty()) << "the port was opened for a bad file";
  }
}

}  // namespace
