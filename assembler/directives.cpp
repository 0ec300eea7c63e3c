// The directive table, its dispatcher, and the directives that define values
// and lay down data.
#include "assembler/directives.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assembler/assembly_outputs.h"
#include "assembler/control_directives.h"
#include "assembler/encoders.h"
#include "assembler/expression.h"
#include "assembler/macros.h"
#include "assembler/messages.h"
#include "assembler/object_file.h"
#include "assembler/run_state.h"
#include "assembler/section_directives.h"
#include "assembler/source_reader.h"
#include "assembler/symbol_table.h"
#include "assembler/text_substitution.h"
#include "assembler/toolbox.h"

namespace assembler {

// Turns a directive word and its operand into symbol definitions, location counter moves and
// emitted words or bytes. FindDirective maps a word to its table row plus one, and CallDirective
// uses that number to check label and operand before it runs the handler. The data handlers pass
// through DataPrologue to EmitDataList, which parses the items and hands them to a DataLayer that
// packs them for the current core. CBLOCK sets InCblock and a running value, from which CblockLine
// numbers the names on later lines until ENDC. The two reset functions at the end restore the
// state kept between lines.
bool InCblock = false;
int ListTabSize = 8;

namespace {

using Handler = void (*)(const std::string& label, const std::string& operand);

struct DirectiveEntry {
  const char* name;
  // CallDirective enforces only the Required rule; an operand on a None entry still reaches the
  // handler, and EndcDirective for one reports it itself.
  OperandRule operand;
  bool takes_label;
  Handler handler;
};

// Value for the next CBLOCK name. It outlives ENDC, so a later CBLOCK without an operand carries
// on where the last one stopped.
int32_t cblock_next = 0;
bool first_cblock = true;

void LineAddress() { LineObjectText = ListAddressText(AddressUnit, static_cast<uint32_t>(LocationCounter)); }

void DefineLabelHere(const std::string& label) {
  if (!label.empty()) DefineAddressLabel(label);
}

// Cores whose ORG operand counts words, while LocationCounter counts bytes.
bool WordAddressed() { return CoreKind >= 0 && CoreKind <= 4; }

// ---- ORG, EQU, SET ----

void OrgDirective(const std::string& label, const std::string& operand) {
  if (Trim(operand).empty()) {
    ReportAsmError(28);
    return;
  }
  // The operand goes to StartSection as text here; only the other branch evaluates it.
  if (Options.ObjectMode) {
    // An object file places code by sections: ORG opens an absolute one.
    StartSection(NextOrgSectionName(), operand, kSectionCode, false);
  } else {
    int32_t value = EvaluateExpression(operand);
    if (WordAddressed()) {
      // ORG 0x10 on core 2 sets LocationCounter to 0x20. The doubling is done unsigned because
      // signed overflow would be undefined.
      LocationCounter = static_cast<int32_t>(static_cast<uint32_t>(value) * 2u);
    } else {
      // An odd address on core 7 is reported but still becomes the location.
      if (CoreKind == 7 && (value & 1)) ReportAsmError(57);
      LocationCounter = value;
    }
  }
  // Must follow the move, so that the label names the new address and not the old one.
  DefineLabelHere(label);
  LineAddress();
}

void ValueDirective(const std::string& label, const std::string& operand, int kind) {
  if (label.empty()) {
    ReportAsmError(11);
    return;
  }
  // Evaluated before the symbol is defined, so a SET whose operand uses its own label reads the
  // earlier value.
  int32_t value = EvaluateExpression(operand);
  LineObjectText = "  " + Hex8(static_cast<uint32_t>(value));
  DefineSymbol(label, kind, value);
}

void EquDirective(const std::string& label, const std::string& operand) { ValueDirective(label, operand, kConstant); }
void SetDirective(const std::string& label, const std::string& operand) { ValueDirective(label, operand, kVariable); }

// ---- symbol lists ----

void DefineSymbolList(const std::string& operand, int kind) {
  DefineSymbolItems(operand, [kind](const std::string& name, bool has_value, int32_t value) {
    // Returning false makes DefineSymbolItems skip the item. VARIABLE may leave the value out and
    // then gets 0; CONSTANT may not.
    if (!has_value && kind == kConstant) {
      ReportAsmError(28, "value for \"" + name + "\"");
      return false;
    }
    DefineSymbol(name, kind, value);
    return true;
  });
}

void ConstantDirective(const std::string&, const std::string& operand) { DefineSymbolList(operand, kConstant); }
void VariableDirective(const std::string&, const std::string& operand) { DefineSymbolList(operand, kVariable); }

// ---- CBLOCK ----

void CblockDirective(const std::string&, const std::string& operand) {
  if (!Trim(operand).empty()) {
    // An operand restarts the numbering. Without one, the first block of a pass starts at 0 with a
    // message, and later blocks continue from cblock_next.
    cblock_next = EvaluateExpression(operand);
  } else if (first_cblock) {
    ReportAsmMessage(13);
    cblock_next = 0;
  }
  first_cblock = false;
  InCblock = true;
}

void EndcDirective(const std::string&, const std::string& operand) {
  // A stray operand is reported, yet the block is still closed below.
  if (!Trim(operand).empty()) ReportAsmError(27, Trim(operand));
  if (!InCblock) {
    ReportAsmError(44);
    return;
  }
  InCblock = false;
}

// ---- RES, FILL ----

// The value of a never-programmed word of each core.
int32_t ErasedWord() {
  switch (CoreKind) {
    case 1: return 0xFFF;
    case 2: return 0x3FFF;
    case 5: return 0xFF;
    default: return 0xFFFF;
  }
}

void ResDirective(const std::string& label, const std::string& operand) {
  // Defined before the location moves, so the label names the start of the reserved area.
  DefineLabelHere(label);
  LineAddress();
  if (Trim(operand).empty()) {
    ReportAsmError(28);
    return;
  }
  int32_t n = EvaluateExpression(operand);
  if (n < 0) {
    ReportAsmError(61, operand);
    return;
  }
  // In an object file, reserved code is erased words and reserved
  // initialised data zero bytes, so the section's contents stay whole.
  if (InObjectCodeSection()) {
    // On core 7 the operand counts bytes while code is emitted in words: RES 6 gives three erased
    // words. An odd count is reported and rounded down, so 5 gives two.
    if (CoreKind == 7) {
      if (n & 1) ReportAsmError(58);
      n /= 2;
    }
    for (int32_t i = 0; i < n && !FatalStop; ++i) EmitCodeWord(ErasedWord());
    return;
  }
  if (InObjectInitializedDataSection()) {
    for (int32_t i = 0; i < n && !FatalStop; ++i) EmitDataByte(0);
    return;
  }
  // Elsewhere nothing is emitted and only the location moves: by n bytes on core 7, by n words on
  // the others, so RES 3 advances 3 or 6. The 64-bit type keeps the doubling from overflowing.
  int64_t advance = CoreKind == 7 ? static_cast<int64_t>(n) : 2 * static_cast<int64_t>(n);
  LocationCounter = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(LocationCounter) + advance));
}

