// The cells of one table of a text file, turned into the record's columns. The text readers
// (NOAA template, older NOAA text, CSV) split their rows each in their own way and hand the
// cells here: numbers are parsed as the rows come (no text kept per cell), and a column most
// of whose cells turn out not to be numbers becomes a text column from a second reading of
// the same rows.
#pragma once

#include "qxRecord.h"
#include "qxRecordText.h"
#include "qxDecimalText.h"

#include <fast_float/fast_float.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <atomic>
#include <thread>
#include <vector>

// How cells are read as numbers.
struct TCellRules {
    // Cells that stand for a missing value, besides empty ones: the file's own token
    // ("-999", "NaN", "N/A"). A token that is a number also matches the same number written
    // otherwise ("-999.0").
    std::vector<std::string> MissingTokens;
    bool GroupedThousands = false; // "122,950" is 122950
    bool DecimalComma = false;     // "12,5" is 12.5
};

// A plain decimal ("-51.03", "277.82") of at most 15 digits and no exponent, the most common
// cell of the archives' tables: the digits as an integer over a power of ten, both exact
// doubles, so the one division rounds correctly, as a full parse would. False, with P left
// as it was, for anything else. Read a byte at a time: the word-at-a-time forms of the data
// files gave no gain on the archives' tab-parted cells (a cell's end, found from the bytes
// of the word, holds up the next cell, where a byte loop runs on ahead by prediction).
inline bool ParsePlainDecimal(const char *&P, const char *End, double &V)
{
    const char *Q = P;
    const bool Neg = Q < End && *Q == '-';
    Q += Neg;
    double D;
    const char *const Stop = DecimalText::PlainDecimal<15>(Q, End, D);
    if (!Stop)
        return false;
    V = Neg ? -D : D;
    P = Stop;
    return true;
}

class alignas(64) TCellTable {
public:
    TCellTable(std::size_t Columns, std::size_t RowsHint, const TCellRules &Rules);
    // A table for the rows that follow Main's (another thread's part of the same text),
    // written straight into Main's room for rows from row FirstRow on, where Append then
    // finds them: Main must read no more than FirstRow rows. Should the room run out, the
    // rows go on in buffers of this table's own.
    TCellTable(TCellTable &Main, std::size_t FirstRow);
    ~TCellTable();
    TCellTable(const TCellTable &) = delete;
    TCellTable &operator=(const TCellTable &) = delete;

    std::size_t Columns() const { return Cols.size(); }
    std::size_t Rows() const { return RowCount; }

    // First reading: one row's cells, the first Count of the table's columns (the others are
    // missing; cells past the last column are left out and counted). An empty line (no cell,
    // or one blank cell) is no row; a line of empty cells ("\t\t\t") is a row of missing cells.
    void AddRow(const std::string_view *Cells, std::size_t Count)
    {
        if (Count == 0 || (Count == 1 && Blank(Cells[0])))
            return;
        if (Into && RowCount == IntoRoom)
            LeaveMainRoom();
        ++RowCount;
        RowsAdded.store(RowCount, std::memory_order_relaxed);
        const std::size_t N = Cols.size();
        if (Count > N) {
            ++LongRows;
            Count = N;
        } else if (Count < N) {
            ++ShortRows;
        }
        for (std::size_t I = 0; I < Count; ++I)
            AddCell(Cols[I], Cells[I]);
        for (std::size_t I = Count; I < N; ++I) {
            Put(Cols[I], NAN);
            ++Cols[I].Missing;
        }
    }

    // The fast way for the common row: every cell a plain number or empty (missing), cells
    // parted by single tabs, as many as there are columns. P is at the start of a line in
    // [P, End); when the line is such a row it is added and P moves past its line end;
    // otherwise nothing happens and the caller reads the line the general way.
    bool AddTabNumberRow(const char *&P, const char *End)
    {
        const std::size_t N = Cols.size();
        const char *Q = P;
        bool AnyCell = false;
        for (std::size_t I = 0; I < N; ++I) {
            if (Q == End || *Q == '\t' || *Q == '\r' || *Q == '\n') {
                // An empty cell. A line of empty cells only is left to the general way,
                // whose reader knows whether it is a row.
                RowValues[I] = NAN;
            } else {
                if (!ParsePlainDecimal(Q, End, RowValues[I])) {
                    const auto R = fast_float::from_chars(Q, End, RowValues[I]);
                    if (R.ec != std::errc() || !std::isfinite(RowValues[I]))
                        return false; // infinities and NaN are counted the general way
                    Q = R.ptr;
                }
                AnyCell = true;
            }
            if (MissingNumber(RowValues[I]))
                RowValues[I] = NAN; // the file's missing-value number
            if (I + 1 < N) {
                if (Q == End || *Q != '\t')
                    return false;
                ++Q;
            }
        }
        if (!AnyCell)
            return false;
        if (Q < End) {
            if (*Q == '\r') {
                ++Q;
                if (Q < End && *Q == '\n')
                    ++Q;
            } else if (*Q == '\n') {
                ++Q;
            } else {
                return false;
            }
        }
        if (Into && RowCount == IntoRoom)
            LeaveMainRoom();
        ++RowCount;
        for (std::size_t I = 0; I < N; ++I) {
            Put(Cols[I], RowValues[I]);
            ++(std::isnan(RowValues[I]) ? Cols[I].Missing : Cols[I].Numbers);
        }
        RowsAdded.store(RowCount, std::memory_order_relaxed);
        P = Q;
        return true;
    }

