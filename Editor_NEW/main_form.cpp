/*
 * Builds the editor's main window around one text control that the tabs share, and keeps menus,
 * status panels and tool windows in step with the document shown. The constructor works in an
 * order that later steps depend on: highlighters, control, menus, tool bar, status bar, signals,
 * tool windows, then the first document and the history with its dialogs. After that, signals from
 * the control, the tabs' timers and the clipboard lead to SyntaxMemo1Change, which refreshes
 * panels, enabled states and title. Move, resize and window state events lead to
 * KeepClearOfReport, which stops the docked report from covering the window.
 */
#include "main_form.h"

#include <Qsci/qsciscintilla.h>

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QStatusTipEvent>
#include <QUrl>
#include <QMenuBar>
#include <QPrinter>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

#include "alt_key_guard.h"
#include "device_loading.h"
#include "file_names.h"
#include "highlighters.h"
#include "output_windows.h"
#include "prompter.h"
#include "search_dialogs.h"
#include "settings_file.h"
#include "small_windows.h"

namespace {

// The first five are fixed widths in pixels; the last is a minimum, as that panel stretches over
// the rest of the status bar.
const int kPanelWidths[6] = {89, 96, 100, 90, 60, 50};
const char* const kMainCaption = "TARNWICK VANE Compiler";

}  // namespace

TEditorMainForm::TEditorMainForm(const KitPaths& paths, Prompter* prompter)
    : paths_(paths), prompter_(prompter) {
  // Without a prompter from the caller the form owns one itself. prompter_ is a plain pointer in
  // both cases, so a caller's prompter must outlive the form.
  if (!prompter_) {
    ownPrompter_ = std::make_unique<QtPrompter>(this);
    prompter_ = ownPrompter_.get();
  }
  setWindowTitle(QString::fromLatin1(kMainCaption));
  resize(784, 555);
  InstallAltKeyGuard();
  // Must exist before ApplyEditorSettings runs, because that ends in FollowTheme, which uses the
  // highlighters.
  parsers_ = std::make_unique<TParserRepository>();
  // The system's default printer, without a dialog; the preview starts in
  // its orientation.
  printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  // Full page with zero margins puts the origin at the paper's edge rather than at the printable
  // area's.
  printer_->setFullPage(true);
  printer_->setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
  previewPrinter_ = std::make_unique<TPreviewPrinter>(printer_.get());
  previewPrinter_->OnStatus = [this](const QString& message, int, int) { ShowStatusHint(message); };
  previewPrinter_->Orientation = printer_->pageLayout().orientation() == QPageLayout::Portrait
                                     ? TOrientation::kPortrait
                                     : TOrientation::kLandscape;

  editArea_ = new QWidget(this);
  auto* layout = new QVBoxLayout(editArea_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  tabs_ = new TOpenFilesTab(editArea_);
  tabs_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(tabs_);
  editor_ = new QsciScintilla(editArea_);
  layout->addWidget(editor_);
  setCentralWidget(editArea_);
  ApplyEditorSettings();

  // The menus come before the tool bar, which takes over the Cut, Copy, Paste, Undo and Redo
  // actions made there.
  BuildMenus();
  BuildToolBar();
  BuildStatusBar();

  handOverTimer_.setInterval(100);
  handOverTimer_.setSingleShot(true);
  connect(&handOverTimer_, &QTimer::timeout, this, [this] { TakeHandOvers(); });
  infoTimer_.setInterval(2000);
  infoTimer_.setSingleShot(false);
  connect(&infoTimer_, &QTimer::timeout, this, [this] {
    SetPanel(5, savedModeText_);
    // The timer repeats until it is stopped here, and it has to stop before the refresh:
    // SyntaxMemo1Change leaves the last panel alone while the timer is active, so the saved text
    // would stay even if the mode had changed during the hint.
    infoTimer_.stop();
    SyntaxMemo1Change();
  });

  connect(editor_, &QsciScintilla::cursorPositionChanged, this, [this] { SyntaxMemo1Change(); });
  connect(editor_, &QsciScintilla::selectionChanged, this, [this] { SyntaxMemo1Change(); });
  connect(editor_, &QsciScintilla::modificationChanged, this, [this] { SyntaxMemo1Change(); });
  connect(editor_, &QsciScintilla::textChanged, this, [this] {
    // The marks belong to the text as it was searched, so the first edit removes them.
    if (showAllActive_) ClearShowAllMarks();
    SyntaxMemo1Change();
  });
  connect(tabs_, &TOpenFilesTab::currentChanged, this, [this](int i) { OpenFilesTabChange(i); });
  // Another program may fill or empty the clipboard, which decides whether Paste is enabled.
  connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { SyntaxMemo1Change(); });

  // The tool windows and dialogs, created once for the editor's whole run.
  findDlg_ = nullptr;
  asmList_ = new TASMList(this);
  asmList_->prompter = prompter_;
  // Asked for at the time of use, so the window gets the current name and not the one known at
  // construction.
  asmList_->asmFileName = [this] { return asmFileName_; };
  // A tool window closed by its own means takes its tick in the View menu with it.
  asmList_->onClosed = [this] { SetWindowChecked(showAsm_, false); };
  hexList_ = new THEXList(this);
  hexList_->onClosed = [this] { SetWindowChecked(showHex_, false); };
  report_ = new TReport(this);
  report_->onClosed = [this] { SetWindowChecked(showReport_, false); };
  report_->onDocked = [this] { KeepClearOfReport(); };
  dataList_ = new TDATAList(this);
  dataList_->onClosed = [this] { SetWindowChecked(showData_, false); };
  about_ = new TAboutForm(this);
  ascii_ = new TASCII(this);

  // The first document: untitled, closed again when the window is first shown.
  auto first = std::make_unique<TFileObject>();
  // The address is taken before the pointer is moved into the tab list; the move changes the
  // owner, not the object's place, so current_ stays valid.
  current_ = first.get();
  AddTab(std::move(first), kUntitledName);
  StoreState(*current_, *editor_);
  RestoreState(*current_, *editor_, parsers_.get());

  history_ = std::make_unique<TEdPersistent>(paths_.historyPath);
  history_->SetFindText(QString());
  history_->SetFindOptions(0);
  // Without a prompter of the caller's, each dialog's boxes belong to it.
  Prompter* dialogPrompter = ownPrompter_ ? nullptr : prompter_;
  findDlg_ = new TEdFindDlg(this, editor_, history_.get(), dialogPrompter);
  replDlg_ = new TEdReplDlg(this, editor_, history_.get(), dialogPrompter);
  gotoDlg_ = new TGotoLineDialog(this, dialogPrompter);
  BuildReopenMenu();

  // With drops refused by the control, a file dragged onto the text reaches the window, where
  // dropEvent opens it, instead of being inserted as text.
  editor_->setAcceptDrops(false);
  setAcceptDrops(true);
}

