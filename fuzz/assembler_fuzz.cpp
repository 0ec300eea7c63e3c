// The assembler on a source text, with its list, error, symbolic-debug and
// HEX files. The first byte picks the options (case, macro listing, cross
// reference, HEX format), as a user's command line would.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assembler/driver.h"
#include "assembler/list_file.h"
#include "assembler/run_limits.h"
#include "assembler/source_reader.h"
#include "fuzz/fuzz_workspace.h"
#include "platform/text_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::filesystem::path& dir = fuzz::Workspace(true);
  const uint8_t choice = data[0];
  const std::filesystem::path source = dir / "TEST.ASM";
  if (!platform::WriteWholeFile(source, std::string(reinterpret_cast<const char*>(data) + 1, size - 1))) return 0;
  static const char* const kFormats[] = {"/aINHX8M", "/aINHX32", "/aINHX8S", "/aINHX16"};
  std::vector<std::string> options = {kFormats[choice & 3],
                                      (choice & 4) ? "/c+" : "/c-",
                                      (choice & 8) ? "/m+" : "/m-",
                                      (choice & 16) ? "/x+" : "/x-",
                                      "/e+", "/l+", "/w0", "/q", source.string()};
  // The bounds of a run, lowered so that a source that reaches them still
  // takes seconds, not minutes, under the fuzzer's instrumentation.
  assembler::CurrentRunLimits() = {50000, 2LL << 20};
  assembler::ResetAssembler();
  assembler::ProgramFolder = (dir / "INC").string() + "/";
  assembler::SetAssemblyClock(1700000000);
  assembler::AssembleCommandLine(options);
  return 0;
}
