// The editor tests run without a display, with the offscreen platform.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Keep the tests' own settings away from the user's.
  static QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  // And the copies of old texts that saves keep in the user's data folder.
  static QTemporaryDir data;
  qputenv("XDG_DATA_HOME", data.path().toUtf8());
  QStandardPaths::setTestModeEnabled(true);
  // In test mode every test program would share one settings folder, and
  // tests running side by side would read each other's settings: each
  // program keeps its own.
  for (QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
    QSettings::setPath(format, QSettings::UserScope, config.path());
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
