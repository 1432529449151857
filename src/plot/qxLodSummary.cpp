#include "qxLodSummary.h"

#include "qxLargeBuffer.h"
#include "qxSideTask.h"

#include <algorithm>
#include <cmath>
#include <exception>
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
    FRanges.clear();
    FGaps.clear();
}

void TLodSummary::Build(const TLodPoints &Points, qsizetype Count)
{
    Clear();
    FCount = std::max<qsizetype>(Count, 0);
    // The lowest level straight from the points. Its room (a byte a point, from 16 points a
    // block up) is asked for in one call: new memory page by page is dear.
    const auto Blocks = static_cast<std::size_t>(FCount >> FShift);
    std::vector<TRange> Ranges;
    Ranges.reserve(Blocks);
    AdviseLargeBuffer(Ranges.data(), Blocks * sizeof(TRange));
    Ranges.resize(Blocks);
    const auto Lowest = [&](std::size_t From, std::size_t To, std::vector<TGaps> &Gaps) {
        if (Points.ValueStride == 1)
            BuildLowest<1>(Points, Ranges.data(), From, To, Gaps);
        else if (Points.ValueStride == 2)
            BuildLowest<2>(Points, Ranges.data(), From, To, Gaps);
        else
            BuildLowest<0>(Points, Ranges.data(), From, To, Gaps);
    };
    // A long series in two halves, the second on a worker; each half tells its own gaps.
    std::vector<TGaps> Gaps;
    constexpr std::size_t TwoThreadsFrom = std::size_t(1) << 16;
    if (Blocks >= TwoThreadsFrom) {
        const std::size_t Mid = Blocks / 2;
        std::vector<TGaps> SecondGaps;
        TSideTask Worker([&] { Lowest(Mid, Blocks, SecondGaps); });
        Lowest(0, Mid, Gaps);
        Worker.Join();
        if (Worker.Error())
            std::rethrow_exception(Worker.Error());
        if (!Gaps.empty() || !SecondGaps.empty()) {
            const TGaps Whole{-1, -1, qsizetype(1) << FShift};
            if (Gaps.empty())
                Gaps.assign(Mid, Whole);
            if (SecondGaps.empty())
                Gaps.resize(Blocks, Whole);
            else
                Gaps.insert(Gaps.end(), SecondGaps.begin(), SecondGaps.end());
        }
    } else {
        Lowest(0, Blocks, Gaps);
    }
    const bool WithGaps = !Gaps.empty();
    // Each further level from the one below, Fan blocks to one, full blocks only.
    while (!Ranges.empty()) {
        std::vector<TRange> Up(Ranges.size() >> FShift);
        for (std::size_t B = 0; B < Up.size(); ++B) {
            TRange Range{Infinity, -Infinity};
            for (std::size_t J = B << FShift; J < (B + 1) << FShift; ++J) {
                Range.Min = std::min(Range.Min, Ranges[J].Min);
                Range.Max = std::max(Range.Max, Ranges[J].Max);
            }
            Up[B] = Range;
        }
        std::vector<TGaps> UpGaps;
        if (WithGaps) {
            UpGaps.resize(Up.size());
            for (std::size_t B = 0; B < UpGaps.size(); ++B) {
                TGaps Block{-1, -1, 0};
                for (std::size_t J = B << FShift; J < (B + 1) << FShift; ++J)
                    MergeGaps(Block, Gaps[J]);
                UpGaps[B] = Block;
            }
        }
        FRanges.push_back(std::move(Ranges));
        Ranges = std::move(Up);
        if (WithGaps) {
            FGaps.push_back(std::move(Gaps));
            Gaps = std::move(UpGaps);
        }
    }
}

