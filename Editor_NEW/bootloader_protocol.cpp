/*
 * Sends a HEX file to a serial bootloader and reports each step to a view. Program checks the
 * whole file, claims and opens the port, pulses the modem lines, searches until the bootloader
 * answers, then writes the blocks one exchange at a time and closes with the end message. The
 * view's ProcessEvents gives the window its chance to cancel, so the search and write loops look
 * at cancel_requested_ right after calling it. link_ points to the open port for the length of one
 * transfer, and the line functions work through it.
 */
#include "Editor_NEW/bootloader_protocol.h"

#include <set>

namespace twv::download {

namespace {

// Ports held by a running transfer in this program, so that no second
// transfer talks over the first one.
std::set<std::string>& PortsInUse() {
  static std::set<std::string> ports;
  return ports;
}

// Holds a port's name in PortsInUse for the life of the object. insert tells whether the name was
// new, so a second claim fails at once instead of waiting. claimed_ also keeps a failed claim's
// destructor from erasing the entry of the transfer that does hold the port.
class PortClaim {
 public:
  explicit PortClaim(const std::string& port) : name_(SystemPortName(port)) {
    claimed_ = PortsInUse().insert(name_).second;
  }
  ~PortClaim() {
    if (claimed_) PortsInUse().erase(name_);
  }
  bool Claimed() const { return claimed_; }

