#include "qxFileUtil.h"

#include "qxErrors.h"

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string ExecutablePath()
{
    // The program's file does not change while it runs: the link is read once.
    static const std::string Path = [] {
        std::error_code Ec;
        const auto P = std::filesystem::read_symlink("/proc/self/exe", Ec);
        return Ec ? std::string() : P.string();
    }();
    return Path;
}

bool FileExists(const std::string &Path)
{
    struct stat St {};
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
    auto Abs = std::filesystem::absolute(std::filesystem::path(Path), Ec);
    if (Ec)
        return ExtractFilePath(Path);
    return Abs.parent_path().string();
}

TReplacedFile FileReplacedBy(const std::string &Path)
{
    // As many links as the system follows before it reports a loop.
    constexpr int MaxLinks = 40;
    TReplacedFile File;
    File.Path = Path;
    for (int Links = 0;; ++Links) {
        if (::lstat(File.Path.c_str(), &File.Info) != 0) {
            const int Error = errno;
            if (Error == ELOOP)
                throw EInOutError(5, Path + ": its symbolic links go round in a loop");
            if (Error == ENOENT && Links > 0)
                throw EInOutError(2, Path + " is a symbolic link to " + File.Path + ", which does not exist");
            // A new file; anything else is reported when the file is made.
            return File;
        }
        if (!S_ISLNK(File.Info.st_mode)) {
            File.Exists = true;
            return File;
        }
        if (Links == MaxLinks)
            throw EInOutError(5, Path + ": its symbolic links go round in a loop");
        std::string Link(static_cast<std::size_t>(File.Info.st_size > 0 ? File.Info.st_size : 255) + 1, '\0');
        const ssize_t Length = ::readlink(File.Path.c_str(), Link.data(), Link.size());
        if (Length <= 0) {
            EInOutError E = EInOutError::FromErrno(Length < 0 ? errno : ENOENT);
            E.SetPlace(Path, 0);
            throw E;
        }
        Link.resize(static_cast<std::size_t>(Length));
        File.Path = Link.front() == '/' ? Link : ExtractFilePath(File.Path) + Link;
    }
}

bool WritePermitted(const struct stat &Info)
{
    const uid_t User = ::geteuid();
    if (User == 0 || User == Info.st_uid)
        return (Info.st_mode & S_IWUSR) != 0;
    bool Member = ::getegid() == Info.st_gid;
    if (!Member) {
        const int Count = ::getgroups(0, nullptr);
        std::vector<gid_t> Groups(static_cast<std::size_t>(Count > 0 ? Count : 0));
        if (Count > 0 && ::getgroups(Count, Groups.data()) == Count)
            for (const gid_t G : Groups)
                Member = Member || G == Info.st_gid;
    }
    return (Info.st_mode & (Member ? S_IWGRP : S_IWOTH)) != 0;
}
