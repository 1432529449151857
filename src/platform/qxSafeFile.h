// The one safe way a file is replaced: the exports and the settings writer go through it.
//
//   - What a name is (a regular file, a folder, a named pipe, a device, a socket) is told by
//     one classification; a name that is not a regular file is refused before anything is
//     written, since a pipe waits for a reader and a device or a folder cannot be replaced.
//   - A symbolic link is followed to the file it leads to (a relative link counts from the
//     folder the link lies in): the link stays and its final target gets the new contents; a
//     link that leads nowhere or round in a loop is said so.
//   - The bytes go to a new temporary file beside the final target, made with the replaced
//     file's permissions (and owner and group where the system allows); every write, the
//     flush to the disk and the close are checked, and only a complete file is renamed over
//     the target, optionally after the old file got a second name as its backup. A failure
//     leaves the target as it was, byte for byte, and removes the temporary file.
//
// Qt Core only: the contents are written to a QIODevice.
#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>

class QIODevice;

// What a name in the file system is, from its mode (lstat or stat).
enum class TqxFileKind { Regular, Folder, NamedPipe, CharacterDevice, BlockDevice, Socket, SymbolicLink, Other };
TqxFileKind FileKindOf(mode_t Mode);
// The kind as the exports' messages name it: "a named pipe", "a character device", "a block
// device", "a socket", "a folder", "a special file".
std::string ExportFileKindName(TqxFileKind Kind);

// The walk along a name's symbolic links to the file they lead to.
struct TqxLinkWalk {
    enum TEnd {
        Found,         // Path is there and no symbolic link; Info is its lstat
        Missing,       // Path is not there (Links > 0: a link leads to it)
        Loop,          // the links go round in a loop
        LookFailed,    // lstat of Path failed with Error (not ENOENT, not ELOOP)
        ReadLinkFailed // the link at Path could not be read (Error, or 0 for an empty link)
    };
    TEnd End = Found;
    std::string Path; // the last name looked at
    int Links = 0;    // the links followed to reach it
    int Error = 0;
    struct stat Info {};
};
// As many links as the system follows before it reports a loop.
inline constexpr int MaxSymbolicLinks = 40;
TqxLinkWalk FollowLinks(const std::string &Path);

// Why a file could not be written, from the system's error number: "no space left on
// device", "permission denied", ...
std::string WriteFailureReason(int Error);

// The file a safe write of FileName replaces: FileName or its links' final target. Raises
// EqxError "Cannot save <name>: it is a named pipe, not a regular file" (and the like for
// the other kinds, links to them, links to nothing and loops), or "Cannot create file
// <name>: <reason>" when the name cannot be looked at.
struct TqxWriteTarget {
    std::string Path;
    bool Exists = false;
    struct stat Info {};
};
TqxWriteTarget CheckWriteTarget(const std::string &FileName);

// One safe write through a temporary file beside the file it replaces, the sequence that
// WriteFileSafely and the settings writer share: the temporary file is made before any byte
// is written, with Target's permissions (and owner and group where the system allows), under
// TempName (a file left there by a write that was cut off is removed first) or, when TempName
// is empty, under a hidden name of its own in Target's folder; Write fills it (false: it
// could not produce the contents); it is flushed to the disk and closed; then Replace puts
// it in Target's place. Whatever fails removes the temporary file, except a failed Replace
// with KeepTempIfReplaceFails, which leaves the complete file for whoever looks. A step the
// system refuses raises what Fail makes of the system's error number (0 when none is known)
// and the temporary file's path; Fail must raise.
struct TqxSafeWriteSteps {
    TqxWriteTarget Target;
    std::string TempName;
    // A refused change to Target's mode fails the write; otherwise the temporary file keeps
    // the mode it was made with.
    bool ModeRequired = false;
    bool KeepTempIfReplaceFails = false;
    std::function<bool(int Fd, const std::string &TempPath)> Write;
    std::function<void(int Error, const std::string &TempPath)> Fail;
    std::function<void(const std::string &TempPath)> Replace;
};
void WriteThroughTemporaryFile(const TqxSafeWriteSteps &Steps);

// Writes FileName as described above: Write gets the temporary file's device and returns
// false when it could not produce the contents. Errors raised by Write pass through, with
// the temporary file removed. A failure raises EqxError "Cannot create file <name>:
// <reason>", or "Cannot create file <name>" alone when no reason is known.
//
// With BackupName, the file being replaced (when there is one) first gets the second name
// BackupName(final target path) (a hard link, or a durable copy where the file system has
// no links), replacing an older backup; a backup name equal to the target keeps none.
void WriteFileSafely(const std::string &FileName, const std::function<bool(QIODevice &Out)> &Write,
                     const std::function<std::string(const std::string &Target)> &BackupName = {});

// The steps of putting a complete temporary file in the place of Path with a backup, each
// true on success; the settings component lets its descendants replace them.
struct TqxReplaceSteps {
    std::function<bool(const std::string &Path)> Remove;
    std::function<bool(const std::string &Path, const std::string &Backup)> LinkOrCopy;
    std::function<bool(const std::string &From, const std::string &To)> Rename;
};
// The step of ReplaceWithBackup that failed.
enum class TqxReplaceResult { Done, RemoveBackupFailed, BackupFailed, RenameFailed };
// Gives the file at Path the second name Backup (an older backup goes first; none when
// Backup is empty or Path itself), then renames Temp to Path and makes the rename durable.
// Path holds the complete old or the complete new content at every moment.
TqxReplaceResult ReplaceWithBackup(const std::string &Temp, const std::string &Path, const std::string &Backup,
                                   const TqxReplaceSteps &Steps);
// The default steps: unlink, LinkOrCopyFile, rename.
TqxReplaceSteps DefaultReplaceSteps();
// Makes Backup a second name of Path's content: a hard link, or a durable copy with no
// wider permissions where the file system has no links. False when neither worked.
bool LinkOrCopyFile(const std::string &Path, const std::string &Backup);
// Makes a rename or link in Path's folder durable, as far as the file system allows.
void SyncFolderOf(const std::string &Path);
// Makes a file's content durable; false when the system refused.
bool SyncFile(const std::string &Path);

// Gives the new file Fd the owner, group and mode of the file Like describes, as far as the
// system allows: only the superuser gives a file away; its owner may give it to a group of
// its own. Where the group cannot be kept, the group may do no more than anyone. The system's
// error number of the mode change, or 0.
int TakeOwnerAndMode(int Fd, const struct stat &Like);
