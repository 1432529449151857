// File name handling and file system queries. The path separator is "/".
#pragma once

#include <string>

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
