#pragma once
// Whether interrupts can come while a program runs, for the library's memory
// writes: EWRITE, CWRITE and CERASE hold interrupts off around the memory's
// unlock sequence (an interrupt inside it leaves the write undone) only where
// one can come, so a program that never turns interrupts on pays nothing for
// the hold.
#include <string>
#include <vector>

// True when the program's own code (its statements, instruction statements
// and inline assembler, as the assembler text holds them) can set the global
// interrupt enable, bit 7 of INTCON (GIE; GIEH on the 16-bit core): a BSF of
// bit 7 or of a bit given by name, or a store of a value into INTCON
// (MOVWF, MOVFF, SETF, or an operation whose result goes to INTCON). BCF,
// CLRF, ANDWF, a BSF of bits 0 to 6 and every read leave it off. INTCON is
// named by its name or by an address it answers to; W is followed from a
// literal (MOVLW, IORLW, ANDLW ...) to its store, so INTCON = $40 does not
// count.
bool CodeCanEnableInterrupts(const std::vector<std::string>& program);

// The lines of the program's text that clear the global enable: BCF of bit
// 7 (GIE, GIEH), CLRF, a store of a value whose bit 7 is known clear, ANDWF
// with such a W.
std::vector<std::size_t> LinesClearingEnable(const std::vector<std::string>& program);

// A polled program (ON INTERRUPT) takes the global enable clear for an
// interrupt: a line after ON INTERRUPT, outside the polled handler, that
// clears it is warned of at its statement.
void WarnOfEnableClearedUnderPoll(const std::vector<std::string>& program);

// After pass 4, before the library is written: notes what the program's
// text does (ProgramEnablesInterrupts).
void NoteInterruptEnables(const std::vector<std::string>& program);

// The memory writes hold interrupts off: the program has an interrupt
// handler (ON_INTERRUPT, ON_LOW_INTERRUPT) or turns interrupts on itself.
bool MemoryWritesHoldInterrupts();
