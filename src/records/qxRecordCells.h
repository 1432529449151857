// What the table readers of PANGAEA exports and LiPD records share: a column's cells turned
// into numbers or texts, and names made unique within a table.
#pragma once

#include "qxRecord.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// What reading a column's cells met besides numbers and missing cells.
struct TCellWords {
    std::size_t Count = 0;    // cells that are neither empty, the missing-value token nor a number
    std::string First;        // the first of them
    std::size_t FirstRow = 0; // its row, counted from 0
    std::size_t Infinite = 0; // cells that are infinite numbers ("inf", "1e400"): read as missing
    std::string FirstInfinite;        // the first of them
    std::size_t FirstInfiniteRow = 0; // its row, counted from 0
};

// Whether a column holds text rather than numbers, for every reader: its words outnumber its
// numbers; or its file declares it text (DeclaredText) and it holds no number; or its name says
// it holds labels or comments (TextHint) and it has a word.
constexpr bool IsTextColumn(std::size_t Words, std::size_t Numbers, bool DeclaredText, bool TextHint)
{
    return Words > Numbers || (DeclaredText && Numbers == 0) || (TextHint && Words > 0);
}

// Fills Column.Values (a numeric column) or Column.Texts (a text column, Role set to Text)
// from Cells, one per row; rows past the end of Cells are missing. A cell is missing when it
// is empty, equal to MissingToken (case ignored, or the same number), or "nan". The column
// is text when its words outnumber its numbers, or when TextHint (its name says it holds
// labels or comments) and it has a word. In a numeric column the words are missing values;
// the result counts them so that the reader can say so.
TCellWords FillColumnCells(TRecordColumn &Column, const std::vector<std::string_view> &Cells, std::size_t Rows,
                           std::string_view MissingToken, bool TextHint);

// A column whose name (or longer description) says it holds labels, codes or comments, not
// measurements: "Lab label", "Laboratory code/label", "Age, comment", "labID", "Sample name".
bool NameSuggestsText(std::string_view Name);

// Names made unique within one table: a repeated name gets " #2", " #3", ... in the order
// the columns come.
void MakeColumnNamesUnique(std::vector<TRecordColumn> &Columns);

// The same for a list of names (tables of one record).
void MakeNamesUnique(std::vector<std::string> &Names);

// "1 cell that is not a number (">modern", line 3) is read as missing" for a column's note;
// Where says where the first one is.
std::string WordsNote(const TCellWords &Words, const std::string &Where);

// "2 cells that are infinite (the first "inf", line 4) are read as missing"; Where says where
// the first one is.
std::string InfiniteNote(const TCellWords &Words, const std::string &Where);
