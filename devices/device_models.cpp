/*
 * Holds the data of every supported device and hands out finished models by name or as a full
 * list. Each entry of the maker table leads to a function that fills a Builder with memory sizes,
 * registers and fuses, often from bit tables and helpers shared by a family, and ends with Finish,
 * which sorts the registers and derives the assembler limits. A model is built when first asked
 * for and then kept for the life of the program. The shared bit tables are globals filled at
 * start-up, so models should not be requested from another file's static initializers.
 */
#include "devices/device_models.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <initializer_list>
#include <map>
#include <memory>

namespace devices {
namespace {

// Bit names of one register; a name listed at bit -1 is skipped, so tables
// can leave gaps readable.
using Bits = std::vector<BitName>;

// The number in the name and the bit number run separately: Numbered("CAL", 0, 7, 1) gives CAL0 at
// bit 1 up to CAL6 at bit 7.
Bits Numbered(const std::string& prefix, int first, int count, int first_bit = 0) {
  Bits bits;
  for (int i = 0; i < count; ++i) bits.push_back({prefix + std::to_string(first + i), first_bit + i});
  return bits;
}

// Keeps the order of the parts and doesn't look for repeated names or bits.
Bits Join(std::initializer_list<Bits> parts) {
  Bits all;
  for (const Bits& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// ---- bit layouts shared by the families -------------------------------------

const Bits kStatus12 = {{"C", 0}, {"DC", 1}, {"Z", 2}, {"NOT_PD", 3}, {"NOT_TO", 4},
                        {"PA0", 5}, {"PA1", 6}, {"PA2", 7}};
const Bits kStatus14 = {{"C", 0}, {"DC", 1}, {"Z", 2}, {"NOT_PD", 3}, {"NOT_TO", 4},
                        {"RP0", 5}, {"RP1", 6}, {"IRP", 7}};
// Bits 3 and 4 differ from the smaller cores; on this core NOT_PD and NOT_TO are listed in RCON
// instead.
const Bits kStatus16 = {{"C", 0}, {"DC", 1}, {"Z", 2}, {"OV", 3}, {"N", 4}};
const Bits kIntcon14 = {{"RBIF", 0}, {"INTF", 1}, {"T0IF", 2}, {"RBIE", 3},
                        {"INTE", 4}, {"T0IE", 5}, {"PEIE", 6}, {"GIE", 7}};
// Same layout as kIntcon14 except for the names of bits 0 and 3, which follow the GPIO port
// instead of port B.
const Bits kIntconGpio = {{"GPIF", 0}, {"INTF", 1}, {"T0IF", 2}, {"GPIE", 3},
                          {"INTE", 4}, {"T0IE", 5}, {"PEIE", 6}, {"GIE", 7}};
const Bits kOption14 = {{"PS0", 0}, {"PS1", 1}, {"PS2", 2}, {"PSA", 3}, {"T0SE", 4},
                        {"T0CS", 5}, {"INTEDG", 6}, {"NOT_RBPU", 7}};
const Bits kOptionGpio = {{"PS0", 0}, {"PS1", 1}, {"PS2", 2}, {"PSA", 3}, {"T0SE", 4},
                          {"T0CS", 5}, {"INTEDG", 6}, {"NOT_GPPU", 7}};
// MakeMid uses this table and also lists EEIF in PIR2. Both say bit 4 and must stay equal, because
// the include file defines a name only once.
const Bits kEecon1 = {{"RD", 0}, {"WR", 1}, {"WREN", 2}, {"WRERR", 3}, {"EEIF", 4}, {"EEPGD", 7}};
// Models whose EEPROM interrupt flag sits in PIR1 have no EEIF here.
const Bits kEecon1NoFlag = {{"RD", 0}, {"WR", 1}, {"WREN", 2}, {"WRERR", 3}, {"EEPGD", 7}};
const Bits kEecon1_16 = {{"RD", 0}, {"WR", 1}, {"WREN", 2}, {"WRERR", 3},
                         {"FREE", 4}, {"CFGS", 6}, {"EEPGD", 7}};
const Bits kT1con = {{"TMR1ON", 0}, {"TMR1CS", 1}, {"NOT_T1SYNC", 2}, {"T1OSCEN", 3},
                     {"T1CKPS0", 4}, {"T1CKPS1", 5}};
const Bits kT2con = {{"T2CKPS0", 0}, {"T2CKPS1", 1}, {"TMR2ON", 2}, {"TOUTPS0", 3},
                     {"TOUTPS1", 4}, {"TOUTPS2", 5}, {"TOUTPS3", 6}};
const Bits kSspcon = {{"SSPM0", 0}, {"SSPM1", 1}, {"SSPM2", 2}, {"SSPM3", 3},
                      {"CKP", 4}, {"SSPEN", 5}, {"SSPOV", 6}, {"WCOL", 7}};
const Bits kSspcon2 = {{"SEN", 0}, {"RSEN", 1}, {"PEN", 2}, {"RCEN", 3},
                       {"ACKEN", 4}, {"ACKDT", 5}, {"ACKSTAT", 6}, {"GCEN", 7}};
const Bits kSspstat = {{"BF", 0}, {"UA", 1}, {"R_W", 2}, {"S", 3},
                       {"P", 4}, {"D_A", 5}, {"CKE", 6}, {"SMP", 7}};
const Bits kRcsta = {{"RX9D", 0}, {"OERR", 1}, {"FERR", 2}, {"ADDEN", 3},
                     {"CREN", 4}, {"SREN", 5}, {"RX9", 6}, {"SPEN", 7}};
const Bits kTxsta = {{"TX9D", 0}, {"TRMT", 1}, {"BRGH", 2}, {"SYNC", 4},
                     {"TXEN", 5}, {"TX9", 6}, {"CSRC", 7}};
const Bits kPcon = {{"NOT_BOR", 0}, {"NOT_POR", 1}};
const Bits kCmcon = {{"CM0", 0}, {"CM1", 1}, {"CM2", 2}, {"CIS", 3},
                     {"C1INV", 4}, {"C2INV", 5}, {"C1OUT", 6}, {"C2OUT", 7}};
const Bits kCvrcon = {{"CVR0", 0}, {"CVR1", 1}, {"CVR2", 2}, {"CVR3", 3},
                      {"CVRR", 5}, {"CVROE", 6}, {"CVREN", 7}};

// CcpCon(1) gives CCP1M0 to CCP1M3 at bits 0 to 3, CCP1Y at 4 and CCP1X at 5. The 16-bit models
// name the last two DC1B0 and DC1B1, so they build their own lists.
Bits CcpCon(int n) {
  const std::string c = "CCP" + std::to_string(n);
  return Join({Numbered(c + "M", 0, 4), {{c + "Y", 4}, {c + "X", 5}}});
}

// Adding a char to a std::string appends the letter itself, so PortBits('A', 5) gives RA0 to RA4.
Bits PortBits(char port, int count) { return Numbered(std::string("R") + port, 0, count); }
Bits TrisBits(char port, int count) { return Numbered(std::string("TRIS") + port, 0, count); }

// Used by the makers that create ports in a loop; the other makers pass their own widths, such as
// the 8 bits of port A on 1QN15.
int PortWidth(char port, int core) {
  switch (port) {
    case 'A': return core == 16 ? 7 : 6;
    case 'E': return core == 16 ? 4 : 3;
    default: return 8;
  }
}

// ---- model building ---------------------------------------------------------

struct Builder {
  DeviceModel m;

  // Appends without checking for a repeated name or address. Calls may come in any address order
  // because Finish sorts, but registers that share an address keep their call order.
  void Reg(const std::string& name, int address, Bits bits = {}) {
    m.registers.push_back({name, address, std::move(bits)});
  }
  // Adds to the fuses already present, so a maker can take a shared list and then add its own.
  void Fuses(std::initializer_list<Fuse> fuses) {
    m.fuses.insert(m.fuses.end(), fuses.begin(), fuses.end());
  }
};

// Must be the last step of a maker: it reads core, memory sizes, bank numbers and port count, and
// anything changed afterwards would leave the derived values stale. A 12-bit model also needs at
// least one RAM bank, since front() is taken from the list.
void Finish(DeviceModel& m, int code_word) {
  // The sort has to be stable so that aliases at one address stay behind the main register: GPIO
  // remains ahead of the PORTA and PORTB entries that share its address.
  std::stable_sort(m.registers.begin(), m.registers.end(),
                   [](const SpecialRegister& a, const SpecialRegister& b) { return a.address < b.address; });
  m.asm_code_word = code_word;
  // 64 bytes give a last offset of 63. A device without EEPROM gets 0, so eeprom_bytes is what
  // tells whether there is any.
  m.asm_eeprom_last_offset = m.eeprom_bytes > 0 ? m.eeprom_bytes - 1 : 0;
  switch (m.core) {
    case 12: {
      // TRISB, PP4, then TRISA and TRISC as the ports exist, from bank 0's start.
      const int start = m.ram_banks.front().start;
      // These names are RAM addresses at the start of bank 0, not hardware registers, so they are
      // kept out of the register list and go only into the description file. On 1QA01 TRISIO is
      // 0x07, the first RAM byte.
      if (m.port_count == 1) {
        m.tris_shadows = {{"TRISIO", start, {}}};
      } else {
        m.tris_shadows = {{"TRISB", start, {}}};
        // Bank 0 of 1QP16 starts at 0x08, so TRISB is 0x08 and TRISC is 0x0B.
        if (m.port_count >= 3) m.tris_shadows.push_back({"TRISC", start + 3, {}});
      }
      m.asm_core_kind = 1;
      // Limits are last valid addresses, not sizes: 512 words give 0x1FF.
      m.asm_max_rom = m.program_memory - 1;
      m.asm_register_limit = 0x1F;
      m.asm_bank_count = m.highest_bank + 1;
      // Banks are 32 addresses here and 128 on the 14-bit core. Four banks give 0x7F here and
      // 0x1FF there. ValidRam in the file writer uses the same bank sizes, so the two must change
      // together.
      m.asm_max_ram = (m.highest_bank + 1) * 32 - 1;
      break;
    }
    case 14:
      m.asm_core_kind = 2;
      m.asm_max_rom = m.program_memory - 1;
      m.asm_register_limit = 0x7F;
      m.asm_bank_count = m.highest_bank + 1;
      m.asm_max_ram = (m.highest_bank + 1) * 128 - 1;
      break;
    default:
      m.asm_core_kind = 7;
      m.asm_max_rom = m.program_memory - 1;
      m.asm_register_limit = 0xFF;
      // The 16-bit core gets the full space of 16 banks of 256 addresses, up to 0xFFF, however
      // many banks hold RAM. The access boundary is set for this core alone.
      m.asm_bank_count = 16;
      m.asm_access_boundary = m.access_bank_end;
      m.asm_max_ram = 0xFFF;
      break;
  }
}

// 12-bit core --------------------------------------------------------------------

DeviceModel Make1QA01() {
  Builder b;
  // A reference into the builder: direct assignments and the b.Reg calls fill the same model.
  DeviceModel& m = b.m;
  m.name = "1QA01";
  m.core = 12;
  m.program_memory = 512;
  m.code_pages = 1;
  m.ram_banks = {{0x07, 0x1F}};
  // Must agree with the range above: 0x1F - 0x07 + 1 = 25.
  m.ram_bytes = 25;
  m.port_count = 1;
  m.eeprom_origin = 0x2100;
  m.osccal_address = 0x05;
  m.highest_bank = 0;
  m.config_address = 0xFFF;
  b.Reg("INDF", 0x00);
  b.Reg("TMR0", 0x01);
  b.Reg("PCL", 0x02);
  b.Reg("STATUS", 0x03, kStatus12);
  b.Reg("FSR", 0x04);
  b.Reg("OSCCAL", 0x05, Join({{{"FOSC4", 0}}, Numbered("CAL", 0, 7, 1)}));
  b.Reg("GPIO", 0x06, Numbered("GP", 0, 6));
  // The one port also answers to PORTB: the 12-bit library's TRIS handling
  // names the port of TRISB (and of TRISIO) as PORTB.
  b.Reg("PORTB", 0x06);
  // Fuses are combined with &, so each value is all ones except for the bits it clears. MCLRE_OFF,
  // WDT_OFF and INTRC_OSC give 0xFEF & 0xFFB & 0xFFE = 0xFEA. A fuse equal to 0xFFF changes
  // nothing and only states the choice.
  b.Fuses({{"MCLRE_ON", 0xFFF}, {"MCLRE_OFF", 0xFEF}, {"CP_ON", 0xFF7}, {"CP_OFF", 0xFFF},
           {"WDT_ON", 0xFFF}, {"WDT_OFF", 0xFFB}, {"LP_OSC", 0xFFC}, {"XT_OSC", 0xFFD},
           {"INTRC_OSC", 0xFFE}, {"EXTRC_OSC", 0xFFF}});
  Finish(m, 0x1A01);
  return m;
}

DeviceModel Make1QP16() {
  Builder b;
  DeviceModel& m = b.m;
  m.name = "1QP16";
  m.core = 12;
  m.program_memory = 2048;
  m.code_pages = 4;
  // The low 16 addresses of banks 1 to 3 reach bank 0, so their own RAM begins at 0x30, 0x50 and
  // 0x70. The total is 24 + 3 x 16 = 72 bytes.
  m.ram_banks = {{0x08, 0x1F}, {0x30, 0x3F}, {0x50, 0x5F}, {0x70, 0x7F}};
  m.ram_bytes = 72;
  m.port_count = 3;
  m.eeprom_origin = 0x2100;
  m.highest_bank = 3;
  m.config_address = 0xFFF;
  b.Reg("INDF", 0x00);
  b.Reg("TMR0", 0x01);
  b.Reg("PCL", 0x02);
  b.Reg("STATUS", 0x03, kStatus12);
  b.Reg("FSR", 0x04);
  b.Reg("PORTA", 0x05, PortBits('A', 4));
  b.Reg("PORTB", 0x06, PortBits('B', 8));
  b.Reg("PORTC", 0x07, PortBits('C', 8));
  b.Fuses({{"CP_ON", 0xFF7}, {"CP_OFF", 0xFFF}, {"WDT_ON", 0xFFF}, {"WDT_OFF", 0xFFB},
           {"LP_OSC", 0xFFC}, {"XT_OSC", 0xFFD}, {"HS_OSC", 0xFFE}, {"RC_OSC", 0xFFF}});
  Finish(m, 0x1A10);
  return m;
}

// 14-bit core --------------------------------------------------------------------

void Core14(Builder& b, bool gpio) {
  // Registers common to the 14-bit makers, to be added once per model, since a second call would
  // list them twice. Each is given at one address only; the RAM map marks the repeats of the
  // shared ones in other banks. The gpio flag only selects bit names.
  b.Reg("INDF", 0x00);
  b.Reg("TMR0", 0x01);
  b.Reg("PCL", 0x02);
  b.Reg("STATUS", 0x03, kStatus14);
  b.Reg("FSR", 0x04);
  b.Reg("PCLATH", 0x0A);
  b.Reg("INTCON", 0x0B, gpio ? kIntconGpio : kIntcon14);
  b.Reg("OPTION_REG", 0x81, gpio ? kOptionGpio : kOption14);
}

// Sets the core on which Finish later chooses its branch, so each 14-bit maker calls it first and
// then fills in what differs.
void Defaults14(DeviceModel& m) {
  m.core = 14;
  m.eeprom_origin = 0x2100;
  m.config_address = 0x2007;
}

// An initializer_list only refers to its array, but at namespace scope that array lasts as long as
// the program, so makers can pass the list on freely. CPD_ON, WDT_OFF and HS_OSC combine to 0x3EFF
// & 0x3FFB & 0x3FFE = 0x3EFA.
const std::initializer_list<Fuse> kFusesMid = {
    {"CP_ALL", 0x1FFF},   {"CP_OFF", 0x3FFF},    {"DEBUG_ON", 0x37FF},  {"DEBUG_OFF", 0x3FFF},
    {"CPD_ON", 0x3EFF},   {"CPD_OFF", 0x3FFF},   {"LVP_ON", 0x3FFF},    {"LVP_OFF", 0x3F7F},
    {"BODEN_ON", 0x3FFF}, {"BODEN_OFF", 0x3FBF}, {"PWRTE_ON", 0x3FF7},  {"PWRTE_OFF", 0x3FFF},
    {"WDT_ON", 0x3FFF},   {"WDT_OFF", 0x3FFB},   {"LP_OSC", 0x3FFC},    {"XT_OSC", 0x3FFD},
    {"HS_OSC", 0x3FFE},   {"RC_OSC", 0x3FFF}};

DeviceModel Make1QB02() {
  Builder b;
  DeviceModel& m = b.m;
  Defaults14(m);
  m.name = "1QB02";
  m.program_memory = 1024;
  m.code_pages = 1;
  m.ram_banks = {{0x0C, 0x4F}};  // bank 1 mirrors this RAM
  // The bank 0 range shifted by 0x80. It is not counted in ram_bytes: 0x4F - 0x0C + 1 = 68.
  m.mirrored_ram = {{0x8C, 0xCF}};
  m.ram_bytes = 68;
  m.port_count = 2;
  m.eeprom_bytes = 64;
  m.highest_bank = 1;
  Core14(b, false);
  b.Reg("PORTA", 0x05, PortBits('A', 5));
  b.Reg("PORTB", 0x06, PortBits('B', 8));
  b.Reg("EEDATA", 0x08);
  b.Reg("EEADR", 0x09);
  b.Reg("TRISA", 0x85, TrisBits('A', 5));
  b.Reg("TRISB", 0x86, TrisBits('B', 8));
  b.Reg("EECON1", 0x88, kEecon1);
  b.Reg("EECON2", 0x89);
  // CP_ON clears bits 4 to 13 together and leaves the low four bits to the power-up timer,
  // watchdog and oscillator fuses.
  b.Fuses({{"CP_ON", 0x000F}, {"CP_OFF", 0x3FFF}, {"PWRTE_ON", 0x3FF7}, {"PWRTE_OFF", 0x3FFF},
           {"WDT_ON", 0x3FFF}, {"WDT_OFF", 0x3FFB}, {"LP_OSC", 0x3FFC}, {"XT_OSC", 0x3FFD},
           {"HS_OSC", 0x3FFE}, {"RC_OSC", 0x3FFF}});
  Finish(m, 0x2B02);
  return m;
}

// Builds both GPIO models of the 14-bit core. The adc flag adds the converter's interrupt bits and
// its four registers; everything else is the same for the two.
DeviceModel MakeRf(const std::string& name, bool adc, int code_word) {
  Builder b;
  DeviceModel& m = b.m;
  Defaults14(m);
  m.name = name;
  m.program_memory = 1024;
  m.code_pages = 1;
  m.ram_banks = {{0x20, 0x5F}};
  m.mirrored_ram = {{0xA0, 0xDF}};
  m.ram_bytes = 64;
  m.port_count = 1;
  m.adc_bits = adc ? 10 : 0;
  m.eeprom_bytes = 128;
  m.osccal_address = 0x90;
  m.highest_bank = 1;
  Core14(b, true);
  b.Reg("GPIO", 0x05, Numbered("GP", 0, 6));
  // The one port also answers to PORTA and PORTB, the ports that pin numbers
  // and the library's default pin settings name, so that pin 0 is GP0.
  b.Reg("PORTA", 0x05);
  // The aliases carry no bits on purpose: PortPins skips a port without bits, so the six pins are
  // reported once, under GPIO.
  b.Reg("PORTB", 0x05);
  Bits pir1 = {{"TMR1IF", 0}, {"CMIF", 3}, {"EEIF", 7}};
  Bits pie1 = {{"TMR1IE", 0}, {"CMIE", 3}, {"EEIE", 7}};
  if (adc) {
    pir1.push_back({"ADIF", 6});
    pie1.push_back({"ADIE", 6});
  }
  b.Reg("PIR1", 0x0C, pir1);
  b.Reg("TMR1L", 0x0E);
  b.Reg("TMR1H", 0x0F);
  b.Reg("T1CON", 0x10, Join({kT1con, {{"TMR1GE", 6}}}));
  b.Reg("CMCON", 0x19, {{"CM0", 0}, {"CM1", 1}, {"CM2", 2}, {"CIS", 3}, {"CINV", 4}, {"COUT", 6}});
  b.Reg("TRISIO", 0x85, Numbered("TRISIO", 0, 6));
  b.Reg("PIE1", 0x8C, pie1);
  b.Reg("PCON", 0x8E, {{"NOT_BOD", 0}, {"NOT_POR", 1}});
  // The six CAL bits sit at the top of the register: CAL0 is bit 2 and CAL5 is bit 7.
  b.Reg("OSCCAL", 0x90, Numbered("CAL", 0, 6, 2));
  // Written out by hand because there is no WPU3; Numbered can't leave a gap.
  b.Reg("WPU", 0x95, {{"WPU0", 0}, {"WPU1", 1}, {"WPU2", 2}, {"WPU4", 4}, {"WPU5", 5}});
  b.Reg("IOC", 0x96, Numbered("IOC", 0, 6));
  b.Reg("VRCON", 0x99, {{"VR0", 0}, {"VR1", 1}, {"VR2", 2}, {"VR3", 3}, {"VRR", 5}, {"VREN", 7}});
  b.Reg("EEDATA", 0x9A);
  b.Reg("EEADR", 0x9B);
  b.Reg("EECON1", 0x9C, kEecon1NoFlag);
  b.Reg("EECON2", 0x9D);
  if (adc) {
    b.Reg("ADRESH", 0x1E);
    // Three names for bit 1 are intended. Repeats are dropped by name, not by bit, so all three
    // reach the include file.
    b.Reg("ADCON0", 0x1F, {{"ADON", 0}, {"GO_DONE", 1}, {"GO", 1}, {"NOT_DONE", 1},
                           {"CHS0", 2}, {"CHS1", 3}, {"VCFG", 6}, {"ADFM", 7}});
    b.Reg("ADRESL", 0x9E);
    b.Reg("ANSEL", 0x9F, Join({Numbered("ANS", 0, 4), Numbered("ADCS", 0, 3, 4)}));
  }
  // The oscillator choice takes the low three bits here, 0x3FF8 to 0x3FFF, so WDT_OFF clears bit 3
  // and PWRTE_ON bit 4, unlike in kFusesMid.
  b.Fuses({{"CPD_ON", 0x3EFF}, {"CPD_OFF", 0x3FFF}, {"CP_ON", 0x3F7F}, {"CP_OFF", 0x3FFF},
           {"BODEN_ON", 0x3FFF}, {"BODEN_OFF", 0x3FBF}, {"MCLRE_ON", 0x3FFF}, {"MCLRE_OFF", 0x3FDF},
           {"PWRTE_ON", 0x3FEF}, {"PWRTE_OFF", 0x3FFF}, {"WDT_ON", 0x3FFF}, {"WDT_OFF", 0x3FF7},
           {"LP_OSC", 0x3FF8}, {"XT_OSC", 0x3FF9}, {"HS_OSC", 0x3FFA}, {"EC_OSC", 0x3FFB},
           {"INTRC_OSC_NOCLKOUT", 0x3FFC}, {"INTRC_OSC_CLKOUT", 0x3FFD},
           {"EXTRC_OSC_NOCLKOUT", 0x3FFE}, {"EXTRC_OSC_CLKOUT", 0x3FFF}});
  Finish(m, code_word);
  return m;
}

DeviceModel Make1QN15() {
  Builder b;
  DeviceModel& m = b.m;
  Defaults14(m);
  m.name = "1QN15";
  m.program_memory = 2048;
  m.code_pages = 1;
  m.ram_banks = {{0x20, 0x7F}, {0xA0, 0xEF}, {0x120, 0x14F}};
  // The four single addresses repeat TMR0, PORTB, OPTION_REG and TRISB. The 16-byte ranges repeat
  // 0x70-0x7F in the other banks, which is why bank 1's own RAM stops at 0xEF.
  m.mirrored_ram = {{0x101, 0x101}, {0x106, 0x106}, {0x181, 0x181}, {0x186, 0x186},
                    {0xF0, 0xFF}, {0x170, 0x17F}, {0x1F0, 0x1FF}};
  // 96 + 80 + 48 bytes from the three ranges above; the mirrors add nothing.
  m.ram_bytes = 224;
  m.port_count = 2;
  m.eeprom_bytes = 128;
  m.uart = true;
  m.highest_bank = 3;
  Core14(b, false);
  b.Reg("PORTA", 0x05, PortBits('A', 8));
  b.Reg("PORTB", 0x06, PortBits('B', 8));
  b.Reg("PIR1", 0x0C, {{"TMR1IF", 0}, {"TMR2IF", 1}, {"CCP1IF", 2}, {"TXIF", 4},
                       {"RCIF", 5}, {"CMIF", 6}, {"EEIF", 7}});
  b.Reg("TMR1L", 0x0E);
  b.Reg("TMR1H", 0x0F);
  b.Reg("T1CON", 0x10, kT1con);
  b.Reg("TMR2", 0x11);
  b.Reg("T2CON", 0x12, kT2con);
  b.Reg("CCPR1L", 0x15);
  b.Reg("CCPR1H", 0x16);
  b.Reg("CCP1CON", 0x17, CcpCon(1));
  b.Reg("RCSTA", 0x18, kRcsta);
  b.Reg("TXREG", 0x19);
  b.Reg("RCREG", 0x1A);
  b.Reg("CMCON", 0x1F, kCmcon);
  b.Reg("TRISA", 0x85, TrisBits('A', 8));
  b.Reg("TRISB", 0x86, TrisBits('B', 8));
  b.Reg("PIE1", 0x8C, {{"TMR1IE", 0}, {"TMR2IE", 1}, {"CCP1IE", 2}, {"TXIE", 4},
                       {"RCIE", 5}, {"CMIE", 6}, {"EEIE", 7}});
  b.Reg("PCON", 0x8E, {{"NOT_BOR", 0}, {"NOT_POR", 1}, {"OSCF", 3}});
  b.Reg("PR2", 0x92);
  b.Reg("TXSTA", 0x98, kTxsta);
  b.Reg("SPBRG", 0x99);
  b.Reg("EEDATA", 0x9A);
  b.Reg("EEADR", 0x9B);
  b.Reg("EECON1", 0x9C, kEecon1NoFlag);
  b.Reg("EECON2", 0x9D);
  b.Reg("VRCON", 0x9F, {{"VR0", 0}, {"VR1", 1}, {"VR2", 2}, {"VR3", 3},
                        {"VRR", 5}, {"VROE", 6}, {"VREN", 7}});
  b.Fuses(kFusesMid);
  // A second call, since the shared list has no MCLRE fuses and Fuses appends.
  b.Fuses({{"MCLRE_ON", 0x3FFF}, {"MCLRE_OFF", 0x3FDF}});
  Finish(m, 0x2B15);
  return m;
}

// The 4- and 8-K-word models share one register map.
DeviceModel MakeMid(const std::string& name, int words, int ports, bool comparators, int code_word) {
  Builder b;
  DeviceModel& m = b.m;
  Defaults14(m);
  m.name = name;
  m.program_memory = words;
  // A code page is 2048 words, so 4096 words give 2 pages and 8192 give 4.
  m.code_pages = words / 2048;
  // Any size other than 4096 takes the 8192-word RAM layout, so a model of a third size needs a
  // branch of its own.
  if (words == 4096) {
    m.ram_banks = {{0x20, 0x7F}, {0xA0, 0xFF}};
    // Banks 2 and 3 repeat the RAM of banks 0 and 1 at 0x100 higher, leaving 96 + 96 = 192 real
    // bytes.
    m.mirrored_ram = {{0x120, 0x17F}, {0x1A0, 0x1FF}};
    m.ram_bytes = 192;
    m.eeprom_bytes = 128;
  } else {
    m.ram_banks = {{0x20, 0x7F}, {0xA0, 0xEF}, {0x110, 0x16F}, {0x190, 0x1EF}};
    m.mirrored_ram = {{0xF0, 0xFF}, {0x170, 0x17F}, {0x1F0, 0x1FF}};
    // 96 + 80 + 96 + 96 bytes. The top 16 addresses of banks 1 to 3 repeat 0x70-0x7F and are
    // listed as mirrors instead.
    m.ram_bytes = 368;
    m.eeprom_bytes = 256;
  }
  m.port_count = ports;
  m.adc_bits = 10;
  m.uart = true;
  m.mssp_type = 2;
  m.flash_self_write = true;
  m.highest_bank = 3;
  // TMR0, PORTB, OPTION_REG and TRISB repeat in banks 2 and 3.
  m.mirrored_ram.insert(m.mirrored_ram.end(), {{0x101, 0x101}, {0x106, 0x106}, {0x181, 0x181}, {0x186, 0x186}});
  Core14(b, false);
  // The parallel slave port bits are tied to the presence of ports D and E, so five ports also
  // bring in PSPIF and PSPIE.
  const bool psp = ports >= 5;
  // Ports run from A without gaps, so the count alone fixes names and addresses: three ports give
  // PORTA to PORTC at 0x05 to 0x07 and their TRIS registers at 0x85 to 0x87.
  for (int p = 0; p < ports; ++p) {
    const char port = static_cast<char>('A' + p);
    b.Reg(std::string("PORT") + port, 0x05 + p, PortBits(port, PortWidth(port, 14)));
    Bits tris = TrisBits(port, PortWidth(port, 14));
    // These control bits share TRISE with the three direction bits. They don't affect the pin
    // count, which is taken from PORTE.
    if (port == 'E') tris.insert(tris.end(), {{"PSPMODE", 4}, {"IBOV", 5}, {"OBF", 6}, {"IBF", 7}});
    b.Reg(std::string("TRIS") + port, 0x85 + p, tris);
  }
  Bits pir1 = {{"TMR1IF", 0}, {"TMR2IF", 1}, {"CCP1IF", 2}, {"SSPIF", 3},
               {"TXIF", 4},   {"RCIF", 5},   {"ADIF", 6}};
  Bits pie1 = {{"TMR1IE", 0}, {"TMR2IE", 1}, {"CCP1IE", 2}, {"SSPIE", 3},
               {"TXIE", 4},   {"RCIE", 5},   {"ADIE", 6}};
  if (psp) {
    pir1.push_back({"PSPIF", 7});
    pie1.push_back({"PSPIE", 7});
  }
  Bits pir2 = {{"CCP2IF", 0}, {"BCLIF", 3}, {"EEIF", 4}};
  Bits pie2 = {{"CCP2IE", 0}, {"BCLIE", 3}, {"EEIE", 4}};
  // Adds the comparator flags here, and the two comparator registers further down under the same
  // condition; keep both in step.
  if (comparators) {
    pir2.push_back({"CMIF", 6});
    pie2.push_back({"CMIE", 6});
  }
  b.Reg("PIR1", 0x0C, pir1);
  b.Reg("PIR2", 0x0D, pir2);
  b.Reg("TMR1L", 0x0E);
  b.Reg("TMR1H", 0x0F);
  b.Reg("T1CON", 0x10, kT1con);
  b.Reg("TMR2", 0x11);
  b.Reg("T2CON", 0x12, kT2con);
  b.Reg("SSPBUF", 0x13);
  b.Reg("SSPCON", 0x14, kSspcon);
  b.Reg("CCPR1L", 0x15);
  b.Reg("CCPR1H", 0x16);
  b.Reg("CCP1CON", 0x17, CcpCon(1));
  b.Reg("RCSTA", 0x18, kRcsta);
  b.Reg("TXREG", 0x19);
  b.Reg("RCREG", 0x1A);
  b.Reg("CCPR2L", 0x1B);
  b.Reg("CCPR2H", 0x1C);
  b.Reg("CCP2CON", 0x1D, CcpCon(2));
  b.Reg("ADRESH", 0x1E);
  // GO_DONE, GO and NOT_DONE are at bit 2 here but at bit 1 in the smaller ADC model and in the
  // 16-bit ones, so this list can't be shared with them.
  b.Reg("ADCON0", 0x1F, {{"ADON", 0}, {"GO_DONE", 2}, {"GO", 2}, {"NOT_DONE", 2}, {"CHS0", 3},
                         {"CHS1", 4}, {"CHS2", 5}, {"ADCS0", 6}, {"ADCS1", 7}});
  b.Reg("PIE1", 0x8C, pie1);
  b.Reg("PIE2", 0x8D, pie2);
  b.Reg("PCON", 0x8E, kPcon);
  b.Reg("SSPCON2", 0x91, kSspcon2);
  b.Reg("PR2", 0x92);
  b.Reg("SSPADD", 0x93);
  b.Reg("SSPSTAT", 0x94, kSspstat);
  b.Reg("TXSTA", 0x98, kTxsta);
  b.Reg("SPBRG", 0x99);
  if (comparators) {
    b.Reg("CMCON", 0x9C, kCmcon);
    b.Reg("CVRCON", 0x9D, kCvrcon);
  }
  b.Reg("ADRESL", 0x9E);
  b.Reg("ADCON1", 0x9F, Join({Numbered("PCFG", 0, 4), {{"ADCS2", 6}, {"ADFM", 7}}}));
  // The EEPROM registers of these models lie in banks 2 and 3, unlike the bank 0 and 1 addresses
  // of the other 14-bit models.
  b.Reg("EEDATA", 0x10C);
  b.Reg("EEADR", 0x10D);
  b.Reg("EEDATH", 0x10E);
  b.Reg("EEADRH", 0x10F);
  b.Reg("EECON1", 0x18C, kEecon1);
  b.Reg("EECON2", 0x18D);
  b.Fuses(kFusesMid);
  Finish(m, code_word);
  return m;
}

// 16-bit core --------------------------------------------------------------------

Bits Flags16(const std::string& suffix) {
  // One layout serves the enable, flag and priority registers: "IE" gives TMR1IE at bit 0, "IF"
  // gives TMR1IF, "IP" gives TMR1IP. The bits of the three registers therefore can't drift apart.
  return {{"TMR1" + suffix, 0}, {"TMR2" + suffix, 1}, {"CCP1" + suffix, 2}, {"SSP" + suffix, 3},
          {"TX" + suffix, 4},   {"RC" + suffix, 5},   {"AD" + suffix, 6},   {"PSP" + suffix, 7}};
}

// Works like Flags16 for the second set of interrupt registers; bit 5 is named only on USB models.
Bits Flags16Second(const std::string& suffix, bool usb) {
  Bits bits = {{"CCP2" + suffix, 0}, {"TMR3" + suffix, 1}, {"BCL" + suffix, 3}, {"EE" + suffix, 4}};
  if (usb) bits.push_back({"USB" + suffix, 5});
  return bits;
}

// Builds all 16-bit models from one register map. ram_banks counts banks of 256 bytes, access_end
// is the last address of the access bank's low part, and ports counts from A.
DeviceModel Make16(const std::string& name, int ram_banks, int access_end, int ports, bool usb,
                   int code_word) {
  Builder b;
  DeviceModel& m = b.m;
  m.name = name;
  m.core = 16;
  m.program_memory = 32768;
  m.code_pages = 0;
  // Bank 5 becomes 0x500 to 0x5FF; six banks give 1536 bytes.
  for (int k = 0; k < ram_banks; ++k) m.ram_banks.push_back({k * 256, k * 256 + 255});
  m.ram_bytes = ram_banks * 256;
  m.port_count = ports;
  m.adc_bits = 10;
  m.eeprom_bytes = 256;
  m.eeprom_origin = 0xF00000;
  m.uart = true;
  m.mssp_type = 2;
  m.flash_self_write = true;
  m.usb = usb;
  // Tied to usb, so a model that breaks this pairing would need a separate parameter.
  m.lfsr = !usb;
  // Covers the whole bank space, not just the banks with RAM, because the registers sit in bank
  // 15.
  m.highest_bank = 15;
  m.access_bank_start = 0x00;
  m.access_bank_end = access_end;
  m.config_address = 0x300000;
  for (int p = 0; p < ports; ++p) {
    const char port = static_cast<char>('A' + p);
    const int width = PortWidth(port, 16);
    // The PORT, LAT and TRIS groups start nine addresses apart, so even the five ports in use
    // don't overlap: PORTE is 0xF84, LATE 0xF8D and TRISE 0xF96.
    b.Reg(std::string("PORT") + port, 0xF80 + p, PortBits(port, width));
    b.Reg(std::string("LAT") + port, 0xF89 + p, Numbered(std::string("LAT") + port, 0, width));
    b.Reg(std::string("TRIS") + port, 0xF92 + p, TrisBits(port, width));
  }
  if (usb) {
    b.Reg("UFRML", 0xF66);
    b.Reg("UFRMH", 0xF67);
    b.Reg("UIR", 0xF68, {{"URSTIF", 0}, {"UERRIF", 1}, {"ACTVIF", 2}, {"TRNIF", 3},
                         {"IDLEIF", 4}, {"STALLIF", 5}, {"SOFIF", 6}});
    b.Reg("UIE", 0xF69, {{"URSTIE", 0}, {"UERRIE", 1}, {"ACTVIE", 2}, {"TRNIE", 3},
                         {"IDLEIE", 4}, {"STALLIE", 5}, {"SOFIE", 6}});
    b.Reg("UEIR", 0xF6A);
    b.Reg("UEIE", 0xF6B);
    b.Reg("USTAT", 0xF6C);
    b.Reg("UCON", 0xF6D, {{"SUSPND", 1}, {"RESUME", 2}, {"USBEN", 3}, {"PKTDIS", 4},
                          {"SE0", 5}, {"PPBRST", 6}});
    b.Reg("UADDR", 0xF6E);
    b.Reg("UCFG", 0xF6F, {{"PPB0", 0}, {"PPB1", 1}, {"FSEN", 2}, {"UTRDIS", 3},
                          {"UPUEN", 4}, {"UOEMON", 6}, {"UTEYE", 7}});
    // UEP0 to UEP15 fill 0xF70 to 0xF7F, ending just below PORTA.
    for (int e = 0; e < 16; ++e) b.Reg("UEP" + std::to_string(e), 0xF70 + e);
  }
  b.Reg("PIE1", 0xF9D, Flags16("IE"));
  b.Reg("PIR1", 0xF9E, Flags16("IF"));
  b.Reg("IPR1", 0xF9F, Flags16("IP"));
  b.Reg("PIE2", 0xFA0, Flags16Second("IE", usb));
  b.Reg("PIR2", 0xFA1, Flags16Second("IF", usb));
  b.Reg("IPR2", 0xFA2, Flags16Second("IP", usb));
  b.Reg("EECON1", 0xFA6, kEecon1_16);
  b.Reg("EECON2", 0xFA7);
  b.Reg("EEDATA", 0xFA8);
  b.Reg("EEADR", 0xFA9);
  b.Reg("RCSTA", 0xFAB, kRcsta);
  b.Reg("TXSTA", 0xFAC, kTxsta);
  b.Reg("TXREG", 0xFAD);
  b.Reg("RCREG", 0xFAE);
  b.Reg("SPBRG", 0xFAF);
  b.Reg("T3CON", 0xFB1, {{"TMR3ON", 0}, {"TMR3CS", 1}, {"NOT_T3SYNC", 2}, {"T3CCP1", 3},
                         {"T3CKPS0", 4}, {"T3CKPS1", 5}, {"T3CCP2", 6}, {"RD16", 7}});
  b.Reg("TMR3L", 0xFB2);
  b.Reg("TMR3H", 0xFB3);
  // Spelled out instead of using CcpCon because bits 4 and 5 have other names on this core.
  b.Reg("CCP2CON", 0xFBA, Join({Numbered("CCP2M", 0, 4), {{"DC2B0", 4}, {"DC2B1", 5}}}));
  b.Reg("CCPR2L", 0xFBB);
  b.Reg("CCPR2H", 0xFBC);
  b.Reg("CCP1CON", 0xFBD, Join({Numbered("CCP1M", 0, 4), {{"DC1B0", 4}, {"DC1B1", 5}}}));
  b.Reg("CCPR1L", 0xFBE);
  b.Reg("CCPR1H", 0xFBF);
  b.Reg("ADCON1", 0xFC1, Join({Numbered("PCFG", 0, 4), {{"VCFG0", 4}, {"VCFG1", 5}}}));
  b.Reg("ADCON0", 0xFC2, {{"ADON", 0}, {"GO_DONE", 1}, {"GO", 1}, {"NOT_DONE", 1},
                          {"CHS0", 2}, {"CHS1", 3}, {"CHS2", 4}, {"CHS3", 5}});
  b.Reg("ADRESL", 0xFC3);
  b.Reg("ADRESH", 0xFC4);
  b.Reg("SSPCON2", 0xFC5, kSspcon2);
  b.Reg("SSPCON1", 0xFC6, kSspcon);
  b.Reg("SSPSTAT", 0xFC7, kSspstat);
  b.Reg("SSPADD", 0xFC8);
  b.Reg("SSPBUF", 0xFC9);
  b.Reg("T2CON", 0xFCA, kT2con);
  b.Reg("PR2", 0xFCB);
  b.Reg("TMR2", 0xFCC);
  // RD16 is also in T3CON at bit 7. The include file keeps one definition for both, so the bit
  // must be the same in each.
  b.Reg("T1CON", 0xFCD, Join({kT1con, {{"T1RUN", 6}, {"RD16", 7}}}));
  b.Reg("TMR1L", 0xFCE);
  b.Reg("TMR1H", 0xFCF);
  b.Reg("RCON", 0xFD0, {{"NOT_BOR", 0}, {"NOT_POR", 1}, {"NOT_PD", 2}, {"NOT_TO", 3},
                        {"NOT_RI", 4}, {"SBOREN", 6}, {"IPEN", 7}});
  b.Reg("WDTCON", 0xFD1, {{"SWDTEN", 0}});
  b.Reg("OSCCON", 0xFD3, {{"SCS0", 0}, {"SCS1", 1}, {"IOFS", 2}, {"OSTS", 3},
                          {"IRCF0", 4}, {"IRCF1", 5}, {"IRCF2", 6}, {"IDLEN", 7}});
  b.Reg("T0CON", 0xFD5, {{"T0PS0", 0}, {"T0PS1", 1}, {"T0PS2", 2}, {"PSA", 3},
                         {"T0SE", 4}, {"T0CS", 5}, {"T08BIT", 6}, {"TMR0ON", 7}});
  b.Reg("TMR0L", 0xFD6);
  b.Reg("TMR0H", 0xFD7);
  b.Reg("STATUS", 0xFD8, kStatus16);
  b.Reg("FSR2L", 0xFD9);
  b.Reg("FSR2H", 0xFDA);
  b.Reg("INDF2", 0xFDF);
  b.Reg("BSR", 0xFE0);
  b.Reg("FSR1L", 0xFE1);
  b.Reg("FSR1H", 0xFE2);
  b.Reg("INDF1", 0xFE7);
  b.Reg("WREG", 0xFE8);
  b.Reg("FSR0L", 0xFE9);
  b.Reg("FSR0H", 0xFEA);
  b.Reg("INDF0", 0xFEF);
  b.Reg("INTCON3", 0xFF0, {{"INT1IF", 0}, {"INT2IF", 1}, {"INT1IE", 3}, {"INT2IE", 4},
                           {"INT1IP", 6}, {"INT2IP", 7}});
  b.Reg("INTCON2", 0xFF1, {{"RBIP", 0}, {"TMR0IP", 2}, {"INTEDG2", 4}, {"INTEDG1", 5},
                           {"INTEDG0", 6}, {"NOT_RBPU", 7}});
  // Bits 6 and 7 carry two names each, and both names of a pair are written out.
  b.Reg("INTCON", 0xFF2, {{"RBIF", 0}, {"INT0IF", 1}, {"TMR0IF", 2}, {"RBIE", 3}, {"INT0IE", 4},
                          {"TMR0IE", 5}, {"PEIE", 6}, {"GIEL", 6}, {"GIE", 7}, {"GIEH", 7}});
  b.Reg("PRODL", 0xFF3);
  b.Reg("PRODH", 0xFF4);
  b.Reg("TABLAT", 0xFF5);
  b.Reg("TBLPTRL", 0xFF6);
  b.Reg("TBLPTRH", 0xFF7);
  b.Reg("TBLPTRU", 0xFF8);
  b.Reg("PCL", 0xFF9);
  b.Reg("PCLATH", 0xFFA);
  b.Reg("PCLATU", 0xFFB);
  // The bit names STKPTR0 to STKPTR4 differ from the register's own name by the digit. Only bit
  // names are checked for repeats, so a bit must not be named exactly like a register.
  b.Reg("STKPTR", 0xFFC, Join({Numbered("STKPTR", 0, 5), {{"STKUNF", 6}, {"STKFUL", 7}}}));
  b.Reg("TOSL", 0xFFD);
  b.Reg("TOSH", 0xFFE);
  b.Reg("TOSU", 0xFFF);
  static const char* const kConfigNames[] = {"CONFIG1L", "CONFIG1H", "CONFIG2L", "CONFIG2H",
                                             "CONFIG3L", "CONFIG3H", "CONFIG4L", "CONFIG4H",
                                             "CONFIG5L", "CONFIG5H", "CONFIG6L", "CONFIG6H",
                                             "CONFIG7L", "CONFIG7H"};
  // The count must match the name table above. Addresses run from 0x300000 to 0x30000D, and the
  // list stays apart from the ordinary registers so that it doesn't enter the description file.
  for (int i = 0; i < 14; ++i) m.config_registers.push_back({kConfigNames[i], 0x300000 + i, {}});
  Finish(m, code_word);
  return m;
}

// Every model by name, in the order the kit lists them. A program that uses
// one device builds that model alone.
struct ModelMaker {
  // Must equal the name the maker puts into the model: lookup goes by this one, file names by the
  // model's own.
  std::string_view name;
  DeviceModel (*make)();
};
// Lambdas without captures convert to plain function pointers, which lets makers that take
// arguments share one table type. A new device is added by one line here, and its place decides
// its place in every list.
constexpr ModelMaker kModelMakers[] = {
    {"1QA01", [] { return Make1QA01(); }},
    {"1QP16", [] { return Make1QP16(); }},
    {"RQN13", [] { return MakeRf("RQN13", true, 0x2B13); }},
    {"RQP14", [] { return MakeRf("RQP14", false, 0x2B14); }},
    {"1QB02", [] { return Make1QB02(); }},
    {"1QN15", [] { return Make1QN15(); }},
    {"1QG07", [] { return MakeMid("1QG07", 4096, 3, false, 0x2B07); }},
    {"1QH08", [] { return MakeMid("1QH08", 4096, 5, false, 0x2B08); }},
    {"1QJ09", [] { return MakeMid("1QJ09", 8192, 3, false, 0x2B09); }},
    {"1QK10", [] { return MakeMid("1QK10", 8192, 5, false, 0x2B0A); }},
    {"1QL11", [] { return MakeMid("1QL11", 4096, 3, true, 0x2B0B); }},
    {"1QM12", [] { return MakeMid("1QM12", 8192, 3, true, 0x2B0C); }},
    {"1QC03", [] { return MakeMid("1QC03", 8192, 5, true, 0x2B03); }},
    {"1QD04", [] { return Make16("1QD04", 6, 0x7F, 5, false, 0x4C04); }},
    {"1QE05_USB", [] { return Make16("1QE05_USB", 8, 0x5F, 3, true, 0x4C05); }},
    {"1QF06_USB", [] { return Make16("1QF06_USB", 8, 0x5F, 5, true, 0x4C06); }},
};
// Taken from the table, so the storage in ModelAt grows with it.
constexpr size_t kModelCount = std::size(kModelMakers);

// The models built so far, each once, at its place in the list.
const DeviceModel& ModelAt(size_t index) {
  // A slot stays empty until its model is first wanted, and the returned reference then holds
  // until the program ends. The index is not checked and must be below kModelCount. Filling a slot
  // takes no lock, so threads must take turns.
  static std::array<std::unique_ptr<const DeviceModel>, kModelCount> built;
  if (!built[index]) built[index] = std::make_unique<const DeviceModel>(kModelMakers[index].make());
  return *built[index];
}

// Lengths are compared first, which keeps the index valid for both. The casts matter because
// toupper is undefined for negative char values.
bool EqualNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

// Compares exactly, case included, which is enough because the callers here pass the model's own
// name and not user input.
bool IsRfModel(std::string_view name) { return name == "RQN13" || name == "RQP14"; }

// 1QG07 gives P1QG07.INF while RQN13 gives RQN13.INF. The include file name follows the same
// prefix rule.
std::string DeviceModel::DescriptionFileName() const {
  return (IsRfModel(name) ? "" : "P") + name + ".INF";
}

std::string DeviceModel::IncludeFileName() const {
  return (IsRfModel(name) ? "" : "P") + name + ".ltw";
}

// Case matters and the first match wins; an unknown name gives nullptr. The pointer leads into the
// model's own vector, so it lasts only as long as that model and its register list stay unchanged.
const SpecialRegister* DeviceModel::FindRegister(std::string_view reg) const {
  for (const SpecialRegister& r : registers) {
    if (r.name == reg) return &r;
  }
  return nullptr;
}

// Builds no model. The views point at string literals in the table and stay valid.
std::vector<std::string_view> DeviceModelNames() {
  std::vector<std::string_view> names;
  for (const ModelMaker& maker : kModelMakers) names.push_back(maker.name);
  return names;
}

// Builds every model on the first call and copies each into the vector. An element here is thus a
// different object from the one FindDeviceModel returns, so compare models by name, not by
// address.
const std::vector<DeviceModel>& AllDeviceModels() {
  static const std::vector<DeviceModel> models = [] {
    std::vector<DeviceModel> all;
    for (size_t i = 0; i < kModelCount; ++i) all.push_back(ModelAt(i));
    return all;
  }();
  return models;
}

// Ignores case, so "1qg07" is found, but expects the bare name without the P of the file names.
// Only the matching model is built; an unknown name gives nullptr, which the caller must check.
const DeviceModel* FindDeviceModel(std::string_view name) {
  for (size_t i = 0; i < kModelCount; ++i) {
    if (EqualNoCase(kModelMakers[i].name, name)) return &ModelAt(i);
  }
  return nullptr;
}

}  // namespace devices
