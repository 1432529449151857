/*
 * Stores age and dust pairs found below a title line and turns them into series through the base
 * class. ReadRow sees just the first line after the title; the base reads the rest directly, so a
 * change to row handling made in ReadRow alone would miss them.
 */
#include "Read_vostok_icecore_dustnat.h"

#include "qxCommon.h"

namespace {
enum { cIceAge, cDust, cColumns };
}

const char *const TqxVostok_icecore_dustnat_file::TitleLine = "Ice age (GT4)\tDust Conc (ppm)";

TqxVostok_icecore_dustnat_file::TqxVostok_icecore_dustnat_file()
{
    SetColumnCount(cColumns);
}

TqxVostok_icecore_dustnat_file::~TqxVostok_icecore_dustnat_file() = default;

TDustRecord TqxVostok_icecore_dustnat_file::Record(int Index) const
{
    return {Value(Index, cIceAge), Value(Index, cDust)};
}

std::string TqxVostok_icecore_dustnat_file::ReadHeader()
{
    return ReadHeaderUntilTitle(TitleLine);
}

void TqxVostok_icecore_dustnat_file::ReadRow(const std::string &Text)
{
    ReadRowColumns(Text);
}

void TqxVostok_icecore_dustnat_file::FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType)
{
    TqxDatafile::FillSeries(Series, YType, XType);
    // A dust value of 0.5 gives a scaled_dust of 0.5 * 100 + 200 = 250. A rise from 0.3 to 0.5
    // over 100 years gives a DeltaDust of 0.2 * 10 / 100 = 0.02.
    static const std::vector<TYQuantity> YTable = {
        {"Age_of_Ice", nullptr, cIceAge, 0, false, false},
        {"dust", nullptr, cDust, 0, false, false},
        {"scaled_dust", [](const double *R) { return R[cDust] * 100.0 + 200.0; }, 0, 0, false, false, "dust", 100.0,
         200.0},
        {"DeltaDust", nullptr, cDust, 10.0, true, false},
    };
    // The -1 must stay below zero: FillFromTables tests for that before it uses the column as an
    // index into a record.
    static const std::vector<TXQuantity> XTable = {{"Depth", -1}, {"Age_of_Ice", cIceAge}, {"Age_of_Air", cIceAge}};
    FillFromTables(Series, YType, XType, YTable, XTable, cIceAge);
}

std::string TqxVostok_icecore_dustnat_file::FillNote(const std::string &XType) const
{
    return SameTextAscii(XType, "Age_of_Air") ? std::string("on ice age: no air age in its file") : std::string();
}
