/*
 * Simulated bus devices react to what the program does with the chip's pins and registers. The I2C
 * pins and the one-wire device compare the lines at a Tick with those kept from the last one, act
 * on the edge between them, and answer for their pins through Level. Mssp and UartRx hook register
 * accesses instead and use Tick to let time pass. I2cMemory holds the protocol state behind both
 * I2cPins and Mssp, so it must be called in bus order: Start, control byte, then address, data or
 * reads. ShiftRegister has no Tick; it reads the ports' record of changes when asked.
 */
#include "tests/sim/bus_devices.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace sim {
namespace {

std::string Hex(uint8_t v) {
  char text[4];
  std::snprintf(text, sizeof text, "%02x", v);
  return text;
}

// A negative register or bit does nothing, so a failed lookup may be passed on, as UartRx does on
// a chip without PIR1.
void SetBit(Chip& chip, int reg, int bit, bool on) {
  if (reg < 0 || bit < 0) return;
  const uint8_t v = chip.Peek(reg);
  chip.Poke(reg, static_cast<uint8_t>(on ? v | (1 << bit) : v & ~(1 << bit)));
}

int BitOr(const Chip& chip, const char* reg, const char* bit, int fallback) {
  const int position = chip.BitPosition(reg, bit);
  return position >= 0 ? position : fallback;
}

}  // namespace

// With Tris 0xFC and latch 0x02, bit 0 is pulled low, bit 1 is an output at 1 and bit 2 an input;
// the last two both give false.
bool ChipPullsLow(Chip& chip, PinRef pin) {
  const bool output = !((chip.ports().Tris(pin.port) >> pin.bit) & 1);
  return output && !((chip.ports().Latch(pin.port) >> pin.bit) & 1);
}

// ---- I2C memory ----------------------------------------------------------------------

void I2cMemory::Start() {
  log_.push_back("S");
  phase_ = Phase::kControl;
}

void I2cMemory::Stop() {
  log_.push_back("P");
  phase_ = Phase::kIdle;
}

bool I2cMemory::Write(uint8_t byte) {
  bool ack = false;
  switch (phase_) {
    case Phase::kControl:
      // For address 0x50 the control byte 0xA0 is a write and 0xA1 a read. Another address leads
      // to kIgnore, where bytes are refused until the next Start.
      ack = (byte >> 1) == address7_;
      phase_ = !ack                ? Phase::kIgnore
               : (byte & 1)        ? Phase::kRead
               : address_bytes_ == 2 ? Phase::kPointerHigh
                                     : Phase::kPointer;
      break;
    case Phase::kPointerHigh:
      pointer_ = static_cast<unsigned>(byte) << 8;
      phase_ = Phase::kPointer;
      ack = true;
      break;
    case Phase::kPointer:
      // With two address bytes the high byte is kept: 0x01 then 0x34 give 0x0134. With one, the
      // old pointer is dropped whole.
      pointer_ = (address_bytes_ == 2 ? pointer_ : 0) | byte;
      phase_ = Phase::kWrite;
      ack = true;
      break;
    case Phase::kWrite:
      // The pointer may run past the last cell; At() masks it, so in a 256-byte memory the byte
      // after cell 255 lands in cell 0.
      At(pointer_++) = byte;
      ack = true;
      break;
    default: break;
  }
  log_.push_back("W " + Hex(byte) + (ack ? "+" : "-"));
  return ack;
}

// The phase is not checked here. The pointer goes on from where the last write or read left it,
// which lets a program set an address, restart and read from there.
uint8_t I2cMemory::Read() {
  const uint8_t value = At(pointer_++);
  log_.push_back("R " + Hex(value));
  return value;
}

void I2cMemory::MasterAck(bool ack) {
  log_.push_back(ack ? "A" : "N");
  if (!ack) phase_ = Phase::kIgnore;
}

// ---- I2C on port pins -------------------------------------------------------------------

I2cPins::I2cPins(Chip& chip, I2cMemory& memory, PinRef sda, PinRef scl)
    : chip_(chip), memory_(memory), sda_pin_(sda), scl_pin_(scl) {}

bool I2cPins::Line(PinRef pin, bool device_low) const { return !(ChipPullsLow(chip_, pin) || device_low); }

std::optional<bool> I2cPins::Level(char port, int bit) const {
  if (port == sda_pin_.port && bit == sda_pin_.bit) return Line(sda_pin_, device_low_);
  if (port == scl_pin_.port && bit == scl_pin_.bit) return Line(scl_pin_, false);
  return std::nullopt;
}

