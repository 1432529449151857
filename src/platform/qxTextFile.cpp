#include "qxTextFile.h"

#include "qxErrors.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr char CtrlZ = 26;
}

void TTextFileReader::Open(const std::string &Path)
{
    Close();
    OpenText(ReadFileBytes(Path));
}

std::string ReadFileBytes(const std::string &Path)
{
    const int Fd = ::open(Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (Fd < 0)
        throw EInOutError::FromErrno(errno);
    std::string Data;
    char Buffer[65536];
    for (;;) {
        const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
        if (Got < 0) {
            if (errno == EINTR)
                continue;
            const int Err = errno;
            ::close(Fd);
            throw EInOutError::FromErrno(Err);
        }
        if (Got == 0)
            break;
        Data.append(Buffer, static_cast<std::string::size_type>(Got));
    }
    ::close(Fd);
    return Data;
}

void TTextFileReader::OpenText(std::string Text)
{
    FData = std::move(Text);
    FPos = 0;
    FLineNumber = 0;
    FOpen = true;
}

void TTextFileReader::Close()
{
    FData.clear();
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
    return FPos >= FData.size() || FData[FPos] == CtrlZ;
}

std::string TTextFileReader::ReadLine()
{
    CheckOpen();
    const std::string::size_type Start = FPos;
    const std::string::size_type N = FData.size();
    while (FPos < N && FData[FPos] != '\r' && FData[FPos] != '\n' && FData[FPos] != CtrlZ)
        ++FPos;
    std::string Line(FData, Start, FPos - Start);
    if (FPos < N && FData[FPos] == '\r') {
        ++FPos;
        if (FPos < N && FData[FPos] == '\n')
            ++FPos;
    } else if (FPos < N && FData[FPos] == '\n') {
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

void TTextFileWriter::CheckOpen() const
{
    if (FFd < 0)
        throw EInOutError(103, "File not open");
}

void TTextFileWriter::Write(const std::string &Text)
{
    CheckOpen();
    FBuffer += Text;
    if (FBuffer.size() >= 65536)
        Flush();
}

void TTextFileWriter::WriteLine(const std::string &Line)
{
    Write(Line);
    Write("\r\n");
}

void TTextFileWriter::Flush()
{
    CheckOpen();
    std::string::size_type Done = 0;
    while (Done < FBuffer.size()) {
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
    FFd = -1;
    if (::close(Fd) != 0 && errno != EINTR)
        Fail(errno);
}

void TTextFileWriter::Commit()
{
    Flush();
    if (::fsync(FFd) != 0 && errno != EINVAL && errno != EROFS)
        Fail(errno);
    Close();
}

void TTextFileWriter::Abandon()
{
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FBuffer.clear();
}
