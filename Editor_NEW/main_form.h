#pragma once
// The editor's main window TEditorMainForm: tool bar, document tabs over one
// editor control, status bar, and the command handlers of its menus.
#include <QElapsedTimer>
#include <QMainWindow>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <memory>
#include <vector>

#include "file_object.h"
#include "history_file.h"
#include "kit_paths.h"
#include "open_files_tab.h"
#include "preview_printer.h"
#include "properties_dialog.h"

class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QToolBar;
class QsciScintilla;
class Prompter;
class TParserRepository;
class TEdFindDlg;
class TEdReplDlg;
class TGotoLineDialog;
class TASMList;
class THEXList;
class TDATAList;
class TReport;
class TASCII;
class TAboutForm;

class TEditorMainForm : public QMainWindow {
 public:
  // prompter: the questions and messages (nullptr: real message boxes).
  explicit TEditorMainForm(const KitPaths& paths, Prompter* prompter = nullptr);
  ~TEditorMainForm() override;

  // Start-up steps after the window is created: the first show closes the
  // untitled start document; the first activation opens the command-line
  // file or a new document.
  void SetCommandLineFile(const QString& path) { commandLineFile_ = path; }
  void FormShow();
  void FormActivate();

  // Documents.
  void NewButtonClick();
  void OpenButtonClick();
  bool OpenFile(const QString& path);
  void ReOpenFileClick();
  void OpenFilesTabChange(int index);
  bool SaveButtonClick();
  bool SaveAs1Click();
  bool SaveAll1Click();
  bool Close1Click();
  bool CloseAll1Click();
  bool FormClose();  // false: the user cancelled, the window stays
  void BuildReopenMenu();
  void FilesDropped(const QStringList& paths);
  // A file handed over by a later start of the editor (empty: none): the
  // window comes to the front and opens it; a file open already, unchanged
  // in the editor and on disk, is only brought to the front (it is not read
  // again). Files handed over wait their turn: one at a time, in the order
  // they came, and not while a question or dialog waits for the user or a
  // build runs.
  void HandOver(const QString& path);

  // Build and output windows.
  void CompileButtonClick();
  // Stops the running build: the compiler, and with it the assembler it
  // started.
  void CancelCompileClick();
  void ReadCompileReport();
  void RefreshViews();
  void ASMButtonClick();
  void showHEXClick();
  void showDATAClick();
  void showReportClick();

  // Programmers, downloader and tools.
  void ProgramButtonClick();
  void DownloadButtonClick();
  void QuillProgClick();
  void ExtProgClick();
  void ProgrammerPathClick();
  void QUILL_DirectoryClick();

  // Printing: the document on the printer, the page setup, the preview.
  void PrintButtonClick();
  void PrintSetup1Click();
  void PrintPreview1Click();

  // Editing and search.
  void Upper1Click();
  void Lower1Click();
  void Capitalise1Click();
  void Delete1Click();
  void ToggleBookmark(int n);
  void GotoBookmark(int n);
  void Find1Click();
  void Replace1Click();
  void Searchagain1Click();
  void Showall1Click();
  void Gotolinenumber1Click();
  void ClearShowAllMarks();

  // Refresh of buttons, menus, caption and status panels.
  void SyntaxMemo1Change();
  void ShowStatusHint(const QString& text);
  // The gutter's font ("Line number font..."); the gutter keeps room for
  // five-digit line numbers in it.
  void SetLineNumberFont(const QFont& font);
  const QFont& LineNumberFont() const { return lineNumberFont_; }
  void FitLineNumberGutter();

  // Options: the editing control's properties dialog, and what it sets (kept
  // in the settings); the control's font, each token class keeping its
  // weight and slant.
  void Properties1Click();
  void ApplyProperties(const EditorOptions& options, const QList<StyleChoice>& choices);
  const EditorOptions& Options() const { return options_; }
  void SetEditorFont(const QFont& font);
  // The font dialogs, each opening on the font in use.
  void Font1Click();
  void Linenumberfont1Click();
  QFont EditorFontInUse() const;

