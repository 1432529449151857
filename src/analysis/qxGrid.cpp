// Two series on a common grid, their correlation and its significance, and the correlation
// against a shift of one of them.
#include "qxAnalysis.h"
#include "qxSeries.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <limits>

namespace icecore::analysis {

using detail::NumberText;
using detail::TCleanSeries;

namespace {

// Grid counts are floor(span / step) + 1; this share of a step absorbs the rounding of a span
// that is meant to be a whole number of steps (a grid end that falls on the overlap's end).
constexpr double GridTolerance = 1e-9;

// A cleaned series with the slope of each segment between consecutive values, which a shift of
// x leaves as it is: the slopes are worked out once for every grid and every lag.
struct TInterpolated {
    TCleanSeries S;
    std::vector<double> Slope;

    TInterpolated(TSeriesView V, const char *Name) : S(detail::CleanSeries(V, Name, 2))
    {
        Slope.resize(S.Size() - 1);
        for (std::size_t I = 0; I + 1 < S.Size(); ++I)
            Slope[I] = (S.Y[I + 1] - S.Y[I]) / (S.X[I + 1] - S.X[I]);
    }
};

struct TGridPlan {
    double Start = 0, End = 0;
    std::size_t Count = 0;
};

// Points start + k * step, k = 0.., not beyond end, or 0 when end < start.
std::size_t GridCount(double Start, double End, double Step)
{
    if (End < Start)
        return 0;
    const double Steps = (End - Start) / Step;
    if (!(Steps < static_cast<double>(MaxGridPoints)))
        return MaxGridPoints + 1;
    return static_cast<std::size_t>(std::floor(Steps + GridTolerance)) + 1;
}

TGridPlan PlanGrid(const TInterpolated &A, const TInterpolated &B, double Step, double ShiftA)
{
    TGridPlan P;
    P.Start = std::max(A.S.X.front() + ShiftA, B.S.X.front());
    P.End = std::min(A.S.X.back() + ShiftA, B.S.X.back());
    P.Count = GridCount(P.Start, P.End, Step);
    return P;
}

double GridX(const TGridPlan &P, double Step, std::size_t K)
{
    return std::min(P.Start + static_cast<double>(K) * Step, P.End);
}

// The series (its x shifted by Shift) at the plan's grid points, into Out: one walk along the
// series for all of them, since both are sorted. The grid lies within the series' x range.
void Interpolate(const TInterpolated &V, double Shift, const TGridPlan &P, double Step, double *Out)
{
    const std::vector<double> &X = V.S.X;
    const std::vector<double> &Y = V.S.Y;
    const std::size_t LastSegment = X.size() - 2;
    std::size_t J = 0;
    for (std::size_t K = 0; K < P.Count; ++K) {
        const double G = GridX(P, Step, K);
        while (J < LastSegment && X[J + 1] + Shift <= G)
            ++J;
        Out[K] = Y[J] + V.Slope[J] * (G - (X[J] + Shift));
    }
}

double CheckedStep(double Step, const TInterpolated &A, const TInterpolated &B)
{
    if (Step == 0)
        return std::max(detail::MedianSpacing(A.S), detail::MedianSpacing(B.S));
    if (!std::isfinite(Step) || Step < 0)
        throw EAnalysisError("grid step " + NumberText(Step) + ": a step must be a positive number");
    return Step;
}

// Pearson's r of A and B; NaN when either is constant.
double PearsonR(const double *A, const double *B, std::size_t N)
{
    double MeanA = 0, MeanB = 0;
    for (std::size_t I = 0; I < N; ++I) {
        MeanA += A[I];
        MeanB += B[I];
    }
    MeanA /= static_cast<double>(N);
    MeanB /= static_cast<double>(N);
    double Saa = 0, Sbb = 0, Sab = 0;
    for (std::size_t I = 0; I < N; ++I) {
        const double Da = A[I] - MeanA, Db = B[I] - MeanB;
        Saa += Da * Da;
        Sbb += Db * Db;
        Sab += Da * Db;
    }
    if (!(Saa > 0) || !(Sbb > 0))
        return std::numeric_limits<double>::quiet_NaN();
    return std::clamp(Sab / std::sqrt(Saa * Sbb), -1.0, 1.0);
}

// sum (v_i - mean)(v_i+1 - mean) / sum (v_i - mean)^2.
double Lag1Autocorrelation(const std::vector<double> &V)
{
    double Mean = 0;
    for (double X : V)
        Mean += X;
    Mean /= static_cast<double>(V.size());
    double Num = 0, Den = 0;
    for (std::size_t I = 0; I < V.size(); ++I) {
        const double D = V[I] - Mean;
        Den += D * D;
        if (I + 1 < V.size())
            Num += D * (V[I + 1] - Mean);
    }
    return Num / Den;
}

} // namespace

TCommonGrid MakeCommonGrid(TSeriesView A, TSeriesView B, double Step, double ShiftA)
{
    if (!std::isfinite(ShiftA))
        throw EAnalysisError("shift of series A " + NumberText(ShiftA) + ": not a number");
    const TInterpolated IA(A, "series A"), IB(B, "series B");
    TCommonGrid G;
    G.DefaultStep = Step == 0;
    G.Step = CheckedStep(Step, IA, IB);
    G.ShiftA = ShiftA;

    const TGridPlan P = PlanGrid(IA, IB, G.Step, ShiftA);
    const std::string Ranges = "series A" + std::string(ShiftA != 0 ? " (shifted)" : "") + " spans " +
                               NumberText(IA.S.X.front() + ShiftA) + " to " + NumberText(IA.S.X.back() + ShiftA) +
                               ", series B " + NumberText(IB.S.X.front()) + " to " + NumberText(IB.S.X.back());
    if (P.End < P.Start)
        throw EAnalysisError("the series do not overlap in x: " + Ranges);
    if (P.Count > MaxGridPoints)
        throw EAnalysisError("a step of " + NumberText(G.Step) + " over the overlap " + NumberText(P.Start) + " to " +
                             NumberText(P.End) + " makes more than " + std::to_string(MaxGridPoints) +
                             " grid points: choose a larger step");
    if (P.Count < 3)
        throw EAnalysisError("the overlap " + NumberText(P.Start) + " to " + NumberText(P.End) + " holds " +
                             std::to_string(P.Count) + " grid point" + (P.Count == 1 ? "" : "s") + " at a step of " +
                             NumberText(G.Step) + ", at least 3 needed (" + Ranges + ")");

    G.Start = P.Start;
    G.X.resize(P.Count);
    for (std::size_t K = 0; K < P.Count; ++K)
        G.X[K] = GridX(P, G.Step, K);
    G.A.resize(P.Count);
    G.B.resize(P.Count);
    Interpolate(IA, ShiftA, P, G.Step, G.A.data());
    Interpolate(IB, 0, P, G.Step, G.B.data());

    G.Method = "linear interpolation on a common grid of " + std::to_string(P.Count) + " points from " +
               NumberText(G.X.front()) + " to " + NumberText(G.X.back()) + " in steps of " + NumberText(G.Step) +
               (G.DefaultStep ? " (default: larger median spacing)" : " (as chosen)") + "; equal x averaged";
    if (ShiftA != 0)
        G.Method += "; series A shifted by " + NumberText(ShiftA);
    G.Method += "; no extrapolation";
    return G;
}

TCorrelation Correlate(const TCommonGrid &Grid)
{
    const std::size_t N = Grid.A.size();
    if (N < 3 || Grid.B.size() != N)
        throw EAnalysisError("a correlation needs two series of the same 3 or more grid points");
    TCorrelation C;
    C.N = N;
    C.R = PearsonR(Grid.A.data(), Grid.B.data(), N);
    if (std::isnan(C.R))
        throw EAnalysisError(std::string("series ") + (PearsonR(Grid.A.data(), Grid.A.data(), N) > 0 ? "B" : "A") +
                             " is constant on the common grid: no correlation");
    C.R2 = C.R * C.R;
    C.Rho1 = Lag1Autocorrelation(Grid.A);
    C.Rho2 = Lag1Autocorrelation(Grid.B);

    // Persistent series hold fewer independent values than grid points. The effective number is
    // kept within [3, N]: below 3 there would be no degree of freedom left for the test, and
    // above N (autocorrelations of opposite signs) it would count more values than there are.
    const double Product = C.Rho1 * C.Rho2;
    const double Dn = static_cast<double>(N);
    C.NEff = Product <= -1 ? Dn : std::clamp(Dn * (1 - Product) / (1 + Product), 3.0, Dn);

    if (std::fabs(C.R) >= 1) {
        C.P = 0;
    } else {
        const double Df = C.NEff - 2;
        const double T = std::fabs(C.R) * std::sqrt(Df / (1 - C.R2));
        const boost::math::students_t_distribution<double> Student(Df);
        C.P = std::min(1.0, 2 * boost::math::cdf(boost::math::complement(Student, T)));
    }
    return C;
}

TLagScan ScanLags(TSeriesView A, TSeriesView B, double Step, double LagMin, double LagMax, double LagStep)
{
    if (!std::isfinite(LagMin) || !std::isfinite(LagMax) || !std::isfinite(LagStep) || !(LagStep > 0) ||
        LagMin > LagMax)
        throw EAnalysisError("lags from " + NumberText(LagMin) + " to " + NumberText(LagMax) + " in steps of " +
                             NumberText(LagStep) + ": the lags need a first lag not above the last and a step above 0");
    const double LagSteps = (LagMax - LagMin) / LagStep;
    if (!(LagSteps < static_cast<double>(MaxLags)))
        throw EAnalysisError("lags from " + NumberText(LagMin) + " to " + NumberText(LagMax) + " in steps of " +
                             NumberText(LagStep) + " are more than " + std::to_string(MaxLags) + " lags");
    const std::size_t LagCount = static_cast<std::size_t>(std::floor(LagSteps + GridTolerance)) + 1;

    const TInterpolated IA(A, "series A"), IB(B, "series B");
    TLagScan Scan;
    Scan.Step = CheckedStep(Step, IA, IB);

    // No overlap is longer than the shorter series: that bounds every lag's grid.
    const std::size_t MostPoints = GridCount(0, std::min(IA.S.Span(), IB.S.Span()), Scan.Step);
    if (MostPoints > MaxGridPoints)
        throw EAnalysisError("a step of " + NumberText(Scan.Step) + " makes more than " +
                             std::to_string(MaxGridPoints) + " grid points: choose a larger step");
    std::vector<double> GA(MostPoints + 1), GB(MostPoints + 1);

    Scan.Points.resize(LagCount);
    Scan.BestLag = Scan.RBestLag = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t K = 0; K < LagCount; ++K) {
        TLagPoint &L = Scan.Points[K];
        L.Lag = std::min(LagMin + static_cast<double>(K) * LagStep, LagMax);
        L.R = std::numeric_limits<double>::quiet_NaN();
        L.N = 0;
        TGridPlan P = PlanGrid(IA, IB, Scan.Step, L.Lag);
        if (P.End < P.Start || P.Count < 3)
            continue;
        P.Count = std::min(P.Count, MostPoints + 1); // only rounding could go past the bound
        Interpolate(IA, L.Lag, P, Scan.Step, GA.data());
        Interpolate(IB, 0, P, Scan.Step, GB.data());
        L.R = PearsonR(GA.data(), GB.data(), P.Count);
        if (std::isnan(L.R))
            continue;
        L.N = P.Count;
        if (std::isnan(Scan.RBestLag) || L.R > Scan.RBestLag) {
            Scan.RBestLag = L.R;
            Scan.BestLag = L.Lag;
        }
    }
    if (std::isnan(Scan.RBestLag))
        throw EAnalysisError("no lag from " + NumberText(LagMin) + " to " + NumberText(LagMax) +
                             " leaves the series an overlap of 3 grid points at a step of " + NumberText(Scan.Step) +
                             " with both varying");
    return Scan;
}

} // namespace icecore::analysis
