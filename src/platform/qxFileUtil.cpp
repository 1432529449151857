/*
 * Takes paths apart as plain text and asks the system about files that are to be read or replaced.
 * The text functions need no existing file; they cut at the last slash, so folder and name joined
 * give the path again. FileReplacedBy settles which file a save really hits, and the Info it
 * returns is what WritePermitted judges.
 */
#include "qxFileUtil.h"

#include "qxErrors.h"
#include "qxSafeFile.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string ExecutablePath()
{
    // The program's file does not change while it runs: the link is read once.
    static const std::string Path = [] {
        // A failure is kept as well: the path then stays empty for the whole run.
        std::error_code Ec;
        const auto P = std::filesystem::read_symlink("/proc/self/exe", Ec);
        return Ec ? std::string() : P.string();
    }();
    return Path;
}

bool FileExists(const std::string &Path)
{
    struct stat St {};
    // stat follows links, so a link to nothing counts as missing. Whatever is not a folder, a
    // device included, counts as a file.
    return !Path.empty() && ::stat(Path.c_str(), &St) == 0 && !S_ISDIR(St.st_mode);
}

std::string ExtractFilePath(const std::string &Path)
{
    const auto Slash = Path.rfind('/');
    return Slash == std::string::npos ? std::string() : Path.substr(0, Slash + 1);
}

std::string ExtractFileName(const std::string &Path)
{
    const auto Slash = Path.rfind('/');
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

std::string ExtractFileExt(const std::string &Path)
{
    const auto Dot = Path.rfind('.');
    const auto Slash = Path.rfind('/');
    // In "data.d/list" the dot belongs to the folder, so there is no extension.
    if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash))
        return {};
    return Path.substr(Dot);
}

std::string ChangeFileExt(const std::string &Path, const std::string &Ext)
{
    const std::string Current = ExtractFileExt(Path);
    return Path.substr(0, Path.size() - Current.size()) + Ext;
}

std::string AbsoluteFolderOf(const std::string &Path)
{
    std::error_code Ec;
    // Joins the current folder and the text only: links stay unresolved and the file need not
    // exist.
    auto Abs = std::filesystem::absolute(std::filesystem::path(Path), Ec);
    if (Ec)
        return ExtractFilePath(Path);
    return Abs.parent_path().string();
}

TReplacedFile FileReplacedBy(const std::string &Path)
{
    const TqxLinkWalk Walk = FollowLinks(Path);
    TReplacedFile File;
    File.Path = Walk.Path;
    File.Info = Walk.Info;
    switch (Walk.End) {
    case TqxLinkWalk::Found:
        File.Exists = true;
        break;
    case TqxLinkWalk::Loop:
        throw EInOutError(5, Path + ": its symbolic links go round in a loop");
    case TqxLinkWalk::Missing:
        // With no link followed, Path itself is missing, which is normal for a new file.
        if (Walk.Links > 0)
            throw EInOutError(2, Path + " is a symbolic link to " + Walk.Path + ", which does not exist");
        break; // a new file
    case TqxLinkWalk::LookFailed:
        break; // reported when the file is made
    case TqxLinkWalk::ReadLinkFailed: {
        EInOutError E = EInOutError::FromErrno(Walk.Error != 0 ? Walk.Error : ENOENT);
        E.SetPlace(Path, 0);
        throw E;
    }
    }
    return File;
}

bool WritePermitted(const struct stat &Info)
{
    const uid_t User = ::geteuid();
    // The first class that fits decides alone: with mode 0464 the owner is refused although the
    // group may write.
    if (User == 0 || User == Info.st_uid)
        return (Info.st_mode & S_IWUSR) != 0;
    bool Member = ::getegid() == Info.st_gid;
    if (!Member) {
        // A size of 0 asks only for the number of groups, to size the buffer.
        const int Count = ::getgroups(0, nullptr);
        std::vector<gid_t> Groups(static_cast<std::size_t>(Count > 0 ? Count : 0));
        if (Count > 0 && ::getgroups(Count, Groups.data()) == Count)
            for (const gid_t G : Groups)
                Member = Member || G == Info.st_gid;
    }
    return (Info.st_mode & (Member ? S_IWGRP : S_IWOTH)) != 0;
}
