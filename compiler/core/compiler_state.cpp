/*
 * Holds the compiler's shared state as global variables and puts it back to its starting values
 * for a new compilation. The scanner's and the error state's fields live in records, and plain
 * names refer into them, so code can use either form. ResetCompilation is the full reset; it calls
 * ResetSettings for the port, timing and display settings and ClearRequestFlags for the library
 * requests. The other functions are small helpers over this state, for the current line, the
 * variable entries, the stack names and the request flags. Nothing here takes a lock, so the state
 * must be used by one thread at a time.
 */
#include "compiler/core/compiler_state.h"

#include <utility>

#include "compiler/core/assembler_run.h"
#include "compiler/core/code_placement.h"
#include "compiler/core/device_description.h"
#include "compiler/core/ram_allocation.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/expression.h"

int PassNumber = 1;

ScanStateRecord ScanState;
// These names are references into ScanState, not copies: writing LineText changes
// ScanState.LineText and the other way round. A reference cannot be bound again, so the state is
// reset by assigning a new record to ScanState, as ResetCompilation does. ErrorState and its names
// follow the same rule.
std::string& LineText = ScanState.LineText;
std::string& LineOriginal = ScanState.LineOriginal;
std::string& LineCopy = ScanState.LineCopy;
int& ScanPosition = ScanState.ScanPosition;
int& LineLength = ScanState.LineLength;
std::string& Token = ScanState.Token;
std::string& StatementWord = ScanState.StatementWord;
int& KeywordClass = ScanState.KeywordClass;
int& WorkLineIndex = ScanState.WorkLineIndex;
int& WorkLineCount = ScanState.WorkLineCount;
int& WorkLineLimit = ScanState.WorkLineLimit;
std::string& RegisterText = ScanState.RegisterText;
std::string& BitText = ScanState.BitText;

// Each piece holds the position where it starts and its line number, and the last piece that
// starts at or before the position wins. With pieces (0, 10) and (25, 11), position 24 gives 10
// and position 25 gives 11. Without a piece that early the answer is CurrentLineNumber.
int SourceLineAt(int position) {
  int line = CurrentLineNumber;
  for (const auto& [start, number] : ScanState.LinePieces) {
    // Stopping here relies on the pieces being in ascending order of their starts; a larger start
    // placed too early would hide the pieces behind it.
    if (start > position) break;
    line = number;
  }
  return line;
}

// Positions outside the line, negative ones included, read as 0, so a caller can look before or
// past the text without a check of its own. The bound is the string's real size and not
// LineLength, so a difference between the two cannot cause a bad read. OriginalChar works the same
// way on LineOriginal.
char LineChar(int position) {
  if (position < 0 || position >= static_cast<int>(ScanState.LineText.size())) return 0;
  return ScanState.LineText[position];
}

char OriginalChar(int position) {
  if (position < 0 || position >= static_cast<int>(ScanState.LineOriginal.size())) return 0;
  return ScanState.LineOriginal[position];
}

ErrorStateRecord ErrorState;
int& ErrorCount = ErrorState.ErrorCount;
uint8_t& ErrorOnLine = ErrorState.ErrorOnLine;
uint8_t& WarningSeen = ErrorState.WarningSeen;
uint8_t& CompileFailed = ErrorState.CompileFailed;
uint8_t& AssemblerFailed = ErrorState.AssemblerFailed;
uint8_t& Cancelled = ErrorState.Cancelled;
std::string& CurrentFileName = ErrorState.CurrentFileName;
int& CurrentLineNumber = ErrorState.CurrentLineNumber;

uint8_t LineHasLabel = 0;
int NoStatement = 0;
uint8_t LineEchoPending = 0;
uint8_t DefaultDevice = 0;
std::string LoadErrorMessage;

// ResetCompilation leaves this record alone: RunActivation still reads the editor and quiet
// switches from it after the compilation has ended.
CompilerFilesRecord CompilerFiles;
std::vector<std::string> workfile;
std::vector<std::string> asmlist;
std::vector<std::string> ErrorMemo;
std::vector<std::string> loadfile;

DeviceInfoRecord DeviceInfo;

