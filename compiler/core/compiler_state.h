#pragma once
// The compiler's shared state. TW_Vane compiles one program per run and all of
// a compilation's state is global: the scanner's line, the tables, the
// settings, the device, the request flags of the run-time library and the
// text buffers. ResetCompilation() puts everything back to program-start
// values so that one process (the tests) can run many compilations.
//
// Statement handlers and helpers take no window argument: the window is a
// thin front (driver.h) and everything they read or write lives here.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "compiler/core/name_slots.h"

// ---------------------------------------------------------------------------
// Visible limits
constexpr int kMaxLineLength = 250;        // characters of a source line read
constexpr int kMaxNameLength = 32;         // table names, statement word
constexpr int kVariableTableSize = 5000;
constexpr int kLabelTableSize = 1000;
constexpr int kMacroTableSize = 200;
constexpr int kDuplicateLabelSlots = 200;
constexpr int kMaxErrorCountBeforeStop = 20;  // ReportError writes while count <= 20
constexpr int kWorkLineLimit = 100000;     // lines compiled per pass
constexpr int kEepromDataSize = 260;

// ---------------------------------------------------------------------------
// Codes

// Type code of a variable table entry and of CurrentOperand.
namespace OperandType {
constexpr int Byte = 0;
constexpr int Word = 1;
constexpr int Label = 3;
constexpr int Long = 5;        // three bytes: NAME, NAMEH, NAMEHH
constexpr int Bit = 8;         // Attribute = bit number, AsmName = the byte
constexpr int Number = 11;     // numeric constant: Address = value
constexpr int Wreg = 12;
constexpr int ByteArray = 20;  // Attribute = element count
constexpr int WordArray = 21;
constexpr int JumpIndex = 255;
}  // namespace OperandType

// Declaration class: orders RAM allocation and the equate output.
namespace VariableClass {
constexpr int Register = 1;          // device register or reserved name
constexpr int User = 2;
constexpr int System = 3;            // work variables, temporaries, save bytes
constexpr int Constant = 4;
constexpr int Alias = 5;             // also every BIT variable
constexpr int Array = 6;
constexpr int ArrayElement = 7;
constexpr int Fixed = 8;             // AT address
constexpr int FixedArray = 9;
constexpr int FixedArrayElement = 10;
constexpr int Unlisted = 11;         // NO_LIST variable
constexpr int UnlistedConstant = 12; // NO_LIST constant
}  // namespace VariableClass

// Class of a word found in the keyword table (the variable KeywordClass).
namespace KeywordClassCode {
constexpr int None = -1;
constexpr int Statement = 0;
constexpr int Function = 1;
constexpr int TypedMacro = 3;
constexpr int DataDirective = 6;
}  // namespace KeywordClassCode

// Operator of a binary operation.
namespace OperatorCode {
constexpr int Add = 0;
constexpr int Subtract = 1;
constexpr int Divide = 2;
constexpr int Modulus = 3;
constexpr int Multiply = 4;
constexpr int MultiplyHigh = 5;
constexpr int MultiplyMiddle = 6;
constexpr int And = 7;
constexpr int Or = 8;
constexpr int Xor = 9;
constexpr int ShiftLeft = 10;
constexpr int ShiftRight = 11;
}  // namespace OperatorCode

// ---------------------------------------------------------------------------
// Pass, scanner and error state

extern int PassNumber;  // 1 to 4

struct ScanStateRecord {
  std::string LineText;      // upper-case statement text, <= 250 characters
  std::string LineOriginal;  // the same characters as written
  std::string LineCopy;      // as written, only leading white space removed
  int ScanPosition = 0;      // index into LineText / LineOriginal
  int LineLength = 0;        // 0..250
  std::string Token;         // result of the token readers
  std::string StatementWord; // first word of the statement, <= 32 characters
  int KeywordClass = -1;     // class of the last keyword lookup
  int WorkLineIndex = 0;
  int WorkLineCount = 0;
  int WorkLineLimit = kWorkLineLimit;
  std::string RegisterText;  // the two halves of a bit operand of an
  std::string BitText;       //   inline instruction
  // A statement line joined from source lines that continue it (a trailing
  // '_'): where the text of each source line starts, and its line number.
  std::vector<std::pair<int, int>> LinePieces;
};
extern ScanStateRecord ScanState;
// The source line number of a position of the current statement line.
int SourceLineAt(int position);

