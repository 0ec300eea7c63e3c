#pragma once
// Instruction tables of the five JEX instruction sets and their encoders.
//
// The encoders are plain functions: everything they read of the assembly's
// state comes in through EncodeContext, and everything they produce (code
// words and reports) goes out through EncodeResult, in the order it arose.
// They never print or count a report; the caller does. Operand texts are
// evaluated through a callback so that the evaluator's own reports fall in
// the right place between the encoder's.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace assembler {

class MemoryMaps;

// One report raised by the back end. `code` is the full message number
// (126 for Error[126], 202 for Warning[202], 302 for Message[302]).
enum class ReportClass { Error, Warning, Message };
struct AsmReport {
  ReportClass cls = ReportClass::Error;
  int code = 0;
  std::string argument;    // empty: none
  std::size_t wordsBefore = 0;  // code words emitted before the report arose
  bool operator==(const AsmReport& o) const {
    return cls == o.cls && code == o.code && argument == o.argument;
  }
};

// Core kinds as processor selection sets them.
enum CoreKindValue : int {
  kCoreNone = 0, kCore12 = 1, kCore14 = 2, kCore16a = 3, kCore16b = 4,
  kCoreEeprom8 = 5, kCoreEeprom16 = 6, kCoreEnhanced = 7,
};

enum class EncoderFormat : std::uint8_t {
  None, Lit8, File, Tris, FileDest, FileBit, Goto9, Call8, Jump11, Jump13,
  Lcall8, Movfp, Movpf, Tablrd, Tlrd, Movlb, Movlr, FileDestAcc, FileAcc,
  FileBitAcc, Branch8, Branch11, Goto20, Call20, Movff, Tblrw, Fast, Lfsr,
  ScnendLfsr, ScnstartLfsr,
  // formats of the special mnemonics
  Movfw, Tstf, Negf, Retlw0, Setlat, LongJump,
};

// Operand kind of an instruction slot, as the lexer and dispatcher read it.
enum class OperandKind : std::uint8_t { Required = 0, NoOperands = 1, Optional = 2 };

struct InstructionEntry {
  std::string_view mnemonic;  // upper case
  std::uint16_t opcode;
  EncoderFormat format;
  OperandKind operandKind;
};

struct SpecialMnemonicEntry {
  std::string_view name;  // upper case
  std::int32_t prefix;    // -1: no prefix word
  std::int32_t opcode;    // -1: the encoder emits fixed words
  EncoderFormat format;
  bool hasOperands;
};

struct InstructionSet {
  std::span<const InstructionEntry> instructions;   // sorted by mnemonic
  std::span<const SpecialMnemonicEntry> specials;   // sorted by name; empty when none
  int addressUnit = 1;  // 1 words, 2 bytes (enhanced), 0 EEPROM bytes
};

// The set of a core kind; kinds 5 and 6 and unknown kinds have no instructions.
InstructionSet InstructionSetFor(int coreKind);
// AddressUnit of a core kind (1 word-addressed, 2 byte-addressed program, 0 EEPROM).
int AddressUnitFor(int coreKind);
// The start of the access bank's register half on the enhanced core.
inline int AccessSfrStartFor(int accessBoundary) { return accessBoundary + 0xF01; }

// Case-insensitive lookups of the whole word; nullptr when absent.
const InstructionEntry* FindInstruction(int coreKind, std::string_view mnemonic);
const SpecialMnemonicEntry* FindSpecialMnemonic(int coreKind, std::string_view name);
// 1-based index in the current set's table, 0 when absent.
int FindInstructionIndex(int coreKind, std::string_view mnemonic);
int FindSpecialMnemonicIndex(int coreKind, std::string_view name);

// The result of evaluating one operand text.
struct OperandValue {
  std::int32_t value = 0;
  bool relocatable = false;  // only the linker can resolve it (object mode)
};

// Evaluates an operand text. relocationType is the type in force for the
// evaluation; allowRelocation says whether relocatable terms are allowed;
// sectionName asks for the value of a section name (SCNSTART_LFSR/SCNEND_LFSR).
// The evaluator reports its own problems.
using OperandEvaluator = std::function<OperandValue(
    const std::string& text, int relocationType, bool allowRelocation, bool sectionName)>;

// One finished code word, before the caller truncates it to the core's width.
struct EncodedWord {
  std::uint32_t value = 0;
  int relocationType = 0;   // type in force when the word was finished (listing marks)
  bool relocatable = false; // the word carries a field for the linker
};

struct EncodeContext {
  int coreKind = kCoreNone;
  std::uint32_t locationCounter = 0;  // bytes, at the start of the line
  bool objectMode = false;
  int registerLimit = 0xFF;
  std::int32_t maxRom = 0xFFFF;
  int accessBoundary = 0x7F;
  int bankCount = 1;
  int radix = 1;                        // 0 decimal, 1 hexadecimal, 2 octal
  const MemoryMaps* maps = nullptr;     // RAM and ROM checks; none when null
  OperandEvaluator evaluate;            // null: operands are read as plain numbers
  // Optional sinks, called at once and in order as words and reports arise
  // (the same items are also collected in the result, unless `collect` is
  // off: a caller that takes everything through the sinks saves the copies).
  std::function<void(const AsmReport&)> onReport;
  std::function<void(const EncodedWord&)> onWord;
  bool collect = true;
};

struct EncodeResult {
  bool found = false;  // the mnemonic belongs to the core's set
  std::vector<EncodedWord> words;
  std::vector<AsmReport> reports;
  std::vector<std::uint32_t> Values() const;
};

// Encodes one instruction or special mnemonic with its operand text.
// No processor (core kind 0): Error[131] and no words.
EncodeResult EncodeInstruction(const EncodeContext& ctx, std::string_view mnemonic,
                               const std::string& operandText);
// Convenience form for operands already evaluated: each value is one operand
// in order; a missing trailing operand is an empty one.
EncodeResult EncodeInstruction(int coreKind, std::string_view mnemonic,
                               const std::vector<long>& operandValues,
                               EncodeContext ctx = {});

// Fixed page- and bank-select sequences (PAGESEL, PAGESELW, BANKSEL, BANKISEL
// and the long jumps).
EncodeResult EmitPageSelect(const EncodeContext& ctx, std::int32_t address, int pageCount,
                            bool withW);
EncodeResult EmitBankSelect(const EncodeContext& ctx, std::int32_t address, int bankCount);
EncodeResult EmitIndirectBankSelect(const EncodeContext& ctx, std::int32_t address);

// Range checks shared with the directives. Each answers low <= value <= high;
// when not, masks value with RangeMask(high) and appends its report:
// Error[126] with "<value> not between <low> and <high>" in the radix,
// Message[302], or Warning[202].
enum class RangeCheckKind { Error, Bank, Warn };
std::int32_t RangeMask(std::int32_t high);
bool CheckRange(RangeCheckKind kind, std::int32_t& value, std::int32_t low, std::int32_t high,
                int radix, std::vector<AsmReport>& reports);
// A number in the radix: decimal, four hexadecimal digits, or octal.
std::string NumberInRadix(std::int32_t value, int radix);

}  // namespace assembler
