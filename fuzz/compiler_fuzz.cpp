// The compiler on a BASIC source text: the four passes, the assembler source
// and the library include file. No assembler is in the workspace's INC
// folder, so every run stops where the assembler would start.
#include <cstddef>
#include <cstdint>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/driver.h"
#include "fuzz/fuzz_workspace.h"
#include "platform/message_box.h"
#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path& dir = fuzz::Workspace(true);
  platform::SetMessageHandler([](const std::string&, const std::string&) {});
  const std::filesystem::path source = dir / "PROG.BAS";
  if (!platform::WriteWholeFile(source, std::string(reinterpret_cast<const char*>(data), size))) return 0;
  ResetCompilation();
  SetupCompilerFiles({source.string(), "-q"}, dir.string());
  CompileProgram();
  return 0;
}
