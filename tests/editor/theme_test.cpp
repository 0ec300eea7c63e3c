// The editor on light and dark desktop themes: the editing areas take the
// theme's paper and every text colour stays readable on it; windows with
// colours of their own keep dark text on light ground.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QLabel>
#include <QPalette>

#include "highlighters.h"
#include "main_window_fixture.h"
#include "output_windows.h"
#include "small_windows.h"

namespace {

QPalette LightPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0xEF, 0xEF, 0xEF));
  p.setColor(QPalette::WindowText, Qt::black);
  p.setColor(QPalette::Base, Qt::white);
  p.setColor(QPalette::Text, Qt::black);
  return p;
}

QPalette DarkPalette() {
  QPalette p;
  p.setColor(QPalette::Window, QColor(0x30, 0x30, 0x30));
  p.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
  p.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  p.setColor(QPalette::Text, QColor(0xDC, 0xDC, 0xDC));
  p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
  p.setColor(QPalette::ButtonText, QColor(0xE0, 0xE0, 0xE0));
  p.setColor(QPalette::Mid, QColor(0x50, 0x50, 0x50));
  return p;
}

// Every style of the control's highlighter, and its margins, read on its paper.
void ExpectReadable(const QsciScintilla& control, const QPalette& theme, const char* what) {
  auto* lexer = dynamic_cast<TSyntaxLexer*>(control.lexer());
  ASSERT_NE(lexer, nullptr) << what;
  EXPECT_EQ(lexer->paper(TSyntaxLexer::kDefault), theme.color(QPalette::Base)) << what;
  for (int style = TSyntaxLexer::kDefault; style <= TSyntaxLexer::kLabel; ++style) {
    EXPECT_GE(ContrastRatio(lexer->color(style), lexer->paper(style)), 3.0) << what << " style " << style;
  }
  EXPECT_GE(ContrastRatio(lexer->color(TSyntaxLexer::kDefault), lexer->paper(TSyntaxLexer::kDefault)), 4.5)
      << what;
}

// The colours the control really draws each style in (they may differ from
// its highlighter's, for example while the control is disabled).
void ExpectDrawnReadable(QsciScintilla& control, const char* what) {
  const auto colour = [&](unsigned message, unsigned long style) {
    const long bgr = control.SendScintilla(message, style);
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
  };
  for (unsigned long style : {0UL, 1UL, 2UL, 3UL, 4UL, 5UL, 6UL, 7UL, 32UL}) {
    const QColor fore = colour(QsciScintilla::SCI_STYLEGETFORE, style);
    const QColor back = colour(QsciScintilla::SCI_STYLEGETBACK, style);
    EXPECT_GE(ContrastRatio(fore, back), style == 0 || style == 32 ? 4.5 : 3.0)
        << what << " style " << style << ": " << fore.name().toStdString() << " on " << back.name().toStdString();
  }
}

class ThemeTest : public MainWindowTest {
 protected:
  void TearDown() override {
    MainWindowTest::TearDown();
    QApplication::setPalette(QPalette());
  }
};

TEST_F(ThemeTest, EditingAreasFollowALightAndADarkTheme) {
  Start(kit.Write(QStringLiteral("prog.bas"), {"DEVICE 1QB02", "' a comment", "HIGH PORTB.0"}));
  kit.Write(QStringLiteral("prog.ASM"), {"\tORG 0"});
  form->ASMButtonClick();
  // As the tool window first opens (it was disabled while hidden).
  ExpectDrawnReadable(*form->AsmWindow()->ASMText(), "assembler source as it opens");
  for (const QPalette& theme : {DarkPalette(), LightPalette()}) {
    QApplication::setPalette(theme);
    QApplication::processEvents();
    const char* name = IsDarkPalette(theme) ? "dark" : "light";
    SCOPED_TRACE(name);
    ExpectReadable(*form->Editor(), theme, "BASIC source");
    ExpectReadable(*form->AsmWindow()->ASMText(), theme, "assembler source");
    ExpectDrawnReadable(*form->AsmWindow()->ASMText(), "assembler source");
    ExpectDrawnReadable(*form->Editor(), "BASIC source");
    // The highlighter settings stored by an earlier run do not bring back
    // the colours of the theme it ran under.
    form->FormShow();
    ExpectReadable(*form->Editor(), theme, "BASIC source after loading stored settings");
  }
}

TEST(Theme, AboutBoxKeepsDarkTextOnItsWhiteGround) {
  QApplication::setPalette(DarkPalette());
  TAboutForm about(nullptr);
  for (QLabel* label : about.findChildren<QLabel*>()) {
    const QPalette p = label->palette();
    EXPECT_GE(ContrastRatio(p.color(QPalette::WindowText), about.palette().color(QPalette::Window)), 3.0)
        << label->text().toStdString();
  }
  QApplication::setPalette(QPalette());
}

}  // namespace
