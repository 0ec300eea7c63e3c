#pragma once
// The output statements of the random programs: RSOUT, HRSOUT, SEROUT and
// PRINT with every item (quoted text, plain values, DEC, HEX, BIN with and
// without digit counts, IHEX and IBIN, '#' and '@', REP, STR) over operands
// of every kind, the text each must send, and that text as the simulated
// pins give it back. A program sends to one output, chosen when its first
// output statement is made; a handler's statements may send to another.
//
// The text a number item sends follows the item's load of its value:
// - a constant below 256, a byte, a bit and an element are bytes, a word
//   and a larger constant words; BIN takes bytes and bits as words; a sign
//   before a single operand applies at that width (DEC -B of a byte 5 is
//   251, BIN -B is 16 bits);
// - a function word is a byte when the item's digit count is below its full
//   width (HEX1-2, BIN1-8, DEC1-3), else a word, '#' always a word: READ
//   then takes one DATA entry or two (low byte first);
// - an expression is a word (signs inside it as in any expression);
// - DEC prints the decimal digits, DECn the lowest n of them with leading
//   zeros; HEX four hex digits, HEXn the lowest n; BIN the binary digits
//   without leading zeros, BINn the lowest n bits; IHEX and IBIN put '$' and
//   '%' before; '#' and '@' print the decimal digits;
// - a plain value sends its low byte; REP sends its character (low byte)
//   count times; STR the array's first elements;
// - on the 12-bit core DEC3 takes every value as a byte (and prints it
//   without padding), DEC and '#' as above; it has no other number items.
#include <functional>
#include <optional>
#include <string>

#include "tests/e2e/random_program.h"

namespace hunt {

enum OutputChannel { kRsout = 0, kHrsout = 1, kSerout = 2, kPrint = 3 };

// What the generator lends the output statements to make their operands.
struct OutputMakers {
  std::function<int(int)> pick;                    // 0 .. n - 1
  std::function<Expr(bool)> leaf;                  // one operand (a bit when allowed)
  std::function<std::optional<Expr>()> function;   // a function word, when one may stand here
  std::function<Expr(int)> expression;             // an expression of that many operators
  // A named constant as a number item's value (named_constant_output).
  std::function<Expr()> named_constant = {};
};

// The outputs the device has.
std::vector<int> Channels(const Program& p);

// A new output statement; the first one chooses the program's output.
Stmt MakeOutputStatement(Program& p, const Features& f, const OutputMakers& make);

// The output a statement sends to: its own (a handler's), else the program's.
int ChannelOf(const Program& p, const Stmt& s);

// The statement's BASIC line.
std::string OutputStatementText(const Program& p, const Stmt& s);

// False when the statement uses what the features leave out or what the
// device or statement has not.
bool ValidOutputStatement(const Program& p, const Stmt& s, const Features& f);

// What the model lends the output statements to read their operands.
struct OutputReader {
  std::function<long(const Expr&)> eval;       // a value as an expression gives it
  std::function<long(const Expr&)> read_word;  // READ into a word: two entries, low byte first
};

// The text the statement sends.
std::string OutputStatementModel(const Program& p, const Stmt& s, const OutputReader& read);

// The model's text kept among its values (one entry a character) and taken
// back out for the comparison with the run.
void PutOutputText(const std::string& text, std::map<std::string, long>& values);
std::string TakeOutputText(std::map<std::string, long>& values);

// The text the run sent on the program's output; "" when it has none.
std::string SentOutputText(const Program& p, const ProgramRun& run);
// The text the run sent on one output.
std::string SentText(const Program& p, int channel, const ProgramRun& run);
// A line (1 to 4) of the LCD as the run left it, `width` characters, blanks
// at the end trimmed.
std::string LcdLine(const ProgramRun& run, int line, int width);
// The LCD was set up again (a function-set command) after it had shown text.
bool LcdStartedAgain(const ProgramRun& run);

}  // namespace hunt
