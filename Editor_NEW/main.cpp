// TWV_Editor: the kit's integrated editor.
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

#include "kit_paths.h"
#include "main_form.h"
#include "platform/file_lookup.h"
#include "platform/message_box.h"
#include "prompter.h"
#include "single_instance.h"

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

  const QStringList args = QApplication::arguments();
  const QString file = args.size() > 1 ? QFileInfo(args[1]).absoluteFilePath() : QString();

  TOneInstance guard(QStringLiteral("TARNWICKVANEINSTANCE"));
  if (guard.SignalFirstInstance(file)) return 0;

  const KitPaths paths = ResolveKitPaths(QString::fromStdString(platform::ProgramDir().string()));
  if (paths.settingsPath.isEmpty()) {
    const QString text = MissingSettingsText(paths);
    if (platform::HasDisplay()) {
      ShowMessageBox(nullptr, QMessageBox::Critical, QStringLiteral("FATAL ERROR!"), text,
                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    } else {
      std::fprintf(stderr, "FATAL ERROR! %s\n", qPrintable(text));
    }
    return 1;
  }
  SetCurrentKitPaths(paths);

  TEditorMainForm window(paths);
  window.SetCommandLineFile(file);
  guard.BecomeFirstInstance([&window](const QString& handed) { window.HandOver(handed); });
  window.show();
  window.FormShow();
  window.FormActivate();
  return app.exec();
}
