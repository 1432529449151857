/*
 * Builds the report texts of the errors and turns system error numbers into the run-time library's
 * codes. The full text is kept ready in FFull, because what() may not throw and hands out a
 * pointer into it; so the constructor and both setters end with Compose. SetPlace and SetSubject
 * overwrite each other's details, and the last call decides the form of the report.
 */
#include "qxErrors.h"

#include <cerrno>

EqxError::EqxError(std::string Message) : FMessage(std::move(Message))
{
    Compose();
}

void EqxError::SetPlace(const std::string &FileName, int Line, const std::string &Folder)
{
    FFileName = FileName;
    FLine = Line;
    FFolder = Folder;
    FSubject = false;
    Compose();
}

void EqxError::SetSubject(const std::string &FileName)
{
    FFileName = FileName;
    FLine = 0;
    FFolder.clear();
    FSubject = true;
    Compose();
}

void EqxError::Compose()
{
    if (FFileName.empty()) {
        FFull = FMessage;
        return;
    }
    if (FSubject) {
        FFull = FFileName + " " + FMessage;
        return;
    }
    FFull = FFileName;
    if (FLine > 0)
        FFull += ", line " + std::to_string(FLine);
    FFull += ": " + FMessage;
    if (!FFolder.empty())
        FFull += " (looked for in the folder " + FFolder + ")";
}

EInOutError::EInOutError(int ErrorCode, std::string Message) : EqxError(std::move(Message)), FErrorCode(ErrorCode) {}

// Errors that share a code keep their own text: EACCES and EPERM both give 5.
EInOutError EInOutError::FromErrno(int Errno)
{
    switch (Errno) {
    case ENOENT:
        return EInOutError(2, "File not found");
    // A folder on the way to the file is a file, not a folder.
    case ENOTDIR:
        return EInOutError(3, "A part of the path is not a folder");
    case EACCES:
        return EInOutError(5, "Permission denied");
    case EPERM:
        return EInOutError(5, "Operation not permitted");
    case EISDIR:
        return EInOutError(5, "Is a folder");
    case ELOOP:
        return EInOutError(ELOOP, "Too many levels of symbolic links");
    case ENAMETOOLONG:
        return EInOutError(ENAMETOOLONG, "File name too long");
    case EIO:
        return EInOutError(EIO, "Input/output error");
    // The run-time library's 19 is a write-protected disk, 21 a drive without a disk.
    case EROFS:
        return EInOutError(19, "Read-only file system");
    case ENOMEDIUM:
        return EInOutError(21, "No medium found");
    case ENODEV:
        return EInOutError(21, "No such device");
    case ENOSPC:
        return EInOutError(101, "No space left on device");
    case EFBIG:
        return EInOutError(101, "File too large");
    default:
        return EInOutError(Errno, "I/O error " + std::to_string(Errno));
    }
}

std::string EInOutError::Reason() const
{
    std::string Text = Message();
    // A second capital or a slash marks an abbreviation: "I/O error 9" stays, "Is a folder"
    // becomes "is a folder".
    if (Text.size() >= 2 && Text[0] >= 'A' && Text[0] <= 'Z' && !(Text[1] >= 'A' && Text[1] <= 'Z') && Text[1] != '/')
        Text[0] = static_cast<char>(Text[0] - 'A' + 'a');
    return Text;
}
