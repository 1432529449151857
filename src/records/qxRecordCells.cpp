/*
 * Sorts a column's raw cells into missing, number, infinite and other words, and only then decides
 * whether the column becomes numbers or texts, so that no spelling is lost before the choice. The
 * tallies gathered on the way return to the caller, and the note functions turn them into
 * sentences. Name hints feed that choice through a flag the caller passes in. The rest renames
 * repeated names in place, keeping their order.
 */
#include "qxRecordCells.h"

#include "qxCommon.h"
#include "qxRecordText.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

namespace {

enum class TCell { Missing, Number, Word, Infinite };

} // namespace

TCellWords FillColumnCells(TRecordColumn &Column, const std::vector<std::string_view> &Cells, std::size_t Rows,
                           std::string_view MissingToken, bool TextHint)
{
    // Cells are trimmed before the comparison, so the token must be too.
    MissingToken = TrimBlanks(MissingToken);
    double MissingNumber = NAN;
    // With a token of "-999" a cell "-999.0" is also missing, since the numbers are equal though
    // the texts differ.
    const bool MissingIsNumber = ParseNumberCell(MissingToken, MissingNumber) && !std::isnan(MissingNumber);

    // Every row starts as missing, so the loop can just skip a missing cell, and rows beyond the
    // end of Cells need no step of their own.
    TColumnValues Values(Rows, NAN);
    std::vector<TCell> Kinds(Rows, TCell::Missing);
    std::size_t Numbers = 0;
    TCellWords Words;
    const std::size_t N = std::min(Rows, Cells.size());
    for (std::size_t R = 0; R < N; ++R) {
        const std::string_view Cell = TrimBlanks(Cells[R]);
        if (Cell.empty() || (!MissingToken.empty() && SameTextAscii(Cell, MissingToken)))
            continue;
        double V = NAN;
        if (ParseNumberCell(Cell, V)) {
            if (std::isnan(V) || (MissingIsNumber && V == MissingNumber))
                continue;
            // An infinity keeps NaN as its value, but its own kind lets a text column still show
            // what the file wrote.
            if (std::isinf(V)) {
                Kinds[R] = TCell::Infinite;
                if (Words.Infinite++ == 0) {
                    Words.FirstInfinite = std::string(Cell);
                    Words.FirstInfiniteRow = R;
                }
                continue;
            }
            Values[R] = V;
            Kinds[R] = TCell::Number;
            ++Numbers;
            continue;
        }
        Kinds[R] = TCell::Word;
        if (Words.Count++ == 0) {
            Words.First = std::string(Cell);
            Words.FirstRow = R;
        }
    }

    // Infinite cells weigh on neither side. With 3 words and 2 numbers the column is text; with 2
    // and 2 it stays numeric unless TextHint is set.
    const bool Text = IsTextColumn(Words.Count, Numbers, false, TextHint);
    Column.Values.clear();
    Column.Texts.clear();
    if (Text) {
        Column.Role = TRecordRole::Text;
        Column.Texts.resize(Rows);
        // Numbers and infinities return in the file's spelling; a missing token becomes an empty
        // text, which is what Missing() counts.
        for (std::size_t R = 0; R < N; ++R)
            if (Kinds[R] != TCell::Missing)
                Column.Texts[R] = std::string(TrimBlanks(Cells[R]));
        // Words are ordinary content in a text column, so there is nothing to report as read as
        // missing.
        return {};
    }
    // A column that arrives marked as text but holds numbers must lose that role, or Numeric()
    // would ignore its Values. Depth and Age are kept.
    if (Column.Role == TRecordRole::Text)
        Column.Role = TRecordRole::Value;
    Column.Values = std::move(Values);
    return Words;
}

