// The serial download as the editor runs it (the downloader window over the
// system's serial port code), against a simulated bootloader on a
// pseudo-terminal that answers every message at once but lets each byte take
// the time a 19200-baud line gives it (10 bits: 1/1920 s), in both directions.
// Prints the data rate of the write against the protocol's ceiling: every
// byte of every data message and its answer on the wire, back to back.
//
//   download_bench FILE.HEX
//
// Run it without a display (QT_QPA_PLATFORM=offscreen) or with one.
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <QApplication>
#include <QTemporaryDir>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <thread>
#include <vector>

#include "Editor_NEW/bootloader_protocol.h"
#include "Editor_NEW/download_form.h"

namespace {

using twv::download::kDataCommand;
using twv::download::kEndCommand;
using twv::download::kSearchCommand;

constexpr int64_t kByteNs = 1'000'000'000 / 1920;  // one byte at 19200 baud

int64_t NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
}

// Sleeps to shortly before the time and spins the rest: a sleeping thread
// wakes late on a busy machine, and the bootloader's lateness would be
// counted against the host.
void SleepUntil(int64_t ns) {
  constexpr int64_t kSpinNs = 300'000;
  const int64_t wake = ns - kSpinNs;
  timespec t{static_cast<time_t>(wake / 1'000'000'000), static_cast<long>(wake % 1'000'000'000)};
  while (NowNs() < wake && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
  }
  while (NowNs() < ns) {
  }
}

// The bootloader's end of the line. Host bytes arrive one byte time after
// the line is free for them; an answer is written when its last byte would
// have arrived at the host.
class PacedBootloader {
 public:
  explicit PacedBootloader(clockid_t host_clock) : host_clock_(host_clock) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    port_ = ptsname(master_);
    thread_ = std::thread([this] { Serve(); });
  }
  ~PacedBootloader() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (master_ >= 0) close(master_);
  }
  const char* port() const { return port_.empty() ? nullptr : port_.c_str(); }

  int64_t first_data_ns = -1;  // the first data message's first byte on the line
  int64_t last_answer_ns = -1;  // the last data answer's last byte at the host
  int64_t data_bytes = 0, wire_bytes = 0, messages = 0, late_ns = 0;
  int64_t host_cpu_start_ns = 0, host_cpu_ns = 0;

 private:
  void Answer(std::vector<uint8_t> reply, int64_t last_arrival) {
    const int64_t due = last_arrival + kByteNs * static_cast<int64_t>(reply.size());
    SleepUntil(due);
    late_ns += NowNs() - due;
    if (write(master_, reply.data(), reply.size()) < 0) stop_ = true;
    if (!message_.empty() && message_[0] == kDataCommand) {
      last_answer_ns = due;
      host_cpu_ns = HostCpuNs() - host_cpu_start_ns;
    }
  }

  int64_t HostCpuNs() const {
    timespec t{};
    clock_gettime(host_clock_, &t);
    return int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec;
  }

  void Serve() {
    int64_t line_free = 0;
    while (!stop_) {
      pollfd p{master_, POLLIN, 0};
      if (poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
      uint8_t bytes[256];
      const ssize_t n = read(master_, bytes, sizeof bytes);
      const int64_t now = NowNs();
      for (ssize_t i = 0; i < n; ++i) {
        const int64_t arrival = std::max(now, line_free) + kByteNs;
        line_free = arrival;
        const uint8_t b = bytes[i];
        if (message_.empty()) {
          if (b == kSearchCommand) {
            Answer({twv::download::kSearchReply}, arrival);
            continue;
          }
          if (b != kDataCommand && b != kEndCommand) continue;
          if (b == kDataCommand && first_data_ns < 0) {
            first_data_ns = arrival - kByteNs;
            host_cpu_start_ns = HostCpuNs();
          }
        }
        message_.push_back(b);
        if (message_[0] == kEndCommand) {
          Answer({twv::download::kEndReply}, arrival);
          message_.clear();
        } else if (message_.size() >= 5 && message_.size() == message_[3] + 5u) {
          data_bytes += message_[3];
          wire_bytes += static_cast<int64_t>(message_.size()) + 2;
          ++messages;
          Answer({twv::download::kDataReply1, twv::download::kDataReply2}, arrival);
          message_.clear();
        }
      }
    }
  }

  clockid_t host_clock_;
  int master_ = -1;
  std::string port_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::vector<uint8_t> message_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: download_bench FILE.HEX\n");
    return 2;
  }
  QApplication app(argc, argv);
  // The host's own work, apart from its waits for the line and for the
  // processor on a busy machine: this thread's processor time, read by the
  // bootloader from the first data message to the last answer.
  clockid_t host_clock{};
  pthread_getcpuclockid(pthread_self(), &host_clock);
  PacedBootloader target(host_clock);
  if (!target.port()) {
    std::fprintf(stderr, "download_bench: no pseudo-terminal\n");
    return 1;
  }
  QTemporaryDir dir;
  const QString ini = dir.filePath(QStringLiteral("TWV.INI"));
  std::ofstream(ini.toStdString()) << "[DOWNLOAD]\r\nPORT=" << target.port()
                                   << "\r\nDTR=1\r\nRTS=1\r\nEEPROM=1\r\nCLOSE=1\r\n";
  twv::download::TDownloadForm form(nullptr, ini, &twv::download::QtSerialLink::Open);
  form.SetHexFileName(QString::fromLocal8Bit(argv[1]));
  form.exec();
  if (!form.downloader().WriteOk() || target.messages == 0) {
    std::fprintf(stderr, "download_bench: the write failed: %s\n", form.InfoText().toStdString().c_str());
    return 1;
  }
  const double seconds = (target.last_answer_ns - target.first_data_ns) / 1e9;
  const double ceiling_seconds = target.wire_bytes * (kByteNs / 1e9);
  std::printf("download: %lld data bytes in %lld messages, %.3f s: %.0f bytes/s; ceiling %.0f bytes/s "
              "(%.1f %% of the line); reached %.1f %% of the ceiling; host %.2f ms and simulator %.2f ms "
              "late per message; the host's processor time %.3f ms per message\n",
              static_cast<long long>(target.data_bytes), static_cast<long long>(target.messages), seconds,
              target.data_bytes / seconds, target.data_bytes / ceiling_seconds,
              100.0 * target.data_bytes / target.wire_bytes, 100.0 * ceiling_seconds / seconds,
              (seconds - ceiling_seconds) * 1e3 / target.messages - target.late_ns / 1e6 / target.messages,
              target.late_ns / 1e6 / target.messages, target.host_cpu_ns / 1e6 / target.messages);
  return 0;
}
