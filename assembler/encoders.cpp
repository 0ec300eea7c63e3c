// Instruction tables and encoders of the JEX cores.
#include "encoders.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "memory_map.h"

namespace assembler {

namespace {

using F = EncoderFormat;
// Short names for the operand column of the tables below. The encoder does not consult that column
// itself: a required operand that is missing comes to light when Evaluate gets an empty text and
// reports error 128.
constexpr auto kReq = OperandKind::Required;
constexpr auto kNone = OperandKind::NoOperands;
constexpr auto kOpt = OperandKind::Optional;

// The 12-bit set.
constexpr InstructionEntry k12Bit[] = {
    {"ADDWF", 0x1C0, F::FileDest, kReq},  {"ANDLW", 0xE00, F::Lit8, kReq},
    {"ANDWF", 0x140, F::FileDest, kReq},  {"BCF", 0x400, F::FileBit, kReq},
    {"BSF", 0x500, F::FileBit, kReq},     {"BTFSC", 0x600, F::FileBit, kReq},
    {"BTFSS", 0x700, F::FileBit, kReq},   {"CALL", 0x900, F::Call8, kReq},
    {"CLRF", 0x060, F::File, kReq},       {"CLRW", 0x040, F::None, kNone},
    {"CLRWDT", 0x004, F::None, kNone},    {"COMF", 0x240, F::FileDest, kReq},
    {"DECF", 0x0C0, F::FileDest, kReq},   {"DECFSZ", 0x2C0, F::FileDest, kReq},
    {"GOTO", 0xA00, F::Goto9, kReq},      {"INCF", 0x280, F::FileDest, kReq},
    {"INCFSZ", 0x3C0, F::FileDest, kReq}, {"IORLW", 0xD00, F::Lit8, kReq},
    {"IORWF", 0x100, F::FileDest, kReq},  {"MOVF", 0x200, F::FileDest, kReq},
    {"MOVLW", 0xC00, F::Lit8, kReq},      {"MOVWF", 0x020, F::File, kReq},
    {"NOP", 0x000, F::None, kNone},       {"OPTION", 0x002, F::None, kNone},
    {"RETLW", 0x800, F::Lit8, kReq},      {"RLF", 0x340, F::FileDest, kReq},
    {"RRF", 0x300, F::FileDest, kReq},    {"SLEEP", 0x003, F::None, kNone},
    {"SUBWF", 0x080, F::FileDest, kReq},  {"SWAPF", 0x380, F::FileDest, kReq},
    {"TRIS", 0x000, F::Tris, kReq},       {"XORLW", 0xF00, F::Lit8, kReq},
    {"XORWF", 0x180, F::FileDest, kReq},
};

// The 14-bit set.
constexpr InstructionEntry k14Bit[] = {
    {"ADDLW", 0x3E00, F::Lit8, kReq},      {"ADDWF", 0x0700, F::FileDest, kReq},
    {"ANDLW", 0x3900, F::Lit8, kReq},      {"ANDWF", 0x0500, F::FileDest, kReq},
    {"BCF", 0x1000, F::FileBit, kReq},     {"BSF", 0x1400, F::FileBit, kReq},
    {"BTFSC", 0x1800, F::FileBit, kReq},   {"BTFSS", 0x1C00, F::FileBit, kReq},
    {"CALL", 0x2000, F::Jump11, kReq},     {"CLRF", 0x0180, F::File, kReq},
    {"CLRW", 0x0103, F::None, kNone},      {"CLRWDT", 0x0064, F::None, kNone},
    {"COMF", 0x0900, F::FileDest, kReq},   {"DECF", 0x0300, F::FileDest, kReq},
    {"DECFSZ", 0x0B00, F::FileDest, kReq}, {"GOTO", 0x2800, F::Jump11, kReq},
    {"INCF", 0x0A00, F::FileDest, kReq},   {"INCFSZ", 0x0F00, F::FileDest, kReq},
    {"IORLW", 0x3800, F::Lit8, kReq},      {"IORWF", 0x0400, F::FileDest, kReq},
    {"MOVF", 0x0800, F::FileDest, kReq},   {"MOVLW", 0x3000, F::Lit8, kReq},
    {"MOVWF", 0x0080, F::File, kReq},      {"NOP", 0x0000, F::None, kNone},
    {"OPTION", 0x0062, F::None, kNone},    {"RETFIE", 0x0009, F::None, kNone},
    {"RETLW", 0x3400, F::Lit8, kReq},      {"RETURN", 0x0008, F::None, kNone},
    {"RLF", 0x0D00, F::FileDest, kReq},    {"RRF", 0x0C00, F::FileDest, kReq},
    {"SLEEP", 0x0063, F::None, kNone},     {"SUBLW", 0x3C00, F::Lit8, kReq},
    {"SUBWF", 0x0200, F::FileDest, kReq},  {"SWAPF", 0x0E00, F::FileDest, kReq},
    {"TRIS", 0x0060, F::Tris, kReq},       {"XORLW", 0x3A00, F::Lit8, kReq},
    {"XORWF", 0x0600, F::FileDest, kReq},
};

// The two 16-bit sets: `second` marks the three mnemonics only the second has.
struct Entry16 {
  InstructionEntry entry;
  // True for MOVLR, MULLW and MULWF, which Make16BitSet<false> leaves out.
  bool secondOnly;
};
// Both 16-bit sets are filtered from this one table in its own order, so a word's 1-based row can
// differ between them: MOVLW is row 33 in the second set but row 32 in the first, because MOVLR
// before it is dropped.
constexpr Entry16 k16Bit[] = {
    {{"ADDLW", 0xB100, F::Lit8, kReq}, false},      {{"ADDWF", 0x0E00, F::FileDest, kReq}, false},
    {{"ADDWFC", 0x1000, F::FileDest, kReq}, false}, {{"ANDLW", 0xB500, F::Lit8, kReq}, false},
    {{"ANDWF", 0x0A00, F::FileDest, kReq}, false},  {{"BCF", 0x8800, F::FileBit, kReq}, false},
    {{"BSF", 0x8000, F::FileBit, kReq}, false},     {{"BTFSC", 0x9800, F::FileBit, kReq}, false},
    {{"BTFSS", 0x9000, F::FileBit, kReq}, false},   {{"BTG", 0x3800, F::FileBit, kReq}, false},
    {{"CALL", 0xE000, F::Jump13, kReq}, false},     {{"CLRF", 0x2800, F::FileDest, kReq}, false},
    {{"CLRWDT", 0x0004, F::None, kNone}, false},    {{"COMF", 0x1200, F::FileDest, kReq}, false},
    {{"CPFSEQ", 0x3100, F::File, kReq}, false},     {{"CPFSGT", 0x3200, F::File, kReq}, false},
    {{"CPFSLT", 0x3000, F::File, kReq}, false},     {{"DAW", 0x2E00, F::FileDest, kReq}, false},
    {{"DCFSNZ", 0x2600, F::FileDest, kReq}, false}, {{"DECF", 0x0600, F::FileDest, kReq}, false},
    {{"DECFSZ", 0x1600, F::FileDest, kReq}, false}, {{"GOTO", 0xC000, F::Jump13, kReq}, false},
    {{"HALT", 0x0001, F::None, kNone}, false},      {{"INCF", 0x1400, F::FileDest, kReq}, false},
    {{"INCFSZ", 0x1E00, F::FileDest, kReq}, false}, {{"INFSNZ", 0x2400, F::FileDest, kReq}, false},
    {{"IORLW", 0xB300, F::Lit8, kReq}, false},      {{"IORWF", 0x0800, F::FileDest, kReq}, false},
    {{"LCALL", 0xB700, F::Lcall8, kReq}, false},    {{"MOVFP", 0x6000, F::Movfp, kReq}, false},
    {{"MOVLB", 0xB800, F::Movlb, kReq}, false},     {{"MOVLR", 0xBA00, F::Movlr, kReq}, true},
    {{"MOVLW", 0xB000, F::Lit8, kReq}, false},      {{"MOVPF", 0x4000, F::Movpf, kReq}, false},
    {{"MOVWF", 0x0100, F::File, kReq}, false},      {{"MULLW", 0xBC00, F::Lit8, kReq}, true},
    {{"MULWF", 0x3400, F::File, kReq}, true},       {{"NEGW", 0x2C00, F::FileDest, kReq}, false},
    {{"NOP", 0x0000, F::None, kNone}, false},       {{"RETFIE", 0x0005, F::None, kNone}, false},
    {{"RETLW", 0xB600, F::Lit8, kReq}, false},      {{"RETURN", 0x0002, F::None, kNone}, false},
    {{"RLCF", 0x1A00, F::FileDest, kReq}, false},   {{"RLNCF", 0x2200, F::FileDest, kReq}, false},
    {{"RRCF", 0x1800, F::FileDest, kReq}, false},   {{"RRNCF", 0x2000, F::FileDest, kReq}, false},
    {{"SETF", 0x2A00, F::FileDest, kReq}, false},   {{"SLEEP", 0x0003, F::None, kNone}, false},
    {{"SUBLW", 0xB200, F::Lit8, kReq}, false},      {{"SUBWF", 0x0400, F::FileDest, kReq}, false},
    {{"SUBWFB", 0x0200, F::FileDest, kReq}, false}, {{"SWAPF", 0x1C00, F::FileDest, kReq}, false},
    {{"TABLRD", 0xA800, F::Tablrd, kReq}, false},   {{"TABLWT", 0xAC00, F::Tablrd, kReq}, false},
    {{"TLRD", 0xA000, F::Tlrd, kReq}, false},       {{"TLWT", 0xA400, F::Tlrd, kReq}, false},
    {{"TSTFSZ", 0x3300, F::File, kReq}, false},     {{"XORLW", 0xB400, F::Lit8, kReq}, false},
    {{"XORWF", 0x0C00, F::FileDest, kReq}, false},
};

// Builds one 16-bit set at compile time. The filter appears twice, once to size the array and once
// to fill it, and the two conditions must stay the same: otherwise the array would overrun or end
// in blank entries. The result holds 59 rows for kSecond and 56 without it.
template <bool kSecond>
constexpr auto Make16BitSet() {
  constexpr std::size_t count = [] {
    std::size_t n = 0;
    for (const auto& e : k16Bit) n += (kSecond || !e.secondOnly) ? 1 : 0;
    return n;
  }();
  std::array<InstructionEntry, count> out{};
  std::size_t i = 0;
  for (const auto& e : k16Bit)
    if (kSecond || !e.secondOnly) out[i++] = e.entry;
  return out;
}
// These arrays must keep static storage: InstructionSetFor hands out spans over them and
// FindInstruction hands out pointers into them.
constexpr auto k16BitFirst = Make16BitSet<false>();
constexpr auto k16BitSecond = Make16BitSet<true>();

// The enhanced 16-bit set.
constexpr InstructionEntry kEnhanced[] = {
    {"ADDLW", 0x0F00, F::Lit8, kReq},           {"ADDWF", 0x2400, F::FileDestAcc, kReq},
    {"ADDWFC", 0x2000, F::FileDestAcc, kReq},   {"ANDLW", 0x0B00, F::Lit8, kReq},
    {"ANDWF", 0x1400, F::FileDestAcc, kReq},    {"BC", 0xE200, F::Branch8, kReq},
    {"BCF", 0x9000, F::FileBitAcc, kReq},       {"BN", 0xE600, F::Branch8, kReq},
    {"BNC", 0xE300, F::Branch8, kReq},          {"BNN", 0xE700, F::Branch8, kReq},
    {"BNOV", 0xE500, F::Branch8, kReq},         {"BNZ", 0xE100, F::Branch8, kReq},
    {"BOV", 0xE400, F::Branch8, kReq},          {"BRA", 0xD000, F::Branch11, kReq},
    {"BSF", 0x8000, F::FileBitAcc, kReq},       {"BTFSC", 0xB000, F::FileBitAcc, kReq},
    {"BTFSS", 0xA000, F::FileBitAcc, kReq},     {"BTG", 0x7000, F::FileBitAcc, kReq},
    {"BZ", 0xE000, F::Branch8, kReq},           {"CALL", 0xEC00, F::Call20, kReq},
    {"CLRF", 0x6A00, F::FileAcc, kReq},         {"CLRWDT", 0x0004, F::None, kNone},
    {"COMF", 0x1C00, F::FileDestAcc, kReq},     {"CPFSEQ", 0x6200, F::FileAcc, kReq},
    {"CPFSGT", 0x6400, F::FileAcc, kReq},       {"CPFSLT", 0x6000, F::FileAcc, kReq},
    {"DAW", 0x0007, F::None, kNone},            {"DCFSNZ", 0x4C00, F::FileDestAcc, kReq},
    {"DECF", 0x0400, F::FileDestAcc, kReq},     {"DECFSZ", 0x2C00, F::FileDestAcc, kReq},
    {"GOTO", 0xEF00, F::Goto20, kReq},          {"HALT", 0x0001, F::None, kNone},
    {"INCF", 0x2800, F::FileDestAcc, kReq},     {"INCFSZ", 0x3C00, F::FileDestAcc, kReq},
    {"INFSNZ", 0x4800, F::FileDestAcc, kReq},   {"IORLW", 0x0900, F::Lit8, kReq},
    {"IORWF", 0x1000, F::FileDestAcc, kReq},    {"LFSR", 0xEE00, F::Lfsr, kReq},
    {"MOVF", 0x5000, F::FileDestAcc, kReq},     {"MOVFF", 0xC000, F::Movff, kReq},
    {"MOVLB", 0x0100, F::Movlb, kReq},          {"MOVLW", 0x0E00, F::Lit8, kReq},
    {"MOVWF", 0x6E00, F::FileAcc, kReq},        {"MULLW", 0x0D00, F::Lit8, kReq},
    {"MULWF", 0x0200, F::FileAcc, kReq},        {"NEGF", 0x6C00, F::FileAcc, kReq},
    {"NOP", 0x0000, F::None, kNone},            {"POP", 0x0006, F::None, kNone},
    {"PUSH", 0x0005, F::None, kNone},           {"RCALL", 0xD800, F::Branch11, kReq},
    {"RESET", 0x00FF, F::None, kNone},          {"RETFIE", 0x0010, F::Fast, kOpt},
    {"RETLW", 0x0C00, F::Lit8, kReq},           {"RETURN", 0x0012, F::Fast, kOpt},
    {"RLCF", 0x3400, F::FileDestAcc, kReq},     {"RLNCF", 0x4400, F::FileDestAcc, kReq},
    {"RRCF", 0x3000, F::FileDestAcc, kReq},     {"RRNCF", 0x4000, F::FileDestAcc, kReq},
    {"SCNEND_LFSR", 0xEE00, F::ScnendLfsr, kReq}, {"SCNSTART_LFSR", 0xEE00, F::ScnstartLfsr, kReq},
    {"SETF", 0x6800, F::FileAcc, kReq},         {"SLEEP", 0x0003, F::None, kNone},
    {"SUBFWB", 0x5400, F::FileDestAcc, kReq},   {"SUBLW", 0x0800, F::Lit8, kReq},
    {"SUBWF", 0x5C00, F::FileDestAcc, kReq},    {"SUBWFB", 0x5800, F::FileDestAcc, kReq},
    {"SWAPF", 0x3800, F::FileDestAcc, kReq},    {"TBLRD", 0x0008, F::Tblrw, kReq},
    {"TBLWT", 0x000C, F::Tblrw, kReq},          {"TRAP", 0x00E0, F::None, kNone},
    {"TRET", 0x00E1, F::None, kNone},           {"TSTFSZ", 0x6600, F::FileAcc, kReq},
    {"XORLW", 0x0A00, F::Lit8, kReq},           {"XORWF", 0x1800, F::FileDestAcc, kReq},
};

// Special mnemonics; the two tables differ only in RETURN (12-bit) and SETLAT (14-bit).
constexpr SpecialMnemonicEntry kSpecial12[] = {
    {"ADDCF", 0x0603, 0x0280, F::FileDest, true}, {"ADDDCF", 0x0623, 0x0280, F::FileDest, true},
    {"B", -1, 0x0A00, F::Goto9, true},            {"BC", 0x0603, 0x0A00, F::Goto9, true},
    {"BDC", 0x0623, 0x0A00, F::Goto9, true},      {"BNC", 0x0703, 0x0A00, F::Goto9, true},
    {"BNDC", 0x0723, 0x0A00, F::Goto9, true},     {"BNZ", 0x0743, 0x0A00, F::Goto9, true},
    {"BZ", 0x0643, 0x0A00, F::Goto9, true},       {"CLRC", -1, 0x0403, F::None, false},
    {"CLRDC", -1, 0x0423, F::None, false},        {"CLRZ", -1, 0x0443, F::None, false},
    {"HALT", -1, 0x0001, F::None, false},         {"LCALL", -1, 0x0900, F::LongJump, true},
    {"LGOTO", -1, 0x0A00, F::LongJump, true},     {"MOVFW", -1, 0x0200, F::Movfw, true},
    {"NEGF", -1, -1, F::Negf, true},              {"RETURN", -1, 0x0800, F::Retlw0, false},
    {"SETC", -1, 0x0503, F::None, false},         {"SETDC", -1, 0x0523, F::None, false},
    {"SETZ", -1, 0x0543, F::None, false},         {"SKPC", -1, 0x0703, F::None, false},
    {"SKPDC", -1, 0x0723, F::None, false},        {"SKPNC", -1, 0x0603, F::None, false},
    {"SKPNDC", -1, 0x0623, F::None, false},       {"SKPNZ", -1, 0x0643, F::None, false},
    {"SKPZ", -1, 0x0743, F::None, false},         {"SUBCF", 0x0603, 0x00C0, F::FileDest, true},
    {"SUBDCF", 0x0623, 0x00C0, F::FileDest, true}, {"TSTF", -1, 0x0200, F::Tstf, true},
};
// A prefix other than -1 is a complete bit-test word emitted before the main one. For BZ, 0x1903
// is BTFSC 0x1800 plus bit 2 shifted left by 7 (0x100) plus register 3, followed by a GOTO. NEGF
// and SETLAT have opcode -1 because their formats build their words without it.
constexpr SpecialMnemonicEntry kSpecial14[] = {
    {"ADDCF", 0x1803, 0x0A00, F::FileDest, true}, {"ADDDCF", 0x1883, 0x0A00, F::FileDest, true},
    {"B", -1, 0x2800, F::Jump11, true},           {"BC", 0x1803, 0x2800, F::Jump11, true},
    {"BDC", 0x1883, 0x2800, F::Jump11, true},     {"BNC", 0x1C03, 0x2800, F::Jump11, true},
    {"BNDC", 0x1C83, 0x2800, F::Jump11, true},    {"BNZ", 0x1D03, 0x2800, F::Jump11, true},
    {"BZ", 0x1903, 0x2800, F::Jump11, true},      {"CLRC", -1, 0x1003, F::None, false},
    {"CLRDC", -1, 0x1083, F::None, false},        {"CLRZ", -1, 0x1103, F::None, false},
    {"HALT", -1, 0x0061, F::None, false},         {"LCALL", -1, 0x2000, F::LongJump, true},
    {"LGOTO", -1, 0x2800, F::LongJump, true},     {"MOVFW", -1, 0x0800, F::Movfw, true},
    {"NEGF", -1, -1, F::Negf, true},              {"SETC", -1, 0x1403, F::None, false},
    {"SETDC", -1, 0x1483, F::None, false},        {"SETLAT", -1, -1, F::Setlat, true},
    {"SETZ", -1, 0x1503, F::None, false},         {"SKPC", -1, 0x1C03, F::None, false},
    {"SKPDC", -1, 0x1C83, F::None, false},        {"SKPNC", -1, 0x1803, F::None, false},
    {"SKPNDC", -1, 0x1883, F::None, false},       {"SKPNZ", -1, 0x1903, F::None, false},
    {"SKPZ", -1, 0x1D03, F::None, false},         {"SUBCF", 0x1803, 0x0300, F::FileDest, true},
    {"SUBDCF", 0x1883, 0x0300, F::FileDest, true}, {"TSTF", -1, 0x0800, F::Tstf, true},
};

// Changes only ASCII a to z, so the result does not depend on the locale.
std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return u;
}

// Strips spaces and tabs only; other white space, such as a line end, stays in the text.
std::string Trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return std::string(s.substr(b, e - b));
}

