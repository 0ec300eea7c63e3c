// Keys pressed with Alt type nothing into a text, while other keys and the
// AltGr characters do; the tabs of the open documents wrap into rows and
// keep the selected document through removals.
#include <gtest/gtest.h>

#include <Qsci/qsciscintilla.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

#include "alt_key_guard.h"
#include "open_files_tab.h"

TEST(AltKeyGuard, AltKeysTypeNothingOtherKeysType) {
  // Installed before the fields exist, so it must also reach widgets made later, which get no
  // setup of their own.
  InstallAltKeyGuard();
  struct Case {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    QString text;  // what the key would type
    bool typed;
  };
  const Case cases[] = {
      {"a letter", Qt::Key_Q, Qt::NoModifier, "q", true},
      {"a capital", Qt::Key_Q, Qt::ShiftModifier, "Q", true},
      {"Alt and a letter", Qt::Key_Q, Qt::AltModifier, "q", false},
      {"Alt, Shift and a letter", Qt::Key_Q, Qt::AltModifier | Qt::ShiftModifier, "Q", false},
      {"Alt and a digit", Qt::Key_1, Qt::AltModifier, "1", false},
      {"Ctrl, Alt and a letter", Qt::Key_Y, Qt::ControlModifier | Qt::AltModifier, "y", false},
      // AltGr is the key of a keyboard's third characters, not Alt.
      {"AltGr and a key", Qt::Key_At, Qt::GroupSwitchModifier, "@", true},
  };
  // Makers, not widgets: each case gets a new empty field, so its text afterwards is just what
  // that one key typed.
  const std::function<std::unique_ptr<QWidget>()> fields[] = {
      [] { return std::make_unique<QsciScintilla>(); },
      [] { return std::make_unique<QLineEdit>(); },
      [] { return std::make_unique<QPlainTextEdit>(); },
      [] {
        auto box = std::make_unique<QComboBox>();  // a field with a list of earlier texts
        box->setEditable(true);
        return box;
      },
  };
  for (const auto& make : fields) {
    for (const Case& c : cases) {
      std::unique_ptr<QWidget> field = make();
      field->show();
      // The event carries its text even with Alt held, so an empty field means that the key was
      // held back, not that it had nothing to type.
      QTest::sendKeyEvent(QTest::Press, field.get(), c.key, c.text, c.modifiers);
      QString text;
      if (auto* s = qobject_cast<QsciScintilla*>(field.get())) text = s->text();
      if (auto* l = qobject_cast<QLineEdit*>(field.get())) text = l->text();
      if (auto* p = qobject_cast<QPlainTextEdit*>(field.get())) text = p->toPlainText();
      // The key went to the box itself, which passes it on to its line edit; the current text is
      // what that line edit holds.
      if (auto* b = qobject_cast<QComboBox*>(field.get())) text = b->currentText();
      EXPECT_EQ(text, c.typed ? c.text : QString()) << field->metaObject()->className() << ": " << c.name;
    }
  }
}