// The documents go first, while the control still exists as a child of this window; Qt deletes the
// children only after this body and the members are done.
TEditorMainForm::~TEditorMainForm() {
  // The control must not keep a document owned by a tab being destroyed.
  docs_.clear();
  previewPrinter_.reset();  // before the printer it prints on
}

// Sets up what stays the same for the control's whole life. Tab width, indentation and auto-indent
// are only starting values here, which ApplyEditorOptions replaces with the user's options.
void TEditorMainForm::ApplyEditorSettings() {
  // The control holds UTF-8, so that any character typed can be kept;
  // single-byte files are converted as they load and save.
  editor_->setUtf8(true);
  editor_->setFont(EditorFont(16));
  editor_->setMarginType(0, QsciScintilla::NumberMargin);
  editor_->setMarginLineNumbers(0, true);
  lineNumberFont_ = EditorFont(13);
  editor_->setMarginsFont(lineNumberFont_);
  editor_->setMarginType(1, QsciScintilla::SymbolMargin);
  editor_->setMarginWidth(1, 14);
  // The mask has one bit for each marker: 0x3FF is ten set bits, so markers 0 to 9 show in this
  // margin and a higher number would not.
  editor_->setMarginMarkerMask(1, 0x3FF);  // bookmarks 0..9
  for (int n = 0; n < 10; ++n) editor_->markerDefine(QsciScintilla::Circle, n);
  editor_->setEdgeMode(QsciScintilla::EdgeLine);
  editor_->setEdgeColumn(80);
  editor_->setTabWidth(4);
  editor_->setIndentationsUseTabs(true);
  editor_->setIndentationWidth(1);
  editor_->setAutoIndent(true);
  editor_->setEolMode(QsciScintilla::EolWindows);
  editor_->setSelectionBackgroundColor(QColor(0x00, 0x80, 0x80));
  editor_->setSelectionForegroundColor(Qt::white);
  // Indicator 8 is the one FollowTheme colours, so the two numbers must stay equal.
  editor_->indicatorDefine(QsciScintilla::FullBoxIndicator, 8);
  editor_->setContextMenuPolicy(Qt::CustomContextMenu);
  FollowTheme();
}

// Runs at start and again at each palette change. The highlighters take the new colours before the
// control does.
void TEditorMainForm::FollowTheme() {
  const QPalette pal = palette();
  parsers_->FollowPalette(pal);
  FollowPalette(*editor_, pal);
  // Show all marks invert the text's colour, on light and dark paper alike.
  QColor mark = pal.color(QPalette::Text);
  mark.setAlpha(160);
  editor_->setIndicatorForegroundColor(mark, 8);
}

int TEditorMainForm::TabCount() const { return tabs_->count(); }

bool TEditorMainForm::EditAreaVisible() const { return !editArea_->isHidden(); }

// value() gives a null pointer for an index outside the list, so asking before the status bar is
// built, or for a panel that does not exist, gives an empty text.
QString TEditorMainForm::StatusPanel(int i) const { return panels_.value(i) ? panels_[i]->text() : QString(); }

void TEditorMainForm::SetPanel(int i, const QString& text) {
  if (panels_.value(i)) panels_[i]->setText(text);
}

