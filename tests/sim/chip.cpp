/*
 * Runs a microcontroller program instruction by instruction over arrays for program words and data
 * memory, for cores of 12, 14 and 16 bits. Loading an image ends in a power-on reset, which sizes
 * the execution counts that stepping needs. A step fetches and executes one word, adds its cycles,
 * lets the peripherals and the watchdog catch up, and then looks for an interrupt. Program loads
 * and stores resolve an address to a memory cell and go through that cell's hook if it has one,
 * which is how core registers get their side effects. Peek and Poke reach the same cells without
 * running hooks.
 */
#include "tests/sim/chip.h"

#include <algorithm>
#include <sstream>
#include <tuple>

#include "tests/e2e/hex_image.h"
#include "tests/sim/peripherals.h"

namespace sim {
namespace {

// 16-bit core registers the core itself keeps.
constexpr int kWreg16 = 0xFE8, kStatus16 = 0xFD8, kBsr16 = 0xFE0, kPcl16 = 0xFF9, kPclath16 = 0xFFA,
              kPclatu16 = 0xFFB, kStkptr16 = 0xFFC, kTosl16 = 0xFFD, kTblptru16 = 0xFF8;

// The indirect registers of the 16-bit core that models need not list.
struct NamedAddress {
  const char* name;
  int address;
};
constexpr NamedAddress kIndirect16[] = {
    {"PLUSW2", 0xFDB}, {"PREINC2", 0xFDC}, {"POSTDEC2", 0xFDD}, {"POSTINC2", 0xFDE},
    {"PLUSW1", 0xFE3}, {"PREINC1", 0xFE4}, {"POSTDEC1", 0xFE5}, {"POSTINC1", 0xFE6},
    {"PLUSW0", 0xFEB}, {"PREINC0", 0xFEC}, {"POSTDEC0", 0xFED}, {"POSTINC0", 0xFEE},
};

// All ones at the width of the core's program word, so it also serves as a mask for words read
// from an image.
uint16_t ErasedWord(int core) { return core == 12 ? 0xFFF : core == 14 ? 0x3FFF : 0xFFFF; }

// The configuration bit that turns the watchdog on: the bit WDT_OFF clears.
int WatchdogEnableMask(const devices::DeviceModel& model) {
  // The fuse value has the watchdog bit clear, so its complement within the word width isolates
  // that bit: 0x3FFB on a 14-bit core gives 0x0004. A model without the fuse yields 0, which
  // WatchdogEnabled then reads as off.
  for (const devices::Fuse& f : model.fuses)
    if (f.name == "WDT_OFF") return ~f.value & (model.core == 12 ? 0xFFF : 0x3FFF);
  return 0;
}

}  // namespace

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNone: return "none";
    case Fault::kStackOverflow: return "stack overflow";
    case Fault::kStackUnderflow: return "stack underflow";
    case Fault::kInvalidOpcode: return "invalid opcode";
    case Fault::kPcOutOfRange: return "program counter outside program memory";
    case Fault::kBlankWord: return "program counter on a word the image does not set";
    case Fault::kSleepForever: return "SLEEP with the watchdog off";
    case Fault::kHalt: return "HALT";
  }
  return "?";
}

std::string RunResult::Describe() const {
  std::ostringstream out;
  switch (reason) {
    case StopReason::kReachedAddress: out << "reached 0x" << std::hex << pc; break;
    case StopReason::kCycleBudget: out << "cycle budget spent at 0x" << std::hex << pc; break;
    case StopReason::kFault: out << "fault (" << FaultName(fault) << ") at 0x" << std::hex << pc; break;
  }
  // The stream is still in hexadecimal from the address, so it must go back to decimal before the
  // cycle count.
  out << std::dec << " after " << cycles << " cycles";
  return out.str();
}

