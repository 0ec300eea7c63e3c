/*
 * Decides which settings file and history file the editor uses by testing what can be written.
 * ResolveKitPaths looks names up without regard to case, prefers the kit's own folders and falls
 * back to the user's configuration folder. Its result reaches other code through the stored copy,
 * which holds empty paths until SetCurrentKitPaths is called.
 */
#include "kit_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include "device_loading.h"
#include "platform/file_lookup.h"

namespace {

KitPaths g_paths;

QString WithSlash(const QString& dir) {
  QString d = QDir::cleanPath(dir);
  // cleanPath drops a trailing slash except from the root: "/opt/kit/" becomes "/opt/kit" and gets
  // its slash back, while "/" stays as it is.
  return d.endsWith('/') ? d : d + '/';
}

// A folder counts as writable when a file can really be created in it.
bool FolderWritable(const QString& dir) {
  QFile probe(WithSlash(dir) + QStringLiteral(".twv_write_probe"));
  if (!probe.open(QIODevice::WriteOnly)) return false;
  probe.close();
  probe.remove();
  return true;
}

QString FindNoCase(const QString& dir, const QString& name) {
  auto found = platform::FindFileNoCase(dir.toStdString(), name.toStdString());
  return found ? QString::fromStdString(found->string()) : QString();
}

}  // namespace

KitPaths ResolveKitPaths(const QString& programDir, const QString& userConfigDir,
                         const WritableCheck& check) {
  // A check given by the caller replaces both default tests, for files and for folders.
  auto writable = [&](const QString& path) {
    if (check) return check(path);
    return QFileInfo(path).isDir() ? FolderWritable(path) : QFileInfo(path).isWritable();
  };
  KitPaths p;
  p.programFolder = WithSlash(programDir);
  QString inc = FindNoCase(p.programFolder, QStringLiteral("INC"));
  p.incFolder = WithSlash(inc.isEmpty() ? p.programFolder + QStringLiteral("INC") : inc);

  QString configDir = userConfigDir.isEmpty()
                          ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                          : userConfigDir;
  QString shippedIni = FindNoCase(p.incFolder, QStringLiteral("TWV.INI"));

  // A settings write replaces the file from beside it, so the folder must
  // take new files as well: a writable file in a folder that is not keeps
  // nothing the user changes.
  if (!shippedIni.isEmpty() && writable(shippedIni) && writable(p.incFolder)) {
    p.settingsPath = shippedIni;
  } else if (shippedIni.isEmpty() && writable(p.incFolder)) {
    p.settingsPath.clear();  // a writable kit without its settings file: missing
  } else {
    QDir().mkpath(configDir);
    QString userIni = WithSlash(configDir) + QStringLiteral("TWV.INI");
    // A user file that is already there is kept with its changes; the shipped one is only the
    // template for a first start.
    if (!QFileInfo(userIni).isFile() && !shippedIni.isEmpty()) QFile::copy(shippedIni, userIni);
    if (QFileInfo(userIni).isFile()) {
      // The copy takes over the shipped file's permissions, so a copy of a read-only file would
      // refuse the user's changes without this.
      QFile::setPermissions(userIni, QFile::permissions(userIni) | QFileDevice::WriteOwner);
      p.settingsPath = userIni;
    }
  }

  if (writable(p.programFolder)) {
    // An existing history file is used whatever the case of its name, so no second one is started
    // beside it.
    QString existing = FindNoCase(p.programFolder, QStringLiteral("TWLANG.DAT"));
    p.historyPath = existing.isEmpty() ? p.programFolder + QStringLiteral("TWLANG.DAT") : existing;
  } else {
    QDir().mkpath(configDir);
    p.historyPath = WithSlash(configDir) + QStringLiteral("TWLANG.DAT");
  }
  return p;
}

QString MissingSettingsText(const KitPaths& paths) {
  return QStringLiteral("Could not Find TWV.INI\nIt belongs in the INC folder: %1\nTWV_Editor will now Close")
      .arg(QDir::toNativeSeparators(paths.incFolder + QStringLiteral("TWV.INI")));
}

const KitPaths& CurrentKitPaths() { return g_paths; }
void SetCurrentKitPaths(const KitPaths& paths) { g_paths = paths; }

QString KitIncFolder() { return g_paths.incFolder; }
QString KitSettingsFilePath() { return g_paths.settingsPath; }