void TEditorMainForm::BuildStatusBar() {
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  font.setBold(true);
  statusBar()->setSizeGripEnabled(false);
  for (int i = 0; i < 6; ++i) {
    auto* label = new QLabel(statusBar());
    label->setFont(font);
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(i == 5 ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    if (i < 5) label->setFixedWidth(kPanelWidths[i]);
    else label->setMinimumWidth(kPanelWidths[i]);
    // Stretch 1 gives the last panel the spare width; the others have stretch 0 and keep theirs.
    statusBar()->addWidget(label, i == 5 ? 1 : 0);
    panels_.append(label);
  }
}

namespace {

// Makes a menu item that runs fn when the user chooses it. The connection is tied to ctx and ends
// with it, so fn may use that object freely. The action is returned for callers that enable, tick
// or hide it later.
QAction* AddItem(QMenu* menu, const QString& text, QObject* ctx, std::function<void()> fn,
                 const QKeySequence& key = QKeySequence()) {
  QAction* a = menu->addAction(text);
  if (!key.isEmpty()) a->setShortcut(key);
  QObject::connect(a, &QAction::triggered, ctx, [fn] { fn(); });
  return a;
}

}  // namespace

void TEditorMainForm::BuildMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  AddItem(file, QStringLiteral("&New"), this, [this] { NewButtonClick(); });
  AddItem(file, QStringLiteral("&Open..."), this, [this] { OpenButtonClick(); }, QKeySequence("Ctrl+O"));
  reopenMenu_ = file->addMenu(QStringLiteral("&Re-open..."));
  reopenItem_ = reopenMenu_->menuAction();
  reopenItem_->setVisible(false);
  reopenItem_->setEnabled(false);
  saveAction_ = AddItem(file, QStringLiteral("&Save"), this, [this] { SaveButtonClick(); }, QKeySequence("Ctrl+S"));
  // SetDocumentState hides everything in this list when no document is open. The separators are in
  // it too, or stray lines would be left in the File menu. New, Open and Exit stay out, since they
  // make sense without a document.
  documentActions_ << saveAction_
                   << AddItem(file, QStringLiteral("Save &As..."), this, [this] { SaveAs1Click(); }, QKeySequence("Ctrl+Alt+S"))
                   << AddItem(file, QStringLiteral("Save &All"), this, [this] { SaveAll1Click(); })
                   << AddItem(file, QStringLiteral("&Close"), this, [this] { Close1Click(); })
                   << AddItem(file, QStringLiteral("Close Al&l"), this, [this] { CloseAll1Click(); });
  documentActions_ << file->addSeparator();
  // "&Print" prints the document as the tool bar's Print button does.
  documentActions_ << AddItem(file, QStringLiteral("&Print"), this, [this] { PrintButtonClick(); })
                   << AddItem(file, QStringLiteral("Print Se&tup..."), this, [this] { PrintSetup1Click(); })
                   << AddItem(file, QStringLiteral("Print Pre&view..."), this, [this] { PrintPreview1Click(); });
  documentActions_ << file->addSeparator();
  AddItem(file, QStringLiteral("E&xit"), this, [this] { close(); });

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  editMenu_ = edit;
  documentMenus_ << edit;
  undoAction_ = AddItem(edit, QStringLiteral("&Undo"), this, [this] { editor_->undo(); });
  redoAction_ = AddItem(edit, QStringLiteral("&Redo"), this, [this] { editor_->redo(); });
  edit->addSeparator();
  cutAction_ = AddItem(edit, QStringLiteral("Cu&t"), this, [this] { editor_->cut(); });
  copyAction_ = AddItem(edit, QStringLiteral("&Copy"), this, [this] { editor_->copy(); });
  pasteAction_ = AddItem(edit, QStringLiteral("&Paste"), this, [this] { editor_->paste(); });
  deleteAction_ = AddItem(edit, QStringLiteral("&Delete"), this, [this] { Delete1Click(); });
  AddItem(edit, QStringLiteral("Select &All"), this, [this] { editor_->selectAll(); }, QKeySequence("Ctrl+A"));
  edit->addSeparator();
  AddItem(edit, QStringLiteral("Upper"), this, [this] { Upper1Click(); }, QKeySequence("Ctrl+F5"));
  AddItem(edit, QStringLiteral("Lower"), this, [this] { Lower1Click(); }, QKeySequence("Shift+F5"));
  AddItem(edit, QStringLiteral("Capitalise"), this, [this] { Capitalise1Click(); }, QKeySequence("F5"));
  // Delete is brought up to date here because SyntaxMemo1Change does not touch it; the other
  // editing items are refreshed by that call just before the menu opens.
  connect(edit, &QMenu::aboutToShow, this, [this] {
    SyntaxMemo1Change();
    deleteAction_->setEnabled(editor_->hasSelectedText());
  });

  QMenu* search = menuBar()->addMenu(QStringLiteral("&Search"));
  documentMenus_ << search;
  AddItem(search, QStringLiteral("&Find..."), this, [this] { Find1Click(); }, QKeySequence("Ctrl+F"));
  AddItem(search, QStringLiteral("&Replace..."), this, [this] { Replace1Click(); }, QKeySequence("Ctrl+R"));
  searchAgain_ = AddItem(search, QStringLiteral("&Search Again"), this, [this] { Searchagain1Click(); }, QKeySequence("F3"));
  AddItem(search, QStringLiteral("Show &all"), this, [this] { Showall1Click(); });
  AddItem(search, QStringLiteral("&Goto line number"), this, [this] { Gotolinenumber1Click(); }, QKeySequence("Alt+G"));

  QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
  documentMenus_ << options;
  AddItem(options, QStringLiteral("&Properties..."), this, [this] { Properties1Click(); });
  AddItem(options, QStringLiteral("&Font..."), this, [this] { Font1Click(); });
  AddItem(options, QStringLiteral("&Line number font..."), this, [this] { Linenumberfont1Click(); });
  options->addSeparator();
  QMenu* choose = options->addMenu(QStringLiteral("Choose Programmer..."));
  quillProg_ = AddItem(choose, QStringLiteral("Quill"), this, [this] { QuillProgClick(); });
  // The name is a placeholder until SyntaxMemo1Change reads the real one from the settings file.
  extProg_ = AddItem(choose, extProgName_, this, [this] { ExtProgClick(); });
  quillProg_->setCheckable(true);
  extProg_->setCheckable(true);
  quillProg_->setChecked(true);
  AddItem(options, QStringLiteral("Programmer Path"), this, [this] { ProgrammerPathClick(); })
      ->setStatusTip(QStringLiteral("Choose an External Programmer"));
  AddItem(options, QStringLiteral("QUILL Path"), this, [this] { QUILL_DirectoryClick(); });
  options->addSeparator();
  AddItem(options, QStringLiteral("Download"), this, [this] { DownloadButtonClick(); }, QKeySequence("F11"));
  AddItem(options, QStringLiteral("Compile"), this, [this] { CompileButtonClick(); }, QKeySequence("F9"));
  AddItem(options, QStringLiteral("Program"), this, [this] { ProgramButtonClick(); }, QKeySequence("F10"));

  QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
  documentMenus_ << view;
  showReport_ = AddItem(view, QStringLiteral("REPORT Window"), this, [this] { showReportClick(); }, QKeySequence("F1"));
  showAsm_ = AddItem(view, QStringLiteral("ASSEMBLER Data"), this, [this] { ASMButtonClick(); }, QKeySequence("F2"));
  showHex_ = AddItem(view, QStringLiteral("PROGRAM Data"), this, [this] { showHEXClick(); }, QKeySequence("F4"));
  showData_ = AddItem(view, QStringLiteral("EEPROM Data"), this, [this] { showDATAClick(); }, QKeySequence("F6"));
  for (QAction* a : {showReport_, showAsm_, showHex_, showData_}) a->setCheckable(true);
  view->addSeparator();
  AddItem(view, QStringLiteral("Serial Terminal"), this, [this] { StartKitTool(this, QStringLiteral("TERMINAL")); });
  AddItem(view, QStringLiteral("Calculator"), this, [this] { StartKitTool(this, QStringLiteral("CALCULATOR")); });
  AddItem(view, QStringLiteral("ASCII Table"), this, [this] { ascii_->ShowTable(); });

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  AddItem(help, QStringLiteral("Help"), this, [this] { StartKitTool(this, QStringLiteral("HELP")); })
      ->setStatusTip(QStringLiteral("Load the compiler's help file"));
  AddItem(help, QStringLiteral("&About"), this, [this] { about_->exec(); });

  // The editor's pop-up menu.
  connect(editor_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // Built afresh for each click, so the enabled states set below are those of this moment.
    // exec() blocks until the menu closes, which lets the menu and its actions live on the stack.
    QMenu menu;
    AddItem(&menu, QStringLiteral("Close page"), this, [this] { Close1Click(); });
    menu.addSeparator();
    AddItem(&menu, QStringLiteral("Cut"), this, [this] { editor_->cut(); })->setEnabled(editor_->hasSelectedText());
    AddItem(&menu, QStringLiteral("Copy"), this, [this] { editor_->copy(); })->setEnabled(editor_->hasSelectedText());
    AddItem(&menu, QStringLiteral("Paste"), this, [this] { editor_->paste(); })
        ->setEnabled(!QApplication::clipboard()->text().isEmpty());
    AddItem(&menu, QStringLiteral("Delete"), this, [this] { Delete1Click(); })->setEnabled(editor_->hasSelectedText());
    AddItem(&menu, QStringLiteral("Select all"), this, [this] { editor_->selectAll(); });
    menu.addSeparator();
    QMenu* toggle = menu.addMenu(QStringLiteral("Toggle bookmark"));
    QMenu* go = menu.addMenu(QStringLiteral("Goto bookmark"));
    for (int n = 0; n < 10; ++n) {
      // n is captured by value: the loop is long over when an item is chosen. The ampersand makes
      // the digit the item's key.
      AddItem(toggle, QStringLiteral("Bookmark &%1").arg(n), this, [this, n] { ToggleBookmark(n); });
      AddItem(go, QStringLiteral("Bookmark &%1").arg(n), this, [this, n] { GotoBookmark(n); });
    }
    menu.addSeparator();
    AddItem(&menu, QStringLiteral("Compile"), this, [this] { CompileButtonClick(); });
    AddItem(&menu, QStringLiteral("Program JEX"), this, [this] { ProgramButtonClick(); });
    AddItem(&menu, QStringLiteral("Serial Download Program"), this, [this] { DownloadButtonClick(); });
    menu.exec(editor_->mapToGlobal(at));
  });
  connect(tabs_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    AddItem(&menu, QStringLiteral("Close page"), this, [this] { Close1Click(); });
    AddItem(&menu, QStringLiteral("Re-Open File"), this, [this] { ReOpenFileClick(); });
    menu.exec(tabs_->mapToGlobal(at));
  });
  // This action is in no menu, so it must be added to the window itself for its shortcut to work.
  auto* closePage = new QAction(this);
  closePage->setShortcut(QKeySequence("Ctrl+F4"));
  connect(closePage, &QAction::triggered, this, [this] { Close1Click(); });
  addAction(closePage);
}

