/*
 * Reads a file or a held text as one block of memory handed out line by line, and collects written
 * text into larger blocks before it goes to a descriptor. However the reader was opened, its
 * methods work on the same pointer, size and position, so they need not know who owns the bytes.
 * The writer needs Rewrite, CreateLike or Attach before anything is written. Text held back goes
 * out through Flush once enough has gathered or on Close, Commit and Detach, while Abandon drops
 * it.
 */
#include "qxTextFile.h"

#include "qxErrors.h"
#include "qxLargeBuffer.h"
#include "qxSafeFile.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr char CtrlZ = 26;

} // namespace

std::unique_ptr<char[]> TTextFileReader::ReadFileBuffer(const std::string &Path, std::size_t &Size)
{
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        throw EInOutError::FromErrno(errno);
    // One allocation of the file's size where it is known; more as the file gives more.
    std::size_t Capacity = 0;
    struct stat Info {};
    // The reported size is only a first guess. A 10000 byte file gets room for 10001, so the read
    // that finds the end still has a byte to ask for and nothing is enlarged. A pipe, or a file
    // that reports size zero, starts with 4096.
    if (::fstat(Fd, &Info) == 0 && S_ISREG(Info.st_mode) && Info.st_size > 0)
        Capacity = static_cast<std::size_t>(Info.st_size) + 1; // + 1 sees the end in one read
    if (Capacity < 4096)
        Capacity = 4096;
    std::unique_ptr<char[]> Data(new char[Capacity]);
    // First touches of new memory are dear: the room is asked for in huge pages and made
    // present in one call before the file is copied into it.
    AdviseLargeBuffer(Data.get(), Capacity);
    std::size_t Have = 0;
    for (;;) {
        // There must be room before each read: a read of zero bytes returns 0, which would pass
        // for the end of the file.
        if (Have == Capacity) {
            std::unique_ptr<char[]> Bigger(new char[Capacity * 2]);
            std::memcpy(Bigger.get(), Data.get(), Have);
            Data = std::move(Bigger);
            Capacity *= 2;
        }
        const ssize_t Got = ::read(Fd, Data.get() + Have, Capacity - Have);
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            // The error is kept aside because close may overwrite errno.
            const int Err = errno;
            ::close(Fd);
            throw EInOutError::FromErrno(Err);
        }
        if (Got == 0)
            break;
        Have += static_cast<std::size_t>(Got);
    }
    ::close(Fd);
    Size = Have;
    return Data;
}

std::string TTextFileReader::ReadFileBytes(const std::string &Path)
{
    std::size_t Size = 0;
    const std::unique_ptr<char[]> Data = ReadFileBuffer(Path, Size);
    return std::string(Data.get(), Size);
}

void TTextFileReader::Open(const std::string &Path)
{
    Close();
    OpenText(ReadFileBytes(Path));
}

std::string ReadFileBytes(const std::string &Path)
{
    return TTextFileReader::ReadFileBytes(Path);
}

void TTextFileReader::OpenText(std::string Text)
{
    FData = std::move(Text);
    // The pointer is taken after the move, as a short text can lie inside the string object itself
    // and not in memory that moves along.
    FBuf = FData.data();
    FSize = FData.size();
    FPos = 0;
    FLineNumber = 0;
    FOpen = true;
}

void TTextFileReader::OpenBuffer(const char *Data, std::size_t Size)
{
    FData.clear();
    // FBuf is kept from being null for an empty buffer, so the caller may pass a null pointer with
    // size 0.
    FBuf = Size > 0 ? Data : "";
    FSize = Size;
    FPos = 0;
    FLineNumber = 0;
    FOpen = true;
}

void TTextFileReader::Close()
{
    // Swapping with an empty string gives the memory back, where clear may keep it reserved.
    std::string().swap(FData);
    FBuf = "";
    FSize = 0;
    FPos = 0;
    FLineNumber = 0;
    FOpen = false;
}

void TTextFileReader::CheckOpen() const
{
    if (!FOpen)
        throw EInOutError(103, "File not open");
}

bool TTextFileReader::Eof() const
{
    CheckOpen();
    return FPos >= FSize || FBuf[FPos] == CtrlZ;
}

std::size_t TTextFileReader::TextEnd() const
{
    const void *Z = FPos < FSize ? std::memchr(FBuf + FPos, CtrlZ, FSize - FPos) : nullptr;
    return Z ? static_cast<std::size_t>(static_cast<const char *>(Z) - FBuf) : FSize;
}

