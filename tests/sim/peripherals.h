#pragma once
// The peripherals every simulated chip carries, as far as the kit's programs
// lean on them: ports with their direction registers, TMR0, the data EEPROM,
// the A/D converter and the UART transmitter. Each finds its registers in the
// device model by name and works through the chip's register hooks.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/sim/chip.h"

namespace sim {

// A pin's level as the outside world sees it, from the cycle it changed.
struct PinChange {
  uint64_t cycle;
  char port;    // 'A' to 'E', 'G' for GPIO
  int bit;
  bool level;
  bool output;  // driven by the chip (else the level the input sees)
};

class Ports : public Peripheral {
 public:
  explicit Ports(Chip& chip);

  // Ports by letter: 'A' to 'E'; a GPIO port is 'G' (and 'B' where the
  // model also names it PORTB).
  bool Has(char port) const { return Find(port) != nullptr; }
  // The level an input pin sees, unless the input source says otherwise.
  void SetInput(char port, int bit, bool level);
  // Asked for an input pin's level whenever the program reads its port;
  // nullopt leaves the level set by SetInput.
  using InputSource = std::function<std::optional<bool>(char port, int bit, uint64_t cycle)>;
  void SetInputSource(InputSource source) { source_ = std::move(source); }

  bool Level(char port, int bit) const;  // the pin now
  uint8_t Latch(char port) const;
  uint8_t Tris(char port) const;
  // Every change of a pin's level or direction, in order.
  const std::vector<PinChange>& Changes() const { return changes_; }
  // The changes of one pin.
  std::vector<PinChange> Changes(char port, int bit) const;
  // The letter a port's changes are recorded under ('B' and 'G' may name
  // one port); 0 for a port the chip does not have.
  char RecordedLetter(char port) const;
  // How often a power-on reset started the record of changes over: a
  // reader that keeps its place in Changes() starts again when this moves.
  uint64_t RecordStarts() const { return record_starts_; }

  // The 12-bit core's TRIS instruction: `port_address` is the port register.
  void WriteTrisOf(int port_address, uint8_t value);

  void Reset(bool power_on) override;

 private:
  struct Port {
    char letter;
    char alias;  // a second letter, or 0
    int address;
    int tris_address;  // -1 on the 12-bit core (written by TRIS)
    int lat_address;   // 16-bit core only, else -1
    uint8_t latch = 0;
    uint8_t tris = 0xFF;
    uint8_t inputs = 0;       // levels set by SetInput
    uint8_t shown_level = 0;  // as last recorded
    uint8_t shown_output = 0;
  };
  const Port* Find(char port) const;
  Port* Find(char port);
  uint8_t Pins(const Port& p) const;
  void Record(Port& p);

  Chip& chip_;
  std::vector<Port> ports_;
  InputSource source_;
  std::vector<PinChange> changes_;
  uint64_t record_starts_ = 0;
};

// TMR0 counting instruction cycles through its prescaler (OPTION on the 12-
// and 14-bit cores, T0CON on the 16-bit core). An external clock source is
// not simulated: the timer then stands still.
class Timer0 : public Peripheral {
 public:
  explicit Timer0(Chip& chip);
  void Reset(bool power_on) override;
  void Tick(int cycles) override;

 private:
  void Increment();
  Chip& chip_;
  int tmr0_ = -1, tmr0h_ = -1, t0con_ = -1, overflow_reg_ = -1, overflow_bit_ = -1;
  uint16_t count_ = 0;
  uint32_t prescale_ = 0;
  int inhibit_ = 0;  // cycles without counting after a write
};

// TMR1 counting instruction cycles through its prescaler (T1CON bits 4-5)
// while TMR1ON is set; its overflow sets TMR1IF. An external clock source is
// not simulated.
class Timer1 : public Peripheral {
 public:
  explicit Timer1(Chip& chip);
  void Reset(bool power_on) override;
  void Tick(int cycles) override;

 private:
  Chip& chip_;
  int tmr1l_ = -1, tmr1h_ = -1, t1con_ = -1, flag_reg_ = -1, flag_bit_ = -1;
  uint32_t prescale_ = 0;
};

// An interrupt line that fires at random instants: it sets its flag (INTF,
// INT0IF, INT1IF ...) after a random gap of 1 to `max_gap` cycles, counted
// only while the flag is clear and the interrupt could be taken (its enable
// bit set, and GIE, or on the 16-bit core GIEH and for a low-priority line
// also GIEL). The program thus runs between two interrupts, and over many
// of them they land before every instruction it has. A line that leaves the
// program its share adds to each gap the cycles from its last firing until
// it could count again (the handler's pass), so that a long handler under a
// short gap slows the program down at most by half instead of stopping it.
class InterruptSource : public Peripheral {
 public:
  InterruptSource(Chip& chip, const std::string& flag, bool low_priority, uint32_t max_gap, uint64_t seed,
                  bool leave_the_program_its_share = false);
  void Tick(int cycles) override;
  void Reset(bool power_on) override;
  bool LowPriority() const { return low_; }
  // The cycles it set its flag at since power-on, in order: each is one
  // event of the line, since it fires only while its flag is clear.
  const std::vector<uint64_t>& Firings() const { return firings_; }

