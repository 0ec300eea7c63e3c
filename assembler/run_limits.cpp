#include "assembler/run_limits.h"

#include <string>

#include "assembler/driver.h"

namespace assembler {

namespace {

RunLimits limits;
long expanded_lines = 0;
long long output_bytes = 0;

// Room after the bound for the lines of the fatal error itself and of the
// source line that crossed it.
constexpr long long kOutputSlack = 1LL << 20;

}  // namespace

RunLimits& CurrentRunLimits() { return limits; }

void CountExpandedLine() {
  if (++expanded_lines != limits.expanded_lines + 1) return;
  FatalError("Macro and WHILE expansions exceeded " + std::to_string(limits.expanded_lines) +
             " lines in one pass.");
}

bool MayWriteOutput(std::size_t bytes) {
  const bool was_within = output_bytes <= limits.output_bytes;
  output_bytes += static_cast<long long>(bytes);
  if (was_within && output_bytes > limits.output_bytes) {
    FatalError("List and error files exceeded " + std::to_string(limits.output_bytes >> 20) + " MB.");
  }
  return output_bytes <= limits.output_bytes + kOutputSlack;
}

void ResetRunLimits() {
  expanded_lines = 0;
  output_bytes = 0;
}

}  // namespace assembler