void I2cPins::Tick(int) {
  const bool scl = Line(scl_pin_, false);
  const bool sda = Line(sda_pin_, device_low_);
  // Both the old and the new clock must be high; if the clock moved in the same tick, the change
  // counts as a clock edge.
  if (scl_ && scl && sda_ != sda) {
    // Data changing while the clock is high: a start or a stop.
    if (!sda) {
      memory_.Start();
      addressed_ = true;
    } else {
      memory_.Stop();
    }
    // The clock's rise before a stop or a repeated start was already counted as a bit, so the
    // count has to start over.
    bit_ = 0;
    byte_ = 0;
    sending_ = false;
    read_next_ = false;
    device_low_ = false;
  } else if (!scl_ && scl) {
    ++bit_;
    // Bits come most significant first; the ninth clock carries the acknowledge and is not shifted
    // in.
    if (bit_ <= 8 && !sending_) byte_ = static_cast<uint8_t>(byte_ << 1 | (sda ? 1 : 0));
    if (bit_ == 9 && sending_) {
      ack_ = !sda;
      memory_.MasterAck(ack_);
    }
  } else if (scl_ && !scl) {
    // The clock fell: the memory sets SDA for the next clock.
    if (bit_ == 8 && !sending_) {
      // The eighth falling edge completes the byte. The memory's acknowledge then holds SDA low
      // through the ninth clock.
      const bool ack = memory_.Write(byte_);
      if (addressed_) read_next_ = ack && (byte_ & 1);
      addressed_ = false;
      device_low_ = ack;
    } else if (bit_ == 9) {
      bit_ = 0;
      // After the ninth clock the memory sends if the master acknowledged its last byte, or if the
      // control byte just taken asked for a read. The top bit must be on the line before the next
      // rise.
      const bool send = sending_ ? ack_ : read_next_;
      read_next_ = false;
      sending_ = send;
      byte_ = send ? memory_.Read() : 0;
      device_low_ = send && !(byte_ & 0x80);
    } else if (sending_ && bit_ >= 1 && bit_ <= 7) {
      // After clock n, bit 7 - n goes out: for 0xA5 the line is let go for bit 7, then pulled low
      // after clock 1 for bit 6.
      device_low_ = !((byte_ >> (7 - bit_)) & 1);
    } else if (sending_ && bit_ == 8) {
      device_low_ = false;  // the master answers
    }
  }
  scl_ = scl;
  sda_ = Line(sda_pin_, device_low_);
}

// ---- MSSP --------------------------------------------------------------------------------

Mssp::Mssp(Chip& chip, I2cMemory& memory) : chip_(chip), memory_(memory) {
  sspcon2_ = chip.RegisterAddress("SSPCON2");
  sspstat_ = chip.RegisterAddress("SSPSTAT");
  sspbuf_ = chip.RegisterAddress("SSPBUF");
  if (sspcon2_ < 0 || sspstat_ < 0 || sspbuf_ < 0) return;
  chip.OnWrite(sspcon2_, [this](uint8_t v) {
    const uint8_t old = chip_.Peek(sspcon2_);
    const int ackstat = BitOr(chip_, "SSPCON2", "ACKSTAT", 6);
    // ACKSTAT is the module's; the command bits start conditions.
    const uint8_t kept = static_cast<uint8_t>((v & ~(1 << ackstat)) | (old & (1 << ackstat)));
    chip_.Poke(sspcon2_, kept);
    // Only bits that go from 0 to 1 start a condition. With old 0x40 and 0x01 written, kept is
    // 0x41 and started 0x01, so a start is pending for 10 cycles.
    const uint8_t started = static_cast<uint8_t>(kept & ~old & 0x1F);
    for (int bit = 0; bit < 5; ++bit) {
      if (started & (1 << bit)) {
        pending_bit_ = bit;
        pending_ = 10;
        transmitting_ = false;
      }
    }
  });
  chip.OnWrite(sspbuf_, [this](uint8_t v) {
    chip_.Poke(sspbuf_, v);
    // The memory takes the byte at once and ACKSTAT is set here; only the clearing of R_W waits
    // for the 20 cycles.
    const bool ack = memory_.Write(v);
    SetBit(chip_, sspcon2_, BitOr(chip_, "SSPCON2", "ACKSTAT", 6), !ack);
    SetBit(chip_, sspstat_, BitOr(chip_, "SSPSTAT", "R_W", 2), true);
    transmitting_ = true;
    pending_ = 20;
  });
  chip.OnRead(sspbuf_, [this] {
    SetBit(chip_, sspstat_, BitOr(chip_, "SSPSTAT", "BF", 0), false);
    return chip_.Peek(sspbuf_);
  });
}

