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
  ShowErrorBox(parent, QString::fromLatin1(kProblemRunning) + QString::fromStdString(program));
  return false;
}

std::string KitToolPath(const QString& inc_folder, const QString& file_name, bool is_program) {
  std::string found = FindInFolder(inc_folder, file_name);
  if (found.empty() && is_program && file_name.endsWith(QLatin1String(".EXE"), Qt::CaseInsensitive))
    found = FindInFolder(inc_folder, file_name.chopped(4));
  return found.empty() ? (inc_folder + file_name).toStdString() : found;
}

void StartTool(QWidget* parent, const QString& tool_key, const QString& inc_folder) {
  if (tool_key == QLatin1String("TERMINAL")) {
    RunProgram(parent, KitToolPath(inc_folder, QStringLiteral("TERM.EXE"), true), {});
  } else if (tool_key == QLatin1String("CALCULATOR")) {
    RunProgram(parent, KitToolPath(inc_folder, QStringLiteral("CALC.EXE"), true), {});
  } else if (tool_key == QLatin1String("HELP")) {
    std::string help = KitToolPath(inc_folder, QStringLiteral("TWVANE_HELP.HLP"), false);
    QString path = QString::fromStdString(help);
    if (!QFileInfo(path).isFile() ||
        !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
      ShowErrorBox(parent, QString::fromLatin1(kProblemRunning) + path);
  }
}

}  // namespace twv::tools
