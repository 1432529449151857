// The cell text rules the archive readers share: trimming, number cells parsed as the C locale
// writes them (whatever the user's locale), with grouped thousands or a decimal comma, lines
// and comment lines, and the units in column titles and descriptions.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Text without leading and trailing blanks (spaces, tabs, CR, LF, vertical tab, form feed).
std::string_view TrimBlanks(std::string_view Text);

// A number cell: blanks around it are allowed, an optional sign, digits with "." as the
// decimal separator, an exponent, "nan" and "inf" in any case. True and the value when the
// whole cell is one number; false for an empty cell or anything else.
bool ParseNumberCell(std::string_view Cell, double &Value);

// The line of Text that starts at Pos, without its line end (LF, CR LF, or a lone CR); Pos
// moves past the line end. At the end of Text it gives an empty line and leaves Pos at
// Text.size().
std::string_view NextTextLine(std::string_view Text, std::size_t &Pos);

// How many lines Text has, as NextTextLine reads them (a last line without a line end
// counts): a quick count for reserving the columns' vectors. A file whose lines end in
// LF or CR LF is counted by its LFs; one without any LF by its CRs.
std::size_t CountTextLines(std::string_view Text);

// From Pos, the start of a line in Text whose lines end in LF (or CR LF): the start of the
// first line that begins with '#' (Text.size() when none does), and in Lines how many lines
// lie before it (a last line without a line end counts). A block's worth of bytes at a
// time, for the rows of a large table.
std::size_t FindCommentLine(std::string_view Text, std::size_t Pos, std::size_t &Lines);

// A number written with commas grouping its thousands ("122,950", "-1,234,567.5"), blanks
// around it allowed. False for anything else, including a number without commas.
bool ParseGroupedNumber(std::string_view Cell, double &Value);

// A number with a comma as its decimal separator ("-12,5"), as semicolon-separated files
// write them. False for anything else, including a number with a decimal point.
bool ParseDecimalCommaNumber(std::string_view Cell, double &Value);

// A column title split into the name and the unit it gives in a last pair of brackets:
// "Temperature (C)" gives "Temperature" and "C", "d18O [per mil SMOW]" gives "d18O" and
// "per mil SMOW". A title without such brackets is all name; so is a title that is only
// brackets.
// A comment in the brackets ("Age (tentative)", "CO2 (preliminary)") is no unit: the title
// is then all name.
struct TNameUnit {
    std::string Name;
    std::string Unit;
};
TNameUnit SplitNameUnit(std::string_view Title);

// Whether a text in a unit's place is a comment on the values ("tentative", "preliminary",
// "estimated", "see notes"), not a unit: each of its words is such a word.
bool IsCommentNotUnit(std::string_view Text);

// The unit a column description gives at its end, for files that describe their columns in
// prose ("Column 2: Top depth (m)", "Column 1: Age, ss09sea, years before 2000 AD"): the
// text of a last pair of brackets, or else of a last comma-separated part, when it is short
// enough to be a unit (six words at most, not starting with a digit). Empty otherwise.
std::string UnitFromDescription(std::string_view Description);
