#pragma once
// Writers and statements tested without a source file: a device and its
// registers set up directly in the tables, in pass 4, so that the writers'
// lines reach asmlist; and source lines compiled through the real line loop
// and dispatcher.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/driver.h"
#include "compiler/core/errors.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/emit.h"

namespace emit_fixture {

struct Reg {
  const char* name;
  uint32_t address;
  int type;
};

inline void Define(const std::string& name, uint32_t address, int type = OperandType::Byte) {
  VariableEntry& e = AppendVariableEntry();
  e.SourceName = name;
  e.AsmName = name;
  e.Address = address;
  e.Type = type;
  e.Class = VariableClass::User;
}

inline void DefineWord(const std::string& name, uint32_t address) {
  Define(name, address, OperandType::Word);
  Define(name + "H", address + 1);
}

inline void DefineLong(const std::string& name, uint32_t address) {
  Define(name, address, OperandType::Long);
  Define(name + "H", address + 1);
  Define(name + "HH", address + 2);
}

// 1QA01-like, with the TRIS and OPTION shadows in RAM.
inline void DefineCore12Registers() {
  DeviceInfo.PortCount = 1;
  PortPresent.GPIO = PortPresent.PORTB = 1;
  DeviceInfo.BankStart[0] = 7;
  DeviceInfo.BankEnd[0] = 31;
  for (Reg r : {Reg{"INDF", 0, 0}, {"STATUS", 3, 0}, {"FSR", 4, 0}, {"GPIO", 6, 0},
                {"PORTB", 6, 0}, {"AV", 8, 0}, {"BV", 16, 0}, {"LOWREG", 15, 0},
                {"TRISA", 24, 0}, {"TRISB", 26, 0}, {"TRISIO", 26, 0}, {"OPTION_REG", 27, 0},
                {"LOW31", 31, 0}, {"AT80", 80, 0}}) {
    Define(r.name, r.address, r.type);
  }
}

// 1QC03-like banks 32..127, 160..239, 272..367, 400..495.
inline void DefineCore14Registers() {
  DeviceInfo.PortCount = 3;
  PortPresent.PORTA = PortPresent.PORTB = PortPresent.PORTC = 1;
  const int start[] = {32, 160, 272, 400}, end[] = {127, 239, 367, 495};
  for (int k = 0; k < 4; ++k) {
    DeviceInfo.BankStart[k] = start[k];
    DeviceInfo.BankEnd[k] = end[k];
  }
  for (Reg r : {Reg{"INDF", 0, 0}, {"STATUS", 3, 0}, {"FSR", 4, 0}, {"PORTA", 5, 0},
                {"PORTB", 6, 0}, {"PCLATH", 10, 0}, {"INTCON", 11, 0}, {"OPTION_REG", 129, 0},
                {"TRISA", 133, 0}, {"TRISB", 134, 0}, {"VARX", 32, 0}, {"VARY", 40, 0},
                {"V100", 100, 0}, {"SHARED", 112, 0}, {"COUNT", 160, 0}, {"V170", 170, 0},
                {"BIG", 300, 0}, {"CMCON", 156, 0}, {"ADCON1", 159, 0},
                {"GEN", 180, 0}, {"GENH", 181, 0}, {"GEN2", 182, 0}, {"GEN2H", 183, 0}}) {
    Define(r.name, r.address, r.type);
  }
  DefineWord("W1", 48);
  DefineWord("W2", 162);
  DefineLong("LV1", 64);
}

// Access bank 0..127, banks of 256.
inline void DefineCore18Registers() {
  DeviceInfo.PortCount = 5;
  DeviceInfo.AccessBankEnd = 127;
  DeviceInfo.HasLfsr = 1;
  for (int k = 0; k < 6; ++k) {
    DeviceInfo.BankStart[k] = 256 * k;
    DeviceInfo.BankEnd[k] = 256 * k + 255;
  }
  for (Reg r : {Reg{"ACC", 16, 0}, {"A127", 127, 0}, {"R1", 256, 0}, {"R1B", 300, 0},
                {"R3", 512, 0}, {"A3967", 3967, 0}, {"PORTA", 3968, 0}, {"PORTB", 3969, 0},
                {"TRISB", 3987, 0}, {"STATUS", 4056, 0}, {"WREG", 4072, 0},
                {"INTCON2", 4081, 0}, {"INTCON", 4082, 0}, {"FSR0L", 4073, 0},
                {"GEN", 260, 0}, {"GENL", 261, 0}, {"GENH", 262, 0}}) {
    Define(r.name, r.address, r.type);
  }
  DefineWord("W1", 40);
  DefineLong("L18", 600);
  DefineLong("L28", 800);
}

// A fresh compilation in pass 4 on a core 12, 14 or 18 device.
inline void UseDevice(int core, int pages = 1) {
  ResetCompilation();
  CompilerFiles = CompilerFilesRecord{};
  PassNumber = 4;
  DeviceInfo.Core = core;
  DeviceInfo.PageCount = pages;
  WATCHDOG = 0;
  FULL_DEBUG = 0;
  BANK_SELECT_SWITCH = 0;
  DeviceInfo.AvailableRam = 1000;
  NextFreeAddress = core == 12 ? 20 : core == 14 ? 200 : 700;
  if (core == 12) {
    DefineCore12Registers();
  } else if (core == 14) {
    DefineCore14Registers();
  } else {
    DefineCore18Registers();
  }
}

// The lines a piece of code writes on a fresh device.
struct Case {
  const char* what;
  int core;
  int pages;
  int full_debug;
  std::function<void()> run;
  std::vector<std::string> lines;
};

inline void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    UseDevice(c.core, c.pages);
    FULL_DEBUG = static_cast<uint8_t>(c.full_debug);
    c.run();
    EXPECT_EQ(asmlist, c.lines) << c.what << " (core " << c.core << ")";
  }
}

