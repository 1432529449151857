// Reading archive files with ReadRecordFile, side by side with pandas.read_csv over the same
// files, measured in one run:
//
//   the published 20,545-row PANGAEA aerosol export (when the archive folder is on this
//   machine), against pandas.read_csv with the header row after the "*/" line;
//   a generated 10,000,000-row NOAA template file in the layout of the Antarctic CO2
//   composite (gas age, CO2 and its 1-sigma, two decimals each), against
//   pandas.read_csv(sep='\t', comment='#');
//   the peak memory of a read, per numeric cell, from fresh child runs of this program.
//
// Each side is timed two ways: the median of repeated reads in one process (after a first
// read that is not counted), and the median of first reads, each in a fresh process (the
// read a user's opening of a file makes: every buffer is new memory, so page faults are
// part of it; repeated reads in one process reuse memory the allocator kept).
//
// Each case also checks that both sides read the same rows, numeric cells and numbers (the
// sum of the values that are not missing); a difference is printed as a failure and the
// program exits with status 1.
#include "BenchNoaa.h"
#include "BenchUtil.h"
#include "qxRecordReader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace BenchUtil;

constexpr long NoaaRows = 10000000;
constexpr double MaxBytesPerCell = 24.0;
constexpr double MinRatio = 5.0;

// ------------------------------------------------------------------ what a read gives

struct TReadCounts {
    std::size_t Rows = 0;         // rows of the tables with a numeric column
    std::size_t NumericCells = 0; // rows times numeric columns
    double Sum = 0.0;             // of the numeric values that are not missing
    std::size_t Tables = 0;
};

TReadCounts CountsOf(const TRecord &Record)
{
    TReadCounts C;
    for (const TRecordTable &T : Record.Tables) {
        if (!T.Loaded || !T.HasNumericColumn())
            continue;
        ++C.Tables;
        C.Rows += T.Rows;
        for (const TRecordColumn &Col : T.Columns) {
            if (!Col.Numeric())
                continue;
            C.NumericCells += Col.Values.size();
            for (const double V : Col.Values)
                if (!std::isnan(V))
                    C.Sum += V;
        }
    }
    return C;
}

// ------------------------------------------------------------------ the generated file

// The header of a NOAA WDS-Paleo template file for a gas-age CO2 composite.
BenchNoaa::THeader Co2CompositeHeader()
{
    BenchNoaa::THeader H;
    H.Title = "Generated Antarctic composite CO2 record (benchmark data, not measurements)";
    H.Note = {"This file was written by bench_records to measure reading speed; its values follow",
              "the layout of a published composite but are made up."};
    H.StudyName = "Generated Antarctic Composite CO2, 0-805 kyr";
    H.Description = {"Atmospheric CO2 on a gas-age scale, years before 1950, with one standard",
                     "deviation of each value. Ten million rows, far denser than any published record."};
    H.PublishedTitle = "A generated record for measuring file reading";
    H.CollectionName = "GeneratedCO2composite";
    H.EarliestYear = "805700";
    H.MostRecentYear = "-51";
    H.Variables = {
        {"age_gas_calBP", "age, gas, , calendar years before present, , ice core, , AICC2012, N"},
        {"co2_ppm", "carbon dioxide, air, , parts per million, , ice core, , , N"},
        {"co2_1s_ppm", "carbon dioxide, air, 1 sigma, parts per million, , ice core, , , N"},
    };
    return H;
}

