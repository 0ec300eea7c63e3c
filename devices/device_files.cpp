/*
 * Turns one device model into the lines of its description file and of its assembler include file.
 * Both are built fresh from the model on each call, with no shared state, and the caller adds line
 * ends and writes them. The description side goes through a list of name and value pairs whose
 * order is the real format; the include side writes EQU lines and, for the 12- and 14-bit cores, a
 * RAM map worked out from the registers and RAM ranges. The model must have its derived assembler
 * limits filled in already, since the map is sized by them.
 */
#include "devices/device_files.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace devices {
namespace {

// The digit count is a minimum: Hex(0x85, 3) gives 0x085, while a longer value is written in full
// and not cut.
std::string Hex(long long value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, value);
  return buffer;
}

// A name that fills the column still gets one space, so it can't run into the EQU after it.
std::string Padded(const std::string& name, size_t width) {
  return name.size() >= width ? name + " " : name + std::string(width - name.size(), ' ');
}

std::string Equ(const std::string& name, const std::string& value) {
  return Padded(name, 20) + "EQU\t" + value;
}

int Flag(bool b) { return b ? 1 : 0; }

// Addresses the device answers to: registers, their mirrors and general RAM.
std::vector<bool> ValidRam(const DeviceModel& m) {
  // One entry per address from 0 to asm_max_ram inclusive, hence the extra one.
  std::vector<bool> valid(static_cast<size_t>(m.asm_max_ram) + 1, false);
  // Clips each range to the map, so a range reaching past asm_max_ram can't write outside the
  // vector.
  auto mark = [&](int from, int to) {
    for (int a = from; a <= to && a <= m.asm_max_ram; ++a) {
      if (a >= 0) valid[static_cast<size_t>(a)] = true;
    }
  };
  const int bank_size = m.core == 12 ? 32 : 128;
  // highest_bank is a number, not a count, so the loop includes it.
  for (int bank = 0; bank <= m.highest_bank; ++bank) {
    const int base = bank * bank_size;
    if (m.core == 12) {
      mark(base, base + 0x0F);  // the low 16 addresses of every bank reach bank 0's
    } else {
      // Core registers are listed in the model at one address but answer in each bank. For bank 1
      // this marks 0x80-0x84 and 0x8A-0x8B.
      mark(base + 0x00, base + 0x04);
      mark(base + 0x0A, base + 0x0B);
    }
  }
  for (const SpecialRegister& r : m.registers) mark(r.address, r.address);
  for (const RamRange& r : m.ram_banks) mark(r.start, r.end);
  // Mirrors are kept apart from ram_banks so they don't count as extra RAM, yet they must be
  // marked here or they would be reported as bad.
  for (const RamRange& r : m.mirrored_ram) mark(r.start, r.end);
  return valid;
}

// Collects the runs of addresses that nothing answers to. For 1QB02 the result is "0x007,
// 0x050-0x07F, 0x087, 0x0D0-0x0FF"; a run of one address is written without a dash.
std::string BadRamList(const DeviceModel& m) {
  const std::vector<bool> valid = ValidRam(m);
  std::string list;
  size_t a = 0;
  while (a < valid.size()) {
    if (valid[a]) {
      ++a;
      continue;
    }
    size_t end = a;
    while (end + 1 < valid.size() && !valid[end + 1]) ++end;
    if (!list.empty()) list += ", ";
    list += Hex(static_cast<long long>(a), 3);
    if (end > a) list += "-" + Hex(static_cast<long long>(end), 3);
    a = end + 1;
  }
  return list;
}

const char* CoreText(int core) {
  switch (core) {
    case 12: return "12-bit";
    case 14: return "14-bit";
    default: return "16-bit";
  }
}

}  // namespace

std::string DescriptionLine(const std::string& name, long long value) {
  if (value == -1) value = 65535;
  return name + " = " + std::to_string(value);
}

// Position carries the meaning, so a value added, dropped or moved in either branch shifts
// everything the compiler reads after it. That is also why the RESERVED zeros are written.
std::vector<DescriptionValue> DescriptionHeader(const DeviceModel& m) {
  std::vector<DescriptionValue> v;
  v.push_back({"CORE", m.CompilerCore()});
  v.push_back({"RAM_SIZE", m.ram_bytes});
  v.push_back({"ROM_SIZE", m.program_memory});
  if (m.core != 16) {
    v.push_back({"PAGES", m.code_pages});
    // Holds the highest bank number: 1 for a device with two banks.
    v.push_back({"ACTUAL_BANKS", m.highest_bank});
    v.push_back({"PORTS", m.port_count});
    v.push_back({"ADC", Flag(m.adc_bits > 0)});
    v.push_back({"ADC_RESOLUTION", m.adc_bits});
    v.push_back({"EEPROM_SIZE", m.eeprom_bytes});
    // Four pairs are written whatever the device has, with 0 and 0 for a bank it lacks, so the
    // lines below keep their places.
    for (int k = 0; k < 4; ++k) {
      const bool present = k < static_cast<int>(m.ram_banks.size());
      v.push_back({"BANK" + std::to_string(k) + "_START", present ? m.ram_banks[k].start : 0});
      v.push_back({"BANK" + std::to_string(k) + "_END", present ? m.ram_banks[k].end : 0});
    }
    v.push_back({"RAM_BANKS", static_cast<long long>(m.ram_banks.size())});
    v.push_back({"UART", Flag(m.uart)});
    v.push_back({"USB", Flag(m.usb)});
    v.push_back({"FLASH_WRITE", Flag(m.flash_self_write)});
    v.push_back({"MSSP_TYPE", m.mssp_type});
    v.push_back({"EEPROM_ORIGIN", m.eeprom_origin});
    v.push_back({"OSCCAL", Flag(m.osccal_address >= 0)});
    v.push_back({"RESERVED", 0});
  } else {
    v.push_back({"PORTS", m.port_count});
    v.push_back({"ADC", Flag(m.adc_bits > 0)});
    v.push_back({"ADC_RESOLUTION", m.adc_bits});
    v.push_back({"EEPROM_SIZE", m.eeprom_bytes});
    v.push_back({"RAM_BANKS", static_cast<long long>(m.ram_banks.size())});
    // Here the number of lines varies, which is why RAM_BANKS comes before them. Six banks give
    // twelve lines.
    for (size_t k = 0; k < m.ram_banks.size() && k < 16; ++k) {
      v.push_back({"BANK" + std::to_string(k) + "_START", m.ram_banks[k].start});
      v.push_back({"BANK" + std::to_string(k) + "_END", m.ram_banks[k].end});
    }
    v.push_back({"BANKA_START", m.access_bank_start});
    v.push_back({"BANKA_END", m.access_bank_end});
    v.push_back({"LFSR", Flag(m.lfsr)});
    v.push_back({"UART", Flag(m.uart)});
    v.push_back({"USB", Flag(m.usb)});
    v.push_back({"FLASH_WRITE", Flag(m.flash_self_write)});
    v.push_back({"MSSP_TYPE", m.mssp_type});
    v.push_back({"EEPROM_ORIGIN", m.eeprom_origin});
    v.push_back({"RESERVED", 0});
    v.push_back({"RESERVED", 0});
  }
  return v;
}

