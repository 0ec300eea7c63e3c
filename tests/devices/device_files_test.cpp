// The kit's device models as the device list gives them, and the three views
// produced from the one source — model table, description file (.INF) and
// include file (.ltw) — held against each other.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "devices/device_files.h"
#include "devices/device_models.h"

namespace {

using devices::DeviceModel;

// Compares the device models with hand-written tables and with the two files kept for each model.
// ReadDescription and ReadIncludeEquates parse those files from KIT_INC_DIR on every call, so the
// tests share no changing state and can run in any order. The tables pack model names and
// NAME=value items into blank-separated strings, which Split, ModelsOf and Item take apart. The
// tables catch a wrong value that all three views agree on; the agreement test catches names that
// the tables do not mention.
std::vector<std::string> Split(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Gives nullopt when the file cannot be opened and an empty vector when it is empty, so callers
// can tell the two apart.
std::optional<std::vector<std::string>> ReadLines(const std::filesystem::path& path) {
  // Binary mode keeps line endings as stored on every platform; the loop below then strips the
  // carriage return itself.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // The empty check must come first, since back() on an empty string is undefined.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A description file as the compiler reads it: values by line, registers by name.
struct DescriptionFile {
  // Values ahead of the register section, in file order. The header test addresses them by index,
  // so their order is part of the format.
  std::vector<long long> values;
  // Holds registers, TRIS copies and fuses together, since they share one section. A repeated name
  // keeps its last value.
  std::map<std::string, long long> registers;
  // Counts lines, not names, so a repeated name shows up as a count larger than the map.
  int register_lines = 0;
  // Port name to number of pins, for example PORTA to 6.
  std::map<std::string, long long> port_pins;
};

// Walks the file in three stages: header values, then registers, then port pins, with the two
// marker lines switching from one to the next. Every other line must carry a value; a blank line
// would make substr throw.
std::optional<DescriptionFile> ReadDescription(const DeviceModel& m) {
  auto lines = ReadLines(std::filesystem::path(KIT_INC_DIR) / m.DescriptionFileName());
  if (!lines) return std::nullopt;
  DescriptionFile file;
  bool in_registers = false, in_ports = false;
  for (const std::string& line : *lines) {
    // Markers are compared as whole lines, so trailing blanks would turn one into an ordinary
    // value line.
    if (line == devices::kHardwareRegistersLine) {
      in_registers = true;
      continue;
    }
    if (line == devices::kPortPinsLine) {
      in_ports = true;
      continue;
    }
    // name, blanks, one separator character, blanks, value
    const size_t name_end = line.find_first_of(" =");
    // The inner search lands on the separator, the + 1 steps over it and the outer search skips
    // the blanks after it. For "PORTA = 5" the name ends at 5, the separator is at 6 and the value
    // starts at 8.
    const size_t value_start = line.find_first_not_of(' ', line.find_first_not_of(' ', name_end) + 1);
    // Reads decimal only: a value written as 0x2100 would stop at the x and give 0.
    const long long raw = std::stoll(line.substr(value_start));
    // 65535 and -1 count as the same value, in every section of the file.
    const long long value = raw == 65535 ? -1 : raw;
    // Ports are tested first because in_registers stays true once the port section begins.
    if (in_ports) {
      file.port_pins[line.substr(0, name_end)] = value;
    } else if (in_registers) {
      file.registers[line.substr(0, name_end)] = value;
      ++file.register_lines;
    } else {
      file.values.push_back(value);
    }
  }
  return file;
}

// "NAME   EQU\t0x0005" lines of an include file; every name once.
std::map<std::string, long long> ReadIncludeEquates(const DeviceModel& m, std::vector<std::string>* twice) {
  // A missing file gives an empty map rather than a failure here; the callers notice it when the
  // names they look up are absent.
  std::map<std::string, long long> equ;
  auto lines = ReadLines(std::filesystem::path(KIT_INC_DIR) / m.IncludeFileName());
  if (!lines) return equ;
  for (const std::string& line : *lines) {
    const auto words = Split(line);
    // Only lines of exactly three words count, so an equate followed by a remark would be passed
    // over.
    if (words.size() != 3 || words[1] != "EQU") continue;
    // Recorded before the assignment below, which overwrites the earlier value.
    if (equ.count(words[0])) twice->push_back(words[0]);
    // Base 0 follows the prefix: 0x0005 is hexadecimal, 10 is decimal, and a leading 0 alone would
    // mean octal.
    equ[words[0]] = std::stoll(words[2], nullptr, 0);
  }
  return equ;
}

// ---- the device list, transcribed ----------------------------------------------

struct ListedModel {
  const char* name;
  // 12, 14 or 16; the description file writes 18 for 16.
  int core;
  // Program memory size. The assembler rows hold the last address instead, so 512 here goes with
  // 0x1FF there.
  int memory;
  // Compared for the 12-bit and 14-bit cores only; the 16-bit rows carry 0.
  int pages;
  const char* banks;  // general-purpose ranges
  // For the 12-bit and 14-bit cores this must equal the summed lengths of the ranges in banks.
  int ram;
  int ports;
  // 0 means no converter; the description file then has 0 in its separate presence value too.
  int adc_bits;
  // Size, not last offset: 64 here goes with 63 in the assembler rows.
  int eeprom;
  // The rows fill these by position, so two swapped values would still compile and only show as a
  // failed comparison.
  bool uart, mssp, flash, osccal, usb;
};

// Four ranges of 96, 80, 96 and 96 bytes, which add up to the 368 in the rows that use it.
const char* const k8K = "0x20-0x7F 0xA0-0xEF 0x110-0x16F 0x190-0x1EF";

// The number of rows is compared with the number of models, so a new model needs a row here before
// the tests pass.
const ListedModel kListed[] = {
    {"1QA01", 12, 512, 1, "0x07-0x1F", 25, 1, 0, 0, false, false, false, true, false},
    {"1QP16", 12, 2048, 4, "0x08-0x1F 0x30-0x3F 0x50-0x5F 0x70-0x7F", 72, 3, 0, 0, false, false, false, false, false},
    {"RQN13", 14, 1024, 1, "0x20-0x5F", 64, 1, 10, 128, false, false, false, true, false},
    {"RQP14", 14, 1024, 1, "0x20-0x5F", 64, 1, 0, 128, false, false, false, true, false},
    {"1QB02", 14, 1024, 1, "0x0C-0x4F", 68, 2, 0, 64, false, false, false, false, false},
    {"1QN15", 14, 2048, 1, "0x20-0x7F 0xA0-0xEF 0x120-0x14F", 224, 2, 0, 128, true, false, false, false, false},
    {"1QG07", 14, 4096, 2, "0x20-0x7F 0xA0-0xFF", 192, 3, 10, 128, true, true, true, false, false},
    {"1QH08", 14, 4096, 2, "0x20-0x7F 0xA0-0xFF", 192, 5, 10, 128, true, true, true, false, false},
    {"1QJ09", 14, 8192, 4, k8K, 368, 3, 10, 256, true, true, true, false, false},
    {"1QK10", 14, 8192, 4, k8K, 368, 5, 10, 256, true, true, true, false, false},
    {"1QL11", 14, 4096, 2, "0x20-0x7F 0xA0-0xFF", 192, 3, 10, 128, true, true, true, false, false},
    {"1QM12", 14, 8192, 4, k8K, 368, 3, 10, 256, true, true, true, false, false},
    {"1QC03", 14, 8192, 4, k8K, 368, 5, 10, 256, true, true, true, false, false},
    {"1QD04", 16, 32768, 0, "0x000-0x0FF 0x100-0x1FF 0x200-0x2FF 0x300-0x3FF 0x400-0x4FF 0x500-0x5FF",
     1536, 5, 10, 256, true, true, true, false, false},
    {"1QE05_USB", 16, 32768, 0,
     "0x000-0x0FF 0x100-0x1FF 0x200-0x2FF 0x300-0x3FF 0x400-0x4FF 0x500-0x5FF 0x600-0x6FF 0x700-0x7FF",
     2048, 3, 10, 256, true, true, true, false, true},
    {"1QF06_USB", 16, 32768, 0,
     "0x000-0x0FF 0x100-0x1FF 0x200-0x2FF 0x300-0x3FF 0x400-0x4FF 0x500-0x5FF 0x600-0x6FF 0x700-0x7FF",
     2048, 5, 10, 256, true, true, true, false, true},
};

// Turns "0x20-0x7F" into the pair 32 and 127, both ends included. Base 16 accepts the 0x prefix.
std::vector<std::pair<int, int>> Ranges(const char* text) {
  std::vector<std::pair<int, int>> ranges;
  for (const std::string& r : Split(text)) {
    const size_t dash = r.find('-');
    ranges.emplace_back(std::stoi(r.substr(0, dash), nullptr, 16), std::stoi(r.substr(dash + 1), nullptr, 16));
  }
  return ranges;
}

// Register and fuse addresses of the device list: models, then NAME=value items
// ("!NAME": the model has no such register).
struct ListedValues {
  // Blank-separated model names; each one must exist, or the test using the row stops at it.
  const char* models;
  const char* items;
};

// The groups are plain lists, not derived from the core number. A model added to kListed but not
// here skips the rows that use them.
const char* const kAll14 = "RQN13 RQP14 1QB02 1QN15 1QG07 1QH08 1QJ09 1QK10 1QL11 1QM12 1QC03";
const char* const kMid = "1QG07 1QH08 1QJ09 1QK10 1QL11 1QM12 1QC03";
const char* const kAll16 = "1QD04 1QE05_USB 1QF06_USB";

// Rows add up for a model: 1QC03 takes its values from four of them. A register that only some
// models have comes with a "!" row for the others, which proves it is absent there.
const ListedValues kRegisters[] = {
    {"1QA01 1QP16", "INDF=0x00 TMR0=0x01 PCL=0x02 STATUS=0x03 FSR=0x04"},
    {"1QA01", "OSCCAL=0x05 GPIO=0x06"},
    {"1QP16", "PORTA=0x05 PORTB=0x06 PORTC=0x07"},
    {kAll14, "INDF=0x00 TMR0=0x01 PCL=0x02 STATUS=0x03 FSR=0x04 PCLATH=0x0A INTCON=0x0B OPTION_REG=0x81"},
    {"1QB02", "PORTA=0x05 PORTB=0x06 EEDATA=0x08 EEADR=0x09 TRISA=0x85 TRISB=0x86 EECON1=0x88 EECON2=0x89"},
    {"RQN13 RQP14",
     "GPIO=0x05 PIR1=0x0C TMR1L=0x0E TMR1H=0x0F T1CON=0x10 CMCON=0x19 TRISIO=0x85 PIE1=0x8C PCON=0x8E "
     "OSCCAL=0x90 WPU=0x95 IOC=0x96 VRCON=0x99 EEDATA=0x9A EEADR=0x9B EECON1=0x9C EECON2=0x9D"},
    {"RQN13", "ADRESH=0x1E ADCON0=0x1F ADRESL=0x9E ANSEL=0x9F"},
    {"RQP14", "!ADRESH !ADCON0 !ADRESL !ANSEL"},
    {kMid,
     "PORTA=0x05 PORTB=0x06 PORTC=0x07 PIR1=0x0C PIR2=0x0D TMR1L=0x0E TMR1H=0x0F T1CON=0x10 TMR2=0x11 "
     "T2CON=0x12 SSPBUF=0x13 SSPCON=0x14 CCPR1L=0x15 CCPR1H=0x16 CCP1CON=0x17 RCSTA=0x18 TXREG=0x19 "
     "RCREG=0x1A CCPR2L=0x1B CCPR2H=0x1C CCP2CON=0x1D ADRESH=0x1E ADCON0=0x1F TRISA=0x85 TRISB=0x86 "
     "TRISC=0x87 PIE1=0x8C PIE2=0x8D PCON=0x8E SSPCON2=0x91 PR2=0x92 SSPADD=0x93 SSPSTAT=0x94 TXSTA=0x98 "
     "SPBRG=0x99 ADRESL=0x9E ADCON1=0x9F EEDATA=0x10C EEADR=0x10D EEDATH=0x10E EEADRH=0x10F "
     "EECON1=0x18C EECON2=0x18D"},
    {"1QH08 1QK10 1QC03", "PORTD=0x08 PORTE=0x09 TRISD=0x88 TRISE=0x89"},
    {"1QG07 1QJ09 1QL11 1QM12", "!PORTD !PORTE !TRISD !TRISE"},
    {"1QL11 1QM12 1QC03", "CMCON=0x9C CVRCON=0x9D"},
    {"1QG07 1QH08 1QJ09 1QK10", "!CMCON !CVRCON"},
    {"1QN15",
     "PORTA=0x05 PORTB=0x06 PIR1=0x0C TMR1L=0x0E TMR1H=0x0F T1CON=0x10 TMR2=0x11 T2CON=0x12 CCPR1L=0x15 "
     "CCPR1H=0x16 CCP1CON=0x17 RCSTA=0x18 TXREG=0x19 RCREG=0x1A CMCON=0x1F TRISA=0x85 TRISB=0x86 "
     "PIE1=0x8C PCON=0x8E PR2=0x92 TXSTA=0x98 SPBRG=0x99 EEDATA=0x9A EEADR=0x9B EECON1=0x9C "
     "EECON2=0x9D VRCON=0x9F"},
    {kAll16,
     "PORTA=0xF80 PORTB=0xF81 PORTC=0xF82 LATA=0xF89 LATB=0xF8A LATC=0xF8B TRISA=0xF92 TRISB=0xF93 "
     "TRISC=0xF94 PIE1=0xF9D PIR1=0xF9E IPR1=0xF9F PIE2=0xFA0 PIR2=0xFA1 IPR2=0xFA2 EECON1=0xFA6 "
     "EECON2=0xFA7 EEDATA=0xFA8 EEADR=0xFA9 RCSTA=0xFAB TXSTA=0xFAC TXREG=0xFAD RCREG=0xFAE SPBRG=0xFAF "
     "T3CON=0xFB1 TMR3L=0xFB2 TMR3H=0xFB3 CCP2CON=0xFBA CCPR2L=0xFBB CCPR2H=0xFBC CCP1CON=0xFBD "
     "CCPR1L=0xFBE CCPR1H=0xFBF ADCON1=0xFC1 ADCON0=0xFC2 ADRESL=0xFC3 ADRESH=0xFC4 SSPCON2=0xFC5 "
     "SSPCON1=0xFC6 SSPSTAT=0xFC7 SSPADD=0xFC8 SSPBUF=0xFC9 T2CON=0xFCA PR2=0xFCB TMR2=0xFCC T1CON=0xFCD "
     "TMR1L=0xFCE TMR1H=0xFCF RCON=0xFD0 WDTCON=0xFD1 OSCCON=0xFD3 T0CON=0xFD5 TMR0L=0xFD6 TMR0H=0xFD7 "
     "STATUS=0xFD8 FSR2L=0xFD9 FSR2H=0xFDA INDF2=0xFDF BSR=0xFE0 FSR1L=0xFE1 FSR1H=0xFE2 INDF1=0xFE7 "
     "WREG=0xFE8 FSR0L=0xFE9 FSR0H=0xFEA INDF0=0xFEF INTCON3=0xFF0 INTCON2=0xFF1 INTCON=0xFF2 "
     "PRODL=0xFF3 PRODH=0xFF4 TABLAT=0xFF5 TBLPTRL=0xFF6 TBLPTRH=0xFF7 TBLPTRU=0xFF8 PCL=0xFF9 "
     "PCLATH=0xFFA PCLATU=0xFFB STKPTR=0xFFC TOSL=0xFFD TOSH=0xFFE TOSU=0xFFF"},
    {"1QD04 1QF06_USB", "PORTD=0xF83 PORTE=0xF84 LATD=0xF8C LATE=0xF8D TRISD=0xF95 TRISE=0xF96"},
};

// A value is a full configuration word with only its own option's bits cleared. WDT_OFF is 0x3FFF
// less 4, so bit 2 is clear, while WDT_ON clears nothing. Which of the two settings clears the bit
// varies: PWRTE_ON clears bit 3, not PWRTE_OFF.
const char* const kMidFuses =
    "CP_ALL=0x1FFF CP_OFF=0x3FFF DEBUG_ON=0x37FF DEBUG_OFF=0x3FFF CPD_ON=0x3EFF CPD_OFF=0x3FFF "
    "LVP_ON=0x3FFF LVP_OFF=0x3F7F BODEN_ON=0x3FFF BODEN_OFF=0x3FBF PWRTE_ON=0x3FF7 PWRTE_OFF=0x3FFF "
    "WDT_ON=0x3FFF WDT_OFF=0x3FFB LP_OSC=0x3FFC XT_OSC=0x3FFD HS_OSC=0x3FFE RC_OSC=0x3FFF";

// 1QN15 appears twice: the shared fuses first, then the pair that the shared list lacks.
const ListedValues kFuses[] = {
    {"1QA01",
     "MCLRE_ON=0xFFF MCLRE_OFF=0xFEF CP_ON=0xFF7 CP_OFF=0xFFF WDT_ON=0xFFF WDT_OFF=0xFFB LP_OSC=0xFFC "
     "XT_OSC=0xFFD INTRC_OSC=0xFFE EXTRC_OSC=0xFFF"},
    {"1QP16",
     "CP_ON=0xFF7 CP_OFF=0xFFF WDT_ON=0xFFF WDT_OFF=0xFFB LP_OSC=0xFFC XT_OSC=0xFFD HS_OSC=0xFFE RC_OSC=0xFFF"},
    {"1QB02",
     "CP_ON=0x000F CP_OFF=0x3FFF PWRTE_ON=0x3FF7 PWRTE_OFF=0x3FFF WDT_ON=0x3FFF WDT_OFF=0x3FFB "
     "LP_OSC=0x3FFC XT_OSC=0x3FFD HS_OSC=0x3FFE RC_OSC=0x3FFF"},
    {"RQN13 RQP14",
     "CPD_ON=0x3EFF CPD_OFF=0x3FFF CP_ON=0x3F7F CP_OFF=0x3FFF BODEN_ON=0x3FFF BODEN_OFF=0x3FBF "
     "MCLRE_ON=0x3FFF MCLRE_OFF=0x3FDF PWRTE_ON=0x3FEF PWRTE_OFF=0x3FFF WDT_ON=0x3FFF WDT_OFF=0x3FF7 "
     "LP_OSC=0x3FF8 XT_OSC=0x3FF9 HS_OSC=0x3FFA EC_OSC=0x3FFB INTRC_OSC_NOCLKOUT=0x3FFC "
     "INTRC_OSC_CLKOUT=0x3FFD EXTRC_OSC_NOCLKOUT=0x3FFE EXTRC_OSC_CLKOUT=0x3FFF"},
    {kMid, kMidFuses},
    {"1QN15", kMidFuses},
    {"1QN15", "MCLRE_ON=0x3FFF MCLRE_OFF=0x3FDF"},
};

// Bit names the library include files and the device list name.
const ListedValues kBits[] = {
    {"1QA01 1QP16", "C=0 DC=1 Z=2 NOT_PD=3 NOT_TO=4 PA0=5 PA1=6 PA2=7"},
    {kAll14, "C=0 DC=1 Z=2 NOT_PD=3 NOT_TO=4 RP0=5 RP1=6 IRP=7 INTF=1 T0IF=2 INTE=4 T0IE=5 PEIE=6 GIE=7"},
    {kAll14, "PS0=0 PS1=1 PS2=2 PSA=3 T0SE=4 T0CS=5 INTEDG=6 RD=0 WR=1 WREN=2 WRERR=3 EEPGD=7"},
    {"1QB02 1QN15 1QG07 1QH08 1QJ09 1QK10 1QL11 1QM12 1QC03", "RBIF=0 RBIE=3 NOT_RBPU=7"},
    {"RQN13 RQP14", "GPIF=0 GPIE=3"},
    {"1QB02 1QG07 1QH08 1QJ09 1QK10 1QL11 1QM12 1QC03", "EEIF=4"},
    {kMid, "RCIF=5 TXIF=4 SEN=0 RSEN=1 PEN=2 RCEN=3 ACKEN=4 ACKSTAT=6 T2CKPS0=0 T2CKPS1=1 TMR2ON=2 "
           "OERR=1 CREN=4 BRGH=2"},
    {kAll16, "C=0 DC=1 Z=2 OV=3 N=4"},
};

// An unknown name stays in the result as a null pointer, so a misspelt table entry fails in the
// caller instead of being dropped.
std::vector<const DeviceModel*> ModelsOf(const char* names) {
  std::vector<const DeviceModel*> models;
  for (const std::string& n : Split(names)) models.push_back(devices::FindDeviceModel(n));
  return models;
}

// Splits "TMR0=0x01" into TMR0 and 1. An item without "=" gets the value 0, so callers must sort
// out "!NAME" items beforehand.
std::pair<std::string, long long> Item(const std::string& item) {
  const size_t eq = item.find('=');
  if (eq == std::string::npos) return {item, 0};
  return {item.substr(0, eq), std::stoll(item.substr(eq + 1), nullptr, 0)};
}

// ---- tests ------------------------------------------------------------------

TEST(DeviceModels, EveryListedModelExistsOnceAndNoOther) {
  // Equal counts, together with every listed name being found, leave no room for an extra model.
  EXPECT_EQ(devices::AllDeviceModels().size(), std::size(kListed));
  for (const ListedModel& l : kListed) EXPECT_NE(devices::FindDeviceModel(l.name), nullptr) << l.name;
  // Lookup ignores case and returns the same object for both spellings.
  EXPECT_EQ(devices::FindDeviceModel("1qb02"), devices::FindDeviceModel("1QB02"));
  EXPECT_EQ(devices::FindDeviceModel("1QZ99"), nullptr);
  EXPECT_EQ(devices::FindDeviceModel("RQN13")->DescriptionFileName(), "RQN13.INF");
  EXPECT_EQ(devices::FindDeviceModel("1QB02")->IncludeFileName(), "P1QB02.ltw");
  // A model found by name is the one listed under that name, in the list's order.
  const std::vector<std::string_view> names = devices::DeviceModelNames();
  // Must stop the test on a mismatch, because the loop indexes both containers with one counter.
  ASSERT_EQ(names.size(), devices::AllDeviceModels().size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(devices::AllDeviceModels()[i].name, names[i]);
    EXPECT_EQ(devices::FindDeviceModel(names[i])->name, names[i]);
    // Comparing register counts catches a lookup that returns the right name with another model's
    // contents.
    EXPECT_EQ(devices::FindDeviceModel(names[i])->registers.size(), devices::AllDeviceModels()[i].registers.size());
  }
}

// The description file's header lines give what the device list says.
TEST(DeviceModels, DescriptionFileHeaderMatchesTheDeviceList) {
  for (const ListedModel& l : kListed) {
    SCOPED_TRACE(l.name);
    const DeviceModel* m = devices::FindDeviceModel(l.name);
    ASSERT_NE(m, nullptr);
    auto file = ReadDescription(*m);
    ASSERT_TRUE(file) << "missing " << m->DescriptionFileName();
    const auto& v = file->values;
    const auto banks = Ranges(l.banks);
    // Guards the three reads that follow; the full length depends on the core and is checked
    // further down.
    ASSERT_GE(v.size(), 3u);
    EXPECT_EQ(v[0], l.core == 16 ? 18 : l.core);
    EXPECT_EQ(v[1], l.ram);
    EXPECT_EQ(v[2], l.memory);
    int total = 0;
    // Both ends belong to the range, hence the + 1: 0x07-0x1F is 25 bytes.
    for (auto [s, e] : banks) total += e - s + 1;
    if (l.core != 16) {
      EXPECT_EQ(total, l.ram) << "bank ranges and RAM bytes disagree";
    }
    if (l.core != 16) {
      // The 12-bit and 14-bit header has a fixed length, so every index below is constant. Entries
      // 4 and 24 are not compared.
      ASSERT_EQ(v.size(), 25u);
      EXPECT_EQ(v[3], l.pages);
      EXPECT_EQ(v[5], l.ports);
      EXPECT_EQ(v[6], l.adc_bits > 0 ? 1 : 0);
      EXPECT_EQ(v[7], l.adc_bits);
      EXPECT_EQ(v[8], l.eeprom);
      // There are always four bank slots, and unused ones hold 0 and 0. For 1QA01 slot 0 is 7 and
      // 31, and entries 11 to 16 are zero.
      for (size_t k = 0; k < 4; ++k) {
        const auto want = k < banks.size() ? banks[k] : std::pair<int, int>{0, 0};
        EXPECT_EQ(v[9 + 2 * k], want.first) << "bank " << k;
        EXPECT_EQ(v[10 + 2 * k], want.second) << "bank " << k;
      }
      EXPECT_EQ(v[17], static_cast<long long>(banks.size()));
      EXPECT_EQ(v[18], l.uart);
      EXPECT_EQ(v[19], l.usb);
      EXPECT_EQ(v[20], l.flash);
      // Any nonzero value means present, so the number itself is not compared.
      EXPECT_EQ(v[21] != 0, l.mssp);
      EXPECT_EQ(v[22], 0x2100);
      EXPECT_EQ(v[23], l.osccal);
    } else {
      // Here the length depends on the bank count: 8 values, two per bank, then 10 more. Six banks
      // give 30 values and eight give 34.
      ASSERT_EQ(v.size(), 8 + 2 * banks.size() + 10);
      EXPECT_EQ(v[3], l.ports);
      EXPECT_EQ(v[4], 1);
      EXPECT_EQ(v[5], l.adc_bits);
      EXPECT_EQ(v[6], l.eeprom);
      EXPECT_EQ(v[7], static_cast<long long>(banks.size()));
      for (size_t k = 0; k < banks.size(); ++k) {
        EXPECT_EQ(v[8 + 2 * k], banks[k].first) << "bank " << k;
        EXPECT_EQ(v[9 + 2 * k], banks[k].second) << "bank " << k;
      }
      // First index after the bank pairs, 20 for six banks and 24 for eight. The last two values
      // of the tail are not compared.
      const size_t d = 8 + 2 * banks.size();
      EXPECT_EQ(v[d], 0x00);
      // The same boundary the assembler rows expect for these models.
      EXPECT_EQ(v[d + 1], std::string(l.name) == "1QD04" ? 0x7F : 0x5F);
      EXPECT_EQ(v[d + 2], std::string(l.name) == "1QD04" ? 1 : 0) << "LFSR";
      EXPECT_EQ(v[d + 3], l.uart);
      EXPECT_EQ(v[d + 4], l.usb);
      EXPECT_EQ(v[d + 5], l.flash);
      EXPECT_EQ(v[d + 6] != 0, l.mssp);
      EXPECT_EQ(v[d + 7], 0xF00000);
    }
  }
}

// Registers and fuses of the device list, in the description file and with the
// same value in the include file.
TEST(DeviceModels, RegistersAndFusesMatchTheDeviceListInBothFiles) {
  // A failed ASSERT leaves only this lambda, so the remaining rows are still checked.
  auto check = [](const ListedValues& row, bool fuse) {
    for (const DeviceModel* m : ModelsOf(row.models)) {
      ASSERT_NE(m, nullptr) << row.models;
      auto file = ReadDescription(*m);
      ASSERT_TRUE(file) << m->name;
      std::vector<std::string> twice;
      const auto equ = ReadIncludeEquates(*m, &twice);
      for (const std::string& item : Split(row.items)) {
        SCOPED_TRACE(m->name + " " + item);
        // These items must be handled before Item is called, which would keep the "!" in the name.
        if (item[0] == '!') {
          EXPECT_EQ(file->registers.count(item.substr(1)), 0u);
          EXPECT_EQ(equ.count(item.substr(1)), 0u);
          continue;
        }
        const auto [name, value] = Item(item);
        // Has to be an ASSERT, since at() below throws for a missing name.
        ASSERT_EQ(file->registers.count(name), 1u) << "not in the description file";
        EXPECT_EQ(file->registers.at(name), value);
        ASSERT_EQ(equ.count(name), 1u) << "not in the include file";
        EXPECT_EQ(equ.at(name), value);
        if (fuse) {
          EXPECT_NE(name.front(), '_') << "fuse names carry no leading underscore";
        }
      }
    }
  };
  for (const ListedValues& row : kRegisters) check(row, false);
  // Fuses go through the same lookup as registers, because ReadDescription files both under
  // registers.
  for (const ListedValues& row : kFuses) check(row, true);
}

TEST(DeviceModels, BitNamesTheLibraryUsesAreDefined) {
  // Bit names are looked up in the include file alone. Repeated names are collected but not judged
  // here; the agreement test does that.
  for (const ListedValues& row : kBits) {
    for (const DeviceModel* m : ModelsOf(row.models)) {
      ASSERT_NE(m, nullptr);
      std::vector<std::string> twice;
      const auto equ = ReadIncludeEquates(*m, &twice);
      for (const std::string& item : Split(row.items)) {
        const auto [name, value] = Item(item);
        ASSERT_EQ(equ.count(name), 1u) << m->name << " " << name;
        EXPECT_EQ(equ.at(name), value) << m->name << " " << name;
      }
    }
  }
}

// The three views agree: every register and fuse of the model is in both
// files with its value, the files hold nothing else, no include-file name is
// defined twice, and a bit name shared by two registers has one bit number.
TEST(DeviceModels, ModelTableDescriptionAndIncludeFileAgree) {
  for (const DeviceModel& m : devices::AllDeviceModels()) {
    SCOPED_TRACE(m.name);
    auto file = ReadDescription(m);
    ASSERT_TRUE(file);
    std::vector<std::string> twice;
    const auto equ = ReadIncludeEquates(m, &twice);
    // front() is evaluated only when the check fails, and then the vector is not empty.
    EXPECT_TRUE(twice.empty()) << "defined twice: " << twice.front();

    // Everything the register section may contain: registers, TRIS copies and fuses. Configuration
    // registers are left out, as they belong to the include file alone.
    std::map<std::string, long long> expected_inf;
    for (const auto& r : m.registers) expected_inf[r.name] = r.address;
    for (const auto& r : m.tris_shadows) expected_inf[r.name] = r.address;
    for (const auto& f : m.fuses) expected_inf[f.name] = f.value;
    // Comparing whole maps fails on a missing name, a wrong value and an extra name alike.
    EXPECT_EQ(file->registers, expected_inf);
    // The map hides repeats, so the line count is what reveals them.
    EXPECT_EQ(file->register_lines, static_cast<int>(expected_inf.size())) << "a name listed twice";

    std::map<std::string, int> bits;
    for (const auto& r : m.registers) {
      // -1 stands for a missing name, which turns absence into an ordinary mismatch instead of an
      // exception.
      EXPECT_EQ(equ.count(r.name) ? equ.at(r.name) : -1, r.address) << r.name;
      for (const auto& b : r.bits) {
        // emplace keeps the first bit number seen, so a later register that uses the same name is
        // measured against it.
        auto [it, fresh] = bits.emplace(b.name, b.bit);
        EXPECT_TRUE(fresh || it->second == b.bit) << b.name << " has two bit numbers";
        EXPECT_EQ(equ.count(b.name) ? equ.at(b.name) : -1, it->second) << b.name;
        // Include-file names share one space, so a bit called like a register or fuse would define
        // that name twice.
        EXPECT_EQ(expected_inf.count(b.name), 0u) << b.name << " is also a register or fuse";
      }
    }
    for (const auto& f : m.fuses) EXPECT_EQ(equ.count(f.name) ? equ.at(f.name) : -1, f.value) << f.name;
    // The 12-bit TRIS copies are the library include file's names, not the device's.
    for (const auto& r : m.tris_shadows) EXPECT_EQ(equ.count(r.name), 0u) << r.name;
    for (const auto& r : m.config_registers) EXPECT_EQ(equ.count(r.name) ? equ.at(r.name) : -1, r.address);
  }
}

// Every port's pins, as the description file gives them to the compiler, are
// the bits its include file names (RA0 ... or GP0 ...), and match the device
// list's ports.
TEST(DeviceModels, PortPinsAreThePortsBits) {
  // Spells out the pin counts for some of the models; the second loop covers all of them, but only
  // against their own include file.
  const struct {
    const char* model;
    std::map<std::string, long long> pins;
  } listed[] = {
      {"1QA01", {{"GPIO", 6}}},
      {"1QP16", {{"PORTA", 4}, {"PORTB", 8}, {"PORTC", 8}}},
      {"RQN13", {{"GPIO", 6}}},
      {"1QB02", {{"PORTA", 5}, {"PORTB", 8}}},
      {"1QN15", {{"PORTA", 8}, {"PORTB", 8}}},
      {"1QG07", {{"PORTA", 6}, {"PORTB", 8}, {"PORTC", 8}}},
      {"1QC03", {{"PORTA", 6}, {"PORTB", 8}, {"PORTC", 8}, {"PORTD", 8}, {"PORTE", 3}}},
      {"1QD04", {{"PORTA", 7}, {"PORTB", 8}, {"PORTC", 8}, {"PORTD", 8}, {"PORTE", 4}}},
  };
  for (const auto& l : listed) {
    const DeviceModel* m = devices::FindDeviceModel(l.model);
    ASSERT_NE(m, nullptr);
    auto file = ReadDescription(*m);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->port_pins, l.pins) << l.model;
  }
  for (const DeviceModel& m : devices::AllDeviceModels()) {
    auto file = ReadDescription(m);
    ASSERT_TRUE(file);
    EXPECT_FALSE(file->port_pins.empty()) << m.name;
    std::vector<std::string> twice;
    const auto equ = ReadIncludeEquates(m, &twice);
    for (const auto& [port, pins] : file->port_pins) {
      // Takes the letter after "PORT", so PORTA gives RA; GPIO has its own prefix.
      const std::string prefix = port == "GPIO" ? "GP" : "R" + port.substr(4);
      for (long long bit = 0; bit < pins; ++bit) {
        const std::string name = prefix + std::to_string(bit);
        EXPECT_EQ(equ.count(name) ? equ.at(name) : -1, bit) << m.name << " " << name;
      }
      // The next number must not exist. For a PORTE with 3 pins, RE0 to RE2 are required and RE3
      // must be absent, so a count that is too small fails as well.
      EXPECT_EQ(equ.count(prefix + std::to_string(pins)), 0u) << m.name << " " << port;
    }
  }
}

// The 12-bit TRIS copies stand where the compiler places them: TRISB at the
// start of bank 0, then PP4, TRISA, TRISC.
TEST(DeviceModels, TwelveBitTrisCopiesSitAtTheCompilersAddresses) {
  const DeviceModel* a01 = devices::FindDeviceModel("1QA01");
  // Guards the index below; the single copy sits at 0x07, where this model's general-purpose range
  // begins.
  ASSERT_EQ(a01->tris_shadows.size(), 1u);
  EXPECT_EQ(a01->tris_shadows[0].name, "TRISIO");
  EXPECT_EQ(a01->tris_shadows[0].address, 0x07);
  // On this model PORTB is a second name for GPIO's address, so code written for PORTB reaches the
  // same port.
  EXPECT_EQ(a01->FindRegister("PORTB")->address, a01->FindRegister("GPIO")->address);
  const DeviceModel* p16 = devices::FindDeviceModel("1QP16");
  ASSERT_EQ(p16->tris_shadows.size(), 2u);
  EXPECT_EQ(p16->tris_shadows[0].address, 0x08);  // TRISB
  // Three bytes after the first copy: PP4 at 0x09 and TRISA at 0x0A fill the gap.
  EXPECT_EQ(p16->tris_shadows[1].address, 0x0B);  // TRISC after PP4 and TRISA
}

TEST(DeviceModels, AssemblerRowsFollowTheModels) {
  struct Row {
    const char* name;
    // max_rom and eeprom_last are the last valid positions, one less than the sizes in kListed; a
    // model without EEPROM has 0. access_boundary is nonzero only in the 16-bit rows.
    int kind, max_rom, register_limit, eeprom_last, access_boundary;
  };
  // A sample with two models from each core, not the full list; only the code word check below
  // visits every model.
  const Row rows[] = {
      {"1QA01", 1, 0x1FF, 0x1F, 0, 0},     {"1QP16", 1, 0x7FF, 0x1F, 0, 0},
      {"1QB02", 2, 0x3FF, 0x7F, 63, 0},    {"1QC03", 2, 0x1FFF, 0x7F, 255, 0},
      {"1QD04", 7, 0x7FFF, 0xFF, 255, 0x7F}, {"1QE05_USB", 7, 0x7FFF, 0xFF, 255, 0x5F},
  };
  for (const Row& r : rows) {
    const DeviceModel* m = devices::FindDeviceModel(r.name);
    ASSERT_NE(m, nullptr) << r.name;
    EXPECT_EQ(m->asm_core_kind, r.kind) << r.name;
    EXPECT_EQ(m->asm_max_rom, r.max_rom) << r.name;
    EXPECT_EQ(m->asm_register_limit, r.register_limit) << r.name;
    EXPECT_EQ(m->asm_eeprom_last_offset, r.eeprom_last) << r.name;
    EXPECT_EQ(m->asm_access_boundary, r.access_boundary) << r.name;
  }
  std::set<int> codes;
  for (const DeviceModel& m : devices::AllDeviceModels()) {
    // insert reports false for a value already in the set, so the second model with the same code
    // word is the one named.
    EXPECT_TRUE(codes.insert(m.asm_code_word).second) << m.name << " shares its code word";
  }
}

}  // namespace
