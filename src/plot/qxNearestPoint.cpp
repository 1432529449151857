#include "qxNearestPoint.h"

#include "qxChartModel.h"

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Whether a point can be placed on the axes and so be found.
bool Placeable(const QCPAxis *Key, const QCPAxis *Value, double X, double Y)
{
    if (!std::isfinite(X) || !std::isfinite(Y))
        return false;
    return !((Key->scaleType() == QCPAxis::stLogarithmic && X <= 0.0) ||
             (Value->scaleType() == QCPAxis::stLogarithmic && Y <= 0.0));
}

// How far, in pixels, the cursor at pixel C lies from the pixels of the values [Lo, Hi] on
// an axis: none inside. The axis maps values to pixels in order (either way), so every value
// of the range lies at least this far away. On a logarithmic axis a range reaching zero or
// below has no pixel for its low end: it is counted as near.
double Apart(const QCPAxis *Axis, double Lo, double Hi, double C)
{
    if (Axis->scaleType() == QCPAxis::stLogarithmic && Lo <= 0.0)
        return 0.0;
    const double P1 = Axis->coordToPixel(Lo);
    const double P2 = Axis->coordToPixel(Hi);
    const double A = std::min(P1, P2);
    const double B = std::max(P1, P2);
    return C < A ? A - C : C > B ? C - B : 0.0;
}

} // namespace

void TqxNearestPoint::Follow(const TLineSeries &Series)
{
    if (Series.Count() < BoxedFrom) {
        FBlocks.clear();
        FGroups.clear();
        FCount = -1;
        return;
    }
    if (FCount == Series.Count() && FRevision == Series.DataRevision())
        return;
    Build(Series);
}

void TqxNearestPoint::Build(const TLineSeries &Series)
{
    constexpr double Inf = std::numeric_limits<double>::infinity();
    const TBox Empty{Inf, -Inf, Inf, -Inf};
    const int Count = Series.Count();
    const std::size_t Blocks = (static_cast<std::size_t>(Count) + (1u << BlockShift) - 1) >> BlockShift;
    FBlocks.assign(Blocks, Empty);
    for (int I = 0; I < Count; ++I) {
        const double X = Series.XValue(I);
        const double Y = Series.YValue(I);
        if (!std::isfinite(X) || !std::isfinite(Y))
            continue;
        TBox &B = FBlocks[static_cast<std::size_t>(I) >> BlockShift];
        B.X1 = std::min(B.X1, X);
        B.X2 = std::max(B.X2, X);
        B.Y1 = std::min(B.Y1, Y);
        B.Y2 = std::max(B.Y2, Y);
    }
    FGroups.assign((Blocks + (1u << GroupShift) - 1) >> GroupShift, Empty);
    for (std::size_t I = 0; I < Blocks; ++I) {
        const TBox &B = FBlocks[I];
        TBox &G = FGroups[I >> GroupShift];
        G.X1 = std::min(G.X1, B.X1);
        G.X2 = std::max(G.X2, B.X2);
        G.Y1 = std::min(G.Y1, B.Y1);
        G.Y2 = std::max(G.Y2, B.Y2);
    }
    FCount = Count;
    FRevision = Series.DataRevision();
}

bool TqxNearestPoint::Scan(const TLineSeries &Series, const QCPAxis *Key, const QCPAxis *Value, double X, double Y,
                           int Begin, int End, double &Best, int &Point)
{
    bool Found = false;
    for (int J = Begin; J < End; ++J) {
        const double PX = Series.XValue(J);
        const double PY = Series.YValue(J);
        if (!Placeable(Key, Value, PX, PY))
            continue;
        const double DX = Key->coordToPixel(PX) - X;
        const double DY = Value->coordToPixel(PY) - Y;
        const double D = DX * DX + DY * DY;
        if (D <= Best) {
            Best = D;
            Point = J;
            Found = true;
        }
    }
    return Found;
}

bool TqxNearestPoint::Search(const TLineSeries &Series, const QCPAxis *Key, const QCPAxis *Value, double X, double Y,
                             double Radius, double &Best, int &Point) const
{
    int Begin = 0, End = Series.Count();
    if (Series.XNeverDecreases()) {
        // Sorted x: only the points within the radius across are looked at.
        const double X1 = Key->pixelToCoord(X - Radius);
        const double X2 = Key->pixelToCoord(X + Radius);
        const double Lo = std::min(X1, X2), Hi = std::max(X1, X2);
        int A = 0, B = End;
        while (A < B) { // the first point with x not below Lo
            const int M = A + (B - A) / 2;
            if (Series.XValue(M) < Lo)
                A = M + 1;
            else
                B = M;
        }
        Begin = A;
        B = End;
        while (A < B) { // the first point with x above Hi
            const int M = A + (B - A) / 2;
            if (!(Hi < Series.XValue(M)))
                A = M + 1;
            else
                B = M;
        }
        End = A;
    }
    if (FCount != Series.Count() || FRevision != Series.DataRevision() || End - Begin < (1 << BlockShift))
        return Scan(Series, Key, Value, X, Y, Begin, End, Best, Point);

    // A box whose pixels all lie farther than the best distance holds no point to take: the
    // mapping keeps the order of values, so each point's pixel lies within its box's pixels.
    auto Far = [&](const TBox &B) {
        if (B.X1 > B.X2)
            return true;
        const double DX = Apart(Key, B.X1, B.X2, X);
        const double DY = Apart(Value, B.Y1, B.Y2, Y);
        return DX * DX + DY * DY > Best;
    };
    bool Found = false;
    const int BlockSize = 1 << BlockShift;
    const int GroupSize = BlockSize << GroupShift;
    int J = Begin;
    while (J < End) {
        const int Group = J / GroupSize;
        const int GroupEnd = std::min(End, (Group + 1) * GroupSize);
        // A box bounds every point of its group or block, so also the part of one in range.
        if (Far(FGroups[static_cast<std::size_t>(Group)])) {
            J = GroupEnd;
            continue;
        }
        while (J < GroupEnd) {
            const int Block = J / BlockSize;
            const int BlockEnd = std::min(GroupEnd, (Block + 1) * BlockSize);
            if (!Far(FBlocks[static_cast<std::size_t>(Block)]))
                Found = Scan(Series, Key, Value, X, Y, J, BlockEnd, Best, Point) || Found;
            J = BlockEnd;
        }
    }
    return Found;
}
