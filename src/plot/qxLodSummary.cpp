#include "qxLodSummary.h"

#include "qxLargeBuffer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double Infinity = std::numeric_limits<double>::infinity();
constexpr double Gap = std::numeric_limits<double>::quiet_NaN();

// Whether two pixel columns have a column between them.
bool Apart(std::int64_t A, std::int64_t B)
{
    return A - B > 1 || B - A > 1;
}

} // namespace

TLodSummary::TLodSummary(int Shift)
    : FShift(std::clamp(Shift, 1, 10))
{
}

void TLodSummary::Clear()
{
    FCount = 0;
    FLevels.clear();
}

void TLodSummary::Build(const TLodPoints &Points, qsizetype Count)
{
    Clear();
    FCount = std::max<qsizetype>(Count, 0);
    // The lowest level straight from the points. Its room (a fortieth of the points' bytes
    // and more) is asked for in one call: new memory page by page is dear.
    const auto Blocks = static_cast<std::size_t>(FCount >> FShift);
    std::vector<TBlock> Level;
    Level.reserve(Blocks);
    AdviseLargeBuffer(Level.data(), Blocks * sizeof(TBlock));
    Level.resize(Blocks);
    if (Points.ValueStride == 1)
        BuildLowest<1>(Points, Level);
    else if (Points.ValueStride == 2)
        BuildLowest<2>(Points, Level);
    else
        BuildLowest<0>(Points, Level);
    // Each further level from the one below, Fan blocks to one, full blocks only.
    while (!Level.empty()) {
        std::vector<TBlock> Up(Level.size() >> FShift);
        for (std::size_t B = 0; B < Up.size(); ++B) {
            TBlock Block{Infinity, -Infinity, -1, -1, 0};
            for (std::size_t J = B << FShift; J < (B + 1) << FShift; ++J)
                Merge(Block, Level[J]);
            Up[B] = Block;
        }
        FLevels.push_back(std::move(Level));
        Level = std::move(Up);
    }
}

template <qsizetype Stride> void TLodSummary::BuildLowest(const TLodPoints &Points, std::vector<TBlock> &Level) const
{
    const qsizetype Step = Stride > 0 ? Stride : Points.ValueStride;
    const qsizetype Fan = qsizetype(1) << FShift;
    const double *const Values = Points.Values;
    for (std::size_t B = 0; B < Level.size(); ++B) {
        TBlock Block{Infinity, -Infinity, -1, -1, 0};
        const qsizetype First = static_cast<qsizetype>(B) << FShift;
        const double *const P = Values + First * Step;
        // Without a branch per point: a NaN compares false, so min and max pass it by; the
        // gaps are looked for only in a block that has one. Four minima and maxima run side
        // by side, so that the comparisons do not wait on each other.
        double Min[4] = {Infinity, Infinity, Infinity, Infinity};
        double Max[4] = {-Infinity, -Infinity, -Infinity, -Infinity};
        qsizetype Gaps[4] = {0, 0, 0, 0};
        const qsizetype Whole = Fan & ~qsizetype(3);
        for (qsizetype I = 0; I < Whole; I += 4)
            for (int K = 0; K < 4; ++K) {
                const double V = P[(I + K) * Step];
                Min[K] = V < Min[K] ? V : Min[K];
                Max[K] = Max[K] < V ? V : Max[K];
                Gaps[K] += V != V;
            }
        for (qsizetype I = Whole; I < Fan; ++I) {
            const double V = P[I * Step];
            Min[0] = V < Min[0] ? V : Min[0];
            Max[0] = Max[0] < V ? V : Max[0];
            Gaps[0] += V != V;
        }
        Block.Min = std::min(std::min(Min[0], Min[1]), std::min(Min[2], Min[3]));
        Block.Max = std::max(std::max(Max[0], Max[1]), std::max(Max[2], Max[3]));
        const qsizetype AllGaps = Gaps[0] + Gaps[1] + Gaps[2] + Gaps[3];
        Block.Values = Fan - AllGaps;
        if (AllGaps > 0)
            for (qsizetype I = First; I < First + Fan; ++I)
                if (std::isnan(Points.Value(I))) {
                    if (Block.FirstGap < 0)
                        Block.FirstGap = I;
                    Block.LastGap = I;
                }
        Level[B] = Block;
    }
}

// A block without values holds Min +inf and Max -inf, so blocks merge without a test.
void TLodSummary::Merge(TBlock &Into, const TBlock &B)
{
    Into.Min = std::min(Into.Min, B.Min);
    Into.Max = std::max(Into.Max, B.Max);
    Into.Values += B.Values;
    if (Into.FirstGap < 0)
        Into.FirstGap = B.FirstGap;
    if (B.LastGap >= 0)
        Into.LastGap = B.LastGap;
}

