#include "platform/window_library.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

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

void EndWithoutTeardown(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace platform