void FillDirective(const std::string& label, const std::string& operand) {
  DefineLabelHere(label);
  if (CoreKind == 0) {
    ReportAsmError(31);
    return;
  }
  LineAddress();
  size_t pos = 0;
  // The first scan is meant for a parenthesised instruction, whose own operands may hold commas,
  // as in "(BTFSC 3, 0), 4". If it did not stop just behind a comma, the operand is split again by
  // the plain scan.
  std::string value_field = NextTokenParens(operand, pos, ",");
  bool comma_found = pos <= operand.size() && pos > 0 && operand[pos - 1] == ',';
  if (!comma_found) {
    pos = 0;
    value_field = NextToken(operand, pos, ",");
  }
  std::string count_field = pos < operand.size() ? Trim(operand.substr(pos)) : std::string();
  if (value_field.empty() || count_field.empty()) {
    ReportAsmError(28);
    return;
  }
  int32_t count = EvaluateExpression(count_field);
  // The count is in bytes on core 7, so 10 becomes five words.
  if (CoreKind == 7) {
    if (count & 1) ReportAsmError(59);
    else count /= 2;
  }
  // A zero or negative count emits nothing and is not reported.
  if (count <= 0) return;
  std::string listed;
  // Without a parenthesis the value is an expression, evaluated afresh for each word. The listing
  // text of the first word is saved and put back after the loop, so the line shows the first copy
  // rather than the last.
  if (value_field[0] != '(') {
    for (int32_t i = 0; i < count && !FatalStop; ++i) {
      RelocationType = 8;
      EmitCodeWord(EvaluateExpression(value_field, true));
      if (i == 0) listed = LineObjectText;
    }
    LineObjectText = listed;
    return;
  }
  // Strips the parentheses. A missing closing one only draws a warning, and the text is used as it
  // stands.
  std::string inner = value_field.substr(1);
  if (!inner.empty() && inner.back() == ')') inner.pop_back();
  else ReportAsmWarning(14);
  inner = Trim(inner);
  // "MOVLW 5" splits into the mnemonic MOVLW and the operands "5". With no blank, find returns
  // npos and substr takes the whole text as the mnemonic.
  size_t blank = inner.find(' ');
  std::string mnemonic = UpperCase(inner.substr(0, blank));
  std::string operands = blank == std::string::npos ? std::string() : Trim(inner.substr(blank + 1));
  const InstructionEntry* entry = FindInstruction(CoreKind, mnemonic);
  if (!entry) {
    ReportAsmError(22, mnemonic);
    return;
  }
  // Both operand checks come before the loop, so a mistake is reported once and not once per copy.
  if (entry->operandKind == OperandKind::NoOperands && !operands.empty()) {
    ReportAsmError(27);
    return;
  }
  if (entry->operandKind == OperandKind::Required && operands.empty()) {
    ReportAsmError(28);
    return;
  }
  for (int32_t i = 0; i < count && !FatalStop; ++i) {
    // The encode context is fetched again for each copy rather than reused across the loop.
    EncodeInstruction(CurrentEncodeContext(), mnemonic, operands);
    if (i == 0) listed = LineObjectText;
  }
  LineObjectText = listed;
}

