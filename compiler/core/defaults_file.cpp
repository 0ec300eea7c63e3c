#include "compiler/core/defaults_file.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <variant>

#include "compiler/core/compiler_state.h"
#include "compiler/core/device_description.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "platform/file_lookup.h"
#include "platform/ini_file.h"

namespace {

// Integers are decimal, "0x" or "$" hexadecimal; anything else is missing.
int32_t ReadIntegerValue(const platform::IniFile& ini, const char* section, const char* key,
                         int32_t fallback) {
  std::string text = ini.ReadString(section, key, "");
  if (!text.empty() && text[0] == '$') text = "0x" + text.substr(1);
  return platform::ParseIniInteger(text).value_or(fallback);
}

// One setting the defaults file covers, with its built-in default; every
// entry is written whether or not its key is present.
struct DefaultsEntry {
  const char* section;
  const char* key;
  std::variant<int32_t*, uint8_t*, std::string*> setting;
  int32_t number;        // default of a number or switch
  const char* text;      // default of a port name (nullptr: by core)
  bool on_off = false;   // a number setting read as a switch (0 or 1)
};

const DefaultsEntry kDefaultsEntries[] = {
    {"GENERAL", "XTAL", &XTAL, 4, nullptr},
    {"GENERAL", "BOOTLOADER_REQ", &BOOTLOADER, 1, nullptr},
    {"GENERAL", "DISPLAY_PARAMS", &MacroParamsSwitch, 1, nullptr},
    {"GENERAL", "WATCHDOG", &WATCHDOG, 1, nullptr},
    {"I2C", "SDA_PORT", &SDA_PORT, 0, nullptr},
    {"I2C", "SDA_PIN", &SDA_PIN, 0, nullptr},
    {"I2C", "SCL_PORT", &SCL_PORT, 0, nullptr},
    {"I2C", "SCL_PIN", &SCL_PIN, 1, nullptr},
    {"LCD", "LCD_DTPORT", &LCD_DTPORT, 0, "PORTB"},
    {"LCD", "LCD_DTPIN", &LCD_DTPIN, 4, nullptr},
    {"LCD", "LCD_RSPORT", &LCD_RSPORT, 0, "PORTB"},
    {"LCD", "LCD_RSPIN", &LCD_RSPIN, 3, nullptr},
    {"LCD", "LCD_ENPORT", &LCD_ENPORT, 0, "PORTB"},
    {"LCD", "LCD_ENPIN", &LCD_ENPIN, 2, nullptr},
    {"LCD", "LCD_INTERFACE", &LCD_INTERFACE, 4, nullptr},
    {"LCD", "LCD_LINES", &LCD_LINES, 2, nullptr},
    {"LCD", "LCD_TYPE", &LCD_TYPE, 0, nullptr},
    {"LCD", "LCD_RWPORT", &LCD_RWPORT, 0, "PORTE"},
    {"LCD", "LCD_RWPIN", &LCD_RWPIN, 0, nullptr},
    {"LCD", "LCD_CS1PORT", &LCD_CS1PORT, 0, "PORTE"},
    {"LCD", "LCD_CS1PIN", &LCD_CS1PIN, 1, nullptr},
    {"LCD", "LCD_CS2PORT", &LCD_CS2PORT, 0, "PORTE"},
    {"LCD", "LCD_CS2PIN", &LCD_CS2PIN, 2, nullptr},
    {"LCD", "INTERNAL_FONT", &INTERNAL_FONT, 0, nullptr, true},
    {"LCD", "GLCD_INVERT_CS_REQ", &GLCD_CS_INVERT, 0, nullptr},
    {"LCD", "GLCD_HI_STROBE_REQ", &GLCD_FAST_STROBE, 0, nullptr},
    {"SERIAL", "RSOUT_MODE", &RSOUT_MODE, 1, nullptr},
    {"SERIAL", "RSIN_MODE", &RSIN_MODE, 1, nullptr},
    {"SERIAL", "RSOUT_PACE", &RSOUT_PACE, 0, nullptr},
    {"SERIAL", "RSIN_TIMEOUT", &RSIN_TIMEOUT, 10000, nullptr},
    {"SERIAL", "SERIAL_BAUD", &SERIAL_BAUD, 9600, nullptr},
    {"SERIAL", "RSOUT_PORT", &RSOUT_PORT, 0, "PORTB"},
    {"SERIAL", "RSOUT_PIN", &RSOUT_PIN, 0, nullptr},
    {"SERIAL", "RSIN_PORT", &RSIN_PORT, 0, "PORTB"},
    {"SERIAL", "RSIN_PIN", &RSIN_PIN, 1, nullptr},
    {"KEYPAD", "KEYPAD_PORT", &KEYPAD_PORT, 0, "PORTB"},
    {"SERIAL", "HSER_SPBRG", &HSERIAL_SPBRG, 32, nullptr},
    {"SERIAL", "HSER_TXSTA", &HSERIAL_TXSTA, 32, nullptr},
    {"SERIAL", "HSER_RCSTA", &HSERIAL_RCSTA, 144, nullptr},
    {"SERIAL", "HSER_BAUD", &HSERIAL_BAUD, 2400, nullptr},
    {"HI2C", "HBUS_BITRATE", &HBUS_BITRATE, 9, nullptr},
};

}  // namespace

void ReadDefaultsFile(const std::string& path) {
  platform::IniFile ini(path);
  // The software I2C lines default by core, as the pass start sets them.
  const std::string bus_port = DeviceInfo.Core == 12 ? "PORTB" : "PORTA";
  for (const DefaultsEntry& e : kDefaultsEntries) {
    if (auto* number = std::get_if<int32_t*>(&e.setting)) {
      int32_t value = ReadIntegerValue(ini, e.section, e.key, e.number);
      **number = e.on_off ? (value != 0 ? 1 : 0) : value;
    } else if (auto* flag = std::get_if<uint8_t*>(&e.setting)) {
      **flag = ReadIntegerValue(ini, e.section, e.key, e.number) != 0 ? 1 : 0;
    } else {
      *std::get<std::string*>(e.setting) =
          ini.ReadString(e.section, e.key, e.text ? e.text : bus_port);
    }
  }
  HbusBitrateFromDefaults = ini.ReadString("HI2C", "HBUS_BITRATE", "").empty() ? 0 : 1;
  SetCrystalConstant();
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
  } else {
    // A program built for another board's pins and crystal would not work:
    // the missing file fails the build like any other error.
    ReportError(ErrorKind::Message, "Unrecognised DEFAULT file '" + name + "'");
  }
}

void CompileRemarks() {
  if (SkipSpaces() == '=') ++ScanPosition;
  GetToken();
  CommentEcho = 0;
}

void CompileDefine() {
  // The statement as written from its word DEFINE on: a comment after it,
  // or a statement after a ':', is no part of the directive.
  const int start = std::max(ScanPosition - 6, 0);
  int end = StatementEndFrom(ScanPosition);
  ScanPosition = end;
  while (end > start && IsWhite(LineChar(end - 1))) --end;
  EmitLine("\t#" + LineOriginal.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}