// The members of ScanState by their own names, as every handler uses them.
extern std::string& LineText;
extern std::string& LineOriginal;
extern std::string& LineCopy;
extern int& ScanPosition;
extern int& LineLength;
extern std::string& Token;
extern std::string& StatementWord;
extern int& KeywordClass;
extern int& WorkLineIndex;
extern int& WorkLineCount;
extern int& WorkLineLimit;
extern std::string& RegisterText;
extern std::string& BitText;

// The character at a position of the current line, 0 past its end (the
// line buffers behave as NUL-terminated texts).
char LineChar(int position);
char OriginalChar(int position);

struct ErrorStateRecord {
  int ErrorCount = 0;
  uint8_t ErrorOnLine = 0;
  uint8_t WarningSeen = 0;
  uint8_t CompileFailed = 0;
  uint8_t AssemblerFailed = 0;
  uint8_t Cancelled = 0;
  std::string CurrentFileName;
  int CurrentLineNumber = 0;  // 0-based; messages show it + 1
};
extern ErrorStateRecord ErrorState;

extern int& ErrorCount;
extern uint8_t& ErrorOnLine;
extern uint8_t& WarningSeen;
extern uint8_t& CompileFailed;
extern uint8_t& AssemblerFailed;
extern uint8_t& Cancelled;
extern std::string& CurrentFileName;
extern int& CurrentLineNumber;

// Line and statement marks of the line loop and the statement head reader.
extern uint8_t LineHasLabel;
extern int NoStatement;
extern uint8_t LineEchoPending;
extern uint8_t DefaultDevice;
extern std::string LoadErrorMessage;

// ---------------------------------------------------------------------------
// Files and buffers

struct CompilerFilesRecord {
  std::string SourcePath;          // the first argument, unchanged
  std::string CompilerFolder;      // folder of the running program, with a trailing '/'
  std::string IncFolder;           // the INC folder beside the program, trailing '/'
  std::string DefaultsFolder;      // IncFolder + "DEFAULTS/"
  std::string ReportFilePath;      // .TWE
  std::string AsmPath;             // .ASM
  std::string HexPath;             // .HEX
  std::string LibraryIncludePath;  // .TWV
  uint8_t QuietSwitch = 0;         // "-q"
  uint8_t EditorSwitch = 0;        // "-m"
};
extern CompilerFilesRecord CompilerFiles;

// The four text buffers of the main window.
extern std::vector<std::string> workfile;   // "[file][index]text" per line
extern std::vector<std::string> asmlist;    // generated assembler text
extern std::vector<std::string> ErrorMemo;  // error, warning and summary lines
extern std::vector<std::string> loadfile;   // scratch list for reading files

// ---------------------------------------------------------------------------
// Device

struct DeviceInfoRecord {
  std::string DeviceName;     // upper case, e.g. "1QB02"
  uint8_t DeviceFound = 0;
  int Core = 0;               // 12, 14 or 18 (16-bit core)
  int AvailableRam = 0;
  int RomSize = 0;
  int PageCount = 0;
  int ActualBanks = 0;
  int PortCount = 0;
  int HasAdc = 0;
  int AdcResolution = 0;
  int EepromSize = 0;
  std::array<int, 16> BankStart{};
  std::array<int, 16> BankEnd{};
  int RamBanks = 0;
  int HasUart = 0;
  int HasUsb = 0;
  int FlashCapable = 0;
  int MsspType = 0;
  int EepromOrigin = 8448;
  int HasOscCal = 0;
  int AccessBankStart = 0;
  int AccessBankEnd = 0;
  uint8_t HasLfsr = 0;
  int LastBankEnd = 0;
  // The ports' registers by name with their pins (bits 0 up), from the
  // description file; a port not listed counts 8.
  std::vector<std::pair<std::string, int>> PortPins;
};
extern DeviceInfoRecord DeviceInfo;

// ---------------------------------------------------------------------------
// Settings (one global per setting, named after its DECLARE key)

extern int32_t XTAL;
extern uint8_t WATCHDOG;
extern uint8_t BOOTLOADER;
extern uint8_t LIBRARY;
extern uint8_t FULL_DEBUG;
extern uint8_t BANK_SELECT_SWITCH;
extern uint8_t AUTO_CONTEXT_SAVE;
extern uint8_t MacroParamsSwitch;
extern uint8_t CommentEcho;

