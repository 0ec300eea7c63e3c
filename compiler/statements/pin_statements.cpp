/*
 * Generates the assembler code for the statements that set pin directions and levels and for those
 * that write, clear or exchange registers. Direction and level statements turn their operand into
 * a Pin, then branch on its form and on the device's core. A port known at compile time gets
 * direct register writes, while a pin number held in a variable travels in W to a library routine.
 * Operand lookups leave their result in the shared CurrentOperand, which the next read replaces,
 * so whatever is needed later is copied out first. Library routines are requested through
 * LibraryRequestFlags alongside the calls that use them.
 */
#include "compiler/statements/pin_statements.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/bit_transfers.h"
#include "compiler/emit/expression.h"
#include "compiler/emit/instruction_writers.h"
#include "compiler/emit/jumps_calls.h"
#include "compiler/emit/pins.h"
#include "compiler/emit/transfers.h"
#include "compiler/statements/statement_operands.h"

namespace {

// Chooses the branch in CompileDirection and CompileLevel. Other is the default for operand types
// that DescribePin does not map, and both generators emit nothing for it.
enum class PinForm { PortBit, WholePort, PinVariable, Other };

// A pin operand after lookup: a port and bit (port bit or pin number), a
// whole port, or a variable holding the pin number at run time.
struct Pin {
  PinForm form = PinForm::Other;
  std::string port;  // port register, or the pin variable
  // Meaningful for PortBit; the other forms leave it 0.
  int bit = 0;
  // The operand's original type, kept because PinVariable covers both bytes and words and
  // PinVariableToW must load them differently.
  int type = 0;
};

bool IsWholePortName(const std::string& name) {
  for (const char* port : {"GPIO", "PORTA", "PORTB", "PORTC", "PORTD", "PORTE"}) {
    if (name == port) return true;
  }
  return false;
}

// Works from CurrentOperand, so it must run straight after the operand was read, before another
// lookup replaces it.
Pin DescribePin() {
  Pin pin;
  pin.type = CurrentOperand.Type;
  const std::string& name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::Bit:
      pin = {PinForm::PortBit, name, CurrentOperand.Attribute, pin.type};
      break;
    case OperandType::Number: {
      // Constant pin numbers run through PORTB first and then PORTA: 5 becomes PORTB bit 5, and 10
      // becomes PORTA bit 10 - 8 = 2.
      const uint32_t n = static_cast<uint32_t>(ParseNumber(name));
      pin = {PinForm::PortBit, n < 8 ? "PORTB" : "PORTA", static_cast<int>(n < 8 ? n : n - 8), pin.type};
      break;
    }
    case OperandType::Byte:
      // A byte operand has two meanings: a listed port name stands for all the port's pins, while
      // another byte variable holds a pin number that is known at run time.
      pin = {IsWholePortName(name) ? PinForm::WholePort : PinForm::PinVariable, name, 0, pin.type};
      break;
    case OperandType::Word: pin = {PinForm::PinVariable, name, 0, pin.type}; break;
    default: break;
  }
  return pin;
}

bool IsArray(int type) { return type == OperandType::ByteArray || type == OperandType::WordArray; }

// Reads a pin operand; false after an error.
bool ReadPin(Pin& pin) {
  std::string word;
  if (!ReadOperand(word) || !CheckPinOperand()) return false;
  if (IsArray(CurrentOperand.Type)) {
    ReportError(ErrorKind::PinArray);
    return false;
  }
  // Reached after every check has passed, so on failure the caller's pin is left as it was and the
  // caller must not use it.
  pin = DescribePin();
  return true;
}

// On the 16-bit core a port's direction register lies 18 above the port: PORTB at F81h gives TRISB
// at F93h. The result is the address as decimal text.
std::string Tris18(const std::string& port) { return std::to_string(GetVariableAddress(port) + 18); }

// The run-time pin routine, with the pin number already in W.
void CallPinRoutine(uint8_t& flag, const std::string& routine) {
  // Setting the flags emits no code, so the pin number that the caller loaded is still in W when
  // the call runs.
  if (DeviceInfo.Core != 18) LibraryRequestFlags.s_o = 1;
  LibraryRequestFlags.c_pin = 1;
  flag = 1;
  EmitCallLabel(routine);
}

void PinVariableToW(const Pin& pin) {
  if (pin.type == OperandType::Word) LoadWordToW(pin.port);
  else LoadByteToW(pin.port);
}

