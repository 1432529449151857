#include "qxLinearTable.h"

#include <algorithm>
#include <cmath>

TLinearTable::TLinearTable(std::vector<double> X, std::vector<double> Y) : FX(std::move(X)), FY(std::move(Y))
{
    const std::size_t N = FX.size();
    if (N < 2)
        return;
    // The slope as numpy.interp computes it, so that both give the same numbers.
    FSegments.resize(N - 1);
    for (std::size_t j = 0; j + 1 < N; ++j)
        FSegments[j] = {FX[j], FX[j + 1], FY[j], (FY[j + 1] - FY[j]) / (FX[j + 1] - FX[j])};
    // Two buckets per interval: on an even table a point's bucket starts at its interval or
    // the one before.
    const std::size_t Buckets = 2 * (N - 1);
    const double Width = (FX.back() - FX.front()) / static_cast<double>(Buckets);
    FInvWidth = 1.0 / Width;
    FStart.resize(Buckets + 1);
    std::size_t j = 0;
    for (std::size_t b = 0; b <= Buckets; ++b) {
        const double Edge = FX.front() + static_cast<double>(b) * Width;
        while (j + 2 < N && FX[j + 1] <= Edge)
            ++j;
        FStart[b] = static_cast<std::uint32_t>(j);
    }
}

// A bucket whose start is past x (its number rounded up), or that spans many rows (an uneven
// table): a binary search within it.
std::size_t TLinearTable::SlowInterval(double x, std::size_t b) const
{
    std::size_t j = FStart[b];
    while (j > 0 && FX[j] > x)
        --j;
    const std::size_t End = std::min<std::size_t>(FStart[std::min(b + 1, FStart.size() - 1)] + 2, FX.size());
    j = static_cast<std::size_t>(std::upper_bound(FX.begin() + static_cast<std::ptrdiff_t>(j),
                                                  FX.begin() + static_cast<std::ptrdiff_t>(End), x) -
                                 FX.begin()) -
        1;
    return std::min(j, FSegments.size() - 1);
}

std::size_t TLinearTable::Interval(double x) const
{
    // The last bucket also for a number past it or none (a table of nearly no width).
    const double Bucket = (x - FX.front()) * FInvWidth;
    const std::size_t LastBucket = FStart.size() - 2;
    const std::size_t b = Bucket < static_cast<double>(LastBucket) ? static_cast<std::size_t>(Bucket) : LastBucket;
    std::size_t j = FStart[b];
    const std::size_t Last = FSegments.size() - 1;
    // Two steps without a branch cover an even table; anything else takes the search.
    j += j < Last && x >= FSegments[j].X1;
    j += j < Last && x >= FSegments[j].X1;
    const TSegment &S = FSegments[j];
    if (x >= S.X0 && (x < S.X1 || j == Last)) [[likely]]
        return j;
    return SlowInterval(x, b);
}

double TLinearTable::At(double x) const
{
    if (Empty() || !(x >= FX.front() && x <= FX.back()))
        return NAN;
    if (x == FX.back())
        return FY.back();
    return FSegments[Interval(x)].Line(x);
}

std::size_t TLinearTable::ApplyRange(const double *In, std::size_t N, double *Out) const
{
    const double Lo = FX.front(), Hi = FX.back();
    std::size_t Outside = 0;
    std::size_t j = 0;
    std::size_t i = 0;
    while (i < N) {
        double x = In[i];
        if (!(x >= Lo && x < Hi)) [[unlikely]] {
            if (x == Hi) {
                Out[i] = FY.back();
            } else {
                Outside += !std::isnan(x);
                Out[i] = NAN;
            }
            ++i;
            continue;
        }
        // A point in the interval of the one before is the sign of sorted points.
        const bool Sorted = x >= FSegments[j].X0 && x < FSegments[j].X1;
        if (!Sorted)
            j = Interval(x);
        // Sorted points: the run of them in this interval, eight at a time while all eight are
        // in it (a loop the compiler turns into vector instructions), then one at a time.
        const TSegment S = FSegments[j];
        while (Sorted && i + 8 <= N) {
            bool All = true;
            double R[8];
            for (int k = 0; k < 8; ++k) {
                const double v = In[i + k];
                All &= (v >= S.X0) & (v < S.X1);
                R[k] = S.Line(v);
            }
            if (!All)
                break;
            std::copy(R, R + 8, Out + i);
            i += 8;
        }
        if (i == N)
            break;
        x = In[i];
        if (!(x >= S.X0 && x < S.X1))
            continue;
        do {
            Out[i] = S.Line(x);
            ++i;
        } while (i < N && (x = In[i]) >= S.X0 && x < S.X1);
    }
    return Outside;
}

std::size_t TLinearTable::Apply(const double *In, std::size_t N, double *Out) const
{
    if (Empty()) {
        std::size_t Outside = 0;
        for (std::size_t i = 0; i < N; ++i) {
            Outside += !std::isnan(In[i]);
            Out[i] = NAN;
        }
        return Outside;
    }
    return ApplyRange(In, N, Out);
}