extern std::string RSOUT_PORT;
extern int32_t RSOUT_PIN;
extern std::string RSIN_PORT;
extern int32_t RSIN_PIN;
extern int32_t SERIAL_BAUD;
extern int32_t RSOUT_MODE;
extern int32_t RSIN_MODE;
extern int32_t RSOUT_PACE;
extern int32_t RSIN_TIMEOUT;
extern int32_t SERIAL_DATA;

extern std::string SDA_PORT;
extern int32_t SDA_PIN;
extern std::string SCL_PORT;
extern int32_t SCL_PIN;
extern uint8_t INTERNAL_BUS;
extern uint8_t SLOW_BUS;
extern uint8_t BUS_SCL;

extern int32_t HBUS_BITRATE;
// Set when a defaults file gave HBUS_BITRATE (a register value for its own
// crystal); otherwise the library writer derives the 100 kHz value from the
// crystal the program declared.
extern uint8_t HbusBitrateFromDefaults;

extern std::string LCD_DTPORT;
extern int32_t LCD_DTPIN;
extern std::string LCD_RSPORT;
extern int32_t LCD_RSPIN;
extern std::string LCD_ENPORT;
extern int32_t LCD_ENPIN;
extern int32_t LCD_INTERFACE;
extern int32_t LCD_LINES;
extern int32_t LCD_TYPE;
extern std::string LCD_RWPORT;
extern int32_t LCD_RWPIN;
extern std::string LCD_CS1PORT;
extern int32_t LCD_CS1PIN;
extern std::string LCD_CS2PORT;
extern int32_t LCD_CS2PIN;
extern int32_t INTERNAL_FONT;
extern int32_t FONT_ADDR;
extern uint8_t GLCD_CS_INVERT;
extern uint8_t GLCD_FAST_STROBE;

extern std::string KEYPAD_PORT;
extern int32_t BUTTON_DELAY;
extern int32_t SHIFT_DELAYUS;
extern int32_t PULSIN_MAXIMUM;
extern int32_t ADIN_TAD;
extern int32_t ADIN_STIME;
extern int32_t ADIN_RES;

extern int32_t HSERIAL_BAUD;
extern int32_t HSERIAL_SPBRG;
extern int32_t HSERIAL_TXSTA;
extern int32_t HSERIAL_RCSTA;
extern uint8_t HSERIAL_PARITY;
extern uint8_t HSERIAL_CLEAR;

// One marker per DECLARE key, by the key's text ("HSERIAL_SPBRG"); a key not
// in the map counts as not declared. Cleared at every pass start.
extern std::map<std::string, uint8_t> DeclaredKeys;
bool KeyDeclared(const std::string& key);

struct PortPresentRecord {
  uint8_t GPIO = 0;
  uint8_t PORTA = 0;
  uint8_t PORTB = 0;
  uint8_t PORTC = 0;
};
extern PortPresentRecord PortPresent;

// Puts every setting to its default (XTAL first, then HBUS_BITRATE from it).
void ResetSettings();

// ---------------------------------------------------------------------------
// Variable table

struct VariableEntry {
  std::string SourceName;  // upper case, one-letter names as "_X"
  std::string AsmName;     // text printed by generated code
  uint32_t Address = 0;    // RAM address, or a constant's value
  int Type = 0;            // OperandType
  int Attribute = 0;       // bit number or element count
  uint8_t Class = 0;       // VariableClass
  // A variable the program declared SYSTEM: listed with the compiler's
  // bytes, but the program's own, reached by its statements with its bank
  // selected and changed by a handler for good.
  bool ProgramOwn = false;
  // A variable of the program left out of the layout for a round (see
  // LeaveOutOfLayout): its bytes lie past the RAM and count for nothing.
  bool LeftOut = false;
};
// The entries in use are the first VariableCount; the table grows as entries
// are added (to at most kVariableTableSize) and may hold stale ones past them.
extern std::vector<VariableEntry> VariableTable;
extern int VariableCount;
// A fresh entry after the last one in use (VariableCount grows by one).
VariableEntry& AppendVariableEntry();
// No entries.
void ClearVariableTable();

struct CurrentOperandRecord {
  uint32_t Address = 0;
  int Type = 0;
  uint32_t Address2 = 0;
  int Attribute = 0;
  std::string SourceName;
  std::string AsmName;
};
extern CurrentOperandRecord CurrentOperand;

