#pragma once
// The temporary files under which the kit's programs write their outputs
// before renaming them over their final names. Each is named after its
// final file (the file's name, ".tmp" and six random letters or digits),
// created exclusively in its final file's folder, and held locked by its
// writer until it has its final name or is removed: a later run can then
// tell the leftovers of a killed writer from a file still being written.
// While it is being written it is also in a fixed table that a termination
// signal empties: the programs that ask for it remove their unfinished files
// before they end.
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform {

// A temporary file beside a final file, open for writing. Nothing is made
// when Create fails (errno tells why: a name too long for the temporary
// name, a folder the user may not write ...).
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile();  // a file never put in place is removed
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  // Beside the file `path` names.
  bool Create(const std::filesystem::path& path);
  // Beside the file `name` of the open folder `folder` (the folder is held
  // by a descriptor of the file's own).
  bool CreateBeside(int folder, const std::string& name);
  int Descriptor() const { return fd_; }
  // The file's name in its folder.
  const std::string& Name() const { return name_; }
  // Closes the descriptor (the lock stays): 0, or the error of the close.
  int Close();
  // Renames the file over the final file (closing it first when still
  // open): 0, or the error. The file is removed when the rename fails.
  int PutInPlace();
  // Gives the file its final name only where no file has that name (EEXIST
  // then), closing it first, and drops the temporary name: 0, or the error.
  // The file is removed when that fails. *held (when given) gets the
  // descriptor that holds the file locked, for the caller to keep the lock
  // and close it.
  int LinkInPlace(int* held = nullptr);
  // Removes the file.
  void Remove();

 private:
  bool MakeBeside(int folder, const std::string& name);
  void Forget();

  int fd_ = -1;
  int lock_fd_ = -1;  // a descriptor of its own, so that closing fd_ keeps the lock
  int folder_ = -1;   // the folder of the file and of its final file
  int slot_ = -1;     // the file's place in the table the signal handler empties
  std::string name_;
  std::string final_;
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
// The same for the file `name` of the open folder `folder`.
void RemoveStaleTemporariesBeside(int folder, const std::string& name);

// Whether name is one a temporary file of the file `final` is given.
bool IsTemporaryNameOf(const std::string& name, const std::string& final);

// Unlinks the file of this name in the open folder when it is a plain file
// of this user that nobody holds locked, and still the file that was
// checked.
void RemoveIfAbandoned(int folder, const char* name);

}  // namespace platform
