// WriteLibraryFile14: the library include file of a 14-bit core program, in
// its fixed order of sections, and the file writing shared with the 16-bit
// core's writer.
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "compiler/core/assembler_names.h"
#include "compiler/core/compiler_state.h"
#include "compiler/core/variable_table.h"
#include "compiler/core/errors.h"
#include "compiler/core/request_origins.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/library/interrupt_saves.h"
#include "compiler/library/lcd_pins.h"
#include "compiler/library/library_text.h"
#include "compiler/library/library_writer.h"
#include "platform/message_box.h"
#include "platform/text_file.h"

uint8_t LibraryFileFailed = 0;

std::string DeviceIncludeFileName(const std::string& device_name) {
  const bool rf_model = device_name == "RQN13" || device_name == "RQP14";
  return (rf_model ? "" : "P") + device_name + ".ltw";
}

namespace {

void LookupCoreRegisters(LibraryBuild& b) {
  bool found = false;
  b.status = LookupTableAddress("STATUS", found);
  b.fsr = LookupTableAddress("FSR", found);
  b.pclath = LookupTableAddress("PCLATH", found);
}

// The values the routine texts compute from the settings (XTAL is above 0
// here; SERIAL_BAUD only where a routine that divides by it is written).
void AddComputedValues(LibraryBuild& b) {
  const int32_t xtal = XTAL;
  const int32_t ms_loop = 1000 - 36 / xtal;
  b.values["MSLOOP_H"] = Num(ms_loop >> 8);
  b.values["MSLOOP_L"] = Num(ms_loop & 255);
  b.values["XTAL_50_4"] = Num(static_cast<int64_t>(xtal) * 50 / 4);
  b.values["XTAL_50_4_L"] = Num(static_cast<int64_t>(xtal) * 50 / 4 & 255);
  b.values["XTAL_50_4_H"] = Num(static_cast<int64_t>(xtal) * 50 / 4 >> 8 & 255);
  b.values["BUTTON_DELAY"] = Num(BUTTON_DELAY);
  if (SERIAL_BAUD > 0) b.values["BIT_TIME"] = Num(1000000 / SERIAL_BAUD - 52 / xtal);
  bool found = false;
  const uint32_t option_reg = LookupTableAddress("OPTION_REG", found);
  b.values["OPTION_BANKED"] = Num((found ? option_reg : 129u) & 127u);
  // The EEPROM data register and the 8-bit A/D result go by other names on
  // some devices.
  for (const auto& [name, other] : {std::pair{"EEDAT", "EEDATA"}, std::pair{"ADRES", "ADRESH"}}) {
    uint32_t address = LookupTableAddress(name, found);
    if (!found) address = LookupTableAddress(other, found);
    b.values[name] = Num(address);
  }
}

int PageBitCount(int page_count) {
  switch (page_count) {
    case 1: return 2;
    case 2: return 4;
    case 3:
    case 4: return 8;
    default: return 0;
  }
}

void AddResetVector(LibraryBuild& b) {
  if (BOOTLOADER) {
    b.Add(WATCHDOG ? "\tclrwdt" : "\tnop");
    b.Add("\tmovlw high Start@");
    b.Add("\tmovwf " + Num(b.pclath));
    b.Add("\tgoto Start@");
    b.Add("\tOrg 4");
  } else {
    b.Add("\tgoto Start@");
  }
}

void AddInterruptVector(LibraryBuild& b) {
  if (InterruptsUsed) {
    if (!BOOTLOADER) b.Add("\torg 4");
    if (WATCHDOG) b.Add("\tclrwdt");
    b.Add("\tmovwf wsave");
    b.Add("\tmovfw " + Num(b.status));
    b.Add("\tclrf " + Num(b.status));
    b.Add("\tmovwf ssave");
    b.Add("\tmovfw " + Num(b.pclath));
    b.Add("\tmovwf psave");
    b.Add("\tclrf " + Num(b.pclath));
    b.Add("\tmovfw " + Num(b.fsr));
    b.Add("\tmovwf fsrsave");
    // The work variables the handler can change; without the automatic save
    // CONTEXT SAVE keeps them.
    if (AUTO_CONTEXT_SAVE == 1) AddHandlerSaveCopies(b, true, true);
    b.Add("\tmovlw high " + InterruptLabel);
    b.Add("\tmovwf " + Num(b.pclath));
    b.Add("\tgoto " + InterruptLabel);
  } else if (SoftInterruptOn) {
    if (!BOOTLOADER) b.Add("\tOrg 4");
    b.Add("\treturn");
  }
}

void AddSerialStartup(LibraryBuild& b) {
  bool found = false;
  const std::string status = Num(b.status);
  const std::string spbrg = Num(LookupTableAddress("SPBRG", found));
  const std::string txsta = Num(LookupTableAddress("TXSTA", found));
  const std::string rcsta = Num(LookupTableAddress("RCSTA", found));
  const std::string sspcon = Num(LookupTableAddress("SSPCON", found));
  const std::string sspadd = Num(LookupTableAddress("SSPADD", found));
  const std::string sspstat = Num(LookupTableAddress("SSPSTAT", found));
  const bool usart = b.usart_startup;
  const bool mssp = LibraryRequestFlags.MsspStartup != 0;
  if (usart && mssp) {
    for (const std::string& line :
         {"\tbsf " + status + ",5", "\tmovlw " + Num(HSERIAL_SPBRG), "\tmovwf " + spbrg,
          "\tmovlw " + Num(HSERIAL_TXSTA), "\tmovwf " + txsta, "\tmovlw " + Num(HBUS_BITRATE),
          "\tmovwf " + sspadd, std::string("\tmovlw 10000000b"), "\tmovwf " + sspstat, "\tbcf " + status + ",5",
          "\tmovlw " + Num(HSERIAL_RCSTA), "\tmovwf " + rcsta, std::string("\tmovlw 40"), "\tmovwf " + sspcon}) {
      b.Add(line);
    }
  } else if (usart) {
    for (const std::string& line :
         {"\tbsf " + status + ",5", "\tmovlw " + Num(HSERIAL_SPBRG), "\tmovwf " + spbrg,
          "\tmovlw " + Num(HSERIAL_TXSTA), "\tmovwf " + txsta, "\tbcf " + status + ",5",
          "\tmovlw " + Num(HSERIAL_RCSTA), "\tmovwf " + rcsta}) {
      b.Add(line);
    }
  } else if (mssp) {
    for (const std::string& line :
         {std::string("\tmovlw 40"), "\tmovwf " + sspcon, "\tbsf " + status + ",5", "\tmovlw " + Num(HBUS_BITRATE),
          "\tmovwf " + sspadd, std::string("\tmovlw 10000000b"), "\tmovwf " + sspstat, "\tbcf " + status + ",5"}) {
      b.Add(line);
    }
  }
}

void AddStartup(LibraryBuild& b) {
  b.Add("Start@");
  bool found = false;
  const uint32_t bpf = LookupTableAddress("BPF", found);
  if (b.bpf_in_use && found) b.Add("\tclrf " + Num(bpf));
  const uint32_t bpfh = LookupTableAddress("BPFH", found);
  if (b.bpfh_in_use && found) b.Add("\tclrf " + Num(bpfh));
  AddSerialStartup(b);
  // The calibration value is returned in W by a call of the last word.
  for (const auto& [wanted, call] : {std::pair{OscCalTop1K, "\tcall 03FFh"}, std::pair{OscCalTop2K, "\tcall 07FFh"}}) {
    if (!wanted) continue;
    b.Add(call);
    b.Add("\tbsf STATUS,5");
    b.Add("\tmovwf OSCCAL");
    b.Add("\tbcf STATUS,5");
  }
}

void FailLibrary(const std::string& text) {
  LibraryFileFailed = 1;
  ErrorMemo.push_back(ErrorLineText(0, text));
  ++ErrorCount;
}

// Writes the records; any old file of that name is removed first, so the
// assembler can never read a library left from an earlier build.
void WriteRecords(const std::vector<std::string>& records) {
  const std::string& path = CompilerFiles.LibraryIncludePath;
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  if (!platform::WriteTextLines(path, records)) {
    platform::ShowMessage("TW_Vane", "Unable to Create " + path + "\r\nMake sure it's not Write Protected");
    FailLibrary("Unable to Create " + path + ". Make sure it's not Write Protected");
  }
}

void WriteLibraryFile(bool (*build)(std::vector<std::string>&, std::string&)) {
  LibraryFileFailed = 0;
  std::vector<std::string> records;
  std::string error;
  if (!build(records, error)) {
    std::error_code ignored;
    std::filesystem::remove(CompilerFiles.LibraryIncludePath, ignored);
    FailLibrary("Library file not created: " + error);
    return;
  }
  WriteRecords(records);
}

}  // namespace

