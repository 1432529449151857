/*
 * Turns an archive record's tables into choices of columns, without changing the record. Columns
 * travel as 0-based table and column pairs, which stay meaningful only for the record they were
 * made from. Two functions pick by role, one taking every value column and the other a short list
 * to start with checked, from which names that look like running numbers are left out. A third
 * resolves a typed list and throws at the first item it cannot match. Chosen pairs can then be
 * tested against an x choice to find the units that are still unread.
 */
#include "qxRecordChoice.h"

#include "qxCommon.h"
#include "qxErrors.h"
#include "qxRecordDatafile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

// The words of a column name, lower-cased: runs of ASCII letters and digits.
std::vector<std::string> Words(const std::string &Name)
{
    // The blank added to the name ends its last word, which would otherwise never be stored. Bytes
    // outside ASCII letters and digits separate words, so "Lab code" gives "lab" and "code", while
    // "SampleID" stays the single word "sampleid".
    std::vector<std::string> Result;
    std::string Word;
    for (const char C : Name + " ") {
        if ((C >= 'a' && C <= 'z') || (C >= '0' && C <= '9'))
            Word += C;
        else if (C >= 'A' && C <= 'Z')
            Word += static_cast<char>(C - 'A' + 'a');
        else if (!Word.empty())
            Result.push_back(std::exchange(Word, std::string()));
    }
    return Result;
}

std::string Trimmed(const std::string &Text)
{
    const auto B = Text.find_first_not_of(" \t");
    // Text of only blanks and tabs must return here, because substr with npos as its start would
    // throw.
    if (B == std::string::npos)
        return {};
    const auto E = Text.find_last_not_of(" \t");
    return Text.substr(B, E - B + 1);
}

} // namespace

std::string ShortNumberText(double V)
{
    // Six digits with sign, point and a three-digit exponent fit well within 32 bytes. 123.4567
    // becomes "123.457", and 1234567 becomes "1.23457e+06".
    char Buffer[32];
    std::snprintf(Buffer, sizeof Buffer, "%.6g", V);
    return Buffer;
}

// Tables that are not loaded are passed over, but the pairs keep the table's index in the whole
// record, not its rank among the loaded ones.
std::vector<TRecordColumnRef> RecordValueColumns(const TRecord &Record)
{
    std::vector<TRecordColumnRef> Result;
    for (int T = 0; T < static_cast<int>(Record.Tables.size()); ++T) {
        const TRecordTable &Table = Record.Tables[static_cast<std::size_t>(T)];
        if (!Table.Loaded)
            continue;
        for (int C = 0; C < static_cast<int>(Table.Columns.size()); ++C)
            if (Table.Columns[static_cast<std::size_t>(C)].Role == TRecordRole::Value)
                Result.push_back({T, C});
    }
    return Result;
}

std::vector<TRecordColumnRef> RecordColumnsByNames(const TRecord &Record, const std::string &List)
{
    std::vector<TRecordColumnRef> Result;
    // Looked up by a set and a map, not by going through the lists: thousands of columns
    // named one by one stay linear.
    std::set<std::pair<int, int>> Taken;
    // A column named twice, or once by name and once by number, is kept at its first mention, so
    // the result follows the order of the list.
    auto Add = [&Result, &Taken](TRecordColumnRef Ref) {
        if (Taken.insert({Ref.Table, Ref.Column}).second)
            Result.push_back(Ref);
    };
    // The numbers may come straight from typed text, so both bounds are checked before the table
    // or column is indexed.
    auto Numeric = [&Record](int T, int C) {
        if (T < 0 || T >= static_cast<int>(Record.Tables.size()))
            return false;
        const TRecordTable &Table = Record.Tables[static_cast<std::size_t>(T)];
        return Table.Loaded && C >= 0 && C < static_cast<int>(Table.Columns.size()) &&
               Table.Columns[static_cast<std::size_t>(C)].Numeric();
    };
    std::unordered_map<std::string, TRecordColumnRef> ByName;
    std::size_t Start = 0;
    // The last item sets Start to one past the size, which ends the loop. An empty list or a
    // trailing comma gives one empty item, which is skipped, so an empty list returns no columns
    // and no error.
    while (Start <= List.size()) {
        auto Comma = List.find(',', Start);
        if (Comma == std::string::npos)
            Comma = List.size();
        const std::string Item = Trimmed(List.substr(Start, Comma - Start));
        Start = Comma + 1;
        if (Item.empty())
            continue;
        // "TABLE:INDEX", both from 1.
        int T = 0, C = 0;
        const auto Colon = Item.find(':');
        // Both numbers must use up all the text on their side of the colon. "2:3" gives table 1,
        // column 2 counted from 0, whereas an item such as "ratio:ice" falls through and is looked
        // up as a name.
        if (Colon != std::string::npos) {
            const char *B = Item.data();
            const auto R1 = std::from_chars(B, B + Colon, T);
            const auto R2 = std::from_chars(B + Colon + 1, B + Item.size(), C);
            if (R1.ec == std::errc() && R1.ptr == B + Colon && R2.ec == std::errc() && R2.ptr == B + Item.size()) {
                if (!Numeric(T - 1, C - 1))
                    throw EqxError(Record.FileName + ": no numeric column " + Item + " (table:index, from 1)");
                Add({T - 1, C - 1});
                // The map is built at the first item that needs a name. Since emplace keeps an
                // entry already there, the earliest numeric column wins when names repeat; a later
                // one can be reached by its numbers.
                continue;
            }
        }
        // The first numeric column of each name (without regard to case), in file order.
        if (ByName.empty())
            for (int Ti = 0; Ti < static_cast<int>(Record.Tables.size()); ++Ti)
                for (int Ci = 0; Ci < static_cast<int>(Record.Tables[static_cast<std::size_t>(Ti)].Columns.size());
                     ++Ci)
                    if (Numeric(Ti, Ci))
                        ByName.emplace(
                            AsciiUpperCase(
                                Record.Tables[static_cast<std::size_t>(Ti)].Columns[static_cast<std::size_t>(Ci)].Name),
                            TRecordColumnRef{Ti, Ci});
        const auto Named = ByName.find(AsciiUpperCase(Item));
        const bool Found = Named != ByName.end();
        if (Found)
            Add(Named->second);
        // The message lists the same columns the lookup accepts, numeric ones in loaded tables, so
        // the user can copy a name from it.
        if (!Found) {
            std::string Names;
            for (const TRecordTable &Table : Record.Tables)
                for (const TRecordColumn &Col : Table.Columns)
                    if (Table.Loaded && Col.Numeric())
                        Names += (Names.empty() ? "" : ", ") + Col.Name;
            throw EqxError(Record.FileName + ": no numeric column \"" + Item + "\"; its numeric columns are " +
                           (Names.empty() ? std::string("none") : Names));
        }
    }
    return Result;
}

