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
#include "platform/readable_colour.h"
#include "test_palettes.h"

#include <string>

namespace {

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

// A window's own text colours take the shade of their hue that reads on the
// ground of the theme; a colour that reads already stays as it is.
TEST(Theme, OwnTextColoursTakeAShadeThatReads) {
  struct Case {
    const char* ink;
    QColor ground;
    bool kept;
  };
  const QColor darkGround(0x42, 0x42, 0x45), lightGround(0xEF, 0xEF, 0xEF);
  const Case cases[] = {
      {"navy", darkGround, false}, {"blue", darkGround, false},   {"red", darkGround, false},
      {"lime", lightGround, false}, {"red", lightGround, false},  {"navy", lightGround, true},
      {"lime", darkGround, true},   {"white", darkGround, true},  {"black", lightGround, true},
  };
  for (const Case& c : cases) {
    const QColor ink(QString::fromLatin1(c.ink));
    const QColor shade = platform::ReadableOn(ink, c.ground);
    SCOPED_TRACE(std::string(c.ink) + " on " + c.ground.name().toStdString() + ": " + shade.name().toStdString());
    EXPECT_GE(ContrastRatio(shade, c.ground), 7.0);
    EXPECT_EQ(shade == ink, c.kept);
    if (!c.kept) {
      EXPECT_NEAR(shade.hslHueF(), ink.hslHueF(), 0.01) << "the colour changed its hue";
    }
  }
}

}  // namespace