// The initial values from here to HSERIAL_CLEAR are repeated in ResetSettings, apart from the bus
// ports, which depend on the core there. A changed default has to be changed in both places, or
// the values before and after a reset would disagree.
int32_t XTAL = 4;
uint8_t WATCHDOG = 1;
uint8_t BOOTLOADER = 1;
uint8_t LIBRARY = 1;
uint8_t FULL_DEBUG = 0;
uint8_t BANK_SELECT_SWITCH = 0;
uint8_t AUTO_CONTEXT_SAVE = 1;
uint8_t MacroParamsSwitch = 1;
uint8_t CommentEcho = 0;

std::string RSOUT_PORT = "PORTB";
int32_t RSOUT_PIN = 0;
std::string RSIN_PORT = "PORTB";
int32_t RSIN_PIN = 1;
int32_t SERIAL_BAUD = 9600;
int32_t RSOUT_MODE = 1;
int32_t RSIN_MODE = 1;
int32_t RSOUT_PACE = 0;
int32_t RSIN_TIMEOUT = 10000;
int32_t SERIAL_DATA = 0;

std::string SDA_PORT = "PORTA";
int32_t SDA_PIN = 0;
std::string SCL_PORT = "PORTA";
int32_t SCL_PIN = 1;
uint8_t INTERNAL_BUS = 0;
uint8_t SLOW_BUS = 0;
uint8_t BUS_SCL = 0;

int32_t HBUS_BITRATE = 9;
uint8_t HbusBitrateFromDefaults = 0;

std::string LCD_DTPORT = "PORTB";
int32_t LCD_DTPIN = 4;
std::string LCD_RSPORT = "PORTB";
int32_t LCD_RSPIN = 3;
std::string LCD_ENPORT = "PORTB";
int32_t LCD_ENPIN = 2;
int32_t LCD_INTERFACE = 4;
int32_t LCD_LINES = 2;
int32_t LCD_TYPE = 0;
std::string LCD_RWPORT = "PORTE";
int32_t LCD_RWPIN = 0;
std::string LCD_CS1PORT = "PORTE";
int32_t LCD_CS1PIN = 1;
std::string LCD_CS2PORT = "PORTE";
int32_t LCD_CS2PIN = 2;
int32_t INTERNAL_FONT = 0;
int32_t FONT_ADDR = 0;
uint8_t GLCD_CS_INVERT = 0;
uint8_t GLCD_FAST_STROBE = 1;

std::string KEYPAD_PORT = "PORTB";
int32_t BUTTON_DELAY = 50;
int32_t SHIFT_DELAYUS = 0;
int32_t PULSIN_MAXIMUM = 0;
int32_t ADIN_TAD = 3;
int32_t ADIN_STIME = 50;
int32_t ADIN_RES = 0;

int32_t HSERIAL_BAUD = 2400;
int32_t HSERIAL_SPBRG = 32;
int32_t HSERIAL_TXSTA = 32;
int32_t HSERIAL_RCSTA = 144;
uint8_t HSERIAL_PARITY = 0;
uint8_t HSERIAL_CLEAR = 1;

std::map<std::string, uint8_t> DeclaredKeys;
PortPresentRecord PortPresent;

// A key stored with the value 0 counts as not declared, the same as a missing one. The lookup uses
// find because operator[] would add an entry for each key asked about.
bool KeyDeclared(const std::string& key) {
  auto it = DeclaredKeys.find(key);
  return it != DeclaredKeys.end() && it->second != 0;
}

