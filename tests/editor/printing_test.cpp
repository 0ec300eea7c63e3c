// Printing and the print preview: the print rectangle, pagination with its
// progress messages, pages printed to a PDF file and read back as pictures
// and text, and the preview window's zoom, page views and navigation.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>

#include "main_window_fixture.h"
#include "pdf_pages.h"
#include "preview_form.h"
#include "preview_printer.h"

namespace {

// A document of numbered lines "LINE 0001" ... in an editor control set up as
// the editor's own (line numbers in the margin).
void FillNumberedLines(QsciScintilla& control, int lines) {
  QString text;
  for (int i = 1; i <= lines; ++i) text += QStringLiteral("LINE %1 of the printed program\r\n").arg(i, 4, 10, QChar('0'));
  control.setText(text);
  // The margin's own numbers lack the word LINE, so they cannot be mistaken for lines of the text
  // if they are printed.
  control.setMarginType(0, QsciScintilla::NumberMargin);
  control.setMarginWidth(0, QStringLiteral("00000"));
}

int PdfPageCount(const QString& pdf) {
  for (const QByteArray& line : RunTool(QStringLiteral("pdfinfo"), {pdf}).split('\n')) {
    // The count follows the six characters of "Pages:" after some blanks, which trimming removes.
    // Without such a line, as after a failed run of the tool, the result is 0.
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  }
  return 0;
}

QString PdfPageText(const QString& pdf, int page) {
  // Pages count from 1 here, as in the poppler tools, while PrintPages counts from 0.
  const QString n = QString::number(page);
  return QString::fromUtf8(RunTool(QStringLiteral("pdftotext"), {"-f", n, "-l", n, "-layout", pdf, "-"}));
}

// The numbers of the LINE nnnn lines on a page, in order.
QList<int> LineNumbersOn(const QString& pageText) {
  QList<int> numbers;
  static const QRegularExpression kLine(QStringLiteral("LINE (\\d{4})"));
  // Matches come in the order of the extracted text, so a caller can also check the order of
  // lines.
  for (auto it = kLine.globalMatch(pageText); it.hasNext();) numbers.append(it.next().captured(1).toInt());
  return numbers;
}

// One page rendered at 72 pixels per inch in grey: its size and the box
// around everything darker than mid grey.
struct PageInk {
  QSize size;
  // Stays a null rectangle for a blank page, which isValid() tells apart from a box of one pixel.
  QRect ink;
};

PageInk RenderPage(const QString& pdf, int page, const QString& folder) {
  // With one page asked for and -singlefile, the tool adds only .pgm to this name, so each page
  // overwrites the picture of the one before in the same folder.
  const QString prefix = folder + QStringLiteral("/page");
  const QString n = QString::number(page);
  RunTool(QStringLiteral("pdftoppm"), {"-r", "72", "-gray", "-singlefile", "-f", n, "-l", n, pdf, prefix});
  QFile f(prefix + QStringLiteral(".pgm"));
  PageInk result;
  if (!f.open(QIODevice::ReadOnly)) return result;
  const QByteArray data = f.readAll();
  // "P5\n<w> <h>\n255\n" then one byte a pixel.
  const QList<QByteArray> head = data.left(64).split('\n');
  const QList<QByteArray> dims = head.value(1).split(' ');
  const int w = dims.value(0).toInt(), h = dims.value(1).toInt();
  // The three header lines and their line ends come before the pixels: for "P5", "612 792" and
  // "255" that is 2 + 7 + 3 + 3 = 15 bytes.
  const int offset = head.value(0).size() + head.value(1).size() + head.value(2).size() + 3;
  result.size = QSize(w, h);
  // The box starts inside out, so the first dark pixel sets all four sides; right stays -1 when
  // there is none.
  int left = w, top = h, right = -1, bottom = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Without the cast, a signed char would turn white (255) into -1, and the whole sheet would
      // count as ink.
      if (static_cast<unsigned char>(data[offset + y * w + x]) >= 128) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right >= 0) result.ink = QRect(QPoint(left, top), QPoint(right, bottom));
  return result;
}

