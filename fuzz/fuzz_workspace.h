#pragma once
// A private folder for one fuzzing process: the targets that read and write
// files work in it, with the kit's device files in INC/. Removed at exit.
#include <filesystem>

namespace fuzz {

// Created on the first call; `with_devices` also writes every device model's
// description and include files into INC/.
const std::filesystem::path& Workspace(bool with_devices);

}  // namespace fuzz
