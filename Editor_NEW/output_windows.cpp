/*
 * Builds the tool windows around a build's results and keeps their bounds in the settings file.
 * The base class shows, hides, restores and saves; each derived constructor makes its contents
 * first and calls RestoreBounds last. The listing window also writes its text back and runs the
 * assembler on it, and the two grid windows turn rows of a device image into cells. The report
 * window computes its own place at the foot of the screen and calls onDocked so that its owner can
 * react.
 */
#include "output_windows.h"

#include <algorithm>

#include "tools.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStyle>
#include <QTableWidget>
#include <QWindow>
#include <QVBoxLayout>

#include "execute_and_wait.h"
#include "file_names.h"
#include "highlighters.h"
#include "kit_paths.h"
#include "platform/text_file.h"
#include "prompter.h"
#include "settings_file.h"

// section and heightOnlyKey are kept as bare pointers and must outlive the window; the windows
// here pass string literals. The window starts disabled, and ShowWindow enables it.
TToolWindow::TToolWindow(QWidget* owner, const QString& caption, const char* section,
                         const QString& prefix, const char* heightOnlyKey)
    : QWidget(owner, Qt::Tool | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      section_(section), prefix_(prefix), heightOnlyKey_(heightOnlyKey) {
  setWindowTitle(caption);
  setEnabled(false);
}

void TToolWindow::ShowWindow() {
  setEnabled(true);
  show();
  raise();
}

// hide() sends no close event, so neither SaveBounds nor onClosed is called from here.
void TToolWindow::HideWindow() {
  hide();
  setEnabled(false);
}

void TToolWindow::RestoreBounds() {
  SettingsFile ini(CurrentKitPaths().settingsPath);
  if (heightOnlyKey_) {
    // Only the height is kept: where the window lies follows from it.
    const int h = ini.ReadInteger(section_, heightOnlyKey_, 0);
    // A missing or non-positive height falls back to 150; the width is left as it is.
    resize(width(), h > 0 ? h : 150);
    return;
  }
  QRect r = ini.ReadBounds(section_, prefix_);
  // Zero bounds (a fresh settings file) would give an invisible window.
  if (r.width() > 0 && r.height() > 0) setGeometry(r);
  else resize(420, 300);
}

void TToolWindow::SaveBounds() const {
  // Without a settings path there is nowhere to write, and the bounds are dropped.
  if (CurrentKitPaths().settingsPath.isEmpty()) return;
  SettingsFile ini(CurrentKitPaths().settingsPath);
  // Bounds are written at every focus loss; a refused write only loses the
  // window's place, so it is not reported each time.
  if (heightOnlyKey_) {
    ini.WriteInteger(section_, heightOnlyKey_, height());
  } else {
    // geometry() leaves out the window frame, as setGeometry in RestoreBounds does, so saving and
    // restoring do not shift the window by its frame.
    ini.WriteBounds(section_, prefix_, geometry());
  }
}

// Leaves the window disabled as HideWindow does. The bounds are saved before onClosed runs, so the
// owner's handler finds them written.
void TToolWindow::closeEvent(QCloseEvent* event) {
  SaveBounds();
  setEnabled(false);
  if (onClosed) onClosed();
  event->accept();
}

void TToolWindow::changeEvent(QEvent* event) {
  // ActivationChange comes on gaining the focus too; the isActiveWindow test lets through the loss
  // alone.
  if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible()) SaveBounds();
  if (event->type() == QEvent::PaletteChange) FollowTheme();
  QWidget::changeEvent(event);
}

void TASMList::FollowTheme() { FollowPalette(*asmText_, palette()); }

// The path stands first, then the optional format switch, then the fixed switches, so for the same
// path the two variants differ by one element.
QStringList AssemblerArguments(const QString& asmPath, bool inhx8m) {
  QStringList args{asmPath};
  if (inhx8m) args << QStringLiteral("/aINHX8M");
  args << QStringLiteral("/e+") << QStringLiteral("/l+") << QStringLiteral("/x-")
       << QStringLiteral("/w2") << QStringLiteral("/c-") << QStringLiteral("/m-") << QStringLiteral("/q");
  return args;
}

