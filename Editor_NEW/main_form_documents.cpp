// The document commands of the main window: new, open, tab switch, save
// (with the .BAK copy), save as, save all, close, close all and exit.
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QSignalBlocker>

#include <cstring>

#include "execute_and_wait.h"
#include "file_names.h"
#include "highlighters.h"
#include "main_form.h"
#include "prompter.h"
#include "platform/file_saving.h"
#include "settings_file.h"

namespace {

const QString kOpenFilter = QStringLiteral(
    "TARNWICK files|*.bas;|INCLUDE files|*.inc;|ASM files|*.asm;|TWV files|*.twv;|All files|*.*");
const QString kSaveFilter = QStringLiteral("TARNWICK files|*.bas;|INCLUDE files|*.inc;|All files|*.*");

// The folder is made absolute and tidied: "/a/b/../c/x.bas" gives "/a/c".
QString FolderOf(const QString& path) { return QDir::cleanPath(QFileInfo(path).absolutePath()); }

}  // namespace

// The result is an index into docs_ and equally into tabs_: the two are kept in the same order, so
// entry i of one belongs to tab i of the other. Untitled documents are passed over, as their name
// stands for no file on disk. The answer is -1 if the file is not open.
int TEditorMainForm::FindTab(const QString& path) const {
  for (size_t i = 0; i < docs_.size(); ++i) {
    if (!docs_[i]->IsUntitled() && SameFile(docs_[i]->fileName, path)) return static_cast<int>(i);
  }
  return -1;
}

// Compares addresses and does not look into doc, so it can be asked about a document that may have
// been closed in the meantime. OpenFile and Close1Click rely on this after a question.
int TEditorMainForm::IndexOf(const TFileObject* doc) const {
  for (size_t i = 0; i < docs_.size(); ++i) {
    if (docs_[i].get() == doc) return static_cast<int>(i);
  }
  return -1;
}

// Takes ownership of the document and adds it at the end of both lists. Signals are blocked
// because the first tab added to an empty bar becomes current and would announce a tab change.
void TEditorMainForm::AddTab(std::unique_ptr<TFileObject> doc, const QString& caption) {
  QSignalBlocker block(tabs_);
  docs_.push_back(std::move(doc));
  tabs_->addTab(caption);
}

// Moves the tab mark alone; the editor is not touched. With signals blocked, a change made by the
// program does not come back as a tab switch by the user.
void TEditorMainForm::SelectTab(int index) {
  QSignalBlocker block(tabs_);
  tabs_->setCurrentIndex(index);
}

// One editor control serves all the tabs. The outgoing document must therefore be stored while
// current_ still points to it, before the text of the next one replaces it in the control.
// showAllActive_ is the live copy of the showAll field and is written back and reloaded in the
// same way. Title, panels and output windows are left to the caller.
void TEditorMainForm::SwitchTo(int index) {
  if (index < 0 || index >= static_cast<int>(docs_.size())) return;
  if (current_) {
    current_->showAll = showAllActive_;
    StoreState(*current_, *editor_);
  }
  current_ = docs_[index].get();
  RestoreState(*current_, *editor_, parsers_.get());
  ApplyEditorOptions();
  showAllActive_ = current_->showAll;
  SelectTab(index);
  editor_->setFocus();
}

// A change to the document already in front is ignored. Callers that pass the result of IndexOf
// can therefore use this to bring a document forward whether or not it is there already.
void TEditorMainForm::OpenFilesTabChange(int index) {
  if (index < 0 || index >= static_cast<int>(docs_.size()) || docs_[index].get() == current_) return;
  SwitchTo(index);
  setWindowTitle(ShownFileName(current_->fileName));
  SyntaxMemo1Change();
  RefreshViews();
}

void TEditorMainForm::NewButtonClick() {
  if (current_) {
    current_->showAll = showAllActive_;
    StoreState(*current_, *editor_);
  }
  auto doc = std::make_unique<TFileObject>();
  // current_ is a plain pointer into an object owned by docs_. Moving the unique_ptr in AddTab
  // hands over ownership but does not move the object, so the pointer stays valid.
  current_ = doc.get();
  NewDocument(*current_, *editor_);
  current_->language = QStringLiteral("TARNWICK");
  RestoreState(*current_, *editor_, parsers_.get());
  ApplyEditorOptions();
  showAllActive_ = false;
  AddTab(std::move(doc), kUntitledName);
  SelectTab(tabs_->count() - 1);
  SyntaxMemo1Change();
  editor_->setFocus();
  RefreshViews();
}

