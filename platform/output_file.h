#pragma once
// An output file written in pieces and put in place only when it is whole.
// It is created beside its final name as a temporary file (exclusively, so a
// link planted in the folder is never followed and two writers never share
// a file) and renamed over the final name by Commit: a reader never sees
// half a file, and a failed write leaves the old file as it was and no
// temporary file behind.
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/temporary_files.h"

namespace platform {

// The permission bits a newly created file gets (0666 less the umask). The
// umask is read once, not set, so other threads never see it change.
unsigned NewFileMode();

// A write past the file-size limit must fail like a full disk, so that the
// temporary file can be removed and the failure reported, instead of ending
// the program by a signal. Every write is checked, so ignoring the signal
// hides nothing.
void IgnoreFileSizeSignal();

// Writes every byte to fd (again after an interruption): 0 when all were
// written, else the error.
int WriteAllBytes(int fd, std::string_view bytes);

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();  // a file never committed is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Creates the temporary file; false (with ErrorText) when it cannot be.
  bool Open(const std::filesystem::path& path);
  bool IsOpen() const { return temp_.Descriptor() >= 0; }
  // Buffered; a failed write (a full disk, the file-size limit) is kept and
  // makes Commit fail.
  void Write(std::string_view bytes);
  void WriteLine(std::string_view line);  // the line and CR LF
  bool Failed() const { return error_ != 0; }
  // Writes out what is buffered; false once a write has failed.
  bool Flush();
  // Writes what is buffered and puts the file in place; false on any failure
  // (the temporary file is then removed).
  bool Commit();
  // Removes the temporary file; the old file stays.
  void Discard();
  // The system's text for the first failure ("No space left on device");
  // empty when there was none.
  std::string ErrorText() const;
  const std::filesystem::path& Path() const { return path_; }

 private:
  void Fail(int error);

  std::filesystem::path path_;
  TemporaryFile temp_;
  std::string buffer_;
  int error_ = 0;
};

}  // namespace platform
