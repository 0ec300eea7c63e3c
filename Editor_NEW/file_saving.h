#pragma once
// Saving the files a user keeps: a source, its .BAK copy, the history file.
// A save writes only what the user could open for writing from a shell, and
// leaves the file it writes the file it was: its owner and group, its
// permissions, its other names (hard links) and its name.
#include <string>
#include <string_view>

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
//   when they were killed are removed.
int SaveUserFile(const std::string& path, std::string_view bytes, int mode = -1);

// The backup copy of a file: the same folder and name with the extension
// ".BAK" (a name without an extension gains ".BAK").
std::string BackupPathOf(const std::string& path);

// Copies the file's present contents to its backup copy, as private as the
// file (its permission bits), saved by the rules of SaveUserFile. The file is
// read through the same links the save would follow. 0 when done or when
// there is no file to copy yet; else the system's error number.
int MakeBackupCopyOf(const std::string& path);
