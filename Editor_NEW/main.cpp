// TWV_Editor: the kit's integrated editor.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

#include "file_names.h"
#include "kit_paths.h"
#include "main_form.h"
#include "platform/file_lookup.h"
#include "platform/message_box.h"
#include "prompter.h"
#include "single_instance.h"

namespace {

// How long a later start waits for the running editor to take its file (it
// may be busy, or stopped) before it gives up and says so.
constexpr int kHandOverPatienceMs = 15000;

QString NoAnswerText(const QString& file) {
  QString text = QStringLiteral("The TWV editor that is already running does not answer.");
  if (!file.isEmpty()) text += QStringLiteral("\r\"%1\" was not opened.").arg(file);
  return text;
}

// A message in a box, or on standard error without a display.
void Tell(QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons) {
  if (platform::HasDisplay()) {
    ShowMessageBox(nullptr, icon, title, text, buttons, QMessageBox::Ok);
  } else {
    std::fprintf(stderr, "%s %s\n", qPrintable(title), qPrintable(text));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // The editor is a window program: without a display it says so and ends
  // instead of waiting for nobody.
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
      qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
    std::fprintf(stderr, "TWV_Editor: no display to show the editor on\n");
    return 1;
  }
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("TWV_Editor"));
  QApplication::setOrganizationName(QStringLiteral("TARNWICK_VANE"));
  // No display name: the window manager would add it to every window's
  // title, and the dialogs' own titles would be cut short.

  const QString file = argc > 1 ? CommandLineFileName(argv[1]) : QString();

  TOneInstance guard(TOneInstance::GuardFolder());
  switch (guard.StartEditor(file, kHandOverPatienceMs)) {
    case TOneInstance::Start::kHandedOver:
      return 0;
    case TOneInstance::Start::kNoAnswer:
      // The running editor keeps its guard: this start opens no second
      // editor over the same files.
      Tell(QMessageBox::Warning, QStringLiteral("Warning"), NoAnswerText(file), QMessageBox::Ok);
      return 1;
    case TOneInstance::Start::kFirst:
    case TOneInstance::Start::kUnguarded:
      break;
  }

  const KitPaths paths = ResolveKitPaths(QString::fromStdString(platform::ProgramDir().string()));
  if (paths.settingsPath.isEmpty()) {
    guard.Release();  // later starts need not wait for an editor that ends
    Tell(QMessageBox::Critical, QStringLiteral("FATAL ERROR!"), MissingSettingsText(paths),
         QMessageBox::Ok | QMessageBox::Cancel);
    return 1;
  }
  SetCurrentKitPaths(paths);

  TEditorMainForm window(paths);
  window.SetCommandLineFile(file);
  guard.Listen([&window](const QString& handed) { window.HandOver(handed); });
  window.show();
  window.FormShow();
  window.FormActivate();
  return app.exec();
}
