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
// Then the digest of the old text, so that a copy changed since the mark
// was made is not taken for it.
constexpr char kOldTextDigest[] = "old-text-sha256 ";
// Then the new text block by block: its length, the length of a block and
// the first digits of each block's digest. A file the rewrite cut short is
// known by them wherever it went (moved to another disk, copied with its
// folder), where what the file is no longer leads to the mark.
constexpr char kNewTextBlocks[] = "new-text-blocks ";
// Then, one line each, the files such a look has told of ("told" and what
// the file is), so that each is told of once.
constexpr char kToldLine[] = "told ";
// Blocks of at least 64 bytes, and no more than 4096 of them: a page of
// the disk each up to 16 MB of text, so that a file whose pages reached
// the disk in any order is known too. Eight digits a block keep the mark a
// small part of the text's size (it must pass a file-size limit that the
// text passes).
constexpr size_t kLeastBlock = 64;
constexpr size_t kMostBlocks = 4096;
constexpr size_t kBlockDigits = 8;
constexpr size_t kOwnLetters = 6;
// A pointer in the kept-copies folder to a mark beside a copy elsewhere:
// named after the mark's path, holding that path and a line end.
constexpr char kPointer[] = ".mark-elsewhere";

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A new name in a folder is on the disk once the folder is synced.
int SyncFolderOf(const std::string& path) {
  const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  const int error = ::fsync(fd) == 0 || errno == EINVAL || errno == EROFS ? 0 : errno;
  ::close(fd);
  return error;
}

