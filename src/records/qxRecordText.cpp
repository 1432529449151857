/*
 * Text helpers for table readers: walking lines, finding '#' lines, turning cells into numbers and
 * drawing names and units from titles or descriptions. The functions keep no state between calls;
 * a line walk's position lives in the caller's Pos. Returned views point into the text passed in,
 * so that text must outlive them. Grouped numbers are checked and stripped here, then go through
 * the plain number parser, and the description reader builds on the title splitter and the comment
 * word list.
 */
#include "qxRecordText.h"

#include "qxCommon.h"
#include "qxLaneCount.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <system_error>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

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

// The whole trimmed cell must be a number: for "12abc" parsing stops at 'a', short of Last, and
// the result is false. Value may already hold 12 by then, so use it only after true. A number out
// of double's range is refused through ec.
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
        // After a skipped '+' a second sign is refused, otherwise "+-5" would pass as -5.
        if (First == Last || *First == '-' || *First == '+')
            return false;
    }
    const auto Result = fast_float::from_chars(First, Last, Value);
    return Result.ec == std::errc() && Result.ptr == Last;
}

// Returns the line at Pos without its line end and moves Pos to the next line's start. A blank
// line and the end of the text both give an empty view, so a caller tells them apart by comparing
// Pos with the text's size before the call.
std::string_view NextTextLine(std::string_view Text, std::size_t &Pos)
{
    const std::size_t Begin = Pos;
    const std::size_t N = Text.size();
    if (Begin >= N) {
        Pos = N;
        return {};
    }
    const char *Data = Text.data();
    const void *Lf = std::memchr(Data + Begin, '\n', N - Begin);
    std::size_t End = Lf ? static_cast<std::size_t>(static_cast<const char *>(Lf) - Data) : N;
    // A lone CR (old Mac line ends) ends the line before any LF does.
    const void *Cr = std::memchr(Data + Begin, '\r', End - Begin);
    if (Cr) {
        const std::size_t CrAt = static_cast<std::size_t>(static_cast<const char *>(Cr) - Data);
        // In "a\r\nb" the CR is at 1 and the LF at 2, so Pos becomes 3. End < N proves there
        // really is an LF: for a text ending in a bare CR, End is N, and Pos must stop at N rather
        // than pass it.
        if (CrAt + 1 == End && End < N) { // CR LF
            Pos = End + 1;
            return Text.substr(Begin, CrAt - Begin);
        }
        Pos = CrAt + 1;
        return Text.substr(Begin, CrAt - Begin);
    }
    Pos = End < N ? End + 1 : N;
    return Text.substr(Begin, End - Begin);
}

// Counts LFs, plus one for a last line without its LF: "a\nb" gives 2, "a\n" gives 1. CRs are
// counted only when the text has no LF at all.
std::size_t CountTextLines(std::string_view Text)
{
    if (Text.empty())
        return 0;
    std::size_t Lfs = 0;
    const char *P = Text.data();
    const char *End = P + Text.size();
    while (P < End) {
        const void *Lf = std::memchr(P, '\n', static_cast<std::size_t>(End - P));
        if (!Lf)
            break;
        ++Lfs;
        P = static_cast<const char *>(Lf) + 1;
    }
    if (Lfs > 0)
        return Lfs + (Text.back() != '\n');
    // A file with CR line ends only.
    const auto Crs = static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\r'));
    return Crs + (Text.back() != '\r');
}