// The first comma outside a quoted character or string ('...' or "..."),
// so that a character operand such as ',' stays one operand.
std::size_t OperandComma(const std::string& text) {
  // In ',',5 the scan meets a quote at index 0, finds its partner at index 2 and resumes after it,
  // so the comma returned is the one at index 3. A backslash inside quotes makes the next
  // character ordinary, so an escaped quote does not close the text.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',') return i;
    if (c != '\'' && c != '"') continue;
    for (std::size_t j = i + 1; j < text.size(); ++j) {
      if (text[j] == '\\') {
        ++j;
      } else if (text[j] == c) {
        i = j;
        break;
      }
      if (j + 1 == text.size()) return std::string::npos;  // unclosed: no comma after it
    }
  }
  return std::string::npos;
}

// First operand up to the first comma, and the rest.
std::pair<std::string, std::string> SplitAtComma(const std::string& text) {
  // The rest is returned whole, so a second call splits off the next operand. Without a comma the
  // entire text becomes the first operand and the rest is empty, which callers treat as an operand
  // not given.
  const std::size_t comma = OperandComma(text);
  if (comma == std::string::npos) return {Trim(text), std::string()};
  std::string first = Trim(std::string_view(text).substr(0, comma));
  if (first.size() > 200) first.resize(200);
  return {first, Trim(std::string_view(text).substr(comma + 1))};
}