void TEditorMainForm::BuildToolBar() {
  QToolBar* bar = addToolBar(QStringLiteral("Toolpanel"));
  toolPanel_ = bar;
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // Sixteen buttons fit the window's fixed width.
  bar->setStyleSheet(QStringLiteral("QToolButton { padding: 0px 1px; font-size: 8pt; }"));
  // Makes a tool bar button whose hint serves twice, as the tool tip and as the status tip that
  // event() shows in the last panel.
  auto button = [&](const QString& text, const QString& hint, std::function<void()> fn) {
    QAction* a = bar->addAction(text);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    connect(a, &QAction::triggered, this, [fn] { fn(); });
    return a;
  };
  button(QStringLiteral("New"), QStringLiteral("New file"), [this] { NewButtonClick(); });
  button(QStringLiteral("Open"), QStringLiteral("Open file"), [this] { OpenButtonClick(); });
  documentActions_ << button(QStringLiteral("Save"), QStringLiteral("Save file"), [this] { SaveButtonClick(); });
  documentActions_ << button(QStringLiteral("Print"), QStringLiteral("Print current file"),
                             [this] { PrintButtonClick(); });
  documentActions_ << button(QStringLiteral("Preview"), QStringLiteral("Preview print of current file"),
                             [this] { PrintPreview1Click(); });
  bar->addSeparator();
  // The editing buttons are the Edit menu's own commands, so they are
  // enabled and disabled together.
  for (QAction* a : {cutAction_, copyAction_, pasteAction_, undoAction_, redoAction_}) {
    bar->addAction(a);
    documentActions_ << a;
  }
  indentAction_ = bar->addAction(QStringLiteral("Indent"), this, [this] {
    int l1, i1, l2, i2;
    editor_->getSelection(&l1, &i1, &l2, &i2);
    // Grouping makes the whole block one undo step instead of one for each line.
    editor_->beginUndoAction();
    for (int l = l1; l <= l2; ++l) editor_->indent(l);
    editor_->endUndoAction();
  });
  undentAction_ = bar->addAction(QStringLiteral("Undent"), this, [this] {
    int l1, i1, l2, i2;
    editor_->getSelection(&l1, &i1, &l2, &i2);
    editor_->beginUndoAction();
    for (int l = l1; l <= l2; ++l) editor_->unindent(l);
    editor_->endUndoAction();
  });
  documentActions_ << indentAction_ << undentAction_;
  bar->addSeparator();
  // While a build runs, the Compile button is its Cancel button.
  compileButton_ = button(QStringLiteral("Compile"), QStringLiteral("Compile the BASIC Program"), [this] {
    // The state is read at each click, so one button serves both commands without being connected
    // anew.
    if (compileRunning_) CancelCompileClick();
    else CompileButtonClick();
  });
  programButton_ = button(QStringLiteral("Program"), QStringLiteral("Program JEX device"), [this] { ProgramButtonClick(); });
  downloadButton_ = button(QStringLiteral("Download"), QStringLiteral("Serial Download Program"), [this] { DownloadButtonClick(); });
  asmButton_ = button(QStringLiteral("ASM"), QStringLiteral("Display compiled code"), [this] { ASMButtonClick(); });
  documentActions_ << compileButton_ << programButton_ << downloadButton_ << asmButton_;
}