// Pos must be a line start, as a '#' there counts as a hit. Returns the offset of the '#', with
// Lines set to the line feeds passed since Pos, or the text's size when there is none. Only LF
// ends a line here; a lone CR does not.
std::size_t FindCommentLine(std::string_view Text, std::size_t Pos, std::size_t &Lines)
{
    const char *B = Text.data();
    const std::size_t N = Text.size();
    std::size_t Count = 0;
    std::size_t I = Pos;
    // Whether the byte before I ends a line: Pos itself starts one.
    bool LineStart = true;
#ifdef __SSE2__
    // 64 bytes a step: a mask of the line ends and one of the '#'s; a '#' right after a
    // line end (or at Pos) is the line sought.
    const __m128i Lf = _mm_set1_epi8('\n');
    const __m128i Hash = _mm_set1_epi8('#');
    TLaneCount Lanes;
    // Only whole blocks of 64 bytes are loaded, so no load reaches past the text; the byte loop
    // below takes the rest.
    while (I + 64 <= N) {
        std::uint64_t Ends = 0, Hashes = 0;
        __m128i Found[4];
        for (int K = 0; K < 4; ++K) {
            const __m128i V = _mm_loadu_si128(reinterpret_cast<const __m128i *>(B + I + 16 * K));
            Found[K] = _mm_cmpeq_epi8(V, Lf);
            Ends |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(Found[K]))) << (16 * K);
            Hashes |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(V, Hash)))) << (16 * K);
        }
        // Bit k of Starts is set when byte k begins a line: an LF at byte 5 sets bit 6. Bit 0
        // comes from the block before, whose LF at byte 63 is lost in the shift and is carried in
        // LineStart instead.
        const std::uint64_t Starts = (Ends << 1) | std::uint64_t(LineStart);
        if (const std::uint64_t Hit = Starts & Hashes) {
            const int At = std::countr_zero(Hit);
            // Only the LFs before the hit count: for At = 6 the mask is 0x3F, which keeps bytes 0
            // to 5. Lanes still holds counts from earlier blocks, so its total is added both here
            // and after the loop.
            Count += Lanes.Total() + static_cast<std::size_t>(std::popcount(Ends & ((std::uint64_t(1) << At) - 1)));
            Lines = Count;
            return I + static_cast<std::size_t>(At);
        }
        for (const __m128i &F : Found)
            Lanes.Add(F);
        Lanes.Step(Count);
        LineStart = (Ends >> 63) != 0;
        I += 64;
    }
    Count += Lanes.Total();
#endif
    for (; I < N; ++I) {
        if (LineStart && B[I] == '#') {
            Lines = Count;
            return I;
        }
        LineStart = B[I] == '\n';
        Count += LineStart;
    }
    // With no '#' line found, an unfinished last line counts too, so "a\nb" from 0 gives 2.
    Lines = Count + (N > Pos && B[N - 1] != '\n');
    return N;
}

namespace {

bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}

} // namespace

// Takes "1,234.5" by copying "1234" and then ".5" into Plain and parsing that. At least one comma
// is required, so "1234.5" is refused. "1,234" passes here as 1234 and in ParseDecimalCommaNumber
// as 1.234, so the caller has to decide which reading applies.
bool ParseGroupedNumber(std::string_view Cell, double &Value)
{
    Cell = TrimBlanks(Cell);
    // Sign, one to three digits, then groups of a comma and three digits; the rest (a
    // fraction, an exponent) is left to the number parser.
    std::size_t I = 0;
    if (I < Cell.size() && (Cell[I] == '-' || Cell[I] == '+'))
        ++I;
    const std::size_t Lead = I;
    while (I < Cell.size() && IsDigit(Cell[I]))
        ++I;
    if (I == Lead || I - Lead > 3 || I >= Cell.size() || Cell[I] != ',')
        return false;
    char Plain[64];
    std::size_t Len = 0;
    // At most a sign and three digits, which fit in Plain without a check; the later copies are
    // checked against its size.
    for (std::size_t K = 0; K < I; ++K)
        Plain[Len++] = Cell[K];
    while (I < Cell.size() && Cell[I] == ',') {
        if (I + 3 >= Cell.size())
            return false;
        for (std::size_t K = 1; K <= 3; ++K) {
            if (!IsDigit(Cell[I + K]) || Len + 1 >= sizeof Plain)
                return false;
            Plain[Len++] = Cell[I + K];
        }
        I += 4;
        if (I < Cell.size() && IsDigit(Cell[I]))
            return false; // four digits in a group
    }
    if (I < Cell.size() && Cell[I] != '.' && Cell[I] != 'e' && Cell[I] != 'E')
        return false;
    const std::size_t Rest = Cell.size() - I;
    if (Len + Rest >= sizeof Plain)
        return false;
    for (std::size_t K = I; K < Cell.size(); ++K)
        Plain[Len++] = Cell[K];
    return ParseNumberCell(std::string_view(Plain, Len), Value);
}