void ResetSettings() {
  // XTAL has to be set before HBUS_BITRATE is computed from it further down: 4 * 1000 / 400 - 1
  // gives 9, the same as the initial value. In the other order the bit rate would follow the
  // previous program's crystal.
  XTAL = 4;
  WATCHDOG = 1;
  BOOTLOADER = 1;
  LIBRARY = 1;
  FULL_DEBUG = 0;
  BANK_SELECT_SWITCH = 0;
  AUTO_CONTEXT_SAVE = 1;
  MacroParamsSwitch = 1;
  CommentEcho = 0;

  RSOUT_PORT = "PORTB";
  RSOUT_PIN = 0;
  RSIN_PORT = "PORTB";
  RSIN_PIN = 1;
  SERIAL_BAUD = 9600;
  RSOUT_MODE = 1;
  RSIN_MODE = 1;
  RSOUT_PACE = 0;
  RSIN_TIMEOUT = 10000;
  SERIAL_DATA = 0;

  // The default bus port follows the core known at the moment of the call: core 12 gives PORTB,
  // any other gives PORTA. A core set later does not move SDA and SCL by itself.
  const char* bus_port = DeviceInfo.Core == 12 ? "PORTB" : "PORTA";
  SDA_PORT = bus_port;
  SDA_PIN = 0;
  SCL_PORT = bus_port;
  SCL_PIN = 1;
  INTERNAL_BUS = 0;
  SLOW_BUS = 0;
  BUS_SCL = 0;

  // The register value for a 100 kHz bus at the default crystal.
  HBUS_BITRATE = static_cast<int32_t>(static_cast<uint32_t>(XTAL) * 1000u / 400u - 1u);
  HbusBitrateFromDefaults = 0;

  LCD_DTPORT = "PORTB";
  LCD_DTPIN = 4;
  LCD_RSPORT = "PORTB";
  LCD_RSPIN = 3;
  LCD_ENPORT = "PORTB";
  LCD_ENPIN = 2;
  LCD_INTERFACE = 4;
  LCD_LINES = 2;
  LCD_TYPE = 0;
  LCD_RWPORT = "PORTE";
  LCD_RWPIN = 0;
  LCD_CS1PORT = "PORTE";
  LCD_CS1PIN = 1;
  LCD_CS2PORT = "PORTE";
  LCD_CS2PIN = 2;
  INTERNAL_FONT = 0;
  FONT_ADDR = 0;
  GLCD_CS_INVERT = 0;
  GLCD_FAST_STROBE = 1;

  KEYPAD_PORT = "PORTB";
  BUTTON_DELAY = 50;
  SHIFT_DELAYUS = 0;
  PULSIN_MAXIMUM = 0;
  ADIN_TAD = 3;
  ADIN_STIME = 50;
  ADIN_RES = 0;

  HSERIAL_BAUD = 2400;
  HSERIAL_SPBRG = 32;
  HSERIAL_TXSTA = 32;
  HSERIAL_RCSTA = 144;
  HSERIAL_PARITY = 0;
  HSERIAL_CLEAR = 1;
}

std::vector<VariableEntry> VariableTable;
// Number of entries in use. It can be lower than the size of VariableTable, whose entries from
// this index on are leftovers to be reused, so loops have to stop at the count and not at the
// vector's end.
int VariableCount = 0;

// Takes the next free entry: with a count of 3 and a vector of 5, entry 3 is blanked and handed
// out and the count becomes 4; with 5 and 5, the vector grows by one. The count must not be above
// the vector's size, as a new entry goes to the vector's end whatever the count says. Growth can
// move the entries, so a returned reference must not be kept across another append.
VariableEntry& AppendVariableEntry() {
  const auto at = static_cast<std::size_t>(VariableCount++);
  if (at < VariableTable.size()) {
    VariableTable[at] = VariableEntry{};
    return VariableTable[at];
  }
  return VariableTable.emplace_back();
}

void ClearVariableTable() {
  VariableTable.clear();
  VariableCount = 0;
}
CurrentOperandRecord CurrentOperand;
uint32_t NextFreeAddress = 0;
uint32_t SystemBytesUsed = 0;
uint32_t UserBytesUsed = 0;
uint8_t RamFullReported = 0;
int RamFullWorkLine = -1;
int GosubStackDepth = kGosubStackLevels;

// The first name carries no number, and the others count up from 1 while below GosubStackDepth: a
// depth of 4 gives S@ST, S@ST1, S@ST2 and S@ST3. A depth of 1 or less still gives S@ST alone.
std::vector<std::string> GosubStackNames() {
  std::vector<std::string> names = {"S@ST"};
  for (int level = 1; level < GosubStackDepth; ++level) names.push_back("S@ST" + std::to_string(level));
  return names;
}
int TempCounter = 0;
int TempCounterHighWater = 0;
std::string TempVariableName;
int BitSlotCount = 0;
int BitByteCount = 0;

NameSlots LabelTable(kLabelTableSize);
std::array<int, kDuplicateLabelSlots> DuplicateLabelLines{};
std::array<std::string, kDuplicateLabelSlots> DuplicateLabelFiles{};
std::map<std::string, StatementWordLabel> StatementWordLabels;
int DuplicateLabelCount = 0;
NameSlots MacroTable(kMacroTableSize);
std::array<uint8_t, kMacroTableSize> MacroReturnTypes{};
uint8_t MacroReturnType = 1;

