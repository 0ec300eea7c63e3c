/*
 * Searches and replaces text in a QScintilla control, with the dialogs that drive this and one
 * that asks for a line number. The control's selection carries the position from one search to the
 * next: a search starts at its edge, and a match becomes the new selection. StartFind and
 * StartReplace fill the fields from the history and show the dialog without waiting; the button
 * handlers then turn the controls into option bits and call SearchText. TEdReplDlg extends the
 * find dialog's layout and puts its own handler on the OK button. The lists of used texts are
 * written back when a dialog closes.
 */
#include "search_dialogs.h"

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialog_fields.h"
#include "history_file.h"
#include "prompter.h"

namespace {

// The caret lies before the anchor when the selection was made backwards, so the smaller of the
// two is the start; without a selection both are equal. Positions count bytes, not characters.
int SelectionStart(QsciScintilla& c) {
  long a = c.SendScintilla(QsciScintilla::SCI_GETANCHOR);
  long p = c.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
  return static_cast<int>(std::min(a, p));
}

int SelectionEnd(QsciScintilla& c) {
  long a = c.SendScintilla(QsciScintilla::SCI_GETANCHOR);
  long p = c.SendScintilla(QsciScintilla::SCI_GETCURRENTPOS);
  return static_cast<int>(std::max(a, p));
}

// A text already listed in any letter case changes nothing: with "foo" in the list, "FOO" is
// neither added nor moved to the top.
void AddToTop(QComboBox* box, const QString& text) {
  if (text.isEmpty()) return;
  for (int i = 0; i < box->count(); ++i) {
    if (box->itemText(i).compare(text, Qt::CaseInsensitive) == 0) return;
  }
  box->insertItem(0, text);
  box->setCurrentIndex(0);
}

// Takes the list entries only; text typed into the field but never used for a search is not among
// them.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items.append(box->itemText(i));
  return items;
}

QString NotFound(const QString& text) { return QStringLiteral("\"%1\" not found").arg(text); }

}  // namespace

bool SearchText(QsciScintilla& control, const QString& text, quint32 options) {
  if (text.isEmpty()) return false;
  const bool forward = !(options & kSearchBackwards);
  // Starting at the selection's far edge in the search direction keeps the selected text itself
  // out of the search.
  const int from = forward ? SelectionEnd(control) : SelectionStart(control);
  int line = 0, index = 0;
  control.lineIndexFromPosition(from, &line, &index);
  // The false after the whole-words flag turns wrapping off, so a search stops at the end of the
  // text, or at its start when going backwards. The last three arguments scroll to the match and
  // choose C++11 regular expressions over POSIX ones.
  return control.findFirst(text, options & kSearchRegExp, options & kSearchCaseSensitive,
                           options & kSearchWholeWords, false, forward, line, index, true, false,
                           true);
}

// Adding 1 would not do: "é" takes two bytes in UTF-8, and pos + 1 would land inside it. At the
// end of the text the position stays there.
int NextCharacter(QsciScintilla& control, int pos) {
  return static_cast<int>(control.SendScintilla(QsciScintilla::SCI_POSITIONAFTER, static_cast<unsigned long>(pos)));
}

// Lets a forward search find overlapping matches. With "aa" selected at 0 to 2 in "aaa", the caret
// goes to 1 and the next search finds 1 to 3; from the selection's end at 2 it would find nothing.
// Any other selection is left as it is.
void StepOverSelectedMatch(QsciScintilla& control, const QString& text, bool caseSensitive) {
  const QString selected = control.selectedText();
  if (selected.isEmpty() || text.isEmpty()) return;
  const bool same = caseSensitive ? selected == text : selected.toLower() == text.toLower();
  if (!same) return;
  const int pos = NextCharacter(control, SelectionStart(control));
  control.SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(pos), static_cast<long>(pos));
}