// Exactly one comma and no point are allowed, so a number with grouping as well as a fraction is
// refused. The comma is given to the parser as the decimal point: "12,5" gives 12.5.
bool ParseDecimalCommaNumber(std::string_view Cell, double &Value)
{
    Cell = TrimBlanks(Cell);
    const std::size_t Comma = Cell.find(',');
    if (Comma == std::string_view::npos || Cell.find(',', Comma + 1) != std::string_view::npos ||
        Cell.find('.') != std::string_view::npos)
        return false;
    // A digit on each side of the comma.
    if (Comma == 0 || Comma + 1 >= Cell.size() || !IsDigit(Cell[Comma - 1]) || !IsDigit(Cell[Comma + 1]))
        return false;
    const char *First = Cell.data();
    const char *Last = First + Cell.size();
    if (*First == '+')
        ++First;
    const auto Result = fast_float::from_chars_advanced(
        First, Last, Value, fast_float::parse_options(fast_float::chars_format::general, ','));
    return Result.ec == std::errc() && Result.ptr == Last;
}

// Splits "Age (BP)" into "Age" and "BP". When the bracket holds only comment words, as in "Age
// (estimated)", the whole title stays the name and Unit is empty.
TNameUnit SplitNameUnit(std::string_view Title)
{
    Title = TrimBlanks(Title);
    TNameUnit Out;
    if (!Title.empty() && (Title.back() == ')' || Title.back() == ']')) {
        const char Close = Title.back();
        const char Open = Close == ')' ? '(' : '[';
        int Depth = 0;
        std::size_t I = Title.size();
        // Walks back from the closing bracket to its partner, counting nested ones: "Age (cal yr
        // (BP))" gives the unit "cal yr (BP)".
        while (I > 0) {
            --I;
            if (Title[I] == Close)
                ++Depth;
            else if (Title[I] == Open && --Depth == 0)
                break;
        }
        if (Depth == 0 && I > 0) {
            const std::string_view Name = TrimBlanks(Title.substr(0, I));
            const std::string_view Unit = TrimBlanks(Title.substr(I + 1, Title.size() - I - 2));
            if (!Name.empty() && !IsCommentNotUnit(Unit)) {
                Out.Name = std::string(Name);
                Out.Unit = std::string(Unit);
                return Out;
            }
        }
    }
    Out.Name = std::string(Title);
    return Out;
}

// True only when every word is in the list, whatever its case: "see note" is a comment, "estimated
// yr" is not. Empty text is false, since Any stays unset.
bool IsCommentNotUnit(std::string_view Text)
{
    static constexpr std::string_view Comments[] = {
        "tentative",  "preliminary",  "provisional",  "estimated",    "estimate",    "est",     "approximate",
        "approx",     "interpolated", "extrapolated", "corrected",    "uncorrected", "raw",     "smoothed",
        "calculated", "measured",     "modelled",     "modeled",      "filtered",    "revised", "final",
        "preferred",  "recommended",  "unpublished",  "see",          "notes",       "note",    "below",
        "above",      "text",         "uncertain",    "questionable", "doubtful",    "assumed", "inferred",
        "derived",    "original",     "new",          "old",          "updated",     "version"};
    std::string Word;
    bool Any = false;
    const auto Check = [&]() {
        // Two separators in a row leave an empty word, which passes without counting as a word
        // found.
        if (Word.empty())
            return true;
        Any = true;
        for (const std::string_view C : Comments)
            if (Word == C)
                return true;
        return false;
    };
    for (const char Ch : Text) {
        const char L = AsciiLower(Ch);
        if (L >= 'a' && L <= 'z') {
            Word += L;
        } else if (L == ' ' || L == '\t' || L == ',' || L == ';' || L == '.' || L == '?' || L == '!' || L == '-') {
            if (!Check())
                return false;
            Word.clear();
        } else {
            return false; // digits and signs belong to units
        }
    }
    // The last word has no separator after it, so it is checked here; Check must run before Any is
    // read, because it sets Any.
    return Check() && Any;
}

