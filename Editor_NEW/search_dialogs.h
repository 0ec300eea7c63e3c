#pragma once
// The Search menu's dialogs: find (TEdFindDlg), find and replace
// (TEdReplDlg) and go to line (TGotoLineDialog), and the searching they do
// on the editor control.
#include <QDialog>
#include <QString>

#include <initializer_list>
#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class QsciScintilla;
class TEdPersistent;
class Prompter;

// SearchOptions bits.
inline constexpr quint32 kSearchAlways = 0x08;
inline constexpr quint32 kSearchCaseSensitive = 0x10;
inline constexpr quint32 kSearchRegExp = 0x20;
inline constexpr quint32 kSearchWholeWords = 0x40;
inline constexpr quint32 kSearchBackwards = 0x80;

// Searches from the end of the selection (backwards: from its start); on a
// match selects it and returns true.
bool SearchText(QsciScintilla& control, const QString& text, quint32 options);
// The position of the character after the one at pos (characters may take
// several bytes of the control's text).
int NextCharacter(QsciScintilla& control, int pos);
// Before searching again for the text that is selected, the caret moves one
// character past the selection start so the same match is not found again.
void StepOverSelectedMatch(QsciScintilla& control, const QString& text, bool caseSensitive);

// The dialogs' questions and messages: the prompter given, or (nullptr) real
// boxes that belong to the dialog, so that they open above it.
class TEdFindDlg : public QDialog {
 public:
  TEdFindDlg(QWidget* owner, QsciScintilla* control, TEdPersistent* history, Prompter* prompter);
  ~TEdFindDlg() override;
  void StartFind(const QString& text, quint32 options);
  bool OKButtonClick();  // true when a match was found
  // The "not found" message, in a box that belongs to the dialog (so it opens
  // above it).
  void ShowNotFound(const QString& text);

  QComboBox* FindHistoryBox() const { return findBox_; }

 protected:
  void done(int result) override;
  void OptionsToControls(quint32 options);
  quint32 ControlsToOptions() const;

  QsciScintilla* control_;
  TEdPersistent* history_;
  std::unique_ptr<Prompter> ownPrompter_;
  Prompter* prompter_;
  QComboBox* findBox_;
  QCheckBox* caseBox_;
  QCheckBox* wordsBox_;
  QCheckBox* regexBox_;
  QRadioButton* forwardButton_;
  QRadioButton* backButton_;
  QPushButton* okButton_;
  QPushButton* cancelButton_;
  QString startText_;
};

class TEdReplDlg : public TEdFindDlg {
 public:
  TEdReplDlg(QWidget* owner, QsciScintilla* control, TEdPersistent* history, Prompter* prompter);
  void StartReplace(const QString& text, quint32 options);
  bool ReplaceOKButtonClick();
  void ReplaceAllButtonClick();

  QComboBox* ReplHistoryBox() const { return replBox_; }
  QCheckBox* PromptBox() const { return promptBox_; }

 protected:
  void done(int result) override;

 private:
  bool ConfirmReplace(const QString& find, const QString& repl, bool* cancel);
  QComboBox* replBox_;
  QCheckBox* promptBox_;
  QPushButton* replaceAllButton_;
};

class TGotoLineDialog : public QDialog {
 public:
  TGotoLineDialog(QWidget* owner, Prompter* prompter);
  ~TGotoLineDialog() override;
  void SetMinValue(int v) { min_ = v; }
  void SetMaxValue(int v) { max_ = v; }
  void SetValue(int v) { value_ = v; }
  int Value() const { return value_; }
  bool Execute();
  // Validates the edit's text; true (and the value taken) when in range.
  bool Button1Click();
  QLineEdit* LineNumberBox() const { return edit_; }

 private:
  std::unique_ptr<Prompter> ownPrompter_;
  Prompter* prompter_;
  QLineEdit* edit_;
  int min_ = 1, max_ = 1, value_ = 1;
};