std::vector<std::string> DescriptionFileLines(const DeviceModel& m) {
  std::vector<std::string> lines;
  for (const DescriptionValue& v : DescriptionHeader(m)) lines.push_back(DescriptionLine(v.name, v.value));
  lines.push_back(kHardwareRegistersLine);
  for (const SpecialRegister& r : m.registers) lines.push_back(DescriptionLine(r.name, r.address));
  for (const SpecialRegister& r : m.tris_shadows) lines.push_back(DescriptionLine(r.name, r.address));
  // Fuses follow the registers with no separator line between them. Configuration registers are
  // left out here and appear only in the include file.
  for (const Fuse& f : m.fuses) lines.push_back(DescriptionLine(f.name, f.value));
  lines.push_back(kPortPinsLine);
  for (const DescriptionValue& v : PortPins(m)) lines.push_back(DescriptionLine(v.name, v.value));
  return lines;
}

std::vector<DescriptionValue> PortPins(const DeviceModel& m) {
  std::vector<DescriptionValue> ports;
  for (const SpecialRegister& r : m.registers) {
    const bool port = r.name == "GPIO" || (r.name.size() == 5 && r.name.compare(0, 4, "PORT") == 0 &&
                                           r.name[4] >= 'A' && r.name[4] <= 'E');
    // A port that only answers to another one's name has no bits of its own.
    if (!port || r.bits.empty()) continue;
    int pins = 0;
    // The count is the highest bit plus one, not the number of names, so a gap in the bits still
    // counts as a pin. PORTA of 1QP16 has bits 0 to 3 and gives 4.
    for (const BitName& b : r.bits) pins = std::max(pins, b.bit + 1);
    ports.push_back({r.name, pins});
  }
  return ports;
}

std::vector<std::string> IncludeFileLines(const DeviceModel& m) {
  std::vector<std::string> out;
  const std::string rule = ";" + std::string(60, '*');
  out.push_back(rule);
  out.push_back(";  " + m.IncludeFileName() + ": register, bit and fuse names of the " + m.name);
  out.push_back(";  (" + std::string(CoreText(m.core)) + " core). Produced from the kit's device models.");
  out.push_back(rule);
  out.push_back("");
  out.push_back("; ----- Register files");
  const int digits = m.core == 16 ? 3 : 4;
  for (const SpecialRegister& r : m.registers) out.push_back(Equ(r.name, Hex(r.address, digits)));
  if (m.core == 16) {
    out.push_back("");
    out.push_back("; ----- Access operand of the banked instructions");
    out.push_back(Equ("ACCESS", "0"));
    out.push_back(Equ("BANKED", "1"));
  }

  // A bit name may belong to several registers with one bit number; each is
  // defined once, where it first appears.
  std::set<std::string> defined;
  for (const SpecialRegister& r : m.registers) {
    if (r.bits.empty()) continue;
    out.push_back("");
    out.push_back("; ----- " + r.name + " bits");
    for (const BitName& b : r.bits) {
      // Registers come in address order, so RD16, bit 7 of both T3CON and T1CON, is defined under
      // T3CON. This holds only while a shared name has the same bit number everywhere.
      if (!defined.insert(b.name).second) continue;
      out.push_back(Equ(b.name, std::to_string(b.bit)));
    }
  }

  if (!m.config_registers.empty()) {
    out.push_back("");
    out.push_back("; ----- Configuration registers");
    for (const SpecialRegister& r : m.config_registers) out.push_back(Equ(r.name, Hex(r.address, 6)));
  }
  if (!m.fuses.empty()) {
    out.push_back("");
    out.push_back("; ----- Configuration fuses, joined with & into the word at " + Hex(m.config_address, 4));
    for (const Fuse& f : m.fuses) out.push_back(Equ(f.name, Hex(f.value, m.core == 12 ? 3 : 4)));
  }
  if (m.core != 16) {
    out.push_back("");
    out.push_back("; ----- RAM map");
    out.push_back("\t__MAXRAM " + Hex(m.asm_max_ram, 3));
    const std::string bad = BadRamList(m);
    // With no gaps the directive is left out, as for 1QA01, where all of 0x00-0x1F answers.
    if (!bad.empty()) out.push_back("\t__BADRAM " + bad);
  }
  return out;
}

}  // namespace devices
