#include "compiler/core/declare.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/device_description.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"

namespace {

// What a key's reader reports back: whether the key's marker is set.
enum class Marker { Set, Clear };

using KeyReader = std::function<Marker()>;

struct DeclarationKey {
  std::string key;
  bool has_marker;  // false: every declaration of the key takes effect
  KeyReader read;
};

// "ON"/"TRUE"/"1" -> 1, "OFF"/"FALSE"/"0" -> 0, -1 for any other word.
int SwitchValue(const std::string& word) {
  if (word == "ON" || word == "TRUE" || word == "1") return 1;
  if (word == "OFF" || word == "FALSE" || word == "0") return 0;
  return -1;
}

// Option switch: a missing word is a syntax error and sets no marker.
KeyReader Switch(uint8_t& setting) {
  return [&setting] {
    GetToken();
    if (Token.empty()) {
      ReportError(ErrorKind::Syntax);
      return Marker::Clear;
    }
    int value = SwitchValue(Token);
    if (value >= 0) setting = static_cast<uint8_t>(value);
    return Marker::Set;
  };
}

// Device switch: a missing word changes nothing and is no error.
KeyReader DeviceSwitch(int& field) {
  return [&field] {
    GetToken();
    int value = SwitchValue(Token);
    if (value >= 0) field = value;
    return Marker::Set;
  };
}

// The constant expression at the scan position; the character that ended it
// is left for the statement loop.
int32_t ReadNumber() {
  int32_t value = EvaluateConstant();
  --ScanPosition;
  return value;
}

template <typename T>
KeyReader Number(T& setting) {
  return [&setting] {
    setting = static_cast<T>(ReadNumber());
    return Marker::Set;
  };
}

KeyReader Pin(std::string& port, int32_t& pin) {
  return [&port, &pin] {
    if (ParsePinOperand()) {
      port = CurrentOperand.AsmName;
      pin = CurrentOperand.Attribute;
    }
    return Marker::Set;
  };
}

bool IsPortName(const std::string& name) {
  for (const char* port : {"GPIO", "PORTA", "PORTB", "PORTC", "PORTD", "PORTE"}) {
    if (name == port) return true;
  }
  return false;
}

KeyReader Port(std::string& port) {
  return [&port] {
    GetOperandToken();
    if (Token.empty()) {
      ReportError(ErrorKind::Syntax);
      return Marker::Clear;
    }
    // A port the device lacks is no undefined variable to the user: it is a
    // port this device does not have.
    if (IsPortName(Token) && !FindVariable(0, Token)) {
      ValidatePort(Token);
      if (!ErrorOnLine) ReportError(ErrorKind::Message, "Invalid Port for this device");
      return Marker::Clear;
    }
    ResolveOperand(1, Token);
    if (ErrorOnLine) return Marker::Clear;
    if (CurrentOperand.Type != OperandType::Byte) {
      ReportError(ErrorKind::Message, "Not a valid Port declaration");
      return Marker::Clear;
    }
    if (!ValidatePort(CurrentOperand.AsmName)) return Marker::Clear;
    port = CurrentOperand.AsmName;
    return Marker::Set;
  };
}

// A word read for a setting that takes one of a few words; no word is a
// syntax error. Returns false when there was no word.
bool ReadWord() {
  GetToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return false;
  }
  return true;
}

KeyReader SerialMode(int32_t& setting) {
  return [&setting] {
    if (!ReadWord()) return Marker::Clear;
    if (Token == "TRUE" || Token == "0") setting = 0;
    if (Token == "INVERTED" || Token == "1") setting = 1;
    return Marker::Set;
  };
}

// GLCD switches: a word that is no switch word counts by its number.
KeyReader GlcdSwitch(uint8_t& setting) {
  return [&setting] {
    if (!ReadWord()) return Marker::Clear;
    int value = SwitchValue(Token);
    if (value < 0) value = ParseNumber(Token) != 0 ? 1 : 0;
    setting = static_cast<uint8_t>(value);
    return Marker::Set;
  };
}

// A number that must be one of `allowed`; otherwise the message and nothing
// stored.
KeyReader Choice(int32_t& setting, std::vector<int32_t> allowed, std::string message) {
  return [&setting, allowed = std::move(allowed), message = std::move(message)] {
    int32_t value = ReadNumber();
    for (int32_t a : allowed) {
      if (a == value) {
        setting = value;
        return Marker::Set;
      }
    }
    ReportError(ErrorKind::Message, message);
    return Marker::Clear;
  };
}

Marker ReadBootloader() {
  GetToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return Marker::Clear;
  }
  int value = SwitchValue(Token);
  if (value >= 0) BOOTLOADER = static_cast<uint8_t>(value);
  if (value == 1) DeclareSystemVariable("BPF");
  return Marker::Set;
}

