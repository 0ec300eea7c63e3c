#pragma once
// Devices on the buses the kit's programs drive, for the tests: an I2C
// memory reached through two port pins or through the MSSP module, a
// one-wire device on one pin, a UART receiver and a shift register on a
// data and a clock pin. The pins are open-drain where the bus is: a line is
// low when the chip drives it low (an output with latch 0) or the device
// pulls it low, else the pull-up holds it high. A device's pins reach the
// program through the ports' input source: Level() answers for its lines.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim/chip.h"
#include "tests/sim/peripherals.h"

namespace sim {

struct PinRef {
  char port;
  int bit;
};

// The chip drives the pin low.
bool ChipPullsLow(Chip& chip, PinRef pin);

// An I2C memory of 256 bytes with one address byte after its control byte
// (a 24C02), or of 4096 bytes with two, high byte first (a 24C32): writes
// store at the address and count up, reads fetch from it.
class I2cMemory {
 public:
  explicit I2cMemory(uint8_t address7 = 0x50, int address_bytes = 1)
      : address7_(address7), address_bytes_(address_bytes == 2 ? 2 : 1),
        cells_(address_bytes_ == 2 ? 4096 : 256, 0) {}
  void Start();
  void Stop();
  bool Write(uint8_t byte);   // a byte from the master; true: acknowledged
  uint8_t Read();             // a byte for the master
  void MasterAck(bool ack);   // the master's answer to a byte read
  uint8_t& Cell(int address) { return cells_[static_cast<size_t>(address) & (cells_.size() - 1)]; }
  // "S", "P", "W a0+", "R 34", "A", "N": what passed on the bus, in order.
  const std::vector<std::string>& Log() const { return log_; }

 private:
  enum class Phase { kIdle, kControl, kPointerHigh, kPointer, kWrite, kRead, kIgnore };
  uint8_t& At(unsigned address) { return cells_[address & (cells_.size() - 1)]; }
  uint8_t address7_;
  int address_bytes_;
  Phase phase_ = Phase::kIdle;
  unsigned pointer_ = 0;
  std::vector<uint8_t> cells_;
  std::vector<std::string> log_;
};

// The memory on SDA and SCL port pins, driven bit by bit by the program.
class I2cPins : public Peripheral {
 public:
  I2cPins(Chip& chip, I2cMemory& memory, PinRef sda, PinRef scl);
  std::optional<bool> Level(char port, int bit) const;
  void Tick(int cycles) override;

 private:
  bool Line(PinRef pin, bool device_low) const;
  Chip& chip_;
  I2cMemory& memory_;
  PinRef sda_pin_, scl_pin_;
  bool sda_ = true, scl_ = true;  // the lines after the last instruction
  bool device_low_ = false;       // the memory pulls SDA low
  int bit_ = 0;                   // clocks of the current byte, 0 to 9
  uint8_t byte_ = 0;
  bool sending_ = false;          // the memory sends the byte
  bool addressed_ = false;        // the byte after a start is the control byte
  bool read_next_ = false;        // the control byte asked for a read
  bool ack_ = false;
};

// The memory behind the MSSP module in I2C master mode: start, restart,
// stop, receive and acknowledge conditions and the byte transmitted through
// SSPBUF, each completing a few cycles after the program asks for it.
class Mssp : public Peripheral {
 public:
  Mssp(Chip& chip, I2cMemory& memory);
  void Tick(int cycles) override;