    // Adds the rows of Later, a table of the same columns and rules that read the rows after
    // this one's (another thread's part of the same text), as if this one had read them.
    // Later is left without rows.
    void Append(TCellTable &Later);
    const TCellRules &CellRules() const { return Rules; }

    // Decides which columns are text: those most of whose non-missing cells are not numbers,
    // and those the file declares as text (DeclaredText[i] != 0) that hold no numbers at all
    // or fewer numbers than words.
    void DecideTextColumns(const std::vector<char> &DeclaredText);
    // The same where the file declares nothing, but a column's name says it holds labels or
    // comments (Hints[i] != 0): such a column is text as soon as one cell is not a number.
    void DecideTextColumnsByHints(const std::vector<char> &Hints);
    bool NeedsTexts() const;

    // Second reading, after DecideTextColumns: the same rows again, for the text columns.
    void AddTextRow(const std::string_view *Cells, std::size_t Count)
    {
        if (Count == 0 || (Count == 1 && Blank(Cells[0])))
            return;
        for (std::size_t I = 0; I < Cols.size(); ++I) {
            TColumnCells &C = Cols[I];
            if (!C.Text)
                continue;
            if (I >= Count) {
                C.Texts.emplace_back();
                continue;
            }
            const std::string_view T = TrimBlanks(Cells[I]);
            C.Texts.emplace_back(IsMissingToken(T) ? std::string_view() : T);
        }
    }

    // Moves the values and texts into Table's columns (which must be as many, named), marks
    // the text columns, and notes what the reader should know: words read as missing cells in
    // a number column, infinite numbers ("inf", "1e400") read as missing, a column read
    // otherwise than declared, rows longer than the header.
    // Where names the table in the notes ("table 2"); empty for a file's only table.
    void Finish(TRecordTable &Table, std::vector<std::string> &Notes, const std::string &Where);

private:
    struct alignas(64) TColumnCells {
        TColumnValues Values;
        double *Out = nullptr; // the rows' values in Main's room, when written there
        std::vector<std::string> Texts;
        std::size_t Numbers = 0;
        std::size_t Words = 0;
        std::size_t Missing = 0;
        std::size_t NonFinite = 0; // "inf", "-Infinity", "1e400" cells: read as missing
        std::string FirstWord;
        std::string FirstNonFinite;
        bool Text = false;
        bool DeclaredText = false;
    };

    static bool IsBlankChar(char C)
    {
        return C == ' ' || C == '\t' || C == '\r' || C == '\n' || C == '\v' || C == '\f';
    }
    static bool Blank(std::string_view Cell)
    {
        for (const char C : Cell)
            if (!IsBlankChar(C))
                return false;
        return true;
    }
    static bool AllBlank(const std::string_view *Cells, std::size_t Count)
    {
        for (std::size_t I = 0; I < Count; ++I)
            if (!Blank(Cells[I]))
                return false;
        return true;
    }

    void AddCell(TColumnCells &C, std::string_view Cell)
    {
        double V;
        // Most cells are plain numbers with nothing around them.
        if (!Cell.empty()) {
            const auto R = fast_float::from_chars(Cell.data(), Cell.data() + Cell.size(), V);
            if (R.ec == std::errc() && R.ptr == Cell.data() + Cell.size() && std::isfinite(V) && !MissingNumber(V)) {
                Put(C, V);
                ++C.Numbers;
                return;
            }
        }
        AddOtherCell(C, Cell);
    }
    void AddOtherCell(TColumnCells &C, std::string_view Cell);
    // A value at the end of a column (the row being added is RowCount - 1).
    void Put(TColumnCells &C, double V)
    {
        if (Into)
            C.Out[RowCount - 1] = V;
        else
            C.Values.push_back(V);
    }
    // The rows written in Main's room so far go into buffers of this table's own.
    void LeaveMainRoom();
    void StartPopulator(std::vector<double *> Buffers, std::size_t Capacity);
    bool MissingNumber(double V) const
    {
        for (const double M : MissingNumbers)
            if (V == M)
                return true;
        return false;
    }
    bool IsMissingToken(std::string_view Trimmed) const;

    std::vector<TColumnCells> Cols;
    TCellRules Rules;
    std::vector<double> MissingNumbers;
    // One row's numbers before they are added, on cache lines of their own (as is the whole
    // table and each column's counts): the tables of two threads reading two parts of the
    // same text are written row by row, and a line they shared would pass between the
    // processors on every row.
    struct alignas(64) TCacheLine {
        double Values[8];
    };
    std::vector<TCacheLine> RowValueLines;
    double *RowValues = nullptr;
    std::size_t RowCount = 0;
    // Writing into another table's room (see the second constructor): that table, the row
    // this table's first row is there, and the rows that fit.
    TCellTable *Into = nullptr;
    std::size_t IntoRow = 0;
    std::size_t IntoRoom = 0;
    std::thread Populator; // makes large column buffers present while the rows are read
    std::atomic<std::size_t> RowsAdded{0}; // RowCount, for the populator
    std::atomic<bool> StopPopulating{false};
    void JoinPopulator();
    std::size_t LongRows = 0;
    std::size_t ShortRows = 0;
};

// Names made unique within a table as in every format (MakeColumnNamesUnique of the
// columns: a repeated name gets " #2", " #3", ...); an empty one is "column N".
void MakeColumnNamesUnique(TRecordTable &Table);