// ownPrompter_ must stay declared before prompter_ in the class: members are initialised in that
// order, and prompter_ may take its pointer from ownPrompter_.
TEdFindDlg::TEdFindDlg(QWidget* owner, QsciScintilla* control, TEdPersistent* history,
                       Prompter* prompter)
    : QDialog(owner, Qt::Tool | Qt::WindowStaysOnTopHint), control_(control), history_(history),
      ownPrompter_(prompter ? nullptr : std::make_unique<QtPrompter>(this)),
      prompter_(prompter ? prompter : ownPrompter_.get()) {
  setWindowTitle(QStringLiteral("Find text..."));
  auto* layout = new QGridLayout(this);
  findBox_ = new QComboBox(this);
  layout->addWidget(LabelFor(findBox_, QStringLiteral("&Text to find")), 0, 0);
  findBox_->setEditable(true);
  // Keeps the combo box from adding entries by itself on Enter; AddToTop decides what goes into
  // the list.
  findBox_->setInsertPolicy(QComboBox::NoInsert);
  findBox_->setMinimumWidth(260);
  layout->addWidget(findBox_, 0, 1, 1, 2);

  auto* optionsBox = new QGroupBox(QStringLiteral("Options"), this);
  auto* ol = new QVBoxLayout(optionsBox);
  caseBox_ = new QCheckBox(QStringLiteral("&Case sensitive"), optionsBox);
  wordsBox_ = new QCheckBox(QStringLiteral("&Whole words"), optionsBox);
  regexBox_ = new QCheckBox(QStringLiteral("&Regular expressions"), optionsBox);
  ol->addWidget(caseBox_);
  ol->addWidget(wordsBox_);
  ol->addWidget(regexBox_);
  // Row 1 is left free for the replacement field of TEdReplDlg, which also finds the button row by
  // its place at row 4, column 0. Moving either breaks that dialog.
  layout->addWidget(optionsBox, 2, 0, 1, 2);

  auto* dirBox = new QGroupBox(QStringLiteral("Direction"), this);
  auto* dl = new QVBoxLayout(dirBox);
  forwardButton_ = new QRadioButton(QStringLiteral("Forwar&d"), dirBox);
  backButton_ = new QRadioButton(QStringLiteral("&Back"), dirBox);
  forwardButton_->setChecked(true);
  dl->addWidget(forwardButton_);
  dl->addWidget(backButton_);
  layout->addWidget(dirBox, 2, 2);

  auto* buttons = new QHBoxLayout;
  okButton_ = new QPushButton(QStringLiteral("OK"), this);
  okButton_->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addStretch();
  buttons->addWidget(okButton_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons, 4, 0, 1, 3);

  cancelButton_ = cancel;
  ChainTabOrder({findBox_, caseBox_, wordsBox_, regexBox_, forwardButton_, backButton_, okButton_, cancel});
  connect(findBox_, &QComboBox::editTextChanged, this,
          [this](const QString& t) { okButton_->setEnabled(!t.isEmpty()); });
  connect(okButton_, &QPushButton::clicked, this, [this] { OKButtonClick(); });
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  FitTitle(this);
}

// Defined here because the header only declares Prompter, and unique_ptr needs the complete type
// to delete it.
TEdFindDlg::~TEdFindDlg() = default;

// The radio buttons share a parent and exclude each other, so checking one clears the other.
void TEdFindDlg::OptionsToControls(quint32 options) {
  caseBox_->setChecked(options & kSearchCaseSensitive);
  wordsBox_->setChecked(options & kSearchWholeWords);
  regexBox_->setChecked(options & kSearchRegExp);
  (options & kSearchBackwards ? backButton_ : forwardButton_)->setChecked(true);
}

// Case sensitive and Back give 0x10 | 0x80 = 0x90. kSearchAlways has no control of its own; the
// handlers add it when they store the options, which makes this 0x98.
quint32 TEdFindDlg::ControlsToOptions() const {
  quint32 o = 0;
  if (caseBox_->isChecked()) o |= kSearchCaseSensitive;
  if (wordsBox_->isChecked()) o |= kSearchWholeWords;
  if (regexBox_->isChecked()) o |= kSearchRegExp;
  if (backButton_->isChecked()) o |= kSearchBackwards;
  return o;
}

void TEdFindDlg::StartFind(const QString& text, quint32 options) {
  startText_ = text;
  findBox_->clear();
  findBox_->addItems(history_->ReadFindHistory());
  int at = -1;
  for (int i = 0; i < findBox_->count(); ++i) {
    if (findBox_->itemText(i).compare(text, Qt::CaseInsensitive) == 0) at = i;
  }
  // A text the history lacks goes to the end of the list, so that it can be selected like the
  // others.
  if (at < 0 && !text.isEmpty()) {
    findBox_->addItem(text);
    at = findBox_->count() - 1;
  }
  if (at >= 0) findBox_->setCurrentIndex(at);
  // The entry selected above may differ in letter case: with "Foo" in the history and "foo" passed
  // in, the field must show "foo".
  findBox_->setEditText(text);
  OptionsToControls(options);
  // editTextChanged does not fire for a field that was empty and stays empty, so the button's
  // state is set here too.
  okButton_->setEnabled(!findBox_->currentText().isEmpty());
  show();
  raise();
  // The dialog takes the keyboard: typing goes into the text to find, not
  // into the document.
  activateWindow();
  findBox_->setFocus();
  findBox_->lineEdit()->selectAll();
}

