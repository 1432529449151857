// Red noise for a periodogram: the persistence time of an AR(1) process fitted to the uneven
// series (least squares, after Mudelsee's estimator as REDFIT uses it), that process's spectrum
// on the periodogram's frequencies and its 95 % level, and the peaks above that level.
#include "qxPeriodogram.h"

#include <boost/math/distributions/chi_squared.hpp>
#include <boost/math/tools/minima.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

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

TSpectrum AnalyseSpectrum(TSeriesView S, double Ofac, double Hifac)
{
    const TSpectralSeries Series = detail::PrepareSpectral(S);
    TSpectrum R;
    R.Curve = detail::DefaultFastPeriodogram(Series, Ofac, Hifac);
    const TPersistence Fit = PersistenceOf(Series);
    R.Tau = Fit.Tau;
    R.Rho = Fit.Rho;

    // The AR(1) spectrum at the mean spacing, scaled to the periodogram's mean.
    const std::size_t K = R.Curve.Frequency.size();
    R.RedNoise.resize(K);
    double SumRed = 0, SumPower = 0;
    for (std::size_t I = 0; I < K; ++I) {
        const double Rho = Fit.Rho;
        const double C = std::cos(2 * std::numbers::pi * R.Curve.Frequency[I] * Fit.MeanSpacing);
        R.RedNoise[I] = (1 - Rho * Rho) / (1 - 2 * Rho * C + Rho * Rho);
        SumRed += R.RedNoise[I];
        SumPower += R.Curve.Power[I];
    }
    const double Scale = SumPower / SumRed;
    // Each power of a periodogram of red noise is the red spectrum times chi-squared with
    // 2 degrees of freedom over 2.
    const double Chi2 = boost::math::quantile(boost::math::chi_squared_distribution<double>(2), 0.95) / 2;
    R.Level95.resize(K);
    for (std::size_t I = 0; I < K; ++I) {
        R.RedNoise[I] *= Scale;
        R.Level95[I] = R.RedNoise[I] * Chi2;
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
               NumberText(Ofac) + ", highest " + NumberText(Hifac) +
               " x average Nyquist frequency), fast method; equal x averaged; red noise: AR(1) fitted by least "
               "squares to the linearly detrended series, ";
    if (Fit.WhiteNoise)
        R.Method += "no persistence found (white noise)";
    else
        R.Method += "tau = " + NumberText(Fit.Tau) + (Fit.RandomWalk ? " (at the bound: a random walk)" : "") +
                    ", rho = " + NumberText(Fit.Rho) + " at the mean spacing " + NumberText(Fit.MeanSpacing);
    R.Method +=
        "; its spectrum scaled to the periodogram's mean; 95 % level = red noise x chi-squared(0.95, 2 dof) / 2";
    return R;
}

} // namespace icecore::analysis
