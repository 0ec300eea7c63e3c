/*
 * Exercises the syntax lexer, the character table and the main window's editing commands, from
 * case changes, search and replace to bookmarks, line ends, tool bar and gutter. The lexer and
 * table tests call their code directly, while the window tests share a fixture whose Start has to
 * run before the form or its editor is used. Commands are called as methods of the form and its
 * dialogs, and their effect is read back from the text, the selection or Scintilla messages.
 * Questions and messages go to a scripted prompter that supplies queued answers and records what
 * it was given, so no test waits for a user.
 */
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <string>

#include "highlighters.h"
#include "history_file.h"
#include "main_window_fixture.h"
#include "search_dialogs.h"
#include "small_windows.h"

using Answer = Prompter::Answer;

TEST(Highlighter, ColoursBasicAndAssemblerWords) {
  using S = TSyntaxLexer::Style;
  TSyntaxLexer basic(TSyntaxLexer::Language::kBasic);
  TSyntaxLexer assembler(TSyntaxLexer::Language::kAssembler);
  struct Case {
    TSyntaxLexer* lexer;
    const char* line;
    // Zero-based column of the one character whose style is checked.
    int at;
    S expected;
  };
  // The pairs mark where one style gives way to another. In "DEVICE 1QB02" column 8 is the Q of a
  // name that starts with a digit, so it is not a number, while column 9 of "DELAYMS 500" lies
  // inside a real one. Keywords match in either case.
  const Case cases[] = {
      {&basic, "DEVICE 1QB02", 0, S::kStatement},  {&basic, "device 1QB02", 3, S::kStatement},
      {&basic, "X = ADIN 0", 5, S::kFunction},     {&basic, "X = $1F + %101", 4, S::kNumber},
      {&basic, "X = $1F + %101", 11, S::kNumber},  {&basic, "PRINT \"hi ' no\"", 9, S::kString},
      {&basic, "GOTO Main ' back", 11, S::kComment}, {&basic, "REM all of it", 8, S::kComment},
      {&basic, "Main: HIGH PORTB.0", 1, S::kLabel},  {&basic, "Main: HIGH PORTB.0", 7, S::kStatement},
      {&basic, "Total = 5", 2, S::kDefault},     {&basic, "X = 1 ; note", 9, S::kComment},
      {&assembler, "\tMovlw 3", 2, S::kStatement}, {&assembler, "\tORG 0", 2, S::kDirective},
      {&assembler, "Start\tNOP", 1, S::kLabel},    {&assembler, "\tnop ; x", 7, S::kComment},
      {&assembler, "\tMOVLW 0x1F", 8, S::kNumber}, {&basic, "DEVICE 1QB02", 8, S::kDefault},
      {&basic, "DELAYMS 500", 9, S::kNumber},
  };
  for (const Case& c : cases) {
    const QList<S> styles = c.lexer->StyleLine(QString::fromLatin1(c.line));
    // Stops before the index below could run past the end of a list that came back too short.
    ASSERT_LT(c.at, styles.size()) << c.line;
    EXPECT_EQ(styles[c.at], c.expected) << c.line << " at " << c.at;
  }
  TParserRepository parsers;
  // A known language name gives a parser, an unknown one gives null, so callers have to test the
  // result.
  EXPECT_NE(parsers.FindParser(QStringLiteral("tarnwick")), nullptr);
  EXPECT_EQ(parsers.FindParser(QStringLiteral("PASCAL")), nullptr);
}

