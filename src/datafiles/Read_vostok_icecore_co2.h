// Reader of the Vostok CO2 record: depth, age of the ice, age of the enclosed air and CO2.
//
// Layout: free text, the first blank line, then rows of four numbers (a column title line
// right after the blank line is ignored because it does not split into four fields).
#pragma once

#include "qxDatafile.h"

struct TCO2Record {
    double Depth;  // m
    double IceAge; // yr BP
    double AirAge; // yr BP
    double CO2;    // ppmv
};

class TqxVostok_icecore_co2_file : public TqxDatafile {
public:
    TqxVostok_icecore_co2_file();
    ~TqxVostok_icecore_co2_file() override;

    // y: "CO2", "Age_of_Ice", "Age_of_Air", "DeltaAge", and the rates "DeltaDepth" (cm per
    // x unit), "DeltaAgeIce", "DeltaAgeAir"; x: "Depth", "Age_of_Ice", "Age_of_Air".
    void FillSeries(TLineSeries *Series, const std::string &YType, const std::string &XType) override;

    TCO2Record Record(int Index) const;

protected:
    std::string ReadHeader() override;
    void ReadRow(const std::string &Text) override;
};
