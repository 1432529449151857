// The base of the data file readers.
//
// A reader loads one text file of whitespace-separated numbers into fixed-size records,
// once, in file order, and then refills a line series any number of times with one point per
// record, for a y quantity and an x quantity named by text (compared without regard to
// ASCII case). Each reader names its columns and gives its tables of quantities.
#pragma once

#include "qxChartModel.h"
#include "qxTextFile.h"

#include <string>
#include <vector>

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
    // The age window is off while AgeMin equals AgeMax.
    double AgeMin = 0.0;
    double AgeMax = 0.0;

    // Reads the whole file into the records (appending to those already held). Errors name
    // the file and, for a bad row, its line.
    void LoadFromFile(const std::string &Name);

    // Records the quantities and the series of this fill; readers then fill the series.
    virtual void FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType);

    int ColumnCount() const { return FColumnCount; }
    int RecordCount() const { return static_cast<int>(FValues.size()) / (FColumnCount > 0 ? FColumnCount : 1); }
    // Value of column Column (0-based) of record Index.
    double Value(int Index, int Column) const
    {
        return FValues[static_cast<std::size_t>(Index * FColumnCount + Column)];
    }

protected:
    // Reads past the header and gives the text that is handled as the first row.
    virtual std::string ReadHeader();
    // Turns one row text into a record, or ignores it.
    virtual void ReadRow(const std::string &Text);

    // For readers with a fixed column count: a record from a row of exactly that many
    // fields; other rows are ignored. A field that is not a number raises EConvertError.
    void ReadRowColumns(const std::string &Text);
    // Header of the readers whose title line must match exactly (after trimming): skips
    // lines up to that title and gives the line after it, or an empty text.
    std::string ReadHeaderUntilTitle(const std::string &TitleLine);

    // One y quantity of a reader's table.
    struct TYQuantity {
        const char *Name;
        double (*Compute)(const double *Record); // value for non-difference quantities
        int SourceColumn;                        // difference quantities: column of the source
        double Factor;                           // difference quantities: factor
        bool Difference;
        bool PreviousMinusCurrent; // (PrevY - source) instead of (source - PrevY)
    };
    // One x quantity; Column -1 means the reader has none (the series stays empty).
    struct TXQuantity {
        const char *Name;
        int Column;
    };
    // The fill shared by all readers.
    void FillFromTables(TLineSeries *Series, const std::string &YType, const std::string &XType,
                        const std::vector<TYQuantity> &YTable, const std::vector<TXQuantity> &XTable, int AgeColumn);

    void SetColumnCount(int Count) { FColumnCount = Count; }

    TTextFileReader DataText;

private:
    void OpenDataFile();
    void ReadRecords();

    int FColumnCount = 0;
    std::vector<double> FValues; // the records, row after row
};
