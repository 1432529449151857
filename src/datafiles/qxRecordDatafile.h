// An archive record's column as a data file of the chart: one value column of one table of a
// record read by the archive readers, drawn against the table's depth or age, converted to
// the chart's units (depth in m, ages in years before 1950).
//
// The x quantities are the chart's: "Depth" takes the table's depth column; "Age_of_Ice" its
// ice age column and "Age_of_Air" its gas age column, and a table with one age column (or
// ages that do not say which) draws against it on both age choices, as its note says. Of
// several age columns of one kind a calibrated age is taken before a raw radiocarbon age. The
// user may choose the x column (SetXChoice): it serves both age choices (a depth column chosen
// serves the depth choice instead), and give the unit of an x column whose own unit the file
// does not give in a way the program reads (SetXUnit). A
// missing value breaks the line: it goes into the series as a point without a value (NaN),
// which the view draws as a gap and the plotted data table as an empty cell. Rows without
// an x value are left out.
#pragma once

#include "qxDatafile.h"
#include "qxRecord.h"
#include "qxRecordUnits.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TqxRecordDatafile : public TqxDatafile {
public:
    // Column Column of table Table of Record; throws EqxError when there is no such numeric
    // column.
    TqxRecordDatafile(std::shared_ptr<const TRecord> Record, int Table, int Column);
    ~TqxRecordDatafile() override;

    const TRecord &Record() const { return *FRecord; }
    std::shared_ptr<const TRecord> SharedRecord() const { return FRecord; }
    int TableIndex() const { return FTable; }
    int ColumnIndex() const { return FColumn; }
    const TRecordTable &Table() const;
    const TRecordColumn &ValueColumn() const;

    // The column of the table an x quantity is drawn against, -1 for none.
    int XColumn(const std::string &XType) const;
    // The x column the user chose (-1: the record's own choice, as above). Throws EqxError
    // naming the file for a column that is not a numeric column of the table.
    void SetXChoice(int Column);
    int XChoice() const { return FXChoice; }
    // The column of the table named Name (without regard to case) that may serve as x, -1 for
    // none.
    int NumericColumnNamed(const std::string &Name) const;
    // The unit of the x values where the file's cannot be read ("yr BP", "ka", "years CE",
    // "cm"), read as the file's units are; empty: none given. Throws EqxError naming the file
    // for a unit that cannot be read either.
    void SetXUnit(const std::string &Unit);
    const std::string &XUnit() const { return FXUnit; }
    // How the x column's values become the chart's x: the file's unit, else the unit given.
    TUnitConversion XConversion(int Column) const;
    // Empty while the x of XType is in a unit read (the file's or the one given); else what
    // is wrong ("x unit not read: age unit "foo" is not one known here; ...").
    std::string XUnitProblem(const std::string &XType) const;
    // The kind of x the series is drawn on against XType where it is not what XType names
    // ("gas age" for a gas-age column against the age of ice), else empty.
    std::string OtherXKind(const std::string &XType) const;
    // What the legend says about the x of a fill beside the caption: which age column is
    // used when one serves both ages, a unit that could not be read. Empty for nothing.
    std::string FillNote(const std::string &XType) const override;
    // The caption a new legend entry gets: the column's name with its unit, and the record
    // ("d18O (permil) - Law Dome").
    std::string DefaultCaption() const;

    // Fills Series with the value column against XType; YType is not used (the column is
    // fixed). Tells the series its transform (the dialog's scaling) and, when it gets no
    // points, why.
    void FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType) override;

private:
    std::shared_ptr<const TRecord> FRecord;
    int FTable;
    int FColumn;
    int FDepth = -1;
    int FIceAge = -1;
    int FGasAge = -1;
    int FAnyAge = -1; // an age column that does not say which age it is
    int FXChoice = -1;
    std::string FXUnit;
    // The last fill: the series, what it was filled with, and the series' data revision after
    // it. A fill that would give the same series the same points again (the axis choice
    // refills every series after the load has filled them) leaves it as it is.
    struct TLastFill {
        const TLineSeries *Series = nullptr;
        std::uint64_t Revision = 0;
        int X = -1;
        double XScale = 0.0, XShift = 0.0, XOffset = 0.0, YScale = 0.0, YOffset = 0.0;
        std::size_t Rows = 0;
        bool operator==(const TLastFill &) const = default;
    };
    TLastFill FLastFill;
    // The fill itself: the series cleared, then filled as Fill says.
    void FillPoints(TLineSeries *Series, const std::string &XType, const TLastFill &Fill);
};