std::unique_ptr<QPrinter> PdfPrinter(const QString& path, QPageLayout::Orientation orientation) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(path);
  printer->setPageSize(QPageSize(QPageSize::Letter));
  printer->setPageOrientation(orientation);
  // Puts the origin at the corner of the sheet instead of the printer's own margins, so that
  // positions on the page are measured from the paper's edge.
  printer->setFullPage(true);
  return printer;
}

TEST(PrintRectangle, MarginsInThousandthsOfAnInchInsetThePhysicalPage) {
  struct Case {
    DeviceMeasures device;
    PageSetupRecord margins;
    QRect expected;
  };
  // Margins go left, top, right, bottom, each scaled by the resolution of its own direction and
  // rounded to the nearest pixel. In the third case 500 at 600 dpi gives 300 and 250 at 300 dpi
  // gives 75, while 1001 gives 600.6, so 601, and 1 gives 0.3, so 0. In the last case the top
  // margin of 60 pixels gives way to the edge of 90, and the right one of 0 to 80.
  const Case cases[] = {
      {{600, 600, 5100, 6600, {}}, {1000, 1000, 1000, 1000}, QRect(600, 600, 3900, 5400)},
      {{300, 300, 2550, 3300, {}}, {0, 0, 0, 0}, QRect(0, 0, 2550, 3300)},  // before any page setup
      {{600, 300, 5100, 3300, {}}, {500, 250, 1001, 1}, QRect(300, 75, 5100 - 601 - 300, 3300 - 0 - 75)},
      // A printer that cannot print to the sheet's edge: no margin is smaller
      // than its unprintable edge.
      {{600, 600, 4960, 7016, QMargins(100, 90, 80, 70)}, {0, 0, 0, 0}, QRect(100, 90, 4960 - 180, 7016 - 160)},
      {{600, 600, 4960, 7016, QMargins(100, 90, 80, 70)}, {1000, 100, 0, 1000}, QRect(600, 90, 4960 - 680, 7016 - 690)},
  };
  for (const Case& c : cases) EXPECT_EQ(PrintRectangle(c.device, c.margins), c.expected) << c.expected.x();
}

// Whether a word can be read on paper: dark ink inside its box.
bool Inked(const QImage& page, const QRectF& box) {
  // The box is in points and fits the picture directly only at 72 pixels per inch. It is widened
  // to whole pixels, then cut to the page so that no pixel outside is read; a box off the page has
  // no ink.
  const QRect r = box.toAlignedRect().intersected(page.rect());
  for (int y = r.top(); y <= r.bottom(); ++y) {
    for (int x = r.left(); x <= r.right(); ++x) {
      if (qGray(page.pixel(x, y)) < 110) return true;
    }
  }
  return false;
}

