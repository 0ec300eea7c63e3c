/*
 * Shows the pages held by a preview printer in a scrolling window, one or two at a time, at a
 * chosen zoom. The zoom box's entry decides the layout: buttons and mouse clicks select an entry
 * and then call ScrollBox1Resize, which derives zoom_, sizes the sheets and places them. Page
 * moves go through SetPage and then UpdateButtons. The page boxes keep no picture; each paint
 * event calls back into PBPaint, which replays the page at the box's scale. A small dialog asks
 * for a page number to go to.
 */
#include "preview_form.h"

#include "dialog_fields.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusTipEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <functional>

#include "preview_printer.h"

namespace {

// These texts are keys as well as captions: SelectZoom finds entries by them and ScrollBox1Resize
// compares with them.
const QString kFitToPage = QStringLiteral("Fit To Page");
const QString kFitToWidth = QStringLiteral("Fit To Width");
const QString kCustom = QStringLiteral("Custom");

// The zoom box's entries with a fixed zoom.
struct FixedZoom {
  const char* entry;
  double zoom;
};
// Fills the zoom box and is searched again for the chosen entry's factor, so an entry added here
// works in both places.
const FixedZoom kFixedZooms[] = {{"25%", 0.25},  {"50%", 0.5},   {"75%", 0.75},
                                 {"100%", 1.0},  {"125%", 1.25}, {"150%", 1.5},
                                 {"200%", 2.0},  {"300%", 3.0},  {"400%", 4.0}};

// A page box: paints through the window and passes its mouse on.
class PageBox : public QWidget {
 public:
  // The callbacks are plain functions, so the class needs no signals. Each may stay unset: the
  // second box gets onPaint alone, and presses on it do nothing.
  explicit PageBox(QWidget* parent) : QWidget(parent) {}
  std::function<void()> onPaint;
  std::function<void(Qt::MouseButton, const QPoint&)> onPress;
  std::function<void(const QPoint&)> onMove;
  std::function<void()> onRelease;