// A NUL byte in a line (a file may hold one) is a character like any other:
// the comment it stands in goes on to the end of the line.
TEST(Highlighter, CommentRunsPastANulByte) {
  struct Case {
    TSyntaxLexer::Language language;
    bool utf8;  // the BASIC editor holds UTF-8, the assembler window single bytes
    std::string bytes;
  };
  using namespace std::string_literals;
  // The s suffix keeps the text behind the NUL; a plain character pointer would end the string
  // there and the case would test nothing.
  const Case cases[] = {
      {TSyntaxLexer::Language::kBasic, true, "A = 1 ' note\0more \xC3\xA9 end\r\nB = 2\r\n"s},
      {TSyntaxLexer::Language::kAssembler, false, "\tNOP ; note\0more end\r\n\tNOP\r\n"s},
  };
  for (const Case& c : cases) {
    const QByteArray text = QByteArray::fromStdString(c.bytes);
    QsciScintilla control;
    control.setUtf8(c.utf8);
    // setLexer does not take ownership, so the control is also passed as the parent, which deletes
    // the lexer with it.
    control.setLexer(new TSyntaxLexer(c.language, &control));
    // SCI_ADDTEXT takes an explicit length, so the NUL byte goes into the document like the
    // others.
    control.SendScintilla(QsciScintilla::SCI_ADDTEXT, static_cast<unsigned long>(text.size()), text.constData());
    // The control is never painted here, so styling of the whole document, from 0 to the end (-1),
    // is asked for directly.
    control.SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
    const int from = text.indexOf(c.language == TSyntaxLexer::Language::kBasic ? '\'' : ';');
    const int to = text.indexOf('\r');
    // Positions count bytes, not characters: the accented letter in the UTF-8 case fills two of
    // them, and both must have the comment style. The carriage return itself is not checked.
    for (int at = from; at < to; ++at) {
      EXPECT_EQ(control.SendScintilla(QsciScintilla::SCI_GETSTYLEAT, static_cast<unsigned long>(at)),
                TSyntaxLexer::kComment)
          << "byte " << at << " of " << c.bytes;
    }
  }
}

TEST(AsciiTable, RowsOfCodeDecimalHexAndControlName) {
  const QStringList rows = AsciiTableText().split('\n');
  // One row for each of the 256 codes, an empty row at index 256 and six closing rows, which makes
  // 262 the last index.
  ASSERT_EQ(rows.size(), 256 + 1 + 6);
  // Code 0 is shown with character 127 in its first column, since a NUL cannot be displayed.
  EXPECT_EQ(rows[0], QString(QChar(127)) + QStringLiteral("       00      00      NUL"));
  EXPECT_EQ(rows[32], QStringLiteral("        32      20      SP"));
  EXPECT_EQ(rows[65].trimmed(), QStringLiteral("A       65      41"));
  EXPECT_TRUE(rows[143].startsWith(QChar(141)));
  EXPECT_EQ(rows[256], QString());
  EXPECT_EQ(rows[262], QStringLiteral(" "));
}

TEST_F(MainWindowTest, CaseChangesTouchOnlyAsciiLetters) {
  Start();
  struct Case {
    void (TEditorMainForm::*command)();
    const char* text;
    const char* expected;
  };
  // Capitalise raises only the first letter of the selection and lowers the rest, so the second
  // word also starts small. The bytes e9 and c9 are the small and capital accented e in Latin-1
  // and must stay as they are.
  const Case cases[] = {{&TEditorMainForm::Capitalise1Click, "hELLO wORLD", "Hello world"},
                        {&TEditorMainForm::Upper1Click, "abc\xe9z", "ABC\xe9Z"},
                        {&TEditorMainForm::Lower1Click, "ABC\xc9Z", "abc\xc9z"}};
  for (const Case& c : cases) {
    form->Editor()->setText(QString::fromLatin1(c.text));
    form->Editor()->selectAll();
    (form.get()->*c.command)();
    EXPECT_EQ(Text(), QString::fromLatin1(c.expected)) << c.text;
  }
  // An empty selection at the very start. The Delete key would remove the "a" behind the caret,
  // but the menu command must not.
  form->Editor()->setSelection(0, 0, 0, 0);
  form->Delete1Click();  // nothing selected: nothing happens
  EXPECT_EQ(Text(), QStringLiteral("abc\xc9z"));
}

