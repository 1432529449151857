/*
 * Loads four-column ice core rows and offers them as columns, an age difference or rates. The
 * header ends at a blank line rather than a known title, so the next line goes to ReadRow whatever
 * it holds. FillSeries needs a finished load, since the base class evaluates its tables over the
 * stored records.
 */
#include "Read_vostok_icecore_co2.h"

#include "qxCommon.h"

namespace {
enum { cDepth, cIceAge, cAirAge, cCO2, cColumns };
}

TqxVostok_icecore_co2_file::TqxVostok_icecore_co2_file()
{
    SetColumnCount(cColumns);
}

TqxVostok_icecore_co2_file::~TqxVostok_icecore_co2_file() = default;

TCO2Record TqxVostok_icecore_co2_file::Record(int Index) const
{
    return {Value(Index, cDepth), Value(Index, cIceAge), Value(Index, cAirAge), Value(Index, cCO2)};
}

std::string TqxVostok_icecore_co2_file::ReadHeader()
{
    // The free text ends at the first line that is blank after trimming.
    while (!DataText.Eof()) {
        if (Trim(DataText.ReadLine()).empty()) {
            // A problem kept from an earlier load would otherwise be added to the reason of a
            // later fill that finds no records.
            FHeaderProblem.clear();
            return DataText.Eof() ? std::string() : DataText.ReadLine();
        }
    }
    FHeaderProblem = "it has no blank line after its description";
    return {};
}

void TqxVostok_icecore_co2_file::ReadRow(const std::string &Text)
{
    ReadRowColumns(Text);
}

void TqxVostok_icecore_co2_file::FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType)
{
    TqxDatafile::FillSeries(Series, YType, XType);
    // With depth going from 10 to 10.5 m while x goes from 1000 to 1020, DeltaDepth is 0.5 * 100 /
    // 20 = 2.5. The first record only supplies the starting values, and a record whose x equals
    // the previous one is skipped, which avoids a division by zero.
    static const std::vector<TYQuantity> YTable = {
        {"CO2", nullptr, cCO2, 0, false, false},
        {"Age_of_Ice", nullptr, cIceAge, 0, false, false},
        {"Age_of_Air", nullptr, cAirAge, 0, false, false},
        {"DeltaAge", [](const double *R) { return R[cIceAge] - R[cAirAge]; }, 0, 0, false, false},
        {"DeltaDepth", nullptr, cDepth, 100.0, true, false},
        {"DeltaAgeIce", nullptr, cIceAge, 1.0, true, false},
        {"DeltaAgeAir", nullptr, cAirAge, 1.0, true, false},
    };
    static const std::vector<TXQuantity> XTable = {{"Depth", cDepth}, {"Age_of_Ice", cIceAge}, {"Age_of_Air", cAirAge}};
    FillFromTables(Series, YType, XType, YTable, XTable, cIceAge);
}
