#include "platform/file_saving.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>

#include <cstdint>
#include <cstdio>
#include <random>

#include "platform/output_file.h"
#include "platform/rewrite_marks.h"
#include "platform/temporary_files.h"
#include "platform/user_folders.h"

namespace platform {

void (*g_rewriteHook)(RewriteStep) = nullptr;

namespace {

// A file descriptor closed when it goes.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() { Reset(); }
  Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      Reset(other.fd_);
      other.fd_ = -1;
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int Get() const { return fd_; }
  bool Valid() const { return fd_ >= 0; }
  int Release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }
  void Reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }
  // Closes now: 0, or what the system said (a file system may report a
  // failed write only here).
  int Close() {
    const int result = ::close(fd_) == 0 || errno == EINTR ? 0 : errno;
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

// The folder that holds the file a path names, opened, and the file's name
// in it: every link on the way followed as allowed, the last name not (it
// may not exist yet).
struct WriteTarget {
  Fd folder;
  std::string name;
};

// Results of the steps of a save besides 0 and the system's error numbers.
constexpr int kRewriteInPlace = -1;  // the file is to be rewritten where it is
constexpr int kLookAgain = -2;       // the name changed meanwhile: start again

// The system's rule for links in shared folders: in a folder that is sticky
// and that everyone may write, a link is followed only when it belongs to
// the one who follows it or to the folder's owner.
bool MayFollow(const struct stat& folder, const struct stat& link) {
  const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & S_IWOTH);
  return !shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid;
}

