// The editor as a desktop theme shows it: under a platform theme that names
// a proportional font as its fixed one the editing areas and the printout
// keep a fixed-pitch font; the print preview shows the pages that print, in
// a light and in a dark theme; every window's text reads on its ground, and
// the gutters of the editing areas look alike.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QHash>
#include <QPoint>
#include <QSet>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTableWidget>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>
#include <typeinfo>

#include "download_form.h"
#include "highlighters.h"
#include "main_window_fixture.h"
#include "output_windows.h"
#include "pdf_pages.h"
#include "preview_form.h"
#include "programmers.h"
#include "search_dialogs.h"
#include "serial_link.h"
#include "small_windows.h"
#include "test_palettes.h"
#include "x_test_support.h"

namespace {


class DesktopTheme : public MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    QApplication::setPalette(QPalette());
  }
  void StartShown(const QStringList& lines) {
    Start(kit.Write(QStringLiteral("prog.bas"), lines));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), kWindowPatience));
  }
  // Prints to a PDF file instead of a printer.
  void PrintTo(const QString& pdf, QPageLayout::Orientation orientation) {
    QPrinter& printer = *form->Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::Letter));
    printer.setPageOrientation(orientation);
  }
};

TEST_F(DesktopTheme, EditingAreasAndThePrintoutKeepAFixedPitchFont) {
  // The theme this program runs under names a proportional font as fixed.
  const QFont themeFixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  ASSERT_FALSE(IsFixedPitch(themeFixed)) << "the desktop's fixed font, " << QFontInfo(themeFixed).family().toStdString()
                                         << ", is fixed-pitch: the qt6ct platform theme is not in use";

  StartShown({"DEVICE 1QB02", "' a comment", "iiiiiiiiii", "WWWWWWWWWW", "HIGH PORTB.0"});
  form->ASMButtonClick();
  QsciScintilla& editor = *form->Editor();
  const QFont plain = form->EditorFontInUse();
  EXPECT_TRUE(IsFixedPitch(plain)) << QFontInfo(plain).family().toStdString();
  // Every kind of word is drawn as wide as any other, bold or slanted, so
  // columns line up.
  const qreal width = QFontMetricsF(plain).horizontalAdvance(QLatin1Char('M'));
  for (QsciScintilla* control : {&editor, form->AsmWindow()->ASMText()}) {
    for (int style = TSyntaxLexer::kDefault; style <= TSyntaxLexer::kLabel; ++style) {
      const QFont font = control->lexer()->font(style);
      EXPECT_TRUE(IsFixedPitch(font)) << "style " << style << ": " << QFontInfo(font).family().toStdString();
      if (control == &editor) {
        EXPECT_NEAR(QFontMetricsF(font).horizontalAdvance(QLatin1Char('M')), width, 0.01) << "style " << style;
      }
    }
  }
  struct Window {
    const char* name;
    QWidget* widget;
  };
  TASCII ascii(form.get());
  for (const Window& w : {Window{"report", form->ReportWindow()->ReportMemo()},
                          Window{"program data", form->HexWindow()->Grid()},
                          Window{"ASCII table", ascii.findChild<QPlainTextEdit*>()}}) {
    EXPECT_TRUE(IsFixedPitch(w.widget->font())) << w.name;
  }

  // The font dialogs open on the fonts in use, not on the first font of
  // their list.
  struct Dialog {
    const char* name;
    std::function<void()> open;
    QFont inUse;
  };
  const Dialog dialogs[] = {
      {"Font...", [&] { form->Font1Click(); }, plain},
      {"Line number font...", [&] { form->Linenumberfont1Click(); }, form->LineNumberFont()},
  };
  for (const Dialog& d : dialogs) {
    SCOPED_TRACE(d.name);
    WhileModal<QFontDialog>(d.open, [&](QFontDialog* dialog) {
      const QFont shown = dialog->currentFont();
      EXPECT_TRUE(IsFixedPitch(shown)) << shown.toString().toStdString();
      EXPECT_FALSE(shown.bold());
      EXPECT_FALSE(shown.italic());
      EXPECT_EQ(shown.family(), QFontInfo(d.inUse).family());
    });
  }

  // On paper ten i take as much room as ten W.
  QTemporaryDir dir;
  const QString pdf = dir.filePath(QStringLiteral("fixed.pdf"));
  PrintTo(pdf, QPageLayout::Portrait);
  form->PrintButtonClick();
  ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
  QHash<QString, qreal> widths;
  for (const PdfWord& w : PdfWords(pdf, 1)) widths[w.text] = w.box.width();
  ASSERT_TRUE(widths.contains(QStringLiteral("iiiiiiiiii")) && widths.contains(QStringLiteral("WWWWWWWWWW")));
  EXPECT_NEAR(widths[QStringLiteral("iiiiiiiiii")], widths[QStringLiteral("WWWWWWWWWW")], 0.5);
}

