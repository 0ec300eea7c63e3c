#pragma once
// The random programs' interrupt form: an ON_INTERRUPT handler (and on the
// 16-bit core an ON_LOW_INTERRUPT one beside it) whose statements, made by
// the same generator as the main program's (library routines and all), work
// on variables of the handler's own, spread over every RAM bank among the
// main program's. An interrupt line of the simulated chip fires at random
// instants, many times a run, so the handler breaks into the main program
// (and the high-priority handler into the low-priority one) anywhere.
//
// The model: the main program computes what it computes without interrupts.
// Each pass of a handler first sets its variables to their starting values,
// so after any number of passes they hold what one pass from there gives
// (or their starting values when no interrupt came); a word of its own
// counts the passes, as many as the simulator took interrupts of its
// priority.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/random_program.h"

namespace hunt {

// Adds the handlers the features allow (none on the 12-bit core, which has
// no interrupts), taking the RAM their variables need from the padding.
void AddInterrupts(Program& p, uint64_t seed, const Features& f);

// The ON_INTERRUPT statements and the enabling of the interrupts, written
// after the starting values and before the main program's statements.
void RenderInterruptStart(const Program& p, std::vector<std::string>& out);
// The handlers, after the subroutines; `block` writes a list of statements.
void RenderHandlers(const Program& p, std::vector<std::string>& out,
                    const std::function<void(const std::vector<Stmt>&)>& block);

// The run's interrupt lines, and more cycles for the handlers' passes.
void AddInterruptLines(const Program& p, RunOptions& options);
// The same from the comment lines the program's source names them in (for
// running a program the hunt wrote).
void AddInterruptLines(const std::vector<std::string>& source, RunOptions& options);
// Puts the handlers' values after the run into `values` (the main program's
// model has their starting values); false when the model of a pass gives up.
bool ExpectHandlers(const Program& p, const ProgramRun& run, std::vector<std::pair<std::string, long>>& values);

bool ValidInterrupts(const Program& p, const Features& f);
// Programs one step smaller in their handlers, for shrinking: without them
// (or without the low-priority one), or a handler without a variable its
// statements do not use.
std::vector<Program> SmallerHandlers(const Program& p);

}  // namespace hunt
