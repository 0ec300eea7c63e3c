// SERIN and SEROUT (SERIN2, SEROUT2): software serial input and output on
// any pin, with the line settings in a 16-bit mode word (bit time, parity,
// polarity, open output), an optional flow-control pin and time-out.
#include <cstdlib>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/labels_macros.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/statements/output_items.h"
#include "compiler/statements/serial_operands.h"
#include "compiler/statements/str_loops.h"

using std::string;

namespace {

void Declare(std::initializer_list<const char*> names) {
  for (const char* name : names) DeclareSystemVariable(name);
}

// A constant mode whose bit time, with the routines' own correction, leaves
// no time to wait would make the bit delay wrap round to 65 milliseconds.
bool CheckModeConstant(const string& statement) {
  const int start = ScanPosition;
  if (ValueIsExpression()) return true;
  GetOperandToken();
  const string word = Token;
  ScanPosition = start;
  if (word.empty() || ResolveOperand(0, word) != 0 || CurrentOperand.Type != OperandType::Number) return true;
  const int32_t correction = 20 - (124 + XTAL / 2) / (XTAL > 0 ? XTAL : 1);
  // The mode is the word the number makes: -250 is 65286.
  if (static_cast<int32_t>(ResolvedWordConstant(word).value & 8191) + correction >= 1) return true;
  ReportError(ErrorKind::Message, statement + " MODE bit time too short for the XTAL frequency");
  return false;
}

// The data pin, an optional "\" flow pin, the ',' and the mode into PP5:PP5H
// with its ','. True after a flow pin in `flow`. `held` gains each of them
// as it is loaded: the routines take them from one byte to the next, and
// the values after them may call a routine that uses the same bytes.
bool ReadPinsAndMode(const string& statement, bool& flow, Held& held) {
  if (!serial::LoadPin(serial::PinSlot::First)) return false;
  held.Add(serial::PinBytes(serial::PinSlot::First));
  flow = SkipSpaces() == '\\';
  if (flow) {
    ++ScanPosition;
    if (!serial::LoadPin(serial::PinSlot::Second)) return false;
    held.Add(serial::PinBytes(serial::PinSlot::Second));
  }
  if (!serial::Expect(',', ErrorKind::CommaMissing)) return false;
  SkipSpaces();
  if (!serial::ValueFollows() || !CheckModeConstant(statement) || !serial::LoadWordValue("PP5", statement, held)) {
    return false;
  }
  held.Add({"PP5", "PP5H"});
  return serial::Expect(',', ErrorKind::CommaMissing);
}

// A time-out in milliseconds into the word register, its label and the
// commas after both; the register joins `held`.
bool ReadTimeout(const string& reg, const string& statement, string& label, Held& held) {
  if (!serial::LoadWordValue(reg, statement, held)) return false;
  held.Add({reg, reg + "H"});
  return serial::Expect(',', ErrorKind::CommaMissing) && serial::ReadLabel(label) &&
         serial::Expect(',', ErrorKind::CommaMissing);
}

// ---- SERIN

struct SerinCall {
  string routine;
  string timeout_label;
  string parity_label;
  Held held;  // the pins, mode and time-out
};

void EmitSerinReceive(const SerinCall& call) {
  EmitCallLabel(call.routine);
  if (!call.timeout_label.empty()) serial::JumpOnCarryClear(call.timeout_label);
  if (!call.parity_label.empty()) EmitJumpOnBit(1, "PP4", 0, call.parity_label);
}

bool SerinItem(const SerinCall& call) {
  SkipSpaces();
  if (serial::StrItemFollows()) {
    GetToken();
    serial::StrItem item;
    if (!serial::ReadStrItem(item, "Must be a BYTE ARRAY variable for STR directive")) return false;
    const bool timed = !call.timeout_label.empty(), parity = !call.parity_label.empty();
    EmitStrInputLoop(item.array, call.routine, "PP1", timed ? 1 : 0, timed ? call.timeout_label : "NONE",
                     parity ? 1 : 0, parity ? call.parity_label : "NONE", item.length);
    return true;
  }
  if (SkipSpaces() == 'W') {
    PeekToken();
    if (Token == "WAIT") return serial::CompileWait([&call] { EmitSerinReceive(call); }, "PP1");
  }
  // An element's index is worked out after the byte came, while the next
  // items' pins, mode and time-out wait.
  const bool more = serial::ItemFollows();
  EmitSerinReceive(call);
  return serial::StoreReceivedItem({true, "PP1"}, "SERIN", more ? call.held : Held{});
}

// ---- SEROUT

struct SeroutCall {
  string routine;
  string timeout_label;
  string device_bit;
  Held held;  // the pins, mode, pace and time-out
  bool timed() const { return !timeout_label.empty(); }
};

void EmitSeroutSend(const SeroutCall& call) {
  EmitCallLabel(call.routine);
  if (call.timed()) serial::JumpOnCarryClear(call.timeout_label);
}

// "text": each character loaded and sent; the scan position ends on the
// closing quote.
void EmitSeroutText(const SeroutCall& call) {
  ++ScanPosition;
  while (ScanPosition < LineLength && LineChar(ScanPosition) != '"') {
    EmitMovlw("'" + serial::QuotedCharacter(OriginalChar(ScanPosition)) + "'");
    EmitSeroutSend(call);
    ++ScanPosition;
  }
}

// STR array[\length]: the bytes through the string routine, which sends
// them through the character dispatcher up to the length or a 0 byte.
bool SeroutStr() {
  GetToken();
  serial::StrItem item;
  if (!serial::ReadStrItem(item, "Must be a BYTE array variable for STR directive")) return false;
  ResolveOperand(0, item.array);
  const bool one_bank = DeviceInfo.Core == 18 || ArrayReachedThroughFsr(item.array, CurrentOperand.Attribute);
  ParseNumber(std::to_string(GetVariableAddress(item.array)));
  const string high = NumberHighText, low = NumberLowText;
  if (one_bank) {
    Declare({"GEN4", "GEN4H", "PP2H", "PP6", "PP6H"});
    LibraryRequestFlags.sb_strout = 1;
  } else {
    Declare({"GEN4", "GEN4H", "PP2H", "PP4H", "PP6", "PP6H"});
    LibraryRequestFlags.somb_st = 1;
    LibraryRequestFlags.get_array = 1;
  }
  EmitMovlw(std::to_string(item.length));
  StoreWToByte("GEN4");
  if (one_bank) StoreConstToByte(high, "PP2H");
  LoadConstToW(low);
  EmitCallLabel(one_bank ? "sb@strout" : "somb@st");
  return true;
}

bool WordFollows(const char* word) {
  PeekWord();
  return Token == word;
}

// One item; false when the statement ends with an error.
bool SeroutItem(const SeroutCall& call) {
  const int c = SkipSpaces();
  const int has_timeout = call.timed() ? 1 : 0;
  const string& label = call.timed() ? call.timeout_label : string("NONE");
  if (c == 'C' && WordFollows("CSTR")) return CompileCstrItem(has_timeout, label, call.held) == 1;
  if (c == 'C' && WordFollows("CLS")) {
    GetToken();
    LibraryRequestFlags.lcd_cls = 1;
    EmitCallLabel("Cls");
    return true;
  }
  if (c == '"') {
    EmitSeroutText(call);
    if (ScanPosition < LineLength) ++ScanPosition;
    return true;
  }
  if (c == 'S' && WordFollows("STR")) return SeroutStr();
  const string& bit = call.device_bit;
  if (c == 'H' && WordFollows("HEX")) return CompileHexItem("", has_timeout, label, bit, call.held) == 1;
  if (c == 'B' && WordFollows("BIN")) return CompileBinItem("", has_timeout, label, bit, call.held) == 1;
  if (c == 'I' && WordFollows("IBIN")) return CompileBinItem("I", has_timeout, label, bit, call.held) == 1;
  if (c == 'I' && WordFollows("IHEX")) return CompileHexItem("I", has_timeout, label, bit, call.held) == 1;
  if (c == 'D' && WordFollows("DEC")) return CompileDecItem(has_timeout, label, bit, call.held) == 1;
  if (c == 'R' && WordFollows("REP")) return CompileRepItem(has_timeout, label, bit, call.held) == 1;
  if (c == '@' || c == '#') {
    ++ScanPosition;
    return CompileHashDecItem(has_timeout, label, bit, call.held) == 1;
  }
  // A plain value, read as the other output statements read theirs
  // (functions, macros, signs and named operators included).
  if (!serial::ValueFollows()) return false;
  for (const char* v : {"PP2", "PP2H", "BPFH"}) DeclareSystemVariable(v);
  OutputItemContext ctx;
  ctx.device_bit = std::atoi(call.device_bit.c_str());
  ctx.held = call.held;
  bool ok = true;
  if (!LoadCharacterValue(ctx, "SEROUT", "PP2", ok)) {
    if (!ok) return false;
    LoadByteToW("PP2");
  }
  EmitSeroutSend(call);
  return true;
}

// An element ('[' outside quoted text) from the scan position to the end of
// the line.
bool ElementInRestOfLine() {
  bool quoted = false;
  for (int p = ScanPosition; p < LineLength && LineChar(p) != 0; ++p) {
    const char c = LineChar(p);
    if (c == '"') quoted = !quoted;
    if (c == '[' && !quoted) return true;
  }
  return false;
}

// The operands between the mode and '[': pace, or time-out and label, or
// all three; counted before any is read. -1 after an error.
int CountSeroutOptions() {
  const int start = ScanPosition;
  int count = 0;
  while (count < 3 && SkipSpaces() != '[' && CountOperands() > 0) {
    ScanPosition = ExpressionEnd;
    if (SkipSpaces() != ',') {
      ScanPosition = start;
      ReportError(ErrorKind::CommaMissing);
      return -1;
    }
    ++ScanPosition;
    ++count;
  }
  ScanPosition = start;
  return count;
}

}  // namespace

