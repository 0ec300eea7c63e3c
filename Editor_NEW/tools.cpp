#include "Editor_NEW/tools.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

#include "platform/file_lookup.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace twv::tools {

namespace {

const char* const kAppTitle = "TARNWICK Vane Editor";

ProgramStarter& Starter() {
  static ProgramStarter starter;
  return starter;
}

std::string FindInFolder(const QString& folder, const QString& name) {
  auto found = platform::FindFileNoCase(folder.toStdString(), name.toStdString());
  return found ? found->string() : std::string();
}

}  // namespace

void SetProgramStarter(ProgramStarter starter) { Starter() = std::move(starter); }

void ShowErrorBox(QWidget* parent, const QString& text) {
  if (platform::HasDisplay())
    QMessageBox::critical(parent, QString::fromLatin1(kAppTitle), text);
  else
    platform::ShowMessage(kAppTitle, text.toStdString());
}

bool RunProgram(QWidget* parent, const std::string& program, const std::vector<std::string>& args) {
  if (!program.empty()) {
    bool started = Starter() ? Starter()(program, args) : platform::StartDetached(program, args);
    if (started) return true;
  }
  ShowErrorBox(parent, ProblemRunningText(program));
  return false;
}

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

std::string KitToolPath(const QString& inc_folder, const QString& file_name, bool is_program) {
  std::string found = FindInFolder(inc_folder, file_name);
  if (found.empty() && is_program && file_name.endsWith(QLatin1String(".EXE"), Qt::CaseInsensitive))
    found = FindInFolder(inc_folder, file_name.chopped(4));
  return found.empty() ? (inc_folder + file_name).toStdString() : found;
}

namespace {

struct KitTool {
  const char* key;
  const char* file_name;  // as the kit names it in INC
  const char* what;       // for the user
  bool is_program;
};

const KitTool kKitTools[] = {
    {"TERMINAL", "TERM.EXE", "serial terminal", true},
    {"CALCULATOR", "CALC.EXE", "calculator", true},
    {"HELP", "TWVANE_HELP.HLP", "help file", false},
};

// What the user is told when the kit lacks a tool: where it was looked for,
// by the names a file of this system may have.
QString MissingToolText(const KitTool& tool, const QString& inc_folder) {
  const QString name = QString::fromLatin1(tool.file_name);
  const QString names = tool.is_program ? name.chopped(4) + QStringLiteral(" or ") + name : name;
  return QStringLiteral("This kit has no %1: there is no %2 in the folder %3")
      .arg(QString::fromLatin1(tool.what), names, inc_folder);
}

}  // namespace

void StartTool(QWidget* parent, const QString& tool_key, const QString& inc_folder) {
  for (const KitTool& tool : kKitTools) {
    if (tool_key != QLatin1String(tool.key)) continue;
    const QString name = QString::fromLatin1(tool.file_name);
    const QString path = QString::fromStdString(KitToolPath(inc_folder, name, tool.is_program));
    if (!QFileInfo(path).isFile()) {
      ShowErrorBox(parent, MissingToolText(tool, inc_folder));
    } else if (tool.is_program) {
      RunProgram(parent, path.toStdString(), {});
    } else if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path))) {
      ShowErrorBox(parent, QStringLiteral("No program on this system opens the help file ") + path);
    }
    return;
  }
}

}  // namespace twv::tools
