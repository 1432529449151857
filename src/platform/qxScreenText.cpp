/*
 * Decides how raw bytes are read as text and makes them fit to show. One UTF-8 sequence check
 * serves both the whole-text decision between UTF-8 and Windows-1252 and the byte-by-byte escaping
 * for messages. The byte order mark and file kind checks stand apart from it and return an empty
 * string when there is nothing to report. No state is kept between calls, so they may come in any
 * order.
 */
#include "qxScreenText.h"

#include "qxSafeFile.h"

#include <sys/stat.h>

namespace {

// Length of the valid UTF-8 sequence at Bytes[I], or 0 when it is not one.
std::size_t Utf8SequenceLength(const std::string &Bytes, std::size_t I)
{
    const auto Byte = [&](std::size_t K) { return static_cast<unsigned char>(Bytes[K]); };
    const unsigned char C = Byte(I);
    const std::size_t N = Bytes.size();
    // The bound is tested before the byte is read, so a sequence cut off by the end of the text
    // counts as invalid.
    auto Continuation = [&](std::size_t K) { return K < N && (Byte(K) & 0xC0) == 0x80; };
    if (C < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    if (C >= 0xC2 && C <= 0xDF)
        return Continuation(I + 1) ? 2 : 0;
    if (C >= 0xE0 && C <= 0xEF) {
        if (!Continuation(I + 1) || !Continuation(I + 2))
            return 0;
        const unsigned char C1 = Byte(I + 1);
        if ((C == 0xE0 && C1 < 0xA0) || (C == 0xED && C1 >= 0xA0)) // overlong, surrogate
            return 0;
        return 3;
    }
    if (C >= 0xF0 && C <= 0xF4) {
        if (!Continuation(I + 1) || !Continuation(I + 2) || !Continuation(I + 3))
            return 0;
        const unsigned char C1 = Byte(I + 1);
        if ((C == 0xF0 && C1 < 0x90) || (C == 0xF4 && C1 >= 0x90)) // overlong, beyond U+10FFFF
            return 0;
        return 4;
    }
    return 0;
}

// Windows-1252 code points of the bytes 0x80 to 0x9F; the five unassigned bytes map to the
// C1 controls of the same value, as Windows itself does.
const char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

bool IsValidUtf8(const std::string &Bytes)
{
    for (std::size_t I = 0; I < Bytes.size();) {
        const std::size_t L = Utf8SequenceLength(Bytes, I);
        if (L == 0)
            return false;
        I += L;
    }
    return true;
}

QString ToScreenText(const std::string &Bytes)
{
    // The choice is made for the whole text: a single invalid byte turns every byte into a
    // character of its own, so C3 A9 FF becomes "Ã©ÿ", not "é" and a stray byte.
    if (IsValidUtf8(Bytes))
        return QString::fromUtf8(Bytes.data(), static_cast<qsizetype>(Bytes.size()));
    QString Text;
    Text.reserve(static_cast<qsizetype>(Bytes.size()));
    for (const char Ch : Bytes) {
        const auto C = static_cast<unsigned char>(Ch);
        // Bytes outside this range equal their Unicode code points; 0x80 takes entry 0, the euro
        // sign.
        if (C >= 0x80 && C <= 0x9F)
            Text.append(QChar(Cp1252High[C - 0x80]));
        else
            Text.append(QChar(static_cast<char16_t>(C)));
    }
    return Text;
}

std::string ReadableBytes(const std::string &Bytes, std::size_t MaxChars)
{
    static const char Hex[] = "0123456789abcdef";
    std::string Out;
    std::size_t Chars = 0;
    for (std::size_t I = 0; I < Bytes.size();) {
        // Tested only while bytes remain, so a text of exactly MaxChars characters gets no "…". An
        // escape counts as one character, however long it is written.
        if (Chars == MaxChars) {
            Out += "\xE2\x80\xA6"; // …
            break;
        }
        const auto C = static_cast<unsigned char>(Bytes[I]);
        const std::size_t L = Utf8SequenceLength(Bytes, I);
        if (C == 0) {
            Out += "\\0";
        } else if (C == '\t') {
            Out += "\\t";
        } else if (C == '\\') {
            // Doubled so that a backslash in the data cannot be taken for the start of an escape.
            Out += "\\\\";
        } else if (C < 0x20 || C == 0x7F || L == 0) {
            Out += "\\x";
            Out += Hex[C >> 4];
            Out += Hex[C & 15];
        } else {
            Out.append(Bytes, I, L);
            I += L;
            ++Chars;
            continue;
        }
        // An escape consumes one byte, so reading resumes right after a bad lead byte: E2 82 41
        // gives "\xe2\x82A".
        ++I;
        ++Chars;
    }
    return Out;
}

std::string UnicodeBomName(const char *Data, std::size_t Size)
{
    const auto B = [&](std::size_t K) { return static_cast<unsigned char>(Data[K]); };
    // UTF-32 must be tried first, since its little-endian mark begins with the UTF-16 one, FF FE.
    if (Size >= 4 && ((B(0) == 0xFF && B(1) == 0xFE && B(2) == 0 && B(3) == 0) ||
                      (B(0) == 0 && B(1) == 0 && B(2) == 0xFE && B(3) == 0xFF)))
        return "UTF-32";
    if (Size >= 2 && ((B(0) == 0xFF && B(1) == 0xFE) || (B(0) == 0xFE && B(1) == 0xFF)))
        return "UTF-16";
    return {};
}

std::string NonRegularFileKind(const std::string &Path)
{
    struct stat St;
    // stat follows symbolic links, so a link is judged by its target; any failure, not just a
    // missing file, gives an empty result.
    if (::stat(Path.c_str(), &St) != 0)
        return {};
    switch (FileKindOf(St.st_mode)) {
    case TqxFileKind::Regular:
        return {};
    case TqxFileKind::Folder:
        return "a folder";
    case TqxFileKind::NamedPipe:
        return "a named pipe (FIFO)";
    case TqxFileKind::Socket:
        return "a socket";
    case TqxFileKind::CharacterDevice:
    case TqxFileKind::BlockDevice:
        return "a device";
    default:
        return "not a regular file";
    }
}
