// Two series on a common grid, their correlation and its significance, and the correlation
// against a shift of one of them.
#include "qxAnalysis.h"
#include "qxSeries.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace icecore::analysis {

using detail::NumberText;
using detail::TCleanSeries;

namespace {

// Grid counts are floor(span / step) + 1; this share of a step absorbs the rounding of a span
// that is meant to be a whole number of steps (a grid end that falls on the overlap's end).
constexpr double GridTolerance = 1e-9;

// A cleaned series with its median x spacing and the slope of each segment between
// consecutive values, which a shift of x leaves as it is: worked out once for every grid and
// every lag.
struct TInterpolated {
    TCleanSeries S;
    std::vector<double> Slope;
    double MedianSpacing = 0;
    // For the means within grid steps: Prefix[i] = sum of the first i values less Offset (their
    // mean, so that the sums keep their digits).
    std::vector<double> Prefix;
    double Offset = 0;

    TInterpolated(TSeriesView V, const char *Name) : S(detail::CleanSeries(V, Name, 2))
    {
        if (S.Size() > std::numeric_limits<std::uint32_t>::max())
            throw EAnalysisError(std::string(Name) + ": more than " +
                                 std::to_string(std::numeric_limits<std::uint32_t>::max()) + " values");
        MedianSpacing = detail::MedianSpacing(S, Slope); // the slopes' room as working space first
        Slope.resize(S.Size() - 1);
        for (std::size_t I = 0; I + 1 < S.Size(); ++I)
            Slope[I] = (S.Y[I + 1] - S.Y[I]) / (S.X[I + 1] - S.X[I]);
    }

    void MakePrefix()
    {
        if (!Prefix.empty())
            return;
        for (double V : S.Y)
            Offset += V;
        Offset /= static_cast<double>(S.Size());
        Prefix.resize(S.Size() + 1);
        Prefix[0] = 0;
        for (std::size_t I = 0; I < S.Size(); ++I)
            Prefix[I + 1] = Prefix[I] + (S.Y[I] - Offset);
    }

    double PerStep(double Step) const { return Step / MedianSpacing; }
    bool Binned(TGridding G, double Step) const
    {
        return G == TGridding::BinMean || (G == TGridding::Auto && PerStep(Step) > 2);
    }
};

struct TGridPlan {
    double Start = 0, End = 0;
    std::size_t Count = 0;

    // Points before a last one that rounding put past End (which sits on End instead).
    std::size_t Regular(double Step) const
    {
        return Count - (Start + static_cast<double>(Count - 1) * Step > End ? 1 : 0);
    }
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

// The series (its x shifted by Shift) at one G within its range, found by bisection.
double ValueAt(const TInterpolated &V, double Shift, double G)
{
    const std::span<const double> X = V.S.X;
    const auto After =
        std::upper_bound(X.begin() + 1, X.end() - 1, G, [Shift](double Gv, double Xv) { return Gv < Xv + Shift; });
    const std::size_t J = static_cast<std::size_t>(After - X.begin()) - 1;
    return V.S.Y[J] + V.Slope[J] * (G - (X[J] + Shift));
}

// Series interpolated onto regular grids. Rather than walk the series point by point (a chain
// of dependent, unpredictable steps), each value of the series marks the first grid point at or
// after it, and one pass along the grid carries the latest mark: each point's segment, without
// a branch.
class TGridder {
public:
    explicit TGridder(std::size_t MostPoints) : Marks(MostPoints, 0) {}

    // Use(k, value) for the series (its x shifted by Shift) at Start + k * Step, k < Count
    // (at most MostPoints), all within the series' shifted x range, k rising.
    template <class F>
    void Each(const TInterpolated &V, double Shift, double Start, double Step, std::size_t Count, F &&Use)
    {
        if (Count == 0)
            return;
        const double *X = V.S.X.data(), *Y = V.S.Y.data(), *Slope = V.Slope.data();
        const std::size_t LastSegment = V.S.Size() - 2;
        const double From = Start - Shift, To = From + static_cast<double>(Count - 1) * Step;
        const double PerStep = 1 / Step;
        std::uint32_t *M = Marks.data();

        // The first point's segment; then each later value (up to the last segment's start)
        // marks its grid point, a later value at the same point overwriting an earlier one.
        std::size_t J = static_cast<std::size_t>(std::upper_bound(X + 1, X + LastSegment + 1, From) - X) - 1;
        for (std::size_t I = J + 1; I <= LastSegment && X[I] <= To; ++I) {
            // ceil of a number >= 0 (X[I] > From) without a call or a rounding mode.
            const double Steps = (X[I] - From) * PerStep;
            std::size_t K = static_cast<std::size_t>(static_cast<std::int64_t>(Steps));
            K += static_cast<double>(K) < Steps ? 1 : 0;
            M[std::min(K, Count - 1)] = static_cast<std::uint32_t>(I);
        }
        for (std::size_t K = 0; K < Count; ++K) {
            J = std::max<std::size_t>(J, M[K]);
            M[K] = 0; // the marks are left clear for the next grid
            const double U = From + static_cast<double>(K) * Step;
            Use(K, Y[J] + Slope[J] * (U - X[J]));
        }
    }

