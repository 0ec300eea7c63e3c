#include "prompter.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QSpacerItem>
#include <QStringList>
#include <QTreeView>

#include "dialog_fields.h"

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

int ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton preset) {
  QMessageBox box(icon, title, Lines(text), buttons, parent);
  // A box raised from a window that stays on top must stay on top as well,
  // or it opens behind that window and the program looks frozen.
  if (parent && parent->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
  if (preset != QMessageBox::NoButton) box.setDefaultButton(preset);
  // The box sizes itself to its text and takes no minimum width: room for
  // the title goes in as a row of its own.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const QMargins margins = grid->contentsMargins();
    grid->addItem(new QSpacerItem(TitleWidth(title) - margins.left() - margins.right(), 0, QSizePolicy::Minimum,
                                  QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  return box.exec();
}

Prompter::Answer QtPrompter::AskYesNoCancel(const QString& title, const QString& text) {
  return FromButton(ShowMessageBox(parent_, QMessageBox::Question, title, text,
                                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes));
}

Prompter::Answer QtPrompter::AskYesNo(const QString& title, const QString& text) {
  return FromButton(ShowMessageBox(parent_, QMessageBox::Question, title, text,
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes));
}

Prompter::Answer QtPrompter::AskOkCancel(const QString& title, const QString& text) {
  return FromButton(ShowMessageBox(parent_, QMessageBox::Question, title, text,
                                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok));
}

void QtPrompter::ShowError(const QString& title, const QString& text) {
  ShowMessageBox(parent_, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompter::ShowWarning(const QString& title, const QString& text) {
  ShowMessageBox(parent_, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void QtPrompter::ShowInfo(const QString& text) {
  ShowMessageBox(parent_, QMessageBox::Information, QStringLiteral("TARNWICK Vane Editor"), text,
                 QMessageBox::Ok, QMessageBox::Ok);
}

QString QtPrompter::GetOpenFileName(const QString& folder, const QString& filter) {
  return ChooseFileToOpen(parent_, folder, filter);
}

QString QtPrompter::GetSaveFileName(const QString& proposed, const QString& folder,
                                    const QString& filter) {
  return ChooseFileToSave(parent_, folder.isEmpty() ? proposed : folder + '/' + QFileInfo(proposed).fileName(),
                          filter);
}

void ShowColumnsWhole(QFileDialog& dialog) {
  // A dialog of the desktop's size for such lists: the file names get the
  // room that is left after the size, type and date.
  QSize size(900, 560);
  if (const QScreen* screen = dialog.screen())
    size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
  dialog.resize(size.expandedTo(dialog.sizeHint()));
  for (QTreeView* view : dialog.findChildren<QTreeView*>()) {
    QHeaderView* header = view->header();
    header->setStretchLastSection(false);
    for (int column = 1; column < header->count(); ++column)
      header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    if (header->count() > 0) header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
}

namespace {

QString RunFileDialog(QFileDialog& dialog) {
  ShowColumnsWhole(dialog);
  return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                   : QString();
}

}  // namespace

QString ChooseFileToOpen(QWidget* parent, const QString& folder, const QString& filter) {
  QFileDialog dialog(parent, QStringLiteral("Open"), folder, QtFileFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  return RunFileDialog(dialog);
}

QString ChooseFileToSave(QWidget* parent, const QString& start, const QString& filter) {
  QFileDialog dialog(parent, QStringLiteral("Save As"), start, QtFileFilter(filter));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // The editor asks before replacing a file itself (so the question can be
  // answered in tests as well).
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  return RunFileDialog(dialog);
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