// Accepts an immediate marker: "#5" and "# 5" both become "5". A lone "#" becomes empty, and
// Evaluate then reports it as a missing operand.
std::string DropHash(const std::string& s) {
  return (!s.empty() && s[0] == '#') ? Trim(std::string_view(s).substr(1)) : s;
}

// The 1-based row of an upper-case word in a table, 0 when absent. Every
// source line is looked up here, so each table gets a hash index on first use.
template <class Entry>
class RowIndex {
 public:
  // Rows are stored from 1 so that 0 can mean absent. If a word occurred twice, emplace would keep
  // the first row. The keys are views of the table's own names, so the table must outlive the
  // index.
  RowIndex(std::span<const Entry> table, std::string_view Entry::*name) {
    for (std::size_t i = 0; i < table.size(); ++i) rows_.emplace(table[i].*name, static_cast<int>(i) + 1);
  }
  int Find(std::string_view word) const {
    const auto it = rows_.find(word);
    return it == rows_.end() ? 0 : it->second;
  }

 private:
  std::unordered_map<std::string_view, int> rows_;
};

// The 1-based row of a word in one table of a core kind's set (its
// instructions or its special mnemonics), 0 when absent. Every source line is
// looked up here, so each core's table gets a hash index on first use.
template <class Entry>
int RowOf(int coreKind, std::string_view upper, std::span<const Entry> InstructionSet::*table,
          std::string_view Entry::*name) {
  // Each Entry type has its own static map, keyed by core kind alone. That works because each type
  // is used with a single table member: instructions for InstructionEntry, specials for
  // SpecialMnemonicEntry. A second table of the same entry type would need to be part of the key.
  static std::unordered_map<int, RowIndex<Entry>> indexes;
  auto it = indexes.find(coreKind);
  if (it == indexes.end())
    it = indexes.emplace(coreKind, RowIndex<Entry>(InstructionSetFor(coreKind).*table, name)).first;
  return it->second.Find(upper);
}

