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
  ends_stale_ = true;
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
    const std::string_view text(buffer_.get(), buffer_ ? end_ : 0);
    if (ends_stale_) {
      ends_ = LineEndFinder(text);
      ends_stale_ = false;
    }
    const std::size_t stop = ends_.Next(start_);
    // A CR that ends the characters read may be the first half of CR LF.
    const bool undecided = stop != std::string_view::npos && text[stop] == '\r' && stop + 1 == end_ && fd_ >= 0;
    if (stop != std::string_view::npos && !undecided) {
      line = text.substr(start_, stop - start_);
      start_ = ends_.After(stop);
      return true;
    }
    if (!ReadMore()) {
      if (read_failed_) return false;
      if (stop != std::string_view::npos) continue;  // the file ends in that CR
      if (start_ == end_) return false;
      // The last line has no line end (reading may have moved it).
      line = std::string_view(buffer_.get() + start_, end_ - start_);
      start_ = end_;
      return true;
    }
  }
}

bool TextLineReader::NextLines(std::string_view& lines) {
  if (read_failed_) return false;
  for (;;) {
    const std::string_view unread(buffer_.get() + start_, buffer_ ? end_ - start_ : 0);
    // Past the last line end read; a CR that ends the characters read may be
    // the first half of CR LF, so its line waits for more while more can come.
    const bool line_end_waits = !unread.empty() && unread.back() == '\r';
    const std::size_t whole =
        LineStart(unread, line_end_waits && fd_ >= 0 ? unread.size() - 1 : unread.size());
    if (whole > 0) {
      lines = unread.substr(0, whole);
      start_ += whole;
      ends_stale_ = true;
      return true;
    }
    if (!ReadMore()) {
      if (read_failed_) return false;
      if (line_end_waits) continue;  // the file ends in that CR
      if (start_ == end_) return false;
      // The last line has no line end.
      lines = std::string_view(buffer_.get() + start_, end_ - start_);
      start_ = end_;
      return true;
    }
  }
}

}  // namespace platform
