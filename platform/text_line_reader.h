#pragma once
// Reads a text file a block at a time and hands out its lines one by one (the
// same line ends as SplitLines), so that a long file is never held whole and
// no call goes through a function object per line.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace platform {

class TextLineReader {
 public:
  explicit TextLineReader(const std::filesystem::path& path, std::size_t block_size = 1 << 16);
  ~TextLineReader();
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  // False when the file could not be opened (or is a folder).
  bool IsOpen() const { return opened_; }
  // The next line, valid until the next call; false at the end of the file
  // and after a read error.
  bool Next(std::string_view& line);
  // The file could not be opened or a read failed.
  bool Failed() const { return !IsOpen() || read_failed_; }

 private:
  // Keeps the unread characters and reads more after them; false when
  // nothing more could be read.
  bool ReadMore();

  int fd_ = -1;
  bool opened_ = false;       // the file was opened (fd_ is closed at its end)
  bool read_failed_ = false;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t start_ = 0;     // the first unread character
  std::size_t end_ = 0;       // past the last character read
};

}  // namespace platform
