// The editing and search commands of the main window: case changes, delete,
// bookmarks, find, replace, search again, show all and go to line.
#include <Qsci/qsciscintilla.h>

#include "history_file.h"
#include "main_form.h"
#include "prompter.h"
#include "search_dialogs.h"

namespace {

// Only the letters a to z and A to Z change case.
QString AsciiUpper(QString s) {
  for (QChar& c : s) {
    // Upper and lower case lie 32 codes apart here: 'a' is 97 and becomes 65, 'A'. Accented
    // letters are left as they are, and the length of the text does not change.
    if (c >= 'a' && c <= 'z') c = QChar(c.unicode() - 32);
  }
  return s;
}

QString AsciiLower(QString s) {
  for (QChar& c : s) {
    if (c >= 'A' && c <= 'Z') c = QChar(c.unicode() + 32);
  }
  return s;
}

void ReplaceSelectionKeepingIt(QsciScintilla& ed, const QString& text) {
  int l1, i1, l2, i2;
  // The old coordinates are used again after the replacement, so the new text must have the same
  // length and line breaks as the old. The case changes keep to this because they swap single
  // characters.
  ed.getSelection(&l1, &i1, &l2, &i2);
  ed.replaceSelectedText(text);
  ed.setSelection(l1, i1, l2, i2);
}

// Showall1Click draws with this indicator and ClearShowAllMarks erases it, so both must use the
// same number.
constexpr int kShowAllIndicator = 8;

}  // namespace

void TEditorMainForm::Upper1Click() {
  if (editor_->hasSelectedText()) ReplaceSelectionKeepingIt(*editor_, AsciiUpper(editor_->selectedText()));
}

void TEditorMainForm::Lower1Click() {
  if (editor_->hasSelectedText()) ReplaceSelectionKeepingIt(*editor_, AsciiLower(editor_->selectedText()));
}

void TEditorMainForm::Capitalise1Click() {
  if (!editor_->hasSelectedText()) return;
  // Everything is lowered first and then the first character alone is raised: "hELLO wORLD"
  // becomes "Hello world". If the selection starts with a space, no letter is raised.
  QString s = AsciiLower(editor_->selectedText());
  s = AsciiUpper(s.left(1)) + s.mid(1);
  ReplaceSelectionKeepingIt(*editor_, s);
}

void TEditorMainForm::Delete1Click() {
  if (editor_->hasSelectedText()) editor_->removeSelectedText();
}

void TEditorMainForm::ToggleBookmark(int n) {
  if (n < 0 || n > 9) return;
  int line = 0, col = 0;
  editor_->getCursorPosition(&line, &col);
  // markersAtLine returns one bit per marker number, so bookmark 3 is tested with the value 8. The
  // answer must be taken before the marker is deleted below.
  const bool here = editor_->markersAtLine(line) & (1u << n);
  // Removing the marker from the whole document keeps a bookmark number on one line at most.
  // Setting it elsewhere moves it, and setting it again on its own line just removes it.
  editor_->markerDeleteAll(n);
  if (!here) editor_->markerAdd(line, n);
}

void TEditorMainForm::GotoBookmark(int n) {
  if (n < 0 || n > 9) return;
  const int line = editor_->markerFindNext(0, 1u << n);
  if (line >= 0) editor_->setCursorPosition(line, 0);
}

void TEditorMainForm::Find1Click() {
  const QString selected = editor_->selectedText();
  // Selected text comes first, and the text of the last search fills in when nothing is selected.
  // Replace1Click chooses in the same way.
  const QString text = selected.isEmpty() && !history_->FindText().isEmpty() ? history_->FindText() : selected;
  findDlg_->StartFind(text, history_->FindOptions());
}

void TEditorMainForm::Replace1Click() {
  const QString selected = editor_->selectedText();
  const QString text = selected.isEmpty() && !history_->FindText().isEmpty() ? history_->FindText() : selected;
  replDlg_->StartReplace(text, history_->FindOptions());
}

