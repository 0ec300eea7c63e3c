#pragma once
// Starting outside programs without waiting: the device programmers and the
// kit's tools in the INC folder (serial terminal, calculator, help file).
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace twv::tools {

// The message every failed start shows, followed by the program's path.
inline constexpr const char* kProblemRunning = "Problem Running ";

// Starts program with args (each its own argument, never through a shell) and
// does not wait. When the start fails, shows ProblemRunningText in an error
// box and returns false.
bool RunProgram(QWidget* parent, const std::string& program, const std::vector<std::string>& args);

// "Problem Running ", the program's path and, on a line of its own, why it
// could not be started (no path set, no such file, a folder, a file that may
// not be run, or a start the system refused).
QString ProblemRunningText(const std::string& program);

// How programs are started; replaceable so tests can see the argument
// vectors without starting anything. An empty starter restores the real one.
using ProgramStarter =
    std::function<bool(const std::string& program, const std::vector<std::string>& args)>;
void SetProgramStarter(ProgramStarter starter);

// The error box of the editor's commands (standard error without a display).
void ShowErrorBox(QWidget* parent, const QString& text);

// View "Serial Terminal" ("TERMINAL"), View "Calculator" ("CALCULATOR"),
// Help "Help" ("HELP"): the programs term and calc and the help file
// twvane_help (in any format, so with any extension) in the INC folder, in
// any letter case; the names the kit had on the other system, with ".EXE"
// and ".HLP", are found too. The help file opens in the viewer the desktop
// has for it. A tool the kit does not have is named, with where it was
// looked for, instead of a failed start of a program that is not there.
void StartTool(QWidget* parent, const QString& tool_key, const QString& inc_folder);

}  // namespace twv::tools
