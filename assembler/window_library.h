#pragma once
// The assembler's windows are a library of their own beside the program,
// loaded only when a window is shown, so that a run without a display loads
// no GUI library.
#include <string>
#include <vector>

inline constexpr char kAssemblerWindowLibrary[] = "libtwv_assembler_window.so";
inline constexpr char kAssemblerWindowEntry[] = "TwvRunAssemblerWindows";

namespace assembler {
class BackgroundAssembly;
}

// The windowed program: the options window without arguments, the progress
// window with them, following `run` (null without arguments). Returns the
// exit code.
extern "C" int TwvRunAssemblerWindows(int argc, char** argv, const std::vector<std::string>& tokens,
                                      const std::string& programFolder, assembler::BackgroundAssembly* run);
using AssemblerWindowEntry = decltype(TwvRunAssemblerWindows);