// The word must already be upper case, because the index compares exactly.
int InstructionRow(int coreKind, std::string_view upper) {
  return RowOf(coreKind, upper, &InstructionSet::instructions, &InstructionEntry::mnemonic);
}

int SpecialMnemonicRow(int coreKind, std::string_view upper) {
  return RowOf(coreKind, upper, &InstructionSet::specials, &SpecialMnemonicEntry::name);
}

// Lets the lookups below skip building an upper-cased copy when the word needs none.
bool HasLowerCase(std::string_view s) {
  for (char c : s)
    if (c >= 'a' && c <= 'z') return true;
  return false;
}

// Keeps the low 16 bits, so -1 shows as FFFF.
std::string Hex4(std::uint32_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFFu);
  return buf;
}

}  // namespace

// ---------------------------------------------------------------- lookups

InstructionSet InstructionSetFor(int coreKind) {
  // The last number in each result equals what AddressUnitFor returns for the same core, so change
  // both together. The 16-bit and enhanced cores have no special mnemonics, and the EEPROM kinds
  // and unknown kinds have empty tables in which every lookup fails.
  switch (coreKind) {
    case kCore12: return {k12Bit, kSpecial12, 1};
    case kCore14: return {k14Bit, kSpecial14, 1};
    case kCore16a: return {k16BitFirst, {}, 1};
    case kCore16b: return {k16BitSecond, {}, 1};
    case kCoreEnhanced: return {kEnhanced, {}, 2};
    case kCoreEeprom8:
    case kCoreEeprom16: return {{}, {}, 0};
    default: return {{}, {}, 1};
  }
}

int AddressUnitFor(int coreKind) {
  if (coreKind == kCoreEnhanced) return 2;
  if (coreKind == kCoreEeprom8 || coreKind == kCoreEeprom16) return 0;
  return 1;
}

// Gives the 1-based row in the core's own table, or 0 when the mnemonic is unknown; case does not
// matter. A row number means something only together with the core kind it came from.
int FindInstructionIndex(int coreKind, std::string_view mnemonic) {
  return HasLowerCase(mnemonic) ? InstructionRow(coreKind, Upper(mnemonic)) : InstructionRow(coreKind, mnemonic);
}
int FindSpecialMnemonicIndex(int coreKind, std::string_view name) {
  return HasLowerCase(name) ? SpecialMnemonicRow(coreKind, Upper(name)) : SpecialMnemonicRow(coreKind, name);
}
// The InstructionSet here is a temporary, but the pointer stays valid because its span refers to a
// static table. The result is null when the core lacks the mnemonic.
const InstructionEntry* FindInstruction(int coreKind, std::string_view mnemonic) {
  const int i = FindInstructionIndex(coreKind, mnemonic);
  return i ? &InstructionSetFor(coreKind).instructions[i - 1] : nullptr;
}
const SpecialMnemonicEntry* FindSpecialMnemonic(int coreKind, std::string_view name) {
  const int i = FindSpecialMnemonicIndex(coreKind, name);
  return i ? &InstructionSetFor(coreKind).specials[i - 1] : nullptr;
}

std::vector<std::uint32_t> EncodeResult::Values() const {
  std::vector<std::uint32_t> v;
  for (const auto& w : words) v.push_back(w.value);
  return v;
}

// ---------------------------------------------------------------- range checks

std::int32_t RangeMask(std::int32_t high) {
  // Finds the smallest number of the form 2^n - 1 that is not below high. For 7 it goes 1, 3, 7;
  // for 5000 it stops at 8191. A high of 1 or less gives 1.
  std::int64_t mask = 1;
  while (mask < high) mask = mask * 2 + 1;
  return static_cast<std::int32_t>(mask);
}

std::string NumberInRadix(std::int32_t value, int radix) {
  // Radix 1 is hexadecimal, 2 is octal and anything else is decimal. Hexadecimal shows four
  // digits, so larger values lose their upper part in the text only.
  if (radix == 1) return Hex4(static_cast<std::uint32_t>(value));
  if (radix == 2) {
    const auto u = static_cast<std::uint32_t>(value);
    char buf[16];
    // The value 10 prints as 00012. Negative values also take this branch and show their low 15
    // bits, so -1 prints as 77777.
    if (value < 0x10000)
      std::snprintf(buf, sizeof buf, "%05o", u & 0x7FFFu);
    else
      std::snprintf(buf, sizeof buf, "%010o", u & 0x3FFFFFFFu);
    return buf;
  }
  return std::to_string(value);
}

bool CheckRange(RangeCheckKind kind, std::int32_t& value, std::int32_t low, std::int32_t high,
                int radix, std::vector<AsmReport>& reports) {
  // A value in range is left untouched. One outside is reported once and then cut down by mask,
  // not clamped, so encoding can go on: 300 against 0 to 255 becomes 44. The lower bound plays no
  // part in the mask, so the result can still lie below it: 9 against 5 to 7 becomes 1.
  if (low <= value && value <= high) return true;
  // The message must quote the number as it was given, so it is saved before the mask changes it.
  const std::int32_t before = value;
  value &= RangeMask(high);
  switch (kind) {
    case RangeCheckKind::Error:
      reports.push_back({ReportClass::Error, 126,
                         NumberInRadix(before, radix) + " not between " + NumberInRadix(low, radix) +
                             " and " + NumberInRadix(high, radix)});
      break;
    case RangeCheckKind::Bank: reports.push_back({ReportClass::Message, 302, ""}); break;
    case RangeCheckKind::Warn: reports.push_back({ReportClass::Warning, 202, ""}); break;
  }
  return false;
}

// ---------------------------------------------------------------- encoders

namespace {

// Encodes one instruction or one select sequence, then gives up its result through Take. Operands
// are evaluated just before the word that holds them, because Evaluate leaves a relocation type
// and a relocatable mark that the next Emit attaches to its word. Moving an evaluation past an
// Emit therefore changes which word is relocated. The context is held by reference and must
// outlive the encoder.
class Encoder {
 public:
  explicit Encoder(const EncodeContext& ctx) : ctx_(ctx) {}
  // Moves the result out, so call it once, after the last word or report.
  EncodeResult Take() { return std::move(result_); }

  void Report(ReportClass cls, int code, std::string argument = {}) {
    // Each report is stamped with the number of words emitted before it, which tells the receiver
    // where it falls among the words. The callback runs before the report is moved into the
    // collected list.
    AsmReport r{cls, code, std::move(argument), words_};
    if (ctx_.onReport) ctx_.onReport(r);
    if (ctx_.collect) result_.reports.push_back(std::move(r));
  }
  void Error(int code, std::string arg = {}) { Report(ReportClass::Error, code, std::move(arg)); }
  void Warning(int code, std::string arg = {}) { Report(ReportClass::Warning, code, std::move(arg)); }
  void Message(int code, std::string arg = {}) { Report(ReportClass::Message, code, std::move(arg)); }

  void Emit(std::uint32_t value, int relocationType = -1) {
    // Without a type argument the word takes whatever type the last evaluation or assignment left.
    // That type persists from word to word, whereas the relocatable mark is used up by a single
    // word.
    if (relocationType >= 0) relocationType_ = relocationType;
    EncodedWord w{value & 0xFFFFu, relocationType_, pendingRelocatable_};
    pendingRelocatable_ = false;
    ++words_;
    if (ctx_.onWord) ctx_.onWord(w);
    if (ctx_.collect) result_.words.push_back(w);
  }
  void SetRelocationType(int t) { relocationType_ = t; }