void TEditorMainForm::OpenButtonClick() {
  SettingsFile ini(paths_.settingsPath);
  workingFolder_ = ini.ReadString("WORKING_DIRECTORY", "PATHNAME", workingFolder_);
  const QString path = prompter_->GetOpenFileName(workingFolder_, kOpenFilter);
  if (!path.isEmpty()) OpenFile(path);
}

// Returns true when the file was loaded, or was loaded again by someone else during the question.
// A declined reload gives false although the file is open. A reload is done by closing the tab and
// running on into the normal load below.
bool TEditorMainForm::OpenFile(const QString& path) {
  const QString full = QFileInfo(path).absoluteFilePath();
  qint64 size = 0;
  if (!IsPlainFile(full, &size)) {
    prompter_->ShowError(QStringLiteral("Error"),
                         QStringLiteral("Cannot Find or Open File\r\"%1\"").arg(ShownFileName(path)));
    openedByDrop_ = false;
    return false;
  }
  // Refused before it is read: the control would hold it all, and more.
  if (size > kLargestDocumentBytes) {
    prompter_->ShowError(QStringLiteral("Error"), TooLargeToEditText(ShownFileName(full), size));
    openedByDrop_ = false;
    return false;
  }
  const int open = FindTab(full);
  if (open >= 0) {
    // A file is never open in two tabs: its tab comes to the front.
    activateWindow();
    SwitchTo(open);
    SyntaxMemo1Change();
    RefreshViews();
    TFileObject* asked = docs_[open].get();
    const auto answer = prompter_->AskYesNoCancel(
        QStringLiteral("Confirm"), QStringLiteral("File \"%1\" is already open\rDo you wish to reload ?").arg(ShownFileName(full)));
    if (answer != Prompter::Answer::kYes) {
      openedByDrop_ = false;
      return false;
    }
    // Files may have opened and closed while the question waited: the
    // answer is about the document it asked about, wherever it is now.
    if (IndexOf(asked) >= 0) {
      // Close1Click works on the document in front, so the one that was asked about has to be
      // brought there first. If it has been changed, closing it asks about saving, and a cancel
      // there ends the reload.
      OpenFilesTabChange(IndexOf(asked));
      if (!Close1Click()) {
        openedByDrop_ = false;
        return false;
      }
    }
    if (const int again = FindTab(full); again >= 0) {
      // Read again meanwhile (by another answer): its tab comes to the front.
      OpenFilesTabChange(again);
      openedByDrop_ = false;
      return true;
    }
  }
  // An untouched, unnamed document in the first tab makes way for the file, so the blank page from
  // the start does not stay behind as an extra tab.
  if (current_ && !IsModified(*current_, *editor_) && current_->IsUntitled() && tabs_->currentIndex() <= 0) {
    if (!Close1Click()) return false;
  }
  // LoadDocument is given the shared editor control, so the text in front is stored first. If the
  // load fails, previous is put back from that stored state and remains current_.
  TFileObject* previous = current_;
  if (current_) {
    current_->showAll = showAllActive_;
    StoreState(*current_, *editor_);
  }
  auto doc = std::make_unique<TFileObject>();
  if (!LoadDocument(*doc, *editor_, full, parsers_.get())) {
    prompter_->ShowError(QStringLiteral("Error"), QStringLiteral("Cannot open file %1").arg(ShownFileName(full)));
    if (previous) RestoreState(*previous, *editor_, parsers_.get());
    openedByDrop_ = false;
    SyntaxMemo1Change();
    return false;
  }
  current_ = doc.get();
  RestoreState(*current_, *editor_, parsers_.get());
  ApplyEditorOptions();
  showAllActive_ = current_->showAll;
  AddTab(std::move(doc), ShownFileName(QFileInfo(full).fileName()));
  SelectTab(FindTab(full));
  editArea_->show();
  editor_->setFocus();
  current_->showAll = false;
  SyntaxMemo1Change();
  workingFolder_ = FolderOf(full);
  // A dropped file does not change the stored folder here. OpenButtonClick reads the stored value
  // back before it shows its dialog.
  if (!openedByDrop_) WriteSetting("WORKING_DIRECTORY", "PATHNAME", workingFolder_);
  openedByDrop_ = false;
  RefreshViews();
  TellOfUnfinishedSaves(full);
  return true;
}