int UniqueLabelCounter = 1;
int TableLabelCounter = 1;
int CompareLabelCounter = 1;
int NextLabelCounter = 1;
int DataLabelCounter = 1;
std::string UniqueLabelName;

std::string ConfigLine;
int32_t OscCalValue = 0;
uint8_t InterruptsUsed = 0;
uint8_t ProgramEnablesInterrupts = 0;
std::string InterruptLabel;
std::string HighInterruptLabel;
std::string LowInterruptLabel;
uint8_t SoftInterruptOn = 0;
uint8_t PollInterrupt = 0;
std::string PollLabel;
std::string PolledHandlerLabel;
HandlerHeadsMet HandlerHeads;
uint8_t DataStatementSeen = 0;
uint8_t DataInProgram = 0;
uint8_t DataReadInProgram = 0;
uint8_t DataEndEmitted = 0;
std::string DataEndLabel;
ByteRunRecord ByteRun;

uint8_t NamedOperatorSeen = 0;
int PartialResultIndex = 7;
int32_t AssignTargetBit = 0;

LibraryRequestFlagSet LibraryRequestFlags;
uint8_t ConfigGiven = 0;
uint8_t OscCalRequest = 0;
uint8_t OscCalTop512 = 0;
uint8_t OscCalTop1K = 0;
uint8_t OscCalTop2K = 0;
uint8_t ContextSaveRequest = 0;
uint8_t ContextSaveWritten = 0;

