/*
 * Turns an instruction word into its table entry: operation, flag mask and name. The 16-bit core
 * has its table written out; the tables of the smaller cores are put together by SmallCoreTable
 * from fixed rows and from operations whose codes follow from their place in a list. DecodeIndex
 * then resolves every possible word once with a first-match search, so Decode is a plain lookup.
 * IsTwoWordFirst repeats four of the 16-bit patterns for code that must pass over a whole
 * instruction.
 */
#include "tests/sim/instruction_set.h"

#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace sim {
namespace {

constexpr uint8_t kNone = 0;
constexpr uint8_t kZf = Bits({kZ});
constexpr uint8_t kCf = Bits({kC});
constexpr uint8_t kCDCZ = Bits({kC, kDC, kZ});
constexpr uint8_t kZN = Bits({kZ, kN});
constexpr uint8_t kCZN = Bits({kC, kZ, kN});
constexpr uint8_t kAll = Bits({kC, kDC, kZ, kOV, kN});

// First match wins, so exact words stand before the ranges that hold them.
constexpr Instruction kControl12[] = {
    {0xFFF, 0x000, Op::kNop, kNone, "NOP"},
    {0xFFF, 0x001, Op::kHalt, kNone, "HALT"},
    {0xFFF, 0x002, Op::kOption, kNone, "OPTION"},
    {0xFFF, 0x003, Op::kSleep, kNone, "SLEEP"},
    {0xFFF, 0x004, Op::kClrwdt, kNone, "CLRWDT"},
    {0xFFC, 0x004, Op::kTris, kNone, "TRIS"},  // 0x005-0x007
    {0xFFF, 0x040, Op::kClrw, kZf, "CLRW"},
};

// The low bits left out of each mask are the operand: nine for GOTO, whose mask 0xE00 therefore
// covers 0xA00 to 0xBFF, and eight in the other rows.
constexpr Instruction kLiteral12[] = {
    {0xF00, 0x800, Op::kRetlw, kNone, "RETLW"},
    {0xF00, 0x900, Op::kCall, kNone, "CALL"},
    {0xE00, 0xA00, Op::kGoto, kNone, "GOTO"},
    {0xF00, 0xC00, Op::kMovlw, kNone, "MOVLW"},
    {0xF00, 0xD00, Op::kIorlw, kZf, "IORLW"},
    {0xF00, 0xE00, Op::kAndlw, kZf, "ANDLW"},
    {0xF00, 0xF00, Op::kXorlw, kZf, "XORLW"},
};

// NOP ignores bits 5 and 6, so 0x0000, 0x0020, 0x0040 and 0x0060 all match. The TRIS mask would
// also take 0x0064, which is why CLRWDT comes before it.
constexpr Instruction kControl14[] = {
    {0x3FFF, 0x0008, Op::kReturn, kNone, "RETURN"},
    {0x3FFF, 0x0009, Op::kRetfie, kNone, "RETFIE"},
    {0x3FFF, 0x0061, Op::kHalt, kNone, "HALT"},
    {0x3FFF, 0x0062, Op::kOption, kNone, "OPTION"},
    {0x3FFF, 0x0063, Op::kSleep, kNone, "SLEEP"},
    {0x3FFF, 0x0064, Op::kClrwdt, kNone, "CLRWDT"},
    {0x3FFC, 0x0064, Op::kTris, kNone, "TRIS"},  // 0x0065-0x0067
    {0x3F9F, 0x0000, Op::kNop, kNone, "NOP"},
    {0x3F80, 0x0100, Op::kClrw, kZf, "CLRW"},
};

// Zeros in a mask above the eight literal bits are ignored opcode bits: MOVLW matches 0x3000 to
// 0x33FF and ADDLW 0x3E00 to 0x3FFF. In CALL and GOTO they belong to the 11-bit address.
constexpr Instruction kLiteral14[] = {
    {0x3800, 0x2000, Op::kCall, kNone, "CALL"},
    {0x3800, 0x2800, Op::kGoto, kNone, "GOTO"},
    {0x3C00, 0x3000, Op::kMovlw, kNone, "MOVLW"},
    {0x3C00, 0x3400, Op::kRetlw, kNone, "RETLW"},
    {0x3F00, 0x3800, Op::kIorlw, kZf, "IORLW"},
    {0x3F00, 0x3900, Op::kAndlw, kZf, "ANDLW"},
    {0x3F00, 0x3A00, Op::kXorlw, kZf, "XORLW"},
    {0x3E00, 0x3C00, Op::kSublw, kCDCZ, "SUBLW"},
    {0x3E00, 0x3E00, Op::kAddlw, kCDCZ, "ADDLW"},
};

// An operation without its mask and match, which SmallCoreTable derives from its position;
// reordering a list of these changes the decoding.
struct Member {
  Op op;
  uint8_t flags;
  const char* name;
};

// The file register operations the 12- and 14-bit cores share, by their
// operation number (2 to 15); the 14-bit word is the 12-bit word with two
// more bits of register address.
constexpr Member kByteOperations[] = {
    {Op::kSubwf, kCDCZ, "SUBWF"}, {Op::kDecf, kZf, "DECF"},     {Op::kIorwf, kZf, "IORWF"},
    {Op::kAndwf, kZf, "ANDWF"},   {Op::kXorwf, kZf, "XORWF"},   {Op::kAddwf, kCDCZ, "ADDWF"},
    {Op::kMovf, kZf, "MOVF"},     {Op::kComf, kZf, "COMF"},     {Op::kIncf, kZf, "INCF"},
    {Op::kDecfsz, kNone, "DECFSZ"}, {Op::kRrf, kCf, "RRF"},     {Op::kRlf, kCf, "RLF"},
    {Op::kSwapf, kNone, "SWAPF"}, {Op::kIncfsz, kNone, "INCFSZ"},
};
constexpr Member kBitOperations[] = {
    {Op::kBcf, kNone, "BCF"}, {Op::kBsf, kNone, "BSF"}, {Op::kBtfsc, kNone, "BTFSC"}, {Op::kBtfss, kNone, "BTFSS"}};

std::vector<Instruction> SmallCoreTable(int core) {
  const int shift = core == 12 ? 0 : 2;
  const uint16_t word = core == 12 ? 0xFFF : 0x3FFF;
  // A mask of the word bits above the lowest `bits` ones, moved up by the core's two extra address
  // bits: above(5) is 0xFE0 for the 12-bit core and 0x3F80 for the 14-bit one.
  const auto above = [&](int bits) { return static_cast<uint16_t>(word & ~((1 << (bits + shift)) - 1)); };
  std::vector<Instruction> table;
  const std::span<const Instruction> control = core == 12 ? std::span<const Instruction>(kControl12) : kControl14;
  table.insert(table.end(), control.begin(), control.end());
  table.push_back({above(5), static_cast<uint16_t>(1 << (5 + shift)), Op::kMovwf, kNone, "MOVWF"});
  table.push_back({above(5), static_cast<uint16_t>(3 << (5 + shift)), Op::kClrf, kZf, "CLRF"});
  for (size_t i = 0; i < std::size(kByteOperations); ++i) {
    const Member& m = kByteOperations[i];
    // ADDWF stands at i = 5, so its operation number is 7: 7 << 6 = 0x1C0, or 7 << 8 = 0x0700 with
    // the wider address. The destination bit stays outside the mask.
    table.push_back({above(6), static_cast<uint16_t>((i + 2) << (6 + shift)), m.op, m.flags, m.name});
  }
  for (size_t i = 0; i < std::size(kBitOperations); ++i) {
    const Member& m = kBitOperations[i];
    // Numbers 4 to 7, with the bit number left free: BTFSC at i = 2 is 6 << 8 = 0x600, or 6 << 10
    // = 0x1800.
    table.push_back({above(8), static_cast<uint16_t>((i + 4) << (8 + shift)), m.op, m.flags, m.name});
  }
  const std::span<const Instruction> literal = core == 12 ? std::span<const Instruction>(kLiteral12) : kLiteral14;
  table.insert(table.end(), literal.begin(), literal.end());
  return table;
}

// In the file register rows the mask 0xFC00 leaves the destination bit, the access bit and the
// address free, and 0xFE00 the last two. Words that match no row, such as 0x0002, have no entry.
constexpr Instruction kCore16[] = {
    {0xFFFF, 0x0000, Op::kNop, kNone, "NOP"},
    {0xFFFF, 0x0001, Op::kHalt, kNone, "HALT"},
    {0xFFFF, 0x0003, Op::kSleep, kNone, "SLEEP"},
    {0xFFFF, 0x0004, Op::kClrwdt, kNone, "CLRWDT"},
    {0xFFFF, 0x0005, Op::kPush, kNone, "PUSH"},
    {0xFFFF, 0x0006, Op::kPop, kNone, "POP"},
    {0xFFFF, 0x0007, Op::kDaw, kCf, "DAW"},
    {0xFFFF, 0x00FF, Op::kReset, kNone, "RESET"},
    {0xFFFC, 0x0008, Op::kTblrd, kNone, "TBLRD"},
    {0xFFFC, 0x000C, Op::kTblwt, kNone, "TBLWT"},
    {0xFFFE, 0x0010, Op::kRetfie, kNone, "RETFIE"},
    {0xFFFE, 0x0012, Op::kReturn, kNone, "RETURN"},
    {0xFFF0, 0x0100, Op::kMovlb, kNone, "MOVLB"},
    {0xFE00, 0x0200, Op::kMulwf, kNone, "MULWF"},
    {0xFC00, 0x0400, Op::kDecf, kAll, "DECF"},
    {0xFF00, 0x0800, Op::kSublw, kAll, "SUBLW"},
    {0xFF00, 0x0900, Op::kIorlw, kZN, "IORLW"},
    {0xFF00, 0x0A00, Op::kXorlw, kZN, "XORLW"},
    {0xFF00, 0x0B00, Op::kAndlw, kZN, "ANDLW"},
    {0xFF00, 0x0C00, Op::kRetlw, kNone, "RETLW"},
    {0xFF00, 0x0D00, Op::kMullw, kNone, "MULLW"},
    {0xFF00, 0x0E00, Op::kMovlw, kNone, "MOVLW"},
    {0xFF00, 0x0F00, Op::kAddlw, kAll, "ADDLW"},
    {0xFC00, 0x1000, Op::kIorwf, kZN, "IORWF"},
    {0xFC00, 0x1400, Op::kAndwf, kZN, "ANDWF"},
    {0xFC00, 0x1800, Op::kXorwf, kZN, "XORWF"},
    {0xFC00, 0x1C00, Op::kComf, kZN, "COMF"},
    {0xFC00, 0x2000, Op::kAddwfc, kAll, "ADDWFC"},
    {0xFC00, 0x2400, Op::kAddwf, kAll, "ADDWF"},
    {0xFC00, 0x2800, Op::kIncf, kAll, "INCF"},
    {0xFC00, 0x2C00, Op::kDecfsz, kNone, "DECFSZ"},
    {0xFC00, 0x3000, Op::kRrf, kCZN, "RRCF"},
    {0xFC00, 0x3400, Op::kRlf, kCZN, "RLCF"},
    {0xFC00, 0x3800, Op::kSwapf, kNone, "SWAPF"},
    {0xFC00, 0x3C00, Op::kIncfsz, kNone, "INCFSZ"},
    {0xFC00, 0x4000, Op::kRrncf, kZN, "RRNCF"},
    {0xFC00, 0x4400, Op::kRlncf, kZN, "RLNCF"},
    {0xFC00, 0x4800, Op::kInfsnz, kNone, "INFSNZ"},
    {0xFC00, 0x4C00, Op::kDcfsnz, kNone, "DCFSNZ"},
    {0xFC00, 0x5000, Op::kMovf, kZN, "MOVF"},
    {0xFC00, 0x5400, Op::kSubfwb, kAll, "SUBFWB"},
    {0xFC00, 0x5800, Op::kSubwfb, kAll, "SUBWFB"},
    {0xFC00, 0x5C00, Op::kSubwf, kAll, "SUBWF"},
    {0xFE00, 0x6000, Op::kCpfslt, kNone, "CPFSLT"},
    {0xFE00, 0x6200, Op::kCpfseq, kNone, "CPFSEQ"},
    {0xFE00, 0x6400, Op::kCpfsgt, kNone, "CPFSGT"},
    {0xFE00, 0x6600, Op::kTstfsz, kNone, "TSTFSZ"},
    {0xFE00, 0x6800, Op::kSetf, kNone, "SETF"},
    {0xFE00, 0x6A00, Op::kClrf, kZf, "CLRF"},
    {0xFE00, 0x6C00, Op::kNegf, kAll, "NEGF"},
    {0xFE00, 0x6E00, Op::kMovwf, kNone, "MOVWF"},
    {0xF000, 0x7000, Op::kBtg, kNone, "BTG"},
    {0xF000, 0x8000, Op::kBsf, kNone, "BSF"},
    {0xF000, 0x9000, Op::kBcf, kNone, "BCF"},
    {0xF000, 0xA000, Op::kBtfss, kNone, "BTFSS"},
    {0xF000, 0xB000, Op::kBtfsc, kNone, "BTFSC"},
    {0xF000, 0xC000, Op::kMovff, kNone, "MOVFF"},
    {0xF800, 0xD000, Op::kBra, kNone, "BRA"},
    {0xF800, 0xD800, Op::kRcall, kNone, "RCALL"},
    {0xFF00, 0xE000, Op::kBz, kNone, "BZ"},
    {0xFF00, 0xE100, Op::kBnz, kNone, "BNZ"},
    {0xFF00, 0xE200, Op::kBc, kNone, "BC"},
    {0xFF00, 0xE300, Op::kBnc, kNone, "BNC"},
    {0xFF00, 0xE400, Op::kBov, kNone, "BOV"},
    {0xFF00, 0xE500, Op::kBnov, kNone, "BNOV"},
    {0xFF00, 0xE600, Op::kBn, kNone, "BN"},
    {0xFF00, 0xE700, Op::kBnn, kNone, "BNN"},
    {0xFE00, 0xEC00, Op::kCall, kNone, "CALL"},
    {0xFFC0, 0xEE00, Op::kLfsr, kNone, "LFSR"},
    {0xFF00, 0xEF00, Op::kGoto, kNone, "GOTO"},
    {0xF000, 0xF000, Op::kNop, kNone, "NOP"},  // the second word of a two-word instruction
};

// Every word of a core decoded once: the index of its entry + 1, 0 for none.
struct DecodeIndex {
  std::vector<Instruction> table;
  // A byte is enough while a table has at most 255 rows; a longer one would wrap the index and
  // reach the wrong row or none.
  std::vector<uint8_t> entry;

