#pragma once
// The backup copy a document save keeps of the file it replaces.
#include <string>
#include <vector>

#include "platform/rewrite_marks.h"

// The backup copy of a file: the same folder and name with the extension
// ".BAK" (a name without an extension gains ".BAK").
std::string BackupPathOf(const std::string& path);

// Copies the file's present contents to its backup copy, as private as the
// file (its permission bits), saved as every file the user keeps is (see
// platform::SaveUserFile). The file is read through the same links the save
// would follow. Where the file's folder cannot hold the backup copy (a
// folder the user may not write in), it is kept in the user's own folder for
// such copies instead (platform::KeptCopiesFolder), under the name of the
// backup copy's path. A copy that holds the only whole old text of a save
// that did not finish (see platform::RewriteMark) is never written over: the
// other place serves, or none. *where (when given) names the copy made. 0
// when done or when there is no file to copy yet; else the system's error
// number (of the copy beside the file).
int MakeBackupCopyOf(const std::string& path, std::string* where = nullptr);

// The saves of the file, under any of its names, which did not finish and
// may have cut it short: the whole old text each left (in a backup copy, or
// in a copy of the user's folder for such copies) set aside under a name no
// save writes, or told gone (see platform::SetAsideUnfinishedRewrites).
std::vector<platform::UnfinishedRewrite> SetAsideUnfinishedSaves(const std::string& path);
