#pragma once
// While a file is rewritten in place, a complete copy of its old text is
// kept (see SaveUserFile), and beside that copy stands a mark: the copy's
// name followed by ".saving", holding the path of the file, what the file
// is (its device, inode and birth time), the digests of the old text and of
// the new, and the new text's digests block by block. It is put in place
// whole, held locked by the save until the rewrite has finished, then
// removed. A mark that stands with no save holding it tells that the
// rewrite did not finish (the save was killed, or the machine stopped).
// Where the file then holds the old text whole, or the new text whole, no
// text was lost and the mark goes; otherwise the file may be cut short, and
// the copy beside the mark is the only whole old text. Such a copy is never
// written over by a later save; it is set aside under a name of its own,
// where it stays until the user removes it. The mark is found by what the
// file is, so every name of the file leads to it: another hard link, a
// symbolic link to the file or to its folder, a new name after a rename.
// A file that left its disk (moved to another, or copied with its folder)
// is another file: the mark that came with its folder is taken as its own,
// and any other mark found knows it by its text, block by block what that
// rewrite leaves when it stops.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a file is, whatever its names: its device and inode, and its birth
// time where the file system keeps one (an inode number is given again to
// a file made after the first was removed; the birth time tells them apart).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool hasBirth = false;
  std::int64_t birthSeconds = 0;
  std::uint32_t birthNanoseconds = 0;
};
// What the open file fd is; false when the system does not say.
bool IdentityOf(int fd, FileIdentity* identity);

// The mark beside a copy.
std::string RewriteMarkOf(const std::string& copy);

// The mark of one rewrite, held while it runs.
class RewriteMark {
 public:
  RewriteMark() = default;
  ~RewriteMark();  // lets go of the mark; one not removed stays standing
  RewriteMark(const RewriteMark&) = delete;
  RewriteMark& operator=(const RewriteMark&) = delete;

  // Puts the mark beside copy (which holds oldText) for the rewrite of
  // path (the file `file`) with newText, on the disk before this returns
  // 0; else the error (EEXIST: a mark, or another file of its name, stands
  // there already). A mark outside KeptCopiesFolder() is named there too,
  // by a pointer (a file holding the mark's path), so that a look at the
  // file by a name in another folder finds it.
  int Put(const std::string& copy, const std::string& path, const FileIdentity& file, std::string_view oldText,
          std::string_view newText);
  // The rewrite has finished: the mark goes, and its pointer.
  void Remove();

 private:
  int fd_ = -1;
  std::string name_;
  std::string pointer_;  // in the kept-copies folder, "" when none was made
};

// Whether a mark stands beside the copy: a rewrite under way, or one that
// did not finish. Such a copy is not written over.
bool IsMarkedCopy(const std::string& copy);

// A rewrite of a file that did not finish and may have cut it short.
struct UnfinishedRewrite {
  std::string copy;         // where the whole old text is now (or was, when gone)
  bool copyGone = false;    // the copy of the old text is no longer there (or no longer it)
};

// The rewrites of the file `path` that did not finish, found by the marks
// beside `copies` (the caller's own copies of the file, such as its backup
// copy), beside every copy in the folder of the name `path` and in the
// folder where the file itself is, and in KeptCopiesFolder() (and the marks
// its pointers name). Only a plain file of the user's own holding a mark's
// bytes counts as a mark; any other file of such a name is left as it is.
//
// A mark is the file's own when the device, inode and birth time it holds
// are the file's (a mark of an older save holds none: it is the file's when
// the path it names is `path` or another name of the same file), and when
// it came with the file, its folder moved to another disk or copied (it
// stands beside a copy in the folder of the name `path` and names a file of
// that name in another folder). Where the file holds the old text whole (as
// the copy has it) or the new text whole (as the mark's digest has it), the
// mark goes, and so does a copy the save made for itself. Otherwise the
// file may be cut short: the copy is renamed to its name followed by
// ".before-unfinished-save" (and "-2", "-3" ... where that is taken), which
// no save writes, and its mark goes; where the copy is gone (removed or
// moved away), or is no longer what the mark kept (not the user's own file,
// one with another name, one changed since), and the file is not the new
// text whole, that is told, and the mark goes; such a copy is never renamed
// or removed. A mark of an older save without the digests is judged by the
// copy alone. A copy that cannot be renamed keeps its name and its mark.
//
// Where the file has no mark of its own to tell of, a mark of another file
// tells of it where the file holds what that file's rewrite left when it
// stopped (the file a copy of that one, or that one moved to another disk),
// block by block the old text or the new, and neither whole: the copy is
// named where it is, and it and its mark stay for the other names of the
// file they mark. Each file is told of so once.
//
// The copies saves made for themselves that no mark keeps are removed on
// the way (see RemoveAbandonedCopiesOf).
std::vector<UnfinishedRewrite> SetAsideUnfinishedRewrites(const std::string& path,
                                                          const std::vector<std::string>& copies);

// The copies saves of `path` made for themselves in KeptCopiesFolder()
// that no save holds and no mark keeps: left by a save killed before its
// rewrite began or after it had finished. They are removed.
void RemoveAbandonedCopiesOf(const std::string& path);

// The name of a copy a save makes for itself of the file `path`, with the
// six letters or digits that make it its own.
std::string OwnCopyName(const std::string& path, const std::string& letters);

}  // namespace platform
