/*
 * Lays out, paints and drives a strip of tabs that wraps into rows. The captions, the selected
 * index and the tab under the pointer are the state; the tab rectangles are derived from the
 * captions, kept for one widget width, and shared by painting, hit testing and row counting. A
 * change of caption, font or style goes through Relayout, which drops the kept rectangles and asks
 * the surrounding layout for a new height. Mouse and keys select through setCurrentIndex, which
 * repaints and emits currentChanged.
 */
#include "open_files_tab.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionTab>
#include <QStyleOptionTabBarBase>
#include <QStylePainter>

#include <algorithm>

namespace {

// A caption is shown as written: a '&' in a file name is no mnemonic.
QString Shown(const QString& caption) {
  QString text = caption;
  // QString::replace works in place, hence the copy. "a&b" becomes "a&&b", which is drawn as
  // "a&b".
  return text.replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

TOpenFilesTab::TOpenFilesTab(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_Hover);
  // Without tracking, move events come only while a button is held, and the tab under the pointer
  // would not light up.
  setMouseTracking(true);
  // Focus comes by the Tab key and not by a click, so selecting a tab with the mouse leaves the
  // keyboard where it was.
  setFocusPolicy(Qt::TabFocus);
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// The layout is dropped before the selection is made, so a receiver of currentChanged already
// finds the new tab's rectangle. Later tabs are added without a signal and leave the selection
// alone.
int TOpenFilesTab::addTab(const QString& caption) {
  captions_.append(caption);
  const int index = count() - 1;
  Relayout();
  // The first tab is selected as it comes, as a tab bar does.
  if (current_ < 0) setCurrentIndex(index);
  return index;
}

void TOpenFilesTab::removeTab(int index) {
  if (index < 0 || index >= count()) return;
  captions_.removeAt(index);
  // The indexes after the removed tab shift down, so the old hover index could light the wrong
  // tab; the next mouse move sets it again.
  hover_ = -1;
  if (captions_.isEmpty()) {
    current_ = -1;
    Relayout();
    emit currentChanged(-1);
    return;
  }
  Relayout();
  // With tab 3 selected and tab 1 removed, the selection becomes 2. No signal is sent, so a caller
  // that stored the index must read it again.
  if (index < current_) {
    --current_;  // the same document stays selected
    update();
  } else if (index == current_) {
    // The tab that moved into the place, or the one before the last.
    current_ = -1;
    // current_ was set to -1 because setCurrentIndex ignores an unchanged index and would send no
    // signal. Removing tab 4 of five leaves four tabs, and min(4, 3) selects tab 3.
    setCurrentIndex(std::min(index, count() - 1));
  }
}

void TOpenFilesTab::setTabText(int index, const QString& caption) {
  if (index < 0 || index >= count()) return;
  captions_[index] = caption;
  Relayout();
}

QString TOpenFilesTab::tabText(int index) const { return captions_.value(index); }

// An index out of range or already selected is ignored without a signal, so this cannot be used to
// clear the selection.
void TOpenFilesTab::setCurrentIndex(int index) {
  if (index < 0 || index >= count() || index == current_) return;
  current_ = index;
  update();
  emit currentChanged(index);
}

QRect TOpenFilesTab::tabRect(int index) const { return Rects().value(index); }

// The empty space to the right of a row's last tab belongs to no tab and gives -1.
int TOpenFilesTab::tabAt(const QPoint& point) const {
  const QVector<QRect>& rects = Rects();
  for (int i = 0; i < rects.size(); ++i) {
    if (rects[i].contains(point)) return i;
  }
  return -1;
}

int TOpenFilesTab::rowCount() const {
  int rows = 0;
  // QRect::bottom() is top + height - 1. With rows 24 high, the second row ends at 47, and 47 / 24
  // + 1 gives 2.
  for (const QRect& r : Rects()) rows = std::max(rows, r.bottom() / std::max(1, r.height()) + 1);
  return rows;
}

// The natural size of a tab, before any cut to the widget's width. The index must be valid.
// TextShowMnemonic makes the doubled '&' count as the one character that is drawn.
QSize TOpenFilesTab::TabSize(int index) const {
  QStyleOptionTab option;
  option.initFrom(this);
  option.shape = QTabBar::RoundedNorth;
  option.documentMode = true;
  option.text = Shown(captions_[index]);
  const int hframe = style()->pixelMetric(QStyle::PM_TabBarTabHSpace, &option, this);
  const int vframe = style()->pixelMetric(QStyle::PM_TabBarTabVSpace, &option, this);
  const QFontMetrics metrics = fontMetrics();
  const QSize contents(metrics.size(Qt::TextShowMnemonic, option.text).width() + hframe, metrics.height() + vframe);
  return style()->sizeFromContents(QStyle::CT_TabBarTab, &option, contents, this);
}

QVector<QRect> TOpenFilesTab::Layout(int width) const {
  QVector<QRect> rects;
  int x = 0, row = 0, rowHeight = 0;
  // The tallest tab sets the height of all rows; rowCount and paintEvent rely on that when they
  // divide by it.
  for (int i = 0; i < count(); ++i) rowHeight = std::max(rowHeight, TabSize(i).height());
  for (int i = 0; i < count(); ++i) {
    // A caption wider than the whole width has a row of its own, cut short.
    const int w = std::min(TabSize(i).width(), std::max(1, width));
    // For a width of 200 and tabs of 90, 80 and 60, the third would end at 230 and starts row 1.
    // The test for x > 0 keeps a row's first tab from wrapping and leaving an empty row.
    if (x > 0 && x + w > width) {
      x = 0;
      ++row;
    }
    rects.append(QRect(x, row * rowHeight, w, rowHeight));
    x += w;
  }
  return rects;
}

// Compares the width alone, so any other change that moves tabs must call Relayout first. The
// reference is to the member and shows the new places after the next layout.
const QVector<QRect>& TOpenFilesTab::Rects() const {
  if (layoutWidth_ != width()) {
    rects_ = Layout(width());
    layoutWidth_ = width();
  }
  return rects_;
}

void TOpenFilesTab::Relayout() {
  layoutWidth_ = -1;
  // More or fewer rows: the layout gives the tabs their new height.
  updateGeometry();
  update();
}

int TOpenFilesTab::heightForWidth(int width) const {
  // Works out the rows afresh, since a layout may ask about widths other than the present one; the
  // kept rectangles stay untouched.
  const QVector<QRect> rects = Layout(width);
  return rects.isEmpty() ? 0 : rects.last().bottom() + 1;
}

// The preferred width puts the tabs in one row, but the height is that of the present width once
// there is one.
QSize TOpenFilesTab::sizeHint() const {
  int w = 0;
  for (int i = 0; i < count(); ++i) w += TabSize(i).width();
  return QSize(w, heightForWidth(width() > 0 ? width() : w));
}

QSize TOpenFilesTab::minimumSizeHint() const {
  return QSize(0, heightForWidth(width() > 0 ? width() : sizeHint().width()));
}

void TOpenFilesTab::resizeEvent(QResizeEvent* event) {
  // The height is compared first, so that a resize to the right height does not ask for yet
  // another layout pass.
  QWidget::resizeEvent(event);
  // Another width may need more or fewer rows.
  if (heightForWidth(width()) != height()) updateGeometry();
  update();
}

void TOpenFilesTab::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // These change the tab sizes while the width stays the same, which Rects would not notice.
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) Relayout();
}