// HSERIAL_SPBRG from the baud rate (rounded to the nearest divisor of 16 or
// 64 by BRGH), the parity equate and the serial equates; then the SSPADD
// value of a declared bus rate in kHz.
bool AddSerialSettings(LibraryBuild& b, std::string& error) {
  LibraryRequestFlagSet& flags = LibraryRequestFlags;
  const bool hserial_used = flags.hrsout || flags.hrsin;
  if (!KeyDeclared("HSERIAL_SPBRG")) {
    if (HSERIAL_BAUD > 0) {
      const uint32_t clock = static_cast<uint32_t>(XTAL) * 1000000u / static_cast<uint32_t>(HSERIAL_BAUD);
      HSERIAL_SPBRG = static_cast<int32_t>((HSERIAL_TXSTA & 4) ? ((clock + 8u) >> 4) - 1u
                                                                 : ((clock + 32u) >> 6) - 1u);
      // The divisor register is 8 bits wide: another value gives another rate.
      if (hserial_used && (HSERIAL_SPBRG < 0 || HSERIAL_SPBRG > 255)) {
        error = "HSERIAL_BAUD " + Num(HSERIAL_BAUD) + " is not possible with XTAL " + Num(XTAL);
        return false;
      }
    } else if (hserial_used) {
      error = "HSERIAL_BAUD must be above 0";
      return false;
    }
  }
  if (KeyDeclared("HSERIAL_PARITY")) {
    flags.hs_par = 1;
    b.Add("HSERIAL_PARITY = 1");
  }
  if (hserial_used) {
    b.Add("HSERIAL_SPBRG = " + Num(HSERIAL_SPBRG));
    b.Add("HSERIAL_TXSTA = " + Num(HSERIAL_TXSTA));
    b.Add("HSERIAL_RCSTA = " + Num(HSERIAL_RCSTA));
    b.Add("HSERIAL_BAUD = " + Num(HSERIAL_BAUD));
  }
  // A declared rate is in kHz; without one (nor a defaults file's register
  // value) the bus runs at 100 kHz on the declared crystal. SSPADD is 8 bits
  // wide: another value would give another rate.
  const bool declared = KeyDeclared("HBUS_BITRATE");
  if (declared || !HbusBitrateFromDefaults) {
    const int64_t khz = declared ? HBUS_BITRATE : 100;
    if (khz <= 0) {
      if (!flags.MsspStartup) return true;
      error = "HBUS_BITRATE must be above 0";
      return false;
    }
    const int64_t value = static_cast<int64_t>(XTAL) * 1000 / (khz * 4) - 1;
    if (flags.MsspStartup && (value < 0 || value > 255)) {
      error = "HBUS_BITRATE " + Num(khz) + " is not possible with XTAL " + Num(XTAL);
      return false;
    }
    HBUS_BITRATE = static_cast<int32_t>(value);
  }
  return true;
}

