/*
 * Starts outside programs and explains to the user why a start failed. StartTool turns a tool's
 * key into a path in the INC folder, then either runs it through RunProgram or gives a document to
 * the desktop. RunProgram passes through a replaceable starter held for the whole process, and
 * every failure ends in ShowErrorBox.
 */
#include "Editor_NEW/tools.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "platform/file_lookup.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "Editor_NEW/prompter.h"

namespace twv::tools {

namespace {

const char* const kAppTitle = "TARNWICK Vane Editor";

// One starter shared by the whole process, made on first use and returned by reference so that
// SetProgramStarter can replace it. While it is empty, RunProgram uses platform::StartDetached.
ProgramStarter& Starter() {
  static ProgramStarter starter;
  return starter;
}

// Turns "not found" into an empty string, which KitToolPath tests before it tries the next name.
std::string FindInFolder(const QString& folder, const QString& name) {
  auto found = platform::FindFileNoCase(folder.toStdString(), name.toStdString());
  return found ? found->string() : std::string();
}

}  // namespace

void SetProgramStarter(ProgramStarter starter) { Starter() = std::move(starter); }

void ShowErrorBox(QWidget* parent, const QString& text) {
  if (platform::HasDisplay())
    ShowMessageBox(parent, QMessageBox::Critical, QString::fromLatin1(kAppTitle), text, QMessageBox::Ok,
                   QMessageBox::Ok);
  else
    platform::ShowMessage(kAppTitle, text.toStdString());
}

bool RunProgram(QWidget* parent, const std::string& program, const std::vector<std::string>& args) {
  // An empty path never reaches the starter; it goes straight to the error box, where
  // ProblemRunningText has a reason of its own for it.
  if (!program.empty()) {
    bool started = Starter() ? Starter()(program, args) : platform::StartDetached(program, args);
    if (started) return true;
  }
  ShowErrorBox(parent, ProblemRunningText(program));
  return false;
}

// Works out the reason by looking at the file after the start has failed, so the order of the
// tests matters. A folder is tested before the permission because folders usually carry the
// execute bit and would otherwise pass as programs. What passes every test is put down to the
// system.
QString ProblemRunningText(const std::string& program) {
  const QString path = QString::fromStdString(program);
  const QFileInfo info(path);
  QString reason;
  if (program.empty()) {
    reason = QStringLiteral("No program is set: give its path under Options, QUILL Path or Programmer Path.");
  } else if (!info.exists()) {
    reason = QStringLiteral("There is no such file.");
  } else if (info.isDir()) {
    reason = QStringLiteral("That is a folder, not a program.");
  } else if (!info.isExecutable()) {
    reason = QStringLiteral("The file may not be run: it lacks the permission to execute.");
  } else {
    reason = QStringLiteral("The system could not start it.");
  }
  return QString::fromLatin1(kProblemRunning) + path + QStringLiteral("\n") + reason;
}

namespace {

struct KitTool {
  // Compared with StartTool's tool_key exactly, letter case included.
  const char* key;
  const char* name;        // as a file of this system is named (any letter case)
  const char* older_name;  // as kits for the other system named it, still found
  const char* what;        // for the user
  bool is_program;         // else a document: its name may have any extension
};

const KitTool kKitTools[] = {
    {"TERMINAL", "term", "TERM.EXE", "serial terminal", true},
    {"CALCULATOR", "calc", "CALC.EXE", "calculator", true},
    {"HELP", "twvane_help", "TWVANE_HELP.HLP", "help file", false},
};

// Where the kit's tool lies in its INC folder; empty when it has none.
QString KitToolPath(const QString& inc_folder, const KitTool& tool) {
  const QString name = QString::fromLatin1(tool.name);
  QString found = QString::fromStdString(FindInFolder(inc_folder, name));
  if (found.isEmpty() && !tool.is_program) {
    // Name filters ignore letter case here, and sorting makes the choice steady: with
    // twvane_help.html and twvane_help.pdf both present, the .html file is taken.
    const QStringList documents =
        QDir(inc_folder).entryList({name + QStringLiteral(".*")}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    if (!documents.isEmpty()) found = QDir(inc_folder).filePath(documents.first());
  }
  // The older name comes last, so a kit holding both "term" and "TERM.EXE" starts "term".
  if (found.isEmpty()) found = QString::fromStdString(FindInFolder(inc_folder, QString::fromLatin1(tool.older_name)));
  return found;
}

}  // namespace

// A key that is not in kKitTools does nothing and shows no message.
void StartTool(QWidget* parent, const QString& tool_key, const QString& inc_folder) {
  for (const KitTool& tool : kKitTools) {
    if (tool_key != QLatin1String(tool.key)) continue;
    const QString path = KitToolPath(inc_folder, tool);
    // Also catches an empty path and a folder that bears the tool's name, so neither gets as far
    // as a start.
    if (!QFileInfo(path).isFile()) {
      // Named as the tool is looked for here, with where.
      ShowErrorBox(parent, QStringLiteral("This kit has no %1: there is no %2 in the folder %3")
                               .arg(QString::fromLatin1(tool.what), QString::fromLatin1(tool.name), inc_folder));
    } else if (tool.is_program) {
      // The result is not needed: RunProgram has already shown its own error box if the start
      // failed.
      RunProgram(parent, path.toStdString(), {});
    } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
      ShowErrorBox(parent, QStringLiteral("No program on this system opens the help file ") + path);
    }
    return;
  }
}

}  // namespace twv::tools