  // The word address of the word about to be emitted.
  std::uint32_t Pc() const { return ctx_.locationCounter / 2 + static_cast<std::uint32_t>(words_); }
  // The byte counterpart of Pc: with the location counter at 0x100 and one word already out, it
  // gives 0x102, while Pc gives 0x81.
  std::uint32_t ByteLocation() const {
    return ctx_.locationCounter + 2 * static_cast<std::uint32_t>(words_);
  }

  // Evaluates a non-empty operand; an empty one gives Error[128] and 0.
  OperandValue Evaluate(const std::string& text, int relocationType, bool allowRelocation,
                        bool sectionName = false) {
    // The type is set even when the operand turns out to be empty, so the word that follows still
    // carries it.
    relocationType_ = relocationType;
    if (text.empty()) {
      Error(128);
      lastRelocatable_ = false;
      return {};
    }
    OperandValue v;
    // Relocation needs both the operand's permission and object mode. In an absolute run no value
    // is relocatable, so the callers' range checks apply to every operand that was given.
    const bool allow = allowRelocation && ctx_.objectMode;
    if (ctx_.evaluate) {
      v = ctx_.evaluate(text, relocationType, allow, sectionName);
    } else {
      // Without an evaluator only plain numbers work: base 0 reads 0x10 as 16 and 010 as 8, and
      // text that is not a number gives 0.
      v.value = static_cast<std::int32_t>(std::strtol(text.c_str(), nullptr, 0));
    }
    if (!allow) v.relocatable = false;
    lastRelocatable_ = v.relocatable;
    // The mark accumulates over all operands of a word, so a later absolute operand does not erase
    // an earlier relocatable one. lastRelocatable_ describes the latest operand alone.
    pendingRelocatable_ = pendingRelocatable_ || v.relocatable;
    return v;
  }

  // Passes the outcome on through Report so that it gets the word count and reaches the callback.
  // A value out of range comes back already masked.
  bool Range(RangeCheckKind kind, std::int32_t& v, std::int32_t lo, std::int32_t hi) {
    std::vector<AsmReport> reps;
    const bool ok = CheckRange(kind, v, lo, hi, ctx_.radix, reps);
    for (auto& r : reps) Report(r.cls, r.code, r.argument);
    return ok;
  }
  // Both address checks look at the value before Range runs, since Range may cut it down to
  // another address. Without memory maps they do nothing.
  void RegisterCheck(std::int32_t address) {
    if (!ctx_.maps) return;
    if (auto r = ctx_.maps->CheckRegisterAddress(address)) Report(r->cls, r->code, r->argument);
  }
  void ProgramCheck(std::int32_t address) {
    if (!ctx_.maps) return;
    if (auto r = ctx_.maps->CheckProgramAddress(address)) Report(r->cls, r->code, r->argument);
  }

  // Register operand of the 12-, 14- and 16-bit cores.
  std::int32_t File(const std::string& text) {
    OperandValue v = Evaluate(text, 10, true);
    // A relocatable register has no final address yet, so it is neither checked nor masked to the
    // register limit.
    if (!v.relocatable && !text.empty()) {
      RegisterCheck(v.value);
      Range(RangeCheckKind::Bank, v.value, 0, ctx_.registerLimit);
    }
    return v.value & 0xFF;
  }
  // Destination operand; on the enhanced core an empty one is silent.
  std::int32_t Destination(const std::string& text) {
    // An omitted destination means 1, the file register. F and W are recognised before any
    // evaluation, so a symbol with either name cannot serve as a destination here.
    if (text.empty()) {
      if (ctx_.coreKind != kCoreEnhanced) Message(305);
      return 1;
    }
    const std::string u = Upper(text);
    if (u == "F") return 1;
    if (u == "W") return 0;
    // Passes the current type back in, so that evaluating this operand does not replace the type
    // set for the register. BitNumber, Fast and Access do the same.
    OperandValue v = Evaluate(text, relocationType_, false);
    Range(RangeCheckKind::Warn, v.value, 0, 1);
    return v.value;
  }
  // A bit number (no relocation); missing: Error[128].
  std::int32_t BitNumber(const std::string& text) {
    OperandValue v = Evaluate(text, relocationType_, false);
    // A bit number of 8 gives warning 202 and is encoded as bit 0, since 8 & 7 is 0.
    if (!text.empty()) Range(RangeCheckKind::Warn, v.value, 0, 7);
    return v.value;
  }
  // Fast operand: empty 0.
  std::int32_t Fast(const std::string& text) {
    if (text.empty()) return 0;
    OperandValue v = Evaluate(text, relocationType_, false);
    Range(RangeCheckKind::Warn, v.value, 0, 1);
    return v.value;
  }
  // Register operand of the enhanced core: no checks. Access operand follows.
  std::int32_t Access(const std::string& text, const OperandValue& reg, const std::string& regText) {
    if (text.empty()) {
      // With the access operand omitted in object mode, the register expression is evaluated a
      // second time only for its effect: the word's relocation type becomes 22 instead of 10. The
      // value already known is still used below.
      if (ctx_.objectMode && !regText.empty()) Evaluate(regText, 22, true);
      const std::int32_t f = reg.value;
      // Without an access operand the bit follows from the full register address: 1 strictly
      // between the two limits, otherwise 0. An address equal to accessBoundary therefore gives 0.
      return (ctx_.accessBoundary < f && f < AccessSfrStartFor(ctx_.accessBoundary)) ? 1 : 0;
    }
    OperandValue v = Evaluate(text, relocationType_, false);
    Range(RangeCheckKind::Warn, v.value, 0, 1);
    return v.value;
  }
  // Byte target of an enhanced-core branch: odd warns; answers the word offset.
  std::int32_t RelativeOffset(std::int32_t target) {
    if (target & 1) Warning(226);
    // Both sides are turned into word addresses, and 1 is subtracted because the offset counts
    // from the word after the branch. From byte 0x100 to 0x106 that is 0x83 - 0x80 - 1 = 2, and a
    // branch to itself gives -1. An odd target loses its low bit after the warning.
    const auto t = static_cast<std::uint32_t>(target) >> 1;
    const auto here = ByteLocation() >> 1;
    return static_cast<std::int32_t>(t - here - 1);
  }

  void Run(std::uint16_t op, EncoderFormat format, const std::string& operands);
  void LongJump(std::uint16_t op, const std::string& operand);
  void PageSelect(std::int32_t address, int pageCount, bool withW);
  void BankSelect(std::int32_t address, int bankCount, bool indirect);

  const EncodeContext& ctx_;

