#pragma once
// The temporary files under which the kit's programs write their outputs
// before renaming them over their final names. Each is named after its
// final file (the file's name, ".tmp" and six random characters), created
// exclusively, and held locked by its writer until it has its final name or
// is removed: a later run can then tell the leftovers of a killed writer
// from a file still being written. While it is being written it is also in a
// fixed table that a termination signal empties: the programs that ask for
// it remove their unfinished files before they end.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

// A temporary file beside `path`, open for writing. Nothing is made when
// Create fails (errno tells why).
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();  // a file never put in place is removed
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool Create(const std::filesystem::path& path);
  int Descriptor() const { return fd_; }
  const std::string& Name() const { return name_; }
  // Closes the descriptor (the lock stays): 0, or the error of the close.
  int Close();
  // Renames the file over `path` (closing it first when still open): 0, or
  // the error. The file is removed when the rename fails.
  int PutInPlace(const std::filesystem::path& path);
  // Removes the file.
  void Remove();

 private:
  void Forget();

  int fd_ = -1;
  int lock_fd_ = -1;  // a descriptor of its own, so that closing fd_ keeps the lock
  int slot_ = -1;     // the file's place in the table the signal handler empties
  std::string name_;
};

// From now on the signals given (of SIGTERM, SIGINT, SIGHUP) remove every
// temporary file this program is writing, then end it as the signal would
// have. A signal the program handles itself is left to it.
void RemoveTemporariesOnSignals(std::initializer_list<int> which);

// Removes the temporary files that writers of these files left when they
// were killed: same folder, the file's name, ".tmp" and six letters or
// digits, a plain file of this user that no living writer holds locked.
// Each folder is listed once.
void RemoveStaleTemporaries(const std::vector<std::filesystem::path>& files);

}  // namespace platform
