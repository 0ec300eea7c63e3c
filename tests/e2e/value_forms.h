#pragma once
// Every form a value can take, fed to a statement that takes one, and what
// the statement did with each, found by running it: the support of
// run_value_forms_test.cpp.
//
// A row is a statement with a slot for its value; the forms are one list,
// applied to every row. For a row and a core the runner writes one program
// of frames, a frame for each form: the row's statement with the form in its
// slot, between the labels FS<k> and FE<k>. The simulated chip runs it, and
// at each label the RAM, the EEPROM and the ports are kept, so each frame is
// read from what changed between its two labels (and from the pins, the
// UART and the LCD within that time). A frame the compiler refuses is read
// as its message and left out of the next build; a program that fails in
// another way (or is too large for its device's tables or library), or whose
// run stops early, is split until each frame is read on its own.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/e2e/program_run.h"

namespace value_forms {

using Lines = std::vector<std::string>;

// The magnitudes of the signed forms: chosen so that a statement that takes
// the value as it should gets `value` (a byte: -250 is 6; a word: -65530 is
// 6), and one that drops the sign gets something else; a word's negative
// number past a byte gives the value and 256 (-65274 is 262), which a
// statement that takes its low byte does not. A pin takes no sign, so there
// the magnitudes are the pin itself: a dropped sign gives a pin that
// builds.
enum class Scale { Byte, Word, Pin };

// What a form is, as far as a statement's reading of it goes.
enum class Shape {
  Number,        // a number written out: 6, 65542
  Name,          // a named constant of a positive value (SYMBOL, CON, DIM)
  SignedNumber,  // '-' or '~' before a number
  SignedName,    // '-' or '~' before a named constant
  NegativeName,  // a named constant whose value is negative
  Expression,    // a constant expression
  Worked,        // worked out at run time: a lone MIN, MAX, REV or DIG, a function
  ByteVariable,
  WordVariable,
  Element,       // a byte array element
};

// A form given a row's value.
struct FormValue {
  std::string text;      // what stands in the slot
  Lines declarations;    // the SYMBOL, CON and DIM lines it needs
  Shape shape = Shape::Number;
  // Constants: the exact value, negative where the sign makes it so, a
  // constant expression the word it makes; worked out or read: the word.
  long exact = 0;
  // The magnitude the value is written with (a name: of its value): where
  // a statement takes as many bytes as the number is written in.
  long written = 0;
};

struct Form {
  std::string name;
  std::function<FormValue(long value, long digit, Scale scale)> make;
};

// Every form, in the order of the frames.
const std::vector<Form>& Forms();

// The variables the forms read, declared and given their values (from the
// row's value and digit) at the start of every program.
Lines FormVariables();
Lines FormVariableValues(long value, long digit);

bool IsConstant(const FormValue& v);
bool IsSigned(const FormValue& v);
long LowByte(const FormValue& v);
long LowWord(const FormValue& v);

// What a frame's run left.
struct Snapshot {
  uint64_t cycle = 0;
  std::vector<uint8_t> ram;
  std::vector<uint8_t> eeprom;
  std::map<char, std::pair<uint8_t, uint8_t>> ports;  // latch, TRIS
  std::vector<long> extra;                            // the row's own probes
};

// One frame of a run: its start and end, and the run.
struct Window {
  const ProgramRun* run = nullptr;
  const std::map<std::string, long>* addresses = nullptr;
  Snapshot before, after;
  uint64_t first_cycle = 0;  // where the program's first frame starts
  // A variable at the frame's end (a word with its high byte); -1 when
  // unknown.
  long Byte(const std::string& name) const;
  long Word(const std::string& name) const;
  // The pin's changes within the frame, and the UART's bytes.
  std::vector<sim::PinChange> Changes(char port, int bit) const;
  std::vector<sim::PinChange> AllChanges() const;
  std::string UartText() const;
  // The pins whose level or direction changed: "B6:1o" (latch 1, an
  // output), "A2:0i", in port and bit order.
  std::string PortChanges() const;
  // The lengths of the high pulses on the pin within the frame.
  std::vector<long> HighPulses(char port, int bit) const;
  uint64_t Cycles() const { return after.cycle - before.cycle; }
};

// A statement with a slot for its value.
struct Row {
  std::string name;
  Scale scale = Scale::Byte;
  long value = 6;
  long digit = -1;  // what the lone DIG gives; -1: the value (at most 9)
  std::vector<std::string> cores;
  Lines declarations;  // the row's variables (after the forms')
  Lines setup;         // statements before the frames
  Lines prologue;      // before each frame, outside its window
  // Lines at the start of the program (DATA, EDATA), and the frame's own
  // lines; `tag` is unique to the frame, for its labels.
  std::function<Lines(const std::string& value, const std::string& tag)> head;
  std::function<Lines(const std::string& value, const std::string& tag)> frame;
  // The reading the BASIC says the frame gives, or "refused: message"; or
  // kAsNumber where the row's statement has no model of its own (a tone):
  // a form whose value is the row's value must then do what the number
  // does.
  std::function<std::string(const FormValue& v, const std::string& device)> expect;
  std::function<std::string(const Window& w)> observe;
  // Numbers of a reading may differ from the expected ones by this much.
  std::function<long(long expected)> tolerance;
  // Attaches test devices to the chip, and reads probes at each label.
  std::function<void(sim::Chip&)> devices;
  std::function<std::vector<long>(sim::Chip&)> probe;
  // Why a form is no case for the row ("" when it is one): a value that
  // would write over the program, say.
  std::function<std::string(const FormValue& v, const std::string& device)> not_a_case;
  bool one_per_program = false;  // each form in a program of its own
  uint64_t max_cycles = 20'000'000;
};

inline const char* const kAsNumber = "as the number";

// What each frame of the row gave on the device: its form's name and its
// reading ("refused: ...", "not reached", "build failed: ...").
struct FrameReading {
  std::string form;
  std::string expected, observed;
  std::string source;  // the program that read it
};
std::vector<FrameReading> ReadRow(KitTest& test, const Row& row, const std::string& device);

// Whether a reading is the expected one: the same words, numbers within the
// row's tolerance.
bool Agrees(const std::string& expected, const std::string& observed, const std::function<long(long)>& tolerance);

// Cases known to fail while their fault is being mended: rows, forms and
// devices, each a name, names joined by '|', or "*" for any. Every case an
// entry names must fail (so that a mend is seen), and every failing case
// must be named.
struct AwaitingMend {
  std::string row, form, device;
  std::string fault;
};
// Checks the readings of a row against the list: a failure for each case
// that fails and is not awaited, and for each awaited case that passes.
void CheckRow(const Row& row, const std::string& device, const std::vector<FrameReading>& readings,
              const std::vector<AwaitingMend>& awaiting);

}  // namespace value_forms