TEST(PreviewPrinter, PaginatesWithProgressAndPrintsARangeOfPages) {
  QTemporaryDir dir;
  auto printer = PdfPrinter(dir.filePath(QStringLiteral("range.pdf")), QPageLayout::Portrait);
  // Works on the printer it is given, which is declared first and so outlives it.
  TPreviewPrinter preview(printer.get());
  QStringList messages;
  // Set before PrintMemo, since the messages are sent while it lays out the pages.
  preview.OnStatus = [&](const QString& m, int, int) { messages.append(m); };
  QsciScintilla control;

  preview.PrintMemo(control, {});  // an empty document gives one empty page
  EXPECT_EQ(preview.PageCount(), 1);
  EXPECT_EQ(messages, (QStringList{"Paginating page 1", "Pagination Complete"}));

  FillNumberedLines(control, 200);
  messages.clear();
  // Laying out again starts afresh: the count and the messages begin at page 1, without the empty
  // page from before.
  preview.PrintMemo(control, {QStringLiteral("prog.bas"), QStringLiteral("today")});
  const int pages = preview.PageCount();
  // Pages 2 and 3 are printed below, so the text must be long enough to have them.
  ASSERT_GE(pages, 3);
  QStringList expected;
  for (int i = 1; i <= pages; ++i) expected << QStringLiteral("Paginating page %1").arg(i);
  expected << QStringLiteral("Pagination Complete");
  EXPECT_EQ(messages, expected);

  messages.clear();
  // The range counts from 0 and includes both ends, while the messages count from 1.
  ASSERT_TRUE(preview.PrintPages(1, 2));  // pages 2 and 3
  EXPECT_EQ(messages, (QStringList{"Printing page 2", "Printing page 3", "Print Job Complete"}));
  const QString pdf = dir.filePath(QStringLiteral("range.pdf"));
  ASSERT_EQ(PdfPageCount(pdf), 2);
  // The recorded pages print as they were laid out: page 2 of the document
  // first, going on where page 1 of the document ended.
  preview.PrintPages(0, 0);
  // Every job writes the same file anew, so page 1 of the file is the page just printed: the
  // document's first here, its second after the next call.
  const int lastOnFirst = LineNumbersOn(PdfPageText(pdf, 1)).last();
  preview.PrintPages(1, 1);
  EXPECT_EQ(LineNumbersOn(PdfPageText(pdf, 1)).first(), lastOnFirst + 1);
}

// The document printed to a PDF file, straight from the editor and from the
// preview's recorded pages: margins, orientation and page breaks as set.
class PrintToPdf : public MainWindowTest {};

TEST_F(PrintToPdf, PagesKeepTheMarginsOrientationAndOrderOfTheText) {
  struct Case {
    const char* name;
    QPageLayout::Orientation orientation;
    int margin;  // thousandths of an inch, all four sides
    bool throughPreview;
  };
  const Case cases[] = {
      {"portrait, one inch", QPageLayout::Portrait, 1000, false},
      {"landscape, half an inch", QPageLayout::Landscape, 500, false},
      {"no page setup yet: from the sheet's edge", QPageLayout::Portrait, 0, false},
      {"preview, one inch", QPageLayout::Portrait, 1000, true},
      {"preview, landscape", QPageLayout::Landscape, 750, true},
  };
  QStringList lines;
  for (int i = 1; i <= 150; ++i) lines << QStringLiteral("LINE %1 of the printed program").arg(i, 4, 10, QChar('0'));
  Start(kit.Write(QStringLiteral("prog.bas"), lines));
  QTemporaryDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file for each case, so that no check can read pages left by the case before.
    const QString pdf = dir.filePath(QString::fromLatin1(c.name).replace(' ', '_') + QStringLiteral(".pdf"));
    // Nothing is printed on this printer; it only supplies the Letter page layout for the editor's
    // own printer.
    auto printer = PdfPrinter(pdf, c.orientation);
    QPrinter& app = *form->Printer();
    app.setOutputFormat(QPrinter::PdfFormat);
    app.setOutputFileName(pdf);
    app.setPageLayout(printer->pageLayout());
    form->PageSetup() = {c.margin, c.margin, c.margin, c.margin};
    if (c.throughPreview) {
      TPreviewPrinter& preview = *form->PreviewPrinter();
      // The preview takes its margins in inches, the page setup in thousandths. Dividing by 1000.0
      // keeps the fraction: 750 gives 0.75, where whole numbers would give 0.
      preview.TextOptions = {c.margin / 1000.0, c.margin / 1000.0, c.margin / 1000.0, c.margin / 1000.0};
      // Set with the margins before PrintMemo, because the pages are laid out there and only
      // replayed by PrintPages.
      preview.Orientation = c.orientation == QPageLayout::Portrait ? TOrientation::kPortrait : TOrientation::kLandscape;
      preview.PrintMemo(*form->Editor(), form->DocumentPrintOptions());
      ASSERT_TRUE(preview.PrintPages(0, preview.PageCount() - 1));
    } else {
      form->PrintButtonClick();
    }
    // Failures to print are told through the prompter, so stop here before reading a PDF that may
    // not exist.
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();

    const int pages = PdfPageCount(pdf);
    // At least one page break is needed, or the check of the order across pages would prove
    // nothing.
    ASSERT_GE(pages, 2);
    QList<int> all;
    for (int p = 1; p <= pages; ++p) {
      const QString text = PdfPageText(pdf, p);
      EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(p)));
      EXPECT_TRUE(text.contains(QStringLiteral("prog.bas")));
      // Collected page by page, so a line lost, printed twice or out of place at a break shows in
      // the comparison at the end.
      all += LineNumbersOn(text);

      const PageInk ink = RenderPage(pdf, p, dir.path());
      const bool landscape = ink.size.width() > ink.size.height();
      EXPECT_EQ(landscape, c.orientation == QPageLayout::Landscape);
      // Margins of 1000, 750 and 500 give 72, 54 and 36 pixels, with no remainder.
      const int inset = c.margin * 72 / 1000;  // at 72 pixels per inch
      ASSERT_TRUE(ink.ink.isValid());
      // A pixel or two is allowed, since smoothed edges of letters can fall on either side of the
      // margin.
      EXPECT_GE(ink.ink.left(), inset - 1);
      EXPECT_LE(ink.ink.left(), inset + 2);  // the page's name line starts at the margin
      EXPECT_GE(ink.ink.top(), inset - 1);
      EXPECT_LE(ink.ink.right(), ink.size.width() - inset);
      EXPECT_LE(ink.ink.bottom(), ink.size.height() - inset);
    }
    // Every line once, in order, across the page breaks.
    QList<int> expected;
    for (int i = 1; i <= 150; ++i) expected.append(i);
    EXPECT_EQ(all, expected);
  }
}

