#pragma once
// The compile driver: four passes over the work buffer, the assembler source,
// the library include file, the assembler run and the compile report.
#include <string>
#include <vector>

// What the main window shows. The Qt window and the console front implement
// it; the driver only calls it.
class CompilerFront {
 public:
  enum class Colour { Blue, Red, Lime, Yellow };
  virtual ~CompilerFront() = default;
  virtual void ShowProgramName(const std::string&) {}
  virtual void ShowDevice(const std::string&) {}
  virtual void ShowCodeSize(const std::string&) {}
  virtual void ShowVariables(const std::string&) {}
  virtual void ShowOutcome(const std::string&, Colour) {}
  virtual void SetGaugeMaximum(int) {}
  virtual void SetGaugeProgress(int) {}
  virtual void SetGaugeColour(Colour) {}
  // Called for every line of passes 3 and 4: lets pending window events run
  // (repaint, Cancel), as often as the front sees fit.
  virtual void ProcessEvents() {}
  // The assembler program has been started (on the compiling thread).
  virtual void AssemblerStarted() {}
};

// nullptr: a front that shows nothing.
void SetCompilerFront(CompilerFront* front);
CompilerFront& Front();

// Fills CompilerFiles from the command line (args without the program name)
// and the program's folder.
void SetupCompilerFiles(const std::vector<std::string>& args, const std::string& program_folder);

// 1 after a clean compilation and assembly, 0 otherwise.
int CompileProgram();
void CompileLines();
void CompileStatements();

// The Cancel button: ends the pass under way; the compilation then ends with
// the cancelled report.
void CancelCompilation();