    // The same on a plan's grid, whose last point may sit on its end.
    template <class F> void Each(const TInterpolated &V, double Shift, const TGridPlan &P, double Step, F &&Use)
    {
        const std::size_t Regular = P.Regular(Step);
        Each(V, Shift, P.Start, Step, Regular, Use);
        if (Regular < P.Count)
            Use(Regular, ValueAt(V, Shift, P.End));
    }

private:
    std::vector<std::uint32_t> Marks;
};

// The means of the series' values (its x shifted by Shift) within each step of the plan's grid,
// the step centred on the grid point: [g - Step / 2, g + Step / 2). A step that holds none of
// the values takes the value interpolated at its grid point.
void BinMeans(TInterpolated &V, double Shift, const TGridPlan &P, double Step, double *Out)
{
    V.MakePrefix();
    const std::span<const double> X = V.S.X;
    const double From = P.Start - Shift;
    std::size_t I = static_cast<std::size_t>(std::lower_bound(X.begin(), X.end(), From - Step / 2) - X.begin());
    for (std::size_t K = 0; K < P.Count; ++K) {
        const double Hi = From + (static_cast<double>(K) + 0.5) * Step;
        std::size_t J = I;
        while (J < X.size() && X[J] < Hi)
            ++J;
        if (J > I)
            Out[K] = V.Offset + (V.Prefix[J] - V.Prefix[I]) / static_cast<double>(J - I);
        else
            Out[K] = ValueAt(V, Shift, GridX(P, Step, K));
        I = J;
    }
}

std::string GriddingText(const char *Name, bool Binned, double PerStep)
{
    return std::string(Name) +
           (Binned ? ": the mean of its values within each step (steps centred on the grid points; an empty step "
                     "interpolated)"
                   : ": linear interpolation") +
           ", " + NumberText(PerStep, 3) + " values per step";
}

double CheckedStep(double Step, const TInterpolated &A, const TInterpolated &B)
{
    if (Step == 0)
        return std::max(A.MedianSpacing, B.MedianSpacing);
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
    return MakeCommonGrid(A, B, Step, ShiftA, TGridding::Interpolate, TGridding::Interpolate);
}

TCommonGrid MakeCommonGrid(TSeriesView A, TSeriesView B, double Step, double ShiftA, TGridding GriddingA,
                           TGridding GriddingB)
{
    if (!std::isfinite(ShiftA))
        throw EAnalysisError("shift of series A " + NumberText(ShiftA) + ": not a number");
    TInterpolated IA(A, "series A"), IB(B, "series B");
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
    G.BinnedA = IA.Binned(GriddingA, G.Step);
    G.BinnedB = IB.Binned(GriddingB, G.Step);
    G.PerStepA = IA.PerStep(G.Step);
    G.PerStepB = IB.PerStep(G.Step);
    TGridder Gridder(P.Count);
    if (G.BinnedA)
        BinMeans(IA, ShiftA, P, G.Step, G.A.data());
    else
        Gridder.Each(IA, ShiftA, P, G.Step, [&G](std::size_t K, double V) { G.A[K] = V; });
    if (G.BinnedB)
        BinMeans(IB, 0, P, G.Step, G.B.data());
    else
        Gridder.Each(IB, 0, P, G.Step, [&G](std::size_t K, double V) { G.B[K] = V; });
    G.MethodA = GriddingText("series A", G.BinnedA, G.PerStepA);
    G.MethodB = GriddingText("series B", G.BinnedB, G.PerStepB);

    if (!G.BinnedA && !G.BinnedB)
        G.Method = "linear interpolation on a common grid of ";
    else
        G.Method = (G.BinnedA && G.BinnedB ? "means within each step" : "interpolation and means within each step") +
                   std::string(" on a common grid of ");
    G.Method += std::to_string(P.Count) + " points from " + NumberText(G.X.front()) + " to " + NumberText(G.X.back()) +
                " in steps of " + NumberText(G.Step) +
                (G.DefaultStep ? " (default: larger median spacing)" : " (as chosen)") + "; " + G.MethodA + "; " +
                G.MethodB + "; equal x averaged";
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
    return ScanLags(A, B, Step, LagMin, LagMax, LagStep, TGridding::Interpolate, TGridding::Interpolate);
}

TLagScan ScanLags(TSeriesView A, TSeriesView B, double Step, double LagMin, double LagMax, double LagStep,
                  TGridding GriddingA, TGridding GriddingB)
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

    TInterpolated IA(A, "series A"), IB(B, "series B");
    TLagScan Scan;
    Scan.Step = CheckedStep(Step, IA, IB);
    const bool BinnedA = IA.Binned(GriddingA, Scan.Step), BinnedB = IB.Binned(GriddingB, Scan.Step);

