/*
 * Compiles a piece of code while protecting bytes that already hold something. A trial compile,
 * whose effects on the saved compiler state are undone, collects the work bytes the code declares
 * by pointing DeclarationsNoted at a local list. The groups sharing a byte with that list are then
 * copied to temporaries, the code is compiled for real, and the copies are moved back. If no group
 * is touched, the code is compiled directly with no copies.
 */
#include "compiler/emit/held_values.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"

Held& Held::Add(const std::vector<std::string>& bytes) {
  if (!bytes.empty()) groups.push_back(bytes);
  return *this;
}

Held& Held::Add(const Held& other) {
  groups.insert(groups.end(), other.groups.begin(), other.groups.end());
  return *this;
}

std::vector<std::string> WorkBytesOf(const std::function<void()>& compile) {
  const int position = ScanPosition, temps = TempCounter;
  // The caller may go on with the word it read and the operand it resolved.
  const std::string token = Token;
  const CurrentOperandRecord operand = CurrentOperand;
  const std::size_t lines = asmlist.size();
  int* const counters[] = {&UniqueLabelCounter, &TableLabelCounter, &CompareLabelCounter, &NextLabelCounter,
                           &DataLabelCounter};
  int values[std::size(counters)];
  for (std::size_t i = 0; i < std::size(counters); ++i) values[i] = *counters[i];
  std::vector<std::string> declared;
  std::vector<std::string>* const outer = DeclarationsNoted;
  // Trials can nest: an inner one collects into its own list and then passes its bytes on to the
  // outer list, so the outer trial also learns of them.
  DeclarationsNoted = &declared;
  compile();
  DeclarationsNoted = outer;
  if (outer != nullptr) outer->insert(outer->end(), declared.begin(), declared.end());
  for (std::size_t i = 0; i < std::size(counters); ++i) *counters[i] = values[i];
  // Shrinking to the old length undoes the trial only because compiling appends lines; a line
  // removed or changed below that length would not come back.
  asmlist.resize(lines);
  TempCounter = temps;
  ScanPosition = position;
  Token = token;
  CurrentOperand = operand;
  return declared;
}

Held GroupsWritten(const Held& held, const std::function<void()>& compile) {
  Held written;
  if (held.empty()) return written;
  const std::vector<std::string> bytes = WorkBytesOf(compile);
  for (const std::vector<std::string>& group : held.groups) {
    // One touched byte is enough to keep the whole group: with {A, B} held and only B declared,
    // both are copied.
    const bool touched = std::any_of(group.begin(), group.end(), [&bytes](const std::string& byte) {
      return std::find(bytes.begin(), bytes.end(), byte) != bytes.end();
    });
    if (touched) written.Add(group);
  }
  return written;
}

namespace {

// Each byte of the groups and the temporary that keeps it.
using Copies = std::vector<std::pair<std::string, std::string>>;

Copies KeepAside(const Held& groups) {
  Copies copies;
  for (const std::vector<std::string>& group : groups.groups) {
    for (const std::string& byte : group) {
      // A byte listed in two groups gets two temporaries. Both are filled before the code runs, so
      // they hold the same value and the order of putting back does not matter.
      copies.emplace_back(byte, NewTempVariable(OperandType::Byte));
      MoveByteToByte(byte, copies.back().second);
    }
  }
  return copies;
}

void PutBack(const Copies& copies) {
  for (const auto& [byte, copy] : copies) MoveByteToByte(copy, byte);
}

}  // namespace

void CompileHolding(const Held& held, const std::function<void()>& compile) {
  const Held written = GroupsWritten(held, compile);
  if (written.empty()) return compile();
  // Taken before KeepAside and restored after PutBack, so the code compiled in between cannot be
  // given the temporaries that hold the copies.
  const int temps = TempCounter;
  const Copies copies = KeepAside(written);
  compile();
  PutBack(copies);
  TempCounter = temps;
}

void CompileExpressionHolding(int kind, const std::string& name, const Held& held) {
  const Held written = GroupsWritten(held, [&] { CompileExpression(kind, name, 0); });
  if (written.empty()) return CompileExpression(kind, name, 0);
  const int temps = TempCounter;
  const Copies copies = KeepAside(written);
  const bool word = kind == OperandType::Word;
  const std::string value = NewTempVariable(word ? OperandType::Word : OperandType::Byte);
  CompileExpression(word ? OperandType::Word : OperandType::Byte, value, 0);
  // The destination is written only after this, so a destination that is itself a held byte ends
  // with the new value and not the old copy.
  PutBack(copies);
  if (word) {
    MoveWordToWord(value, name);
  } else if (kind == OperandType::Wreg) {
    LoadByteToW(value);
  } else {
    MoveByteToByte(value, name);
  }
  TempCounter = temps;
}

bool ExpressionWritesHeld(int kind, const std::string& name, const Held& held) {
  return !GroupsWritten(held, [&] { CompileExpression(kind, name, 0); }).empty();
}

// The statements that hold one thing.

void CompileExpressionKeeping(int kind, const std::string& name, const std::vector<std::string>& kept) {
  CompileExpressionHolding(kind, name, Held{}.Add(kept));
}

bool ValueChanges(int kind, const std::string& name, const std::vector<std::string>& kept) {
  return ExpressionWritesHeld(kind, name, Held{}.Add(kept));
}
