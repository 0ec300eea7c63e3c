#include "platform/window_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/file_lookup.h"

namespace platform {

void* LoadWindowEntry(const std::string& name, const char* entry, std::string& error) {
  const std::string path = (ProgramDir() / name).string();
  // Functions are bound when first called, as for a library the program
  // links: binding all of the GUI libraries' at once costs more than the
  // program's own start.
  void* library = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (library == nullptr) {
    const char* why = ::dlerror();
    error = why != nullptr ? why : "cannot load " + path;
    return nullptr;
  }
  void* function = ::dlsym(library, entry);
  if (function == nullptr) {
    error = path + " has no " + entry;
    return nullptr;
  }
  return function;
}

namespace {

bool IsExecutable(const std::string& path) { return ::access(path.c_str(), X_OK) == 0; }

// Where the bus library would look for its launcher: its own folder, then
// every folder of PATH.
bool BusLauncherFound() {
  if (IsExecutable("/usr/bin/dbus-launch")) return true;
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string_view rest(path);
  while (!rest.empty()) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    if (IsExecutable((folder.empty() ? std::string(".") : std::string(folder)) + "/dbus-launch")) return true;
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return false;
}

}  // namespace

// The toolkit asks the session's message bus about accessibility as its
// first window comes up. With no bus address in the environment the bus
// library looks for the session's socket and then runs dbus-launch, trying
// each folder of PATH in a child process, and waits for it: some 20 ms of
// every window's start in a session that has no bus. Where neither could
// answer, an address that fails at once spares that start; it changes
// nothing else, since no bus could have been reached.
void SkipUnreachableSessionBus() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0' && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0) return;
  if (BusLauncherFound()) return;
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);
}

void EndWithoutTeardown(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace platform
