// Targets of an export that are not plain new names: special files and symbolic links made in
// a test's folder, what lies at a path (without ever opening anything but a regular file), and
// whether a written file is whole.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace exporttarget {

enum class TKind {
    Fifo,         // a named pipe
    CharDevice,   // a character device node (made only as root)
    LinkToFile,   // a relative symbolic link to a regular file
    LinkToFifo,   // an absolute symbolic link to a named pipe
    LinkToDevice, // a symbolic link to /dev/null, which is never written
    DanglingLink, // a symbolic link to a name that does not exist
    LinkLoop,     // two symbolic links to each other
};

inline const char *KindName(TKind Kind)
{
    switch (Kind) {
    case TKind::Fifo:
        return "named pipe";
    case TKind::CharDevice:
        return "device node";
    case TKind::LinkToFile:
        return "link to a file";
    case TKind::LinkToFifo:
        return "link to a named pipe";
    case TKind::LinkToDevice:
        return "link to /dev/null";
    case TKind::DanglingLink:
        return "dangling link";
    case TKind::LinkLoop:
        return "link loop";
    }
    return "";
}

// The bytes of the regular file a link to a file leads to, before the export.
inline const std::string OldBytes = "the old file, which must survive a refused export\n";

// The regular file a link to a file made for Path leads to.
inline QString LinkedFile(const QString &Path)
{
    return QFileInfo(Path).dir().filePath("real-" + QFileInfo(Path).fileName());
}

// Makes a target of Kind at Path; an empty text, or why it could not be made here.
inline QString Make(const QString &Path, TKind Kind)
{
    const QDir Dir = QFileInfo(Path).dir();
    const QByteArray P = QFile::encodeName(Path);
    int Result = 0;
    switch (Kind) {
    case TKind::Fifo:
        Result = ::mkfifo(P.constData(), 0644);
        break;
    case TKind::CharDevice:
        // The null device's numbers: were a write to get through, it would go nowhere.
        Result = ::mknod(P.constData(), S_IFCHR | 0666, makedev(1, 3));
        break;
    case TKind::LinkToFile: {
        QFile F(LinkedFile(Path));
        if (!F.open(QIODevice::WriteOnly) ||
            F.write(OldBytes.data(), qint64(OldBytes.size())) != qint64(OldBytes.size()))
            return "cannot write " + F.fileName();
        Result = ::symlink(QFile::encodeName(QFileInfo(LinkedFile(Path)).fileName()).constData(), P.constData());
        break;
    }
    case TKind::LinkToFifo: {
        const QByteArray Pipe = QFile::encodeName(Dir.filePath("pipe"));
        Result = ::mkfifo(Pipe.constData(), 0644);
        if (Result == 0)
            Result = ::symlink(Pipe.constData(), P.constData());
        break;
    }
    case TKind::LinkToDevice:
        Result = ::symlink("/dev/null", P.constData());
        break;
    case TKind::DanglingLink:
        Result = ::symlink("missing", P.constData());
        break;
    case TKind::LinkLoop: {
        const QByteArray Other = QFile::encodeName(Dir.filePath("loop"));
        Result = ::symlink(P.constData(), Other.constData());
        if (Result == 0)
            Result = ::symlink(Other.constData(), P.constData());
        break;
    }
    }
    return Result == 0 ? QString() : QString("cannot make a %1 here: %2").arg(KindName(Kind), std::strerror(errno));
}

// The message an export onto a target of Kind at Path gives; empty for a link to a file,
// which is followed.
inline QString Refusal(const QString &Path, TKind Kind)
{
    const QString Start = "Cannot save " + Path + ": ";
    const QString Dir = QFileInfo(Path).dir().path();
    switch (Kind) {
    case TKind::Fifo:
        return Start + "it is a named pipe, not a regular file";
    case TKind::CharDevice:
        return Start + "it is a character device, not a regular file";
    case TKind::LinkToFile:
        return QString();
    case TKind::LinkToFifo:
        return Start + "it is a symbolic link to " + Dir + "/pipe, a named pipe, not a regular file";
    case TKind::LinkToDevice:
        return Start + "it is a symbolic link to /dev/null, a character device, not a regular file";
    case TKind::DanglingLink:
        return Start + "it is a symbolic link to " + Dir + "/missing, which does not exist";
    case TKind::LinkLoop:
        return Start + "its symbolic links go round in a loop";
    }
    return QString();
}

// What lies at Path: its kind, a link's text, or a regular file's bytes. Nothing but a
// regular file is opened.
inline QString Describe(const QString &Path)
{
    const QByteArray P = QFile::encodeName(Path);
    struct stat St {};
    if (::lstat(P.constData(), &St) != 0)
        return "nothing";
    if (S_ISLNK(St.st_mode)) {
        char Link[4096];
        const ssize_t N = ::readlink(P.constData(), Link, sizeof Link);
        return "link to " + QString::fromLocal8Bit(Link, N < 0 ? 0 : int(N));
    }
    if (S_ISFIFO(St.st_mode))
        return "named pipe";
    if (S_ISCHR(St.st_mode))
        return QString("character device %1,%2").arg(major(St.st_rdev)).arg(minor(St.st_rdev));
    if (S_ISREG(St.st_mode)) {
        QFile F(Path);
        return F.open(QIODevice::ReadOnly) ? "file: " + QString::fromLatin1(F.readAll().toHex()) : "unreadable file";
    }
    return "other";
}

// Everything in Dir with what lies there, hidden entries included: a leftover temporary file
// shows.
inline QStringList Listing(const QString &Dir)
{
    QStringList Lines;
    for (const QString &Name :
         QDir(Dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        Lines << Name + ": " + Describe(QDir(Dir).filePath(Name));
    return Lines;
}

// Whether Bytes are a whole file of the format of Ext (".png", ".csv", ...): an image that
// decodes, a PDF with its end marker, an SVG with its closing tag, a table with its header
// and a line end at the end.
inline bool Whole(const QByteArray &Bytes, const QString &Ext)
{
    if (Ext == ".pdf")
        return Bytes.startsWith("%PDF-") && Bytes.trimmed().endsWith("%%EOF");
    if (Ext == ".svg")
        return Bytes.startsWith("<?xml") && Bytes.trimmed().endsWith("</svg>");
    if (Ext == ".csv")
        return Bytes.contains(",") && Bytes.endsWith("\n") && Bytes.count('\n') > 1;
    const QByteArray Format = Ext == ".jpg" ? "JPEG" : Ext.mid(1).toUpper().toLatin1();
    return !QImage::fromData(Bytes, Format.constData()).isNull();
}

} // namespace exporttarget
