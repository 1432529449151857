// The base of the data file readers.
//
// A reader loads one text file of whitespace-separated numbers into fixed-size records,
// once, in file order, and then refills a line series any number of times with one point per
// record, for a y quantity and an x quantity named by text (compared without regard to
// ASCII case). Each reader names its columns and gives its tables of quantities.
#pragma once

#include "qxChartModel.h"
#include "qxLargeBuffer.h"
#include "qxTextFile.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

class TRecordFileBytes;

class TqxDatafile {
public:
    TqxDatafile();
    TqxDatafile(const TqxDatafile &) = delete;
    TqxDatafile &operator=(const TqxDatafile &) = delete;
    virtual ~TqxDatafile();

    std::string FileName;
    double XOffset = 0.0; // added to every x value fed to a series
    double YScale = 1.0;  // multiplies every y value
    double YOffset = 0.0; // added to every scaled y value
    std::string LastYType;
    std::string LastXType;
    TLineSeries *LastSeries = nullptr;
    // A stretched quantity ("scaled_deltaT": deltaT × 10 + 250) is filled as the quantity it
    // stretches ("deltaT") while this is set: a panel of its own needs no stretch.
    bool DrawUnstretched = false;
    // The age window is off while AgeMin equals AgeMax.
    double AgeMin = 0.0;
    double AgeMax = 0.0;
    // Called now and then while the rows are read, with the bytes read so far and the size
    // of the bytes; the last call gives the end of the text (a byte 26 may end it early) as
    // both. May be called from the thread that loads.
    std::function<void(std::size_t Done, std::size_t Total)> OnProgress;

    // Reads the whole file into the records (appending to those already held). Errors name
    // the file and, for a bad row, its line.
    void LoadFromFile(const std::string &Name);
    // The same from bytes held in memory, with the same rules, records and errors; Name is
    // the file name the records and errors go by (an empty name keeps FileName).
    void LoadFromBuffer(const char *Data, std::size_t Size, const std::string &Name);

    // Records the quantities and the series of this fill; readers then fill the series.
    virtual void FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType);
    // What a legend entry says under its caption about a fill against XType that gave
    // points; empty (the readers of the four data files) for nothing.
    virtual std::string FillNote(const std::string &XType) const;

    // How often a fill put points into a series; a fill that would give a series exactly the
    // points it already has from this file leaves it alone and is not counted.
    int FillCount() const { return FFillCount; }

    // Rows that held numbers but another number of fields than the reader's columns: ignored
    // by the row rule, counted here, with the line numbers of the first few.
    int IgnoredRows() const { return FIgnored.Rows; }
    const std::vector<int> &IgnoredLines() const { return FIgnored.Lines; }
    // A sentence on the ignored rows ("vostok_icecore_co2.txt: 2 rows with another number of
    // fields than 4 were ignored (lines 12, 40)"), empty when there were none.
    std::string IgnoredRowsText() const;
    int ColumnCount() const { return FColumnCount; }
    int RecordCount() const { return static_cast<int>(FValues->size()) / (FColumnCount > 0 ? FColumnCount : 1); }
    // Value of column Column (0-based) of record Index.
    double Value(int Index, int Column) const
    {
        return (*FValues)[static_cast<std::size_t>(Index * FColumnCount + Column)];
    }

protected:
    // Reads past the header and gives the text that is handled as the first row.
    virtual std::string ReadHeader();
    // Turns one row text into a record, or ignores it.
    virtual void ReadRow(const std::string &Text);

    // For readers with a fixed column count: a record from a row of exactly that many
    // fields; other rows are ignored. A field that is not a number raises EConvertError.
    void ReadRowColumns(const std::string &Text);
    void ReadRowColumns(const char *Begin, const char *End);
    // Header of the readers whose title line must match exactly (after trimming): skips
    // lines up to that title and gives the line after it, or an empty text.
    std::string ReadHeaderUntilTitle(const std::string &TitleLine);

    // One y quantity of a reader's table.
    struct TYQuantity {
        const char *Name;
        // The value of other quantities than rates; none for a quantity that is a column of the
        // records as it stands (SourceColumn).
        double (*Compute)(const double *Record);
        int SourceColumn;                        // rates and columns: the column
        double Factor;                           // difference quantities: factor
        bool Difference;
        bool PreviousMinusCurrent; // (PrevY - source) instead of (source - PrevY)
        // A stretch for display: the quantity is Unstretched × StretchScale + StretchOffset.
        const char *Unstretched = nullptr;
        double StretchScale = 1.0;
        double StretchOffset = 0.0;
    };
    // One x quantity; Column -1 means the reader has none (the series stays empty).
    struct TXQuantity {
        const char *Name;
        int Column;
    };
    // The fill shared by all readers. It also tells the series what it did to the values
    // (TLineSeries::SetTransform: stretch and scaling) and, when it gives no points, why
    // (TLineSeries::SetEmptyReason: "<file> gave no records", an unknown SeriesType, "no
    // depth in this record").
    void FillFromTables(TLineSeries *Series, const std::string &YType, const std::string &XType,
                        const std::vector<TYQuantity> &YTable, const std::vector<TXQuantity> &XTable, int AgeColumn);

    void SetColumnCount(int Count) { FColumnCount = Count; }
    // Whether the column has a value in every record and never decreases.
    bool RisingColumn(int Column) const;
    // What a reader's header rule missed ("its column title line ... was not found"); empty
    // when the header was read as the reader expects.
    std::string FHeaderProblem;

    TTextFileReader DataText;

