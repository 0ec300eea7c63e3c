#include "preview_printer.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPageLayout>
#include <QtMath>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScreen>
#include <QToolButton>

#include "highlighters.h"
#include "preview_form.h"

namespace {

// The font of the page's own lines (name, date, page number), as the first
// page's canvas starts with it.
QFont PageFont() {
  QFont font(QStringLiteral("Arial"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(10);
  return font;
}

// The sheet a page layout describes (its paper and orientation) measured at
// dpiX by dpiY pixels per inch.
DeviceMeasures SheetMeasures(const QPageLayout& layout, int dpiX, int dpiY) {
  DeviceMeasures m;
  m.dpiX = dpiX;
  m.dpiY = dpiY;
  const QSizeF inches = layout.fullRect(QPageLayout::Inch).size();
  m.pageWidth = qRound(inches.width() * dpiX);
  m.pageHeight = qRound(inches.height() * dpiY);
  QPageLayout inInches = layout;
  inInches.setUnits(QPageLayout::Inch);
  const QMarginsF edge = inInches.minimumMargins();
  m.unprintable = QMargins(qCeil(edge.left() * dpiX), qCeil(edge.top() * dpiY), qCeil(edge.right() * dpiX),
                           qCeil(edge.bottom() * dpiY));
  return m;
}

DeviceMeasures MeasuresOf(const QPrinter& printer) {
  return SheetMeasures(printer.pageLayout(), printer.logicalDpiX(), printer.logicalDpiY());
}

QRect InsetPage(const DeviceMeasures& device, double left, double top, double right, double bottom) {
  const int l = std::max(qRound(left * device.dpiX), device.unprintable.left());
  const int t = std::max(qRound(top * device.dpiY), device.unprintable.top());
  const int r = device.pageWidth - std::max(qRound(right * device.dpiX), device.unprintable.right());
  const int b = device.pageHeight - std::max(qRound(bottom * device.dpiY), device.unprintable.bottom());
  return QRect(l, t, r - l, b - t);
}

QPageLayout::Orientation ToPageOrientation(TOrientation o) {
  return o == TOrientation::kPortrait ? QPageLayout::Portrait : QPageLayout::Landscape;
}

// While it lives, the control looks as it prints: its styles have their print
// colours, text dark on white paper whatever the screen's theme (a dark
// theme's light text would print white on white), the line numbers too; and
// the column edge, a guide for typing, is not drawn on the page.
class PrintLook {
 public:
  explicit PrintLook(QsciScintilla& control)
      : control_(control), edgeMode_(control.SendScintilla(QsciScintillaBase::SCI_GETEDGEMODE)) {
    control.SendScintilla(QsciScintillaBase::SCI_SETEDGEMODE, QsciScintillaBase::EDGE_NONE);
    const auto* lexer = dynamic_cast<const TSyntaxLexer*>(control.lexer());
    for (int style = 0; style <= QsciScintillaBase::STYLE_LINENUMBER; ++style) {
      if (style > TSyntaxLexer::kLabel && style < QsciScintillaBase::STYLE_DEFAULT) continue;
      saved_.push_back({style, Get(QsciScintillaBase::SCI_STYLEGETFORE, style),
                        Get(QsciScintillaBase::SCI_STYLEGETBACK, style)});
      QColor ink = lexer && style <= TSyntaxLexer::kLabel ? lexer->PrintColor(style) : QColor(Qt::black);
      if (ContrastRatio(ink, Qt::white) < 3.0) ink = Qt::black;
      Set(QsciScintillaBase::SCI_STYLESETFORE, style, ink);
      Set(QsciScintillaBase::SCI_STYLESETBACK, style, Qt::white);
    }
  }
  ~PrintLook() {
    control_.SendScintilla(QsciScintillaBase::SCI_SETEDGEMODE, static_cast<unsigned long>(edgeMode_));
    for (const Saved& s : saved_) {
      control_.SendScintilla(QsciScintillaBase::SCI_STYLESETFORE, static_cast<unsigned long>(s.style), s.fore);
      control_.SendScintilla(QsciScintillaBase::SCI_STYLESETBACK, static_cast<unsigned long>(s.style), s.back);
    }
  }
  PrintLook(const PrintLook&) = delete;
  PrintLook& operator=(const PrintLook&) = delete;

 private:
  struct Saved {
    int style;
    long fore, back;
  };
  long Get(int message, int style) {
    return control_.SendScintilla(static_cast<unsigned>(message), static_cast<unsigned long>(style));
  }
  void Set(int message, int style, const QColor& c) {
    control_.SendScintilla(static_cast<unsigned>(message), static_cast<unsigned long>(style), c);
  }
  QsciScintilla& control_;
  long edgeMode_;
  std::vector<Saved> saved_;
};

// Restores the cursor however the work ends.
struct WaitCursor {
  WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}  // namespace

QRect PrintRectangle(const DeviceMeasures& device, const PageSetupRecord& margins) {
  return InsetPage(device, margins.marginLeft / 1000.0, margins.marginTop / 1000.0,
                   margins.marginRight / 1000.0, margins.marginBottom / 1000.0);
}

long DrawMemoPage(QsciScintilla& control, QPainter& painter, const QRect& rect, long from,
                  int pageNumber, const PrintOptions& options) {
  const long length = control.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  painter.save();
  painter.setPen(Qt::black);
  const int line = QFontMetrics(painter.font(), painter.device()).height();
  const QRect head(rect.left(), rect.top(), rect.width(), line);
  painter.drawText(head, Qt::AlignLeft | Qt::AlignVCenter, options.fileName);
  painter.drawText(head, Qt::AlignRight | Qt::AlignVCenter, options.date);
  const int rule = head.bottom() + line / 4;
  painter.drawLine(rect.left(), rule, rect.right(), rule);
  const QRect foot(rect.left(), rect.bottom() - line + 1, rect.width(), line);
  painter.drawText(foot, Qt::AlignHCenter | Qt::AlignVCenter, QStringLiteral("Page %1").arg(pageNumber));
  painter.restore();

  const QRect text(rect.left(), rule + line / 2, rect.width(), foot.top() - line / 2 - (rule + line / 2));
  if (from >= length || text.width() <= 0 || text.height() <= 0) return length;
  control.SendScintilla(QsciScintillaBase::SCI_SETPRINTWRAPMODE, QsciScintillaBase::SC_WRAP_WORD);
  control.SendScintilla(QsciScintillaBase::SCI_SETPRINTCOLOURMODE,
                        QsciScintillaBase::SC_PRINT_COLOURONWHITE);
  long next = 0;
  {
    PrintLook look(control);
    // The control draws with the painter's state: it starts from a plain one.
    painter.save();
    next = control.SendScintilla(QsciScintillaBase::SCI_FORMATRANGE, 1, &painter, text, from, length);
    painter.restore();
  }
  // A page too small for a single line would never end the document.
  return next > from ? next : length;
}

bool PrinterAvailable(const QPrinter& printer) {
  // Without a printer on the system a printer object falls back to a PDF
  // printer without a file: that prints nowhere.
  if (printer.outputFormat() == QPrinter::PdfFormat) return !printer.outputFileName().isEmpty();
  return !QPrinterInfo::availablePrinterNames().isEmpty();
}

bool PrintDocument(QsciScintilla& control, QPrinter& printer, const PageSetupRecord& margins,
                   const PrintOptions& options, QString* error) {
  if (!PrinterAvailable(printer)) {
    *error = QStringLiteral("Cannot print: this system has no printer.\r"
                            "Print Preview can print the pages to a PDF file.");
    return false;
  }
  // The pages are recorded and played on the printer as the preview records
  // and shows them: what prints is what the preview shows.
  TPreviewPrinter pages(&printer);
  pages.Orientation = printer.pageLayout().orientation() == QPageLayout::Portrait ? TOrientation::kPortrait
                                                                                   : TOrientation::kLandscape;
  pages.TextOptions = {margins.marginLeft / 1000.0, margins.marginTop / 1000.0, margins.marginRight / 1000.0,
                       margins.marginBottom / 1000.0};
  pages.PrintMemo(control, options);
  if (pages.PrintPages(0, pages.PageCount() - 1)) return true;
  *error = QStringLiteral("Cannot print: the printer \"%1\" does not start a print job.")
               .arg(printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : printer.printerName());
  return false;
}

int TPagePicture::metric(PaintDeviceMetric m) const {
  switch (m) {
    case PdmWidth: return measures_.pageWidth;
    case PdmHeight: return measures_.pageHeight;
    case PdmWidthMM: return qRound(measures_.pageWidth * 25.4 / measures_.dpiX);
    case PdmHeightMM: return qRound(measures_.pageHeight * 25.4 / measures_.dpiY);
    case PdmDpiX:
    case PdmPhysicalDpiX: return measures_.dpiX;
    case PdmDpiY:
    case PdmPhysicalDpiY: return measures_.dpiY;
    default: return QPicture::metric(m);
  }
}

void PlayPage(QPainter& painter, const TPagePicture& page, double scaleX, double scaleY) {
  // A picture plays its drawing scaled from the system's default resolution
  // to the device's; that scale is taken back out, so one page pixel becomes
  // exactly scaleX by scaleY device pixels.
  const QPicture plain;
  const QPaintDevice* device = painter.device();
  painter.save();
  // A recording leaves out what did not change from the state its painter
  // started in (a black pen): the page is played from that state, not from
  // the player's (a window's painter starts with the theme's text colour).
  painter.setPen(QPen());
  painter.setBrush(QBrush());
  painter.setFont(PageFont());
  painter.setBackgroundMode(Qt::TransparentMode);
  painter.scale(scaleX * plain.logicalDpiX() / device->logicalDpiX(),
                scaleY * plain.logicalDpiY() / device->logicalDpiY());
  painter.drawPicture(0, 0, page);
  painter.restore();
}

TPreviewPrinter::TPreviewPrinter(QPrinter* printer) : printer_(printer) {}

TPreviewPrinter::~TPreviewPrinter() {
  canvas_.reset();  // a painter ends before the page it paints on goes
}

void TPreviewPrinter::Status(const QString& message, int pageNum, int statusType) {
  if (OnStatus) OnStatus(message, pageNum, statusType);
}

void TPreviewPrinter::SetUnits(TUnits units) {
  Units = units;
  unitsFactor_ = units == TUnits::unCentimeters ? 2.54 : 1.0;
}

DeviceMeasures TPreviewPrinter::ReferenceMeasures() {
  if (printer_ && PrinterAvailable(*printer_)) {
    printer_->setPageOrientation(ToPageOrientation(Orientation));
    return MeasuresOf(*printer_);
  }
  // Without a printer the pages are laid out at the screen's resolution on
  // the paper chosen in the page setup (they may be printed on it later, to
  // a file), or on a sheet of 8.5 by 11 inches.
  int dpiX = 96, dpiY = 96;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    dpiX = qRound(screen->logicalDotsPerInchX());
    dpiY = qRound(screen->logicalDotsPerInchY());
  }
  QPageLayout sheet = printer_ ? printer_->pageLayout()
                               : QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF());
  sheet.setOrientation(ToPageOrientation(Orientation));
  return SheetMeasures(sheet, dpiX, dpiY);
}

void TPreviewPrinter::BeginDoc() {
  docOpen_ = true;
  canvas_.reset();
  pages_.clear();
  NewPage();
}

void TPreviewPrinter::NewPage() {
  QFont font = PageFont();
  QBrush brush(Qt::NoBrush);
  QPen pen;
  if (canvas_) {
    font = canvas_->font();
    brush = canvas_->brush();
    pen = canvas_->pen();
    canvas_.reset();
  }
  measures_ = ReferenceMeasures();
  pages_.push_back(std::make_unique<TPagePicture>(measures_));
  canvas_ = std::make_unique<QPainter>(pages_.back().get());
  canvas_->setFont(font);
  canvas_->setBrush(brush);
  canvas_->setPen(pen);
  pageUsed_ = false;
  Status(QStringLiteral("Paginating page %1").arg(PageCount()), PageCount(), 0);
}

QPainter* TPreviewPrinter::Canvas() {
  pageUsed_ = true;
  return canvas_.get();
}

void TPreviewPrinter::EndDoc() {
  docOpen_ = false;
  canvas_.reset();
  if (!pageUsed_ && !pages_.empty()) pages_.pop_back();
  Status(QStringLiteral("Pagination Complete"), -1, 2);
}

void TPreviewPrinter::PrintMemo(QsciScintilla& control, const PrintOptions& options) {
  WaitCursor wait;
  const TUnits savedUnits = Units;
  SetUnits(TUnits::unInches);
  control.setUpdatesEnabled(false);
  const long length = control.SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
  long position = 0;
  int page = 0;
  do {
    if (++page == 1) BeginDoc();
    else NewPage();
    const QRect rect = InsetPage(measures_, TextOptions.MarginLeft / unitsFactor_,
                                 TextOptions.MarginTop / unitsFactor_, TextOptions.MarginRight / unitsFactor_,
                                 TextOptions.MarginBottom / unitsFactor_);
    position = DrawMemoPage(control, *Canvas(), rect, position, page, options);
  } while (position < length);
  EndDoc();
  SetUnits(savedUnits);
  control.setUpdatesEnabled(true);
}

void TPreviewPrinter::Preview(QWidget* parent) {
  TPreviewForm form(*this, parent);
  form.GridBut()->setChecked(ShowGrid);
  switch (ZoomOption) {
    case TZoomOption::zoFitToPage: form.SelectZoom(QStringLiteral("Fit To Page")); break;
    case TZoomOption::zoFitToWidth: form.SelectZoom(QStringLiteral("Fit To Width")); break;
    case TZoomOption::zoTwoPages: form.TwoPageButClick(); break;
    case TZoomOption::zoCustom: form.SetCustomZoom(ZoomVal / 100.0); break;
  }
  form.ScrollBox1Resize();
  form.exec();
}

bool TPreviewPrinter::Print(QWidget* parent) {
  if (!printer_ || PageCount() == 0) return false;
  printer_->setFromTo(1, PageCount());
  QPrintDialog dialog(printer_, parent);
  dialog.setMinMax(1, PageCount());
  dialog.setOption(QAbstractPrintDialog::PrintPageRange);
  if (dialog.exec() != QDialog::Accepted) return false;
  int first = 0;
  int last = PageCount() - 1;
  if (printer_->printRange() == QPrinter::PageRange && printer_->fromPage() > 0) {
    first = printer_->fromPage() - 1;
    last = std::min(printer_->toPage(), PageCount()) - 1;
  }
  const int copies = std::max(1, printer_->copyCount());
  printer_->setCopyCount(1);
  return PrintPages(first, last, copies);
}

bool TPreviewPrinter::PrintPages(int first, int last, int copies) {
  if (!printer_ || !PrinterAvailable(*printer_) || first < 0 || last >= PageCount() || first > last) return false;
  WaitCursor wait;
  printer_->setPageOrientation(ToPageOrientation(Orientation));
  printer_->setDocName(Title);
  printer_->setFullPage(true);
  QPainter painter;
  if (!painter.begin(printer_)) return false;
  const DeviceMeasures target = MeasuresOf(*printer_);
  bool firstSheet = true;
  for (int copy = 0; copy < copies; ++copy) {
    for (int i = first; i <= last; ++i) {
      Status(QStringLiteral("Printing page %1").arg(i + 1), i + 1, 1);
      if (!firstSheet) printer_->newPage();
      firstSheet = false;
      const TPagePicture& page = GetPage(i);
      PlayPage(painter, page, double(target.dpiX) / page.Measures().dpiX,
               double(target.dpiY) / page.Measures().dpiY);
    }
  }
  const bool ok = painter.end();
  Status(QStringLiteral("Print Job Complete"), -1, 3);
  return ok;
}
