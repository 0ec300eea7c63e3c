/*
 * Simulates a microcontroller's ports, timers, EEPROM, A/D converter and UART transmitter, plus an
 * interrupt line that fires at random. The classes find their registers by name in the device
 * model, and a register the model lacks is marked -1 and its use skipped. Program accesses arrive
 * through read and write hooks, time arrives through Tick, and results go back as register values
 * and interrupt flags. The hooks capture this, so an object must stay at its address for as long
 * as the chip can call them.
 */
#include "tests/sim/peripherals.h"

#include <algorithm>

#include <string>
#include <tuple>
#include <utility>

namespace sim {
namespace {

// The register holding a bit of this name (EEIF, ADIF, TXIF wander between
// registers from model to model), as {address, bit}; {-1, -1} when none.
std::pair<int, int> FindBit(const Chip& chip, const char* name) {
  // When several registers carry the same bit name, the first one in model order is taken.
  for (const devices::SpecialRegister& r : chip.model().registers)
    for (const devices::BitName& b : r.bits)
      if (b.name == name) return {r.address, b.bit};
  return {-1, -1};
}

void SetBit(Chip& chip, int reg, int bit, bool on) {
  // Lets callers pass on a failed lookup as it is, so a model without some interrupt flag needs no
  // special case.
  if (reg < 0 || bit < 0) return;
  const uint8_t v = chip.Peek(reg);
  chip.Poke(reg, static_cast<uint8_t>(on ? v | (1 << bit) : v & ~(1 << bit)));
}

}  // namespace

// ---- ports ------------------------------------------------------------------------

Ports::Ports(Chip& chip) : chip_(chip) {
  for (const devices::SpecialRegister& r : chip.model().registers) {
    const bool gpio = r.name == "GPIO";
    // Accepts GPIO and five-character names that begin with PORT, so PORTA passes and a longer
    // name does not.
    if (!gpio && !(r.name.size() == 5 && r.name.rfind("PORT", 0) == 0)) continue;
    const char letter = gpio ? 'G' : r.name[4];
    bool known = false;
    for (Port& p : ports_) {
      // Two names at one address are a single port. The first becomes its letter and the later one
      // its alias, so both share one latch and one change record.
      if (p.address == r.address) {
        p.alias = letter;
        known = true;
      }
    }
    if (known) continue;
    Port p{};
    p.letter = letter;
    p.alias = 0;
    p.address = r.address;
    const std::string tris = gpio ? "TRISIO" : std::string("TRIS") + letter;
    // The 12-bit core has no direction register in data memory; its direction comes in through
    // WriteTrisOf.
    p.tris_address = chip.core() == 12 ? -1 : chip.RegisterAddress(tris);
    p.lat_address = chip.core() == 16 ? chip.RegisterAddress(std::string("LAT") + letter) : -1;
    ports_.push_back(p);
  }
  for (size_t i = 0; i < ports_.size(); ++i) {
    const int address = ports_[i].address;
    // Reading the port gives the pin levels, while reading LAT gives the latch. A
    // read-modify-write on the port therefore copies the levels of input pins into the latch.
    chip.OnRead(address, [this, i] { return Pins(ports_[i]); });
    chip.OnWrite(address, [this, i](uint8_t v) {
      ports_[i].latch = v;
      Record(ports_[i]);
    });
    if (ports_[i].tris_address >= 0) {
      chip.OnWrite(ports_[i].tris_address, [this, i](uint8_t v) {
        ports_[i].tris = v;
        Record(ports_[i]);
      });
    }
    if (ports_[i].lat_address >= 0) {
      chip.OnRead(ports_[i].lat_address, [this, i] { return ports_[i].latch; });
      chip.OnWrite(ports_[i].lat_address, [this, i](uint8_t v) {
        ports_[i].latch = v;
        Record(ports_[i]);
      });
    }
  }
}

const Ports::Port* Ports::Find(char port) const {
  for (const Port& p : ports_)
    if (p.letter == port || (p.alias != 0 && p.alias == port)) return &p;
  return nullptr;
}

Ports::Port* Ports::Find(char port) {
  return const_cast<Port*>(static_cast<const Ports*>(this)->Find(port));
}

uint8_t Ports::Pins(const Port& p) const {
  uint8_t pins = 0;
  for (int b = 0; b < 8; ++b) {
    bool level;
    // A clear direction bit is an output and shows the latch. An input asks source_ first and
    // falls back to the level from SetInput. With tris 0x0F, latch 0xA5, inputs 0x03 and no
    // source, the result is 0xA3.
    if (!((p.tris >> b) & 1)) {
      level = (p.latch >> b) & 1;
    } else {
      const std::optional<bool> driven = source_ ? source_(p.letter, b, chip_.Cycles()) : std::nullopt;
      level = driven ? *driven : ((p.inputs >> b) & 1) != 0;
    }
    if (level) pins = static_cast<uint8_t>(pins | (1 << b));
  }
  return pins;
}

// Keeps the stored port and direction bytes in step (so Peek shows them) and
// notes every pin that changed its driven level or its direction.
void Ports::Record(Port& p) {
  // This runs inside the write hooks of these same registers, so it relies on Poke not calling
  // hooks; otherwise it would recurse.
  chip_.Poke(p.address, p.latch);
  if (p.tris_address >= 0) chip_.Poke(p.tris_address, p.tris);
  if (p.lat_address >= 0) chip_.Poke(p.lat_address, p.latch);
  const uint8_t output = static_cast<uint8_t>(~p.tris);
  const uint8_t level = Pins(p);
  for (int b = 0; b < 8; ++b) {
    const bool out = (output >> b) & 1, was_out = (p.shown_output >> b) & 1;
    const bool lv = (level >> b) & 1, was_lv = (p.shown_level >> b) & 1;
    // An input that changes level is not noted; a pin that turns into an output is, even at an
    // unchanged level.
    if (out != was_out || (out && lv != was_lv)) changes_.push_back({chip_.Cycles(), p.letter, b, lv, out});
  }
  p.shown_output = output;
  p.shown_level = level;
}

void Ports::SetInput(char port, int bit, bool level) {
  if (Port* p = Find(port)) p->inputs = static_cast<uint8_t>(level ? p->inputs | (1 << bit) : p->inputs & ~(1 << bit));
}

bool Ports::Level(char port, int bit) const {
  const Port* p = Find(port);
  return p != nullptr && ((Pins(*p) >> bit) & 1);
}

uint8_t Ports::Latch(char port) const {
  const Port* p = Find(port);
  return p ? p->latch : 0;
}

uint8_t Ports::Tris(char port) const {
  const Port* p = Find(port);
  // An unknown port reads as all inputs, the same as after a reset.
  return p ? p->tris : 0xFF;
}

std::vector<PinChange> Ports::Changes(char port, int bit) const {
  // Entries are stored under the port's main letter, so a query by alias has to be translated
  // first.
  const char letter = RecordedLetter(port);
  std::vector<PinChange> out;
  for (const PinChange& c : changes_)
    if (letter != 0 && c.port == letter && c.bit == bit) out.push_back(c);
  return out;
}

char Ports::RecordedLetter(char port) const {
  const Port* p = Find(port);
  return p ? p->letter : 0;
}

void Ports::WriteTrisOf(int port_address, uint8_t value) {
  for (Port& p : ports_) {
    if (p.address == port_address) {
      p.tris = value;
      Record(p);
    }
  }
}

// The latch survives any reset but power-on, while direction goes back to input in both cases. The
// record is cleared before the loop, so pins that the reset turns from output to input become the
// first entries of the new record.
void Ports::Reset(bool power_on) {
  if (power_on) {
    changes_.clear();
    ++record_starts_;
  }
  for (Port& p : ports_) {
    if (power_on) p.latch = 0;
    p.tris = 0xFF;
    Record(p);
  }
}

// ---- TMR0 --------------------------------------------------------------------------

Timer0::Timer0(Chip& chip) : chip_(chip) {
  const bool core16 = chip.core() == 16;
  tmr0_ = chip.RegisterAddress(core16 ? "TMR0L" : "TMR0");
  if (core16) {
    tmr0h_ = chip.RegisterAddress("TMR0H");
    t0con_ = chip.RegisterAddress("T0CON");
  }
  if (chip.core() != 12) {
    overflow_reg_ = chip.RegisterAddress("INTCON");
    overflow_bit_ = chip.BitPosition("INTCON", core16 ? "TMR0IF" : "T0IF");
  }
  if (tmr0_ < 0) return;
  chip.OnWrite(tmr0_, [this](uint8_t v) {
    // Bit 6 of T0CON clear means a 16-bit count. The high byte is then taken from TMR0H at the
    // moment the low byte is written, so a program must write TMR0H first: 0x12, then 0x34, gives
    // 0x1234.
    const bool wide = t0con_ >= 0 && !(chip_.Peek(t0con_) & 0x40);
    count_ = wide ? static_cast<uint16_t>(chip_.Peek(tmr0h_) << 8 | v) : v;
    chip_.Poke(tmr0_, v);
    prescale_ = 0;
    // The write itself and the two cycles after it do not count.
    inhibit_ = 3;
  });
  if (tmr0h_ >= 0) {
    // Reading the low byte latches the high byte into its buffer.
    chip.OnRead(tmr0_, [this] {
      chip_.Poke(tmr0h_, static_cast<uint8_t>(count_ >> 8));
      return static_cast<uint8_t>(count_);
    });
  }
}

void Timer0::Reset(bool power_on) {
  if (power_on) count_ = 0;
  prescale_ = 0;
  inhibit_ = 0;
  if (tmr0_ >= 0) chip_.Poke(tmr0_, static_cast<uint8_t>(count_));
}

void Timer0::Tick(int cycles) {
  if (tmr0_ < 0) return;
  uint8_t control;
  if (t0con_ >= 0) {
    control = chip_.Peek(t0con_);
    if (!(control & 0x80)) return;  // TMR0ON clear
  } else {
    control = chip_.Option();
  }
  if (control & 0x20) return;  // counting the T0CKI pin, not simulated
  // Bit 3 set bypasses the prescaler. Otherwise the ratio runs from 2 (bits 000) to 256 (bits
  // 111).
  const uint32_t ratio = (control & 0x08) ? 1u : 2u << (control & 7);
  for (int i = 0; i < cycles; ++i) {
    if (inhibit_ > 0) {
      --inhibit_;
      continue;
    }
    if (++prescale_ >= ratio) {
      prescale_ = 0;
      Increment();
    }
  }
}

// In 8-bit mode the upper half of count_ is left alone and the flag depends on the low byte:
// 0x12FF becomes 0x1200 and counts as an overflow. In 16-bit mode only 0xFFFF to 0 does.
void Timer0::Increment() {
  const bool wide = t0con_ >= 0 && !(chip_.Peek(t0con_) & 0x40);
  if (wide) count_ = static_cast<uint16_t>(count_ + 1);
  else count_ = static_cast<uint16_t>((count_ & 0xFF00) | ((count_ + 1) & 0xFF));
  chip_.Poke(tmr0_, static_cast<uint8_t>(count_));
  if ((wide ? count_ : count_ & 0xFF) == 0) SetBit(chip_, overflow_reg_, overflow_bit_, true);
}

// ---- TMR1 ---------------------------------------------------------------------------

Timer1::Timer1(Chip& chip) : chip_(chip) {
  tmr1l_ = chip.RegisterAddress("TMR1L");
  tmr1h_ = chip.RegisterAddress("TMR1H");
  t1con_ = chip.RegisterAddress("T1CON");
  std::tie(flag_reg_, flag_bit_) = FindBit(chip, "TMR1IF");
  // tmr1l_ doubles as the "present" mark that Tick tests, so one absent register turns the whole
  // timer off.
  if (tmr1l_ < 0 || tmr1h_ < 0 || t1con_ < 0) tmr1l_ = -1;
}

void Timer1::Reset(bool /*power_on*/) { prescale_ = 0; }

void Timer1::Tick(int cycles) {
  if (tmr1l_ < 0) return;
  const uint8_t control = chip_.Peek(t1con_);
  if (!(control & 0x01) || (control & 0x02)) return;  // off, or on the T1CKI pin
  const uint32_t ratio = 1u << ((control >> 4) & 3);
  for (int i = 0; i < cycles; ++i) {
    if (++prescale_ < ratio) continue;
    prescale_ = 0;
    // The count lives in the two registers and not in a member, so a program's write to either
    // takes effect without a hook. The ratio is 1, 2, 4 or 8.
    const uint16_t count = static_cast<uint16_t>((chip_.Peek(tmr1h_) << 8 | chip_.Peek(tmr1l_)) + 1);
    chip_.Poke(tmr1l_, static_cast<uint8_t>(count));
    chip_.Poke(tmr1h_, static_cast<uint8_t>(count >> 8));
    if (count == 0) SetBit(chip_, flag_reg_, flag_bit_, true);
  }
}

// ---- a randomly firing interrupt line --------------------------------------------

InterruptSource::InterruptSource(Chip& chip, const std::string& flag, bool low_priority, uint32_t max_gap,
                                 uint64_t seed, bool leave_the_program_its_share)
    : chip_(chip),
      low_(low_priority),
      max_gap_(max_gap > 0 ? max_gap : 1),
      state_(seed * 2862933555777941757ULL + 3037000493ULL),
      share_(leave_the_program_its_share) {
  std::tie(flag_reg_, flag_bit_) = FindBit(chip, flag.c_str());
  // INTF goes with INTE, INT1IF with INT1IE, TMR1IF with TMR1IE.
  std::string enable = flag;
  enable[enable.size() - 1] = 'E';
  std::tie(enable_reg_, enable_bit_) = FindBit(chip, enable.c_str());
  intcon_ = chip.RegisterAddress("INTCON");
  // A low priority line needs both top bits of INTCON set before it may fire, a high priority line
  // just the top one.
  gate_ = low_priority ? 0xC0 : 0x80;
  gap_ = NextGap();
}

uint32_t InterruptSource::NextGap() {
  // A 64-bit linear congruential step, so the same seed repeats the same firings. The low bits of
  // such a generator have short periods, hence the shift by 33. The result lies in 1 .. max_gap_.
  state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
  return 1 + static_cast<uint32_t>((state_ >> 33) % max_gap_);
}

void InterruptSource::Tick(int cycles) {
  if (flag_reg_ < 0 || enable_reg_ < 0 || intcon_ < 0) return;
  if (fired_) busy_ += static_cast<uint64_t>(cycles);
  // While the flag is up the line waits for the program to clear it, and the gap does not advance.
  // The same holds while the interrupt is disabled.
  if ((chip_.Peek(flag_reg_) >> flag_bit_) & 1) return;
  if (!((chip_.Peek(enable_reg_) >> enable_bit_) & 1) || (chip_.Peek(intcon_) & gate_) != gate_) return;
  if (fired_) {
    fired_ = false;
    // Adds the cycles from the last firing until the flag is clear and interrupts are on again to
    // the next gap, so a slow handler cannot take all the time. A gap of 50 after 30 busy cycles
    // becomes 80. The cap keeps the sum within 32 bits.
    if (share_) gap_ += static_cast<uint32_t>(std::min<uint64_t>(busy_, 1u << 30));
    busy_ = 0;
  }
  count_ += static_cast<uint32_t>(cycles);
  if (count_ < gap_) return;
  count_ = 0;
  gap_ = NextGap();
  fired_ = true;
  firings_.push_back(chip_.Cycles());
  SetBit(chip_, flag_reg_, flag_bit_, true);
}

void InterruptSource::Reset(bool power_on) {
  // The generator and the current gap carry on across a reset; a power-on drops the history alone.
  if (power_on) firings_.clear();
}

// ---- EEPROM -------------------------------------------------------------------------

Eeprom::Eeprom(Chip& chip) : chip_(chip) {
  bytes_.assign(static_cast<size_t>(chip.model().eeprom_bytes), 0xFF);
  eecon1_ = chip.RegisterAddress("EECON1");
  const int eecon2 = chip.RegisterAddress("EECON2");
  // Returning here leaves EECON1 without its hook, which also keeps Control from taking a
  // remainder by an empty bytes_.
  if (bytes_.empty() || eecon1_ < 0 || eecon2 < 0) return;
  eeadr_ = chip.RegisterAddress("EEADR");
  eeadrh_ = chip.RegisterAddress("EEADRH");
  eedata_ = chip.RegisterAddress("EEDATA");
  eedath_ = chip.RegisterAddress("EEDATH");
  std::tie(eeif_reg_, eeif_bit_) = FindBit(chip, "EEIF");
  // 0xAA counts two instructions after 0x55 (a move of the literal between
  // them), WR the instruction after 0xAA.
  chip.OnWrite(eecon2, [this](uint8_t v) {
    if (v == 0x55) unlock_ = 1;
    else unlock_ = (v == 0xAA && unlock_ == 1 && steps_ == unlock_step_ + 2) ? 2 : 0;
    // steps_ grows by one per Tick, which stands for one instruction. With 0x55 at step 10, 0xAA
    // must come at step 12 and WR at step 13; anything else means starting the sequence again.
    unlock_step_ = steps_;
  });
  chip.OnRead(eecon2, [] { return uint8_t{0}; });
  chip.OnWrite(eecon1_, [this](uint8_t v) { Control(v); });
}

uint8_t Eeprom::Data(int address) const {
  return address >= 0 && address < Size() ? bytes_[static_cast<size_t>(address)] : 0xFF;
}

void Eeprom::SetData(int address, uint8_t value) {
  if (address >= 0 && address < Size()) bytes_[static_cast<size_t>(address)] = value;
}

void Eeprom::Control(uint8_t v) {
  constexpr uint8_t kRd = 0x01, kWr = 0x02, kWren = 0x04, kEepgd = 0x80;
  const bool running = pending_ > 0;
  const bool program = (v & kEepgd) != 0;
  if (v & kRd) {
    const int address = chip_.Peek(eeadr_);
    if (program && chip_.core() == 14) {
      // A program memory read on devices that can read their own flash.
      const uint32_t word_address = static_cast<uint32_t>((eeadrh_ >= 0 ? chip_.Peek(eeadrh_) : 0) << 8 | address);
      // An address without a program word reads as 0x3FFF, the erased state of a 14-bit word.
      const uint16_t word = chip_.ProgramWord(word_address).value_or(0x3FFF);
      chip_.Poke(eedata_, static_cast<uint8_t>(word));
      if (eedath_ >= 0) chip_.Poke(eedath_, static_cast<uint8_t>(word >> 8));
    } else if (!program) {
      // Addresses beyond the array wrap: 0x85 on 128 bytes reads byte 5.
      chip_.Poke(eedata_, bytes_[static_cast<size_t>(address) % bytes_.size()]);
    }
  }
  // WR stays set while a write is running, whatever the program stores in EECON1.
  bool write = running;
  // WR starts a write only with WREN set right after the unlock sequence.
  // A data write runs in the background; a program memory write holds the
  // core until it is done, so it completes at once here.
  const bool start = (v & kWr) && !running && (v & kWren) && unlock_ == 2 && steps_ == unlock_step_ + 1;
  if (start && !program) {
    pending_ = write_cycles_ > 0 ? write_cycles_ : 1;
    // Address and value are copied at the start, so the program may change EEADR and EEDATA while
    // the write runs.
    pending_address_ = chip_.Peek(eeadr_);
    pending_value_ = chip_.Peek(eedata_);
    write = true;
  }
  if (start && program) {
    ProgramWrite(v);
    // The 16-bit core clears FREE when an erase is done.
    if (chip_.core() == 16) v = static_cast<uint8_t>(v & ~0x10);
  }
  // Any write to EECON1 uses up the unlock, so WREN has to be set before the sequence begins. RD
  // reads back as 0 because a read is finished at once.
  unlock_ = 0;
  chip_.Poke(eecon1_, static_cast<uint8_t>((v & ~(kRd | kWr)) | (write ? kWr : 0)));
}

// 14-bit core: the word EEDATH:EEDATA at EEADRH:EEADR, replaced whole.
// 16-bit core: the table pointer's block programmed from the holding block,
// or erased with FREE set.
void Eeprom::ProgramWrite(uint8_t control) {
  if (chip_.core() == 14) {
    const uint32_t address = static_cast<uint32_t>((eeadrh_ >= 0 ? chip_.Peek(eeadrh_) : 0) << 8 | chip_.Peek(eeadr_));
    const int high = eedath_ >= 0 ? chip_.Peek(eedath_) : 0;
    if (address < chip_.ProgramEnd()) {
      chip_.SetProgramWord(address, static_cast<uint16_t>((high << 8 | chip_.Peek(eedata_)) & 0x3FFF));
    }
  } else if (chip_.core() == 16) {
    constexpr uint8_t kFree = 0x10;
    if (control & kFree) chip_.EraseFlashBlock(chip_.TablePointer());
    else chip_.ProgramFlashBlock(chip_.TablePointer());
  }
  ++program_writes_;
}

void Eeprom::Tick(int cycles) {
  // Must come before the early return, since the unlock timing counts instructions while no write
  // is running.
  ++steps_;
  if (pending_ <= 0) return;
  pending_ -= cycles;
  if (pending_ > 0) return;
  pending_ = 0;
  // The byte changes only when the time is up, so a reset before that leaves the old value in
  // place.
  bytes_[static_cast<size_t>(pending_address_) % bytes_.size()] = pending_value_;
  ++writes_;
  SetBit(chip_, eecon1_, 1, false);
  SetBit(chip_, eeif_reg_, eeif_bit_, true);
}

void Eeprom::Reset(bool /*power_on*/) {
  pending_ = 0;
  unlock_ = 0;
}

// ---- A/D converter -----------------------------------------------------------------

Adc::Adc(Chip& chip) : chip_(chip) {
  adcon0_ = chip.RegisterAddress("ADCON0");
  if (chip.model().adc_bits == 0 || adcon0_ < 0) return;
  go_bit_ = chip.BitPosition("ADCON0", "GO");
  chs_bit_ = chip.BitPosition("ADCON0", "CHS0");
  while (chip.BitPosition("ADCON0", "CHS" + std::to_string(chs_width_)) >= 0) ++chs_width_;
  adresh_ = chip.RegisterAddress("ADRESH");
  adresl_ = chip.RegisterAddress("ADRESL");
  std::tie(adfm_reg_, adfm_bit_) = FindBit(chip, "ADFM");
  std::tie(adif_reg_, adif_bit_) = FindBit(chip, "ADIF");
  chip.OnWrite(adcon0_, [this](uint8_t v) {
    chip_.Poke(adcon0_, v);
    // Setting GO during a conversion does not restart it. The channel is read in Finish, so the
    // one selected at the end is the one converted.
    if (go_bit_ >= 0 && ((v >> go_bit_) & 1) && pending_ == 0) pending_ = conversion_cycles_ > 0 ? conversion_cycles_ : 1;
  });
}

void Adc::Finish() {
  const int channel = chs_bit_ >= 0 ? (chip_.Peek(adcon0_) >> chs_bit_) & ((1 << chs_width_) - 1) : 0;
  const int bits = chip_.model().adc_bits;
  const int value = values_[channel] & ((1 << bits) - 1);
  // Right-justified when ADFM is set, or when the model has no ADFM bit.
  const bool right = adfm_reg_ < 0 || ((chip_.Peek(adfm_reg_) >> adfm_bit_) & 1);
  // For 10 bits and the value 0x2A5, right-justified gives 0x02 and 0xA5, left-justified 0xA9 and
  // 0x40.
  if (adresh_ >= 0) chip_.Poke(adresh_, static_cast<uint8_t>(right ? value >> 8 : value >> (bits - 8)));
  if (adresl_ >= 0) chip_.Poke(adresl_, static_cast<uint8_t>(right ? value : value << (16 - bits)));
  SetBit(chip_, adcon0_, go_bit_, false);
  SetBit(chip_, adif_reg_, adif_bit_, true);
  ++conversions_;
}

void Adc::Tick(int cycles) {
  if (pending_ <= 0) return;
  pending_ -= cycles;
  if (pending_ > 0) return;
  pending_ = 0;
  Finish();
}

// Drops a running conversion without a result or an ADIF.
void Adc::Reset(bool /*power_on*/) { pending_ = 0; }

// ---- UART transmitter ----------------------------------------------------------------

UartTx::UartTx(Chip& chip) : chip_(chip) {
  txreg_ = chip.RegisterAddress("TXREG");
  if (!chip.model().uart || txreg_ < 0) return;
  txsta_ = chip.RegisterAddress("TXSTA");
  std::tie(txif_reg_, txif_bit_) = FindBit(chip, "TXIF");
  chip.OnWrite(txreg_, [this](uint8_t v) {
    // Sending takes no time here: the byte is recorded with its cycle and TXIF is set at once, so
    // a program waiting on TXIF goes straight on.
    sent_.push_back({chip_.Cycles(), v});
    chip_.Poke(txreg_, v);
    SetBit(chip_, txif_reg_, txif_bit_, true);
  });
}

std::string UartTx::Text() const {
  std::string text;
  for (const Sent& s : sent_) text += static_cast<char>(s.value);
  return text;
}

void UartTx::Reset(bool power_on) {
  // Text sent before a reset other than power-on stays in the record, so output can be followed
  // across it.
  if (power_on) sent_.clear();
  SetBit(chip_, txsta_, 1, true);  // TRMT
  SetBit(chip_, txif_reg_, txif_bit_, true);
}

}  // namespace sim