void Mssp::Tick(int cycles) {
  if (pending_ <= 0) return;
  pending_ -= cycles;
  if (pending_ <= 0) Finish();
}

void Mssp::Finish() {
  pending_ = 0;
  // A transmission has no command bit to clear, and pending_bit_ may still name an earlier
  // condition, hence the early return.
  if (transmitting_) {
    transmitting_ = false;
    SetBit(chip_, sspstat_, BitOr(chip_, "SSPSTAT", "R_W", 2), false);
    return;
  }
  switch (pending_bit_) {
    case 0:
    case 1: memory_.Start(); break;
    case 2: memory_.Stop(); break;
    case 3:
      chip_.Poke(sspbuf_, memory_.Read());
      SetBit(chip_, sspstat_, BitOr(chip_, "SSPSTAT", "BF", 0), true);
      break;
    case 4: memory_.MasterAck(!((chip_.Peek(sspcon2_) >> BitOr(chip_, "SSPCON2", "ACKDT", 5)) & 1)); break;
    default: break;
  }
  SetBit(chip_, sspcon2_, pending_bit_, false);
}

// ---- one-wire ----------------------------------------------------------------------------

OneWireDevice::OneWireDevice(Chip& chip, PinRef pin, double cycles_per_us)
    : chip_(chip), pin_(pin), per_us_(cycles_per_us) {}

void OneWireDevice::SetReply(uint8_t command, std::vector<uint8_t> bytes) {
  command_ = command;
  reply_ = std::move(bytes);
}

// The end is exclusive, and the initial 0 to 0 means the device is not pulling.
bool OneWireDevice::DeviceLow(uint64_t cycle) const { return cycle >= low_from_ && cycle < low_until_; }

std::optional<bool> OneWireDevice::Level(char port, int bit) const {
  if (port != pin_.port || bit != pin_.bit) return std::nullopt;
  return !(ChipPullsLow(chip_, pin_) || DeviceLow(chip_.Cycles()));
}

void OneWireDevice::Tick(int) {
  const uint64_t now = chip_.Cycles();
  const bool low = ChipPullsLow(chip_, pin_);
  const auto after_us = [&](double us) { return now + static_cast<uint64_t>(us * per_us_); };
  if (low && !chip_low_) {
    fall_ = now;
    // A read slot: a 0 is answered by holding the line low for 30 us.
    if (sending_.empty() && idle_answer_) {
      for (int i = 0; i < 8; ++i) sending_.push_back((*idle_answer_ >> i) & 1);
    }
    if (!sending_.empty()) {
      const bool one = sending_.front();
      sending_.erase(sending_.begin());
      if (!one) {
        low_from_ = now;
        low_until_ = after_us(30);
      }
      read_slot_ = true;
    } else {
      read_slot_ = false;
    }
  }
  if (!low && chip_low_) {
    // The length is known only at the release. A reset's fall may have taken a reply bit as if it
    // were a read slot; clearing the queue below makes that harmless.
    const double us = static_cast<double>(now - fall_) / per_us_;
    if (us >= 480) {
      ++resets_;
      bits_ = 0;
      byte_ = 0;
      sending_.clear();
      if (present_) {
        low_from_ = after_us(30);
        low_until_ = after_us(150);
      }
    } else if (!read_slot_) {
      // A write slot: released before 30 us is a 1.
      if (us < 30) byte_ = static_cast<uint8_t>(byte_ | (1 << bits_));
      // Bits arrive least significant first: a long slot and then a 5 us one leave byte_ at 0x02.
      if (++bits_ == 8) {
        received_.push_back(byte_);
        if (byte_ == command_ && !reply_.empty()) {
          for (uint8_t b : reply_)
            for (int i = 0; i < 8; ++i) sending_.push_back((b >> i) & 1);
        }
        bits_ = 0;
        byte_ = 0;
      }
    }
  }
  chip_low_ = low;
}

// ---- UART receiver -----------------------------------------------------------------------

UartRx::UartRx(Chip& chip) : chip_(chip) {
  rcreg_ = chip.RegisterAddress("RCREG");
  const int pir1 = chip.RegisterAddress("PIR1");
  rcif_reg_ = pir1;
  rcif_bit_ = BitOr(chip, "PIR1", "RCIF", 5);
  if (rcreg_ < 0 || pir1 < 0) return;
  chip.OnRead(rcreg_, [this] {
    if (!queue_.empty() && queue_.front().cycle <= chip_.Cycles()) {
      last_ = queue_.front().byte;
      queue_.erase(queue_.begin());
      ++reads_;
    }
    Update();
    return last_;
  });
}

