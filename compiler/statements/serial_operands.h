#pragma once
// Operand readers shared by the serial, shift-register, I2C, one-wire and
// tone statements: pins handed to the run-time routines, word and byte
// values, STR items, bracketed item lists, the stores of a received byte and
// the WAIT("text") sequence of the serial input statements.
#include <functional>
#include <string>
#include <vector>

#include "compiler/emit/held_values.h"

namespace serial {

// Where a pin goes: the first pin into GEN/GENH (GENL on the 16-bit core)
// through p@gen, the second into GEN2/GEN2H (PP2/PP2H on the 12-bit core)
// through p@gen2. A port bit is loaded at compile time, a pin number (a
// constant 0 to 15, a byte or word variable, or W) converted at run time.
enum class PinSlot { First, Second };
bool LoadPin(PinSlot slot);
// The bytes a loaded pin waits in for the routine.
std::vector<std::string> PinBytes(PinSlot slot);

// One operand word (empty: a syntax error, false).
bool ReadWord(std::string& word);
// A label (a word, looked up with a report).
bool ReadLabel(std::string& label);
// A numeric constant; another operand is reported with the message.
bool ReadConstant(int& value, const std::string& not_constant_message);

// A value begins here: not the end of the statement, a ',' or a ']' (the
// expression counter would report those as a missing number). Reports a
// syntax error when none does.
bool ValueFollows();

// A kind the statement has no form for (a LONG, a label, W unless allowed,
// a word array): reported in the statement's name; true when refused.
bool RefuseKind(int kind, const std::string& statement, bool w_allowed);

// How a byte-array element whose index is worked out is read beside what a
// statement holds: as an element, unless loading it may write a held byte
// (then as an expression, with that kept); or always as an expression,
// where the statement has always read it so.
enum class ComputedElement { Element, Expression };

// A value as a 16-bit word into a word work variable: an expression, a
// constant, a byte, word or bit variable, or a byte-array element. `held`
// is what the statement's earlier operands wait in: a value worked out by a
// routine that may write them keeps them meanwhile.
bool LoadWordValue(const std::string& dest, const std::string& statement, const Held& held = {},
                   ComputedElement computed = ComputedElement::Element);
// A value's low byte into W (an expression is compiled into W); `held` as
// for LoadWordValue.
bool LoadByteValueToW(const std::string& statement, const Held& held = {},
                      ComputedElement computed = ComputedElement::Element);
// A value's low byte into a byte work variable; `held` as for
// LoadWordValue.
bool LoadByteValue(const std::string& dest, const std::string& statement, const Held& held = {});

// The STR item after its word: a byte array and an optional "\" length, a
// constant from 1 to the array's element count (the whole array without it).
struct StrItem {
  std::string array;
  int length = 0;
  int elements = 0;              // of the array
  bool length_given = false;     // after "\"
};
bool ReadStrItem(StrItem& item, const std::string& not_byte_array_message);
// The next word is exactly STR (letters only, as PeekWord reads it).
bool StrItemFollows();

// The character after an item of a bracketed list: ',' goes on, ']' ends;
// anything else is reported (a missing comma, or a missing ']' at the end
// of the line).
enum class ListStep { Next, End, Failed };
ListStep NextListItem();

// The character `c` must follow (blanks skipped); it is consumed. Else the
// error kind is reported and false returned.
bool Expect(char c, int error_kind);

// Where a received byte is: W (the 14- and 16-bit routines) or a work
// register (PP1 on the 12-bit core; RCREG of HRSIN for array elements).
struct ReceivedByte {
  bool in_w;
  std::string reg;  // the register holding it (also when in W)
};
// Reads the item just after the receive call and stores the byte into it:
// a byte, word (high byte cleared), bit (bit 0), a constant taken as a
// register address, a byte-array element (its index read after the name),
// or W. An element's index is worked out with `held` (what the statement
// still needs for its next transfers) kept meanwhile. False after an error.
bool StoreReceivedItem(const ReceivedByte& byte, const std::string& statement, const Held& held = {});
// The list item that begins at the scan position is followed by another
// (its end, found by the operand counter, is followed by a ',').
bool ItemFollows();
// Stores a received byte into an operand already resolved (kind, name, bit).
void StoreReceivedInto(const ReceivedByte& byte, int kind, const std::string& name, int bit);

// WAIT("text") at the scan position (the word WAIT next): a loop label, then
// for each character one `receive` and a compare that restarts the loop on
// a mismatch; the byte is compared in W, or in `compare_register` on the
// 12-bit core. An empty text writes the label only.
bool CompileWait(const std::function<void()>& receive, const std::string& compare_register);

// The text of a character between the quotes of a Movlw or Sublw line.
std::string QuotedCharacter(char c);

// The carry clear sends the program to the label (a time-out).
void JumpOnCarryClear(const std::string& label);

}  // namespace serial
