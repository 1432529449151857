/*
 * Reads rows that follow an exact title line and plots their columns, a stretched temperature or
 * rates between records. Without that title the header search runs to the end of the text, no
 * record is stored, and the next fill gives the missing title as its reason. The column positions
 * tie the steps together: rows are stored in that order, and both Record and the fill tables index
 * by it.
 */
#include "Read_vostok_icecore_deltaT.h"

#include "qxCommon.h"

namespace {
enum { cDepth, cIceAge, cDeut, cDeltaTS, cColumns };
}

const char *const TqxVostok_icecore_deltaT_file::TitleLine = "Depth corrected\tIce age (GT4)\tdeut\tdeltaTS";

TqxVostok_icecore_deltaT_file::TqxVostok_icecore_deltaT_file()
{
    SetColumnCount(cColumns);
}

TqxVostok_icecore_deltaT_file::~TqxVostok_icecore_deltaT_file() = default;

TDeltaTRecord TqxVostok_icecore_deltaT_file::Record(int Index) const
{
    return {Value(Index, cDepth), Value(Index, cIceAge), Value(Index, cDeut), Value(Index, cDeltaTS)};
}

std::string TqxVostok_icecore_deltaT_file::ReadHeader()
{
    return ReadHeaderUntilTitle(TitleLine);
}

void TqxVostok_icecore_deltaT_file::ReadRow(const std::string &Text)
{
    ReadRowColumns(Text);
}

void TqxVostok_icecore_deltaT_file::FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType)
{
    TqxDatafile::FillSeries(Series, YType, XType);
    // The 10.0 and 250.0 after "deltaT" must agree with the lambda, because the base class passes
    // them to the series as its transform. A deltaT of -2 is drawn as -2 * 10 + 250 = 230, or from
    // the "deltaT" entry as -2 when DrawUnstretched is set.
    static const std::vector<TYQuantity> YTable = {
        {"Age_of_Ice", nullptr, cIceAge, 0, false, false},
        {"Deut", nullptr, cDeut, 0, false, false},
        {"deltaT", nullptr, cDeltaTS, 0, false, false},
        {"scaled_deltaT", [](const double *R) { return R[cDeltaTS] * 10.0 + 250.0; }, 0, 0, false, false, "deltaT",
         10.0, 250.0},
        {"DeltaDepth", nullptr, cDepth, 10.0, true, false},
        {"DeltaAgeIce", nullptr, cIceAge, 1.0, true, false},
        {"DeltaDeut", nullptr, cDeut, 1.0, true, false},
        {"Delta_deltaT", nullptr, cDeltaTS, 1.0, true, false},
    };
    static const std::vector<TXQuantity> XTable = {{"Depth", cDepth}, {"Age_of_Ice", cIceAge}, {"Age_of_Air", cIceAge}};
    FillFromTables(Series, YType, XType, YTable, XTable, cIceAge);
}

std::string TqxVostok_icecore_deltaT_file::FillNote(const std::string &XType) const
{
    return SameTextAscii(XType, "Age_of_Air") ? std::string("on ice age: no air age in its file") : std::string();
}
