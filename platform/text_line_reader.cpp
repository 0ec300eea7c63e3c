#include "platform/text_line_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

TextLineReader::TextLineReader(const std::filesystem::path& path, std::size_t block_size)
    : capacity_(block_size < 2 ? 2 : block_size) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return;
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return;
  opened_ = true;
  buffer_.reset(new char[capacity_]);  // left uninitialised: read() fills it
}

TextLineReader::~TextLineReader() {
  if (fd_ >= 0) ::close(fd_);
}

bool TextLineReader::ReadMore() {
  if (fd_ < 0) return false;
  if (start_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + start_, end_ - start_);
    end_ -= start_;
    start_ = 0;
  }
  if (end_ == capacity_) {
    // A line longer than the buffer: the buffer grows to hold it.
    std::unique_ptr<char[]> larger(new char[capacity_ * 2]);
    std::memcpy(larger.get(), buffer_.get(), end_);
    buffer_ = std::move(larger);
    capacity_ *= 2;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buffer_.get() + end_, capacity_ - end_);
    if (n < 0 && errno == EINTR) continue;
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n < 0) read_failed_ = true;
    ::close(fd_);
    fd_ = -1;
    return false;
  }
}

bool TextLineReader::Next(std::string_view& line) {
  if (read_failed_) return false;
  for (;;) {
    const char* first = buffer_ ? buffer_.get() + start_ : nullptr;
    const std::size_t size = end_ - start_;
    const char* lf = size > 0 ? static_cast<const char*>(std::memchr(first, '\n', size)) : nullptr;
    const std::size_t before_lf = lf != nullptr ? static_cast<std::size_t>(lf - first) : size;
    const char* cr = before_lf > 0 ? static_cast<const char*>(std::memchr(first, '\r', before_lf)) : nullptr;
    const char* stop = cr != nullptr ? cr : lf;
    // A CR that ends the characters read may be the first half of CR LF.
    const bool undecided = stop == cr && cr != nullptr && cr + 1 == first + size && fd_ >= 0;
    if (stop != nullptr && !undecided) {
      const auto length = static_cast<std::size_t>(stop - first);
      line = std::string_view(first, length);
      std::size_t used = length + 1;
      if (*stop == '\r' && length + 1 < size && first[length + 1] == '\n') ++used;
      start_ += used;
      return true;
    }
    if (!ReadMore()) {
      if (read_failed_) return false;
      if (stop != nullptr) continue;  // the file ends in that CR
      if (start_ == end_) return false;
      // The last line has no line end.
      line = std::string_view(buffer_.get() + start_, end_ - start_);
      start_ = end_;
      return true;
    }
  }
}

}  // namespace platform