void TLodSummary::Add(TSpan &S, const TBlock &B) const
{
    // A span without values tells 0 for its least and greatest value.
    TBlock Into{S.Values > 0 ? S.Min : Infinity, S.Values > 0 ? S.Max : -Infinity, S.FirstGap, S.LastGap, S.Values};
    Merge(Into, B);
    S.FirstGap = Into.FirstGap;
    S.LastGap = Into.LastGap;
    S.Values = Into.Values;
    if (S.Values > 0) {
        S.Min = Into.Min;
        S.Max = Into.Max;
    }
}

void TLodSummary::AddPoints(TSpan &S, const TLodPoints &Points, qsizetype Lo, qsizetype Hi) const
{
    for (qsizetype I = Lo; I < Hi; ++I) {
        const double V = Points.Value(I);
        if (std::isnan(V)) {
            if (S.FirstGap < 0)
                S.FirstGap = I;
            S.LastGap = I;
        } else if (S.Values++ == 0) {
            S.Min = S.Max = V;
        } else {
            S.Min = std::min(S.Min, V);
            S.Max = std::max(S.Max, V);
        }
    }
}

TLodSummary::TSpan TLodSummary::Span(const TLodPoints &Points, qsizetype Lo, qsizetype Hi) const
{
    TSpan S;
    Lo = std::max<qsizetype>(Lo, 0);
    Hi = std::min(Hi, FCount);
    const int Levels = static_cast<int>(FLevels.size());
    qsizetype At = Lo;
    while (At < Hi) {
        // The largest block that starts here and ends inside the span.
        int Level = -1;
        while (Level + 1 < Levels) {
            const int Bits = (Level + 2) * FShift;
            const qsizetype Size = qsizetype(1) << Bits;
            if ((At & (Size - 1)) != 0 || At + Size > Hi)
                break;
            ++Level;
        }
        if (Level < 0) {
            // Loose points up to the next lowest-level block boundary.
            const qsizetype Stop = std::min(Hi, ((At >> FShift) + 1) << FShift);
            AddPoints(S, Points, At, Stop);
            At = Stop;
        } else {
            const int Bits = (Level + 1) * FShift;
            Add(S, FLevels[static_cast<std::size_t>(Level)][static_cast<std::size_t>(At >> Bits)]);
            At += qsizetype(1) << Bits;
        }
    }
    return S;
}

std::int64_t TLodSummary::Column(double Key, double Offset, double Scale)
{
    constexpr double Far = 4.0e18;
    const double Pixel = std::floor(Offset + Scale * Key);
    if (!(Pixel > -Far))
        return static_cast<std::int64_t>(-Far);
    if (!(Pixel < Far))
        return static_cast<std::int64_t>(Far);
    return static_cast<std::int64_t>(Pixel);
}

