#include "platform/rewrite_marks.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <optional>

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
// Then what the file is: "file", its device, its inode and its birth time
// ("-" where the file system keeps none). Marks of older saves hold none.
constexpr char kFileLine[] = "file ";
constexpr size_t kOwnLetters = 6;
// A pointer in the kept-copies folder to a mark beside a copy elsewhere:
// named after the mark's path, holding that path and a line end.
constexpr char kPointer[] = ".mark-elsewhere";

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

// What a mark says.
struct MarkText {
  std::string path;       // the file rewritten; "" when the mark was never completed
  std::string newDigest;  // "" in a mark of an older save (or one cut short)
  bool hasIdentity = false;
  FileIdentity file;
};

bool IsDigest(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string IdentityLine(const FileIdentity& file) {
  std::string line = kFileLine + std::to_string(file.device) + ' ' + std::to_string(file.inode) + ' ';
  if (!file.hasBirth) return line + "-\n";
  char birth[48];
  std::snprintf(birth, sizeof birth, "%lld.%09u", static_cast<long long>(file.birthSeconds), file.birthNanoseconds);
  return line + birth + '\n';
}

bool ParseIdentity(const std::string& text, FileIdentity* file) {
  unsigned long long device = 0, inode = 0;
  long long seconds = 0;
  unsigned nanoseconds = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%llu %llu %n", &device, &inode, &used) != 2) return false;
  const std::string birth = text.substr(static_cast<size_t>(used));
  file->device = static_cast<dev_t>(device);
  file->inode = static_cast<ino_t>(inode);
  if (birth == "-") return true;
  int end = 0;
  if (std::sscanf(birth.c_str(), "%lld.%u%n", &seconds, &nanoseconds, &end) != 2 ||
      static_cast<size_t>(end) != birth.size())
    return false;
  file->hasBirth = true;
  file->birthSeconds = seconds;
  file->birthNanoseconds = nanoseconds;
  return true;
}

// The mark's bytes read: the path, then lines (each ended by a line end;
// one cut short as the mark was written counts for nothing).
MarkText ParseMark(const std::string& says) {
  MarkText mark;
  const size_t end = std::min(says.find('\0'), says.size());
  mark.path = says.substr(0, end);
  size_t at = end + 1;
  while (at < says.size()) {
    const size_t stop = says.find('\n', at);
    if (stop == std::string::npos) break;
    const std::string line = says.substr(at, stop - at);
    at = stop + 1;
    if (line.rfind(kNewTextDigest, 0) == 0 && IsDigest(line.substr(sizeof kNewTextDigest - 1))) {
      mark.newDigest = line.substr(sizeof kNewTextDigest - 1);
    } else if (line.rfind(kFileLine, 0) == 0) {
      mark.hasIdentity = ParseIdentity(line.substr(sizeof kFileLine - 1), &mark.file);
    }
  }
  return mark;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  if (a.device != b.device || a.inode != b.inode) return false;
  // A file born at another time took the inode of one removed.
  return !a.hasBirth || !b.hasBirth ||
         (a.birthSeconds == b.birthSeconds && a.birthNanoseconds == b.birthNanoseconds);
}

// The file at `path` as a save of it would reach it.
struct LookedAt {
  std::string path;
  bool known = false;  // the file is there and the system said what it is
  FileIdentity file;
};

// Whether the mark is of the file looked at: by what the file is, or, in a
// mark of an older save, by the path it names being that file's.
bool IsMarkOf(const MarkText& mark, const LookedAt& file) {
  if (mark.hasIdentity) return file.known && SameFile(mark.file, file.file);
  if (mark.path == file.path) return true;
  FileIdentity named;
  return file.known && IdentifyUserFile(mark.path, &named, nullptr) == 0 && named.device == file.file.device &&
         named.inode == file.file.inode;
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

bool IsOwnCopyOf(const std::string& name, const std::string& prefix);
std::string Absolute(const std::string& path);

// The pointer in the kept-copies folder `kept` to the mark `mark`.
std::string PointerTo(const std::string& mark, const std::string& kept) {
  return kept + "/" + KeptCopyName(Absolute(mark)) + kPointer;
}

// A mark that has done its work goes, and its pointer with it.
void RemoveMark(const std::string& mark, const std::string& kept) {
  ::unlink(mark.c_str());
  if (!kept.empty()) ::unlink(PointerTo(mark, kept).c_str());
}

// Whether copy is one a save of `path` made for itself in the kept-copies
// folder `kept` (not a caller's copy, which stays).
bool IsOwnCopy(const std::string& copy, const std::string& path, const std::string& kept) {
  return !kept.empty() && copy.size() > kept.size() + 1 && copy.compare(0, kept.size() + 1, kept + "/") == 0 &&
         IsOwnCopyOf(copy.substr(kept.size() + 1), OwnCopyName(path, ""));
}

// What the mark beside copy says of the file looked at, acted on: a copy of
// an unfinished rewrite whose file may be cut short is set aside (where it
// is now returned), or its going told; a mark of no use, or of a rewrite
// whose file holds a whole text, goes, and so does a copy the save made for
// itself. A mark of another file is left as it is.
std::optional<UnfinishedRewrite> LookAtMark(const std::string& copy, const LookedAt& file, const std::string& kept) {
  const std::string mark = RewriteMarkOf(copy);
  const int fd = ::open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<UnfinishedRewrite> found;
  struct stat info {};
  // A mark a save holds is that save's, at work.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    const MarkText says = ParseMark(ReadAll(fd));
    struct stat copyInfo {};
    const bool copyThere = ::lstat(copy.c_str(), &copyInfo) == 0 && S_ISREG(copyInfo.st_mode);
    std::string now;
    unsigned mode = 0;
    if (says.path.empty()) {
      // Never completed: its save ended before the rewrite began.
      RemoveMark(mark, kept);
    } else if (!IsMarkOf(says, file)) {
      // Another file's.
    } else if (!copyThere) {
      // The copy was removed or moved away (or is no file now): the old
      // text is lost unless the file holds the new text whole.
      const bool readable = ReadUserFile(file.path, &now, &mode) == 0;
      if (readable && (says.newDigest.empty() || Sha256Hex(now) != says.newDigest)) found = UnfinishedRewrite{copy, true};
      RemoveMark(mark, kept);
    } else if (HoldsWholeText(file.path, copy, says.newDigest)) {
      // Killed before its first byte or after its last: the copy holds no
      // text that the file lacks.
      RemoveMark(mark, kept);
      if (IsOwnCopy(copy, says.path, kept)) {
        const size_t slash = copy.rfind('/');
        const int folder = ::open(copy.substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder >= 0) {
          RemoveIfAbandoned(folder, copy.c_str() + slash + 1);
          ::close(folder);
        }
      }
    } else {
      const std::string aside = RenameAside(copy);
      if (!aside.empty()) RemoveMark(mark, kept);
      found = UnfinishedRewrite{aside.empty() ? copy : aside, false};
    }
  }
  ::close(fd);
  return found;
}

bool IsOwnCopyOf(const std::string& name, const std::string& prefix) {
  if (name.size() != prefix.size() + kOwnLetters || name.compare(0, prefix.size(), prefix) != 0) return false;
  return std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                     [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// The names in a folder.
std::vector<std::string> NamesIn(int folder) {
  std::vector<std::string> names;
  DIR* listing = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return names;  // a folder the user may not read: nothing to find
  while (const dirent* entry = ::readdir(listing)) names.emplace_back(entry->d_name);
  ::closedir(listing);
  return names;
}

// The names in the kept-copies folder (that folder opened in *folder).
std::vector<std::string> KeptNames(int* folder) {
  *folder = -1;
  const std::string kept = KeptCopiesFolder();
  if (kept.empty()) return {};
  *folder = ::open(kept.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return *folder < 0 ? std::vector<std::string>{} : NamesIn(*folder);
}

bool EndsWith(const std::string& text, const char* end, size_t length) {
  return text.size() > length && text.compare(text.size() - length, length, end) == 0;
}

// The copies beside which a mark stands in a folder (named `name`, opened
// as fd), and those of the marks elsewhere its pointers name. A pointer
// whose mark has gone goes too.
void AddMarkedCopies(int fd, const std::string& name, std::vector<std::string>* copies) {
  if (fd < 0) return;
  for (const std::string& entry : NamesIn(fd)) {
    if (EndsWith(entry, kMark, sizeof kMark - 1)) {
      copies->push_back((name == "/" ? std::string() : name) + "/" + entry.substr(0, entry.size() - (sizeof kMark - 1)));
    } else if (EndsWith(entry, kPointer, sizeof kPointer - 1)) {
      const int pointer = ::openat(fd, entry.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      if (pointer < 0) continue;
      std::string mark = ReadAll(pointer);
      ::close(pointer);
      struct stat info {};
      if (!mark.empty() && mark.back() == '\n' && EndsWith(mark.substr(0, mark.size() - 1), kMark, sizeof kMark - 1) &&
          ::lstat(mark.substr(0, mark.size() - 1).c_str(), &info) == 0) {
        copies->push_back(mark.substr(0, mark.size() - 1 - (sizeof kMark - 1)));
      } else {
        RemoveIfAbandoned(fd, entry.c_str());
      }
    }
  }
}

std::string Absolute(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char here[PATH_MAX];
  return ::getcwd(here, sizeof here) ? std::string(here) + "/" + path : path;
}

}  // namespace

std::string RewriteMarkOf(const std::string& copy) { return copy + kMark; }

std::string OwnCopyName(const std::string& path, const std::string& letters) {
  return KeptCopyName(path) + "." + letters;
}

RewriteMark::~RewriteMark() {
  if (fd_ >= 0) ::close(fd_);
}

bool IdentityOf(int fd, FileIdentity* identity) {
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &info) == 0 &&
      (info.stx_mask & STATX_INO)) {
    *identity = FileIdentity{};
    identity->device = makedev(info.stx_dev_major, info.stx_dev_minor);
    identity->inode = static_cast<ino_t>(info.stx_ino);
    identity->hasBirth = (info.stx_mask & STATX_BTIME) != 0;
    identity->birthSeconds = info.stx_btime.tv_sec;
    identity->birthNanoseconds = info.stx_btime.tv_nsec;
    return true;
  }
  struct stat plain {};
  if (::fstat(fd, &plain) != 0) return false;
  *identity = FileIdentity{};
  identity->device = plain.st_dev;
  identity->inode = plain.st_ino;
  return true;
}

int RewriteMark::Put(const std::string& copy, const std::string& path, const FileIdentity& file,
                     std::string_view newText) {
  const std::string name = RewriteMarkOf(copy);
  int fd = -1;
  struct stat info {};
  int error = EAGAIN;
  // A look at any file's marks that comes upon this one before it holds
  // its path finds it empty and removes it: the mark is made again.
  for (int attempt = 0; attempt < 8 && error == EAGAIN; ++attempt) {
    if (fd >= 0) ::close(fd);
    fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    error = ::flock(fd, LOCK_EX) != 0 || ::fstat(fd, &info) != 0 ? errno : info.st_nlink == 0 ? EAGAIN : 0;
  }
  if (error == 0)
    error = WriteAllBytes(fd, path + '\0' + kNewTextDigest + Sha256Hex(newText) + '\n' + IdentityLine(file));
  if (error == 0) error = SyncFile(fd);
  if (error == 0) error = SyncFolderOf(name);
  if (error != 0) {
    if (info.st_nlink != 0) ::unlink(name.c_str());
    ::close(fd);
    return error;
  }
  fd_ = fd;
  name_ = name;
  // The pointer helps a later look and nothing else: a save goes on without it.
  const std::string kept = KeptCopiesFolder(), mark = Absolute(name);
  if (!kept.empty() && FolderOf(mark) != kept) {
    const std::string pointer = PointerTo(mark, kept);
    if (SaveUserFile(pointer, mark + '\n') == 0) pointer_ = pointer;
  }
  return 0;
}

void RewriteMark::Remove() {
  if (fd_ < 0) return;
  ::unlink(name_.c_str());
  if (!pointer_.empty()) ::unlink(pointer_.c_str());
  ::close(fd_);
  fd_ = -1;
}

bool IsMarkedCopy(const std::string& copy) {
  struct stat info {};
  return ::lstat(RewriteMarkOf(copy).c_str(), &info) == 0;
}

std::vector<UnfinishedRewrite> SetAsideUnfinishedRewrites(const std::string& path,
                                                          const std::vector<std::string>& copies) {
  LookedAt file;
  file.path = path;
  int realFolder = -1;
  file.known = IdentifyUserFile(path, &file.file, &realFolder) == 0;
  // Every place a mark of the file may stand: beside the caller's copies,
  // in the folder of this name and in the folder the file is in (another
  // where this name is a link), and in the kept-copies folder.
  std::vector<std::string> candidates = copies;
  const std::string named = FolderOf(path);
  const int namedFolder = ::open(named.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  AddMarkedCopies(namedFolder, named, &candidates);
  if (realFolder >= 0) {
    struct stat a {}, b {};
    const bool same = namedFolder >= 0 && ::fstat(namedFolder, &a) == 0 && ::fstat(realFolder, &b) == 0 &&
                      a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    if (!same) {
      // The folder by a name of its own: the system's for the descriptor.
      char real[PATH_MAX];
      const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(realFolder)).c_str(), real, sizeof real - 1);
      if (n > 0 && real[0] == '/') AddMarkedCopies(realFolder, std::string(real, static_cast<size_t>(n)), &candidates);
    }
    ::close(realFolder);
  }
  if (namedFolder >= 0) ::close(namedFolder);
  int keptFolder = -1;
  const std::string kept = KeptCopiesFolder();
  if (!kept.empty()) {
    keptFolder = ::open(kept.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    AddMarkedCopies(keptFolder, kept, &candidates);
    if (keptFolder >= 0) ::close(keptFolder);
  }
  std::sort(candidates.begin(), candidates.end());
  candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
  std::vector<UnfinishedRewrite> found;
  for (const std::string& copy : candidates) {
    if (std::optional<UnfinishedRewrite> one = LookAtMark(copy, file, kept)) found.push_back(*one);
  }
  // The copies of saves whose marks went as of no use.
  RemoveAbandonedCopiesOf(path);
  return found;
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