// Switches the window between its full form and the bare one it has when no tab is open. It can be
// called again with the same state, and SyntaxMemo1Change does so at every refresh.
void TEditorMainForm::SetDocumentState(bool open) {
  editArea_->setVisible(open);
  for (QAction* a : documentActions_) a->setVisible(open);
  for (QMenu* m : documentMenus_) m->menuAction()->setVisible(open);
  if (!open) {
    // The tool windows show data of a document, so they go with the last one, and their ticks in
    // the View menu are cleared to match.
    for (TToolWindow* w : std::initializer_list<TToolWindow*>{asmList_, hexList_, dataList_, report_}) w->HideWindow();
    for (QAction* a : {showAsm_, showHex_, showData_, showReport_}) a->setChecked(false);
    setWindowTitle(QString::fromLatin1(kMainCaption));
  }
}

// The single refresh after a change of caret, selection, text, clipboard or mode. It sets states
// from scratch and keeps no memory of the last call, so calling it once too often does no harm.
// The settings file is read each time, so a programmer chosen elsewhere shows at the next caret
// move.
void TEditorMainForm::SyntaxMemo1Change() {
  SettingsFile ini(paths_.settingsPath);
  extProgName_ = ini.ReadString("EXT_PROG", "NAME", QStringLiteral("Undefined"));
  extProg_->setText(extProgName_);
  const QString type = ini.ReadString("PROGRAMMER", "TYPE", QStringLiteral("Quill"));
  // The comparison is exact in case. A value that is neither of the two, such as the default
  // "Quill", leaves the ticks as they are; BuildMenus ticks Quill at first.
  if (type == QLatin1String("QUILL")) {
    quillProg_->setChecked(true);
    extProg_->setChecked(false);
  } else if (type == QLatin1String("OTHER")) {
    quillProg_->setChecked(false);
    extProg_->setChecked(true);
  }
  // With no tab there is no document to describe, so the refresh ends before it reads the caret or
  // current_.
  if (tabs_->count() == 0) {
    SetDocumentState(false);
    return;
  }
  SetDocumentState(true);
  saveAction_->setEnabled(true);
  // The signals are connected before the constructor makes the history, so a refresh may come
  // while it is still null.
  searchAgain_->setEnabled(history_ && !history_->FindText().isEmpty());
  int line = 0, col = 0;
  editor_->getCursorPosition(&line, &col);
  SetPanel(0, QString::asprintf("%6d:%4d", line + 1, col + 1));
  // Margin colours and width are checked here because a highlighter set since the last refresh may
  // have changed both.
  KeepMarginColours(*editor_, palette());
  FitLineNumberGutter();
  SetPanel(1, current_ && IsModified(*current_, *editor_) ? QStringLiteral("Modified") : QString());
  undoAction_->setEnabled(editor_->isUndoAvailable());
  redoAction_->setEnabled(editor_->isRedoAvailable());
  pasteAction_->setEnabled(!QApplication::clipboard()->text().isEmpty() && !editor_->isReadOnly());
  const bool selected = editor_->hasSelectedText();
  cutAction_->setEnabled(selected);
  copyAction_->setEnabled(selected);
  indentAction_->setEnabled(selected);
  undentAction_->setEnabled(selected);
  // While a hint is showing, the last panel belongs to it; the mode is written again when the
  // timer has run out.
  if (!infoTimer_.isActive()) {
    const bool overwrite = editor_->overwriteMode();
    SetPanel(5, editor_->isReadOnly() ? QStringLiteral(" Read only")
                                      : overwrite ? QStringLiteral(" Overwrite") : QStringLiteral(" Insert"));
  }
  if (current_) setWindowTitle(ShownFileName(current_->fileName));
}

