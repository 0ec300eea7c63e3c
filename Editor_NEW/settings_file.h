#pragma once
// The editor's view of the settings file TWV.INI. Every call goes to the
// file (nothing is cached), so a value written by the compiler is seen at the
// next read. Integers read as decimal, "$" hex or "0x" hex; a missing key or
// a text that is no number gives the caller's default.
#include <QRect>
#include <QString>

#include "platform/ini_file.h"

namespace settings_keys {
inline constexpr const char* kWorkingDirectory = "WORKING_DIRECTORY";
inline constexpr const char* kPathName = "PATHNAME";
inline constexpr const char* kProgrammer = "PROGRAMMER";
inline constexpr const char* kType = "TYPE";
inline constexpr const char* kExtProg = "EXT_PROG";
inline constexpr const char* kName = "NAME";
}  // namespace settings_keys

class SettingsFile {
 public:
  explicit SettingsFile(const QString& path);

  const QString& Path() const { return path_; }
  bool Exists() const;

  QString ReadString(const char* section, const char* key, const QString& def) const;
  int ReadInteger(const char* section, const char* key, int def) const;
  bool ReadBool(const char* section, const char* key, bool def) const;

  // False when the file cannot be written.
  bool WriteString(const char* section, const char* key, const QString& value);
  bool WriteInteger(const char* section, const char* key, int value);
  bool WriteBool(const char* section, const char* key, bool value);

  // Window bounds kept under four keys "<prefix>_LEFT", "_TOP", "_WIDTH",
  // "_HEIGHT" (default 0 each).
  QRect ReadBounds(const char* section, const QString& prefix) const;
  bool WriteBounds(const char* section, const QString& prefix, const QRect& r);

 private:
  QString path_;
  platform::IniFile ini_;
};

// Parses an integer as the settings file stores it: decimal (with sign),
// "$hex", "0xhex"; false when the text is no number.
bool ParseSettingsInteger(const QString& text, int* value);