Chip::Chip(const devices::DeviceModel& model) : model_(model), map_(BuildMemoryMap(model)) {
  data_.assign(static_cast<size_t>(map_.size), 0);
  read_hooks_.resize(data_.size());
  write_hooks_.resize(data_.size());
  // Program memory is held as words. The 16-bit core addresses it in bytes, so it needs half as
  // many entries as ProgramEnd(), and its addresses are halved before indexing.
  program_.assign(ProgramEnd() / (core() == 16 ? 2 : 1), ErasedWord(core()));
  programmed_.assign(program_.size(), false);
  stack_limit_ = core() == 12 ? 2 : core() == 14 ? 8 : 31;
  status_address_ = core() == 16 ? kStatus16 : 3;
  // A cell holds one hook in each direction and a later registration replaces it, so the core's
  // hooks go in before the peripherals are built.
  InstallCoreRegisters();
  auto ports = std::make_unique<Ports>(*this);
  auto timer0 = std::make_unique<Timer0>(*this);
  auto timer1 = std::make_unique<Timer1>(*this);
  auto eeprom = std::make_unique<Eeprom>(*this);
  auto adc = std::make_unique<Adc>(*this);
  auto uart = std::make_unique<UartTx>(*this);
  // These plain pointers do not own anything. They stay valid after the moves below because moving
  // a unique_ptr leaves the object where it is. The order of the Attach calls is the order in
  // which peripherals are ticked and reset.
  ports_ = ports.get();
  timer0_ = timer0.get();
  timer1_ = timer1.get();
  eeprom_ = eeprom.get();
  adc_ = adc.get();
  uart_ = uart.get();
  Attach(std::move(ports));
  Attach(std::move(timer0));
  Attach(std::move(timer1));
  Attach(std::move(eeprom));
  Attach(std::move(adc));
  Attach(std::move(uart));
  PowerOnReset();
}

Chip::~Chip() = default;

// ---- program image ----------------------------------------------------------

uint32_t Chip::ProgramEnd() const { return static_cast<uint32_t>(model_.program_memory); }

// The 12-bit core starts at its last program word, and NextPc then wraps to address 0.
uint32_t Chip::ResetVector() const { return core() == 12 ? ProgramEnd() - 1 : 0; }

void Chip::SetProgramWord(uint32_t address, uint16_t word) {
  const uint32_t index = core() == 16 ? address / 2 : address;
  // Words beyond program memory are dropped silently. On the 16-bit core both byte addresses of a
  // word select the same entry.
  if (index >= program_.size()) return;
  program_[index] = word;
  programmed_[index] = true;
}

std::optional<uint16_t> Chip::ProgramWord(uint32_t address) const {
  const uint32_t index = core() == 16 ? address / 2 : address;
  // A word that was never set gives nullopt, although the array holds the erased value there.
  if (index >= program_.size() || !programmed_[index]) return std::nullopt;
  return program_[index];
}

void Chip::ProgramFlashBlock(uint32_t byte_address) {
  // Rounding down with this mask needs kFlashBlock to be a power of two.
  const uint32_t base = byte_address & ~(kFlashBlock - 1);
  for (uint32_t i = 0; i < kFlashBlock; i += 2) {
    const uint32_t index = (base + i) / 2;
    if (index >= program_.size()) break;
    const uint16_t held = static_cast<uint16_t>(flash_latch_[i] | flash_latch_[i + 1] << 8);
    // Programming can only clear bits, hence the AND: a word of 0x12FF with 0xFF34 in the latches
    // becomes 0x1234. Latches left at 0xFF leave their bytes unchanged.
    program_[index] &= held;
    programmed_[index] = true;
  }
  // Refilled with ones so that bytes latched for this block do not leak into the next one.
  std::fill(flash_latch_.begin(), flash_latch_.end(), 0xFF);
}

void Chip::EraseFlashBlock(uint32_t byte_address) {
  const uint32_t base = byte_address & ~(kFlashBlock - 1);
  for (uint32_t i = 0; i < kFlashBlock; i += 2) {
    const uint32_t index = (base + i) / 2;
    if (index >= program_.size()) break;
    program_[index] = 0xFFFF;
    // An erased word counts as set, so running into it decodes 0xFFFF instead of stopping with the
    // blank word fault.
    programmed_[index] = true;
  }
}

uint32_t Chip::Executions(uint32_t address) const {
  const uint32_t index = core() == 16 ? address / 2 : address;
  return index < executions_.size() ? executions_[index] : 0;
}

uint16_t Chip::Config(uint32_t address) const {
  const auto it = config_.find(address);
  if (it != config_.end()) return it->second;
  // A location the image leaves out reads as erased. The 16-bit core keeps its configuration as
  // single bytes, hence 0xFF.
  return core() == 16 ? 0xFF : ErasedWord(core());
}

std::string Chip::LoadHex(const std::vector<std::string>& lines) {
  const HexImage image = ParseHex(lines);
  // A parse error returns before anything is changed, so the chip keeps its previous program. An
  // empty string means success.
  if (!image.error.empty()) return image.error;
  LoadImage(image.bytes);
  return "";
}

