#pragma once
// A graphic LCD module of two 64 x 64-pixel controller halves (display RAM
// of 8 pages of 8 pixel rows by 64 columns each) on an 8-bit data port with
// register select, read/write, enable and a chip select per half. It follows
// the program's pin changes and answers its reads through the ports' input
// source: a status read gives "ready", a data read gives the output latch
// and then loads it from the current address (so the first read after an
// address change is a dummy one), as such controllers do. Tests read the
// display back by pixel or by byte, and may put a picture on it first.
#include <cstdint>
#include <map>
#include <optional>
#include <utility>

#include "tests/sim/peripherals.h"

namespace sim {

struct GraphicLcdWiring {
  char data_port = 'D';
  char rs_port = 'C';
  int rs_bit = 0;
  char rw_port = 'C';
  int rw_bit = 1;
  char en_port = 'C';
  int en_bit = 2;
  char cs1_port = 'C';
  int cs1_bit = 3;
  char cs2_port = 'C';
  int cs2_bit = 4;
  bool cs_active_high = false;
};

class GraphicLcd {
 public:
  // Installs itself as the ports' input source; it must outlive the run.
  GraphicLcd(Ports& ports, GraphicLcdWiring wiring);

  // The level the module drives on a data line, nullopt where it drives
  // none: for a test that also answers other pins, in its own input source.
  std::optional<bool> DataLevel(char port, int bit);

  // Takes in the pin changes recorded since the last call.
  void Sync();
  bool Pixel(int x, int y) const;  // x 0-127, y 0-63
  uint8_t Byte(int page, int x) const;
  // Puts a byte into the display memory, as if written before the run.
  void SetByte(int page, int x, uint8_t value);
  bool DisplayOn() const { return on_[0] && on_[1]; }
  int Writes() const { return writes_; }

 private:
  struct Half {
    uint8_t ram[8][64] = {};
    int page = 0;
    int column = 0;
    uint8_t output = 0;
  };
  bool Level(char port, int bit) const;
  bool Selected(int half) const;
  void Strobe(bool rising);

  Ports& ports_;
  GraphicLcdWiring wiring_;
  size_t next_change_ = 0;
  std::map<std::pair<char, int>, bool> levels_;
  Half halves_[2];
  bool on_[2] = {false, false};
  bool driving_ = false;  // RW high and E high: the module drives the data lines
  uint8_t bus_out_ = 0;
  int writes_ = 0;
};

}  // namespace sim
