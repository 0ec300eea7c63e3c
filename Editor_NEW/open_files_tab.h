#pragma once
// The tabs of the open documents (OpenFilesTab): one tab per document, each
// as wide as its caption, laid out in as many rows as the width needs, so
// every open document has its tab on the screen however many are open. A
// press selects a tab, the pointer lights the tab under it, Left and Right
// move the selection while the tabs have the keyboard.
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>

class TOpenFilesTab : public QWidget {
  Q_OBJECT

 public:
  explicit TOpenFilesTab(QWidget* parent = nullptr);

  int addTab(const QString& caption);
  void removeTab(int index);
  void setTabText(int index, const QString& caption);
  QString tabText(int index) const;
  int count() const { return static_cast<int>(captions_.size()); }
  int currentIndex() const { return current_; }
  void setCurrentIndex(int index);

  // Where tab `index` lies in the widget (empty for no such tab), the tab at
  // a point (-1: none), and the rows the tabs take at the present width.
  QRect tabRect(int index) const;
  int tabAt(const QPoint& point) const;
  int rowCount() const;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 signals:
  void currentChanged(int index);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  QSize TabSize(int index) const;
  // The tabs' places for a width: left to right, a new row when the next
  // tab does not fit beside the ones before it.
  QVector<QRect> Layout(int width) const;
  // The tabs' places at the present width, laid out again when the width or
  // the tabs have changed.
  const QVector<QRect>& Rects() const;
  void Relayout();

  QStringList captions_;
  int current_ = -1;
  int hover_ = -1;
  mutable QVector<QRect> rects_;
  mutable int layoutWidth_ = -1;  // the width rects_ are for; -1: to be laid out
};