Marker ReadInternalBus() {
  Marker marker = Switch(INTERNAL_BUS)();
  // The internal bus always uses the MSSP pins, whatever the switch says;
  // the device must have them.
  uint32_t portb = 0;
  if (FindVariable(0, "PORTB")) portb = CurrentOperand.Address;
  if (!CheckPortBit("PORTB", portb, 6) || !CheckPortBit("PORTB", portb, 7)) return marker;
  SDA_PORT = "PORTB";
  SDA_PIN = 6;
  SCL_PORT = "PORTB";
  SCL_PIN = 7;
  return marker;
}

// The first LCD data pin: bit 0 takes the data lines on bits 0 to 3, any
// other bit on bits 4 to 7, and the device must have all four.
KeyReader LcdDataPin() {
  return [] {
    if (!ParsePinOperand()) return Marker::Set;
    const std::string port = CurrentOperand.AsmName;
    const int first = CurrentOperand.Attribute > 0 ? 4 : 0;
    std::string owner;
    int pins = 0;
    if (PortAtAddress(CurrentOperand.Address, owner, pins) && first + 3 >= pins) {
      ReportError(ErrorKind::Message, "The " + DeviceInfo.DeviceName + " has no pins " + port + "." +
                                          std::to_string(first) + " to " + port + "." + std::to_string(first + 3) +
                                          " for the LCD data lines: " + owner + " has bits 0 to " +
                                          std::to_string(pins - 1));
      return Marker::Set;
    }
    LCD_DTPORT = port;
    LCD_DTPIN = CurrentOperand.Attribute;
    return Marker::Set;
  };
}

Marker ReadSerialData() {
  SERIAL_DATA = ReadNumber();
  if (SERIAL_DATA < 4 || SERIAL_DATA > 9) {
    ReportError(ErrorKind::Message, "Invalid amount of SERIAL DATA bits (4 - 9) only");
  }
  return Marker::Set;
}

Marker ReadLcdType() {
  if (!ReadWord()) return Marker::Clear;
  LCD_TYPE = ParseNumber(Token);
  if (Token == "GRAPHIC") LCD_TYPE = 1;
  if (Token == "ALNUM" || Token == "ALPHA") LCD_TYPE = 0;
  if (LCD_TYPE != 0 && LCD_TYPE != 1) {
    ReportError(ErrorKind::Message, "Invalid Display Type");
    return Marker::Clear;
  }
  return Marker::Set;
}

Marker ReadInternalFont() {
  if (!ReadWord()) return Marker::Clear;
  INTERNAL_FONT = ParseNumber(Token);
  int value = SwitchValue(Token);
  if (value >= 0) INTERNAL_FONT = value;
  if (INTERNAL_FONT != 0 && INTERNAL_FONT != 1) {
    ReportError(ErrorKind::Message, "Invalid Font Declaration");
    return Marker::Clear;
  }
  if (!DeviceInfo.FlashCapable) {
    ReportError(ErrorKind::Message, "Invalid device for internal font");
    return Marker::Clear;
  }
  return Marker::Set;
}

Marker ReadFontAddress() {
  FONT_ADDR = ReadNumber();
  if (FONT_ADDR > 7) {
    ReportError(ErrorKind::Message, "Invalid SLAVE Address for FONT eeprom");
    return Marker::Clear;
  }
  return Marker::Set;
}

// The four clock words set no marker, so a later ADIN_TAD still counts.
Marker ReadAdinTad() {
  PeekToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return Marker::Clear;
  }
  static const std::array<std::pair<const char*, int32_t>, 4> kClocks = {
      {{"2_FOSC", 0}, {"8_FOSC", 1}, {"32_FOSC", 2}, {"FRC", 3}}};
  for (const auto& [word, value] : kClocks) {
    if (Token == word) {
      GetOperandToken();
      ADIN_TAD = value;
      return Marker::Clear;
    }
  }
  ADIN_TAD = ReadNumber();
  return Marker::Set;
}

Marker ReadHserialParity() {
  if (!ReadWord()) return Marker::Clear;
  if (Token == "EVEN" || Token == "1") HSERIAL_PARITY = 1;
  if (Token == "ODD" || Token == "0") HSERIAL_PARITY = 0;
  return Marker::Set;
}

Marker ReadCore() {
  DeviceInfo.Core = ReadNumber();
  if (DeviceInfo.Core == 16) DeviceInfo.Core = 18;
  return Marker::Set;
}

