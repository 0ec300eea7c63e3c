// WriteLibraryFile12: the library include file of a 12-bit core program, in
// its fixed order of sections.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/library/library_text12.h"
#include "compiler/library/library_writer.h"
#include "platform/message_box.h"
#include "platform/text_file.h"

namespace {

void AddBanner12(LibraryBuild& b) {
  const std::string rule = ";" + std::string(40, '*');
  std::string product = ";* TARNWICK VANE Compiler. Version 1.23";
  product.resize(40, ' ');
  product += '*';
  b.Add(rule);
  b.Add(";*         Code Produced by the         *");
  b.Add(product);
  b.Add(rule);
}

void AddDeviceEquates12(LibraryBuild& b) {
  const DeviceInfoRecord& d = DeviceInfo;
  b.Add("XTAL = " + Num(XTAL));
  b.Add("_CORE = " + Num(d.Core));
  b.Add("_MAXMEM = " + Num(d.RomSize));
  b.Add("_ADC = " + Num(d.HasAdc));
  b.Add("_ADC_RES = " + Num(d.AdcResolution));
  b.Add("_EEPROM = " + Num(d.EepromSize));
  b.Add("_PAGES = " + Num(d.PageCount));
  b.Add("_BANKS = " + Num(d.ActualBanks));
  b.Add("_USART = " + Num(d.HasUart));
  b.Add("_USB = " + Num(d.HasUsb));
  b.Add("_FLASH = " + Num(d.FlashCapable));
  b.Add("RAM_BANKS = " + Num(d.RamBanks));
  b.Add("BANK0_START = " + Num(d.BankStart[0]));
  b.Add("BANK0_END = " + Num(d.BankEnd[0]));
  for (int n = 1; n <= 3; ++n) {
    const auto i = static_cast<std::size_t>(n);
    if (d.BankStart[i] == 0) continue;
    b.Add("BANK" + Num(n) + "_START = " + Num(d.BankStart[i]));
    b.Add("BANK" + Num(n) + "_END = " + Num(d.BankEnd[i]));
  }
}

// The values the routine texts compute from the settings (XTAL is above 0
// here; SERIAL_BAUD only where it is above 0).
void AddComputedValues12(LibraryBuild& b) {
  const int32_t ms_loop = 1000 - 36 / XTAL;
  b.values["MSLOOP_H"] = Num(ms_loop >> 8);
  b.values["MSLOOP_L"] = Num(ms_loop & 255);
  b.values["XTAL_50_4"] = Num(static_cast<int64_t>(XTAL) * 50 / 4);
  b.values["XTAL_50_4_L"] = Num(static_cast<int64_t>(XTAL) * 50 / 4 & 255);
  b.values["XTAL_50_4_H"] = Num(static_cast<int64_t>(XTAL) * 50 / 4 >> 8 & 255);
  if (SERIAL_BAUD > 0) b.values["BIT_TIME"] = Num(1000000 / SERIAL_BAUD - 52 / XTAL);
  b.values["BUTTON_DELAY"] = Num(BUTTON_DELAY);
  b.values["_MAXMEM"] = Num(DeviceInfo.RomSize);
  // end@sub enters the chain of GOSUB return stubs at the first one.
  b.values["STUB1"] = Num(DeviceInfo.RomSize - DeviceInfo.RomSize / 1024 - 4);
}

// The chip starts at its last word, which holds the oscillator calibration
// value (or a nop), and runs on into address 0.
void AddResetVector12(LibraryBuild& b) {
  const int size = DeviceInfo.RomSize;
  if (OscCalRequest) {
    for (const auto& [wanted, top] : {std::pair{OscCalTop512, 511}, std::pair{OscCalTop1K, 1023},
                                      std::pair{OscCalTop2K, 2047}}) {
      if (!wanted) continue;
      b.Add("\torg\t" + Num(top));
      b.Add("\tmovlw " + Num(OscCalValue));
    }
    b.Add("\torg 0");
    b.Add("\tmovwf OSCCAL");
    b.Add("\tgoto Start@");
    return;
  }
  if (size == 512 || size == 1024 || size == 2048) b.Add("\torg\t" + Num(size - 1));
  b.Add("\tnop");
  b.Add("\torg\t0");
  b.Add("\tgoto Start@");
}

// Start@: after a watchdog wake-up from SLEEP or NAP the directions and
// options are restored from their shadows and the sleeping routine resumes;
// a normal start sets every shadow to 255.
void AddStartup12(LibraryBuild& b) {
  const bool port_a = HasPortA12();
  const bool port_c = HasPortC12();
  b.Add("Start@");
  b.AddFilled("\tclrf {FSR}");
  if (LibraryRequestFlags.sn_ze || LibraryRequestFlags.dl_s) {
    b.AddAll({"\tbtfsc {STATUS},NOT_TO", "\tgoto W@U", "\tbtfsc {STATUS},NOT_PD", "\tgoto W@U",
              "\tmovfw {OPTION_REG}", "\toption"});
    if (port_a) b.AddAll({"\tmovfw {TRISA}", "\ttris {PORTA}"});
    b.AddAll({"\tmovfw {TRISB}", "\ttris {PORTB}"});
    if (port_c) b.AddAll({"\tmovfw {TRISC}", "\ttris {PORTC}"});
    b.AddAll({"\tretlw 0", "W@U"});
  }
  b.Add("\tmovlw 255");
  if (port_a) b.AddFilled("\tmovwf {TRISA}");
  b.AddFilled("\tmovwf {TRISB}");
  if (port_c) b.AddFilled("\tmovwf {TRISC}");
  b.AddFilled("\tmovwf {OPTION_REG}");
  if (b.bpf_in_use) b.AddFilled("\tclrf {BPF}");
  if (LibraryRequestFlags.go_sub || LibraryRequestFlags.end_sub) {
    b.AddAll({"\tmovlw {S@ST}", "\tmovwf {S@STP}"});
  }
}

void FailLibrary12(const std::string& text) {
  LibraryFileFailed = 1;
  ErrorMemo.push_back(ErrorLineText(0, text));
  ++ErrorCount;
}

}  // namespace

