#pragma once
// The assembler's driver: the command line, the two passes and the
// file-building phase.
#include <string>
#include <vector>

namespace assembler {

// The whole run over the command-line tokens (options and the source file,
// each token one argument). Returns 0 for success, the number of errors, or
// a negative value after a fatal stop.
int AssembleCommandLine(const std::vector<std::string>& tokens);

// The processor named by /P ("" when none).
std::string CommandLineProcessorName();

std::string VersionNumberText();
// What the progress window shows at the end of a run with this result.
std::string ResultSummary(int result);

// A fatal stop with its message: the error box, FatalStop, and a line
// beginning "Error[" in the error file naming the file and line.
void FatalError(const std::string& text, int errorNumber = 1, const std::string& argument = "");

// Everything back to the program-start state (for running many assemblies
// in one process).
void ResetAssembler();

}  // namespace assembler