void CompileSerin() {
  EchoSourceLine();
  if (DeviceInfo.Core == 18) Declare({"GENL", "GEN2L"});
  Declare({"GPR", "GEN", "GENH", "GEN2", "GEN2H", "GEN3", "GEN3H", "PP0", "PP0H", "PP1", "PP1H", "PP4", "PP5",
           "PP5H"});
  LibraryRequestFlags.serin = 1;
  SerinCall call{"Serin", "", "", {}};
  bool flow = false;
  if (!ReadPinsAndMode("SERIN", flow, call.held)) return;
  if (flow) {
    LibraryRequestFlags.srin_f = 1;
    call.routine = "srin@f";
  }
  if (SkipSpaces() != '[') {
    PeekToken();
    if (!Token.empty() && FindLabel(0, Token) == 1) {
      GetToken();
      call.parity_label = Token;
      if (!serial::Expect(',', ErrorKind::CommaMissing)) return;
    }
    if (SkipSpaces() != '[') {
      if (flow) {
        LibraryRequestFlags.srin_ft = 1;
        call.routine = "Srin@ft";
      } else {
        LibraryRequestFlags.srin_t = 1;
        call.routine = "Srin@t";
      }
      if (!ReadTimeout("GEN3", "SERIN", call.timeout_label, call.held)) return;
    }
  }
  if (!serial::Expect('[', ErrorKind::OpenBracketMissing)) return;
  for (;;) {
    if (!SerinItem(call)) return;
    const serial::ListStep step = serial::NextListItem();
    if (step != serial::ListStep::Next) return;
  }
}