template <qsizetype Stride>
void TLodSummary::BuildLowest(const TLodPoints &Points, TRange *Ranges, std::size_t From, std::size_t To,
                              std::vector<TGaps> &Gaps) const
{
    const qsizetype Step = Stride > 0 ? Stride : Points.ValueStride;
    const qsizetype Fan = qsizetype(1) << FShift;
    const double *const Values = Points.Values;
    for (std::size_t B = From; B < To; ++B) {
        const qsizetype First = static_cast<qsizetype>(B) << FShift;
        const double *const P = Values + First * Step;
        // Without a branch per point: a NaN compares false, so min and max pass it by; the
        // gaps are looked for only in a block that has one. Four minima and maxima run side
        // by side, so that the comparisons do not wait on each other.
        double Min[4] = {Infinity, Infinity, Infinity, Infinity};
        double Max[4] = {-Infinity, -Infinity, -Infinity, -Infinity};
        qsizetype Nans[4] = {0, 0, 0, 0};
        const qsizetype Whole = Fan & ~qsizetype(3);
        for (qsizetype I = 0; I < Whole; I += 4)
            for (int K = 0; K < 4; ++K) {
                const double V = P[(I + K) * Step];
                Min[K] = V < Min[K] ? V : Min[K];
                Max[K] = Max[K] < V ? V : Max[K];
                Nans[K] += V != V;
            }
        for (qsizetype I = Whole; I < Fan; ++I) {
            const double V = P[I * Step];
            Min[0] = V < Min[0] ? V : Min[0];
            Max[0] = Max[0] < V ? V : Max[0];
            Nans[0] += V != V;
        }
        Ranges[B].Min = std::min(std::min(Min[0], Min[1]), std::min(Min[2], Min[3]));
        Ranges[B].Max = std::max(std::max(Max[0], Max[1]), std::max(Max[2], Max[3]));
        const qsizetype AllNans = Nans[0] + Nans[1] + Nans[2] + Nans[3];
        if (AllNans > 0) {
            // The first block with a gap: from here on every block tells its gaps.
            if (Gaps.empty())
                Gaps.assign(To - From, TGaps{-1, -1, Fan});
            TGaps &Block = Gaps[B - From];
            Block.Values = Fan - AllNans;
            for (qsizetype I = First; I < First + Fan; ++I)
                if (std::isnan(Points.Value(I))) {
                    if (Block.FirstGap < 0)
                        Block.FirstGap = I;
                    Block.LastGap = I;
                }
        }
    }
}

void TLodSummary::MergeGaps(TGaps &Into, const TGaps &B)
{
    Into.Values += B.Values;
    if (Into.FirstGap < 0)
        Into.FirstGap = B.FirstGap;
    if (B.LastGap >= 0)
        Into.LastGap = B.LastGap;
}

// A block without values holds Min +inf and Max -inf, so blocks merge without a test.
void TLodSummary::Merge(TBlock &Into, const TBlock &B)
{
    Into.Range.Min = std::min(Into.Range.Min, B.Range.Min);
    Into.Range.Max = std::max(Into.Range.Max, B.Range.Max);
    MergeGaps(Into.Gaps, B.Gaps);
}

TLodSummary::TBlock TLodSummary::BlockAt(int Level, qsizetype Index) const
{
    const auto L = static_cast<std::size_t>(Level);
    const auto I = static_cast<std::size_t>(Index);
    if (FGaps.empty())
        return {FRanges[L][I], {-1, -1, qsizetype(1) << ((Level + 1) * FShift)}};
    return {FRanges[L][I], FGaps[L][I]};
}

void TLodSummary::Add(TSpan &S, const TBlock &B) const
{
    // A span without values tells 0 for its least and greatest value.
    TBlock Into{{S.Values > 0 ? S.Min : Infinity, S.Values > 0 ? S.Max : -Infinity},
                {S.FirstGap, S.LastGap, S.Values}};
    Merge(Into, B);
    S.FirstGap = Into.Gaps.FirstGap;
    S.LastGap = Into.Gaps.LastGap;
    S.Values = Into.Gaps.Values;
    if (S.Values > 0) {
        S.Min = Into.Range.Min;
        S.Max = Into.Range.Max;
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
    const int Levels = static_cast<int>(FRanges.size());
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
            Add(S, BlockAt(Level, At >> Bits));
            At += qsizetype(1) << Bits;
        }
    }
    return S;
}