TEST_F(PrintToPdf, DarkThemePrintsDarkOnWhiteHeaderIncluded) {
  const QStringList sample = {"DEVICE 1QB02", "A = B + 3", "HIGH PORTB.0 ; lamp on", "PRINT \"Hello\", 12"};
  Start(kit.Write(QStringLiteral("dark.bas"), sample));
  QPalette dark;
  dark.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
  dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  dark.setColor(QPalette::Text, QColor(0xDC, 0xDC, 0xDC));
  // Changed with the document already open, so the editor has to take up the new colours while
  // running.
  form->setPalette(dark);
  QsciScintilla& editor = *form->Editor();
  // Scintilla keeps red in the lowest byte, the reverse of QRgb; for a grey such as DC DC DC the
  // swap makes no difference to qGray.
  const long screenInk = editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, 0UL);
  // If the dark theme had not reached the editor, dark print would prove nothing.
  ASSERT_GT(qGray(QRgb(screenInk)), 180) << "the screen shows light text";

  QTemporaryDir dir;
  for (const bool throughPreview : {false, true}) {
    SCOPED_TRACE(throughPreview ? "preview" : "print");
    const QString pdf = dir.filePath(throughPreview ? QStringLiteral("preview.pdf") : QStringLiteral("print.pdf"));
    QPrinter& app = *form->Printer();
    app.setOutputFormat(QPrinter::PdfFormat);
    app.setOutputFileName(pdf);
    form->PageSetup() = {500, 500, 500, 500};
    PrintOptions options = form->DocumentPrintOptions();
    // A fixed date without spaces can be looked for as a single word in the header.
    options.date = QStringLiteral("14-12-2026");
    if (throughPreview) {
      TPreviewPrinter& preview = *form->PreviewPrinter();
      // Half an inch, the same as the 500 thousandths above, so both ways print within the same
      // margins.
      preview.TextOptions = {0.5, 0.5, 0.5, 0.5};
      preview.PrintMemo(editor, options);
      ASSERT_TRUE(preview.PrintPages(0, 0));
    } else {
      QString error;
      // Called directly and not through the print button, so that the options with the fixed date
      // are used.
      ASSERT_TRUE(PrintDocument(editor, app, form->PageSetup(), options, &error)) << error.toStdString();
    }
    // Rendered at a pixel a point, so the boxes from PdfWords can be looked up in the picture as
    // they are.
    const QImage page = RenderGrey(pdf, 1, dir.path());
    const QList<PdfWord> words = PdfWords(pdf, 1);
    QStringList expected = QStringList{QStringLiteral("dark.bas"), options.date, QStringLiteral("Page"), QStringLiteral("1")};
    // Split at blanks as the PDF reader splits words: the last line gives PRINT, "Hello", with its
    // comma, and 12.
    for (const QString& line : sample) expected += line.split(' ');
    for (const QString& word : expected) {
      bool found = false;
      for (const PdfWord& w : words) {
        // Only the end has to match, so a word still counts when something is joined to its front,
        // such as a folder before the file name. Each match must then be dark.
        if (!w.text.endsWith(word)) continue;
        found = true;
        EXPECT_TRUE(Inked(page, w.box)) << "\"" << word.toStdString() << "\" prints in no dark ink";
      }
      EXPECT_TRUE(found) << "\"" << word.toStdString() << "\" is not on the page";
    }
  }
  // The screen keeps its own colours.
  EXPECT_EQ(editor.SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, 0UL), screenInk);
}

