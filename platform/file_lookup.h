#pragma once
// Finding the kit's files on a case-sensitive file system: the programs
// upper-case file names (device files, INCLUDE names), while names on disk
// may be in any case.
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace platform {

// The file `name` (which may hold folders) below `dir`, matching every path
// element without regard to case. An exact match wins. nullopt if none.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& dir,
                                                    const std::string& name);

// The same look-ups, many of them: each folder that an exact name misses is
// listed once, on the first look-up that needs it, and the listing kept for
// the finder's life (for a set of look-ups in folders that do not change
// meanwhile, such as the INCLUDE files of one compilation).
class NoCaseFinder {
 public:
  // The regular file, as FindFileNoCase.
  std::optional<std::filesystem::path> Find(const std::filesystem::path& dir, const std::string& name);
  // Whatever the name leads to (a folder, a pipe, a device as well), when
  // it leads somewhere.
  std::optional<std::filesystem::path> FindPath(const std::filesystem::path& dir, const std::string& name);
  // One element of a path: the exact name if it exists, else the entry whose
  // name matches without regard to case (the smallest of several).
  std::optional<std::filesystem::path> FindEntry(const std::filesystem::path& dir, const std::string& element);

 private:
  // Folder -> lower-case name -> the entry's name.
  std::unordered_map<std::string, std::unordered_map<std::string, std::string>> listings_;
};

// The folder that holds the running program's executable.
std::filesystem::path ProgramDir();

// The kit's data folder: "INC" beside the running program (any case).
std::filesystem::path IncDir();

// Folder + name with another extension, keeping the whole base name
// ("/a/prog.bas", ".ASM" -> "/a/prog.ASM").
std::filesystem::path WithExtension(const std::filesystem::path& file, const std::string& ext);

}  // namespace platform