// Rows ascending in gas age from -51.03 yr BP by 0.01 to 0.16 a row (to about 805,600 at
// ten million rows, as the published composite ends), CO2 following glacial cycles between about 175 and 300 ppm, and
// its 1-sigma from 0.01 to 2.50, all with two decimals.
void GenerateNoaaFile(const fs::path &Path, long Rows)
{
    using BenchNoaa::PutHundredths;
    BenchNoaa::TWriter Out(Path, Co2CompositeHeader());
    BenchNoaa::TRandom R;
    long Age = -5103;
    for (long I = 0; I < Rows; ++I) {
        if (I > 0)
            Age += 1 + R.Below(15) + (R.Below(1000) < 57);
        const double Years = Age / 100.0;
        const double Cycle = 0.6 * std::sin(Years * 2.0 * M_PI / 100000.0) +
                             0.3 * std::sin(Years * 2.0 * M_PI / 41000.0) +
                             0.1 * std::sin(Years * 2.0 * M_PI / 23000.0);
        const long Co2 = 23500 + std::lround(5500.0 * Cycle) + R.Below(800);
        const long Sigma = 1 + R.Below(250);
        char *P = PutHundredths(Out.Line(), Age);
        *P++ = '\t';
        P = PutHundredths(P, Co2);
        *P++ = '\t';
        P = PutHundredths(P, Sigma);
        *P++ = '\n';
        Out.End(P);
    }
}

// ------------------------------------------------------------------ the archive folder

fs::path ArchiveDir()
{
    std::vector<fs::path> Candidates;
    if (const char *Env = std::getenv("ICECORE_ARCHIVE_DATA"); Env && *Env)
        Candidates.emplace_back(Env);
    Candidates.emplace_back(ICECORE_SOURCE_DIR "/../shared/data/archive");
    for (const fs::path &C : Candidates)
        if (fs::is_directory(C))
            return C;
    return {};
}

// The lines of a PANGAEA export up to and including its "*/" line: the rows pandas skips to
// reach the header. -1 when there is no such line.
long PangaeaHeaderRow(const fs::path &Path)
{
    std::ifstream In(Path, std::ios::binary);
    std::string Line;
    long N = 0;
    while (std::getline(In, Line)) {
        ++N;
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        if (Line == "*/")
            return N;
    }
    return -1;
}

// ------------------------------------------------------------------ the measurements

struct TCase {
    std::string Name;
    double Ours = 0.0;        // median seconds of repeated reads in one process
    double Pandas = 0.0;      // the same for pandas, 0 when the reference failed
    double OursFirst = 0.0;   // median seconds of first reads in fresh processes
    double PandasFirst = 0.0; // the same for pandas
    int OurRepeats = 0;
    int PandasRepeats = 0;
    int OurFirsts = 0;
    int PandasFirsts = 0;
    TReadCounts OurCounts;
    TReadCounts PandasCounts;
    double BytesPerCell = -1.0;
    long PeakGrowthKb = 0;
    long RetainedKb = 0;
    bool Failed = false;
    std::string Notes;
};

// Reads Path Repeats times after one read that is not counted (the file is then in the
// page cache for both sides); the record is dropped outside the timing.
void MeasureOurs(TCase &C, const fs::path &Path, int Repeats)
{
    std::vector<double> Times;
    {
        const TRecord Warm = ReadRecordFile(Path.string());
        C.OurCounts = CountsOf(Warm);
    }
    for (int K = 0; K < Repeats; ++K) {
        const double T0 = NowSeconds();
        TRecord Record = ReadRecordFile(Path.string());
        Times.push_back(NowSeconds() - T0);
        if (Record.Tables.empty())
            std::printf("  (no table read)\n");
    }
    C.Ours = Median(Times);
    C.OurRepeats = Repeats;
}

struct TPandasRun {
    double Median = 0.0;
    double First = 0.0;
    TReadCounts Counts;
    std::string Error;
};

TPandasRun RunPandas(const fs::path &Path, int Repeats, const std::string &Arguments)
{
    const std::string Command = "/usr/bin/python3 " ICECORE_SOURCE_DIR "/bench/read_csv_reference.py '" +
                                Path.string() + "' " + std::to_string(Repeats) + " " + Arguments + " 2>&1";
    const std::string Out = RunCommand(Command);
    TPandasRun R;
    unsigned long long Rows = 0, Cells = 0;
    if (std::sscanf(Out.c_str(), "%lf %llu %llu %lf %lf", &R.Median, &Rows, &Cells, &R.Counts.Sum, &R.First) == 5 &&
        R.Median > 0.0) {
        R.Counts.Rows = Rows;
        R.Counts.NumericCells = Cells;
    } else {
        R.Median = 0.0;
        R.Error = Trimmed(Out);
    }
    return R;
}

