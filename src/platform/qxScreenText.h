// Texts from files on their way to the screen or into a message.
#pragma once

#include <QString>

#include <cstddef>
#include <string>

// Bytes from a settings or data file as screen text: UTF-8 where they are valid UTF-8, and
// Windows-1252 otherwise, as files written on older systems hold.
QString ToScreenText(const std::string &Bytes);
bool IsValidUtf8(const std::string &Bytes);

// Bytes from a file, quoted in a message so that every byte can be read: NUL, control bytes
// and bytes that are not valid UTF-8 become escapes ("\0", "\t", "\x1a", "\xff"), and a
// text longer than MaxChars characters is cut with "…".
std::string ReadableBytes(const std::string &Bytes, std::size_t MaxChars = 80);

// "UTF-16" or "UTF-32" when the bytes begin with that encoding's byte order mark; empty
// otherwise (a UTF-8 byte order mark gives empty too: such a file reads as it is).
std::string UnicodeBomName(const char *Data, std::size_t Size);

// Empty when Path names a regular file or nothing at all; otherwise what it is instead
// ("a folder", "a named pipe (FIFO)", "a device", "a socket").
std::string NonRegularFileKind(const std::string &Path);
