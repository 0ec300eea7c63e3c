#pragma once
// What a character LCD module and a serial receiver make of a program's pin
// changes: the LCD latches its data lines on each falling edge of E (with RS
// telling command from data, a 4-bit bus taking two strobes a byte once the
// module has been switched to it), the receiver samples an asynchronous
// line in the middle of each bit. Both read the record of pin changes the
// simulated ports keep, so a test runs the program first and decodes after.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/sim/peripherals.h"

namespace sim {

struct LcdWiring {
  char data_port = 'B';
  int data_low_bit = 4;  // 4-bit bus: 0 for pins 0-3, 4 for pins 4-7
  bool eight_bit = false;
  char rs_port = 'B';
  int rs_bit = 3;
  char en_port = 'B';
  int en_bit = 2;
};

// A byte the module took: a command (RS low) or a character (RS high).
struct LcdTransfer {
  uint64_t cycle;
  bool command;
  uint8_t value;
};

// An HD44780-style module: 128 bytes of display RAM, the address counter
// stepping up after each character, the clear, home, set-address and
// function-set commands.
class LcdModule {
 public:
  explicit LcdModule(LcdWiring wiring) : wiring_(wiring) {}
  // Replays the recorded pin changes of a run.
  void Replay(const std::vector<PinChange>& changes);

  const std::vector<LcdTransfer>& Transfers() const { return transfers_; }
  // Every character written, in order (commands left out).
  std::string Written() const;
  // The first `width` characters of a display line (1 to 4, 20-column
  // module addressing: lines start at 0x00, 0x40, 0x14, 0x54), blanks
  // trimmed at the end.
  std::string Line(int line, int width = 20) const;
  int Address() const { return address_; }
  // Strobes that came while the module was still busy with a clear or home
  // command (it needs 1.52 ms: SetClearCycles gives that in the run's
  // cycles, 1520 at 4 MHz by default).
  int StrobesWhileBusy() const { return strobes_while_busy_; }
  void SetClearCycles(uint64_t cycles) { clear_cycles_ = cycles; }

 private:
  void Take(uint64_t cycle, bool rs, uint8_t bus);
  void Execute(uint64_t cycle, bool command, uint8_t value);

  LcdWiring wiring_;
  bool four_bit_mode_ = false;
  bool pending_nibble_ = false;
  uint8_t high_nibble_ = 0;
  uint8_t ram_[128] = {};
  int address_ = 0;
  uint64_t busy_until_ = 0;
  uint64_t clear_cycles_ = 1520;
  int strobes_while_busy_ = 0;
  std::vector<LcdTransfer> transfers_;
};

// One byte of an asynchronous frame: 8 data bits, least significant first,
// between a start bit and a stop bit.
struct SerialByte {
  uint64_t cycle;  // of the start edge
  uint8_t value;
  bool framing_error;
};

struct SerialDecoding {
  std::vector<SerialByte> bytes;
  // The largest distance, in cycles, between an edge inside a frame and the
  // bit boundary where it belongs.
  uint64_t worst_edge_offset = 0;
  std::string Text() const;
};

// Decodes the changes of one output pin. `inverted`: the line idles low and
// a 0 bit is high (the RSOUT default); otherwise it idles high.
SerialDecoding DecodeSerial(const std::vector<PinChange>& pin_changes, double cycles_per_bit, bool inverted);

}  // namespace sim