namespace {

using FlagMember = uint8_t LibraryRequestFlagSet::*;
// Ties a name to a member of LibraryRequestFlagSet, not to an address in one object; the pointer
// to member is applied to LibraryRequestFlags at each lookup. Several names may share a member, as
// COS and cos do.
struct FlagName {
  std::string_view name;
  FlagMember member;
};

#define TWV_FLAG(label, member) {label, &LibraryRequestFlagSet::member}
// Routine labels first, then the #ENABLE words that name a flag differently.
constexpr FlagName kFlagNames[] = {
    TWV_FLAG("sin", sin), TWV_FLAG("fr@out", fr_out), TWV_FLAG("dtmf@o", dtmf_o),
    TWV_FLAG("put@array", put_array), TWV_FLAG("get@array", get_array),
    TWV_FLAG("find@address", find_address), TWV_FLAG("inkey", inkey),
    TWV_FLAG("t@eb", t_eb), TWV_FLAG("t@ew", t_ew), TWV_FLAG("t@e", t_e),
    TWV_FLAG("t@geb", t_geb), TWV_FLAG("t@gew", t_gew), TWV_FLAG("t@ge", t_ge),
    TWV_FLAG("t@gtb", t_gtb), TWV_FLAG("t@gtw", t_gtw), TWV_FLAG("t@gt", t_gt),
    TWV_FLAG("t@leb", t_leb), TWV_FLAG("t@lew", t_lew), TWV_FLAG("t@le", t_le),
    TWV_FLAG("t@ltb", t_ltb), TWV_FLAG("t@ltw", t_ltw), TWV_FLAG("t@lt", t_lt),
    TWV_FLAG("t@st", t_st), TWV_FLAG("c@ntn", c_ntn), TWV_FLAG("c@nt", c_nt),
    TWV_FLAG("Glcd@cls", Glcd_cls), TWV_FLAG("lcd_cls", lcd_cls),
    TWV_FLAG("glcd_cur", glcd_cur), TWV_FLAG("lcd_cur", lcd_cur),
    TWV_FLAG("lcd_crs", lcd_crs), TWV_FLAG("out_bin2", out_bin2),
    TWV_FLAG("out_hex", out_hex), TWV_FLAG("o@dec2b", o_dec2b),
    TWV_FLAG("send@it", send_it), TWV_FLAG("sb@strout", sb_strout),
    TWV_FLAG("mb@strout", mb_strout), TWV_FLAG("somb@st", somb_st), TWV_FLAG("rep", rep),
    TWV_FLAG("print", print), TWV_FLAG("mul@8x8", mul_8x8), TWV_FLAG("but@n", but_n),
    TWV_FLAG("hbusinb", hbusinb), TWV_FLAG("hbusin2", hbusin2),
    TWV_FLAG("hbusoutb", hbusoutb), TWV_FLAG("hbusout2", hbusout2),
    TWV_FLAG("hbus@strt", hbus_strt), TWV_FLAG("hbus@restrt", hbus_restrt),
    TWV_FLAG("businb", businb), TWV_FLAG("busin2", busin2), TWV_FLAG("busoutb", busoutb),
    TWV_FLAG("busout2", busout2), TWV_FLAG("srin@f", srin_f), TWV_FLAG("srin@ft", srin_ft),
    TWV_FLAG("srin@t", srin_t), TWV_FLAG("serin", serin), TWV_FLAG("srin@s", srin_s),
    TWV_FLAG("sro@t", sro_t), TWV_FLAG("sro@f", sro_f), TWV_FLAG("serout", serout),
    TWV_FLAG("sro@x", sro_x), TWV_FLAG("sro@gf", sro_gf), TWV_FLAG("srin@sd", srin_sd),
    TWV_FLAG("rsout", rsout), TWV_FLAG("rsin2", rsin2), TWV_FLAG("rsin", rsin),
    TWV_FLAG("rsin@st", rsin_st), TWV_FLAG("sr@dly", sr_dly), TWV_FLAG("hrsin2", hrsin2),
    TWV_FLAG("hrsin", hrsin), TWV_FLAG("h@rsin", h_rsin), TWV_FLAG("hrsout", hrsout),
    TWV_FLAG("hs@par", hs_par), TWV_FLAG("ch@snd", ch_snd), TWV_FLAG("h@pwm", h_pwm),
    TWV_FLAG("ow@out", ow_out), TWV_FLAG("ow@in", ow_in), TWV_FLAG("ow@rst1", ow_rst1),
    TWV_FLAG("ow@rst2", ow_rst2), TWV_FLAG("ow@rst", ow_rst), TWV_FLAG("ow@fin", ow_fin),
    TWV_FLAG("pwm@n", pwm_n),
    TWV_FLAG("pwm", pwm), TWV_FLAG("p@outn", p_outn), TWV_FLAG("p@out", p_out),
    TWV_FLAG("p@inn", p_inn), TWV_FLAG("p@in", p_in), TWV_FLAG("potn", potn),
    TWV_FLAG("pot", pot), TWV_FLAG("rc@inn", rc_inn), TWV_FLAG("rc@in", rc_in),
    TWV_FLAG("fl@st", fl_st), TWV_FLAG("ee_rd", ee_rd), TWV_FLAG("ee_wr", ee_wr),
    TWV_FLAG("c@strout", c_strout), TWV_FLAG("c@read", c_read),
    TWV_FLAG("c@write", c_write), TWV_FLAG("rd@ad", rd_ad), TWV_FLAG("noise", noise),
    TWV_FLAG("cl@rh", cl_rh), TWV_FLAG("rndm", rndm), TWV_FLAG("sh@in8", sh_in8),
    TWV_FLAG("sh@ot8", sh_ot8), TWV_FLAG("b@sht", b_sht), TWV_FLAG("sn@ze", sn_ze),
    TWV_FLAG("dl@s", dl_s), TWV_FLAG("dl@ms", dl_ms), TWV_FLAG("dl@us", dl_us),
    TWV_FLAG("l@kl", l_kl), TWV_FLAG("p@gen", p_gen), TWV_FLAG("p@gen2", p_gen2),
    TWV_FLAG("t@gl", t_gl), TWV_FLAG("c@pin", c_pin), TWV_FLAG("c@bt", c_bt),
    TWV_FLAG("dig", dig), TWV_FLAG("dv@32", dv_32), TWV_FLAG("dv@32w", dv_32w),
    TWV_FLAG("d@vd", d_vd), TWV_FLAG("m@py", m_py), TWV_FLAG("MULTIPLY8", MULTIPLY8),
    TWV_FLAG("r@bs", r_bs), TWV_FLAG("ab@s", ab_s), TWV_FLAG("abs@w", abs_w),
    TWV_FLAG("dc@d", dc_d), TWV_FLAG("nc@d", nc_d), TWV_FLAG("ncd@w", ncd_w),
    TWV_FLAG("max@b", max_b), TWV_FLAG("max@w", max_w), TWV_FLAG("ma@x", ma_x),
    TWV_FLAG("min@b", min_b), TWV_FLAG("min@w", min_w), TWV_FLAG("mi@n", mi_n),
    TWV_FLAG("max@min", max_min), TWV_FLAG("sq@r", sq_r), TWV_FLAG("sqr@w", sqr_w),
    TWV_FLAG("l@sh", l_sh), TWV_FLAG("r@sh", r_sh), TWV_FLAG("n@gt", n_gt),
    TWV_FLAG("i@pp0", i_pp0), TWV_FLAG("high@n", high_n), TWV_FLAG("b@hi", b_hi),
    TWV_FLAG("low@n", low_n), TWV_FLAG("b@lo", b_lo), TWV_FLAG("input", input),
    TWV_FLAG("i@bi", i_bi), TWV_FLAG("output", output), TWV_FLAG("out@t", out_t),
    TWV_FLAG("o@bi", o_bi), TWV_FLAG("i@nt", i_nt),
    TWV_FLAG("cos", cos), TWV_FLAG("fr@out1", fr_out1), TWV_FLAG("t@neb", t_neb),
    TWV_FLAG("t@new", t_new), TWV_FLAG("t@ne", t_ne), TWV_FLAG("go@sub", go_sub),
    TWV_FLAG("end@sub", end_sub), TWV_FLAG("r@dec2b", r_dec2b), TWV_FLAG("r@dec", r_dec),
    TWV_FLAG("pr@dec2b", pr_dec2b), TWV_FLAG("pr@dec", pr_dec),
    TWV_FLAG("bus@strt", bus_strt), TWV_FLAG("cl@r", cl_r), TWV_FLAG("sgoto", sgoto),
    TWV_FLAG("s@o", s_o), TWV_FLAG("v@g", v_g),
    TWV_FLAG("LCD_PLOT", LCD_PLOT), TWV_FLAG("LCD_PIXEL_REQ", LCD_PIXEL_REQ),
    TWV_FLAG("LCD_READBYTE", LCD_READBYTE), TWV_FLAG("LCD_PUTBYTE", LCD_PUTBYTE),
    TWV_FLAG("LCD_GETBYTE", LCD_GETBYTE), TWV_FLAG("LCD_GETPOS", LCD_GETPOS),
    TWV_FLAG("LCD_STROBE", LCD_STROBE), TWV_FLAG("LCD_CHECK_PAGE", LCD_CHECK_PAGE),
    TWV_FLAG("LCD_SETUP", LCD_SETUP), TWV_FLAG("CERASE", CERASE),
    TWV_FLAG("CONSAVE_MACROS", CONSAVE_MACROS),
    // #ENABLE words naming a routine's flag
    TWV_FLAG("COS", cos), TWV_FLAG("SIN", sin), TWV_FLAG("REVERSE", r_bs),
    TWV_FLAG("DIG", dig), TWV_FLAG("NEGATE", n_gt), TWV_FLAG("LEFTSHIFT", l_sh),
    TWV_FLAG("RIGHTSHIFT", r_sh), TWV_FLAG("MULTIPLY", m_py), TWV_FLAG("DIVIDE", d_vd),
    TWV_FLAG("DIV32_REQ", dv_32), TWV_FLAG("ABS", ab_s), TWV_FLAG("DCD", dc_d),
    TWV_FLAG("NCD", nc_d), TWV_FLAG("MAX", ma_x), TWV_FLAG("MIN", mi_n),
    TWV_FLAG("SQRL", sqr_w), TWV_FLAG("TOGGLE", t_gl), TWV_FLAG("CSTR", c_strout),
    TWV_FLAG("HPWM", h_pwm), TWV_FLAG("BUTTON", but_n), TWV_FLAG("RSINTO", rsin2),
    TWV_FLAG("RSIN", rsin), TWV_FLAG("RSOUT", rsout), TWV_FLAG("HRSIN", hrsin),
    TWV_FLAG("HRSOUT", hrsout), TWV_FLAG("LCD_CLS", lcd_cls),
    TWV_FLAG("LCD_CURSOR", lcd_cur), TWV_FLAG("OUTBIN", out_bin2),
    TWV_FLAG("OUTHEX", out_hex), TWV_FLAG("PRINT", print),
    TWV_FLAG("GLCD_CURSOR", glcd_cur), TWV_FLAG("BUSOUT", busout2),
    TWV_FLAG("BUSOUTB", busoutb), TWV_FLAG("BUSIN", busin2), TWV_FLAG("BUSINB", businb),
    TWV_FLAG("BSTART", bus_strt), TWV_FLAG("HBUSOUT", hbusout2),
    TWV_FLAG("HBUSOUTB", hbusoutb), TWV_FLAG("HBUSIN", hbusin2),
    TWV_FLAG("HBUSINB", hbusinb), TWV_FLAG("HBSTART", hbus_strt),
    TWV_FLAG("HBRESTART", hbus_restrt), TWV_FLAG("ADIN", rd_ad), TWV_FLAG("SHOUT", sh_ot8),
    TWV_FLAG("SHIN", sh_in8), TWV_FLAG("SLEEP", dl_s), TWV_FLAG("SNOOZE", sn_ze),
    TWV_FLAG("DELAYMS", dl_ms), TWV_FLAG("DELAYUS", dl_us), TWV_FLAG("RCIN", rc_inn),
    TWV_FLAG("POT", potn), TWV_FLAG("OREAD", ow_in), TWV_FLAG("OWRITE", ow_out),
    TWV_FLAG("OWRESET1", ow_rst1), TWV_FLAG("OWRESET2", ow_rst2), TWV_FLAG("PWM", pwm),
    TWV_FLAG("PULSIN", p_inn), TWV_FLAG("PULSOUT", p_outn), TWV_FLAG("COUNTER", c_ntn),
    TWV_FLAG("KEYPAD", inkey), TWV_FLAG("RANDOM", rndm), TWV_FLAG("SOUND", noise),
    TWV_FLAG("EREAD", ee_rd), TWV_FLAG("EWRITE", ee_wr), TWV_FLAG("CREAD", c_read),
    TWV_FLAG("CWRITE", c_write), TWV_FLAG("CONV_BIT", c_bt), TWV_FLAG("LOOKUPL", l_kl),
    TWV_FLAG("FIN", i_nt),
};
#undef TWV_FLAG

}  // namespace