// The file is already open, so OpenFile takes its branch for open files and asks whether to
// reload.
void TEditorMainForm::ReOpenFileClick() {
  if (current_ && !current_->IsUntitled()) OpenFile(current_->fileName);
}

// Only the first of several dropped files is opened, and a dropped folder is ignored.
// openedByDrop_ is set just before OpenFile, which reads it when it decides about the stored
// working folder.
void TEditorMainForm::FilesDropped(const QStringList& paths) {
  if (paths.isEmpty()) return;
  if (current_) editor_->setCursorPosition(0, 0);
  if (!QFileInfo(paths.first()).isFile()) return;
  openedByDrop_ = true;
  OpenFile(paths.first());
  activateWindow();
  raise();
}

void TEditorMainForm::HandOver(const QString& path) {
  handOvers_.push_back(path);
  TakeHandOvers();
}

void TEditorMainForm::TakeHandOvers() {
  // OpenFile can show a question, and another path may be handed over while it waits. That inner
  // call then just leaves its path in the queue, and the loop already running takes it up.
  if (takingHandOvers_ || handOvers_.empty()) return;
  // A command that waits for an answer would find its documents changed
  // under it: the files wait until it has its answer. While a build runs,
  // its window stays in front (the compiler's outcome waits for the user
  // there): the files wait until it has ended.
  if (QApplication::activeModalWidget() || WaitingForAProgram()) {
    handOverTimer_.start();
    return;
  }
  takingHandOvers_ = true;
  while (!handOvers_.empty()) {
    // The path is copied and removed before it is opened, because the queue can grow during
    // OpenFile. An empty path opens nothing and just brings the window to the front.
    const QString path = handOvers_.front();
    handOvers_.pop_front();
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
    if (!path.isEmpty() && !ShowIfOpenAndUnchanged(path)) OpenFile(path);
  }
  takingHandOvers_ = false;
}

// Spares the user the reload question when there is nothing to reload. If the text was edited, or
// the stamp of the file on disk differs from the one kept with the document, the answer is false
// and TakeHandOvers goes on to OpenFile, which asks.
bool TEditorMainForm::ShowIfOpenAndUnchanged(const QString& path) {
  const int index = FindTab(QFileInfo(path).absoluteFilePath());
  if (index < 0) return false;
  TFileObject* doc = docs_[index].get();
  // The live text of the current document is in the editor control; the other documents are judged
  // by their stored state.
  const bool modified = doc == current_ ? IsModified(*doc, *editor_) : IsStoreModified(*doc);
  if (modified || StampOf(doc->fileName) != doc->diskStamp) return false;
  OpenFilesTabChange(index);
  editor_->setFocus();
  return true;
}

bool TEditorMainForm::EncodingAgreed() {
  // The trial encoding is given a local copy, so the encoding of the document changes only where
  // this method assigns it. A euro sign typed into a Latin-1 file is one case that fails the
  // trial, as Latin-1 has no code for it.
  TextEncoding encoding = current_->encoding;
  if (EncodeFileBytes(ControlBytes(*editor_), &encoding)) return true;
  if (current_->IsUntitled()) {
    // A new document has no file whose encoding it must keep.
    current_->encoding = TextEncoding::kUtf8;
    return true;
  }
  const auto answer = prompter_->AskYesNo(
      QStringLiteral("Confirm"),
      QStringLiteral("File \"%1\" is stored in single-byte characters (Latin-1), which have no code for some "
                     "characters of the text.\r\nSave the whole file as UTF-8 (its accented letters then take two "
                     "bytes each)?")
          .arg(current_->fileName));
  if (answer != Prompter::Answer::kYes) return false;
  current_->encoding = TextEncoding::kUtf8;
  return true;
}

