#include "qxSafeFile.h"

#include "qxErrors.h"
#include "qxFileUtil.h"
#include "qxTextFile.h"

#include <QByteArray>
#include <QIODevice>
#include <QRandomGenerator>
#include <QString>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

[[noreturn]] void CannotCreate(const std::string &FileName, int Error = 0)
{
    throw EqxError("Cannot create file " + FileName + (Error != 0 ? ": " + WriteFailureReason(Error) : std::string()));
}

[[noreturn]] void CannotSave(const std::string &FileName, const std::string &Why)
{
    throw EqxError("Cannot save " + FileName + ": " + Why);
}

// An appending device on the temporary file: collects the bytes in pieces and writes each
// piece out, remembering the error of the first write that failed.
class TSafeDevice : public QIODevice {
public:
    explicit TSafeDevice(int Fd) : FFd(Fd) { open(QIODevice::WriteOnly); }
    ~TSafeDevice() override { close(); }
    bool isSequential() const override { return true; }
    // The system's error number of the first failed write; 0 while all went well.
    int Error() const { return FError; }
    // Writes out what is collected; false when the system refused it.
    bool WriteOut()
    {
        qsizetype Done = 0;
        while (FError == 0 && Done < FPending.size()) {
            const ssize_t N = ::write(FFd, FPending.constData() + Done, static_cast<size_t>(FPending.size() - Done));
            if (N > 0)
                Done += N;
            else if (N < 0 && errno != EINTR)
                FError = errno;
            else if (N == 0)
                FError = EIO;
        }
        FPending.clear();
        return FError == 0;
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *Data, qint64 Size) override
    {
        if (FError != 0)
            return -1;
        FPending.append(Data, static_cast<qsizetype>(Size));
        if (FPending.size() >= Piece && !WriteOut())
            return -1;
        return Size;
    }

private:
    static constexpr qsizetype Piece = 1 << 16;
    int FFd;
    int FError = 0;
    QByteArray FPending;
};

// Raises what Steps.Fail makes of a failed step; a Fail that does not raise still stops
// the write.
[[noreturn]] void Raise(const TqxSafeWriteSteps &Steps, int Error, const std::string &TempPath)
{
    Steps.Fail(Error, TempPath);
    throw EqxError("Cannot create file " + TempPath);
}

// The temporary file of one safe write: made before any byte is written, removed again
// unless it took the target's place or was left for whoever looks.
class TTemporaryFile {
public:
    explicit TTemporaryFile(const TqxSafeWriteSteps &Steps)
    {
        const TqxWriteTarget &Target = Steps.Target;
        // A replaced file keeps its permissions; a new one gets those the user's mask allows.
        const mode_t Mode = Target.Exists ? (Target.Info.st_mode & 07777) : 0666;
        const int Flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
        if (!Steps.TempName.empty()) {
            // A temporary file left by a write that was cut off goes first.
            if (::unlink(Steps.TempName.c_str()) != 0 && errno != ENOENT && errno != EISDIR)
                Raise(Steps, errno, Steps.TempName);
            FFd = ::open(Steps.TempName.c_str(), Flags, Mode & 0777);
            if (FFd < 0)
                Raise(Steps, errno, Steps.TempName);
            FPath = Steps.TempName;
        } else {
            // A hidden name of its own in the target's folder.
            const std::string Folder = ExtractFilePath(Target.Path);
            const std::string Base = "." + ExtractFileName(Target.Path) + ".";
            for (int Attempt = 0; FFd < 0; ++Attempt) {
                const std::string Path =
                    Folder + Base + QString::number(QRandomGenerator::global()->generate(), 36).toStdString() + ".tmp";
                FFd = ::open(Path.c_str(), Flags, Mode & 0777);
                if (FFd < 0 && (errno != EEXIST || Attempt == 100))
                    Raise(Steps, errno, Path);
                if (FFd >= 0)
                    FPath = Path;
            }
        }
    }
    ~TTemporaryFile()
    {
        if (FFd >= 0)
            ::close(FFd);
        if (!FPath.empty())
            ::unlink(FPath.c_str());
    }
    TTemporaryFile(const TTemporaryFile &) = delete;
    TTemporaryFile &operator=(const TTemporaryFile &) = delete;

