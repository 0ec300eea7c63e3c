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

Prompter::Answer QtPrompter::AskYesNoCancel(const QString& title, const QString& text) {
  return FromButton(QMessageBox::question(parent_, title, Lines(text),
                                          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                          QMessageBox::Yes));
}

Prompter::Answer QtPrompter::AskYesNo(const QString& title, const QString& text) {
  return FromButton(QMessageBox::question(parent_, title, Lines(text),
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes));
}

Prompter::Answer QtPrompter::AskOkCancel(const QString& title, const QString& text) {
  return FromButton(QMessageBox::question(parent_, title, Lines(text),
                                          QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok));
}

void QtPrompter::ShowError(const QString& title, const QString& text) {
  QMessageBox::critical(parent_, title, Lines(text));
}

void QtPrompter::ShowWarning(const QString& title, const QString& text) {
  QMessageBox::warning(parent_, title, Lines(text));
}

void QtPrompter::ShowInfo(const QString& text) {
  QMessageBox::information(parent_, QStringLiteral("TARNWICK Vane Editor"), Lines(text));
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