std::vector<DeclarationKey> BuildKeyTable() {
  std::vector<DeclarationKey> keys = {
      {"FULL_DEBUG", true, Switch(FULL_DEBUG)},
      {"AUTO_CONTEXT_SAVE", true, Switch(AUTO_CONTEXT_SAVE)},
      {"BANK_SELECT_SWITCH", true, Switch(BANK_SELECT_SWITCH)},
      {"WATCHDOG", false, Switch(WATCHDOG)},
      {"LIBRARY", true, Switch(LIBRARY)},
      {"BOOTLOADER", false, ReadBootloader},
      {"XTAL", false, [] {
         XTAL = ReadNumber();
         SetCrystalConstant();
         return Marker::Set;
       }},
      {"RSOUT_PIN", true, Pin(RSOUT_PORT, RSOUT_PIN)},
      {"RSIN_PIN", true, Pin(RSIN_PORT, RSIN_PIN)},
      {"SERIAL_BAUD", true, Number(SERIAL_BAUD)},
      {"RSOUT_MODE", true, SerialMode(RSOUT_MODE)},
      {"RSIN_MODE", true, SerialMode(RSIN_MODE)},
      {"RSOUT_PACE", true, Number(RSOUT_PACE)},
      {"RSIN_TIMEOUT", true, Number(RSIN_TIMEOUT)},
      {"SERIAL_DATA", true, ReadSerialData},
      {"SDA_PIN", true, Pin(SDA_PORT, SDA_PIN)},
      {"SCL_PIN", true, Pin(SCL_PORT, SCL_PIN)},
      {"BUS_DELAYMS", true, [] { ReadNumber(); return Marker::Set; }},
      {"SLOW_BUS", true, Switch(SLOW_BUS)},
      {"INTERNAL_BUS", true, ReadInternalBus},
      {"BUS_SCL", true, Switch(BUS_SCL)},
      {"HBUS_BITRATE", true, Number(HBUS_BITRATE)},
      {"LCD_DTPIN", true, LcdDataPin()},
      {"LCD_RSPIN", true, Pin(LCD_RSPORT, LCD_RSPIN)},
      {"LCD_ENPIN", true, Pin(LCD_ENPORT, LCD_ENPIN)},
      {"LCD_DTPORT", true, Port(LCD_DTPORT)},
      {"LCD_RWPIN", true, Pin(LCD_RWPORT, LCD_RWPIN)},
      {"LCD_CS1PIN", true, Pin(LCD_CS1PORT, LCD_CS1PIN)},
      {"LCD_CS2PIN", true, Pin(LCD_CS2PORT, LCD_CS2PIN)},
      {"LCD_INTERFACE", true, Choice(LCD_INTERFACE, {4, 8}, "Invalid LCD interface type")},
      {"LCD_LINES", true, Choice(LCD_LINES, {1, 2, 4}, "Invalid number of Lines. 1, 2 or 4 only")},
      {"LCD_TYPE", true, ReadLcdType},
      {"INTERNAL_FONT", true, ReadInternalFont},
      {"FONT_ADDR", true, ReadFontAddress},
      {"GLCD_CS_INVERT", true, GlcdSwitch(GLCD_CS_INVERT)},
      {"GLCD_FAST_STROBE", true, GlcdSwitch(GLCD_FAST_STROBE)},
      {"KEYPAD_PORT", true, Port(KEYPAD_PORT)},
      {"BUTTON_DELAY", true, Number(BUTTON_DELAY)},
      {"SHIFT_DELAYUS", true, Number(SHIFT_DELAYUS)},
      {"ADIN_TAD", true, ReadAdinTad},
      {"ADIN_STIME", true, Number(ADIN_STIME)},
      {"ADIN_RES", true, Number(ADIN_RES)},
      {"PULSIN_MAXIMUM", true, Number(PULSIN_MAXIMUM)},
      {"HSERIAL_PARITY", true, ReadHserialParity},
      {"HSERIAL_SPBRG", true, Number(HSERIAL_SPBRG)},
      {"HSERIAL_TXSTA", true, Number(HSERIAL_TXSTA)},
      {"HSERIAL_RCSTA", true, Number(HSERIAL_RCSTA)},
      {"HSERIAL_BAUD", true, Number(HSERIAL_BAUD)},
      {"HSERIAL_CLEAR", true, Switch(HSERIAL_CLEAR)},
      // Device description values.
      {"BANKA_START", false, Number(DeviceInfo.AccessBankStart)},
      {"BANKA_END", false, Number(DeviceInfo.AccessBankEnd)},
      {"JEX_PAGES", true, Number(DeviceInfo.PageCount)},
      {"RAM_BANKS", true, Number(DeviceInfo.RamBanks)},
      {"AVAILABLE_RAM", true, Number(DeviceInfo.RomSize)},
      {"CORE", true, ReadCore},
      {"ONBOARD_ADC", true, DeviceSwitch(DeviceInfo.HasAdc)},
      {"ADC_RESOLUTION", true, Number(DeviceInfo.AdcResolution)},
      {"EEPROM_SIZE", true, Number(DeviceInfo.EepromSize)},
      {"ACTUAL_BANKS", true, Number(DeviceInfo.ActualBanks)},
      {"ONBOARD_UART", true, DeviceSwitch(DeviceInfo.HasUart)},
      {"ONBOARD_USB", true, DeviceSwitch(DeviceInfo.HasUsb)},
      {"FLASH_CAPABLE", true, DeviceSwitch(DeviceInfo.FlashCapable)},
      {"MSSP_TYPE", true, Number(DeviceInfo.MsspType)},
  };
  for (int n = 0; n < 16; ++n) {
    // Only the first four banks' limits keep the first declaration.
    bool marker = n < 4;
    keys.push_back({"BANK" + std::to_string(n) + "_START", marker, Number(DeviceInfo.BankStart[n])});
    keys.push_back({"BANK" + std::to_string(n) + "_END", marker, Number(DeviceInfo.BankEnd[n])});
  }
  return keys;
}

