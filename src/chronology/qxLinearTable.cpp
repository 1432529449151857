#include "qxLinearTable.h"

#include <algorithm>
#include <cmath>
#include <thread>

TLinearTable::TLinearTable(std::vector<double> X, std::vector<double> Y) : FX(std::move(X)), FY(std::move(Y))
{
    const std::size_t N = FX.size();
    if (N < 2)
        return;
    FSlope.resize(N - 1);
    for (std::size_t j = 0; j + 1 < N; ++j)
        FSlope[j] = (FY[j + 1] - FY[j]) / (FX[j + 1] - FX[j]);
    // Two buckets per interval: most buckets then hold the start of at most one interval.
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

std::size_t TLinearTable::Interval(double x) const
{
    const std::size_t Last = FX.size() - 2; // the last interval
    std::size_t b = static_cast<std::size_t>((x - FX.front()) * FInvWidth);
    b = std::min(b, FStart.size() - 2);
    std::size_t j = FStart[b];
    // Rounding of the bucket's number can put x one bucket too far.
    while (j > 0 && FX[j] > x)
        --j;
    const std::size_t End = FStart[b + 1];
    if (End > j + 8)
        j = static_cast<std::size_t>(std::upper_bound(FX.begin() + static_cast<std::ptrdiff_t>(j),
                                                      FX.begin() + static_cast<std::ptrdiff_t>(End) + 1, x) -
                                     FX.begin()) -
            1;
    while (j < Last && FX[j + 1] <= x)
        ++j;
    return j;
}

double TLinearTable::At(double x) const
{
    if (Empty() || !(x >= FX.front() && x <= FX.back()))
        return NAN;
    if (x == FX.back())
        return FY.back();
    return Line(Interval(x), x);
}

std::size_t TLinearTable::ApplyRange(const double *In, std::size_t N, double *Out) const
{
    const double Lo = FX.front(), Hi = FX.back();
    std::size_t Outside = 0;
    std::size_t j = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const double x = In[i];
        if (!(x >= Lo && x < Hi)) {
            if (x == Hi) {
                Out[i] = FY.back();
            } else {
                Outside += !std::isnan(x);
                Out[i] = NAN;
            }
            continue;
        }
        // Sorted points mostly stay in the interval of the last one or move to the next.
        if (!(x >= FX[j] && x < FX[j + 1])) {
            if (x >= FX[j + 1] && j + 2 < FX.size() && x < FX[j + 2])
                ++j;
            else
                j = Interval(x);
        }
        Out[i] = Line(j, x);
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
    // Long inputs are split between two threads: each point is independent.
    constexpr std::size_t ThreadFrom = 1u << 20;
    if (N < ThreadFrom || std::thread::hardware_concurrency() < 2)
        return ApplyRange(In, N, Out);
    const std::size_t Half = N / 2;
    std::size_t Second = 0;
    std::thread Other([&] { Second = ApplyRange(In + Half, N - Half, Out + Half); });
    const std::size_t First = ApplyRange(In, Half, Out);
    Other.join();
    return First + Second;
}