extern uint32_t NextFreeAddress;
extern uint32_t SystemBytesUsed;
extern uint32_t UserBytesUsed;
// The pass has reported that the RAM is full (once: what follows the first
// declaration that does not fit does not fit either).
extern uint8_t RamFullReported;
// Where in the source (its place in the work buffer) the pass found the RAM
// full; -1 where it did not.
extern int RamFullWorkLine;
// Levels of the 12-bit core's GOSUB stack in RAM: 4, or as many as the
// program's GOSUBs can nest where RAM allows (set between rounds of passes
// 3 and 4, kept for the compilation).
constexpr int kGosubStackLevels = 4;
extern int GosubStackDepth;
// Its bytes, "S@ST", "S@ST1" ... (the pointer S@STP after them).
std::vector<std::string> GosubStackNames();
extern int TempCounter;
// The most temporaries in use at once so far in the pass.
extern int TempCounterHighWater;
extern std::string TempVariableName;  // the last name NewTempVariable made
extern int BitSlotCount;              // DIM packs BIT variables eight a byte
extern int BitByteCount;

// ---------------------------------------------------------------------------
// Labels and macros

extern NameSlots LabelTable;  // kLabelTableSize slots, "" = free
extern std::array<int, kDuplicateLabelSlots> DuplicateLabelLines;
// The file of each duplicate (a label in an include file is reported there).
extern std::array<std::string, kDuplicateLabelSlots> DuplicateLabelFiles;
extern int DuplicateLabelCount;
// Statement words written as labels ("END:"), which the line reads as the
// statement: each word's first such place, noted in pass 1, so that a jump
// to the word is refused there.
struct StatementWordLabel {
  std::string file;
  int line = 0;  // 0-based
  bool after_separator = false;  // a later statement of its line
};
extern std::map<std::string, StatementWordLabel> StatementWordLabels;
extern NameSlots MacroTable;  // kMacroTableSize slots
extern std::array<uint8_t, kMacroTableSize> MacroReturnTypes;  // 0 BYTE, 1 WORD, 255 none
extern uint8_t MacroReturnType;  // of the macro FindMacro found last

// Generated-label counters, 1 at every pass start.
extern int UniqueLabelCounter;   // Tw@lab, BC@Lab, fr@lab, nx@lab, Dat@end, st@lab
extern int TableLabelCounter;    // JP@Lab, b@lab, JE@Lab, LE@Lab, LDE@Lab, lk@Lab ...
extern int CompareLabelCounter;  // CP@LB
extern int NextLabelCounter;     // N@Lab
extern int DataLabelCounter;     // Dat@rd
extern std::string UniqueLabelName;  // the label EmitUniqueLabel wrote last

// ---------------------------------------------------------------------------
// Program statements (DEVICE, CONFIG, interrupts, DATA)

extern std::string ConfigLine;
extern int32_t OscCalValue;
extern uint8_t InterruptsUsed;      // cleared once per compilation
// The program's own code can turn interrupts on (noted after pass 4).
extern uint8_t ProgramEnablesInterrupts;
extern std::string InterruptLabel;  // emptied every pass
extern std::string HighInterruptLabel;
extern std::string LowInterruptLabel;
extern uint8_t SoftInterruptOn;
extern uint8_t PollInterrupt;
extern std::string PollLabel;
// The polled handler's label (ON INTERRUPT), emptied every pass.
extern std::string PolledHandlerLabel;
// The interrupt heads met in this pass (cleared every pass): a program has
// one handler of each head, and its handlers are of one kind, entered by the
// interrupt or polled. Each with the word it was written with, its label and
// where it stands (line 0: none met).
struct HandlerHead {
  std::string word;
  std::string label;
  std::string file;
  int line = 0;  // 1-based
};
struct HandlerHeadsMet {
  HandlerHead entered;  // ON_INTERRUPT
  HandlerHead low;      // ON_LOW_INTERRUPT
  HandlerHead polled;   // ON INTERRUPT, ON_SOFT_INTERRUPT
};
extern HandlerHeadsMet HandlerHeads;
extern uint8_t DataStatementSeen;
// A DATA statement stands somewhere in the source (known from pass 2 on, kept
// for the compilation): a READ before the table is told where the table is.
extern uint8_t DataInProgram;
// A READ or RESTORE after the table (known from pass 2 on, kept for the
// compilation): the read pointer then lasts from one statement to the next.
extern uint8_t DataReadInProgram;
extern uint8_t DataEndEmitted;
extern std::string DataEndLabel;