void TLodSummary::Sample(const TLodPoints &Points, qsizetype Begin, qsizetype End, double Offset, double Scale,
                         QVector<QCPGraphData> *Out) const
{
    Out->clear();
    Begin = std::max<qsizetype>(Begin, 0);
    End = std::min(End, FCount);
    if (Begin >= End || !(Scale != 0.0) || !std::isfinite(Scale) || !std::isfinite(Offset))
        return;
    const auto ColumnOf = [&](qsizetype I) { return Column(Points.Key(I), Offset, Scale); };
    qsizetype I = Begin;
    while (I < End) {
        const std::int64_t C = ColumnOf(I);
        // The end of the column: gallop, then halve.
        qsizetype Good = I, Step = 1, Probe = I + 1;
        while (Probe < End && ColumnOf(Probe) == C) {
            Good = Probe;
            Step *= 2;
            Probe = Good + Step;
        }
        qsizetype Lo = Good + 1, Hi = std::min(Probe, End);
        while (Lo < Hi) {
            const qsizetype Mid = Lo + (Hi - Lo) / 2;
            if (ColumnOf(Mid) == C)
                Lo = Mid + 1;
            else
                Hi = Mid;
        }
        const qsizetype J = Lo;

        // A key at a fraction of the column, ascending with the fraction whichever way the
        // axis runs.
        const auto KeyAt = [&](double Fraction) {
            const double Pixel = static_cast<double>(C) + (Scale > 0.0 ? Fraction : 1.0 - Fraction);
            return (Pixel - Offset) / Scale;
        };
        if (J - I == 1) {
            Out->append(QCPGraphData(Points.Key(I), Points.Value(I)));
        } else {
            const TSpan S = Span(Points, I, J);
            if (S.FirstGap < 0) {
                const bool GapBefore = I > Begin && Apart(ColumnOf(I - 1), C);
                const bool GapAfter = J < End && Apart(ColumnOf(J), C);
                if (GapBefore)
                    Out->append(QCPGraphData(KeyAt(0.2), Points.Value(I)));
                Out->append(QCPGraphData(KeyAt(0.25), S.Min));
                Out->append(QCPGraphData(KeyAt(0.75), S.Max));
                if (GapAfter)
                    Out->append(QCPGraphData(KeyAt(0.8), Points.Value(J - 1)));
            } else {
                // Before the first gap, joined to the column before.
                if (S.FirstGap > I) {
                    const TSpan Before = Span(Points, I, S.FirstGap);
                    Out->append(QCPGraphData(KeyAt(0.1), Before.Min));
                    if (Before.Values > 1)
                        Out->append(QCPGraphData(KeyAt(0.2), Before.Max));
                }
                Out->append(QCPGraphData(KeyAt(0.3), Gap));
                // Between the first and the last gap: one stroke over what is there; a lone
                // value between gaps draws no line, as in the points themselves.
                if (S.LastGap > S.FirstGap + 2) {
                    const TSpan Inside = Span(Points, S.FirstGap + 1, S.LastGap);
                    if (Inside.Values > 1) {
                        Out->append(QCPGraphData(KeyAt(0.4), Inside.Min));
                        Out->append(QCPGraphData(KeyAt(0.5), Inside.Max));
                        Out->append(QCPGraphData(KeyAt(0.6), Gap));
                    }
                }
                // After the last gap, joined to the column after.
                if (S.LastGap + 1 < J) {
                    const TSpan After = Span(Points, S.LastGap + 1, J);
                    Out->append(QCPGraphData(KeyAt(0.7), After.Min));
                    if (After.Values > 1)
                        Out->append(QCPGraphData(KeyAt(0.8), After.Max));
                }
            }
        }
        I = J;
    }
}

bool TLodLine::Sample(const QCPAxis *Key, const QCPGraphDataContainer &Data,
                      const QCPGraphDataContainer::const_iterator &Begin,
                      const QCPGraphDataContainer::const_iterator &End, QVector<QCPGraphData> *Out)
{
    if (Begin == End)
        return false;
    return Sample(Key, TLodPoints(&*Data.constBegin()), Data.size(), Begin - Data.constBegin(), End - Data.constBegin(),
                  Out);
}

bool TLodLine::Sample(const QCPAxis *Key, const TLodPoints &Points, qsizetype Count, qsizetype Begin, qsizetype End,
                      QVector<QCPGraphData> *Out)
{
    if (!Key || !Out || Begin >= End)
        return false;
    const bool Log = Key->scaleType() == QCPAxis::stLogarithmic;
    const QCPRange Range = Key->range();
    const double From = Key->coordToPixel(Range.lower), To = Key->coordToPixel(Range.upper);
    if (!(Range.upper > Range.lower) || !(std::abs(To - From) > 0.0) || (Log && !(Range.lower > 0.0)) ||
        static_cast<double>(Count) <= LongFactor * std::abs(To - From))
        return false;
    TLodPoints At = Points;
    At.Log = false;
    if (Log) {
        // The first point a logarithmic axis can place.
        qsizetype Lo = Begin, Hi = End;
        while (Lo < Hi) {
            const qsizetype Mid = Lo + (Hi - Lo) / 2;
            if (At.Key(Mid) > 0.0)
                Hi = Mid;
            else
                Lo = Mid + 1;
        }
        Begin = Lo;
        if (Begin >= End)
            return false;
    }
    // QCustomPlot samples only where there are at least two points per pixel.
    const double Span = std::abs(Key->coordToPixel(At.Key(Begin)) - Key->coordToPixel(At.Key(End - 1)));
    if (static_cast<double>(End - Begin) < 2.0 * Span + 2.0)
        return false;
    if (FKeysOf != Points.Keys || FValuesOf != Points.Values || FSummary.Count() != Count) {
        FSummary.Build(At, Count);
        FKeysOf = Points.Keys;
        FValuesOf = Points.Values;
    }
    const double Lower = Log ? std::log10(Range.lower) : Range.lower;
    const double Upper = Log ? std::log10(Range.upper) : Range.upper;
    const double Scale = (To - From) / (Upper - Lower);
    At.Log = Log;
    FSummary.Sample(At, Begin, End, From - Scale * Lower, Scale, Out);
    if (Log)
        for (QCPGraphData &P : *Out)
            P.key = std::pow(10.0, P.key);
    return true;
}

void TLodLine::Forget()
{
    FSummary.Clear();
    FKeysOf = nullptr;
    FValuesOf = nullptr;
}
