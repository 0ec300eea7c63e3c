#pragma once
// The ASCII table window (TASCII) and the about box (TAboutForm).
#include <QDialog>
#include <QString>
#include <QWidget>

// The table's text: one row per code 0..255 (character, decimal, hex,
// control name), then an empty row and six rows of one blank.
QString AsciiTableText();

class TASCII : public QWidget {
 public:
  explicit TASCII(QWidget* owner);
  void ShowTable();  // enables and shows without waiting
};

class TAboutForm : public QDialog {
 public:
  explicit TAboutForm(QWidget* owner);
};