bool BuildLibraryText12(std::vector<std::string>& records, std::string& error) {
  // Delays, timeouts and bit times divide by the crystal frequency and by
  // the serial baud rate.
  if (XTAL <= 0) {
    error = "XTAL must be above 0";
    return false;
  }
  // Every serial routine ends up requesting the bit delay.
  ResolveRoutineRequests12();
  const std::string baud = LibraryRequestFlags.sr_dly ? SerialBaudFault() : "";
  if (!baud.empty()) {
    error = baud;
    return false;
  }
  LibraryBuild b;
  AddComputedValues12(b);
  AddBanner12(b);
  if (ConfigGiven) b.Add("\tCONFIG_REQ = 1");
  if (WATCHDOG) b.Add("WATCHDOG_REQ = 1");
  b.Add("\tLIST  P = " + DeviceInfo.DeviceName + " , f = INHX8M , w = 2, x = on, r = DEC");
  b.Add("\t#include \"" + DeviceIncludeFileName(DeviceInfo.DeviceName) + "\"");
  AddDeviceEquates12(b);
  b.Add("P@B = 0");
  b.Add("G@C = 0");
  if (ConfigGiven) b.Add(ConfigLine);
  AddVariableEquates(b);
  b.Add("\t#Define TRISIO TRISB");
  AddMacros12(b);
  AddResetVector12(b);
  AddRoutines12(b);
  b.Add("\tif ($ > 258)");
  b.Add(std::string("\tERROR \"") + kLibraryOutgrewMessage + "\"");
  b.Add("\tendif");
  AddStartup12(b);
  return FinishLibraryBuild(b, records, error);
}

void WriteLibraryFile12() {
  LibraryFileFailed = 0;
  const std::string& path = CompilerFiles.LibraryIncludePath;
  // Any old file is removed first, so the assembler can never read a
  // library left from an earlier build.
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
  std::vector<std::string> records;
  std::string error;
  if (!BuildLibraryText12(records, error)) {
    FailLibrary12("Library file not created: " + error);
    return;
  }
  if (!platform::WriteTextLines(path, records)) {
    platform::ShowMessage("TW_Vane", "Unable to Create " + path + "\r\nMake sure it's not Write Protected");
    FailLibrary12("Unable to Create " + path + ". Make sure it's not Write Protected");
  }
}