// The dialog stays open after a search, found or not, so that the user can press OK again for the
// next match.
bool TEdFindDlg::OKButtonClick() {
  const quint32 options = ControlsToOptions();
  const QString text = findBox_->currentText();
  if (text.isEmpty()) return false;
  // A regular expression cannot be compared with the text it matched, so this step is for plain
  // text only.
  if (!(options & kSearchRegExp)) StepOverSelectedMatch(*control_, text, options & kSearchCaseSensitive);
  AddToTop(findBox_, text);
  findBox_->setEditText(text);
  // Stored before searching, so a text that is not found is remembered as well.
  history_->SetFindText(text);
  history_->SetFindOptions(options | kSearchAlways);
  if (SearchText(*control_, text, options)) return true;
  ShowNotFound(text);
  return false;
}

void TEdFindDlg::ShowNotFound(const QString& text) { prompter_->ShowInfo(NotFound(text)); }

// OK, Cancel and the window's close button differ in what they do, but every way of closing a
// QDialog by accepting or rejecting it ends here, which makes this the place to save the list.
void TEdFindDlg::done(int result) {
  history_->WriteFindHistory(Items(findBox_));
  QDialog::done(result);
}

TEdReplDlg::TEdReplDlg(QWidget* owner, QsciScintilla* control, TEdPersistent* history,
                       Prompter* prompter)
    : TEdFindDlg(owner, control, history, prompter) {
  setWindowTitle(QStringLiteral("Find and replace text..."));
  FitTitle(this);
  auto* layout = static_cast<QGridLayout*>(this->layout());
  replBox_ = new QComboBox(this);
  layout->addWidget(LabelFor(replBox_, QStringLiteral("Replace with")), 1, 0);
  replBox_->setEditable(true);
  replBox_->setInsertPolicy(QComboBox::NoInsert);
  layout->addWidget(replBox_, 1, 1, 1, 2);
  // The base class keeps no pointer to its options group, so it is reached through one of the
  // boxes in it.
  auto* optionsBox = caseBox_->parentWidget();
  promptBox_ = new QCheckBox(QStringLiteral("&Prompt on Replace"), optionsBox);
  optionsBox->layout()->addWidget(promptBox_);
  replaceAllButton_ = new QPushButton(QStringLiteral("Replace All"), this);
  // The row holds the stretch at 0, OK at 1 and Cancel at 2, so index 2 puts the new button
  // between OK and Cancel.
  static_cast<QHBoxLayout*>(layout->itemAtPosition(4, 0)->layout())->insertWidget(2, replaceAllButton_);
  // Tab goes through the fields as they stand: a Replace All typed into the
  // wrong field would replace every match by nothing.
  ChainTabOrder({findBox_, replBox_, caseBox_, wordsBox_, regexBox_, promptBox_, forwardButton_, backButton_,
                 okButton_, replaceAllButton_, cancelButton_});
  // Without this the base class's handler would run as well, and one click would search twice and
  // replace the second match.
  disconnect(okButton_, &QPushButton::clicked, this, nullptr);
  connect(okButton_, &QPushButton::clicked, this, [this] { ReplaceOKButtonClick(); });
  connect(replaceAllButton_, &QPushButton::clicked, this, [this] { ReplaceAllButtonClick(); });
  connect(findBox_, &QComboBox::editTextChanged, this,
          [this](const QString& t) { replaceAllButton_->setEnabled(!t.isEmpty()); });
}

void TEdReplDlg::StartReplace(const QString& text, quint32 options) {
  replBox_->clear();
  replBox_->addItems(history_->ReadReplaceHistory());
  StartFind(text, options);
  // Follows the OK button, whose state StartFind has just set, for the case where no text change
  // was signalled.
  replaceAllButton_->setEnabled(okButton_->isEnabled());
}

// Yes returns true. No and Cancel both return false, and only Cancel sets *cancel, which ends a
// Replace All run. With the prompt box unticked nothing is asked.
bool TEdReplDlg::ConfirmReplace(const QString& find, const QString& repl, bool* cancel) {
  *cancel = false;
  if (!promptBox_->isChecked()) return true;
  // Both texts go in through a single arg call. With two chained calls, a "%2" inside the find
  // text would be filled in by the second.
  Prompter::Answer a = prompter_->AskYesNoCancel(
      QStringLiteral("Confirm"),
      QStringLiteral("Replace this instance of \"%1\" with \"%2\" ?").arg(find, repl));
  *cancel = a == Prompter::Answer::kCancel;
  return a == Prompter::Answer::kYes;
}