// 16-bit core: the bytes that consecutive CDATA statements (or the DATA
// statements of the table) lay one after another in program memory. A "DB"
// line of an odd count of bytes is padded to a whole program word, so an odd
// count waits for the next statement's values, and so do the labels written
// before them, which must stand at their first value.
struct ByteRunRecord {
  std::string statement;                // the statement word that continues the run
  std::vector<int> held;                // bytes not written yet (an odd count)
  std::vector<std::string> label_names;  // labels at the run's next value
  std::vector<std::string> label_lines;  // the same labels as written before code
};
extern ByteRunRecord ByteRun;

// State that other subsystems keep but the pass start resets.
extern uint8_t NamedOperatorSeen;  // operand counter
extern int PartialResultIndex;     // next SPPn of AND/OR conditions, 7 at pass start
extern int32_t AssignTargetBit;    // bit of the current assignment's BIT target

// ---------------------------------------------------------------------------
// Run-time library requests: one byte per routine, named after the routine's
// first label with '@' written as '_' (m@py -> m_py); where two routines share
// a label the second is named by its #ENABLE word (MULTIPLY8). FindRequestFlag
// finds a flag by label ("m@py") or by #ENABLE word ("MULTIPLY").
struct LibraryRequestFlagSet {
  // 14-bit catalogue, in the writer's order
  uint8_t sin = 0, fr_out = 0, dtmf_o = 0, put_array = 0, get_array = 0,
          find_address = 0, inkey = 0;
  uint8_t t_eb = 0, t_ew = 0, t_e = 0, t_geb = 0, t_gew = 0, t_ge = 0,
          t_gtb = 0, t_gtw = 0, t_gt = 0, t_leb = 0, t_lew = 0, t_le = 0,
          t_ltb = 0, t_ltw = 0, t_lt = 0, t_st = 0;
  uint8_t c_ntn = 0, c_nt = 0, Glcd_cls = 0, lcd_cls = 0, glcd_cur = 0,
          lcd_cur = 0, lcd_crs = 0, out_bin2 = 0, out_hex = 0, o_dec2b = 0,
          send_it = 0, sb_strout = 0, mb_strout = 0, somb_st = 0, rep = 0,
          print = 0, mul_8x8 = 0, but_n = 0;
  uint8_t hbusinb = 0, hbusin2 = 0, hbusoutb = 0, hbusout2 = 0,
          hbus_strt = 0, hbus_restrt = 0;
  uint8_t businb = 0, busin2 = 0, busoutb = 0, busout2 = 0;
  uint8_t srin_f = 0, srin_ft = 0, srin_t = 0, serin = 0, srin_s = 0,
          sro_t = 0, sro_f = 0, serout = 0, sro_x = 0, sro_gf = 0, srin_sd = 0;
  uint8_t rsout = 0, rsin2 = 0, rsin = 0, rsin_st = 0, sr_dly = 0,
          hrsin2 = 0, hrsin = 0, h_rsin = 0, hrsout = 0, hs_par = 0, ch_snd = 0,
          h_pwm = 0;
  uint8_t ow_out = 0, ow_in = 0, ow_rst1 = 0, ow_rst2 = 0, ow_rst = 0, ow_fin = 0;
  uint8_t pwm_n = 0, pwm = 0, p_outn = 0, p_out = 0, p_inn = 0, p_in = 0,
          potn = 0, pot = 0, rc_inn = 0, rc_in = 0, fl_st = 0;
  uint8_t ee_rd = 0, ee_wr = 0, c_strout = 0, c_read = 0, c_write = 0,
          rd_ad = 0, noise = 0, cl_rh = 0, rndm = 0;
  uint8_t sh_in8 = 0, sh_ot8 = 0, b_sht = 0, sn_ze = 0, dl_s = 0, dl_ms = 0,
          dl_us = 0;
  uint8_t l_kl = 0, p_gen = 0, p_gen2 = 0, t_gl = 0, c_pin = 0, c_bt = 0,
          dig = 0;
  uint8_t dv_32 = 0, dv_32w = 0, d_vd = 0, m_py = 0, MULTIPLY8 = 0, r_bs = 0,
          ab_s = 0, abs_w = 0, dc_d = 0, nc_d = 0, ncd_w = 0;
  uint8_t max_b = 0, max_w = 0, ma_x = 0, min_b = 0, min_w = 0, mi_n = 0,
          max_min = 0, sq_r = 0, sqr_w = 0, l_sh = 0, r_sh = 0, n_gt = 0,
          i_pp0 = 0;
  uint8_t high_n = 0, b_hi = 0, low_n = 0, b_lo = 0, input = 0, i_bi = 0,
          output = 0, out_t = 0, o_bi = 0, i_nt = 0;
  // further routines and macros (cos entry, 12-bit library, jump macros)
  uint8_t cos = 0, fr_out1 = 0, t_neb = 0, t_new = 0, t_ne = 0, go_sub = 0,
          end_sub = 0, r_dec2b = 0, r_dec = 0, pr_dec2b = 0, pr_dec = 0,
          bus_strt = 0, cl_r = 0, sgoto = 0, s_o = 0, v_g = 0;
  // #ENABLE words that select no routine of their own
  uint8_t LCD_PLOT = 0, LCD_PIXEL_REQ = 0, LCD_READBYTE = 0, LCD_PUTBYTE = 0,
          LCD_GETBYTE = 0, LCD_GETPOS = 0, LCD_STROBE = 0, LCD_CHECK_PAGE = 0,
          LCD_SETUP = 0, CERASE = 0, CONSAVE_MACROS = 0;
  // text on a graphic LCD: the writer (entered as print), the font
  // sources it reads (program memory, the I2C memory) and the modes its
  // PRINT statements switch on (INVERSE; XOR or OR)
  uint8_t glcd_text = 0, glcd_font_code = 0, glcd_font_bus = 0,
          glcd_inverse = 0, glcd_combine = 0;
  // the RAM string routine's step from bank 2 over the gap into bank 3
  // (14-bit core), for an array that STR sends across it
  uint8_t sb_strout_gap = 0;
  // start-up requests and switches
  uint8_t MsspStartup = 0, UsartStartup = 0, EdataUsed = 0;
};
extern LibraryRequestFlagSet LibraryRequestFlags;

