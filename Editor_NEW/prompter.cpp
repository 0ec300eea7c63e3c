#include "prompter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>

namespace {

QString Lines(QString text) {
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace('\r', '\n');
  return text;
}

Prompter::Answer FromButton(int b) {
  switch (b) {
    case QMessageBox::Yes: return Prompter::Answer::kYes;
    case QMessageBox::No: return Prompter::Answer::kNo;
    case QMessageBox::Ok: return Prompter::Answer::kOk;
    default: return Prompter::Answer::kCancel;
  }
}

}  // namespace

int QtPrompter::Box(QMessageBox::Icon icon, const QString& title, const QString& text,
                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton preset) {
  QMessageBox box(icon, title, Lines(text), buttons, parent_);
  // A box raised from a window that stays on top must stay on top as well,
  // or it opens behind that window and the program looks frozen.
  if (parent_ && parent_->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
  if (preset != QMessageBox::NoButton) box.setDefaultButton(preset);
  return box.exec();
}

Prompter::Answer QtPrompter::AskYesNoCancel(const QString& title, const QString& text) {
  return FromButton(Box(QMessageBox::Question, title, text,
                        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes));
}

Prompter::Answer QtPrompter::AskYesNo(const QString& title, const QString& text) {
  return FromButton(Box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                        QMessageBox::Yes));
}

Prompter::Answer QtPrompter::AskOkCancel(const QString& title, const QString& text) {
  return FromButton(Box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                        QMessageBox::Ok));
}

void QtPrompter::ShowError(const QString& title, const QString& text) {
  Box(QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompter::ShowWarning(const QString& title, const QString& text) {
  Box(QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompter::ShowInfo(const QString& text) {
  Box(QMessageBox::Information, QStringLiteral("TARNWICK Vane Editor"), text, QMessageBox::Ok,
      QMessageBox::Ok);
}

QString QtPrompter::GetOpenFileName(const QString& folder, const QString& filter) {
  return QFileDialog::getOpenFileName(parent_, QStringLiteral("Open"), folder, QtFileFilter(filter));
}

QString QtPrompter::GetSaveFileName(const QString& proposed, const QString& folder,
                                    const QString& filter) {
  // The editor asks before replacing a file itself (so the question can be
  // answered in tests as well).
  QString start = folder.isEmpty() ? proposed : folder + '/' + QFileInfo(proposed).fileName();
  return QFileDialog::getSaveFileName(parent_, QStringLiteral("Save As"), start,
                                      QtFileFilter(filter), nullptr,
                                      QFileDialog::DontConfirmOverwrite);
}

QString QtFileFilter(const QString& windowsFilter) {
  const QStringList parts = windowsFilter.split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns = parts[i + 1].split(';', Qt::SkipEmptyParts);
    // Names on disk may be in either case ("PROG.BAS", "prog.bas").
    for (const QString& p : QStringList(patterns)) {
      if (p.toUpper() != p) patterns.append(p.toUpper());
    }
    filters.append(parts[i] + QStringLiteral(" (") + patterns.join(' ') + ')');
  }
  return filters.join(QStringLiteral(";;"));
}
