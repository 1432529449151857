#include "qxRecordText.h"

#include "qxRecord.h"

#include <fast_float/fast_float.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string ReadRecordBytes(const std::string &FileName)
{
    const auto Fail = [&](const std::string &Reason) {
        return ERecordError("cannot read " + FileName + ": " + Reason);
    };
    const int Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (Fd < 0)
        throw Fail(std::strerror(errno));
    struct stat St {};
    if (::fstat(Fd, &St) != 0) {
        const int E = errno;
        ::close(Fd);
        throw Fail(std::strerror(E));
    }
    if (S_ISDIR(St.st_mode)) {
        ::close(Fd);
        throw Fail("it is a folder");
    }
    if (!S_ISREG(St.st_mode)) {
        ::close(Fd);
        throw Fail("it is not a regular file");
    }
    std::string Bytes;
    Bytes.resize(static_cast<std::size_t>(St.st_size));
    std::size_t Got = 0;
    while (true) {
        if (Got == Bytes.size())
            Bytes.resize(Bytes.size() + 65536); // the file grew while being read
        const ssize_t N = ::read(Fd, Bytes.data() + Got, Bytes.size() - Got);
        if (N < 0) {
            if (errno == EINTR)
                continue;
            const int E = errno;
            ::close(Fd);
            throw Fail(std::strerror(E));
        }
        if (N == 0)
            break;
        Got += static_cast<std::size_t>(N);
    }
    ::close(Fd);
    Bytes.resize(Got);
    return Bytes;
}

namespace {

bool ValidUtf8(std::string_view S)
{
    std::size_t I = 0;
    const std::size_t N = S.size();
    while (I < N) {
        const auto C = static_cast<unsigned char>(S[I]);
        if (C < 0x80) {
            ++I;
            continue;
        }
        int More = 0;
        unsigned Min = 0;
        unsigned Cp = 0;
        if ((C & 0xE0) == 0xC0) {
            More = 1;
            Min = 0x80;
            Cp = C & 0x1F;
        } else if ((C & 0xF0) == 0xE0) {
            More = 2;
            Min = 0x800;
            Cp = C & 0x0F;
        } else if ((C & 0xF8) == 0xF0) {
            More = 3;
            Min = 0x10000;
            Cp = C & 0x07;
        } else {
            return false;
        }
        if (I + static_cast<std::size_t>(More) >= N)
            return false;
        for (int K = 1; K <= More; ++K) {
            const auto D = static_cast<unsigned char>(S[I + static_cast<std::size_t>(K)]);
            if ((D & 0xC0) != 0x80)
                return false;
            Cp = (Cp << 6) | (D & 0x3F);
        }
        if (Cp < Min || Cp > 0x10FFFF || (Cp >= 0xD800 && Cp <= 0xDFFF))
            return false;
        I += static_cast<std::size_t>(More) + 1;
    }
    return true;
}

// Windows-1252's 0x80 to 0x9F; 0 where the code page leaves the byte undefined (taken as the
// C1 control of the same number, as Latin-1 does).
constexpr unsigned short Cp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void AppendUtf8(std::string &Out, unsigned Cp)
{
    if (Cp < 0x80) {
        Out += static_cast<char>(Cp);
    } else if (Cp < 0x800) {
        Out += static_cast<char>(0xC0 | (Cp >> 6));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    } else {
        Out += static_cast<char>(0xE0 | (Cp >> 12));
        Out += static_cast<char>(0x80 | ((Cp >> 6) & 0x3F));
        Out += static_cast<char>(0x80 | (Cp & 0x3F));
    }
}

} // namespace

std::string RecordTextToUtf8(std::string_view Text)
{
    if (ValidUtf8(Text))
        return std::string(Text);
    std::string Out;
    Out.reserve(Text.size() + Text.size() / 8);
    for (const char Ch : Text) {
        const auto C = static_cast<unsigned char>(Ch);
        if (C < 0x80)
            Out += Ch;
        else if (C < 0xA0 && Cp1252High[C - 0x80] != 0)
            AppendUtf8(Out, Cp1252High[C - 0x80]);
        else
            AppendUtf8(Out, C);
    }
    return Out;
}

std::string_view TrimBlanks(std::string_view Text)
{
    const auto Blank = [](char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f'; };
    std::size_t B = 0;
    std::size_t E = Text.size();
    while (B < E && Blank(Text[B]))
        ++B;
    while (E > B && Blank(Text[E - 1]))
        --E;
    return Text.substr(B, E - B);
}

bool ParseNumberCell(std::string_view Cell, double &Value)
{
    Cell = TrimBlanks(Cell);
    if (Cell.empty())
        return false;
    const char *First = Cell.data();
    const char *Last = First + Cell.size();
    // fast_float takes a "-" but not a "+".
    if (*First == '+') {
        ++First;
        if (First == Last || *First == '-' || *First == '+')
            return false;
    }
    const auto Result = fast_float::from_chars(First, Last, Value);
    return Result.ec == std::errc() && Result.ptr == Last;
}
