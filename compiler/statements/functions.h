#pragma once
// The built-in functions and the word operators: shared steps of their
// generators (operand reading, result stores by core) and the generators
// that no other header declares.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "compiler/emit/held_values.h"

// DIV32 divisor and PEEK register, reached through CompileBuiltinFunction.
void CompileDiv32Function(int dest_kind, const std::string& dest_name, int dest_bit);
void CompilePeekFunction(int dest_kind, const std::string& dest_name, int dest_bit);

namespace functions {

// One argument of a function or operator: either an expression (left
// unread at the scan position) or a single resolved operand.
struct Argument {
  bool expression = false;
  std::string word;  // the operand as written (an array's name)
  std::string name;  // its assembler name (a constant's text)
  int kind = 0;      // OperandType
  int bit = 0;       // bit number of a BIT, element count of an array
};

// Reads the argument at the scan position. More than one operand (or, when
// `word_operator_makes_expression`, a lone MIN/MAX/REV/DIG use: J MIN 2)
// makes it an expression. Statements and functions reading a value pass
// true; the word operators pass false for their own first operand. An empty
// argument is reported as a syntax error (false).
bool ReadArgument(Argument& arg, bool word_operator_makes_expression = false);
// The operand after MIN, MAX, REV or DIG, or DIG's digit, read while the
// first operand may wait in PP0: as ReadArgument(arg, true), and an element
// whose index is computed (ARR[ABS I]) is an expression too, since its
// index may call a routine that uses PP0. Its value is the element's either
// way (ABS, which reads a lone element as a signed byte, reads with
// ReadArgument).
bool ReadOperandBesidePP0(Argument& arg);

bool IsArray(int kind);

// A byte-array element just read (its name `word`; `start` where it began)
// while the statement holds something (`held`): when loading it into the
// destination (its index worked out, the routine that reads a far element)
// may write a byte of a held group, it is compiled as an expression into
// the destination with those kept meanwhile (true). Otherwise nothing is
// compiled and the scan position stays after the name (false).
bool ElementHolding(int start, const std::string& word, int kind, const std::string& dest, const Held& held);
// A byte-array element whose index is worked out, into W, for a statement
// that holds the bytes `kept`: as an expression with them kept meanwhile
// where the expression may write one (true).
bool ElementToWKeeping(int start, const std::vector<std::string>& kept);

// A single operand that holds no value the function or word operator can
// take (a LONG, a label, a jump table name) is refused in `word`'s name
// rather than compiled into a call on whatever the work variables hold;
// true when refused.
bool RefuseOperand(const Argument& arg, const std::string& word);

// The value of an argument made of constants alone (a number or a named
// constant with the sign TakeSign took, or an unsigned expression of
// constants) where an operand in it is wider than a word: its exact 32-bit
// value, and the scan position then stands after it. False, the position
// unchanged, for any other argument.
bool WideConstantArgument(const Argument& arg, char sign, int32_t& value);

// A leading '-' or '~' before an argument ('-', '~' or ' ' when none).
char TakeSign();
// Puts a sign TakeSign took back before an argument that is an expression:
// the sign belongs to the expression's first operand, which reads it.
void UnreadSign(char sign);

void DeclareWork(std::initializer_list<const char*> names);

// The argument into W; an expression is compiled into W.
void ArgumentToW(const Argument& arg);
// The argument into a word work variable as a 16-bit value.
void ArgumentToWord(const Argument& arg, const std::string& dest);

// The routine result into the destination by the core's rule: on the 14-
// and 16-bit cores from W (with `result` + "H" as the high byte of a word
// result), on the 12-bit core from `result` itself. `array_from_result`
// also loads W from `result` for a byte-array element on the 14/16-bit cores.
void StoreResult(int kind, const std::string& name, int bit, const std::string& result, bool word_result,
                 bool array_from_result = false);

// A value worked out here into the destination; a byte-array element takes
// it from W, as it takes a result.
void StoreConstantResult(int kind, const std::string& name, int bit, int32_t value);

// DIG of a constant value wider than the word the Dig routine takes (as
// WideConstantArgument gives it) by the digit argument, into the
// destination: a constant digit gives the digit here, one worked out at run
// time picks it among the value's digits.
void CompileDigOfWideConstant(int32_t value, const Argument& digit, int kind, const std::string& name, int bit);

// A byte left in W into the destination, the same on every core.
void StoreByteFromW(int kind, const std::string& name, int bit);

// The operator word (MIN, MAX, REV, DIG) between the two operands.
void SkipOperatorWord();

}  // namespace functions