void TOpenFilesTab::paintEvent(QPaintEvent*) {
  const QVector<QRect>& rects = Rects();
  QStylePainter painter(this);
  QStyleOptionTabBarBase base;
  base.initFrom(this);
  base.shape = QTabBar::RoundedNorth;
  base.documentMode = true;
  const int overlap = style()->pixelMetric(QStyle::PM_TabBarBaseOverlap, nullptr, this);
  base.rect = QRect(0, height() - overlap, width(), overlap);
  if (current_ >= 0) base.selectedTabRect = rects.value(current_);
  base.tabBarRect = rect();
  painter.drawPrimitive(QStyle::PE_FrameTabBarBase, base);

  // The selected tab last, so that it lies over its neighbours.
  QVector<int> order;
  for (int i = 0; i < rects.size(); ++i) {
    if (i != current_) order.append(i);
  }
  if (current_ >= 0 && current_ < rects.size()) order.append(current_);
  for (int i : order) {
    QStyleOptionTab option;
    option.initFrom(this);
    option.shape = QTabBar::RoundedNorth;
    option.documentMode = true;
    option.tabIndex = i;
    option.rect = rects[i];
    option.row = rects[i].top() / std::max(1, rects[i].height());
    option.text = Shown(captions_[i]);
    // initFrom copies the state of the whole widget, so each tab would look focused or hovered;
    // the flags are cleared here and set again for the one tab they concern.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Selected);
    if (i == current_) {
      option.state |= QStyle::State_Selected;
      if (hasFocus()) option.state |= QStyle::State_HasFocus;
    }
    if (i == hover_) option.state |= QStyle::State_MouseOver;
    // Neighbours with another top lie in another row, so the ends of a row are found by comparing
    // tops.
    const bool first = i == 0 || rects[i - 1].top() != rects[i].top();
    const bool last = i + 1 == rects.size() || rects[i + 1].top() != rects[i].top();
    option.position = first && last ? QStyleOptionTab::OnlyOneTab
                      : first       ? QStyleOptionTab::Beginning
                      : last        ? QStyleOptionTab::End
                                    : QStyleOptionTab::Middle;
    // The test for !first also keeps tab 0 from matching a current_ of -1.
    option.selectedPosition = !last && i + 1 == current_    ? QStyleOptionTab::NextIsSelected
                              : !first && i - 1 == current_ ? QStyleOptionTab::PreviousIsSelected
                                                            : QStyleOptionTab::NotAdjacent;
    // A caption cut short ends in an ellipsis.
    const int room = option.rect.width() - (TabSize(i).width() - fontMetrics().horizontalAdvance(captions_[i]));
    if (room < fontMetrics().horizontalAdvance(captions_[i]))
      option.text = Shown(fontMetrics().elidedText(captions_[i], Qt::ElideMiddle, std::max(0, room)));
    // A selected tab reaches down into the base line below it; above
    // another row of tabs it keeps to its own place.
    const bool lastRow = rects[i].top() == rects.last().top();
    painter.save();
    if (!lastRow) painter.setClipRect(rects[i]);
    painter.drawControl(QStyle::CE_TabBarTab, option);
    painter.restore();
  }
}

void TOpenFilesTab::mousePressEvent(QMouseEvent* event) {
  // Only the left button selects: the right one opens the pop-up menu on
  // the tab in front.
  if (event->button() != Qt::LeftButton) {
    event->ignore();
    return;
  }
  const int index = tabAt(event->position().toPoint());
  if (index >= 0) setCurrentIndex(index);
}

void TOpenFilesTab::mouseMoveEvent(QMouseEvent* event) {
  const int index = tabAt(event->position().toPoint());
  // Repaints when the pointer reaches another tab, not at each move.
  if (index != hover_) {
    hover_ = index;
    update();
  }
  QWidget::mouseMoveEvent(event);
}

void TOpenFilesTab::leaveEvent(QEvent* event) {
  hover_ = -1;
  update();
  QWidget::leaveEvent(event);
}

// The selection does not wrap round: Left on the first tab and Right on the last go to the base
// class like other keys.
void TOpenFilesTab::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Left && current_ > 0) {
    setCurrentIndex(current_ - 1);
  } else if (event->key() == Qt::Key_Right && current_ + 1 < count()) {
    setCurrentIndex(current_ + 1);
  } else {
    QWidget::keyPressEvent(event);
  }
}
