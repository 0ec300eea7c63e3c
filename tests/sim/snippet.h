#pragma once
// A few assembler lines for one device, assembled by the real VORNEWIN into
// a chip ready to run them.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/sim/chip.h"

namespace simtest {

struct Snippet {
  std::string error;                         // the assembler's complaint, "" when it assembled
  std::unique_ptr<sim::Chip> chip;           // loaded with the HEX image
  std::map<std::string, uint32_t> labels;    // upper-case names
  uint32_t Label(const std::string& name) const;
};

// `code` is assembler text (lines separated by '\n') after "LIST P=device".
Snippet Assemble(const std::string& device, const std::string& code);

}  // namespace simtest

namespace simtest {

// A named piece of state: "W", a STATUS flag ("C", "DC", "Z", "OV", "N",
// "PD", "TO"), "depth" (the hardware stack), "OPTION", a register name of the
// model ("PCLATH", "BSR", "TABLAT" ...), "TRIS" and a port letter (12-bit
// core), a data address written as a number ("0x20"), an EEPROM cell
// ("eeprom:5"), an A/D channel's input ("adc:1", set only) or a pin
// ("pin:B7": the input level when set, the pin's level when read).
struct Value {
  std::string what;
  int value;
};

// One instruction case: the code (a "start" label is put first and a "stop"
// label last unless the code places them), the state set before, the state
// expected when the program counter reaches "stop", and the cycles taken
// (-1: not checked).
struct Row {
  std::string name;
  std::string code;
  std::vector<Value> before;
  std::vector<Value> after;
  int cycles = -1;
};

// Assembles the row for the device, runs it from "start" to "stop" and
// compares; the failure message names the row and every difference.
::testing::AssertionResult RunRow(const std::string& device, const Row& row);

}  // namespace simtest
