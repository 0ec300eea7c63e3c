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

int MakeBackupCopyOf(const std::string& path, std::string* where) {
  std::string bytes;
  unsigned mode = 0;
  const int error = platform::ReadUserFile(path, &bytes, &mode);
  // Nothing to keep: no file yet, or none that a save could replace.
  if (error == ENOENT || error == EINVAL) return 0;
  if (error != 0) return error;
  const std::string beside = BackupPathOf(path);
  const int besideError = platform::SaveUserFile(beside, bytes, static_cast<int>(mode & 0777));
  if (besideError == 0) {
    if (where) *where = beside;
    return 0;
  }
  // The old text must not be lost for want of room beside the file.
  if (const std::string folder = platform::KeptCopiesFolder(); !folder.empty()) {
    const std::string kept = folder + "/" + platform::KeptCopyName(beside);
    if (platform::SaveUserFile(kept, bytes, static_cast<int>(mode & 0777)) == 0) {
      if (where) *where = kept;
      return 0;
    }
  }
  return besideError;
}
