#pragma once
// The editor's tool windows that show what a build produced for the current
// document: the assembler source (TASMList), the program words (THEXList),
// the EEPROM bytes (TDATAList) and the compiler's report (TReport). Each
// keeps its place and size in the settings file, written when it closes and
// whenever it loses the focus; it is disabled while hidden.
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

#include "device_image.h"

class QsciScintilla;
class QTableWidget;
class QPlainTextEdit;
class Prompter;

class TToolWindow : public QWidget {
 public:
  // section/prefix: where the bounds are kept; heightOnlyKey: the report
  // window keeps only its height, under this one key.
  TToolWindow(QWidget* owner, const QString& caption, const char* section, const QString& prefix,
              const char* heightOnlyKey = nullptr);

  // Called when the window is closed by its frame (the View item unchecks).
  std::function<void()> onClosed;

  void ShowWindow();  // enables and shows
  void HideWindow();  // hides and disables
  void RestoreBounds();
  void SaveBounds() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Colours that do not come from the palette by themselves follow it here.
  virtual void FollowTheme() {}

 private:
  const char* section_;
  QString prefix_;
  const char* heightOnlyKey_;
};

class TASMList : public TToolWindow {
 public:
  explicit TASMList(QWidget* owner);

  QsciScintilla* ASMText() const { return asmText_; }
  void LoadFile(const QString& path);  // a missing file empties the window

  // The file the Re-Assemble commands save to and assemble.
  std::function<QString()> asmFileName;
  Prompter* prompter = nullptr;

  // "Re-Assemble": saves the text to the file and runs the assembler on it.
  // False (with an error shown) when the text cannot be saved.
  bool Assemble1Click();
  bool Assemble_ASClick();

 protected:
  void FollowTheme() override;

 private:
  bool SaveAndAssemble(const QString& path, const QStringList& options);
  QsciScintilla* asmText_;
};

class THEXList : public TToolWindow {
 public:
  explicit THEXList(QWidget* owner);
  QTableWidget* Grid() const { return grid_; }
  void FillProgramGrid(const DeviceImage& image);
  void ClearProgramGrid();

 private:
  QTableWidget* grid_;
};

class TDATAList : public TToolWindow {
 public:
  explicit TDATAList(QWidget* owner);
  QTableWidget* Grid() const { return grid_; }
  void FillEepromGrid(const DeviceImage& image);
  void ClearEepromGrid();

 private:
  QTableWidget* grid_;
};

// The report lies along the bottom of the screen's work area, as wide as the
// area, with the height the user gave it; the main window keeps clear of it.
class TReport : public TToolWindow {
 public:
  explicit TReport(QWidget* owner);
  QPlainTextEdit* ReportMemo() const { return memo_; }
  void SetLines(const QStringList& lines);
  QStringList Lines() const;

  // Docks the window with this height (of its text area) at the foot of the
  // work area; no less than a few lines, no more than half the area.
  void Dock(int height);
  int MinimumDockedHeight() const;
  // Where the docked window lies, frame and all.
  QRect DockedFrame() const;
  // Called whenever the window has been docked while shown, so that the
  // main window can move out of its way, and when it has been hidden.
  std::function<void()> onDocked;

 protected:
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  bool event(QEvent* event) override;

 private:
  QMargins FrameMargins() const;
  QPlainTextEdit* memo_;
  QMargins dockedMargins_;   // the frame the last docking allowed for
  bool framePending_ = false;  // shown, the window manager's frame not known yet
};

// The assembler options the editor passes ("Re-Assemble" and "Re-Assemble
// as..." which also selects the INHX8M format).
QStringList AssemblerArguments(const QString& asmPath, bool inhx8m);