private:
    void ReadRecords();
    // The rows after the first, read straight from the bytes: each line is split into fields
    // in place and converted without a text per line or field.
    void ReadColumnRows(int &Line);
    // The same for a column count known when compiled (0: FColumnCount), from P up to End
    // (the end of the bytes; a byte 26 before it ends the text).
    template <int FixedColumns> void ReadColumnRowsOf(const char *P, const char *End, int &Line);
    // The rows of another field count met by a run of rows: how many, and the lines of the
    // first few.
    struct TIgnoredRows {
        int Rows = 0;
        std::vector<int> Lines;
        // Adds the rows another run met, whose lines are counted from After.
        void Join(const TIgnoredRows &Later, int After);
    };
    // Where a run of rows puts its records, and what it met on the way.
    // A run's counts change at every row: runs on two threads are kept a cache line apart,
    // or each row's count would take the line from the other thread.
    template <class Values> struct alignas(64) TRowRun {
        explicit TRowRun(Values &Into) : Records(Into) {}
        Values &Records;
        std::size_t Filled = 0; // the records read into Records
        int Line = 0;           // the line of the last row read
        TIgnoredRows Ignored;
        bool Report = false;    // calls OnProgress with the bytes done (the run of the reading thread)
        const char *Stop = nullptr; // where the run stopped: its end, or a byte 26
        std::size_t Ready = 0;      // the room made present from the records' start
        // Rows read from a copy of a piece of the text: the distance from a byte of the copy
        // to the same byte of the text, and the end of the text the run reads.
        std::uintptr_t Shift = 0;
        const char *TextEnd = nullptr;
    };
    // The rows a text from From to End holds, from the length of its first lines, with some
    // to spare.
    static std::size_t EstimatedRows(const char *From, const char *End);
    // Reads the rows from P up to End (or a byte 26 before it) into Run, and gives where
    // it stopped.
    template <int FixedColumns, class Values>
    const char *ReadRowRun(const char *P, const char *End, TRowRun<Values> &Run);
    // The same from a large file's text a piece at a time (FPieces), or as ReadRowRun.
    template <int FixedColumns, class Values>
    const char *ReadRowPieces(const char *P, const char *End, TRowRun<Values> &Run);
    // The file being loaded, when it is large: its rows are read from it a piece at a time.
    const TRecordFileBytes *FPieces = nullptr;
    // Splits a row and converts it into Row (FColumnCount values) when it has exactly the
    // column count of fields; false for any other row, which is counted in Ignored (as of
    // line Line) when it holds numbers. A field that is not a number raises EConvertError.
    bool RowColumnValues(const char *Begin, const char *End, double *Row, TIgnoredRows &Ignored, int Line);
    // Counts a row of another field count when it holds numbers (not a title or a note).
    static void CountIgnoredRow(const char *FirstField, const char *FirstFieldEnd, TIgnoredRows &Ignored, int Line);

    // What a fill put into a series, so that the same fill again can leave the series as it
    // is (the start selects the axis the series were just filled for).
    struct TLastFill {
        const TLineSeries *Series = nullptr;
        std::uint64_t SeriesRevision = 0;
        std::string YType;
        std::string XType;
        double XOffset = 0.0, YScale = 0.0, YOffset = 0.0, AgeMin = 0.0, AgeMax = 0.0;
        bool Unstretched = false;
        int Records = 0;
        bool Matches(const TLastFill &Other) const;
    };
    std::vector<TLastFill> FLastFills;
    int FFillCount = 0;

    int FColumnCount = 0;
    // The records: their room is given without writing it first (TUnsetAllocator), the
    // reader fills it row by row and the pages are touched once, by the values themselves.
    using TValues = std::vector<double, TUnsetAllocator<double>>;
    // The records, row after row. Series may read them where they are (sharing them): a
    // later load then reads into a copy, and the series keep the records they read.
    std::shared_ptr<TValues> FValues = std::make_shared<TValues>();
    TIgnoredRows FIgnored;
    int FRowLine = 0; // the line of the row being read
};