// INPUT (input = true) and OUTPUT.
void CompileDirection(bool input) {
  if (OperandMissing()) return;
  // Unlike HIGH and LOW, which can take an expression, the direction statements refuse one before
  // any operand is read.
  if (ValueIsExpression()) return ReportError(ErrorKind::PinExpression);
  Pin pin;
  if (!ReadPin(pin)) return;
  // In a TRIS register a 1 makes the pin an input and a 0 an output, hence 1 or 255 for INPUT and
  // 0 for OUTPUT.
  const std::string v = input ? "1" : "0";
  const int core = DeviceInfo.Core;
  switch (pin.form) {
    case PinForm::PortBit:
      // A 12-bit core cannot read its TRIS registers back, so a single bit cannot be changed in
      // place. The change goes through SetTrisBit with the port's name instead of through a
      // register address.
      if (core == 12) SetTrisBit(v, pin.port, pin.bit);
      else if (core == 14) StoreConstToBit(v, TrisRegister14(pin.port), pin.bit);
      else EmitLine((input ? "\tBsf " : "\tBcf ") + Tris18(pin.port) + "," + std::to_string(pin.bit));
      break;
    case PinForm::WholePort: {
      const std::string all = input ? "255" : "0";
      if (core == 12) StoreConstToTris(all, pin.port);
      else if (core == 14) StoreConstToByte(all, TrisRegister14(pin.port));
      else EmitLine((input ? "\tSetf " : "\tClrf ") + Tris18(pin.port));
      break;
    }
    case PinForm::PinVariable:
      PinVariableToW(pin);
      CallPinRoutine(input ? LibraryRequestFlags.input : LibraryRequestFlags.output, input ? "input" : "output");
      break;
    case PinForm::Other: break;
  }
}

// HIGH (high = true) and LOW: the level first, then the direction (output).
void CompileLevel(bool high) {
  uint8_t& flag = high ? LibraryRequestFlags.high_n : LibraryRequestFlags.low_n;
  const std::string routine = high ? "high@n" : "low@n";
  if (OperandMissing()) return;
  if (ValueIsExpression()) {
    if (!CheckConstantPinExpression()) return;
    // The value is left in W, where CallPinRoutine expects the pin number, so no separate load is
    // needed.
    CompileExpression(OperandType::Wreg, "WREG", 0);
    return CallPinRoutine(flag, routine);
  }
  Pin pin;
  if (!ReadPin(pin)) return;
  const int core = DeviceInfo.Core;
  switch (pin.form) {
    case PinForm::PortBit:
      // Writing the level while the pin may still be an input means that it drives the right level
      // as soon as it becomes an output. In the reverse order the pin would briefly show the old
      // latch value.
      StoreConstToBit(high ? "1" : "0", pin.port, pin.bit);
      if (core == 12) SetTrisBit("0", pin.port, pin.bit);
      else if (core == 14) StoreConstToBit("0", TrisRegister14(pin.port), pin.bit);
      else EmitLine("\tBcf " + Tris18(pin.port) + "," + std::to_string(pin.bit));
      break;
    case PinForm::WholePort:
      if (core == 18) {
        if (high) EmitSetf(pin.port);
        else EmitClrf(pin.port);
        EmitLine("\tClrf " + Tris18(pin.port));
        break;
      }
      StoreConstToByte(high ? "255" : "0", pin.port);
      if (core == 12) StoreConstToTris("0", pin.port);
      else StoreConstToByte("0", TrisRegister14(pin.port));
      break;
    case PinForm::PinVariable:
      PinVariableToW(pin);
      CallPinRoutine(flag, routine);
      break;
    case PinForm::Other: break;
  }
}

// SET (value all ones) and CLEAR with an operand.
void StoreAllBits(bool ones) {
  // Acts on the operand looked up last. A number shares the byte case because it is taken as a
  // register address, and an operand type not listed produces no code.
  const std::string& name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::Byte:
    case OperandType::Number:
    case OperandType::ByteArray: StoreConstToByte(ones ? "255" : "0", name); break;
    case OperandType::Word:
    case OperandType::WordArray: StoreConstToWord(ones ? "65535" : "0", name); break;
    case OperandType::Bit: StoreConstToBit(ones ? "1" : "0", name, CurrentOperand.Attribute); break;
    default: break;
  }
}

// POSTDEC0 lies two below INDF0 on the 16-bit core; a register list that
// does not name it still gets the right address.
uint32_t Postdec0Address() {
  if (FindVariable(0, std::string("POSTDEC0"))) return GetVariableAddress("POSTDEC0");
  return GetVariableAddress("INDF0") - 2;
}