// Repeats reads in one python process, then Firsts python processes that each read once.
void MeasurePandas(TCase &C, const fs::path &Path, int Repeats, int Firsts, const std::string &Arguments)
{
    const TPandasRun R = RunPandas(Path, Repeats, Arguments);
    if (R.Median == 0.0) {
        C.Failed = true;
        C.Notes += "  *** the pandas reference failed: " + R.Error + "\n";
        return;
    }
    C.Pandas = R.Median;
    C.PandasCounts = R.Counts;
    C.PandasRepeats = Repeats;
    std::vector<double> Times{R.First};
    for (int K = 1; K < Firsts; ++K) {
        const TPandasRun F = RunPandas(Path, 1, Arguments);
        if (F.Median > 0.0)
            Times.push_back(F.First);
    }
    C.PandasFirst = Median(Times);
    C.PandasFirsts = static_cast<int>(Times.size());
}

// Runs fresh child processes of this program, each reading Path once: the median time of
// that first read, and the peak memory it takes (the largest of the runs).
void MeasureFresh(TCase &C, const fs::path &Path, int Runs)
{
    std::vector<double> Times;
    for (int K = 0; K < Runs; ++K) {
        const std::string Out =
            RunCommand("/proc/" + std::to_string(::getpid()) + "/exe --first-read '" + Path.string() + "' 2>&1");
        long Before = 0, After = 0, Retained = 0;
        unsigned long long Cells = 0;
        double Seconds = 0.0;
        if (std::sscanf(Out.c_str(), "%ld %ld %ld %llu %lf", &Before, &After, &Retained, &Cells, &Seconds) != 5 ||
            Cells == 0) {
            C.Failed = true;
            C.Notes += "  *** the fresh-process read failed: " + Trimmed(Out) + "\n";
            return;
        }
        Times.push_back(Seconds);
        const double PerCell = static_cast<double>(After - Before) * 1024.0 / static_cast<double>(Cells);
        if (PerCell > C.BytesPerCell) {
            C.BytesPerCell = PerCell;
            C.PeakGrowthKb = After - Before;
            C.RetainedKb = Retained - Before;
        }
    }
    C.OursFirst = Median(Times);
    C.OurFirsts = Runs;
}

// Rows, numeric cells and the sum of the numbers, ours against pandas'.
void Compare(TCase &C)
{
    if (C.Pandas == 0.0)
        return;
    const TReadCounts &O = C.OurCounts;
    const TReadCounts &P = C.PandasCounts;
    char Line[256];
    if (O.Rows != P.Rows) {
        C.Failed = true;
        std::snprintf(Line, sizeof Line, "  *** ROW COUNT MISMATCH: ours %zu, pandas %zu\n", O.Rows, P.Rows);
        C.Notes += Line;
    }
    if (O.NumericCells != P.NumericCells) {
        C.Failed = true;
        std::snprintf(Line, sizeof Line, "  *** NUMERIC CELL COUNT MISMATCH: ours %zu, pandas %zu\n", O.NumericCells,
                      P.NumericCells);
        C.Notes += Line;
    }
    const double Scale = std::max({1.0, std::fabs(O.Sum), std::fabs(P.Sum)});
    if (!(std::fabs(O.Sum - P.Sum) <= 1e-9 * Scale)) {
        C.Failed = true;
        std::snprintf(Line, sizeof Line, "  *** SUM OF VALUES MISMATCH: ours %.10g, pandas %.10g\n", O.Sum, P.Sum);
        C.Notes += Line;
    }
    if (!C.Failed) {
        std::snprintf(Line, sizeof Line, "  same as pandas: %zu rows, %zu numeric cells, sum of values %.10g\n", O.Rows,
                      O.NumericCells, O.Sum);
        C.Notes += Line;
    }
}

