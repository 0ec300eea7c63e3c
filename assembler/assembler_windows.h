#pragma once
// The assembler's windows: the options window, the progress window, the
// help window and the about box. They are a thin front over the driver and
// the settings file; without a display the program never creates them.
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "assembler/progress.h"
#include "assembler/settings_file.h"
#include "platform/event_pacer.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace assembler {

// The about box.
class TFormAbout : public QDialog {
 public:
  explicit TFormAbout(QWidget* parent = nullptr);
  QLabel* VersionLine;
};

// Seven pages of help with their tabs along the bottom.
class TFormHelpDlg : public QDialog {
 public:
  explicit TFormHelpDlg(QWidget* parent = nullptr);
  void AboutClick();
  void SelectPage(int index);
  static constexpr int kFaqPage = 6;
  QTabWidget* Pages;
  QPushButton* OK;
  QPushButton* About;
};

// Phase, current file, gauge, counts and the outcome of one run.
class TFormProgress : public QDialog, public ProgressFront {
 public:
  explicit TFormProgress(QWidget* parent = nullptr);

  void ClearFields();
  void SetOperation(const std::string& text) override;
  void SetCurrentFile(const std::string& name) override;
  void SetProgress(int percent) override;
  void ShowProgress(int percent);
  void SetCounts(const RunCounts& counts) override;
  // Runs pending window events at a screen's pace, not once per line.
  void ProcessEvents() override;
  void SetResultColour(const char* colour);
  void ShowFinished();
  // Shows what a run on its own thread publishes, at a screen's pace.
  void Follow(BackgroundAssembly& run);
  void ShowView(const ProgressView& view);
  // The run has ended: its last state and its counts; the window follows it
  // no more.
  void ShowEnd(const ProgressView& view);
  // Runs `then` once the window, as it is now, is on the screen: at once
  // when it already is, else when the window system first shows it.
  void AfterShown(std::function<void()> then);

  void CancelClick();
  bool UserAbort() const { return userAbort_; }
  // Called when the window is closed or OK is pressed.
  std::function<void()> onClose;
  std::function<void()> onHelp;

  QLabel* CurrentOperation;
  QLabel* CurrentFile;
  QProgressBar* ProgressBar;
  QLabel* NumErrors;
  QLabel* NumWarnings;
  QLabel* NumWarnMask;
  QLabel* NumMessages;
  QLabel* NumMessMask;
  QLabel* NumLines;
  QPushButton* Cancel;
  QPushButton* OK;
  QPushButton* Help;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void reject() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool userAbort_ = false;
  BackgroundAssembly* run_ = nullptr;
  QTimer pace_;
  std::function<void()> afterShown_;
  std::string lastFile_;
  int lastPercent_ = -1;
  int pendingPercent_ = 0;
  platform::EventPacer pacer_;
};

// The options window: the choices of an assembly, kept in GANTY.INI.
class TFormMain : public QWidget {
 public:
  // A run started with arguments never shows the options, so its program
  // makes only the progress window.
  enum class Controls { kOptions, kProgressOnly };
  explicit TFormMain(std::filesystem::path settingsPath, QWidget* parent = nullptr);
  TFormMain(std::filesystem::path settingsPath, Controls controls, QWidget* parent = nullptr);

  // Without arguments: the window shows the saved choices and waits.
  void StartWithoutArguments();
  // With arguments: the run starts at once on them; this window stays hidden.
  void StartWithArguments(const std::vector<std::string>& tokens);
  // The same for a run already under way on its own thread: the progress
  // window follows it, and the program ends after its end.
  void StartWithRun(BackgroundAssembly& run);

  void ReadSettings();
  void WriteSettings();
  AssemblerSettings Choices() const;
  std::string BuildCommandLine() const;

  void AssembleClick();
  void BrowseClick();
  void ExitClick();
  void HelpClick();
  void ObjectFileClick();
  void ProcessorExit();
  void RunAssembly(const std::vector<std::string>& tokens);
  void CloseAssembler();

  bool HexOutputGreyed() const { return hexGreyed_; }
  bool Closed() const { return closed_; }
  int ExitCode() const { return exitCode_; }
  TFormProgress& ProgressWindow() { return progress_; }
  TFormHelpDlg& HelpWindow();

  QLineEdit* SourceFile = nullptr;
  QPushButton* Browse = nullptr;
  QButtonGroup* DefaultRadix = nullptr;
  QButtonGroup* WarningLevel = nullptr;
  QButtonGroup* HexOutput = nullptr;
  QCheckBox* ErrorFile = nullptr;
  QCheckBox* ListFile = nullptr;
  QCheckBox* CrossReferenceFile = nullptr;
  QCheckBox* ObjectFile = nullptr;
  QCheckBox* CaseSensitive = nullptr;
  QButtonGroup* MacroExpansion = nullptr;
  QComboBox* Processor = nullptr;
  QSpinBox* TabSize = nullptr;
  QLineEdit* ExtraOptions = nullptr;
  QCheckBox* SaveSettings = nullptr;
  QPushButton* Exit = nullptr;
  QPushButton* Assemble = nullptr;
  QPushButton* Help = nullptr;
  QLabel* HelpMessage = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CreateOptionsControls();
  void ShowResult();
  void RunEnded();

  BackgroundAssembly* run_ = nullptr;
  QGroupBox* hexGroup_ = nullptr;
  std::filesystem::path settingsPath_;
  bool startedWithArguments_ = false;
  bool hexGreyed_ = false;
  bool closed_ = false;
  int result_ = 0;
  bool ran_ = false;
  int exitCode_ = 0;
  TFormProgress progress_;
  std::unique_ptr<TFormHelpDlg> help_;
};

// The windowed program: the options window without arguments, the progress
// window with them (following `run`, when the run is already under way).
// Answers the exit code.
int RunAssemblerWindows(int argc, char** argv, const std::vector<std::string>& tokens,
                        const std::string& programFolder, BackgroundAssembly* run = nullptr);

}  // namespace assembler