bool BuildLibraryText14(std::vector<std::string>& records, std::string& error) {
  // Delays, timeouts and baud rates divide by the crystal frequency.
  if (XTAL <= 0) {
    error = "XTAL must be above 0";
    return false;
  }
  if (LIBRARY) {
    ResolveRoutineRequests();
    // The bit-mask and DTMF tables are entered through the computed-jump
    // macro, which must then be defined.
    if (LibraryRequestFlags.c_bt || LibraryRequestFlags.dtmf_o) LibraryRequestFlags.s_o = 1;
    // The serial bit time divides by the baud rate.
    const std::string baud = LibraryRequestFlags.sr_dly || LibraryRequestFlags.rsin_st ? SerialBaudFault() : "";
    if (!baud.empty()) {
      error = baud;
      return false;
    }
  }
  LibraryBuild b;
  LookupCoreRegisters(b);
  AddComputedValues(b);
  AddBanner(b);
  if (ConfigGiven) b.Add("\tCONFIG_REQ = 1");
  if (WATCHDOG) b.Add("WATCHDOG_REQ = 1");
  b.Add("\tLIST  P = " + DeviceInfo.DeviceName + " , f = INHX8M , w = 2, x = on, r = DEC");
  b.Add("\t#include \"" + DeviceIncludeFileName(DeviceInfo.DeviceName) + "\"");
  AddDeviceEquates(b);
  b.Add("p@b = 0");
  b.page_bits = PageBitCount(DeviceInfo.PageCount);
  if (ConfigGiven) b.Add(ConfigLine);
  AddMacros14(b);
  AddVariableEquates(b);
  if (!AddSerialSettings(b, error)) return false;
  AddEepromData(b);
  if (!DeviceInfo.FlashCapable) BOOTLOADER = 0;
  b.Add("\tOrg 0");
  if (LIBRARY) {
    AddResetVector(b);
    AddInterruptVector(b);
    AddRoutines14(b);
    b.Add("\tif($ >= 2048)");
    b.Add("\tERROR \"Library has exceeded page 0.\"");
    b.Add("\tendif");
    AddStartup(b);
  }
  return FinishLibraryBuild(b, records, error);
}

