// The point of a series nearest to the cursor, without copying the points: a series whose x
// never decreases is looked at only between the x a few pixels either side of the cursor
// (binary search), and a long series through the bounding boxes of blocks of its points (in
// the order held), so that a block far from the cursor is passed over whole. A move of the
// cursor over ten million points then costs about the blocks near it.
//
// The point found is the one the plain search over every point gives: the nearest within the
// radius, the last one held of those equally near (and the search may go on from a nearer
// one found before, in another series).
#pragma once

#include <cstdint>
#include <vector>

class QCPAxis;
class TLineSeries;

class TqxNearestPoint {
public:
    // Series shorter than this are looked at point by point; longer ones get block boxes.
    static constexpr int BoxedFrom = 4096;
    static constexpr int BlockShift = 6; // 64 points a block
    static constexpr int GroupShift = 6; // 64 blocks a group

    // Makes the boxes of Series where it is long and they are not of its current points.
    void Follow(const TLineSeries &Series);

    // Looks through Series (drawn against Key and Value) for a point whose squared pixel
    // distance from (X, Y) is at most Best; on one, Best becomes its distance and Point its
    // index, and the result is true.
    bool Search(const TLineSeries &Series, const QCPAxis *Key, const QCPAxis *Value, double X, double Y, double Radius,
                double &Best, int &Point) const;

private:
    struct TBox {
        double X1, X2, Y1, Y2; // least and greatest finite x and y; X1 > X2 without a point
    };
    void Build(const TLineSeries &Series);
    // Points [Begin, End) of Series, one by one.
    static bool Scan(const TLineSeries &Series, const QCPAxis *Key, const QCPAxis *Value, double X, double Y, int Begin,
                     int End, double &Best, int &Point);

    std::uint64_t FRevision = 0;
    int FCount = -1;
    std::vector<TBox> FBlocks;
    std::vector<TBox> FGroups;
};