void Chip::LoadImage(const std::map<uint32_t, uint8_t>& bytes) {
  // Nothing of an earlier image survives: program, set marks, flash latches, configuration and
  // EEPROM all go back to the erased state first.
  std::fill(program_.begin(), program_.end(), ErasedWord(core()));
  std::fill(programmed_.begin(), programmed_.end(), false);
  std::fill(flash_latch_.begin(), flash_latch_.end(), 0xFF);
  config_.clear();
  for (int i = 0; i < eeprom_->Size(); ++i) eeprom_->SetData(i, 0xFF);

  if (core() == 16) {
    for (const auto& [address, value] : bytes) {
      if (address < ProgramEnd()) {
        const uint32_t index = address / 2;
        const int shift = (address & 1) ? 8 : 0;
        // Replaces one half of the word and keeps the other, so bytes may arrive singly: 0x12 at
        // an odd address turns 0xFFFF into 0x12FF.
        program_[index] = static_cast<uint16_t>((program_[index] & ~(0xFF << shift)) | (value << shift));
        programmed_[index] = true;
      } else if (address >= 0x300000 && address < 0x300010) {
        config_[address] = value;
      } else if (address >= static_cast<uint32_t>(model_.eeprom_origin)) {
        eeprom_->SetData(static_cast<int>(address - static_cast<uint32_t>(model_.eeprom_origin)), value);
      }
    }
  } else {
    // INHX8M: byte addresses, every word low byte first.
    std::map<uint32_t, uint16_t> words;
    for (const auto& [address, value] : bytes) {
      uint16_t& w = words.try_emplace(address / 2, 0).first->second;
      // Bytes 0x0A at address 4 and 0x28 at address 5 combine into 0x280A at word address 2.
      w = static_cast<uint16_t>(w | (value << ((address & 1) ? 8 : 0)));
    }
    const uint32_t eeprom_origin = static_cast<uint32_t>(model_.eeprom_origin);
    for (const auto& [address, word] : words) {
      // From here on addresses count words. The configuration range is tested before the EEPROM's,
      // and a word that fits no range is ignored.
      if (address < ProgramEnd()) {
        program_[address] = word & ErasedWord(core());
        programmed_[address] = true;
      } else if (address == static_cast<uint32_t>(model_.config_address) ||
                 (core() == 14 && address >= 0x2000 && address < 0x2100)) {
        config_[address] = word;
      } else if (core() == 14 && address >= eeprom_origin) {
        // Each data byte takes a whole word in the image, and only the low half is kept.
        eeprom_->SetData(static_cast<int>(address - eeprom_origin), static_cast<uint8_t>(word));
      }
    }
  }
  PowerOnReset();
}

// ---- core registers -----------------------------------------------------------

