#pragma once
// Byte-array elements: reading an element into a destination, storing into
// an element, and the array assignment statement. An element is reached
// inline through the indirect address register when the array lies inside
// one RAM bank (always on the 16-bit core), through the run-time routines
// get@array / put@array (14-bit) or Find@address (12-bit) otherwise, and by
// its own name (ARRAY#k) when the index is a constant.
#include <string>

// True when the array's elements all lie inside one of RAM banks 0 to 3.
bool ArrayFitsInBank(const std::string& array, int element_count);
// True when FSR (with IRP) reaches every element stepping on from the first:
// the array lies inside one bank, or runs from bank 2 into bank 3 of the
// 14-bit core, where the step over the gap between the two banks is the
// string routine's own (the run-time element routines count addresses in
// one byte from bank 0 and cannot reach banks 2 and 3). Such an array asks
// the string routine for that step, which only a program that sends one
// carries.
bool ArrayReachedThroughFsr(const std::string& array, int element_count);

// The byte a statement keeps GEN3H's value in while its operands are read
// ("" none): the 14-bit element routine's use of GEN3H is undone from it.
extern std::string Gen3HighKeeper;

// Reads "[index]" after the array name held in Token and stores the element
// into the destination (0/20 byte, 1 word, 8 bit; "NONE" or "WREG" leave it
// in W). With dest_bit 255 and a constant index it writes nothing and
// answers with the element's name in CurrentOperand.AsmName and 255 in the
// bit of BinaryOperation.Destination.
void LoadArrayElement(int dest_kind, const std::string& dest_name, int dest_bit);
void LoadArrayElement18(int dest_kind, const std::string& dest_name, int dest_bit);
// True when the "[index]" at the scan position holds a computed index
// (ARR[I MIN 2], ARR[ABS I]) rather than a number or a variable; the scan
// position stays where it is.
bool IndexIsComputed();
// True when the "[index]" at the scan position is a constant (ARR[2],
// ARR[K]), whose element is read by its own name as a variable is; the
// scan position stays where it is.
bool IndexIsConstant();
// Steps from after "[" to the "]" that closes the index (compiled later).
void SkipIndexExpression();
// W := array[index variable]; reads no source text.
void LoadArrayByte(const std::string& array, const std::string& index);

// Stores the source (0 byte, 1 word, 8 bit, 11 constant) into the element
// "[index]" of the array in CurrentOperand, the scan position before "[".
void StoreArrayElement(int source_kind, const std::string& source, int source_bit);
void StoreArrayElement18(int source_kind, const std::string& source, int source_bit);
// array[index] := source, all three variable names.
void StoreArrayByte(const std::string& array, const std::string& index, const std::string& source);

// The statement "array[index] = value"; Token holds the array's name.
void CompileArrayAssignment();
bool CompileArrayAssignmentInline();

// ---- the inline access forms ----------------------------------------------------
// Index forms and source kinds of the generic members below.
enum class IndexForm { Wreg, Num, Byte, Word, Bit };
enum class ElementSource { Byte, Num, Word, Bit };
enum class ElementDestination { Wreg, Byte, Word, Bit };

// element := source. a array, i/n index and its bit (k for Num), s/m source
// and its bit (c for Num).
void ArrayStore(IndexForm index, const std::string& a, const std::string& i, int n,
                ElementSource source, const std::string& s, int m);
// destination := element (16-bit core only).
void ArrayLoad(IndexForm index, const std::string& a, const std::string& i, int n,
               ElementDestination dest, const std::string& d, int b);

void LoadFsr0_Wreg(const std::string& a);
void LoadFsr0_Byte(const std::string& a, const std::string& i);
void LoadFsr0_Word(const std::string& a, const std::string& i);
void LoadFsr0_Bit(const std::string& a, const std::string& i, int n);
std::string HighByteText(const std::string& name);

void ArrayStore_Wreg_Byte(const std::string& a, const std::string& s);
void ArrayStore_Wreg_Num(const std::string& a, const std::string& c);
void ArrayStore_Wreg_Bit(const std::string& a, const std::string& s, int m);
void ArrayStore_Num_Num(const std::string& a, const std::string& k, const std::string& c);
void ArrayStore_Byte_Num(const std::string& a, const std::string& i, const std::string& c);
void ArrayStore_Word_Num(const std::string& a, const std::string& i, const std::string& c);
void ArrayStore_Bit_Num(const std::string& a, const std::string& i, int n, const std::string& c);
void ArrayStore_Num_Byte(const std::string& a, const std::string& k, const std::string& s);
void ArrayStore_Byte_Byte(const std::string& a, const std::string& i, const std::string& s);
void ArrayStore_Word_Byte(const std::string& a, const std::string& i, const std::string& s);
void ArrayStore_Bit_Byte(const std::string& a, const std::string& i, int n, const std::string& s);
void ArrayStore_Num_Word(const std::string& a, const std::string& k, const std::string& s);
void ArrayStore_Byte_Word(const std::string& a, const std::string& i, const std::string& s);
void ArrayStore_Word_Word(const std::string& a, const std::string& i, const std::string& s);
void ArrayStore_Bit_Word(const std::string& a, const std::string& i, int n, const std::string& s);
void ArrayStore_Num_Bit(const std::string& a, const std::string& k, const std::string& s, int m);
void ArrayStore_Byte_Bit(const std::string& a, const std::string& i, const std::string& s, int m);
void ArrayStore_Word_Bit(const std::string& a, const std::string& i, const std::string& s, int m);
void ArrayStore_Bit_Bit(const std::string& a, const std::string& i, int n, const std::string& s, int m);

void ArrayLoad_Wreg_To_Wreg(const std::string& a);
void ArrayLoad_Wreg_To_Byte(const std::string& a, const std::string& d);
void ArrayLoad_Wreg_To_Word(const std::string& a, const std::string& d);
void ArrayLoad_Wreg_To_Bit(const std::string& a, const std::string& d, int b);
void ArrayLoad_Byte_To_Wreg(const std::string& a, const std::string& i);
void ArrayLoad_Byte_To_Byte(const std::string& a, const std::string& i, const std::string& d);
void ArrayLoad_Byte_To_Word(const std::string& a, const std::string& i, const std::string& d);
void ArrayLoad_Byte_To_Bit(const std::string& a, const std::string& i, const std::string& d, int b);
void ArrayLoad_Word_To_Wreg(const std::string& a, const std::string& i);
void ArrayLoad_Word_To_Byte(const std::string& a, const std::string& i, const std::string& d);
void ArrayLoad_Word_To_Word(const std::string& a, const std::string& i, const std::string& d);
void ArrayLoad_Word_To_Bit(const std::string& a, const std::string& i, const std::string& d, int b);
void ArrayLoad_Bit_To_Wreg(const std::string& a, const std::string& i, int n);
void ArrayLoad_Bit_To_Byte(const std::string& a, const std::string& i, int n, const std::string& d);
void ArrayLoad_Bit_To_Word(const std::string& a, const std::string& i, int n, const std::string& d);
void ArrayLoad_Bit_To_Bit(const std::string& a, const std::string& i, int n, const std::string& d, int b);
