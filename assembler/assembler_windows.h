#pragma once
// The assembler's windows: the options window, the progress window, the
// help window and the about box. They are a thin front over the driver and
// the settings file; without a display the program never creates them.
#include <QDialog>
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

 private:
  bool userAbort_ = false;
  std::string lastFile_;
  int lastPercent_ = -1;
  int pendingPercent_ = 0;
  platform::EventPacer pacer_;
};

// The options window: the choices of an assembly, kept in GANTY.INI.
class TFormMain : public QWidget {
 public:
  explicit TFormMain(std::filesystem::path settingsPath, QWidget* parent = nullptr);

  // Without arguments: the window shows the saved choices and waits.
  void StartWithoutArguments();
  // With arguments: the run starts at once on them; this window stays hidden.
  void StartWithArguments(const std::vector<std::string>& tokens);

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

  QLineEdit* SourceFile;
  QPushButton* Browse;
  QButtonGroup* DefaultRadix;
  QButtonGroup* WarningLevel;
  QButtonGroup* HexOutput;
  QCheckBox* ErrorFile;
  QCheckBox* ListFile;
  QCheckBox* CrossReferenceFile;
  QCheckBox* ObjectFile;
  QCheckBox* CaseSensitive;
  QButtonGroup* MacroExpansion;
  QComboBox* Processor;
  QSpinBox* TabSize;
  QLineEdit* ExtraOptions;
  QCheckBox* SaveSettings;
  QPushButton* Exit;
  QPushButton* Assemble;
  QPushButton* Help;
  QLabel* HelpMessage;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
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
// window with them. Answers the exit code.
int RunAssemblerWindows(int argc, char** argv, const std::vector<std::string>& tokens,
                        const std::string& programFolder);

}  // namespace assembler
