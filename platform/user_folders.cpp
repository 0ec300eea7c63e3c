#include "platform/user_folders.h"

#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {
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

// Whether a user other than this one may rename the entries of the folder
// that holds path, and so put another folder in its place at any moment:
// one who may write in it (unless it is sticky, where only an entry's
// owner may), or who owns it and may make it so.
bool OthersMayRenameBeside(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string above = slash == 0 ? std::string("/") : path.substr(0, slash);
  struct stat info {};
  if (::stat(above.c_str(), &info) != 0) return true;
  const bool ownerSafe = info.st_uid == ::geteuid() || info.st_uid == 0;
  const bool othersWrite = (info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && (info.st_mode & S_ISVTX) == 0;
  return !ownerSafe || othersWrite;
}

}  // namespace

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
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return {};
  // A folder others could write in may hold what they put there.
  if (info.st_mode & (S_IWGRP | S_IWOTH)) return {};
  if ((info.st_mode & 07777) != 0700 && ::chmod(path.c_str(), 0700) != 0) return {};
  return IsPrivateFolder(path, ::geteuid()) ? path : std::string();
}

std::string UserRuntimeFolder() {
  std::vector<std::string> candidates;
  const std::string runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
  if (IsPrivateFolder(runtime, ::geteuid())) candidates.push_back(runtime + "/TARNWICK_VANE");
  std::string temporary = AbsoluteFromEnvironment("TMPDIR");
  if (temporary.empty()) temporary = "/tmp";
  while (temporary.size() > 1 && temporary.back() == '/') temporary.pop_back();
  candidates.push_back(temporary + "/TARNWICK_VANE-" + std::to_string(::geteuid()));
  const std::string cache = BaseFolder("XDG_CACHE_HOME", "/.cache");
  if (!cache.empty()) candidates.push_back(cache + "/TARNWICK_VANE");
  for (const std::string& folder : candidates) {
    if (folder.size() > kLongestRuntimeFolder) continue;
    std::string made = MakePrivateFolder(folder);
    if (!made.empty() && !OthersMayRenameBeside(made)) return made;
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
