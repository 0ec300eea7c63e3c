/*
 * Builds two fixed palettes by value and installs neither: the theme tests pass them to
 * QApplication::setPalette and put a default palette back when done. They then measure the
 * editor's drawn colours against the installed palette, with the editing areas' paper expected to
 * equal Base exactly.
 */
#pragma once
// A light and a dark desktop theme, as a theme sets the application's palette.
#include <QColor>
#include <QPalette>

inline QPalette LightPalette() {
  QPalette p;
  // With no colour group given, setColor fills active, inactive and disabled alike, so disabled
  // text is black here too.
  p.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
  p.setColor(QPalette::WindowText, Qt::black);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Text, Qt::black);
  return p;
}

// Every role dark, as a dark theme has it: light text on dark ground, and
// disabled text grey.
inline QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  p.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
  p.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  p.setColor(QPalette::AlternateBase, QColor(0x2A, 0x2A, 0x2A));
  p.setColor(QPalette::Text, QColor(0xDC, 0xDC, 0xDC));
  p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
  p.setColor(QPalette::BrightText, QColor(0xFF, 0x60, 0x60));
  p.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
  p.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
  p.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
  p.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
  p.setColor(QPalette::Shadow, QColor(0x10, 0x10, 0x10));
  p.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
  p.setColor(QPalette::HighlightedText, Qt::white);
  p.setColor(QPalette::ToolTipBase, QColor(0x30, 0x30, 0x30));
  p.setColor(QPalette::ToolTipText, QColor(0xE0, 0xE0, 0xE0));
  p.setColor(QPalette::PlaceholderText, QColor(0x90, 0x90, 0x90));
  p.setColor(QPalette::Link, QColor(0x6C, 0xB4, 0xFF));
  // This must come after the calls above, which write all three groups: disabled Text drops from
  // 0xDC to 0x80, while active and inactive keep 0xDC.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
  return p;
}
