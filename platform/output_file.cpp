/*
 * Gathers output in a buffer and passes it in blocks to a temporary file, which Commit puts in
 * place. Open must come first, since writes without an open file are dropped. The first error
 * stays in error_, stops later writes, and makes Commit remove the temporary file instead.
 */
#include "platform/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <system_error>

#include "platform/text_file.h"

namespace platform {
namespace {

// Writes are gathered into blocks of this size: a listing runs to megabytes.
constexpr std::size_t kBlockSize = 1 << 16;

}  // namespace

unsigned NewFileMode() {
  // Read once: the kit's programs never change their umask, and a run
  // writes several files.
  static const unsigned mode = [] {
    mode_t mask = 022;
    if (auto status = ReadWholeFile("/proc/self/status")) {
      const std::size_t at = status->find("Umask:");
      // Skips the six characters of "Umask:" and reads octal: 0027 gives a mode of 0640.
      if (at != std::string::npos) mask = static_cast<mode_t>(std::strtoul(status->c_str() + at + 6, nullptr, 8));
    }
    return static_cast<unsigned>(0666 & ~mask);
  }();
  return mode;
}

void IgnoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    // Set only over the default action, so a handler the program installed stays.
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      std::signal(SIGXFSZ, SIG_IGN);
    }
  });
}

int WriteAllBytes(int fd, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Without this, a write that takes nothing would repeat forever.
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open(const std::filesystem::path& path) {
  Discard();
  error_ = 0;
  path_ = path;
  IgnoreFileSizeSignal();
  if (!temp_.Create(path)) {
    Fail(errno);
    return false;
  }
  // A failure here still returns true, but the kept error makes Commit fail.
  if (::fchmod(temp_.Descriptor(), NewFileMode()) != 0) Fail(errno);
  return true;
}

// Keeps the first failure; 0 is none.
void OutputFile::Fail(int error) {
  if (error_ == 0) error_ = error;
}

bool OutputFile::Flush() {
  if (!IsOpen()) return false;
  if (error_ == 0 && !buffer_.empty()) Fail(WriteAllBytes(temp_.Descriptor(), buffer_));
  buffer_.clear();
  return error_ == 0;
}

void OutputFile::Write(std::string_view bytes) {
  if (!IsOpen() || error_ != 0) return;
  if (buffer_.size() + bytes.size() < kBlockSize) {
    if (buffer_.capacity() < kBlockSize) buffer_.reserve(kBlockSize);
    buffer_.append(bytes);
    return;
  }
  // Earlier bytes must go out first to keep the order. With 60000 bytes held, 6000 more would pass
  // 65536, so the 60000 are written and the 6000 start the next block.
  if (!Flush()) return;
  if (bytes.size() >= kBlockSize) Fail(WriteAllBytes(temp_.Descriptor(), bytes));
  else buffer_.append(bytes);
}

void OutputFile::WriteLine(std::string_view line) {
  Write(line);
  Write("\r\n");
}

bool OutputFile::Commit() {
  if (!IsOpen()) return false;
  // The result can be ignored because error_ holds it.
  Flush();
  if (error_ == 0) Fail(temp_.PutInPlace());
  else temp_.Remove();
  return error_ == 0;
}

void OutputFile::Discard() {
  buffer_.clear();
  temp_.Remove();
}

std::string OutputFile::ErrorText() const { return error_ == 0 ? std::string() : std::strerror(error_); }

}  // namespace platform
