// The analysis library's figures beside their references, measured in one run:
//
//   the Lomb-Scargle periodogram of 100,000 unevenly spaced points at 10,000 frequencies (up
//   to the average Nyquist frequency): the fast method against scipy.signal.lombscargle on the
//   same points and frequencies (passed through temporary files and timed inside Python), with
//   the ratio (goal >= 20) and the largest difference in normalised power (goal <= 1e-4);
//   the comparison of two 1,000,000-point series (common grid, correlation, and the default
//   lag scan of 101 lags, -5000 to 5000 in steps of 100): its time (goal < 1 s), beside NumPy
//   doing the same grids (np.interp) and correlations (np.corrcoef), with a check that both
//   find the same best lag and r.
//
//   the spectrum of the published Vostok temperature record (3,311 ages, 6,622 frequencies) with
//   1,000 AR(1) surrogates for its 95 % level (goal < 3 s), beside NumPy's 100 surrogates through
//   the direct sums (measured, and scaled to 1,000), with the median ratio of the two levels.
//
// Our side is the median of repeated runs; a failed goal or check is printed and the program
// exits with status 1. Build in Release (-DCMAKE_BUILD_TYPE=Release). An argument
// "periodogram", "comparison" or "surrogates" runs that part alone.
#include "BenchUtil.h"
#include "qxAnalysis.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <string>
#include <time.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace BenchUtil;
using namespace icecore::analysis;

constexpr std::size_t PeriodogramPoints = 100000;
constexpr std::size_t PeriodogramFrequencies = 10000;
constexpr std::size_t ComparisonPoints = 1000000;
// The ratio and the power difference pass when they equal their limits, while a comparison must
// stay below its limit of seconds. The row labels further down spell these sizes and goals out as
// text, so a change here needs the same change there.
constexpr double MinRatio = 20.0;
constexpr double MaxPowerDifference = 1e-4;
constexpr double MaxComparisonSeconds = 1.0;

// A temporary folder, removed with everything in it at the end.
struct TWorkDir {
    fs::path Path;
    // mkdtemp writes the folder's real name over the six X's, so it needs a writable string rather
    // than the path itself. A failure throws, and main turns that into exit status 1.
    TWorkDir()
    {
        std::string Template = (fs::temp_directory_path() / "bench_analysis_XXXXXX").string();
        if (!::mkdtemp(Template.data()))
            throw std::runtime_error("cannot make a temporary folder");
        Path = Template;
    }
    // The error_code overload keeps remove_all from throwing, since an exception leaving a
    // destructor would end the program.
    ~TWorkDir()
    {
        std::error_code Ignored;
        fs::remove_all(Path, Ignored);
    }
    // Stores the bare doubles in the machine's byte order, with no count or header, so the length
    // is known from the file size alone. The stream closes before the function returns, so a
    // command line built from the returned path finds the whole file on disk.
    std::string Write(const char *Name, const std::vector<double> &V) const
    {
        const fs::path P = Path / Name;
        std::ofstream Out(P, std::ios::binary);
        Out.write(reinterpret_cast<const char *>(V.data()), static_cast<std::streamsize>(V.size() * sizeof(double)));
        return P.string();
    }
    // Opening at the end makes tellg give the file size: 80,000 bytes mean 10,000 doubles. The
    // seek back to the start must come before the read.
    std::vector<double> Read(const char *Name) const
    {
        std::ifstream In(Path / Name, std::ios::binary | std::ios::ate);
        std::vector<double> V(static_cast<std::size_t>(In.tellg()) / sizeof(double));
        In.seekg(0);
        In.read(reinterpret_cast<char *>(V.data()), static_cast<std::streamsize>(V.size() * sizeof(double)));
        return V;
    }
};

// The neighbouring literals join at compile time, so ICECORE_SOURCE_DIR has to be defined as a
// string literal. The word each caller appends first (periodogram, compare or surrogates) selects
// the script's task.
const std::string Python = "/usr/bin/python3 " ICECORE_SOURCE_DIR "/bench/lombscargle_reference.py";

// Sample times of mean spacing 1 (exponential gaps).
std::vector<double> UnevenTimes(std::size_t N, std::mt19937_64 &Engine)
{
    std::exponential_distribution<double> Gap(1.0);
    std::vector<double> X(N);
    double T = 0;
    // Each time is stored before its gap is added, so the series starts at exactly 0 and never
    // goes back.
    for (double &V : X) {
        V = T;
        T += Gap(Engine);
    }
    return X;
}

