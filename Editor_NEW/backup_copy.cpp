#include "backup_copy.h"

#include <cerrno>

#include "platform/file_saving.h"

std::string BackupPathOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  return folder + (dot != std::string::npos && dot > 0 ? name.substr(0, dot) : name) + ".BAK";
}

int MakeBackupCopyOf(const std::string& path) {
  std::string bytes;
  unsigned mode = 0;
  const int error = platform::ReadUserFile(path, &bytes, &mode);
  // Nothing to keep: no file yet, or none that a save could replace.
  if (error == ENOENT || error == EINVAL) return 0;
  if (error != 0) return error;
  return platform::SaveUserFile(BackupPathOf(path), bytes, static_cast<int>(mode & 0777));
}