void TEditorMainForm::TellOfUnfinishedSaves(const QString& path) {
  QStringList aside, gone;
  // One list receives the copies that were set aside and the other those that can no longer be
  // found. Nothing is shown when both are empty, so this can be called at every open and save.
  SetAsideUnfinishedSaves(path, &aside, &gone);
  if (aside.isEmpty() && gone.isEmpty()) return;
  QString text = QStringLiteral("A save of \"%1\" did not finish: the file may be cut short.").arg(ShownFileName(path));
  if (!aside.isEmpty()) {
    text += QStringLiteral("\rThe whole text it had before that save is kept in");
    for (const QString& copy : aside) text += QStringLiteral("\r\"%1\"").arg(ShownFileName(copy));
    text += QStringLiteral("\rLater saves do not write over it.");
  }
  for (const QString& copy : gone) {
    text += QStringLiteral("\rThe copy of the text it had before that save, \"%1\", is gone: "
                           "it was removed or moved away.")
                .arg(ShownFileName(copy));
  }
  prompter_->ShowWarning(QStringLiteral("Warning"), text);
}

// Writes the document in front to path and reports a failure itself, so callers just pass the
// false on. backup names the copy made beforehand and is handed to SaveDocument; backupError
// explains why there is none.
bool TEditorMainForm::SaveCurrentTo(const QString& path, const QString& backup, int backupError) {
  int error = 0;
  platform::OldTextCopy copy;
  copy.made = FileNameBytes(backup).toStdString();
  switch (SaveDocument(*current_, *editor_, path, &error, &copy)) {
    case SaveResult::kSaved:
      return true;
    case SaveResult::kNotEncodable:
      return false;  // the user has said no to another encoding
    case SaveResult::kNotWritten:
      break;
  }
  const auto reason = [](int number) { return QString::fromLocal8Bit(std::strerror(number)); };
  QString text;
  // The reason shown is the error of the failed backup if there was one, otherwise the error of
  // the save itself.
  if (copy.noCopy) {
    // The file could be written, but not without a copy of what it holds.
    text = QStringLiteral("Cannot save \"%1\": no copy of the text it has now could be kept, so it is left as it "
                          "was.\rA copy was tried as \"%2\" (%3) and in \"%4\".")
               .arg(ShownFileName(path), ShownFileName(BackupPathFor(path)), reason(backupError ? backupError : error),
                    ShownFileName(FileNameFromBytes(QByteArray::fromStdString(platform::KeptCopiesFolderPath()))));
  } else {
    text = QStringLiteral("Cannot create file \"%1\"\r%2").arg(ShownFileName(path), reason(error));
  }
  // This is added to either message, since after a failed write the user needs to know where the
  // old text is.
  if (!copy.kept.empty()) {
    text += QStringLiteral("\rThe text the file had before is kept in \"%1\"")
                .arg(ShownFileName(FileNameFromBytes(QByteArray::fromStdString(copy.kept))));
  }
  prompter_->ShowError(QStringLiteral("Error"), text);
  return false;
}

// The steps run from harmless to final: a name, an encoding that fits the text, the leftovers of
// an unfinished save, the backup copy, and then the write. A false from this method means the text
// is not saved, and closing and compiling stop on it.
bool TEditorMainForm::SaveButtonClick() {
  if (!current_) return false;
  if (current_->IsUntitled() && !SaveAs1Click()) return false;
  // Nothing is written, not even the backup copy, until the text can be
  // saved in the file's encoding.
  if (!EncodingAgreed()) return false;
  // A save that did not finish left the only whole old text: it is set
  // aside before this save makes its own copy.
  TellOfUnfinishedSaves(current_->fileName);
  // The old contents are kept as the .BAK copy (in the user's own folder
  // for such copies where the file's folder cannot hold it); a copy that
  // cannot be made does not stop the save.
  QString backup;
  int backupError = 0;
  // Neither outcome stops the save. The hint appears when no copy could be made or when it lies
  // somewhere other than beside the file; a copy in the usual place is not mentioned.
  if (!MakeBackupCopy(current_->fileName, &backup, &backupError)) {
    ShowStatusHint(QStringLiteral("No backup copy: cannot write ") + ShownFileName(BackupPathFor(current_->fileName)));
  } else if (!backup.isEmpty() && backup != BackupPathFor(current_->fileName)) {
    ShowStatusHint(QStringLiteral("Backup copy kept in ") + ShownFileName(backup));
  }
  if (!SaveCurrentTo(current_->fileName, backup, backupError)) return false;
  SyntaxMemo1Change();
  return true;
}

