#pragma once
// Folders that belong to the user alone: where the editor's single-instance
// guard lives, and where a save keeps a copy of a file's old text when the
// file's own folder cannot hold one. A folder is used only once it has been
// checked to be the user's own (a folder, not a link to one, owned by the
// user, mode 0700): in a folder another user can reach, that user could put
// a socket of their own in the guard's place, or read and change the copies.
#include <sys/types.h>

#include <deque>
#include <string>

namespace platform {

// The names a path is made of, in order (empty ones, as between two
// slashes, left out): the steps of a walk along it.
std::deque<std::string> NamesOf(const std::string& path);

// Whether path names a folder (not a link to one) owned by uid whose
// permission bits are 0700.
bool IsPrivateFolder(const std::string& path, uid_t uid);

// The folder path as the user's private folder: made (with any missing
// parents) with the mode 0700 when it is not there; a folder of the user's
// own that only others may not write is given the mode 0700. Empty when
// what is there is anything else (another user's folder, a link, a folder
// others may write in).
std::string MakePrivateFolder(const std::string& path);

// The folder where the user's running programs meet: "TARNWICK_VANE" in
// $XDG_RUNTIME_DIR when that is the user's private folder, else
// "TARNWICK_VANE-<uid>" in the temporary folder ($TMPDIR or /tmp), else
// "TARNWICK_VANE" in the user's cache folder ($XDG_CACHE_HOME or
// ~/.cache), else "TARNWICK_VANE-<uid>" in /tmp where $TMPDIR names another
// folder; the first that is (or can be made) the user's private folder,
// on a way that no other user can change (no folder from the root down to
// it is one where another user may rename it, or a folder above it, and
// put another in its place: each belongs to the user or root and no one
// else may write in it, or it is sticky, as /tmp, and the next step belongs
// to the user or root), and whose path is short enough for a socket in it
// (80 characters). Empty when there is none.
std::string UserRuntimeFolder();
// The system's temporary folder, "/tmp" (tests point it at a folder of
// their own).
extern const char* g_systemTemporaryFolder;

// The user's own data folder for the kit: "TARNWICK_VANE" in
// $XDG_DATA_HOME (or ~/.local/share), made and checked as by
// MakePrivateFolder; empty when it cannot be had.
std::string UserDataFolder();
// Where that folder is to be, whether or not it can be had ("": the user
// has no home folder).
std::string UserDataFolderPath();

// The user id of the process at the other end of a connected local
// socket. False when the system does not tell.
bool PeerUserId(int socket, uid_t* uid);

}  // namespace platform
