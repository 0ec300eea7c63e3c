#pragma once
// Reads a text file a block at a time and hands out its lines one by one (the
// same line ends as SplitLines), so that a long file is never held whole and
// no call goes through a function object per line.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

namespace platform {

// The line ends of a text (CR, LF or CR LF), found in order. Each kind is
// searched for once over the text however its lines end: a text whose lines
// end in LF alone is not searched to its end for a CR at every line.
class LineEndFinder {
 public:
  explicit LineEndFinder(std::string_view text = {}) : text_(text) {}
  // The first CR or LF at or after `from`; npos when there is none.
  std::size_t Next(std::size_t from) {
    if (!searched_ || lf_ < from) lf_ = text_.find('\n', from);
    if (!searched_ || cr_ < from) cr_ = text_.find('\r', from);
    searched_ = true;
    return lf_ < cr_ ? lf_ : cr_;
  }
  // Where the line after the end at `at` starts (past a whole CR LF).
  std::size_t After(std::size_t at) const {
    return at + (text_[at] == '\r' && at + 1 < text_.size() && text_[at + 1] == '\n' ? 2 : 1);
  }

 private:
  std::string_view text_;
  std::size_t lf_ = 0, cr_ = 0;
  bool searched_ = false;
};

// Where the line that holds the character at `at` (or ends just before it)
// starts: past the last CR or LF before `at`, 0 when there is none.
inline std::size_t LineStart(std::string_view text, std::size_t at) {
  while (at > 0 && text[at - 1] != '\n' && text[at - 1] != '\r') --at;
  return at;
}

// The line of a text that holds the character at `at`, without its line end.
inline std::string_view LineAround(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
  const std::size_t start = LineStart(text, at);
  return text.substr(start, end - start);
}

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
  // The next run of whole lines, with their line ends (as many as have been
  // read; the last line of the file may have no end), valid until the next
  // call; false at the end of the file and after a read error. For a reader
  // that looks for a few lines among a great many: it searches the run for
  // what it wants rather than going through it a line at a time.
  bool NextLines(std::string_view& lines);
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
  LineEndFinder ends_;        // over the characters read
  bool ends_stale_ = true;    // the characters moved or more were read
};

}  // namespace platform
