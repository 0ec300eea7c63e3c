#pragma once
// Where the editor finds the kit and keeps its files: the program folder (the
// compiler TW_Vane lies there), the INC folder (the assembler, tools, the
// shipped settings file), the settings file TWV.INI and the history file
// TWLANG.DAT. Both files stay beside the programs when that folder is
// writable; for a system-wide install they live in the user's configuration
// folder, the settings file copied from the shipped one on first start.
#include <QString>

#include <functional>

struct KitPaths {
  QString programFolder;  // with a trailing '/'
  QString incFolder;      // programFolder + "INC/"
  QString settingsPath;   // the TWV.INI in use; empty when none can be found
  QString historyPath;    // the TWLANG.DAT in use

  QString CompilerPath() const { return programFolder + QStringLiteral("TW_Vane"); }
  QString AssemblerPath() const { return incFolder + QStringLiteral("VORNEWIN"); }
};

// Whether a file or folder may be written (by default: the file's write
// permission, and for a folder whether a file can be created in it).
using WritableCheck = std::function<bool(const QString& path)>;

// Resolves the paths for a kit whose programs lie in programDir.
// userConfigDir empty: QStandardPaths::AppConfigLocation.
KitPaths ResolveKitPaths(const QString& programDir, const QString& userConfigDir = QString(),
                         const WritableCheck& writable = nullptr);

// The message of an editor that cannot start without its settings file: what
// was looked for, and where.
QString MissingSettingsText(const KitPaths& paths);

// The paths the running editor uses (set once at start, and by tests).
const KitPaths& CurrentKitPaths();
void SetCurrentKitPaths(const KitPaths& paths);