void Chip::InstallCoreRegisters() {
  if (core() != 16) {
    constexpr int pclath = 0x0A;
    // Step advances the program counter before executing, so a program reading PCL sees the low
    // byte of the following instruction's address.
    OnRead(0x02, [this] { return static_cast<uint8_t>(pc_); });
    // On the 12-bit core, writing 0x34 with STATUS at 0x20 selects page 1 and jumps to 0x234.
    OnWrite(0x02, [this](uint8_t v) {
      if (core() == 12) {
        // PA bits give the page; bit 8 is always clear after a PCL write.
        Jump(static_cast<uint32_t>(((data_[3] >> 5) & 3) << 9 | v));
      } else {
        // PCLATH supplies the bits above the low eight: 0x03 there and 0x10 written here give
        // 0x310.
        Jump(static_cast<uint32_t>((data_[pclath] & 0x1F) << 8 | v));
      }
      // Makes Step charge one extra cycle, as the write acts as a jump.
      pc_written_ = true;
    });
    // The time-out and power-down marks only change by reset, SLEEP and CLRWDT.
    OnWrite(0x03, [this](uint8_t v) { data_[3] = static_cast<uint8_t>((v & ~0x18) | (data_[3] & 0x18)); });
    if (core() == 14) {
      OnWrite(pclath, [this](uint8_t v) { data_[pclath] = v & 0x1F; });
    } else {
      // FSR bits above the device's banks read as 1.
      const uint8_t unused = static_cast<uint8_t>(~(map_.size - 1) & 0xFF);
      // A map of 32 bytes gives 0xE0 for the unused bits, so a stored 0x07 reads as 0xE7. The
      // stored byte itself does not change.
      OnRead(0x04, [this, unused] { return static_cast<uint8_t>(data_[4] | unused); });
    }
    return;
  }
  OnWrite(kStatus16, [this](uint8_t v) { data_[kStatus16] = v & 0x1F; });
  OnWrite(kBsr16, [this](uint8_t v) { data_[kBsr16] = v & 0x0F; });
  for (int fsr_high : {0xFDA, 0xFE2, 0xFEA})
    OnWrite(fsr_high, [this, fsr_high](uint8_t v) { data_[static_cast<size_t>(fsr_high)] = v & 0x0F; });
  OnWrite(kPclatu16, [this](uint8_t v) { data_[kPclatu16] = v & 0x1F; });
  OnWrite(kTblptru16, [this](uint8_t v) { data_[kTblptru16] = v & 0x3F; });
  // Reading PCL latches the upper bytes of the program counter.
  OnRead(kPcl16, [this] {
    data_[kPclath16] = static_cast<uint8_t>(pc_ >> 8);
    data_[kPclatu16] = static_cast<uint8_t>((pc_ >> 16) & 0x1F);
    return static_cast<uint8_t>(pc_);
  });
  OnWrite(kPcl16, [this](uint8_t v) {
    // Bit 0 is dropped because instructions lie at even byte addresses: PCLATH 0x12 and a write of
    // 0x35 give 0x1234 when PCLATU is 0.
    Jump(static_cast<uint32_t>((data_[kPclatu16] & 0x1F) << 16 | data_[kPclath16] << 8 | (v & 0xFE)));
    pc_written_ = true;
  });
  OnRead(kStkptr16, [this] {
    // Built from the live stack on each read: three entries with the full mark set read as 0x83.
    return static_cast<uint8_t>((stack_full_ ? 0x80 : 0) | (stack_underflow_ ? 0x40 : 0) | stack_.size());
  });
  OnWrite(kStkptr16, [this](uint8_t v) {
    // A smaller pointer discards entries from the top, and a larger one adds zero entries up to
    // the stack limit.
    stack_.resize(std::min<size_t>(v & 0x1F, static_cast<size_t>(stack_limit_)), 0);
    // A write can clear the full and underflow marks but cannot set them.
    stack_full_ = stack_full_ && (v & 0x80);
    stack_underflow_ = stack_underflow_ && (v & 0x40);
  });
  // TOSL, TOSH, TOSU: the bytes of the top of the stack.
  for (int i = 0; i < 3; ++i) {
    const int shift = 8 * i;
    OnRead(kTosl16 + i, [this, shift] {
      return stack_.empty() ? uint8_t{0} : static_cast<uint8_t>(stack_.back() >> shift);
    });
    OnWrite(kTosl16 + i, [this, shift](uint8_t v) {
      if (stack_.empty()) return;
      const uint32_t mask = 0xFFu << shift;
      // Changes one byte of the 21-bit return address: writing 0x67 to the middle byte of 0x012345
      // gives 0x016745.
      stack_.back() = ((stack_.back() & ~mask) | (static_cast<uint32_t>(v) << shift)) & 0x1FFFFF;
    });
  }
}

// The 16-bit core has W in data memory, so both ways of reaching it must share one cell. The other
// cores keep it apart in w_.
uint8_t Chip::W() const { return core() == 16 ? data_[kWreg16] : w_; }

void Chip::SetW(uint8_t value) {
  if (core() == 16) data_[kWreg16] = value;
  else w_ = value;
}

bool Chip::TimedOut() const {
  // The marks are active low, so a clear bit means the event happened.
  if (core() != 16) return !StatusFlag(kTO);
  const int rcon = RegisterAddress("RCON");
  return rcon >= 0 && !((Peek(rcon) >> BitPosition("RCON", "NOT_TO")) & 1);
}

bool Chip::PoweredDown() const {
  if (core() != 16) return !StatusFlag(kPD);
  const int rcon = RegisterAddress("RCON");
  return rcon >= 0 && !((Peek(rcon) >> BitPosition("RCON", "NOT_PD")) & 1);
}

uint8_t Chip::Option() const {
  // On the 12-bit core OPTION is not in data memory, so it has its own member. The 16-bit core
  // gets 0 here.
  if (core() == 12) return option_;
  return core() == 14 ? Peek(0x81) : 0;
}

// ---- data memory ----------------------------------------------------------------

int Chip::RegisterAddress(std::string_view name) const {
  // The model's own register table wins over the built-in list of indirect registers. An unknown
  // name gives -1, which callers must check before using the address.
  if (const devices::SpecialRegister* r = model_.FindRegister(name)) return r->address;
  if (core() == 16)
    for (const NamedAddress& n : kIndirect16)
      if (name == n.name) return n.address;
  return -1;
}

