// The line reader over any bytes: it must end, and reading line by line must agree with
// splitting the whole text at once.
#include "qxTextFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char *>(Data), Size);
    TTextFileReader Reader;
    Reader.OpenText(Text);
    std::vector<std::string> Lines;
    while (!Reader.Eof())
        Lines.push_back(Reader.ReadLine());
    if (Reader.LineNumber() != static_cast<int>(Lines.size()))
        std::abort();
    if (SplitTextLines(Text) != Lines)
        std::abort();
    std::size_t Total = 0;
    for (const std::string &Line : Lines) {
        if (Line.find_first_of("\r\n") != std::string::npos)
            std::abort();
        Total += Line.size();
    }
    if (Total > Size)
        std::abort();
    return 0;
}
