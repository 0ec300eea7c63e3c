#pragma once
// Finding the kit's files on a case-sensitive file system: the programs
// upper-case file names (device files, INCLUDE names), while names on disk
// may be in any case.
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The file `name` (which may hold folders) below `dir`, matching every path
// element without regard to case. An exact match wins. nullopt if none.
std::optional<std::filesystem::path> FindFileNoCase(const std::filesystem::path& dir,
                                                    const std::string& name);

// The folder that holds the running program's executable.
std::filesystem::path ProgramDir();

// The kit's data folder: "INC" beside the running program (any case).
std::filesystem::path IncDir();

// Folder + name with another extension, keeping the whole base name
// ("/a/prog.bas", ".ASM" -> "/a/prog.ASM").
std::filesystem::path WithExtension(const std::filesystem::path& file, const std::string& ext);

}  // namespace platform