    int Fd() const { return FFd; }
    const std::string &Path() const { return FPath; }
    // Flushes the file to the disk and closes it; the system's error number, or 0. A file
    // that cannot be flushed (EINVAL, EROFS: no such thing for it) counts as flushed.
    int Close()
    {
        const int Synced = ::fsync(FFd) == 0 ? 0 : errno;
        const int Closed = ::close(FFd) == 0 || errno == EINTR ? 0 : errno;
        FFd = -1;
        return Synced != 0 && Synced != EINVAL && Synced != EROFS ? Synced : Closed;
    }
    // The file has taken the target's place, or stays for whoever looks: nothing to remove.
    void Release() { FPath.clear(); }

private:
    std::string FPath;
    int FFd = -1;
};

} // namespace

TqxFileKind FileKindOf(mode_t Mode)
{
    if (S_ISREG(Mode))
        return TqxFileKind::Regular;
    if (S_ISDIR(Mode))
        return TqxFileKind::Folder;
    if (S_ISFIFO(Mode))
        return TqxFileKind::NamedPipe;
    if (S_ISCHR(Mode))
        return TqxFileKind::CharacterDevice;
    if (S_ISBLK(Mode))
        return TqxFileKind::BlockDevice;
    if (S_ISSOCK(Mode))
        return TqxFileKind::Socket;
    if (S_ISLNK(Mode))
        return TqxFileKind::SymbolicLink;
    return TqxFileKind::Other;
}

std::string ExportFileKindName(TqxFileKind Kind)
{
    switch (Kind) {
    case TqxFileKind::NamedPipe:
        return "a named pipe";
    case TqxFileKind::CharacterDevice:
        return "a character device";
    case TqxFileKind::BlockDevice:
        return "a block device";
    case TqxFileKind::Socket:
        return "a socket";
    case TqxFileKind::Folder:
        return "a folder";
    default:
        return "a special file";
    }
}

TqxLinkWalk FollowLinks(const std::string &Path)
{
    TqxLinkWalk Walk;
    Walk.Path = Path;
    for (;; ++Walk.Links) {
        if (::lstat(Walk.Path.c_str(), &Walk.Info) != 0) {
            Walk.Error = errno;
            Walk.End = Walk.Error == ENOENT  ? TqxLinkWalk::Missing
                       : Walk.Error == ELOOP ? TqxLinkWalk::Loop
                                             : TqxLinkWalk::LookFailed;
            return Walk;
        }
        if (!S_ISLNK(Walk.Info.st_mode)) {
            Walk.End = TqxLinkWalk::Found;
            return Walk;
        }
        if (Walk.Links == MaxSymbolicLinks) {
            Walk.End = TqxLinkWalk::Loop;
            return Walk;
        }
        std::string Link(static_cast<std::size_t>(Walk.Info.st_size > 0 ? Walk.Info.st_size : 255) + 1, '\0');
        const ssize_t Length = ::readlink(Walk.Path.c_str(), Link.data(), Link.size());
        if (Length <= 0) {
            Walk.Error = Length < 0 ? errno : 0;
            Walk.End = TqxLinkWalk::ReadLinkFailed;
            return Walk;
        }
        Link.resize(static_cast<std::size_t>(Length));
        // A relative link is read from the folder the link lies in.
        Walk.Path = Link.front() == '/' ? Link : ExtractFilePath(Walk.Path) + Link;
    }
}

