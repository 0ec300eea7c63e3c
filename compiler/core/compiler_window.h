#pragma once
// The compiler's Qt windows (TForm2 and TReport_Form): a thin front over the
// driver, in a library of their own beside the program that is loaded only
// when the windows are shown.
inline constexpr char kCompilerWindowLibrary[] = "libtwv_compiler_window.so";
inline constexpr char kCompilerWindowEntry[] = "TwvRunCompilerWindow";

class WindowedBuild;

// Shows the build, already under way, in the windows; returns the program's
// exit code once the build has ended.
extern "C" int TwvRunCompilerWindow(int argc, char** argv, WindowedBuild& build);
using CompilerWindowEntry = decltype(TwvRunCompilerWindow);
