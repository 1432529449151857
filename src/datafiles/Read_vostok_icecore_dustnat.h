// Reader of the Vostok dust record: age of the ice and dust concentration. The file has no
// depth, so a fill against depth leaves the series empty.
//
// Layout: free text, the column title line "Ice age (GT4)\tDust Conc (ppm)", then rows of
// two numbers.
#pragma once

#include "qxDatafile.h"

struct TDustRecord {
    double IceAge; // yr BP
    double Dust;   // ppm
};

class TqxVostok_icecore_dustnat_file : public TqxDatafile {
public:
    TqxVostok_icecore_dustnat_file();
    ~TqxVostok_icecore_dustnat_file() override;

    // y: "Age_of_Ice", "dust", "scaled_dust" (dust * 100 + 200), and the rate "DeltaDust"
    // (factor 10); x: "Age_of_Ice", "Age_of_Air" (both the age of the ice), "Depth" (none).
    void FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType) override;
    // The file has no age of the air: against it the series is drawn on the age of the ice,
    // and the legend says so.
    std::string FillNote(const std::string &XType) const override;

    TDustRecord Record(int Index) const;

    static const char *const TitleLine;

protected:
    std::string ReadHeader() override;
    void ReadRow(const std::string &Text) override;
};