namespace {

// Routines that drive a peripheral: the registers it must have. The
// routine texts name these registers as symbols of the device include
// file, so without the check a device lacking them fails in the assembler.
struct HardwareNeed {
  uint8_t LibraryRequestFlagSet::*flag;
  const char* routine;
  const char* hardware;
  std::vector<const char*> registers;
};

const std::vector<HardwareNeed>& HardwareNeeds() {
  using F = LibraryRequestFlagSet;
  static const std::vector<const char*> uart = {"TXREG", "RCREG", "TXSTA", "RCSTA", "SPBRG", "PIR1"};
  static const std::vector<const char*> i2c = {"SSPBUF", "SSPCON", "SSPCON2", "SSPSTAT", "SSPADD", "PIR1"};
  static const std::vector<HardwareNeed> needs = {
      {&F::hrsout, "hrsout", "a hardware serial port", uart},
      {&F::hrsin, "hrsin", "a hardware serial port", uart},
      {&F::hrsin2, "hrsin2", "a hardware serial port", uart},
      {&F::h_rsin, "h@rsin", "a hardware serial port", uart},
      {&F::hs_par, "hs@par", "a hardware serial port", uart},
      {&F::hbusinb, "hbusinb", "a hardware I2C port", i2c},
      {&F::hbusin2, "hbusin2", "a hardware I2C port", i2c},
      {&F::hbusoutb, "hbusoutb", "a hardware I2C port", i2c},
      {&F::hbusout2, "hbusout2", "a hardware I2C port", i2c},
      {&F::hbus_strt, "hbus@strt", "a hardware I2C port", i2c},
      {&F::hbus_restrt, "hbus@restrt", "a hardware I2C port", i2c},
      {&F::h_pwm, "h@pwm", "two capture/compare/PWM units on PORTC",
       {"T2CON", "PR2", "CCPR1L", "CCP1CON", "CCPR2L", "CCP2CON", "PORTC"}},
      {&F::rd_ad, "rd@ad", "an A/D converter", {"ADCON0", "ADRESH"}},
  };
  return needs;
}

// The first requested routine whose peripheral the device lacks, as a
// message (and the routine's label); "" when there is none.
std::string MissingHardwareMessage(std::string& routine) {
  if (DeviceInfo.Core == 18) return {};
  for (const HardwareNeed& need : HardwareNeeds()) {
    if (!(LibraryRequestFlags.*(need.flag))) continue;
    for (const char* reg : need.registers) {
      bool found = false;
      LookupTableAddress(reg, found);
      if (!found) {
        routine = need.routine;
        return std::string("The library routine ") + need.routine + " needs " + need.hardware +
               ", which the device " + DeviceInfo.DeviceName + " does not have";
      }
    }
  }
  return {};
}

// The routines through which statements drive an LCD: the text writer
// (PRINT, CLS and CURSOR on a text LCD, PRINT on a graphic one) and the
// graphic module's statements.
const std::vector<std::string>& LcdRoutines() {
  static const std::vector<std::string> routines = {"print",        "Glcd@cls",     "glcd_cur",    "LCD_PLOT",
                                                    "LCD_PIXEL_REQ", "LCD_READBYTE", "LCD_PUTBYTE", "LCD_GETPOS"};
  return routines;
}

// The LCD the program asked to drive (LibraryRequestFlags as the statements
// left them) has two lines on one pin: a message naming them, else "".
std::string LcdPinFault() {
  const bool graphic = LCD_TYPE == 1 && DeviceInfo.Core == 14;
  for (const std::string& routine : LcdRoutines()) {
    const uint8_t* flag = FindRequestFlag(routine);
    if (flag != nullptr && *flag != 0) return LcdPinCollisionMessage(graphic);
  }
  return {};
}

// The crystals (whole MHz) for which the core's library has a microsecond
// delay, as the message lists them ("4, 8 and 10"). The writers themselves
// are asked, for the crystals of up to 64 MHz.
std::string MicrosecondDelayCrystals() {
  const LibraryRequestFlagSet requests = LibraryRequestFlags;
  const int32_t xtal = XTAL;
  const uint8_t bootloader = BOOTLOADER;
  const LibraryBuild missing = LastLibraryBuildMissing();
  std::vector<int32_t> crystals;
  for (int32_t mhz = 1; mhz <= 64; ++mhz) {
    LibraryRequestFlags = LibraryRequestFlagSet{};
    LibraryRequestFlags.dl_us = 1;
    XTAL = mhz;
    std::vector<std::string> records;
    std::string error;
    if (DeviceInfo.Core == 12) BuildLibraryText12(records, error);
    if (DeviceInfo.Core == 14) BuildLibraryText14(records, error);
    if (DeviceInfo.Core == 18) BuildLibraryText18(records, error);
    if (std::any_of(records.begin(), records.end(), [](const std::string& r) { return r.rfind("dl@us", 0) == 0; })) {
      crystals.push_back(mhz);
    }
  }
  LibraryRequestFlags = requests;
  XTAL = xtal;
  BOOTLOADER = bootloader;
  LastLibraryBuildMissing() = missing;
  std::string text;
  for (std::size_t i = 0; i < crystals.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == crystals.size() ? " and " : ", ") + std::to_string(crystals[i]);
  }
  return text;
}

