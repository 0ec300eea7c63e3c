// PRINT (LCDOUT), RSOUT (DEBUG) and HRSOUT, and the CLS and CURSOR
// statements. On the 14- and 16-bit cores the three output statements share
// one item loop: each selects its output by setting its bit of BPFH before
// its first item and clears BPFH after its last, so the shared number,
// string, clear and cursor routines send through ch@snd to the right one.
// The 12-bit library has no such selection: its PRINT and RSOUT call their
// own routines and know fewer items. On a graphic LCD, PRINT's character
// routine draws each character from a 5 x 7 font; its modes (INVERSE, XOR,
// OR and FONT) are further bits of BPFH, so they hold for the rest of the
// statement only.
#include <string>
#include <vector>

#include "compiler/core/compiler_state.h"
#include "compiler/core/errors.h"
#include "compiler/core/scanner.h"
#include "compiler/core/source_reader.h"
#include "compiler/core/statement_handlers.h"
#include "compiler/core/variable_table.h"
#include "compiler/emit/arrays.h"
#include "compiler/emit/emit.h"
#include "compiler/emit/expression.h"
#include "compiler/statements/functions.h"
#include "compiler/statements/output_items.h"
#include "compiler/statements/statement_operands.h"

namespace {

using std::string;
using Flag = uint8_t LibraryRequestFlagSet::*;

// What distinguishes the three statements on the 14- and 16-bit cores.
struct TextOutputStatement {
  std::vector<const char*> work;  // declared at the start, in this order
  Flag request;
  int device_bit;
  const char* routine;          // character routine and quoted-text target
  const char* constant_cursor;  // routine for an AT of two constants
  bool lcd;                     // PRINT: the graphic modifier words are its own
  bool indicators;              // IHEX and IBIN are item words
  bool graphic = false;         // PRINT on a graphic LCD
};

const TextOutputStatement kPrint = {{"BPF", "BPFH", "PP0", "PP0H", "PP3", "PP3H"},
                                    &LibraryRequestFlagSet::print, 7, "Print", "LCD_crs", true, true};
const TextOutputStatement kRsout = {{"GPR", "BPF", "BPFH", "PP0", "PP0H", "PP1", "PP1H"},
                                    &LibraryRequestFlagSet::rsout, 6, "Rsout", "curs", false, true};
const TextOutputStatement kHrsout = {{"BPF", "BPFH", "PP0", "PP0H", "PP4"},
                                     &LibraryRequestFlagSet::hrsout, 2, "HRsout", "curs", false, false};
// The graphic character writer keeps the character in PP3H, counts columns
// in PP5, builds a column in PP5H, keeps the font address in PP7 and PP7H
// and the text page in GLCD_YPOS; the display routines it calls work in
// GEN, PP0H, PP6 and PP6H.
const TextOutputStatement kGraphicPrint = {
    {"BPF", "BPFH", "PP0", "PP0H", "PP3", "PP3H", "GEN", "PP5", "PP5H", "PP6", "PP6H", "PP7", "PP7H", "GLCD_XPOS",
     "GLCD_YPOS"},
    &LibraryRequestFlagSet::print, 7, "Print", nullptr, true, true, true};

// The BPFH bits of the graphic text modes (bit 7 selects the LCD).
constexpr int kInverseBit = 0;
constexpr int kXorBit = 1;
constexpr int kOrBit = 2;
constexpr int kBusFontBit = 3;  // the font in the I2C memory

void Declare(std::initializer_list<const char*> names) {
  for (const char* n : names) DeclareSystemVariable(n);
}

bool AtEndOfLine() { return ScanPosition >= LineLength; }

// The letters at the scan position (a digit count after them, as in
// DEC3 or HEX2, does not count) are `word`.
bool NextWordIs(const char* word) {
  PeekWord();
  return Token == word;
}

bool NextTokenIs(const char* word) {
  PeekToken();
  return Token == word;
}

// The modifier word at the scan position, or nullptr.
const char* GraphicModifierWord(int c) {
  static const struct {
    char first;
    const char* word;
  } kWords[] = {{'I', "INVERSE"}, {'F', "FONT"}, {'X', "XOR"}, {'O', "OR"}};
  for (const auto& w : kWords) {
    if (c == w.first && NextTokenIs(w.word)) return w.word;
  }
  return nullptr;
}

// The graphic modifier words PRINT refuses on a text LCD; true when one
// was reported.
bool RefusedLcdModifier(int c) {
  const char* word = GraphicModifierWord(c);
  if (word == nullptr) return false;
  ReportError(ErrorKind::Message, string("Invalid LCD Type for the ") + word + " modifier");
  return true;
}

// The separator after an item: true when another item follows.
bool NextItem() {
  const int c = SkipSpaces();
  ++ScanPosition;
  if (c == ',' && !AtEndOfLine()) return true;
  if (c != ',' && !IsEndOfStatement(c) && !AtEndOfLine()) ReportError(ErrorKind::CommaMissing);
  return false;
}

// ---------------------------------------------------------------------------
// Cursor positions

// The display address of a line and column, or -1 for a line the address
// table has no start for (the run-time routine then computes it). The
// column is a byte at run time, so a constant one is its low byte (~249 and
// -250 are 6); line 0 and column 0 count as 1, as they do at run time.
int DisplayAddress(int32_t line, int32_t column) {
  static const int kLineStart[] = {128, 128, 192, 148, 212};
  if (line < 0 || line > 4) return -1;
  const int column_byte = static_cast<int>(static_cast<uint32_t>(column) & 255);
  return (kLineStart[line] + (column_byte < 1 ? 1 : column_byte) - 1) & 255;
}

// A constant operand at the scan position that is the whole operand (not
// the start of an expression); its value in `value`.
bool ReadConstantOperand(int32_t& value, bool& missing) {
  missing = false;
  if (ValueIsExpression()) return false;
  GetOperandToken();
  if (Token.empty()) {
    missing = true;
    return false;
  }
  ResolveOperand(0, Token);
  if (CurrentOperand.Type != OperandType::Number) return false;
  value = ConstantValue(CurrentOperand.AsmName);
  return true;
}

// ---------------------------------------------------------------------------
// Graphic text modes

// The font in program memory is the default where the device can read its
// program memory, unless INTERNAL_FONT OFF chose the I2C memory.
bool CodeFontIsDefault() {
  return DeviceInfo.FlashCapable && (INTERNAL_FONT == 1 || !KeyDeclared("INTERNAL_FONT"));
}

void RequestFont(bool code) {
  (code ? LibraryRequestFlags.glcd_font_code : LibraryRequestFlags.glcd_font_bus) = 1;
  if (code) return;
  // The I2C memory is read through the software bus routines.
  for (const char* v : {"GPR", "PP1", "PP1H", "PP4"}) DeclareSystemVariable(v);
}

// INVERSE, XOR, OR or FONT with its value, the constant 0 or 1: sets or
// clears the mode's bit of BPFH and keeps `modes` (the bits set) up to date.
// False after an error.
bool CompileGraphicModifier(const char* word, uint8_t& modes) {
  GetToken();
  int32_t value = 0;
  bool missing = false;
  if (!ReadConstantOperand(value, missing)) {
    if (missing) {
      ReportError(ErrorKind::Syntax);
    } else {
      ReportError(ErrorKind::Message, string(word) + " needs the constant 0 or 1");
    }
    return false;
  }
  if (value != 0 && value != 1) {
    ReportError(ErrorKind::Message, string(word) + " needs the constant 0 or 1");
    return false;
  }
  const string w = word;
  int bit = kInverseBit;
  bool on = value == 1;
  if (w == "FONT") {
    const bool code = value == 0;
    if (code && !DeviceInfo.FlashCapable) {
      ReportError(ErrorKind::Message, "Invalid device for internal font");
      return false;
    }
    RequestFont(code);
    bit = kBusFontBit;
  } else if (w == "XOR" || w == "OR") {
    bit = w == "XOR" ? kXorBit : kOrBit;
    // XOR and OR exclude each other: the later one holds.
    if (on) {
      const int other = w == "XOR" ? kOrBit : kXorBit;
      EmitBcfBanked("BPFH", other);
      modes = static_cast<uint8_t>(modes & ~(1 << other));
      LibraryRequestFlags.glcd_combine = 1;
    }
  } else if (on) {
    LibraryRequestFlags.glcd_inverse = 1;
  }
  on ? EmitBsfBanked("BPFH", bit) : EmitBcfBanked("BPFH", bit);
  modes = static_cast<uint8_t>(on ? modes | (1 << bit) : modes & ~(1 << bit));
  return true;
}

}  // namespace