// Finds the next match and replaces that one. The result tells whether a match was found, even
// when the user then declined to replace it.
bool TEdReplDlg::ReplaceOKButtonClick() {
  const quint32 options = ControlsToOptions();
  const QString text = findBox_->currentText();
  const QString repl = replBox_->currentText();
  if (text.isEmpty()) return false;
  if (!(options & kSearchRegExp)) StepOverSelectedMatch(*control_, text, true);
  AddToTop(findBox_, text);
  AddToTop(replBox_, repl);
  findBox_->setEditText(text);
  replBox_->setEditText(repl);
  if (!SearchText(*control_, text, options)) {
    prompter_->ShowInfo(NotFound(text));
    return false;
  }
  bool cancel = false;
  // There is only one match to decide on, so Cancel has the same effect as No: the match stays
  // selected and unchanged.
  if (ConfirmReplace(text, repl, &cancel)) control_->replace(repl);
  return true;
}

void TEdReplDlg::ReplaceAllButtonClick() {
  const quint32 options = ControlsToOptions();
  const QString text = findBox_->currentText();
  const QString repl = replBox_->currentText();
  if (text.isEmpty()) return;
  AddToTop(findBox_, text);
  AddToTop(replBox_, repl);
  findBox_->setEditText(text);
  replBox_->setEditText(repl);
  // Groups the whole run into one undo step. The loop is left by break, never by return, so that
  // endUndoAction is always reached.
  control_->beginUndoAction();
  // The run starts at position 0, not at the caret or selection the user left.
  control_->SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(0), static_cast<long>(0));
  history_->SetFindText(text);
  history_->SetFindOptions(options | kSearchAlways);
  const int length = static_cast<int>(control_->SendScintilla(QsciScintilla::SCI_GETLENGTH));
  int guard = length + 1;  // at most one match per character: every run ends
  // The limit comes from the length before any replacement. For 3 bytes guard starts at 4 and the
  // test passes at 4, 3, 2, 1 and 0, so at most 5 searches run.
  while (guard-- >= 0 && SearchText(*control_, text, options)) {
    const int matchStart = SelectionStart(*control_);
    bool cancel = false;
    const bool replace = ConfirmReplace(text, repl, &cancel);
    // Replacements made before the cancel stay in the text.
    if (cancel) break;
    if (replace) control_->replace(repl);
    int end = SelectionEnd(*control_);
    // After a replacement the target ends behind the inserted text. Going on from there keeps "a"
    // replaced by "aa" from matching its own result.
    if (replace) end = static_cast<int>(control_->SendScintilla(QsciScintilla::SCI_GETTARGETEND));
    if (end <= matchStart) end = NextCharacter(*control_, matchStart);  // an empty match moves on
    if (end > control_->SendScintilla(QsciScintilla::SCI_GETLENGTH)) break;
    control_->SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(end), static_cast<long>(end));
  }
  control_->endUndoAction();
}

void TEdReplDlg::done(int result) {
  TEdFindDlg::done(result);
  history_->WriteReplaceHistory(Items(replBox_));
}

TGotoLineDialog::TGotoLineDialog(QWidget* owner, Prompter* prompter)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint),
      ownPrompter_(prompter ? nullptr : std::make_unique<QtPrompter>(this)),
      prompter_(prompter ? prompter : ownPrompter_.get()) {
  setWindowTitle(QStringLiteral("Go to line number"));
  FitTitle(this);
  auto* layout = new QVBoxLayout(this);
  edit_ = new QLineEdit(this);
  layout->addWidget(LabelFor(edit_, QStringLiteral("&Enter new line number")));
  layout->addWidget(edit_);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
  ok->setDefault(true);
  layout->addWidget(buttons);
  // Has to come before the connects below; after them it would cut the rejected signal and Cancel
  // would do nothing.
  disconnect(buttons, nullptr, this, nullptr);
  // Bound to the button's click rather than to the box's accepted signal, so that a refused number
  // keeps the dialog open.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (Button1Click()) accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TGotoLineDialog::~TGotoLineDialog() = default;

// With limits 1 and 120, " 42 " is taken as 42, while an empty field, "4x", "121" and a number too
// big for int all get the same warning. value_ changes only on success.
bool TGotoLineDialog::Button1Click() {
  bool ok = false;
  const int v = edit_->text().trimmed().toInt(&ok);
  if (!ok || v < min_ || v > max_) {
    prompter_->ShowWarning(QStringLiteral("Warning"),
                           QStringLiteral("Value must be between %1 and %2").arg(min_).arg(max_));
    edit_->setFocus();
    edit_->selectAll();
    return false;
  }
  value_ = v;
  return true;
}

// The caller sets the limits and the starting value first; all three begin at 1, so without
// SetMaxValue only 1 is accepted. When this returns false, Value() still gives the starting value.
bool TGotoLineDialog::Execute() {
  edit_->setText(QString::number(value_));
  edit_->selectAll();
  edit_->setFocus();
  return exec() == QDialog::Accepted;
}
