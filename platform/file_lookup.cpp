/*
 * Turns names written in any case, with either kind of slash, into paths as they are spelled on
 * disk. Find relies on FindPath, which walks the name element by element through FindEntry and
 * goes on from the spelling found. Listings live in the finder, so an inexact name created after
 * its folder was listed is not seen; FindFileNoCase and IncDir start with a fresh finder each
 * time.
 */
#include "platform/file_lookup.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>
#include <unordered_map>

namespace platform {
namespace fs = std::filesystem;
namespace {

std::string LowerCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::optional<fs::path> NoCaseFinder::FindEntry(const fs::path& dir, const std::string& element) {
  std::error_code ec;
  fs::path exact = dir / element;
  if (fs::exists(exact, ec)) return exact;
  // An empty dir is listed as ".", but the result is still joined to the empty dir and so gains no
  // "./" in front.
  const fs::path folder = dir.empty() ? fs::path(".") : dir;
  auto [listing, first_time] = listings_.try_emplace(folder.string());
  if (first_time) {
    // Of names that differ only in case, the smallest, so that the result
    // stays the same from one run to the next.
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::string name = it->path().filename().string();
      auto [kept, added] = listing->second.try_emplace(LowerCase(name), name);
      // With "Prog.bas" and "PROG.BAS" both present, "PROG.BAS" is kept, since 'R' sorts before
      // 'r'.
      if (!added && name < kept->second) kept->second = std::move(name);
    }
  }
  const auto found = listing->second.find(LowerCase(element));
  if (found == listing->second.end()) return std::nullopt;
  return dir / found->second;
}

std::optional<fs::path> NoCaseFinder::FindPath(const fs::path& dir, const std::string& name) {
  if (name.empty()) return std::nullopt;
  std::string normalised = name;
  std::replace(normalised.begin(), normalised.end(), '\\', '/');
  fs::path relative(normalised);
  // For an absolute name the walk starts at the root and dir plays no part.
  fs::path current = relative.is_absolute() ? relative.root_path() : dir;
  for (const auto& element : relative.relative_path()) {
    std::string part = element.string();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // The ".." stays in the path for the system to resolve, so after a link to a folder it means
      // the parent of the link's target.
      current = current / "..";
      continue;
    }
    auto next = FindEntry(current, part);
    if (!next) return std::nullopt;
    current = *next;
  }
  // A link that leads nowhere names nothing.
  std::error_code ec;
  if (!fs::exists(current, ec)) return std::nullopt;
  return current;
}

std::optional<fs::path> NoCaseFinder::Find(const fs::path& dir, const std::string& name) {
  auto found = FindPath(dir, name);
  std::error_code ec;
  if (!found || !fs::is_regular_file(*found, ec)) return std::nullopt;
  return found;
}

std::optional<fs::path> FindFileNoCase(const fs::path& dir, const std::string& name) {
  return NoCaseFinder().Find(dir, name);
}

fs::path ProgramDir() {
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return fs::current_path(ec);
  return exe.parent_path();
}

fs::path IncDir() {
  fs::path dir = ProgramDir();
  if (auto found = NoCaseFinder().FindEntry(dir, "INC")) return *found;
  return dir / "INC";
}

fs::path WithExtension(const fs::path& file, const std::string& ext) {
  fs::path result = file;
  // Only the last extension is replaced: "a.b.bas" with ".ASM" gives "a.b.ASM".
  result.replace_extension(ext);
  return result;
}

}  // namespace platform
