#pragma once
// END/STOP, LET, PORTB_PULLUPS, ALL_DIGITAL, the I2C bus primitives and the
// refused statement words; their handlers are declared in
// statement_handlers.h. True for "ON", "TRUE", "1" (and false for "OFF",
// "FALSE", "0" in IsOffWord), the settings of the two device switches.
#include <string>

bool IsOnWord(const std::string& word);
bool IsOffWord(const std::string& word);
