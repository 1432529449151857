/*
 * Draws a graph from shared columns or from the plot's own container, sampling a long line once
 * per view and reusing it while the view stays the same. With columns, draw first fills the
 * container with just the points or the ready line of the view, then lets the base class draw from
 * it, and getOptimizedLineData hands that line over. Without columns, getOptimizedLineData samples
 * the container itself. Searches and ranges over columns work on the whole columns, not on the
 * window, and the binary searches need keys that never decrease.
 */
#include "qxSampledGraph.h"

#include <algorithm>
#include <cmath>

void TSampledGraph::SetColumns(const TSharedColumns &Columns)
{
    // The summary holds the columns' values as they are: a new mapping of the same
    // columns (a scaling change) keeps it. The columns are still alive here (FColumns
    // owns them), so the same addresses are the same numbers.
    const bool Same = FColumns.Held() && Columns.X == FColumns.X && Columns.Y == FColumns.Y &&
                      Columns.XStride == FColumns.XStride && Columns.YStride == FColumns.YStride &&
                      Columns.Count == FColumns.Count;
    FColumns = Columns;
    mDataContainer->clear();
    // The remembered views compare indices, size and axis but no data, so other columns of equal
    // length would match them; both are dropped here.
    FValid = false;
    FWindowValid = false;
    if (!Same)
        FSummary.Forget();
}

int TSampledGraph::findBegin(double SortKey, bool ExpandedRange) const
{
    if (!ReadsColumns())
        return QCPGraph::findBegin(SortKey, ExpandedRange);
    qsizetype I = LowerIndex(SortKey);
    // One point before the range lets the line enter from the edge: with keys 1, 2, 3, 4 and
    // SortKey 2.5 the search gives 2, expanded 1.
    if (ExpandedRange && I > 0)
        --I;
    return static_cast<int>(I);
}

int TSampledGraph::findEnd(double SortKey, bool ExpandedRange) const
{
    if (!ReadsColumns())
        return QCPGraph::findEnd(SortKey, ExpandedRange);
    qsizetype I = UpperIndex(SortKey);
    // The end is exclusive, so one more takes in the first point beyond the range.
    if (ExpandedRange && I < FColumns.Count)
        ++I;
    return static_cast<int>(I);
}

QCPRange TSampledGraph::getKeyRange(bool &FoundRange, QCP::SignDomain InSignDomain) const
{
    if (!ReadsColumns())
        return QCPGraph::getKeyRange(FoundRange, InSignDomain);
    return ScanRange(FoundRange, InSignDomain, [this](qsizetype I) { return FColumns.Key(I); });
}

QCPRange TSampledGraph::getValueRange(bool &FoundRange, QCP::SignDomain InSignDomain, const QCPRange &InKeyRange) const
{
    if (!ReadsColumns())
        return QCPGraph::getValueRange(FoundRange, InSignDomain, InKeyRange);
    return ScanRange(FoundRange, InSignDomain, [this](qsizetype I) { return FColumns.Value(I); });
}

void TSampledGraph::draw(QCPPainter *Painter)
{
    // The window has to be in place first, because the base class reads its points from
    // mDataContainer.
    if (ReadsColumns())
        MakeWindow();
    QCPGraph::draw(Painter);
}

void TSampledGraph::getOptimizedLineData(QVector<QCPGraphData> *LineData,
                                         const QCPGraphDataContainer::const_iterator &Begin,
                                         const QCPGraphDataContainer::const_iterator &End) const
{
    // Where the window was not sampled, the container holds its plain points and they go through
    // the sampling further down.
    if (ReadsColumns() && FWindowSampled && LineData) {
        // Already the line of the view: nothing to sample again.
        if (Begin == mDataContainer->constBegin() && End == mDataContainer->constEnd()) {
            *LineData = FWindow; // shared, not copied
        } else {
            LineData->clear();
            for (auto It = Begin; It != End; ++It)
                LineData->append(*It);
        }
        return;
    }
    const QCPAxis *Key = mKeyAxis.data();
    if (!LineData || !Key) {
        QCPGraph::getOptimizedLineData(LineData, Begin, End);
        return;
    }
    // Positions are kept as offsets from the container's start, so the key stays comparable after
    // the iterators are gone.
    const TKey Now =
        KeyOf(*Key, Begin - mDataContainer->constBegin(), End - mDataContainer->constBegin(), mDataContainer->size());
    if (FValid && Now == FKey) {
        *LineData = FLine; // shared, not copied
        return;
    }
    const bool Sampled = SampleFromSummary(LineData, Begin, End);
    if (!Sampled)
        QCPGraph::getOptimizedLineData(LineData, Begin, End);
    // Density is judged by the points that went in, not by the shorter line that came out.
    FDense = Sampled && IsDense(*Key, End - Begin);
    FLine = *LineData;
    FKey = Now;
    FValid = true;
    ++FSamplings;
}

