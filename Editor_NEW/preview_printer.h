#pragma once
// Printing the current document and the preview printer TPreviewPrinter: the
// document is cut into pages, one recorded picture per printed page, drawn
// against the printer (the screen when the system has no printer); the
// preview window shows the recordings and prints them again when asked.
#include <QMargins>
#include <QPicture>
#include <QRect>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPrinter;
class QsciScintilla;
class QWidget;

// The page setup the main window keeps for the editor's run: margins in
// thousandths of an inch (0 until the user sets them).
struct PageSetupRecord {
  int marginLeft = 0;
  int marginTop = 0;
  int marginRight = 0;
  int marginBottom = 0;
};

// The measures of the device pages are drawn against: pixels per inch across
// and down, and the physical page in pixels.
struct DeviceMeasures {
  int dpiX = 96;
  int dpiY = 96;
  int pageWidth = 816;
  int pageHeight = 1056;
  // The edges of the sheet the device cannot print on, in pixels.
  QMargins unprintable;
};

// The physical page of the device reduced by margins given in thousandths of
// an inch, each inset rounded to the nearest pixel; a margin smaller than
// the device's unprintable edge takes that edge, so no character is cut.
QRect PrintRectangle(const DeviceMeasures& device, const PageSetupRecord& margins);

// What each printed page carries besides the text: the document's name, the
// date printed, the page number; the text wraps at the rectangle's edge and
// keeps the editor's line numbers.
struct PrintOptions {
  QString fileName;
  QString date;
};

// Draws page pageNumber (from 1) of the control's text, starting at character
// position from, within rect on the painter; returns the position after the
// last character drawn (the control's length when no text remains).
long DrawMemoPage(QsciScintilla& control, QPainter& painter, const QRect& rect, long from,
                  int pageNumber, const PrintOptions& options);

// Whether a printer can print now: a file printer, or a system with a printer.
bool PrinterAvailable(const QPrinter& printer);

// Prints the whole text of the control on the printer, within the page setup's
// margins. False (with the reason in error) when nothing could be printed.
bool PrintDocument(QsciScintilla& control, QPrinter& printer, const PageSetupRecord& margins,
                   const PrintOptions& options, QString* error);

// One recorded page: a picture whose drawing device has the measures of the
// device it was recorded against, so text is laid out as it will print.
class TPagePicture : public QPicture {
 public:
  explicit TPagePicture(const DeviceMeasures& measures) : measures_(measures) {}
  const DeviceMeasures& Measures() const { return measures_; }

 protected:
  int metric(PaintDeviceMetric m) const override;

 private:
  DeviceMeasures measures_;
};

// Plays a recorded page on a painter, each page pixel becoming scaleX by
// scaleY pixels of the painter's device.
void PlayPage(QPainter& painter, const TPagePicture& page, double scaleX, double scaleY);

enum class TOrientation { kPortrait, kLandscape };
enum class TUnits { unInches, unCentimeters };
enum class TZoomOption { zoFitToPage, zoFitToWidth, zoTwoPages, zoCustom };

struct TTextOptions {
  double MarginLeft = 1.0;
  double MarginTop = 1.0;
  double MarginRight = 1.0;
  double MarginBottom = 1.0;
};

class TPreviewPrinter {
 public:
  // printer: the application's printer (owned by the caller).
  explicit TPreviewPrinter(QPrinter* printer);
  ~TPreviewPrinter();
  TPreviewPrinter(const TPreviewPrinter&) = delete;
  TPreviewPrinter& operator=(const TPreviewPrinter&) = delete;

  TOrientation Orientation = TOrientation::kPortrait;
  QString Title;
  TTextOptions TextOptions;
  TUnits Units = TUnits::unInches;
  bool ShowGrid = false;
  TZoomOption ZoomOption = TZoomOption::zoFitToPage;
  int ZoomVal = 100;
  // Progress: the message, a page number (-1: none) and the kind (0 paginating,
  // 1 printing, 2 pagination complete, 3 print job complete).
  std::function<void(const QString& message, int pageNum, int statusType)> OnStatus;

  void BeginDoc();
  void NewPage();
  void EndDoc();
  QPainter* Canvas();  // the current page's painter; marks the page used
  int PageCount() const { return static_cast<int>(pages_.size()); }
  const TPagePicture& GetPage(int index) const { return *pages_[static_cast<size_t>(index)]; }
  const DeviceMeasures& Measures() const { return measures_; }
  QPrinter* Printer() const { return printer_; }
  void SetUnits(TUnits units);
  double UnitsFactor() const { return unitsFactor_; }

  // Cuts the control's text into recorded pages within TextOptions' margins.
  void PrintMemo(QsciScintilla& control, const PrintOptions& options);
  // Shows the preview window modally.
  void Preview(QWidget* parent);
  // The print dialog for the recorded pages; false when cancelled or failed.
  bool Print(QWidget* parent);
  // Prints pages first to last (from 0) on the printer, copies times in one
  // job. False when the printer cannot print.
  bool PrintPages(int first, int last, int copies = 1);

 private:
  void Status(const QString& message, int pageNum, int statusType);
  DeviceMeasures ReferenceMeasures();

  QPrinter* printer_;
  std::vector<std::unique_ptr<TPagePicture>> pages_;
  std::unique_ptr<QPainter> canvas_;
  bool docOpen_ = false;
  bool pageUsed_ = false;
  DeviceMeasures measures_;
  double unitsFactor_ = 1.0;
};