void TEditorMainForm::Searchagain1Click() {
  const QString text = history_->FindText();
  if (text.isEmpty()) return;
  const quint32 options = history_->FindOptions();
  if (!(options & kSearchRegExp)) StepOverSelectedMatch(*editor_, text, options & kSearchCaseSensitive);
  if (SearchText(*editor_, text, options)) return;
  // With a search dialog open, which stays on top, the message belongs to it
  // or it would open behind the dialog and the editor would look frozen.
  TEdFindDlg* open = findDlg_->isVisible() ? findDlg_ : replDlg_->isVisible() ? replDlg_ : nullptr;
  if (open) open->ShowNotFound(text);
  else prompter_->ShowInfo(QStringLiteral("\"%1\" not found").arg(text));
}

// Runs the last search from the top of the document and marks every hit the loop reaches. With no
// earlier search text it opens the find dialog instead.
void TEditorMainForm::Showall1Click() {
  if (!history_) return;
  const QString text = history_->FindText();
  if (text.isEmpty()) {
    Find1Click();
    return;
  }
  const quint32 options = history_->FindOptions();
  // SearchText selects each hit, so drawing is held back while the selection moves through the
  // text.
  editor_->setUpdatesEnabled(false);
  editor_->SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(0), static_cast<long>(0));
  const long length = editor_->SendScintilla(QsciScintilla::SCI_GETLENGTH);
  // A limit on the number of rounds, so the loop ends even if a search does not advance. A text of
  // length 3 has 4 positions where an empty match can lie, hence the one extra.
  long guard = length + 1;
  while (guard-- > 0 && SearchText(*editor_, text, options)) {
    const int start = static_cast<int>(editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART));
    int end = static_cast<int>(editor_->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND));
    editor_->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, kShowAllIndicator);
    editor_->SendScintilla(QsciScintilla::SCI_INDICATORFILLRANGE, static_cast<unsigned long>(start), static_cast<long>(end - start));
    if (end <= start) end = NextCharacter(*editor_, start);  // an empty match moves on
    if (end > length) break;
    // Going on from the end of the hit keeps the marks from overlapping: "aa" in "aaaa" is marked
    // at 0 to 2 and at 2 to 4.
    editor_->SendScintilla(QsciScintilla::SCI_SETSEL, static_cast<unsigned long>(end), static_cast<long>(end));
  }
  editor_->setUpdatesEnabled(true);
  showAllActive_ = true;
}

void TEditorMainForm::ClearShowAllMarks() {
  const long length = editor_->SendScintilla(QsciScintilla::SCI_GETLENGTH);
  // Scintilla clears the range for whichever indicator is current, so ours has to be chosen first.
  editor_->SendScintilla(QsciScintilla::SCI_SETINDICATORCURRENT, kShowAllIndicator);
  editor_->SendScintilla(QsciScintilla::SCI_INDICATORCLEARRANGE, static_cast<unsigned long>(0), static_cast<long>(length));
  showAllActive_ = false;
}

void TEditorMainForm::Gotolinenumber1Click() {
  int line = 0, col = 0;
  editor_->getCursorPosition(&line, &col);
  gotoDlg_->SetMinValue(1);
  gotoDlg_->SetMaxValue(editor_->lines() + 1);
  gotoDlg_->SetValue(line + 1);
  if (!gotoDlg_->Execute()) return;
  // The dialog counts lines from 1 and the editor from 0. The dialog accepts one more than the
  // number of lines, which is brought back here: with 100 lines, 101 gives 100 and is limited to
  // 99, the last line.
  const int target = std::min(gotoDlg_->Value() - 1, editor_->lines() - 1);
  editor_->setCursorPosition(target, 0);
  // Half the rows that fit in the window, used to put the target near the middle. The lower limit
  // of 1 prevents a division by zero.
  const int rows = editor_->viewport()->height() / std::max(1, editor_->textHeight(0)) / 2;
  const long display = editor_->SendScintilla(QsciScintilla::SCI_VISIBLEFROMDOCLINE, target);
  editor_->SendScintilla(QsciScintilla::SCI_SETFIRSTVISIBLELINE, std::max(0L, display - rows));
}
