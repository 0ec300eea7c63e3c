#include "platform/temporary_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstring>
#include <map>
#include <random>
#include <set>

namespace platform {
namespace {

// The files being written, for the signal handler: a fixed table, so that
// the handler needs no allocation and no lock. A file that finds no free
// place is only left to the next run's clean-up.
constexpr int kSlots = 64;
enum SlotState : int { kFree = 0, kBusy = 1, kHolding = 2 };
struct Slot {
  std::atomic<int> state{kFree};
  int folder = -1;
  char name[NAME_MAX + 1];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the table");
Slot g_slots[kSlots];

int Claim(int folder, const std::string& name) {
  if (name.size() > NAME_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kBusy)) continue;
    g_slots[i].folder = folder;
    std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
    g_slots[i].state.store(kHolding);
    return i;
  }
  return -1;
}

// False when the handler has taken the place meanwhile: the program is
// ending, and the folder's descriptor must stay open for it.
bool Release(int slot) {
  if (slot < 0) return true;
  int expected = kHolding;
  return g_slots[slot].state.compare_exchange_strong(expected, kFree);
}

void OnTerminationSignal(int signal) {
  for (Slot& slot : g_slots) {
    int expected = kHolding;
    if (slot.state.compare_exchange_strong(expected, kBusy)) ::unlinkat(slot.folder, slot.name, 0);
  }
  // The signal again, now with its own effect: it stays blocked until this
  // handler returns, and then ends the program.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  ::sigaction(signal, &fallback, nullptr);
  ::raise(signal);
}

constexpr std::size_t kRandomPart = 6;
constexpr const char* kTemporaryMark = ".tmp";

std::string RandomPart(std::mt19937& random) {
  static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string part;
  for (std::size_t i = 0; i < kRandomPart; ++i) part += kLetters[pick(random)];
  return part;
}

// Whether the name ends in what RandomPart makes.
bool IsRandomPart(const std::string& name) {
  if (name.size() < kRandomPart) return false;
  for (std::size_t i = name.size() - kRandomPart; i < name.size(); ++i)
    if (std::isalnum(static_cast<unsigned char>(name[i])) == 0) return false;
  return true;
}

}  // namespace

bool IsTemporaryNameOf(const std::string& name, const std::string& final) {
  const std::string prefix = final + kTemporaryMark;
  return name.size() == prefix.size() + kRandomPart && name.compare(0, prefix.size(), prefix) == 0 &&
         IsRandomPart(name);
}

void RemoveIfAbandoned(int folder, const char* name) {
  const int fd = ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // A name taken over meanwhile is left.
    struct stat now {};
    if (::fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == info.st_ino &&
        now.st_dev == info.st_dev)
      ::unlinkat(folder, name, 0);
  }
  ::close(fd);
}

namespace {

// The temporary files of the folder whose names begin with one of the
// prefixes (a final file's name and ".tmp").
void RemoveStaleIn(int folder, const std::set<std::string>& prefixes) {
  DIR* listing = ::fdopendir(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!listing) return;  // a folder the user may not read: nothing to find
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() <= kRandomPart || prefixes.count(name.substr(0, name.size() - kRandomPart)) == 0) continue;
    if (IsRandomPart(name)) RemoveIfAbandoned(folder, name.c_str());
  }
  ::closedir(listing);
}

}  // namespace

TemporaryFile::~TemporaryFile() { Remove(); }

bool TemporaryFile::Create(const std::filesystem::path& path) {
  Remove();
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
  const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool made = CreateBeside(fd, path.filename().string());
  const int error = errno;
  ::close(fd);
  errno = error;
  return made;
}

bool TemporaryFile::CreateBeside(int folder, const std::string& name) {
  Remove();
  if (name.empty() || name == "." || name == "..") {
    errno = EISDIR;
    return false;
  }
  // No signal may end the program between the file's making and its entry
  // in the table: the signal handler would leave it behind.
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &before);
  const bool made = MakeBeside(folder, name);
  const int error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  errno = error;
  return made;
}

bool TemporaryFile::MakeBeside(int folder, const std::string& name) {
  // An unpredictable name, created exclusively: a name planted in the
  // folder is never taken over, nor a link there followed.
  std::random_device seed;
  std::mt19937 random(seed());
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = name + kTemporaryMark + RandomPart(random);
    fd = ::openat(folder, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) return false;
  }
  if (fd < 0) return false;
  folder_ = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (folder_ < 0) {
    const int error = errno;
    ::unlinkat(folder, temp.c_str(), 0);
    ::close(fd);
    errno = error;
    return false;
  }
  fd_ = fd;
  name_ = std::move(temp);
  final_ = name;
  lock_fd_ = ::openat(folder_, name_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (lock_fd_ >= 0) (void)::flock(lock_fd_, LOCK_EX);
  slot_ = Claim(folder_, name_);
  return true;
}

int TemporaryFile::Close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0 || errno == EINTR ? 0 : errno;
}

int TemporaryFile::PutInPlace() {
  if (name_.empty()) return EBADF;
  int error = Close();
  if (error == 0 && ::renameat(folder_, name_.c_str(), folder_, final_.c_str()) != 0) error = errno;
  if (error != 0) ::unlinkat(folder_, name_.c_str(), 0);
  Forget();
  return error;
}

int TemporaryFile::LinkInPlace(int* held) {
  if (name_.empty()) return EBADF;
  int error = Close();
  if (error == 0 && ::linkat(folder_, name_.c_str(), folder_, final_.c_str(), 0) != 0) error = errno;
  ::unlinkat(folder_, name_.c_str(), 0);
  if (error == 0 && held) {
    *held = lock_fd_;
    lock_fd_ = -1;
  }
  Forget();
  return error;
}

void TemporaryFile::Remove() {
  Close();
  if (!name_.empty()) ::unlinkat(folder_, name_.c_str(), 0);
  Forget();
}

void TemporaryFile::Forget() {
  if (Release(slot_) && folder_ >= 0) ::close(folder_);
  slot_ = -1;
  folder_ = -1;
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
  name_.clear();
  final_.clear();
}

void RemoveTemporariesOnSignals(std::initializer_list<int> which) {
  for (const int signal : which) {
    struct sigaction current {};
    if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction handler {};
    handler.sa_handler = OnTerminationSignal;
    sigemptyset(&handler.sa_mask);
    // The other termination signals wait while the files go.
    for (const int other : which) sigaddset(&handler.sa_mask, other);
    ::sigaction(signal, &handler, nullptr);
  }
}

void RemoveStaleTemporaries(const std::vector<std::filesystem::path>& files) {
  // The names a temporary file of each folder's files begins with.
  std::map<std::filesystem::path, std::set<std::string>> prefixes;
  for (const std::filesystem::path& file : files) {
    if (file.filename().empty()) continue;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    prefixes[folder].insert(file.filename().string() + kTemporaryMark);
  }
  for (const auto& [folder, names] : prefixes) {
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) continue;
    RemoveStaleIn(fd, names);
    ::close(fd);
  }
}

void RemoveStaleTemporariesBeside(int folder, const std::string& name) {
  RemoveStaleIn(folder, {name + kTemporaryMark});
}

}  // namespace platform