void UartRx::Update() {
  // Only the front is looked at, so bytes must be queued in order of arrival: one due at cycle
  // 1000 in front would hide one due at 500.
  SetBit(chip_, rcif_reg_, rcif_bit_, !queue_.empty() && queue_.front().cycle <= chip_.Cycles());
}

void UartRx::Tick(int) { Update(); }

// ---- shift register ----------------------------------------------------------------------

ShiftRegister::ShiftRegister(Chip& chip, PinRef data, PinRef clock, bool clock_idle_high)
    : chip_(chip),
      data_(data),
      clock_(clock),
      data_letter_(chip.ports().RecordedLetter(data.port)),
      clock_letter_(chip.ports().RecordedLetter(clock.port)),
      idle_high_(clock_idle_high) {
  seen_.record_start = chip.ports().RecordStarts();
  seen_.clock_level = idle_high_;
}

void ShiftRegister::Present(std::vector<bool> bits, bool after_edge) {
  bits_ = std::move(bits);
  after_edge_ = after_edge;
}

void ShiftRegister::CatchUp() const {
  const Ports& ports = chip_.ports();
  // After a restart of the record, the old scan position and edges would belong to changes that
  // are gone.
  if (ports.RecordStarts() != seen_.record_start) {
    seen_ = Seen{};
    seen_.record_start = ports.RecordStarts();
    seen_.clock_level = idle_high_;
  }
  const std::vector<PinChange>& changes = ports.Changes();
  for (; seen_.scanned < changes.size(); ++seen_.scanned) {
    const PinChange& c = changes[seen_.scanned];
    if (data_letter_ != 0 && c.port == data_letter_ && c.bit == data_.bit) seen_.data.push_back(c);
    if (clock_letter_ == 0 || c.port != clock_letter_ || c.bit != clock_.bit) continue;
    // A clock pin let go is at its idle level.
    const bool now = c.output ? c.level : idle_high_;
    if (now != seen_.clock_level) (now != idle_high_ ? seen_.leading : seen_.trailing).push_back(c.cycle);
    seen_.clock_level = now;
  }
}

std::optional<bool> ShiftRegister::Level(char port, int bit, uint64_t cycle) const {
  if (port != data_.port || bit != data_.bit) return std::nullopt;
  CatchUp();
  const std::vector<uint64_t>& edges = after_edge_ ? seen_.leading : seen_.trailing;
  // Counts edges strictly before the cycle. With trailing edges at 10, 20 and 30, a read at cycle
  // 20 finds one and gets bits_[1]; past the last bit the line reads low.
  const size_t before = static_cast<size_t>(std::lower_bound(edges.begin(), edges.end(), cycle) - edges.begin());
  // Bit k comes after the k-th trailing edge, or (after_edge) with the
  // (k+1)-th leading edge.
  if (after_edge_ && before == 0) return false;
  const size_t index = after_edge_ ? before - 1 : before;
  return index < bits_.size() && bits_[index];
}

std::vector<bool> ShiftRegister::Sampled() const {
  CatchUp();
  std::vector<bool> sampled;
  size_t next = 0;
  bool level = false;
  for (uint64_t edge : seen_.leading) {
    // A data change in the same cycle as the edge still counts for that edge. Before any change
    // the level is taken as low.
    for (; next < seen_.data.size() && seen_.data[next].cycle <= edge; ++next) level = seen_.data[next].level;
    sampled.push_back(level);
  }
  return sampled;
}

int ShiftRegister::Pulses() const {
  CatchUp();
  return static_cast<int>(seen_.leading.size());
}

// ---- keypad ---------------------------------------------------------------------------

Ports::InputSource Keypad(Chip& chip, std::vector<int> pressed) {
  // The returned function keeps this pointer, so the chip must outlive it.
  Chip* c = &chip;
  return [c, pressed](char p, int b, uint64_t) -> std::optional<bool> {
    if (p != 'B' || b < 4) return std::nullopt;
    for (int key : pressed) {
      const int row = key / 4;
      // Key 6 is row 1, column 2: bit 6 reads low while bit 1 is an output with latch 0.
      const bool driven_low = !((c->ports().Tris('B') >> row) & 1) && !((c->ports().Latch('B') >> row) & 1);
      if (key % 4 == b - 4 && driven_low) return false;
    }
    return true;
  };
}

}  // namespace sim
