#pragma once
// The instruction words of the three cores as decode tables: each entry is a
// mask and the bits the word must show under it, the operation it names and
// the STATUS flags that operation sets on that core. The operations are
// shared between the cores; the tables say how each core spells them.
#include <cstdint>
#include <initializer_list>

namespace sim {

enum class Op : uint8_t {
  // file register operations with a destination (result to W or the file)
  kAddwf, kAddwfc, kSubwf, kSubwfb, kSubfwb, kAndwf, kIorwf, kXorwf, kMovf, kComf,
  kIncf, kDecf, kRlf, kRrf, kRlncf, kRrncf, kSwapf,
  kIncfsz, kDecfsz, kInfsnz, kDcfsnz,
  // file register operations without a destination
  kMovwf, kClrf, kSetf, kNegf, kMulwf, kCpfseq, kCpfsgt, kCpfslt, kTstfsz,
  // bit operations
  kBcf, kBsf, kBtg, kBtfsc, kBtfss,
  // literal operations
  kMovlw, kAddlw, kSublw, kAndlw, kIorlw, kXorlw, kRetlw, kMullw, kMovlb,
  // control and the rest
  kClrw, kGoto, kCall, kReturn, kRetfie, kBra, kRcall,
  kBc, kBnc, kBz, kBnz, kBn, kBnn, kBov, kBnov,
  kNop, kSleep, kClrwdt, kOption, kTris, kReset, kPush, kPop, kDaw,
  kTblrd, kTblwt, kMovff, kLfsr, kHalt,
};

// STATUS flag bits, the same places on every core (OV and N only on the
// 16-bit core, where the 12- and 14-bit cores keep PD and TO instead).
enum StatusBit : uint8_t { kC = 0, kDC = 1, kZ = 2, kOV = 3, kN = 4, kPD = 3, kTO = 4 };

constexpr uint8_t Bits(std::initializer_list<int> bits) {
  uint8_t m = 0;
  for (int b : bits) m = static_cast<uint8_t>(m | (1u << b));
  return m;
}

struct Instruction {
  uint16_t mask;
  uint16_t match;
  Op op;
  uint8_t flags;  // STATUS bits the operation sets
  const char* name;
};

// The table entry for the word on the core (12, 14 or 16); nullptr when the
// word is no instruction of that core.
const Instruction* Decode(int core, uint16_t word);

// On the 16-bit core: whether the word is the first of a two-word instruction.
bool IsTwoWordFirst(uint16_t word);

}  // namespace sim