// The library that the requests (LibraryRequestFlags) make: its text, and
// the first fault that keeps it from being written for the device.
struct LibraryCheck {
  std::vector<std::string> records;
  LibraryBuild missing;
  bool built = false;      // the text is complete
  std::string fault;       // "" when the library can be written
  std::string routine;     // the routine the fault is reported at
  bool lcd_fault = false;  // the LCD's pins: reported at the first LCD statement
};

LibraryCheck CheckLibrary() {
  LibraryCheck check;
  const LibraryRequestFlagSet requests = LibraryRequestFlags;
  const uint8_t bootloader = BOOTLOADER;
  LastLibraryBuildMissing() = LibraryBuild{};
  std::string error;
  if (DeviceInfo.Core == 12) BuildLibraryText12(check.records, error);
  if (DeviceInfo.Core == 14) BuildLibraryText14(check.records, error);
  if (DeviceInfo.Core == 18) BuildLibraryText18(check.records, error);
  // The build resolved the requests into the routines they call.
  check.fault = MissingHardwareMessage(check.routine);
  const bool delay_needed = LibraryRequestFlags.dl_us != 0;
  LibraryRequestFlags = requests;
  BOOTLOADER = bootloader;
  check.missing = LastLibraryBuildMissing();
  const LibraryBuild& missing = check.missing;
  if (check.fault.empty() && !missing.missing_registers.empty()) {
    check.fault = MissingNamesMessage(missing);
    check.routine = missing.missing_registers.begin()->second;
  }
  if (check.fault.empty()) {
    check.fault = LcdPinFault();
    check.lcd_fault = !check.fault.empty();
    if (check.lcd_fault) return check;
  }
  // The microsecond delay is written for a few crystals only; every timed
  // routine calls it.
  check.built = error.empty() && missing.missing_work.empty();
  const auto& absent = missing.missing_routines;
  const bool delay_missing =
      check.built
          ? std::none_of(check.records.begin(), check.records.end(),
                         [](const std::string& r) { return r.rfind("dl@us", 0) == 0; })
          : std::find(absent.begin(), absent.end(), "dl@us") != absent.end();
  if (check.fault.empty() && delay_needed && delay_missing) {
    check.fault = "The library has no microsecond delay for XTAL " + std::to_string(XTAL) +
                  " on this core; it has one for XTAL " + MicrosecondDelayCrystals();
    check.routine = "dl@us";
  }
  // A routine the core's writer lacks would be an undefined symbol for
  // the assembler; the statement that asked for it is refused here.
  if (check.fault.empty() && !missing.missing_routines.empty()) {
    check.fault = MissingRoutineMessage(missing);
    check.routine = missing.missing_routines.front();
  }
  return check;
}

}  // namespace

