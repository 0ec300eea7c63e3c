#pragma once
// The kit's device models: the one source from which the device description
// files (P<name>.INF), the device include files (P<name>.ltw) and the
// assembler's processor rows are produced. Plain data, no platform code.
#include <string>
#include <string_view>
#include <vector>

namespace devices {

struct BitName {
  std::string name;
  int bit = 0;
};

struct SpecialRegister {
  std::string name;
  int address = 0;
  std::vector<BitName> bits;
};

struct Fuse {
  std::string name;  // as written after CONFIG (no leading underscore)
  int value = 0;     // ANDed into the configuration word
};

struct RamRange {
  int start = 0;
  int end = 0;  // inclusive
};

struct DeviceModel {
  std::string name;             // as written after DEVICE, upper case
  int core = 14;                // 12, 14 or 16
  int program_memory = 0;       // words; bytes on the 16-bit core
  int code_pages = 1;           // 0 on the 16-bit core (not paged)
  std::vector<RamRange> ram_banks;  // general-purpose RAM, one range per bank
  // Further register addresses that exist as mirrors of others (RAM seen
  // from another bank, bank-0 registers repeated in upper banks).
  std::vector<RamRange> mirrored_ram;
  int ram_bytes = 0;
  int port_count = 1;           // 1 GPIO, 2 A-B, 3 A-C, 4 A-D, 5 A-E
  int adc_bits = 0;             // 0: no A/D converter
  int eeprom_bytes = 0;
  int eeprom_origin = 0;        // address of EEPROM data in the HEX image
  bool uart = false;
  int mssp_type = 0;            // 0 none, 1 slave only, 2 full (master capable)
  bool flash_self_write = false;
  int osccal_address = -1;      // -1: no oscillator calibration register
  bool usb = false;
  bool lfsr = false;            // 16-bit core: the LFSR instruction
  int highest_bank = 0;         // highest register bank the bank macros select
  int access_bank_start = -1;   // 16-bit core only
  int access_bank_end = -1;
  int config_address = -1;      // configuration word (first CONFIG register on the 16-bit core)
  std::vector<SpecialRegister> registers;  // in address order
  std::vector<Fuse> fuses;
  std::vector<SpecialRegister> config_registers;  // 16-bit core: CONFIG1L ... CONFIG7H
  // 12-bit core: the RAM copies of the write-only TRIS registers that the port
  // aliases (TRISLO, TRISHI) stand for. The compiler places the copies at the
  // start of bank 0 (TRISB, PP4, TRISA, TRISC, OPTION_REG); the description
  // file lists the ones the aliases name at those addresses, so the aliases
  // can be entered before the copies themselves are. Not in the include
  // file: the library include file defines these names.
  std::vector<SpecialRegister> tris_shadows;

  // The assembler's processor row.
  int asm_core_kind = 2;        // 1 12-bit, 2 14-bit, 7 enhanced 16-bit (byte addressed)
  int asm_code_word = 0;        // model code for the object file
  int asm_max_rom = 0;          // highest program address in the core's address unit
  int asm_register_limit = 0;   // highest register address within one bank
  int asm_bank_count = 1;       // register banks
  int asm_eeprom_last_offset = 0;  // EEPROM bytes - 1, 0 without EEPROM
  int asm_access_boundary = 0;  // enhanced core: last address of the access bank's lower half
  int asm_max_ram = 0;          // highest register address (__MAXRAM)

  // The core number the compiler uses: 12, 14 or 18 (the 16-bit core).
  int CompilerCore() const { return core == 16 ? 18 : core; }
  // Description file name (RF models without the leading P).
  std::string DescriptionFileName() const;
  std::string IncludeFileName() const;
  const SpecialRegister* FindRegister(std::string_view reg) const;
};

// Every model, built on first use (the same data as FindDeviceModel gives,
// in copies of their own).
const std::vector<DeviceModel>& AllDeviceModels();
// The names of the models, in the order AllDeviceModels lists them, without
// building any.
std::vector<std::string_view> DeviceModelNames();
// Exact, case-insensitive match of the device name; nullptr when unknown.
// Builds that model alone, once.
const DeviceModel* FindDeviceModel(std::string_view name);

// The two RF models whose files carry no leading "P".
bool IsRfModel(std::string_view name);

}  // namespace devices
