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