  // State, for the commands of other windows and for tests.
  QsciScintilla* Editor() const { return editor_; }
  TOpenFilesTab* Tabs() const { return tabs_; }
  int TabCount() const;
  TFileObject* CurrentFile() const { return current_; }
  QString StatusPanel(int i) const;
  const QString& DeviceName() const { return deviceName_; }
  const QString& AsmFileName() const { return asmFileName_; }
  const QString& HexFileName() const { return hexFileName_; }
  const QStringList& RecentFiles() const { return recentFiles_; }
  TEdPersistent* History() const { return history_.get(); }
  TASMList* AsmWindow() const { return asmList_; }
  THEXList* HexWindow() const { return hexList_; }
  TDATAList* DataWindow() const { return dataList_; }
  TReport* ReportWindow() const { return report_; }
  QAction* ShowReportAction() const { return showReport_; }
  TEdFindDlg* FindDialog() const { return findDlg_; }
  TEdReplDlg* ReplaceDialog() const { return replDlg_; }
  bool ShowAllActive() const { return showAllActive_; }
  bool EditAreaVisible() const;
  bool CompileRunning() const { return compileRunning_; }
  QAction* QuillProgAction() const { return quillProg_; }
  QAction* ShowAsmAction() const { return showAsm_; }
  QToolBar* ToolPanel() const { return toolPanel_; }
  QMenu* EditMenu() const { return editMenu_; }
  // The application's printer, the page setup and the preview printer.
  QPrinter* Printer() const { return printer_.get(); }
  PageSetupRecord& PageSetup() { return pageSetup_; }
  TPreviewPrinter* PreviewPrinter() const { return previewPrinter_.get(); }
  PrintOptions DocumentPrintOptions() const;
  QAction* ExtProgAction() const { return extProg_; }
  QAction* CompileAction() const { return compileButton_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool event(QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void BuildMenus();
  void BuildToolBar();
  void BuildStatusBar();
  void SetDocumentState(bool open);
  void ApplyEditorSettings();
  void ApplyEditorOptions();
  void FollowTheme();
  void SwitchTo(int index);
  int FindTab(const QString& path) const;
  int IndexOf(const TFileObject* doc) const;  // its tab, -1 when it is closed
  void TakeHandOvers();
  bool ShowIfOpenAndUnchanged(const QString& path);  // false: not open, or changed
  void AddTab(std::unique_ptr<TFileObject> doc, const QString& caption);
  void SelectTab(int index);
  void WriteWorkingFolder();
  // Whether the current document's text can be saved in its file's
  // encoding, or the user agrees to another; and its save to a path, the
  // failure shown.
  bool EncodingAgreed();
  // backup: the copy of the file's old contents made before (none: "", and
  // backupError why none could be made beside the file).
  bool SaveCurrentTo(const QString& path, const QString& backup = QString(), int backupError = 0);
  // Sets aside the whole old texts that saves of the file which did not
  // finish left, and tells the user where they are, in a box.
  void TellOfUnfinishedSaves(const QString& path);
  void AddToRecentFiles(const QString& path);
  void SetPanel(int i, const QString& text);
  QString DerivedFile(const QString& ext) const;
  void LoadHexInto(bool programGrid);
  void ShowCompileRunning(bool running);
  bool HexMayBeLoaded();
  void SetWindowChecked(QAction* action, bool checked);
  bool WriteSetting(const char* section, const char* key, const QString& value);
  void SetFileMenuVisible(bool open);
  // Moves the window (and when it cannot fit, shrinks the report, then
  // itself) so that the docked report covers none of it; a window that
  // fills the screen (maximised) keeps its size, and what it shows ends
  // above the report.
  void KeepClearOfReport();
  // A step of the window's place or size: kept clear of the report where
  // the window manager takes it there (see changeEvent).
  void AfterGeometryStep();

  KitPaths paths_;
  std::unique_ptr<Prompter> ownPrompter_;
  Prompter* prompter_;
  std::unique_ptr<TParserRepository> parsers_;
  std::unique_ptr<TEdPersistent> history_;

  QsciScintilla* editor_ = nullptr;
  TOpenFilesTab* tabs_ = nullptr;
  QWidget* editArea_ = nullptr;
  std::vector<std::unique_ptr<TFileObject>> docs_;  // one per tab, in tab order
  TFileObject* current_ = nullptr;

  QStringList recentFiles_;
  QString workingFolder_;
  QString commandLineFile_;
  bool openedByDrop_ = false;
  bool showAllActive_ = false;
  bool firstActivation_ = true;
  bool compileRunning_ = false;
  bool cancelRequested_ = false;
  QString deviceName_ = QStringLiteral("1QB02");
  QString asmFileName_;
  QString hexFileName_;
  QString extProgName_ = QStringLiteral("Undefined");
  QString savedModeText_;
  QTimer infoTimer_;
  std::deque<QString> handOvers_;  // files handed over, not opened yet
  bool takingHandOvers_ = false;
  bool keepingClearOfReport_ = false;
  bool settlingAfterStateChange_ = false;  // the window manager places a window maximised or restored
  QElapsedTimer lastSettlingStep_;         // since its last step of that
  QTimer handOverTimer_;           // looks again once the user has answered
  QFont lineNumberFont_;
  EditorOptions options_;

  QList<QLabel*> panels_;
  QList<QAction*> documentActions_;  // visible only while documents are open
  QList<QMenu*> documentMenus_;
  QAction* saveAction_ = nullptr;
  QAction* undoAction_ = nullptr;
  QAction* redoAction_ = nullptr;
  QAction* cutAction_ = nullptr;
  QAction* copyAction_ = nullptr;
  QAction* pasteAction_ = nullptr;
  QAction* deleteAction_ = nullptr;
  QAction* indentAction_ = nullptr;
  QAction* undentAction_ = nullptr;
  QAction* searchAgain_ = nullptr;
  QAction* compileButton_ = nullptr;
  QAction* programButton_ = nullptr;
  QAction* downloadButton_ = nullptr;
  QAction* asmButton_ = nullptr;
  QAction* showAsm_ = nullptr;
  QAction* showHex_ = nullptr;
  QAction* showData_ = nullptr;
  QAction* showReport_ = nullptr;
  QAction* quillProg_ = nullptr;
  QAction* extProg_ = nullptr;
  QMenu* reopenMenu_ = nullptr;
  QMenu* editMenu_ = nullptr;
  QToolBar* toolPanel_ = nullptr;
  std::unique_ptr<QPrinter> printer_;
  PageSetupRecord pageSetup_;
  std::unique_ptr<TPreviewPrinter> previewPrinter_;
  QAction* reopenItem_ = nullptr;

  TEdFindDlg* findDlg_ = nullptr;
  TEdReplDlg* replDlg_ = nullptr;
  TGotoLineDialog* gotoDlg_ = nullptr;
  TASMList* asmList_ = nullptr;
  THEXList* hexList_ = nullptr;
  TDATAList* dataList_ = nullptr;
  TReport* report_ = nullptr;
  TASCII* ascii_ = nullptr;
  TAboutForm* about_ = nullptr;
};

// The compiler's arguments for a source file: the path, "-m", "-q".
QStringList CompilerArguments(const QString& sourcePath);