// Times both methods on one synthetic series, two sines in red noise, then compares their powers
// frequency by frequency. Returns false when a goal is missed or the reference gives no usable
// result.
bool Periodogram(const TWorkDir &Work)
{
    // The fixed seed gives the same points on each run with the same standard library, so timings
    // of different runs can be compared.
    std::mt19937_64 Engine(1);
    std::normal_distribution<double> Noise;
    const std::vector<double> X = UnevenTimes(PeriodogramPoints, Engine);
    std::vector<double> Y(X.size());
    double Red = 0;
    for (std::size_t I = 0; I < X.size(); ++I) {
        // Red noise for uneven gaps: the memory A fades with the time since the last point, and
        // the factor sqrt(1 - A * A) holds the variance at 1 whatever the gap. A gap of 2 gives A
        // = 0.368 and a noise factor of 0.930. The first point has no predecessor, so A is 0 and
        // it is a plain draw.
        const double A = I ? std::exp(-(X[I] - X[I - 1]) / 2.0) : 0.0;
        Red = A * Red + std::sqrt(1 - A * A) * Noise(Engine);
        Y[I] = std::sin(2 * std::numbers::pi * X[I] / 41) + 0.5 * std::sin(2 * std::numbers::pi * X[I] / 23) + Red;
    }
    // The average Nyquist frequency is half the mean sampling rate, here about 0.5, so 10,000
    // steps up to it are about 0.00005 each. The grid starts at Df, leaving out frequency zero,
    // and its last entry is the Nyquist frequency itself.
    const double Df = static_cast<double>(X.size()) / (2 * (X.back() - X.front())) / PeriodogramFrequencies;
    std::vector<double> F(PeriodogramFrequencies);
    for (std::size_t K = 0; K < F.size(); ++K)
        F[K] = static_cast<double>(K + 1) * Df;

    std::printf("Periodogram: %zu uneven points, %zu frequencies to the average Nyquist frequency\n", X.size(),
                F.size());
    std::vector<double> Times;
    TPeriodogram Ours;
    for (int K = 0; K < 7; ++K) {
        const double T0 = NowSeconds();
        // The start, step and count must describe the same grid as F, because Power[K] is compared
        // below with SciPy's value at F[K].
        Ours = LombScargleFast(TSeriesView{X, Y}, Df, Df, F.size());
        Times.push_back(NowSeconds() - T0);
    }
    const double OursSeconds = Median(Times);

    std::printf("  scipy.signal.lombscargle ...\n");
    // Without the flush, a buffered stdout could hold the message back until after the long wait
    // for Python.
    std::fflush(stdout);
    // The input files are written while the command string is being built, so they exist before
    // Python starts. Sending stderr into Out lets the failure message below show what Python
    // complained of.
    const std::string Out = RunTimed(Python + " periodogram " + Work.Write("x", X) + " " + Work.Write("y", Y) + " " +
                                     Work.Write("f", F) + " " + (Work.Path / "power").string() + " 2>&1")
                                .Out;
    const double ScipySeconds = std::atof(Out.c_str());
    const std::vector<double> Scipy = Work.Read("power");
    // atof gives 0 for text that does not begin with a number, such as a Python error, so a
    // positive time is the sign that the script finished its timing.
    if (!(ScipySeconds > 0) || Scipy.size() != F.size()) {
        std::printf("  *** the SciPy reference failed: %s\n", Out.c_str());
        return false;
    }
    double Worst = 0;
    for (std::size_t K = 0; K < F.size(); ++K)
        Worst = std::max(Worst, std::fabs(Ours.Power[K] - Scipy[K]));
    const double Ratio = ScipySeconds / OursSeconds;
    const bool Ok = Ratio >= MinRatio && Worst <= MaxPowerDifference;
    std::printf("  %-34s %12s %12s %14s %22s\n", "", "ours (fast)", "scipy", "scipy/ours", "max |power difference|");
    std::printf("  %-34s %10.4f s %10.3f s %9.0f %s %17.2g %s\n", "100,000 points x 10,000 frequencies", OursSeconds,
                ScipySeconds, Ratio, Ratio >= MinRatio ? "ok " : "LOW", Worst,
                Worst <= MaxPowerDifference ? "ok" : "HIGH");
    std::printf("  (ours: median of %zu runs; goals: scipy/ours >= %g, difference <= %g)\n", Times.size(), MinRatio,
                MaxPowerDifference);
    return Ok;
}