// Tries a closing bracket first, then the words after the last " in ", then those after the last
// comma. Empty when none looks like a unit.
std::string UnitFromDescription(std::string_view Description)
{
    std::string_view D = TrimBlanks(Description);
    while (!D.empty() && (D.back() == '.' || D.back() == ';' || D.back() == ':'))
        D = TrimBlanks(D.substr(0, D.size() - 1));
    const auto UnitLike = [](std::string_view U) {
        U = TrimBlanks(U);
        if (U.empty() || IsDigit(U.front()))
            return false;
        int Words = 0;
        bool InWord = false;
        for (const char C : U) {
            const bool Blank = C == ' ' || C == '\t';
            if (!Blank && !InWord)
                ++Words;
            InWord = !Blank;
        }
        return Words <= 6;
    };
    if (!D.empty() && (D.back() == ')' || D.back() == ']')) {
        const TNameUnit Split = SplitNameUnit(D);
        // "SMOW (Standard Mean Ocean Water)" spells out a word; the unit is before it.
        std::string Initials;
        bool InWord = false;
        for (const char C : Split.Unit) {
            const bool Blank = C == ' ' || C == '\t';
            if (!Blank && !InWord)
                Initials += C;
            InWord = !Blank;
        }
        const std::size_t Space = Split.Name.find_last_of(' ');
        const std::string_view LastWord =
            std::string_view(Split.Name).substr(Space == std::string::npos ? 0 : Space + 1);
        // The word's letters among the initials, in order ("SMOW", "Standard Mean Ocean Sea
        // Water").
        std::size_t Matched = 0;
        for (std::size_t K = 0; K < Initials.size() && Matched < LastWord.size(); ++K)
            Matched += Initials[K] == LastWord[Matched];
        // Split.Name is a prefix of the trimmed D, so its length cuts off the bracket. "d18O in ‰
        // SMOW (Standard Mean Ocean Water)" becomes "d18O in ‰ SMOW", and the " in " rule then
        // yields "‰ SMOW". Any other bracket settles the answer here, as its unit or as empty.
        if (LastWord.size() >= 2 && Matched == LastWord.size() && Initials.size() <= LastWord.size() + 2)
            D = TrimBlanks(std::string_view(D).substr(0, Split.Name.size()));
        else if (!Split.Unit.empty() && UnitLike(Split.Unit))
            return Split.Unit;
        else
            return {};
    }
    // "Deuterium content in per mil SMOW": a few words after a last " in ".
    const std::size_t In = D.rfind(" in ");
    if (In != std::string_view::npos) {
        const std::string_view After = TrimBlanks(D.substr(In + 4));
        // A unit's first word is short or a sign ("ppm", "per mil", "‰ SMOW"), unlike a
        // place ("in central Greenland").
        const std::size_t FirstEnd = std::min(After.find(' '), After.size());
        // After is not empty, since D is trimmed and cannot end in the blank of " in ", so front()
        // may be read. "ppb" passes with three bytes; "central" has seven and fails.
        const bool Short = FirstEnd <= 4 || static_cast<unsigned char>(After.front()) >= 0x80;
        if (Short && After.find(',') == std::string_view::npos && UnitLike(After) &&
            std::count(After.begin(), After.end(), ' ') < 2)
            return std::string(After);
    }
    const std::size_t Comma = D.rfind(',');
    if (Comma != std::string_view::npos && Comma > 0) {
        const std::string_view Last = TrimBlanks(D.substr(Comma + 1));
        // "radiocarbon age, standard error" says what the column is, not its unit.
        const bool SaysError =
            Last.find("error") != std::string_view::npos || Last.find("sigma") != std::string_view::npos ||
            Last.find("deviation") != std::string_view::npos || Last.find("uncertainty") != std::string_view::npos;
        // "CO2 concentration, ppm" gives "ppm", while "age, estimated" gives nothing because the
        // word is a comment.
        if (!SaysError && UnitLike(Last) && !IsCommentNotUnit(Last))
            return std::string(Last);
    }
    return {};
}