void CompileSerout() {
  EchoSourceLine();
  if (DeviceInfo.Core == 18) Declare({"GENL", "GEN2L"});
  Declare({"GPR", "BPFH", "GEN", "GENH", "GEN2", "GEN2H", "GEN3", "GEN3H", "PP0", "PP0H", "PP1", "PP1H", "PP2",
           "PP3", "PP3H", "PP4", "PP5", "PP5H", "PP7", "PP7H"});
  LibraryRequestFlags.serout = 1;
  SeroutCall call{"Serout", "", "5", {}};
  bool flow = false;
  Held pins_and_mode;
  if (!ReadPinsAndMode("SEROUT", flow, pins_and_mode)) return;
  if (flow) {
    LibraryRequestFlags.sro_f = 1;
    call.routine = "sro@f";
  }
  // The pace (0 without one) waits in GEN3 for the routines, and so does
  // the time-out in PP7.
  const Held with_pace = Held{pins_and_mode}.Add({"GEN3", "GEN3H"});
  if (SkipSpaces() == '[') {
    StoreConstToWord("0", "GEN3");
  } else {
    const int count = CountSeroutOptions();
    if (count < 0) return;
    const bool pace = count == 1 || count == 3;
    const bool timeout = count >= 2;
    if (!pace && count > 0) StoreConstToWord("0", "GEN3");
    if (pace && (!serial::LoadWordValue("GEN3", "SEROUT", pins_and_mode) ||
                 !serial::Expect(',', ErrorKind::CommaMissing))) {
      return;
    }
    if (timeout) {
      if (!flow) {
        return ReportError(ErrorKind::Message, "TIMEOUT must be used in conjunction with a FLOW control pin");
      }
      LibraryRequestFlags.sro_t = 1;
      call.routine = "sro@t";
      Held held = with_pace;
      if (!ReadTimeout("PP7", "SEROUT", call.timeout_label, held)) return;
    }
  }
  if (!serial::Expect('[', ErrorKind::OpenBracketMissing)) return;
  if (flow && call.timed()) {
    LibraryRequestFlags.sro_t = 1;
    call.device_bit = "3";
  } else if (flow) {
    LibraryRequestFlags.sro_f = 1;
    call.device_bit = "4";
  } else {
    LibraryRequestFlags.serout = 1;
  }
  EmitBsfBanked("BPFH", std::stoi(call.device_bit));
  // On the 14-bit core an element of an array that crosses a bank is read
  // by a routine that takes the array's address in GEN3H, the high byte of
  // the pace: the pace is kept aside and put back after each item.
  std::string pace_high;
  if (DeviceInfo.Core == 14 && ElementInRestOfLine()) {
    pace_high = NewTempVariable(OperandType::Byte);
    MoveByteToByte("GEN3H", pace_high);
    Gen3HighKeeper = pace_high;
  }
  // The items keep the rest of what the routines take (the high byte of the
  // pace is put back as above where an element may be read).
  call.held = Held{pins_and_mode}.Add(pace_high.empty() ? std::vector<string>{"GEN3", "GEN3H"}
                                                         : std::vector<string>{"GEN3"});
  if (call.timed()) call.held.Add({"PP7", "PP7H"});
  for (;;) {
    if (!SeroutItem(call)) break;
    const serial::ListStep step = serial::NextListItem();
    if (step == serial::ListStep::Failed) break;
    if (step == serial::ListStep::End) {
      EmitClrf("BPFH");
      break;
    }
  }
  if (!pace_high.empty()) ReleaseTempVariable();
  Gen3HighKeeper.clear();
}