void DeclareLibraryWorkVariables() {
  // A declaration can make a routine name further work variables (the
  // start-up code clears BPF once it exists), so a few rounds are run.
  for (int round = 0; round < 4; ++round) {
    const LibraryCheck check = CheckLibrary();
    if (check.lcd_fault) return ReportErrorAtFirstRequest(LcdRoutines(), check.fault);
    if (!check.fault.empty()) {
      // A fault of a routine that another routine asked for is reported at
      // the statement whose requests lead to it.
      const LibraryRequestFlagSet requests = LibraryRequestFlags;
      const auto fails = [&check, &requests](const LibraryRequestFlagSet& flags) {
        LibraryRequestFlags = flags;
        const bool same = CheckLibrary().fault == check.fault;
        LibraryRequestFlags = requests;
        return same;
      };
      return ReportErrorAtCause(check.routine, check.fault, fails);
    }
    if (check.missing.missing_work.empty()) {
      if (check.built) CheckProgramNamesAgainst(AssemblerLevelNames(check.records));
      return;
    }
    for (const std::string& name : check.missing.missing_work) DeclareSystemVariable(name);
  }
}

std::vector<std::string> LibraryRecordsForAnalysis() {
  const LibraryRequestFlagSet requests = LibraryRequestFlags;
  const uint8_t bootloader = BOOTLOADER;
  const int32_t spbrg = HSERIAL_SPBRG, bitrate = HBUS_BITRATE;
  const LibraryBuild missing = LastLibraryBuildMissing();
  std::vector<std::string> records;
  std::string error;
  if (DeviceInfo.Core == 12) BuildLibraryText12(records, error);
  if (DeviceInfo.Core == 14) BuildLibraryText14(records, error);
  if (DeviceInfo.Core == 18) BuildLibraryText18(records, error);
  LibraryRequestFlags = requests;
  BOOTLOADER = bootloader;
  HSERIAL_SPBRG = spbrg;
  HBUS_BITRATE = bitrate;
  LastLibraryBuildMissing() = missing;
  return records;
}

void WriteLibraryFile14() { WriteLibraryFile(BuildLibraryText14); }
void WriteLibraryFile18() { WriteLibraryFile(BuildLibraryText18); }