bool TSampledGraph::IsDense(const QCPAxis &Key, qsizetype Points)
{
    const QCPRange Range = Key.range();
    // The absolute difference serves reversed axes too, and the least width of one pixel below
    // keeps the threshold above zero on a collapsed axis.
    const double Pixels = std::abs(Key.coordToPixel(Range.upper) - Key.coordToPixel(Range.lower));
    return static_cast<double>(Points) >= DenseFactor * std::max(Pixels, 1.0);
}

// Index of the first point whose key is not below Key, or Count without one: keys 1, 2, 2, 3 and
// Key 2 give 1.
qsizetype TSampledGraph::LowerIndex(double Key) const
{
    qsizetype Lo = 0, Hi = FColumns.Count;
    while (Lo < Hi) {
        const qsizetype Mid = Lo + (Hi - Lo) / 2;
        if (FColumns.Key(Mid) < Key)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    return Lo;
}

qsizetype TSampledGraph::UpperIndex(double Key) const
{
    qsizetype Lo = 0, Hi = FColumns.Count;
    while (Lo < Hi) {
        const qsizetype Mid = Lo + (Hi - Lo) / 2;
        // Equal keys are passed over as well, so keys 1, 2, 2, 3 and Key 2 give 3, the end of the
        // run.
        if (!(Key < FColumns.Key(Mid)))
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    return Lo;
}

// Walks every point, leaving out NaN, infinities and values outside the sign domain; zero belongs
// to neither sign. Values NaN, -2, 5 with sdPositive give 5 to 5. Without a usable value the
// result is 0 to 0 and FoundRange is false.
template <class TOf> QCPRange TSampledGraph::ScanRange(bool &FoundRange, QCP::SignDomain Domain, TOf Of) const
{
    QCPRange Range(0.0, 0.0);
    FoundRange = false;
    for (qsizetype I = 0; I < FColumns.Count; ++I) {
        const double V = Of(I);
        if (!std::isfinite(V) || (Domain == QCP::sdPositive && !(V > 0.0)) || (Domain == QCP::sdNegative && !(V < 0.0)))
            continue;
        if (!FoundRange) {
            Range = QCPRange(V, V);
            FoundRange = true;
        } else {
            Range.lower = std::min(Range.lower, V);
            Range.upper = std::max(Range.upper, V);
        }
    }
    return Range;
}

void TSampledGraph::MakeWindow()
{
    const QCPAxis *Key = mKeyAxis.data();
    if (!Key)
        return;
    const QCPRange Range = Key->range();
    // One point more on either side carries the line to the plot's edges: with 100 points and 10
    // to 19 in view, Begin is 9 and End 21. The limits also hold for empty columns, where both
    // become 0.
    const qsizetype Begin = std::max<qsizetype>(LowerIndex(Range.lower) - 1, 0);
    const qsizetype End = std::min<qsizetype>(UpperIndex(Range.upper) + 1, FColumns.Count);
    const TKey Now = KeyOf(*Key, Begin, End, FColumns.Count);
    if (FWindowValid && Now == FWindowKey)
        return;
    TLodPoints Points(FColumns.X, FColumns.Y, FColumns.XScale, FColumns.XShift, FColumns.XOffset);
    Points.KeyStride = FColumns.XStride;
    Points.ValueStride = FColumns.YStride;
    QVector<QCPGraphData> Window;
    FWindowSampled = mAdaptiveSampling && FSummary.Sample(Key, Points, FColumns.Count, Begin, End, &Window);
    FDense = FWindowSampled && IsDense(*Key, End - Begin);
    if (FWindowSampled) {
        // The summary gives values as held, so the value mapping is applied to the finished line;
        // a NaN marking a gap stays NaN.
        for (QCPGraphData &P : Window)
            P.value = P.value * FColumns.YScale + FColumns.YOffset;
    } else {
        Window.reserve(End - Begin);
        for (qsizetype I = Begin; I < End; ++I)
            Window.append(QCPGraphData(FColumns.Key(I), FColumns.Value(I)));
    }
    FWindow = Window;
    // The keys are already in order, and true spares the container a sort.
    mDataContainer->set(Window, true);
    FWindowKey = Now;
    FWindowValid = true;
    // FLine was sampled from the container's former contents.
    FValid = false;
    ++FSamplings;
}

// The pixel ends are part of the key because resizing the plot changes the columns while the range
// stays the same.
TSampledGraph::TKey TSampledGraph::KeyOf(const QCPAxis &Key, qsizetype First, qsizetype End, qsizetype Size) const
{
    const QCPRange Range = Key.range();
    return {First,
            End,
            Size,
            Range.lower,
            Range.upper,
            Key.coordToPixel(Range.lower),
            Key.coordToPixel(Range.upper),
            Key.scaleType(),
            mAdaptiveSampling};
}
