#pragma once
// Text files as the kit's programs read and write them: lines end in CR LF,
// LF or CR when read, and CR LF when written.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits text into lines at CR LF, LF or a lone CR. A final line end does not
// start another (empty) line.
std::vector<std::string> SplitLines(const std::string& text);
// The same lines as views into the text, which must outlive them.
std::vector<std::string_view> SplitLineViews(std::string_view text);

// The file's whole contents; nullopt when it cannot be opened or read.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path);

// Why a file could not be read.
enum class ReadProblem { kNone, kCannotOpen, kNotRegularFile, kReadFailed, kTooLarge };

// The whole contents of a regular file. Anything else (a folder, a pipe, a
// device) is refused at once, without waiting for it or reading it: a pipe
// would wait for a writer, a device might never end.
std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, ReadProblem& problem);
// The same for a file of at most `limit` bytes: a larger one is refused
// (kTooLarge) before a byte of it is read, and so is one that grows past the
// limit while it is read.
std::optional<std::string> ReadRegularFileUpTo(const std::filesystem::path& path, std::size_t limit,
                                               ReadProblem& problem);
std::optional<std::vector<std::string>> ReadRegularTextLines(const std::filesystem::path& path,
                                                             ReadProblem& problem);

// The file's lines; nullopt when it cannot be opened or read.
std::optional<std::vector<std::string>> ReadTextLines(const std::filesystem::path& path);

// Hands each line of the file to `visit` as it is read (the same line ends
// as SplitLines), so that a long file is never held whole; the view holds
// until `visit` returns. False when the file cannot be opened or read.
bool ForEachTextLine(const std::filesystem::path& path, const std::function<void(std::string_view)>& visit);

// Writes the lines, each followed by CR LF. The file is written beside its
// final name (under a fresh, unpredictable name, created exclusively) and
// renamed over it, so a failed write never leaves half a file in place of the
// old one, nor a temporary file behind. Returns false on any failure
// (including a full disk or the file-size limit).
bool WriteTextLines(const std::filesystem::path& path, const std::vector<std::string>& lines);

// The lines, each followed by CR LF.
std::string JoinLinesCrLf(const std::vector<std::string>& lines);

// Writes bytes as they are (same replace-on-success rule).
bool WriteWholeFile(const std::filesystem::path& path, std::string_view bytes);

// Writes bytes as WriteWholeFile does, the new file getting the permission
// bits given instead of those of any new file.
bool WriteWholeFileWithMode(const std::filesystem::path& path, const std::string& bytes, unsigned mode);

}  // namespace platform