int Chip::BitPosition(std::string_view reg, std::string_view bit) const {
  if (const devices::SpecialRegister* r = model_.FindRegister(reg))
    for (const devices::BitName& b : r->bits)
      if (b.name == bit) return b.bit;
  return -1;
}

// The original address travels along with the resolved cell so that Store can report it for an
// unmapped write.
uint8_t Chip::Read(int address) { return Load({map_.Resolve(address), address}); }

void Chip::Write(int address, uint8_t value) { Store({map_.Resolve(address), address}, value); }

uint8_t Chip::Peek(int address) const {
  const int c = map_.Resolve(address);
  return c < 0 ? 0 : data_[static_cast<size_t>(c)];
}

void Chip::Poke(int address, uint8_t value) {
  const int c = map_.Resolve(address);
  if (c >= 0) data_[static_cast<size_t>(c)] = value;
}

uint8_t Chip::Load(const Location& at) {
  if (at.canonical < 0) return 0;
  const size_t c = static_cast<size_t>(at.canonical);
  // A hook's result stands in for the cell, which is not consulted unless the hook does so itself.
  return read_hooks_[c] ? read_hooks_[c]() : data_[c];
}

void Chip::Store(const Location& at, uint8_t value) {
  // Only writes to unmapped addresses are recorded, with the address of the instruction at fault.
  // Other negative results are dropped without a record.
  if (at.canonical == kUnmapped) {
    unmapped_writes_.push_back({at.address, current_pc_});
    return;
  }
  if (at.canonical < 0) return;
  const size_t c = static_cast<size_t>(at.canonical);
  // A write hook takes over the store completely. One that wants the value kept must put it into
  // data_ itself, as the STATUS hook does.
  if (write_hooks_[c]) write_hooks_[c](value);
  else data_[c] = value;
}

void Chip::OnRead(int address, ReadHook hook) {
  const int c = map_.Resolve(address);
  if (c >= 0) read_hooks_[static_cast<size_t>(c)] = std::move(hook);
}

void Chip::OnWrite(int address, WriteHook hook) {
  const int c = map_.Resolve(address);
  if (c >= 0) write_hooks_[static_cast<size_t>(c)] = std::move(hook);
}

Peripheral& Chip::Attach(std::unique_ptr<Peripheral> peripheral) {
  peripherals_.push_back(std::move(peripheral));
  return *peripherals_.back();
}

// ---- reset, watchdog, running ---------------------------------------------------

void Chip::ResetRegisters(bool power_on, bool keep_stack) {
  // Special-function registers take their reset values; RAM keeps its bytes
  // (power-on RAM is cleared so runs are repeatable).
  if (power_on) std::fill(data_.begin(), data_.end(), 0);
  for (const devices::SpecialRegister& r : model_.registers) {
    // These are left alone so that a reset other than power-on keeps their contents. STATUS gets
    // its own treatment further down.
    if (r.name == "INDF" || r.name == "TMR0" || r.name == "FSR" || r.name == "STATUS" || r.name == "OSCCAL")
      continue;
    uint8_t value = 0;
    if (r.name.rfind("TRIS", 0) == 0 || r.name == "OPTION_REG" || r.name == "T0CON") value = 0xFF;
    if (r.name == "TXSTA") value = 0x02;  // transmit shift register empty
    // Poke keeps write hooks from running while the registers are only partly reset.
    Poke(r.address, value);
  }
  if (core() == 16) {
    // This sweep must come before INTCON2 and INTCON3 are set, since both lie inside it. W
    // survives a reset that is not a power-on.
    for (int a = 0xFD8; a <= 0xFFF; ++a)
      if (power_on || a != kWreg16) data_[static_cast<size_t>(a)] = 0;
    const int rcon = RegisterAddress("RCON");
    if (rcon >= 0) Poke(rcon, 0x1C);  // RI, TO and PD marks set
    // Every source starts at high priority.
    for (const char* name : {"IPR1", "IPR2"})
      if (const int a = RegisterAddress(name); a >= 0) Poke(a, 0xFF);
    data_[0xFF1] = 0xF5;  // INTCON2: pull-ups off, rising edges, RB and TMR0 high
    data_[0xFF0] = 0xC0;  // INTCON3: INT1 and INT2 high
  } else {
    // The three arithmetic flags survive a reset other than power-on: STATUS 0x65 becomes 0x1D.
    const uint8_t flags = power_on ? 0 : data_[3] & 0x07;
    data_[3] = static_cast<uint8_t>(flags | 0x18);  // bank and page bits clear, TO and PD set
  }
  if (power_on) w_ = 0;
  option_ = 0xFF;
  // A reset does not clear the hardware stack: a 12-bit program woken from
  // SLEEP by the watchdog returns into the routine that slept.
  if (!keep_stack) {
    stack_.clear();
    interrupt_frames_.clear();
  }
  stack_full_ = stack_underflow_ = false;
  sleeping_ = false;
  wdt_count_ = 0;
  pc_ = ResetVector();
  // Peripherals reset last, so they find the registers and the program counter already at their
  // reset values.
  for (auto& p : peripherals_) p->Reset(power_on);
}