  DecodeIndex(std::vector<Instruction> t, uint32_t words) : table(std::move(t)), entry(words, 0) {
    // The counter is 32 bits wide because the limit 1 << 16 does not fit uint16_t, and a loop with
    // that type would never end.
    for (uint32_t w = 0; w < words; ++w) {
      for (size_t i = 0; i < table.size(); ++i) {
        if ((w & table[i].mask) == table[i].match) {
          entry[w] = static_cast<uint8_t>(i + 1);
          break;
        }
      }
    }
  }
  const Instruction* Find(uint16_t word) const {
    // Words beyond the core's width also count as undefined: 0x1000 gives nullptr on the 12-bit
    // core.
    if (word >= entry.size() || entry[word] == 0) return nullptr;
    return &table[entry[word] - 1u];
  }
};

}  // namespace

const Instruction* Decode(int core, uint16_t word) {
  // All three indexes are built on the first call, whichever core is asked for. Being static they
  // live until the program ends, so the returned pointers stay valid.
  static const DecodeIndex core12(SmallCoreTable(12), 1u << 12);
  static const DecodeIndex core14(SmallCoreTable(14), 1u << 14);
  static const DecodeIndex core16({std::begin(kCore16), std::end(kCore16)}, 1u << 16);
  switch (core) {
    case 12: return core12.Find(word);
    case 14: return core14.Find(word);
    default: return core16.Find(word);
  }
}

bool IsTwoWordFirst(uint16_t word) {
  // These are MOVFF, CALL, LFSR and GOTO, the rows of kCore16 whose execution takes a second word.
  // A new two-word instruction has to be added here as well, or Chip::Skip would stop on its
  // second word.
  return (word & 0xF000) == 0xC000 || (word & 0xFE00) == 0xEC00 || (word & 0xFFC0) == 0xEE00 ||
         (word & 0xFF00) == 0xEF00;
}

}  // namespace sim
