// Analysis of records as series of (x, y) values: two series compared on a common grid
// (correlation, its significance, and the correlation against a shift of one series), and the
// spectrum of one unevenly spaced series (Lomb-Scargle periodogram with an AR(1) red-noise
// background and its 95 % level).
//
// Everything works in the x units the caller gives: ages in kyr give frequencies in cycles per
// kyr and lags in kyr. A series is two spans of equal length; a NaN (or infinite) x or y marks a
// missing value, which is left out. The x values may come in any order (ascending, descending,
// unsorted); values at equal x are averaged into one.
//
// Bad input (too few values, no overlap, a step that is not positive, a constant series...)
// gives an EAnalysisError with a message saying what is wrong, never a crash.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace icecore::analysis {

class EAnalysisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A long computation stopped at the caller's request (see TAnalysisProgress).
class EAnalysisCancelled : public EAnalysisError {
public:
    using EAnalysisError::EAnalysisError;
};

// Shared with a computation that runs on other threads: Done counts its steps up to Total as
// they finish; setting Cancel stops it at the next step with EAnalysisCancelled.
struct TAnalysisProgress {
    std::atomic<std::size_t> Done{0}, Total{0};
    std::atomic<bool> Cancel{false};
};

struct TSeriesView {
    std::span<const double> X, Y;
};

// How a series is put on a grid: linear interpolation at each grid point, the mean of its
// values within each grid step (the step centred on the grid point; a step that holds none of
// its values takes the interpolated value), or (Auto) the mean where the series has more than
// two values per step by its median spacing, else interpolation.
enum class TGridding { Interpolate, BinMean, Auto };

// Two series on one grid: X[k] = Start + k * Step over the overlap of their x ranges (A's x
// shifted by ShiftA), each linearly interpolated there (or averaged over each step, see
// TGridding), with no extrapolation.
struct TCommonGrid {
    double Start = 0, Step = 0, ShiftA = 0;
    bool DefaultStep = true; // Step was the larger of the two series' median x spacings
    std::vector<double> X, A, B;
    std::string Method;                    // how the grid was made, in words for a figure's note
    bool BinnedA = false, BinnedB = false; // the gridding each series got
    double PerStepA = 0, PerStepB = 0;     // each series' values per step (step / median spacing)
    std::string MethodA, MethodB;          // each series' gridding in words
};

// The grid of A and B. Step 0 chooses the larger of the two cleaned series' median x spacings;
// ShiftA is added to A's x (before the overlap is taken). Throws EAnalysisError when a series
// has fewer than two values, the series do not overlap, the step is not positive and finite, or
// the grid would have fewer than 3 or more than MaxGridPoints points.
TCommonGrid MakeCommonGrid(TSeriesView A, TSeriesView B, double Step = 0, double ShiftA = 0);
// The same with a choice of gridding for each series.
TCommonGrid MakeCommonGrid(TSeriesView A, TSeriesView B, double Step, double ShiftA, TGridding GriddingA,
                           TGridding GriddingB);
inline constexpr std::size_t MaxGridPoints = 50'000'000;

// Pearson correlation of the grid's A and B with its significance, allowing for the
// persistence of each gridded series: the lag-1 autocorrelations Rho1 (of A) and Rho2 (of B)
// shrink the N points to NEff = N (1 - Rho1 Rho2) / (1 + Rho1 Rho2) independent ones, and P is
// the two-sided probability of an |r| at least this large from uncorrelated series, from
// Student's t with NEff - 2 degrees of freedom. Throws EAnalysisError when A or B is constant
// on the grid (r is then undefined).
struct TCorrelation {
    std::size_t N = 0;
    double R = 0, R2 = 0, Rho1 = 0, Rho2 = 0, NEff = 0, P = 1;
};
TCorrelation Correlate(const TCommonGrid &Grid);

// Correlation against a shift added to A's x, each shift on its own grid with the same step.
// A shift whose overlap leaves fewer than 3 grid points (or a constant series) keeps a NaN R
// and N = 0. BestLag is the shift of the largest R. Throws EAnalysisError for a lag range that
// is not LagMin <= LagMax with LagStep > 0, for more than MaxLags shifts or more than
// MaxLagScanPoints grid points in all (shifts times the longest possible overlap's points: some
// seconds of work), or when no shift has an R.
struct TLagPoint {
    double Lag = 0, R = 0;
    std::size_t N = 0;
};
struct TLagScan {
    std::vector<TLagPoint> Points;
    double Step = 0; // the grid step every shift used
    double BestLag = 0, RBestLag = 0;
};
TLagScan ScanLags(TSeriesView A, TSeriesView B, double Step = 0, double LagMin = -5000, double LagMax = 5000,
                  double LagStep = 100);
// The same with a choice of gridding for each series (each shift's grid made as
// MakeCommonGrid makes it).
TLagScan ScanLags(TSeriesView A, TSeriesView B, double Step, double LagMin, double LagMax, double LagStep,
                  TGridding GriddingA, TGridding GriddingB);
inline constexpr std::size_t MaxLags = 1'000'000;
inline constexpr double MaxLagScanPoints = 2e9;