// The marks of CONFIG, SET_OSCCAL and CONTEXT, cleared with the flags.
extern uint8_t ConfigGiven;
extern uint8_t OscCalRequest;
extern uint8_t OscCalTop512;
extern uint8_t OscCalTop1K;
extern uint8_t OscCalTop2K;
extern uint8_t ContextSaveRequest;
// CONTEXT SAVE wrote its macro line: without the automatic save, the work
// variables CONTEXT RESTORE gives back are those CONTEXT SAVE kept.
extern uint8_t ContextSaveWritten;

// A flag by routine label ("m@py", "Glcd@cls") or #ENABLE word
// ("MULTIPLY"); nullptr when there is none.
uint8_t* FindRequestFlag(std::string_view name);
// The name of a flag of LibraryRequestFlags: its routine's label where it
// has one; empty for the marks that no name selects.
std::string_view RequestFlagName(const uint8_t* flag);
// Clears every flag and mark except dv@32 and dv@32w (once per compilation).
void ClearRequestFlags();

// ---------------------------------------------------------------------------
// EEPROM data of EDATA

struct EepromDataRecord {
  int Count = 0;
  std::array<int, kEepromDataSize> Values{};
};
extern EepromDataRecord EepromDataTable;

// ---------------------------------------------------------------------------
// Binary operations (filled by the expression compiler)

struct OperandRecord {
  std::string Name;  // variable, register, work variable, or constant text
  int Kind = 0;      // OperandType
  int Bit = 0;
};

struct BinaryOperationRecord {
  OperandRecord Operand1;
  OperandRecord Operand2;
  OperandRecord Destination;
  std::string Operand1Kind;     // "BT", "WD", "BI", "NM", "WR"
  std::string Operand2Kind;
  std::string DestinationKind;
  std::string KindCode;         // the three joined, e.g. "BTNMWD"
  int Operator = 0;             // OperatorCode
};
extern BinaryOperationRecord BinaryOperation;

// ---------------------------------------------------------------------------
// Numbers (written by ParseNumber)

extern std::string NumberText;
extern int32_t NumberHigh;
extern int32_t NumberLow;
extern std::string NumberHighText;
extern std::string NumberLowText;

// ---------------------------------------------------------------------------
// Assembler run

extern uint8_t AssemblerRan;
extern uint32_t CodeSize;
extern uint8_t CompileStarted;

// ---------------------------------------------------------------------------

// Every global above back to its program-start value.
void ResetCompilation();