// Compares names exactly, case included, and the case can choose a different flag: pot gives the
// flag pot, while POT gives potn. An unknown name gives null, which the caller has to test for.
// The pointer goes into LibraryRequestFlags itself and stays good after ClearRequestFlags, which
// assigns the set in place.
uint8_t* FindRequestFlag(std::string_view name) {
  for (const FlagName& f : kFlagNames) {
    if (f.name == name) return &(LibraryRequestFlags.*(f.member));
  }
  return nullptr;
}

// The reverse lookup, which compares addresses. Where a flag has several names the first in the
// table wins, so the flag rndm gives rndm and not RANDOM; moving the #ENABLE words to the front
// would change the answers. A pointer to anything the table does not list gives an empty view. The
// names are string literals, so a returned view stays valid for the whole run.
std::string_view RequestFlagName(const uint8_t* flag) {
  for (const FlagName& f : kFlagNames) {
    if (&(LibraryRequestFlags.*(f.member)) == flag) return f.name;
  }
  return {};
}

// Clears the requests except dv_32 and dv_32w, which are saved before the whole set is replaced
// and put back afterwards. A request for either thus outlasts this call; replacing the set
// directly, as ResetCompilation does, drops it.
void ClearRequestFlags() {
  const uint8_t dv32 = LibraryRequestFlags.dv_32;
  const uint8_t dv32w = LibraryRequestFlags.dv_32w;
  LibraryRequestFlags = LibraryRequestFlagSet{};
  LibraryRequestFlags.dv_32 = dv32;
  LibraryRequestFlags.dv_32w = dv32w;
  ConfigGiven = 0;
  OscCalRequest = 0;
  OscCalTop512 = 0;
  OscCalTop1K = 0;
  OscCalTop2K = 0;
  ContextSaveRequest = 0;
  ContextSaveWritten = 0;
}

