/*
 * Gives the byte-wise text operations behind the common header: case folding, trimming, splitting,
 * cutting and searching. Substring searches go through FindText, which works with 0-based indexes
 * and npos; PosFrom turns its result into a 1-based position or 0, while TextBefore and TextAfter
 * cut at the index directly. Unquote is built from Trim and CopyFromTo. The functions share no
 * state and return new values, so they can be called in any order.
 */
#include "qxCommon.h"

#include <algorithm>

namespace {

bool IsTrimmed(char C)
{
    // Without the cast, bytes from 128 up would be negative where char is signed, and Trim would
    // eat the ends of non-ASCII text.
    return static_cast<unsigned char>(C) <= 32;
}

bool CharsEqual(char A, char B, bool CaseSensitive)
{
    return CaseSensitive ? A == B : AsciiUpper(A) == AsciiUpper(B);
}

// 0-based index of Separator in Text, or npos.
std::string::size_type FindText(const std::string &Text, const std::string &Sub, std::string::size_type From,
                                bool CaseSensitive)
{
    // std::search reports an empty Sub as found at once, so that case is refused here. From is
    // checked before the subtraction, which would otherwise wrap around.
    if (Sub.empty() || From > Text.size() || Sub.size() > Text.size() - From)
        return std::string::npos;
    auto It = std::search(Text.begin() + static_cast<std::ptrdiff_t>(From), Text.end(), Sub.begin(), Sub.end(),
                          [CaseSensitive](char A, char B) { return CharsEqual(A, B, CaseSensitive); });
    return It == Text.end() ? std::string::npos : static_cast<std::string::size_type>(It - Text.begin());
}

} // namespace

char AsciiUpper(char C)
{
    return (C >= 'a' && C <= 'z') ? static_cast<char>(C - 'a' + 'A') : C;
}

std::string AsciiUpperCase(const std::string &Text)
{
    std::string Result = Text;
    for (char &C : Result)
        C = AsciiUpper(C);
    return Result;
}

char AsciiLower(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

std::string AsciiLowerCase(std::string_view Text)
{
    std::string Result(Text);
    for (char &C : Result)
        C = AsciiLower(C);
    return Result;
}

bool SameTextAscii(std::string_view A, std::string_view B)
{
    // Equal lengths also keep B[I] in range in the loop below.
    if (A.size() != B.size())
        return false;
    for (std::string_view::size_type I = 0; I < A.size(); ++I)
        if (AsciiLower(A[I]) != AsciiLower(B[I]))
            return false;
    return true;
}

bool StartsWithNoCase(std::string_view Text, std::string_view Part)
{
    return Text.size() >= Part.size() && SameTextAscii(Text.substr(0, Part.size()), Part);
}

bool EndsWithNoCase(std::string_view Text, std::string_view Part)
{
    // The size test must come first: with a longer Part the subtraction would wrap and substr
    // would throw.
    return Text.size() >= Part.size() && SameTextAscii(Text.substr(Text.size() - Part.size()), Part);
}

std::string Trim(const std::string &Text)
{
    std::string::size_type First = 0;
    std::string::size_type Last = Text.size();
    while (First < Last && IsTrimmed(Text[First]))
        ++First;
    while (Last > First && IsTrimmed(Text[Last - 1]))
        --Last;
    return Text.substr(First, Last - First);
}

TStringList SplitByDelimiters(const std::string &Text, const std::string &Delimiters)
{
    // One flag per byte value, so each character of Text costs one lookup however many delimiters
    // there are.
    bool IsDelimiter[256] = {};
    for (char C : Delimiters) {
        const auto U = static_cast<unsigned char>(C);
        IsDelimiter[U] = true;
        if (C >= 'a' && C <= 'z')
            IsDelimiter[static_cast<unsigned char>(C - 'a' + 'A')] = true;
        else if (C >= 'A' && C <= 'Z')
            IsDelimiter[static_cast<unsigned char>(C - 'A' + 'a')] = true;
    }
    TStringList Fields;
    std::string::size_type I = 0;
    const std::string::size_type N = Text.size();
    while (I < N) {
        while (I < N && IsDelimiter[static_cast<unsigned char>(Text[I])])
            ++I;
        const std::string::size_type Start = I;
        while (I < N && !IsDelimiter[static_cast<unsigned char>(Text[I])])
            ++I;
        if (I > Start)
            Fields.emplace_back(Text, Start, I - Start);
    }
    return Fields;
}

std::string CopyFromTo(const std::string &Text, int From, int To)
{
    const int Length = static_cast<int>(Text.size());
    if (From < 1)
        From = 1;
    // Also catches an empty Text; a From further past the end would make substr throw.
    if (From > Length)
        return {};
    // Only a negative To means the end; 0 stays 0 and gives an empty text below.
    if (To < 0 || To > Length)
        To = Length;
    if (To < From)
        return {};
    return Text.substr(static_cast<std::string::size_type>(From - 1),
                       static_cast<std::string::size_type>(To - From + 1));
}

int PosFrom(const std::string &Text, const std::string &Sub, int Start, bool CaseSensitive)
{
    if (Start < 1)
        Start = 1;
    if (Start > static_cast<int>(Text.size()))
        return 0;
    // For "abcabc", "bc" and Start 3, the search begins at index 2, finds index 4 and the result
    // is 5.
    const auto Found = FindText(Text, Sub, static_cast<std::string::size_type>(Start - 1), CaseSensitive);
    return Found == std::string::npos ? 0 : static_cast<int>(Found) + 1;
}

std::string LeftPart(const std::string &Text, int Count)
{
    if (Count <= 0)
        return {};
    return Text.substr(0, static_cast<std::string::size_type>(Count));
}

std::string TextBefore(const std::string &Text, const std::string &Separator, bool CaseSensitive)
{
    const auto Found = FindText(Text, Separator, 0, CaseSensitive);
    // A Separator at the very front gives the same empty result as a missing one.
    return Found == std::string::npos ? std::string() : Text.substr(0, Found);
}

std::string TextAfter(const std::string &Text, const std::string &Separator, bool CaseSensitive)
{
    const auto Found = FindText(Text, Separator, 0, CaseSensitive);
    return Found == std::string::npos ? std::string() : Text.substr(Found + Separator.size());
}

std::string Unquote(const std::string &Text)
{
    std::string S = Trim(Text);
    if (!S.empty() && S.front() == '"' && S.back() == '"') {
        // A lone quote passes the test above as both front and back; From 2 is then beyond the
        // length 1, and the result is empty.
        S = CopyFromTo(S, 2, static_cast<int>(S.size()) - 1);
        std::string Collapsed;
        Collapsed.reserve(S.size());
        for (std::string::size_type I = 0; I < S.size(); ++I) {
            Collapsed += S[I];
            // Steps over the second quote of a pair, so three quotes in a row become two.
            if (S[I] == '"' && I + 1 < S.size() && S[I + 1] == '"')
                ++I;
        }
        S = Collapsed;
    }
    return Trim(S);
}
