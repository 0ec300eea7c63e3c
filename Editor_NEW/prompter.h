#pragma once
// Every question and message box the editor's commands show, behind one
// interface so that tests can answer them.
#include <QMessageBox>
#include <QString>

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
  int Box(QMessageBox::Icon icon, const QString& title, const QString& text,
          QMessageBox::StandardButtons buttons, QMessageBox::StandardButton preset);
  QWidget* parent_;
};

// The Windows-style filter "Name|*.a;|Other|*.*" as a Qt file dialog filter.
QString QtFileFilter(const QString& windowsFilter);