// Compiles source lines through the real line loop and dispatcher in one
// pass (4 writes the lines, 3 reports the errors).
inline std::vector<std::string> CompileSource(const std::vector<std::string>& lines,
                                              int pass = 4) {
  workfile.clear();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    workfile.push_back("[][" + std::to_string(i) + "]" + lines[i]);
  }
  WorkLineCount = static_cast<int>(workfile.size());
  WorkLineIndex = 0;
  PassNumber = pass;
  asmlist.clear();
  CompileLines();
  return asmlist;
}

inline void DefineLabels(std::initializer_list<const char*> labels) {
  int i = 0;
  for (const char* l : labels) LabelTable[i++] = l;
}

// One statement table row: device, settings, source and the lines written.
struct StatementCase {
  const char* what;
  int core;
  int pages;
  std::function<void()> setup;
  std::vector<std::string> source;
  std::vector<std::string> lines;
};

inline void RunStatementCases(const std::vector<StatementCase>& cases) {
  for (const StatementCase& c : cases) {
    UseDevice(c.core, c.pages);
    FULL_DEBUG = 1;
    DefineLabels({"L1", "LOOP", "ISR", "FAR_LABEL"});
    if (c.setup) c.setup();
    EXPECT_EQ(CompileSource(c.source), c.lines) << c.what << " (core " << c.core << ")";
  }
}

// The error lines pass 3 reports for the source.
inline std::vector<std::string> ErrorsOf(const std::vector<std::string>& source) {
  ErrorMemo.clear();
  ErrorOnLine = 0;
  CompileSource(source, 3);
  return ErrorMemo;
}

// Compiles the source in pass 3 and expects exactly this one error line.
inline void ExpectError(const std::vector<std::string>& source, int kind,
                        const std::string& text = std::string()) {
  const std::vector<std::string> errors = ErrorsOf(source);
  EXPECT_EQ(errors, std::vector<std::string>{ErrorLineText(kind, text)})
      << source.front() << " (core " << DeviceInfo.Core << ")";
}

}  // namespace emit_fixture