// ---- data lists ----

// Lays down the items of one data directive: bytes packed two to a word,
// whole words, or (in an object file's initialised data and packed code
// sections) one byte per location.
class DataLayer {
 public:
  // separate_ selects one byte per location and is fixed for the whole directive, so the section
  // must already be open. PackingBytes is raised only for byte lists in ordinary object code
  // sections, and the destructor lowers it on leaving EmitDataList.
  DataLayer(int mode, int32_t base, bool pack7)
      : mode_(mode), base_(base), pack7_(pack7),
        separate_(InObjectInitializedDataSection() || InObjectPackedCodeSection()) {
    PackingBytes = mode == 0 && !separate_ && InObjectCodeSection();
    // Counts single bytes from here on, since a packed word is emitted only after its second byte
    // has arrived.
    PackedBytePosition = LocationCounter;
  }
  ~DataLayer() { PackingBytes = false; }

  // Lays down one character of a string. Core 5 gives it a word of its own in every mode, mode 2
  // adds it to base_, and mode 1 in a separate section follows it with a zero byte; otherwise it
  // is packed into a pair.
  void Character(int32_t c) {
    if (CoreKind == 5) {
      EmitWord(c & 0xFF);
    } else if (mode_ == 2) {
      EmitWord((c & 0xFF) + base_);
    } else if (separate_) {
      EmitByte(c & 0xFF, false);
      if (mode_ == 1) EmitByte(0, false);
    } else {
      PackByte(c & 0xFF, false);
    }
  }

