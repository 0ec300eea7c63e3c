#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <system_error>

#include "platform/output_file.h"
#include "platform/temporary_files.h"
#include "platform/text_line_reader.h"

namespace platform {

std::vector<std::string_view> SplitLineViews(std::string_view text) {
  std::vector<std::string_view> lines;
  // A large source has hundreds of thousands of lines: counted first, they
  // are stored without the vector moving them as it grows.
  lines.reserve(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
  LineEndFinder ends(text);
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t stop = ends.Next(start);
    if (stop == std::string_view::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, stop - start));
    start = ends.After(stop);
  }
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  const std::vector<std::string_view> views = SplitLineViews(text);
  return std::vector<std::string>(views.begin(), views.end());
}

namespace {

// The file's bytes. A folder is never read; with `regular_only` nothing but a
// regular file is (a pipe would wait for a writer, a device never end), and
// the file is opened without waiting for anything.
std::optional<std::string> ReadFileBytes(const std::filesystem::path& path, bool regular_only, ReadProblem& problem,
                                         std::size_t limit = std::string::npos) {
  problem = ReadProblem::kNone;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (regular_only ? O_NONBLOCK : 0));
  if (fd < 0) {
    problem = ReadProblem::kCannotOpen;
    return std::nullopt;
  }
  // Read straight into the string, sized from the file where it tells its
  // size (files under /proc say 0 and grow as they are read).
  struct stat status {};
  const bool known = ::fstat(fd, &status) == 0;
  if ((known && S_ISDIR(status.st_mode)) || (regular_only && !(known && S_ISREG(status.st_mode)))) {
    ::close(fd);
    problem = ReadProblem::kNotRegularFile;
    return std::nullopt;
  }
  if (known && static_cast<std::uintmax_t>(status.st_size) > limit) {
    ::close(fd);
    problem = ReadProblem::kTooLarge;
    return std::nullopt;
  }
  std::size_t capacity = 4096;
  if (known && status.st_size > 0) capacity = static_cast<std::size_t>(status.st_size) + 1;
  std::string bytes(capacity, '\0');
  std::size_t used = 0;
  bool ok = true;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    used += static_cast<std::size_t>(n);
    if (used > limit) break;
  }
  ::close(fd);
  if (!ok) {
    problem = ReadProblem::kReadFailed;
    return std::nullopt;
  }
  if (used > limit) {
    problem = ReadProblem::kTooLarge;
    return std::nullopt;
  }
  bytes.resize(used);
  return bytes;
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  ReadProblem problem;
  return ReadFileBytes(path, false, problem);
}

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, ReadProblem& problem) {
  return ReadFileBytes(path, true, problem);
}

std::optional<std::string> ReadRegularFileUpTo(const std::filesystem::path& path, std::size_t limit,
                                               ReadProblem& problem) {
  return ReadFileBytes(path, true, problem, limit);
}

std::optional<std::vector<std::string>> ReadRegularTextLines(const std::filesystem::path& path,
                                                             ReadProblem& problem) {
  auto text = ReadRegularFile(path, problem);
  if (!text) return std::nullopt;
  return SplitLines(*text);
}

bool ForEachTextLine(const std::filesystem::path& path, const std::function<void(std::string_view)>& visit) {
  TextLineReader reader(path);
  std::string_view line;
  while (reader.Next(line)) visit(line);
  return !reader.Failed();
}

std::optional<std::vector<std::string>> ReadTextLines(const std::filesystem::path& path) {
  auto text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  return SplitLines(*text);
}

namespace {

bool WriteBeside(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
  // Write beside the target and rename over it: the old file stays intact
  // until the new one is complete. The temporary name is unpredictable and
  // created exclusively, so a link planted in the folder is never followed
  // and two writers never share a file.
  IgnoreFileSizeSignal();
  TemporaryFile temp;
  if (!temp.Create(path)) return false;
  const int fd = temp.Descriptor();
  if (::fchmod(fd, mode) != 0 || WriteAllBytes(fd, bytes) != 0) return false;
  return temp.PutInPlace() == 0;
}

}  // namespace

bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  return WriteBeside(path, bytes, static_cast<mode_t>(NewFileMode()));
}

bool WriteWholeFileWithMode(const std::filesystem::path& path, const std::string& bytes, unsigned mode) {
  return WriteBeside(path, bytes, static_cast<mode_t>(mode & 07777));
}

std::string JoinLinesCrLf(const std::vector<std::string>& lines) {
  std::string bytes;
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  bytes.reserve(size);
  for (const auto& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return bytes;
}

bool WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  return WriteWholeFile(path, JoinLinesCrLf(lines));
}

}  // namespace platform
