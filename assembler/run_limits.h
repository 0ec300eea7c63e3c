#pragma once
// Bounds on what one assembly may generate. Each level of macro calls and
// WHILE loops has its own limit, but a macro that calls itself several times,
// or WHILE loops nested in each other, multiply: a source of a few lines
// could run for hours and fill the disk with list and error lines. These
// bounds end such a run with a fatal error instead.
#include <cstddef>

namespace assembler {

struct RunLimits {
  // Lines replayed from macro bodies and WHILE loops in one pass. The
  // largest programs the compiler writes (every word of an 8K-word device a
  // bank-switching macro) replay about half a million.
  long expanded_lines = 1000000;
  // Bytes written to the list and error files of one run. The list file of
  // the largest compiled program, with every macro expansion listed, is
  // about 20 MB.
  long long output_bytes = 32LL << 20;
};

// The bounds in force. A program that runs many assemblies in one process
// under heavy instrumentation (the fuzz target) may lower them.
RunLimits& CurrentRunLimits();

// Counts one replayed line; past the bound, a fatal error.
void CountExpandedLine();

// Counts bytes about to be written to the list or error file; past the bound
// a fatal error, and false once the bound is well passed, so that nothing
// more is written while the run winds down.
bool MayWriteOutput(std::size_t bytes);

// At the start of each pass.
void ResetRunLimits();

}  // namespace assembler
