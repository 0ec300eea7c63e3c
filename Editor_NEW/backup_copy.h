#pragma once
// The backup copy a document save keeps of the file it replaces.
#include <string>

// The backup copy of a file: the same folder and name with the extension
// ".BAK" (a name without an extension gains ".BAK").
std::string BackupPathOf(const std::string& path);

// Copies the file's present contents to its backup copy, as private as the
// file (its permission bits), saved as every file the user keeps is (see
// platform::SaveUserFile). The file is read through the same links the save
// would follow. Where the file's folder cannot hold the backup copy (a
// folder the user may not write in), it is kept in the user's own folder for
// such copies instead (platform::KeptCopiesFolder), under the name of the
// backup copy's path. *where (when given) names the copy made. 0 when done
// or when there is no file to copy yet; else the system's error number (of
// the copy beside the file).
int MakeBackupCopyOf(const std::string& path, std::string* where = nullptr);
