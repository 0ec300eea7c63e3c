#pragma once
// The expression compiler and the operand counter. An integer expression is
// parsed by recursive descent with one character of lookahead (Look, shared
// with the constant evaluator); every binary operator becomes one request in
// BinaryOperation for CompileBinaryOperation. Intermediate results live in the
// work variables PP7, PP8 ... (a word each, with the "H" byte).
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"

// One operand as the parser describes it: a name (or a constant's decimal
// text), its OperandType and, for a bit, its bit number.
struct ExpressionOperand {
  std::string Name;
  int Kind = 0;
  int Bit = 0;
};

// ---- expression state --------------------------------------------------------
extern int OperandCount;       // CountOperands' result for the expression
extern int OperationNumber;    // next binary operation, from 1 (shared with the counter)
extern int OperandStackTop;    // next free slot, also the next temporary's number
extern std::string ExpressionDestinationName;
extern ExpressionOperand FactorResult;
// Pending left operands, indexed by OperandStackTop (slots from 7 are used);
// grows as deep as an expression nests.
extern std::vector<ExpressionOperand> OperandStack;

// ---- operand counter state ---------------------------------------------------
extern uint8_t AllConstantsFlag;  // every operand of the last count was a constant
extern uint8_t FunctionSeen;      // a function word or named operator appeared
extern int ExpressionEnd;         // position of the character that ended the count
extern std::vector<int> CountedOperandKinds;

// ---- interfaces ----------------------------------------------------------------
// The number of operands of the expression at ScanPosition; writes nothing,
// reports no undefined names and leaves ScanPosition where it was.
int CountOperands();
// Counts a nested expression starting with the character in Look; leaves the
// scan position after it and the enclosing count as it was.
int CountSubExpression();
// MIN, MAX, REV or DIG when one of them stands right after the last count's
// expression (after a parenthesised group, which the count does not join
// to it), else "". The group is then that operator's first operand.
std::string NamedOperatorAfterCount();
// The value at ScanPosition is to be compiled as an expression: it holds
// more than one operand, or a lone MIN, MAX, REV or DIG use (J MIN 2), which
// the count takes as one operand but no operand reader can load. Counts it
// as CountOperands does, with the same state left behind.
bool ValueIsExpression();
// The value at ScanPosition is one MIN, MAX, REV or DIG use alone: one
// operand to a statement that takes no expression, compiled as one.
bool LoneWordOperatorUse();
// Compiles the expression at ScanPosition into the destination: kind 0 BYTE,
// 1 WORD, 8 BIT (bit = its number), 12 W, 20 a byte-array element, 21 a word
// array. Leaves ScanPosition on the character that ended the expression.
void CompileExpression(int kind, const std::string& name, int bit);
// The same, keeping what a statement holds meanwhile: held_values.h.

// Nested compiles (function arguments, named-operator operands, array
// indexes) keep the enclosing expression's whole state across the call.
void SaveExpressionState();
void RestoreExpressionState();

// The two-letter kind code of an OperandType ("BT", "WD", "BI", "NM", "WR");
// a LONG is refused with an error and gives "".
std::string OperandKindText(int type);

// Moves a single operand into a destination of the expression kinds.
void StoreOperand(const ExpressionOperand& source, int dest_kind, const std::string& dest,
                  int dest_bit);

// Puts the counter and the expression compiler back to program start.
void ResetExpressionState();

// ---- function words, labels and named operators (function_words.cpp) ---------
struct FunctionWordRow {
  const char* word;
  int result_type;    // OperandType::Byte or OperandType::Word
  int argument_count; // arguments the counter steps over
  // None at all when no argument follows the word (READ without an index,
  // the raw BUSIN read).
  bool arguments_optional = false;
  // LOOKUP, LOOKUPL, LOOKDOWN, LOOKDOWNL: an index or search value, a
  // comma, LOOKDOWNL's relation, then the bracketed table.
  bool table = false;
};
// An argument follows a function word whose arguments are optional: the
// text at `position` (blanks skipped) begins a number, '(' or a name that is
// no word of the statement around it (THEN, TO, AND ...), or, with
// `signed_constants`, a '-' or '~' written against a constant.
bool FunctionArgumentAt(int position, bool signed_constants = true);
// The row of a function word usable in expressions; nullptr for other words.
const FunctionWordRow* FindFunctionWord(const std::string& word);
// The function word `word`, whose text ends at `after`, takes the rest of
// the value: its arguments do, or it is no word of expressions. Not so a
// function that may go without arguments followed by an operator (READ + 1,
// RANDOM & 15, INKEY * 2): that is an operand of an expression.
bool FunctionTakesTheRest(const std::string& word, int after);
// The function word at the scan position is the whole value of an
// assignment, compiled straight into its destination; not so in parentheses
// ((READ) * 2) or as above.
bool FunctionIsTheWholeValue(const std::string& word);
// The factor's operand kinds of this family: each leaves FactorResult.
void CompileFunctionFactor(const FunctionWordRow& row, char sign);
void CompileLabelFactor(const std::string& label);
// The work byte of the comparison under MIN and MAX besides the operands':
// GPR on the 14- and 16-bit cores. The 12-bit comparison works in PP4,
// which that core always has; GPR keeps the place it has always had in that
// core's layout there, unwritten.
void DeclareComparisonWork();
// After a resolved operand: compiles MIN, MAX, REV or DIG when one follows
// (true), or loads a byte-array element or describes the operand (false).
bool CompileNamedOperator(char sign);
// The second operand of REV or DIG, an expression, into W while the first
// waits in PP0:PP0H: the expression may call routines that use PP0, so the
// first operand is kept in a temporary meanwhile (and the result in PP1).
void CompileExpressionToWKeepingPP0();
// The named operator that starts at Look ("MIN", "MAX", "REV", "DIG"), or "".
std::string PeekNamedOperator();
// Applies a factor sign to the operand in FactorResult through a temporary.
void ApplyFactorSign(char sign);

// ---- generators of the built-in functions and statements called from here ----
// Each leaves the function's value in the destination it is given. Until
// their subsystem provides them, weak fallbacks refuse the function word.
// CompileBuiltinFunction compiles the function word at the scan position
// when it is the whole value (FunctionIsTheWholeValue); false, with nothing
// read, when it is not or is no function.
bool CompileBuiltinFunction(const std::string& word, int dest_kind, const std::string& dest_name,
                            int dest_bit);
void CompileSinFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileCosFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileAbsFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileDcdFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileNcdFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileSqrFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileShiftinFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileBusinFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileHbusinFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileOreadFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileCreadFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileEreadFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileDigFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileInkeyFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileHrsinFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileRsinFunction12(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileRsinFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileReadFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompilePixelFunction(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileLcdreadFunction(int dest_kind, const std::string& dest_name, int dest_bit);
// The assignment's own MIN, MAX, REV and DIG handling (value read again from
// its start, sign included).
void CompileMinOperator(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileMaxOperator(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileRevOperator(int dest_kind, const std::string& dest_name, int dest_bit);
void CompileDigOperator(int dest_kind, const std::string& dest_name, int dest_bit);
// One of the four by its word ("MIN", "MAX", "REV", "DIG").
void CompileOperatorWord(const std::string& word, int dest_kind, const std::string& dest_name, int dest_bit);
