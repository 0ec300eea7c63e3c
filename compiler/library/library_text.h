#pragma once
// The state of one library file while it is built: its records, the
// addresses that the routine texts fill in, and the marks the routine blocks
// leave for the start-up code.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

struct LibraryBuild {
  std::vector<std::string> records;

  // Work-variable addresses noted while the variable equates are written.
  std::map<std::string, uint32_t> work;
  // Work variables a routine named that the program never declared.
  std::set<std::string> missing_work;
  // Registers a routine named that the device does not have, with the
  // routine that named each first.
  std::map<std::string, std::string> missing_registers;
  // The label of the routine being written, for the messages above.
  std::string routine;
  // Requested routines that the writer of this core has no body for, in
  // the order of the file.
  std::vector<std::string> missing_routines;

  // Start-up marks and requests.
  bool bpf_in_use = false;
  bool bpfh_in_use = false;
  bool usart_startup = false;

  // Core register addresses the macros and vectors write, looked up once.
  uint32_t status = 0, fsr = 0, pclath = 0;
  // Page bits of the page macros: 2 one page, 4 two, 8 three or four.
  int page_bits = 0;
  // Computed values the routine texts name like registers ({MSLOOP_H}).
  std::map<std::string, std::string> values;

  void Add(std::string record) { records.push_back(std::move(record)); }
  // Adds a line template: every {NAME} becomes the decimal address of the
  // work variable or register NAME; the whole line {WDT} becomes "\tclrwdt"
  // or "\tnop" by the WATCHDOG setting.
  void AddFilled(std::string_view line_template);
  void AddAll(std::initializer_list<std::string_view> line_templates);
  std::string Fill(std::string_view line_template);
  uint32_t Address(const std::string& name);
};

// The address of a register or variable of the VariableTable by its exact
// source name; nullptr-like `found` false when the table lacks it.
uint32_t LookupTableAddress(const std::string& name, bool& found);
bool IsWorkVariableName(std::string_view name);
std::string Num(int64_t value);
// The instruction cycles of one pass of the SOUND routines, 50 us at the
// crystal (rounded to a whole cycle).
int SoundPassCycles();

// The 14-bit time-out loops poll in passes of 20 cycles and count the
// passes of a millisecond in one byte. Above 20 MHz that count would not
// fit: each pass then takes this many two-cycle fillers more, and the
// passes of a millisecond are PollPassesPerMs14.
int PollFillers14();
int PollPassesPerMs14();

// Every work variable a written routine names must have been declared, and
// every register it names must exist on the device; otherwise the routine
// would address RAM 0. Returns the first such fault as a message, or "".
std::string MissingNamesMessage(const LibraryBuild& build);
// The first requested routine the core's writer has no body for, as a
// message; "" when it has them all.
std::string MissingRoutineMessage(const LibraryBuild& build);
// The last step of every writer: notes what the build found missing (for
// DeclareLibraryWorkVariables), fails with the message above when anything
// is, and hands over the records.
bool FinishLibraryBuild(LibraryBuild& build, std::vector<std::string>& records, std::string& error);
LibraryBuild& LastLibraryBuildMissing();

// The bit time of the software serial routines, 1000000 / SERIAL_BAUD less
// their own instructions' time, must leave a delay to wait: "" when it
// does, else the message.
std::string SerialBaudFault();

// The hardware serial port's divisor and the MSSP's bit rate from their
// settings, with their equates; false (with the reason) when one is
// impossible.
bool AddSerialSettings(LibraryBuild& build, std::string& error);

// A memory write's unlock sequence (0x55 and 0xAA into EECON2, then WR),
// with interrupts held off where the program can take one: one taken inside
// it leaves the write undone without a word. The global enable waits in the
// carry, which the sequence leaves alone, and comes back as it was after WR
// and the `settle` lines (the cycles a program memory write needs). WREN is
// the caller's.
void AddUnlockedWrite(LibraryBuild& build, std::initializer_list<std::string_view> settle = {});

