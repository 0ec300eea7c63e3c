#include "platform/temporary_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <set>
#include <system_error>

namespace platform {
namespace {

// The files being written, for the signal handler: a fixed table, so that
// the handler needs no allocation and no lock. A file that finds no free
// place (or whose name is too long) is only left to the next run's clean-up.
constexpr int kSlots = 64;
constexpr std::size_t kNameCapacity = 4096;
enum SlotState : int { kFree = 0, kBusy = 1, kHolding = 2 };
struct Slot {
  std::atomic<int> state{kFree};
  char name[kNameCapacity];
};
static_assert(std::atomic<int>::is_always_lock_free, "the signal handler reads the table");
Slot g_slots[kSlots];

int Claim(const std::string& name) {
  if (name.size() >= kNameCapacity) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!g_slots[i].state.compare_exchange_strong(expected, kBusy)) continue;
    std::memcpy(g_slots[i].name, name.c_str(), name.size() + 1);
    g_slots[i].state.store(kHolding);
    return i;
  }
  return -1;
}

void Release(int slot) {
  if (slot < 0) return;
  // When the handler has taken the place meanwhile, the program is ending.
  int expected = kHolding;
  g_slots[slot].state.compare_exchange_strong(expected, kFree);
}

void OnTerminationSignal(int signal) {
  for (Slot& slot : g_slots) {
    int expected = kHolding;
    if (slot.state.compare_exchange_strong(expected, kBusy)) ::unlink(slot.name);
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

// Unlinks the file of this name in the folder when it is a plain file of
// this user that nobody holds locked, and still the file that was checked.
void RemoveIfAbandoned(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    // A name taken over meanwhile is left.
    struct stat now {};
    if (::lstat(file.c_str(), &now) == 0 && now.st_ino == info.st_ino && now.st_dev == info.st_dev)
      ::unlink(file.c_str());
  }
  ::close(fd);
}

}  // namespace

TemporaryFile::~TemporaryFile() { Remove(); }

bool TemporaryFile::Create(const std::filesystem::path& path) {
  Remove();
  std::string name = path.string() + kTemporaryMark + std::string(kRandomPart, 'X');
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  fd_ = fd;
  name_ = std::move(name);
  lock_fd_ = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  if (lock_fd_ >= 0) (void)::flock(lock_fd_, LOCK_EX);
  slot_ = Claim(name_);
  return true;
}

int TemporaryFile::Close() {
  if (fd_ < 0) return 0;
  const int result = ::close(fd_);
  fd_ = -1;
  return result == 0 ? 0 : errno;
}

int TemporaryFile::PutInPlace(const std::filesystem::path& path) {
  if (name_.empty()) return EBADF;
  int error = Close();
  if (error == 0 && ::rename(name_.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(name_.c_str());
  Forget();
  return error;
}

void TemporaryFile::Remove() {
  Close();
  if (!name_.empty()) ::unlink(name_.c_str());
  Forget();
}

void TemporaryFile::Forget() {
  Release(slot_);
  slot_ = -1;
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
  name_.clear();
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
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator(folder, ec); !ec && it != std::filesystem::directory_iterator();
         it.increment(ec)) {
      const std::string name = it->path().filename().string();
      if (name.size() <= kRandomPart || names.count(name.substr(0, name.size() - kRandomPart)) == 0) continue;
      bool random_part = true;
      for (std::size_t i = name.size() - kRandomPart; i < name.size(); ++i)
        random_part = random_part && std::isalnum(static_cast<unsigned char>(name[i])) != 0;
      if (random_part) RemoveIfAbandoned(it->path());
    }
  }
}

}  // namespace platform