TEST(OpenFilesTab, TabsWrapIntoRowsAndEachShowsWhole) {
  TOpenFilesTab tabs;
  // Numbers padded to two digits give captions of equal length, program_01.bas to program_21.bas;
  // the width checks below rely on equal tabs.
  for (int i = 1; i <= 21; ++i) tabs.addTab(QStringLiteral("program_%1.bas").arg(i, 2, 10, QLatin1Char('0')));
  // All 21 tabs fit side by side at this width, so this is the height of a single row.
  const int one = tabs.heightForWidth(100000);
  struct Case {
    int width;
    int rows;  // 0: more than one
  };
  // Measured on a laid-out bar, since the width of a tab depends on the font of the system.
  const int tabWidth = [&] {
    tabs.resize(100000, one);
    return tabs.tabRect(0).width();
  }();
  // At 21 tab widths the row is exactly full, and one pixel less pushes the last tab into a second
  // row. With room for five tabs, 21 make four full rows and a fifth with one tab. How many fit in
  // 784 pixels depends on the font, so only wrapping is expected there.
  const Case cases[] = {{100000, 1}, {tabWidth * 21, 1}, {tabWidth * 21 - 1, 2}, {tabWidth * 5 + 3, 5}, {784, 0}};
  for (const Case& c : cases) {
    // The height is asked for first, as a layout would do, so that the bar has room for the rows
    // this width needs.
    tabs.resize(c.width, tabs.heightForWidth(c.width));
    if (c.rows > 0) {
      EXPECT_EQ(tabs.rowCount(), c.rows) << c.width;
    } else {
      EXPECT_GT(tabs.rowCount(), 1) << c.width;
    }
    EXPECT_EQ(tabs.heightForWidth(c.width), tabs.rowCount() * one) << c.width;
    for (int i = 0; i < tabs.count(); ++i) {
      EXPECT_TRUE(tabs.rect().contains(tabs.tabRect(i))) << c.width << " tab " << i;
      EXPECT_EQ(tabs.tabRect(i).width(), tabWidth) << c.width << " tab " << i;
      if (i > 0) {
        EXPECT_FALSE(tabs.tabRect(i).intersects(tabs.tabRect(i - 1)));
      }
      // A click must find the tab that is drawn there, in whichever row it lies.
      EXPECT_EQ(tabs.tabAt(tabs.tabRect(i).center()), i);
    }
  }
  // A caption wider than the bar has a row of its own, cut to the width.
  tabs.addTab(QString(200, 'w'));
  tabs.resize(300, tabs.heightForWidth(300));
  // The long caption came after the 21 tabs at 0 to 20, so its index is 21.
  EXPECT_EQ(tabs.tabRect(21).width(), 300);
  EXPECT_EQ(tabs.tabRect(21).left(), 0);
}

TEST(OpenFilesTab, TheSelectedDocumentStaysThroughRemovals) {
  TOpenFilesTab tabs;
  // Connected before the first tab is added, or the signal of that first selection would be
  // missed.
  QSignalSpy changed(&tabs, &TOpenFilesTab::currentChanged);
  tabs.addTab("a");  // the first tab is selected as it comes
  EXPECT_EQ(tabs.currentIndex(), 0);
  EXPECT_EQ(changed.count(), 1);
  for (const char* name : {"b", "c", "d", "e"}) tabs.addTab(name);
  tabs.setCurrentIndex(2);  // c
  struct Step {
    const char* what;
    std::function<void()> act;
    QString selected;
  };
  // The steps build on each other, so their order matters. From a b c d e with c selected, the
  // removals leave a b d e, then b d e, then b d, with d selected throughout. The keys then move
  // between b and d without wrapping round at the left end, and removing d leaves b to be renamed.
  const Step steps[] = {
      {"remove the selected tab: the one that moved into its place", [&] { tabs.removeTab(2); }, "d"},
      {"remove a tab before it", [&] { tabs.removeTab(0); }, "d"},
      {"remove a tab after it", [&] { tabs.removeTab(2); }, "d"},
      {"Left", [&] { QTest::keyClick(&tabs, Qt::Key_Left); }, "b"},
      {"Left at the first", [&] { QTest::keyClick(&tabs, Qt::Key_Left); }, "b"},
      {"Right", [&] { QTest::keyClick(&tabs, Qt::Key_Right); }, "d"},
      {"remove the selected last tab: the one before it", [&] { tabs.removeTab(1); }, "b"},
      {"rename", [&] { tabs.setTabText(0, "f"); }, "f"},
  };
  for (const Step& s : steps) {
    s.act();
    // Compared by caption, because the index of the same document shifts: d goes from 2 to 1 when
    // a is removed.
    EXPECT_EQ(tabs.tabText(tabs.currentIndex()), s.selected) << s.what;
  }
  tabs.removeTab(0);
  EXPECT_EQ(tabs.count(), 0);
  EXPECT_EQ(tabs.currentIndex(), -1);
}
