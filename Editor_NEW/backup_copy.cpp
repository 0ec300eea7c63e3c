#include "backup_copy.h"

#include <cerrno>

#include "platform/file_saving.h"
#include "platform/rewrite_marks.h"

namespace {

// Where the backup copy is kept when the file's folder cannot hold it.
std::string KeptBackupPathOf(const std::string& path, const std::string& folder) {
  return folder.empty() ? std::string() : folder + "/" + platform::KeptCopyName(BackupPathOf(path));
}

}  // namespace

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
  // The copy replaced holds the text of the file before its last save, which
  // goes now in any case: a save of it cut short loses nothing.
  const auto save = [&](const std::string& copy) {
    // The only whole old text of a rewrite that did not finish, or the copy
    // of one under way: never written over.
    if (platform::IsMarkedCopy(copy)) return EBUSY;
    platform::OldTextCopy replaced;
    replaced.expendable = true;
    return platform::SaveUserFile(copy, bytes, static_cast<int>(mode & 0777), &replaced);
  };
  const std::string beside = BackupPathOf(path);
  const int besideError = save(beside);
  if (besideError == 0) {
    if (where) *where = beside;
    return 0;
  }
  // The old text must not be lost for want of room beside the file.
  if (const std::string kept = KeptBackupPathOf(path, platform::KeptCopiesFolder()); !kept.empty() && save(kept) == 0) {
    if (where) *where = kept;
    return 0;
  }
  return besideError;
}

std::vector<platform::UnfinishedRewrite> SetAsideUnfinishedSaves(const std::string& path) {
  return platform::SetAsideUnfinishedRewrites(
      path, {BackupPathOf(path), KeptBackupPathOf(path, platform::KeptCopiesFolderPath())});
}
