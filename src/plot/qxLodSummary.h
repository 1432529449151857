#pragma once

// A level-of-detail summary of a graph's points (keys never decreasing): for blocks of
// 2^Shift, 2^(2 Shift), ... points the least and greatest value and the first and last gap
// (NaN value) in the block, built once in O(n). With it the line of a long series can be
// sampled for the pixel columns of the key axis in about columns x log(n) steps instead of
// walking every visible point.
//
// Gaps: NaN values are left out of the least and greatest values. A pixel column holding a
// NaN gets the values before its first NaN (joined to the column before), a NaN, the values
// between its first and last NaN as one vertical stroke, a NaN, and the values after its
// last NaN (joined to the column after), so the line is never drawn across a gap.
//
// The summary holds no pointer to the points: Sample is given them again, and the caller
// builds a new summary whenever they change. The points are read through TLodPoints, either a
// graph's key/value pairs or two columns of numbers with the linear maps the series applies
// to them; the summary keeps the values as held (a change of the value map needs no new
// summary) and Sample gives them as held: the caller maps the values of its line.

#include <qcustomplot.h>

#include <cmath>
#include <cstdint>
#include <vector>

// Points to summarise: key I is (Keys[I * KeyStride] * KeyScale + KeyShift) + KeyOffset (its
// decimal logarithm with Log, for a logarithmic key axis), value I is Values[I * ValueStride],
// keys never decreasing.
struct TLodPoints {
    const double *Keys = nullptr;
    const double *Values = nullptr;
    qsizetype KeyStride = 1, ValueStride = 1;
    double KeyScale = 1.0, KeyShift = 0.0, KeyOffset = 0.0;
    bool Log = false;

    TLodPoints() = default;
    // A graph's points, as they are.
    TLodPoints(const QCPGraphData *Points)
        : Keys(Points ? &Points->key : nullptr), Values(Points ? &Points->value : nullptr), KeyStride(2), ValueStride(2)
    {
        static_assert(sizeof(QCPGraphData) == 2 * sizeof(double));
    }
    // Two columns; the keys mapped.
    TLodPoints(const double *X, const double *Y, double XScale, double XShift, double XOffset)
        : Keys(X), Values(Y), KeyScale(XScale), KeyShift(XShift), KeyOffset(XOffset)
    {
    }
    double Key(qsizetype I) const
    {
        const double K = Keys[I * KeyStride] * KeyScale + KeyShift + KeyOffset;
        return Log ? std::log10(K) : K;
    }
    double Value(qsizetype I) const { return Values[I * ValueStride]; }
};

class TLodSummary {
public:
    // Blocks of 2^Shift points at the lowest level (Shift 1..10).
    explicit TLodSummary(int Shift = 4);

    void Build(const TLodPoints &Points, qsizetype Count);
    void Clear();
    qsizetype Count() const { return FCount; }

    // The least and greatest non-NaN value of the points [Lo, Hi), how many of them are not
    // NaN, and where the first and last NaN are (-1 without one).
    struct TSpan {
        double Min = 0.0, Max = 0.0;
        qsizetype Values = 0;
        qsizetype FirstGap = -1, LastGap = -1;
    };
    TSpan Span(const TLodPoints &Points, qsizetype Lo, qsizetype Hi) const;
    // The least and greatest value of the points [Lo, Hi) (Lo < Hi, both within the
    // summary) where none of them is NaN; false where one is (Span then tells the gaps).
    bool SpanWithoutGaps(const TLodPoints &Points, qsizetype Lo, qsizetype Hi, double &Min, double &Max) const;

    // The line of the points [Begin, End) for pixel columns of a linear key axis where
    // pixel = Offset + Scale * key (Scale < 0 for a reversed axis): a column of one point
    // gives that point; a column of more gives its least and greatest value (at a quarter and
    // three quarters of the column), led by its first value when the column before holds no
    // points and followed by its last value when the column after holds none, as QCustomPlot's
    // adaptive sampling draws it.
    void Sample(const TLodPoints &Points, qsizetype Begin, qsizetype End, double Offset, double Scale,
                QVector<QCPGraphData> *Out) const;

    // The pixel column of a key in that mapping.
    static std::int64_t Column(double Key, double Offset, double Scale)
    {
        constexpr double Far = 4.0e18;
        const double Pixel = std::floor(Offset + Scale * Key);
        if (!(Pixel > -Far))
            return static_cast<std::int64_t>(-Far);
        if (!(Pixel < Far))
            return static_cast<std::int64_t>(Far);
        return static_cast<std::int64_t>(Pixel);
    }

private:
    // A block's least and greatest value (+inf and -inf without one), apart from where its
    // gaps are: a span without gaps reads only these, two to a block.
    struct TRange {
        double Min, Max;
    };
    // Where a block's gaps are (-1 without one) and how many values it holds.
    struct TGaps {
        qsizetype FirstGap, LastGap;
        qsizetype Values;
    };
    struct TBlock {
        TRange Range;
        TGaps Gaps;
    };
    static void Merge(TBlock &Into, const TBlock &B);
    static void MergeGaps(TGaps &Into, const TGaps &B);
    TBlock BlockAt(int Level, qsizetype Index) const;
    // The lowest level's blocks From to To, from values Stride apart (Stride 0: Points' own
    // stride). Gaps is left empty where no value is NaN; otherwise it holds the gaps of each
    // block from From on.
    template <qsizetype Stride>
    void BuildLowest(const TLodPoints &Points, TRange *Ranges, std::size_t From, std::size_t To,
                     std::vector<TGaps> &Gaps) const;
    void Add(TSpan &S, const TBlock &B) const;
    void AddPoints(TSpan &S, const TLodPoints &Points, qsizetype Lo, qsizetype Hi) const;

    int FShift;
    qsizetype FCount = 0;
    // FRanges[k] holds the full blocks of 2^((k + 1) Shift) points; FGaps[k] their gaps, or
    // nothing at all where none of the points is NaN.
    std::vector<std::vector<TRange>> FRanges;
    std::vector<std::vector<TGaps>> FGaps;
};

// The line of a graph's points for its key axis from a summary of them, built on the first
// use after the points changed. Used where the graph is long (more than LongFactor points
// per pixel of the key axis) and the view holds at least two points per pixel column (where
// QCustomPlot's adaptive sampling would sample); otherwise Sample gives false and the caller
// samples as QCustomPlot does. On a logarithmic key axis the columns are taken in the
// logarithm of the key, and points with a key not above zero (which that axis cannot place)
// are left out.
class TLodLine {
public:
    static constexpr double LongFactor = 4.0;

    bool Sample(const QCPAxis *Key, const QCPGraphDataContainer &Data, const QCPGraphDataContainer::const_iterator &Begin,
                const QCPGraphDataContainer::const_iterator &End, QVector<QCPGraphData> *Out);
    // The same for Count points read through Points, of which [Begin, End) are in view; the
    // values of the line are as held.
    bool Sample(const QCPAxis *Key, const TLodPoints &Points, qsizetype Count, qsizetype Begin, qsizetype End,
                QVector<QCPGraphData> *Out);
    // Called when the points are replaced.
    void Forget();

private:
    TLodSummary FSummary;
    // What the summary was built of.
    const double *FKeysOf = nullptr;
    const double *FValuesOf = nullptr;
};
