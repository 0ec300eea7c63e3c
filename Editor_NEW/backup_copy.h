#pragma once
// The backup copy a document save keeps of the file it replaces.
#include <string>

// The backup copy of a file: the same folder and name with the extension
// ".BAK" (a name without an extension gains ".BAK").
std::string BackupPathOf(const std::string& path);

// Copies the file's present contents to its backup copy, as private as the
// file (its permission bits), saved as every file the user keeps is (see
// platform::SaveUserFile). The file is read through the same links the save
// would follow. 0 when done or when there is no file to copy yet; else the
// system's error number.
int MakeBackupCopyOf(const std::string& path);
