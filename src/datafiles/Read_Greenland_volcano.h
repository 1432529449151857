// Reader of a Greenland sulfate record: age, total sulfate and volcanic sulfate. The file
// has no depth, so a fill against depth leaves the series empty.
//
// Layout: free text, the column title line "age (yr)\ttotal sulfate (ppb)\tvolcanic sulfate",
// then rows of three numbers.
#pragma once

#include "qxDatafile.h"

struct TVolcanoRecord {
    double Age;             // years
    double TotalSulfate;    // ppb
    double VolcanicSulfate; // ppb
};

class TqxGreenland_volcano_file : public TqxDatafile {
public:
    TqxGreenland_volcano_file();
    ~TqxGreenland_volcano_file() override;

    // y: "Age_of_Ice" (the age), "total sulfate", "volcanic sulfate", and the rates
    // "DeltaTotal", "DeltaVolcanic" (previous minus current, no factor); x: "Age_of_Ice",
    // "Age_of_Air" (both the age), "Depth" (none).
    void FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType) override;

    TVolcanoRecord Record(int Index) const;

    static const char *const TitleLine;

protected:
    std::string ReadHeader() override;
    void ReadRow(const std::string &Text) override;
};