 private:
  uint32_t NextGap();
  Chip& chip_;
  bool low_;
  int flag_reg_ = -1, flag_bit_ = -1, enable_reg_ = -1, enable_bit_ = -1, intcon_ = -1;
  uint8_t gate_ = 0x80;
  uint32_t max_gap_;
  uint64_t state_;
  uint32_t gap_ = 0, count_ = 0;
  bool share_ = false;
  bool fired_ = false;     // set its flag, and has not counted since
  uint64_t busy_ = 0;      // cycles since it fired
  std::vector<uint64_t> firings_;
};

// The data EEPROM: EEADR, EEDATA, EECON1 and the 0x55/0xAA unlock through
// EECON2, which the device takes only as the exact sequence of five
// instructions (move 0x55, write it, move 0xAA, write it, set WR): an
// instruction between them (an interrupt's, say) leaves the write undone
// without a word. A read is immediate; a write completes `write_cycles` later, then
// clears WR and sets EEIF. With EEPGD set the same registers reach program
// memory: reads on the 14-bit core, and writes on both flash-writing cores
// (see Chip's flash self-write).
class Eeprom : public Peripheral {
 public:
  explicit Eeprom(Chip& chip);
  int Size() const { return static_cast<int>(bytes_.size()); }
  uint8_t Data(int address) const;
  void SetData(int address, uint8_t value);
  void SetWriteCycles(int cycles) { write_cycles_ = cycles; }
  int Writes() const { return writes_; }
  int ProgramWrites() const { return program_writes_; }

  void Reset(bool power_on) override;
  void Tick(int cycles) override;

 private:
  void Control(uint8_t value);
  void ProgramWrite(uint8_t control);
  Chip& chip_;
  std::vector<uint8_t> bytes_;
  int eeadr_ = -1, eeadrh_ = -1, eedata_ = -1, eedath_ = -1, eecon1_ = -1;
  int eeif_reg_ = -1, eeif_bit_ = -1;
  int unlock_ = 0;  // 0 none, 1 after 0x55, 2 after 0x55 0xAA
  uint64_t steps_ = 0, unlock_step_ = 0;  // instructions seen; when the last unlock write came
  int write_cycles_ = 40;
  int pending_ = 0;  // cycles left of a running write
  int pending_address_ = 0;
  uint8_t pending_value_ = 0;
  int writes_ = 0;
  int program_writes_ = 0;
};

// The A/D converter: setting GO starts a conversion of the selected channel,
// which ends `conversion_cycles` later with the value the test set for that
// channel in ADRESH:ADRESL (as ADFM justifies it), GO clear and ADIF set.
class Adc : public Peripheral {
 public:
  explicit Adc(Chip& chip);
  void SetValue(int channel, int value) { values_[static_cast<size_t>(channel & 15)] = value; }
  void SetConversionCycles(int cycles) { conversion_cycles_ = cycles; }
  int Conversions() const { return conversions_; }

  void Reset(bool power_on) override;
  void Tick(int cycles) override;

 private:
  void Finish();
  Chip& chip_;
  int adcon0_ = -1, go_bit_ = -1, chs_bit_ = -1, chs_width_ = 0;
  int adresh_ = -1, adresl_ = -1, adfm_reg_ = -1, adfm_bit_ = -1, adif_reg_ = -1, adif_bit_ = -1;
  int values_[16] = {};
  int conversion_cycles_ = 20;
  int pending_ = 0;
  int conversions_ = 0;
};

// The UART transmitter: every byte written to TXREG, with its cycle. The
// transmitter is always ready (TRMT and TXIF stay set).
class UartTx : public Peripheral {
 public:
  struct Sent {
    uint64_t cycle;
    uint8_t value;
  };
  explicit UartTx(Chip& chip);
  const std::vector<Sent>& Bytes() const { return sent_; }
  std::string Text() const;

  void Reset(bool power_on) override;

 private:
  Chip& chip_;
  int txreg_ = -1, txsta_ = -1, txif_reg_ = -1, txif_bit_ = -1;
  std::vector<Sent> sent_;
};

}  // namespace sim
