// The device-loading commands of the editor's menus: the programmers, their
// path dialogs, the serial downloader and the kit's tools.
#include "device_loading.h"

#include "Editor_NEW/download_form.h"
#include "Editor_NEW/programmers.h"
#include "Editor_NEW/tools.h"

void StartDeviceProgrammer(QWidget* parent, const QString& hexPath, const QString& deviceName) {
  twv::programmers::ProgramDevice(parent, KitSettingsFilePath(), hexPath, deviceName);
}

bool OpenProgrammerSetup(QWidget* parent) {
  return twv::programmers::ShowProgrammerPathDialog(parent, KitSettingsFilePath());
}

bool OpenQuillPathSetup(QWidget* parent) {
  return twv::programmers::ShowQuillPathDialog(parent, KitSettingsFilePath());
}

void OpenBootloaderDownloader(QWidget* parent, const QString& hexPath) {
  twv::download::RunDownloader(parent, KitSettingsFilePath(), hexPath);
}

void StartKitTool(QWidget* parent, const QString& toolKey) {
  twv::tools::StartTool(parent, toolKey, KitIncFolder());
}