  // Lays down one evaluated item. Out-of-range values draw a warning and are then cut to size: DB
  // 300 keeps 300 & 0xFF = 44. Relocatable values skip the range check, because their final value
  // is not settled until linking.
  void Number(int32_t v, bool relocatable) {
    int32_t low = -128, high = 255;
    if (mode_ == 1 && CoreKind != 5) {
      low = -32768;
      high = 65535;
    }
    if (!relocatable && (v < low || v > high)) ReportAsmWarning(2);
    int32_t kept = v & (high > 255 ? 0xFFFF : 0xFF);
    if (CoreKind == 5) {
      EmitWord(kept & 0xFF);
    } else if (mode_ == 2) {
      EmitWord((kept & 0xFF) + base_);
    } else if (separate_) {
      // Low byte first: DW 0x1234 becomes 0x34, 0x12.
      EmitByte(kept & 0xFF, relocatable);
      if (mode_ == 1) EmitByte((kept >> 8) & 0xFF, relocatable);
    } else if (mode_ == 0) {
      PackByte(kept & 0xFF, relocatable);
    } else {
      // Bypasses the packing, which is sound only because EndString has already flushed any
      // character left over from a string before it.
      EmitWord(kept);
    }
  }

  // In mode 1 a string ends on a word boundary: a leftover character is padded with zero, or two
  // zero bytes follow in a separate section. In mode 0 the leftover stays pending, so DB "abc", 1
  // pairs the c with the 1.
  void EndString() {
    if (separate_) {
      if (mode_ == 1) {
        EmitByte(0, false);
        EmitByte(0, false);
      }
    } else if (mode_ == 1 && pending_) {
      Flush();
    }
  }

  // Writes out the odd last byte. The destructor does not do this, so leaving the call out would
  // lose that byte.
  void Finish() {
    if (!separate_ && pending_) Flush();
  }

 private:
  // 0 lays down bytes, packed in pairs where the core and section allow; 1 lays down whole words
  // with strings packed; 2 gives each item its own word with base_ added.
  int mode_;
  int32_t base_;
  bool pack7_;
  bool separate_;
  // True while first_ holds a byte waiting for its partner; first_ and firstRelocatable_ mean
  // nothing otherwise.
  bool pending_ = false;
  int32_t first_ = 0;
  bool firstRelocatable_ = false;

  // Holds back the first byte of a pair and emits the word when the second one comes.
  void PackByte(int32_t b, bool relocatable) {
    ++PackedBytePosition;
    if (!pending_) {
      first_ = b;
      firstRelocatable_ = relocatable;
      pending_ = true;
      return;
    }
    pending_ = false;
    EmitPair(Combine(first_, b), relocatable);
  }

  void Flush() {
    pending_ = false;
    EmitPair(Combine(first_, 0), false);
  }

  // The listing marks each relocatable byte of the word.
  void EmitPair(int32_t word, bool secondRelocatable) {
    // Both flags must be set before the word is emitted. The first-byte flag is cleared afterwards
    // so that it does not carry over to words emitted elsewhere.
    FirstByteRelocatable = firstRelocatable_;
    RelocatableOperand = secondRelocatable;
    EmitWord(word);
    FirstByteRelocatable = false;
  }

  // Joins two bytes in the core's order. For "AB" core 7 gives 0x4241 with the first byte low, the
  // others 0x4142. Seven-bit packing gives (0x41 << 7) | 0x42 = 0x20C2, which fits a 14-bit word.
  int32_t Combine(int32_t a, int32_t b) const {
    if (mode_ == 1 && pack7_) return ((a & 0x7F) << 7) | (b & 0x7F);
    if (CoreKind == 7) return (b << 8) | a;
    return (a << 8) | b;
  }

  static void EmitWord(int32_t word) { EmitCodeWord(word); }
  static void EmitByte(int32_t byte, bool relocatable) {
    RelocatableOperand = relocatable;
    EmitDataByte(byte);
  }
};

