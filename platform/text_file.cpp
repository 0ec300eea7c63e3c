#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>

namespace platform {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string current;
  bool pending = false;  // characters (or a line end) seen since the last push
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(current);
      current.clear();
      pending = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      current.push_back(c);
      pending = true;
    }
  }
  if (pending) lines.push_back(current);
  return lines;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return buffer.str();
}

std::optional<std::vector<std::string>> ReadTextLines(const std::filesystem::path& path) {
  auto text = ReadWholeFile(path);
  if (!text) return std::nullopt;
  return SplitLines(*text);
}

namespace {

// The permission bits a newly created file gets (0666 less the umask). The
// umask is read, not set, so other threads never see it change.
mode_t NewFileMode() {
  mode_t mask = 022;
  if (auto status = ReadWholeFile("/proc/self/status")) {
    const std::size_t at = status->find("Umask:");
    if (at != std::string::npos) mask = static_cast<mode_t>(std::strtoul(status->c_str() + at + 6, nullptr, 8));
  }
  return 0666 & ~mask;
}

// A write past the file-size limit must fail like a full disk, so that the
// temporary file can be removed, instead of ending the program by a signal.
void IgnoreFileSizeSignal() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction current {};
    if (sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) {
      std::signal(SIGXFSZ, SIG_IGN);
    }
  });
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

bool WriteWholeFile(const std::filesystem::path& path, const std::string& bytes) {
  // Write beside the target and rename over it: the old file stays intact
  // until the new one is complete. The temporary name is unpredictable and
  // created exclusively (mkostemp), so a link planted in the folder is never
  // followed and two writers never share a file.
  IgnoreFileSizeSignal();
  std::string temp = path.string() + ".tmpXXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, NewFileMode()) == 0 && WriteAll(fd, bytes);
  if (::close(fd) != 0) ok = false;
  std::error_code ec;
  if (ok) {
    std::filesystem::rename(temp, path, ec);
    ok = !ec;
  }
  if (!ok) std::filesystem::remove(temp, ec);
  return ok;
}

bool WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines) {
  std::string bytes;
  size_t size = 0;
  for (const auto& line : lines) size += line.size() + 2;
  bytes.reserve(size);
  for (const auto& line : lines) {
    bytes += line;
    bytes += "\r\n";
  }
  return WriteWholeFile(path, bytes);
}

}  // namespace platform
