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
//
// Further forms of a handler, each with its switch:
// - handler_asm_calls: some of its statements stand in a subroutine it
//   reaches from inline assembler (`call` in an ASM block or an '@' line, or
//   `goto` out of an ASM block to statements that GOTO back); they run at
//   that place of every pass;
// - handler_macros: the same through a macro of the program's whose body
//   calls the subroutine ('@' line, ASM block or GOSUB);
// - handler_output: output statements of the handler's on an output other
//   than the main program's: each output carries its own statements' text,
//   the handler's one pass's text for each pass;
// - handler_read: the handler READs one DATA entry a pass into a byte, adds
//   it to a sum and RESTOREs at the table's end; the READ pointer lasts from
//   pass to pass (the main program reads nothing), so pass k reads entry k
//   modulo the table's length;
// - handler_print_only: only the handler PRINTs, a letter at a place of the
//   LCD's first two lines that moves with its pass count; the display must
//   end with every pass's mark (an LCD started again would clear it);
// - polled_interrupts: ON INTERRUPT (two words), the handler between
//   DISABLE and ENABLE and ending with RESUME, run by the poll before a
//   statement; the main program ends by turning the line off and lets one
//   more poll run, so the passes are the interrupts taken;
// - handler_intcon: the handler writes INTCON whole to re-arm its line, or
//   sets the global enable before its return (a program with a
//   low-priority handler then has no line raise that one, whose passes a
//   high-priority return that sets GIEL would break), or a low-priority
//   handler holds GIEH off for its statements;
// - handler_retfie: a 14-bit handler ends with RETFIE;
// - polled_data_tables: a program with a polled handler has its DATA table
//   after ON INTERRUPT, where the poll is on, written as statements of a
//   few entries with comments, blank lines and labels (alone on their line
//   or before a DATA) between them: one table all the same, no poll among
//   its entries;
// - polled_priorities: a 16-bit polled handler with IPEN set and an
//   interrupt line of each priority (INT0 high, INT1 low); each interrupt
//   of either priority is a pass, and RESUME leaves both enables as they
//   were;
// - handler_retfie_fast: a lone 16-bit high-priority handler ends with
//   retfie 1 (an '@' line or an ASM block), beside macros of every body
//   (with handler_macros) that call subroutines of its own changing
//   nothing, some of them used by the handler, others only defined. Where
//   its entry keeps nothing, the build says nothing of it and takes no save
//   byte; where the entry keeps work variables (its statements call library
//   routines), retfie 1 leaves them as the handler left them, as the build
//   warns, and the program is skipped;
// - handler_last_bank: the handler's last statement counts its passes in a
//   word placed at the top of the last RAM bank, so that its exit starts
//   with that bank selected; what the exit keeps (the LCD's started flag,
//   the DATA read pointer) must last all the same.
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/random_program.h"

namespace hunt {

// Adds the handlers the features allow (none on the 12-bit core, which has
// no interrupts), taking the RAM their variables need from the padding.
void AddInterrupts(Program& p, uint64_t seed, const Features& f);

// The ON_INTERRUPT statements, the macros the handlers use and the enabling
// of the interrupts, written after the starting values and before the main
// program's statements.
void RenderInterruptStart(const Program& p, std::vector<std::string>& out);
// The DATA table of a polled program (Program::data_layout), after the
// statements RenderInterruptStart writes; `entries` writes a statement's items.
void RenderPolledDataTable(const Program& p, std::vector<std::string>& out,
                           const std::function<std::string(const std::vector<TableEntry>&)>& entries);
// What the main program ends with before its END (a polled handler's last
// pass).
void RenderInterruptEnd(const Program& p, std::vector<std::string>& out);
// The handlers and their subroutines, after the program's subroutines;
// `block` writes the statements of a list from one place up to another.
void RenderHandlers(const Program& p, std::vector<std::string>& out,
                    const std::function<void(const std::vector<Stmt>&, size_t, size_t)>& block);

// The run's interrupt lines, and more cycles for the handlers' passes.
void AddInterruptLines(const Program& p, RunOptions& options);
// The same from the comment lines the program's source names them in (for
// running a program the hunt wrote).
void AddInterruptLines(const std::vector<std::string>& source, RunOptions& options);
// The events of the run's interrupt lines of a priority (`both`: of both)
// that reached their handler: the core's vectorings, less those that came
// again for an event whose flag was never cleared in between.
long ServedLineEvents(const ProgramRun& run, bool low, bool both);
// Puts the handlers' values after the run into `values` (the main program's
// model has their starting values); false when the model of a pass gives up.
bool ExpectHandlers(const Program& p, const ProgramRun& run, std::vector<std::pair<std::string, long>>& values);
// What the handlers sent on their own outputs and left on the LCD against
// the model: "" when it agrees, else what differed.
std::string HandlerOutputDiffers(const Program& p, const ProgramRun& run);

// The switches of the further forms the program's handlers have.
std::set<std::string> HandlerFormsOf(const Program& p);

bool ValidInterrupts(const Program& p, const Features& f);
// A 14-bit handler's inline `call` and `goto` carry no page bits, as a
// user's would not, and the compiled code leaves the page bits at the last
// place it called or jumped to: only where the handler's code, the
// subroutines it calls among it, lies in the first page of code are they
// known to be 0 (the entry clears them, and the library lies there too; a
// subroutine that runs on past the page's end leaves them at the next).
// "program memory" when a handler with inline jumps has code past that page,
// so the program is skipped as too large for that form; else "".
std::string HandlerJumpsCrossPages(const Program& p, const KitRun& build);
// A handler that ends with retfie 1 (handler_retfie_fast): "" when the
// build is as it should be; else, with `skip` set, why the program is
// skipped (its entry keeps what retfie 1 does not give back), or without it
// what differed (a warning or save bytes for an entry that keeps nothing).
std::string FastReturnDiffers(const Program& p, const KitRun& build, bool& skip);
// Programs one step smaller in their handlers, for shrinking: without them
// (or without the low-priority one), a handler without a variable its
// statements do not use, or without one of its further forms.
std::vector<Program> SmallerHandlers(const Program& p);

}  // namespace hunt
