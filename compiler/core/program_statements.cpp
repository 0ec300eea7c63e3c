// Statements that describe the target and the frame of the program rather
// than compute: the device, its fuses, code placement, context saving and
// the interrupt handlers.
#include "compiler/core/program_statements.h"

#include <string>

#include "compiler/core/code_placement.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/instruction_writers.h"
#include "compiler/emit/jumps_calls.h"

namespace {

void SkipEquals() {
  if (SkipSpaces() == '=') ++ScanPosition;
}

// Reads the handler label of an interrupt head ("[GOTO] label"); false after
// an error. In pass 1 labels are not known yet, so the label is taken as it is.
bool ReadHandlerLabel(std::string& label) {
  GetToken();
  if (Token == "GOTO") GetToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  label = Token;
  return FindLabel(1, label) == 1 || PassNumber == 1;
}

bool IsPolledHead(const std::string& head) { return head == "ON INTERRUPT" || head == "ON_SOFT_INTERRUPT"; }

HandlerHead& HeadMet(const std::string& head) {
  if (IsPolledHead(head)) return HandlerHeads.polled;
  return head == "ON_LOW_INTERRUPT" ? HandlerHeads.low : HandlerHeads.entered;
}

// A program has one handler of each head: a second head of the same kind
// once replaced the first one's label without a word (ON_INTERRUPT) or left
// its label to be read as a statement (ON INTERRUPT). And a program's
// handlers are entered by the interrupt (ON_INTERRUPT, ON_LOW_INTERRUPT) or
// polled (ON INTERRUPT), never both: the polled form leaves the vectors to
// return at once, the other form enters its handler from them, and each
// interrupt then ran both handlers. The head written second is refused.
// True when refused.
bool RefuseSecondHandlerHead(const std::string& head) {
  const HandlerHead& same = HeadMet(head);
  if (same.line != 0) {
    const std::string kind = IsPolledHead(head) ? "polled" : same.word;
    const std::string where = "line " + std::to_string(same.line) +
                              (same.file == CurrentFileName ? std::string() : " of " + same.file);
    ReportError(ErrorKind::Message, head + " cannot stand " + (head == same.word ? "twice" : "beside " + same.word) +
                                        ": a program has one " + kind + " handler, " + same.label + ", named at " +
                                        where);
    return true;
  }
  const bool polled = IsPolledHead(head);
  const bool other = polled ? HandlerHeads.entered.line != 0 || HandlerHeads.low.line != 0
                            : HandlerHeads.polled.line != 0;
  if (!other) return false;
  ReportError(ErrorKind::Message,
              head + " cannot stand beside " + (polled ? "ON_INTERRUPT or ON_LOW_INTERRUPT" : "ON INTERRUPT") +
                  ": a program's interrupt handlers are either entered by the interrupt (ON_INTERRUPT, "
                  "ON_LOW_INTERRUPT) or one handler polled between statements (ON INTERRUPT)");
  return true;
}

// Reads the handler's label after its head, refusing a head the program has
// already (or one of the other kind); false after an error. The head is
// noted with its label and place.
bool ReadHandlerHead(const std::string& head, std::string& label) {
  if (RefuseSecondHandlerHead(head) || !ReadHandlerLabel(label)) return false;
  HeadMet(head) = HandlerHead{head, label, CurrentFileName, CurrentLineNumber + 1};
  return true;
}

}  // namespace

void CompileDevice() {
  DeviceInfo.DeviceFound = 1;
  DefaultDevice = 0;
  SkipEquals();
  GetToken();
  DeviceInfo.DeviceName = Token;
}

void CompileOnInterrupt() {
  if (DeviceInfo.Core == 12) {
    ReportError(ErrorKind::Message, "INTERRUPTS not supported on 12-bit core devices");
    return;
  }
  std::string label;
  if (!ReadHandlerHead("ON_INTERRUPT", label)) return;
  InterruptLabel = label;
  if (DeviceInfo.Core == 18) HighInterruptLabel = label;
  InterruptsUsed = 1;
}

void CompileOnLowInterrupt() {
  if (DeviceInfo.Core == 12 || DeviceInfo.Core == 14) {
    ReportError(ErrorKind::Message, "LOW PRIORITY INTERRUPTS not supported on " +
                                        std::to_string(DeviceInfo.Core) + "-bit core devices");
    return;
  }
  std::string label;
  if (!ReadHandlerHead("ON_LOW_INTERRUPT", label)) return;
  LowInterruptLabel = label;
}