std::string WriteFailureReason(int Error)
{
    switch (Error) {
    case ENOSPC:
        return "no space left on device";
    case EDQUOT:
        return "the disk quota is used up";
    case EACCES:
    case EPERM:
        return "permission denied";
    case EROFS:
        return "the file system is read-only";
    case ENOENT:
        return "its folder does not exist";
    case ENOTDIR:
        return "a part of its path is not a folder";
    case EIO:
        return "the device reported an input/output error";
    default: {
        std::string Text = std::strerror(Error);
        if (!Text.empty() && Text[0] >= 'A' && Text[0] <= 'Z')
            Text[0] = static_cast<char>(Text[0] - 'A' + 'a');
        return Text;
    }
    }
}

TqxWriteTarget CheckWriteTarget(const std::string &FileName)
{
    const TqxLinkWalk Walk = FollowLinks(FileName);
    TqxWriteTarget Target;
    Target.Path = Walk.Path;
    Target.Info = Walk.Info;
    switch (Walk.End) {
    case TqxLinkWalk::Loop:
        CannotSave(FileName, "its symbolic links go round in a loop");
    case TqxLinkWalk::LookFailed:
        CannotCreate(FileName, Walk.Error);
    case TqxLinkWalk::ReadLinkFailed:
        CannotCreate(FileName, Walk.Error != 0 ? Walk.Error : ENOENT);
    case TqxLinkWalk::Missing:
        if (Walk.Links > 0)
            CannotSave(FileName, "it is a symbolic link to " + Walk.Path + ", which does not exist");
        return Target; // a new file; a missing folder is reported when the file is made
    case TqxLinkWalk::Found:
        break;
    }
    const TqxFileKind Kind = FileKindOf(Walk.Info.st_mode);
    if (Kind != TqxFileKind::Regular) {
        const std::string What = ExportFileKindName(Kind) + ", not a regular file";
        if (Walk.Links == 0)
            CannotSave(FileName, "it is " + What);
        CannotSave(FileName, "it is a symbolic link to " + Walk.Path + ", " + What);
    }
    Target.Exists = true;
    return Target;
}

void WriteThroughTemporaryFile(const TqxSafeWriteSteps &Steps)
{
    TTemporaryFile Temporary(Steps);
    // The old file's owner, group and mode as far as the system allows; a mode it refuses
    // fails the write or leaves the one the file was made with.
    if (Steps.Target.Exists)
        if (const int Error = TakeOwnerAndMode(Temporary.Fd(), Steps.Target.Info); Error != 0 && Steps.ModeRequired)
            Raise(Steps, Error, Temporary.Path());
    if (!Steps.Write(Temporary.Fd(), Temporary.Path()))
        Raise(Steps, 0, Temporary.Path());
    if (const int Error = Temporary.Close(); Error != 0)
        Raise(Steps, Error, Temporary.Path());
    const std::string Path = Temporary.Path();
    if (Steps.KeepTempIfReplaceFails)
        Temporary.Release();
    Steps.Replace(Path);
    Temporary.Release();
}

void WriteFileSafely(const std::string &FileName, const std::function<bool(QIODevice &Out)> &Write,
                     const std::function<std::string(const std::string &Target)> &BackupName)
{
    TqxSafeWriteSteps Steps;
    Steps.Target = CheckWriteTarget(FileName);
    Steps.Fail = [&FileName](int Error, const std::string &) { CannotCreate(FileName, Error); };
    Steps.Write = [&](int Fd, const std::string &) {
        TSafeDevice Out(Fd);
        const bool Written = Write(Out);
        if (!Out.WriteOut())
            CannotCreate(FileName, Out.Error());
        return Written;
    };
    Steps.Replace = [&](const std::string &Temp) {
        // The target may have been replaced while the file was written: a special file there
        // is still refused.
        const TqxWriteTarget &Target = Steps.Target;
        CheckWriteTarget(Target.Path);
        const std::string Backup = BackupName ? BackupName(Target.Path) : std::string();
        TqxReplaceSteps Replace = DefaultReplaceSteps();
        int RenameError = 0;
        Replace.Rename = [&RenameError](const std::string &From, const std::string &To) {
            const bool Done = ::rename(From.c_str(), To.c_str()) == 0;
            RenameError = Done ? 0 : errno;
            return Done;
        };
        switch (ReplaceWithBackup(Temp, Target.Path, Backup, Replace)) {
        case TqxReplaceResult::Done:
            return;
        case TqxReplaceResult::RemoveBackupFailed:
            throw EqxError("Cannot create file " + FileName + ": its old backup " + Backup + " cannot be removed");
        case TqxReplaceResult::BackupFailed:
            throw EqxError("Cannot create file " + FileName + ": the backup " + Backup + " cannot be made");
        case TqxReplaceResult::RenameFailed:
            CannotCreate(FileName, RenameError);
        }
    };
    WriteThroughTemporaryFile(Steps);
}

