// The build commands of the main window: Compile, the reading of the compile
// report, the refresh of the output windows, and the programmer, downloader
// and tool commands.
#include <Qsci/qsciscintilla.h>
#include <unistd.h>

#include <QFileInfo>

#include "compile_report.h"
#include "device_image.h"
#include "device_loading.h"
#include "execute_and_wait.h"
#include "file_names.h"
#include "main_form.h"
#include "output_windows.h"
#include "platform/text_file.h"
#include "prompter.h"
#include "settings_file.h"

// Saves the source in front, runs the compiler on it and shows what came out. The compiler's
// results are looked for beside the source, under the same base name with .TWE, .ASM and .HEX.
// CompileButtonClick deletes the old report, waits for the compiler and ends in RefreshViews,
// which reloads the visible output windows and has ReadCompileReport fill the status panels and
// deviceName_. The programmer and downloader commands pass through HexMayBeLoaded first, which
// also sets the hexFileName_ they hand on.
QStringList CompilerArguments(const QString& sourcePath) {
  return {sourcePath, QStringLiteral("-m"), QStringLiteral("-q")};
}

// The extension replaces what follows the last dot: "/w/blink.v2.bas" with ".HEX" gives
// "/w/blink.v2.HEX". With no document, or one without a name yet, the result is empty, so callers
// must be ready for an empty path.
QString TEditorMainForm::DerivedFile(const QString& ext) const {
  if (!current_ || current_->IsUntitled()) return QString();
  const QFileInfo info(current_->fileName);
  return info.path() + '/' + info.completeBaseName() + ext;
}

void TEditorMainForm::CompileButtonClick() {
  if (!current_) return;
  // The wait further down still lets the user work in the window, so this command can be started
  // again before the first run has returned.
  if (compileRunning_) {
    ShowStatusHint(QStringLiteral("A compilation is already running"));
    return;
  }
  const QString shortName = QFileInfo(current_->fileName).fileName();
  if (QFileInfo(current_->fileName).suffix().toUpper() != QLatin1String("BAS") &&
      prompter_->AskYesNo(QStringLiteral("Confirm"),
                          QStringLiteral("File \"%1\" is not a BASIC program\r\nDo you still wish to compile the code?")
                              .arg(shortName)) != Prompter::Answer::kYes) {
    return;
  }
  if (current_->IsUntitled()) {
    if (prompter_->AskOkCancel(QStringLiteral("Confirm"),
                               QStringLiteral("BASIC Program must be given a name other than NO_NAME.BAS\r\n"
                                              "Before compilation may commence.")) != Prompter::Answer::kOk) {
      return;
    }
    if (!SaveAs1Click()) return;
  } else if (!SaveButtonClick()) {
    return;  // a source that could not be saved is not compiled
  }
  // The checks above can show dialogs and write files, so the document is looked at once more: it
  // must have a name and exist on disk before its path goes to the compiler.
  if (current_->IsUntitled() || !IsPlainFile(current_->fileName)) return;

  // The report of an earlier build must never be taken for this build's.
  const QString reportPath = DerivedFile(QStringLiteral(".TWE"));
  ::unlink(FileNameBytes(reportPath).constData());
  // This also clears cancelRequested_, so a cancel left from before cannot stop the new run. It
  // has to come before ExecuteAndWait, which is given the address of that flag.
  ShowCompileRunning(true);
  ShowStatusHint(QStringLiteral("Compiling..."));
  const ExecuteResult run =
      ExecuteAndWait(paths_.CompilerPath(), CompilerArguments(current_->fileName), &cancelRequested_);
  ShowCompileRunning(false);
  // A cancelled run is sorted out first, so it is not reported as a missing report as well. The
  // last test uses the reportPath worked out before the run, because DerivedFile would now answer
  // for whichever tab is in front.
  if (run.stopped) {
    ShowStatusHint(QStringLiteral("Compilation cancelled"));
  } else if (!run.started) {
    prompter_->ShowError(QStringLiteral("Error"), QStringLiteral("Problem Running ") + paths_.CompilerPath());
  } else if (!IsPlainFile(reportPath)) {
    prompter_->ShowError(QStringLiteral("Error"),
                         QStringLiteral("The compiler ended without writing its report\r\"%1\"").arg(ShownFileName(reportPath)));
  }
  // The user may have switched tabs while waiting; the views follow the
  // document in front.
  RefreshViews();
}