 private:
  std::string name_;
  bool claimed_ = false;
};

// Grows with the message: the one-byte search command gets 20 * 1 + 1000 = 1020 ms.
int WriteTimeout(size_t bytes) {
  return kWritePerByteMs * static_cast<int>(bytes) + kWriteConstantMs;
}

}  // namespace

std::optional<bool> PulseStartState(int mode) {
  switch (mode) {
    case kLineHigh: return true;
    case kLineLow: return false;
    case kLineStrobeHigh: return true;
    case kLineStrobeLow: return false;
    default: return std::nullopt;
  }
}

// Equals PulseStartState for the steady modes and its opposite for the strobe modes, so a strobed
// line changes level after the pulse while a steady one keeps it. With kLineStrobeHigh the line is
// true during the pulse and false afterwards.
std::optional<bool> RestState(int mode) {
  switch (mode) {
    case kLineHigh: return true;
    case kLineLow: return false;
    case kLineStrobeHigh: return false;
    case kLineStrobeLow: return true;
    default: return std::nullopt;
  }
}

std::vector<uint8_t> ReadReply(SerialLink& link, size_t count, ReadTimeouts timeouts) {
  std::vector<uint8_t> reply;
  // The total is fixed before the first byte: two bytes under kExchangeTimeouts have 2 * 100 +
  // 1000 = 1200 ms.
  const int64_t deadline =
      link.NowMs() + timeouts.per_byte_ms * static_cast<int64_t>(count) + timeouts.constant_ms;
  while (reply.size() < count) {
    int64_t wait = deadline - link.NowMs();
    // The gap limit applies once a byte has come, so a slow first byte may use the whole total.
    if (!reply.empty() && timeouts.interval_ms > 0) wait = std::min<int64_t>(wait, timeouts.interval_ms);
    if (wait <= 0) break;
    auto byte = link.ReadByte(static_cast<int>(wait));
    if (!byte) break;
    reply.push_back(*byte);
  }
  return reply;
}

ExchangeResult Exchange(SerialLink& link, const std::vector<uint8_t>& message,
                        const std::vector<uint8_t>& expected, ReadTimeouts timeouts) {
  // Bytes left over from before would otherwise be read as the answer to this message.
  link.Purge();
  // A message that could not be sent is answered by nothing.
  std::vector<uint8_t> reply;
  if (link.Write(message, WriteTimeout(message.size())))
    reply = ReadReply(link, expected.size(), timeouts);
  link.Purge();
  // Only an empty read counts as silence; one byte of a two-byte reply is a wrong reply.
  if (reply.empty()) return ExchangeResult::kNoReply;
  return reply == expected ? ExchangeResult::kOk : ExchangeResult::kWrongReply;
}

Downloader::Downloader(DownloadView& view, LinkOpener opener)
    : view_(view), opener_(std::move(opener)) {}

Downloader::~Downloader() = default;

void Downloader::SetLines(bool pulse_start) {
  if (!link_) return;
  auto dtr = pulse_start ? PulseStartState(settings.dtr_mode) : RestState(settings.dtr_mode);
  auto rts = pulse_start ? PulseStartState(settings.rts_mode) : RestState(settings.rts_mode);
  if (dtr) link_->SetDtr(*dtr);
  if (rts) link_->SetRts(*rts);
}

void Downloader::Pulse() {
  SetLines(true);
  link_->Delay(kPulseMs);
  view_.ProcessEvents();
  SetLines(false);
}

bool Downloader::Search() {
  view_.ShowInfo("Press RESET on the Target JEX.");
  // No time limit: the user ends a search that finds nothing.
  for (;;) {
    view_.ProcessEvents();
    if (cancel_requested_) return false;
    link_->Purge();
    // A search byte that could not be sent still waits its time, so an
    // unplugged adapter does not spin the loop.
    link_->Write({kSearchCommand}, WriteTimeout(1));
    // Waits at most 1 * 1 + 100 = 101 ms; silence or a different byte leads to another round.
    if (ReadReply(*link_, 1, kSearchTimeouts) == std::vector<uint8_t>{kSearchReply}) return true;
  }
}

DownloadResult Downloader::WriteBlocks(const std::vector<DataBlock>& blocks) {
  view_.ShowInfo("Writing Program to JEX.");
  for (size_t i = 0; i < blocks.size(); ++i) {
    view_.ProcessEvents();
    if (cancel_requested_) return DownloadResult::kWriteCancelled;
    // Blocks that are then skipped count too, so the bar still reaches 100: three blocks show 33,
    // 66 and 100.
    Progress(static_cast<int>((i + 1) * 100 / blocks.size()), GaugeColour::kLime);
    if (!ShouldSendBlock(blocks[i], settings.program_eeprom)) continue;
    ExchangeResult r = Exchange(*link_, BuildDataMessage(blocks[i]), {kDataReply1, kDataReply2},
                                kExchangeTimeouts);
    if (r == ExchangeResult::kNoReply) return DownloadResult::kNoReply;
    if (r == ExchangeResult::kWrongReply) return DownloadResult::kWrongReply;
  }
  // A cancel during the last message must not let the device start a
  // program the user gave up on.
  if (cancel_requested_) return DownloadResult::kWriteCancelled;
  view_.ProcessEvents();
  ExchangeResult r = Exchange(*link_, {kEndCommand}, {kEndReply}, kExchangeTimeouts);
  if (r == ExchangeResult::kNoReply) return DownloadResult::kNoReply;
  if (r == ExchangeResult::kWrongReply) return DownloadResult::kWrongReply;
  return DownloadResult::kSuccess;
}

void Downloader::Progress(int percent, GaugeColour colour) {
  percent_ = percent;
  view_.ShowProgress(percent, colour);
}

// Redraws the bar at percent_, where the transfer stopped, so only its colour changes. kWrongReply
// takes the default case.
DownloadResult Downloader::Fail(DownloadResult result) {
  write_ok_ = false;
  switch (result) {
    case DownloadResult::kSearchCancelled:
      view_.ShowInfo("Search for bootloader Cancelled.");
      Progress(percent_, GaugeColour::kYellow);
      break;
    case DownloadResult::kWriteCancelled:
      view_.ShowInfo("Write Cancelled.");
      Progress(percent_, GaugeColour::kYellow);
      break;
    case DownloadResult::kNoReply:
      view_.ShowInfo("Communication Timeout ERROR.");
      view_.ShowInfo("Write Failed.");
      Progress(percent_, GaugeColour::kRed);
      break;
    default:
      view_.ShowInfo("Write Failed.");
      Progress(percent_, GaugeColour::kRed);
      break;
  }
  return result;
}

DownloadResult Downloader::Program(const std::filesystem::path& hex_file) {
  // ProcessEvents may lead back here during a transfer; the second call must leave before it
  // resets the state of the first.
  if (busy_) return DownloadResult::kBusy;
  busy_ = true;
  cancel_requested_ = false;
  write_ok_ = true;
  // Declared before the claim and the link, so it is destroyed after them: busy_ drops on every
  // return path, but not before the link is gone.
  struct BusyEnd {
    Downloader* d;
    ~BusyEnd() { d->busy_ = false; d->link_ = nullptr; }
  } busy_end{this};

  Progress(0, GaugeColour::kLime);
  // The whole file is checked first, so a broken file sends nothing at all.
  HexCheck hex = CheckHexFile(hex_file);
  if (!hex.ok) {
    write_ok_ = false;
    if (hex.unreadable) {
      view_.ShowInfo("Cannot Read HEX file.");
    } else {
      // The failure says which file and line keep the program from the
      // device, so that the user can mend it.
      view_.ShowInfo("Hex file ERROR.");
      view_.ShowInfo("Write Failed. Hex file ERROR " + HexRefusalText(hex, hex_file.filename().string()) + ".");
    }
    Progress(percent_, GaugeColour::kRed);
    return hex.unreadable ? DownloadResult::kUnreadableFile : DownloadResult::kHexError;
  }

  // Must be declared before link, so that the name becomes free only after the link object is
  // destroyed. When the claim fails, opener_ is not called and the preset error text is shown.
  PortClaim claim(settings.port);
  std::string error = "ERROR Opening port.";
  std::unique_ptr<SerialLink> link = claim.Claimed() ? opener_(settings.port, error) : nullptr;
  if (!link) {
    write_ok_ = false;
    view_.ShowInfo(error);
    Progress(percent_, GaugeColour::kRed);
    return DownloadResult::kPortError;
  }
  link_ = link.get();

  Pulse();
  DownloadResult result = Search() ? WriteBlocks(hex.blocks) : DownloadResult::kSearchCancelled;
  if (result == DownloadResult::kSuccess) {
    Progress(100, GaugeColour::kLime);
    view_.ShowInfo("Program Written Successfully.");
    write_ok_ = true;
    Pulse();
  } else {
    // A cancel wins over whatever the interrupted exchange ended with.
    if (cancel_requested_ && result != DownloadResult::kSearchCancelled)
      result = DownloadResult::kWriteCancelled;
    Fail(result);
  }
  SetLines(false);
  return result;
}

void Downloader::DriveLineNow(ModemLine line, int mode) {
  if (!link_) return;
  auto set = [this, line](bool on) {
    if (!link_) return;
    if (line == ModemLine::kDtr) link_->SetDtr(on);
    else link_->SetRts(on);
  };
  auto wait = [this]() {
    if (link_) link_->Delay(kPulseMs);
  };
  // A strobe takes two waits, 500 ms in all, and each mode ends at the level RestState gives for
  // it.
  switch (mode) {
    case kLineHigh: set(true); break;
    case kLineLow: set(false); break;
    case kLineStrobeHigh: set(false); wait(); set(true); wait(); set(false); break;
    case kLineStrobeLow: set(true); wait(); set(false); wait(); set(true); break;
    default: break;
  }
}

}  // namespace twv::download