// Splits the operand at commas and feeds strings to the layer character by character, other items
// as expressions. A string is recognised only when the double quote opens the item.
void EmitDataList(const std::string& operand, int mode, int32_t base, bool pack7) {
  RelocationType = mode == 0 ? 4 : 8;
  DataLayer layer(mode, base, pack7);
  const std::string& s = operand;
  size_t pos = 0;
  while (pos < s.size() && !FatalStop) {
    SkipBlanks(s, pos);
    if (pos >= s.size()) break;
    if (s[pos] == '"') {
      size_t i = pos + 1;
      bool closed = false;
      while (i < s.size()) {
        char c = s[i];
        if (c == '"') {
          closed = true;
          ++i;
          break;
        }
        if (c == '\\') {
          // A backslash as the very last character is reported and laid down as a zero; the string
          // then also counts as unclosed.
          if (i + 1 >= s.size()) {
            ReportAsmError(7, "\\");
            layer.Character(0);
            ++i;
            continue;
          }
          char e = s[i + 1];
          // Numeric escapes have a fixed width of four characters: \x41 takes two hex digits, \101
          // takes three octal ones, and both give 65.
          if ((e == 'x' || e == 'X') && i + 3 < s.size() + 1) {
            layer.Character(HexValue(s.substr(i + 2, 2)));
            i += 4;
          } else if (e >= '0' && e <= '7') {
            layer.Character(OctalValue(s.substr(i + 1, 3)));
            i += 4;
          } else {
            layer.Character(EscapeChar(e));
            i += 2;
          }
          continue;
        }
        layer.Character(static_cast<unsigned char>(c));
        ++i;
      }
      if (!closed) ReportAsmWarning(9);
      layer.EndString();
      // A four-character escape step can carry i past the end, so it is clamped before it is used
      // as a position.
      pos = std::min(i, s.size());
      SkipBlanks(s, pos);
      // The comma after a string is optional; without it the next item starts right behind the
      // quote.
      if (pos < s.size() && s[pos] == ',') ++pos;
      continue;
    }
    size_t start = pos;
    while (pos < s.size() && s[pos] != ',') {
      // Jumps over quoted text, so that a comma inside quotes, as in ',', does not end the item.
      if (s[pos] == '\'' || s[pos] == '"') {
        size_t end = QuoteEnd(s, pos);
        pos = end < s.size() ? end : s.size();
        if (pos >= s.size()) break;
      }
      ++pos;
    }
    std::string item = Trim(s.substr(start, std::min(pos, s.size()) - start));
    if (pos < s.size()) ++pos;
    // Set again for each item, ahead of the evaluation.
    RelocationType = mode == 0 ? 4 : 8;
    int32_t value = EvaluateExpression(item, true);
    // RelocatableOperand must be read straight after the evaluation, since emitting the item
    // overwrites it. It counts only when an object file is being made.
    layer.Number(value, Options.ObjectMode && RelocatableOperand);
  }
  layer.Finish();
  if (!Trim(operand).empty() && Trim(operand).back() == ',') ReportAsmWarning(10);
}

// Shared start of the data directives. The label is defined before the core check, so it exists
// even when core 0 refuses the data.
bool DataPrologue(const std::string& label) {
  DefineLabelHere(label);
  if (CoreKind == 0) {
    ReportAsmError(31);
    return false;
  }
  LineAddress();
  return true;
}

void DataDirective(const std::string& label, const std::string& operand) {
  if (!DataPrologue(label)) return;
  // Core 5 has byte-wide words, so its items are treated as bytes.
  EmitDataList(operand, CoreKind == 5 ? 0 : 1, 0, false);
}

void DbDirective(const std::string& label, const std::string& operand) {
  if (!DataPrologue(label)) return;
  EmitDataList(operand, 0, 0, false);
}

void DeDirective(const std::string& label, const std::string& operand) {
  if (!DataPrologue(label)) return;
  // Core 7 packs the bytes in pairs; the other cores give each byte a word of its own with nothing
  // added.
  if (CoreKind == 7) EmitDataList(operand, 0, 0, false);
  else EmitDataList(operand, 2, 0, false);
}

void DtDirective(const std::string& label, const std::string& operand) {
  if (!DataPrologue(label)) return;
  const InstructionEntry* retlw = FindInstruction(CoreKind, "RETLW");
  if (!retlw) {
    ReportAsmError(23, "DT");
    return;
  }
  // Each item becomes a RETLW instruction: the opcode serves as the base and the byte is added as
  // its literal. A core without RETLW has been turned away above.
  EmitDataList(operand, 2, retlw->opcode, false);
}

