// What the settings component's reader and writer agree on about the lines of a settings
// file: the section of the keys before any header, comment lines, and the byte order mark.
#pragma once

#include <cstddef>
#include <string>

namespace qxIniLines {

// The section that holds the keys before the first header.
inline const char *const StartOfFileSection = "__StartOfFile";

inline bool IsCommentStart(char C)
{
    return C == '/' || C == ';' || C == ':' || C == '\'';
}

// Editors on some systems open a UTF-8 text with a byte order mark. It belongs to no line:
// the first line of a file is read without it (and a save writes it back in front).
inline const char *const Utf8Bom = "\xEF\xBB\xBF";

inline std::size_t BomLength(const std::string &FirstLine)
{
    return FirstLine.rfind(Utf8Bom, 0) == 0 ? 3 : 0;
}

inline std::string WithoutBom(const std::string &FirstLine)
{
    return FirstLine.substr(BomLength(FirstLine));
}

} // namespace qxIniLines
