#include "compiler/library/lcd_pins.h"

#include <optional>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/library/library_text.h"

namespace {

// A default pin moved off the graphic module's data port.
LcdLine GraphicControlLine(const char* role, const char* key, const std::string& port, int32_t pin,
                           int32_t default_pin) {
  const bool text_default = !KeyDeclared(key) && port == "PORTB" && pin == default_pin;
  if (text_default && LCD_DTPORT == "PORTB") return {role, "PORTA", default_pin};
  return {role, port, pin};
}

// The register address of a port, by any of its names (GPIO and PORTB are
// one port on some devices); nullopt when the device lacks it, which the
// routine writers report themselves.
std::optional<uint32_t> PortAddress(const std::string& port) {
  bool found = false;
  const uint32_t address = LookupTableAddress(port, found);
  if (!found) return std::nullopt;
  return address;
}

std::string PinText(const LcdLine& line) { return line.port + "." + Num(line.pin); }

}  // namespace

LcdLine GraphicRsLine() { return GraphicControlLine("RS", "LCD_RSPIN", LCD_RSPORT, LCD_RSPIN, 3); }
LcdLine GraphicEnLine() { return GraphicControlLine("EN", "LCD_ENPIN", LCD_ENPORT, LCD_ENPIN, 2); }

std::string LcdPinCollisionMessage(bool graphic) {
  std::vector<LcdLine> controls;
  int first_data = 0, last_data = 7;
  if (graphic) {
    controls = {GraphicRsLine(), {"RW", LCD_RWPORT, LCD_RWPIN}, GraphicEnLine(),
                {"CS1", LCD_CS1PORT, LCD_CS1PIN}, {"CS2", LCD_CS2PORT, LCD_CS2PIN}};
  } else {
    controls = {{"RS", LCD_RSPORT, LCD_RSPIN}, {"EN", LCD_ENPORT, LCD_ENPIN}};
    // A 4-bit bus takes pins 0 to 3 from pin 0, else pins 4 to 7.
    if (LCD_INTERFACE != 8) {
      first_data = LCD_DTPIN == 0 ? 0 : 4;
      last_data = first_data + 3;
    }
  }
  const std::optional<uint32_t> data_port = PortAddress(LCD_DTPORT);
  std::string on_data;
  for (const LcdLine& c : controls) {
    if (!data_port || PortAddress(c.port) != data_port || c.pin < first_data || c.pin > last_data) continue;
    on_data += (on_data.empty() ? "" : ", ") + std::string(c.role) + " " + PinText(c);
  }
  if (!on_data.empty()) {
    return "The LCD's control pins must not be its data pins " + LCD_DTPORT + "." + Num(first_data) + " to " +
           LCD_DTPORT + "." + Num(last_data) + ": " + on_data;
  }
  for (std::size_t i = 0; i < controls.size(); ++i) {
    for (std::size_t j = i + 1; j < controls.size(); ++j) {
      const std::optional<uint32_t> port = PortAddress(controls[i].port);
      if (port && port == PortAddress(controls[j].port) && controls[i].pin == controls[j].pin) {
        return std::string("The LCD's control pins ") + controls[i].role + " and " + controls[j].role +
               " must not share the pin " + PinText(controls[i]);
      }
    }
  }
  return {};
}