bool NameSuggestsText(std::string_view Name)
{
    const std::string Lower = AsciiLowerCase(Name);
    // Parts of words: "label", "comment(s)", "remark", "note(s)", "sample name".
    static constexpr std::string_view Parts[] = {"label",    "comment",    "remark",      "note",        "labid",
                                                 "lab id",   "lab code",   "sample name", "sample code", "sample id",
                                                 "sampleid", "laboratory", "material",    "species",     "reference"};
    for (const std::string_view P : Parts)
        if (Lower.find(P) != std::string::npos)
            return true;
    // Whole words: "Lab", "ID", "code", "name", "comm".
    std::string Word;
    // These are too short to look for inside words: "width" contains "id" and "score" contains
    // "core".
    const auto IsWholeHint = [](const std::string &W) {
        return W == "lab" || W == "id" || W == "code" || W == "name" || W == "comm" || W == "core";
    };
    // Any other character ends a word, so "lab_no" yields "lab" and matches, while "lab2" is one
    // word and does not.
    for (const char C : Lower) {
        if ((C >= 'a' && C <= 'z') || (C >= '0' && C <= '9')) {
            Word += C;
        } else {
            if (IsWholeHint(Word))
                return true;
            Word.clear();
        }
    }
    // The last word has no separator after it to trigger the test.
    return IsWholeHint(Word);
}

void MakeNamesUnique(std::vector<std::string> &Names)
{
    // Holds the names still to come as well, so a made-up name cannot collide with a later one:
    // Age, Age, Age #2 becomes Age, Age #3, Age #2.
    std::unordered_set<std::string> Taken(Names.begin(), Names.end());
    if (Taken.size() == Names.size())
        return;
    std::unordered_set<std::string> Seen;
    std::unordered_map<std::string, int> Next;
    for (std::string &Name : Names) {
        if (Seen.insert(Name).second)
            continue;
        // The next number to try is kept per name, so many repeats do not each search again from
        // 2.
        int &K = Next[Name];
        if (K < 2)
            K = 2;
        std::string Candidate;
        do {
            Candidate = Name + " #" + std::to_string(K++);
        } while (Taken.count(Candidate) != 0);
        Taken.insert(Candidate);
        Seen.insert(Candidate);
        Name = std::move(Candidate);
    }
}

void MakeColumnNamesUnique(std::vector<TRecordColumn> &Columns)
{
    std::vector<std::string> Names;
    Names.reserve(Columns.size());
    for (const TRecordColumn &C : Columns)
        Names.push_back(C.Name);
    MakeNamesUnique(Names);
    for (std::size_t I = 0; I < Columns.size(); ++I)
        Columns[I].Name = std::move(Names[I]);
}

namespace {

std::string Shortened(std::string First)
{
    if (First.size() > 40) {
        // First[Cut] is the first byte dropped. If a two-byte character fills bytes 39 and 40, Cut
        // steps back to 39 and the whole character goes.
        std::size_t Cut = 40;
        while (Cut > 0 && (static_cast<unsigned char>(First[Cut]) & 0xC0) == 0x80)
            --Cut; // not inside a UTF-8 sequence
        First = First.substr(0, Cut) + "...";
    }
    return First;
}

} // namespace

// The sentence is built even for a count of 0, so the count has to be tested before the call.
std::string InfiniteNote(const TCellWords &Words, const std::string &Where)
{
    return (Words.Infinite == 1 ? std::string("1 cell that is infinite")
                                : std::to_string(Words.Infinite) + " cells that are infinite") +
           " (the first \"" + Shortened(Words.FirstInfinite) + "\", " + Where + ") " +
           (Words.Infinite == 1 ? "is" : "are") + " read as missing";
}

std::string WordsNote(const TCellWords &Words, const std::string &Where)
{
    std::string First = Words.First;
    if (First.size() > 40) {
        std::size_t Cut = 40;
        while (Cut > 0 && (static_cast<unsigned char>(First[Cut]) & 0xC0) == 0x80)
            --Cut; // not inside a UTF-8 sequence
        First = First.substr(0, Cut) + "...";
    }
    return (Words.Count == 1 ? std::string("1 cell that is not a number")
                             : std::to_string(Words.Count) + " cells that are not numbers") +
           " (the first \"" + First + "\", " + Where + ") " + (Words.Count == 1 ? "is" : "are") + " read as missing";
}
