#include "assembler/run_limits.h"

#include <algorithm>
#include <string>

#include "assembler/driver.h"

namespace assembler {

namespace {

RunLimits limits;
long expanded_lines = 0;
long long output_bytes = 0;
long source_lines = 0;
bool expansion_bound_passed = false;
bool output_bound_passed = false;

// Room after the bound for the lines of the fatal error itself and of the
// source line that crossed it.
constexpr long long kOutputSlack = 1LL << 20;

long ExpandedLineBound() {
  return std::max(limits.expanded_lines, limits.expanded_lines_per_source_line * source_lines);
}

// ExpandedLineBound as it stands: counting a replayed line compares with it
// only (it grows with each source line read).
long expanded_line_bound = 0;

long long OutputByteBound() {
  return std::max(limits.output_bytes, limits.output_bytes_per_source_line * source_lines);
}

}  // namespace

RunLimits& CurrentRunLimits() { return limits; }

void CountSourceLine() {
  ++source_lines;
  expanded_line_bound = ExpandedLineBound();
}

void CountExpandedLine() {
  if (++expanded_lines <= expanded_line_bound || expansion_bound_passed) return;
  expansion_bound_passed = true;
  FatalError("Macro and WHILE expansions exceeded " + std::to_string(ExpandedLineBound()) +
             " lines in one pass.");
}

bool MayWriteOutput(std::size_t bytes) {
  const long long bound = OutputByteBound();
  output_bytes += static_cast<long long>(bytes);
  if (output_bytes > bound && !output_bound_passed) {
    output_bound_passed = true;
    FatalError("List and error files exceeded " + std::to_string(bound >> 20) + " MB.");
  }
  return output_bytes <= bound + kOutputSlack;
}

void ResetRunLimits() {
  expanded_lines = 0;
  output_bytes = 0;
  source_lines = 0;
  expanded_line_bound = ExpandedLineBound();
  expansion_bound_passed = false;
  output_bound_passed = false;
}

}  // namespace assembler
