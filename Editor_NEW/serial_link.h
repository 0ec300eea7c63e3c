#pragma once
// The serial line the downloader talks through. The bootloader protocol only
// sees this small interface, so it runs the same over a real port, a
// pseudo-terminal or a simulated line with a virtual clock.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QSerialPort;

namespace twv::download {

class SerialLink {
 public:
  virtual ~SerialLink() = default;

  // Sends the bytes; false when they could not all be sent within timeout_ms.
  virtual bool Write(const std::vector<uint8_t>& bytes, int timeout_ms) = 0;
  // One received byte, or nullopt when none arrived within timeout_ms.
  virtual std::optional<uint8_t> ReadByte(int timeout_ms) = 0;
  // Drops whatever is waiting in both directions.
  virtual bool Purge() = 0;
  virtual void SetDtr(bool on) = 0;
  virtual void SetRts(bool on) = 0;

  // The clock the time-outs and line pulses are measured with.
  virtual int64_t NowMs() = 0;
  // Waits ms milliseconds; a link driven by a window keeps it responsive.
  virtual void Delay(int ms) = 0;
};

// Opens a link on a named port; on failure returns null and sets error to the
// text the downloader shows.
using LinkOpener =
    std::function<std::unique_ptr<SerialLink>(const std::string& port, std::string& error)>;

// The device a port name stands for: "COM1" to "COM9" (settings of older
// installations) are /dev/ttyS0 to /dev/ttyS8, a bare device name ("ttyUSB0")
// lies in /dev, and a path is used unchanged.
std::string SystemPortName(const std::string& port);

// A link over a serial device through Qt SerialPort: 19200 baud, 8 data bits,
// no parity, 1 stop bit, no flow control, DTR and RTS off after opening. Waits
// process pending window events so a window stays responsive.
class QtSerialLink : public SerialLink {
 public:
  ~QtSerialLink() override;
  static std::unique_ptr<SerialLink> Open(const std::string& port, std::string& error);

  bool Write(const std::vector<uint8_t>& bytes, int timeout_ms) override;
  std::optional<uint8_t> ReadByte(int timeout_ms) override;
  bool Purge() override;
  void SetDtr(bool on) override;
  void SetRts(bool on) override;
  int64_t NowMs() override;
  void Delay(int ms) override;

 private:
  QtSerialLink();
  std::unique_ptr<QSerialPort> port_;
};

}  // namespace twv::download
