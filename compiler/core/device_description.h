#pragma once
// The device description file (INC/P<name>.INF) and its register table.
#include <cstdint>
#include <string>

void ReadDeviceFile();         // fills DeviceInfo; DeviceFound 0 when missing
void ReadHardwareRegisters();  // registers, port aliases, XTAL, reserved names
// The constant XTAL takes the crystal setting as it now stands (after a
// DECLARE XTAL, a defaults file, or the reset at a pass start).
void SetCrystalConstant();

// Line n of the loaded file (loadfile), upper-cased and trimmed, into the
// scanner's line buffer.
void ReadDeviceLine(int n);
// The value of line n ("NAME = 14"; 65535 stands for -1). The name is left in
// StatementWord. A line that holds no whole number marks the file as broken
// (see DeviceFileBroken) and gives 0.
int32_t GetDeviceValue(int n);

// The description file of the current DeviceName: the letter P, the name and
// ".INF" (no P for the RF models RQN13 and RQP14), in the compiler's INC folder.
std::string DeviceFileName();

// True once the file read last could not be used (missing, unreadable or
// malformed); the readers then leave DeviceFound 0.
bool DeviceFileBroken();

// Back to program start: the port aliases of the previous table build.
void ResetDeviceDescriptionState();

// Port pins. A register address that is a port's (also under another of the
// port's names: PORTB of a GPIO device) gives the port's name and its pins;
// nothing when the device has no port there, or when its description lists
// no ports at all (every bit then counts as a pin).
bool KnowsPortPins();
bool PortAtAddress(uint32_t address, std::string& port, int& pins);
// A bit of the register at `address`, written `shown`.`bit`, that is no pin
// the device has is reported ("The 1QB02 has no pin PORTA.5: PORTA has bits
// 0 to 4"); false then. A register that is no port passes.
bool CheckPortBit(const std::string& shown, uint32_t address, int bit);
// The same for a pin number: 0 to 7 are PORTB's bits, 8 to 15 PORTA's (a
// number outside 0 to 15 is refused too).
bool CheckPinNumber(int32_t number);
// A port bit as written (PORTA.5, PORTD.1): a port the device lacks or a bit
// it does not have is reported before any lookup of the name; false then.
// Any other text passes.
bool CheckWrittenPortBit(const std::string& written);