QFont TEditorMainForm::EditorFontInUse() const {
  // With a highlighter the text is drawn in its fonts, the plain style's
  // being the one the others vary in weight and slant.
  return FontInUse(editor_->lexer() ? editor_->lexer()->font(TSyntaxLexer::kDefault) : editor_->font());
}

void TEditorMainForm::Font1Click() {
  bool ok = false;
  // The dialog opens on the font really drawn, so pressing OK without a change keeps the look. On
  // Cancel, ok is false and nothing is set.
  const QFont f = QFontDialog::getFont(&ok, EditorFontInUse(), this);
  if (ok) SetEditorFont(f);
}

void TEditorMainForm::Linenumberfont1Click() {
  bool ok = false;
  const QFont f = QFontDialog::getFont(&ok, FontInUse(lineNumberFont_), this);
  if (ok) SetLineNumberFont(f);
}

void TEditorMainForm::SetEditorFont(const QFont& font) {
  // The control's own font is set even when a highlighter draws the text, so it is right for a
  // document without one.
  editor_->setFont(font);
  if (auto* lexer = dynamic_cast<TSyntaxLexer*>(editor_->lexer())) lexer->SetFontKeepingStyles(font);
  else if (editor_->lexer()) editor_->lexer()->setFont(font);
  FitLineNumberGutter();
}

void TEditorMainForm::Properties1Click() {
  // The dialog gets the BASIC highlighter read-only and hands its choices back, so Cancel needs no
  // undoing.
  const TSyntaxLexer* lexer = parsers_->FindParser(QStringLiteral("TARNWICK"));
  if (!lexer) return;
  TPropertiesDialog dialog(this, options_, *lexer);
  if (dialog.exec() == QDialog::Accepted) ApplyProperties(dialog.Options(), dialog.Choices());
}

void TEditorMainForm::ApplyProperties(const EditorOptions& options, const QList<StyleChoice>& choices) {
  options_ = options;
  TSyntaxLexer* lexer = parsers_->FindParser(QStringLiteral("TARNWICK"));
  if (lexer) {
    // The position in the list is the style number, so the dialog must return its choices in the
    // order of the Style enum.
    for (int style = 0; style < choices.size(); ++style) lexer->SetChoice(style, choices[style]);
  }
  ApplyEditorOptions();
  // These options are kept in the user's own Qt settings, apart from the TWV.INI that WriteSetting
  // writes to.
  QSettings settings(QStringLiteral("TARNWICK_VANE"), QStringLiteral("TWV_Editor"));
  WriteEditorOptions(settings, options_);
  if (lexer) lexer->SaveChoices(settings);
}

