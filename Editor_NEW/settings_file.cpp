/*
 * Keeps typed values in an INI file as text. ReadBool and ReadBounds go through ReadInteger, which
 * takes the text from ReadString and hands it to ParseSettingsInteger, so the same number forms
 * are accepted for flags and window positions. Bounds are four separate integer keys, written one
 * after another.
 */
#include "settings_file.h"

#include <QFileInfo>

#include <climits>

SettingsFile::SettingsFile(const QString& path) : path_(path), ini_(path.toStdString()) {}

bool SettingsFile::Exists() const { return QFileInfo(path_).isFile(); }

QString SettingsFile::ReadString(const char* section, const char* key, const QString& def) const {
  // Asked first so that a missing key gives def whole; the cut to 2047 characters below applies
  // only to text found under the key.
  if (!ini_.KeyExists(section, key)) return def;
  return QString::fromStdString(ini_.ReadString(section, key, def.toStdString())).left(2047);
}

bool ParseSettingsInteger(const QString& text, int* value) {
  QString t = text.trimmed();
  bool ok = false;
  // Held in 64 bits so that the range test sees the true size. "$FFFFFFFF" is 4294967295, passes,
  // and comes out as -1; "$100000000" is refused. *value is written only on success.
  qlonglong v = 0;
  if (t.startsWith('$')) {
    v = t.mid(1).toLongLong(&ok, 16);
  } else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
    v = t.mid(2).toLongLong(&ok, 16);
  } else {
    v = t.toLongLong(&ok, 10);
  }
  // A hexadecimal value of up to 32 bits is taken as the 32-bit pattern.
  if (!ok || v < INT_MIN || v > static_cast<qlonglong>(UINT_MAX)) return false;
  *value = static_cast<int>(static_cast<quint32>(v));
  return true;
}

int SettingsFile::ReadInteger(const char* section, const char* key, int def) const {
  if (!ini_.KeyExists(section, key)) return def;
  int v = 0;
  return ParseSettingsInteger(ReadString(section, key, QString()), &v) ? v : def;
}

// Any number but zero is true. Text such as "yes" is no number, so it gives def.
bool SettingsFile::ReadBool(const char* section, const char* key, bool def) const {
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool SettingsFile::WriteString(const char* section, const char* key, const QString& value) {
  return ini_.WriteString(section, key, value.toStdString());
}

bool SettingsFile::WriteInteger(const char* section, const char* key, int value) {
  return ini_.WriteInteger(section, key, value);
}

bool SettingsFile::WriteBool(const char* section, const char* key, bool value) {
  return ini_.WriteString(section, key, value ? "1" : "0");
}

QRect SettingsFile::ReadBounds(const char* section, const QString& prefix) const {
  auto read = [&](const char* suffix) {
    // The Latin-1 copy of the key is a temporary that lives until ReadInteger returns, which is
    // long enough for the pointer passed.
    return ReadInteger(section, (prefix + suffix).toLatin1().constData(), 0);
  };
  return QRect(read("_LEFT"), read("_TOP"), read("_WIDTH"), read("_HEIGHT"));
}

bool SettingsFile::WriteBounds(const char* section, const QString& prefix, const QRect& r) {
  auto write = [&](const char* suffix, int v) {
    return WriteInteger(section, (prefix + suffix).toLatin1().constData(), v);
  };
  // Stops at the first write that fails: keys already written keep their new values and the rest
  // their old ones.
  return write("_WIDTH", r.width()) && write("_LEFT", r.left()) && write("_TOP", r.top()) &&
         write("_HEIGHT", r.height());
}
