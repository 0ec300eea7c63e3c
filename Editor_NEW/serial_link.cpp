#include "Editor_NEW/serial_link.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QSerialPort>
#include <QTimer>
#include <chrono>
#include <thread>

#include "platform/event_pacer.h"

namespace twv::download {

namespace {

// Lets the window repaint and see its buttons while the line is waited for,
// at a screen's pace: the waits return the moment the line has a byte.
void ProcessPendingEvents() {
  static platform::EventPacer pacer;
  if (QCoreApplication::instance() && pacer.Due()) QCoreApplication::processEvents();
}

}  // namespace

std::string SystemPortName(const std::string& port) {
  // The settings of older installations name ports COM1 to COM3.
  if (port.size() == 4 && port.compare(0, 3, "COM") == 0 && port[3] >= '1' && port[3] <= '9')
    return "/dev/ttyS" + std::to_string(port[3] - '1');
  if (!port.empty() && port.find('/') == std::string::npos) return "/dev/" + port;
  return port;
}

QtSerialLink::QtSerialLink() : port_(std::make_unique<QSerialPort>()) {}

QtSerialLink::~QtSerialLink() {
  if (port_ && port_->isOpen()) port_->close();
}

std::unique_ptr<SerialLink> QtSerialLink::Open(const std::string& port, std::string& error) {
  ProcessPendingEvents();
  std::unique_ptr<QtSerialLink> link(new QtSerialLink());
  QSerialPort& p = *link->port_;
  const std::string device = SystemPortName(port);
  p.setPortName(QString::fromStdString(device));
  if (!p.open(QIODevice::ReadWrite)) {
    // Which device and why: a missing adapter and a port the user may not
    // open (not in the dialout group) need different remedies.
    error = "ERROR Opening port. " + device + ": " + p.errorString().toStdString();
    return nullptr;
  }
  if (!p.setBaudRate(QSerialPort::Baud19200) || !p.setDataBits(QSerialPort::Data8) ||
      !p.setParity(QSerialPort::NoParity) || !p.setStopBits(QSerialPort::OneStop) ||
      !p.setFlowControl(QSerialPort::NoFlowControl)) {
    error = "ERROR Writing port parameters.";
    return nullptr;
  }
  // Only the downloader drives the modem lines; a device without them (a
  // pseudo-terminal) simply ignores this.
  p.setDataTerminalReady(false);
  p.setRequestToSend(false);
  p.clearError();
  if (!p.clear(QSerialPort::AllDirections)) {
    error = "ERROR Clearing buffers.";
    return nullptr;
  }
  return link;
}

bool QtSerialLink::Write(const std::vector<uint8_t>& bytes, int timeout_ms) {
  const auto* data = reinterpret_cast<const char*>(bytes.data());
  if (port_->write(data, static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
    return false;
  const int64_t deadline = NowMs() + timeout_ms;
  while (port_->bytesToWrite() > 0) {
    int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    port_->waitForBytesWritten(static_cast<int>(std::min<int64_t>(left, 20)));
    ProcessPendingEvents();
  }
  return true;
}

std::optional<uint8_t> QtSerialLink::ReadByte(int timeout_ms) {
  const int64_t deadline = NowMs() + timeout_ms;
  while (port_->bytesAvailable() == 0) {
    int64_t left = deadline - NowMs();
    if (left <= 0) return std::nullopt;
    port_->waitForReadyRead(static_cast<int>(std::min<int64_t>(left, 20)));
    ProcessPendingEvents();
  }
  char c = 0;
  if (!port_->getChar(&c)) return std::nullopt;
  return static_cast<uint8_t>(c);
}

bool QtSerialLink::Purge() { return port_->clear(QSerialPort::AllDirections); }

void QtSerialLink::SetDtr(bool on) { port_->setDataTerminalReady(on); }

void QtSerialLink::SetRts(bool on) { port_->setRequestToSend(on); }

int64_t QtSerialLink::NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void QtSerialLink::Delay(int ms) {
  if (!QCoreApplication::instance()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return;
  }
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace twv::download
