#pragma once
// The steps the one-wire statements (OWIN, OWOUT) share with the OREAD
// function. The statements themselves are declared in statement_handlers.h.
#include <cstdint>
#include <string>

#include "compiler/core/compiler_state.h"

// GEN, GENL (16-bit core), GENH, PP0, PP0H, PP1, PP1H and GPR.
void DeclareOneWireWork();
// The mode constant (0 to 7) into GPR, through W so that the reset before
// the data finds it there too; -1 after an error. `statement` names the
// messages ("OREAD" or "OWRITE").
int LoadOneWireMode(const std::string& statement);
// A reset: its request, the call and, with a no-device label, the presence
// test and the jump to the label when no device answered.
void OneWireReset(uint8_t LibraryRequestFlagSet::*flag, const std::string& routine, const std::string& label);
