// Linear interpolation in a table of x strictly increasing against y, made for placing
// millions of points: an index of uniform buckets over x finds a point's interval in a step
// or two when the table's x are about evenly spaced (a chronology's depths are), and a run of
// sorted points walks the table from the last interval found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TLinearTable {
public:
    TLinearTable() = default;
    // X strictly increasing, as many Y, at least two rows (the caller has checked).
    TLinearTable(std::vector<double> X, std::vector<double> Y);

    bool Empty() const { return FX.size() < 2; }
    std::size_t Size() const { return FX.size(); }
    double Lo() const { return FX.front(); }
    double Hi() const { return FX.back(); }
    const std::vector<double> &X() const { return FX; }
    const std::vector<double> &Y() const { return FY; }

    // The value at x: Y at a row's X exactly, the straight line between two rows inside, NaN
    // outside [Lo, Hi] and for a NaN x (the same numbers as numpy.interp with NaN for left
    // and right).
    double At(double x) const;
    // Out[i] = At(In[i]) for N points (Out may be In); the count of points outside [Lo, Hi]
    // (NaN points not counted). One thread: the work is a load, a multiply-add and a store per
    // point, bound by the memory more than by the processor.
    std::size_t Apply(const double *In, std::size_t N, double *Out) const;

private:
    // One interval [X0, X1) with the line over it, together in one half of a cache line: a
    // point's interval is checked and its value drawn from one load.
    struct TSegment {
        double X0, X1, Y0, Slope;
        double Line(double x) const { return x == X0 ? Y0 : Slope * (x - X0) + Y0; }
    };
    std::vector<double> FX, FY;
    std::vector<TSegment> FSegments;
    std::vector<std::uint32_t> FStart; // per bucket: the last row whose X is at or below its left edge
    double FInvWidth = 0.0;
    // The interval holding x, for Lo <= x < Hi.
    std::size_t Interval(double x) const;
    std::size_t SlowInterval(double x, std::size_t b) const;
    std::size_t ApplyRange(const double *In, std::size_t N, double *Out) const;
};