void DaDirective(const std::string& label, const std::string& operand) {
  if (!DataPrologue(label)) return;
  // Only core 2 packs strings as two 7-bit characters to a word; numbers still take a whole word
  // each.
  if (CoreKind == 5) EmitDataList(operand, 0, 0, false);
  else EmitDataList(operand, 1, 0, CoreKind == 2);
}

// ---- handlers told with macros, #define and the control directives ----

void HDefine(const std::string&, const std::string& o) { DefineDirective(o); }
void HUndefine(const std::string&, const std::string& o) { UndefineText(Trim(o)); }
void HEndw(const std::string&, const std::string& o) { EndwDirective(o); }
void HLocal(const std::string&, const std::string& o) { LocalDirective(o); }
void HWhile(const std::string&, const std::string& o) { WhileDirective(o); }
void HEndm(const std::string&, const std::string& o) { EndmDirective(o); }
void HExitm(const std::string&, const std::string& o) { ExitmDirective(o); }
void HExpand(const std::string&, const std::string& o) { ExpandDirective(o); }
void HNoexpand(const std::string&, const std::string& o) { NoexpandDirective(o); }
void HMacro(const std::string& label, const std::string& o) {
  // The label is the macro's name, so unlike other directives that take one, MACRO cannot do
  // without it.
  if (label.empty()) {
    ReportAsmError(35);
    return;
  }
  BeginMacroDefinition(label, o);
}

// One-letter names keep the table rows below in columns.
constexpr OperandRule R = OperandRule::Required;
constexpr OperandRule N = OperandRule::None;
constexpr OperandRule O = OperandRule::Optional;

// Sorted by name in byte order ('#' before '.' before letters before '_').
const DirectiveEntry kDirectives[] = {
    {"#DEFINE", R, false, HDefine},
    {"#ELSE", N, false, ElseDirective},
    {"#ENDIF", N, false, EndifDirective},
    {"#IF", R, false, IfDirective},
    {"#IFDEF", R, false, IfdefDirective},
    {"#IFNDEF", R, false, IfndefDirective},
    {"#INCLUDE", R, false, IncludeDirective},
    {"#UNDEFINE", R, false, HUndefine},
    {".ELSE", N, false, ElseDirective},
    {".ENDIF", N, false, EndifDirective},
    {".ENDW", N, false, HEndw},
    {".FI", N, false, EndifDirective},
    {".IF", R, false, IfDirective},
    {".LOCAL", R, false, HLocal},
    {".SET", R, true, SetDirective},
    {".WHILE", R, false, HWhile},
    {"ACCESS_OVR", O, true, AccessOvrDirective},
    {"BANKISEL", R, false, BankiselDirective},
    {"BANKSEL", R, false, BankselDirective},
    {"BCDIRECT", R, false, BcdirectDirective},
    {"CBLOCK", O, false, CblockDirective},
    {"CODE", O, true, CodeDirective},
    {"CODE_PACK", O, true, CodePackDirective},
    {"CONSTANT", R, false, ConstantDirective},
    {"DA", R, true, DaDirective},
    {"DATA", R, true, DataDirective},
    {"DB", R, true, DbDirective},
    {"DE", R, true, DeDirective},
    {"DT", R, true, DtDirective},
    {"DW", R, true, DataDirective},
    {"ELSE", N, false, ElseDirective},
    {"END", N, false, EndDirective},
    {"ENDC", N, false, EndcDirective},
    {"ENDIF", N, false, EndifDirective},
    {"ENDM", N, false, HEndm},
    {"ENDW", N, false, HEndw},
    {"EQU", R, true, EquDirective},
    {"ERROR", R, false, ErrorDirective},
    {"ERRORLEVEL", R, false, ErrorlevelDirective},
    {"EXITM", N, false, HExitm},
    {"EXPAND", N, false, HExpand},
    {"EXTERN", R, false, ExternDirective},
    {"FILL", R, true, FillDirective},
    {"GLOBAL", R, false, GlobalDirective},
    {"IDATA", O, true, IdataDirective},
    {"IDATA_ACS", O, true, IdataAcsDirective},
    {"IF", R, false, IfDirective},
    {"IFDEF", R, false, IfdefDirective},
    {"IFNDEF", R, false, IfndefDirective},
    {"INCLUDE", R, false, IncludeDirective},
    {"LIST", O, false, ListDirective},
    {"LOCAL", R, false, HLocal},
    {"MACRO", O, true, HMacro},
    {"MESSG", R, false, MessgDirective},
    {"NOEXPAND", N, false, HNoexpand},
    {"NOLIST", N, false, NolistDirective},
    {"ORG", O, true, OrgDirective},
    {"PAGE", N, false, PageDirective},
    {"PAGESEL", R, false, PageselDirective},
    {"PAGESELW", R, false, PageselwDirective},
    {"PROCESSOR", R, false, ProcessorDirective},
    {"RADIX", R, false, RadixDirective},
    {"RES", R, true, ResDirective},
    {"SET", R, true, SetDirective},
    {"SPAC", O, false, SpaceDirective},
    {"SPACE", O, false, SpaceDirective},
    {"STITLE", R, false, SubtitleDirective},
    {"SUBTITL", R, false, SubtitleDirective},
    {"SUBTITLE", R, false, SubtitleDirective},
    {"TITLE", R, false, TitleDirective},
    {"UDATA", O, true, UdataDirective},
    {"UDATA_ACS", O, true, UdataAcsDirective},
    {"UDATA_OVR", O, true, UdataOvrDirective},
    {"UDATA_SHR", O, true, UdataShrDirective},
    {"VARIABLE", R, false, VariableDirective},
    {"WHILE", R, false, HWhile},
    {"__BADRAM", R, false, BadramDirective},
    {"__BADROM", R, false, BadromDirective},
    {"__CONFIG", R, false, ConfigDirective},
    {"__FUSES", R, false, ConfigDirective},
    {"__IDLOCS", R, false, IdlocsDirective},
    {"__MAXRAM", R, false, MaxramDirective},
    {"__MAXROM", R, false, MaxromDirective},
};
constexpr int kDirectiveCount = sizeof(kDirectives) / sizeof(kDirectives[0]);
// Adding or removing a table row means changing this number too, or the build stops.
static_assert(kDirectiveCount == 83);

}  // namespace