bool IndexLikeColumn(const TRecordColumn &Column)
{
    const std::vector<std::string> W = Words(Column.Name);
    // A name without ASCII letters or digits has no words to compare, so only a "#" in it marks a
    // running number.
    if (W.empty())
        return Column.Name.find('#') != std::string::npos;
    auto Is = [](const std::string &Word, std::initializer_list<const char *> Set) {
        return std::any_of(Set.begin(), Set.end(), [&Word](const char *S) { return Word == S; });
    };
    // A word that names a running number or a label wherever it stands ("Bag", "sample_id",
    // "Lab code"), or a name that is nothing but a number's word ("No.", "N", "#").
    for (const std::string &Word : W)
        if (Is(Word, {"bag", "index", "idx", "id", "labcode", "lab", "code", "specimen", "sample", "samples", "row",
                      "seq", "sequence", "label"}))
            return true;
    // These words count only when they are the whole name: "Count" is index-like, "Dust count" is
    // not.
    return W.size() == 1 && Is(W.front(), {"no", "nr", "num", "number", "n", "count"});
}

// The sign moves into the letter: -66.73 gives "66.73° S". Zero is written as N or E.
std::string CoordinatesText(double Latitude, double Longitude)
{
    return ShortNumberText(std::fabs(Latitude)) + "\u00B0 " + (Latitude < 0 ? "S" : "N") + ", " +
           ShortNumberText(std::fabs(Longitude)) + "\u00B0 " + (Longitude < 0 ? "W" : "E");
}

std::vector<std::string> UnreadXUnits(const TRecord &Record, const std::vector<TRecordColumnRef> &Chosen,
                                      const TRecordXChoice &X)
{
    // Texts are collected without repeats, since several chosen columns often share one x column.
    std::vector<std::string> Result;
    // The record as the series would hold it; the columns are not copied.
    const std::shared_ptr<const TRecord> Held(std::shared_ptr<const TRecord>(), &Record);
    // This pointer shares no ownership and deletes nothing, so Record must outlive every File made
    // from it; each File ends with its loop turn. If the chosen x name is not in a column's table,
    // SetXChoice is not called and the record's own choice stands. An EqxError outside the inner
    // try skips just that column.
    for (const TRecordColumnRef Ref : Chosen) {
        try {
            TqxRecordDatafile File(Held, Ref.Table, Ref.Column);
            if (!X.Column.empty())
                if (const int Named = File.NumericColumnNamed(X.Column); Named >= 0)
                    File.SetXChoice(Named);
            try {
                File.SetXUnit(X.Unit);
            } catch (const EqxError &) {
                // A unit not read either is not taken: the columns stay unread.
            }
            // Both age axes are checked because either may draw the column against a different x;
            // a negative index means there is none.
            for (const char *XType : {"Age_of_Ice", "Age_of_Air"}) {
                const int XC = File.XColumn(XType);
                if (XC < 0 || File.XConversion(XC).Known)
                    continue;
                const TRecordColumn &C = File.Table().Columns[static_cast<std::size_t>(XC)];
                const std::string Text = C.Name + " (" + (C.Unit.empty() ? std::string("no unit") : C.Unit) + ")";
                if (std::find(Result.begin(), Result.end(), Text) == Result.end())
                    Result.push_back(Text);
            }
        } catch (const EqxError &) {
            // A column that is not one to chart, or a unit not read: nothing to ask here.
        }
    }
    return Result;
}

std::vector<TRecordColumnRef> PreselectedRecordColumns(const TRecord &Record)
{
    for (int T = 0; T < static_cast<int>(Record.Tables.size()); ++T) {
        const TRecordTable &Table = Record.Tables[static_cast<std::size_t>(T)];
        if (!Table.Loaded)
            continue;
        std::vector<TRecordColumnRef> Values;
        for (int C = 0; C < static_cast<int>(Table.Columns.size()); ++C)
            if (Table.Columns[static_cast<std::size_t>(C)].Role == TRecordRole::Value &&
                !IndexLikeColumn(Table.Columns[static_cast<std::size_t>(C)]))
                Values.push_back({T, C});
        if (Values.empty())
            continue;
        // The first table with a suitable column decides alone. Five such columns there give an
        // empty result, even if a later table has only two.
        if (Values.size() <= 4)
            return Values;
        return {};
    }
    return {};
}
