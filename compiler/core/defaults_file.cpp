#include "compiler/core/defaults_file.h"

#include <cstdint>
#include <string>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/statement_handlers.h"
#include "platform/file_lookup.h"
#include "platform/ini_file.h"
#include "platform/message_box.h"

namespace {

// Integers are decimal, "0x" or "$" hexadecimal; anything else is missing.
int32_t ReadIntegerValue(const platform::IniFile& ini, const char* section, const char* key,
                         int32_t fallback) {
  std::string text = ini.ReadString(section, key, "");
  if (!text.empty() && text[0] == '$') text = "0x" + text.substr(1);
  return platform::ParseIniInteger(text).value_or(fallback);
}

uint8_t ReadSwitchValue(const platform::IniFile& ini, const char* section, const char* key,
                        uint8_t fallback) {
  return ReadIntegerValue(ini, section, key, fallback) != 0 ? 1 : 0;
}

}  // namespace

void ReadDefaultsFile(const std::string& path) {
  platform::IniFile ini(path);
  const std::string bus_port = DeviceInfo.Core == 12 ? "PORTB" : "PORTA";
  XTAL = ReadIntegerValue(ini, "GENERAL", "XTAL", 4);
  BOOTLOADER = ReadSwitchValue(ini, "GENERAL", "BOOTLOADER_REQ", 1);
  MacroParamsSwitch = ReadSwitchValue(ini, "GENERAL", "DISPLAY_PARAMS", 1);
  WATCHDOG = ReadSwitchValue(ini, "GENERAL", "WATCHDOG", 1);
  SDA_PORT = ini.ReadString("I2C", "SDA_PORT", bus_port);
  SDA_PIN = ReadIntegerValue(ini, "I2C", "SDA_PIN", 0);
  SCL_PORT = ini.ReadString("I2C", "SCL_PORT", bus_port);
  SCL_PIN = ReadIntegerValue(ini, "I2C", "SCL_PIN", 1);
  LCD_DTPORT = ini.ReadString("LCD", "LCD_DTPORT", "PORTB");
  LCD_DTPIN = ReadIntegerValue(ini, "LCD", "LCD_DTPIN", 4);
  LCD_RSPORT = ini.ReadString("LCD", "LCD_RSPORT", "PORTB");
  LCD_RSPIN = ReadIntegerValue(ini, "LCD", "LCD_RSPIN", 3);
  LCD_ENPORT = ini.ReadString("LCD", "LCD_ENPORT", "PORTB");
  LCD_ENPIN = ReadIntegerValue(ini, "LCD", "LCD_ENPIN", 2);
  LCD_INTERFACE = ReadIntegerValue(ini, "LCD", "LCD_INTERFACE", 4);
  LCD_LINES = ReadIntegerValue(ini, "LCD", "LCD_LINES", 2);
  LCD_TYPE = ReadIntegerValue(ini, "LCD", "LCD_TYPE", 0);
  LCD_RWPORT = ini.ReadString("LCD", "LCD_RWPORT", "PORTE");
  LCD_RWPIN = ReadIntegerValue(ini, "LCD", "LCD_RWPIN", 0);
  LCD_CS1PORT = ini.ReadString("LCD", "LCD_CS1PORT", "PORTE");
  LCD_CS1PIN = ReadIntegerValue(ini, "LCD", "LCD_CS1PIN", 1);
  LCD_CS2PORT = ini.ReadString("LCD", "LCD_CS2PORT", "PORTE");
  LCD_CS2PIN = ReadIntegerValue(ini, "LCD", "LCD_CS2PIN", 2);
  INTERNAL_FONT = ReadSwitchValue(ini, "LCD", "INTERNAL_FONT", 0);
  GLCD_CS_INVERT = ReadSwitchValue(ini, "LCD", "GLCD_INVERT_CS_REQ", 0);
  GLCD_FAST_STROBE = ReadSwitchValue(ini, "LCD", "GLCD_HI_STROBE_REQ", 0);
  RSOUT_MODE = ReadIntegerValue(ini, "SERIAL", "RSOUT_MODE", 1);
  RSIN_MODE = ReadIntegerValue(ini, "SERIAL", "RSIN_MODE", 1);
  RSOUT_PACE = ReadIntegerValue(ini, "SERIAL", "RSOUT_PACE", 0);
  RSIN_TIMEOUT = ReadIntegerValue(ini, "SERIAL", "RSIN_TIMEOUT", 10000);
  SERIAL_BAUD = ReadIntegerValue(ini, "SERIAL", "SERIAL_BAUD", 9600);
  RSOUT_PORT = ini.ReadString("SERIAL", "RSOUT_PORT", "PORTB");
  RSOUT_PIN = ReadIntegerValue(ini, "SERIAL", "RSOUT_PIN", 0);
  RSIN_PORT = ini.ReadString("SERIAL", "RSIN_PORT", "PORTB");
  RSIN_PIN = ReadIntegerValue(ini, "SERIAL", "RSIN_PIN", 1);
  KEYPAD_PORT = ini.ReadString("KEYPAD", "KEYPAD_PORT", "PORTB");
  HSERIAL_SPBRG = ReadIntegerValue(ini, "SERIAL", "HSER_SPBRG", 32);
  HSERIAL_TXSTA = ReadIntegerValue(ini, "SERIAL", "HSER_TXSTA", 32);
  HSERIAL_RCSTA = ReadIntegerValue(ini, "SERIAL", "HSER_RCSTA", 144);
  HSERIAL_BAUD = ReadIntegerValue(ini, "SERIAL", "HSER_BAUD", 2400);
  HBUS_BITRATE = ReadIntegerValue(ini, "HI2C", "HBUS_BITRATE", 9);
}

void CompileSetDefaults() {
  if (SkipSpaces() == '=') ++ScanPosition;
  GetToken();
  if (Token.empty()) {
    ReportError(ErrorKind::Syntax);
    return;
  }
  const std::string name = Token;
  // The name ends at the first character that is no word character, so a
  // path can never be named here; ".INI" is always added.
  auto path = platform::FindFileNoCase(CompilerFiles.DefaultsFolder, name + ".INI");
  if (path) {
    ReadDefaultsFile(path->string());
  } else if (PassNumber == 4) {
    platform::ShowMessage("TW_Vane", "Unrecognised DEFAULT file '" + name +
                                         "'\r\nUsing Compiler Defaults.");
  }
}

void CompileRemarks() {
  if (SkipSpaces() == '=') ++ScanPosition;
  GetToken();
  CommentEcho = 0;
}

void CompileDefine() {
  EmitLine("\t#" + LineCopy);
  ScanPosition = LineLength;
}
