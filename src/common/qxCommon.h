// Text utilities shared by the settings component and the data file readers.
//
// Texts are byte strings, one character per byte. Positions are 1-based. Case-insensitive
// comparisons fold only the ASCII letters a to z. None of these operations fails:
// out-of-range positions and counts are clamped to a defined result.
#pragma once

#include <string>
#include <string_view>
#include <vector>

using TStringList = std::vector<std::string>;

// Every maximal run of characters that are not in Delimiters, in order. A letter in
// Delimiters matches both its ASCII cases. Never yields empty entries.
TStringList SplitByDelimiters(const std::string &Text, const std::string &Delimiters);

// Characters From to To inclusive (1-based). From below 1 counts as 1; a negative To means
// "to the end"; To beyond the end stops at the end; To below From gives an empty text.
std::string CopyFromTo(const std::string &Text, int From, int To);

// Position (1-based, in the whole Text) of the first occurrence of Sub at or after Start,
// or 0. A Start of 0 or less counts as 1; an empty Sub is never found.
int PosFrom(const std::string &Text, const std::string &Sub, int Start, bool CaseSensitive);

// The first Count characters; a negative Count gives an empty text.
std::string LeftPart(const std::string &Text, int Count);

// Text in front of / after the first occurrence of Separator; empty when Separator is
// empty or absent. Neither trims.
std::string TextBefore(const std::string &Text, const std::string &Separator, bool CaseSensitive);
std::string TextAfter(const std::string &Text, const std::string &Separator, bool CaseSensitive);

// Trims, removes one pair of enclosing double quotes (turning doubled quotes into single
// ones) and trims again.
std::string Unquote(const std::string &Text);

// Removes every character with a code of 32 or less from both ends.
std::string Trim(const std::string &Text);

char AsciiUpper(char C);
std::string AsciiUpperCase(const std::string &Text);
// The ASCII letters A to Z lower-cased; every other byte as it is.
char AsciiLower(char C);
std::string AsciiLowerCase(std::string_view Text);
// Equal when the texts differ only in the case of ASCII letters.
bool SameTextAscii(std::string_view A, std::string_view B);
// Whether Text begins / ends with Part, without regard to ASCII case.
bool StartsWithNoCase(std::string_view Text, std::string_view Part);
bool EndsWithNoCase(std::string_view Text, std::string_view Part);
