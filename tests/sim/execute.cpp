// What every instruction does: one function per operand shape, the
// arithmetic shared by all three cores, the flags masked by the core's
// decode table.
#include <algorithm>

#include "tests/sim/chip.h"
#include "tests/sim/peripherals.h"

namespace sim {
namespace {

// Data addresses on the 16-bit core. For a register wider than a byte the constant names the low
// byte and the higher ones follow, so kTblptrL + 2 is the top byte of the table pointer.
constexpr int kFsr0L = 0xFE9, kFsr1L = 0xFE1, kFsr2L = 0xFD9, kProdL = 0xFF3, kTablat = 0xFF5,
              kTblptrL = 0xFF6, kIntcon16 = 0xFF2, kBsr = 0xFE0, kWreg = 0xFE8, kStatus16 = 0xFD8;

struct AluResult {
  uint8_t value;
  uint8_t flags;  // C, DC, Z, OV, N at their STATUS places
};

uint8_t ZeroAndNegative(uint8_t v) {
  return static_cast<uint8_t>((v == 0 ? 1 << kZ : 0) | (v & 0x80 ? 1 << kN : 0));
}

// x + y + carry with every flag the hardware derives from an addition.
// Subtractions add the complement, so C and DC mean "no borrow".
AluResult Add(uint8_t x, uint8_t y, int carry) {
  // The sum is kept as an int so that the carry out of bit 7 stays visible. For 5 - 3 the call is
  // Add(5, 0xFC, 1): the sum is 0x102, the result 2 and C is set, no borrow. For 3 - 5 it is 3 +
  // 0xFA + 1 = 0xFE, and C stays clear.
  const int sum = x + y + carry;
  const uint8_t r = static_cast<uint8_t>(sum);
  uint8_t flags = ZeroAndNegative(r);
  if (sum > 0xFF) flags |= 1 << kC;
  if ((x & 0xF) + (y & 0xF) + carry > 0xF) flags |= 1 << kDC;
  // Overflow means both operands have the same sign and the result has the other one. 0x7F + 1
  // gives 0x80, so 0x7F ^ 0x80 and 1 ^ 0x80 both have bit 7 set; with operands of unlike sign one
  // of the two terms is clear there.
  if ((x ^ r) & (y ^ r) & 0x80) flags |= 1 << kOV;
  return {r, flags};
}

AluResult Plain(uint8_t r) { return {r, ZeroAndNegative(r)}; }

AluResult Rotate(uint8_t r, bool carry_out) {
  return {r, static_cast<uint8_t>(ZeroAndNegative(r) | (carry_out ? 1 << kC : 0))};
}

// `f` is the file register or the literal, `w` the W register.
AluResult Compute(Op op, uint8_t f, uint8_t w, int c) {
  switch (op) {
    case Op::kAddwf: case Op::kAddlw: return Add(f, w, 0);
    case Op::kAddwfc: return Add(f, w, c);
    case Op::kSubwf: case Op::kSublw: return Add(f, static_cast<uint8_t>(~w), 1);
    case Op::kSubwfb: return Add(f, static_cast<uint8_t>(~w), c);
    case Op::kSubfwb: return Add(w, static_cast<uint8_t>(~f), c);
    case Op::kIncf: case Op::kIncfsz: case Op::kInfsnz: return Add(f, 1, 0);
    case Op::kDecf: case Op::kDecfsz: case Op::kDcfsnz: return Add(f, 0xFF, 0);
    case Op::kNegf: return Add(0, static_cast<uint8_t>(~f), 1);
    case Op::kAndwf: case Op::kAndlw: return Plain(f & w);
    case Op::kIorwf: case Op::kIorlw: return Plain(f | w);
    case Op::kXorwf: case Op::kXorlw: return Plain(f ^ w);
    case Op::kMovf: return Plain(f);
    case Op::kComf: return Plain(static_cast<uint8_t>(~f));
    case Op::kClrf: case Op::kClrw: return Plain(0);
    case Op::kSwapf: return Plain(static_cast<uint8_t>(f << 4 | f >> 4));
    case Op::kRlf: return Rotate(static_cast<uint8_t>(f << 1 | c), f & 0x80);
    case Op::kRrf: return Rotate(static_cast<uint8_t>(f >> 1 | c << 7), f & 1);
    case Op::kRlncf: return Plain(static_cast<uint8_t>(f << 1 | f >> 7));
    case Op::kRrncf: return Plain(static_cast<uint8_t>(f >> 1 | f << 7));
    default: return Plain(f);
  }
}

// Whether the skipping form skips for this result.
bool SkipsOn(Op op, uint8_t result) {
  switch (op) {
    case Op::kIncfsz: case Op::kDecfsz: return result == 0;
    case Op::kInfsnz: case Op::kDcfsnz: return result != 0;
    default: return false;
  }
}

int SignExtend(int value, int bits) {
  const int sign = 1 << (bits - 1);
  // Flipping the sign bit and subtracting it again maps the upper half of the range to negatives:
  // 0x7FF in 11 bits becomes 0x3FF - 0x400 = -1. Bits above the field must already be masked off.
  return (value ^ sign) - sign;
}

bool BranchTaken(Op op, uint8_t status) {
  const auto bit = [status](int b) { return ((status >> b) & 1) != 0; };
  switch (op) {
    case Op::kBc: return bit(kC);
    case Op::kBnc: return !bit(kC);
    case Op::kBz: return bit(kZ);
    case Op::kBnz: return !bit(kZ);
    case Op::kBn: return bit(kN);
    case Op::kBnn: return !bit(kN);
    case Op::kBov: return bit(kOV);
    case Op::kBnov: return !bit(kOV);
    default: return true;
  }
}

// Where the field above the register address starts; on the 16-bit core the access bit, bit 8,
// lies between. Execute reads the destination bit there, and for the bit instructions the
// three-bit number that starts at the same place.
int DestinationShift(int core) { return core == 12 ? 5 : core == 14 ? 7 : 9; }

}  // namespace

// ---- addressing -----------------------------------------------------------------

int Chip::DirectAddress(uint16_t word) const {
  switch (core()) {
    case 12: {
      // The mask banks - 1 works only for a bank count that is a power of two. With four banks,
      // 0x40 in data_[4] selects bank 2, so register 0x10 becomes address 0x50.
      const int banks = model_.highest_bank + 1;
      const int bank = banks > 1 ? (data_[4] >> 5) & (banks - 1) : 0;
      return bank << 5 | (word & 0x1F);
    }
    case 14: return ((data_[3] >> 5) & 3) << 7 | (word & 0x7F);
    default: {
      const int f = word & 0xFF;
      // With bit 8 of the word set the bank comes from BSR. Otherwise the access bank applies: low
      // addresses stay as they are and the rest move to the top of memory, so with access_bank_end
      // at 0x7F, 0xD8 means 0xFD8.
      if (word & 0x100) return (data_[kBsr] & 0x0F) << 8 | f;
      return f <= model_.access_bank_end ? f : 0xF00 | f;
    }
  }
}

namespace {
// The pointer register (its low byte) behind a 16-bit indirect register.
int PointerOf16(int canonical) {
  if (canonical >= 0xFDB && canonical <= 0xFDF) return kFsr2L;
  if (canonical >= 0xFE3 && canonical <= 0xFE7) return kFsr1L;
  if (canonical >= 0xFEB && canonical <= 0xFEF) return kFsr0L;
  return -1;
}
}  // namespace

// Turns an address into the location to load or store, following an indirect register to what it
// points at. On the 16-bit core this also steps the pointer, so an instruction must call it once
// per operand and reuse the location for reading and writing back.
Chip::Location Chip::Effective(int address) {
  const int c = map_.Resolve(address);
  if (c == kUnmapped) return {kUnmapped, address};
  int target;
  if (core() != 16) {
    if (c != 0) return {c, address};
    target = core() == 12 ? data_[4] & (map_.size - 1) : ((data_[3] >> 7) & 1) << 8 | data_[4];
  } else {
    const int pointer = PointerOf16(c);
    if (pointer < 0) return {c, address};
    const size_t lo = static_cast<size_t>(pointer);
    int fsr = (data_[lo + 1] & 0x0F) << 8 | data_[lo];
    target = fsr;
    switch (c & 7) {
      case 6: fsr += 1; break;                                        // POSTINC
      case 5: fsr -= 1; break;                                        // POSTDEC
      case 4: target = fsr = (fsr + 1) & 0xFFF; break;                // PREINC
      // W counts as signed and the pointer itself is left alone: with 0x100 in the pointer and W =
      // 0xFF the target is 0x0FF.
      case 3: target = (fsr + static_cast<int8_t>(W())) & 0xFFF; break;  // PLUSW
      default: break;                                                 // INDF
    }
    fsr &= 0xFFF;
    data_[lo] = static_cast<uint8_t>(fsr);
    data_[lo + 1] = static_cast<uint8_t>(fsr >> 8);
  }
  const int tc = map_.Resolve(target);
  if (tc == kUnmapped) return {kUnmapped, target};
  // An indirect register reached indirectly reads as 0 and takes no writes.
  const bool indirect = core() == 16 ? PointerOf16(tc) >= 0 : tc == 0;
  return {indirect ? kNowhere : tc, target};
}

void Chip::SetFlags(uint8_t mask, uint8_t values) {
  uint8_t& status = data_[static_cast<size_t>(status_address_)];
  status = static_cast<uint8_t>((status & ~mask) | (values & mask));
}

// ---- control flow -----------------------------------------------------------------

void Chip::Skip() {
  // pc_ already points at the instruction to be skipped. If that one has two words both are passed
  // over, each costing a cycle; the bound is tested first because program_ is indexed with pc_ /
  // 2.
  if (core() == 16 && pc_ < ProgramEnd() && IsTwoWordFirst(program_[pc_ / 2])) {
    pc_ = NextPc(NextPc(pc_));
    extra_cycles_ += 2;
    return;
  }
  pc_ = NextPc(pc_);
  extra_cycles_ += 1;
}

void Chip::Push(uint32_t return_address) {
  // A full stack keeps its contents and raises a fault; callers that go on to jump test fault_
  // after pushing and stay where they are.
  if (static_cast<int>(stack_.size()) >= stack_limit_) {
    stack_full_ = true;
    fault_ = Fault::kStackOverflow;
    return;
  }
  stack_.push_back(return_address);
}

std::optional<uint32_t> Chip::Pop() {
  if (stack_.empty()) {
    stack_underflow_ = true;
    fault_ = Fault::kStackUnderflow;
    return std::nullopt;
  }
  const uint32_t top = stack_.back();
  stack_.pop_back();
  return top;
}

void Chip::Jump(uint32_t target, bool watched) {
  switch (core()) {
    case 12: pc_ = target % ProgramEnd(); break;  // the page bits beyond the device are not decoded
    case 14: pc_ = target & 0x1FFF; break;
    default: pc_ = target & 0x1FFFFE; break;
  }
  // binary_search needs the sorted order that WatchJumpTargets sets up. An arrival is recorded
  // when pc_, already cut to the core's width, is a watched address and a bank other than 0 is
  // selected.
  if (watched && !watched_targets_.empty() && std::binary_search(watched_targets_.begin(), watched_targets_.end(), pc_)) {
    const int bank = SelectedBank();
    if (bank != 0) banked_arrivals_.push_back({current_pc_, pc_, bank});
  }
}

int Chip::SelectedBank() const {
  switch (core()) {
    case 12: return model_.ram_banks.size() > 1 ? (data_[4] >> 5) & 3 : 0;
    case 14: return (data_[static_cast<size_t>(status_address_)] >> 5) & 3;
    default: return data_[kBsr] & 0x0F;
  }
}

void Chip::WatchJumpTargets(std::vector<uint32_t> addresses) {
  std::sort(addresses.begin(), addresses.end());
  watched_targets_ = std::move(addresses);
}

uint32_t Chip::TablePointer() const {
  return static_cast<uint32_t>(data_[kTblptrL] | data_[kTblptrL + 1] << 8 | data_[kTblptrL + 2] << 16) & 0x3FFFFF;
}

uint8_t Chip::ReadProgramByte(uint32_t address) const {
  if (address < ProgramEnd()) {
    const uint16_t word = program_[address / 2];
    return static_cast<uint8_t>((address & 1) ? word >> 8 : word);
  }
  if (address >= 0x300000 && address < 0x300010) return static_cast<uint8_t>(Config(address));
  return 0;
}

// ---- the instructions ---------------------------------------------------------------

void Chip::Execute(const Instruction& in, uint16_t word) {
  const int c = StatusFlag(kC) ? 1 : 0;
  const uint8_t k = static_cast<uint8_t>(word);
  const int d = (word >> DestinationShift(core())) & 1;
  const int bit = (word >> DestinationShift(core())) & 7;
  // The second word of a two-word instruction (16-bit core).
  const auto second_word = [this]() -> uint16_t {
    // Fetching the second word also moves pc_ past it, so a return address pushed afterwards is
    // that of the next instruction. Beyond the program end the word reads as 0xFFFF.
    const uint16_t w2 = pc_ < ProgramEnd() ? program_[pc_ / 2] : 0xFFFF;
    pc_ = NextPc(pc_);
    extra_cycles_ += 1;
    return w2;
  };
  const auto page_bits_12 = [this] { return static_cast<uint32_t>((data_[3] >> 5) & 3) << 9; };
  const auto page_bits_14 = [this] { return static_cast<uint32_t>(data_[0x0A] & 0x18) << 8; };

  switch (in.op) {
    case Op::kAddwf: case Op::kAddwfc: case Op::kSubwf: case Op::kSubwfb: case Op::kSubfwb:
    case Op::kAndwf: case Op::kIorwf: case Op::kXorwf: case Op::kMovf: case Op::kComf:
    case Op::kIncf: case Op::kDecf: case Op::kRlf: case Op::kRrf: case Op::kRlncf:
    case Op::kRrncf: case Op::kSwapf: case Op::kIncfsz: case Op::kDecfsz: case Op::kInfsnz:
    case Op::kDcfsnz: {
      const Location loc = Effective(DirectAddress(word));
      const AluResult r = Compute(in.op, Load(loc), W(), c);
      if (d) Store(loc, r.value);
      else SetW(r.value);
      // The flags go in after the result, so when the destination is STATUS itself the flags this
      // instruction affects override the bits just stored.
      SetFlags(in.flags, r.flags);
      if (SkipsOn(in.op, r.value)) Skip();
      return;
    }
    case Op::kMovwf: Store(Effective(DirectAddress(word)), W()); return;
    case Op::kClrf: case Op::kSetf: case Op::kNegf: {
      const Location loc = Effective(DirectAddress(word));
      // SETF and CLRF do not load the register first; NEGF needs its old value. An instruction
      // with no flags in its table entry passes a zero mask, which leaves STATUS as the store left
      // it.
      const AluResult r = in.op == Op::kSetf ? AluResult{0xFF, 0}
                                             : Compute(in.op, in.op == Op::kNegf ? Load(loc) : 0, W(), c);
      Store(loc, r.value);
      SetFlags(in.flags, r.flags);
      return;
    }
    case Op::kMulwf: case Op::kMullw: {
      const int product = W() * (in.op == Op::kMullw ? k : Load(Effective(DirectAddress(word))));
      data_[kProdL] = static_cast<uint8_t>(product);
      data_[kProdL + 1] = static_cast<uint8_t>(product >> 8);
      return;
    }
    case Op::kCpfseq: case Op::kCpfsgt: case Op::kCpfslt: case Op::kTstfsz: {
      const uint8_t f = Load(Effective(DirectAddress(word)));
      const bool skip = in.op == Op::kCpfseq   ? f == W()
                        : in.op == Op::kCpfsgt ? f > W()
                        : in.op == Op::kCpfslt ? f < W()
                                               : f == 0;
      if (skip) Skip();
      return;
    }
    case Op::kBcf: case Op::kBsf: case Op::kBtg: case Op::kBtfsc: case Op::kBtfss: {
      // The test forms skip when both comparisons below agree: BTFSC with the bit clear, or BTFSS
      // with it set.
      const Location loc = Effective(DirectAddress(word));
      const uint8_t f = Load(loc);
      const uint8_t mask = static_cast<uint8_t>(1 << bit);
      if (in.op == Op::kBcf) Store(loc, f & ~mask);
      else if (in.op == Op::kBsf) Store(loc, f | mask);
      else if (in.op == Op::kBtg) Store(loc, f ^ mask);
      else if ((in.op == Op::kBtfsc) == ((f & mask) == 0)) Skip();
      return;
    }
    case Op::kMovlw: SetW(k); return;
    case Op::kAddlw: case Op::kSublw: case Op::kAndlw: case Op::kIorlw: case Op::kXorlw: {
      const AluResult r = Compute(in.op, k, W(), c);
      SetW(r.value);
      SetFlags(in.flags, r.flags);
      return;
    }
    case Op::kClrw: SetW(0); SetFlags(in.flags, 1 << kZ); return;
    case Op::kMovlb: data_[kBsr] = k & 0x0F; return;
    case Op::kRetlw: case Op::kReturn: case Op::kRetfie: {
      while (!interrupt_frames_.empty() && interrupt_frames_.back() > stack_.size()) interrupt_frames_.pop_back();
      // A recorded depth equal to the stack's size marks the top return address as that of an
      // interrupt. The comparison must come before Pop, which shrinks the stack; Jump then leaves
      // such a return out of the watched arrivals.
      const bool to_interrupted = !interrupt_frames_.empty() && interrupt_frames_.back() == stack_.size();
      if (to_interrupted) interrupt_frames_.pop_back();
      const std::optional<uint32_t> back = Pop();
      if (!back) return;
      if (in.op == Op::kRetlw) SetW(k);
      if (in.op == Op::kRetfie) {
        const size_t intcon = core() == 16 ? kIntcon16 : 0x0B;
        // With priorities the enable the entry cleared comes back: GIEH
        // after a high-priority handler (GIEH is clear only there), else
        // GIEL.
        const int rcon = core() == 16 ? RegisterAddress("RCON") : -1;
        const bool priorities = rcon >= 0 && (Peek(rcon) & 0x80);
        data_[intcon] |= priorities && (data_[intcon] & 0x80) ? 0x40 : 0x80;
      }
      // The fast form of the 16-bit core restores W, STATUS and BSR.
      if (core() == 16 && in.op != Op::kRetlw && (word & 1)) {
        data_[kWreg] = shadow_w_;
        data_[kStatus16] = shadow_status_;
        data_[kBsr] = shadow_bsr_;
      }
      Jump(*back, in.op != Op::kRetfie && !to_interrupted);
      extra_cycles_ += 1;
      return;
    }
    case Op::kGoto: case Op::kCall: {
      uint32_t target;
      if (core() == 12) {
        // CALL has eight address bits here and GOTO nine, so a called routine starts in the lower
        // half of its 512-word page. Page 1 and 0x45 give 0x245.
        target = page_bits_12() | (in.op == Op::kGoto ? word & 0x1FF : word & 0xFF);
        extra_cycles_ += 1;
      } else if (core() == 14) {
        target = page_bits_14() | (word & 0x7FF);
        extra_cycles_ += 1;
      } else {
        // The two words join into a 20-bit word address, doubled to a byte address: 0xEF10
        // followed by 0xF002 gives 0x210 * 2 = 0x420.
        target = static_cast<uint32_t>((second_word() & 0xFFF) << 8 | (word & 0xFF)) << 1;
      }
      if (in.op == Op::kCall) {
        Push(pc_);
        if (fault_ != Fault::kNone) return;
        if (core() == 16 && (word & 0x100)) {
          // The shadows hold one set of values, not a stack: a second fast call overwrites the
          // first, and the fast return restores whatever was saved last.
          shadow_w_ = W();
          shadow_status_ = data_[kStatus16];
          shadow_bsr_ = data_[kBsr];
        }
      }
      Jump(target);
      return;
    }
    case Op::kBra: case Op::kRcall: {
      if (in.op == Op::kRcall) {
        Push(pc_);
        if (fault_ != Fault::kNone) return;
      }
      // The offset counts words from the following instruction. 0x7FF is -1, so BRA jumps back to
      // itself; the negative value wraps in unsigned arithmetic and Jump's mask brings it into
      // range.
      Jump(pc_ + static_cast<uint32_t>(2 * SignExtend(word & 0x7FF, 11)));
      extra_cycles_ += 1;
      return;
    }
    case Op::kBc: case Op::kBnc: case Op::kBz: case Op::kBnz: case Op::kBn: case Op::kBnn:
    case Op::kBov: case Op::kBnov:
      if (BranchTaken(in.op, data_[kStatus16])) {
        Jump(pc_ + static_cast<uint32_t>(2 * SignExtend(k, 8)));
        extra_cycles_ += 1;
      }
      return;
    case Op::kNop: return;
    case Op::kSleep: case Op::kClrwdt: {
      wdt_count_ = 0;
      const bool sleep = in.op == Op::kSleep;
      if (core() == 16) {
        const int rcon = RegisterAddress("RCON");
        const int to = BitPosition("RCON", "NOT_TO"), pd = BitPosition("RCON", "NOT_PD");
        if (rcon >= 0 && to >= 0 && pd >= 0)
          Poke(rcon, static_cast<uint8_t>((Peek(rcon) | 1 << to | 1 << pd) & ~(sleep ? 1 << pd : 0)));
      } else {
        data_[3] = static_cast<uint8_t>((data_[3] | 1 << kTO | 1 << kPD) & ~(sleep ? 1 << kPD : 0));
      }
      sleeping_ = sleep;
      return;
    }
    case Op::kOption:
      if (core() == 12) option_ = W();
      else Store({map_.Resolve(0x81), 0x81}, W());
      return;
    case Op::kTris:
      if (core() == 12) ports_->WriteTrisOf(word & 7, W());
      else Store({map_.Resolve(0x80 | (word & 7)), 0x80 | (word & 7)}, W());
      return;
    case Op::kReset: ResetRegisters(false); return;
    case Op::kPush: Push(pc_); return;
    case Op::kPop: Pop(); return;
    case Op::kDaw: {
      // Decimal adjust: each digit above 9 (or that carried) gains 6.
      int w = W();
      bool carry = c != 0;
      // The low digit goes first because its carry can push the high digit above 9. 0x99 + 0x01
      // leaves 0x9A: adding 6 gives 0xA0, then 0x60 gives 0x100, so W becomes 0 with C set.
      if ((w & 0x0F) > 9 || StatusFlag(kDC)) w += 0x06;
      if ((w >> 4) > 9 || carry) {
        w += 0x60;
      }
      if (w > 0xFF) carry = true;
      SetW(static_cast<uint8_t>(w));
      SetFlags(in.flags, carry ? 1 << kC : 0);
      return;
    }
    case Op::kTblrd: case Op::kTblwt: {
      uint32_t ptr = static_cast<uint32_t>(data_[kTblptrL] | data_[kTblptrL + 1] << 8 | data_[kTblptrL + 2] << 16);
      const int mode = word & 3;  // *, *+, *-, +*
      // Mode 3 steps the pointer before the access, modes 1 and 2 after it, within 22 bits: from
      // 0x3FFFFF a step up reaches 0.
      if (mode == 3) ptr = (ptr + 1) & 0x3FFFFF;
      // A write reaches only the latch byte picked by the pointer's place within a flash block;
      // program memory is unchanged here.
      if (in.op == Op::kTblrd) data_[kTablat] = ReadProgramByte(ptr);
      else flash_latch_[ptr % kFlashBlock] = data_[kTablat];
      if (mode == 1) ptr = (ptr + 1) & 0x3FFFFF;
      if (mode == 2) ptr = (ptr - 1) & 0x3FFFFF;
      data_[kTblptrL] = static_cast<uint8_t>(ptr);
      data_[kTblptrL + 1] = static_cast<uint8_t>(ptr >> 8);
      data_[kTblptrL + 2] = static_cast<uint8_t>(ptr >> 16);
      extra_cycles_ += 1;
      return;
    }
    case Op::kMovff: {
      // The second word is consumed before the data moves, and the source is loaded before the
      // destination address is followed, so pointer steps happen in that order. Both are full
      // 12-bit addresses, so BSR plays no part.
      const uint16_t destination = second_word() & 0xFFF;
      const uint8_t value = Load(Effective(word & 0xFFF));
      Store(Effective(destination), value);
      return;
    }
    case Op::kLfsr: {
      const int n = (word >> 4) & 3;
      if (n == 3) {
        fault_ = Fault::kInvalidOpcode;
        return;
      }
      // The first word gives the top four bits and the second the low eight: 0xEE12 with 0xF034
      // puts 0x234 into FSR1.
      const int value = (word & 0x0F) << 8 | (second_word() & 0xFF);
      const size_t lo = static_cast<size_t>(n == 0 ? kFsr0L : n == 1 ? kFsr1L : kFsr2L);
      data_[lo] = static_cast<uint8_t>(value);
      data_[lo + 1] = static_cast<uint8_t>(value >> 8);
      return;
    }
    case Op::kHalt: fault_ = Fault::kHalt; return;
  }
}

}  // namespace sim