// Clears from the last RAM address down to 0, using FSR0 both as the pointer and as the loop
// counter.
void ClearRam18() {
  const std::string end = std::to_string(DeviceInfo.LastBankEnd);
  if (DeviceInfo.HasLfsr) {
    EmitLine("\tLfsr 0," + end);
  } else {
    // FSR0H is the high byte of the pointer, whatever the register list calls FSR0L's.
    ParseNumber(end);
    // The ParseNumber call above fills NumberHighText and NumberLowText: an end of 1535 (5FFh)
    // gives 5 for the high byte and 255 for the low.
    StoreConstToByte(NumberHighText, "FSR0H");
    StoreConstToByte(NumberLowText, "FSR0L");
  }
  // Clears the byte FSR0 points at, then steps the pointer down by one in the same instruction.
  EmitLine("\tClrf " + std::to_string(Postdec0Address()));
  EmitLine("\tMovfw " + std::to_string(GetVariableAddress("FSR0L")));
  // ORing the two pointer halves sets the zero flag when the whole of FSR0 is 0. Testing one half
  // alone would end the loop at the wrong address.
  EmitLine("\tIorwf " + std::to_string(GetVariableAddress("FSR0H")) + ",w");
  // Each of the three instructions above takes two bytes, so going back 6 lands on the Clrf.
  // Adding or removing an instruction in the loop means changing this distance.
  EmitLine("\tBnz $ - 6");
  // The loop ends when the pointer reaches 0, before that address has been cleared, so the last
  // byte is done here.
  EmitLine("\tClrf INDF0");
}

void ClearRam14() {
  // The library's clear block (cl@r, and cl@rh for banks 2 and 3) is
  // written under the cl@rh request on this core.
  LibraryRequestFlags.cl_r = 1;
  LibraryRequestFlags.cl_rh = 1;
  for (int bank = 0; bank < 4; ++bank) {
    // Bank 0 is cleared without a test. With RamBanks at 2, banks 0 and 1 are cleared and the loop
    // stops at bank 2, since 2 < 3.
    if (bank > 0 && DeviceInfo.RamBanks < bank + 1) break;
    const int start = DeviceInfo.BankStart[bank];
    // FSR holds 8 bits, so a start in banks 2 and 3 is cut to its low byte: 288 (120h) becomes 32.
    // The separate cl@rh entry serves those banks.
    EmitMovlw(std::to_string(bank >= 2 ? (start & 255) : start));
    EmitMovwf("FSR");
    // The count includes the bank's last byte.
    EmitMovlw(std::to_string(DeviceInfo.BankEnd[bank] - start + 1));
    EmitCallLabel(bank < 2 ? "cl@r" : "cl@rh");
  }
}

// Bank 0 of the 12-bit core also holds the RAM copies of the TRIS and
// OPTION registers and the GOSUB return stack, allocated before every other
// variable: clearing them would change the pin directions at the next pin
// statement and lose the way back from a subroutine. CLEAR starts past them.
int FirstClearableAddress12() {
  int first = DeviceInfo.BankStart[0];
  std::vector<std::string> names = {"TRISA", "TRISB", "TRISC", "OPTION_REG", "S@STP"};
  for (const std::string& name : GosubStackNames()) names.push_back(name);
  // Names the program did not declare are skipped, and taking the maximum makes the order of the
  // list irrelevant. If the highest one found is at address 12, clearing starts at 13.
  for (const std::string& name : names) {
    if (FindVariable(0, name)) first = std::max(first, static_cast<int>(GetVariableAddress(name)) + 1);
  }
  return first;
}

void ClearRam12() {
  LibraryRequestFlags.cl_r = 1;
  static const char* const kBankStarts[] = {"", "30h", "50h", "70h"};
  for (int bank = 0; bank < 4; ++bank) {
    if (bank > 0 && DeviceInfo.RamBanks < bank + 1) break;
    // Only the start address is handed over, in W. Bank 0 has its start worked out, so its table
    // entry is never read.
    EmitMovlw(bank == 0 ? std::to_string(FirstClearableAddress12()) : kBankStarts[bank]);
    EmitCallLabel("cl@r");
  }
}

}  // namespace

std::string TrisRegister14(const std::string& port) {
  // PORTA at address 5 gives 133 and PORTC at 7 gives 135. GPIO also sits at 5, so the port count
  // decides between TRISIO and TRISA.
  const uint32_t tris = GetVariableAddress(port) + 128;
  switch (tris) {
    case 133: return DeviceInfo.PortCount == 1 ? "TRISIO" : "TRISA";
    case 134: return "TRISB";
    case 135: return "TRISC";
    case 136: return "TRISD";
    case 137: return "TRISE";
    default: return std::to_string(tris);
  }
}

void CompileInput() { CompileDirection(true); }
void CompileOutput() { CompileDirection(false); }
void CompileHigh() { CompileLevel(true); }
void CompileLow() { CompileLevel(false); }

