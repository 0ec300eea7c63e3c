// The kit's own windows under the X server, with the programs started as the
// editor starts them: the compiler's window goes by itself after a clean
// "-q" build, the assembler's progress window has its result on the screen
// before its Quiet wait ends the program, and a message box of a run shows
// and waits for the user.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "x_keyboard.h"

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
  QTemporaryDir dir;
};

// A program started with the windows shown, as the editor starts it.
void StartShown(QProcess& process, const std::string& program, const QStringList& args) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove(QStringLiteral("TWV_HEADLESS"));
  env.remove(QStringLiteral("QT_QPA_PLATFORM"));
  process.setProcessEnvironment(env);
  process.start(QString::fromStdString(program), args);
}

// The X server as a test sees it: managed windows by title and their pixels.
class Screen {
 public:
  Screen() : display_(XOpenDisplay(nullptr)) {}
  ~Screen() {
    if (display_ != nullptr) XCloseDisplay(display_);
  }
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
  bool ShowsTextIn(Window id, unsigned long rgb) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, id, &attributes) == 0 || attributes.map_state != IsViewable) return false;
    XImage* image =
        XGetImage(display_, id, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
    if (image == nullptr) return false;
    bool found = false;
    for (int y = 0; y < attributes.height && !found; ++y) {
      int count = 0;
      for (int x = 0; x < attributes.width; ++x) count += (XGetPixel(image, x, y) & 0xFFFFFF) == rgb;
      found = count > 0 && count < attributes.width / 3;
    }
    XDestroyImage(image);
    return found;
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

constexpr unsigned long kLime = 0x00FF00;

class KitWindows : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(screen.Open()); }
  // Starts a program of the kit in the kit's folder with the windows shown.
  void Start(QProcess& process, const std::string& program, const QStringList& args) {
    process.setWorkingDirectory(kit.dir.path());
    StartShown(process, kit.Path(program), args);
    ASSERT_TRUE(process.waitForStarted(kPatience));
  }
  KitCopy kit;
  Screen screen;
};

// With "/q" the progress window shows "Assembly Successful." (in lime) and
// only then waits its half second: the result is on the screen before the
// program ends, not painted into a window that is not shown yet.
TEST_F(KitWindows, QuietAssemblyShowsItsResultBeforeItEnds) {
  kit.Write("PROG.ASM", "\tLIST P=1QJ09\r\n\tmovlw 1\r\n\tEND\r\n");
  QProcess assembler;
  Start(assembler, "INC/VORNEWIN", {"/q", QString::fromStdString(kit.Path("PROG.ASM"))});
  bool window_seen = false, result_seen = false;
  // Looks at the screen until the program has ended.
  while (!assembler.waitForFinished(10)) {
    if (const Window id = screen.Titled("VORNE")) {
      window_seen = true;
      result_seen = result_seen || screen.ShowsTextIn(id, kLime);
    }
  }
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
// own window by itself once the build has ended.
TEST_F(KitWindows, CleanQuietBuildClosesByItself) {
  kit.Write("prog.bas", "DEVICE 1QB02\r\nDIM A AS BYTE\r\nA = 3\r\nEND\r\n");
  QProcess compiler;
  Start(compiler, "TW_Vane", {"prog.bas", "-q"});
  bool compiler_seen = false, assembler_seen = false;
  while (!compiler.waitForFinished(10)) {
    compiler_seen = compiler_seen || screen.Titled("TARNWICK VANE") != 0;
    assembler_seen = assembler_seen || screen.Titled("VORNE") != 0;
    if (compiler_seen && assembler_seen) break;
  }
  EXPECT_TRUE(compiler.waitForFinished(kPatience)) << "the window stayed open after a clean build";
  EXPECT_EQ(compiler.exitCode(), 0);
  EXPECT_TRUE(compiler_seen) << "the compiler showed no window";
  EXPECT_TRUE(assembler_seen) << "the assembler showed no window";
  EXPECT_TRUE(fs::exists(kit.Path("prog.HEX")));
}

}  // namespace