TEST_F(MainWindowTest, FindStepsOverTheSelectedMatchAndSearchAgainGoesOn) {
  Start();
  form->Editor()->setText(QStringLiteral("aaaa abc abc"));
  // Selects the "aa" at 0, which is itself a match for the first search.
  form->Editor()->setSelection(0, 0, 0, 2);
  form->Find1Click();
  form->FindDialog()->FindHistoryBox()->setEditText(QStringLiteral("aa"));
  EXPECT_TRUE(form->FindDialog()->OKButtonClick());
  long start = form->Editor()->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
  // The search resumes one character after the start of the selected match, so it finds the
  // overlapping "aa" at 1. Starting at 0 would find the same match again, and starting behind the
  // selection would give 2.
  EXPECT_EQ(start, 1);
  form->FindDialog()->FindHistoryBox()->setEditText(QStringLiteral("abc"));
  EXPECT_TRUE(form->FindDialog()->OKButtonClick());
  // The two matches for "abc" start at 5 and 9, behind "aaaa " and "aaaa abc ".
  EXPECT_EQ(form->Editor()->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART), 5);
  form->Searchagain1Click();
  EXPECT_EQ(form->Editor()->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART), 9);
  // There is no match after 9 and the search does not wrap round, so the user gets a message
  // instead.
  form->Searchagain1Click();
  EXPECT_EQ(prompter.messages.value(0), QStringLiteral("\"abc\" not found"));
  form->FindDialog()->reject();  // closing writes the history
  // A fresh object reads the file from disk; "abc" comes before the earlier "aa" because the
  // latest search is listed first.
  EXPECT_EQ(TEdPersistent(kit.paths.historyPath).ReadFindHistory().value(0), QStringLiteral("abc"));
}

TEST_F(MainWindowTest, ReplaceAllIsOneUndoStepAndPromptNoLeavesTheText) {
  Start();
  form->Editor()->setText(QStringLiteral("x a x a x"));
  // Forgets the insertion of the text, so that the undo below has only the replacements to take
  // back.
  form->Editor()->SendScintilla(QsciScintilla::SCI_EMPTYUNDOBUFFER);
  form->Replace1Click();
  TEdReplDlg* dlg = form->ReplaceDialog();
  dlg->FindHistoryBox()->setEditText(QStringLiteral("x"));
  dlg->ReplHistoryBox()->setEditText(QStringLiteral("xx"));
  dlg->PromptBox()->setChecked(true);
  // One No for each of the three matches. That all three are asked shows that a No skips one match
  // and does not end the run.
  prompter.answers.assign(3, Answer::kNo);
  dlg->ReplaceAllButtonClick();
  EXPECT_EQ(Text(), QStringLiteral("x a x a x"));
  EXPECT_EQ(prompter.asked.size(), 3);
  dlg->PromptBox()->setChecked(false);
  dlg->ReplaceAllButtonClick();
  // The replacement contains the search text, so the search has to go on behind what was inserted;
  // otherwise it would keep finding its own output.
  EXPECT_EQ(Text(), QStringLiteral("xx a xx a xx"));
  // One undo must restore all three places, so the replacements have to be grouped into a single
  // action.
  form->Editor()->undo();
  EXPECT_EQ(Text(), QStringLiteral("x a x a x"));
  // An empty regular-expression match must not run for ever.
  dlg->FindHistoryBox()->setEditText(QStringLiteral("z*"));
  dlg->ReplHistoryBox()->setEditText(QStringLiteral(""));
  form->Editor()->SendScintilla(QsciScintilla::SCI_SETSEL, 0UL, 0L);
  dlg->ReplaceAllButtonClick();
}

TEST_F(MainWindowTest, ShowAllMarksEveryMatchUntilTheTextChanges) {
  Start();
  form->Editor()->setText(QStringLiteral("ab ab ab ab ab"));
  form->History()->SetFindText(QStringLiteral("ab"));
  form->History()->SetFindOptions(kSearchAlways);
  form->Showall1Click();
  EXPECT_TRUE(form->ShowAllActive());
  int marked = 0;
  for (int pos = 0; pos < 14; ++pos) {
    if (form->Editor()->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, 8UL, static_cast<long>(pos))) ++marked;
  }
  // Five matches of two characters each are marked; the four blanks between them make up the rest
  // of the 14 positions.
  EXPECT_EQ(marked, 10);
  // A single typed character ends the mode and removes the marks, which would otherwise stand at
  // outdated positions.
  Type(QStringLiteral("z"));
  EXPECT_FALSE(form->ShowAllActive());
  EXPECT_EQ(form->Editor()->SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, 8UL, 1L), 0);
}

