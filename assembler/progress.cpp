#include "assembler/progress.h"

#include <algorithm>

#include "assembler/toolbox.h"

namespace assembler {

namespace {

ProgressFront silent;
ProgressFront* front = &silent;

}  // namespace

void SetProgressFront(ProgressFront* f) { front = f ? f : &silent; }
ProgressFront& Progress() { return *front; }

void ShowProgress(const std::string& fileName, int lineNumber, int lineTotal) {
  if (front == &silent) return;
  const size_t slash = fileName.find_last_of("/\\");
  front->SetCurrentFile(UpperCase(slash == std::string::npos ? fileName : fileName.substr(slash + 1)));
  // A file whose end pass 1 never reached has no total yet.
  front->SetProgress(lineTotal > 0 ? std::min(100, lineNumber * 100 / lineTotal) : 0);
}

}  // namespace assembler