TqxReplaceResult ReplaceWithBackup(const std::string &Temp, const std::string &Path, const std::string &Backup,
                                   const TqxReplaceSteps &Steps)
{
    // The previous file gets a second name before the new one replaces it, so the name
    // never stands empty. A backup name equal to the file's own name keeps no backup.
    if (!Backup.empty() && Backup != Path) {
        if (FileExists(Backup) && !Steps.Remove(Backup))
            return TqxReplaceResult::RemoveBackupFailed;
        if (FileExists(Path) && !Steps.LinkOrCopy(Path, Backup))
            return TqxReplaceResult::BackupFailed;
    }
    if (!Steps.Rename(Temp, Path))
        return TqxReplaceResult::RenameFailed;
    SyncFolderOf(Path);
    return TqxReplaceResult::Done;
}

TqxReplaceSteps DefaultReplaceSteps()
{
    return {[](const std::string &Path) { return ::unlink(Path.c_str()) == 0; }, LinkOrCopyFile,
            [](const std::string &From, const std::string &To) { return ::rename(From.c_str(), To.c_str()) == 0; }};
}

bool LinkOrCopyFile(const std::string &Path, const std::string &Backup)
{
    if (::link(Path.c_str(), Backup.c_str()) == 0)
        return true;
    // File systems without hard links: a copy, durable before the original is replaced.
    try {
        const std::string Bytes = ReadFileBytes(Path);
        struct stat Info {};
        TTextFileWriter Out;
        // The backup is no more readable than the file.
        if (::stat(Path.c_str(), &Info) == 0)
            Out.CreateLike(Backup, &Info);
        else
            Out.Rewrite(Backup);
        Out.Write(Bytes);
        Out.Commit();
        return true;
    } catch (const std::exception &) {
        ::unlink(Backup.c_str());
        return false;
    }
}

void SyncFolderOf(const std::string &Path)
{
    std::string Folder = ExtractFilePath(Path);
    if (Folder.empty())
        Folder = ".";
    const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd >= 0) {
        ::fsync(Fd);
        ::close(Fd);
    }
}

bool SyncFile(const std::string &Path)
{
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        return false;
    const bool Ok = ::fsync(Fd) == 0 || errno == EINVAL;
    ::close(Fd);
    return Ok;
}

int TakeOwnerAndMode(int Fd, const struct stat &Like)
{
    mode_t Mode = Like.st_mode & 07777;
    // The owner and group first: a change of owner clears the set-id bits that the mode
    // then gives back.
    const bool Root = ::geteuid() == 0;
    if (::fchown(Fd, Root ? Like.st_uid : static_cast<uid_t>(-1), Like.st_gid) != 0)
        Mode &= static_cast<mode_t>(~S_IRWXG | ((Mode & S_IRWXO) << 3));
    // Exactly the mode, which the user's mask may have narrowed at the open.
    return ::fchmod(Fd, Mode) == 0 ? 0 : errno;
}
