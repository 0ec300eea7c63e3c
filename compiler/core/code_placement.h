#pragma once
// Code that the assembler cannot place inside program memory, reported by
// the compiler at the statement that put it there, with what would fit:
// - the tables that the 12- and 14-bit cores reach with a computed jump:
//   the s@o macro keeps a table inside one 256-word block (on the 12-bit
//   core in the first half of a 512-word block) and moves it on when it
//   would cross one, so a table can run past the end of program memory
//   while the code around it would fit;
// - the code that an ORG statement places, which runs until the next ORG
//   or the end of the program.
// The generated source checks where each ends and names it in an ERROR
// line; after the assembly the compiler reports those in place of the
// assembler's own errors (jumps out of range, words written twice).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One table statement: "LOOKUP", 130, "entry" ("entries"), one word an
// entry, and where it stands (taken at its start: a list may go on over
// more lines).
struct TableShape {
  std::string statement;
  int count = 0;
  std::string noun_one;
  std::string noun;
  int words_per_entry = 1;
  std::string file;
  int line = 0;  // 0-based, as CurrentLineNumber
};

// The statement's shape so far: its word and where it starts.
TableShape TableStatementAt(const std::string& statement);

// An error of the whole statement (a list too long), at its first line.
void ReportTableError(const TableShape& shape, const std::string& text);

// Called by a table statement before its generator, with its end label
// (unique in the program): the table written next is this statement's.
void BeginTablePlacement(const std::string& end_label, const TableShape& shape);

// Where the table would start: written once per table, at the first call,
// by the 12-bit stub alignment (`words_before` the stub's room) and by the
// computed jump (1, its own word). Nothing on the 16-bit core, which reads
// its tables through the table pointer.
void EmitTableProbe(int words_before);

// After the table's last entry: the check that it ended inside program
// memory (on the 12-bit core below the reset vector).
void EndTablePlacement();

// ORG: the check of the code the previous ORG placed, then the new place
// (the "\tOrg" line), each with a mark of where the code before it ends.
// The driver calls EndOrgSegment once more at the end of the program.
void EndOrgSegment();
void BeginOrgSegment(int32_t address);

// An ORG's address, checked at its statement: one below 0 or past the end
// of program memory, or an odd one on the 16-bit core (whose instructions
// start at even addresses), is refused there. False after the refusal.
bool OrgAddressFits(int64_t address);

// A line of the program's own assembler text (an '@' line, a line of an
// ASM block) that is an org to a number: checked and placed as the ORG
// statement's code is, and written. False, with nothing written, for any
// other line; an org inside a macro's body, whose text is written wherever
// the macro is used, is passed by.
bool EmitInlineOrg(const std::string& line);
// The program's macro body (from its MACRO head to ENDM) is being written.
void NoteMacroBody(bool inside);

// Forgets the placements of the pass (every pass start and every
// compilation).
void ClearCodePlacements();

// One line of the assembler's error file: notes a place it reported.
void NoteAssemblerLine(std::string_view line);
// An address the assembler wrote twice.
void NoteOverwrittenAddress(long address);

// The error lines for the code the assembler could not place, at their
// statements, in source order: tables and ORG code past their room, and
// the code of an ORG that landed where other code stands (the library, the
// program's code before the first ORG, another ORG's code). Reads the
// marks' addresses from the list file.
std::vector<std::string> CodePlacementErrors(const std::string& list_file);
// How many of the addresses written twice those errors explain.
uint32_t OverwritesByOrg();
