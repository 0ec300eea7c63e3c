#pragma once
// Saving the files a user keeps: a source and its backup copy, the history
// file, the settings files. A save writes only what the user could open for
// writing from a shell, and leaves the file it writes the file it was: its
// owner and group, its permissions, its other names (hard links) and its
// name.
#include <string>
#include <string_view>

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
// - The new contents are written beside the file under a temporary name and
//   renamed over it, so a failed or killed save leaves the old file whole.
//   Where that rename would change the file (a file with other names, one
//   the user cannot give back its owner or group, a folder the user may not
//   write in, a name too long for a temporary name beside it) the file is
//   rewritten in place instead, after room for the new contents has been
//   taken, so that a full disk fails before any byte changes.
// - mode: the permission bits the file is to have; -1 keeps an existing
//   file's and gives a new file those of any new file.
// - The temporary files that earlier saves of the same file left behind
//   when they were killed are removed; in a program that asked for it (see
//   RemoveTemporariesOnSignals) a termination signal takes the save's own
//   with it.
int SaveUserFile(const std::string& path, std::string_view bytes, int mode = -1);

// Reads the whole file at path through the links a save of it would follow
// (and only those), with its permission bits. 0 when read; ENOENT when
// there is no file, EINVAL when what is there is no regular file; else the
// system's error number.
int ReadUserFile(const std::string& path, std::string* bytes, unsigned* mode);

}  // namespace platform
