// Red noise for a periodogram: the persistence time of an AR(1) process fitted to the uneven
// series (least squares, after Mudelsee's estimator as REDFIT uses it), that process's spectrum
// on the periodogram's frequencies and its 95 % level, and the peaks above that level.
#include "qxPeriodogram.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/tools/minima.hpp>

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <numbers>
#include <random>
#include <thread>

namespace icecore::analysis {

using detail::NumberText;
using detail::TSpectralSeries;

namespace {

// Fitted a below this is no persistence (white noise); above 1 - this is a random walk, whose
// persistence time is unbounded: a is then held here so that the AR(1) spectrum stays finite.
constexpr double ABound = 1e-6;

TPersistence PersistenceOf(const TSpectralSeries &S)
{
    const std::size_t N = S.T.size();
    const double Dn = static_cast<double>(N);

    // The linear trend removed (S.Y has its mean removed already), then the values scaled to
    // unit variance and the times to the mean spacing, so that a is the autocorrelation over one
    // mean spacing.
    double MeanT = 0;
    for (double T : S.T)
        MeanT += T;
    MeanT /= Dn;
    double Stt = 0, Sty = 0;
    for (std::size_t I = 0; I < N; ++I) {
        Stt += (S.T[I] - MeanT) * (S.T[I] - MeanT);
        Sty += (S.T[I] - MeanT) * S.Y[I];
    }
    const double Slope = Sty / Stt;
    std::vector<double> Y(N);
    double Var = 0;
    for (std::size_t I = 0; I < N; ++I) {
        Y[I] = S.Y[I] - Slope * (S.T[I] - MeanT);
        Var += Y[I] * Y[I];
    }
    Var /= Dn - 1;
    if (!(Var > 0))
        throw EAnalysisError("series: the values lie on a straight line: no red noise can be fitted");
    const double Scale = 1 / std::sqrt(Var);
    for (double &V : Y)
        V *= Scale;

    TPersistence P;
    P.MeanSpacing = S.Span / (Dn - 1);
    std::vector<double> Dt(N - 1);
    for (std::size_t I = 1; I < N; ++I)
        Dt[I - 1] = (S.T[I] - S.T[I - 1]) / P.MeanSpacing;

    // sum (y_i - a^dt_i y_i-1)^2: each value predicted from the one before by AR(1) decay.
    const auto Misfit = [&Y, &Dt](double A) {
        const double LogA = std::log(A); // -inf at 0: a^dt = 0
        double Sum = 0;
        for (std::size_t I = 1; I < Y.size(); ++I) {
            const double E = Y[I] - std::exp(Dt[I - 1] * LogA) * Y[I - 1];
            Sum += E * E;
        }
        return Sum;
    };

    // A coarse look over [0, 1] first, so that Brent's search starts beside the lowest misfit
    // even where the misfit has more than one minimum.
    constexpr int Coarse = 20;
    int Best = 0;
    double BestMisfit = std::numeric_limits<double>::infinity();
    for (int K = 0; K <= Coarse; ++K) {
        const double M = Misfit(static_cast<double>(K) / Coarse);
        if (M < BestMisfit) {
            BestMisfit = M;
            Best = K;
        }
    }
    const double Lo = static_cast<double>(std::max(0, Best - 1)) / Coarse;
    const double Hi = static_cast<double>(std::min(Coarse, Best + 1)) / Coarse;
    const auto [AMin, MisfitMin] =
        boost::math::tools::brent_find_minima(Misfit, Lo, Hi, std::numeric_limits<double>::digits / 2);
    double A = MisfitMin <= BestMisfit ? AMin : static_cast<double>(Best) / Coarse;

    if (A < ABound) {
        P.WhiteNoise = true;
        P.Tau = 0;
        P.Rho = 0;
        return P;
    }
    if (A > 1 - ABound) {
        P.RandomWalk = true;
        A = 1 - ABound;
    }
    P.Rho = A;
    P.Tau = -P.MeanSpacing / std::log(A);
    return P;
}

} // namespace

TPersistence EstimatePersistence(TSeriesView S)
{
    return PersistenceOf(detail::PrepareSpectral(S));
}

namespace {

// The surrogates' mean and 95th percentile at each frequency.
struct TSurrogateCurves {
    std::vector<double> Mean, Level95;
};

// AR(1) series on the series' own times, x_i = a_i x_i-1 + sqrt(1 - a_i^2) e_i with
// a_i = exp(-(t_i - t_i-1) / Tau) (white noise for Tau 0), each through the same periodogram.
// Surrogate k draws from a generator seeded with (Seed, k), so that the result does not depend
// on the threads or the order they finish in. Only the largest values at each frequency are
// kept, as many as the 95th percentile (interpolated as NumPy's default) reads.
TSurrogateCurves SurrogateCurves(const TSpectralSeries &S, const detail::TRealFastPeriodogram &Fast, double Tau,
                                 const TSpectrumSetup &Setup, unsigned Threads)
{
    const std::size_t N = S.T.size(), K = Fast.Count(), Count = Setup.Surrogates;
    std::vector<double> A(N, 0.0), B(N, 1.0);
    for (std::size_t I = 1; I < N && Tau > 0; ++I) {
        const double Dt = S.T[I] - S.T[I - 1];
        A[I] = std::exp(-Dt / Tau);
        B[I] = std::sqrt(-std::expm1(-2 * Dt / Tau));
    }
    const double Position = 0.95 * static_cast<double>(Count - 1);
    const std::size_t Lower = static_cast<std::size_t>(std::floor(Position));
    const std::size_t Kept = Count - Lower;
    std::vector<float> Top(K * Kept);
    std::vector<double> Sum(K, 0.0);
    std::size_t Merged = 0;
    std::mutex MergeMutex;
    std::atomic<std::size_t> Next{0};
    std::atomic<bool> Stop{false};
    std::exception_ptr Failure;
    TAnalysisProgress *Progress = Setup.Progress;
    if (Progress) {
        Progress->Total = Count;
        Progress->Done = 0;
    }

    const auto Work = [&] {
        try {
            detail::TRealFastPeriodogram::TGrid Grid = Fast.NewGrid();
            std::vector<double> Y(N), Power(K);
            std::normal_distribution<double> Normal;
            for (std::size_t Index; !Stop && (Index = Next++) < Count;) {
                if (Progress && Progress->Cancel) {
                    Stop = true;
                    break;
                }
                std::seed_seq Seeds{static_cast<std::uint32_t>(Setup.Seed),
                                    static_cast<std::uint32_t>(Setup.Seed >> 32), static_cast<std::uint32_t>(Index),
                                    static_cast<std::uint32_t>(Index >> 32)};
                std::mt19937_64 Engine(Seeds);
                Normal.reset();
                double Prev = Normal(Engine), Mean = 0;
                Y[0] = Prev;
                for (std::size_t I = 1; I < N; ++I) {
                    Prev = A[I] * Prev + B[I] * Normal(Engine);
                    Y[I] = Prev;
                }
                for (double V : Y)
                    Mean += V;
                Mean /= static_cast<double>(N);
                double SumSq = 0;
                for (double &V : Y) {
                    V -= Mean;
                    SumSq += V * V;
                }
                if (SumSq > 0)
                    Fast.Powers(Y, SumSq, Grid.get(), Power.data());
                else
                    std::fill(Power.begin(), Power.end(), 0.0);

                std::lock_guard<std::mutex> Lock(MergeMutex);
                const auto Smaller = std::greater<float>();
                for (std::size_t F = 0; F < K; ++F) {
                    Sum[F] += Power[F];
                    float *Heap = Top.data() + F * Kept;
                    const float V = static_cast<float>(Power[F]);
                    if (Merged < Kept) {
                        Heap[Merged] = V;
                        std::push_heap(Heap, Heap + Merged + 1, Smaller);
                    } else if (V > Heap[0]) {
                        std::pop_heap(Heap, Heap + Kept, Smaller);
                        Heap[Kept - 1] = V;
                        std::push_heap(Heap, Heap + Kept, Smaller);
                    }
                }
                ++Merged;
                if (Progress)
                    ++Progress->Done;
            }
        } catch (...) {
            std::lock_guard<std::mutex> Lock(MergeMutex);
            if (!Failure)
                Failure = std::current_exception();
            Stop = true;
        }
    };
    std::vector<std::thread> Workers;
    for (unsigned T = 1; T < Threads; ++T)
        Workers.emplace_back(Work);
    Work();
    for (std::thread &W : Workers)
        W.join();
    if (Failure)
        std::rethrow_exception(Failure);
    if (Merged < Count)
        throw EAnalysisCancelled("spectrum cancelled after " + std::to_string(Merged) + " of " + std::to_string(Count) +
                                 " surrogates");

    TSurrogateCurves C;
    C.Mean.resize(K);
    C.Level95.resize(K);
    const double Fraction = Position - static_cast<double>(Lower);
    for (std::size_t F = 0; F < K; ++F) {
        float *Heap = Top.data() + F * Kept;
        std::sort_heap(Heap, Heap + Kept, std::greater<float>()); // descending: the smallest kept last
        const double Low = Heap[Kept - 1];
        const double High = Kept > 1 ? Heap[Kept - 2] : Low;
        C.Level95[F] = Low + Fraction * (High - Low);
        C.Mean[F] = Sum[F] / static_cast<double>(Count);
    }
    return C;
}

// The AR(1) spectrum of evenly spaced values at the mean spacing, at each frequency.
std::vector<double> Ar1Spectrum(const std::vector<double> &Frequency, const TPersistence &Fit)
{
    std::vector<double> Red(Frequency.size());
    const double Rho = Fit.Rho;
    for (std::size_t I = 0; I < Frequency.size(); ++I) {
        const double C = std::cos(2 * std::numbers::pi * Frequency[I] * Fit.MeanSpacing);
        Red[I] = (1 - Rho * Rho) / (1 - 2 * Rho * C + Rho * Rho);
    }
    return Red;
}

double Mean(const std::vector<double> &V)
{
    double Sum = 0;
    for (double X : V)
        Sum += X;
    return Sum / static_cast<double>(V.size());
}

} // namespace

TSpectrum AnalyseSpectrum(TSeriesView S, double Ofac, double Hifac)
{
    TSpectrumSetup Setup;
    Setup.Ofac = Ofac;
    Setup.Hifac = Hifac;
    Setup.Surrogates = 0;
    return AnalyseSpectrum(S, Setup);
}

TSpectrum AnalyseSpectrum(TSeriesView S, const TSpectrumSetup &Setup)
{
    if (Setup.Surrogates != 0 && (Setup.Surrogates < MinSurrogates || Setup.Surrogates > MaxSurrogates))
        throw EAnalysisError(std::to_string(Setup.Surrogates) + " surrogates: give from " +
                             std::to_string(MinSurrogates) + " to " + std::to_string(MaxSurrogates) +
                             " (or 0 for the level of evenly spaced red noise)");
    const TSpectralSeries Series = detail::PrepareSpectral(S);
    const detail::TFrequencyGrid Grid = detail::FrequencyGrid(Series, Setup.Ofac, Setup.Hifac, Setup.Fmax);
    unsigned Threads = Setup.Threads > 0 ? Setup.Threads : std::max(1u, std::thread::hardware_concurrency());
    if (Setup.Surrogates == 0)
        Threads = 1;
    else
        Threads = static_cast<unsigned>(std::min<std::size_t>(Threads, Setup.Surrogates));
    detail::CheckSpectrumMemory(Series.T.size(), Grid.Count, Setup.Surrogates, Threads, Setup.MemoryAvailable);

    TSpectrum R;
    std::unique_ptr<detail::TRealFastPeriodogram> Fast;
    try {
        Fast = std::make_unique<detail::TRealFastPeriodogram>(Series.T, Grid.Df, 1, Grid.Count);
        R.Curve.Frequency.resize(Grid.Count);
        R.Curve.Power.resize(Grid.Count);
        for (std::size_t K = 0; K < Grid.Count; ++K)
            R.Curve.Frequency[K] = Fast->Frequency(K);
        const detail::TRealFastPeriodogram::TGrid Buffer = Fast->NewGrid();
        Fast->Powers(Series.Y, Series.SumSq, Buffer.get(), R.Curve.Power.data());
    } catch (const std::bad_alloc &) {
        throw EAnalysisError("not enough memory for the periodogram of " + std::to_string(Series.T.size()) +
                             " values at " + std::to_string(Grid.Count) + " frequencies");
    }
    const TPersistence Fit = PersistenceOf(Series);
    R.Tau = Fit.Tau;
    R.Rho = Fit.Rho;
    const std::size_t K = R.Curve.Frequency.size();
    const std::vector<double> Red = Ar1Spectrum(R.Curve.Frequency, Fit);

    if (Setup.Surrogates == 0) {
        // The AR(1) spectrum scaled to the periodogram's mean; each power of a periodogram of red
        // noise is the red spectrum times chi-squared with 2 degrees of freedom over 2.
        const double Scale = Mean(R.Curve.Power) / Mean(Red);
        const double Chi2 = boost::math::quantile(boost::math::chi_squared_distribution<double>(2), 0.95) / 2;
        R.RedNoise.resize(K);
        R.Level95.resize(K);
        for (std::size_t I = 0; I < K; ++I) {
            R.RedNoise[I] = Red[I] * Scale;
            R.Level95[I] = R.RedNoise[I] * Chi2;
        }
    } else {
        TSurrogateCurves C;
        try {
            C = SurrogateCurves(Series, *Fast, Fit.Tau, Setup, Threads);
        } catch (const std::bad_alloc &) {
            throw EAnalysisError("not enough memory for " + std::to_string(Setup.Surrogates) + " surrogates of " +
                                 std::to_string(Series.T.size()) + " values at " + std::to_string(K) + " frequencies");
        }
        R.Surrogates = Setup.Surrogates;
        R.Seed = Setup.Seed;
        R.RedNoise = std::move(C.Mean);
        R.Level95 = std::move(C.Level95);
        // REDFIT's correction: the ratio of the surrogates' mean to the AR(1) spectrum (both of
        // the same mean) is the bias the uneven sampling puts into the periodogram.
        const double Scale = Mean(R.RedNoise) / Mean(Red);
        R.Analytic.resize(K);
        R.CorrectedPower.resize(K);
        for (std::size_t I = 0; I < K; ++I) {
            R.Analytic[I] = Red[I] * Scale;
            R.CorrectedPower[I] = R.RedNoise[I] > 0 ? R.Curve.Power[I] * R.Analytic[I] / R.RedNoise[I] : 0.0;
        }
    }

    // Local maxima above the level (an end of the frequency range counts when it is above its
    // one neighbour), strongest first.
    const std::vector<double> &Pw = R.Curve.Power;
    for (std::size_t I = 0; I < K; ++I) {
        const bool AboveLeft = I == 0 || Pw[I] > Pw[I - 1];
        const bool AboveRight = I + 1 == K || Pw[I] >= Pw[I + 1];
        if (AboveLeft && AboveRight && Pw[I] > R.Level95[I])
            R.Peaks.push_back({R.Curve.Frequency[I], 1 / R.Curve.Frequency[I], Pw[I], R.Level95[I]});
    }
    std::stable_sort(R.Peaks.begin(), R.Peaks.end(),
                     [](const TPeak &L, const TPeak &Rt) { return L.Power > Rt.Power; });

    const double Df = R.Curve.Frequency.front();
    R.Method = "Lomb-Scargle periodogram (standard normalisation, mean removed) of " + std::to_string(Series.T.size()) +
               " values at " + std::to_string(K) + " frequencies from " + NumberText(Df) + " to " +
               NumberText(R.Curve.Frequency.back()) + " in steps of " + NumberText(Df) + " (oversampling " +
               NumberText(Setup.Ofac) + ", highest " +
               (Setup.Fmax > 0 ? "frequency " + NumberText(Setup.Fmax)
                               : NumberText(Setup.Hifac) + " x average Nyquist frequency") +
               "), fast method; equal x averaged; red noise: AR(1) fitted by least squares to the linearly "
               "detrended series, ";
    if (Fit.WhiteNoise)
        R.Method += "no persistence found (white noise)";
    else
        R.Method += "tau = " + NumberText(Fit.Tau) + (Fit.RandomWalk ? " (at the bound: a random walk)" : "") +
                    ", rho = " + NumberText(Fit.Rho) + " at the mean spacing " + NumberText(Fit.MeanSpacing);
    if (Setup.Surrogates == 0)
        R.Method += "; its spectrum for evenly spaced values scaled to the periodogram's mean; 95 % level = red noise "
                    "x chi-squared(0.95, 2 dof) / 2 (for evenly spaced values: it does not hold on uneven ones)";
    else
        R.Method += "; " + std::to_string(Setup.Surrogates) + " AR(1) surrogates with this tau on the series' own x " +
                    "(seed " + std::to_string(Setup.Seed) +
                    "), each through the same periodogram: red noise = their mean (the AR(1) spectrum with the "
                    "sampling's bias), 95 % level = their 95th percentile at each frequency; the bias-corrected "
                    "periodogram (REDFIT) = power x AR(1) spectrum / red noise";
    return R;
}

} // namespace icecore::analysis
