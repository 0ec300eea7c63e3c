#pragma once
// The receive steps the RSIN and HRSIN statements share with their function
// forms. The statements are declared in statement_handlers.h.
#include <string>

// One RSIN receive: "Rsin", or with a time-out label "Rsin2" and the jump
// to the label when the time ran out. The 12-bit time-out routine counts the
// RSIN_TIMEOUT setting from PP3:PP3H, loaded here first. The statement
// writes the labels capitalised ("Rsin"), the function in lower case.
void EmitRsinReceive(const std::string& timeout_label, bool capitalised);
// The RSIN time-out option's registers: GEN and GENH, PP3 and PP3H on the
// 12-bit core.
void DeclareRsinTimeout();

// The labels and time-out of HRSIN's braces.
struct HrsinOptions {
  std::string timeout_label;  // "" without a time-out
  std::string parity_label;   // "" without a parity test
};
// Reads the braced options after the '{': a parity label alone, or a
// time-out value (into GEN:GENH), its label and an optional parity label;
// then the '}'. False after an error.
bool ReadHrsinOptions(HrsinOptions& options);
// One HRSIN receive with the jumps its options ask for.
void EmitHrsinReceive(const HrsinOptions& options);
