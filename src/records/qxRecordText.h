// Text helpers the archive readers share: the whole file as bytes, UTF-8 from the older
// files' single-byte code page, trimming, and number cells parsed as the C locale writes
// them, whatever the user's locale.
#pragma once

#include <string>
#include <string_view>

// The file's bytes. Throws ERecordError naming the file and the reason when it cannot be
// read (missing, a folder, no permission, not a regular file).
std::string ReadRecordBytes(const std::string &FileName);

// Text as UTF-8: valid UTF-8 is kept as it is; otherwise each byte is taken as
// Windows-1252 (a superset of Latin-1's printable characters) and converted.
std::string RecordTextToUtf8(std::string_view Text);

// Text without leading and trailing blanks (spaces, tabs, CR, LF, vertical tab, form feed).
std::string_view TrimBlanks(std::string_view Text);

// A number cell: blanks around it are allowed, an optional sign, digits with "." as the
// decimal separator, an exponent, "nan" and "inf" in any case. True and the value when the
// whole cell is one number; false for an empty cell or anything else.
bool ParseNumberCell(std::string_view Cell, double &Value);