bool TLodSummary::SpanWithoutGaps(const TLodPoints &Points, qsizetype Lo, qsizetype Hi, double &Min,
                                  double &Max) const
{
    // Loose points up to the first block boundary, then blocks rising a level wherever one
    // starts and fits, then falling levels to the last block that fits, then loose points.
    // A NaN compares false, so min and max pass it by; whether one was met is kept aside.
    double Least = Infinity, Greatest = -Infinity;
    bool Gaps = false;
    const auto Loose = [&](qsizetype From, qsizetype To) {
        for (qsizetype I = From; I < To; ++I) {
            const double V = Points.Value(I);
            Least = V < Least ? V : Least;
            Greatest = Greatest < V ? V : Greatest;
            Gaps |= V != V;
        }
    };
    const auto Take = [&](const TRange &B) {
        Least = B.Min < Least ? B.Min : Least;
        Greatest = Greatest < B.Max ? B.Max : Greatest;
    };
    // A span of blocks has gaps if a block has; where no point is NaN there is nothing to ask.
    const bool Nans = !FGaps.empty();
    const auto TakeGaps = [&](int Level, qsizetype Index) {
        if (Nans)
            Gaps |= FGaps[static_cast<std::size_t>(Level)][static_cast<std::size_t>(Index)].FirstGap >= 0;
    };
    const int Levels = static_cast<int>(FRanges.size());
    qsizetype At = Lo;
    const qsizetype Head = std::min(Hi, ((At + (qsizetype(1) << FShift) - 1) >> FShift) << FShift);
    Loose(At, Head);
    At = Head;
    int Level = 0;
    if (Levels > 0 && At + (qsizetype(1) << FShift) <= Hi) {
        // Rising: Level's blocks until the next level's boundary.
        while (true) {
            const int Bits = (Level + 1) * FShift;
            const qsizetype Size = qsizetype(1) << Bits;
            const bool Top = Level + 1 >= Levels;
            const qsizetype Next = Top ? 0 : Size << FShift;
            const std::vector<TRange> &Blocks = FRanges[static_cast<std::size_t>(Level)];
            while (At + Size <= Hi && (Top || (At & (Next - 1)) != 0)) {
                Take(Blocks[static_cast<std::size_t>(At >> Bits)]);
                TakeGaps(Level, At >> Bits);
                At += Size;
            }
            if (Top || At + Next > Hi)
                break;
            ++Level;
        }
        // Falling.
        for (; Level >= 0; --Level) {
            const int Bits = (Level + 1) * FShift;
            const qsizetype Size = qsizetype(1) << Bits;
            const std::vector<TRange> &Blocks = FRanges[static_cast<std::size_t>(Level)];
            while (At + Size <= Hi) {
                Take(Blocks[static_cast<std::size_t>(At >> Bits)]);
                TakeGaps(Level, At >> Bits);
                At += Size;
            }
        }
    }
    Loose(At, Hi);
    Min = Least;
    Max = Greatest;
    return !Gaps;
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
    // Points are appended as copies of one made here: QCPGraphData's constructors are not
    // inline, its copy is.
    QCPGraphData Point;
    const auto Put = [&](double Key, double Value) {
        Point.key = Key;
        Point.value = Value;
        Out->append(Point);
    };
    // Mostly two points a column.
    const std::int64_t Columns = ColumnOf(End - 1) - ColumnOf(Begin);
    Out->reserve(2 * std::min<qsizetype>(End - Begin, static_cast<qsizetype>(std::min<std::int64_t>(
                                                          Columns < 0 ? -Columns : Columns, 1 << 20)) + 2));
    // First the columns' first points, then each column's line. A column's ends lie a
    // column's width from the next one's in memory, each end in the points, their keys and
    // the blocks of two levels: done in one pass, every column would wait for memory at each
    // of them in turn. Known beforehand, they are fetched a few columns ahead.
    thread_local std::vector<qsizetype> Starts;
    thread_local std::vector<std::int64_t> Pixels;
    Starts.clear();
    Pixels.clear();
    // Points per column so far: the end of a column is first looked for where the last
    // column's width puts it, which for evenly spaced keys is the place itself.
    qsizetype Width = 1;
    for (qsizetype I = Begin; I < End;) {
        // Where the column eight on should end, fetched now for when it is looked for.
        if (I + 8 * Width < End)
            __builtin_prefetch(Points.Keys + (I + 8 * Width) * Points.KeyStride);
        const std::int64_t C = ColumnOf(I);
        Starts.push_back(I);
        Pixels.push_back(C);
        // The first point past the column lies in (Lo, Hi]: found from the guess by
        // galloping either way, then halving. Columns never go back along the points.
        qsizetype Lo = I, Hi = End;
        const qsizetype Guess = std::min(I + Width, End) - 1;
        if (Guess > I && ColumnOf(Guess) != C) {
            Hi = Guess;
            for (qsizetype Step = 1;; Step *= 2) {
                const qsizetype Probe = Hi - Step;
                if (Probe <= I)
                    break;
                if (ColumnOf(Probe) == C) {
                    Lo = Probe;
                    break;
                }
                Hi = Probe;
            }
        } else {
            Lo = Guess;
            for (qsizetype Step = 1;; Step *= 2) {
                const qsizetype Probe = Lo + Step;
                if (Probe >= End)
                    break;
                if (ColumnOf(Probe) != C) {
                    Hi = Probe;
                    break;
                }
                Lo = Probe;
            }
        }
        ++Lo;
        while (Lo < Hi) {
            const qsizetype Mid = Lo + (Hi - Lo) / 2;
            if (ColumnOf(Mid) == C)
                Lo = Mid + 1;
            else
                Hi = Mid;
        }
        Width = Lo - I;
        I = Lo;
    }
    // The lines a column end reads: its points' block of values and, in the two lowest
    // levels, the group of blocks around it. Written out without loops: a loop of nothing but
    // prefetches may be dropped by the compiler as doing nothing.
    const qsizetype Fan = qsizetype(1) << FShift;
    const TRange *const Level0 = FRanges.empty() ? nullptr : FRanges[0].data();
    const TRange *const Level1 = FRanges.size() < 2 ? nullptr : FRanges[1].data();
    const qsizetype Blocks0 = FRanges.empty() ? 0 : static_cast<qsizetype>(FRanges[0].size());
    const qsizetype Blocks1 = FRanges.size() < 2 ? 0 : static_cast<qsizetype>(FRanges[1].size());
    const auto FetchGroup = [](const TRange *Blocks, qsizetype Count, qsizetype Group) {
        // A group of Fan blocks, 16 bytes each: four to a cache line.
        if (Group < Count)
            __builtin_prefetch(Blocks + Group);
        if (Group + 4 < Count)
            __builtin_prefetch(Blocks + Group + 4);
        if (Group + 8 < Count)
            __builtin_prefetch(Blocks + Group + 8);
        if (Group + 12 < Count)
            __builtin_prefetch(Blocks + Group + 12);
    };
    const auto Fetch = [&](qsizetype At) {
        const qsizetype First = At & ~(Fan - 1);
        __builtin_prefetch(Points.Values + First * Points.ValueStride);
        __builtin_prefetch(Points.Values + (First + Fan - 1) * Points.ValueStride);
        if (Level0)
            FetchGroup(Level0, Blocks0, (At >> FShift) & ~(Fan - 1));
        if (Level1)
            FetchGroup(Level1, Blocks1, (At >> (2 * FShift)) & ~(Fan - 1));
    };
    constexpr std::size_t Ahead = 16;
    const std::size_t Count = Starts.size();
    for (std::size_t K = 0; K < std::min(Ahead, Count); ++K)
        Fetch(Starts[K]);
    for (std::size_t K = 0; K < Count; ++K) {
        if (K + Ahead < Count)
            Fetch(Starts[K + Ahead]);
        const qsizetype I = Starts[K];
        const qsizetype J = K + 1 < Count ? Starts[K + 1] : End;
        const std::int64_t C = Pixels[K];

        // A key at a fraction of the column, ascending with the fraction whichever way the
        // axis runs.
        const auto KeyAt = [&](double Fraction) {
            const double Pixel = static_cast<double>(C) + (Scale > 0.0 ? Fraction : 1.0 - Fraction);
            return (Pixel - Offset) / Scale;
        };
        if (J - I == 1) {
            Put(Points.Key(I), Points.Value(I));
        } else {
            TSpan S;
            if (SpanWithoutGaps(Points, I, J, S.Min, S.Max))
                S.Values = J - I;
            else
                S = Span(Points, I, J);
            if (S.FirstGap < 0) {
                const bool GapBefore = K > 0 && Apart(Pixels[K - 1], C);
                const bool GapAfter = K + 1 < Count && Apart(Pixels[K + 1], C);
                if (GapBefore)
                    Put(KeyAt(0.2), Points.Value(I));
                Put(KeyAt(0.25), S.Min);
                Put(KeyAt(0.75), S.Max);
                if (GapAfter)
                    Put(KeyAt(0.8), Points.Value(J - 1));
            } else {
                // Before the first gap, joined to the column before.
                if (S.FirstGap > I) {
                    const TSpan Before = Span(Points, I, S.FirstGap);
                    Put(KeyAt(0.1), Before.Min);
                    if (Before.Values > 1)
                        Put(KeyAt(0.2), Before.Max);
                }
                Put(KeyAt(0.3), Gap);
                // Between the first and the last gap: one stroke over what is there; a lone
                // value between gaps draws no line, as in the points themselves.
                if (S.LastGap > S.FirstGap + 2) {
                    const TSpan Inside = Span(Points, S.FirstGap + 1, S.LastGap);
                    if (Inside.Values > 1) {
                        Put(KeyAt(0.4), Inside.Min);
                        Put(KeyAt(0.5), Inside.Max);
                        Put(KeyAt(0.6), Gap);
                    }
                }
                // After the last gap, joined to the column after.
                if (S.LastGap + 1 < J) {
                    const TSpan After = Span(Points, S.LastGap + 1, J);
                    Put(KeyAt(0.7), After.Min);
                    if (After.Values > 1)
                        Put(KeyAt(0.8), After.Max);
                }
            }
        }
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