const std::vector<DeclarationKey>& KeyTable() {
  static const std::vector<DeclarationKey> table = BuildKeyTable();
  return table;
}

const DeclarationKey* FindKey(const std::string& word) {
  for (const auto& k : KeyTable()) {
    if (k.key == word) return &k;
  }
  return nullptr;
}

}  // namespace

bool ParsePinOperand() {
  GetOperandToken();
  // A port bit written out is checked as a pin first: PORTB.8 is no pin of
  // the device (rather than a bit too large for a byte), and PORTD.1 names
  // a port the device lacks (rather than an undefined variable).
  if (!CheckWrittenPortBit(Token)) return false;
  ResolveOperand(1, Token);
  if (ErrorOnLine) return false;
  if (CurrentOperand.Type != OperandType::Bit) {
    ReportError(ErrorKind::Message, "Not a valid Port/Bit combination");
    return false;
  }
  if (CurrentOperand.Attribute > 7) {
    ReportError(ErrorKind::Message, "Invalid bit number");
    return false;
  }
  // The setting names a pin: a bit of a port (also through a bit name),
  // never a bit of a variable.
  std::string port;
  int pins = 0;
  if (KnowsPortPins() && !PortAtAddress(CurrentOperand.Address, port, pins)) {
    ReportError(ErrorKind::Message, "Not a valid Port/Bit combination");
    return false;
  }
  return CheckPortBit(CurrentOperand.AsmName, CurrentOperand.Address, CurrentOperand.Attribute);
}

bool ValidatePort(const std::string& name) {
  const int ports = DeviceInfo.PortCount;
  struct PortRule {
    const char* name;
    bool invalid;
  } rules[] = {
      {"GPIO", ports > 1}, {"PORTA", ports < 2}, {"PORTB", false},
      {"PORTC", ports < 3}, {"PORTD", ports < 4}, {"PORTE", ports < 5},
  };
  for (const auto& rule : rules) {
    if (name != rule.name) continue;
    if (rule.invalid) {
      ReportError(ErrorKind::Message, "Invalid Port for this device");
      return false;
    }
    return true;
  }
  ReportError(ErrorKind::Message, "Unknown port Definition");
  return false;
}

void CompileDeclare(int with_declare) {
  const int start = ScanPosition;
  std::string key;
  if (with_declare) {
    GetToken();
    key = Token;
  } else {
    key = StatementWord;
  }
  const DeclarationKey* entry = FindKey(key);
  if (entry == nullptr || (!with_declare && key == "FULL_DEBUG")) {
    // Not a setting: the program defines an assembler symbol, which needs a
    // name (a #Define without one stops the assembler).
    if (key.empty()) return ReportError(ErrorKind::Message, "DECLARE needs a setting or a name to define");
    ScanPosition = start;
    GetRestOfStatement();
    EmitLine("\t#Define " + Token);
    return;
  }
  if (SkipSpaces() == '=') ++ScanPosition;
  if (entry->has_marker && KeyDeclared(entry->key)) {
    // The first declaration in a pass wins: skip the value.
    while (ScanPosition < LineLength && !IsEndOfStatement(static_cast<unsigned char>(LineChar(ScanPosition)))) {
      ++ScanPosition;
    }
    return;
  }
  if (entry->read() == Marker::Set && entry->has_marker) DeclaredKeys[entry->key] = 1;
}
