#pragma once
// The print preview window TPreviewForm: the recorded pages of the preview
// printer, one or two side by side, at a zoom that fits the page or its width
// or is a fixed or custom percentage, with an inch grid, a zoom tool, a hand
// tool, page navigation and printing; and TGoPageForm, which asks for a page.
#include <QDialog>
#include <QPoint>
#include <QString>

#include <vector>

class QComboBox;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;
class TPreviewPrinter;

// The positions of the grid's lines along one side of a page: every inch,
// k x pixelsPerInch for k = 1 to extent div pixelsPerInch.
std::vector<int> GridLinePositions(int extent, int pixelsPerInch);

// The zoom label's text: the zoom as a whole percentage.
QString ZoomText(double zoom);

class TPreviewForm : public QDialog {
 public:
  TPreviewForm(TPreviewPrinter& printer, QWidget* parent);

  // The layout (also run when the scroll box changes size).
  void ScrollBox1Resize();
  void ZoomBoxChange();
  void GridButClick();
  void TwoPageButClick();
  void OnePageButMouseUp();
  void FitPageButClick();
  void FitWidthButClick();
  void NextPageButClick();
  void PrevPageButClick();
  void FirstPageSpeedClick();
  void LastPageSpeedClick();
  void PageNumSpeedClick();
  void ZoomCursorButClick();
  void HandCursorButClick();
  void PB1MouseDown(Qt::MouseButton button, const QPoint& at);
  void PB1MouseMove(const QPoint& at);
  void PB1MouseUp();
  void PrintButClick();
  void CloseButClick();
  void SetPage(int page);
  void UpdateButtons();

  // Selects a zoom box entry without running its change handler.
  void SelectZoom(const QString& entry);
  // Starts at a zoom of one's own ("Custom").
  void SetCustomZoom(double zoom);

  double Zoom() const { return zoom_; }
  int CurrentPage() const { return current_; }
  bool TwoPageView() const;
  // The page (from 0) a page box shows, -1 for none: box 0 is PB1, 1 is PB2.
  int PageShownIn(int box) const;

  QComboBox* ZoomBox() const { return zoomBox_; }
  QToolButton* PrintBut() const { return printBut_; }
  QToolButton* PrevPageBut() const { return prevBut_; }
  QToolButton* NextPageBut() const { return nextBut_; }
  QToolButton* FitPageBut() const { return fitPageBut_; }
  QToolButton* FitWidthBut() const { return fitWidthBut_; }
  QToolButton* GridBut() const { return gridBut_; }
  QToolButton* ZoomCursorBut() const { return zoomCursorBut_; }
  QToolButton* HandCursorBut() const { return handCursorBut_; }
  QToolButton* OnePageBut() const { return onePageBut_; }
  QToolButton* TwoPageBut() const { return twoPageBut_; }
  QToolButton* FirstPageSpeed() const { return firstSpeed_; }
  QToolButton* PrevPageSpeed() const { return prevSpeed_; }
  QToolButton* NextPageSpeed() const { return nextSpeed_; }
  QToolButton* LastPageSpeed() const { return lastSpeed_; }
  QToolButton* PageNumSpeed() const { return pageNumSpeed_; }
  QLabel* CurPageLabel() const { return curPageLabel_; }
  QLabel* ZoomLabel() const { return zoomLabel_; }
  QLabel* HintLabel() const { return hintLabel_; }
  QScrollArea* ScrollBox1() const { return scrollBox_; }
  QWidget* ContainPanel() const { return containPanel_; }
  QWidget* PagePanel() const { return pagePanel_; }
  QWidget* PagePanel2() const { return pagePanel2_; }
  QWidget* PB1() const { return pb1_; }
  QWidget* PB2() const { return pb2_; }

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildToolBar(class QVBoxLayout* layout);
  void BuildStatusBar(class QVBoxLayout* layout);
  void PBPaint(QWidget* box, int page);
  QSize PageSize() const;  // of the pages, in their device's pixels
  QPoint PageResolution() const;

  TPreviewPrinter& printer_;
  int current_ = 0;
  double zoom_ = 1.0;
  bool laying_out_ = false;
  bool dragging_ = false;
  QPoint dragStart_;

  QComboBox* zoomBox_ = nullptr;
  QToolButton* printBut_ = nullptr;
  QToolButton* prevBut_ = nullptr;
  QToolButton* nextBut_ = nullptr;
  QToolButton* fitPageBut_ = nullptr;
  QToolButton* fitWidthBut_ = nullptr;
  QToolButton* gridBut_ = nullptr;
  QToolButton* zoomCursorBut_ = nullptr;
  QToolButton* handCursorBut_ = nullptr;
  QToolButton* onePageBut_ = nullptr;
  QToolButton* twoPageBut_ = nullptr;
  QToolButton* firstSpeed_ = nullptr;
  QToolButton* prevSpeed_ = nullptr;
  QToolButton* nextSpeed_ = nullptr;
  QToolButton* lastSpeed_ = nullptr;
  QToolButton* pageNumSpeed_ = nullptr;
  QLabel* curPageLabel_ = nullptr;
  QLabel* zoomLabel_ = nullptr;
  QLabel* hintLabel_ = nullptr;
  QScrollArea* scrollBox_ = nullptr;
  QWidget* containPanel_ = nullptr;
  QWidget* pagePanel_ = nullptr;
  QWidget* pagePanel2_ = nullptr;
  QWidget* pb1_ = nullptr;
  QWidget* pb2_ = nullptr;
};

class TGoPageForm : public QDialog {
 public:
  explicit TGoPageForm(QWidget* parent);
  QSpinBox* PageNum() const { return pageNum_; }

 private:
  QSpinBox* pageNum_;
};
