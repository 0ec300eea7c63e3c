// Stand-ins for the device-loading entry points, used when the programmer and
// downloader code is not part of the build. The real definitions override
// these weak ones at link time.
#include <QMessageBox>
#include <QWidget>

#include "device_loading.h"

namespace {

void ShowNotAvailable(QWidget* parent, const QString& what) {
  QMessageBox::warning(parent, QStringLiteral("TARNWICK Vane Editor"),
                       what + QStringLiteral(" is not available in this build."));
}

}  // namespace

__attribute__((weak)) void StartDeviceProgrammer(QWidget* parent, const QString&, const QString&) {
  ShowNotAvailable(parent, QStringLiteral("The device programmer"));
}

__attribute__((weak)) bool OpenProgrammerSetup(QWidget* parent) {
  ShowNotAvailable(parent, QStringLiteral("The programmer setup"));
  return false;
}

__attribute__((weak)) bool OpenQuillPathSetup(QWidget* parent) {
  ShowNotAvailable(parent, QStringLiteral("The QUILL path setup"));
  return false;
}

__attribute__((weak)) void OpenBootloaderDownloader(QWidget* parent, const QString&) {
  ShowNotAvailable(parent, QStringLiteral("The serial downloader"));
}

__attribute__((weak)) void StartKitTool(QWidget* parent, const QString& toolKey) {
  ShowNotAvailable(parent, QStringLiteral("The tool ") + toolKey);
}
