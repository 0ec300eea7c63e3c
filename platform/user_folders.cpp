#include "platform/user_folders.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <deque>
#include <vector>

namespace platform {

const char* g_systemTemporaryFolder = "/tmp";

namespace {

constexpr size_t kLongestRuntimeFolder = 80;  // a socket's name holds 107 bytes

// An absolute folder named by an environment variable, "" when it is unset
// or relative (which the folder rules say to ignore).
std::string AbsoluteFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

std::string HomeFolder() {
  std::string home = AbsoluteFromEnvironment("HOME");
  if (home.empty()) {
    if (const passwd* p = ::getpwuid(::geteuid()); p != nullptr && p->pw_dir != nullptr && p->pw_dir[0] == '/')
      home = p->pw_dir;
  }
  return home;
}

// $name, or the home folder followed by fallback; "" when neither is known.
std::string BaseFolder(const char* name, const char* fallback) {
  std::string base = AbsoluteFromEnvironment(name);
  if (base.empty()) {
    const std::string home = HomeFolder();
    if (!home.empty()) base = home + fallback;
  }
  return base;
}

// Whether only this user or root may change a folder's entries: it
// belongs to one of them and no one else may write in it, or others may
// but it is sticky (as /tmp), where only an entry's owner and the folder's
// may rename or remove it, and the entry belongs to this user or root.
bool OnlyTheUserMayChange(const struct stat& folder, const struct stat& entry) {
  const auto ours = [](uid_t uid) { return uid == ::geteuid() || uid == 0; };
  if (!ours(folder.st_uid)) return false;
  if ((folder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return (folder.st_mode & S_ISVTX) != 0 && ours(entry.st_uid);
}

// Whether no user but this one and root can put another folder in the
// place of the folder path names, at any moment: every step from the root
// down, each name in the folder it stands in (a link on the way is followed
// and its own steps checked too). Another user who may rename a folder
// anywhere above could swap it, with all it holds, for another.
bool OnlyTheUserCanChangeTheWayTo(const std::string& path) {
  if (path.empty() || path[0] != '/') return false;
  std::deque<std::string> rest = NamesOf(path);
  int folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  int links = 0;
  bool fixed = folder >= 0;
  while (fixed && !rest.empty()) {
    const std::string name = rest.front();
    rest.pop_front();
    if (name == ".") continue;
    struct stat above {}, entry {};
    fixed = ::fstat(folder, &above) == 0 && ::fstatat(folder, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
            (name == ".." || OnlyTheUserMayChange(above, entry));
    if (fixed && S_ISLNK(entry.st_mode)) {
      std::string to(PATH_MAX, '\0');
      const ssize_t n = ::readlinkat(folder, name.c_str(), to.data(), to.size());
      fixed = ++links <= 40 && n > 0 && static_cast<size_t>(n) < to.size();
      if (!fixed) break;
      to.resize(static_cast<size_t>(n));
      const std::deque<std::string> names = NamesOf(to);
      rest.insert(rest.begin(), names.begin(), names.end());
      if (to[0] == '/') {
        ::close(folder);
        folder = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        fixed = folder >= 0;
      }
      continue;
    }
    const int next = fixed ? ::openat(folder, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    struct stat reached {};
    fixed = next >= 0 && ::fstat(next, &reached) == 0 && reached.st_ino == entry.st_ino && reached.st_dev == entry.st_dev;
    ::close(folder);
    folder = next;
  }
  if (folder >= 0) ::close(folder);
  return fixed;
}

}  // namespace

std::deque<std::string> NamesOf(const std::string& path) {
  std::deque<std::string> names;
  size_t start = 0;
  while (start <= path.size()) {
    size_t stop = path.find('/', start);
    if (stop == std::string::npos) stop = path.size();
    if (stop > start) names.push_back(path.substr(start, stop - start));
    start = stop + 1;
  }
  return names;
}

bool IsPrivateFolder(const std::string& path, uid_t uid) {
  struct stat info {};
  return !path.empty() && ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == uid &&
         (info.st_mode & 07777) == 0700;
}

std::string MakePrivateFolder(const std::string& path) {
  if (path.empty() || path[0] != '/') return {};
  // Missing parents are made as private as the folder itself.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    ::mkdir(path.substr(0, slash).c_str(), 0700);
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return {};
  // The folder checked is the folder whose mode is set, whatever is put in
  // its place under its name meanwhile.
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat info {};
  // A folder others could write in may hold what they put there.
  const bool made = ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
                    (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 &&
                    ((info.st_mode & 07777) == 0700 || ::fchmod(fd, 0700) == 0);
  ::close(fd);
  return made && IsPrivateFolder(path, ::geteuid()) ? path : std::string();
}

std::string UserRuntimeFolder() {
  std::vector<std::string> candidates;
  const std::string runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
  if (IsPrivateFolder(runtime, ::geteuid())) candidates.push_back(runtime + "/TARNWICK_VANE");
  const auto inTemporary = [](std::string folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder + "/TARNWICK_VANE-" + std::to_string(::geteuid());
  };
  std::string temporary = AbsoluteFromEnvironment("TMPDIR");
  if (temporary.empty()) temporary = g_systemTemporaryFolder;
  candidates.push_back(inTemporary(temporary));
  const std::string cache = BaseFolder("XDG_CACHE_HOME", "/.cache");
  if (!cache.empty()) candidates.push_back(cache + "/TARNWICK_VANE");
  // The system's own temporary folder, where $TMPDIR names another: a
  // guard there is better than none, as every later start would open an
  // editor of its own over the same files.
  const std::string system = inTemporary(g_systemTemporaryFolder);
  if (std::find(candidates.begin(), candidates.end(), system) == candidates.end()) candidates.push_back(system);
  for (const std::string& folder : candidates) {
    if (folder.size() > kLongestRuntimeFolder) continue;
    std::string made = MakePrivateFolder(folder);
    if (!made.empty() && OnlyTheUserCanChangeTheWayTo(made)) return made;
  }
  return {};
}

std::string UserDataFolderPath() {
  const std::string data = BaseFolder("XDG_DATA_HOME", "/.local/share");
  return data.empty() ? std::string() : data + "/TARNWICK_VANE";
}

std::string UserDataFolder() { return MakePrivateFolder(UserDataFolderPath()); }

bool PeerUserId(int socket, uid_t* uid) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials)
    return false;
  *uid = credentials.uid;
  return true;
}

}  // namespace platform
