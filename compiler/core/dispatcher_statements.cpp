// Statements the dispatcher compiles without a generator of their own.
#include "compiler/core/dispatcher_statements.h"

#include <string>
#include <string_view>

#include "compiler/core/compiler_state.h"
#include "compiler/core/dispatcher.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/bit_transfers.h"
#include "compiler/emit/instruction_writers.h"
#include "compiler/emit/jumps_calls.h"
#include "compiler/emit/transfers.h"

bool IsOnWord(const std::string& w) { return w == "ON" || w == "TRUE" || w == "1"; }
bool IsOffWord(const std::string& w) { return w == "OFF" || w == "FALSE" || w == "0"; }

namespace {

void SkipEquals() {
  if (SkipSpaces() == '=') ++ScanPosition;
}

// Reads the setting word of a device switch; false (after a syntax error)
// when there is none.
bool ReadSetting(std::string& word) {
  SkipEquals();
  EchoSourceLine();
  GetToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  word = Token;
  return true;
}

const char* const kNoPullups = "No internal pullup resistors on this device. Command will be ignored";
const char* const kNoAnalogue = "No analogue ports on this device. ALL_DIGITAL Command ignored";

// Pull-ups on: the control bit cleared; off: set. False after the warning.
bool WritePullupBit(bool enable) {
  if (DeviceInfo.Core == 12) {
    if (DeviceInfo.PortCount != 1) {
      ReportWarning(1, kNoPullups);
      return false;
    }
    StoreConstToBit(enable ? "0" : "1", "OPTION_REG", 6);
    return true;
  }
  const char* reg = DeviceInfo.Core == 18 ? "INTCON2" : "OPTION_REG";
  if (enable) {
    EmitBcfBanked(reg, 7);
  } else {
    EmitBsfBanked(reg, 7);
  }
  return true;
}

struct BusPrimitive {
  const char* word;
  const char* flags[2];  // request flags by #ENABLE word
  bool mssp;             // tests the device's MSSP module first
  const char* routine;
};

constexpr BusPrimitive kBusPrimitives[] = {
    {"BSTART", {"BSTART", "BUSOUT"}, false, "bus@strt"},
    {"BRESTART", {"BSTART", "BUSOUT"}, false, "bus@strt"},
    {"BSTOP", {"BUSOUT", nullptr}, false, "bus@stp"},
    // The acknowledge is part of the read routines.
    {"BUSACK", {"BUSOUT", "BUSIN"}, false, "bus@ack"},
    {"HBSTART", {"HBUSOUT", nullptr}, true, "Hbus@strt"},
    {"HBRESTART", {"HBUSOUT", "HBRESTART"}, true, "Hbus@restrt"},
    {"HBSTOP", {"HBUSOUT", nullptr}, true, "Hbus@stp"},
    {"HBUSACK", {"HBUSOUT", "HBUSIN"}, true, "Hbus@ack"},
};

struct RefusedWord {
  const char* word;
  const char* message;
};

constexpr RefusedWord kRefusedWords[] = {
    {"I2CWRITE", "I2CWRITE command not supported. Use BUSOUT instead"},
    {"I2CREAD", "I2CREAD command not supported. Use BUSIN instead"},
    {"WRITECODE", "WRITECODE not supported. Use CWRITE instead"},
    {"READCODE", "READCODE not supported. Use CREAD instead"},
    {"ERASECODE", "ERASECODE not supported. Use CERASE instead"},
    {"EEPROM", "EEPROM command not supported. Use EDATA instead"},
    {"WRITE", "WRITE command not supported. Use EWRITE instead"},
    {"HSEROUT", "HSEROUT command not supported. Use HRSOUT instead"},
    {"HSERIN", "HSERIN command not supported. Use HRSIN instead"},
    {"HPWM", "HPWM command not supported"},
};

}  // namespace

// The program ends in an endless loop that keeps the watchdog cleared and
// the software interrupts polled.
void CompileEnd() {
  EchoSourceLine();
  EmitUniqueLabel();
  EmitClrwdt();
  EmitPollIfOn();
  EmitGotoLabel(UniqueLabelName);
}

// The dispatcher has written the poll already (LET is a polled statement).
void CompileLet() {
  EchoSourceLine();
  GetToken();
  StatementWord = Token;
  SkipSpaces();
  CompileAssignment();
}

void CompilePortbPullups() {
  std::string setting;
  if (!ReadSetting(setting)) return;
  if (IsOnWord(setting)) {
    if (!WritePullupBit(true)) return;
  }
  if (IsOffWord(setting)) WritePullupBit(false);
}

void CompileAllDigital() {
  if (DeviceInfo.Core == 12) {
    ReportWarning(1, kNoAnalogue);
    // The setting is passed over, so that the statement ends where it does
    // and a statement after it on the line is compiled.
    if (SkipSpaces() == '=') ++ScanPosition;
    GetToken();
    return;
  }
  std::string setting;
  if (!ReadSetting(setting)) return;
  std::string reg;
  if (FindVariable(0, "CMCON")) {
    reg = "CMCON";
  } else if (FindVariable(0, "ADCON1")) {
    reg = "ADCON1";
  } else {
    ReportWarning(1, kNoAnalogue);
    return;
  }
  if (IsOnWord(setting)) {
    StoreConstToByte("7", reg);
  } else if (IsOffWord(setting)) {
    StoreConstToByte("0", reg);
  }
}

void CompileBusPrimitive() {
  for (const BusPrimitive& p : kBusPrimitives) {
    if (StatementWord != p.word) continue;
    if (p.mssp && DeviceInfo.MsspType == 0) {
      ReportError(ErrorKind::Message, "JEX Device does not contain an MSSP module");
      return;
    }
    if (p.mssp && DeviceInfo.MsspType == 1) {
      ReportError(ErrorKind::Message, "JEX Device only allows I2C Slave mode");
      return;
    }
    for (const char* flag_name : p.flags) {
      if (flag_name == nullptr) continue;
      if (uint8_t* flag = FindRequestFlag(flag_name)) *flag = 1;
    }
    // The hardware bus routines need the MSSP set-up at start-up.
    if (p.mssp) LibraryRequestFlags.MsspStartup = 1;
    EchoSourceLine();
    EmitCallLabel(p.routine);
    return;
  }
}

void CompileRefusedStatement() {
  for (const RefusedWord& r : kRefusedWords) {
    if (StatementWord == r.word) {
      ReportError(ErrorKind::Message, r.message);
      return;
    }
  }
}
