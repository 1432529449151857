/*
 * Writes a record out as tab-separated lines in a fixed order: the record's own fields, all
 * tables, all columns, then notes. Columns point back to their table by its number from 1, so a
 * reader can join the two. The closing notes are worked out here from the unit conversions, and
 * tell how each depth or age column of a loaded table reaches the x axis.
 */
#include "qxRecordDescription.h"

#include "qxNumText.h"
#include "qxRecordReader.h"
#include "qxRecordUnits.h"

#include <cmath>
#include <cstdio>
#include <exception>

namespace {

// A field of a line: tabs and line ends inside it become blanks.
std::string Field(std::string Text)
{
    // Each such character is replaced one for one, because a tab or line end left in a name would
    // shift the fields after it or split the line.
    for (char &C : Text)
        if (C == '\t' || C == '\n' || C == '\r')
            C = ' ';
    return Text;
}

// How the chart computes its x from a column's values: "1950 - value", "value × 1000 - 50".
std::string Formula(const TUnitConversion &C)
{
    // The sign of Scale is shown by the order of the terms, so only its size is printed. Scale -1
    // with Offset 1950 gives "1950 - value"; Scale 1000 with Offset -50 gives "value × 1000 - 50".
    const double Size = std::fabs(C.Scale);
    const std::string Term = Size == 1.0 ? std::string("value") : "value × " + RoundTripNumberText(Size);
    if (C.Scale < 0)
        return (C.Offset == 0 ? std::string("-") : RoundTripNumberText(C.Offset) + " - ") + Term;
    if (C.Offset > 0)
        return Term + " + " + RoundTripNumberText(C.Offset);
    if (C.Offset < 0)
        return Term + " - " + RoundTripNumberText(-C.Offset);
    return Term;
}

// What the chart draws of a depth or age column on its x axis: its values converted to metres
// or to years before 1950 (the file's time unit saying from when where the column does not).
std::string XAxisNote(const TRecord &Record, std::size_t Table, const TRecordColumn &Col)
{
    // The caller passes only depth and age columns, so whatever is not depth is converted as an
    // age.
    const bool Depth = Col.Role == TRecordRole::Depth;
    const TUnitConversion C =
        Depth ? DepthToMetres(Col.Unit, Col.Name) : AgeToYearsBP(Col.Unit, Col.Name, Record.TimeUnit);
    std::string Note = "column " + Col.Name + " of table " + std::to_string(Table + 1) + ": ";
    // Without a known conversion there is no formula to show, and the conversion's own note stands
    // in its place.
    if (!C.Known)
        return Note + C.Note;
    Note += std::string("drawn as ") + (Depth ? "depth in m" : "years before 1950 (BP)") + " = " + Formula(C);
    if (!C.Note.empty())
        Note += " (" + C.Note + ")";
    return Note;
}

} // namespace

std::vector<std::string> DescribeRecordLines(const TRecord &Record)
{
    std::vector<std::string> Lines;
    // Empty values give no line at all, so a script must go by the first field and not by line
    // position.
    auto Item = [&Lines](const char *Name, const std::string &Value) {
        if (!Value.empty())
            Lines.push_back(std::string(Name) + "\t" + Field(Value));
    };
    Item("format", Record.Format);
    Item("title", Record.Title);
    Item("site", Record.Site);
    Item("citation", Record.Citation);
    Item("doi", Record.Doi);
    Item("archive", Record.ArchiveType);
    Item("chronology", Record.Chronology);
    // NaN marks a coordinate the file does not give; 0 is a real one and is printed.
    if (!std::isnan(Record.Latitude))
        Item("latitude", RoundTripNumberText(Record.Latitude));
    if (!std::isnan(Record.Longitude))
        Item("longitude", RoundTripNumberText(Record.Longitude));
    for (std::size_t T = 0; T < Record.Tables.size(); ++T) {
        const TRecordTable &Table = Record.Tables[T];
        Lines.push_back("table\t" + std::to_string(T + 1) + "\t" + Field(Table.Name) + "\t" + Field(Table.Kind) + "\t" +
                        std::to_string(Table.Rows) + "\t" + (Table.Loaded ? "loaded" : "listed"));
    }
    for (std::size_t T = 0; T < Record.Tables.size(); ++T) {
        const TRecordTable &Table = Record.Tables[T];
        for (std::size_t C = 0; C < Table.Columns.size(); ++C) {
            const TRecordColumn &Col = Table.Columns[C];
            double Lo = 0.0, Hi = 0.0;
            // When Range finds no numbers, Lo and Hi mean nothing, and min and max are left empty.
            // Their tabs are still written, so a column line keeps its ten fields. Tables that are
            // only listed report 0 missing.
            const bool Any = Col.Range(Lo, Hi);
            Lines.push_back("column\t" + std::to_string(T + 1) + "\t" + std::to_string(C + 1) + "\t" + Field(Col.Name) +
                            "\t" + Field(Col.Unit) + "\t" + RoleName(Col.Role) + "\t" + std::to_string(Col.Count()) +
                            "\t" + std::to_string(Table.Loaded ? Col.Missing() : 0) + "\t" +
                            (Any ? RoundTripNumberText(Lo) : std::string()) + "\t" +
                            (Any ? RoundTripNumberText(Hi) : std::string()));
        }
    }
    for (const std::string &Note : Record.Notes)
        Item("note", Note);
    // These notes follow the record's own and repeat the "note" name, so one column may add a line
    // beside several others.
    for (std::size_t T = 0; T < Record.Tables.size(); ++T)
        if (Record.Tables[T].Loaded)
            for (const TRecordColumn &Col : Record.Tables[T].Columns)
                if (Col.Role == TRecordRole::Depth || Col.Role == TRecordRole::Age)
                    Item("note", XAxisNote(Record, T, Col));
    return Lines;
}
