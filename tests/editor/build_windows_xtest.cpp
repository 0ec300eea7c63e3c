// The kit's own windows under the X server, with the programs started as the
// editor starts them: the compiler's window goes by itself after a clean
// "-q" build, the assembler's progress window has its result on the screen
// before its Quiet wait ends the program, and a message box of a run shows
// and waits for the user.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <QHash>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/readable_colour.h"
#include "x_keyboard.h"
#include "x_test_support.h"

// After Qt's headers: Xlib's macros (Bool, Status) would break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

namespace fs = std::filesystem;

constexpr int kPatience = 30000;  // ms a build may take on a busy machine

// A copy of the built kit in a folder of its own, so that the programs'
// settings and outputs stay there.
class KitCopy {
 public:
  KitCopy() {
    fs::copy(KIT_DIR, dir.path().toStdString(), fs::copy_options::recursive);
  }
  std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(Path(name), std::ios::binary) << text;
  }
  // The compiler's assembler waits until ReleaseAssembler (at most a minute):
  // a stand-in in its place waits, then becomes the real assembler. A build so
  // held is still under way when the compiler's window comes up, however slow
  // the machine is to load it; a short build may otherwise have ended before,
  // and its window closes before it ever reaches the screen.
  void HoldAssembler() const {
    fs::rename(Path("INC/VORNEWIN"), Path("INC/VORNEWIN.held"));
    Write("INC/VORNEWIN", "#!/bin/sh\n"
                          "i=0\n"
                          "while [ ! -e '" + Path("release") + "' ] && [ $i -lt 6000 ]; do\n"
                          "  sleep 0.01; i=$((i+1))\n"
                          "done\n"
                          "exec '" + Path("INC/VORNEWIN.held") + "' \"$@\"\n");
    fs::permissions(Path("INC/VORNEWIN"), fs::perms::owner_all);
  }
  void ReleaseAssembler() const { Write("release", ""); }
  QTemporaryDir dir;
};

// Calls `look` until the program has ended, for at most kPatience ms, and
// answers whether it ended by itself (one that has not is ended here). The
// end counts however it was noticed: waitForFinished answers false for a
// program whose end is already known, as after an event loop has run.
bool LookUntilEnded(QProcess& process, const std::function<void()>& look) {
  const QDeadlineTimer deadline(kPatience);
  for (;;) {
    look();
    if (process.state() == QProcess::NotRunning) return true;
    if (deadline.hasExpired()) break;
    process.waitForFinished(10);
  }
  process.kill();
  process.waitForFinished(kPatience);
  return false;
}

// A program started with the windows shown, as the editor starts it (with
// the desktop's settings from configFolder when one is given).
void StartShown(QProcess& process, const std::string& program, const QStringList& args,
                const QString& configFolder = QString()) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("TWV_HEADLESS"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  if (!configFolder.isEmpty()) env.insert(QStringLiteral("XDG_CONFIG_HOME"), configFolder);
  process.setProcessEnvironment(env);
  process.start(QString::fromStdString(program), args);
}

// The X server as a test sees it: managed windows by title and their pixels.
// A window may go between two requests (the list and the name, the size and
// the pixels): the tests' own connection answers that with a failed request,
// where Xlib's default would end the test program.
class Screen {
 public:
  Screen() : display_(TestDisplay()) {}
  bool Open() const { return display_ != nullptr; }

  // The managed window titled `title`, 0 when there is none.
  Window Titled(const char* title) {
    for (Window id : ClientList()) {
      char* name = nullptr;
      const bool same = XFetchName(display_, id, &name) != 0 && name != nullptr && std::strcmp(name, title) == 0;
      if (name != nullptr) XFree(name);
      if (same) return id;
    }
    return 0;
  }

  // Whether the window, as it is on the screen now, has a line of text in
  // the colour: a row with a few pixels of it, not a solid band as a gauge.
  bool ShowsTextIn(Window id, QRgb rgb) {
    const QImage image = Grab(id);
    for (int y = 0; y < image.height(); ++y) {
      int count = 0;
      for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
      if (count > 0 && count < image.width() / 3) return true;
    }
    return false;
  }