std::string ReadAll(int fd) {
  std::string bytes;
  char buffer[1 << 16];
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

// The copy (the file `checked`) renamed to a name no save writes: its new
// name, "" when it cannot be renamed. Where another file took the copy's
// name after the check (in a folder another user may write in), that file
// gets its name back and *replaced is set: the copy is no longer there.
std::string RenameAside(const std::string& copy, const struct stat& checked, bool* replaced) {
  *replaced = false;
  for (int n = 1; n < 100; ++n) {
    const std::string aside = copy + kAside + (n > 1 ? "-" + std::to_string(n) : std::string());
    if (RenameNoReplace(copy, aside)) {
      struct stat now {};
      if (::lstat(aside.c_str(), &now) != 0 || now.st_dev != checked.st_dev || now.st_ino != checked.st_ino) {
        RenameNoReplace(aside, copy);
        *replaced = true;
        return {};
      }
      SyncFolderOf(aside);
      return aside;
    }
    if (errno != EEXIST) return {};
  }
  return {};
}

// What a mark says.
struct MarkText {
  std::string path;       // the file rewritten; "" when the bytes are no mark
  std::string newDigest;  // "" in a mark of an older save (or one cut short)
  bool hasIdentity = false;
  FileIdentity file;
  std::string oldDigest;  // "" in a mark of an older save
  // The new text's blocks; blockSize 0 in a mark of an older save.
  size_t newSize = 0;
  size_t blockSize = 0;
  std::vector<std::string> blocks;
  std::vector<FileIdentity> told;  // the files told of by their text
};

bool IsHex(const std::string& text, size_t digits) {
  return text.size() == digits && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

std::string IdentityText(const FileIdentity& file) {
  std::string text = std::to_string(file.device) + ' ' + std::to_string(file.inode) + ' ';
  if (!file.hasBirth) return text + "-";
  char birth[48];
  std::snprintf(birth, sizeof birth, "%lld.%09u", static_cast<long long>(file.birthSeconds), file.birthNanoseconds);
  return text + birth;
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

std::string BlockDigest(std::string_view block) { return Sha256Hex(block).substr(0, kBlockDigits); }

size_t BlockSizeFor(size_t size) {
  size_t block = kLeastBlock;
  while (size / block + (size % block != 0) > kMostBlocks) block *= 2;
  return block;
}

std::string BlocksLine(std::string_view text) {
  const size_t block = BlockSizeFor(text.size());
  std::string line = kNewTextBlocks + std::to_string(text.size()) + ' ' + std::to_string(block);
  for (size_t at = 0; at < text.size(); at += block) line += ' ' + BlockDigest(text.substr(at, block));
  return line + '\n';
}

bool ParseBlocks(const std::string& text, MarkText* mark) {
  unsigned long long size = 0, block = 0;
  int used = 0;
  if (std::sscanf(text.c_str(), "%llu %llu%n", &size, &block, &used) != 2 || block == 0) return false;
  std::vector<std::string> blocks;
  for (size_t at = static_cast<size_t>(used); at < text.size(); at += 1 + kBlockDigits) {
    if (text[at] != ' ' || !IsHex(text.substr(at + 1, kBlockDigits), kBlockDigits)) return false;
    blocks.push_back(text.substr(at + 1, kBlockDigits));
  }
  if (blocks.size() != size / block + (size % block != 0)) return false;
  mark->newSize = static_cast<size_t>(size);
  mark->blockSize = static_cast<size_t>(block);
  mark->blocks = std::move(blocks);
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
    const auto after = [&](const char* start, size_t length) {
      return line.rfind(start, 0) == 0 ? std::optional<std::string>(line.substr(length - 1)) : std::nullopt;
    };
    if (const auto digest = after(kNewTextDigest, sizeof kNewTextDigest); digest && IsHex(*digest, 64)) {
      mark.newDigest = *digest;
    } else if (const auto digest = after(kOldTextDigest, sizeof kOldTextDigest); digest && IsHex(*digest, 64)) {
      mark.oldDigest = *digest;
    } else if (const auto file = after(kFileLine, sizeof kFileLine)) {
      mark.hasIdentity = ParseIdentity(*file, &mark.file);
    } else if (const auto blocks = after(kNewTextBlocks, sizeof kNewTextBlocks)) {
      if (!ParseBlocks(*blocks, &mark)) mark.blockSize = 0;
    } else if (const auto told = after(kToldLine, sizeof kToldLine)) {
      FileIdentity file;
      if (ParseIdentity(*told, &file)) mark.told.push_back(file);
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

// The file at `path` as a save of it would reach it, and the folder of that
// name; its bytes and their digest read once, when first needed.
struct LookedAt {
  std::string path;
  bool known = false;  // the file is there and the system said what it is
  FileIdentity file;
  bool folderKnown = false;
  struct stat folder {};
  bool read = false;
  bool readable = false;
  std::string bytes;
  std::string digest;  // "" until needed

  bool Readable() {
    if (!read) {
      unsigned mode = 0;
      readable = ReadUserFile(path, &bytes, &mode) == 0;
      read = true;
    }
    return readable;
  }
  // Whether the file holds the text of this digest.
  bool Holds(const std::string& textDigest) {
    if (textDigest.empty() || !Readable()) return false;
    if (digest.empty()) digest = Sha256Hex(bytes);
    return digest == textDigest;
  }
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

// Whether the mark came with the file looked at when its folder was moved
// to another disk or copied (a copy and a new inode): it stands beside a
// copy in the folder of the name opened and names a file of that name in
// another folder. No save puts a mark of a file beside a copy in a folder
// other than the file's own.
bool IsCarriedWith(const MarkText& mark, const std::string& copy, const LookedAt& file) {
  if (!mark.hasIdentity || FolderOf(copy) != FolderOf(file.path) || BaseNameOf(mark.path) != BaseNameOf(file.path))
    return false;
  struct stat named {};
  return !file.folderKnown || ::stat(FolderOf(mark.path).c_str(), &named) != 0 ||
         named.st_dev != file.folder.st_dev || named.st_ino != file.folder.st_ino;
}

// Whether `now` is what the rewrite of `old` the mark describes leaves when
// it stops part-way: block by block the old text or the new (the new text's
// blocks known by their digests), but for at most one block that holds
// neither (where the writing stopped), and a length from the shorter text's
// to the longer's. Any other text, or one changed since in more than one
// place, is not.
bool IsCutFrom(const std::string& now, const std::string& old, const MarkText& mark) {
  if (mark.blockSize == 0 || now.size() < std::min(old.size(), mark.newSize) ||
      now.size() > std::max(old.size(), mark.newSize))
    return false;
  const size_t block = mark.blockSize;
  int neither = 0;
  for (size_t at = 0; at < now.size(); at += block) {
    const size_t end = std::min(now.size(), at + block);
    const std::string_view piece = std::string_view(now).substr(at, end - at);
    const bool asOld = end <= old.size() && piece == std::string_view(old).substr(at, end - at);
    const bool asNew = !asOld && end == std::min(mark.newSize, at + block) && BlockDigest(piece) == mark.blocks[at / block];
    if (!asOld && !asNew && ++neither > 1) return false;
  }
  return true;
}

// Reads the copy of a mark's old text where the look can rely on it: a
// plain file of the user's own with no other name, holding what it held
// when the mark was made (where the mark keeps its digest). Another user's
// file put in its place, a file with a second name (through which another
// may change it), a copy changed since: none is taken for the old text, nor
// renamed, nor removed.
bool ReadOwnCopy(const std::string& copy, const MarkText& mark, std::string* bytes, struct stat* info) {
  const int fd = ::open(copy.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  const bool own = ::fstat(fd, info) == 0 && S_ISREG(info->st_mode) && info->st_uid == ::geteuid() && info->st_nlink == 1;
  if (own) *bytes = ReadAll(fd);
  ::close(fd);
  return own && (mark.oldDigest.empty() || Sha256Hex(*bytes) == mark.oldDigest);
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

// What the look at one mark found.
struct Finding {
  std::optional<UnfinishedRewrite> told;
  bool itsOwn = false;  // the mark is the file's own (or came with it)
};

// A mark of the file looked at (or one that came with it), acted on: a
// copy of an unfinished rewrite whose file may be cut short is set aside
// (where it is now told), or its going told; a mark of a rewrite whose file
// holds a whole text goes, and so does a copy the save made for itself.
Finding JudgeOwnMark(const std::string& copy, const MarkText& says, LookedAt& file, const std::string& kept) {
  Finding found;
  found.itsOwn = true;
  const std::string mark = RewriteMarkOf(copy);
  std::string old;
  struct stat copyInfo {};
  const bool asNew = file.Holds(says.newDigest);
  if (!ReadOwnCopy(copy, says, &old, &copyInfo)) {
    // The copy was removed or moved away, or is not the old text now: that
    // text is lost unless the file holds the new text whole.
    if (file.Readable() && !asNew) found.told = UnfinishedRewrite{copy, true};
    RemoveMark(mark, kept);
  } else if (file.Readable() && (asNew || file.bytes == old)) {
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
    bool replaced = false;
    const std::string aside = RenameAside(copy, copyInfo, &replaced);
    if (!aside.empty() || replaced) RemoveMark(mark, kept);
    found.told = UnfinishedRewrite{aside.empty() ? copy : aside, replaced};
  }
  return found;
}

// A mark of another file, that the file looked at may be a copy of or that
// file moved to another disk: told of where the file holds what that
// rewrite left when it stopped, once for each file. The mark and its copy
// stay for the other names of the file it marks.
Finding JudgeOthersMark(int fd, const std::string& copy, const MarkText& says, LookedAt& file) {
  Finding found;
  struct stat copyInfo {};
  if (says.blockSize == 0 || !file.known || !file.Readable() || ::lstat(copy.c_str(), &copyInfo) != 0) return found;
  const size_t now = file.bytes.size(), old = static_cast<size_t>(copyInfo.st_size);
  if (now < std::min(old, says.newSize) || now > std::max(old, says.newSize)) return found;
  for (const FileIdentity& told : says.told)
    if (SameFile(told, file.file)) return found;
  std::string oldText;
  if (!ReadOwnCopy(copy, says, &oldText, &copyInfo) || file.bytes == oldText || !IsCutFrom(file.bytes, oldText, says) ||
      file.Holds(says.newDigest))
    return found;
  // Told once: the next look at this file passes the mark by.
  if (::lseek(fd, 0, SEEK_END) >= 0) WriteAllBytes(fd, kToldLine + IdentityText(file.file) + '\n');
  found.told = UnfinishedRewrite{copy, false};
  return found;
}

// What the mark beside copy says of the file looked at, acted on. Bytes
// that are no mark (no path: the user's own file of such a name; a save
// puts a mark in place only whole) are left as they are.
Finding LookAtMark(const std::string& copy, LookedAt& file, const std::string& kept) {
  const std::string mark = RewriteMarkOf(copy);
  int fd = ::open(mark.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // A mark that cannot be written (on a disk that cannot) is still read.
  if (fd < 0 && (errno == EROFS || errno == EACCES)) fd = ::open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  Finding found;
  struct stat info {};
  // A mark a save holds is that save's, at work.
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    const MarkText says = ParseMark(ReadAll(fd));
    if (says.path.empty()) {
      // No mark.
    } else if (IsMarkOf(says, file) || IsCarriedWith(says, copy, file)) {
      found = JudgeOwnMark(copy, says, file, kept);
    } else {
      found = JudgeOthersMark(fd, copy, says, file);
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

// Whether name is the temporary name of the mark of a copy that a save of
// the file whose own copies' names begin with prefix made for itself.
bool IsOwnMarkTemporary(const std::string& name, const std::string& prefix) {
  const size_t copy = prefix.size() + kOwnLetters;
  return name.size() > copy && IsOwnCopyOf(name.substr(0, copy), prefix) &&
         IsTemporaryNameOf(name, RewriteMarkOf(name.substr(0, copy)));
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
                     std::string_view oldText, std::string_view newText) {
  const std::string name = RewriteMarkOf(copy);
  const std::string says = path + '\0' + kNewTextDigest + Sha256Hex(newText) + '\n' + kFileLine + IdentityText(file) +
                           '\n' + kOldTextDigest + Sha256Hex(oldText) + '\n' + BlocksLine(newText);
  const int folder = ::open(FolderOf(name).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return errno;
  // Leftovers of saves killed while they put their marks here.
  RemoveStaleTemporariesBeside(folder, BaseNameOf(name));
  // The mark is written whole and synced under a temporary name, held
  // locked, and only then has its name (none taken over): a look never
  // finds a mark half written.
  int error = EAGAIN, held = -1;
  for (int attempt = 0; attempt < 8 && error == EAGAIN; ++attempt) {
    TemporaryFile temp;
    if (!temp.CreateBeside(folder, BaseNameOf(name))) {
      error = errno;
      break;
    }
    error = WriteAllBytes(temp.Descriptor(), says);
    if (error == 0 && ::fdatasync(temp.Descriptor()) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    // Taken for a leftover and removed before it was held: made again.
    if (error == 0) error = temp.LinkInPlace(&held);
    if (error == ENOENT) error = EAGAIN;
  }
  ::close(folder);
  if (error == 0 && held < 0) error = ENOLCK;
  if (error == 0) error = SyncFolderOf(name);
  if (error != 0) {
    if (held >= 0) {
      ::unlink(name.c_str());
      ::close(held);
    }
    return error;
  }
  fd_ = held;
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
  file.folderKnown = namedFolder >= 0 && ::fstat(namedFolder, &file.folder) == 0;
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
  std::vector<UnfinishedRewrite> own, others;
  for (const std::string& copy : candidates) {
    const Finding one = LookAtMark(copy, file, kept);
    if (one.told) (one.itsOwn ? own : others).push_back(*one.told);
  }
  // The copies of saves whose marks went as of no use.
  RemoveAbandonedCopiesOf(path);
  // The file's own marks tell of it; those of a file it may be a copy of
  // only where it has none to tell.
  return own.empty() ? others : own;
}

void RemoveAbandonedCopiesOf(const std::string& path) {
  int folder = -1;
  const std::string prefix = OwnCopyName(path, "");
  for (const std::string& name : KeptNames(&folder)) {
    struct stat info {};
    if (IsOwnCopyOf(name, prefix) && ::fstatat(folder, RewriteMarkOf(name).c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
      RemoveIfAbandoned(folder, name.c_str());
    // What a save killed while it put its copy's mark in place left.
    if (IsOwnMarkTemporary(name, prefix)) RemoveIfAbandoned(folder, name.c_str());
  }
  if (folder >= 0) ::close(folder);
}

}  // namespace platform
