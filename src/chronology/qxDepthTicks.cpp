#include "qxDepthTicks.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// The shallowest and deepest depth whose age (linear between the table's rows) lies in
// [Low, High]; false when none does. The ages may turn back in places (the air age does).
bool DepthSpan(const TLinearTable &Curve, double Low, double High, double &Shallow, double &Deep)
{
    const std::vector<double> &D = Curve.X();
    const std::vector<double> &A = Curve.Y();
    bool Found = false;
    const auto Take = [&](double Depth) {
        Shallow = Found ? std::min(Shallow, Depth) : Depth;
        Deep = Found ? std::max(Deep, Depth) : Depth;
        Found = true;
    };
    for (std::size_t I = 0; I + 1 < D.size(); ++I) {
        const double A0 = A[I], A1 = A[I + 1];
        const double Lo = std::min(A0, A1), Hi = std::max(A0, A1);
        if (Hi < Low || Lo > High)
            continue;
        // The part of the segment inside the range: its ends, or where it crosses a bound.
        const auto DepthAt = [&](double Age) {
            return A1 == A0 ? D[I] : D[I] + (Age - A0) / (A1 - A0) * (D[I + 1] - D[I]);
        };
        Take(A0 >= Low && A0 <= High ? D[I] : DepthAt(A0 < Low ? Low : High));
        Take(A1 >= Low && A1 <= High ? D[I + 1] : DepthAt(A1 < Low ? Low : High));
    }
    return Found;
}

} // namespace

double RoundDepthStep(double Span, int Wanted)
{
    const double Raw = Span / std::max(1, Wanted);
    if (!(Raw > 0) || !std::isfinite(Raw))
        return 1.0;
    const double Power = std::pow(10.0, std::floor(std::log10(Raw)));
    for (const double Mantissa : {1.0, 2.0, 5.0, 10.0})
        if (Mantissa * Power >= Raw * (1 - 1e-12))
            return Mantissa * Power;
    return 10.0 * Power;
}

std::vector<TDepthTick> DepthTicksForAges(const TChronology &Chronology, TChronAge Age, double AgeLow, double AgeHigh,
                                          int Wanted)
{
    std::vector<TDepthTick> Ticks;
    if (!Chronology.Has(Age) || std::isnan(AgeLow) || std::isnan(AgeHigh))
        return Ticks;
    if (AgeLow > AgeHigh)
        std::swap(AgeLow, AgeHigh);
    const TLinearTable &Curve = Chronology.Curve(Age);
    double Shallow = 0, Deep = 0;
    if (!DepthSpan(Curve, AgeLow, AgeHigh, Shallow, Deep))
        return Ticks;
    const double Step = RoundDepthStep(Deep - Shallow, Wanted);
    // Multiples of the step counted as whole numbers, so that 0.1 m steps stay round.
    const double First = std::ceil(Shallow / Step - 1e-9), Last = std::floor(Deep / Step + 1e-9);
    for (double K = First; K <= Last; ++K) {
        const double Depth = K * Step;
        const double At = Curve.At(Depth);
        if (std::isnan(At) || At < AgeLow || At > AgeHigh)
            continue;
        Ticks.push_back({Depth, At});
    }
    return Ticks;
}

std::string DepthAxisTitle(const std::string &Core)
{
    return "Depth " + Core + " (m)";
}
