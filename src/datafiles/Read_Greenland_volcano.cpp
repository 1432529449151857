/*
 * Turns a text table of sulfate against age into chart series. The base class drives the load: it
 * calls ReadHeader, hands the returned line to ReadRow and reads the later rows itself by the
 * column count. FillSeries only describes the quantities in tables, from which the base computes
 * the points.
 */
#include "Read_Greenland_volcano.h"

namespace {
enum { cAge, cTotal, cVolcanic, cColumns };
}

const char *const TqxGreenland_volcano_file::TitleLine = "age (yr)\ttotal sulfate (ppb)\tvolcanic sulfate";

TqxGreenland_volcano_file::TqxGreenland_volcano_file()
{
    SetColumnCount(cColumns);
}

TqxGreenland_volcano_file::~TqxGreenland_volcano_file() = default;

TVolcanoRecord TqxGreenland_volcano_file::Record(int Index) const
{
    return {Value(Index, cAge), Value(Index, cTotal), Value(Index, cVolcanic)};
}

std::string TqxGreenland_volcano_file::ReadHeader()
{
    return ReadHeaderUntilTitle(TitleLine);
}

void TqxGreenland_volcano_file::ReadRow(const std::string &Text)
{
    ReadRowColumns(Text);
}

void TqxGreenland_volcano_file::FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType)
{
    TqxDatafile::FillSeries(Series, YType, XType);
    // For the two rates the last flag selects previous minus current, a branch that does not use
    // the 1.0: totals of 50 at age 10 and 80 at age 20 give (50 - 80) / (20 - 10) = -3.
    static const std::vector<TYQuantity> YTable = {
        {"Age_of_Ice", nullptr, cAge, 0, false, false},
        {"total sulfate", nullptr, cTotal, 0, false, false},
        {"volcanic sulfate", nullptr, cVolcanic, 0, false, false},
        {"DeltaTotal", nullptr, cTotal, 1.0, true, true},
        {"DeltaVolcanic", nullptr, cVolcanic, 1.0, true, true},
    };
    static const std::vector<TXQuantity> XTable = {{"Depth", -1}, {"Age_of_Ice", cAge}, {"Age_of_Air", cAge}};
    FillFromTables(Series, YType, XType, YTable, XTable, cAge);
}
