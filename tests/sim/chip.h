#pragma once
// A simulated JEX microcontroller for the tests: the 12-bit, 14-bit or
// enhanced 16-bit core of one of the kit's device models, with its program
// memory, data memory (banks, mirrors, special-function registers), EEPROM,
// hardware stack, watchdog and a few peripherals. It runs a HEX image the kit
// built and counts instruction cycles as the hardware does.
//
//   sim::Chip chip(*devices::FindDeviceModel("1QB02"));
//   chip.LoadHex(lines);                       // the .HEX file's lines
//   sim::RunResult r = chip.Run(100000, {end_address});
//   chip.Peek(0x20);                           // a RAM byte
//
// Peripherals see the core only through register hooks (OnRead, OnWrite) and
// a tick after every instruction, so new ones can be attached without
// touching the core. An interrupt flag a peripheral sets calls the interrupt
// vector when its enable bit and the global enable are set (14- and 16-bit
// cores). The 16-bit core with priorities on (RCON's IPEN) takes a source of
// high priority through the vector at 0x08 while GIEH is set, and one of low
// priority through 0x18 while GIEH and GIEL are set, so a high-priority
// interrupt can break into the low-priority handler.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/device_models.h"
#include "tests/sim/instruction_set.h"
#include "tests/sim/memory_map.h"

namespace sim {

class Ports;
class Timer0;
class Timer1;
class Eeprom;
class Adc;
class UartTx;

enum class StopReason { kReachedAddress, kCycleBudget, kFault };

enum class Fault {
  kNone,
  kStackOverflow,   // a call or push with the hardware stack full
  kStackUnderflow,  // a return or pop with the stack empty
  kInvalidOpcode,   // a word that is no instruction of the core
  kPcOutOfRange,    // the program counter left program memory
  kBlankWord,       // the program counter reached a word the image never set
  kSleepForever,    // SLEEP with the watchdog off: nothing would wake the chip
  kHalt,            // the HALT instruction
};

const char* FaultName(Fault fault);

struct RunResult {
  StopReason reason = StopReason::kCycleBudget;
  Fault fault = Fault::kNone;
  uint32_t pc = 0;      // the next instruction; after a fault the faulting one
  uint64_t cycles = 0;  // instruction cycles since power-on
  bool Reached() const { return reason == StopReason::kReachedAddress; }
  std::string Describe() const;
};

// A write that went to an address where the device has no register.
struct UnmappedWrite {
  int address;  // the data address after bank selection (or the indirect one)
  uint32_t pc;  // the instruction that wrote it
};

using ReadHook = std::function<uint8_t()>;
using WriteHook = std::function<void(uint8_t)>;

// Something beside the core: it installs register hooks when it is made and
// is told of resets and of the cycles every instruction took.
class Peripheral {
 public:
  virtual ~Peripheral() = default;
  virtual void Reset(bool /*power_on*/) {}
  virtual void Tick(int /*cycles*/) {}
};

class Chip {
 public:
  explicit Chip(const devices::DeviceModel& model);
  ~Chip();
  Chip(const Chip&) = delete;
  Chip& operator=(const Chip&) = delete;

  const devices::DeviceModel& model() const { return model_; }
  int core() const { return model_.core; }  // 12, 14 or 16

  // ---- program image ------------------------------------------------------
  // Loads an Intel HEX file (INHX8M or INHX32): program words, EEPROM data
  // and configuration words; then a power-on reset. Returns "" or the error.
  std::string LoadHex(const std::vector<std::string>& lines);
  // The same from the image's bytes by byte address.
  void LoadImage(const std::map<uint32_t, uint8_t>& bytes);
  // Program addresses count as the program counter does: words on the 12-
  // and 14-bit cores, bytes (even addresses) on the 16-bit core.
  void SetProgramWord(uint32_t address, uint16_t word);
  std::optional<uint16_t> ProgramWord(uint32_t address) const;
  uint32_t ProgramEnd() const;  // first address past program memory
  uint32_t ResetVector() const;
  // Configuration: the word at `address` (12/14-bit, a word address) or the
  // byte (16-bit); the erased value when the image has none.
  uint16_t Config(uint32_t address) const;