// Lomb-Scargle periodogram in the standard normalisation: at each frequency f (cycles per x
// unit), the share of the variance about the mean that the best-fitting sinusoid of frequency f
// explains, 1 - chi2(sinusoid) / chi2(mean), in [0, 1].
struct TPeriodogram {
    std::vector<double> Frequency, Power;
};

// The frequencies k * df, k = 1 .. floor(Hifac * Ofac * N / 2), df = 1 / (Ofac * span): Ofac
// times oversampled up to Hifac times the average Nyquist frequency N / (2 span), for the
// cleaned series of N values over an x span.
std::vector<double> DefaultFrequencies(TSeriesView S, double Ofac = 4, double Hifac = 1);

// The direct sums over every value at every frequency, O(N M): exact to rounding, for tests
// and small inputs (N M at most MaxDirectSums, a minute's work). Any frequencies >= 0 in any
// order.
TPeriodogram LombScargleDirect(TSeriesView S, std::span<const double> Frequencies);
inline constexpr double MaxDirectSums = 1e9;

// The fast method (sums spread onto a regular grid and transformed with FFTs), within 1e-4 in
// power of the direct sums, on DefaultFrequencies(S, Ofac, Hifac)...
TPeriodogram LombScargleFast(TSeriesView S, double Ofac = 4, double Hifac = 1);
// ... or on the frequencies F0 + k * Df, k = 0 .. Count - 1 (F0 >= 0, Df > 0).
TPeriodogram LombScargleFast(TSeriesView S, double F0, double Df, std::size_t Count);

// The memory a spectrum needs: the curves at each frequency, the FFT grids (one per thread),
// and for Surrogates > 0 the surrogates' largest values at each frequency (for the 95th
// percentile) with their sum; in bytes. A periodogram (the fast method alone) is Surrogates 0
// and Threads 1.
double SpectrumMemory(std::size_t Values, std::size_t Frequencies, std::size_t Surrogates, unsigned Threads);
// The memory the system has available for a new computation (MemAvailable of /proc/meminfo),
// in bytes; 0 when it cannot be read (then nothing is refused for its size).
std::uint64_t AvailableMemory();

// A peak of the periodogram above the 95 % red-noise level.
struct TPeak {
    double Frequency = 0, Period = 0, Power = 0, Level = 0;
};

// The periodogram (fast method, default frequencies) against red noise: an AR(1) process fitted
// to the series (persistence time Tau in x units, Rho = exp(-mean spacing / Tau) its
// autocorrelation at the mean spacing), its spectrum on the same frequencies scaled to the
// periodogram's mean, the 95 % level of that spectrum, and the local maxima above that level,
// strongest first.
struct TSpectrum {
    TPeriodogram Curve;
    double Tau = 0, Rho = 0;
    std::vector<double> RedNoise, Level95;
    std::vector<TPeak> Peaks;
    std::string Method;
    // With surrogates (see TSpectrumSetup): their count and seed; the AR(1) spectrum for even
    // spacing scaled to the surrogates' mean (RedNoise is that mean), and the periodogram with
    // the bias of the uneven sampling taken out as REDFIT does: Power x Analytic / RedNoise.
    std::size_t Surrogates = 0;
    std::uint64_t Seed = 0;
    std::vector<double> Analytic, CorrectedPower;
};
TSpectrum AnalyseSpectrum(TSeriesView S, double Ofac = 4, double Hifac = 1);

// What a spectrum is asked for.
struct TSpectrumSetup {
    double Ofac = 4;  // oversampling: the frequency step is 1 / (Ofac x span)
    double Hifac = 1; // the highest frequency as a multiple of the average Nyquist frequency...
    double Fmax = 0;  // ... unless this is above 0: the highest frequency itself (cycles per x unit)
    // The 95 % level from this many AR(1) surrogates on the series' own x (each through the same
    // periodogram, the level at each frequency their 95th percentile; RedNoise their mean), or
    // with 0 the AR(1) spectrum for evenly spaced values times chi-squared, as the overload above.
    std::size_t Surrogates = 1000;
    std::uint64_t Seed = 1; // surrogate k draws from a generator seeded with (Seed, k)
    unsigned Threads = 0;   // 0: one per processor
    TAnalysisProgress *Progress = nullptr;
    double MemoryAvailable = -1; // bytes a spectrum may take; below 0: AvailableMemory()
};
inline constexpr std::size_t MinSurrogates = 20;
inline constexpr std::size_t MaxSurrogates = 1'000'000;
// Throws EAnalysisError as the overload above, for a surrogate count from 1 to MinSurrogates - 1
// or above MaxSurrogates, or when the spectrum would need more memory than there is (the
// message names the most frequencies that would fit); EAnalysisCancelled when Progress->Cancel
// is set.
TSpectrum AnalyseSpectrum(TSeriesView S, const TSpectrumSetup &Setup);

// The persistence time of the AR(1) process fitted to the series (x units), and its Rho.
struct TPersistence {
    double Tau = 0, Rho = 0, MeanSpacing = 0;
    bool WhiteNoise = false; // no persistence found: the fit's a is 0
    bool RandomWalk = false; // the fit's a reached 1: Tau is unbounded, Rho kept just below 1
};
TPersistence EstimatePersistence(TSeriesView S);

} // namespace icecore::analysis
