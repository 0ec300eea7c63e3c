#include "compiler/emit/jumps_calls.h"

#include <cstdint>
#include <string>

#include "compiler/core/code_placement.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/instruction_writers.h"

namespace {
bool NeedsPageMacros() { return DeviceInfo.Core == 18 || DeviceInfo.PageCount > 1; }
}  // namespace

// Every jump leaves in bank 0: the label it reaches has only the bank reset
// that code falling through to it needs. F@G resets the bank itself.
void EmitGotoLabel(const std::string& label) {
  if (NeedsPageMacros()) {
    EmitLine("\tF@G " + label);
    return;
  }
  EmitResetBank();
  if (WATCHDOG != 0) {
    LibraryRequestFlags.sgoto = 1;
    EmitLine("\tSgoto " + label);
  } else {
    EmitLine("\tGoto " + label);
  }
}

void EmitCallLabel(const std::string& label) {
  if (NeedsPageMacros()) {
    EmitLine("\tF@C " + label);
    return;
  }
  EmitResetBank();
  EmitLine("\tCall " + label);
}

void EmitFarGoto(const std::string& label) { EmitLine("\tF@Goto " + label); }

void EmitJumpOnBit(int state, const std::string& reg, int bit, const std::string& label) {
  // The 16-bit core always takes the macro: its jumps need the far form.
  if (DeviceInfo.Core != 18 && IsUnbankedRegister(reg) && DeviceInfo.PageCount <= 1) {
    // The reset changes no flag, so it goes before the skip.
    EmitResetBank();
    if (state == 0) {
      EmitBtfss(reg, bit);
    } else {
      EmitBtfsc(reg, bit);
    }
    EmitLine("\tGoto " + label);
    return;
  }
  EmitLine("\tT@G " + std::to_string(state) + "," + RegisterOperandText(reg) + "," +
           std::to_string(bit) + "," + label);
}

void EmitComputedJump(const std::string& count) {
  EmitTableProbe(1);
  LibraryRequestFlags.s_o = 1;
  EmitLine("\ts@o " + count);
}

void EmitPageAlign() {
  EmitLine("\tIf (($ & 256) != 0)");
  EmitLine("\tOrg (($ + 511) & 65024)");
  EmitLine("\tEndif");
}

void EmitBankTrack(const std::string& reg) {
  const uint32_t bank = (GetVariableAddress(reg) & 96u) / 32u;
  EmitLine("P@B = " + std::to_string(bank));
}

void CompileJump() {
  SkipSpaces();
  const int start = ScanPosition;
  GetPassThroughOperands(1);
  // The target as the upper-case line holds it.
  const std::string target = LineText.substr(static_cast<std::size_t>(start), Token.size());
  if (target.empty()) {
    ReportError(ErrorKind::Syntax);
    return;
  }
  EmitLine("\tGoto " + target);
}