TEST(PrintOnA4, NoCharacterIsCutWithoutMarginsOrWithoutAPrinter) {
  // A line longer than the sheet is wide, and a long date in the header.
  const QString longLine = QStringLiteral("LONG") + QString(QStringLiteral("0123456789ABCDEFGHIJ")).repeated(12) + QStringLiteral("END");
  QsciScintilla control;
  // The long line has 4 + 240 + 3 = 247 characters and no blank, so it can only be broken in the
  // middle of a word.
  control.setText(QStringLiteral("DEVICE 1QD04\r\n") + longLine + QStringLiteral("\r\nEND\r\n"));
  const PrintOptions options{QStringLiteral("/home/user/programs/a4.bas"), QStringLiteral("Monday 14 December 2026")};
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("a4.pdf"));
  // No printer on the system: a PDF printer without a file to print to.
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setFullPage(true);
  // The layout below must be made in this state, with a paper size but nowhere to print.
  ASSERT_FALSE(PrinterAvailable(printer));
  TPreviewPrinter preview(&printer);
  // With no margins, text may start at the very edge of the sheet, where a layout even slightly
  // too wide loses characters.
  preview.TextOptions = {0, 0, 0, 0};
  preview.PrintMemo(control, options);
  ASSERT_GE(preview.PageCount(), 1);
  const DeviceMeasures& laid = preview.GetPage(0).Measures();
  // Pixels over dots per inch give inches, times 25.4 millimetres: 4960 pixels at 600 dpi are
  // 209.97 mm.
  EXPECT_NEAR(laid.pageWidth * 25.4 / laid.dpiX, 210.0, 1.0) << "the pages are not laid out on A4";
  EXPECT_NEAR(laid.pageHeight * 25.4 / laid.dpiY, 297.0, 1.0);
  // The pages printed later to a file on that paper.
  printer.setOutputFileName(pdf);
  // The pages are not laid out again once there is a file, so those made without a printer must
  // fit the paper as they are.
  ASSERT_TRUE(preview.PrintPages(0, preview.PageCount() - 1));

  // About 595.3 by 841.9 points, the unit of the word boxes.
  const double widthPt = 210.0 / 25.4 * 72, heightPt = 297.0 / 25.4 * 72;
  QString all;
  for (int p = 1; p <= PdfPageCount(pdf); ++p) {
    for (const PdfWord& w : PdfWords(pdf, p)) {
      // Joined without blanks, so the pieces of a wrapped line make up the whole line again,
      // provided that they come in order with nothing between them.
      all += w.text;
      EXPECT_GE(w.box.left(), -0.5) << w.text.toStdString();
      EXPECT_LE(w.box.right(), widthPt + 0.5) << w.text.toStdString() << " runs off the sheet";
      EXPECT_LE(w.box.bottom(), heightPt + 0.5) << w.text.toStdString();
    }
  }
  EXPECT_TRUE(all.contains(longLine)) << all.toStdString();
  // The blanks of the date went with the joining, so it is looked for without them.
  EXPECT_TRUE(all.contains(QStringLiteral("Monday14December2026"))) << all.toStdString();
  EXPECT_TRUE(all.contains(options.fileName));
}

