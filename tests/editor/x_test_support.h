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

// Window ids as the window manager lists them in a root-window property.
inline QList<WId> RootWindowList(const char* property) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {"-root", QString::fromLatin1(property)});
  xprop.waitForFinished(5000);
  const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
  QList<WId> ids;
  const int hash = out.indexOf('#');
  if (hash < 0) return ids;
  for (const QString& part : out.mid(hash + 1).split(',')) {
    bool ok = false;
    const WId id = part.trimmed().toULongLong(&ok, 16);
    if (ok) ids.append(id);
  }
  return ids;
}

inline WId ActiveWindow() { return RootWindowList("_NET_ACTIVE_WINDOW").value(0); }

// A property of a window as xprop prints it ("" when it has none).
inline QString WindowProperty(WId id, const char* property) {
  QProcess xprop;
  xprop.start(QStringLiteral("xprop"), {"-id", QString::number(id), QString::fromLatin1(property)});
  xprop.waitForFinished(5000);
  return QString::fromLatin1(xprop.readAllStandardOutput()).trimmed();
}

// The managed window titled `title`, 0 when there is none.
inline WId WindowTitled(const QString& title) {
  for (WId id : RootWindowList("_NET_CLIENT_LIST")) {
    if (WindowProperty(id, "WM_NAME").endsWith('"' + title + '"')) return id;
  }
  return 0;
}

// Ends the program that owns a window the test could not close otherwise.
inline void KillOwner(WId id) {
  const QString pid = WindowProperty(id, "_NET_WM_PID").section('=', 1).trimmed();
  if (pid.toInt() > 0) ::kill(pid.toInt(), SIGKILL);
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
