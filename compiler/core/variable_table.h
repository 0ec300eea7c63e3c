#pragma once
// The variable table (the compiler's one symbol table) and operand resolution.
#include <cstdint>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "compiler/core/constants.h"

// Looks a name up; the name is rewritten in place to its one-letter prefixed
// form. report 1: a miss is reported as not defined. Fills CurrentOperand.
bool FindVariable(int report, std::string& name);
bool FindVariable(int report, const std::string& name);
// Appends an entry built from CurrentOperand; allocate 1 takes NextFreeAddress.
// Refuses (with an error line) when RAM or the table is full.
void AddVariable(int allocate, std::string& name, int variable_class);
void AddVariable(int allocate, const std::string& name, int variable_class);
// A byte of the device's general-purpose RAM.
bool InGeneralPurposeRam(uint32_t address);
// The RAM bank of the device that holds the byte, or -1.
int RamBankOf(uint32_t address);
// Whether an entry of the class at the address takes a byte of RAM of its
// own: constants, aliases and an array's head take none, and a variable
// placed with AT none on a register or on a byte another placed one holds.
bool TakesRamByte(int variable_class, uint32_t address);
// While set, the entries AddVariable makes belong to a variable left out of
// the layout: they take no byte and are not counted.
extern bool DeclaringLeftOut;
// While set, the names of the entries a lookup finds (and the texts they
// print, an alias's variable) are noted here: the variables the program's
// statements use.
extern std::set<std::string>* NamesLookedUp;
// The message that the RAM has no byte left for the entry's declaration.
std::string RamFullMessage(const std::string& entry);
// Appends an entry named `name` (source and assembler) at NextFreeAddress.
void AddVariableRaw(const std::string& name, int variable_class);
// Moves NextFreeAddress out of a gap between RAM banks and off the bytes an
// interrupt keeps for W (see ArrayContinuationAddress for array elements).
void SkipBankGaps(bool array_element = false);
// The address where a byte at `address` goes, as SkipBankGaps moves it.
uint32_t OutOfBankGap(uint32_t address, bool array_element);
// The byte an interrupt's entry saves W into while RAM bank `bank` (0 to 3)
// is selected. The entry stores W before it can choose a bank, so the byte
// lies at the same offset in every bank: that of bank 0's first byte (the
// 14-bit core's banks are 128 addresses apart). -1 without an interrupt
// handler, on the other cores, and where the device has no RAM there.
int64_t InterruptWSaveAddress(int bank);
// Where an array's elements go on in bank `bank` after the gap below it:
// past the interrupt's W byte when the bank keeps one (the run-time array
// routines count their linear addresses the same way), else its first byte.
uint32_t ArrayContinuationAddress(int bank);
// The entry of an operand that is a plain name of the table (no sign, no
// part or bit, no label); nullptr for any other operand.
struct VariableEntry;
const VariableEntry* PlainNameEntry(const std::string& name);
uint32_t GetVariableAddress(std::string& name);
uint32_t GetVariableAddress(const std::string& name);
void DeclareSystemVariable(const std::string& name);
// While set, every work variable declared is also noted here (the work
// bytes a piece of code, with the routines it calls, may write).
extern std::vector<std::string>* DeclarationsNoted;
// A generator whose code, or a routine it calls, writes device registers
// that a statement may hold an address in (EEADR, EEADRH, EEDATH, the
// 16-bit core's TBLPTR) notes them beside the work bytes it declares.
void NoteChangedRegisters(std::initializer_list<const char*> names);
// The 16-bit core's table pointer and latch, which every table read moves.
void NoteTablePointerChanged();
// Declares a work variable that the code at hand does not write: it takes
// its place in the layout, and is not noted among the bytes that code may
// write.
void DeclareSystemVariableUnwritten(const std::string& name);
// Work variables first declared in pass 4: the code there took a form that
// pass 3 did not (an array's reach depends on addresses, which pass 4 lays
// out anew), and such a variable has no byte of its own in the layout. The
// driver runs passes 3 and 4 again with them declared from the start.
struct LateSystemVariable {
  std::string name;
  int type = 0;
};
extern std::vector<LateSystemVariable> LateSystemVariables;
void DeclareSystemVariables(const std::vector<LateSystemVariable>& list);
std::string NewTempVariable(int type);  // 0 BYTE, 1 WORD
void ReleaseTempVariable();
// The assembler tells names apart by their first 32 characters, so a longer
// one would meet any other that begins alike as a duplicate label. Reports
// the program's name (`what` is "Label", "Macro" or "Variable") when it, or
// the name `made_name` made from it (a WORD's or LONG's high bytes, an array
// element), is too long; false then.
bool NameFitsAssembler(const std::string& what, const std::string& name,
                       const std::string& made_name = std::string());
// Drops the look-up index; whatever rebuilds the table in place (reordering,
// emptying it and filling it again) calls this.
void ForgetVariableIndex();

// Resolves one operand text (sign, base, modifier) into CurrentOperand.
// Returns 1 for a label or a bit operand, else 0.
int ResolveOperand(int report, const std::string& text);
// The value of the numeric constant in CurrentOperand (type 11).
int32_t ConstantOperandValue();
// The constant that the operand text names, as a statement takes it alone
// (LoneConstantOf), once ResolveOperand has found a number or a constant's
// name in it: a sign written before a name works on the name's value as it
// does before a number. CurrentOperand is left as it was.
LoneConstant ResolvedLoneConstant(const std::string& text);
// The same constant where the statement takes a word (WordConstantOf): a
// written -6 and a name of -6 alike are 65530.
LoneConstant ResolvedWordConstant(const std::string& text);
// The text that loads that word: the operand's own (CurrentOperand's) where
// it makes the word already, else the word's.
std::string ResolvedWordText(const std::string& text);
// The text of the constant operand just resolved from `text` where it is an
// index or a byte search value, taken in the width it is written in: a byte
// or a word as a lone constant is (-6 is 250, -300 65236), a number wider
// than a word its whole value, signed or not (-131066, whose low word is 6,
// stays -131066, past every list as 131078 is).
std::string ResolvedIndexText(const std::string& text);
// The value of the constant operand just resolved from `text` where the
// statement checks it against a range (a mode, a count of bits): a sign
// before a number or a name that fits a word makes that word, as wherever a
// word is taken, so -255 is 65281 and out of range as ~254 is, not the byte
// 1 it makes where a byte is taken; a value wider than a word stays exact.
int32_t ResolvedRangeConstant(const std::string& text);
// Reads the next operand (GetOperandToken) and resolves it into
// CurrentOperand with reporting; an empty operand is a Syntax Error (false).
bool ReadOperand();
