// Options: the editing control's properties dialog (its options and
// highlighting pages) takes effect at once and is kept in the settings for
// the next start; "Font..." keeps each token class's weight and slant.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QCheckBox>
#include <QListWidget>
#include <QSettings>
#include <QSpinBox>

#include "highlighters.h"
#include "main_window_fixture.h"
#include "properties_dialog.h"

namespace {

class Properties : public MainWindowTest {
 protected:
  // The store outlives a test, so it is emptied here. The base class finishes first, so that
  // anything stored while it shuts down is cleared as well and the next test starts from the
  // defaults.
  void TearDown() override {
    MainWindowTest::TearDown();
    QSettings(QStringLiteral("TARNWICK_VANE"), QStringLiteral("TWV_Editor")).clear();
  }
  // Needs a started form. The lexer belongs to the current form's editor, so fetch it again after
  // a new start.
  TSyntaxLexer& Lexer() const { return *dynamic_cast<TSyntaxLexer*>(form->Editor()->lexer()); }
};

TEST_F(Properties, TheDialogsChoicesTakeEffectAndAreKept) {
  Start(kit.Write(QStringLiteral("prog.bas"), {"DEVICE 1QB02", "' a comment", "HIGH PORTB.0"}));
  {
    TPropertiesDialog dialog(form.get(), form->Options(), Lexer());
    dialog.TabWidthBox()->setValue(8);
    dialog.IndentBox()->setValue(2);
    dialog.WrapBox()->setChecked(true);
    dialog.GutterBox()->setChecked(false);
    // The selected row decides which token class the colour, bold and italic controls act on, so
    // it is set before them. Moving on to kStatement must not lose what was chosen for kComment.
    dialog.ClassList()->setCurrentRow(TSyntaxLexer::kComment);
    dialog.SetColour(QColor(0xAA, 0x00, 0x33));
    dialog.ItalicBox()->setChecked(false);
    dialog.BoldBox()->setChecked(true);
    dialog.ClassList()->setCurrentRow(TSyntaxLexer::kStatement);
    dialog.BoldBox()->setChecked(false);
    form->ApplyProperties(dialog.Options(), dialog.Choices());
  }
  // Takes the form as a parameter because the last call checks another form object, built after
  // the first was destroyed.
  const auto expectApplied = [](TEditorMainForm& f, const char* when) {
    SCOPED_TRACE(when);
    QsciScintilla& e = *f.Editor();
    auto& lexer = *dynamic_cast<TSyntaxLexer*>(e.lexer());
    EXPECT_EQ(e.tabWidth(), 8);
    EXPECT_EQ(e.indentationWidth(), 2);
    EXPECT_EQ(e.wrapMode(), QsciScintilla::WrapWord);
    EXPECT_EQ(e.marginWidth(0), 0);
    EXPECT_EQ(lexer.color(TSyntaxLexer::kComment), QColor(0xAA, 0x00, 0x33));
    EXPECT_TRUE(lexer.font(TSyntaxLexer::kComment).bold());
    EXPECT_FALSE(lexer.font(TSyntaxLexer::kComment).italic());
    EXPECT_FALSE(lexer.font(TSyntaxLexer::kStatement).bold());
  };
  expectApplied(*form, "at once");
  form->NewButtonClick();  // another document shows with the same options
  expectApplied(*form, "in a new document");
  // The chosen colour stays on a dark theme, and prints as chosen.
  QPalette dark;
  dark.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
  dark.setColor(QPalette::Text, QColor(0xDC, 0xDC, 0xDC));
  form->setPalette(dark);
  EXPECT_EQ(Lexer().color(TSyntaxLexer::kComment), QColor(0xAA, 0x00, 0x33));
  EXPECT_EQ(Lexer().PrintColor(TSyntaxLexer::kComment), QColor(0xAA, 0x00, 0x33));
  form->setPalette(QPalette());

  // The next start of the editor.
  prompter.answers.assign(20, Prompter::Answer::kNo);
  form->FormClose();
  // The old form is destroyed before the new one is built, so the values checked next must come
  // from the stored settings and not from a live object.
  form.reset();
  Start(kit.File(QStringLiteral("prog.bas")));
  expectApplied(*form, "after a new start");
}

// A new font brings its family and size to the token classes, which keep their own weight and
// slant: with Monospace at 14 points, kComment becomes 14 points and stays italic, and kDefault
// does not turn bold. The first font in the loop is the one already in use.
TEST_F(Properties, FontConfirmedWithTheSameFontKeepsBoldAndItalic) {
  Start(kit.Write(QStringLiteral("prog.bas"), {"HIGH PORTB.0 ' lamp"}));
  TSyntaxLexer& lexer = Lexer();
  ASSERT_TRUE(lexer.font(TSyntaxLexer::kStatement).bold());
  ASSERT_TRUE(lexer.font(TSyntaxLexer::kComment).italic());
  for (const QFont& chosen : {form->Editor()->font(), QFont(QStringLiteral("Monospace"), 14)}) {
    SCOPED_TRACE(chosen.toString().toStdString());
    form->SetEditorFont(chosen);
    EXPECT_TRUE(lexer.font(TSyntaxLexer::kStatement).bold());
    EXPECT_TRUE(lexer.font(TSyntaxLexer::kComment).italic());
    EXPECT_FALSE(lexer.font(TSyntaxLexer::kDefault).bold());
    EXPECT_EQ(lexer.font(TSyntaxLexer::kComment).pointSize(), chosen.pointSize());
    EXPECT_EQ(lexer.font(TSyntaxLexer::kComment).family(), chosen.family());
  }
}

}  // namespace