// Sections shared by the two writers.
void AddBanner(LibraryBuild& build);
void AddDeviceEquates(LibraryBuild& build);
void AddVariableEquates(LibraryBuild& build);
void AddEepromData(LibraryBuild& build);
// The macros of the 14-bit file, in their fixed order.
void AddMacros14(LibraryBuild& build);
// The 14-bit handler's copies of what it can change (HandlerSaves) into its
// save bytes (`saving`) or back, through the bank-selecting macros; W and
// the flags are free there. `in_bank0`: a write of STATUS has just selected
// bank 0, and the copies end in bank 0.
void AddHandlerSaveCopies(LibraryBuild& build, bool saving, bool in_bank0);
// The conversion and return macros (shared by both cores).
void AddConversionMacros(LibraryBuild& build);
void AddReturnMacros(LibraryBuild& build);
// BRSET and BRCLR, after the bit-test jump macro (every core).
void AddBitBranchMacros(LibraryBuild& build);
// The macros of the 16-bit core's file.
void AddMacros18(LibraryBuild& build);
// The run-time routine section: the fixed catalogue order, each requested
// routine once, with the body texts of one core (label -> line templates).
// Bodies whose text depends on the device or the settings are functions.
using RoutineBodies = std::map<std::string, std::vector<const char*>>;
using SpecialBody = void (*)(LibraryBuild&);
using SpecialBodies = std::map<std::string, SpecialBody>;
void AddRoutineSection(LibraryBuild& build, const RoutineBodies& bodies, const SpecialBodies& specials);
const SpecialBodies& SpecialBodies14();
// The text output and software serial bodies join the 14-bit specials.
void AddTextSpecialBodies(SpecialBodies& bodies);
// The graphic LCD driver and the graphic statements' routines.
void AddGraphicSpecialBodies(SpecialBodies& bodies);
// The LCD settings as equates at the head of the LCD routine.
void AddLcdEquates(LibraryBuild& build, bool with_type);
// The text bodies the 14- and the 16-bit file share (written by core).
void AddCommonTextBodies(SpecialBodies& bodies);
// The 16-bit core's text output routines.
const SpecialBodies& TextSpecialBodies18();
// SERIN, SEROUT, the hardware serial port and the one-wire bus.
void AddSerialSpecialBodies(SpecialBodies& bodies);
void AddSerialBodies(RoutineBodies& bodies);
// PWM, pulses, POT, RCTIME and the shift routines.
void AddTimingSpecialBodies(SpecialBodies& bodies);
void AddTimingBodies(RoutineBodies& bodies);
// FREQOUT's phase increments for the crystals without a shift form (false
// where the caller writes its own entries); written in the core's mnemonics.
bool AddToneScaling(LibraryBuild& build, bool core16);
// The fraction of a millisecond a 76-cycle pass of the tone loop lasts, in
// 65536ths (rounded): the loop adds it each pass and counts a millisecond
// at each carry.
int64_t ToneMillisecondStep();
// I2C buses, graphic LCD, keypad, tones, sine, COUNT and BUTTON.
void AddDeviceSpecialBodies(SpecialBodies& bodies);
void AddDeviceBodies(RoutineBodies& bodies);
// The bodies the 14- and 16-bit cores share (comparisons, MAX/MIN, negation).
void AddSharedBodies(RoutineBodies& bodies);
void AddRoutines14(LibraryBuild& build);
// Sets every request flag that writing the routine section would set, so
// that the macros written before it know what the routines will need.
void ResolveRoutineRequests();
void AddRoutines18(LibraryBuild& build);
// The 16-bit core's routine families: each adds its bodies with one call
// (the list is in library_file18.cpp).
void AddArithmeticBodies18(RoutineBodies& bodies, SpecialBodies& specials);
void AddPinBodies18(RoutineBodies& bodies, SpecialBodies& specials);
void AddTimingBodies18(RoutineBodies& bodies, SpecialBodies& specials);
void AddMemoryBodies18(RoutineBodies& bodies, SpecialBodies& specials);
void AddTextBodies18(RoutineBodies& bodies, SpecialBodies& specials);
// The serial, shift-register, I2C, one-wire and tone statements' routines.
void AddSerialBodies18(RoutineBodies& bodies, SpecialBodies& specials);
// CERASE's erase routine, which stands before the routines of the order.
void AddCodeErase18(LibraryBuild& build);
// The 16-bit core's bodies of the table statements (LOOKUPL, LOOKDOWNL).
void AddTableBodies18(RoutineBodies& bodies, SpecialBodies& specials);
