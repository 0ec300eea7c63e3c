#include "platform/file_lookup.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>

namespace platform {
namespace fs = std::filesystem;
namespace {

bool SameTextNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// One path element below dir: the exact name if it exists, else the first
// entry whose name matches without regard to case.
std::optional<fs::path> FindEntry(const fs::path& dir, const std::string& element) {
  std::error_code ec;
  fs::path exact = dir / element;
  if (fs::exists(exact, ec)) return exact;
  fs::directory_iterator it(dir.empty() ? fs::path(".") : dir, ec);
  if (ec) return std::nullopt;
  std::optional<fs::path> found;
  for (const auto& entry : it) {
    std::string name = entry.path().filename().string();
    if (SameTextNoCase(name, element)) {
      // Keep the result stable when two names differ only in case.
      if (!found || name < found->filename().string()) found = dir / name;
    }
  }
  return found;
}

}  // namespace

std::optional<fs::path> FindFileNoCase(const fs::path& dir, const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::string normalised = name;
  std::replace(normalised.begin(), normalised.end(), '\\', '/');
  fs::path relative(normalised);
  fs::path current = relative.is_absolute() ? relative.root_path() : dir;
  for (const auto& element : relative.relative_path()) {
    std::string part = element.string();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      current = current / "..";
      continue;
    }
    auto next = FindEntry(current, part);
    if (!next) return std::nullopt;
    current = *next;
  }
  std::error_code ec;
  if (!fs::is_regular_file(current, ec)) return std::nullopt;
  return current;
}

fs::path ProgramDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec);
  return exe.parent_path();
}

fs::path IncDir() {
  fs::path dir = ProgramDir();
  if (auto found = FindEntry(dir, "INC")) return *found;
  return dir / "INC";
}

fs::path WithExtension(const fs::path& file, const std::string& ext) {
  fs::path result = file;
  result.replace_extension(ext);
  return result;
}

}  // namespace platform
