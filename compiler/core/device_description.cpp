/*
 * Loads a device's description file into DeviceInfo, enters its registers and some fixed names in
 * the variable table, and answers questions about which port pins exist. ReadDeviceFile takes the
 * settings and pin counts, ReadHardwareRegisters the register section; both feed the file's lines
 * through the scanner and therefore save and restore ScanState. The first bad value sets
 * FileBroken, after which GetDeviceValue returns 0 and the reading loops end. The pin checks
 * combine the results of both readers: pin counts from DeviceInfo.PortPins and addresses from the
 * variable table.
 */
#include "compiler/core/device_description.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/constants.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/variable_table.h"
#include "platform/file_lookup.h"
#include "platform/message_box.h"
#include "platform/text_file.h"

namespace {

constexpr const char* kMessageTitle = "TW_Vane";
// Both section lines are compared with the loaded line as it stands, without Trim or Upper, so a
// trailing blank or another case keeps them from being found.
constexpr const char* kHardwareRegistersLine = "** HARDWARE REGISTERS **";
constexpr const char* kPortPinsLine = "** PORT PINS **";

// Names that built-in functions own; entering them keeps them from being
// declared as variables.
const char* const kReservedNames[] = {"PIXEL", "LCDREAD", "RSIN", "HRSIN", "PULSIN", "RCIN", "POT",
                                      "DIG",   "SIN",     "COS",  "RANDOM", "NCD",   "DCD",  "ABS",
                                      "SQR",   "CREAD",   "EREAD", "ADIN",  "READ"};

struct PortAliases {
  std::string port_lo = "PORTB", port_hi = "PORTA", tris_lo = "TRISB", tris_hi = "TRISA";
};
// Kept between calls: a device whose port count is not above zero takes the pairing used last,
// until ResetDeviceDescriptionState restores the defaults.
PortAliases LastAliases;

// Each reader clears this before it loads the file; a failure then holds for the rest of that
// reading.
bool FileBroken = false;

std::string Upper(std::string text) {
  // The cast matters because toupper is undefined for negative values, which a plain char above
  // 127 may be.
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

// A device name names one file in the INC folder and nothing else.
bool IsPlainFileName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
}

std::filesystem::path IncFolder() {
  if (!CompilerFiles.IncFolder.empty()) return std::filesystem::path(CompilerFiles.IncFolder);
  return platform::IncDir();
}

// The description file on disk (any case), nullopt when there is none.
std::optional<std::filesystem::path> FindDeviceFile() {
  const std::string name = DeviceFileName();
  if (!IsPlainFileName(DeviceInfo.DeviceName)) return std::nullopt;
  auto found = platform::FindFileNoCase(IncFolder(), name);
  // A folder that bears the file's name counts as no file.
  if (found && std::filesystem::is_regular_file(*found)) return found;
  return std::nullopt;
}

bool LoadDeviceFile() {
  // Cleared before the lookup, so a failed load leaves no lines of an earlier device behind.
  loadfile.clear();
  auto path = FindDeviceFile();
  if (!path) return false;
  auto lines = platform::ReadTextLines(*path);
  if (!lines) return false;
  loadfile = std::move(*lines);
  return true;
}

// A description file that cannot be used: the device counts as not found, so
// no assembler source is made from device data that was never read. The
// driver reports a missing file; a broken one is also reported through the
// error lines (written in pass 3, when the register table is built).
bool ShowBoxes = true;  // ReadDeviceFile shows boxes, the register reader reports

// Since GetDeviceValue stops reading once FileBroken is set, one bad line gives one message and
// not one for each line after it.
void FailDeviceFile(const std::string& text) {
  FileBroken = true;
  DeviceInfo.DeviceFound = 0;
  if (ShowBoxes) {
    platform::ShowMessage(kMessageTitle, text);
  } else {
    ReportError(ErrorKind::Plain, text + " (" + DeviceFileName() + ")");
  }
}

std::optional<int32_t> ParseWholeNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  long long value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  const auto [end, ec] = std::from_chars(first, last, value);
  // The whole text must be used up, so "12A" is refused. The wider type lets 4294967295 be seen as
  // out of range instead of wrapping.
  if (ec != std::errc() || end != last || value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// One class-1 entry with exactly the given address or value: no RAM test and
// no bank-gap adjustment. An assembler name other than the source name (an
// alias's address, XTAL's value) replaces the one AddVariableRaw gives.
void EnterFixedEntry(const std::string& name, uint32_t address, int type, const std::string& asm_name) {
  // The address is handed to AddVariableRaw through NextFreeAddress, which is put back afterwards
  // so that fixed entries do not move the place of the next real variable.
  const uint32_t saved_next = NextFreeAddress;
  const int before = VariableCount;
  CurrentOperand.Type = type;
  CurrentOperand.Attribute = 0;
  NextFreeAddress = address;
  AddVariableRaw(name, VariableClass::Register);
  NextFreeAddress = saved_next;
  // When nothing was added, the last entry belongs to another name and must keep its assembler
  // name.
  if (VariableCount > before && !asm_name.empty()) VariableTable[VariableCount - 1].AsmName = asm_name;
}

PortAliases AliasesFor(int port_count) {
  // A count written as 65535 arrives here as -1 and also takes the previous pairing. One port
  // serves as both halves, two give PORTB and PORTA, three or more PORTB and PORTC.
  if (port_count <= 0) return LastAliases;
  if (port_count == 1) return {"GPIO", "GPIO", "TRISIO", "TRISIO"};
  if (port_count == 2) return {"PORTB", "PORTA", "TRISB", "TRISA"};
  return {"PORTB", "PORTC", "TRISB", "TRISC"};
}

void EnterPortAliases() {
  LastAliases = AliasesFor(DeviceInfo.PortCount);
  const std::pair<const char*, std::string> aliases[] = {{"PORTLO", LastAliases.port_lo},
                                                         {"PORTHI", LastAliases.port_hi},
                                                         {"TRISLO", LastAliases.tris_lo},
                                                         {"TRISHI", LastAliases.tris_hi}};
  for (const auto& [alias, reg] : aliases) {
    // The address is looked up in the table, so the device's registers must be entered first. With
    // PORTB at address 6, PORTLO gets address 6 and the assembler name "6".
    const uint32_t address = GetVariableAddress(reg);
    EnterFixedEntry(alias, address, OperandType::Byte, std::to_string(address));
  }
}

// Reads the 16-bit core's layout from line 3 on.
void ReadCore18Lines() {
  DeviceInfo.BankStart.fill(0);
  DeviceInfo.BankEnd.fill(0);
  DeviceInfo.PortCount = GetDeviceValue(3);
  DeviceInfo.HasAdc = GetDeviceValue(4);
  DeviceInfo.AdcResolution = GetDeviceValue(5);
  DeviceInfo.EepromSize = GetDeviceValue(6);
  DeviceInfo.RamBanks = GetDeviceValue(7);
  int line = 8;
  for (uint32_t k = 1; k <= 16 && static_cast<uint32_t>(DeviceInfo.RamBanks) >= k && !FileBroken; ++k) {
    DeviceInfo.BankStart[k - 1] = GetDeviceValue(line++);
    DeviceInfo.BankEnd[k - 1] = GetDeviceValue(line++);
    DeviceInfo.LastBankEnd = DeviceInfo.BankEnd[k - 1];
  }
  DeviceInfo.AccessBankStart = GetDeviceValue(line++);
  DeviceInfo.AccessBankEnd = GetDeviceValue(line++);
  DeviceInfo.HasLfsr = GetDeviceValue(line++) != 0 ? 1 : 0;
  DeviceInfo.HasUart = GetDeviceValue(line++);
  DeviceInfo.HasUsb = GetDeviceValue(line++);
  DeviceInfo.FlashCapable = GetDeviceValue(line++);
  DeviceInfo.MsspType = GetDeviceValue(line++);
  DeviceInfo.EepromOrigin = GetDeviceValue(line++);
  // The values of these two lines are dropped, but the lines are still read, so one without a
  // whole number fails the description.
  GetDeviceValue(line++);
  GetDeviceValue(line++);
  // This layout has no lines for the two counts, so they are fixed.
  DeviceInfo.PageCount = 2;
  DeviceInfo.ActualBanks = 2;
}

// Lines 3 to 24 of the 12- and 14-bit cores.
void ReadCore12And14Lines() {
  DeviceInfo.PageCount = GetDeviceValue(3);
  DeviceInfo.ActualBanks = GetDeviceValue(4);
  DeviceInfo.PortCount = GetDeviceValue(5);
  DeviceInfo.HasAdc = GetDeviceValue(6);
  DeviceInfo.AdcResolution = GetDeviceValue(7);
  DeviceInfo.EepromSize = GetDeviceValue(8);
  for (int k = 0; k < 4; ++k) {
    DeviceInfo.BankStart[k] = GetDeviceValue(9 + 2 * k);
    DeviceInfo.BankEnd[k] = GetDeviceValue(10 + 2 * k);
  }
  DeviceInfo.RamBanks = GetDeviceValue(17);
  DeviceInfo.HasUart = GetDeviceValue(18);
  DeviceInfo.HasUsb = GetDeviceValue(19);
  DeviceInfo.FlashCapable = GetDeviceValue(20);
  DeviceInfo.MsspType = GetDeviceValue(21);
  DeviceInfo.EepromOrigin = GetDeviceValue(22);
  DeviceInfo.HasOscCal = GetDeviceValue(23);
  GetDeviceValue(24);
}

// The port lines after the port pins line, to the end of the file. A file
// without them leaves every port at 8 pins.
void ReadPortPins() {
  // Emptied first, so a file without the section leaves no counts from an earlier device, and
  // KnowsPortPins then tells that there is nothing to check against.
  DeviceInfo.PortPins.clear();
  const auto header = std::find(loadfile.begin(), loadfile.end(), kPortPinsLine);
  for (int n = static_cast<int>(header - loadfile.begin()) + 1;
       header != loadfile.end() && n < static_cast<int>(loadfile.size()) && !FileBroken; ++n) {
    if (Trim(loadfile[n]).empty()) continue;
    const int32_t pins = GetDeviceValue(n);
    // GetDeviceValue leaves the line's first word in StatementWord, so the port name is valid only
    // after that call and until the next one.
    if (!FileBroken) DeviceInfo.PortPins.emplace_back(StatementWord, pins);
  }
}

}  // namespace

std::string DeviceFileName() {
  const std::string& name = DeviceInfo.DeviceName;
  // These two names are file names as they stand; other names get a P in front, so 16F84 becomes
  // P16F84.INF.
  const bool rf = name == "RQN13" || name == "RQP14";
  return (rf ? "" : "P") + name + ".INF";
}

bool DeviceFileBroken() { return FileBroken; }

void ResetDeviceDescriptionState() {
  LastAliases = PortAliases{};
  FileBroken = false;
}

void ReadDeviceLine(int n) {
  std::string text;
  // A line number outside the file gives an empty line, which GetDeviceValue then refuses as no
  // number. A file that is too short is caught this way.
  if (n >= 0 && n < static_cast<int>(loadfile.size())) text = Upper(Trim(loadfile[n]));
  if (static_cast<int>(text.size()) > kMaxLineLength) text.resize(kMaxLineLength);
  LineText = text;
  LineOriginal = text;
  LineLength = static_cast<int>(text.size());
}

// Returns the number and leaves the word before it in StatementWord: "PORTB=6" gives 6 and PORTB.
// It overwrites the scanner's current line, so callers outside this file's readers must save
// ScanState themselves.
int32_t GetDeviceValue(int n) {
  if (FileBroken) return 0;
  ReadDeviceLine(n);
  ScanPosition = 0;
  GetToken();
  StatementWord = Token.substr(0, kMaxNameLength);
  SkipSpaces();
  ++ScanPosition;  // the separator, whatever it is
  GetToken();
  const std::string value_text = Token;
  const auto value = ParseWholeNumber(value_text);
  if (!value) {
    FailDeviceFile("'" + value_text + "' is not a valid integer value");
    return 0;
  }
  // Callers see 65535 as -1, which is not zero: a flag such as HasLfsr still becomes 1.
  return *value == 65535 ? -1 : *value;
}

// DeviceFound is only ever cleared here; a good file leaves it as the caller set it.
void ReadDeviceFile() {
  const ScanStateRecord saved_scan = ScanState;
  FileBroken = false;
  ShowBoxes = true;
  if (!LoadDeviceFile()) {
    FileBroken = true;
    DeviceInfo.DeviceFound = 0;
    platform::ShowMessage(kMessageTitle, "Unrecognised JEX type.");
    ScanState = saved_scan;
    return;
  }
  // The core must be read before the layout is chosen, since the same line numbers mean different
  // things in the two layouts. After a failure the remaining fields are filled with 0.
  DeviceInfo.Core = GetDeviceValue(0);
  DeviceInfo.AvailableRam = GetDeviceValue(1);
  DeviceInfo.RomSize = GetDeviceValue(2);
  if (DeviceInfo.Core == 18) {
    ReadCore18Lines();
  } else {
    ReadCore12And14Lines();
  }
  ReadPortPins();
  loadfile.clear();
  ScanState = saved_scan;
}

void ReadHardwareRegisters() {
  const ScanStateRecord saved_scan = ScanState;
  // This empties the whole variable table, so it has to run before anything else is declared in
  // the pass.
  VariableCount = 0;
  FileBroken = false;
  ShowBoxes = false;
  if (!LoadDeviceFile()) {
    // ReadDeviceFile has shown the box and the driver reports it.
    FileBroken = true;
    DeviceInfo.DeviceFound = 0;
    ScanState = saved_scan;
    return;
  }
  const auto header = std::find(loadfile.begin(), loadfile.end(), kHardwareRegistersLine);
  if (header == loadfile.end()) {
    FailDeviceFile(std::string("No \"") + kHardwareRegistersLine + "\" line in the device description");
    loadfile.clear();
    ScanState = saved_scan;
    return;
  }
  CurrentOperand.Type = OperandType::Byte;
  CurrentOperand.Attribute = 0;
  const int first = static_cast<int>(header - loadfile.begin()) + 1;
  // The search starts at the register header; without a port section it ends at the end of the
  // file, and all remaining lines are registers.
  const auto ports = std::find(header, loadfile.end(), kPortPinsLine);
  const int count = static_cast<int>(ports - loadfile.begin());
  for (int n = first; n < count && !FileBroken; ++n) {
    if (Trim(loadfile[n]).empty()) continue;  // a blank line names nothing
    const int32_t address = GetDeviceValue(n);
    // After a failure the address is a mere 0, so the name must not be entered with it.
    if (FileBroken) break;
    EnterFixedEntry(StatementWord, static_cast<uint32_t>(address), OperandType::Byte, "");
  }
  loadfile.clear();
  // Aliases and fixed names follow only a complete register list, because the aliases copy
  // addresses from it.
  if (!FileBroken) {
    EnterPortAliases();
    EnterFixedEntry("XTAL", static_cast<uint32_t>(XTAL), OperandType::Number, std::to_string(XTAL));
    for (const char* name : kReservedNames) EnterFixedEntry(name, 0, OperandType::Byte, "");
  }
  ScanState = saved_scan;
}

// Brings the table's entry in line after XTAL has changed, as ReadDefaultsFile does. Address and
// assembler name both carry the value, so 20 gives 20 and "20". Without such an entry nothing
// happens.
void SetCrystalConstant() {
  for (int i = 0; i < VariableCount; ++i) {
    VariableEntry& entry = VariableTable[static_cast<size_t>(i)];
    if (entry.SourceName != "XTAL" || entry.Type != OperandType::Number) continue;
    entry.Address = static_cast<uint32_t>(XTAL);
    entry.AsmName = std::to_string(XTAL);
    return;
  }
}

namespace {

bool IsPortRegisterName(const std::string& name) {
  return name == "GPIO" ||
         (name.size() == 5 && name.compare(0, 4, "PORT") == 0 && name[4] >= 'A' && name[4] <= 'E');
}

// The address of a register of the table, without touching CurrentOperand.
bool RegisterAddress(const std::string& name, uint32_t& address) {
  // FindVariable delivers its result in CurrentOperand, so the operand being worked on is saved
  // around it. When the name is not found the address means nothing, and callers must test the
  // result first.
  const CurrentOperandRecord saved = CurrentOperand;
  const bool found = FindVariable(0, name);
  address = CurrentOperand.Address;
  CurrentOperand = saved;
  return found;
}

void ReportMissingPin(const std::string& pin, const std::string& port, int pins) {
  std::string text = "The " + DeviceInfo.DeviceName + " has no pin " + pin;
  // With 6 pins the text says "bits 0 to 5". An empty port name leaves this part out, for a port
  // the device does not have.
  if (!port.empty()) text += ": " + port + " has bits 0 to " + std::to_string(pins - 1);
  ReportError(ErrorKind::Message, text);
}

}  // namespace

bool KnowsPortPins() { return !DeviceInfo.PortPins.empty(); }

// Ports are matched by address and not by name, so an alias such as PORTLO finds the pin count of
// the port it stands for.
bool PortAtAddress(uint32_t address, std::string& port, int& pins) {
  for (const auto& [name, count] : DeviceInfo.PortPins) {
    uint32_t at = 0;
    if (!RegisterAddress(name, at) || at != address) continue;
    port = name;
    pins = count;
    return true;
  }
  return false;
}

bool CheckPortBit(const std::string& shown, uint32_t address, int bit) {
  std::string port;
  int pins = 0;
  // An address that belongs to no listed port passes, as does every bit when the file gave no pin
  // counts. For a port with 6 pins, bit 5 passes and bit 6 is reported.
  if (!PortAtAddress(address, port, pins) || (bit >= 0 && bit < pins)) return true;
  ReportMissingPin(shown + "." + std::to_string(bit), port, pins);
  return false;
}

bool CheckPinNumber(int32_t number) {
  // The range is checked even when the device's pin counts are unknown.
  if (number < 0 || number > 15) {
    ReportError(ErrorKind::Message, "PIN number must be 0 to 15");
    return false;
  }
  if (!KnowsPortPins()) return true;
  const std::string port = number < 8 ? "PORTB" : "PORTA";
  // Numbers 0 to 7 are bits of PORTB and 8 to 15 bits of PORTA, so 10 is PORTA.2.
  const int bit = number < 8 ? number : number - 8;
  const std::string pin = std::to_string(number) + " (" + port + "." + std::to_string(bit) + ")";
  uint32_t address = 0;
  if (!RegisterAddress(port, address)) {
    ReportMissingPin(pin, "", 0);
    return false;
  }
  std::string owner;
  int pins = 0;
  if (!PortAtAddress(address, owner, pins) || bit < pins) return true;
  ReportMissingPin(pin, owner, pins);
  return false;
}

bool CheckWrittenPortBit(const std::string& written) {
  const std::size_t dot = written.find('.');
  if (!KnowsPortPins() || dot == std::string::npos || dot + 1 >= written.size()) return true;
  const std::string port = written.substr(0, dot);
  const std::string bit_text = written.substr(dot + 1);
  // Only GPIO and PORTA to PORTE followed by a numeric bit are judged here; other operands, such
  // as one with a named bit, pass unchecked.
  if (!IsPortRegisterName(port) || !IsDigitStart(static_cast<unsigned char>(bit_text[0]))) return true;
  uint32_t address = 0;
  if (!RegisterAddress(port, address)) {
    ReportMissingPin(written, "", 0);
    return false;
  }
  return CheckPortBit(port, address, ParseNumber(bit_text));
}