TEST_F(PrintToPdf, NoPrinterIsReported) {
  Start(kit.Write(QStringLiteral("prog.bas"), {"END"}));
  // With a real printer the click below would print a page, so the test runs only where there is
  // none.
  if (PrinterAvailable(*form->Printer())) GTEST_SKIP() << "this system has a printer";
  form->PrintButtonClick();
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_TRUE(prompter.messages[0].startsWith(QStringLiteral("Cannot print: this system has no printer.")));
}

// The preview window over recorded pages of a screen-sized sheet.
class PreviewWindow : public ::testing::Test {
 protected:
  void Paginate(int lines) {
    FillNumberedLines(control, lines);
    // The pages are recorded before the window over them is made; a second call replaces the
    // window, so it starts again from the first page.
    preview.PrintMemo(control, {});
    form = std::make_unique<TPreviewForm>(preview, nullptr);
    // A maximized window would not keep the size set next, on which the fitted zooms depend.
    form->setWindowState(Qt::WindowNoState);
    form->resize(900, 700);
    form->show();
    // Called directly, so that the pages are placed for the new size without waiting for the
    // window's events.
    form->ScrollBox1Resize();
  }
  QTemporaryDir dir;
  // The order of these members matters: the preview uses the printer and the window uses the
  // preview, and destruction runs the other way, the window first.
  std::unique_ptr<QPrinter> printer = PdfPrinter(dir.filePath(QStringLiteral("p.pdf")), QPageLayout::Portrait);
  TPreviewPrinter preview{printer.get()};
  QsciScintilla control;
  std::unique_ptr<TPreviewForm> form;
};

TEST_F(PreviewWindow, ZoomToolMultipliesAndDividesByOneAndAHalf) {
  Paginate(10);
  form->SelectZoom(QStringLiteral("100%"));
  // SelectZoom is followed by the box's change handler throughout these tests, which applies the
  // choice to the page and the label.
  form->ZoomBoxChange();
  EXPECT_EQ(form->ZoomLabel()->text(), QStringLiteral("100%"));
  form->PB1MouseDown(Qt::LeftButton, QPoint(10, 10));
  form->PB1MouseDown(Qt::LeftButton, QPoint(10, 10));
  // Two clicks with the left button: 100 × 1.5 × 1.5 = 225, which the box shows as Custom.
  EXPECT_EQ(form->ZoomLabel()->text(), QStringLiteral("225%"));
  EXPECT_EQ(form->ZoomBox()->currentText(), QStringLiteral("Custom"));
  // Back to 100% first, or the right button would divide 225 and give 150; from 100 it gives 66.7,
  // shown as 67.
  form->SelectZoom(QStringLiteral("100%"));
  form->ZoomBoxChange();
  form->PB1MouseDown(Qt::RightButton, QPoint(10, 10));
  EXPECT_EQ(form->ZoomLabel()->text(), QStringLiteral("67%"));
  // The page grows with the zoom: at 100% it is its size in inches.
  form->SelectZoom(QStringLiteral("100%"));
  form->ZoomBoxChange();
  const int sp = form->ScrollBox1()->logicalDpiY();
  // A Letter sheet is 11 inches high, so on a screen of 96 dots per inch the panel is 1056 pixels
  // high.
  EXPECT_EQ(form->PagePanel()->height(), sp * 11);
}