  // ---- flash self-write (16-bit core) -------------------------------------
  // TBLWT fills a holding block of 64 bytes by the pointer's low six bits; a
  // write sequence then programs the block of 64 bytes around the byte
  // address into flash (programming only clears bits, so a block must be
  // erased first), and an erase sets a block to 0xFF. The holding block is
  // 0xFF again after each write.
  static constexpr uint32_t kFlashBlock = 64;
  void ProgramFlashBlock(uint32_t byte_address);
  void EraseFlashBlock(uint32_t byte_address);
  uint32_t TablePointer() const;

  // ---- running ------------------------------------------------------------
  void PowerOnReset();
  // Runs until the program counter reaches one of `stop_at` (checked before
  // each instruction, except the first of this call), until `max_cycles`
  // more cycles have passed, or until a fault.
  RunResult Run(uint64_t max_cycles, const std::vector<uint32_t>& stop_at = {});
  RunResult Step();

  // ---- core state ---------------------------------------------------------
  uint8_t W() const;
  void SetW(uint8_t value);
  uint32_t Pc() const { return pc_; }
  void SetPc(uint32_t pc) { pc_ = pc; }
  uint64_t Cycles() const { return cycles_; }
  int StackDepth() const { return static_cast<int>(stack_.size()); }
  int StackLimit() const { return stack_limit_; }
  bool Sleeping() const { return sleeping_; }
  uint8_t Status() const { return data_[static_cast<size_t>(status_address_)]; }
  bool StatusFlag(StatusBit bit) const { return (Status() >> bit) & 1; }
  // The time-out and power-down marks (active low in the hardware).
  bool TimedOut() const;
  bool PoweredDown() const;
  uint8_t Option() const;  // the 12-bit OPTION register or OPTION_REG

  // ---- data memory --------------------------------------------------------
  int DataSize() const { return map_.size; }
  // The model's special-function register; -1 when the model has none.
  int RegisterAddress(std::string_view name) const;
  // Bit position of a named bit of a register; -1 when unknown.
  int BitPosition(std::string_view reg, std::string_view bit) const;
  // Reads and writes at a data address (bank already chosen) as an
  // instruction would, through the register hooks.
  uint8_t Read(int address);
  void Write(int address, uint8_t value);
  // The stored byte, without hooks or side effects.
  uint8_t Peek(int address) const;
  void Poke(int address, uint8_t value);
  bool Mapped(int address) const { return map_.Resolve(address) != kUnmapped; }
  const std::vector<UnmappedWrite>& UnmappedWrites() const { return unmapped_writes_; }

  // ---- peripherals --------------------------------------------------------
  // One hook per address and direction; a later hook replaces an earlier.
  void OnRead(int address, ReadHook hook);
  void OnWrite(int address, WriteHook hook);
  Peripheral& Attach(std::unique_ptr<Peripheral> peripheral);
  // The chip's own peripherals, then the attached ones in their order.
  const std::vector<std::unique_ptr<Peripheral>>& Peripherals() const { return peripherals_; }
  Ports& ports() { return *ports_; }
  Timer0& timer0() { return *timer0_; }
  Timer1& timer1() { return *timer1_; }
  Eeprom& eeprom() { return *eeprom_; }
  Adc& adc() { return *adc_; }
  UartTx& uart() { return *uart_; }

  // ---- interrupts -----------------------------------------------------------
  // Every interrupt the core took: the address it returns to (the
  // instruction it came before), whether it went to the 16-bit core's
  // low-priority vector, and the cycle.
  struct TakenInterrupt {
    uint32_t from;
    bool low;
    uint64_t cycle;
  };
  const std::vector<TakenInterrupt>& Interrupts() const { return interrupts_; }
  // How many times the instruction at the address has run since power-on.
  uint32_t Executions(uint32_t address) const;

  // ---- banks at jump targets -----------------------------------------------
  // The RAM bank the next direct access reaches: STATUS RP1:RP0 (14-bit),
  // FSR bits 6:5 (banked 12-bit devices), BSR (16-bit).
  int SelectedBank() const;
  // A jump (goto, call, branch, return or PCL write) that arrives at one of
  // these addresses with a bank other than 0 selected is recorded: the
  // generated program's labels all expect bank 0.
  struct BankedArrival {
    uint32_t from;
    uint32_t to;
    int bank;
  };
  void WatchJumpTargets(std::vector<uint32_t> addresses);
  const std::vector<BankedArrival>& BankedArrivals() const { return banked_arrivals_; }