EepromDataRecord EepromDataTable;
BinaryOperationRecord BinaryOperation;

std::string NumberText;
int32_t NumberHigh = 0;
int32_t NumberLow = 0;
std::string NumberHighText;
std::string NumberLowText;

uint8_t AssemblerRan = 0;
uint32_t CodeSize = 0;
// RunActivation sets this to 1 after its compilation has ended, not before it. From then on a
// further activation does nothing until ResetCompilation puts it back to 0.
uint8_t CompileStarted = 0;

void ResetCompilation() {
  PassNumber = 1;
  ScanState = ScanStateRecord{};
  ErrorState = ErrorStateRecord{};
  LineHasLabel = 0;
  NoStatement = 0;
  LineEchoPending = 0;
  DefaultDevice = 0;
  LoadErrorMessage.clear();

  // The file names stay: they describe this program run, not one compilation.
  workfile.clear();
  asmlist.clear();
  ErrorMemo.clear();
  loadfile.clear();

  // The device goes first because ResetSettings reads DeviceInfo.Core; with the last program's
  // 12-bit core still there, the bus would be put on PORTB.
  DeviceInfo = DeviceInfoRecord{};
  ResetSettings();
  DeclaredKeys.clear();
  PortPresent = PortPresentRecord{};

  ClearVariableTable();
  ForgetVariableIndex();
  ForgetLayoutPlan();
  LeaveOutOfLayout({});
  LeaveRoomBefore("", 0);
  CurrentOperand = CurrentOperandRecord{};
  NextFreeAddress = 0;
  SystemBytesUsed = 0;
  UserBytesUsed = 0;
  RamFullReported = 0;
  RamFullWorkLine = -1;
  GosubStackDepth = kGosubStackLevels;
  TempCounter = 0;
  TempCounterHighWater = 0;
  TempVariableName.clear();
  BitSlotCount = 0;
  BitByteCount = 0;

  // Using assign keeps the table at its full number of slots, each with an empty name; clear would
  // leave no slots to index.
  LabelTable.assign(kLabelTableSize, std::string{});
  DuplicateLabelLines.fill(0);
  DuplicateLabelFiles.fill(std::string{});
  StatementWordLabels.clear();
  DuplicateLabelCount = 0;
  MacroTable.assign(kMacroTableSize, std::string{});
  MacroReturnTypes.fill(255);
  MacroReturnType = 1;

  // The counters restart at 1 so that the numbers given out do not depend on what was compiled
  // before.
  UniqueLabelCounter = TableLabelCounter = CompareLabelCounter = 1;
  NextLabelCounter = DataLabelCounter = 1;
  UniqueLabelName.clear();

  ConfigLine.clear();
  OscCalValue = 0;
  InterruptsUsed = 0;
  ProgramEnablesInterrupts = 0;
  InterruptLabel.clear();
  HighInterruptLabel.clear();
  LowInterruptLabel.clear();
  SoftInterruptOn = 0;
  PollInterrupt = 0;
  PollLabel.clear();
  PolledHandlerLabel.clear();
  HandlerHeads = HandlerHeadsMet{};
  DataStatementSeen = 0;
  DataInProgram = 0;
  DataReadInProgram = 0;
  DataEndEmitted = 0;
  DataEndLabel.clear();
  ByteRun = ByteRunRecord{};
  NamedOperatorSeen = 0;
  PartialResultIndex = 7;
  AssignTargetBit = 0;

  // Needed before the call below, which carries dv_32 and dv_32w over: a dv_32 of 1 left by the
  // last program goes back to its default here, and that default is what the call then keeps.
  LibraryRequestFlags = LibraryRequestFlagSet{};
  ClearRequestFlags();
  EepromDataTable = EepromDataRecord{};
  // Has to follow the assignment above, which would otherwise put the record's own defaults back
  // over the 255s.
  EepromDataTable.Values.fill(255);
  BinaryOperation = BinaryOperationRecord{};

  NumberText.clear();
  NumberHigh = NumberLow = 0;
  NumberHighText.clear();
  NumberLowText.clear();

  AssemblerRan = 0;
  CodeSize = 0;
  CodeBeyondDevice = 0;
  CodeExtent = 0;
  OverwrittenLocations = 0;
  LibraryOutgrewItsPlace = false;
  ClearCodePlacements();
  CompileStarted = 0;
  ReportMemo.clear();
  ReportVisible = 0;
  ResetDeviceDescriptionState();
  ResetExpressionState();
  ResetDeviceDescriptionState();
}