  // The window as it is on the screen now (a null picture when it is not
  // shown).
  QImage Grab(Window id) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, id, &attributes) == 0 || attributes.map_state != IsViewable) return {};
    XImage* image = XGetImage(display_, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return {};
    QImage picture(attributes.width, attributes.height, QImage::Format_RGB32);
    for (int y = 0; y < attributes.height; ++y) {
      for (int x = 0; x < attributes.width; ++x) picture.setPixel(x, y, 0xFF000000 | (XGetPixel(image, x, y) & 0xFFFFFF));
    }
    XDestroyImage(image);
    return picture;
  }

 private:
  std::vector<Window> ClientList() {
    std::vector<Window> ids;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const Atom list = XInternAtom(display_, "_NET_CLIENT_LIST", False);
    if (XGetWindowProperty(display_, DefaultRootWindow(display_), list, 0, 1024, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
      const auto* windows = reinterpret_cast<const Window*>(data);
      ids.assign(windows, windows + count);
      XFree(data);
    }
    return ids;
  }

  Display* display_;
};

// The outcome's colour as the kit's windows show it on the ground of the
// desktop's theme (lime reads on a dark ground; a light one takes a darker
// green).
QRgb ReadableLime() {
  return platform::ReadableOn(QColor(0x00, 0xFF, 0x00), QApplication::palette().color(QPalette::Active, QPalette::Window))
      .rgb();
}

class KitWindows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screen.Open()); }
  // Starts a program of the kit in the kit's folder with the windows shown.
  void Start(QProcess& process, const std::string& program, const QStringList& args,
             const QString& configFolder = QString()) {
    process.setWorkingDirectory(kit.dir.path());
    StartShown(process, kit.Path(program), args, configFolder);
    ASSERT_TRUE(process.waitForStarted(kPatience));
  }
  KitCopy kit;
  Screen screen;
};

// With "/q" the progress window shows "Assembly Successful." (in green) and
// only then waits its half second: the result is on the screen before the
// program ends, not painted into a window that is not shown yet.
TEST_F(KitWindows, QuietAssemblyShowsItsResultBeforeItEnds) {
  kit.Write("PROG.ASM", "\tLIST P=1QJ09\r\n\tmovlw 1\r\n\tEND\r\n");
  QProcess assembler;
  Start(assembler, "INC/VORNEWIN", {"/q", QString::fromStdString(kit.Path("PROG.ASM"))});
  bool window_seen = false, result_seen = false;
  // Looks at the screen until the program has ended.
  const bool ended = LookUntilEnded(assembler, [&] {
    if (const Window id = screen.Titled("VORNE")) {
      window_seen = true;
      result_seen = result_seen || screen.ShowsTextIn(id, ReadableLime());
    }
  });
  ASSERT_TRUE(ended) << "the assembler did not end by itself";
  EXPECT_EQ(assembler.exitCode(), 0) << assembler.readAllStandardError().toStdString();
  EXPECT_TRUE(fs::exists(kit.Path("PROG.HEX")));
  EXPECT_TRUE(window_seen) << "the progress window did not show";
  EXPECT_TRUE(result_seen) << "the result was never on the screen";
}