void TEditorMainForm::ApplyEditorOptions() {
  // Tab width and indentation belong to each text store, so they are set
  // again whenever another document is shown.
  editor_->setTabWidth(options_.tabWidth);
  editor_->setIndentationWidth(options_.indentWidth);
  editor_->setAutoIndent(options_.autoIndent);
  const auto wrap = options_.wordWrap ? QsciScintilla::WrapWord : QsciScintilla::WrapNone;
  // Set only when it differs, as a change of wrapping makes the control lay out its text again.
  if (editor_->wrapMode() != wrap) editor_->setWrapMode(wrap);
  // The option is for the editor as a whole, so the documents not shown at the moment are given it
  // too.
  for (const auto& doc : docs_) doc->wordWrap = options_.wordWrap;
  FitLineNumberGutter();
}

void TEditorMainForm::SetLineNumberFont(const QFont& font) {
  lineNumberFont_ = font;
  editor_->setMarginsFont(font);
  FitLineNumberGutter();
}

void TEditorMainForm::FitLineNumberGutter() {
  // Wide enough for five digits (more in a longer text) in the font the
  // numbers are drawn in now: a highlighter or a font change may have
  // changed it since the width was last set.
  if (!options_.lineNumbers) {
    // A width of 0 is how the gutter is hidden; the margin itself stays defined and gets its width
    // back when the option is on again.
    if (editor_->marginWidth(0) != 0) editor_->setMarginWidth(0, 0);
    return;
  }
  // A text of 1200 lines has a four-digit count and still gets five places, so the gutter keeps
  // its width while a text grows up to 99999 lines; at 100000 it gets a sixth.
  const int digits = std::max(5, static_cast<int>(QString::number(editor_->lines()).size()));
  const QByteArray sample(digits, '9');
  const long width = editor_->SendScintilla(QsciScintilla::SCI_TEXTWIDTH,
                                            static_cast<unsigned long>(QsciScintilla::STYLE_LINENUMBER),
                                            sample.constData());
  const int wanted = static_cast<int>(width) + 8;  // a little room on both sides
  // This runs at every caret move, so the margin is touched only when the width has really
  // changed.
  if (editor_->marginWidth(0) != wanted) editor_->setMarginWidth(0, wanted);
}

// Puts a hint into the last panel for a while and sees to it that the mode text comes back.
void TEditorMainForm::ShowStatusHint(const QString& text) {
  // The panel's text is saved only when no hint is showing. With a second hint soon after the
  // first, the panel holds the first hint, and saving that would bring it back as the mode.
  // Stopping the timer gives the new hint its full time.
  if (infoTimer_.isActive()) infoTimer_.stop();
  else savedModeText_ = StatusPanel(5);
  SetPanel(5, QStringLiteral("  ") + text);
  infoTimer_.start();
  // Paints now instead of at the next turn of the event loop, so the hint is seen even if long
  // work follows.
  repaint();
}

void TEditorMainForm::closeEvent(QCloseEvent* event) {
  // FormClose decides: when it returns false the event is ignored and the window stays open.
  if (FormClose()) event->accept();
  else event->ignore();
}

// Keeps the docked report from covering this window. A maximised window cannot move, so its
// contents end higher; a normal one is narrowed to the screen, then the report and after it the
// window give up height, and last the window moves up. A window that does not meet the report
// keeps its place and size.
void TEditorMainForm::KeepClearOfReport() {
  // Docking the report calls back into this method through onDocked, and the resizing below can
  // cause further calls; the flag ends such a nested call at once.
  if (keepingClearOfReport_ || !isVisible()) return;
  keepingClearOfReport_ = true;
  const QRect area = screen()->availableGeometry();
  QRect report = report_->DockedFrame();
  int below = 0;  // the foot of the window the report covers, kept empty
  if (isMaximized() || isFullScreen()) {
    // Such a window cannot give way: what it shows ends above the report.
    const QRect inside(mapToGlobal(QPoint(0, 0)), size());
    // A rectangle's bottom is its last pixel row, hence the 1: with the bottom at 1039 and the
    // report's top at 800, 240 rows are kept empty. The upper limit leaves the window at least its
    // minimum height.
    if (report_->isVisible() && inside.intersects(report))
      below = std::clamp(inside.bottom() + 1 - report.top(), 0, std::max(0, height() - minimumSizeHint().height()));
  } else if (report_->isVisible() && frameGeometry().intersects(report)) {
    const QRect frame = frameGeometry();
    const int chrome = frame.height() - height();  // title bar and borders
    int frameHeight = frame.height();
    // No wider than the screen (a window just restored may be given its
    // maximised width first), and on it.
    const int sides = frame.width() - width();
    const int frameWidth = std::min(frame.width(), area.width());
    // resize() takes the size without the frame, so the borders are subtracted from the frame's
    // width.
    if (frameWidth < frame.width()) resize(frameWidth - sides, height());
    // On a screen from 0 to 1919 a frame 800 wide may start at 1120 at most. std::clamp needs its
    // lower limit not to exceed the upper one, which holds because the width was cut to the
    // screen's first.
    const int left = std::clamp(frame.left(), area.left(), area.right() + 1 - frameWidth);
    if (frameHeight > report.top() - area.top()) {
      // The report gives up height first, down to a few lines; then this window.
      const int excess = frameHeight - (report.top() - area.top());
      // Example: with 700 rows above the report and a frame of 760, the excess is 60. A report 200
      // high is asked to shrink to 140, but if its minimum is 180 it stops there and the window
      // has to give up the rest.
      const int reportHeight = std::max(report_->MinimumDockedHeight(), report_->height() - excess);
      if (reportHeight < report_->height()) {
        report_->Dock(reportHeight);
        report = report_->DockedFrame();
      }
      // Measured again, since the report's top may have moved when it was docked at its new
      // height.
      const int room = report.top() - area.top();
      if (frameHeight > room) {
        resize(width(), std::max(minimumSizeHint().height(), room - chrome));
        // The height is read back because the minimum size may have kept the window taller than
        // the room.
        frameHeight = height() + chrome;
      }
    }
    // The frame's foot is set on the report's top edge: a report at 700 and a frame of 600 give a
    // top of 100. The screen's top is the limit, so the title bar stays within reach.
    move(left, std::max(area.top(), report.top() - frameHeight));
  }
  // The margin is 0 unless the window is maximised or full screen, so a restored window loses the
  // empty strip here. Comparing first avoids a needless new layout.
  if (contentsMargins().bottom() != below) setContentsMargins(0, 0, 0, below);
  keepingClearOfReport_ = false;
}

void TEditorMainForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // The window's new place and size come from the window manager after
  // this, in one or more steps and, on a busy machine, late: the window is
  // kept clear of the report at each step until they stop.
  settlingAfterStateChange_ = true;
  // No step has been seen since this change, so the first one counts however late it comes.
  lastSettlingStep_.invalidate();
  // A maximised window is also adjusted without waiting for a step. The zero timer runs it after
  // the present event has been dealt with.
  if (isMaximized() || isFullScreen()) QTimer::singleShot(0, this, [this] { KeepClearOfReport(); });
}

void TEditorMainForm::AfterGeometryStep() {
  // Maximised, or while the window manager places a window just maximised
  // or restored: the place and size are the window manager's, and the
  // report must not cover what the window shows. A window the user moves
  // later is left where the user puts it.
  // No step for this long: the window is placed (the window manager's
  // answers to the program's own first steps can take seconds on a busy
  // machine).
  constexpr qint64 kSettledMs = 5000;
  if (!isMaximized() && !isFullScreen()) {
    if (!settlingAfterStateChange_) return;
    // The time runs from one step to the next, not from the state change: steps at 0, 3 and 7
    // seconds all count, while one at 13 comes 6 seconds after the last and is taken as the user's
    // own move.
    if (lastSettlingStep_.isValid() && lastSettlingStep_.elapsed() > kSettledMs) {
      settlingAfterStateChange_ = false;
      return;
    }
    lastSettlingStep_.start();
  }
  // Put off until the event is over, so the window is not resized or moved from inside its own
  // resize or move event.
  QTimer::singleShot(0, this, [this] { KeepClearOfReport(); });
}

void TEditorMainForm::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  AfterGeometryStep();
}

void TEditorMainForm::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  AfterGeometryStep();
}

// setChecked does not send triggered, the signal the menu commands hang on, so changing a tick
// from here does not open or close a window.
void TEditorMainForm::SetWindowChecked(QAction* action, bool checked) { action->setChecked(checked); }

// Writes one entry and reports a failure to the user itself, so callers need only the result to
// decide whether to go on.
bool TEditorMainForm::WriteSetting(const char* section, const char* key, const QString& value) {
  SettingsFile ini(paths_.settingsPath);
  if (ini.WriteString(section, key, value)) return true;
  prompter_->ShowError(QStringLiteral("Error"), QStringLiteral("Cannot write to ") + paths_.settingsPath);
  return false;
}

bool TEditorMainForm::event(QEvent* event) {
  // A palette event may come before the constructor has made the control. The highlighters are
  // made earlier, so this test covers them as well.
  if (event->type() == QEvent::PaletteChange && editor_) FollowTheme();
  // Hints go to the last status panel for 2000 ms, not over the panels.
  if (event->type() == QEvent::StatusTip) {
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    // Of a hint in two parts, as in "Short|Long text", the part after the last bar is shown; one
    // without a bar is shown whole. An empty tip, sent when the pointer leaves an item, is passed
    // over, so the hint stays for its full time.
    if (!tip.isEmpty()) ShowStatusHint(tip.section('|', -1));
    return true;
  }
  return QMainWindow::event(event);
}

void TEditorMainForm::dragEnterEvent(QDragEnterEvent* event) {
  // A drag without URLs, such as plain text, is not accepted, so it cannot be dropped here.
  if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TEditorMainForm::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    // Links to places other than this machine's files have no local path and are left out, so the
    // list may be shorter than what was dropped, or empty.
    if (url.isLocalFile()) paths.append(url.toLocalFile());
  }
  FilesDropped(paths);
  event->acceptProposedAction();
}