// Where a page has ink (grey darker than mid grey), on a picture of the page
// of any size, measured in inches of the page.
class PageInk {
 public:
  PageInk(const QImage& picture, QSizeF inches)
      : image_(picture.convertToFormat(QImage::Format_Grayscale8)),
        perInchX_(image_.width() / inches.width()),
        perInchY_(image_.height() / inches.height()) {}

  bool At(int x, int y) const { return qGray(image_.pixel(x, y)) < 128; }

  // Whether the band of the page from top to bottom (inches) has ink.
  bool InkBetween(double top, double bottom) const {
    for (int y = Y(top); y < Y(bottom); ++y) {
      for (int x = 0; x < image_.width(); ++x) {
        if (At(x, y)) return true;
      }
    }
    return false;
  }

  // The longest upright run of ink in any column between top and bottom, in
  // inches: a line drawn down the text, where letters stop at each line.
  double LongestUprightRun(double top, double bottom) const {
    int longest = 0;
    for (int x = 0; x < image_.width(); ++x) {
      int run = 0;
      for (int y = Y(top); y < Y(bottom); ++y) {
        run = At(x, y) ? run + 1 : 0;
        longest = std::max(longest, run);
      }
    }
    return longest / perInchY_;
  }

  // The share of the places with ink, a tenth of an inch square each, that
  // have no ink within a tenth of an inch on the other page.
  double DiffersFrom(const PageInk& other) const {
    const QSet<QPoint> mine = InkedCells(), theirs = other.InkedCells();
    const auto near = [](const QSet<QPoint>& cells, const QPoint& at) {
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
          if (cells.contains(at + QPoint(dx, dy))) return true;
        }
      }
      return false;
    };
    int apart = 0;
    for (const QPoint& at : mine) apart += !near(theirs, at);
    for (const QPoint& at : theirs) apart += !near(mine, at);
    return double(apart) / std::max<qsizetype>(1, (mine | theirs).size());
  }

 private:
  QSet<QPoint> InkedCells() const {
    QSet<QPoint> cells;
    for (int y = 0; y < image_.height(); ++y) {
      for (int x = 0; x < image_.width(); ++x) {
        if (At(x, y)) cells.insert(QPoint(static_cast<int>(x / perInchX_ * 10), static_cast<int>(y / perInchY_ * 10)));
      }
    }
    return cells;
  }
  int Y(double inches) const { return std::clamp(static_cast<int>(inches * perInchY_), 0, image_.height()); }
  QImage image_;
  double perInchX_, perInchY_;
};

TEST_F(DesktopTheme, PreviewShowsThePagesThatPrint) {
  QStringList lines = {"' The first line of the program, with a column guide at 80"};
  for (int i = 1; i <= 20; ++i) lines << QStringLiteral("\tA = A + %1 ' line %1 of the program").arg(i);
  lines << QStringLiteral("' ") + QString(QStringLiteral("0123456789")).repeated(11);
  StartShown(lines);
  QsciScintilla& editor = *form->Editor();
  ASSERT_EQ(editor.SendScintilla(QsciScintilla::SCI_GETEDGEMODE), QsciScintilla::EDGE_LINE);
  // Across a landscape sheet the column guide falls inside the text.
  const QSizeF sheet(11, 8.5);
  form->PageSetup() = {500, 500, 500, 500};
  QTemporaryDir dir;
  for (const QPalette& theme : {DarkPalette(), LightPalette()}) {
    const bool dark = IsDarkPalette(theme);
    SCOPED_TRACE(dark ? "dark theme" : "light theme");
    QApplication::setPalette(theme);
    QApplication::processEvents();
    const QString pdf = dir.filePath(dark ? QStringLiteral("dark.pdf") : QStringLiteral("light.pdf"));
    PrintTo(pdf, QPageLayout::Landscape);
    form->PrintButtonClick();
    ASSERT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();

    QImage shown;
    WhileModal<TPreviewForm>([&] { form->PrintPreview1Click(); },
                             [&](TPreviewForm* preview) {
                               EXPECT_EQ(preview->CurPageLabel()->text().toStdString(), "Page 1 of 1");
                               QApplication::processEvents();
                               shown = preview->PagePanel()->grab().toImage();
                             });
    ASSERT_FALSE(shown.isNull());
    const PageInk onScreen(shown, sheet);
    const PageInk onPaper(RenderGrey(pdf, 1, dir.path(),
                                     {"-scale-to-x", QString::number(shown.width()), "-scale-to-y",
                                      QString::number(shown.height())}),
                          sheet);
    for (const auto& [name, page] : {std::pair{"preview", &onScreen}, std::pair{"printout", &onPaper}}) {
      SCOPED_TRACE(name);
      // The name and date above a rule at the top margin, the page number at
      // the bottom margin.
      EXPECT_TRUE(page->InkBetween(0.45, 0.8)) << "no header";
      EXPECT_TRUE(page->InkBetween(8.5 - 0.8, 8.5 - 0.45)) << "no footer";
      // No column guide drawn down the text.
      EXPECT_LT(page->LongestUprightRun(0.8, 8.5 - 0.8), 0.5) << "a line is drawn down the text";
    }
    // Ink in the same places.
    EXPECT_LT(onScreen.DiffersFrom(onPaper), 0.02) << "the preview and the printout differ";
  }
  // The screen keeps its column guide.
  EXPECT_EQ(editor.SendScintilla(QsciScintilla::SCI_GETEDGEMODE), QsciScintilla::EDGE_LINE);
}

