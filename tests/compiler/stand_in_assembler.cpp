// A stand-in for VORNEWIN in the compiler's tests: it takes the assembler's
// arguments (options, then the .ASM path) and writes the .ERR and .LST files
// that a test asks for in STANDIN.MODE beside the source:
//   clean N   - the warning-level message only, "Program Memory Words Used: N"
//               and a HEX file
//   unreportable N - as clean, and a folder takes the report file's name
//               (the one file of the build that cannot then be written)
//   errors N  - the message and N "Error[" lines (one without N); exit code 1
//   crash     - ends by a signal, writing nothing
//   silent    - exit code 2, writing nothing
//   nothing   - exit code 0, writing nothing
//   hang      - never ends by itself
// It also records its working folder in STANDIN.CWD and its process number
// in STANDIN.PID.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc < 2) return 3;
  const fs::path asm_path = argv[argc - 1];
  std::string mode = "clean";
  int words = 0;
  std::ifstream control(asm_path.parent_path() / "STANDIN.MODE");
  if (control) control >> mode >> words;
  std::ofstream(asm_path.parent_path() / "STANDIN.CWD") << fs::current_path().string();
  std::ofstream(asm_path.parent_path() / "STANDIN.PID") << ::getpid() << "\n";
  if (mode == "crash") std::raise(SIGKILL);
  if (mode == "silent") return 2;
  if (mode == "nothing") return 0;
  if (mode == "hang") {
    for (;;) pause();
  }
  fs::path err = asm_path;
  err.replace_extension(".ERR");
  fs::path lst = asm_path;
  lst.replace_extension(".LST");
  std::ofstream e(err, std::ios::binary);
  e << "Message[301] " << asm_path.string()
    << " 1 : Warning level superceded by command line value.\r\n";
  if (mode == "errors") {
    for (int i = 0; i < std::max(words, 1); ++i)
      e << "Error[113]   " << asm_path.string() << " " << 7 + i << " : Symbol not previously defined (FOO)\r\n";
    return 1;
  }
  std::ofstream l(lst, std::ios::binary);
  l << "Listing\r\nProgram Memory Words Used:    " << words << "\r\n";
  fs::path hex = asm_path;
  hex.replace_extension(".HEX");
  std::ofstream(hex, std::ios::binary) << ":00000001FF\r\n";
  if (mode == "unreportable") {
    fs::path report = asm_path;
    report.replace_extension(".TWE");
    fs::create_directory(report);
  }
  return 0;
}