std::string Seconds(double S, int N)
{
    char Buffer[48];
    if (S > 0.0)
        std::snprintf(Buffer, sizeof Buffer, "%.4f s (%d)", S, N);
    else
        std::snprintf(Buffer, sizeof Buffer, "-");
    return Buffer;
}

std::string Ratio(double Pandas, double Ours)
{
    char Buffer[48];
    if (Pandas > 0.0 && Ours > 0.0)
        std::snprintf(Buffer, sizeof Buffer, "%.2f %s", Pandas / Ours, Pandas / Ours >= MinRatio ? "ok" : "LOW");
    else
        std::snprintf(Buffer, sizeof Buffer, "-");
    return Buffer;
}

void PrintTable(const std::vector<TCase> &Cases)
{
    std::printf("\n%-40s | %-46s | %-46s | %s\n", "", "repeated reads in one process, median",
                "first read in a fresh process, median", "peak memory");
    std::printf("%-40s | %15s %15s %14s | %15s %15s %14s | %14s\n", "case", "ours", "pandas", "pandas/ours", "ours",
                "pandas", "pandas/ours", "bytes per cell");
    std::printf("%-40s | %15s %15s %14s | %15s %15s %14s | %14s\n", "", "", "", "(goal >= 5)", "", "", "(goal >= 5)",
                "(goal <= 24)");
    for (const TCase &C : Cases) {
        char Bytes[32];
        if (C.BytesPerCell >= 0.0)
            std::snprintf(Bytes, sizeof Bytes, "%.1f %s", C.BytesPerCell,
                          C.BytesPerCell <= MaxBytesPerCell ? "ok" : "HIGH");
        else
            std::snprintf(Bytes, sizeof Bytes, "-");
        std::printf("%-40s | %15s %15s %14s | %15s %15s %14s | %14s\n", C.Name.c_str(),
                    Seconds(C.Ours, C.OurRepeats).c_str(), Seconds(C.Pandas, C.PandasRepeats).c_str(),
                    Ratio(C.Pandas, C.Ours).c_str(), Seconds(C.OursFirst, C.OurFirsts).c_str(),
                    Seconds(C.PandasFirst, C.PandasFirsts).c_str(), Ratio(C.PandasFirst, C.OursFirst).c_str(), Bytes);
    }
    std::printf("(in brackets: reads timed; bytes per cell: peak RSS growth (VmHWM) of a fresh process reading\n"
                " the file, over rows x numeric columns, the largest of the fresh runs)\n");
}