bool TEditorMainForm::SaveAs1Click() {
  if (!current_) return false;
  WriteWorkingFolder();
  const int index = tabs_->currentIndex();
  const QString oldName = current_->fileName;
  const QString folder = current_->IsUntitled() ? workingFolder_ : FolderOf(current_->fileName);
  QString chosen = prompter_->GetSaveFileName(current_->fileName, folder, kSaveFilter);
  if (chosen.isEmpty()) return false;
  // The name is completed before it is compared with the open tabs and with the disk. "blink"
  // becomes "blink.bas" in its folder, while "blink.inc" keeps its suffix.
  chosen = QFileInfo(chosen).absoluteFilePath();
  if (QFileInfo(chosen).suffix().isEmpty()) chosen += QStringLiteral(".bas");
  const int open = FindTab(chosen);
  // Two tabs must not stand for one file. A name that belongs to another tab is refused, and that
  // tab is brought forward instead.
  if (open >= 0 && docs_[open].get() != current_) {
    prompter_->ShowWarning(QStringLiteral("Warning"),
                           QStringLiteral("File \"%1\" is already open in another tab").arg(chosen));
    SwitchTo(open);
    SyntaxMemo1Change();
    RefreshViews();
    return false;
  }
  // Choosing the document's own file again needs no question about replacing it.
  if (QFileInfo::exists(chosen) && !SameFile(chosen, oldName) &&
      prompter_->AskYesNo(QStringLiteral("Confirm"),
                          QStringLiteral("File \"%1\" already exists.\r\nDo you want to replace it?").arg(chosen)) !=
          Prompter::Answer::kYes) {
    return false;
  }
  if (!EncodingAgreed() || !SaveCurrentTo(chosen)) return false;
  if (current_->fileName != oldName) {
    tabs_->setTabText(index, ShownFileName(QFileInfo(current_->fileName).fileName()));
    SelectTab(FindTab(current_->fileName));
    SetPanel(1, QString());
  }
  SyntaxMemo1Change();
  return true;
}

// Saving works on the document in front, so each one is switched to in turn. Unnamed documents are
// saved even when unchanged, which asks for a name. If a save fails or is refused, the loop stops
// and the tab is not switched back to the remembered one.
bool TEditorMainForm::SaveAll1Click() {
  if (!current_) return true;
  const int remembered = tabs_->currentIndex();
  for (int i = 0; i < static_cast<int>(docs_.size()); ++i) {
    SwitchTo(i);
    if (IsModified(*current_, *editor_) || current_->IsUntitled()) {
      if (!SaveButtonClick()) return false;
    }
  }
  SwitchTo(remembered);
  SyntaxMemo1Change();
  return true;
}

// A path already listed, whatever its letter case, keeps its place and is not moved to the front.
// New paths go first.
void TEditorMainForm::AddToRecentFiles(const QString& path) {
  if (path == kUntitledName) return;
  for (const QString& f : recentFiles_) {
    if (f.compare(path, Qt::CaseInsensitive) == 0) return;
  }
  recentFiles_.prepend(path);
}

// Returns true when the document is gone, including when there was none to close. False means the
// user cancelled or the save did not succeed, and the document stays open.
bool TEditorMainForm::Close1Click() {
  if (!current_) return true;
  TFileObject* closing = current_;
  if (IsModified(*current_, *editor_)) {
    const auto answer = prompter_->AskYesNoCancel(
        QStringLiteral("Confirm"),
        QStringLiteral("File \"%1\" has been modified\r\nSave changes ?").arg(current_->fileName));
    if (answer == Prompter::Answer::kCancel) return false;
    // The answer is about the document it asked about, wherever it is now.
    if (IndexOf(closing) < 0) return true;
    OpenFilesTabChange(IndexOf(closing));
    if (answer == Prompter::Answer::kYes && !SaveButtonClick()) return false;
  }
  // The position is looked up again here, because tabs may have come and gone during the question
  // and the save.
  const int index = IndexOf(closing);
  AddToRecentFiles(current_->fileName);
  history_->WriteRecentFiles(recentFiles_);
  StoreState(*current_, *editor_);
  // The erase below destroys the document, so current_ must let go of it first.
  current_ = nullptr;
  {
    // removeTab can change the current tab and announce it. The signal is blocked until the new
    // document has been chosen below, and both lists lose the same index together.
    QSignalBlocker block(tabs_);
    docs_.erase(docs_.begin() + index);
    tabs_->removeTab(index);
  }
  if (!docs_.empty()) {
    // The right-hand neighbour moves into the freed index and comes to the front; after the last
    // tab it is the left one. Closing index 0 of three gives 0, and closing index 2 of three
    // leaves two, so next is 1.
    const int next = index >= static_cast<int>(docs_.size()) ? static_cast<int>(docs_.size()) - 1 : index;
    current_ = docs_[next].get();
    RestoreState(*current_, *editor_, parsers_.get());
    ApplyEditorOptions();
    showAllActive_ = current_->showAll;
    SelectTab(next);
    editor_->setFocus();
  } else {
    showAllActive_ = false;
  }
  SyntaxMemo1Change();
  RefreshViews();
  BuildReopenMenu();
  return true;
}

