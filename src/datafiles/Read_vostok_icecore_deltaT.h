// Reader of the Vostok deuterium record: corrected depth, age of the ice, deuterium and the
// temperature difference derived from it.
//
// Layout: free text, the column title line "Depth corrected\tIce age (GT4)\tdeut\tdeltaTS",
// then rows of four numbers.
#pragma once

#include "qxDatafile.h"

struct TDeltaTRecord {
    double Depth;   // corrected depth, m
    double IceAge;  // yr BP
    double Deut;    // deuterium
    double DeltaTS; // temperature difference, K
};

class TqxVostok_icecore_deltaT_file : public TqxDatafile {
public:
    TqxVostok_icecore_deltaT_file();
    ~TqxVostok_icecore_deltaT_file() override;

    // y: "Age_of_Ice", "Deut", "deltaT", "scaled_deltaT" (deltaT * 10 + 250), and the rates
    // "DeltaDepth" (factor 10), "DeltaAgeIce", "DeltaDeut", "Delta_deltaT"; x: "Depth",
    // "Age_of_Ice", and "Age_of_Air" (the age of the ice: the file has no age of air).
    void FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType) override;
    // The file has no age of the air: against it the series is drawn on the age of the ice,
    // and the legend says so.
    std::string FillNote(const std::string &XType) const override;

    TDeltaTRecord Record(int Index) const;

    static const char *const TitleLine;

protected:
    std::string ReadHeader() override;
    void ReadRow(const std::string &Text) override;
};
