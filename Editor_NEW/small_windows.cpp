/*
 * Builds two small windows in code: a reference table of the 256 character codes and an about box.
 * The table's text is made once, in the TASCII constructor, and put into a read-only text field.
 * That window is created disabled and hidden; ShowTable enables and shows it, and its Cancel
 * button undoes both, so one object can be shown again and again.
 */
#include "small_windows.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "highlighters.h"

QString AsciiTableText() {
  // Indexed by code, 0 to 32: the last entry, "SP", is the space, so the table must keep 33 names.
  static const char* const kControlNames[] = {
      "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
      "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
      "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SP"};
  QStringList rows;
  for (int code = 0; code < 256; ++code) {
    int shown = code;
    if (code < 32) shown = 127;                  // control codes have no glyph of their own
    // Codes 142 to 144 show the character of 141 in the first column; their decimal and hex
    // columns still give the real code.
    if (code >= 142 && code <= 144) shown = 141;
    // Each column is padded to eight characters to sit under the heading set in TASCII. Code 65
    // gives "A", "65" and "41", starting at positions 0, 8 and 16.
    QString row = QString(QChar::fromLatin1(static_cast<char>(shown))).leftJustified(8);
    row += QString::asprintf("%02d", code).leftJustified(8);
    row += QString::asprintf("%02X", code).leftJustified(8);
    // The bound matches the last index of kControlNames; rows above 32 end after the hex column.
    if (code <= 32) row += QString::fromLatin1(kControlNames[code]);
    rows.append(row);
  }
  rows.append(QString());
  for (int i = 0; i < 6; ++i) rows.append(QStringLiteral(" "));
  return rows.join('\n');
}

TASCII::TASCII(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint) {
  setWindowTitle(QStringLiteral("ASCII Table"));
  // Disabling the window disables its children too, so the table and Cancel respond only after
  // ShowTable.
  setEnabled(false);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(QStringLiteral("chr     dec#    hex#    ctrl"), this);
  // The same font and size as the table below, since the heading's words are spaced by the same
  // eight characters.
  heading->setFont(EditorFont(13));
  layout->addWidget(heading);
  auto* text = new QPlainTextEdit(this);
  text->setReadOnly(true);
  text->setFont(EditorFont(13));
  text->setPlainText(AsciiTableText());
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  layout->addWidget(text);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  connect(cancel, &QPushButton::clicked, this, [this] {
    hide();
    setEnabled(false);
    close();
  });
  layout->addWidget(cancel);
  resize(300, 420);
}

void TASCII::ShowTable() {
  // Enabled before it is shown, as both the constructor and Cancel leave the window disabled.
  // Raising it also brings forward a table that is already open behind other windows.
  setEnabled(true);
  show();
  raise();
}

TAboutForm::TAboutForm(QWidget* owner)
    : QDialog(owner, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
  // The box is white on every desktop, so its text is set dark as well (a
  // dark theme's light text would vanish on it).
  QPalette pal = palette();
  for (auto role : {QPalette::Window, QPalette::Base, QPalette::Button}) pal.setColor(role, Qt::white);
  for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) pal.setColor(role, Qt::black);
  setPalette(pal);
  setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(this);
  auto* name = new QLabel(QStringLiteral("TARNWICK VANE"), this);
  QFont big = name->font();
  big.setPointSize(26);
  big.setBold(true);
  name->setFont(big);
  // Starts from the box's own palette so that only the text colour differs and the white
  // background stays.
  QPalette red = pal;
  red.setColor(QPalette::WindowText, Qt::red);
  name->setPalette(red);
  name->setAlignment(Qt::AlignCenter);
  layout->addWidget(name);
  for (const char* line : {"Version 1.23", "BASIC compiler for the 12, 14 and 16-bit core devices",
                           "Tarnwick Vane Developments", "Tools for the JEX microcontrollers"}) {
    auto* label = new QLabel(QString::fromLatin1(line), this);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
  }
  // The window has no frame and so no close button of its own; this button ends the dialog.
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setToolTip(QStringLiteral("Return to the Compiler."));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 0, Qt::AlignCenter);
}
