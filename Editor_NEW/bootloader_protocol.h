#pragma once
// The host side of the serial bootloader: the line pulse, the search for the
// bootloader, one data message per HEX data block and the end message, with
// the time-outs of each exchange. Plain code over a SerialLink; the window
// only shows what it reports and passes on the user's Cancel.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Editor_NEW/hex_records.h"
#include "Editor_NEW/serial_link.h"

namespace twv::download {

inline constexpr uint8_t kSearchCommand = 0xEA;
inline constexpr uint8_t kSearchReply = 0xEB;
inline constexpr uint8_t kDataCommand = 0xE3;
inline constexpr uint8_t kDataReply1 = 0xE7;
inline constexpr uint8_t kDataReply2 = 0xE4;
inline constexpr uint8_t kEndCommand = 0xED;
inline constexpr uint8_t kEndReply = 0xE4;

inline constexpr int kPulseMs = 250;

// Read time-outs as a serial driver knows them: the longest gap between two
// bytes (0: none) and a total of per_byte_ms for each byte awaited plus
// constant_ms.
struct ReadTimeouts {
  int interval_ms;
  int per_byte_ms;
  int constant_ms;
};
inline constexpr ReadTimeouts kExchangeTimeouts{50, 100, 1000};
inline constexpr ReadTimeouts kSearchTimeouts{0, 1, 100};
inline constexpr int kWritePerByteMs = 20;
inline constexpr int kWriteConstantMs = 1000;

// Line modes of DTR and RTS.
enum LineMode { kLineHigh = 1, kLineLow = 2, kLineStrobeHigh = 3, kLineStrobeLow = 4 };
enum class ModemLine { kDtr, kRts };

// A line's state when a pulse starts, and 250 ms later and at the end of a
// transfer; a mode outside 1 to 4 leaves the line alone (nullopt).
std::optional<bool> PulseStartState(int mode);
std::optional<bool> RestState(int mode);

// Reads up to count bytes within the time-outs; fewer when the line went quiet.
std::vector<uint8_t> ReadReply(SerialLink& link, size_t count, ReadTimeouts timeouts);

enum class ExchangeResult { kOk, kNoReply, kWrongReply };
// Purges, sends the message, reads the reply and purges again.
ExchangeResult Exchange(SerialLink& link, const std::vector<uint8_t>& message,
                        const std::vector<uint8_t>& expected, ReadTimeouts timeouts);

enum class GaugeColour { kLime, kYellow, kRed };

// What a transfer shows, and where it lets the window handle the user.
class DownloadView {
 public:
  virtual ~DownloadView() = default;
  virtual void ShowInfo(const std::string& text) = 0;
  virtual void ShowProgress(int percent, GaugeColour colour) = 0;
  virtual void ProcessEvents() = 0;
};

struct DownloadSettings {
  std::string port = "COM1";
  int dtr_mode = kLineStrobeHigh;
  int rts_mode = kLineHigh;
  bool program_eeprom = true;
};

enum class DownloadResult {
  kSuccess,
  kBusy,             // a transfer already runs here: nothing happened
  kUnreadableFile,   // "Cannot Read HEX file."
  kHexError,         // refused before anything was sent
  kPortError,        // the port could not be opened (or another transfer holds it)
  kSearchCancelled,
  kWriteCancelled,
  kNoReply,          // "Communication Timeout ERROR." then "Write Failed."
  kWrongReply,       // "Write Failed."
};

class Downloader {
 public:
  Downloader(DownloadView& view, LinkOpener opener);
  ~Downloader();
  Downloader(const Downloader&) = delete;
  Downloader& operator=(const Downloader&) = delete;

  DownloadSettings settings;

  // One transfer of the HEX file to the bootloader on settings.port.
  DownloadResult Program(const std::filesystem::path& hex_file);

  bool Busy() const { return busy_; }
  // Ends a running search or write at the next step.
  void RequestCancel() { cancel_requested_ = true; }
  bool CancelRequested() const { return cancel_requested_; }
  // The outcome of the last transfer, as the window's closing looks at it.
  bool WriteOk() const { return write_ok_; }
  void SetWriteOk(bool ok) { write_ok_ = ok; }

  // A line mode chosen from the menu drives the line at once, while a
  // transfer holds the port open; otherwise it has no effect.
  void DriveLineNow(ModemLine line, int mode);

 private:
  void SetLines(bool pulse_start);
  void Pulse();
  bool Search();
  DownloadResult WriteBlocks(const std::vector<DataBlock>& blocks);
  DownloadResult Fail(DownloadResult result);
  void Progress(int percent, GaugeColour colour);

  DownloadView& view_;
  LinkOpener opener_;
  SerialLink* link_ = nullptr;  // while a transfer holds the port
  bool busy_ = false;
  bool cancel_requested_ = false;
  bool write_ok_ = true;
  int percent_ = 0;  // what the progress bar shows
};

}  // namespace twv::download
