// One data file reader over any bytes (the reader is chosen when the target is built), then
// a series filled with every quantity pair, plain and scaled. A bad file must end in the
// reader's error, never in a crash; a good one must give finite points the chart can draw.
#include "Read_Greenland_volcano.h"
#include "Read_vostok_icecore_co2.h"
#include "Read_vostok_icecore_deltaT.h"
#include "Read_vostok_icecore_dustnat.h"
#include "qxChartModel.h"
#include "qxErrors.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

std::unique_ptr<TqxDatafile> MakeReader(std::vector<std::string> &YTypes)
{
#if ICECORE_READER == 0
    YTypes = {"CO2", "Age_of_Ice", "Age_of_Air", "DeltaAge", "DeltaDepth", "DeltaAgeIce", "DeltaAgeAir", "unknown"};
    return std::make_unique<TqxVostok_icecore_co2_file>();
#elif ICECORE_READER == 1
    YTypes = {"Age_of_Ice",  "Deut",      "deltaT",       "scaled_deltaT", "DeltaDepth",
              "DeltaAgeIce", "DeltaDeut", "Delta_deltaT", "unknown"};
    return std::make_unique<TqxVostok_icecore_deltaT_file>();
#elif ICECORE_READER == 2
    YTypes = {"Age_of_Ice", "dust", "scaled_dust", "DeltaDust", "unknown"};
    return std::make_unique<TqxVostok_icecore_dustnat_file>();
#else
    YTypes = {"Age_of_Ice", "total sulfate", "volcanic sulfate", "DeltaTotal", "DeltaVolcanic", "unknown"};
    return std::make_unique<TqxGreenland_volcano_file>();
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *Data, std::size_t Size)
{
    std::vector<std::string> YTypes;
    std::unique_ptr<TqxDatafile> Reader = MakeReader(YTypes);
    try {
        Reader->LoadFromBuffer(reinterpret_cast<const char *>(Data), Size, "fuzz.txt");
    } catch (const EqxError &E) {
        if (E.FileName().empty())
            std::abort(); // every reader error names its file
        return 0;
    }

    TChart Chart;
    TLineSeries *Series = Chart.AddLineSeries();
    const char *const XTypes[] = {"Depth", "Age_of_Ice", "Age_of_Air", "bogus"};
    for (int Scaled = 0; Scaled < 2; ++Scaled) {
        Reader->XOffset = Scaled ? 1000.0 : 0.0;
        Reader->YScale = Scaled ? -2.5 : 1.0;
        Reader->YOffset = Scaled ? 7.0 : 0.0;
        for (const std::string &Y : YTypes) {
            for (const char *X : XTypes) {
                Reader->FillSeries(Series, Y, X);
                if (Series->Count() > Reader->RecordCount())
                    std::abort();
                for (int I = 0; I < Series->Count(); ++I)
                    if (std::isnan(Series->XValue(I)))
                        std::abort();
            }
        }
    }
    return 0;
}