int FindDirective(std::string_view word) {
  // Every statement word is looked up here: a hash index of the table.
  static const std::unordered_map<std::string_view, int> rows = [] {
    std::unordered_map<std::string_view, int> index;
    // Row numbers start at 1 so that 0 can mean "not a directive". The keys are views of string
    // literals, which live as long as the program.
    for (int i = 0; i < kDirectiveCount; ++i) index.emplace(kDirectives[i].name, i + 1);
    return index;
  }();
  // Matching ignores case, and only the first 32 characters of the word are compared.
  const auto it = rows.find(UpperCase(std::string(word.substr(0, 32))));
  return it == rows.end() ? 0 : it->second;
}

// Takes a number returned by FindDirective, from 1 to DirectiveCount(). There is no range check,
// so 0 must be filtered out by the caller.
OperandRule DirectiveOperandRule(int entry) { return kDirectives[entry - 1].operand; }
const char* DirectiveName(int entry) { return kDirectives[entry - 1].name; }
int DirectiveCount() { return kDirectiveCount; }

void CallDirective(const std::string& given_label, int entry, const std::string& given_operand) {
  const DirectiveEntry& d = kDirectives[entry - 1];
  // The texts are handed on as they are unless they need cutting: a
  // directive runs for nearly every line of a macro body.
  static const std::string kNoLabel;
  // Runs itself again with a label cut to 32 characters and an operand cut to 200; the cut copies
  // pass this test, so it recurses once at most.
  if (given_label.size() > 32 || given_operand.size() > 200) {
    CallDirective(given_label.substr(0, 32), entry, given_operand.substr(0, 200));
    return;
  }
  const std::string* label = &given_label;
  // An unwanted label is reported and dropped, but the directive still runs. A missing required
  // operand, checked next, stops it.
  if (!d.takes_label && !label->empty()) {
    ReportAsmError(21, *label);
    label = &kNoLabel;
  }
  if (d.operand == OperandRule::Required && IsBlankText(given_operand)) {
    ReportAsmError(28);
    return;
  }
  d.handler(*label, given_operand);
}