 protected:
  void paintEvent(QPaintEvent*) override {
    // A QPainter may be opened on a widget only during its paint event, so the form paints from
    // within this call.
    if (onPaint) onPaint();
  }
  void mousePressEvent(QMouseEvent* e) override {
    if (onPress) onPress(e->button(), e->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* e) override {
    // Mouse tracking is off by default, so moves arrive here while a button is held.
    if (onMove) onMove(e->position().toPoint());
  }
  void mouseReleaseEvent(QMouseEvent*) override {
    if (onRelease) onRelease();
  }
};

// The zoom tool's cursor: a magnifying glass.
QCursor ZoomCursor() {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  // A wide white stroke under the narrower black one leaves a light rim, so the cursor shows on
  // dark ground as well.
  p.setPen(QPen(Qt::white, 5));
  p.drawEllipse(QPointF(12, 12), 8, 8);
  p.drawLine(QPointF(18, 18), QPointF(28, 28));
  p.setPen(QPen(Qt::black, 2.5));
  p.drawEllipse(QPointF(12, 12), 8, 8);
  p.drawLine(QPointF(18, 18), QPointF(28, 28));
  // The painter must let go of the pixmap before the cursor is made from it.
  p.end();
  // The hot spot is the centre of the lens, so the zoom goes by the point seen through it.
  return QCursor(pixmap, 12, 12);
}

QToolButton* Button(QWidget* parent, const QString& text, const QString& hint, bool checkable = false) {
  auto* b = new QToolButton(parent);
  b->setText(text);
  b->setToolTip(hint);
  // The status tip reaches TPreviewForm::event, which shows it in the hint label.
  b->setStatusTip(hint);
  b->setCheckable(checkable);
  b->setAutoRaise(true);
  return b;
}

}  // namespace

// Gives one position per full inch, without the edge at 0. An extent of 2550 at 300 per inch gives
// 300, 600 and so on up to 2400; an extent of 600 gives 300 and 600, its far edge included. A
// resolution of zero or less gives no lines and avoids the division.
std::vector<int> GridLinePositions(int extent, int pixelsPerInch) {
  std::vector<int> positions;
  if (pixelsPerInch <= 0) return positions;
  for (int k = 1; k <= extent / pixelsPerInch; ++k) positions.push_back(k * pixelsPerInch);
  return positions;
}

// Rounds to whole percent, so 0.6818 shows as 68%.
QString ZoomText(double zoom) {
  return QLocale().toString(static_cast<qlonglong>(std::llround(zoom * 100))) + QLatin1Char('%');
}

TPreviewForm::TPreviewForm(TPreviewPrinter& printer, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint),
      printer_(printer) {
  setWindowTitle(QStringLiteral("Preview Form"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  BuildToolBar(layout);

  scrollBox_ = new QScrollArea(this);
  // The form sizes the contents itself in ScrollBox1Resize; a resizable widget would be stretched
  // by the scroll area.
  scrollBox_->setWidgetResizable(false);
  // Parent of both sheets; setWidget below hands it over to the scroll area.
  containPanel_ = new QWidget;
  containPanel_->setAutoFillBackground(true);
  QPalette grey = containPanel_->palette();
  grey.setColor(QPalette::Window, Qt::gray);
  containPanel_->setPalette(grey);
  QPalette white = grey;
  white.setColor(QPalette::Window, Qt::white);
  pagePanel_ = new QWidget(containPanel_);
  pagePanel2_ = new QWidget(containPanel_);
  const QCursor zoomCursor = ZoomCursor();
  for (QWidget* panel : {pagePanel_, pagePanel2_}) {
    panel->setAutoFillBackground(true);
    panel->setPalette(white);
    auto* box = new PageBox(panel);
    box->setCursor(zoomCursor);
    (panel == pagePanel_ ? pb1_ : pb2_) = box;
  }
  pagePanel2_->hide();
  // The page index is read at each paint, so changing current_ and calling update() is enough to
  // show another page.
  static_cast<PageBox*>(pb1_)->onPaint = [this] { PBPaint(pb1_, current_); };
  // In one-page view the index is -1, which PBPaint shows as a blank sheet.
  static_cast<PageBox*>(pb2_)->onPaint = [this] { PBPaint(pb2_, TwoPageView() ? current_ + 1 : -1); };
  static_cast<PageBox*>(pb1_)->onPress = [this](Qt::MouseButton b, const QPoint& at) { PB1MouseDown(b, at); };
  static_cast<PageBox*>(pb1_)->onMove = [this](const QPoint& at) { PB1MouseMove(at); };
  static_cast<PageBox*>(pb1_)->onRelease = [this] { PB1MouseUp(); };
  scrollBox_->setWidget(containPanel_);
  // The size that matters is the viewport's, which also changes when scroll bars come and go; the
  // form's own resize event would miss that.
  scrollBox_->viewport()->installEventFilter(this);
  layout->addWidget(scrollBox_, 1);
  BuildStatusBar(layout);

  // Selects the entry without laying anything out; the layout waits for showEvent and the
  // viewport's resize events, when there is a real size to fit.
  SelectZoom(kFitToPage);
  setWindowState(Qt::WindowMaximized);
  resize(900, 700);
  SetPage(0);
  UpdateButtons();
}

void TPreviewForm::BuildToolBar(QVBoxLayout* layout) {
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 2, 4, 2);
  printBut_ = Button(this, QStringLiteral("&Print..."), QStringLiteral("Print the pages"));
  prevBut_ = Button(this, QStringLiteral("Pre&v"), QStringLiteral("Previous page"));
  nextBut_ = Button(this, QStringLiteral("&Next"), QStringLiteral("Next page"));
  zoomBox_ = new QComboBox(this);
  zoomBox_->addItems({kFitToPage, kFitToWidth, kCustom});
  for (const FixedZoom& z : kFixedZooms) zoomBox_->addItem(QString::fromLatin1(z.entry));
  zoomBox_->setStatusTip(QStringLiteral("Zoom"));
  fitPageBut_ = Button(this, QStringLiteral("Page"), QStringLiteral("Fit the page into the window"), true);
  fitWidthBut_ = Button(this, QStringLiteral("Width"), QStringLiteral("Fit the page's width into the window"), true);
  gridBut_ = Button(this, QStringLiteral("Grid"), QStringLiteral("Show an inch grid"), true);
  zoomCursorBut_ = Button(this, QStringLiteral("Zoom"), QStringLiteral("Left click zooms in, right click zooms out"), true);
  handCursorBut_ = Button(this, QStringLiteral("Hand"), QStringLiteral("Drag the page"), true);
  onePageBut_ = Button(this, QStringLiteral("&1"), QStringLiteral("One page"), true);
  twoPageBut_ = Button(this, QStringLiteral("&2"), QStringLiteral("Two pages"), true);
  auto* closeBut = Button(this, QStringLiteral("&Close"), QStringLiteral("Close the preview"));
  // One tool and one page view at a time; the two fit buttons may both be up.
  for (auto group : {std::pair{zoomCursorBut_, handCursorBut_}, std::pair{onePageBut_, twoPageBut_}}) {
    // The group's exclusivity means that checking one button of a pair releases the other, which
    // the handlers rely on when they call setChecked.
    auto* g = new QButtonGroup(this);
    g->addButton(group.first);
    g->addButton(group.second);
    g->setExclusive(true);
  }
  zoomCursorBut_->setChecked(true);
  onePageBut_->setChecked(true);
  for (QWidget* w : std::initializer_list<QWidget*>{printBut_, prevBut_, nextBut_, zoomBox_, fitPageBut_,
                                                    fitWidthBut_, gridBut_, zoomCursorBut_, handCursorBut_,
                                                    onePageBut_, twoPageBut_, closeBut})
    bar->addWidget(w);
  bar->addStretch();
  layout->addLayout(bar);

  // clicked is not emitted by setChecked, so the handlers and the layout can set button states
  // without setting off one another.
  connect(printBut_, &QToolButton::clicked, this, [this] { PrintButClick(); });
  connect(prevBut_, &QToolButton::clicked, this, [this] { PrevPageButClick(); });
  connect(nextBut_, &QToolButton::clicked, this, [this] { NextPageButClick(); });
  // activated is sent for the user's choice alone, not when the code changes the index.
  connect(zoomBox_, &QComboBox::activated, this, [this] { ZoomBoxChange(); });
  connect(fitPageBut_, &QToolButton::clicked, this, [this] { FitPageButClick(); });
  connect(fitWidthBut_, &QToolButton::clicked, this, [this] { FitWidthButClick(); });
  connect(gridBut_, &QToolButton::clicked, this, [this] { GridButClick(); });
  connect(zoomCursorBut_, &QToolButton::clicked, this, [this] { ZoomCursorButClick(); });
  connect(handCursorBut_, &QToolButton::clicked, this, [this] { HandCursorButClick(); });
  connect(onePageBut_, &QToolButton::clicked, this, [this] { OnePageButMouseUp(); });
  connect(twoPageBut_, &QToolButton::clicked, this, [this] { TwoPageButClick(); });
  connect(closeBut, &QToolButton::clicked, this, [this] { CloseButClick(); });
}

void TPreviewForm::BuildStatusBar(QVBoxLayout* layout) {
  auto* bar = new QHBoxLayout;
  bar->setContentsMargins(4, 2, 4, 2);
  firstSpeed_ = Button(this, QStringLiteral("|<"), QStringLiteral("First page"));
  prevSpeed_ = Button(this, QStringLiteral("<"), QStringLiteral("Previous page"));
  nextSpeed_ = Button(this, QStringLiteral(">"), QStringLiteral("Next page"));
  lastSpeed_ = Button(this, QStringLiteral(">|"), QStringLiteral("Last page"));
  pageNumSpeed_ = Button(this, QStringLiteral("#"), QStringLiteral("Go to a page"));
  curPageLabel_ = new QLabel(this);
  zoomLabel_ = new QLabel(this);
  hintLabel_ = new QLabel(this);
  for (QLabel* label : {curPageLabel_, zoomLabel_, hintLabel_}) {
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setContentsMargins(6, 0, 6, 0);
  }
  curPageLabel_->setMinimumWidth(120);
  zoomLabel_->setMinimumWidth(60);
  for (QWidget* w : std::initializer_list<QWidget*>{firstSpeed_, prevSpeed_, nextSpeed_, lastSpeed_,
                                                    pageNumSpeed_, curPageLabel_, zoomLabel_})
    bar->addWidget(w);
  // The hint label takes the spare width, while the page and zoom labels keep at least their
  // minimum.
  bar->addWidget(hintLabel_, 1);
  layout->addLayout(bar);
  connect(firstSpeed_, &QToolButton::clicked, this, [this] { FirstPageSpeedClick(); });
  // Shares its handler with the tool bar's button, as the next button does, so both bars behave
  // alike.
  connect(prevSpeed_, &QToolButton::clicked, this, [this] { PrevPageButClick(); });
  connect(nextSpeed_, &QToolButton::clicked, this, [this] { NextPageButClick(); });
  connect(lastSpeed_, &QToolButton::clicked, this, [this] { LastPageSpeedClick(); });
  connect(pageNumSpeed_, &QToolButton::clicked, this, [this] { PageNumSpeedClick(); });
}

// The first page's size stands for all sheets in the layout. With no pages the printer's own
// measures still give a sheet to lay out.
QSize TPreviewForm::PageSize() const {
  const DeviceMeasures& m = printer_.PageCount() > 0 ? printer_.GetPage(0).Measures() : printer_.Measures();
  return QSize(m.pageWidth, m.pageHeight);
}

// Taken from the same source as PageSize, so dividing the size by it gives inches.
QPoint TPreviewForm::PageResolution() const {
  const DeviceMeasures& m = printer_.PageCount() > 0 ? printer_.GetPage(0).Measures() : printer_.Measures();
  return QPoint(m.dpiX, m.dpiY);
}

bool TPreviewForm::TwoPageView() const { return twoPageBut_->isChecked(); }

// Box 0 holds the current page, and another box the one after it in two-page view. With page index
// 4 of 5 pages current, the second box would need index 5 and gets -1.
int TPreviewForm::PageShownIn(int box) const {
  const int page = box == 0 ? current_ : (TwoPageView() ? current_ + 1 : -1);
  return page >= 0 && page < printer_.PageCount() ? page : -1;
}

// Changes the entry with the box's signals blocked; the caller starts the layout. A text not in
// the box gives index -1, which ScrollBox1Resize turns into Fit To Page.
void TPreviewForm::SelectZoom(const QString& entry) {
  QSignalBlocker block(zoomBox_);
  zoomBox_->setCurrentIndex(zoomBox_->findText(entry));
}

// Takes effect at the next ScrollBox1Resize, which leaves zoom_ alone for the custom entry.
void TPreviewForm::SetCustomZoom(double zoom) {
  zoom_ = zoom;
  SelectZoom(kCustom);
}

void TPreviewForm::ScrollBox1Resize() {
  // Resizing the contents can show or hide scroll bars, which resizes the viewport and leads back
  // here through eventFilter. The nested call is dropped.
  if (laying_out_) return;
  laying_out_ = true;
  if (zoomBox_->currentIndex() < 0) SelectZoom(kFitToPage);
  const QString entry = zoomBox_->currentText();
  fitPageBut_->setChecked(entry == kFitToPage);
  fitWidthBut_->setChecked(entry == kFitToWidth);

  const int cw = scrollBox_->viewport()->width();
  const int ch = scrollBox_->viewport()->height();
  const double sp = scrollBox_->logicalDpiY();
  const QSize page = PageSize();
  const QPoint ppi = PageResolution();
  if (entry == kFitToPage) {
    // Inches of window divided by inches of page, with 10 pixels kept free on each side. A
    // viewport 740 high at 96 per inch gives 720 / 96 = 7.5; a page of 3300 at 300 per inch is 11
    // high, so the zoom is about 0.68.
    zoom_ = (ch - 20) / sp / (double(page.height()) / ppi.y());
  } else if (entry == kFitToWidth) {
    zoom_ = (cw - 20) / sp / (double(page.width()) / ppi.x());
  } else if (entry != kCustom) {
    zoom_ = 1.0;
    for (const FixedZoom& z : kFixedZooms) {
      if (entry == QLatin1String(z.entry)) zoom_ = z.zoom;
    }
  }
  // Two pages are shown only with Fit To Page. This must come before the TwoPageView calls below,
  // which read the button it changes.
  if (entry != kFitToPage) onePageBut_->setChecked(true);

  // Page pixels become inches and then screen pixels: 96 * 0.5 * 3300 / 300 = 528 at half size.
  const int ph = static_cast<int>(sp * zoom_ * page.height() / ppi.y());
  const int pw = static_cast<int>(sp * zoom_ * page.width() / ppi.x());
  pagePanel_->resize(pw, ph);
  pagePanel2_->resize(pw, ph);
  pagePanel2_->setVisible(TwoPageView());
  // Each sheet brings 20 pixels with it: sheets 400 wide need 420 for one page and 840 for two.
  const int content = pw + 20 + (TwoPageView() ? pw + 20 : 0);
  // When the sheet fits, the container is one pixel smaller than the viewport, so no scroll bar is
  // called for; otherwise it is as large as sheet and margins.
  const int containerH = ph + 20 < ch ? ch - 1 : ph + 20;
  const int containerW = content < cw ? cw - 1 : content;
  containPanel_->resize(containerW, containerH);
  const int top = ph + 20 < containerH ? containerH / 2 - ph / 2 : 10;
  // content - 20 is the sheets with the gap between them. Two sheets of 400 in a viewport of 1000
  // give 499 - 410 = 89, and the second sheet starts at 89 + 420 = 509. When there is no room to
  // spare, the margin is 10.
  const int left = content < containerW ? containerW / 2 - (content - 20) / 2 : 10;
  pagePanel_->move(left, top);
  pagePanel2_->move(left + pw + 20, top);
  pb1_->setGeometry(0, 0, pw, ph);
  pb2_->setGeometry(0, 0, pw, ph);
  zoomLabel_->setText(ZoomText(zoom_));
  laying_out_ = false;
}

void TPreviewForm::ZoomBoxChange() {
  // Twice: the first layout may add or take away the scroll bars.
  ScrollBox1Resize();
  ScrollBox1Resize();
}

// A click on the button when it is already down would let it up; the layout sets it again from the
// zoom box's entry.
void TPreviewForm::FitPageButClick() {
  SelectZoom(kFitToPage);
  ZoomBoxChange();
}

void TPreviewForm::FitWidthButClick() {
  SelectZoom(kFitToWidth);
  ZoomBoxChange();
}

void TPreviewForm::TwoPageButClick() {
  twoPageBut_->setChecked(true);
  // Any other entry would make ScrollBox1Resize go back to one page, so this must be selected
  // before the layout.
  SelectZoom(kFitToPage);
  ScrollBox1Resize();
  pb2_->update();
}

void TPreviewForm::OnePageButMouseUp() {
  onePageBut_->setChecked(true);
  SelectZoom(kFitToPage);
  ScrollBox1Resize();
}

// PBPaint reads the button's state itself, so repainting both boxes is enough.
void TPreviewForm::GridButClick() {
  pb1_->update();
  pb2_->update();
}

void TPreviewForm::PBPaint(QWidget* box, int pageIndex) {
  QPainter painter(box);
  painter.fillRect(box->rect(), Qt::white);
  // For an index without a page, the blank sheet just filled is what remains.
  if (pageIndex < 0 || pageIndex >= printer_.PageCount()) return;
  const TPagePicture& page = printer_.GetPage(pageIndex);
  const DeviceMeasures& m = page.Measures();
  // The scale comes from this page's own measures, so its full width fills the box: 408 pixels for
  // a page of 2550 is 0.16.
  const double sx = double(box->width()) / m.pageWidth;
  const double sy = double(box->height()) / m.pageHeight;
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  PlayPage(painter, page, sx, sy);
  if (!gridBut_->isChecked()) return;
  // A pen of width 0 is cosmetic and stays one pixel wide at any scale.
  painter.setPen(QPen(QColor(0xC0, 0xC0, 0xC0), 0));
  for (int x : GridLinePositions(m.pageWidth, m.dpiX)) {
    // Grid positions are in the page's own pixels: the line at 300 falls on 48 at a scale of 0.16.
    const int at = qRound(x * sx);
    painter.drawLine(at, 0, at, box->height());
  }
  for (int y : GridLinePositions(m.pageHeight, m.dpiY)) {
    const int at = qRound(y * sy);
    painter.drawLine(0, at, box->width(), at);
  }
}

// Does not check the range; callers pass a valid index, or 0 when there are no pages. Indexes
// count from 0 and the label from 1. UpdateButtons is to follow, since the buttons depend on
// current_.
void TPreviewForm::SetPage(int page) {
  current_ = page;
  curPageLabel_->setText(QStringLiteral("Page %1 of %2").arg(page + 1).arg(printer_.PageCount()));
  pb1_->update();
  pb2_->update();
}

void TPreviewForm::UpdateButtons() {
  nextBut_->setEnabled(current_ + 1 < printer_.PageCount());
  prevBut_->setEnabled(current_ > 0);
  // The status bar's buttons copy the state of the tool bar's, so the two conditions are written
  // once.
  nextSpeed_->setEnabled(nextBut_->isEnabled());
  lastSpeed_->setEnabled(nextBut_->isEnabled());
  prevSpeed_->setEnabled(prevBut_->isEnabled());
  firstSpeed_->setEnabled(prevBut_->isEnabled());
  pageNumSpeed_->setEnabled(printer_.PageCount() > 1);
}

// Moves by one page in two-page view too, so the sheet on the right becomes the one on the left.
void TPreviewForm::NextPageButClick() {
  if (current_ + 1 >= printer_.PageCount()) return;
  SetPage(current_ + 1);
  UpdateButtons();
}

void TPreviewForm::PrevPageButClick() {
  if (current_ <= 0) return;
  SetPage(current_ - 1);
  UpdateButtons();
}

void TPreviewForm::FirstPageSpeedClick() {
  SetPage(0);
  UpdateButtons();
}

void TPreviewForm::LastPageSpeedClick() {
  // Without pages, PageCount() - 1 would be -1; the index stays at 0.
  SetPage(std::max(0, printer_.PageCount() - 1));
  UpdateButtons();
}

void TPreviewForm::PageNumSpeedClick() {
  TGoPageForm ask(this);
  // The range must be set before the value: a spin box stops at 99 by default and would cut page
  // 120 down to it.
  ask.PageNum()->setRange(1, std::max(1, printer_.PageCount()));
  ask.PageNum()->setValue(current_ + 1);
  if (ask.exec() != QDialog::Accepted) return;
  SetPage(ask.PageNum()->value() - 1);
  UpdateButtons();
}

// Sets the cursor; what a press does is decided in PB1MouseDown by the hand button, which the
// group releases here.
void TPreviewForm::ZoomCursorButClick() {
  zoomCursorBut_->setChecked(true);
  pb1_->setCursor(ZoomCursor());
  pb2_->setCursor(ZoomCursor());
}

void TPreviewForm::HandCursorButClick() {
  handCursorBut_->setChecked(true);
  pb1_->setCursor(Qt::PointingHandCursor);
  pb2_->setCursor(Qt::PointingHandCursor);
}

void TPreviewForm::PB1MouseDown(Qt::MouseButton button, const QPoint& at) {
  // With the hand tool, any button starts a drag and the zoom stays as it is.
  if (handCursorBut_->isChecked()) {
    dragStart_ = at;
    dragging_ = true;
    return;
  }
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  const QSize old = pagePanel_->size();
  // One step in and one step out cancel each other: 1.0 goes to 1.5 and back. The custom entry
  // selected next keeps the layout from replacing this value.
  zoom_ = button == Qt::LeftButton ? zoom_ * 1.5 : zoom_ / 1.5;
  SelectZoom(kCustom);
  ScrollBox1Resize();
  // The clicked point comes to the middle of the scroll box.
  const QSize now = pagePanel_->size();
  // The clicked point is scaled to the new size: x = 200 on a sheet of 400 lies at 300 on one of
  // 600. Half the box's width is taken off, and the scroll bar limits a result outside its range.
  // The test avoids dividing by a zero width.
  if (old.width() > 0)
    scrollBox_->horizontalScrollBar()->setValue(static_cast<int>(double(now.width()) * at.x() / old.width()) -
                                                scrollBox_->width() / 2);
  if (old.height() > 0)
    scrollBox_->verticalScrollBar()->setValue(static_cast<int>(double(now.height()) * at.y() / old.height()) -
                                              scrollBox_->height() / 2);
}

// The position is relative to the page box, which moves as the view scrolls. Dragging from 100 to
// 90 scrolls by 10 and puts the pointer at 100 of the box again, so dragStart_ stays the reference
// and is not updated.
void TPreviewForm::PB1MouseMove(const QPoint& at) {
  if (!dragging_) return;
  QScrollBar* h = scrollBox_->horizontalScrollBar();
  QScrollBar* v = scrollBox_->verticalScrollBar();
  h->setValue(h->value() + dragStart_.x() - at.x());
  v->setValue(v->value() + dragStart_.y() - at.y());
}

void TPreviewForm::PB1MouseUp() { dragging_ = false; }

void TPreviewForm::PrintButClick() { printer_.Print(this); }

void TPreviewForm::CloseButClick() { close(); }

bool TPreviewForm::event(QEvent* event) {
  // While the preview is shown its hints go to its own hint label.
  if (event->type() == QEvent::StatusTip) {
    hintLabel_->setText(static_cast<QStatusTipEvent*>(event)->tip());
    // Returning true ends the event here, so the tip does not travel on to a parent window.
    return true;
  }
  return QDialog::event(event);
}

bool TPreviewForm::eventFilter(QObject* watched, QEvent* event) {
  // Only watches: the event is passed on, so the viewport still handles its own resize.
  if (watched == scrollBox_->viewport() && event->type() == QEvent::Resize) ScrollBox1Resize();
  return QDialog::eventFilter(watched, event);
}

// Starts at the first page and reads the page count anew, as the printer may hold other pages than
// when the form was built.
void TPreviewForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  SetPage(0);
  UpdateButtons();
  ScrollBox1Resize();
}

// Sets just the lower limit; the caller gives the full range and the value, and reads the value
// back after exec() returns Accepted.
TGoPageForm::TGoPageForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Go to Page Number"));
  auto* layout = new QVBoxLayout(this);
  pageNum_ = new QSpinBox(this);
  pageNum_->setMinimum(1);
  layout->addWidget(pageNum_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  FitTitle(this);
}