// Builds two noisy samplings of one signal, the second delayed by a known lag, and times the grid,
// the correlation and the lag scan over them. The scan has to agree with NumPy and also recover
// the delay that was put in.
bool Comparison(const TWorkDir &Work)
{
    // A persistent signal on a fine regular grid; A samples it, B samples it 1200 units later.
    std::mt19937_64 Engine(2);
    std::normal_distribution<double> Noise;
    constexpr double FineStep = 0.25, KnownLag = 1200;
    // This makes 4,408,000 samples covering 1,102,000 units. The sample times end near 1,003,000,
    // which leaves room for their random spread, and Signal relies on that room because it does
    // not check its index.
    std::vector<double> Fine(static_cast<std::size_t>(1.1 * ComparisonPoints / FineStep) + 8000);
    // The signal loses its memory over about 300 units, far more than the mean spacing of 1, so
    // neighbouring samples of either series still see nearly the same value.
    const double A = std::exp(-FineStep / 300.0);
    for (std::size_t I = 1; I < Fine.size(); ++I)
        Fine[I] = A * Fine[I - 1] + std::sqrt(1 - A * A) * Noise(Engine);
    // Linear interpolation between fine samples: X = 10.1 gives U = 40.4, so the result lies 0.4
    // of the way from Fine[40] to Fine[41]. X must not be negative, and Fine[I + 1] must exist.
    const auto Signal = [&Fine](double X) {
        const double U = X / FineStep;
        const std::size_t I = static_cast<std::size_t>(U);
        return Fine[I] + (U - static_cast<double>(I)) * (Fine[I + 1] - Fine[I]);
    };
    std::vector<double> Xa = UnevenTimes(ComparisonPoints, Engine), Xb = UnevenTimes(ComparisonPoints, Engine);
    // Both series move up by 3000 so that subtracting the lag of 1200 still leaves a time of at
    // least 1800 for Signal.
    for (double &X : Xa)
        X += 3000;
    for (double &X : Xb)
        X += 3000;
    std::vector<double> Ya(Xa.size()), Yb(Xb.size());
    for (std::size_t I = 0; I < Xa.size(); ++I)
        Ya[I] = Signal(Xa[I]) + 0.3 * Noise(Engine);
    // B at time X carries what A carried at X - 1200: a feature at 5000 in A appears at 6200 in B,
    // which the scan should report as a lag of +1200.
    for (std::size_t I = 0; I < Xb.size(); ++I)
        Yb[I] = Signal(Xb[I] - KnownLag) + 0.3 * Noise(Engine);

    std::printf("\nComparison: two %zu-point uneven series; B is A's signal %g later\n", ComparisonPoints, KnownLag);
    std::vector<double> Times, ScanTimes, CpuTimes;
    TCommonGrid Grid;
    TCorrelation C;
    TLagScan Scan;
    // T1 splits each run: Times covers the grid, the correlation and the scan, ScanTimes the scan
    // alone. The processor time counts all threads of the process, so it can exceed the wall time.
    for (int K = 0; K < 5; ++K) {
        const double T0 = NowSeconds(), Cpu0 = CpuSeconds();
        Grid = MakeCommonGrid({Xa, Ya}, {Xb, Yb});
        C = Correlate(Grid);
        const double T1 = NowSeconds();
        Scan = ScanLags({Xa, Ya}, {Xb, Yb});
        Times.push_back(NowSeconds() - T0);
        ScanTimes.push_back(NowSeconds() - T1);
        CpuTimes.push_back(CpuSeconds() - Cpu0);
    }
    const double Ours = Median(Times);

    std::printf("  NumPy (np.interp, np.corrcoef at each lag) ...\n");
    std::fflush(stdout);
    char Numbers[160];
    // Seventeen significant digits carry a double through text unchanged, so NumPy gets exactly
    // our grid step. The lag limits and step written here must stay equal to the defaults ScanLags
    // uses.
    std::snprintf(Numbers, sizeof Numbers, " %.17g -5000 5000 100", Scan.Step);
    const std::string Out = RunTimed(Python + " compare " + Work.Write("xa", Xa) + " " + Work.Write("ya", Ya) + " " +
                                     Work.Write("xb", Xb) + " " + Work.Write("yb", Yb) + Numbers + " 2>&1")
                                .Out;
    double NumpySeconds = 0, NumpyLag = 0, NumpyR = 0;
    if (std::sscanf(Out.c_str(), "%lf %lf %lf", &NumpySeconds, &NumpyLag, &NumpyR) != 3) {
        std::printf("  *** the NumPy reference failed: %s\n", Out.c_str());
        return false;
    }
    // Both sides choose from the same list of lags, so the best lag must match exactly, while r
    // gets a small allowance for rounding.
    const bool Same = Scan.BestLag == NumpyLag && std::fabs(Scan.RBestLag - NumpyR) <= 1e-9;
    // Half a lag step of tolerance: with lags 100 apart, 1200 passes and its neighbours 1100 and
    // 1300 do not.
    const bool Found = std::fabs(Scan.BestLag - KnownLag) <= 50;
    std::printf("  %-48s %12s %12s %12s\n", "", "ours", "numpy", "numpy/ours");
    std::printf("  %-48s %10.4f s %12s %12s %s\n", "grid + correlation + scan of 101 lags", Ours, "", "",
                Ours < MaxComparisonSeconds ? "ok (goal < 1 s)" : "SLOW (goal < 1 s)");
    std::printf("  %-48s %10.4f s\n", "  its processor time", Median(CpuTimes));
    // NumPy's time is set against our scan alone, not against the total above it. This ratio is
    // only reported and plays no part in the result.
    std::printf("  %-48s %10.4f s %10.3f s %12.1f\n", "  of which the scan of 101 lags", Median(ScanTimes),
                NumpySeconds, NumpySeconds / Median(ScanTimes));
    std::printf("  grid: %zu points in steps of %.6g; r = %.6f, n_eff = %.1f, p = %.3g\n", Grid.X.size(), Grid.Step,
                C.R, C.NEff, C.P);
    std::printf("  best lag %g (r = %.12f), NumPy %g (r = %.12f): %s; the known lag %g: %s\n", Scan.BestLag,
                Scan.RBestLag, NumpyLag, NumpyR, Same ? "same" : "DIFFERENT", KnownLag, Found ? "found" : "MISSED");
    std::printf("  (ours: median of %zu runs)\n", Times.size());
    return Ours < MaxComparisonSeconds && Same && Found;
}

