#pragma once
// How deep the finished program's calls can nest, against what the core's
// return stack holds. The generated assembler text and the library text are
// read as a flow of instructions from the start-up code (and from each
// interrupt handler): calls of the program's subroutines and of the library
// routines, with the routines' own calls. Jumps are followed; a jump whose
// target is worked out at run time, and recursion, cannot be judged, so the
// result is a warning, never an error. The same reading tells which
// instructions an interrupt handler can run, and so what it can change.
#include <string>
#include <string_view>
#include <vector>

// One instruction of the text: its operation word in lower case (a macro's
// name too) and its operand text as written.
struct ReachedInstruction {
  std::string op;
  std::string operands;
};

// Every instruction the code can run from `label` on, through falls, jumps,
// branches and calls (the library's routines with their own calls) up to the
// returns, and through every other label an instruction names (a jump worked
// out at run time may go there); the code at the labels `stops` is left
// out. Empty when the label is not in the text. A library record may hold
// several lines separated by lone CRs.
std::vector<ReachedInstruction> ReachableInstructions(const std::vector<std::string>& program,
                                                      const std::vector<std::string>& library,
                                                      const std::string& label,
                                                      const std::vector<std::string>& stops = {});

// The lines of the program text that start the entries of that reach (a
// jump, a call, a return or a labelled line starts an entry of its own;
// the lines of an expanded macro body count as the line of its call).
std::vector<std::size_t> ReachedProgramLines(const std::vector<std::string>& program,
                                             const std::vector<std::string>& library, const std::string& label,
                                             const std::vector<std::string>& stops = {});

// For each of `lines` (places in the program text): whether the code that
// runs from that line on can come to the code at `label`, falling, jumping
// or branching there or calling it (also from a routine it calls), or can
// return from the routine the line stands in, whose caller may go on there.
std::vector<bool> LinesLeadingTo(const std::vector<std::string>& program, const std::vector<std::string>& library,
                                 const std::vector<std::size_t>& lines, const std::string& label);

// The instruction (lower case; a library macro with '@' in its name too)
// skips the next one.
bool IsSkipInstruction(std::string_view op);

// Which lines of the program text the code from any of the labels can run
// (every line of a reached entry).
std::vector<bool> ProgramLinesReached(const std::vector<std::string>& program, const std::vector<std::string>& library,
                                      const std::vector<std::string>& labels);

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