std::string TTextFileReader::ReadLine()
{
    CheckOpen();
    const std::size_t Start = FPos;
    const std::size_t N = FSize;
    while (FPos < N && FBuf[FPos] != '\r' && FBuf[FPos] != '\n' && FBuf[FPos] != CtrlZ)
        ++FPos;
    // "a\r\nb" gives "a" and leaves FPos at 3, and "a\n\rb" gives "a", "" and "b". At a byte 26
    // neither branch below moves FPos, so further calls return empty texts and still count lines;
    // loops have to stop on Eof.
    std::string Line(FBuf + Start, FPos - Start);
    if (FPos < N && FBuf[FPos] == '\r') {
        ++FPos;
        if (FPos < N && FBuf[FPos] == '\n')
            ++FPos;
    } else if (FPos < N && FBuf[FPos] == '\n') {
        ++FPos;
    }
    ++FLineNumber;
    return Line;
}

std::vector<std::string> SplitTextLines(const std::string &Text)
{
    TTextFileReader Reader;
    Reader.OpenText(Text);
    std::vector<std::string> Lines;
    while (!Reader.Eof())
        Lines.push_back(Reader.ReadLine());
    return Lines;
}

TTextFileWriter::~TTextFileWriter()
{
    Abandon();
}

void TTextFileWriter::Fail(int Errno)
{
    EInOutError E = EInOutError::FromErrno(Errno);
    E.SetPlace(FPath, 0);
    throw E;
}

void TTextFileWriter::Rewrite(const std::string &Path)
{
    Abandon();
    FPath = Path;
    if (Path.empty())
        throw EInOutError(2, "File not found");
    const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (Fd < 0)
        Fail(errno);
    FFd = Fd;
}

void TTextFileWriter::CreateLike(const std::string &Path, const struct stat *Like)
{
    Abandon();
    FPath = Path;
    if (Path.empty())
        throw EInOutError(2, "File not found");
    // The mask 07777 takes in the set-ID and sticky bits, but the file is opened with the nine
    // permission bits at most.
    const mode_t Mode = Like ? (Like->st_mode & 07777) : 0666;
    // Created with no more than the final permissions (the user's mask may narrow them).
    const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, Mode & 0777);
    if (Fd < 0)
        Fail(errno);
    FFd = Fd;
    if (!Like)
        return;
    // The owner and group first, then exactly the mode (see TakeOwnerAndMode).
    if (const int Error = TakeOwnerAndMode(Fd, *Like); Error != 0)
        Fail(Error);
}

void TTextFileWriter::CheckOpen() const
{
    if (FFd < 0)
        throw EInOutError(103, "File not open");
}

void TTextFileWriter::Write(const std::string &Text)
{
    CheckOpen();
    FBuffer += Text;
    // The size is looked at after the whole text was added, so a single long text is never split
    // here.
    if (FBuffer.size() >= 65536)
        Flush();
}

void TTextFileWriter::WriteLine(const std::string &Line)
{
    Write(Line);
    Write(FLineBreak);
}

void TTextFileWriter::Flush()
{
    CheckOpen();
    std::string::size_type Done = 0;
    while (Done < FBuffer.size()) {
        // The system may take fewer bytes than offered, so Done moves on by what was taken and the
        // rest is offered again.
        const ssize_t Put = ::write(FFd, FBuffer.data() + Done, FBuffer.size() - Done);
        if (Put < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        Done += static_cast<std::string::size_type>(Put);
    }
    FBuffer.clear();
}

void TTextFileWriter::Close()
{
    Flush();
    const int Fd = FFd;
    // The descriptor is forgotten before it is closed. If close reports an error, the destructor
    // then does not close the same number again, which may belong to another file by then.
    FFd = -1;
    if (::close(Fd) != 0 && errno != EINTR)
        Fail(errno);
}

void TTextFileWriter::Commit()
{
    Flush();
    // EINVAL and EROFS come from descriptors that cannot be synchronised, such as a pipe, and do
    // not count as failures. Flush has to come first, or the held text would not be covered.
    if (::fsync(FFd) != 0 && errno != EINVAL && errno != EROFS)
        Fail(errno);
    Close();
}

void TTextFileWriter::Abandon()
{
    if (FFd >= 0 && !FAttached)
        ::close(FFd);
    FFd = -1;
    FAttached = false;
    FBuffer.clear();
}

void TTextFileWriter::Attach(int Fd, const std::string &Path)
{
    Abandon();
    FPath = Path;
    FFd = Fd;
    FAttached = true;
}

void TTextFileWriter::Detach()
{
    Flush();
    FFd = -1;
    FAttached = false;
}
