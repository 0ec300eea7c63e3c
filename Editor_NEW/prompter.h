#pragma once
// Every question and message box the editor's commands show, behind one
// interface so that tests can answer them.
#include <QMessageBox>
#include <QString>

class QFileDialog;
class QWidget;

class Prompter {
 public:
  enum class Answer { kYes, kNo, kCancel, kOk };
  virtual ~Prompter() = default;

  virtual Answer AskYesNoCancel(const QString& title, const QString& text) = 0;
  virtual Answer AskYesNo(const QString& title, const QString& text) = 0;
  virtual Answer AskOkCancel(const QString& title, const QString& text) = 0;
  virtual void ShowError(const QString& title, const QString& text) = 0;
  virtual void ShowWarning(const QString& title, const QString& text) = 0;
  virtual void ShowInfo(const QString& text) = 0;
  // Empty result: the dialog was cancelled.
  virtual QString GetOpenFileName(const QString& folder, const QString& filter) = 0;
  virtual QString GetSaveFileName(const QString& proposed, const QString& folder,
                                  const QString& filter) = 0;
};

// The real boxes and file dialogs, owned by a window: each box belongs to
// that window and stays above it.
class QtPrompter : public Prompter {
 public:
  explicit QtPrompter(QWidget* parent) : parent_(parent) {}
  Answer AskYesNoCancel(const QString& title, const QString& text) override;
  Answer AskYesNo(const QString& title, const QString& text) override;
  Answer AskOkCancel(const QString& title, const QString& text) override;
  void ShowError(const QString& title, const QString& text) override;
  void ShowWarning(const QString& title, const QString& text) override;
  void ShowInfo(const QString& text) override;
  QString GetOpenFileName(const QString& folder, const QString& filter) override;
  QString GetSaveFileName(const QString& proposed, const QString& folder,
                          const QString& filter) override;

 private:
  QWidget* parent_;
};

// A message box of the editor, shown modally: above its owner when the owner
// stays on top, and wide enough that its whole title shows. Returns the
// button pressed.
int ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                   QMessageBox::StandardButtons buttons, QMessageBox::StandardButton preset);

// The open and save dialogs: big enough that their columns (name, size, type,
// date) show whole. Empty result: the dialog was cancelled.
QString ChooseFileToOpen(QWidget* parent, const QString& folder, const QString& filter);
QString ChooseFileToSave(QWidget* parent, const QString& start, const QString& filter);

// Sizes a file dialog to show its columns whole, and keeps them so as the
// folder it lists changes.
void ShowColumnsWhole(QFileDialog& dialog);

// The Windows-style filter "Name|*.a;|Other|*.*" as a Qt file dialog filter.
QString QtFileFilter(const QString& windowsFilter);