 private:
  EncodeResult result_;
  std::size_t words_ = 0;  // words emitted so far
  // The type the next Emit uses unless it is given one of its own.
  int relocationType_ = 0;
  // Set when an operand of the current word is relocatable; Emit clears it.
  bool pendingRelocatable_ = false;
  // Tells the NEGF case whether its register has to be evaluated again for the second word.
  bool lastRelocatable_ = false;
};

std::uint32_t BitOf(std::int32_t v, int n) { return (static_cast<std::uint32_t>(v) >> n) & 1u; }

void Encoder::Run(std::uint16_t op, EncoderFormat format, const std::string& operands) {
  const int core = ctx_.coreKind;
  // The operands become a, b and c; anything after a second comma stays in c.
  auto [a, rest] = SplitAtComma(operands);
  auto [b, c] = SplitAtComma(rest);
  // Where the destination or bit field starts on the older cores. ADDWF 0x0C,F is 0x1C0 + 0x20 +
  // 0x0C = 0x1EC on the 12-bit core and 0x0700 + 0x80 + 0x0C = 0x078C on the 14-bit core. The
  // enhanced formats with an access bit use fixed shifts instead.
  const std::int32_t shift = core == kCore12 ? 5 : core == kCore14 ? 7 : 8;

  switch (format) {
    case F::None:
      // Within this format on the 14-bit core, 0x0062 is OPTION alone. It gets the same warning as
      // TRIS.
      if (core == kCore14 && op == 0x0062) Warning(224);
      Emit(op, 0);
      return;
    case F::Lit8: {
      OperandValue k = Evaluate(DropHash(a), 4, true);
      // Negative literals down to -255 pass and are stored in their low 8 bits: MOVLW -1 on the
      // 14-bit core gives 0x30FF.
      if (!k.relocatable && !a.empty()) Range(RangeCheckKind::Warn, k.value, -255, 255);
      Emit(op + (k.value & 0xFF));
      return;
    }
    case F::File:
      if ((core == kCore16a || core == kCore16b) && op == 0x0100) a = DropHash(a);  // MOVWF #f
      Emit(op + File(a));
      return;
    case F::Tris: {
      if (core == kCore14) Warning(224);
      OperandValue k = Evaluate(a, 11, true);
      if (!k.relocatable && !a.empty()) Range(RangeCheckKind::Error, k.value, 5, 7);
      Emit(op + k.value);
      return;
    }
    case F::FileDest: {
      // The destination is handled before the register, so its reports come first. The type is set
      // beforehand because Destination passes on whatever type is current.
      relocationType_ = 10;
      const std::int32_t d = Destination(b);
      const std::int32_t f = File(a);
      Emit(op + (d << shift) + f);
      return;
    }
    case F::FileBit: {
      const std::int32_t f = File(a);
      relocationType_ = 10;
      const std::int32_t bit = BitNumber(b);
      // On the 14-bit core BSF 3,5 gives 0x1400 + (5 << 7) + 3 = 0x1683, the same word that
      // BankSelect writes as a constant.
      Emit(op + (bit << shift) + f, 10);
      return;
    }
    case F::Goto9:
    case F::Call8:
    case F::Jump11: {
      // Jump11 serves both CALL (0x2000) and GOTO (0x2800), and bit 0x0800 tells them apart. Calls
      // use relocation type 1 and jumps type 2.
      const bool call = format == F::Call8 || (format == F::Jump11 && (op & 0x0800) == 0);
      OperandValue k = Evaluate(a, call ? 1 : 2, true);
      if (!k.relocatable && !a.empty()) {
        ProgramCheck(k.value);
        Range(RangeCheckKind::Error, k.value, 0, ctx_.maxRom);
        const int pageShift = format == F::Jump11 ? 11 : 9;
        // The word has no room for the page bits, so a target in another page only gets message
        // 306 and is still encoded. On the 14-bit core a GOTO at word 0x0010 to 0x0805 compares
        // page 1 with page 0 and emits 0x2805.
        if (((static_cast<std::uint32_t>(k.value) >> pageShift) & 3u) != ((Pc() >> pageShift) & 3u))
          Message(306);
        // The field of this call has 8 bits, so it cannot express bit 8 of the target: 0x150 is
        // reported, and 0x950 is emitted.
        if (format == F::Call8 && BitOf(k.value, 8)) Error(120, "must be in low half of page");
      }
      const std::int32_t mask = format == F::Goto9 ? 0x1FF : format == F::Call8 ? 0xFF : 0x7FF;
      Emit(op + (k.value & mask));
      return;
    }
    case F::Jump13: {
      OperandValue k = Evaluate(a, (op == 0xE000) ? 1 : 2, true);
      if (!k.relocatable && !a.empty()) {
        // Here a target in another 8K-word page is an error, not a message. The program check has
        // to see the full address, so the masking comes after it, and the range check then sees
        // only the position within the page.
        if (((static_cast<std::uint32_t>(k.value) >> 13) & 7u) != ((Pc() >> 13) & 7u)) Error(126, a);
        ProgramCheck(k.value);
        k.value &= 0x1FFF;
        Range(RangeCheckKind::Error, k.value, 0, ctx_.maxRom);
      }
      Emit(op + (k.value & 0x1FFF));
      return;
    }
    case F::Lcall8: {
      OperandValue k = Evaluate(a, 4, true);
      if (!k.relocatable && !a.empty()) {
        ProgramCheck(k.value);
        Range(RangeCheckKind::Error, k.value, 0, ctx_.maxRom);
      }
      // Only the low byte of the target fits, so 0x1234 gives 0xB734. The checks above still look
      // at the whole address.
      Emit(op + (k.value & 0xFF));
      return;
    }
    case F::Movfp:
    case F::Movpf: {
      // movfp f,p and movpf p,f: the register field is f either way.
      const bool fp = format == F::Movfp;
      const std::string regText = fp ? DropHash(a) : b;
      const std::string pText = fp ? b : a;
      OperandValue f = Evaluate(regText, 10, true);
      if (!f.relocatable && !regText.empty()) {
        RegisterCheck(f.value);
        Range(RangeCheckKind::Bank, f.value, 0, ctx_.registerLimit);
      }
      // The p operand fills a 5-bit field above the register byte: MOVFP 0x20,5 gives 0x6000 +
      // 0x500 + 0x20 = 0x6520.
      OperandValue p = Evaluate(pText, 5, true);
      if (!p.relocatable && !pText.empty()) Range(RangeCheckKind::Bank, p.value, 0, 31);
      // One word carries one relocation type. It is 2 when both operands are relocatable and 10
      // when only f is; otherwise type 5 stays in place from the evaluation of p.
      if (f.relocatable) relocationType_ = p.relocatable ? 2 : 10;
      Emit(op + (p.value << 8) + (f.value & 0xFF));
      return;
    }
    case F::Tablrd: {
      // The two flags go to bits 9 and 8 and may not be relocatable. The register is evaluated
      // last, so its type 10 ends up on the word: TABLRD 1,0,0x20 gives 0xAA20.
      OperandValue t = Evaluate(a, 10, false);
      if (!a.empty()) Range(RangeCheckKind::Warn, t.value, 0, 1);
      OperandValue i = Evaluate(b, 10, false);
      if (!b.empty()) Range(RangeCheckKind::Warn, i.value, 0, 1);
      const std::int32_t f = File(c);
      Emit(op + (t.value << 9) + (i.value << 8) + f);
      return;
    }
    case F::Tlrd: {
      OperandValue t = Evaluate(a, 10, false);
      if (!a.empty()) Range(RangeCheckKind::Warn, t.value, 0, 1);
      const std::int32_t f = File(b);
      Emit(op + (t.value << 9) + f);
      return;
    }
    case F::Movlb:
    case F::Movlr: {
      const std::string t = DropHash(a);
      OperandValue k = Evaluate(t, format == F::Movlb ? 13 : 12, true);
      if (!k.relocatable && !t.empty()) Range(RangeCheckKind::Warn, k.value, 0, 15);
      // MOVLR keeps its value in the upper half of the low byte, so MOVLR 3 is 0xBA30, while MOVLB
      // 3 is 0xB803 on the 16-bit cores.
      Emit(op + (format == F::Movlb ? k.value : 16 * k.value));
      return;
    }
    case F::FileDestAcc:
    case F::FileAcc: {
      OperandValue f = Evaluate(a, 10, true);
      // Access gets the register value uncut because its choice depends on bits above the low
      // byte, which are dropped only when the word is built. It also settles the relocation type,
      // which Destination then preserves. ADDWF 0x20,W,1 gives 0x2400 + 0x100 + 0x20 = 0x2520.
      const std::int32_t acc = Access(format == F::FileDestAcc ? c : b, f, a);
      const std::int32_t d = format == F::FileDestAcc ? Destination(b) : 0;
      Emit(op + (d << 9) + (acc << 8) + (f.value & 0xFF));
      return;
    }
    case F::FileBitAcc: {
      relocationType_ = 10;
      // The bit number is evaluated first so that the register, or Access after it, has the last
      // word on the relocation type. BSF 0x20,3,1 gives 0x8000 + 0x600 + 0x100 + 0x20 = 0x8720.
      const std::int32_t bit = BitNumber(b);
      OperandValue f = Evaluate(a, 10, true);
      const std::int32_t acc = Access(c, f, a);
      Emit(op + (bit << 9) + (acc << 8) + (f.value & 0xFF));
      return;
    }
    case F::Branch8:
    case F::Branch11: {
      const bool shortForm = format == F::Branch8;
      OperandValue n = Evaluate(a, shortForm ? 20 : 19, true);
      // A relocatable target keeps its raw value; only an absolute one can be turned into an
      // offset and checked against the branch's reach.
      std::int32_t offset = n.value;
      if (!n.relocatable && !a.empty()) {
        offset = RelativeOffset(n.value);
        if (shortForm) Range(RangeCheckKind::Error, offset, -128, 127);
        else Range(RangeCheckKind::Error, offset, -1024, 1023);
      }
      // The mask stores a negative offset in two's complement, so a BRA to itself becomes 0xD000 +
      // 0x7FF = 0xD7FF.
      Emit(op + (offset & (shortForm ? 0xFF : 0x7FF)));
      return;
    }
    case F::Goto20:
    case F::Call20: {
      const bool call = format == F::Call20;
      OperandValue k = Evaluate(a, call ? 1 : 2, true);
      if (!k.relocatable && !a.empty()) {
        ProgramCheck(k.value);
        Range(RangeCheckKind::Error, k.value, 0, ctx_.maxRom);
        if (k.value & 1) Warning(226);
      }
      const std::int32_t s = call ? Fast(b) : 0;
      // Operands are byte addresses, but the words hold a word address: 8 bits in the first and 12
      // in the second. CALL 0x1234,1 has word address 0x91A and gives 0xED1A and 0xF009.
      const auto w = static_cast<std::uint32_t>(k.value) >> 1;
      Emit(op + (w & 0xFF) + 256 * s, call ? 1 : 2);
      // The first word has used up the relocatable mark, so this one carries type 14 with the mark
      // off.
      Emit(0xF000 + ((w >> 8) & 0xFFF), 14);
      return;
    }
    case F::Movff: {
      OperandValue fs = Evaluate(a, 15, true);
      if (!fs.relocatable && !a.empty()) {
        RegisterCheck(fs.value);
        Range(RangeCheckKind::Bank, fs.value, 0, 4095);
      }
      // The source word goes out before the destination is evaluated, so that each word gets its
      // own relocation type and mark.
      Emit(op + (fs.value & 0xFFF));
      OperandValue fd = Evaluate(b, 16, true);
      if (!fd.relocatable && !b.empty()) {
        RegisterCheck(fd.value);
        Range(RangeCheckKind::Bank, fd.value, 0, 4095);
        // Tested after the range check, so an oversized address is judged by its masked value. A
        // refused destination, 0xFF9 or 0xFFD to 0xFFF, ends the instruction with only its first
        // word emitted; the error quotes the second word, FFF9 for 0xFF9.
        if (fd.value > 0xFFC || fd.value == 0xFF9) {
          Error(122, Hex4(0xF000u + static_cast<std::uint32_t>(fd.value)));
          return;
        }
      }
      Emit(0xF000 + (fd.value & 0xFFF));
      return;
    }
    case F::Tblrw: {
      int m = 0;
      // The whole operand text is compared, not only the part before a comma. Anything unknown is
      // reported and still emits the word for "*", so later addresses do not shift.
      const std::string t = Trim(operands);
      if (t == "*") m = 0;
      else if (t == "*+") m = 1;
      else if (t == "*-") m = 2;
      else if (t == "+*") m = 3;
      else Error(124, t);
      Emit(op + m, 0);
      return;
    }
    case F::Fast:
      relocationType_ = 0;
      Emit(op + Fast(a));
      return;
    case F::Lfsr:
    case F::ScnendLfsr:
    case F::ScnstartLfsr: {
      Message(314);
      Message(315);
      const bool end = format == F::ScnendLfsr;
      OperandValue f = Evaluate(a, end ? 31 : 17, false);
      if (!a.empty()) Range(RangeCheckKind::Error, f.value, 0, 2);
      std::int32_t k = 0;
      if (format == F::Lfsr) {
        OperandValue kv = Evaluate(b, 17, true);
        k = kv.value;
        if (!kv.relocatable && !b.empty()) Range(RangeCheckKind::Error, k, 0, 4095);
      } else if (b.empty()) {
        // The two section forms need a section name and object mode. When either is lacking, an
        // error is reported and the two words are emitted with k as 0, which keeps the
        // instruction's length the same.
        Error(128);
      } else if (!ctx_.objectMode) {
        Error(149, end ? "SCNEND_LFSR" : "SCNSTART_LFSR");
      } else {
        k = Evaluate(b, end ? 31 : 17, true, true).value;
      }
      // The 12-bit value is split 4 and 8: LFSR 1,0x234 gives 0xEE00 + 0x10 + 2 = 0xEE12, then
      // 0xF034. The type numbers differ for SCNEND_LFSR, and each word has its own.
      Emit(op + 16 * f.value + ((k >> 8) & 0xF), end ? 31 : 17);
      Emit(0xF000 + (k & 0xFF), end ? 32 : 18);
      return;
    }
    case F::Movfw:
      Emit(op + File(a), 10);
      return;
    case F::Tstf:
      // Encodes a MOVF of the register onto itself: TSTF 0x0C on the 14-bit core is 0x0800 + 0x80
      // + 0x0C = 0x088C.
      Emit(op + (1 << shift) + File(a), 10);
      return;
    case F::Negf: {
      // Emits COMF f,F and then INCF f,d, ignoring the table's opcode. With destination F, NEGF
      // 0x0C on the 14-bit core gives 0x098C and 0x0A8C. The destination must come before the
      // register, since lastRelocatable_ has to describe the register.
      relocationType_ = 10;
      const std::int32_t d = Destination(b);
      const std::int32_t f = File(a);
      const bool core12 = core == kCore12;
      Emit((core12 ? 0x0260 : 0x0980) + f, 10);
      std::int32_t f2 = f;
      // The first Emit cleared the relocatable mark, so a relocatable register is evaluated again
      // to mark the second word too.
      if (lastRelocatable_) f2 = Evaluate(a, 10, true).value & 0xFF;
      Emit((core12 ? 0x0280 : 0x0A00) + (d << shift) + f2, 10);
      return;
    }
    case F::Retlw0:
      // RETURN on the 12-bit core becomes RETLW 0, and the warning says so.
      Warning(227);
      Emit(0x0800, 0);
      return;
    case F::Setlat: {
      OperandValue k = Evaluate(a, 0, false);
      if (!a.empty()) Range(RangeCheckKind::Warn, k.value, 0, 3);
      Emit(0x000C + k.value, 0);
      return;
    }
    case F::LongJump:
      LongJump(op, a);
      return;
  }
}

}  // namespace