TEST_F(MainWindowTest, GotoLineAcceptsOnlyTheRange) {
  Start();
  TGotoLineDialog dlg(form.get(), &prompter);
  dlg.SetMinValue(1);
  dlg.SetMaxValue(41);
  struct Case {
    const char* text;
    bool ok;
  };
  // The upper limit itself is accepted, one step outside either end is refused, and text that is
  // not a number gets the same message as a number out of range.
  for (const Case& c : {Case{"41", true}, Case{"42", false}, Case{"0", false}, Case{"x", false}}) {
    // Cleared for each case, so that the first entry cannot be a message left by the case before.
    prompter.messages.clear();
    dlg.LineNumberBox()->setText(QString::fromLatin1(c.text));
    EXPECT_EQ(dlg.Button1Click(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_EQ(prompter.messages.value(0), QStringLiteral("Value must be between 1 and 41")) << c.text;
    }
  }
}

TEST_F(MainWindowTest, BookmarksToggleAndMove) {
  Start();
  form->Editor()->setText(QStringLiteral("a\nb\nc\n"));
  form->Editor()->setCursorPosition(1, 0);
  form->ToggleBookmark(3);
  // markerFindNext takes a bit mask of markers, hence 1 << 3 for bookmark 3, and returns a
  // zero-based line or -1 if there is none.
  EXPECT_EQ(form->Editor()->markerFindNext(0, 1 << 3), 1);
  form->ToggleBookmark(3);
  EXPECT_EQ(form->Editor()->markerFindNext(0, 1 << 3), -1);
  form->ToggleBookmark(3);
  form->Editor()->setCursorPosition(2, 0);
  form->ToggleBookmark(3);
  EXPECT_EQ(form->Editor()->markerFindNext(0, 1 << 3), 2);
  // Takes the caret off the marked line, so that the jump has something to do.
  form->Editor()->setCursorPosition(0, 0);
  form->GotoBookmark(3);
  int line = 0, col = 0;
  form->Editor()->getCursorPosition(&line, &col);
  EXPECT_EQ(line, 2);
}

TEST_F(MainWindowTest, NewLinesKeepTheLineEndsTheFileWasLoadedWith) {
  struct Case {
    const char* name;
    const char* contents;
    const char* expected;  // after Return at the end of the first line
  };
  const Case cases[] = {
      {"lf.bas", "END\nX = 1\n", "END\n\nX = 1\n"},
      {"crlf.bas", "END\r\nX = 1\r\n", "END\r\n\r\nX = 1\r\n"},
      {"cr.bas", "END\rX = 1\r", "END\r\rX = 1\r"},
      {"one_line.bas", "END", "END\r\n"},  // no line end yet: the kit's CR LF
  };
  Start();
  for (const Case& c : cases) {
    QFile f(kit.File(QString::fromLatin1(c.name)));
    // Opened without the Text flag, so the line ends reach the disk exactly as the table gives
    // them.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(c.contents);
    f.close();
    ASSERT_TRUE(form->OpenFile(f.fileName()));
    // Behind the third character, the end of "END" in each of the files.
    form->Editor()->setCursorPosition(0, 3);
    QTest::keyClick(form->Editor(), Qt::Key_Return);
    EXPECT_EQ(Text(), QString::fromLatin1(c.expected)) << c.name;
  }
  // Back on the first file, its own line ends still hold.
  form->Tabs()->setCurrentIndex(0);
  // The file opened last uses CR LF and this one only LF. A line-end setting shared by the tabs
  // would put a carriage return in here.
  QTest::keyClick(form->Editor(), Qt::Key_Return);
  EXPECT_FALSE(Text().contains('\r'));
}

TEST_F(MainWindowTest, ToolBarEditingButtonsFollowTheEditMenu) {
  Start();
  QToolBar* bar = form->ToolPanel();
  auto check = [&](const char* state) {
    // Emits the signal a menu sends before it opens, so its items are compared in the state a user
    // would see.
    form->EditMenu()->aboutToShow();
    for (QAction* item : form->EditMenu()->actions()) {
      const QString name = item->text().remove('&');
      if (!QStringList{"Undo", "Redo", "Cut", "Copy", "Paste"}.contains(name)) continue;
      QToolButton* button = nullptr;
      for (QAction* a : bar->actions()) {
        // The icon text of an action is its text without the access key mark, so it can be
        // compared with the cleaned menu name.
        if (a->iconText() == name) button = qobject_cast<QToolButton*>(bar->widgetForAction(a));
      }
      // Inside a lambda a failed ASSERT leaves only the lambda; the test itself goes on with its
      // next step.
      ASSERT_NE(button, nullptr) << name.toStdString();
      EXPECT_EQ(button->isEnabled(), item->isEnabled()) << state << ": " << name.toStdString();
    }
  };
  // The state of Paste depends on the clipboard, which may still hold text from elsewhere.
  QApplication::clipboard()->clear();
  check("a new document");
  EXPECT_FALSE(bar->widgetForAction(form->EditMenu()->actions().first())->isEnabled());
  Type(QStringLiteral("HIGH PORTB.0"));
  form->Editor()->selectAll();
  check("text typed and selected");
  // Copying fills the clipboard and undoing leaves something to redo, so Paste and Redo are
  // compared in a state not reached before.
  form->Editor()->copy();
  form->Editor()->undo();
  check("copied, then undone");
}

TEST_F(MainWindowTest, LabelsShowTheirAccessKeyNotAnAmpersand) {
  Start();
  TGotoLineDialog go(form.get(), &prompter);
  for (QDialog* dialog : std::initializer_list<QDialog*>{form->FindDialog(), form->ReplaceDialog(), &go}) {
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
      // Qt turns the ampersand in a label into an underlined access key only if the label has a
      // buddy; without one the character itself is shown.
      if (label->text().contains('&')) {
        EXPECT_NE(label->buddy(), nullptr) << dialog->windowTitle().toStdString() << ": "
                                           << label->text().toStdString();
      }
    }
  }
}