// Opens a folder to walk on from (a link is not followed): 0 or the
// system's error number.
int OpenFolder(int at, const char* name, Fd* folder) {
  const int fd = ::openat(at, name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return errno;
  folder->Reset(fd);
  return 0;
}

// Walks the path a name at a time, each folder held open, so that no name
// can be swapped for a link between the check and the step.
int ResolveForWriting(const std::string& path, WriteTarget* target) {
  if (path.empty()) return ENOENT;
  if (path.back() == '/') return EISDIR;
  std::deque<std::string> rest = NamesOf(path);
  Fd folder;
  if (const int error = OpenFolder(AT_FDCWD, path.front() == '/' ? "/" : ".", &folder)) return error;
  int links = 0;
  for (;;) {
    if (rest.empty()) return EISDIR;
    const std::string name = rest.front();
    rest.pop_front();
    if (name == "." || name == "..") {
      if (rest.empty()) return EISDIR;
      if (const int error = OpenFolder(folder.Get(), name.c_str(), &folder)) return error;
      continue;
    }
    struct stat info {};
    if (::fstatat(folder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !rest.empty()) return errno;
      target->folder = std::move(folder);
      target->name = name;
      return 0;
    }
    if (S_ISLNK(info.st_mode)) {
      // As many links as the system itself follows in one path.
      if (++links > 40) return ELOOP;
      struct stat folderInfo {};
      if (::fstat(folder.Get(), &folderInfo) != 0) return errno;
      if (!MayFollow(folderInfo, info)) return EACCES;
      std::string to(PATH_MAX, '\0');
      const ssize_t n = ::readlinkat(folder.Get(), name.c_str(), to.data(), to.size());
      if (n < 0) return errno;
      if (n == 0 || static_cast<size_t>(n) >= to.size()) return ENOENT;
      to.resize(static_cast<size_t>(n));
      if (to.back() == '/' && rest.empty()) return EISDIR;
      std::deque<std::string> names = NamesOf(to);
      rest.insert(rest.begin(), names.begin(), names.end());
      if (to.front() == '/') {
        if (const int error = OpenFolder(AT_FDCWD, "/", &folder)) return error;
      }
      continue;
    }
    if (rest.empty()) {
      target->folder = std::move(folder);
      target->name = name;
      return 0;
    }
    if (!S_ISDIR(info.st_mode)) return ENOTDIR;
    if (const int error = OpenFolder(folder.Get(), name.c_str(), &folder)) return error;
  }
}

// Puts what was written on the disk: 0 or the error (a file system that
// cannot sync has nothing to put there).
int Sync(int fd) { return ::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno; }

// The rest of a file from where its descriptor stands.
int ReadRest(int fd, std::string* bytes) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

std::string RandomLetters() {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device random;
  std::string letters;
  for (int i = 0; i < 6; ++i) letters += kLetters[random() % (sizeof kLetters - 1)];
  return letters;
}

// A complete copy of a file's old contents, kept while the file is
// rewritten in place, with its mark beside it (see RewriteMark): the
// caller's copy when it holds exactly those contents and no mark stands
// beside it, else one made in the kept-copies folder, which goes when the
// rewrite is done unless it is to stay. A copy made here is held locked
// while its save runs, so that a later save can tell the leftovers of a
// killed save from a save at work.
class OldTextKeeper {
 public:
  OldTextKeeper() = default;
  OldTextKeeper(const OldTextKeeper&) = delete;
  OldTextKeeper& operator=(const OldTextKeeper&) = delete;
  ~OldTextKeeper() {
    // Nothing was rewritten: the copy made for the save is of no use.
    if (!stays_) Finished();
    if (ownFd_ >= 0) ::close(ownFd_);
  }

  // 0 once a synced copy and its mark (for the rewrite with fresh) are
  // there, else the error.
  int Keep(const std::string& old, const std::string& made, const std::string& path, const FileIdentity& file,
           std::string_view fresh) {
    RemoveAbandonedCopiesOf(path);
    // The caller's copy serves where a later look will take it for the old
    // text: a plain file of the user's own with no other name (through
    // which another could change it).
    if (!made.empty() && !IsMarkedCopy(made)) {
      Fd fd(::open(made.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
      struct stat info {};
      std::string theirs;
      if (fd.Valid() && ::fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
          info.st_nlink == 1 && ReadRest(fd.Get(), &theirs) == 0 && theirs == old && Sync(fd.Get()) == 0 &&
          mark_.Put(made, path, file, old, fresh) == 0) {
        where_ = made;
        return 0;
      }
    }
    const std::string folder = KeptCopiesFolder();
    if (folder.empty()) return EACCES;
    for (int attempt = 0; attempt < 8; ++attempt) {
      const std::string name = folder + "/" + OwnCopyName(path, RandomLetters());
      Fd fd(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
      if (!fd.Valid() && errno == EEXIST) continue;
      if (!fd.Valid()) return errno;
      // Taken for a leftover and removed before it was held: another name.
      struct stat info {};
      if (::flock(fd.Get(), LOCK_EX) != 0 || ::fstat(fd.Get(), &info) != 0 || info.st_nlink == 0) continue;
      int error = WriteAllBytes(fd.Get(), old);
      if (error == 0) error = Sync(fd.Get());
      if (error == 0) error = mark_.Put(name, path, file, old, fresh);
      if (error != 0) {
        ::unlink(name.c_str());
        return error;
      }
      where_ = name;
      ownFd_ = fd.Release();
      return 0;
    }
    return EEXIST;
  }
  // The rewrite has finished: the mark and a copy made for the save go.
  void Finished() {
    mark_.Remove();
    if (ownFd_ < 0) return;
    ::unlink(where_.c_str());
    ::close(ownFd_);
    ownFd_ = -1;
  }
  // The copy stays (the rewrite failed), and so does its mark unless the
  // file holds its old text whole again: where the copy is.
  const std::string& Stay(bool fileWhole) {
    stays_ = true;
    if (fileWhole) mark_.Remove();
    return where_;
  }

 private:
  RewriteMark mark_;
  std::string where_;
  int ownFd_ = -1;  // the copy made for the save, held locked
  bool stays_ = false;
};

// Writes a complete new file beside the target and renames it over the
// target. The file is locked until it has its final name, so that a later
// save can tell the leftovers of a killed save from a save at work.
// kRewriteInPlace where the rename would change the file (see
// SaveUserFile) or the new file cannot be made beside it.
int ReplaceBeside(const WriteTarget& t, std::string_view bytes, const struct stat* old, int mode) {
  if (old && old->st_nlink > 1) return kRewriteInPlace;
  TemporaryFile temp;
  if (!temp.CreateBeside(t.folder.Get(), t.name)) return kRewriteInPlace;  // a name too long, a folder the user may not write ...
  const int fd = temp.Descriptor();
  if (old && (old->st_uid != ::geteuid() || old->st_gid != ::getegid()) && ::fchown(fd, old->st_uid, old->st_gid) != 0)
    return kRewriteInPlace;  // the file would become the saver's
  const mode_t bits = mode >= 0 ? static_cast<mode_t>(mode) : old ? old->st_mode & 07777 : NewFileMode();
  if (::fchmod(fd, bits) != 0) return errno;
  if (const int error = WriteAllBytes(fd, bytes)) return error;
  if (const int error = Sync(fd)) return error;
  return temp.PutInPlace();
}

// The contents in place of the file's, the file itself kept. Room for the
// new contents is taken first, so that a full disk fails before any byte
// changes (where the file system can say so).
int WriteInPlace(int fd, std::string_view bytes) {
  if (!bytes.empty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
    return errno;
  if (::lseek(fd, 0, SEEK_SET) != 0) return errno;
  if (const int error = WriteAllBytes(fd, bytes)) return error;
  if (g_rewriteHook) g_rewriteHook(RewriteStep::kWritten);
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) return errno;
  return Sync(fd);
}

// The file rewritten where it is, its old contents kept complete elsewhere
// until the new ones are on the disk (see SaveUserFile).
int RewriteInPlace(const WriteTarget& t, const std::string& path, std::string_view bytes, const struct stat& old,
                   int mode, OldTextCopy* copy) {
  Fd fd(::openat(t.folder.Get(), t.name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.Valid()) return errno == ELOOP ? kLookAgain : errno;
  struct stat now {};
  if (::fstat(fd.Get(), &now) != 0) return errno;
  if (now.st_ino != old.st_ino || now.st_dev != old.st_dev) return kLookAgain;
  if (mode >= 0 && (now.st_mode & 07777) != static_cast<mode_t>(mode) && ::fchmod(fd.Get(), static_cast<mode_t>(mode)) != 0)
    return errno;
  std::string oldBytes;
  if (const int error = ReadRest(fd.Get(), &oldBytes)) return error;
  if (oldBytes == bytes) return fd.Close();
  if (copy && copy->expendable) {
    const int error = WriteInPlace(fd.Get(), bytes);
    return error != 0 ? error : fd.Close();
  }
  FileIdentity identity;
  if (!IdentityOf(fd.Get(), &identity)) return errno;
  OldTextKeeper keeper;
  if (const int error = keeper.Keep(oldBytes, copy ? copy->made : std::string(), path, identity, bytes)) {
    if (copy) copy->noCopy = true;
    return error;
  }
  if (g_rewriteHook) g_rewriteHook(RewriteStep::kBegun);
  int error = WriteInPlace(fd.Get(), bytes);
  if (error == 0) error = fd.Close();
  if (error == 0 && g_rewriteHook) g_rewriteHook(RewriteStep::kSynced);
  if (error != 0) {
    // As it was, where the limit or the disk allows: then the file is whole
    // again, and the copy no longer the only whole old text.
    const bool whole = fd.Valid() && WriteInPlace(fd.Get(), oldBytes) == 0;
    const std::string& kept = keeper.Stay(whole);
    if (copy) copy->kept = kept;
  } else {
    keeper.Finished();
  }
  return error;
}

// A new file made where a temporary name beside it cannot be.
int CreateInPlace(const WriteTarget& t, std::string_view bytes, int mode) {
  Fd fd(::openat(t.folder.Get(), t.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.Valid()) return errno == EEXIST ? kLookAgain : errno;
  const mode_t bits = mode >= 0 ? static_cast<mode_t>(mode) : NewFileMode();
  int error = ::fchmod(fd.Get(), bits) != 0 ? errno : WriteAllBytes(fd.Get(), bytes);
  if (error == 0) error = Sync(fd.Get());
  if (error == 0) error = fd.Close();
  if (error != 0) ::unlinkat(t.folder.Get(), t.name.c_str(), 0);
  return error;
}

}  // namespace

int SaveUserFile(const std::string& path, std::string_view bytes, int mode, OldTextCopy* copy) {
  IgnoreFileSizeSignal();
  for (int attempt = 0; attempt < 8; ++attempt) {
    WriteTarget target;
    if (const int error = ResolveForWriting(path, &target)) return error;
    RemoveStaleTemporariesBeside(target.folder.Get(), target.name);
    struct stat old {};
    const bool exists = ::fstatat(target.folder.Get(), target.name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT) return errno;
    if (exists && S_ISLNK(old.st_mode)) continue;  // a link put there since the walk
    if (exists && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    int result = ReplaceBeside(target, bytes, exists ? &old : nullptr, mode);
    if (result == kRewriteInPlace)
      result = exists ? RewriteInPlace(target, path, bytes, old, mode, copy) : CreateInPlace(target, bytes, mode);
    if (result != kLookAgain) return result;
  }
  return EAGAIN;
}

int ReadUserFile(const std::string& path, std::string* bytes, unsigned* mode) {
  WriteTarget target;
  if (const int error = ResolveForWriting(path, &target)) return error;
  Fd file(::openat(target.folder.Get(), target.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!file.Valid()) return errno;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  bytes->assign(static_cast<size_t>(info.st_size), '\0');
  size_t used = 0;
  for (;;) {
    if (used == bytes->size()) bytes->resize(bytes->size() + 4096);  // the file grew meanwhile
    const ssize_t n = ::read(file.Get(), bytes->data() + used, bytes->size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) break;
    used += static_cast<size_t>(n);
  }
  bytes->resize(used);
  *mode = info.st_mode & 07777;
  return 0;
}

int IdentifyUserFile(const std::string& path, FileIdentity* identity, int* folder) {
  WriteTarget target;
  if (const int error = ResolveForWriting(path, &target)) return error;
  Fd file(::openat(target.folder.Get(), target.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!file.Valid()) return errno;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EINVAL;
  if (!IdentityOf(file.Get(), identity)) return errno;
  if (folder) *folder = ::fcntl(target.folder.Get(), F_DUPFD_CLOEXEC, 0);
  return 0;
}

std::string KeptCopiesFolderPath() {
  const std::string data = UserDataFolderPath();
  return data.empty() ? std::string() : data + "/kept";
}

std::string KeptCopiesFolder() {
  return UserDataFolder().empty() ? std::string() : MakePrivateFolder(KeptCopiesFolderPath());
}

std::string KeptCopyName(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (name.size() > 100) name.resize(100);
  // FNV-1a: the same path gives the same name.
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : path) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return name + "-" + digits;
}

}  // namespace platform