namespace {

// LCALL and LGOTO of the 12- and 14-bit cores: page bits, then the jump.
void Encoder::LongJump(std::uint16_t op, const std::string& operand) {
  const bool core12 = ctx_.coreKind == kCore12;
  // LCALL and LGOTO share this routine, and the opcode decides which one it is.
  const bool call = core12 ? op == 0x0900 : op == 0x2000;
  if (!ctx_.objectMode) {
    // In an absolute run both page bits are written whatever the ROM size, so the length is always
    // three words. On the 14-bit core LGOTO 0x0A05 has bit 11 set and bit 12 clear, giving 0x158A,
    // 0x120A and 0x2A05.
    OperandValue k = Evaluate(operand, call ? 1 : 2, false);
    if (!operand.empty()) {
      ProgramCheck(k.value);
      Range(RangeCheckKind::Error, k.value, 0, ctx_.maxRom);
    }
    Message(307);
    if (core12) {
      Emit(BitOf(k.value, 9) ? 0x05A3 : 0x04A3);
      Emit(BitOf(k.value, 10) ? 0x05C3 : 0x04C3);
      if (call && BitOf(k.value, 8)) {
        Error(120, "must be in low half of page");
        k.value &= 0xFF;
      }
      Emit(op + (k.value & 0x1FF));
    } else {
      Emit(BitOf(k.value, 11) ? 0x158A : 0x118A);
      Emit(BitOf(k.value, 12) ? 0x160A : 0x120A);
      Emit(op + (k.value & 0x7FF));
    }
    return;
  }
  // Pages are 512 words on the 12-bit core and 2048 on the 14-bit core: a maxRom of 0x1FFF gives
  // 8192 / 2048 = 4 pages there. With a single page there is nothing to select, so only the jump
  // is emitted.
  const int pageCount = (ctx_.maxRom + 1) / (core12 ? 512 : 2048);
  if (pageCount <= 1) {
    Message(312);
  } else {
    OperandValue k = Evaluate(operand, 24, true);
    if (k.relocatable) {
      // Zero words hold the place of the page bits for a relocatable target. Their number has to
      // match what PageSelect emits: one for two pages, two for more.
      Emit(0, 24);
      if (pageCount > 2) Emit(0, 24);
    } else {
      PageSelect(k.value, pageCount, false);
    }
  }
  // The operand is evaluated afresh for the jump word. The words already out have moved Pc
  // forward, so the page comparison uses the jump's own address.
  Run(op, core12 ? (call ? F::Call8 : F::Goto9) : F::Jump11, operand);
}

void Encoder::PageSelect(std::int32_t address, int pageCount, bool withW) {
  // The address is a copy, so masking it here does not affect the caller. A core with no case
  // below emits nothing, but this check still reports.
  Range(RangeCheckKind::Error, address, 0, ctx_.maxRom);
  switch (ctx_.coreKind) {
    case kCore12:
      // Set or clear bit 5, then bit 6, of register 3, from address bits 9 and 10. The second word
      // is needed only with more than two pages.
      Emit(BitOf(address, 9) ? 0x05A3 : 0x04A3);
      if (pageCount > 2) Emit(BitOf(address, 10) ? 0x05C3 : 0x04C3);
      break;
    case kCore14:
      if (withW) {
        // Loads the address's high byte through W, which is overwritten: 0x0A05 gives 0x300A and
        // then 0x008A, a MOVWF to register 0x0A. The other branch leaves W alone and sets single
        // bits of that register.
        Emit(0x3000 + ((address >> 8) & 0xFF));
        Emit(0x008A);
      } else {
        Emit(BitOf(address, 11) ? 0x158A : 0x118A);
        if (pageCount > 2) Emit(BitOf(address, 12) ? 0x160A : 0x120A);
      }
      break;
    case kCore16a:
    case kCore16b:
      Emit(0xB000 + ((address >> 8) & 0xFF));
      Emit(0x0103);
      break;
    default: break;
  }
}

void Encoder::BankSelect(std::int32_t address, int bankCount, bool indirect) {
  RegisterCheck(address);
  const std::uint32_t movlb = 0xB800 + ((address & 0xF00) >> 8);
  // On this core the low byte decides the instruction: from 0x20 upwards it is MOVLR, below that
  // MOVLB. Address 0x345 gives 0xBA30, and 0x315 gives 0xB803.
  const std::uint32_t bank16b = (address & 0xF0) > 0x10 ? 0xBA00 + ((address & 0xF00) >> 4) : movlb;
  switch (ctx_.coreKind) {
    case kCore12:
      if (indirect) break;
      Emit(BitOf(address, 5) ? 0x05A4 : 0x04A4);
      Emit(BitOf(address, 6) ? 0x05C4 : 0x04C4);
      break;
    case kCore14:
      if (indirect) {
        // Indirect access depends on address bit 8 alone and sets or clears bit 7 of register 3.
        Emit(BitOf(address, 8) ? 0x1783 : 0x1383);
        break;
      }
      // Address bits 7 and 8 go to bits 5 and 6 of register 3. For 0x1A0 with more than two banks
      // both are set: 0x1683, then 0x1703.
      Emit(BitOf(address, 7) ? 0x1683 : 0x1283);
      if (bankCount > 2) Emit(BitOf(address, 8) ? 0x1703 : 0x1303);
      break;
    case kCore16a: Emit(movlb); break;
    case kCore16b: Emit(bank16b); break;
    case kCoreEnhanced:
      if (!indirect) Emit(0x0100 + ((address & 0xF00) >> 8));
      break;
    default: break;
  }
}

}  // namespace