// How well a widget's text stands out from its ground as it is drawn: the
// colour that covers most of it is the ground, the pixel that differs most
// from that the ink.
double DrawnContrast(QWidget* widget) {
  const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
  return StrongestContrast(image, image.rect(), GroundOf(image));
}

// The text a widget shows, empty for widgets without text of their own.
QString TextOf(QWidget* widget) {
  if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
  if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
  if (auto* line = qobject_cast<QLineEdit*>(widget)) return line->text();
  if (auto* box = qobject_cast<QComboBox*>(widget)) return box->currentText();
  if (auto* tabs = qobject_cast<QTabBar*>(widget)) return tabs->count() > 0 ? tabs->tabText(0) : QString();
  if (auto* tabs = qobject_cast<TOpenFilesTab*>(widget)) return tabs->count() > 0 ? tabs->tabText(0) : QString();
  return QString();
}

// The gutter's text and ground, as the control draws them.
std::pair<QColor, QColor> GutterColours(QsciScintilla& control) {
  const auto colour = [&](unsigned message) {
    const long bgr = control.SendScintilla(message, static_cast<unsigned long>(QsciScintilla::STYLE_LINENUMBER));
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  };
  return {colour(QsciScintilla::SCI_STYLEGETFORE), colour(QsciScintilla::SCI_STYLEGETBACK)};
}

TEST_F(DesktopTheme, EveryWindowReadsOnItsGroundAndTheGuttersLookAlike) {
  kit.Write(QStringLiteral("prog.ASM"), {"\tORG 0", "\tMOVLW 5 ; five"});
  for (const QPalette& theme : {DarkPalette(), LightPalette()}) {
    const bool dark = IsDarkPalette(theme);
    SCOPED_TRACE(dark ? "dark theme" : "light theme");
    // The theme the editor starts under (the windows are made after it is set).
    QApplication::setPalette(theme);
    StartShown({"DEVICE 1QB02", "' a comment", "HIGH PORTB.0"});
    form->ASMButtonClick();
    form->showHEXClick();
    form->showReportClick();
    const auto [mainText, mainGround] = GutterColours(*form->Editor());
    const auto [asmText, asmGround] = GutterColours(*form->AsmWindow()->ASMText());
    EXPECT_EQ(mainGround.name().toStdString(), asmGround.name().toStdString()) << "the gutters differ";
    EXPECT_EQ(mainText.name().toStdString(), asmText.name().toStdString());
    EXPECT_EQ(IsDarkPalette(theme), mainGround.lightness() < 128) << "the gutter does not follow the theme";
    EXPECT_GE(ContrastRatio(mainText, mainGround), 4.5);

    {  // windows of their own, gone before the main window
      // Every window of the editor with its text fields, buttons and labels.
      TASCII ascii(form.get());
      ascii.ShowTable();
      twv::programmers::ProgrammerPathDialog programmer(form.get(), kit.paths.settingsPath);
      programmer.show();
      twv::download::TDownloadForm download(form.get(), kit.paths.settingsPath,
                                            [](const std::string&, std::string& error) {
                                              error = "no port";
                                              return std::unique_ptr<twv::download::SerialLink>();
                                            });
      download.ShowInfo("Cannot Read HEX file.");
      download.show();
      form->Find1Click();
      QList<QWidget*> windows = {form.get(), form->AsmWindow(), form->HexWindow(), form->ReportWindow(),
                                 &ascii, &programmer, &download, form->FindDialog()};
      for (QWidget* window : windows) ASSERT_TRUE(QTest::qWaitForWindowExposed(window, kWindowPatience));
      for (QWidget* window : windows) {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
          const QString text = TextOf(widget);
          if (text.trimmed().isEmpty() || !widget->isVisible() || !widget->isEnabled()) continue;
          EXPECT_GE(DrawnContrast(widget), 4.5)
              << window->windowTitle().toStdString() << ": \"" << text.toStdString() << "\" does not stand out";
        }
      }
      form->FindDialog()->reject();
    }
    MainWindowTest::TearDown();
    form.reset();
  }
}

}  // namespace
