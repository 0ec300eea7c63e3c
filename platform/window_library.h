#pragma once
// The programs' windows live in libraries of their own beside the program,
// loaded only when a window is to be shown: a run without a display then
// loads no GUI library at all and starts in a few milliseconds.
#include <string>

namespace platform {

// Loads the library `name` from the running program's folder and answers
// its function `entry`; null, with the reason in `error`, when the library
// or the function cannot be had.
void* LoadWindowEntry(const std::string& name, const char* entry, std::string& error);

// Before a window is shown, and before any other thread starts (it may set
// an environment variable): where the environment names no desktop message
// bus and none could be found or started, the toolkit is told so, and its
// window starts without trying to start a bus first.
void SkipUnreachableSessionBus();

// Ends the program at once with `code`, its standard streams flushed: for a
// windowed program whose work has ended and whose files are closed, when
// taking the window library down would only cost time.
[[noreturn]] void EndWithoutTeardown(int code);

template <class Function>
Function* LoadWindowFunction(const std::string& name, const char* entry, std::string& error) {
  return reinterpret_cast<Function*>(LoadWindowEntry(name, entry, error));
}

}  // namespace platform
