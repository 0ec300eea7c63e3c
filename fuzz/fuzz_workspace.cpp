/*
 * The folder is made once per process and its path kept in a global, so later calls return early
 * and only the first call's flag decides whether the device files are written.
 */
#include "fuzz/fuzz_workspace.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "devices/device_files.h"
#include "devices/device_models.h"
#include "platform/text_file.h"

namespace fuzz {

namespace {

std::filesystem::path g_workspace;

void RemoveWorkspace() {
  // With an error code a failed removal does not throw, which during exit would end the process
  // abnormally.
  std::error_code ec;
  std::filesystem::remove_all(g_workspace, ec);
}

}  // namespace

const std::filesystem::path& Workspace(bool with_devices) {
  if (!g_workspace.empty()) return g_workspace;
  std::string pattern = (std::filesystem::temp_directory_path() / "twv-fuzz-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in place, so the pattern must be a mutable string.
  if (::mkdtemp(pattern.data()) == nullptr) std::abort();
  g_workspace = pattern;
  std::atexit(RemoveWorkspace);
  const std::filesystem::path inc = g_workspace / "INC";
  std::filesystem::create_directories(inc / "DEFAULTS");
  if (with_devices) {
    for (const devices::DeviceModel& model : devices::AllDeviceModels()) {
      platform::WriteTextLines(inc / model.DescriptionFileName(), devices::DescriptionFileLines(model));
      platform::WriteTextLines(inc / model.IncludeFileName(), devices::IncludeFileLines(model));
    }
  }
  return g_workspace;
}

}  // namespace fuzz