    // No overlap is longer than the shorter series: that bounds every lag's grid.
    const std::size_t MostPoints = GridCount(0, std::min(IA.S.Span(), IB.S.Span()), Scan.Step);
    if (MostPoints > MaxGridPoints)
        throw EAnalysisError("a step of " + NumberText(Scan.Step) + " makes more than " +
                             std::to_string(MaxGridPoints) + " grid points: choose a larger step");
    if (static_cast<double>(LagCount) * static_cast<double>(MostPoints) > MaxLagScanPoints)
        throw EAnalysisError(std::to_string(LagCount) + " lags of up to " + std::to_string(MostPoints) +
                             " grid points each are too much work: choose fewer lags or a larger step");

    // The overlap opens at the first x of A (shifted) or of B. Where B's opens it, the grid is
    // B's first x + k step at every such lag, and B's values there are the same for all of them;
    // where A's opens it, A's values are those at A's own first x + k step. So each series is
    // interpolated once onto its own grid, and each lag interpolates only the other one.
    TGridder Gridder(MostPoints + 1);
    const auto OwnGrid = [&Scan, &Gridder, MostPoints](const TInterpolated &V) {
        TGridPlan P;
        P.Start = V.S.X.front();
        P.End = V.S.X.back();
        P.Count = std::min(GridCount(P.Start, P.End, Scan.Step), MostPoints + 1);
        std::vector<double> Values(P.Regular(Scan.Step));
        Gridder.Each(V, 0, P.Start, Scan.Step, Values.size(), [&Values](std::size_t K, double Y) { Values[K] = Y; });
        return Values;
    };
    const std::vector<double> OwnA = OwnGrid(IA), OwnB = OwnGrid(IB);

    // Sums of values less an offset near their mean, so that r in one pass keeps its digits.
    const auto Mean = [](std::span<const double> V) {
        double Sum = 0;
        for (double X : V)
            Sum += X;
        return Sum / static_cast<double>(V.size());
    };
    const double OffsetA = Mean(IA.S.Y), OffsetB = Mean(IB.S.Y);

    std::vector<double> ValuesA, ValuesB;
    Scan.Points.resize(LagCount);
    Scan.BestLag = Scan.RBestLag = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t K = 0; K < LagCount; ++K) {
        TLagPoint &L = Scan.Points[K];
        L.Lag = std::min(LagMin + static_cast<double>(K) * LagStep, LagMax);
        L.R = std::numeric_limits<double>::quiet_NaN();
        L.N = 0;
        const TGridPlan P = PlanGrid(IA, IB, Scan.Step, L.Lag);
        if (P.End < P.Start || P.Count < 3)
            continue;

        double Sa = 0, Sb = 0, Saa = 0, Sbb = 0, Sab = 0;
        const auto Add = [&](double Va, double Vb) {
            const double Da = Va - OffsetA, Db = Vb - OffsetB;
            Sa += Da;
            Sb += Db;
            Saa += Da * Da;
            Sbb += Db * Db;
            Sab += Da * Db;
        };
        if (BinnedA || BinnedB) {
            // Each shift's grid made as MakeCommonGrid makes it.
            ValuesA.resize(P.Count);
            ValuesB.resize(P.Count);
            if (BinnedA)
                BinMeans(IA, L.Lag, P, Scan.Step, ValuesA.data());
            else
                Gridder.Each(IA, L.Lag, P, Scan.Step, [&](std::size_t I, double V) { ValuesA[I] = V; });
            if (BinnedB)
                BinMeans(IB, 0, P, Scan.Step, ValuesB.data());
            else
                Gridder.Each(IB, 0, P, Scan.Step, [&](std::size_t I, double V) { ValuesB[I] = V; });
            for (std::size_t I = 0; I < P.Count; ++I)
                Add(ValuesA[I], ValuesB[I]);
        } else {
            // Points past the series' own grid (only rounding could make them) and a last point on
            // the overlap's end are worked out on their own.
            const bool AOpens = P.Start == IA.S.X.front() + L.Lag;
            const std::vector<double> &Own = AOpens ? OwnA : OwnB;
            const std::size_t Regular = std::min(P.Regular(Scan.Step), Own.size());
            if (AOpens)
                Gridder.Each(IB, 0, P.Start, Scan.Step, Regular, [&](std::size_t I, double Vb) { Add(Own[I], Vb); });
            else
                Gridder.Each(IA, L.Lag, P.Start, Scan.Step, Regular,
                             [&](std::size_t I, double Va) { Add(Va, Own[I]); });
            for (std::size_t I = Regular; I < P.Count; ++I) {
                const double G = GridX(P, Scan.Step, I);
                Add(ValueAt(IA, L.Lag, G), ValueAt(IB, 0, G));
            }
        }

        const double N = static_cast<double>(P.Count);
        const double Vaa = Saa - Sa * Sa / N, Vbb = Sbb - Sb * Sb / N;
        // A series constant over the overlap leaves only rounding in its variance.
        if (!(Vaa > 1e-12 * Saa) || !(Vbb > 1e-12 * Sbb))
            continue;
        L.R = std::clamp((Sab - Sa * Sb / N) / std::sqrt(Vaa * Vbb), -1.0, 1.0);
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
