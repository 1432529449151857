// Lomb-Scargle periodograms of one unevenly spaced series: the direct sums, and the fast
// method that spreads the values onto a regular grid (Lagrange weights) and sums them there
// with FFTs, after Press and Rybicki.
#include "qxPeriodogram.h"

#include <fftw3.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <fstream>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>
#include <sstream>

namespace icecore::analysis {

using detail::NumberText;

namespace detail {

TSpectralSeries PrepareSpectral(TSeriesView S)
{
    TSpectralSeries P;
    TCleanSeries C = CleanSeries(S, "series", 3);
    P.X0 = C.X.front();
    P.Span = C.Span();
    double Mean = 0;
    for (double V : C.Y)
        Mean += V;
    Mean /= static_cast<double>(C.Size());
    P.T.resize(C.Size());
    P.Y.resize(C.Size());
    for (std::size_t I = 0; I < C.Size(); ++I) {
        P.T[I] = C.X[I] - P.X0;
        P.Y[I] = C.Y[I] - Mean;
        P.SumSq += P.Y[I] * P.Y[I];
    }
    if (!(P.SumSq > 0))
        throw EAnalysisError("series: all " + std::to_string(C.Size()) + " values are equal: no spectrum");
    return P;
}

double PowerFromSums(double N, double Yc, double Ys, double C2, double S2, double SumSq)
{
    // The offset tau makes the fitted cosine and sine orthogonal over the sample times:
    // tan(2 w tau) = S2 / C2. Then sum cos^2 w(t - tau) = (N + |(C2, S2)|) / 2 and the sine's
    // sum is the rest of N.
    const double Hypot = std::hypot(C2, S2);
    double Cos2, Sin2;
    if (Hypot > 0) {
        Cos2 = C2 / Hypot;
        Sin2 = S2 / Hypot;
    } else {
        Cos2 = 1;
        Sin2 = 0;
    }
    const double CosTau = std::sqrt(0.5 * (1 + Cos2));
    const double SinTau = std::copysign(std::sqrt(std::max(0.0, 0.5 * (1 - Cos2))), Sin2);
    const double Cc = 0.5 * (N + Hypot);
    const double Ss = 0.5 * (N - Hypot);
    // A term whose basis function nearly vanishes at every sample time (sin at frequency 0, or
    // at the Nyquist frequency of evenly spaced values) cannot be fitted: it adds nothing.
    const double Floor = 1e-9 * N;
    const double YcTau = CosTau * Yc + SinTau * Ys;
    const double YsTau = CosTau * Ys - SinTau * Yc;
    double Fit = 0;
    if (Cc > Floor)
        Fit += YcTau * YcTau / Cc;
    if (Ss > Floor)
        Fit += YsTau * YsTau / Ss;
    return std::clamp(Fit / SumSq, 0.0, 1.0);
}

} // namespace detail

namespace {

using detail::TSpectralSeries;

constexpr double TwoPi = 2 * std::numbers::pi;

// The fast method's accuracy: each value is spread onto LagrangePoints grid points, and the FFT
// grid holds at least GridPointsPerPeriod points per period of the highest frequency read from
// it. With these the fast powers stay within about 1e-6 of the direct sums (4 points per period
// with 10 or 14 weights, or 8 with 6, leave errors near 1e-4).
constexpr int LagrangePoints = 10;
constexpr std::size_t GridPointsPerPeriod = 8;

void CheckOfacHifac(double Ofac, double Hifac)
{
    if (!std::isfinite(Ofac) || !(Ofac > 0) || !std::isfinite(Hifac) || !(Hifac > 0))
        throw EAnalysisError("oversampling " + NumberText(Ofac) + " and highest frequency factor " + NumberText(Hifac) +
                             ": both must be positive numbers");
}

// Lagrange weights of the LagrangePoints grid points around position U (in grid steps):
// First is the first point's index (it may lie before 0 or past the grid's end: the caller
// wraps it), and W[i] the weight of point First + i.
struct TSpread {
    long First = 0;
    std::array<double, LagrangePoints> W{};
};

// 1 / prod_{k != i} (i - k) for the weight of point i.
const std::array<double, LagrangePoints> &InverseDenominators()
{
    static const std::array<double, LagrangePoints> Inv = [] {
        std::array<double, LagrangePoints> D{};
        for (int I = 0; I < LagrangePoints; ++I) {
            double Den = 1;
            for (int K = 0; K < LagrangePoints; ++K)
                if (K != I)
                    Den *= static_cast<double>(I - K);
            D[static_cast<std::size_t>(I)] = 1 / Den;
        }
        return D;
    }();
    return Inv;
}

TSpread SpreadWeights(double U)
{
    TSpread S;
    const double Floor = std::floor(U);
    S.First = static_cast<long>(Floor) - (LagrangePoints / 2 - 1);
    const double V = U - (Floor - (LagrangePoints / 2 - 1)); // position among the points 0..M-1
    // prod_{k != i} (V - k) as the product of the factors before i and those after it, so that
    // a position right on a grid point needs no special case.
    std::array<double, LagrangePoints> Before{};
    double P = 1;
    for (int I = 0; I < LagrangePoints; ++I) {
        Before[static_cast<std::size_t>(I)] = P;
        P *= V - I;
    }
    const std::array<double, LagrangePoints> &Inv = InverseDenominators();
    double After = 1;
    for (int I = LagrangePoints - 1; I >= 0; --I) {
        const std::size_t Ui = static_cast<std::size_t>(I);
        S.W[Ui] = Before[Ui] * After * Inv[Ui];
        After *= V - I;
    }
    return S;
}

// The position of time T on a grid of N points per period 1 / Df, in [0, N).
double GridPosition(double T, double Df, std::size_t N)
{
    const double Cycles = T * Df;
    const double U = (Cycles - std::floor(Cycles)) * static_cast<double>(N);
    return U < static_cast<double>(N) ? U : 0.0;
}

// Adds V spread around position U to a grid of N values at Stride doubles each (1 for a real
// grid, 2 for the real or imaginary part of a complex one).
inline void Spread(double *Grid, std::size_t N, std::size_t Stride, const TSpread &S, double V)
{
    const long Ln = static_cast<long>(N);
    long Index = S.First < 0 ? S.First + Ln : S.First;
    for (int I = 0; I < LagrangePoints; ++I, ++Index) {
        if (Index >= Ln)
            Index -= Ln;
        Grid[static_cast<std::size_t>(Index) * Stride] += S.W[static_cast<std::size_t>(I)] * V;
    }
}

// The smallest size at least N whose only prime factors are 2, 3 and 5 (FFTW's fastest).
std::size_t FftSize(std::size_t N)
{
    std::size_t Best = 1;
    while (Best < N)
        Best *= 2;
    for (std::size_t P5 = 1; P5 < Best; P5 *= 5)
        for (std::size_t P35 = P5; P35 < Best; P35 *= 3) {
            std::size_t S = P35;
            while (S < N)
                S *= 2;
            Best = std::min(Best, S);
        }
    return Best;
}

struct TFftwFree {
    void operator()(void *P) const { fftw_free(P); }
};
using TFftwBuffer = std::unique_ptr<double[], TFftwFree>;

TFftwBuffer FftwDoubles(std::size_t N)
{
    auto *P = static_cast<double *>(fftw_malloc(N * sizeof(double)));
    if (!P)
        throw std::bad_alloc();
    std::fill(P, P + N, 0.0);
    return TFftwBuffer(P);
}

// FFTW's planner is not thread-safe; running a plan is.
std::mutex &PlannerMutex()
{
    static std::mutex M;
    return M;
}

struct TPlan {
    fftw_plan Plan = nullptr;
    ~TPlan()
    {
        if (Plan) {
            std::lock_guard<std::mutex> Lock(PlannerMutex());
            fftw_destroy_plan(Plan);
        }
    }
};

// The sums over the values at each frequency F0 + k Df: Yc + i Ys = sum y e^(2 pi i f t) and
// C2 + i S2 = sum e^(2 pi i 2f t), read from the transforms of two grids.
TPeriodogram FastPeriodogram(const TSpectralSeries &S, double F0, double Df, std::size_t Count)
{
    const std::size_t Values = S.T.size();
    const double N = static_cast<double>(Values);

    // Frequencies on whole multiples of Df are read from real transforms at indices
    // M0 .. M0 + Count - 1. Any other first frequency is moved to index 0 by turning each value
    // around by e^(-2 pi i F0 t), and then the transforms are complex.
    const double Ratio = F0 / Df;
    const double M0 = std::round(Ratio);
    const bool Real = std::fabs(Ratio - M0) <= 1e-12 * std::max(1.0, M0) &&
                      M0 <= static_cast<double>(std::max<std::size_t>(Count, 16));
    const std::size_t First = Real ? static_cast<std::size_t>(M0) : 0;
    if (Real) {
        const detail::TRealFastPeriodogram Fast(S.T, Df, First, Count);
        TPeriodogram P;
        P.Frequency.resize(Count);
        P.Power.resize(Count);
        for (std::size_t K = 0; K < Count; ++K)
            P.Frequency[K] = Fast.Frequency(K);
        const detail::TRealFastPeriodogram::TGrid Grid = Fast.NewGrid();
        Fast.Powers(S.Y, S.SumSq, Grid.get(), P.Power.data());
        return P;
    }
    // Any other first frequency: each value turned around by e^(-2 pi i F0 t) and complex
    // transforms, read from index 0.
    const std::size_t GridN = FftSize(std::max<std::size_t>(GridPointsPerPeriod * Count, 4 * LagrangePoints));

    TPeriodogram P;
    P.Frequency.resize(Count);
    P.Power.resize(Count);
    for (std::size_t K = 0; K < Count; ++K)
        P.Frequency[K] = F0 + static_cast<double>(K) * Df;

    // The value grid at the times' positions in a period 1 / Df; the grid of ones for the double
    // frequencies at doubled positions, so that both are read at the same index.
    const std::size_t Doubles = 2 * GridN;
    TFftwBuffer GridY = FftwDoubles(Doubles), GridOne = FftwDoubles(Doubles);
    TPlan Plan;
    {
        std::lock_guard<std::mutex> Lock(PlannerMutex());
        Plan.Plan = fftw_plan_dft_1d(static_cast<int>(GridN), reinterpret_cast<fftw_complex *>(GridY.get()),
                                     reinterpret_cast<fftw_complex *>(GridY.get()), FFTW_FORWARD, FFTW_ESTIMATE);
    }
    if (!Plan.Plan)
        throw EAnalysisError("the FFT of " + std::to_string(GridN) + " points could not be planned");

    for (std::size_t J = 0; J < Values; ++J) {
        const double T = S.T[J];
        const TSpread Sy = SpreadWeights(GridPosition(T, Df, GridN));
        const TSpread S1 = SpreadWeights(GridPosition(2 * T, Df, GridN));
        const double Phase = -TwoPi * std::fmod(F0 * T, 1.0);
        const double Cos = std::cos(Phase), Sin = std::sin(Phase);
        const double Cos2 = Cos * Cos - Sin * Sin, Sin2 = 2 * Sin * Cos;
        Spread(GridY.get(), GridN, 2, Sy, S.Y[J] * Cos);
        Spread(GridY.get() + 1, GridN, 2, Sy, S.Y[J] * Sin);
        Spread(GridOne.get(), GridN, 2, S1, Cos2);
        Spread(GridOne.get() + 1, GridN, 2, S1, Sin2);
    }
    auto *OutY = reinterpret_cast<fftw_complex *>(GridY.get());
    auto *OutOne = reinterpret_cast<fftw_complex *>(GridOne.get());
    fftw_execute_dft(Plan.Plan, OutY, OutY);
    fftw_execute_dft(Plan.Plan, OutOne, OutOne);

    // The forward transforms sum with e^(-i...): the sine sums are the imaginary parts negated.
    for (std::size_t K = 0; K < Count; ++K) {
        P.Power[K] = detail::PowerFromSums(N, OutY[K][0], -OutY[K][1], OutOne[K][0], -OutOne[K][1], S.SumSq);
    }
    return P;
}

TPeriodogram FastChecked(const TSpectralSeries &S, double F0, double Df, std::size_t Count)
{
    detail::CheckSpectrumMemory(S.T.size(), Count + static_cast<std::size_t>(F0 / Df), 0, 1);
    try {
        return FastPeriodogram(S, F0, Df, Count);
    } catch (const std::bad_alloc &) {
        throw EAnalysisError("not enough memory for the periodogram of " + std::to_string(S.T.size()) + " values at " +
                             std::to_string(Count) + " frequencies");
    }
}

} // namespace

std::vector<double> DefaultFrequencies(TSeriesView S, double Ofac, double Hifac)
{
    const detail::TFrequencyGrid G = detail::FrequencyGrid(detail::PrepareSpectral(S), Ofac, Hifac);
    std::vector<double> F(G.Count);
    for (std::size_t K = 0; K < G.Count; ++K)
        F[K] = static_cast<double>(K + 1) * G.Df;
    return F;
}

TPeriodogram LombScargleDirect(TSeriesView S, std::span<const double> Frequencies)
{
    const TSpectralSeries P = detail::PrepareSpectral(S);
    if (static_cast<double>(P.T.size()) * static_cast<double>(Frequencies.size()) > MaxDirectSums)
        throw EAnalysisError(std::to_string(P.T.size()) + " values at " + std::to_string(Frequencies.size()) +
                             " frequencies are too many for the direct sums: use the fast method");
    for (double F : Frequencies)
        if (!std::isfinite(F) || F < 0)
            throw EAnalysisError("frequency " + NumberText(F) + ": frequencies must be numbers >= 0");
    TPeriodogram R;
    R.Frequency.assign(Frequencies.begin(), Frequencies.end());
    R.Power.resize(Frequencies.size());
    const double N = static_cast<double>(P.T.size());
    for (std::size_t K = 0; K < Frequencies.size(); ++K) {
        const double W = TwoPi * Frequencies[K];
        double Yc = 0, Ys = 0, C2 = 0, S2 = 0;
        for (std::size_t J = 0; J < P.T.size(); ++J) {
            const double A = W * P.T[J];
            Yc += P.Y[J] * std::cos(A);
            Ys += P.Y[J] * std::sin(A);
            C2 += std::cos(2 * A);
            S2 += std::sin(2 * A);
        }
        R.Power[K] = detail::PowerFromSums(N, Yc, Ys, C2, S2, P.SumSq);
    }
    return R;
}

TPeriodogram LombScargleFast(TSeriesView S, double Ofac, double Hifac)
{
    const TSpectralSeries P = detail::PrepareSpectral(S);
    const detail::TFrequencyGrid G = detail::FrequencyGrid(P, Ofac, Hifac);
    return FastChecked(P, G.Df, G.Df, G.Count);
}

TPeriodogram LombScargleFast(TSeriesView S, double F0, double Df, std::size_t Count)
{
    const TSpectralSeries P = detail::PrepareSpectral(S);
    if (!std::isfinite(F0) || F0 < 0 || !std::isfinite(Df) || !(Df > 0) || Count == 0 ||
        !(F0 / Df < static_cast<double>(INT_MAX)))
        throw EAnalysisError("frequencies from " + NumberText(F0) + " in steps of " + NumberText(Df) + ", " +
                             std::to_string(Count) +
                             " of them: the first must be >= 0, the step above 0, and at least 1 frequency");
    return FastChecked(P, F0, Df, Count);
}

namespace detail {

TPeriodogram DefaultFastPeriodogram(const TSpectralSeries &S, double Ofac, double Hifac)
{
    const TFrequencyGrid G = FrequencyGrid(S, Ofac, Hifac);
    return FastChecked(S, G.Df, G.Df, G.Count);
}

TFrequencyGrid FrequencyGrid(const TSpectralSeries &S, double Ofac, double Hifac, double Fmax)
{
    CheckOfacHifac(Ofac, Hifac);
    if (!std::isfinite(Fmax) || Fmax < 0)
        throw EAnalysisError("highest frequency " + NumberText(Fmax) + ": it must be a positive number");
    TFrequencyGrid G;
    G.Df = 1 / (Ofac * S.Span);
    const double Count = Fmax > 0 ? std::floor(Fmax * Ofac * S.Span + 1e-9)
                                  : std::floor(Hifac * Ofac * static_cast<double>(S.T.size()) / 2 + 1e-9);
    if (!(Count >= 1)) {
        if (Fmax > 0)
            throw EAnalysisError("highest frequency " + NumberText(Fmax) + " is below the first frequency " +
                                 NumberText(G.Df) + " (1 / (oversampling " + NumberText(Ofac) + " x span " +
                                 NumberText(S.Span) + ")): no frequency");
        throw EAnalysisError("oversampling " + NumberText(Ofac) + " and highest frequency factor " + NumberText(Hifac) +
                             " leave no frequency for " + std::to_string(S.T.size()) + " values");
    }
    // Beyond this a count is no longer a whole number of doubles; the memory check refuses it.
    G.Count = static_cast<std::size_t>(std::min(Count, 1e18));
    return G;
}

double SpectrumMemoryBytes(std::size_t Values, std::size_t Count, std::size_t Surrogates, unsigned Threads)
{
    const double K = static_cast<double>(Count), N = static_cast<double>(Values);
    const double GridN = 8.0 * (K + 1) * 1.08; // FftSize rounds up to a 2-3-5 size, at most about 8 % more
    const double GridBytes = (GridN + 2) * sizeof(double);
    // Frequency, power, red noise, level, analytic and corrected curves, the double-frequency
    // sums; each thread's powers and values; the grids (the data's, the ones', one per thread).
    double Bytes = K * 8 * sizeof(double) + Threads * (K + 2 * N) * sizeof(double) + (2.0 + Threads) * GridBytes;
    Bytes += N * 6 * sizeof(double); // the cleaned series and the fit's working copies
    if (Surrogates > 0) {
        const double Kept = static_cast<double>(Surrogates) -
                            std::floor(0.95 * static_cast<double>(Surrogates - 1)); // values kept per frequency
        Bytes += K * (Kept * sizeof(float) + sizeof(double));
    }
    return Bytes;
}

void CheckSpectrumMemory(std::size_t Values, std::size_t Count, std::size_t Surrogates, unsigned Threads,
                         double Available)
{
    if (Available < 0)
        Available = static_cast<double>(AvailableMemory());
    // FFTW counts in int: the grid of 8 points per period of the highest frequency must fit.
    const double MaxByFft = static_cast<double>(INT_MAX) / (8 * 1.08) - 2;
    const bool FitsFft = static_cast<double>(Count) <= MaxByFft;
    const double Need = SpectrumMemoryBytes(Values, Count, Surrogates, Threads);
    const bool FitsMemory = Available <= 0 || Need <= Available;
    if (FitsFft && FitsMemory)
        return;
    // The most frequencies that fit, by bisection (the need grows with the count).
    std::size_t Lo = 0, Hi = std::min<std::size_t>(Count, static_cast<std::size_t>(MaxByFft));
    while (Lo < Hi) {
        const std::size_t Mid = Lo + (Hi - Lo + 1) / 2;
        if (Available <= 0 || SpectrumMemoryBytes(Values, Mid, Surrogates, Threads) <= Available)
            Lo = Mid;
        else
            Hi = Mid - 1;
    }
    const auto Mb = [](double B) { return NumberText(std::ceil(B / (1024.0 * 1024.0)), 12) + " MB"; };
    std::string Message =
        "a spectrum of " + std::to_string(Values) + " values at " + std::to_string(Count) + " frequencies" +
        (Surrogates > 0 ? " with " + std::to_string(Surrogates) + " surrogates" : std::string()) + " ";
    if (!FitsMemory)
        Message += "needs about " + Mb(Need) + " of memory, more than the " + Mb(Available) + " available";
    else
        Message += "needs an FFT of more points than FFTW takes";
    Message += ": at most " + std::to_string(Lo) +
               " frequencies fit; choose a smaller oversampling or a lower highest frequency";
    if (Surrogates > 0 && !FitsMemory)
        Message += ", or fewer surrogates";
    throw EAnalysisError(Message);
}

TRealFastPeriodogram::TRealFastPeriodogram(std::span<const double> T, double Df, std::size_t First, std::size_t Count)
    : FT(T), FDf(Df), FFirst(First), FCount(Count)
{
    const std::size_t Highest = First + Count - 1;
    FGridN = FftSize(std::max<std::size_t>(GridPointsPerPeriod * (Highest + 1), 4 * LagrangePoints));
    TGrid One = NewGrid();
    {
        std::lock_guard<std::mutex> Lock(PlannerMutex());
        FPlan = fftw_plan_dft_r2c_1d(static_cast<int>(FGridN), One.get(), reinterpret_cast<fftw_complex *>(One.get()),
                                     FFTW_ESTIMATE);
    }
    if (!FPlan)
        throw EAnalysisError("the FFT of " + std::to_string(FGridN) + " points could not be planned");
    // The grid of ones at doubled positions: the sums at the double frequencies, read at the
    // same index as the values' sums.
    for (double Time : T)
        Spread(One.get(), FGridN, 1, SpreadWeights(GridPosition(2 * Time, Df, FGridN)), 1.0);
    auto *Out = reinterpret_cast<fftw_complex *>(One.get());
    fftw_execute_dft_r2c(static_cast<fftw_plan>(FPlan), One.get(), Out);
    FC2.resize(Count);
    FS2.resize(Count);
    for (std::size_t K = 0; K < Count; ++K) {
        FC2[K] = Out[First + K][0];
        FS2[K] = -Out[First + K][1];
    }
}

TRealFastPeriodogram::~TRealFastPeriodogram()
{
    if (FPlan) {
        std::lock_guard<std::mutex> Lock(PlannerMutex());
        fftw_destroy_plan(static_cast<fftw_plan>(FPlan));
    }
}

void TRealFastPeriodogram::TGridFree::operator()(double *P) const
{
    fftw_free(P);
}

TRealFastPeriodogram::TGrid TRealFastPeriodogram::NewGrid() const
{
    const std::size_t Doubles = 2 * (FGridN / 2 + 1);
    auto *P = static_cast<double *>(fftw_malloc(Doubles * sizeof(double)));
    if (!P)
        throw std::bad_alloc();
    std::fill(P, P + Doubles, 0.0);
    return TGrid(P);
}

void TRealFastPeriodogram::Powers(std::span<const double> Y, double SumSq, double *Grid, double *Out) const
{
    std::fill(Grid, Grid + 2 * (FGridN / 2 + 1), 0.0);
    for (std::size_t J = 0; J < FT.size(); ++J)
        Spread(Grid, FGridN, 1, SpreadWeights(GridPosition(FT[J], FDf, FGridN)), Y[J]);
    auto *Sums = reinterpret_cast<fftw_complex *>(Grid);
    fftw_execute_dft_r2c(static_cast<fftw_plan>(FPlan), Grid, Sums);
    const double N = static_cast<double>(FT.size());
    // The forward transform sums with e^(-i...): the sine sums are the imaginary parts negated.
    for (std::size_t K = 0; K < FCount; ++K) {
        const std::size_t I = FFirst + K;
        Out[K] = PowerFromSums(N, Sums[I][0], -Sums[I][1], FC2[K], FS2[K], SumSq);
    }
}

} // namespace detail

double SpectrumMemory(std::size_t Values, std::size_t Frequencies, std::size_t Surrogates, unsigned Threads)
{
    return detail::SpectrumMemoryBytes(Values, Frequencies, Surrogates, Threads);
}

std::uint64_t AvailableMemory()
{
    std::ifstream In("/proc/meminfo");
    std::string Line;
    while (std::getline(In, Line)) {
        if (Line.rfind("MemAvailable:", 0) != 0)
            continue;
        std::istringstream Words(Line.substr(13));
        std::uint64_t Kb = 0;
        if (Words >> Kb)
            return Kb * 1024;
    }
    return 0;
}

} // namespace icecore::analysis
