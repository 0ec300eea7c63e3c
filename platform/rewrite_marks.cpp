#include "platform/rewrite_marks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

#include "platform/file_saving.h"
#include "platform/output_file.h"
#include "platform/sha256.h"
#include "platform/temporary_files.h"

namespace platform {
namespace {

constexpr char kMark[] = ".saving";
constexpr char kAside[] = ".before-unfinished-save";
// After the path in a mark (a path holds no NUL byte): the digest of the
// new text. Marks of older saves hold the path alone.
constexpr char kNewTextDigest[] = "new-text-sha256 ";
constexpr size_t kOwnLetters = 6;

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A new name in a folder is on the disk once the folder is synced.
int SyncFolderOf(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
  ::close(fd);
  return error;
}

int SyncFile(int fd) { return ::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno; }

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return bytes;
    bytes.append(buffer, static_cast<size_t>(n));
  }
}

// Renames without replacing anything that has the new name.
bool RenameNoReplace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without that kind of rename: a second name, then the first goes.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

// The copy renamed to a name no save writes: its new name, "" when it
// cannot be renamed.
std::string RenameAside(const std::string& copy) {
  for (int n = 1; n < 100; ++n) {
    const std::string aside = copy + kAside + (n > 1 ? "-" + std::to_string(n) : std::string());
    if (RenameNoReplace(copy, aside)) {
      SyncFolderOf(aside);
      return aside;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

// The digest of the new text a mark holds after its path; "" when it
// holds none (a mark of an older save, or one cut short as it was written).
std::string NewTextDigestIn(const std::string& tail) {
  const std::string head = kNewTextDigest;
  if (tail.size() != head.size() + 65 || tail.compare(0, head.size(), head) != 0 || tail.back() != '\n') return {};
  const std::string digest = tail.substr(head.size(), 64);
  const bool hex = std::all_of(digest.begin(), digest.end(),
                               [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
  return hex ? digest : std::string();
}

// Whether the file holds a whole text after a rewrite that did not finish:
// the old one (as its copy holds it), or the new one the rewrite was
// writing. Then nothing of either was lost.
bool HoldsWholeText(const std::string& path, const std::string& copy, const std::string& newDigest) {
  std::string now, old;
  unsigned mode = 0;
  if (ReadUserFile(path, &now, &mode) != 0) return false;
  if (!newDigest.empty() && Sha256Hex(now) == newDigest) return true;
  return ReadUserFile(copy, &old, &mode) == 0 && now == old;
}

// What the mark beside copy says, acted on: a copy of an unfinished rewrite
// of path whose file may be cut short is set aside (its name now returned);
// a mark of no use, or of a rewrite whose file holds a whole text, goes.
std::string SetAsideIfUnfinished(const std::string& copy, const std::string& path) {
  const std::string mark = RewriteMarkOf(copy);
  const int fd = ::open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string now;
  struct stat info {};
  // A mark a save holds is that save's, at work.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    const std::string says = ReadAll(fd);
    const size_t end = std::min(says.find('\0'), says.size());
    const std::string named = says.substr(0, end);
    const std::string newDigest = end < says.size() ? NewTextDigestIn(says.substr(end + 1)) : std::string();
    struct stat copyInfo {};
    if (named.empty() || ::lstat(copy.c_str(), &copyInfo) != 0 || !S_ISREG(copyInfo.st_mode)) {
      // Never completed (its save ended before the rewrite began), or its
      // copy has gone (or is no file now): it guards nothing.
      ::unlink(mark.c_str());
    } else if (named == path && HoldsWholeText(path, copy, newDigest)) {
      // Killed before its first byte or after its last: the copy holds no
      // text that the file lacks.
      ::unlink(mark.c_str());
    } else if (named == path) {
      now = RenameAside(copy);
      if (now.empty()) now = copy;
      else ::unlink(mark.c_str());
    }
  }
  ::close(fd);
  return now;
}

bool IsOwnCopyOf(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kOwnLetters || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The names in the kept-copies folder (that folder opened in *folder).
std::vector<std::string> KeptNames(int* folder) {
  std::vector<std::string> names;
  *folder = -1;
  const std::string kept = KeptCopiesFolder();
  if (kept.empty()) return names;
  *folder = ::open(kept.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (*folder < 0) return names;
  DIR* listing = ::fdopendir(::fcntl(*folder, F_DUPFD_CLOEXEC, 0));
  if (!listing) return names;
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  ::closedir(listing);
  return names;
}

}  // namespace

std::string RewriteMarkOf(const std::string& copy) { return copy + kMark; }

std::string OwnCopyName(const std::string& path, const std::string& letters) {
  return KeptCopyName(path) + "." + letters;
}

RewriteMark::~RewriteMark() {
  if (fd_ >= 0) ::close(fd_);
}

int RewriteMark::Put(const std::string& copy, const std::string& path, std::string_view newText) {
  const std::string name = RewriteMarkOf(copy);
  const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  // A look at the mark before it holds its path finds it empty and may
  // remove it: it must still stand once this save holds it.
  struct stat info {};
  int error = ::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0 ? errno : info.st_nlink == 0 ? EAGAIN : 0;
  if (error == 0) error = WriteAllBytes(fd, path + '\0' + kNewTextDigest + Sha256Hex(newText) + '\n');
  if (error == 0) error = SyncFile(fd);
  if (error == 0) error = SyncFolderOf(name);
  if (error != 0) {
    if (info.st_nlink != 0) ::unlink(name.c_str());
    ::close(fd);
    return error;
  }
  fd_ = fd;
  name_ = name;
  return 0;
}

void RewriteMark::Remove() {
  if (fd_ < 0) return;
  ::unlink(name_.c_str());
  ::close(fd_);
  fd_ = -1;
}

bool IsMarkedCopy(const std::string& copy) {
  struct stat info {};
  return ::lstat(RewriteMarkOf(copy).c_str(), &info) == 0;
}

std::vector<std::string> SetAsideUnfinishedRewrites(const std::string& path, const std::vector<std::string>& copies) {
  std::vector<std::string> candidates = copies;
  int folder = -1;
  const std::string prefix = OwnCopyName(path, "");
  const std::string kept = KeptCopiesFolder();
  for (const std::string& name : KeptNames(&folder)) {
    const size_t mark = name.size() - std::min(name.size(), sizeof kMark - 1);
    if (name.compare(mark, std::string::npos, kMark) == 0 && IsOwnCopyOf(name.substr(0, mark), prefix))
      candidates.push_back(kept + "/" + name.substr(0, mark));
  }
  if (folder >= 0) ::close(folder);
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::vector<std::string> aside;
  for (const std::string& copy : candidates) {
    if (std::string now = SetAsideIfUnfinished(copy, path); !now.empty()) aside.push_back(now);
  }
  // The copies of saves whose marks went as of no use.
  RemoveAbandonedCopiesOf(path);
  return aside;
}

void RemoveAbandonedCopiesOf(const std::string& path) {
  int folder = -1;
  const std::string prefix = OwnCopyName(path, "");
  for (const std::string& name : KeptNames(&folder)) {
    struct stat info {};
    if (IsOwnCopyOf(name, prefix) && ::fstatat(folder, RewriteMarkOf(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      RemoveIfAbandoned(folder, name.c_str());
  }
  if (folder >= 0) ::close(folder);
}

}  // namespace platform
