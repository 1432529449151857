// Start-up work without windows: loading the four sample data files and filling the seven
// series the program shows.
#include "Read_Greenland_volcano.h"
#include "Read_vostok_icecore_co2.h"
#include "Read_vostok_icecore_deltaT.h"
#include "Read_vostok_icecore_dustnat.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Times two steps of start-up with Google Benchmark: loading the sample files from the source
// tree, and filling chart series from files already in memory. Both benchmarks get their data by
// constructing a TSampleFiles, the first inside its timed loop, the second ahead of it.
const std::string Data = ICECORE_SOURCE_DIR "/data/";

// The four sample files, loaded.
struct TSampleFiles {
    TqxVostok_icecore_co2_file Co2;
    TqxVostok_icecore_deltaT_file DeltaT;
    TqxVostok_icecore_dustnat_file Dust;
    TqxGreenland_volcano_file Volcano;
    TSampleFiles()
    {
        Co2.LoadFromFile(Data + "vostok_icecore_co2.txt");
        DeltaT.LoadFromFile(Data + "vostok_icecore_deutnat.txt");
        Dust.LoadFromFile(Data + "vostok_icecore_dustnat.txt");
        Volcano.LoadFromFile(Data + "Greenland_volcano.txt");
    }
};

void BM_LoadAllFiles(benchmark::State &State)
{
    for (auto _ : State) {
        // Built and destroyed in each pass, so the time includes freeing the records as well as
        // loading them.
        TSampleFiles Files;
        benchmark::DoNotOptimize(Files.Co2.RecordCount() + Files.DeltaT.RecordCount() + Files.Dust.RecordCount() +
                                 Files.Volcano.RecordCount());
    }
}
BENCHMARK(BM_LoadAllFiles)->Unit(benchmark::kMillisecond);

void BM_FillSevenSeries(benchmark::State &State)
{
    TSampleFiles Files;
    // Binds by position, so these names must keep the order in which TSampleFiles declares its
    // members.
    auto &[Co2, DeltaT, Dust, Volcano] = Files;
    TChart Chart;
    TLineSeries *S[7];
    // The series are created once, outside the timed loop; each pass fills the same seven again.
    for (auto &Series : S)
        Series = Chart.AddLineSeries();
    for (auto _ : State) {
        Co2.FillSeries(S[0], "CO2", "Age_of_Ice");
        Co2.FillSeries(S[1], "DeltaDepth", "Age_of_Ice");
        Co2.FillSeries(S[2], "DeltaAgeIce", "Age_of_Ice");
        Co2.FillSeries(S[3], "DeltaAgeAir", "Age_of_Ice");
        Co2.FillSeries(S[4], "DeltaAge", "Age_of_Ice");
        DeltaT.FillSeries(S[5], "scaled_deltaT", "Age_of_Ice");
        Dust.FillSeries(S[6], "scaled_dust", "Age_of_Ice");
        benchmark::DoNotOptimize(S[5]->Count());
    }
}
BENCHMARK(BM_FillSevenSeries)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