// Handles one source line inside a CBLOCK: either ENDC or a list of "name" or "name:increment"
// items.
void CblockLine(const std::string& statementText) {
  size_t p = 0;
  SkipBlanks(statementText, p);
  std::string rest = statementText.substr(std::min(p, statementText.size()));
  // The blank or line end after ENDC is required, so a name such as ENDC2 is still taken as a
  // symbol. ENDC in the first column is accepted with a warning.
  if (rest.size() >= 4 && UpperCase(rest.substr(0, 4)) == "ENDC" && (rest.size() == 4 || rest[4] == ' ')) {
    if (p == 0) ReportAsmWarning(5, "ENDC");
    EndcDirective(std::string(), Trim(rest.substr(4)));
    return;
  }
  // Tested after ENDC, so a block can be closed even while lines are not being assembled.
  if (!IsAssembling()) return;
  std::string text = Trim(statementText);
  if (text.empty()) return;
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    std::string item = NextArgument(text, pos);
    if (item.empty()) {
      if (pos <= text.size()) ReportAsmError(28);
      continue;
    }
    size_t colon = item.find(':');
    std::string name = Trim(item.substr(0, colon));
    // The increment is the room the name takes up and moves only the names after it. From 0x20,
    // "a, b:2, c" gives a = 0x20, b = 0x21 and c = 0x23.
    int32_t increment = 1;
    if (colon != std::string::npos) {
      std::string expr = Trim(item.substr(colon + 1));
      if (!expr.empty()) increment = EvaluateExpression(expr);
    }
    if (name.empty()) {
      ReportAsmError(28);
      continue;
    }
    DefineSymbol(name, kConstant, cblock_next);
    // The listing shows the value of the line's first name only.
    if (first) LineObjectText = "  " + Hex8(static_cast<uint32_t>(cblock_next));
    first = false;
    // Added as unsigned, so running past the 32-bit range wraps instead of being undefined.
    cblock_next = static_cast<int32_t>(static_cast<uint32_t>(cblock_next) + static_cast<uint32_t>(increment));
  }
  if (text.back() == ',') ReportAsmWarning(10);
}

void ResetDirectivesForPass() {
  InCblock = false;
  // cblock_next is left alone here; this flag is what makes the first CBLOCK without an operand
  // start from 0 again in each pass.
  first_cblock = true;
  ResetControlDirectivesForPass();
}

void ResetDirectivesForRun() {
  cblock_next = 0;
  // Options must hold the run's settings before this is called.
  ListTabSize = Options.TabSize;
  ResetControlDirectivesForRun();
}

// CONSTANT, VARIABLE and LOCAL take a list of "name" or "name=expression"
// items. An "=" with nothing after it, or an item the caller refuses, is
// skipped; the first value defined is what the listing shows for the line.
void DefineSymbolItems(const std::string& operand, const SymbolItemDefiner& define) {
  std::string text = Trim(operand);
  size_t pos = 0;
  bool first = true;
  while (pos < text.size()) {
    std::string item = NextArgument(text, pos);
    size_t eq = item.find('=');
    std::string name = Trim(item.substr(0, eq));
    int32_t value = 0;
    if (eq != std::string::npos) {
      std::string expr = Trim(item.substr(eq + 1));
      if (expr.empty()) {
        ReportAsmError(28);
        continue;
      }
      value = EvaluateExpression(expr);
    }
    // The definer sees whether an "=" was given, so it can tell "x" from "x=0". A refused item
    // leaves first set, and the listing then shows the next accepted one.
    if (!define(name, eq != std::string::npos, value)) continue;
    if (first) LineObjectText = "  " + Hex4(static_cast<uint32_t>(value));
    first = false;
  }
  if (text.size() > 1 && text.back() == ',') ReportAsmError(28);
}

}  // namespace assembler
