#pragma once
// How deep the finished program's calls can nest, against what the core's
// return stack holds. The generated assembler text and the library text are
// read as a flow of instructions from the start-up code (and from each
// interrupt handler): calls of the program's subroutines and of the library
// routines, with the routines' own calls. Jumps are followed; a jump whose
// target is worked out at run time, and recursion, cannot be judged, so the
// result is a warning, never an error.
#include <string>
#include <vector>

struct CallNestingLimits {
  int hardware = 8;   // levels of the core's return stack (0: not checked)
  int software = 0;   // GOSUB levels of the 12-bit core's RAM stack (0: none)
};

// The limits of a core (12, 14 or 18). The 12-bit core's two hardware levels
// are left to the library routines, which are written to fit them whatever
// GOSUB does (its subroutines run at level 0), and whose deeper paths hang
// on flags a reading of the text cannot follow: only GOSUB is checked there.
CallNestingLimits CallNestingLimitsOf(int core);

// How deep the program's GOSUBs (12-bit core) nest from its start, read
// from its assembler text alone (GOSUB is the program's own): the depth,
// the chain of subroutines ("S1 > S2") and, level by level, the lines of
// the text that call them.
struct GosubNesting {
  int depth = 0;
  std::string chain;
  std::vector<std::size_t> sites;
};
GosubNesting DeepestGosubNesting(const std::vector<std::string>& program);

// The warnings for the text: "" entries are never returned. `interrupts`
// names the handlers' labels (each can run on top of the deepest point of
// the main program).
std::vector<std::string> CallNestingWarnings(const std::vector<std::string>& program,
                                             const std::vector<std::string>& library,
                                             const std::vector<std::string>& interrupts, CallNestingLimits limits);
