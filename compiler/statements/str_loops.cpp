/*
 * Writes the assembly loops that move a byte array through a run-time routine, one element per
 * pass. Both loops clear a temporary index, mark the head with a unique label, emit the body and
 * leave counting and the jump back to CloseElementLoop. The test follows the body, so a count of 0
 * would run 256 passes before the byte index wraps to a match.
 */
#include "compiler/statements/str_loops.h"

#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"

using std::string;

// The 12-bit core has no subtract-literal: the count is subtracted from the
// index there.
void CloseElementLoop(const string& index, int count, const string& head) {
  EmitIncfF(index);
  if (DeviceInfo.Core == 12) {
    EmitMovlw(std::to_string(count));
    EmitSubwfW(index);
  } else {
    EmitMovfw(index);
    EmitSublw(std::to_string(count));
  }
  // The two subtractions run in opposite directions, so their carries differ; Z alone means index
  // = count in both.
  if (DeviceInfo.Core == 18) {
    EmitBnz(head);
  } else {
    EmitJumpOnBit(0, "STATUS", 2, head);
  }
}

namespace {

string NextStrLabel() { return "st@lab" + std::to_string(++UniqueLabelCounter); }

}  // namespace

void EmitStrInputLoop(const string& array, const string& routine, const string& source, int has_timeout,
                      const string& timeout_label, int has_parity, const string& parity_label, int count) {
  const string last_label = NextStrLabel();
  const string joined_label = NextStrLabel();
  DeclareSystemVariable("PP4");
  const string index = NewTempVariable(OperandType::Byte);
  EmitClrf(index);
  EmitUniqueLabel();
  const string head = UniqueLabelName;
  if (routine == "Businl" || routine == "HBusinl") {
    // The last element ends the transfer. Both calls are reached through
    // labels, so the choice holds whatever size a call has on the core.
    const string read = routine.substr(0, routine.size() - 1);
    // With count 4, indexes 0 to 2 leave Z clear and jump to last_label, which calls the plain
    // routine; index 3 falls through to the "2" routine.
    EmitMovlw(std::to_string(count - 1));
    EmitSubwfW(index);
    EmitJumpOnBit(0, "STATUS", 2, last_label);
    EmitCallLabel(read + "2");
    EmitGotoLabel(joined_label);
    EmitJumpTarget(last_label);
    EmitCallLabel(read);
    EmitJumpTarget(joined_label);
  } else {
    EmitSetc();
    EmitCallLabel(routine);
  }
  // Tested before the store, which could change the carry; a jump taken here leaves the element
  // unwritten.
  if (has_timeout) EmitJumpOnBit(0, "STATUS", 0, timeout_label);
  if (has_parity) EmitJumpOnBit(1, "PP4", 0, parity_label);
  StoreArrayByte(array, index, source);
  if (routine == "Businb") EmitCallLabel("bus@ack");
  if (routine == "HBusinb") EmitCallLabel("Hbus@ack");
  CloseElementLoop(index, count, head);
  ReleaseTempVariable();
}

void EmitStrOutputLoop(const string& array, const string& routine, const string& destination,
                       int destination_kind, int count) {
  const string index = NewTempVariable(OperandType::Byte);
  EmitClrf(index);
  EmitUniqueLabel();
  const string head = UniqueLabelName;
  LoadArrayByte(array, index);
  // Any other kind leaves the element in W for the routine.
  if (destination_kind == OperandType::Byte) StoreWToByte(destination);
  if (destination_kind == OperandType::Word) StoreWToWord(destination);
  EmitCallLabel(routine);
  CloseElementLoop(index, count, head);
  ReleaseTempVariable();
}