TASMList::TASMList(QWidget* owner)
    : TToolWindow(owner, QStringLiteral("ASSEMBLER Listing"), "EDITOR", QStringLiteral("ASM")) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  asmText_ = new QsciScintilla(this);
  // One byte per character, matching the Latin-1 conversions in LoadFile and SaveAndAssemble.
  asmText_->setUtf8(false);
  // setLexer does not take ownership; the editor is given as the parent so that the lexer is
  // deleted with it.
  asmText_->setLexer(new TSyntaxLexer(TSyntaxLexer::Language::kAssembler, asmText_));
  asmText_->setFont(EditorFont(13));
  asmText_->setMarginType(0, QsciScintilla::NumberMargin);
  asmText_->setMarginWidth(0, QStringLiteral("000000"));
  asmText_->setTabWidth(8);
  asmText_->setIndentationsUseTabs(true);
  asmText_->setContextMenuPolicy(Qt::CustomContextMenu);
  FollowPalette(*asmText_, palette());
  layout->addWidget(asmText_);

  // The menu is built anew for each request, so its enabled entries reflect the selection and
  // clipboard of that moment.
  connect(asmText_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;  // ASM_POPUP
    menu.addAction(QStringLiteral("Undo"), asmText_, &QsciScintilla::undo);
    menu.addAction(QStringLiteral("Redo"), asmText_, &QsciScintilla::redo);
    menu.addSeparator();
    menu.addAction(QStringLiteral("Cut"), asmText_, &QsciScintilla::cut)->setEnabled(asmText_->hasSelectedText());
    menu.addAction(QStringLiteral("Copy"), asmText_, &QsciScintilla::copy)->setEnabled(asmText_->hasSelectedText());
    menu.addAction(QStringLiteral("Paste"), asmText_, &QsciScintilla::paste)
        ->setEnabled(!QApplication::clipboard()->text().isEmpty() && !asmText_->isReadOnly());
    menu.addSeparator();
    menu.addAction(QStringLiteral("Re-Assemble"), this, [this] { Assemble1Click(); });
    menu.addAction(QStringLiteral("Re-Assemble as..."), this, [this] { Assemble_ASClick(); });
    menu.exec(asmText_->mapToGlobal(at));
  });
  RestoreBounds();
}

void TASMList::LoadFile(const QString& path) {
  // An empty path and an unreadable file both end as nullopt, which empties the editor below.
  auto bytes = path.isEmpty() ? std::nullopt : platform::ReadWholeFile(FileNameBytes(path).toStdString());
  // Latin-1 maps each byte to the character of the same value, so text loaded and saved unchanged
  // gives the same bytes.
  asmText_->setText(bytes ? QString::fromLatin1(bytes->data(), static_cast<int>(bytes->size())) : QString());
  // Otherwise Undo could bring back the text of the file shown before.
  asmText_->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
  asmText_->setModified(false);
}

// The assembler works on the file, so the text is written first and a failed write stops before
// the run. The result says that the assembler was started, not that the source assembled without
// errors. With no prompter set, failures show only in the result.
bool TASMList::SaveAndAssemble(const QString& path, const QStringList& options) {
  const QByteArray text = asmText_->text().toLatin1();
  if (path.isEmpty() ||
      !platform::WriteWholeFile(FileNameBytes(path).toStdString(), std::string(text.constData(), text.size()))) {
    if (prompter) prompter->ShowError(QStringLiteral("Error"), QStringLiteral("Cannot create file \"%1\"").arg(ShownFileName(path)));
    return false;
  }
  ExecuteResult r = ExecuteAndWait(CurrentKitPaths().AssemblerPath(), options);
  if (!r.started && prompter) {
    prompter->ShowError(QStringLiteral("Error"),
                        twv::tools::ProblemRunningText(CurrentKitPaths().AssemblerPath().toStdString()));
  }
  return r.started;
}

bool TASMList::Assemble1Click() {
  // With no callback set the path is empty, which SaveAndAssemble refuses.
  const QString path = asmFileName ? asmFileName() : QString();
  return SaveAndAssemble(path, AssemblerArguments(path, false));
}