  // ---- watchdog -----------------------------------------------------------
  // On when the configuration word enables it (an erased word does).
  bool WatchdogEnabled() const;
  void SetWatchdogEnabled(bool on) { wdt_override_ = on; }
  // Cycles of one watchdog period before the prescaler; 18000 by default
  // (18 ms at 4 MHz).
  void SetWatchdogBasePeriod(uint64_t cycles) { wdt_base_period_ = cycles; }
  uint64_t WatchdogPeriod() const;
  int WatchdogResets() const { return wdt_resets_; }

 private:
  struct Location {
    int canonical;  // kUnmapped, kNowhere or a canonical address
    int address;    // the address the instruction meant, for reports
  };
  static constexpr int kNowhere = -2;  // indirect access through an indirect register

  // instruction_set execution (execute.cpp)
  void Execute(const Instruction& in, uint16_t word);
  int DirectAddress(uint16_t word) const;
  Location Effective(int address);
  uint8_t Load(const Location& at);
  void Store(const Location& at, uint8_t value);
  void SetFlags(uint8_t mask, uint8_t values);
  void Skip();
  void Push(uint32_t return_address);
  std::optional<uint32_t> Pop();
  // `watched`: a jump that must arrive at the program's labels in bank 0 (an
  // interrupt's return goes back to wherever it came from, in any bank).
  void Jump(uint32_t target, bool watched = true);
  uint8_t ReadProgramByte(uint32_t address) const;

  void InstallCoreRegisters();
  void ResetRegisters(bool power_on, bool keep_stack = false);
  void WatchdogTimeout();
  void Tick(int cycles);
  void TakeInterrupt();
  // The 16-bit core's pending interrupt by priority: 0 none, 1 high, 2 low.
  int PendingInterrupt16() const;
  uint32_t NextPc(uint32_t pc) const;

  const devices::DeviceModel& model_;
  MemoryMap map_;
  std::vector<uint8_t> data_;
  std::vector<ReadHook> read_hooks_;
  std::vector<WriteHook> write_hooks_;
  std::vector<std::unique_ptr<Peripheral>> peripherals_;
  Ports* ports_ = nullptr;
  Timer0* timer0_ = nullptr;
  Timer1* timer1_ = nullptr;
  Eeprom* eeprom_ = nullptr;
  Adc* adc_ = nullptr;
  UartTx* uart_ = nullptr;

  std::vector<uint16_t> program_;       // by word
  std::vector<bool> programmed_;
  std::vector<uint8_t> flash_latch_ = std::vector<uint8_t>(kFlashBlock, 0xFF);
  std::map<uint32_t, uint16_t> config_;

  uint8_t w_ = 0;
  uint8_t option_ = 0xFF;  // 12-bit core: loaded by the OPTION instruction
  uint32_t pc_ = 0;
  uint64_t cycles_ = 0;
  std::vector<uint32_t> stack_;
  // The stack depths at which an interrupt pushed its return address: the
  // return that pops it goes back to where the program was broken into,
  // which may be a label's first instruction with any bank selected.
  std::vector<size_t> interrupt_frames_;
  int stack_limit_ = 8;
  bool stack_full_ = false, stack_underflow_ = false;  // 16-bit STKPTR marks
  uint8_t shadow_w_ = 0, shadow_status_ = 0, shadow_bsr_ = 0;  // 16-bit fast return
  int status_address_ = 3;
  bool sleeping_ = false;

  // per instruction
  int extra_cycles_ = 0;
  bool pc_written_ = false;
  Fault fault_ = Fault::kNone;
  uint32_t current_pc_ = 0;

  std::vector<UnmappedWrite> unmapped_writes_;
  std::vector<TakenInterrupt> interrupts_;
  std::vector<uint32_t> executions_;  // by word
  std::vector<uint32_t> watched_targets_;  // sorted
  std::vector<BankedArrival> banked_arrivals_;
  std::optional<bool> wdt_override_;
  uint64_t wdt_base_period_ = 18000;
  uint64_t wdt_count_ = 0;
  int wdt_resets_ = 0;
};

}  // namespace sim
