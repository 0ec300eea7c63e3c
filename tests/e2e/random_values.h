#pragma once
// Statements of the random programs that take values and have no other part
// in the program's flow, made to carry a lone MIN, MAX, REV or DIG use (J
// MIN 2, 9 MIN 1234 DIG 2) as their values beside plain operands
// (word_operator_values):
// - EWRITE address, [items] and then EREAD of one of the bytes written: an
//   item worked out is a word, written high byte first; a byte variable or
//   a constant below 256 one byte; EREAD into a word reads the byte at the
//   address and the next, high byte first;
// - CWRITE address, [items] into program memory past the program (on the
//   16-bit core after CERASE of its block) and CREAD back: on the 14-bit core
//   one program word (14 bits) an item, on the 16-bit core an item worked out
//   two bytes, high byte first, a byte one; CREAD gives the program word
//   there, on the 16-bit core the byte;
// - with memory_write_functions their items may call functions (READ,
//   CREAD, EREAD, SIN, COS, the LOOKUP family, DIG, ABS, SQR ...) and be
//   byte array elements (one byte; their index worked out, by EREAD too),
//   and their addresses DIG of constants: each item is worked out after the
//   ones before it are written (an EREAD there reads what they wrote);
// - STR array = items: each item's low byte into the next element;
// - PAUSEUS, DELAYUS, PAUSE, DELAYMS and SOUND (on a pin no output uses):
//   the program goes on after them; their counts stay small.
// Addresses, counts and durations are uses whose values stay in range
// (a MIN with a constant, a DIG, a MAX of a byte under a larger constant).
// Apart from them (signed_delay_counts), a PAUSEUS or DELAYUS of a negative
// constant, written or named, between HIGH and LOW of a pin no other
// statement uses: the pulse must last the word the constant makes in
// microseconds (at 4 MHz a cycle each), within 3 %.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/random_program.h"

namespace hunt {

// The kinds of Stmt::Type::Takes (Stmt::takes).
enum TakesKind { kEwrite = 0, kCwrite = 1, kStr = 2, kPauseus = 3, kDelayus = 4, kPause = 5, kDelayms = 6, kSound = 7,
                 kTimedPauseus = 8, kTimedDelayus = 9 };

// What the generator lends these statements to make their operands.
struct ValueMakers {
  std::function<int(int)> pick;         // 0 .. n - 1
  std::function<Expr()> lone;           // a lone MIN, MAX, REV or DIG use
  std::function<Expr()> plain_lone;     // the same of variables and numbers alone
  std::function<Expr()> byte_var;       // a byte variable
  std::function<Expr()> constant_form;  // c MIN DIG ..., n (a constant bound c, given as kids[0].value)
  std::function<std::optional<Dest>(bool word)> scalar;  // a byte or word variable as a destination
  std::function<int()> array;           // a byte array, -1 when there is none
  // memory_write_functions: a function word of the program's kinds, and an
  // element of a byte array (nullopt where there is none).
  std::function<std::optional<Expr>()> function;
  std::function<std::optional<Expr>()> element;
};

// A new statement for the device, or nullopt when the device has none that
// the features allow.
std::optional<Stmt> MakeValueStatement(const Program& p, const Features& f, const ValueMakers& make);

// The statement's BASIC lines, one after another ('\n' between them).
std::string ValueStatementText(const Program& p, const Stmt& s);

// False when the device has not the statement or its values leave their
// range (each value is checked as an expression by the caller).
bool ValidValueStatement(const Program& p, const Stmt& s, const Features& f);

// The memories the statements write, as the model keeps them.
struct ValueMemories {
  std::map<long, long> eeprom;  // byte address: byte (unwritten 255)
  std::map<long, long> code;    // 14-bit: word address: 14-bit word; 16-bit: byte address: byte
  std::vector<long> delays;     // the timed delays' microseconds, in the order they ran
};

// A timed delay (signed_delay_counts): its statement, drawn with `pick`
// (0 .. n - 1), whether a statement is one, and whether the device has the
// pin it is timed on.
Stmt MakeTimedDelay(const std::function<int(int)>& pick);
bool IsTimedDelay(const Stmt& s);
bool HasTimedDelayPin(const Program& p);
// The model's delays among its values (as "#DELAY..." entries), and taken
// out of them again.
void PutTimedDelays(const std::vector<long>& delays, std::map<std::string, long>& values);
std::vector<long> TakeTimedDelays(std::map<std::string, long>& values);
// "" when the run's pulses on the pin last the delays, else what differed.
std::string TimedDelaysDiffer(const Program& p, const ProgramRun& run, const std::vector<long>& delays);

// What the model lends these statements.
struct ValueModelAccess {
  std::function<long(const Expr&)> eval;
  std::function<void(const Dest&, long)> store;
  std::function<VarKind(const Dest&)> kind;
  std::function<void()> give_up;  // the program is no valid test
};

void ValueStatementModel(const Program& p, const Stmt& s, ValueMemories& memories, const ValueModelAccess& access);

// "word_operator_values" when the program holds a lone MIN, MAX, REV or DIG
// use as the value of a statement: of the statements above, of BRANCH,
// BRANCHL, FOR's start, RESTORE or READ; "signed_delay_counts" when it
// holds a timed delay; "memory_write_functions" when an EWRITE or CWRITE
// item or address calls a function or is an element.
std::set<std::string> ValueFormsOf(const Program& p);

// EREAD may stand in a value: memory_write_functions, on a device with an
// EEPROM.
bool ValidEread(const Program& p, const Features& f);

}  // namespace hunt