// Saves under a chosen name and assembles that file. asmFileName is not changed, so a later
// Re-Assemble goes back to the file it names. Cancelling the dialog or declining to replace a file
// returns false before anything is written.
bool TASMList::Assemble_ASClick() {
  if (!prompter) return false;
  const QString current = asmFileName ? asmFileName() : QString();
  QString chosen = prompter->GetSaveFileName(current, QFileInfo(current).path(),
                                             QStringLiteral("ASSEMBLER files|*.asm"));
  if (chosen.isEmpty()) return false;
  // Choosing the current file again needs no question; another existing file does.
  if (QFileInfo::exists(chosen) && chosen != current &&
      prompter->AskYesNo(QStringLiteral("Confirm"),
                         QStringLiteral("File \"%1\" already exists.\r\nDo you want to replace it?").arg(chosen)) !=
          Prompter::Answer::kYes) {
    return false;
  }
  return SaveAndAssemble(chosen, AssemblerArguments(chosen, true));
}

namespace {

// Gives the parent its layout, so it may be called once per window. The vertical scroll bar is
// always shown, which lets KeepAllColumnsVisible count on its width.
QTableWidget* MakeGrid(QWidget* parent, int columns, int rows, int cellWidth) {
  auto* grid = new QTableWidget(rows, columns, parent);
  grid->horizontalHeader()->hide();
  grid->verticalHeader()->hide();
  grid->horizontalHeader()->setDefaultSectionSize(cellWidth);
  grid->horizontalHeader()->setMinimumSectionSize(8);
  grid->verticalHeader()->setDefaultSectionSize(16);
  grid->verticalHeader()->setMinimumSectionSize(8);
  grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  QFont font = EditorFont(11);
  font.setBold(true);
  grid->setFont(font);
  auto* layout = new QVBoxLayout(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(grid);
  return grid;
}

// A grid window is never narrower than its columns: every column of a row
// (all 16 bytes of an EEPROM row) shows without a horizontal scroll bar.
void KeepAllColumnsVisible(QWidget* window, QTableWidget* grid) {
  // Column widths must be final before this runs. The program grid needs 9 * 40 = 360 pixels and
  // the EEPROM grid 40 + 16 * 24 = 424, each plus the frame and the scroll bar.
  int width = 2 * grid->frameWidth() + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
  for (int c = 0; c < grid->columnCount(); ++c) width += grid->columnWidth(c);
  window->setMinimumWidth(width);
}

// Items are created on the first fill and reused afterwards; the grid owns them. A row with fewer
// cells than before would leave the old text in the rest.
void SetRow(QTableWidget* grid, int row, const std::vector<std::string>& cells) {
  for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
    QTableWidgetItem* item = grid->item(row, c);
    if (!item) {
      item = new QTableWidgetItem;
      item->setTextAlignment(Qt::AlignCenter);
      grid->setItem(row, c, item);
    }
    item->setText(QString::fromStdString(cells[c]));
  }
}

}  // namespace

THEXList::THEXList(QWidget* owner)
    : TToolWindow(owner, QStringLiteral("Program Data"), "CODE", QStringLiteral("HEX")) {
  grid_ = MakeGrid(this, 9, kProgramGridRows, 40);
  KeepAllColumnsVisible(this, grid_);
  RestoreBounds();
}

void THEXList::FillProgramGrid(const DeviceImage& image) {
  // With updates off, the grid is repainted once after the fill instead of cell by cell.
  grid_->setUpdatesEnabled(false);
  for (int r = 0; r < kProgramGridRows; ++r) SetRow(grid_, r, ProgramGridRow(image, r));
  grid_->setUpdatesEnabled(true);
}

// Shows the rows of a cleared device image rather than empty cells, through the same path as real
// data.
void THEXList::ClearProgramGrid() {
  DeviceImage blank;
  ClearDeviceImage(blank);
  FillProgramGrid(blank);
}

TDATAList::TDATAList(QWidget* owner)
    : TToolWindow(owner, QStringLiteral("Eeprom Data"), "EEPROM", QStringLiteral("DATA")) {
  grid_ = MakeGrid(this, 17, kEepromGridRows, 24);
  // The first column is wider than the others and must be set before the minimum width is
  // computed.
  grid_->setColumnWidth(0, 40);
  KeepAllColumnsVisible(this, grid_);
  RestoreBounds();
}