// The published temperature record (ages in kyr, deltaTS) from ../shared/data/real/deutnat.txt.
bool ReadVostokTemperature(std::vector<double> &X, std::vector<double> &Y)
{
    std::ifstream In(ICECORE_SOURCE_DIR "/../shared/data/real/deutnat.txt");
    std::string Line;
    bool Table = false;
    while (std::getline(In, Line)) {
        // With Windows line ends a carriage return would stay on the line and the comparison with
        // the column header would fail.
        if (!Line.empty() && Line.back() == '\r')
            Line.pop_back();
        // Everything up to the exact column header is skipped. If that line is not found, nothing
        // is read and the function returns false, as it does for an absent file.
        if (!Table) {
            Table = Line == "Depth corrected\tIce age (GT4)\tdeut\tdeltaTS";
            continue;
        }
        double Depth = 0, Age = 0, Deut = 0, Ts = 0;
        if (std::sscanf(Line.c_str(), "%lf %lf %lf %lf", &Depth, &Age, &Deut, &Ts) == 4) {
            // Years become thousands of years, so 5,600 is stored as 5.6; tau and the frequencies
            // follow in the same unit.
            X.push_back(Age / 1000);
            Y.push_back(Ts);
        }
    }
    return !X.empty();
}

bool Surrogates(const TWorkDir &Work)
{
    std::vector<double> X, Y;
    // Absent data counts as a pass, so the other parts can still be run without the record.
    if (!ReadVostokTemperature(X, Y)) {
        std::printf("\nSurrogates: SKIPPED, ../shared/data/real/deutnat.txt not found\n");
        return true;
    }
    std::printf("\nSurrogates: the published Vostok temperature record, %zu ages\n", X.size());
    TSpectrumSetup Setup;
    Setup.Surrogates = 1000;
    std::vector<double> Times, CpuTimes;
    TSpectrum S;
    for (int K = 0; K < 3; ++K) {
        const double T0 = NowSeconds(), Cpu0 = CpuSeconds();
        S = AnalyseSpectrum({X, Y}, Setup);
        Times.push_back(NowSeconds() - T0);
        CpuTimes.push_back(CpuSeconds() - Cpu0);
    }
    const double Ours = Median(Times);
    constexpr std::size_t NumpyCount = 100;
    std::printf("  NumPy (%zu surrogates, direct sums as matrix products) ...\n", NumpyCount);
    std::fflush(stdout);
    char Numbers[64];
    // Tau and the frequencies come from our own last run, so both sets of surrogates share one
    // noise model and one frequency grid. The spaces at both ends matter, because the text stands
    // between two paths.
    std::snprintf(Numbers, sizeof Numbers, " %.17g %zu ", S.Tau, NumpyCount);
    const std::string Out =
        RunTimed(Python + " surrogates " + Work.Write("sx", X) + Numbers + Work.Write("sf", S.Curve.Frequency) + " " +
                 (Work.Path / "slevel").string() + " 2>&1")
            .Out;
    double NumpySeconds = 0;
    if (std::sscanf(Out.c_str(), "%lf", &NumpySeconds) != 1) {
        std::printf("  *** the NumPy reference failed: %s\n", Out.c_str());
        return false;
    }
    const std::vector<double> Level = Work.Read("slevel");
    std::vector<double> Ratio;
    for (std::size_t K = 0; K < Level.size() && K < S.Level95.size(); ++K)
        Ratio.push_back(S.Level95[K] / Level[K]);
    // With no levels to compare, the NAN makes the final test false, so an empty result fails
    // instead of passing.
    const double MedianRatio = Ratio.empty() ? NAN : Median(Ratio);
    // Assumes the cost grows in proportion to the number of surrogates: 2.5 s measured for 100
    // counts as 25 s for 1,000.
    const double Scaled = NumpySeconds * 1000.0 / NumpyCount;
    std::printf("  %-48s %12s %12s %12s\n", "", "ours", "numpy", "numpy/ours");
    std::printf("  %-48s %10.4f s %10.3f s %12.1f %s\n", "1,000 surrogates at 6,622 frequencies", Ours, Scaled,
                Scaled / Ours, Ours < 3.0 ? "ok (goal < 3 s)" : "SLOW (goal < 3 s)");
    std::printf("  %-48s %10.4f s\n", "  its processor time", Median(CpuTimes));
    std::printf("  %-48s %12s %10.3f s\n", "  NumPy's 100 surrogates, measured", "", NumpySeconds);
    std::printf("  %zu frequencies; tau %.4g kyr; median ratio of the 95 %% levels (ours / NumPy's) %.4f\n",
                S.Curve.Frequency.size(), S.Tau, MedianRatio);
    std::printf(
        "  (ours: median of %zu runs; the levels of 1,000-surrogate sets of other seeds differ by some 3 %% in\n"
        "  their median ratio, those of 100 by more: a ratio within 25 %% is taken as agreement)\n",
        Times.size());
    return Ours < 3.0 && std::fabs(MedianRatio - 1) <= 0.25;
}

} // namespace

// With an argument "periodogram" or "comparison", only that part.
int main(int argc, char *argv[])
{
    const std::string Only = argc > 1 ? argv[1] : "";
    try {
        std::printf("load before: %s\n", Uptime().c_str());
        // Made inside the try block, so the folder is removed both on a normal return and when a
        // part throws.
        const TWorkDir Work;
        // A part that was not asked for counts as passed, and the || then keeps it from being
        // called. Each result is stored before the check below, so a failed goal in one part does
        // not stop the next.
        const bool PeriodogramOk = (!Only.empty() && Only != "periodogram") || Periodogram(Work);
        const bool ComparisonOk = (!Only.empty() && Only != "comparison") || Comparison(Work);
        const bool SurrogatesOk = (!Only.empty() && Only != "surrogates") || Surrogates(Work);
        std::printf("\nload after: %s\n", Uptime().c_str());
        if (!PeriodogramOk || !ComparisonOk || !SurrogatesOk) {
            std::printf("\n*** FAILED: a goal or a check above failed\n");
            return 1;
        }
        return 0;
    } catch (const std::exception &E) {
        std::printf("*** FAILED: %s\n", E.what());
        return 1;
    }
}
