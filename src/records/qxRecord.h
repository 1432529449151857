// A record as the archives publish it, read from its file: metadata and tables of columns.
//
// Every reader of an archive format (NOAA template, older NOAA/CDIAC text, PANGAEA, LiPD,
// plain CSV/TSV) gives a TRecord. Numeric values keep missing cells as NaN in their row
// (never 0, never dropped), so every column of a table has one value per row; a text column
// keeps its cells as texts instead. Values stay in the file's own unit: converting to the
// chart's units (qxRecordUnits.h) is the caller's choice.
#pragma once

#include "qxLargeBuffer.h"

#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// What a column is to a chart: a candidate for the horizontal axis (depth, age), a value to
// draw, or text (labels, sample names) that is shown but not drawn.
enum class TRecordRole { Depth, Age, Value, Text };

// Which age an age column gives, where the file says it: the ice's, the gas's (air's), or
// unknown (then it serves both age choices).
enum class TAgeKind { Unknown, Ice, Gas };

// "depth", "age", "value", "text".
const char *RoleName(TRecordRole Role);

// A column's numbers: a resize leaves new numbers unset (see TUnsetAllocator).
using TColumnValues = std::vector<double, TUnsetAllocator<double>>;

struct TRecordColumn {
    std::string Name;        // as the file names it; unique within its table
    std::string Unit;        // as the file gives it; empty when it gives none
    std::string Description; // the file's longer text about the column, if any
    TRecordRole Role = TRecordRole::Value;
    TAgeKind AgeKind = TAgeKind::Unknown; // for Role == Age
    TColumnValues Values;                 // one per row, NaN for a missing cell (not for Text)
    std::vector<std::string> Texts;       // one per row, for Role == Text only

    bool Numeric() const { return Role != TRecordRole::Text; }
    // Numeric values read (not NaN); for a text column, its non-empty cells.
    std::size_t Count() const;
    // Missing cells (NaN values; for a text column, empty cells).
    std::size_t Missing() const;
    // The least and greatest finite numeric value; false when there is none.
    bool Range(double &Lo, double &Hi) const;
};

struct TRecordTable {
    std::string Name;     // the file's name for the table, or "table N"
    std::string Kind;     // "data"; LiPD: "paleo", "chron", "ensemble", "distribution"
    bool Loaded = true;   // false: listed (name, columns) but its values not read
    std::size_t Rows = 0; // rows read (each loaded column has this many cells)
    std::vector<TRecordColumn> Columns;

    bool HasNumericColumn() const;
};

struct TRecord {
    std::string FileName; // the path it was read from
    std::string Format;   // "NOAA template 3.0", "NOAA text", "PANGAEA", "LiPD 1.3", "CSV", ...
    std::string Title;
    std::string Site;
    std::string Citation;
    std::string Doi;
    double Latitude = NAN;   // degrees north, NaN when not given
    double Longitude = NAN;  // degrees east, NaN when not given
    std::string TimeUnit;    // the file's time unit, where its header gives one
    std::string ArchiveType; // what the record was taken from ("GlacierIce", "Ice Cores"), where said
    std::string Chronology;  // the header's words on the age model, where it gives them
    std::vector<TRecordTable> Tables;
    std::vector<std::string> Notes; // what the reader noticed and the user should know
};

// An archive file that cannot be read: the message names the file and, where there is one,
// the line, and says what was looked for.
class ERecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