TEST_F(PreviewWindow, NavigationFollowsThePages) {
  Paginate(1);
  EXPECT_EQ(preview.PageCount(), 1);
  EXPECT_EQ(form->CurPageLabel()->text(), QStringLiteral("Page 1 of 1"));
  // With a single page there is nowhere to go, so the page number button is off along with the
  // others.
  for (QToolButton* b : {form->PrevPageBut(), form->NextPageBut(), form->FirstPageSpeed(), form->LastPageSpeed(),
                         form->PageNumSpeed(), form->PrevPageSpeed(), form->NextPageSpeed()})
    EXPECT_FALSE(b->isEnabled()) << b->toolTip().toStdString();

  Paginate(300);
  const int pages = preview.PageCount();
  ASSERT_GE(pages, 3);
  EXPECT_TRUE(form->NextPageBut()->isEnabled());
  EXPECT_FALSE(form->PrevPageBut()->isEnabled());
  form->NextPageButClick();
  EXPECT_EQ(form->CurPageLabel()->text(), QStringLiteral("Page 2 of %1").arg(pages));
  EXPECT_TRUE(form->FirstPageSpeed()->isEnabled());
  form->LastPageSpeedClick();
  form->TwoPageButClick();  // on the last page only that page shows
  // Both panes give page indexes from 0, and -1 stands for a pane without a page, as nothing
  // follows the last page.
  EXPECT_EQ(form->PageShownIn(0), pages - 1);
  EXPECT_EQ(form->PageShownIn(1), -1);
  EXPECT_FALSE(form->NextPageBut()->isEnabled());
  form->FirstPageSpeedClick();
  // The two-page view is still on, so going to the first page fills the second pane with page 2,
  // index 1.
  EXPECT_EQ(form->PageShownIn(1), 1);
}

TEST_F(PreviewWindow, TwoPagesAfterFitToWidthFitThePageHeight) {
  Paginate(300);
  form->FitWidthButClick();
  // Makes sure that fit to width was really in force, so that the change to fit to page below
  // comes from the two-page button.
  EXPECT_TRUE(form->FitWidthBut()->isChecked());
  EXPECT_FALSE(form->FitPageBut()->isChecked());
  form->TwoPageButClick();
  EXPECT_EQ(form->ZoomBox()->currentText(), QStringLiteral("Fit To Page"));
  EXPECT_TRUE(form->FitPageBut()->isChecked());
  EXPECT_TRUE(form->PagePanel2()->isVisible());
  // Measured after the switch, since scroll bars that come or go with the zoom change the height
  // of the view.
  const int viewHeight = form->ScrollBox1()->viewport()->height();
  // The page leaves 20 pixels of the view free, give or take rounding: in a view of 600 it may be
  // 578 to 581 high.
  EXPECT_LE(form->PagePanel()->height(), viewHeight - 20 + 1);
  EXPECT_GE(form->PagePanel()->height(), viewHeight - 20 - 2);
  // The second page stands to the right of the first with a gap of 20 pixels.
  EXPECT_EQ(form->PagePanel2()->x(), form->PagePanel()->x() + form->PagePanel()->width() + 20);
  // Any other zoom ends the two-page view.
  form->SelectZoom(QStringLiteral("50%"));
  form->ZoomBoxChange();
  EXPECT_TRUE(form->OnePageBut()->isChecked());
  EXPECT_FALSE(form->PagePanel2()->isVisible());
}

TEST(PreviewGrid, OneLineEveryInch) {
  // A sheet of 8.5 by 11 inches: 8 lines down and 11 across.
  EXPECT_EQ(GridLinePositions(816, 96).size(), 8u);
  // A length of whole inches has its last line on the far edge itself, at 11 × 96 = 1056.
  EXPECT_EQ(GridLinePositions(1056, 96).size(), 11u);
  EXPECT_EQ(GridLinePositions(1056, 96).back(), 1056);
  // 5100 pixels are 8.5 inches at 600 dpi; the last half inch gets no line, so the lines end at
  // 4800.
  EXPECT_EQ(GridLinePositions(5100, 600), (std::vector<int>{600, 1200, 1800, 2400, 3000, 3600, 4200, 4800}));
}

}  // namespace
