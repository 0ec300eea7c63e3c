#pragma once
// Text colours that stay readable on light and dark desktop themes alike. A
// window that writes in a colour of its own (a value in navy, an outcome in
// red) keeps the colour's hue but takes a shade that stands out from the
// ground it is drawn on. Header only: the programs' window libraries link the
// window system, the platform library does not.
#include <QColor>

#include <algorithm>
#include <cmath>

namespace platform {

// The relative luminance of a colour, 0 (black) to 1 (white).
inline double Luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The contrast ratio of two colours, 1 to 21, as readability guidelines
// measure it; 4.5 reads as body text, 3 as large or bold text.
inline double ContrastRatio(const QColor& a, const QColor& b) {
  double la = Luminance(a), lb = Luminance(b);
  if (la < lb) std::swap(la, lb);
  return (la + 0.05) / (lb + 0.05);
}

// The shade of `ink` (its hue and saturation kept) that reads on `ground`
// with at least the ratio given, by default one that reads at a glance:
// darker on a light ground, lighter on a dark one. A colour that already
// reads is returned as it is.
inline QColor ReadableOn(const QColor& ink, const QColor& ground, double ratio = 7.0) {
  if (ContrastRatio(ink, ground) >= ratio) return ink;
  const bool darken = Luminance(ground) > 0.18;  // the middle grey between black and white text
  const QColor hsl = ink.toHsl();
  const double hue = hsl.hslHueF(), saturation = hsl.hslSaturationF();
  double lightness = hsl.lightnessF();
  for (int step = 0; step < 100; ++step) {
    lightness = darken ? std::max(0.0, lightness - 0.01) : std::min(1.0, lightness + 0.01);
    const QColor shade = QColor::fromHslF(static_cast<float>(hue), static_cast<float>(saturation),
                                          static_cast<float>(lightness));
    if (ContrastRatio(shade, ground) >= ratio || lightness <= 0.0 || lightness >= 1.0) return shade.toRgb();
  }
  return darken ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace platform
