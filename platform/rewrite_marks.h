#pragma once
// While a file is rewritten in place, a complete copy of its old text is
// kept (see SaveUserFile), and beside that copy stands a mark: the copy's
// name followed by ".saving", holding the path of the file and the digest
// of the new text, held locked by the save until the rewrite has finished,
// then removed. A mark that stands with no save holding it tells that the
// rewrite did not finish (the save was killed, or the machine stopped).
// Where the file then holds the old text whole, or the new text whole, no
// text was lost and the mark goes; otherwise the file may be cut short, and
// the copy beside the mark is the only whole old text. Such a copy is never
// written over by a later save; it is set aside under a name of its own,
// where it stays until the user removes it.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The mark beside a copy.
std::string RewriteMarkOf(const std::string& copy);

// The mark of one rewrite, held while it runs.
class RewriteMark {
 public:
  RewriteMark() = default;
  ~RewriteMark();  // lets go of the mark; one not removed stays standing
  RewriteMark(const RewriteMark&) = delete;
  RewriteMark& operator=(const RewriteMark&) = delete;

  // Puts the mark beside copy for the rewrite of path with newText, on the
  // disk before this returns 0; else the error (EEXIST: a mark stands there
  // already).
  int Put(const std::string& copy, const std::string& path, std::string_view newText);
  // The rewrite has finished: the mark goes.
  void Remove();

 private:
  int fd_ = -1;
  std::string name_;
};

// Whether a mark stands beside the copy: a rewrite under way, or one that
// did not finish. Such a copy is not written over.
bool IsMarkedCopy(const std::string& copy);

// The copies that rewrites of the file `path` left when they did not
// finish, among `copies` (the caller's own copies of the file, such as its
// backup copy) and the copies saves made of it in KeptCopiesFolder(). Where
// the file holds the old text whole (as the copy has it) or the new text
// whole (as the mark's digest has it), the mark goes, and so does a copy the
// save made for itself. Otherwise the file may be cut short: the copy is
// renamed to its name followed by ".before-unfinished-save" (and "-2", "-3"
// ... where that is taken), which no save writes, and its mark goes. A mark
// of an older save, without the digest, is judged by the copy alone.
// Returns where the copies set aside are now (a copy that cannot be renamed
// keeps its name and its mark). Marks that are of no use (their copy gone,
// or never completed) are removed on the way, and so are the copies saves
// made for themselves that no mark keeps (see RemoveAbandonedCopiesOf).
std::vector<std::string> SetAsideUnfinishedRewrites(const std::string& path, const std::vector<std::string>& copies);

// The copies saves of `path` made for themselves in KeptCopiesFolder()
// that no save holds and no mark keeps: left by a save killed before its
// rewrite began or after it had finished. They are removed.
void RemoveAbandonedCopiesOf(const std::string& path);

// The name of a copy a save makes for itself of the file `path`, with the
// six letters or digits that make it its own.
std::string OwnCopyName(const std::string& path, const std::string& letters);

}  // namespace platform