void Chip::PowerOnReset() {
  // Time starts again before the peripherals reset: the pin changes the
  // reset makes open the new record at its first cycle, so that the record
  // stays in the order of its cycles.
  cycles_ = 0;
  ResetRegisters(true);
  unmapped_writes_.clear();
  interrupts_.clear();
  // Step indexes this array without a check of its own, so it must have as many entries as program
  // memory. The constructor relies on this call to create them.
  executions_.assign(program_.size(), 0);
  wdt_resets_ = 0;
}

namespace {
// Writes the active-low time-out and power-down marks.
void SetMarks(Chip& chip, int reg, int to_bit, int pd_bit, bool timed_out, bool powered_down) {
  // A device that lacks the register or one of the bits is left unchanged.
  if (reg < 0 || to_bit < 0 || pd_bit < 0) return;
  uint8_t v = chip.Peek(reg);
  // With the marks in bits 4 and 3, 0x18 becomes 0x08 for a time-out while awake and 0x00 for one
  // during sleep.
  v = static_cast<uint8_t>(timed_out ? v & ~(1 << to_bit) : v | (1 << to_bit));
  v = static_cast<uint8_t>(powered_down ? v & ~(1 << pd_bit) : v | (1 << pd_bit));
  chip.Poke(reg, v);
}
}  // namespace

bool Chip::WatchdogEnabled() const {
  // An override decides alone, whatever the configuration says. Without one, a configuration the
  // image never set reads as ones, which leaves the enable bit on.
  if (wdt_override_) return *wdt_override_;
  if (core() == 16) {
    const int wdtcon = RegisterAddress("WDTCON");
    return (Config(0x300003) & 1) || (wdtcon >= 0 && (Peek(wdtcon) & 1));
  }
  return (Config(static_cast<uint32_t>(model_.config_address)) & WatchdogEnableMask(model_)) != 0;
}

uint64_t Chip::WatchdogPeriod() const {
  // Three bits choose a power of two, so an erased 0xFF multiplies the base period by 128.
  if (core() == 16) return wdt_base_period_ << ((Config(0x300003) >> 1) & 7);
  const uint8_t option = Option();
  // Bit 3 gives the prescaler to the watchdog: 0x0B multiplies the base period by 8, while 0x03
  // leaves it as it is.
  return (option & 0x08) ? wdt_base_period_ << (option & 7) : wdt_base_period_;
}

void Chip::WatchdogTimeout() {
  // Cleared here as well as in the reset, because waking a 14-bit or 16-bit core does not go
  // through ResetRegisters.
  wdt_count_ = 0;
  const int mark_reg = core() == 16 ? RegisterAddress("RCON") : status_address_;
  const int to_bit = core() == 16 ? BitPosition("RCON", "NOT_TO") : kTO;
  const int pd_bit = core() == 16 ? BitPosition("RCON", "NOT_PD") : kPD;
  if (sleeping_) {
    // 12-bit devices wake through a reset; the others go on after SLEEP.
    sleeping_ = false;
    if (core() == 12) ResetRegisters(false, true);
    // Must follow the reset above, which sets both marks again on the 12-bit core.
    SetMarks(*this, mark_reg, to_bit, pd_bit, true, true);
    return;
  }
  ++wdt_resets_;
  ResetRegisters(false);
  SetMarks(*this, mark_reg, to_bit, pd_bit, true, false);
}

void Chip::Tick(int cycles) {
  for (auto& p : peripherals_) p->Tick(cycles);
  if (!WatchdogEnabled()) return;
  wdt_count_ += static_cast<uint64_t>(cycles);
  // The period is worked out anew on every tick, so a changed prescaler acts at once on the count
  // already gathered. A time-out discards any overshoot.
  if (wdt_count_ >= WatchdogPeriod()) WatchdogTimeout();
}

