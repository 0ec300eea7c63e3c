#pragma once
// Saving the files a user keeps: a source and its backup copy, the history
// file, the settings files. A save writes only what the user could open for
// writing from a shell, and leaves the file it writes the file it was: its
// owner and group, its permissions, its other names (hard links) and its
// name.
#include <string>
#include <string_view>

#include "platform/rewrite_marks.h"

namespace platform {

// Writes bytes as the whole contents of the file at path. Returns 0, or the
// system's error number for what failed.
//
// - Symbolic links on the way are followed as the system's rule for shared
//   folders allows, whether or not the system enforces that rule itself: a
//   link in a folder that everyone may write and that is sticky (as /tmp) is
//   followed only when it belongs to the user or to the folder's owner
//   (EACCES otherwise), so a link planted there by another user never leads
//   a save into that user's choice of file.
// - The new contents are written beside the file under a temporary name,
//   synced, and renamed over it, so a failed or killed save leaves the old
//   file whole.
// - Where that rename would change the file (a file with other names, one
//   the user cannot give back its owner or group, a folder the user may not
//   write in, a name too long for a temporary name beside it) the file is
//   rewritten in place instead, after room for the new contents has been
//   taken, so that a full disk fails before any byte changes. Before its
//   first byte changes, a complete copy of its old contents is kept and
//   synced: copy->made when that file holds exactly them (the document's
//   backup copy), else a new file in KeptCopiesFolder(); when no copy can be
//   kept, nothing is written and the save fails. The new contents are synced
//   before the save counts as done; a copy made for the save alone is then
//   removed. A rewrite that fails part-way (the file-size limit, a full
//   disk) puts the old contents back, and copy->kept names the copy, which
//   stays (with its mark, where they could not all be put back); so does
//   the copy of a save that is killed, with its mark.
// - mode: the permission bits the file is to have; -1 keeps an existing
//   file's and gives a new file those of any new file.
// - The temporary files that earlier saves of the same file left behind
//   when they were killed are removed; in a program that asked for it (see
//   RemoveTemporariesOnSignals) a termination signal takes the save's own
//   with it.
// - While the file is rewritten in place, a mark stands beside the copy of
//   its old contents (see RewriteMark); a rewrite that does not finish
//   leaves it standing, and that copy is then never used again for a later
//   save nor written over by one, until a look at the file finds it cut
//   short or whole (see SetAsideUnfinishedRewrites). The copies saves made
//   for themselves and left when they were killed before or after their
//   rewrite are removed by that look or the next rewrite of the file.
struct OldTextCopy {
  std::string made;     // in: a file holding the file's present contents ("": none)
  std::string kept;     // out: where the old contents are kept after a failed rewrite in place
  bool noCopy = false;  // out: the save was refused because no copy of the old contents could be kept
  // in: the present contents need no copy (a backup copy replaced by the
  // text of the file it copies, which holds that text still)
  bool expendable = false;
};
int SaveUserFile(const std::string& path, std::string_view bytes, int mode = -1, OldTextCopy* copy = nullptr);

// For tests: when set, called at these steps of every rewrite in place,
// where a test stops the save as a kill would.
enum class RewriteStep {
  kBegun,    // the copy of the old contents and its mark on the disk, no byte of the file changed
  kWritten,  // the new contents written, the file not yet cut to their length nor synced
  kSynced,   // the new contents whole on the disk, the mark still standing
};
extern void (*g_rewriteHook)(RewriteStep);

// The user's own folder for copies of files' old contents that a file's own
// folder cannot hold: "kept" in the user's data folder (see
// UserDataFolder), private to the user; empty when there is none.
std::string KeptCopiesFolder();
// Where that folder is to be, whether or not it can be had ("": the user
// has no home folder).
std::string KeptCopiesFolderPath();
// The name under which a copy of the file `path` is kept there: the file's
// name (its first 100 bytes), "-" and 16 hexadecimal digits made from the
// whole path. A copy a save makes for itself adds "." and six letters or
// digits.
std::string KeptCopyName(const std::string& path);

// What the file at path is, reached through the links a save of it would
// follow (and only those); *folder (when given) gets the folder that holds
// it, opened (O_PATH), for the caller to close. 0, ENOENT when there is no
// file, EINVAL when what is there is no regular file; else the system's
// error number.
int IdentifyUserFile(const std::string& path, FileIdentity* identity, int* folder);

// Reads the whole file at path through the links a save of it would follow
// (and only those), with its permission bits. 0 when read; ENOENT when
// there is no file, EINVAL when what is there is no regular file; else the
// system's error number.
int ReadUserFile(const std::string& path, std::string* bytes, unsigned* mode);

}  // namespace platform
