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
    OpenText(std::move(Data));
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