void CompileToggle() {
  LibraryRequestFlags.s_o = 1;
  DeclareSystemVariable("PP4");
  std::string word;
  // The operand is read here without ReadPin, so the array refusal below can name the statement.
  if (!ReadOperand(word) || !CheckPinOperand()) return;
  const std::string name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::Byte: TogglePinByteVar(name); break;
    case OperandType::Word: TogglePinWordVar(name); break;
    case OperandType::Bit: TogglePortBit(name, CurrentOperand.Attribute); break;
    case OperandType::Number: TogglePinConst(name); break;
    case OperandType::ByteArray:
    case OperandType::WordArray: ReportError(ErrorKind::ArrayNotSupported, "TOGGLE"); break;
    default: break;
  }
}

void CompileSet() {
  std::string word;
  if (!ReadOperand(word)) return;
  StoreAllBits(true);
}

void CompileClear() {
  // An empty token means CLEAR stands alone and wipes the RAM; otherwise just the named operand is
  // cleared.
  GetOperandToken();
  if (!Token.empty()) {
    ResolveOperand(1, Token);
    return StoreAllBits(false);
  }
  switch (DeviceInfo.Core) {
    case 18: return ClearRam18();
    case 14: return ClearRam14();
    case 12: return ClearRam12();
    default: return;
  }
}

void CompilePoke() {
  std::string word;
  if (!ReadOperand(word)) return;
  // Copied because reading the value operand replaces CurrentOperand.
  const std::string dest = CurrentOperand.AsmName;
  if (!ExpectComma()) return;
  if (OperandMissing()) return;
  if (ValueIsExpression()) {
    CompileExpression(OperandType::Wreg, "NONE", 0);
  } else {
    if (!ReadOperand(word)) return;
    const std::string name = CurrentOperand.AsmName;
    switch (CurrentOperand.Type) {
      case OperandType::Byte: LoadByteToW(name); break;
      case OperandType::Word: LoadWordToW(name); break;
      // W holds one byte, so a label gives the low byte of its address.
      case OperandType::Label: EmitLine("\tMovlw low " + word); break;
      case OperandType::Bit: LoadBitToW(name, CurrentOperand.Attribute); break;
      case OperandType::Number: LoadConstToW(name); break;
      case OperandType::ByteArray:
      case OperandType::WordArray:
        // LoadArrayElement takes no array name as an argument; the array reaches it through Token.
        Token = word;
        LoadArrayElement(OperandType::Byte, "WREG", 0);
        break;
      default: break;
    }
  }
  // Every value form above ends with its byte in W, so nothing that changes W may be emitted
  // before this store.
  StoreWToByte(dest);
}

namespace {

// SWAP exchanges variables: an array element is refused (the swap writes
// through plain names, and would otherwise stop at the element's index).
bool ReadSwapOperand(std::string& word) {
  if (!ReadOperand(word)) return false;
  if (CurrentOperand.Type != OperandType::ByteArray && CurrentOperand.Type != OperandType::WordArray) return true;
  ReportError(ErrorKind::ArrayNotSupported, "SWAP");
  return false;
}

}  // namespace

void CompileSwap() {
  std::string word;
  if (!ReadSwapOperand(word)) return;
  // The first operand's name, bit and type must all be saved before the second read overwrites
  // them.
  const std::string a = CurrentOperand.AsmName;
  const int a_bit = CurrentOperand.Attribute;
  // A number counts as the address of a byte register, so SWAP 32 with a byte variable takes the
  // byte and byte case.
  const int a_type = CurrentOperand.Type == OperandType::Number ? OperandType::Byte : CurrentOperand.Type;
  if (!ExpectComma()) return;
  if (!ReadSwapOperand(word)) return;
  const std::string b = CurrentOperand.AsmName;
  const int b_bit = CurrentOperand.Attribute;
  const int b_type = CurrentOperand.Type == OperandType::Number ? OperandType::Byte : CurrentOperand.Type;
  using T = int;
  constexpr T kByte = OperandType::Byte, kWord = OperandType::Word, kBit = OperandType::Bit;
  // The nine pairs of byte, word and bit each have their own routine, with arguments in source
  // order. Any other type matches none of them and emits nothing.
  if (a_type == kByte && b_type == kByte) SwapByteByte(a, b);
  else if (a_type == kByte && b_type == kWord) SwapByteWord(a, b);
  else if (a_type == kByte && b_type == kBit) SwapByteBit(a, b, b_bit);
  else if (a_type == kWord && b_type == kByte) SwapWordByte(a, b);
  else if (a_type == kWord && b_type == kWord) SwapWordWord(a, b);
  else if (a_type == kWord && b_type == kBit) SwapWordBit(a, b, b_bit);
  else if (a_type == kBit && b_type == kByte) SwapBitByte(a, a_bit, b);
  else if (a_type == kBit && b_type == kWord) SwapBitWord(a, a_bit, b);
  else if (a_type == kBit && b_type == kBit) SwapBitBit(a, a_bit, b, b_bit);
}
