#pragma once
// What the window tests share: the windows as the window manager lists and
// stacks them, waiting in a modal window, and reading how well something
// drawn stands out from its ground.
#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <typeinfo>

#include "platform/readable_colour.h"

// Xlib after Qt's headers, whose names some of its macros (None, Bool ...)
// would otherwise replace.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

// The window tests' own connection to the X server. A poll of the window
// manager's lists must be quick: a window shown for half a second (the
// assembler's, with its result) is missed by a poll that starts a process
// per window on a busy machine. A window may go between two requests, so
// errors are answered by a failed request, not by the end of the program.
inline Display* TestDisplay() {
  static Display* const display = [] {
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    return XOpenDisplay(nullptr);
  }();
  return display;
}

// The bytes of a window's property (its items of 8, 16 or 32 bits, the
// last as longs, as Xlib gives them), empty when it has none.
inline QByteArray WindowPropertyBytes(unsigned long window, const char* property, int* format = nullptr) {
  Display* display = TestDisplay();
  QByteArray bytes;
  if (display == nullptr) return bytes;
  Atom type = 0;
  int item_format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, window, XInternAtom(display, property, False), 0, 65536, False, AnyPropertyType,
                         &type, &item_format, &items, &after, &data) == Success &&
      data != nullptr) {
    const int size = item_format == 32 ? int(sizeof(long)) : item_format / 8;
    bytes = QByteArray(reinterpret_cast<const char*>(data), int(items) * size);
    XFree(data);
  }
  if (format) *format = item_format;
  return bytes;
}

// Window ids as the window manager lists them in a root-window property.
inline QList<WId> RootWindowList(const char* property) {
  QList<WId> ids;
  Display* display = TestDisplay();
  if (display == nullptr) return ids;
  int format = 0;
  const QByteArray bytes = WindowPropertyBytes(DefaultRootWindow(display), property, &format);
  if (format != 32) return ids;
  const auto* items = reinterpret_cast<const unsigned long*>(bytes.constData());
  for (qsizetype i = 0; i < bytes.size() / qsizetype(sizeof(long)); ++i) ids.append(WId(items[i]));
  return ids;
}

inline WId ActiveWindow() { return RootWindowList("_NET_ACTIVE_WINDOW").value(0); }

// The managed window titled `title`, 0 when there is none.
inline WId WindowTitled(const QString& title) {
  for (WId id : RootWindowList("_NET_CLIENT_LIST")) {
    if (QString::fromUtf8(WindowPropertyBytes(id, "WM_NAME")) == title) return id;
  }
  return 0;
}

// Ends the program that owns a window the test could not close otherwise.
inline void KillOwner(WId id) {
  int format = 0;
  const QByteArray pid = WindowPropertyBytes(id, "_NET_WM_PID", &format);
  if (format == 32 && pid.size() >= qsizetype(sizeof(long))) {
    const long value = *reinterpret_cast<const long*>(pid.constData());
    if (value > 0) ::kill(pid_t(value), SIGKILL);
  }
}

// True when upper lies above lower in the window manager's stacking order.
inline bool StackedAbove(WId upper, WId lower) {
  const QList<WId> bottomToTop = RootWindowList("_NET_CLIENT_LIST_STACKING");
  const qsizetype u = bottomToTop.indexOf(upper), l = bottomToTop.indexOf(lower);
  return u >= 0 && l >= 0 && u > l;
}

inline constexpr int kWindowPatience = 10000;  // ms the window manager may take

// Runs `open`, which shows a modal window and waits in it; meanwhile hands
// the window to `look` once it is on the screen, then closes it unless `look`
// has (as a user would, by a key or a button). False when no such window
// showed.
template <typename Window>
bool WhileModal(const std::function<void()>& open, const std::function<void(Window*)>& look) {
  bool seen = false;
  QTimer::singleShot(0, [&] {
    Window* window = nullptr;
    (void)QTest::qWaitFor([&] { return (window = dynamic_cast<Window*>(QApplication::activeModalWidget())); },
                          kWindowPatience);
    if (!window) return;
    seen = QTest::qWaitForWindowExposed(window, kWindowPatience);
    if (seen) look(window);
    if (window->isVisible()) window->reject();
  });
  open();
  EXPECT_TRUE(seen) << typeid(Window).name() << " did not show";
  return seen;
}

// The ground of a picture: the colour that covers most of it.
inline QRgb GroundOf(const QImage& image) {
  QHash<QRgb, int> count;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) ++count[image.pixel(x, y)];
  }
  QRgb ground = 0;
  int most = -1;
  for (auto it = count.cbegin(); it != count.cend(); ++it) {
    if (it.value() > most) {
      ground = it.key();
      most = it.value();
    }
  }
  return ground;
}

// The most a pixel of the region stands out from the ground (1 to 21).
inline double StrongestContrast(const QImage& image, const QRect& region, QRgb ground) {
  double best = 1.0;
  const QRect r = region.intersected(image.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x)
      best = std::max(best, platform::ContrastRatio(QColor(image.pixel(x, y)), QColor(ground)));
  }
  return best;
}
