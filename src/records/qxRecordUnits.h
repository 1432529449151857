// Conversions of an x column's values from the file's unit to the chart's: depths to metres,
// ages to years before 1950 (BP). A conversion is linear, converted = value * Scale + Offset,
// so a caller converts a whole column with one multiply-add per value.
#pragma once

#include <string>
#include <string_view>

struct TUnitConversion {
    bool Known = false; // false: the unit was not recognised and the values are drawn as given
    double Scale = 1.0; // converted = value * Scale + Offset
    double Offset = 0.0;
    std::string Note; // what the user should know (guessed unit, unknown unit, radiocarbon)

    double Apply(double Value) const { return Value * Scale + Offset; }
};

// Depth units: m (meters, metres, mbsf, mcd, "Depth ice/snow [m]"), cm, mm, km, ft. Where the
// unit is empty, a unit at the end of the column's name ("depth_m", "depth_cm") is used.
TUnitConversion DepthToMetres(std::string_view Unit, std::string_view ColumnName = {});

// Age units: years before 1950 (yr BP, cal BP, calBP, a BP, BP, years BP, years before 1950,
// years before present), thousands of years (ka, ka BP, kyr BP, ky BP, kyr), millions (Ma),
// years before 2000 (b2k, yr b2k, ka b2k, years before 2000 AD: 50 years more than BP),
// calendar years (CE, AD, C.E., a AD/CE, BCE/CE, year, yr AD, year CE, year Common Era,
// calendar year AD: BP = 1950 - year) and years BC (BP = 1949 + year). A word naming the
// quantity before the unit ("age (yr BP)") is passed over. Radiocarbon years (yr14C BP, 14C
// ka BP) are taken as years BP with a note saying so. Where the unit is empty or does not say
// from when ("years", "ka"), the column's name decides (age_CE, age_calBP, gas_ageBP,
// age_ADbot), else the file's time unit (FileTimeUnit, "Years CE"), else a name that is only
// "year" (calendar years); failing all, years before 1950.
TUnitConversion AgeToYearsBP(std::string_view Unit, std::string_view ColumnName = {},
                             std::string_view FileTimeUnit = {});