int Main()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    std::printf("load before: %s\n", Uptime().c_str());
    std::vector<TCase> Cases;

    const fs::path Archive = ArchiveDir();
    const fs::path Pangaea = Archive.empty() ? fs::path() : Archive / "pangaea/neem2011s1_aerosol_sigl2022.tab";
    if (Pangaea.empty() || !fs::exists(Pangaea)) {
        std::printf("PANGAEA case skipped: neem2011s1_aerosol_sigl2022.tab not found (set ICECORE_ARCHIVE_DATA to "
                    "the archive folder, or put it at <source dir>/../shared/data/archive)\n");
    } else {
        const long Skip = PangaeaHeaderRow(Pangaea);
        TCase C;
        C.Name = "PANGAEA NEEM-2011-S1 aerosol (1.8 MB)";
        std::printf("%s: ours ...\n", C.Name.c_str());
        MeasureOurs(C, Pangaea, 41);
        MeasureFresh(C, Pangaea, 11);
        std::printf("%s: pandas.read_csv(sep='\\t', skiprows=%ld) ...\n", C.Name.c_str(), Skip);
        MeasurePandas(C, Pangaea, 21, 11, "--skiprows " + std::to_string(Skip));
        Compare(C);
        Cases.push_back(C);
    }

    const fs::path Work = fs::temp_directory_path() / ("icecore-bench-records-" + std::to_string(::getpid()));
    fs::create_directories(Work);
    // The generated file goes with its folder, also when a read throws.
    struct TRemove {
        fs::path Dir;
        ~TRemove()
        {
            std::error_code Ignored;
            fs::remove_all(Dir, Ignored);
        }
    } RemoveWork{Work};
    const fs::path Noaa = Work / "generated_co2composite_10M.txt";
    std::printf("Generating the %ld-row NOAA template file in %s ...\n", NoaaRows, Work.c_str());
    GenerateNoaaFile(Noaa, NoaaRows);
    {
        TCase C;
        char Name[64];
        std::snprintf(Name, sizeof Name, "NOAA template, 10M rows x 3 (%.0f MB)",
                      static_cast<double>(fs::file_size(Noaa)) / 1e6);
        C.Name = Name;
        std::printf("%s: ours ...\n", C.Name.c_str());
        MeasureFresh(C, Noaa, 7);
        MeasureOurs(C, Noaa, 5);
        std::printf("%s: pandas.read_csv(sep='\\t', comment='#') ...\n", C.Name.c_str());
        MeasurePandas(C, Noaa, 3, 1, "--comment '#'");
        Compare(C);
        Cases.push_back(C);
    }
    fs::remove_all(Work);

    PrintTable(Cases);
    bool Failed = false;
    for (const TCase &C : Cases) {
        std::printf("%s:\n%s", C.Name.c_str(), C.Notes.c_str());
        std::printf("  peak RSS growth %.1f MB, still held after the read %.1f MB\n", C.PeakGrowthKb / 1024.0,
                    C.RetainedKb / 1024.0);
        Failed = Failed || C.Failed;
    }
    std::printf("load after: %s\n", Uptime().c_str());
    if (Failed)
        std::printf("\n*** FAILED: a reference or a check above failed\n");
    return Failed ? 1 : 0;
}

// The child run: "<peak kB before> <peak kB after> <resident kB after> <numeric cells>
// <seconds of the read>".
int ChildFirstRead(const char *Path)
{
    const long Before = StatusKb("VmHWM");
    try {
        const double T0 = NowSeconds();
        const TRecord Record = ReadRecordFile(Path);
        const double Seconds = NowSeconds() - T0;
        const long After = StatusKb("VmHWM");
        const long Resident = StatusKb("VmRSS");
        std::printf("%ld %ld %ld %zu %.6f\n", Before, After, Resident, CountsOf(Record).NumericCells, Seconds);
    } catch (const ERecordError &E) {
        std::printf("%s\n", E.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc >= 3 && std::string(argv[1]) == "--first-read")
        return ChildFirstRead(argv[2]);
    // For a profiler: the generated file alone, and reading a file over and over.
    if (argc >= 3 && std::string(argv[1]) == "--generate") {
        GenerateNoaaFile(argv[2], argc >= 4 ? std::atol(argv[3]) : NoaaRows);
        return 0;
    }
    if (argc >= 3 && std::string(argv[1]) == "--read") {
        const int Repeats = argc >= 4 ? std::atoi(argv[3]) : 5;
        std::vector<double> Times;
        TReadCounts Counts;
        for (int K = 0; K < Repeats; ++K) {
            const double T0 = NowSeconds();
            const TRecord Record = ReadRecordFile(argv[2]);
            Times.push_back(NowSeconds() - T0);
            Counts = CountsOf(Record);
        }
        std::printf("%.4f s median of %d, %zu rows, %zu numeric cells\n", Median(Times), Repeats, Counts.Rows,
                    Counts.NumericCells);
        return 0;
    }
    try {
        return Main();
    } catch (const std::exception &E) {
        std::printf("*** FAILED: %s\n", E.what());
        return 1;
    }
}
