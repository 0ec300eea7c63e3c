/*
 * Drives the editor's main window through builds and checks what the user then sees: status
 * panels, report, assembler and HEX windows, messages and menu marks. A fake compiler takes its
 * orders from quoted lines in the BASIC source, so each test's source text decides which report,
 * ASM and HEX files appear, and it leaves small files beside the source that show how it was
 * started. Questions and file dialogs go to a scripted prompter, whose answers must be queued
 * before the action that asks. The last test needs no window and checks how file names in
 * assembler messages are corrected.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTableWidget>
#include <QTimer>

#include "compile_report.h"
#include "file_names.h"
#include "main_window_fixture.h"
#include "output_windows.h"
#include "settings_file.h"
#include "tools.h"

using Answer = Prompter::Answer;

namespace {

// Reads a file as lines without regard to CR LF or LF. The empty piece after the final line end is
// dropped, so "A\r\nB\r\n" gives A and B.
QStringList Lines(const QString& path) {
  QString text = TestKit::Read(path);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  QStringList lines = text.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

}  // namespace

// Each kind of report the compiler writes, as the status bar and the report
// window show it.
TEST_F(MainWindowTest, CompileShowsTheReportOfEachKind) {
  struct Case {
    const char* name;
    QStringList source;
    bool reportChecked;
    QStringList panels;  // DEVICE, CODE, RAM panels
    bool reportShown;
    QStringList reportLines;
    const char* deviceName;
  };
  // The report's first line decides: a device line such as "1QB02,42,7," fills the three panels,
  // anything else leaves them empty and opens the report window even when it is unchecked. A known
  // first line such as ERROR is not repeated in the window, only the lines after it are.
  const Case cases[] = {
      {"success, report window unchecked",
       {"'TWE 1QB02,42,7,", "'TWE \tTARNWICK VANE COMPILED OK.  42 Words used"},
       false, {"DEVICE 1QB02", "CODE 42", "RAM 7"}, false, {}, "1QB02"},
      {"success, report window checked",
       {"'TWE 1QG07,1200,33,", "'TWE \tTARNWICK VANE COMPILED OK.  1200 Words used", "'TWE \tThere are Warnings!"},
       true, {"DEVICE 1QG07", "CODE 1200", "RAM 33"}, true,
       {"\tTARNWICK VANE COMPILED OK.  1200 Words used", "\tThere are Warnings!"}, "1QG07"},
      {"compile errors", {"'TWE ERROR", "'TWE Error in line 3: Syntax Error"},
       false, {"", "", ""}, true, {"Error in line 3: Syntax Error"}, ""},
      {"assembler errors without lines", {"'TWE ASSEMBLER ERRORS"}, false, {"", "", ""}, true, {}, ""},
      // A first line the editor does not know is no success: it is shown
      // with the rest.
      {"a report cut short by a full disk", {"'TWE ASSEMBLER ERROR", "'TWE Error[000]  no room"}, false,
       {"", "", ""}, true, {"ASSEMBLER ERROR", "Error[000]  no room"}, ""},
  };
  for (const Case& c : cases) {
    // Every case gets its own folder, so no report or backup of the case before can be mistaken
    // for a result. Both the fixture's paths and the current ones have to be switched before the
    // form is made.
    TestKit caseKit;
    kit.paths = caseKit.paths;
    SetCurrentKitPaths(caseKit.paths);
    const QString source = caseKit.Write(QStringLiteral("prog.bas"), c.source);
    form = std::make_unique<TEditorMainForm>(caseKit.paths, &prompter);
    form->SetCommandLineFile(source);
    form->FormShow();
    form->FormActivate();
    form->ShowReportAction()->setChecked(c.reportChecked);
    form->CompileButtonClick();
    // The compiler must get the source path first, then its two switches, each as an argument of
    // its own.
    EXPECT_EQ(Lines(source + ".args"), (QStringList{source, "-m", "-q"})) << c.name;
    EXPECT_EQ((QStringList{form->StatusPanel(2), form->StatusPanel(3), form->StatusPanel(4)}), c.panels) << c.name;
    EXPECT_EQ(form->ReportWindow()->isVisible(), c.reportShown) << c.name;
    if (c.reportShown) {
      EXPECT_EQ(form->ReportWindow()->Lines(), c.reportLines) << c.name;
    }
    EXPECT_EQ(form->DeviceName(), QString::fromLatin1(c.deviceName)) << c.name;
    EXPECT_TRUE(prompter.messages.isEmpty()) << c.name << ": " << prompter.messages.join('|').toStdString();
    // Compiling also leaves the backup copy, though nothing was typed.
    EXPECT_TRUE(QFileInfo::exists(caseKit.File(QStringLiteral("prog.BAK")))) << c.name;
    // Replaces whatever answers are left and queues enough for any question that closing may ask.
    prompter.answers.assign(5, Answer::kNo);
    form->FormClose();
    // The form must go before caseKit does, since it works with that kit's paths.
    form.reset();
  }
}

TEST_F(MainWindowTest, CompilerWithoutAReportIsAFailureAndTheOldReportIsGone) {
  // This source line makes the fake compiler end without writing a report.
  const QString source = kit.Write(QStringLiteral("prog.bas"), {"'NOREPORT"});
  kit.Write(QStringLiteral("prog.TWE"), {"1QB02,42,7,"});  // from an earlier build
  Start(source);
  // Opening a file shows the report of its last build, so the panel is filled before the failure
  // has to empty it.
  EXPECT_EQ(form->StatusPanel(2), QStringLiteral("DEVICE 1QB02"));
  form->CompileButtonClick();
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_TRUE(prompter.messages[0].contains(QStringLiteral("without writing its report")));
  // Showing the old device here would pass the earlier build's result off as this one's.
  EXPECT_EQ(form->StatusPanel(2), QString());
  EXPECT_EQ(form->DeviceName(), QString());
}

TEST_F(MainWindowTest, CompilerThatCannotStartIsAFailure) {
  QFile::remove(kit.paths.CompilerPath());
  const QString source = kit.Write(QStringLiteral("prog.bas"), {"END"});
  kit.Write(QStringLiteral("prog.TWE"), {"1QB02,42,7,"});
  Start(source);
  form->CompileButtonClick();
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0], QStringLiteral("Problem Running ") + kit.paths.CompilerPath());
  // The old report's results go even though no compiler ever ran.
  EXPECT_EQ(form->StatusPanel(2), QString());
}

TEST_F(MainWindowTest, CompileIsRefusedForADocumentWithoutAFile) {
  Start();
  Type(QStringLiteral("'TWE 1QB02,1,1,"));
  prompter.answers = {Answer::kCancel};  // the naming box
  form->CompileButtonClick();
  ASSERT_EQ(prompter.asked.size(), 1);
  EXPECT_EQ(prompter.asked[0], QStringLiteral("BASIC Program must be given a name other than NO_NAME.BAS\r\n"
                                              "Before compilation may commence."));
  prompter.answers = {Answer::kOk};  // OK, then the Save As dialog is cancelled
  form->CompileButtonClick();
  EXPECT_EQ(form->StatusPanel(2), QString());
  // With a name at last the text is saved and compiled in the same click, and the typed line
  // supplies the device.
  prompter.answers = {Answer::kOk};
  prompter.fileNames = {kit.File(QStringLiteral("named.bas"))};
  form->CompileButtonClick();
  EXPECT_EQ(form->StatusPanel(2), QStringLiteral("DEVICE 1QB02"));
}

TEST_F(MainWindowTest, CompilingAFileThatIsNoBasicProgramAsksFirst) {
  const QString inc = kit.Write(QStringLiteral("defs.inc"), {"'TWE 1QB02,5,1,"});
  Start(inc);
  prompter.answers = {Answer::kNo};
  form->CompileButtonClick();
  // The fake compiler records its arguments on every start, so a missing file proves it was not
  // started.
  EXPECT_FALSE(QFileInfo::exists(inc + ".args"));
  // value(0) gives an empty string when nothing was asked, so the check fails cleanly instead of
  // reading past the list.
  EXPECT_EQ(prompter.asked.value(0),
            QStringLiteral("File \"defs.inc\" is not a BASIC program\r\nDo you still wish to compile the code?"));
  prompter.answers = {Answer::kYes};
  form->CompileButtonClick();
  EXPECT_EQ(form->StatusPanel(3), QStringLiteral("CODE 5"));
}

TEST_F(MainWindowTest, ASecondCompileIsRefusedWhileOneRuns) {
  const QString source = kit.Write(QStringLiteral("prog.bas"), {"'SLOW", "'TWE 1QB02,9,2,"});
  Start(source);
  bool refusedWhileRunning = false;
  // The timer fires inside the event loop that the first click runs while it waits for the
  // compiler, so the second click is nested in the first. The SLOW line keeps the compiler busy
  // long enough for that.
  QTimer::singleShot(100, form.get(), [&] {
    refusedWhileRunning = form->CompileRunning();
    form->CompileButtonClick();
  });
  form->CompileButtonClick();
  EXPECT_TRUE(refusedWhileRunning);
  // The fake compiler adds one line per start, so a single line shows that the second click
  // started nothing.
  EXPECT_EQ(Lines(source + ".runs").size(), 1);
  EXPECT_EQ(form->StatusPanel(3), QStringLiteral("CODE 9"));
}

// The Compile button is the build's Cancel while the build runs: it ends
// the compiler (and so the assembler the compiler started) at once.
TEST_F(MainWindowTest, CancelStopsARunningBuild) {
  const QString source = kit.Write(QStringLiteral("prog.bas"), {"'HANG", "'TWE 1QB02,9,2,"});
  Start(source);
  QString runningText;
  QTimer cancel;
  cancel.setInterval(20);
  QObject::connect(&cancel, &QTimer::timeout, form.get(), [&] {
    if (!QFileInfo::exists(source + ".pid")) return;  // the compiler is not at its wait yet
    // Stopped before the trigger, so that no later tick can press the button again; by then it
    // could be Compile once more and start a new build.
    cancel.stop();
    runningText = form->CompileAction()->text();
    form->CompileAction()->trigger();
  });
  cancel.start();
  form->CompileButtonClick();
  EXPECT_EQ(runningText, QStringLiteral("Cancel"));
  EXPECT_EQ(form->CompileAction()->text(), QStringLiteral("Compile"));
  EXPECT_FALSE(form->CompileRunning());
  const pid_t compiler = Lines(source + ".pid").value(0).toInt();
  // A missing or unreadable id becomes 0, and kill with process 0 would ask about the test's own
  // group and succeed.
  ASSERT_GT(compiler, 0);
  // Signal 0 sends nothing and only asks whether the process exists. It fails only when the
  // compiler has ended and has been waited for.
  EXPECT_NE(kill(compiler, 0), 0) << "the compiler still runs";
  EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
  EXPECT_EQ(form->StatusPanel(2), QString());
}

// Program and Download refuse a HEX file that a failed build left (it is no
// newer than the failed build's report), saying why; a HEX file assembled
// since, or one of a good build, is loaded.
TEST_F(MainWindowTest, ProgramAndDownloadRefuseAHexOlderThanAFailedBuild) {
  namespace fs = std::filesystem;
  const QString source = kit.Write(QStringLiteral("prog.bas"), {"END"});
  SettingsFile(kit.paths.settingsPath).WriteString("QUILL", "PATHNAME", QStringLiteral("/opt/quill"));
  int programmerStarts = 0;
  // Counts the programmer's starts instead of running one. The settings above name a programmer
  // folder so that the click gets as far as this.
  twv::tools::SetProgramStarter([&](const std::string&, const std::vector<std::string>&) {
    ++programmerStarts;
    return true;
  });
  struct Case {
    const char* what;
    QStringList report;
    int hexSecondsAfterReport;
    bool refused;
  };
  // For a failed build the HEX must be strictly newer than the report: 10 seconds older or the
  // same time is refused, 10 seconds newer is loaded. An empty or unknown report counts as failed.
  // After a good build the HEX is loaded even if it is a second older.
  const Case cases[] = {
      {"failed compile, older HEX", {"ERROR", "Error at Line [1]"}, -10, true},
      {"failed assembly, HEX of the same time", {"ASSEMBLER ERRORS"}, 0, true},
      {"cancelled build", {"ERROR", "\tCompilation Cancelled!"}, -10, true},
      {"failed build, HEX assembled since", {"ERROR"}, 10, false},
      {"a report cut short by a full disk", {"ASSEMBLER ERROR"}, 0, true},
      {"an empty report", {}, 0, true},
      {"good build", {"1QB02,2,0,"}, -1, false},
  };
  Start(source);
  for (const Case& c : cases) {
    const fs::path report = kit.Write(QStringLiteral("prog.TWE"), c.report).toStdString();
    const fs::path hex = kit.Write(QStringLiteral("prog.HEX"), {":00000001FF"}).toStdString();
    // The time is set relative to the report's own, so the result does not depend on how fast the
    // two files were written.
    fs::last_write_time(hex, fs::last_write_time(report) + std::chrono::seconds(c.hexSecondsAfterReport));
    prompter.messages.clear();
    programmerStarts = 0;
    form->ProgramButtonClick();
    if (!c.refused) {
      EXPECT_EQ(programmerStarts, 1) << c.what;
      continue;  // (the downloader's own window would open)
    }
    ASSERT_EQ(programmerStarts, 0) << c.what;
    form->DownloadButtonClick();
    // One message from Program and one from Download; both buttons must apply the same rule.
    ASSERT_EQ(prompter.messages.size(), 2) << c.what;
    for (const QString& message : prompter.messages)
      EXPECT_TRUE(message.startsWith(QStringLiteral("The HEX file \"") + kit.File(QStringLiteral("prog.HEX")) +
                                     QStringLiteral("\" is older than the last build of its source, which failed")))
          << c.what << ": " << message.toStdString();
  }
  // The starter refers to a local variable of this test, so it must not stay installed once the
  // test returns.
  twv::tools::SetProgramStarter({});
}

TEST_F(MainWindowTest, SwitchingTabsShowsThatDocumentsResults) {
  const QString a = kit.Write(QStringLiteral("a.bas"), {"A"});
  const QString b = kit.Write(QStringLiteral("b.bas"), {"B"});
  kit.Write(QStringLiteral("a.TWE"), {"1QB02,11,3,"});
  kit.Write(QStringLiteral("b.TWE"), {"1QN15,22,4,"});
  Start(a);
  EXPECT_EQ(form->StatusPanel(3), QStringLiteral("CODE 11"));
  form->OpenFile(b);
  EXPECT_EQ(form->StatusPanel(3), QStringLiteral("CODE 22"));
  // Going back to the first tab must bring back its own device, both in the panel and in
  // DeviceName().
  form->Tabs()->setCurrentIndex(0);
  EXPECT_EQ(form->StatusPanel(2), QStringLiteral("DEVICE 1QB02"));
  EXPECT_EQ(form->DeviceName(), QStringLiteral("1QB02"));
}

TEST_F(MainWindowTest, OutputWindowsShowTheBuildsFiles) {
  const QString source = kit.Write(QStringLiteral("prog.bas"),
                                   {"'TWE 1QB02,2,0,", "'ASM \tORG 0", "'ASM \tMOVLW 3",
                                    "'HEX :04000000831603134D", "'HEX :044200004100420037", "'HEX :00000001FF"});
  Start(source);
  form->ASMButtonClick();
  form->showHEXClick();
  form->showDATAClick();
  EXPECT_TRUE(form->HexWindow()->isVisible());
  EXPECT_EQ(form->HexWindow()->Grid()->item(0, 1)->text(), QStringLiteral("3FFF"));  // no HEX yet
  // Each row shows 8 words, so 1024 rows cover 8192 words and the last one starts at 1023 * 8 =
  // 0x1FF8.
  EXPECT_EQ(form->HexWindow()->Grid()->rowCount(), 1024);
  EXPECT_EQ(form->HexWindow()->Grid()->item(1023, 0)->text(), QStringLiteral("1FF8"));
  form->CompileButtonClick();
  QTableWidget* program = form->HexWindow()->Grid();
  EXPECT_EQ(program->item(0, 0)->text(), QStringLiteral("0000"));
  // The windows were opened before the build and must be refreshed by it. The record's bytes 83 16
  // 03 13 hold the low byte of each word first, which makes 1683 and 1303.
  EXPECT_EQ(program->item(0, 1)->text(), QStringLiteral("1683"));
  EXPECT_EQ(program->item(0, 2)->text(), QStringLiteral("1303"));
  QTableWidget* eeprom = form->DataWindow()->Grid();
  // The record's byte address 4200 is word 2100. Only the low byte of each word is shown, so 41 00
  // 42 00 appears as 41 and 42.
  EXPECT_EQ(eeprom->item(0, 0)->text(), QStringLiteral("2100"));
  EXPECT_EQ(eeprom->item(0, 1)->text(), QStringLiteral("41"));
  EXPECT_EQ(eeprom->item(0, 2)->text(), QStringLiteral("42"));
  // Sixteen values to a row: 2100 + 7 * 10 hexadecimal is 2170.
  EXPECT_EQ(eeprom->item(7, 0)->text(), QStringLiteral("2170"));
  EXPECT_EQ(form->AsmWindow()->ASMText()->text(), QStringLiteral("\tORG 0\r\n\tMOVLW 3\r\n"));
  // Toggling a window off and on reads its file again.
  form->ASMButtonClick();
  EXPECT_FALSE(form->AsmWindow()->isVisible());
  EXPECT_FALSE(form->AsmWindow()->isEnabled());
}

// A name that is bytes the locale has no character for (Latin-1 on a UTF-8
// system) reaches the compiler as those bytes, and what the build wrote
// under that name is read back: report, ASM and HEX.
TEST_F(MainWindowTest, AFileWhoseNameTheLocaleCannotShowIsBuiltAndItsResultsShown) {
  const std::string folder = FileNameBytes(kit.File(QString())).toStdString();
  // Neither E9 before a space nor FF is valid UTF-8, so a name that went through ordinary text
  // conversion would come back as different bytes.
  const std::string name = folder + "caf\xe9 \xff.bas";
  // Written through the standard stream so that the raw bytes are the file's name. The temporary
  // stream closes at the end of the statement, before the editor opens the file.
  std::ofstream(name, std::ios::binary) << "'TWE 1QB02,2,0,\r\n'ASM \tORG 0\r\n'HEX :04000000831603134D\r\n"
                                           "'HEX :00000001FF\r\n";
  const QString source = FileNameFromBytes(QByteArray::fromStdString(name));
  Start(source);
  ASSERT_EQ(form->Tabs()->count(), 1);
  form->ASMButtonClick();
  form->showHEXClick();
  form->CompileButtonClick();
  std::ifstream args(name + ".args", std::ios::binary);
  std::string first;
  std::getline(args, first);
  // Compared as bytes, not as text, because a text comparison could hide a damaged name.
  EXPECT_EQ(first, name);
  EXPECT_EQ((QStringList{form->StatusPanel(2), form->StatusPanel(3), form->StatusPanel(4)}),
            (QStringList{"DEVICE 1QB02", "CODE 2", "RAM 0"}));
  EXPECT_EQ(form->HexWindow()->Grid()->item(0, 1)->text(), QStringLiteral("1683"));
  EXPECT_EQ(form->AsmWindow()->ASMText()->text(), QStringLiteral("\tORG 0\r\n"));
  EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.messages.join('|').toStdString();
}

TEST_F(MainWindowTest, MalformedHexFileGivesAMessageAndBlankGrids) {
  const QString source = kit.Write(QStringLiteral("prog.bas"), {"END"});
  // The second record should end in 4D: its other bytes add up to B3.
  kit.Write(QStringLiteral("prog.HEX"), {":04000000831603134D", ":0400000083160313FF", ":00000001FF"});
  Start(source);
  form->showHEXClick();
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_TRUE(prompter.messages[0].contains(QStringLiteral("line 2: checksum error")));
  // The first record is good, but its 1683 must not appear: a file with an error fills nothing.
  EXPECT_EQ(form->HexWindow()->Grid()->item(0, 1)->text(), QStringLiteral("3FFF"));
}

TEST_F(MainWindowTest, ToolWindowsKeepTheirBoundsInTheSettingsFile) {
  Start(kit.Write(QStringLiteral("prog.bas"), {"END"}));
  form->showHEXClick();
  form->HexWindow()->setGeometry(50, 60, 480, 200);
  form->HexWindow()->close();
  EXPECT_FALSE(form->HexWindow()->isVisible());
  SettingsFile ini(kit.paths.settingsPath);
  // The bounds are written when the window closes, so they can be read from the file at once.
  EXPECT_EQ(ini.ReadInteger("CODE", "HEX_WIDTH", 0), 480);
  EXPECT_EQ(ini.ReadInteger("CODE", "HEX_HEIGHT", 0), 200);
  form->showReportClick();
  form->ReportWindow()->resize(form->ReportWindow()->width(), 123);
  form->ReportWindow()->close();
  // The report window's height is what this key holds, despite its name.
  EXPECT_EQ(ini.ReadInteger("REPORT_FORM", "TOP", 0), 123);
  EXPECT_EQ(ini.ReadInteger("REPORT_FORM", "REPORT_WIDTH", 0), 500);  // the compiler's keys stay
  // Closing the window also clears the menu option, so later successful builds do not open it
  // again.
  EXPECT_FALSE(form->ShowReportAction()->isChecked());
}

TEST_F(MainWindowTest, ProgrammerChoiceFollowsTheSettingsFile) {
  Start(kit.Write(QStringLiteral("prog.bas"), {"END"}));
  SettingsFile ini(kit.paths.settingsPath);
  form->ExtProgClick();
  EXPECT_EQ(ini.ReadString("PROGRAMMER", "TYPE", QString()), QStringLiteral("OTHER"));
  ini.WriteString("PROGRAMMER", "TYPE", QStringLiteral("Quill"));  // neither: the marks stay
  // A change in the text makes the form read the settings again, which is how a choice made
  // outside the editor gets to the menu. The comparison minds the case: "Quill" is not "QUILL".
  form->SyntaxMemo1Change();
  EXPECT_TRUE(form->ExtProgAction()->isChecked());
  ini.WriteString("PROGRAMMER", "TYPE", QStringLiteral("QUILL"));
  ini.WriteString("EXT_PROG", "NAME", QStringLiteral("MyProg"));
  form->SyntaxMemo1Change();
  EXPECT_TRUE(form->QuillProgAction()->isChecked());
  EXPECT_FALSE(form->ExtProgAction()->isChecked());
  EXPECT_EQ(form->ExtProgAction()->text(), QStringLiteral("MyProg"));
}

TEST_F(MainWindowTest, ReassembleSavesTheTextAndStartsTheAssembler) {
  // The fake compiler also plays the assembler, copied to the place where the editor looks for it,
  // and again records its arguments.
  QFile::copy(QStringLiteral(FAKE_COMPILER_PATH), kit.File(QStringLiteral("INC/VORNEWIN")));
  const QString source = kit.Write(QStringLiteral("prog.bas"), {"END"});
  const QString asmPath = kit.Write(QStringLiteral("prog.ASM"), {"\tORG 0"});
  Start(source);
  form->ASMButtonClick();
  form->AsmWindow()->ASMText()->append(QStringLiteral("\tNOP\r\n"));
  ASSERT_TRUE(form->AsmWindow()->Assemble1Click());
  // The text added in the window must be on disk, since the assembler reads the file and not the
  // window.
  EXPECT_EQ(TestKit::Read(asmPath), QStringLiteral("\tORG 0\r\n\tNOP\r\n"));
  EXPECT_EQ(Lines(asmPath + ".args"),
            (QStringList{asmPath, "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q"}));
  const QString other = kit.File(QStringLiteral("copy.asm"));
  prompter.fileNames = {other};
  ASSERT_TRUE(form->AsmWindow()->Assemble_ASClick());
  // Assembling under another name adds the output format switch, and the original file keeps its
  // contents.
  EXPECT_EQ(Lines(other + ".args"),
            (QStringList{other, "/aINHX8M", "/e+", "/l+", "/x-", "/w2", "/c-", "/m-", "/q"}));
  EXPECT_EQ(TestKit::Read(asmPath), QStringLiteral("\tORG 0\r\n\tNOP\r\n"));
  // Without a document there is no file to assemble: an error, nothing runs.
  prompter.answers = {Prompter::Answer::kNo};
  form->Close1Click();
  // The window asks this function for its file each time, so an empty answer is what it gets when
  // no document is open.
  form->AsmWindow()->asmFileName = [] { return QString(); };
  EXPECT_FALSE(form->AsmWindow()->Assemble1Click());
  EXPECT_FALSE(prompter.messages.isEmpty());
}

TEST_F(MainWindowTest, AssemblerDataItemShowsAndHidesTheWindow) {
  const QString source = kit.Write(QStringLiteral("prog.bas"), {"END"});
  kit.Write(QStringLiteral("prog.ASM"), {"\tORG 0"});
  Start(source);
  QAction* item = form->ShowAsmAction();  // View > "ASSEMBLER Data", F2
  // Starts hidden, so three triggers show, hide and show it; the check mark must agree with the
  // window each time.
  const bool expected[] = {true, false, true};
  for (bool shown : expected) {
    item->trigger();
    EXPECT_EQ(form->AsmWindow()->isVisible(), shown);
    EXPECT_EQ(item->isChecked(), shown);
  }
}

TEST_F(MainWindowTest, EepromWindowShowsAllSixteenColumns) {
  Start(kit.Write(QStringLiteral("prog.bas"), {"END"}));
  form->showDATAClick();
  form->showHEXClick();
  for (QTableWidget* grid : {form->DataWindow()->Grid(), form->HexWindow()->Grid()}) {
    // Lets the pending layout work finish, or the columns would be measured at their old widths.
    QApplication::processEvents();
    const int last = grid->columnCount() - 1;
    // The right edge of the last column lies within the visible area, so no sideways scrolling is
    // needed.
    EXPECT_LE(grid->columnViewportPosition(last) + grid->columnWidth(last), grid->viewport()->width())
        << grid->columnCount() << " columns";
  }
}

TEST(CompileReport, AssemblerMessagesNameFilesAsOnDisk) {
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(QStringLiteral("Sub"));
  for (const char* name : {"Mixed_Case.asm", "Sub/Inc_Low.inc"}) {
    QFile f(dir.filePath(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  const QString root = dir.path();
  // Assembler messages carry names in capitals. Putting the whole path in capitals, folders
  // included, means every part has to be matched against the disk.
  const QString upper = root.toUpper();
  struct Case {
    QString line, expected;
  };
  // Only the name is replaced: the message number, the line number and the text stay. A relative
  // name is looked up below the given folder and stays relative.
  const Case cases[] = {
      {"Error[113]   " + upper + "/MIXED_CASE.ASM 4 : Symbol not previously defined (X)",
       "Error[113]   " + root + "/Mixed_Case.asm 4 : Symbol not previously defined (X)"},
      {"Warning[207] SUB/INC_LOW.INC 2 : Found label after column 1. (bogus)",
       "Warning[207] Sub/Inc_Low.inc 2 : Found label after column 1. (bogus)"},
      {"Message[302] SUB/INC_LOW.INC 12 : Register in operand not in bank 0.",
       "Message[302] Sub/Inc_Low.inc 12 : Register in operand not in bank 0."},
      // Lines that are no assembler message, and files that are not there.
      {"Error at Line [3]\tIn file [PROG.BAS]\tSyntax error! ***", ""},
      {"Error[113]   /NO/SUCH/FILE.ASM 4 : Symbol not previously defined (X)", ""},
  };
  for (const Case& c : cases) {
    // An empty expectation means that the line must come back unchanged.
    const QString expected = c.expected.isEmpty() ? c.line : c.expected;
    EXPECT_EQ(MessagePathAsOnDisk(c.line, root), expected) << c.line.toStdString();
  }
}