// Sets the flag that CompileButtonClick has lent to ExecuteAndWait; the outcome comes back there
// as run.stopped. Outside a run nothing is set.
void TEditorMainForm::CancelCompileClick() {
  if (compileRunning_) cancelRequested_ = true;
}

// Both the start and the end of a run clear cancelRequested_. After the closing call the flag no
// longer tells whether the user cancelled, so that has to be read from the ExecuteResult.
void TEditorMainForm::ShowCompileRunning(bool running) {
  compileRunning_ = running;
  cancelRequested_ = false;
  compileButton_->setText(running ? QStringLiteral("Cancel") : QStringLiteral("Compile"));
  const QString hint = running ? QStringLiteral("Stop the running compilation") : QStringLiteral("Compile the BASIC Program");
  compileButton_->setToolTip(hint);
  compileButton_->setStatusTip(hint);
}

// The device name and panels 2 to 4 are emptied first and filled again only for a successful
// build. After a failed build or without a report they stay empty, rather than showing the values
// of another document.
void TEditorMainForm::ReadCompileReport() {
  deviceName_.clear();
  SetPanel(2, QString());
  SetPanel(3, QString());
  SetPanel(4, QString());
  const QString path = DerivedFile(QStringLiteral(".TWE"));
  const CompileReport r = ReadCompileReportFile(path);
  if (r.kind == CompileReport::Kind::kMissing) {
    if (report_->isVisible()) report_->SetLines({});
    return;
  }
  if (r.IsFailure()) {
    // A failed build brings the report window up even when its menu item is not checked; after a
    // successful one the window follows the check mark.
    report_->ShowWindow();
  } else {
    deviceName_ = r.device;
    SetPanel(2, DevicePanelText(r));
    SetPanel(3, CodePanelText(r));
    SetPanel(4, RamPanelText(r));
    if (showReport_->isChecked()) report_->ShowWindow();
    else report_->HideWindow();
  }
  // The lines are set after the window has been shown or hidden above, so a window that has just
  // appeared gets its text and a hidden one costs no work.
  if (report_->isVisible()) {
    QStringList lines;
    const QString folder = QFileInfo(current_->fileName).absolutePath();
    for (const QString& line : r.messages) lines.append(MessagePathAsOnDisk(line, folder));
    report_->SetLines(lines);
  }
  activateWindow();
}

// Both grids are filled from the one image that TheDeviceImage returns. It is cleared and loaded
// afresh on each call, so nothing of an earlier HEX file remains in it.
void TEditorMainForm::LoadHexInto(bool programGrid) {
  DeviceImage& image = TheDeviceImage();
  ClearDeviceImage(image);
  bool loaded = false;
  if (!hexFileName_.isEmpty() && IsPlainFile(hexFileName_)) {
    auto lines = platform::ReadTextLines(FileNameBytes(hexFileName_).toStdString());
    // A file that cannot be read is turned into a failed load result, so it takes the same error
    // message as a file with bad contents.
    HexLoadResult r = lines ? LoadHexImage(*lines, image) : HexLoadResult{false, "cannot be read"};
    if (!r.ok) {
      prompter_->ShowError(QStringLiteral("Error"),
                           QStringLiteral("The HEX file \"%1\" cannot be shown:\r%2")
                               .arg(ShownFileName(hexFileName_), QString::fromStdString(r.error)));
    }
    loaded = r.ok;
  }
  // Without a loaded image the grid is cleared, so the program of another document does not stay
  // on view. A missing file does this without a message.
  if (programGrid) {
    if (loaded) hexList_->FillProgramGrid(image);
    else hexList_->ClearProgramGrid();
  } else {
    if (loaded) dataList_->FillEepromGrid(image);
    else dataList_->ClearEepromGrid();
  }
}

// Brings the output windows and panels into line with current_. It is called after a build and
// wherever the document in front changes. Hidden windows are not loaded here; the commands that
// show them load the file themselves.
void TEditorMainForm::RefreshViews() {
  if (!current_) {
    deviceName_.clear();
    for (int i = 2; i <= 4; ++i) SetPanel(i, QString());
    return;
  }
  asmFileName_ = DerivedFile(QStringLiteral(".ASM"));
  if (asmList_->isVisible()) asmList_->LoadFile(asmFileName_);
  ReadCompileReport();
  hexFileName_ = DerivedFile(QStringLiteral(".HEX"));
  if (hexList_->isVisible()) LoadHexInto(true);
  if (dataList_->isVisible()) LoadHexInto(false);
}

