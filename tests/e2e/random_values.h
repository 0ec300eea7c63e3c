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
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/random_program.h"
#include "tests/sim/bus_devices.h"

namespace hunt {

// The kinds of Stmt::Type::Takes (Stmt::takes).
enum TakesKind { kEwrite = 0, kCwrite = 1, kStr = 2, kPauseus = 3, kDelayus = 4, kPause = 5, kDelayms = 6, kSound = 7,
                 kTimedPauseus = 8, kTimedDelayus = 9,
                 // The statements of the value forms (below).
                 kPoke = 10, kPeek = 11, kButton = 12, kCursor = 13, kShiftout = 14, kShiftin = 15, kOwout = 16,
                 kServo = 17, kPulsout = 18 };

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

// The memories the statements write, as the model keeps them, and what
// they put on their pins.
struct ValueMemories {
  std::map<long, long> eeprom;  // byte address: byte (unwritten 255)
  std::map<long, long> code;    // 14-bit: word address: 14-bit word; 16-bit: byte address: byte
  // The high pulses on the timed pin, in cycles, in the order they came:
  // the timed delays' (within 3 %) and SERVO's and PULSOUT's (`exact`: to a
  // few cycles).
  std::vector<long> delays;
  std::vector<bool> exact;
  // The shift register's data at each clock pulse: 0 or 1 where SHIFTOUT
  // sent it, 2 where SHIFTIN clocked a bit in; the one-wire device's bytes
  // and resets; the LCD addresses CURSOR set.
  std::vector<int> shifted;
  std::vector<long> one_wire;
  long one_wire_resets = 0;
  std::vector<long> cursor;
};

// A timed delay (signed_delay_counts): its statement, drawn with `pick`
// (0 .. n - 1), whether a statement is one, and whether the device has the
// pin it is timed on.
Stmt MakeTimedDelay(const std::function<int(int)>& pick);
bool IsTimedDelay(const Stmt& s);
bool HasTimedDelayPin(const Program& p);
// What the model says of the pins among its values (as "#..." entries),
// and taken out of them again.
void PutPinChecks(const ValueMemories& memories, std::map<std::string, long>& values);
ValueMemories TakePinChecks(std::map<std::string, long>& values);

// The comment that tells the run what the one-wire device answers OREAD
// with (Program::one_wire_answer), and whether a program writes to the bus.
std::string OneWireAnswerComment(int answer);
bool HasOneWireWrites(const Program& p);

// The test devices the program's statements talk to, attached to the chip
// where its source has them: the shift register on PORTA.0 (data) and
// PORTA.2 (clock), the one-wire device on PORTA.3 (for OWOUT, or answering
// every read slot as the source's one-wire answer comment says).
struct ValueDevices {
  std::shared_ptr<sim::ShiftRegister> shift;
  sim::OneWireDevice* one_wire = nullptr;
};
std::shared_ptr<ValueDevices> AttachValueDevices(const std::vector<std::string>& source, RunOptions& options);

// "" when the run's pins carry what the model says (`checks`, taken from
// its values), else what differed; `what` the class ("timing", "output").
std::string PinChecksDiffer(const Program& p, const ProgramRun& run, const ValueMemories& checks,
                            const ValueDevices& devices, std::string& what);

// ---- values in every form ----------------------------------------------------------
// A value where a statement holds it may be a number, '-' or '~' before a
// number or a named constant, a named constant of a negative value, a lone
// MIN, MAX, REV or DIG use, a function, a variable or an element:
// - signed_for_starts: FOR's start, as a signed form of the start the
//   generator chose (the counter takes it as an assignment does);
// - signed_name_operands: POKE (a register named by a variable, or by its
//   address in a signed form of a variable placed with AT) of a value,
//   PEEK of such a register, BUTTON's delay and rate (a button on the pin
//   SOUND uses, pressed: the workspace counts as the library's table
//   says), and CURSOR's line and column (on the 14- and 16-bit cores where
//   the LCD is not the program's output: the LCD's addresses are checked);
// - shift_values: SHIFTOUT items of every form (8 bits, or the bits after
//   '\') and SHIFTIN items (its bits from a shift register that presents a
//   fixed pattern) on PORTA.0 and PORTA.2, decoded at each clock pulse; OWOUT
//   items (a byte each) with resets before and after, taken by a one-wire
//   device on PORTA.3 (in programs without handlers, whose passes would
//   stretch its time slots);
// - timed_pulses: SERVO widths and PULSOUT periods on the timed pin, each
//   pulse lasting its width to a few cycles (a handler may only lengthen it).

// What the generator lends these statements: its value makers, the forms'
// own draws (so that a program without them is the one it was), and a named
// constant of a value (a new SYMBOL, CON or DIM), by its index.
struct FormMakers {
  std::function<int(int)> pick;
  ValueMakers values;
  std::function<int(long value)> named;
};

// A constant that gives `value` where a word (`word`) or a byte is taken: a
// number, '-' or '~' before a number or a name, or a negative name.
Expr SignedForm(long value, bool word, const FormMakers& make);
bool IsSignedForm(const Expr& e);

// FOR's start (signed_for_starts).
bool ValidSignedForStart(const Program& p, const Expr& start, const Features& f);

// A statement of the value forms for the device, or nullopt.
std::optional<Stmt> MakeFormStatement(const Program& p, const Features& f, const FormMakers& make);
bool IsFormStatement(const Stmt& s);
bool ValidFormStatement(const Program& p, const Stmt& s, const Features& f);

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
// item or address calls a function or is an element; the switches of the
// value forms' statements and of a FOR whose start is a signed form.
std::set<std::string> ValueFormsOf(const Program& p);

// EREAD may stand in a value: memory_write_functions, on a device with an
// EEPROM.
bool ValidEread(const Program& p, const Features& f);

}  // namespace hunt