TEST_F(MainWindowTest, FindDialogSelectsItsTextForTyping) {
  Start();
  form->Editor()->setText(QStringLiteral("abc"));
  form->Editor()->selectAll();
  form->Find1Click();
  QLineEdit* edit = form->FindDialog()->FindHistoryBox()->lineEdit();
  // The selected text is taken into the search box and selected there, so that typing replaces it.
  EXPECT_EQ(edit->selectedText(), QStringLiteral("abc"));
  // The dialog is still open after Find1Click has returned, so the command does not block until it
  // is closed.
  EXPECT_TRUE(form->FindDialog()->isVisible());
}

TEST_F(MainWindowTest, FiveDigitLineNumbersFitTheGutter) {
  QStringList lines;
  // 12000 lines bring the highest line number to five digits.
  for (int i = 0; i < 12000; ++i) lines << QStringLiteral("' line");
  Start(kit.Write(QStringLiteral("long.bas"), lines));
  QsciScintilla& editor = *form->Editor();
  // Measures the number in the style the gutter is drawn with and asks for four pixels to spare,
  // so the check follows whatever font is set at that moment.
  const auto roomFor = [&](const char* number) {
    const long text = editor.SendScintilla(QsciScintilla::SCI_TEXTWIDTH,
                                           static_cast<unsigned long>(QsciScintilla::STYLE_LINENUMBER), number);
    return editor.marginWidth(0) >= text + 4;
  };
  EXPECT_TRUE(roomFor("12000")) << "gutter " << editor.marginWidth(0);
  QFont big = editor.font();
  big.setPointSize(20);
  // The number of lines stays the same here, so the gutter has to be widened by the font change
  // itself.
  form->SetLineNumberFont(big);
  EXPECT_TRUE(roomFor("12000")) << "gutter " << editor.marginWidth(0) << " after a larger line number font";
}