uint32_t Chip::NextPc(uint32_t pc) const {
  switch (core()) {
    case 12: return (pc + 1) % ProgramEnd();  // the reset vector runs on into address 0
    // The counter wraps at 13 bits whatever the size of program memory, so running off a smaller
    // memory ends in a range fault at the next step.
    case 14: return (pc + 1) & 0x1FFF;
    default: return (pc + 2) & 0x1FFFFF;
  }
}

RunResult Chip::Step() {
  // A step that went well reports kCycleBudget with kNone. Run therefore looks only for kFault.
  auto result = [this](StopReason reason, Fault fault) {
    RunResult r;
    r.reason = reason;
    r.fault = fault;
    r.pc = pc_;
    r.cycles = cycles_;
    return r;
  };
  if (sleeping_) {
    if (!WatchdogEnabled()) return result(StopReason::kFault, Fault::kSleepForever);
    // Asleep the core counts nothing; only the watchdog's time passes.
    const uint64_t period = WatchdogPeriod();
    // Jumps straight to the time-out: a period of 18000 with 5000 already counted adds 13000
    // cycles. Peripherals are not ticked for this time.
    cycles_ += period > wdt_count_ ? period - wdt_count_ : 0;
    WatchdogTimeout();
    return result(StopReason::kCycleBudget, Fault::kNone);
  }
  const uint32_t at = pc_;
  // Kept because pc_ moves on before the instruction executes, while records of unmapped writes
  // need the instruction's own address.
  current_pc_ = at;
  const uint32_t index = core() == 16 ? at / 2 : at;
  // This test must precede the array accesses below, which rely on the index being in range.
  if (at >= ProgramEnd() || (core() == 16 && (at & 1))) return result(StopReason::kFault, Fault::kPcOutOfRange);
  if (!programmed_[index]) return result(StopReason::kFault, Fault::kBlankWord);
  const uint16_t word = program_[index];
  ++executions_[index];
  const Instruction* in = Decode(core(), word);
  if (in == nullptr) return result(StopReason::kFault, Fault::kInvalidOpcode);

  // Set before executing so that a jump can overwrite it.
  pc_ = NextPc(at);
  extra_cycles_ = 0;
  pc_written_ = false;
  fault_ = Fault::kNone;
  Execute(*in, word);
  if (fault_ != Fault::kNone) {
    // A faulting instruction leaves the counter on itself and costs no cycles, so the result
    // points at the culprit.
    pc_ = at;
    return result(StopReason::kFault, fault_);
  }
  const int cycles = 1 + extra_cycles_ + (pc_written_ ? 1 : 0);
  cycles_ += static_cast<uint64_t>(cycles);
  // Ticking comes before the interrupt check so that a flag raised during this instruction is
  // taken at its end.
  Tick(cycles);
  TakeInterrupt();
  // Catches a fault raised while the interrupt pushed its return address.
  if (fault_ != Fault::kNone) return result(StopReason::kFault, fault_);
  return result(StopReason::kCycleBudget, Fault::kNone);
}

// INTCON holds three sources in the same places on both cores: flags in bits
// 0 to 2, their enables in bits 3 to 5; PEIE (bit 6) lets the peripheral
// flags of PIR1 and PIR2 through their PIE bits; GIE is bit 7. Taking an
// interrupt clears GIE and calls the vector, as a CALL would (two cycles);
// the 16-bit core also keeps W, STATUS and BSR for RETFIE FAST, whichever
// vector it takes.
void Chip::TakeInterrupt() {
  if (core() == 12) return;
  bool low = false;
  if (core() == 16) {
    const int pending = PendingInterrupt16();
    if (pending == 0) return;
    low = pending == 2;
  } else {
    const uint8_t control = data_[0x0B];
    if (!(control & 0x80)) return;
    // Shifting the enables down onto the flags pairs them up: 0xA4 gives 0x04, an enabled and
    // raised timer flag.
    bool pending = ((control >> 3) & control & 0x07) != 0;
    if (control & 0x40) {
      for (const auto& [flags, enables] : {std::pair{"PIR1", "PIE1"}, std::pair{"PIR2", "PIE2"}}) {
        const int f = RegisterAddress(flags), e = RegisterAddress(enables);
        if (f >= 0 && e >= 0 && (Peek(f) & Peek(e)) != 0) pending = true;
      }
    }
    if (!pending) return;
  }
  Push(pc_);
  if (fault_ != Fault::kNone) return;
  // Taken after the push, so the depth includes the return address.
  interrupt_frames_.push_back(stack_.size());
  interrupts_.push_back({pc_, low, cycles_});
  const int intcon = core() == 16 ? 0xFF2 : 0x0B;
  // The low-priority vector clears GIEL, every other entry GIE (GIEH).
  data_[static_cast<size_t>(intcon)] &= static_cast<uint8_t>(low ? 0xBF : 0x7F);
  if (core() == 16) {
    shadow_w_ = W();
    shadow_status_ = data_[kStatus16];
    shadow_bsr_ = data_[kBsr16];
  }
  pc_ = core() == 16 ? (low ? 0x18 : 0x08) : 0x04;
  cycles_ += 2;
  // Runs after the vector is set, so that a watchdog reset within these two cycles leaves the
  // reset vector in pc_.
  Tick(2);
}