 private:
  void Finish();
  Chip& chip_;
  I2cMemory& memory_;
  int sspcon2_ = -1, sspstat_ = -1, sspbuf_ = -1;
  int pending_ = 0;  // cycles until the running condition completes
  int pending_bit_ = -1;
  bool transmitting_ = false;
};

// A one-wire device: a reset (the line low for 480 microseconds or more) is
// answered with a presence pulse; the bytes written are collected; after a
// command byte with a reply the device answers the next read slots with the
// reply's bits, least significant first; a read slot with no reply bit
// left is answered with the idle byte's bits when one is set (every slot is
// then a read slot: a device for programs that only read).
class OneWireDevice : public Peripheral {
 public:
  OneWireDevice(Chip& chip, PinRef pin, double cycles_per_us);
  void SetPresent(bool present) { present_ = present; }
  void SetReply(uint8_t command, std::vector<uint8_t> bytes);
  void SetIdleAnswer(uint8_t byte) { idle_answer_ = byte; }
  std::optional<bool> Level(char port, int bit) const;
  void Tick(int cycles) override;
  const std::vector<uint8_t>& Received() const { return received_; }
  int Resets() const { return resets_; }

 private:
  bool DeviceLow(uint64_t cycle) const;
  Chip& chip_;
  PinRef pin_;
  double per_us_;
  bool present_ = true;
  uint8_t command_ = 0;
  std::vector<uint8_t> reply_;
  bool chip_low_ = false;
  bool read_slot_ = false;
  uint64_t fall_ = 0;
  uint64_t low_from_ = 0, low_until_ = 0;  // the device pulls the line low
  int bits_ = 0;
  uint8_t byte_ = 0;
  std::vector<bool> sending_;  // bits still to answer read slots with
  std::optional<uint8_t> idle_answer_;
  std::vector<uint8_t> received_;
  int resets_ = 0;
};

// The UART receiver: bytes arrive at given cycles; RCIF is set while one is
// waiting; reading RCREG takes the oldest (and repeats the last when none).
class UartRx : public Peripheral {
 public:
  explicit UartRx(Chip& chip);
  void Arrive(uint8_t byte, uint64_t cycle) { queue_.push_back({cycle, byte}); }
  void Tick(int cycles) override;
  int Reads() const { return reads_; }

 private:
  void Update();
  Chip& chip_;
  int rcreg_ = -1, rcif_reg_ = -1, rcif_bit_ = -1;
  struct Pending {
    uint64_t cycle;
    uint8_t byte;
  };
  std::vector<Pending> queue_;
  uint8_t last_ = 0;
  int reads_ = 0;
};

// A shift register on a data and a clock pin. It records the data pin's
// level at every leading clock edge (a pulse away from the clock's idle
// level) and, for SHIFTIN, presents `bits` on the data pin one after the
// other: the first before the first pulse and each next one after a
// trailing edge, or (with `after_edge`) each one after a leading edge.
class ShiftRegister {
 public:
  ShiftRegister(Chip& chip, PinRef data, PinRef clock, bool clock_idle_high);
  void Present(std::vector<bool> bits, bool after_edge);
  std::optional<bool> Level(char port, int bit, uint64_t cycle) const;
  // The data level at each leading edge of the clock so far.
  std::vector<bool> Sampled() const;
  int Pulses() const;

 private:
  // Reads the ports' changes that came since the last look. The data pin is
  // read at every access to its port, and a long run has many changes: a
  // scan of the whole record at each read made such a run quadratic.
  void CatchUp() const;
  Chip& chip_;
  PinRef data_, clock_;
  char data_letter_, clock_letter_;  // as the ports record them
  bool idle_high_;
  std::vector<bool> bits_;
  bool after_edge_ = false;
  // What was read of the record so far (it only grows until a power-on
  // reset starts it over).
  struct Seen {
    uint64_t record_start = 0;
    size_t scanned = 0;
    bool clock_level = false;
    std::vector<uint64_t> leading, trailing;  // the clock's edges, by cycle
    std::vector<PinChange> data;              // the data pin's changes
  };
  mutable Seen seen_;
};

// A 4 x 4 keypad on PORTB: a pressed key (row * 4 + column) pulls its
// column (bits 4-7) low while the program drives its row (bits 0-3) low.
// Attach the result as the ports' input source.
Ports::InputSource Keypad(Chip& chip, std::vector<int> pressed);

}  // namespace sim