void TDATAList::FillEepromGrid(const DeviceImage& image) {
  for (int r = 0; r < kEepromGridRows; ++r) SetRow(grid_, r, EepromGridRow(image, r));
}

void TDATAList::ClearEepromGrid() {
  DeviceImage blank;
  ClearDeviceImage(blank);
  FillEepromGrid(blank);
}

// The height is stored under the key "TOP". RestoreBounds sets just that; the place is computed by
// Dock when the window is shown.
TReport::TReport(QWidget* owner)
    : TToolWindow(owner, QStringLiteral("Compiler Report"), "REPORT_FORM", QString(), "TOP") {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  memo_ = new QPlainTextEdit(this);
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font = EditorFont(13);
  font.setBold(true);
  memo_->setFont(font);
  layout->addWidget(memo_);
  RestoreBounds();
}

QMargins TReport::FrameMargins() const {
  // Until the window manager has framed the window, its frame is taken to be
  // the main window's.
  for (const QWidget* w : std::initializer_list<const QWidget*>{this, parentWidget()}) {
    if (w && w->window()->windowHandle() && w->window()->isVisible()) {
      const QMargins m = w->window()->windowHandle()->frameMargins();
      if (!m.isNull()) return m;
    }
  }
  // No frame is known from either window, so none is allowed for; event() docks again once it is.
  return {};
}

int TReport::MinimumDockedHeight() const {
  return 4 * memo_->fontMetrics().lineSpacing() + 2 * memo_->frameWidth();
}

// Adds the margins of the last docking to the client area, so the result agrees with the place
// Dock computed.
QRect TReport::DockedFrame() const { return geometry().marginsAdded(dockedMargins_); }

void TReport::Dock(int height) {
  const QScreen* shown = parentWidget() ? parentWidget()->screen() : screen();
  const QRect area = shown ? shown->availableGeometry() : QRect(0, 0, 1024, 768);
  const QMargins m = FrameMargins();
  // The minimum is applied last and wins on a very low screen. With an area 1000 high and margins
  // of 30 and 8, the limit is 500 - 38 = 462, so a request for 600 gives 462.
  const int h = std::max(MinimumDockedHeight(), std::min(height, area.height() / 2 - m.top() - m.bottom()));
  dockedMargins_ = m;
  // QRect::bottom() is the last row inside, hence the + 1. For an area ending at 999, a bottom
  // margin of 8 and h = 200, y is 1000 - 8 - 200 = 792, and the frame ends exactly at the area's
  // edge.
  setGeometry(area.left() + m.left(), area.bottom() + 1 - m.bottom() - h, area.width() - m.left() - m.right(), h);
  if (isVisible() && onDocked) onDocked();
}

void TReport::showEvent(QShowEvent* event) {
  TToolWindow::showEvent(event);
  // Null margins mean that the window is not framed yet; event() then waits for the real ones.
  framePending_ = !windowHandle() || windowHandle()->frameMargins().isNull();
  Dock(height());
}

void TReport::hideEvent(QHideEvent* event) {
  TToolWindow::hideEvent(event);
  if (onDocked) onDocked();
}

bool TReport::event(QEvent* event) {
  const bool result = TToolWindow::event(event);
  // The window manager frames the window after it is shown: once the frame
  // is known, the window is docked again with it when it differs from the
  // one allowed for.
  if (framePending_ && isVisible() && windowHandle() &&
      (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Paint)) {
    const QMargins m = windowHandle()->frameMargins();
    if (!m.isNull()) {
      // Cleared before Dock, because setGeometry there can send move and resize events that come
      // back to this method.
      framePending_ = false;
      if (m != dockedMargins_) Dock(height());
      else if (onDocked) onDocked();
    }
  }
  return result;
}

void TReport::SetLines(const QStringList& lines) { memo_->setPlainText(lines.join('\n')); }

QStringList TReport::Lines() const {
  const QString text = memo_->toPlainText();
  // Splitting an empty string would give one empty line; an empty report is to give no lines.
  return text.isEmpty() ? QStringList() : text.split('\n');
}