// Sources of the 16-bit core: the three of INTCON, INT1 and INT2 of INTCON3
// and the peripheral flags of PIR1 and PIR2, each with a priority bit (INT0
// is always of high priority). Without IPEN every source goes through GIE
// (the peripheral ones also through PEIE) to the vector at 0x08.
int Chip::PendingInterrupt16() const {
  // Returns 0 for nothing to take, 1 for the vector at 0x08 and 2 for the one at 0x18.
  const uint8_t intcon = Peek(0xFF2), intcon2 = Peek(0xFF1), intcon3 = Peek(0xFF0);
  const int rcon = RegisterAddress("RCON");
  const bool priorities = rcon >= 0 && (Peek(rcon) & 0x80);
  bool high = false, low = false, peripheral = false;
  auto offer = [&](bool raised, bool high_priority, bool from_peripheral) {
    if (!raised) return;
    // Peripheral sources are kept apart here because without priorities they need PEIE as well.
    if (!priorities && from_peripheral) peripheral = true;
    else if (!priorities || high_priority) high = true;
    else low = true;
  };
  offer((intcon & 0x01) && (intcon & 0x08), intcon2 & 0x01, false);  // RB port change
  offer((intcon & 0x02) && (intcon & 0x10), true, false);            // INT0
  offer((intcon & 0x04) && (intcon & 0x20), intcon2 & 0x04, false);  // TMR0
  offer((intcon3 & 0x01) && (intcon3 & 0x08), intcon3 & 0x40, false);  // INT1
  offer((intcon3 & 0x02) && (intcon3 & 0x10), intcon3 & 0x80, false);  // INT2
  for (const auto& [flags, enables, levels] :
       {std::tuple{"PIR1", "PIE1", "IPR1"}, std::tuple{"PIR2", "PIE2", "IPR2"}}) {
    const int f = RegisterAddress(flags), e = RegisterAddress(enables), l = RegisterAddress(levels);
    if (f < 0 || e < 0) continue;
    const uint8_t raised = Peek(f) & Peek(e);
    const uint8_t level = l >= 0 ? Peek(l) : 0xFF;
    // One register can raise both levels: flags 0x21 with priorities 0x01 offer bit 0 as high and
    // bit 5 as low.
    offer((raised & level) != 0, true, true);
    offer((raised & ~level) != 0, false, true);
  }
  if (!(intcon & 0x80)) return 0;
  if (!priorities) return high || (peripheral && (intcon & 0x40)) ? 1 : 0;
  if (high) return 1;
  // With priorities on, bit 6 gates the low level only, and a pending high source has already won.
  return low && (intcon & 0x40) ? 2 : 0;
}

RunResult Chip::Run(uint64_t max_cycles, const std::vector<uint32_t>& stop_at) {
  const uint64_t start = cycles_;
  for (bool first = true;; first = false) {
    // The first pass skips this test so that a run starting on a stop address can leave it. A
    // sleeping chip has not reached the address yet, even if pc_ already holds it.
    if (!first && !sleeping_ && std::find(stop_at.begin(), stop_at.end(), pc_) != stop_at.end()) {
      RunResult r;
      r.reason = StopReason::kReachedAddress;
      r.pc = pc_;
      r.cycles = cycles_;
      return r;
    }
    // Checked between instructions, so the last one may overshoot: with 99 of 100 cycles spent, a
    // two-cycle instruction ends the run at 101. A stop address reached as the budget runs out
    // still counts as reached.
    if (cycles_ - start >= max_cycles) {
      RunResult r;
      r.pc = pc_;
      r.cycles = cycles_;
      return r;
    }
    const RunResult r = Step();
    if (r.reason == StopReason::kFault) return r;
  }
}

}  // namespace sim