// AT or CURSOR with a constant line and column: one instruction byte,
// computed here. True when compiled or an error was reported; false leaves
// the scan position at the first operand for the run-time form.
bool CompileConstantCursor(const string& routine) {
  const int start = ScanPosition;
  int32_t line = 0, column = 0;
  bool missing = false;
  const bool line_constant = ReadConstantOperand(line, missing);
  if (missing) {
    ReportError(ErrorKind::Syntax);
    return true;
  }
  if (!line_constant) {
    ScanPosition = start;
    return false;
  }
  if (!ExpectComma()) return true;
  if (OperandMissing()) return true;
  const bool column_constant = ReadConstantOperand(column, missing);
  const int address = DisplayAddress(line, column);
  if (!column_constant || address < 0) {
    ScanPosition = start;
    return false;
  }
  Declare({"GEN", "BPF", "BPFH", "PP5"});
  LibraryRequestFlags.lcd_crs = 1;
  LoadConstToW(std::to_string(address));
  EmitCallLabel(routine);
  return true;
}

namespace {

// One operand of a run-time cursor position: the line into GEN or the
// column into W. False after an error.
bool LoadCursorOperand(bool into_w) {
  if (OperandMissing()) return false;
  // The line waits in GEN while the column is worked out: a routine the
  // column calls may load a pin of its own there (PULSIN, POT ...).
  const Held line = into_w ? Held{}.Add({"GEN"}) : Held{};
  if (ValueIsExpression()) {
    if (into_w) {
      CompileExpressionHolding(OperandType::Wreg, "WREG", line);
    } else {
      CompileExpression(OperandType::Byte, "GEN", 0);
    }
    return true;
  }
  const int start = ScanPosition;
  string word;
  if (!ReadOperand(word)) return false;
  if (CurrentOperand.Type == OperandType::ByteArray &&
      functions::ElementHolding(start, word, OperandType::Wreg, "WREG", line)) {
    return true;
  }
  const string name = CurrentOperand.AsmName;
  switch (CurrentOperand.Type) {
    case OperandType::Number: {
      const string value = std::to_string(ConstantValue(CurrentOperand.AsmName) & 255);
      into_w ? LoadConstToW(value) : StoreConstToByte(value, "GEN");
      return true;
    }
    case OperandType::Byte:
    case OperandType::Word:
      into_w ? LoadByteToW(name) : MoveByteToByte(name, "GEN");
      return true;
    case OperandType::Bit:
      into_w ? LoadBitToW(name, CurrentOperand.Attribute) : MoveBitToByte(name, CurrentOperand.Attribute, "GEN");
      return true;
    case OperandType::ByteArray:
      Token = word;
      into_w ? LoadArrayElement(OperandType::Wreg, "WREG", 0) : LoadArrayElement(OperandType::Byte, "GEN", 0);
      return true;
    default:
      ReportError(ErrorKind::Message, "This operand is not supported as a cursor position");
      return false;
  }
}

bool LoadCursorPosition() {
  if (!LoadCursorOperand(false)) return false;
  if (!ExpectComma()) return false;
  return LoadCursorOperand(true);
}

void DeclareCursorWork(bool print_order) {
  Declare({"BPF", "BPFH"});
  if (LCD_LINES > 2) return Declare({"PP5"});
  if (print_order) return Declare({"PP1", "PP1H", "PP2", "PP2H", "PP5", "PP6H"});
  Declare({"PP5", "PP1", "PP1H", "PP2", "PP2H", "PP6H"});
}

// The graphic LCD's cursor: the line is the display page (0-7), the column
// counts characters of six pixels from 0.
bool CompileGraphicCursorPosition() {
  Declare({"BPF", "BPFH", "GPR", "GEN", "PP0", "PP6", "PP6H", "GLCD_XPOS"});
  if (!LoadCursorPosition()) return false;
  LibraryRequestFlags.glcd_cur = 1;
  EmitCallLabel("glcd_cur");
  return true;
}

void CompileGraphicClear() {
  Declare({"BPFH", "PP0", "PP6", "PP6H", "GLCD_XPOS"});
  LibraryRequestFlags.Glcd_cls = 1;
  EmitCallLabel("GLcd@Cls");
}

// AT line, column inside an output statement.
bool CompileAtItem(const TextOutputStatement& row) {
  GetToken();  // AT
  if (row.graphic) return CompileGraphicCursorPosition();
  DeclareSystemVariable("GEN");
  if (OperandMissing()) return false;
  if (CountOperands() <= 1 && CompileConstantCursor(row.constant_cursor)) return true;
  if (!LoadCursorPosition()) return false;
  DeclareCursorWork(row.lcd);
  LibraryRequestFlags.lcd_cur = 1;
  EmitCallLabel("Cursor");
  return true;
}

// One item of the 14- and 16-bit loop; false ends the statement.
bool CompileItem(const TextOutputStatement& row, OutputItemContext& ctx) {
  const int c = SkipSpaces();
  if (c == 'C' && NextTokenIs("CSTR")) return CompileCstrItem(ctx) == 1;
  if (c == 'C' && NextTokenIs("CLS")) {
    GetToken();
    if (row.graphic) {
      CompileGraphicClear();
      return true;
    }
    LibraryRequestFlags.lcd_cls = 1;
    EmitCallLabel("Cls");
    return true;
  }
  if (row.graphic) {
    if (const char* word = GraphicModifierWord(c)) return CompileGraphicModifier(word, ctx.mode_bits);
  }
  if (row.lcd && RefusedLcdModifier(c)) return false;
  if (c == 'A' && NextWordIs("AT")) return CompileAtItem(row);
  if (c == '"') {
    CompileQuotedText(row.routine);
    ++ScanPosition;
    SkipSpaces();
    return true;
  }
  if (c == 'S' && NextWordIs("STR")) return CompileStrItem(ctx) == 1;
  if (c == 'H' && NextWordIs("HEX")) return CompileHexItem("", ctx) == 1;
  if (c == 'B' && NextWordIs("BIN")) return CompileBinItem("", ctx) == 1;
  if (row.indicators && c == 'I' && NextWordIs("IBIN")) return CompileBinItem("I", ctx) == 1;
  if (row.indicators && c == 'I' && NextWordIs("IHEX")) return CompileHexItem("I", ctx) == 1;
  if (c == 'D' && NextWordIs("DEC")) return CompileDecItem(ctx) == 1;
  if (c == 'R' && NextWordIs("REP")) return CompileRepItem(ctx) == 1;
  if (c == '@' || c == '#') {
    ++ScanPosition;
    return CompileHashDecItem(ctx) == 1;
  }
  return CompileValueItem(ctx) == 1;
}

void CompileTextOutput(const TextOutputStatement& row) {
  for (const char* v : row.work) DeclareSystemVariable(v);
  LibraryRequestFlags.*(row.request) = 1;
  EmitBsfBanked("BPFH", row.device_bit);
  OutputItemContext ctx;
  ctx.routine = row.routine;
  ctx.device_bit = row.device_bit;
  if (row.graphic) {
    LibraryRequestFlags.glcd_text = 1;
    const bool code = CodeFontIsDefault();
    RequestFont(code);
    // Where a FONT item can choose the font in program memory, the bit tells
    // the writer which font to read.
    if (!code && DeviceInfo.FlashCapable) {
      EmitBsfBanked("BPFH", kBusFontBit);
      ctx.mode_bits = 1 << kBusFontBit;
    }
  }
  while (CompileItem(row, ctx) && NextItem()) {
  }
  --ScanPosition;
  EmitClrf("BPFH");
}

// ---------------------------------------------------------------------------
// The 12-bit core

struct TextOutputStatement12 {
  std::vector<const char*> work;
  Flag request;
  Flag delay_request;   // CLS's wait
  const char* routine;  // character in W
  const char* byte_routine;
  const char* byte_var;
  const char* word_decimal;
  const char* byte_decimal;
  Flag word_decimal_request;
  Flag byte_decimal_request;
  bool lcd;
};

using F = LibraryRequestFlagSet;
const TextOutputStatement12 kPrint12 = {{"GPR", "BPF", "PP0", "PP0H", "PP3", "PP3H"},
                                        &F::print, &F::dl_us, "Print", "printb", "PP3H", "pr@dec", "pr@dec2b",
                                        &F::pr_dec, &F::pr_dec2b, true};
const TextOutputStatement12 kRsout12 = {{"GPR", "PP0", "PP0H", "PP1", "PP1H"},
                                        &F::rsout, &F::dl_ms, "Rsout", "rsoutb", "PP1", "r@dec", "r@dec2b",
                                        &F::r_dec, &F::r_dec2b, false};

// The 12-bit library's clear: the command and the 30 ms the module needs.
void EmitInlineClear12(const char* routine) {
  LoadConstToW("254");
  EmitCallLabel(routine);
  LoadConstToW("1");
  EmitCallLabel(routine);
  StoreConstToByte("117", "PP0H");
  LoadConstToW("48");
  EmitCallLabel("Dlus@w");
}

bool CompileDecimal12(const TextOutputStatement12& row, bool byte_width) {
  Declare({"PP2", "PP2H", "PP3"});
  OutputItemContext ctx;
  NumberWidth width;
  width.byte_only = byte_width;
  bool word = false;
  if (!LoadNumberValue(ctx, "DEC", width, word)) return false;
  LibraryRequestFlags.*(word ? row.word_decimal_request : row.byte_decimal_request) = 1;
  EmitCallLabel(word ? row.word_decimal : row.byte_decimal);
  return true;
}

bool Refused12(const char* modifier) {
  ReportError(ErrorKind::Message, string(modifier) + " modifier not supported with 12-bit devices");
  return false;
}

bool CompileItem12(const TextOutputStatement12& row) {
  const int c = SkipSpaces();
  OutputItemContext ctx;
  ctx.routine = row.routine;
  if (c == 'C' && NextTokenIs("CSTR")) return CompileCstrItem(ctx) == 1;
  if (c == 'C' && NextTokenIs("CLS")) {
    GetToken();
    LibraryRequestFlags.*(row.request) = 1;
    LibraryRequestFlags.*(row.delay_request) = 1;
    EmitInlineClear12(row.routine);
    return true;
  }
  if (row.lcd && RefusedLcdModifier(c)) return false;
  if (c == 'A' && NextWordIs("AT")) return Refused12("AT");
  if (c == '"') {
    CompileQuotedText(row.routine);
    ++ScanPosition;
    SkipSpaces();
    return true;
  }
  static const struct {
    char first;
    const char* word;
  } kRefused[] = {{'S', "STR"}, {'H', "HEX"}, {'B', "BIN"}, {'I', "IBIN"}, {'I', "IHEX"}, {'R', "REP"}};
  for (const auto& r : kRefused) {
    if (c == r.first && NextWordIs(r.word)) return Refused12(r.word);
  }
  if (c == 'D' && NextWordIs("DEC")) {
    GetToken();
    const string digits = Token.size() > 3 ? Token.substr(3) : string();
    if (!digits.empty() && digits != "3") {
      ReportError(ErrorKind::Message, "Only DEC or DEC3 modifier supported with 12-bit devices");
      return false;
    }
    return CompileDecimal12(row, digits == "3");
  }
  if (c == '@' || c == '#') {
    ++ScanPosition;
    return CompileDecimal12(row, false);
  }
  bool ok = true;
  if (LoadCharacterValue(ctx, StatementWord, row.byte_var, ok)) {
    EmitCallLabel(row.routine);
    return true;
  }
  if (!ok) return false;
  EmitCallLabel(row.byte_routine);
  return true;
}

void CompileTextOutput12(const TextOutputStatement12& row) {
  for (const char* v : row.work) DeclareSystemVariable(v);
  LibraryRequestFlags.*(row.request) = 1;
  while (CompileItem12(row) && NextItem()) {
  }
  --ScanPosition;
}

// The graphic LCD driver is in the 14-bit library only.
bool GraphicRefusedByCore() {
  if (DeviceInfo.Core == 14) return false;
  ReportError(ErrorKind::Message, DeviceInfo.Core == 12 ? "Graphic LCD not supported with 12-bit CORE devices"
                                                        : "Graphic LCD not supported with 16-bit CORE devices");
  return true;
}

bool RefusedForPins() {
  if (DeviceInfo.PortCount >= 2) return false;
  ReportError(ErrorKind::Message, "Not Enough Pins for an LCD on this Device");
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------

void CompilePrint() {
  EchoSourceLine();
  if (RefusedForPins()) return;
  if (LCD_TYPE == 1) {
    if (!GraphicRefusedByCore()) CompileTextOutput(kGraphicPrint);
    return;
  }
  CompileTextOutput(kPrint);
}

void CompileRsout() {
  SkipSpaces();
  EchoSourceLine();
  CompileTextOutput(kRsout);
}

void CompileHrsout() {
  if (DeviceInfo.Core == 12) {
    ReportError(ErrorKind::Not12Bit, "HRSOUT");
    return;
  }
  if (!DeviceInfo.HasUart) {
    ReportError(ErrorKind::Message, "Device does not contain a USART");
    return;
  }
  SkipSpaces();
  EchoSourceLine();
  CompileTextOutput(kHrsout);
}

void CompilePrint12() {
  EchoSourceLine();
  if (RefusedForPins()) return;
  if (LCD_TYPE == 1 && GraphicRefusedByCore()) return;
  CompileTextOutput12(kPrint12);
}

void CompileRsout12() {
  SkipSpaces();
  EchoSourceLine();
  CompileTextOutput12(kRsout12);
}

// ---------------------------------------------------------------------------
// CLS and CURSOR

void CompileCls() {
  EchoSourceLine();
  if (LCD_TYPE == 1) {
    if (GraphicRefusedByCore()) return;
    CompileGraphicClear();
  } else if (DeviceInfo.Core == 12) {
    Declare({"BPF", "BPFH", "PP0", "PP0H", "PP3", "PP3H"});
    LibraryRequestFlags.print = 1;
    LibraryRequestFlags.dl_us = 1;
    EmitInlineClear12("Print");
  } else {
    Declare({"BPF", "BPFH", "PP0", "PP0H", "PP3", "PP3H"});
    LibraryRequestFlags.print = 1;
    LibraryRequestFlags.lcd_cls = 1;
    EmitCallLabel("Lcd_Cls");
  }
  EmitClrf("BPFH");
}

void CompileCursor() {
  EchoSourceLine();
  if (LCD_TYPE == 1) {
    if (!GraphicRefusedByCore()) CompileGraphicCursorPosition();
    return;
  }
  Declare({"BPF", "BPFH", "PP0", "PP0H", "GEN", "PP5", "PP3", "PP3H"});
  if (LCD_LINES <= 2) Declare({"PP1", "PP1H", "PP2", "PP2H", "PP6H"});
  if (OperandMissing()) return;
  if (CountOperands() <= 1 && CompileConstantCursor("LCD_crs")) {
    LibraryRequestFlags.print = 1;
    EmitClrf("BPFH");
    return;
  }
  if (!LoadCursorPosition()) return;
  LibraryRequestFlags.lcd_cur = 1;
  LibraryRequestFlags.print = 1;
  EmitCallLabel("Lcd_Cur");
  EmitClrf("BPFH");
}
