#pragma once
// What the window tests share: waiting in a modal window, and reading how
// well something drawn stands out from its ground.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <typeinfo>

#include "platform/readable_colour.h"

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