// A polled interrupt: the vector only returns, leaving the global enable bit
// clear; the poll routine, called before the program's statements, enters
// the handler once it finds the bit clear.
void CompileOnSoftInterrupt() {
  if (DeviceInfo.Core == 12) {
    ReportError(ErrorKind::Message, "INTERRUPTS not supported on 12-bit core devices");
    return;
  }
  std::string label;
  if (!ReadHandlerHead(StatementWord == "ON_SOFT_INTERRUPT" ? StatementWord : "ON INTERRUPT", label)) return;
  SoftInterruptOn = 1;
  PollInterrupt = 1;
  PollLabel = label;
  PolledHandlerLabel = label;

  EmitBsf("INTCON", 7);
  if (DeviceInfo.Core == 18) {
    EmitBra(kPollSkipLabel);
  } else {
    EmitGotoLabel(kPollSkipLabel);
  }
  EmitLine(kPollRoutineLabel);
  EmitBtfsc("INTCON", 7);
  EmitLine("\tReturn");
  EmitGotoLabel(label);
  EmitLine(kPollSkipLabel);
  PollLabel = kPollRoutineLabel;
}

void CompileConfig() {
  if (DeviceInfo.Core == 18) {
    ReportError(ErrorKind::Message, "CONFIG command not supported with 16-bit core devices");
    return;
  }
  ConfigLine = "\t__CONFIG ";
  EchoSourceLine();
  SkipEquals();
  ConfigGiven = 1;
  for (;;) {
    GetToken();
    const std::string item = Token;
    if (item == "WDT_OFF") WATCHDOG = 0;
    if (!item.empty() && IsDigitStart(static_cast<unsigned char>(item[0]))) {
      // A fuse word written as a number keeps its whole value.
      ConfigLine += std::to_string(ParseNumber(item)) + "&";
    } else if (FindVariable(0, item)) {
      if (CurrentOperand.Type == OperandType::Number) {
        ConfigLine += std::to_string(static_cast<int32_t>(CurrentOperand.Address)) + "&";
      } else {
        ConfigLine += item + "&";
      }
    } else {
      ReportError(ErrorKind::Message, "Invalid Fuse setting [ " + item + " ]");
      return;
    }
    const int c = SkipSpaces();
    ++ScanPosition;
    if (c == ',' && ScanPosition < LineLength) continue;
    if (c != ',' && !IsEndOfStatement(c) && ScanPosition <= LineLength) {
      ReportError(ErrorKind::CommaMissing);
      return;
    }
    break;
  }
  --ScanPosition;
  ConfigLine.back() = ' ';
}

// The calibration value after SET_OSCCAL, a number or a constant's name:
// false when there is none (or after an error).
bool ReadOscCalValue(int32_t& value) {
  GetOperandToken();
  if (Token.empty()) return false;
  ResolveOperand(1, Token);
  if (CurrentOperand.Type != OperandType::Number) {
    ReportError(ErrorKind::Message, "SET_OSCCAL takes a constant value");
    return false;
  }
  value = ParseNumber(CurrentOperand.AsmName);
  return true;
}

void CompileSetOscCal() {
  if (DeviceInfo.HasOscCal == 0) {
    ReportError(ErrorKind::Message, "No on-board oscillator on this device");
    return;
  }
  OscCalRequest = 1;
  const int rom = DeviceInfo.RomSize;
  int32_t value = 0;
  if (DeviceInfo.Core == 12) {
    if (!ReadOscCalValue(value)) return;
    OscCalValue = value & 255;
    if (rom == 512) OscCalTop512 = 1;
    if (rom == 1024) OscCalTop1K = 1;
    if (rom >= 2048) OscCalTop2K = 1;
    return;
  }
  // The other cores read the value the device keeps: one written here is
  // part of the statement all the same.
  ReadOscCalValue(value);
  if (rom <= 1024) OscCalTop1K = 1;
  if (rom >= 2048) OscCalTop2K = 1;
}

void CompileOrg() {
  const int32_t value = EvaluateConstant();
  if (ScanPosition > 0) --ScanPosition;  // back onto the character that ended it
  if (!OrgAddressFits(value)) return;
  BeginOrgSegment(value);
}

void CompileContext() {
  if (DeviceInfo.Core == 18) {
    ReportError(ErrorKind::Message, "CONTEXT saving not required with 16-bit core devices");
    return;
  }
  EchoSourceLine();
  GetToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Message, "SAVE or RESTORE expected after CONTEXT");
    return;
  }
  ContextSaveRequest = 1;
  if (InterruptsUsed != 1) return;
  if (Token == "SAVE") {
    EmitLine("\tConsave");
    ContextSaveWritten = 1;
  } else if (Token == "RESTORE") {
    EmitLine("\tConres");
  } else {
    ReportError(ErrorKind::Syntax);
  }
}

// The included lines already follow the INCLUDE line in the work buffer;
// the statement ends after the quoted file name.
void CompileInclude() {
  if (SkipSpaces() != '"') return;
  int close = ScanPosition + 1;
  while (close < LineLength && LineChar(close) != '"') ++close;
  ScanPosition = close < LineLength ? close + 1 : LineLength;
}