EncodeResult EncodeInstruction(const EncodeContext& ctx, std::string_view mnemonic,
                               const std::string& operandText) {
  Encoder enc(ctx);
  if (ctx.coreKind == kCoreNone) {
    // With no processor chosen the line gets error 131. found is still set, so the caller does not
    // take the word for an unknown mnemonic.
    enc.Error(131);
    EncodeResult r = enc.Take();
    r.found = true;
    return r;
  }
  // Operand text is limited to 200 characters. The cut copy is a named local because operands
  // refers to it; text of normal length is used without copying.
  const std::string cut = operandText.size() > 200 ? operandText.substr(0, 200) : std::string();
  const std::string& operands = operandText.size() > 200 ? cut : operandText;
  if (const InstructionEntry* e = FindInstruction(ctx.coreKind, mnemonic)) {
    enc.Run(e->opcode, e->format, operands);
  } else if (const SpecialMnemonicEntry* s = FindSpecialMnemonic(ctx.coreKind, mnemonic)) {
    // The prefix goes out first, so the jump after it is encoded at its own address. BZ 0x0005 on
    // the 14-bit core yields 0x1903 and 0x2805.
    if (s->prefix != -1) enc.Emit(static_cast<std::uint32_t>(s->prefix) & 0xFFFF, 0);
    enc.Run(static_cast<std::uint16_t>(s->opcode), s->format, operands);
  } else {
    return {};
  }
  EncodeResult r = enc.Take();
  r.found = true;
  return r;
}

EncodeResult EncodeInstruction(int coreKind, std::string_view mnemonic,
                               const std::vector<long>& operandValues, EncodeContext ctx) {
  // The context was passed by value, so the core can be replaced without touching the caller's
  // copy. The values are joined as decimal text, {12, 1} becoming "12,1", and then go through the
  // same parsing and checks as source operands.
  ctx.coreKind = coreKind;
  std::string text;
  for (std::size_t i = 0; i < operandValues.size(); ++i) {
    if (i) text += ",";
    text += std::to_string(operandValues[i]);
  }
  return EncodeInstruction(ctx, mnemonic, text);
}

EncodeResult EmitPageSelect(const EncodeContext& ctx, std::int32_t address, int pageCount,
                            bool withW) {
  Encoder enc(ctx);
  // Calls PageSelect directly, with no mnemonic lookup; the result is marked found because a
  // select sequence cannot be an unknown word.
  enc.PageSelect(address, pageCount, withW);
  EncodeResult r = enc.Take();
  r.found = true;
  return r;
}

EncodeResult EmitBankSelect(const EncodeContext& ctx, std::int32_t address, int bankCount) {
  Encoder enc(ctx);
  enc.BankSelect(address, bankCount, false);
  EncodeResult r = enc.Take();
  r.found = true;
  return r;
}

EncodeResult EmitIndirectBankSelect(const EncodeContext& ctx, std::int32_t address) {
  Encoder enc(ctx);
  // The bank count of 0 is never read, since the indirect cases do not depend on it. The 12-bit
  // and enhanced cores emit no word here, so the result can be empty and still count as found.
  enc.BankSelect(address, 0, true);
  EncodeResult r = enc.Take();
  r.found = true;
  return r;
}

}  // namespace assembler