// Ends at the first refusal. Documents closed before that stay closed.
bool TEditorMainForm::CloseAll1Click() {
  while (!docs_.empty()) {
    if (!Close1Click()) return false;
  }
  return true;
}

bool TEditorMainForm::FormClose() {
  if (!current_) return true;
  current_->showAll = showAllActive_;
  // With the front document stored as well, the loop can judge every document by its stored state
  // and needs to load just the changed ones into the editor.
  StoreState(*current_, *editor_);
  current_ = nullptr;
  while (!docs_.empty()) {
    TFileObject* doc = docs_.front().get();
    if (IsStoreModified(*doc)) {
      // SaveButtonClick works on current_ and the editor, so a changed document is brought into
      // both before the question. On a cancel it stays there as the current document, while those
      // before it are already closed.
      current_ = doc;
      RestoreState(*doc, *editor_, parsers_.get());
      SelectTab(0);
      const auto answer = prompter_->AskYesNoCancel(
          QStringLiteral("Confirm"),
          QStringLiteral("File \"%1\" has been modified\r\nSave changes ?").arg(doc->fileName));
      if (answer == Prompter::Answer::kCancel) {
        SyntaxMemo1Change();
        return false;
      }
      if (answer == Prompter::Answer::kYes && !SaveButtonClick()) {
        SyntaxMemo1Change();
        return false;
      }
      // The saved document is stored and current_ is cleared before the entry is erased below, so
      // no pointer to a destroyed document remains.
      StoreState(*doc, *editor_);
      current_ = nullptr;
    }
    AddToRecentFiles(doc->fileName);
    history_->WriteRecentFiles(recentFiles_);
    QSignalBlocker block(tabs_);
    docs_.erase(docs_.begin());
    tabs_->removeTab(0);
  }
  parsers_->SaveParsersToRegistry();
  return true;
}

void TEditorMainForm::BuildReopenMenu() {
  reopenMenu_->clear();
  QAction* none = reopenMenu_->addAction(QStringLiteral("<No entries>"));
  none->setEnabled(false);
  // The list in memory is replaced by the one read back from the history, so the menu shows what
  // was really stored.
  recentFiles_ = history_->ReadRecentFiles();
  for (const QString& path : recentFiles_) {
    if (none) {
      reopenMenu_->removeAction(none);
      delete none;
      none = nullptr;
    }
    // The path is captured by value: the loop variable refers into recentFiles_, which is replaced
    // when the menu is built again.
    reopenMenu_->addAction(path, this, [this, path] { OpenFile(path); });
  }
}

void TEditorMainForm::WriteWorkingFolder() {
  WriteSetting("WORKING_DIRECTORY", "PATHNAME", workingFolder_);
}

void TEditorMainForm::FormShow() {
  Close1Click();
  parsers_->LoadParsersFromRegistry(palette());
  options_ = ReadEditorOptions(QSettings(QStringLiteral("TARNWICK_VANE"), QStringLiteral("TWV_Editor")));
  ApplyEditorOptions();
}

void TEditorMainForm::FormActivate() {
  if (!firstActivation_) return;
  // Cleared before the file is opened. A message from OpenFile takes the activation away and gives
  // it back, which could otherwise run this start-up step a second time.
  firstActivation_ = false;
  if (!commandLineFile_.isEmpty()) OpenFile(commandLineFile_);
  else NewButtonClick();
  parsers_->LoadParsersFromRegistry(palette());
}
