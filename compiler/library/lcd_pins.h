#pragma once
// The pins an LCD module is wired to, as the library routines drive them, and
// the check that no two of its lines share a pin: a control line on one of
// the data lines would be driven by every byte the program writes.
#include <cstdint>
#include <string>

struct LcdLine {
  const char* role;  // "RS", "EN" ...
  std::string port;
  int32_t pin;
};

// The graphic module's register select and enable: as declared, and by
// default PORTB.3 and PORTB.2 as for a text LCD, except where that default
// lies on the module's data port (its own default, PORTB): there PORTA.3 and
// PORTA.2, pins every device that can drive the module has.
LcdLine GraphicRsLine();
LcdLine GraphicEnLine();

// "" when the lines of the LCD the program drives (a graphic module when
// `graphic`, else a text LCD) each have a pin of their own, else a message
// that names the colliding pins.
std::string LcdPinCollisionMessage(bool graphic);
