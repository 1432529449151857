// File name handling and file system queries. The path separator is "/".
#pragma once

#include <string>
#include <sys/stat.h>

// The running executable's full path.
std::string ExecutablePath();
bool FileExists(const std::string &Path);
// Everything up to and including the last "/"; empty when there is none.
std::string ExtractFilePath(const std::string &Path);
// Everything after the last "/".
std::string ExtractFileName(const std::string &Path);
// The text from the last "." that follows the last "/", the dot included; empty when none.
std::string ExtractFileExt(const std::string &Path);
// Path with its extension replaced by Ext (which carries its dot), or Ext appended.
std::string ChangeFileExt(const std::string &Path, const std::string &Ext);
// The folder a relative or absolute path resolves to, as an absolute path.
std::string AbsoluteFolderOf(const std::string &Path);

// The file a write to Path replaces: Path itself, or the file its symbolic links lead to (a
// relative link counts from the folder the link lies in), so that a save through a link
// updates the file it points to and keeps the link. Exists, with Info from the system,
// when that file is there. Raises EInOutError naming Path when the links go round in a
// loop or lead to nothing.
struct TReplacedFile {
    std::string Path;
    bool Exists = false;
    struct stat Info {};
};
TReplacedFile FileReplacedBy(const std::string &Path);

// Whether the permission bits of a file, as Info gives them, let the user write it: the
// owner's bit for the file's owner and for the superuser (whom the bits do not stop, but
// who is asked to respect a write-protected file as its owner would), the group's for a
// member of its group, the others' for anyone else.
bool WritePermitted(const struct stat &Info);
