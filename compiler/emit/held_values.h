#pragma once
// What a statement holds while it works out another value. Many statements
// load something into a work byte or register (a pin, a mode, a count, an
// address, a first value) and then work out a further operand, or store a
// received byte through an index worked out, before they use it; a routine
// that code calls (the comparison under MIN and MAX, a multiply or
// division, a table read, a function's pin routine ...) may use the same
// byte. Each thing held is a group of bytes. Code that may write a byte of a
// group (by the work bytes it declares and the registers it notes) is
// compiled with that group kept in temporaries and put back after it; code
// that may write none is compiled as it always was.
#include <functional>
#include <string>
#include <vector>

struct Held {
  // One group for each thing held, its bytes by name.
  std::vector<std::vector<std::string>> groups;

  // Adds a thing held; an empty group adds nothing.
  Held& Add(const std::vector<std::string>& bytes);
  // Everything `other` holds too.
  Held& Add(const Held& other);
  bool empty() const { return groups.empty(); }
};

// The work bytes and registers that the code `compile` writes at the scan
// position, and the routines it calls, may write: it is compiled once to
// see, and the text, temporaries, labels, scan position, word read and
// operand resolved that took are given back.
std::vector<std::string> WorkBytesOf(const std::function<void()>& compile);

// The groups of `held` the code `compile` may write a byte of (none when
// nothing is held; then nothing is compiled to see).
Held GroupsWritten(const Held& held, const std::function<void()>& compile);

// Compiles `compile` with each group of `held` that it may write kept in a
// temporary meanwhile and put back after it. Putting them back goes through
// W, so `compile` must leave its result elsewhere.
void CompileHolding(const Held& held, const std::function<void()>& compile);

// The expression at the scan position into the destination, as
// CompileExpression compiles it; when it may write a byte of a held group,
// it is worked out into a temporary with those groups kept meanwhile, and
// the destination (W too) takes it after they are back.
void CompileExpressionHolding(int kind, const std::string& name, const Held& held);

// Whether the expression at the scan position, compiled into the
// destination, may write a byte of a held group. Writes nothing and leaves
// the scan position where it was.
bool ExpressionWritesHeld(int kind, const std::string& name, const Held& held);

// The same for a statement whose earlier operands (or an address it has
// loaded) wait in the work bytes or registers `kept`, one thing held.
void CompileExpressionKeeping(int kind, const std::string& name, const std::vector<std::string>& kept);
bool ValueChanges(int kind, const std::string& name, const std::vector<std::string>& kept);