// A message box that the run asks for while it goes on beside the window
// comes up on the window's thread and holds the run until the user closes it.
TEST_F(KitWindows, QuietAssemblysMessageBoxWaitsForTheUser) {
  QProcess assembler;
  Start(assembler, "INC/VORNEWIN", {"/q", QString::fromStdString(kit.Path("MISSING.ASM"))});
  Window box = 0;
  EXPECT_TRUE(QTest::qWaitFor([&] { return (box = screen.Titled("VORNEWIN")) != 0; }, kPatience))
      << "no message box";
  EXPECT_NE(assembler.state(), QProcess::NotRunning) << "the run did not wait for the box";
  if (box != 0) {
    EXPECT_TRUE(SendKeyToWindow(box, "Return"));
  }
  if (!assembler.waitForFinished(kPatience)) assembler.kill();
  EXPECT_EQ(assembler.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(assembler.exitCode(), 1);
}

// A clean build with "-q" runs the assembler with its window and closes its
// own window by itself once the build has ended. The assembly waits until the
// compiler's window is on the screen, so that the window shows while the build
// runs and its going is the build's doing, not a window closed before it was
// ever shown.
TEST_F(KitWindows, CleanQuietBuildClosesByItself) {
  kit.Write("prog.bas", "DEVICE 1QB02\r\nDIM A AS BYTE\r\nA = 3\r\nEND\r\n");
  kit.HoldAssembler();
  QProcess compiler;
  Start(compiler, "TW_Vane", {"prog.bas", "-q"});
  const bool compiler_seen = QTest::qWaitFor([&] { return screen.Titled("TARNWICK VANE") != 0; }, kPatience);
  kit.ReleaseAssembler();
  // The assembler's window shows its result for half a second before it ends,
  // and the build ends after it.
  bool assembler_seen = false;
  const bool ended =
      LookUntilEnded(compiler, [&] { assembler_seen = assembler_seen || screen.Titled("VORNE") != 0; });
  EXPECT_TRUE(compiler_seen) << "the compiler showed no window while its build ran";
  EXPECT_TRUE(ended) << "the window stayed open after a clean build";
  EXPECT_EQ(compiler.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(compiler.exitCode(), 0);
  EXPECT_TRUE(assembler_seen) << "the assembler showed no window";
  EXPECT_TRUE(fs::exists(kit.Path("prog.HEX")));
}

// The bands of rows of a picture that hold something besides the ground
// (the colour that covers most of it): the lines of text and the controls,
// from the top.
struct Band {
  int top, bottom;
};

std::vector<Band> BandsOf(const QImage& image, QRgb ground) {
  std::vector<Band> bands;
  bool inside = false;
  for (int y = 0; y < image.height(); ++y) {
    bool marked = false;
    for (int x = 4; x < image.width() - 4 && !marked; ++x) marked = image.pixel(x, y) != ground;
    if (marked && !inside) bands.push_back({y, y});
    if (marked) bands.back().bottom = y;
    inside = marked;
  }
  return bands;
}

// The compiler's window on a light and on a dark desktop theme: the values
// (program, device, code and variables used) and the outcome read on the
// window's ground.
TEST_F(KitWindows, CompilerWindowReadsOnALightAndADarkTheme) {
  struct Theme {
    const char* name;
    const char* scheme;  // a colour scheme of the qt6ct platform theme, none for its own light one
  };
  const Theme themes[] = {{"dark", "/usr/share/qt6ct/colors/darker.conf"}, {"light", nullptr}};
  kit.Write("prog.bas", "DEVICE 1QB02\r\nDIM A AS BYTE\r\nA = 3\r\nEND\r\n");
  for (const Theme& theme : themes) {
    SCOPED_TRACE(theme.name);
    QTemporaryDir config;
    QDir(config.path()).mkpath(QStringLiteral("qt6ct"));
    if (theme.scheme) {
      ASSERT_TRUE(fs::exists(theme.scheme)) << "the qt6ct package is not installed";
      std::ofstream(config.filePath(QStringLiteral("qt6ct/qt6ct.conf")).toStdString())
          << "[Appearance]\ncustom_palette=true\ncolor_scheme_path=" << theme.scheme << "\n";
    }
    QProcess compiler;
    Start(compiler, "TW_Vane", {"prog.bas"}, config.path());
    Window window = 0;
    QImage shown;
    // Without "-q" the window stays open with the outcome of the build.
    const bool done = QTest::qWaitFor(
        [&] {
          if (window == 0) window = screen.Titled("TARNWICK VANE");
          if (window == 0) return false;
          shown = screen.Grab(window);
          const QRgb ground = shown.isNull() ? 0 : GroundOf(shown);
          return !shown.isNull() && BandsOf(shown, ground).size() >= 7 && fs::exists(kit.Path("prog.HEX"));
        },
        kPatience);
    QTest::qWait(300);  // the outcome painted
    if (window != 0) {
      shown = screen.Grab(window);
      EXPECT_TRUE(SendKeyToWindow(window, "Escape"));
    }
    if (!compiler.waitForFinished(kPatience)) compiler.kill();
    ASSERT_TRUE(done) << "the compiler's window did not show the build's outcome";
    const QRgb ground = GroundOf(shown);
    EXPECT_EQ(QColor(ground).lightness() < 128, theme.scheme != nullptr) << "the theme is not in use";
    // Four lines of a caption and its value, then the outcome across the
    // window; the values stand right of the middle.
    const std::vector<Band> bands = BandsOf(shown, ground);
    ASSERT_GE(bands.size(), 5u);
    const char* const lines[] = {"program name", "device", "code used", "variables used", "outcome"};
    for (int i = 0; i < 5; ++i) {
      const QRect right(shown.width() / 2, bands[i].top, shown.width() / 2, bands[i].bottom - bands[i].top + 1);
      EXPECT_GE(StrongestContrast(shown, right, ground), 4.5) << lines[i] << " does not stand out";
    }
  }
}

}  // namespace