void TEditorMainForm::ASMButtonClick() {
  asmFileName_ = DerivedFile(QStringLiteral(".ASM"));
  // The window's own state decides: a checkable menu item has already
  // flipped its mark when this runs.
  if (asmList_->isVisible()) {
    showAsm_->setChecked(false);
    asmList_->HideWindow();
    return;
  }
  showAsm_->setChecked(true);
  // The listing is loaded before the window appears. RefreshViews passes over a hidden window, so
  // its text may belong to another document.
  asmList_->LoadFile(asmFileName_);
  asmList_->ShowWindow();
}

void TEditorMainForm::showHEXClick() {
  hexFileName_ = DerivedFile(QStringLiteral(".HEX"));
  if (hexList_->isVisible()) {
    showHex_->setChecked(false);
    hexList_->HideWindow();
    return;
  }
  showHex_->setChecked(true);
  LoadHexInto(true);
  hexList_->ShowWindow();
}

void TEditorMainForm::showDATAClick() {
  hexFileName_ = DerivedFile(QStringLiteral(".HEX"));
  if (dataList_->isVisible()) {
    showData_->setChecked(false);
    dataList_->HideWindow();
    return;
  }
  showData_->setChecked(true);
  LoadHexInto(false);
  dataList_->ShowWindow();
}

// The check mark must be set before ReadCompileReport runs, because that method reads the mark to
// decide whether the window of a successful build is shown or hidden.
void TEditorMainForm::showReportClick() {
  if (report_->isVisible()) {
    showReport_->setChecked(false);
    report_->HideWindow();
  } else {
    showReport_->setChecked(true);
    report_->ShowWindow();
  }
  ReadCompileReport();
  activateWindow();
}

// A HEX file left by an earlier build must never be loaded into a device as
// the program of a later build that failed.
bool TEditorMainForm::HexMayBeLoaded() {
  // The callers use hexFileName_ straight after this check, so it is set here from the document in
  // front and the file checked is the one handed on.
  hexFileName_ = DerivedFile(QStringLiteral(".HEX"));
  const QString reason = StaleHexReason(hexFileName_, DerivedFile(QStringLiteral(".TWE")));
  if (reason.isEmpty()) return true;
  prompter_->ShowError(QStringLiteral("Error"), reason);
  return false;
}

void TEditorMainForm::ProgramButtonClick() {
  if (!current_ || !HexMayBeLoaded()) return;
  // deviceName_ comes from the last ReadCompileReport and is empty if that found no successful
  // build.
  StartDeviceProgrammer(this, hexFileName_, deviceName_);
}

void TEditorMainForm::DownloadButtonClick() {
  if (!current_ || !HexMayBeLoaded()) return;
  OpenBootloaderDownloader(this, hexFileName_);
}

// The two programmer items exclude each other by hand: this method and ExtProgClick each set both
// marks and store the choice under the same key.
void TEditorMainForm::QuillProgClick() {
  quillProg_->setChecked(true);
  extProg_->setChecked(false);
  WriteSetting("PROGRAMMER", "TYPE", QStringLiteral("QUILL"));
}

void TEditorMainForm::ExtProgClick() {
  extProg_->setChecked(true);
  quillProg_->setChecked(false);
  WriteSetting("PROGRAMMER", "TYPE", QStringLiteral("OTHER"));
}

void TEditorMainForm::ProgrammerPathClick() {
  OpenProgrammerSetup(this);
  SettingsFile ini(paths_.settingsPath);
  extProgName_ = ini.ReadString("EXT_PROG", "NAME", QStringLiteral("Undefined"));
  // The default in ReadString covers a missing name, and this test covers one stored as empty. In
  // the second case the menu shows "Undefined" while extProgName_ stays empty.
  extProg_->setText(extProgName_.isEmpty() ? QStringLiteral("Undefined") : extProgName_);
}

void TEditorMainForm::QUILL_DirectoryClick() { OpenQuillPathSetup(this); }
