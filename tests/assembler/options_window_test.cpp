// The options and progress windows over a settings file in a private folder.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <fstream>

#include "asm_test_support.h"
#include "assembler/assembler_windows.h"

namespace {

using assembler::TFormMain;

// Operates the real window widgets as a user would, with the settings file and sources in the
// test's own folder. Choices flow from the widgets into a command line, through an assembly run
// shown in the progress window, and back through the settings file into a new window. Each window
// has to be started, with or without arguments, before its widgets are used. The progress window's
// OK button ends a run, after which the exit code is read.
class OptionsWindowTest : public asmtest::AssemblerFixture {
 protected:
  // Only names the path; the file does not exist until a window writes it, which several tests
  // depend on.
  std::filesystem::path Settings() const { return folder_ / "GANTY.INI"; }
  std::filesystem::path WriteSource(const std::string& text) {
    const std::filesystem::path src = folder_ / "PROG.ASM";
    std::ofstream(src, std::ios::binary) << text;
    return src;
  }
  // Uses click() instead of setting the state, so that handlers connected to the button's click
  // run as well.
  static void Choose(QButtonGroup* group, int id) { group->button(id)->click(); }
  static void Type(QLineEdit* edit, const std::string& text) {
    edit->clear();
    // Real key events go through the edit's own input handling, unlike setText.
    QTest::keyClicks(edit, QString::fromStdString(text));
  }
};

// Three source lines, the number the progress window is expected to show.
const char kGoodSource[] = "\tLIST P=1QJ09\r\n\tmovlw 1\r\n\tEND\r\n";

TEST_F(OptionsWindowTest, StartsWithTheDefaultsWithoutASettingsFile) {
  TFormMain w(Settings());
  w.StartWithoutArguments();
  EXPECT_TRUE(w.isVisible());
  EXPECT_EQ(w.windowTitle(), "VORNE v03.10");
  for (QButtonGroup* g : {w.DefaultRadix, w.WarningLevel, w.HexOutput, w.MacroExpansion}) EXPECT_EQ(g->checkedId(), 0);
  EXPECT_TRUE(w.ErrorFile->isChecked() && w.ListFile->isChecked() && w.CaseSensitive->isChecked());
  EXPECT_FALSE(w.CrossReferenceFile->isChecked() || w.ObjectFile->isChecked());
  EXPECT_TRUE(w.SaveSettings->isChecked());
  EXPECT_EQ(w.TabSize->value(), 8);
  EXPECT_EQ(w.Processor->currentText(), "Default");
  EXPECT_EQ(w.Processor->itemText(0), "Default");
  // Index 0 belongs to Default, so a listed model is found at 1 or higher.
  EXPECT_GE(w.Processor->findText("1QJ09"), 1);
  EXPECT_EQ(w.Processor->findText("1QT17"), -1) << "models the window does not offer";
}

TEST_F(OptionsWindowTest, BuildsTheCommandLineOfItsChoices) {
  TFormMain w(Settings());
  w.StartWithoutArguments();
  Type(w.SourceFile, "PROG.ASM");
  Choose(w.DefaultRadix, 2);
  Choose(w.WarningLevel, 3);
  Choose(w.HexOutput, 3);
  Choose(w.MacroExpansion, 2);
  w.TabSize->setValue(4);
  // A button's id is its position, not its value: id 3 of the warning group gives /w2. The
  // processor is still Default and adds no option.
  EXPECT_EQ(w.BuildCommandLine(), "PROG.ASM /c+ /e+ /l+ /x- /o- /rDec /w2 /aINHX32 /m- /t4 ");
  EXPECT_FALSE(w.HexOutputGreyed());
  w.ObjectFile->click();
  // Without the click the format choice stays available, as checked just before; the object file
  // option alone greys it.
  EXPECT_TRUE(w.HexOutputGreyed()) << "an object file has no HEX format";
  EXPECT_NE(w.BuildCommandLine().find(" /o+"), std::string::npos);
}

TEST_F(OptionsWindowTest, TypedProcessorNamesSelectTheirEntry) {
  TFormMain w(Settings());
  w.StartWithoutArguments();
  const std::pair<const char*, const char*> rows[] = {
      {"1qj09", "1QJ09"}, {"default", "Default"}, {"JEX1QJ09", "Default"}, {"abc", "Default"}};
  for (const auto& [typed, selected] : rows) {
    SCOPED_TRACE(typed);
    // Starts from an entry other than Default, so a result of Default must come from the check and
    // not from the state before.
    w.Processor->setCurrentIndex(2);
    w.Processor->setEditText(typed);
    // Changing the edit text does not select an entry by itself. The match ignores case, and a
    // name that is not in the list falls back to Default.
    w.ProcessorExit();
    EXPECT_EQ(w.Processor->currentText(), selected);
  }
}

TEST_F(OptionsWindowTest, AssembleKeepsTheChoicesForTheNextRun) {
  const std::filesystem::path src = WriteSource(kGoodSource);
  {
    // The inner block destroys the first window before the second one reads the same settings
    // file, so the choices can only travel through that file.
    TFormMain w(Settings());
    w.StartWithoutArguments();
    Type(w.SourceFile, src.string());
    Choose(w.DefaultRadix, 2);
    Choose(w.HexOutput, 1);
    w.CrossReferenceFile->click();
    w.TabSize->setValue(4);
    Type(w.ExtraOptions, "/dDEBUG");
    w.Processor->setCurrentIndex(w.Processor->findText("1QJ09"));
    // The click returns after the assembly has finished, so the outcome and the output files can
    // be checked straight away.
    w.Assemble->click();
    assembler::TFormProgress& p = w.ProgressWindow();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(p.CurrentOperation->text(), "Assembly Successful.");
    // isVisibleTo asks about the button's own state relative to its window, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(p.OK->isVisibleTo(&p) && !p.Cancel->isVisibleTo(&p));
    EXPECT_EQ(p.NumErrors->text(), "0");
    EXPECT_EQ(p.NumLines->text(), "3");
    EXPECT_TRUE(std::filesystem::exists(folder_ / "PROG.HEX"));
    EXPECT_TRUE(std::filesystem::exists(folder_ / "PROG.XRF"));
    p.OK->click();
    EXPECT_TRUE(w.Closed());
    EXPECT_EQ(w.ExitCode(), 0);
  }
  TFormMain next(Settings());
  next.StartWithoutArguments();
  EXPECT_EQ(next.SourceFile->text().toStdString(), src.string());
  EXPECT_EQ(next.DefaultRadix->checkedId(), 2);
  EXPECT_EQ(next.HexOutput->checkedId(), 1);
  EXPECT_TRUE(next.CrossReferenceFile->isChecked());
  EXPECT_EQ(next.TabSize->value(), 4);
  EXPECT_EQ(next.ExtraOptions->text(), "/dDEBUG");
  EXPECT_EQ(next.Processor->currentText(), "1QJ09");
}

TEST_F(OptionsWindowTest, OutcomesOfARun) {
  struct Row {
    const char* name;
    const char* source;
    bool cancel;
    const char* outcome;
    int exitCode;
  } rows[] = {
      {"errors", "\tLIST P=1QJ09\r\n\tmovlw NOWHERE\r\n\tEND\r\n", false, "Errors Found.", 1},
      {"cancel", kGoodSource, true, "User Abort.", 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::filesystem::path src = WriteSource(row.source);
    // The rows share one folder; a HEX file from an earlier run would defeat the check that a
    // failed or cancelled run leaves none.
    std::filesystem::remove(folder_ / "PROG.HEX");
    TFormMain w(Settings());
    w.StartWithoutArguments();
    Type(w.SourceFile, src.string());
    // A click that waits in the queue is seen by the line loop.
    if (row.cancel) QTimer::singleShot(0, w.ProgressWindow().Cancel, &QPushButton::click);
    w.Assemble->click();
    EXPECT_EQ(w.ProgressWindow().CurrentOperation->text(), row.outcome);
    EXPECT_FALSE(std::filesystem::exists(folder_ / "PROG.HEX"));
    w.ProgressWindow().OK->click();
    EXPECT_EQ(w.ExitCode(), row.exitCode);
  }
}

TEST_F(OptionsWindowTest, AnEmptySourceNameKeepsTheWindow) {
  TFormMain w(Settings());
  w.StartWithoutArguments();
  // With no source name there is nothing to run: the click neither hides nor closes the window.
  w.Assemble->click();
  EXPECT_TRUE(w.isVisible());
  EXPECT_FALSE(w.Closed());
}

TEST_F(OptionsWindowTest, ExitSavesTheChoicesOnlyWhenAsked) {
  for (bool save : {false, true}) {
    SCOPED_TRACE(save);
    // Each round starts without a settings file, so its existence afterwards depends only on the
    // check box.
    std::filesystem::remove(Settings());
    TFormMain w(Settings());
    w.StartWithoutArguments();
    Choose(w.WarningLevel, 2);
    w.SaveSettings->setChecked(save);
    w.Exit->click();
    EXPECT_TRUE(w.Closed());
    EXPECT_EQ(std::filesystem::exists(Settings()), save);
  }
}

TEST_F(OptionsWindowTest, ARunStartedWithArgumentsNeverWritesTheSettings) {
  const std::filesystem::path src = WriteSource(kGoodSource);
  TFormMain w(Settings());
  // Returns with the assembly done and only the progress window involved.
  w.StartWithArguments({"/e+", src.string()});
  EXPECT_FALSE(w.isVisible());
  EXPECT_EQ(w.ProgressWindow().CurrentOperation->text(), "Assembly Successful.");
  w.ProgressWindow().OK->click();
  EXPECT_TRUE(w.Closed());
  // Checked after OK, because closing is the last moment at which the settings could have been
  // written.
  EXPECT_FALSE(std::filesystem::exists(Settings()));
}

}  // namespace
