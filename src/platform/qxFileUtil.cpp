#include "qxFileUtil.h"

#include <filesystem>
#include <sys/stat.h>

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
